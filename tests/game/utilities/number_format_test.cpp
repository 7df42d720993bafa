/*
 * Pins the number, rounding and clock helpers to exact results, mostly through tables of input and
 * expected text. Numbers given as text go through the same checks as real ones.
 */
#include "game/utilities/number_format.h"

#include <gtest/gtest.h>

namespace game::utility {
namespace {

struct FormatCase {
    double amount;
    int decimal;
    const char* expected;
};

TEST(NumberFormat, Table) {
    // The sign is dropped, so -1234 gives "1,234". Rounding comes before grouping: 999.5 becomes
    // 1000 and only then gains its comma.
    const FormatCase cases[] = {
        {0, 0, "0"},          {999.5, 0, "1,000"},       {2.5, 2, "2.50"},
        {-0.4, 0, "0"},       {1234.5, 2, "1,234.50"},   {1234.567, 2, "1,234.57"},
        {1234.6, 0, "1,235"}, {-1234, 0, "1,234"},       {0.05, 2, "0.05"},
        {1e-5, 5, "0.00001"}, {1999.996, 2, "2,000.00"}, {1234567.891, 1, "1,234,567.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number_format(c.amount, c.decimal), c.expected) << c.amount << ", " << c.decimal;
    EXPECT_EQ(number_format(2.5), "2.50");  // two decimals when none is given
    EXPECT_EQ(number_format("1234.5", 0), "1,235");
}

TEST(CommaValue, Table) {
    EXPECT_EQ(comma_value(1000), "1,000");
    EXPECT_EQ(comma_value(100), "100");
    EXPECT_EQ(comma_value(999), "999");
    EXPECT_EQ(comma_value(1234567), "1,234,567");
    // Unlike number_format(), this keeps the sign and the decimals and groups only the whole part.
    EXPECT_EQ(comma_value(-1234.5), "-1,234.5");
    EXPECT_EQ(comma_value(1000.0), "1,000");  // a whole number has no decimal point
    EXPECT_EQ(comma_value("12345.678"), "12,345.678");
    EXPECT_EQ(comma_value(std::optional<double>()), "");
    EXPECT_EQ(comma_value(static_cast<const char*>(nullptr)), "");
}

TEST(Round, HalvesGoUpAndTextThatIsNoNumberGivesMinusOne) {
    EXPECT_EQ(round(2.5), 3);
    // Halves move towards positive infinity, so -2.5 gives -2 and not -3.
    EXPECT_EQ(round(-2.5), -2);
    EXPECT_DOUBLE_EQ(round(1.005, 1), 1.0);
    // 1.25 is exact in binary, so this is a true half and goes up.
    EXPECT_DOUBLE_EQ(round(1.25, 1), 1.3);
    EXPECT_EQ(round("7.5"), 8);
    EXPECT_EQ(round("seven"), -1);
    EXPECT_EQ(round(""), -1);
    EXPECT_DOUBLE_EQ(math::round(3.14159, 2), 3.14);
    EXPECT_EQ(math::round(-0.5), 0);
    EXPECT_EQ(math::round(2.7, -1), 3);  // idp not above 0 rounds to a whole number
}

TEST(SecondsToClock, Table) {
    // Minutes never turn into hours: 10800 / 60 gives "180:00". Fractions are cut, so 59.9 stays
    // at 59.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},     {59, "00:59"},   {61, "01:01"},     {5999, "99:59"},
        {6000, "100:00"}, {3600, "60:00"}, {10800, "180:00"}, {59.9, "00:59"},
    };
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(SecondsToClock(seconds), expected);
    EXPECT_EQ(SecondsToClock("61"), "01:01");
    // Text that is no number counts as zero seconds here, not as -1.
    EXPECT_EQ(SecondsToClock("soon"), "00:00");
}

}  // namespace
}  // namespace game::utility
