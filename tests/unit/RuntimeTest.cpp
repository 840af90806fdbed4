/*
 * Pins down the exact results of the number and text conversions in Rt, which go both ways between
 * integers and QString. Most tests run a table of cases through one function, with a trace that
 * names the failing input. The parsers differ on purpose in the tables: Atoi gives 0 when it finds
 * no number, the scan functions report whether they converted anything, and ParseDdxInt returns an
 * empty optional. They also differ on overflow, where Atoi and ParseDdxInt stop at the nearest int
 * limit while the scans wrap at 32 bits.
 */
#include "platform/Runtime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// As a std::string the result compares directly with the literals in the tables, and GoogleTest
// prints it readably on failure.
std::string S(const QString& s)
{
    return s.toStdString();
}

// Only radix 10 writes a minus sign. For -1 in radix 8, the 32 one-bits split into ten groups of
// three with two bits left over, hence a 3 followed by ten 7s.
TEST(RuntimeItoa, WritesEachRadixWithLowerCaseDigitsAndNoLeadingZeros)
{
    struct Case { int value; int radix; const char* expected; };
    const Case cases[] = {
        {0x0A, 2, "1010"}, {0x0A, 8, "12"}, {0x0A, 10, "10"}, {0x0A, 16, "a"},
        {0, 2, "0"}, {0, 8, "0"}, {0, 10, "0"}, {0, 16, "0"},
        {255, 2, "11111111"}, {255, 8, "377"}, {255, 16, "ff"},
        {0xABCDEF, 16, "abcdef"},
        {INT_MAX, 10, "2147483647"}, {INT_MAX, 16, "7fffffff"},
        {-5, 10, "-5"}, {INT_MIN, 10, "-2147483648"},
        // Other radices write a negative value as its unsigned 32-bit pattern.
        {-1, 16, "ffffffff"}, {-1, 8, "37777777777"}, {-2, 2, "11111111111111111111111111111110"},
        {INT_MIN, 16, "80000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in radix " << c.radix);
        EXPECT_EQ(S(Rt::Itoa(c.value, c.radix)), c.expected);
    }
}

// The width is a minimum, so nothing is ever cut off: nine digits at width 8 stay nine. Empty text
// is filled as well, giving "000" at width 3.
TEST(RuntimeZeroFilled, FillsWithZerosNeverSpacesAndLeavesLongerTextAlone)
{
    struct Case { const char* digits; int width; const char* expected; };
    const Case cases[] = {
        {"101", 8, "00000101"}, {"0", 8, "00000000"}, {"5", 3, "005"}, {"377", 3, "377"},
        {"11111111", 8, "11111111"}, {"123456789", 8, "123456789"}, {"", 3, "000"}, {"7", 0, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.digits << "\" width " << c.width);
        EXPECT_EQ(S(Rt::ZeroFilled(QString::fromLatin1(c.digits), c.width)), c.expected);
    }
}

// Leading white space and one sign are accepted, then digits up to the first other character. So
// "12px" gives 12, "0x10" stops at the x and gives 0, and "- 5" gives 0 because a digit must
// follow the sign directly.
TEST(RuntimeAtoi, ReadsLeadingNumberAndSaturates)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"16", 16}, {"  \t\n24", 24}, {"+32", 32}, {"-7", -7}, {"12px", 12},
        {"", 0}, {"abc", 0}, {"-", 0}, {"- 5", 0}, {"0x10", 0},
        {"2147483647", INT_MAX}, {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(Rt::Atoi(QString::fromLatin1(c.text)), c.expected);
    }
}

// When converted is false, value is only a filler and is not compared.
struct ScanCase {
    const char* text;
    bool converted;
    std::int32_t value;
};

// Takes the scan function as a pointer so that the hex and octal tables share one check; end is
// one past the last case.
void ExpectScans(Rt::ScanResult (*scan)(const QString&), const ScanCase* begin, const ScanCase* end)
{
    for (const ScanCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(::testing::Message() << '"' << c->text << '"');
        const Rt::ScanResult r = scan(QString::fromLatin1(c->text));
        EXPECT_EQ(r.converted, c->converted);
        if (c->converted) {
            EXPECT_EQ(r.value, c->value);
        }
    }
}

// The prefix counts only as a single 0 followed by x, so "00x5" reads the zeros and stops. A
// prefix with no digit after it converts nothing, though "0" alone does. In "123456789" the
// leading 1 is shifted out of the 32 bits, leaving 0x23456789.
TEST(RuntimeScanHex, ReadsOneNumberWithPrefixSignAndWrapAround)
{
    const ScanCase cases[] = {
        {"ff", true, 255}, {"FF", true, 255}, {"0x1a", true, 26}, {"0X1A", true, 26},
        {"1a zz", true, 26}, {"1g", true, 1}, {" \t\n\v\f\r7f", true, 127},
        {"+10", true, 16}, {"-1", true, -1}, {"-0x10", true, -16}, {"0", true, 0}, {"00x5", true, 0},
        // 32-bit accumulation: only the last eight digits count, 2^31 and up is negative.
        {"123456789", true, 0x23456789}, {"80000000", true, INT_MIN}, {"ffffffff", true, -1},
        {"100000000", true, 0}, {"-80000000", true, INT_MIN},
        // Nothing converted.
        {"", false, 0}, {"   ", false, 0}, {"zz", false, 0}, {"+", false, 0}, {"-", false, 0},
        {"0x", false, 0}, {"0xg", false, 0}, {"- 1", false, 0}, {"x1", false, 0}, {"+-1", false, 0},
    };
    ExpectScans(Rt::ScanHex, std::begin(cases), std::end(cases));
}

// "18" stops at the 8 and gives 1, while "8" alone has no octal digit to convert. Octal
// 40000000000 is 2^32, which wraps to 0.
TEST(RuntimeScanOct, ReadsOctalDigitsOnly)
{
    const ScanCase cases[] = {
        {"377", true, 255}, {"400", true, 256}, {"18", true, 1}, {"  12 ", true, 10},
        {"-1", true, -1}, {"0x10", true, 0}, {"37777777777", true, -1}, {"40000000000", true, 0},
        {"8", false, 0}, {"", false, 0}, {" ", false, 0}, {"+", false, 0}, {"a", false, 0},
    };
    ExpectScans(Rt::ScanOct, std::begin(cases), std::end(cases));
}

// Spaces and tabs may surround the number, but any other text after it rejects the whole input,
// even a line break. Zero is accepted without a sign only: "00" gives 0, "-0" and "+0" give
// nothing. Numbers out of range are still accepted, at the limit.
TEST(RuntimeParseDdxInt, AcceptsOnlyABlankFramedDecimalNumber)
{
    struct Case { const char* text; std::optional<int> expected; };
    const Case cases[] = {
        {"12", 12}, {" 12 ", 12}, {"\t12\t", 12}, {"+12", 12}, {"-5", -5},
        {"0", 0}, {"00", 0}, {" 0 ", 0}, {"007", 7},
        {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"-0", std::nullopt}, {"+0", std::nullopt}, {"abc", std::nullopt}, {"ff", std::nullopt},
        {"12a", std::nullopt}, {"12abc", std::nullopt}, {"1 2", std::nullopt},
        {"0x10", std::nullopt}, {"12\n", std::nullopt},
        // strtol skips any white space of its own after the blanks.
        {"\n7", 7},
        // Beyond the 32-bit range: the nearest limit.
        {"9999999999", INT_MAX}, {"2147483648", INT_MAX}, {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"-9999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << '"');
        EXPECT_EQ(Rt::ParseDdxInt(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(RuntimeFormat, StatusPaneFields)
{
    // Here too the width is a minimum, filled with zeros on the left.
    EXPECT_EQ(S(Rt::FormatUpperHex(0x0A, 2)), "0A");
    EXPECT_EQ(S(Rt::FormatUpperHex(0x1A, 8)), "0000001A");
    EXPECT_EQ(S(Rt::FormatUpperHex(0x7FFFFFFE, 8)), "7FFFFFFE");
    EXPECT_EQ(S(Rt::FormatUpperHex(0xFFFFFFFFu, 8)), "FFFFFFFF");
    EXPECT_EQ(S(Rt::FormatUpperHex(0, 2)), "00");

    EXPECT_EQ(S(Rt::FormatDecimal(10, 3)), "010");
    EXPECT_EQ(S(Rt::FormatDecimal(26, 10)), "0000000026");
    EXPECT_EQ(S(Rt::FormatDecimal(2147483646, 10)), "2147483646");
    // Width 0 adds no zeros, yet the value 0 still gives one digit.
    EXPECT_EQ(S(Rt::FormatDecimal(1000, 0)), "1000");
    EXPECT_EQ(S(Rt::FormatDecimal(0, 0)), "0");
    // 2^32 does not fit in 32 bits, so this fails if the value is narrowed on the way.
    EXPECT_EQ(S(Rt::FormatDecimal(4294967296LL, 0)), "4294967296");
    // The sign comes before the zeros and takes a place in the field.
    EXPECT_EQ(S(Rt::FormatDecimal(-42, 5)), "-0042");
    // The magnitude of INT64_MIN has no positive int64 counterpart, so code that simply negates
    // the value before writing its digits would overflow here.
    EXPECT_EQ(S(Rt::FormatDecimal(INT64_MIN, 0)), "-9223372036854775808");
}

}  // namespace
