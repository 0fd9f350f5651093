/*
 * Runs tables of cases through the conversions between text and numbers: text to a 32-bit integer,
 * text to a double with a chosen decimal separator, and a double to text with a given number of
 * significant digits. Refused texts stand beside accepted ones, so the tables fix the accepted
 * grammar as well as the results. The tests share no state and can run in any order.
 */
#include "Conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace md2d {
namespace {

TEST(TextToInteger, AcceptsSignedDecimalsAfterBlanksOnly) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Leading spaces are skipped, but a tab or a trailing space refuses the text. One step past
    // either end of the 32-bit range gives no value instead of wrapping round.
    const Case cases[] = {
        {"100", 100},
        {" 5", 5},
        {"   -42", -42},
        {"+7", 7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"abc", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\t5", std::nullopt},
        {"５", std::nullopt},  // a full-width digit is not a decimal digit
    };
    // An empty optional equals only another empty one, so this single comparison checks both
    // acceptance and value.
    for (const Case& c : cases)
        EXPECT_EQ(TextToInteger(c.text), c.value) << "text '" << c.text << "'";
}

TEST(TextToReal, AcceptsDecimalNotationWithTheGivenSeparator) {
    struct Case {
        const char* text;
        char separator;
        RealTextStatus status;
        // Compared only for converted texts; the 0 in the other rows is a filler.
        double value;
    };
    constexpr auto Ok = RealTextStatus::Converted;
    constexpr auto Bad = RealTextStatus::NotANumber;
    constexpr auto Big = RealTextStatus::BeyondDoubleRange;
    // Blanks may stand on both sides here, unlike for integers. Too small a number still converts,
    // 1e-400 to 0, while 1e400 is beyond the range; an exponent as large as 5000 makes the text no
    // number at all.
    const Case cases[] = {
        {"0.5", '.', Ok, 0.5},
        {" 0.5 ", '.', Ok, 0.5},
        {"-2.5e3", '.', Ok, -2500.0},
        {"+1E-2", '.', Ok, 0.01},
        {"1e+2", '.', Ok, 100.0},
        {"5.", '.', Ok, 5.0},
        {".25", '.', Ok, 0.25},
        {"0,5", ',', Ok, 0.5},
        {"0.5", ',', Bad, 0},
        {"0,5", '.', Bad, 0},
        {"1e-400", '.', Ok, 0.0},
        {"4.9e-324", '.', Ok, 4.9e-324},
        {"1.7976931348623157e308", '.', Ok, 1.7976931348623157e308},
        {"1e400", '.', Big, 0},
        {"-1e4000", '.', Big, 0},
        {"1e5000", '.', Bad, 0},
        {"", '.', Bad, 0},
        {"  ", '.', Bad, 0},
        {".", '.', Bad, 0},
        {"e5", '.', Bad, 0},
        {"1e", '.', Bad, 0},
        {"1e+", '.', Bad, 0},
        {"1 .5", '.', Bad, 0},
        {"- 1", '.', Bad, 0},
        {"inf", '.', Bad, 0},
        {"nan", '.', Bad, 0},
        {"0x1p3", '.', Bad, 0},
        {"1,000.5", '.', Bad, 0},
        {"abc", '.', Bad, 0},
    };
    for (const Case& c : cases) {
        const RealText r = TextToReal(c.text, c.separator);
        EXPECT_EQ(r.status, c.status) << "text '" << c.text << "'";
        if (c.status == Ok && r.status == Ok) {
            EXPECT_EQ(r.value, c.value) << "text '" << c.text << "'";
        }
    }
}

// For example, 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the
// even one, 9007199254740992.
TEST(TextToReal, GivesTheCorrectlyRoundedDouble) {
    // Halfway cases and long mantissas where a double rounding would be off by one unit.
    for (const char* text : {"0.1", "2.2250738585072011e-308", "9007199254740993",
                             "1.00000000000000011102230246251565404236316680908203125",
                             "0.3000000000000000166533453693773481063544750213623046875"}) {
        const RealText r = TextToReal(text, '.');
        ASSERT_EQ(r.status, RealTextStatus::Converted) << text;
        // strtod follows the C locale, so this reference value needs a locale whose decimal
        // separator is the point.
        EXPECT_EQ(r.value, std::strtod(text, nullptr)) << text;
    }
}

TEST(FormatGeneral, FollowsTheGeneralFormat) {
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // The notation is chosen after rounding: at 4 digits 9999.6 becomes 10000, five digits before
    // the point, hence 1E4, while 9999.4 stays 9999. Below 0.0001 the exponent form takes over
    // too. Trailing zeros are dropped, and negative zero loses its sign.
    const Case cases[] = {
        {40000, 4, "4E4"},
        {12345.6, 4, "1.235E4"},
        {9999.6, 4, "1E4"},
        {9999.4, 4, "9999"},
        {100, 4, "100"},
        {1.23456, 4, "1.235"},
        {-2.5, 4, "-2.5"},
        {0.0001, 4, "0.0001"},
        {0.000123, 4, "0.000123"},
        {0.0000123, 4, "1.23E-5"},
        {1 + 0.02, 15, "1.02"},
        {1.98 + 0.02, 15, "2"},
        {0.0, 4, "0"},
        {-0.0, 4, "0"},
        {1000, 4, "1000"},
        {10000, 4, "1E4"},
        {0.5, 4, "0.5"},
        {-0.00009995, 4, "-9.995E-5"},
        {0.00009999, 4, "9.999E-5"},
        {0.000099996, 4, "0.0001"},  // rounds up into fixed range
        {1e300, 4, "1E300"},
        {1.5e-300, 4, "1.5E-300"},
        {4.9e-324, 4, "4.941E-324"},
        {123456789012345678.0, 15, "1.23456789012346E17"},
        {0.1, 15, "0.1"},
        {2.675, 4, "2.675"},
        {1.00005, 4, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, c.precision, '.').View(), c.text)
            << "value " << c.value << " p " << c.precision;
}

TEST(FormatGeneral, UsesTheDecimalSeparatorGiven) {
    EXPECT_EQ(FormatGeneral(1.235, 4, ',').View(), "1,235");
    EXPECT_EQ(FormatGeneral(12345.6, 4, ',').View(), "1,235E4");
    EXPECT_EQ(FormatGeneral(0.000123, 4, ',').View(), "0,000123");
}

}  // namespace
}  // namespace md2d
