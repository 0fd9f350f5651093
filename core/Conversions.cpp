#include "Conversions.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace md2d {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod/strtold in the "C" locale, whatever the process's locale is.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The magnitude from which a text overflows the x87 80-bit extended format: its largest
// value plus half a unit in the last place, 2^16384 (1 - 2^-65). A number below it rounds to
// a finite extended value. Where long double is wider (binary128 in WebAssembly, whose
// exponent range is the same but its significand longer) the same bound keeps the same
// answer.
#if LDBL_MANT_DIG > 64
constexpr long double ExtendedOverflow = 0x1.ffffffffffffffffp+16383L;
#else
constexpr long double ExtendedOverflow = std::numeric_limits<long double>::infinity();
#endif

}  // namespace

std::optional<std::int32_t> TextToInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate the magnitude, stopping once it is past any 32-bit value.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative ? magnitude > limit : magnitude > limit - 1)
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

RealText TextToReal(std::string_view text, char decimalSeparator) {
    constexpr RealText notANumber{RealTextStatus::NotANumber, 0.0};
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;

    // The number in plain C notation, for strtod.
    std::string plain;
    plain.reserve(n + 1);
    if (i < n && (text[i] == '+' || text[i] == '-'))
        plain += text[i++];
    std::size_t digits = 0;
    for (; i < n && IsDigit(text[i]); ++i, ++digits)
        plain += text[i];
    if (i < n && text[i] == decimalSeparator) {
        plain += '.';
        for (++i; i < n && IsDigit(text[i]); ++i, ++digits)
            plain += text[i];
    }
    if (digits == 0)
        return notANumber;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        std::size_t exponentDigits = 0;
        for (; i < n && IsDigit(text[i]); ++i, ++exponentDigits)
            plain += text[i];
        if (exponentDigits == 0)
            return notANumber;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return notANumber;

    const double value = strtod_l(plain.c_str(), nullptr, CLocale());
    if (std::isfinite(value))
        return {RealTextStatus::Converted, value};  // underflow gives 0 or a subnormal
    // Beyond the double range: a number all the same if the extended format holds it.
    const long double wide = strtold_l(plain.c_str(), nullptr, CLocale());
    if (std::isfinite(wide) && std::fabs(wide) < ExtendedOverflow)
        return {RealTextStatus::BeyondDoubleRange, 0.0};
    return notANumber;
}

NumberText FormatGeneral(double value, int precision, char decimalSeparator) {
    NumberText out;
    char* p = out.chars_;
    if (value == 0.0 || !std::isfinite(value)) {
        *p++ = '0';
        out.length_ = 1;
        return out;
    }
    // 18 significant digits, correctly rounded: "d.ddddddddddddddddde[+-]x".
    char sci[40];
#if defined(__EMSCRIPTEN__)
    // Its C++ library has no floating-point to_chars; its printf converts exactly too.
    struct {
        char* ptr;
    } res{sci + std::snprintf(sci, sizeof sci, "%.17e", std::fabs(value))};
#else
    const auto res =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 17);
#endif
    char digits[18];
    digits[0] = sci[0];
    for (int k = 1; k < 18; ++k)
        digits[k] = sci[k + 1];
    int exponent = 0;  // of d.ddd
    std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), res.ptr, exponent);

    // Cut to `precision` digits, rounding half up on the next digit alone.
    int count = precision;
    if (digits[precision] >= '5') {
        int k = precision - 1;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {  // 99..9 carried into a new leading digit
            digits[0] = '1';
            for (int m = 1; m < precision; ++m)
                digits[m] = '0';
            ++exponent;
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    if (value < 0)
        *p++ = '-';
    const int e = exponent + 1;  // m = 0.d1d2... x 10^e
    if (e > precision || e < -3) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = decimalSeparator;
            for (int k = 1; k < count; ++k)
                *p++ = digits[k];
        }
        *p++ = 'E';
        p = std::to_chars(p, out.chars_ + sizeof out.chars_, e - 1).ptr;
    } else if (e <= 0) {
        *p++ = '0';
        *p++ = decimalSeparator;
        for (int k = 0; k < -e; ++k)
            *p++ = '0';
        for (int k = 0; k < count; ++k)
            *p++ = digits[k];
    } else {
        for (int k = 0; k < e; ++k)
            *p++ = k < count ? digits[k] : '0';
        if (count > e) {
            *p++ = decimalSeparator;
            for (int k = e; k < count; ++k)
                *p++ = digits[k];
        }
    }
    out.length_ = static_cast<std::size_t>(p - out.chars_);
    return out;
}

}  // namespace md2d
