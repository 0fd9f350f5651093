// The general number format: at most p significant digits, the value cut to p digits.
//
// Input: 8 bytes of a double, then a byte choosing p = 4 or 15 and the separator.
#include "Conversions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition, const char* what, double value, const std::string& text) {
    if (!condition) {
        std::fprintf(stderr, "failed: %s for %.17g: '%s'\n", what, value, text.c_str());
        std::abort();
    }
}

// The value cut to p digits, worked out from glibc's 18 significant digits: half up on the
// digit after the p-th, then the digits and exponent as a decimal text to read back.
std::string CutToDigits(double magnitude, int p) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17e", magnitude);
    std::string digits;
    digits += buffer[0];
    digits.append(buffer + 2, 17);
    int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    std::string cut = digits.substr(0, p);
    if (digits[p] >= '5') {
        int k = p - 1;
        while (k >= 0 && cut[k] == '9')
            cut[k--] = '0';
        if (k < 0) {
            cut.insert(cut.begin(), '1');
            cut.pop_back();
            ++exponent;
        } else {
            ++cut[k];
        }
    }
    return cut.substr(0, 1) + "." + cut.substr(1) + "e" + std::to_string(exponent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9)
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value))
        return 0;
    const int p = (data[8] & 1) ? 15 : 4;
    const char separator = (data[8] & 2) ? ',' : '.';
    const std::string text(md2d::FormatGeneral(value, p, separator).View());

    if (value == 0.0) {
        Check(text == "0", "zero", value, text);
        return 0;
    }
    Check(text[0] != '+', "no plus sign", value, text);
    Check((text[0] == '-') == std::signbit(value), "sign", value, text);

    // At most p significant digits, no leading or trailing zeros among them.
    const std::size_t mantissaEnd = text.find('E');
    const std::string mantissa = text.substr(0, mantissaEnd);
    std::string significant;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            significant += c;
    significant.erase(0, significant.find_first_not_of('0'));
    const bool hasFraction = mantissa.find(separator) != std::string::npos;
    Check(!significant.empty() && significant.size() <= static_cast<std::size_t>(p),
          "significant digits", value, text);
    if (hasFraction)
        Check(text[mantissaEnd == std::string::npos ? text.size() - 1 : mantissaEnd - 1] != '0',
              "trailing zero after the separator", value, text);

    // Read back, it is the value cut to p digits.
    std::string readable = text;
    for (char& c : readable)
        if (c == separator)
            c = '.';
    const double back = std::strtod(readable.c_str(), nullptr);
    const double cut = std::strtod(CutToDigits(std::fabs(value), p).c_str(), nullptr);
    Check(std::fabs(back) == cut, "value cut to p digits", value, text);

    // Scientific exactly when the magnitude is at least 10^p or below 10^-4.
    const bool scientific = mantissaEnd != std::string::npos;
    Check(scientific == (cut >= std::pow(10.0, p) || cut < 1e-4), "scientific or fixed", value,
          text);
    return 0;
}
