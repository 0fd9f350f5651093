// Text-to-number conversions: no crash, exactly the accepted notation, correctly rounded values.
//
// Input: first byte picks the decimal separator ('.' or ','), the rest is the text.
#include "Conversions.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace {

// Aborts rather than using assert, so a failed check still stops the run when NDEBUG is defined.
void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // Only the lowest bit counts: a literal ',' (0x2C) is even and so picks '.'.
    const char separator = (data[0] & 1) ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Integers: blanks, optional sign, digits, within 32 bits.
    static const std::regex integer("^ *[+-]?[0-9]+$");
    const auto parsed = md2d::TextToInteger(text);
    // The shape is tested first because strtoll alone would read "12x" as 12.
    const bool integerShape = std::regex_match(text, integer);
    if (!integerShape) {
        Check(!parsed, "integer accepted outside the notation");
    } else {
        // strtoll sets errno on overflow but never clears it, so an earlier ERANGE would make a
        // good number look out of range.
        errno = 0;
        const long long wide = std::strtoll(text.c_str(), nullptr, 10);
        // 2147483648 fits long long but not 32 bits, so both the errno and the bounds tests are
        // needed.
        const bool fits = errno == 0 && wide >= INT32_MIN && wide <= INT32_MAX;
        Check(parsed.has_value() == fits, "integer range");
        if (parsed)
            Check(*parsed == wide, "integer value");
    }

    // Reals: blanks, sign, digits with the separator, exponent, blanks.
    static const std::regex realWithPoint(
        "^ *[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)? *$");
    static const std::regex realWithComma(
        "^ *[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)? *$");
    const std::regex& real = separator == '.' ? realWithPoint : realWithComma;
    const md2d::RealText r = md2d::TextToReal(text, separator);
    if (!std::regex_match(text, real)) {
        Check(r.status == md2d::RealTextStatus::NotANumber, "real accepted outside the notation");
        return 0;
    }
    // The pattern allows blanks only at the ends, so dropping them cannot join two numbers; strtod
    // needs '.' in the C locale.
    std::string plain;
    for (char c : text)
        if (c != ' ')
            plain += c == separator ? '.' : c;
    const double expected = std::strtod(plain.c_str(), nullptr);
    if (std::isfinite(expected)) {
        Check(r.status == md2d::RealTextStatus::Converted, "finite real not converted");
        // Comparing bytes also tells -0.0 from 0.0, which == would not.
        Check(std::memcmp(&r.value, &expected, sizeof expected) == 0, "real not correctly rounded");
    } else {
        // Where long double has the wider x87 range, 1e400 is finite here and must give
        // BeyondDoubleRange, while 1e5000 is infinite even here and must give NotANumber.
        const long double wide = std::strtold(plain.c_str(), nullptr);
        Check(r.status == (std::isfinite(wide) ? md2d::RealTextStatus::BeyondDoubleRange
                                               : md2d::RealTextStatus::NotANumber),
              "real beyond the double range");
    }
    return 0;
}
