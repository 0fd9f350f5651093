// Text-to-number and number-to-text conversions of the input and output fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace md2d {

// An optionally signed decimal integer within the signed 32-bit range, after any leading
// blanks. Anything else (a trailing blank, an empty text) does not convert.
std::optional<std::int32_t> TextToInteger(std::string_view text);

enum class RealTextStatus {
    Converted,          // value holds the correctly rounded double
    BeyondDoubleRange,  // a number, but too large for a double: storing it overflows
    NotANumber,         // not in the accepted notation, or too large even to convert
};

struct RealText {
    RealTextStatus status;
    double value;  // when Converted
};

// Decimal notation: optional blanks, optional sign, digits with an optional fractional part
// after `decimalSeparator` (at least one digit in all), an optional exponent ("E" or "e",
// optional sign, digits), optional blanks. Magnitudes too small for a double round to zero
// or a subnormal; magnitudes beyond the double range but within that of the 80-bit extended
// format are BeyondDoubleRange; larger ones are NotANumber.
RealText TextToReal(std::string_view text, char decimalSeparator);

// The text of a number in the general format with `precision` significant digits (4 for the
// output fields, 15 for the rewritten V-MAX), held in a fixed buffer so that writing the
// output fields allocates nothing.
class NumberText {
public:
    std::string_view View() const { return {chars_, length_}; }
    operator std::string_view() const { return View(); }

private:
    friend NumberText FormatGeneral(double, int, char);
    char chars_[40]{};
    std::size_t length_ = 0;
};

// 0 (either sign) is "0". Otherwise the magnitude is converted to 18 significant digits,
// cut to `precision` digits (rounding half up on the next digit) and stripped of trailing
// zeros; with m = 0.d1d2... x 10^e, the text is scientific ("1.235E4", "1.23E-5") when
// e > precision or e < -3, fixed ("9999", "0.000123") otherwise. precision is 1..17.
NumberText FormatGeneral(double value, int precision, char decimalSeparator);

}  // namespace md2d
