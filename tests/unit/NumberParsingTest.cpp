/*
 * Checks how byte and address texts become either a number or the message the user sees, from
 * tables of cases. Reading and range checking are separate stages: a parser returns a value or a
 * refusal, and only a value goes on to RangeMessage. The byte and address tests up to 32 bits go
 * through thin wrappers that fix the parser and the upper bound, then through one shared loop. The
 * 64-bit address test repeats that sequence in its own loop, because its result type is wider. The
 * message constants are compared letter for letter, so a change of wording in the parsers or in
 * RangeMessage must be made here too.
 */
#include "dialogs/NumberParsing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The tables expect this refusal for decimal text and kOwn for the other radices, so the constant
// in a row also pins which way of reading refused it.
const char* const kFramework = "Please enter an integer.";
// Compared as UTF-8, which is what toStdString yields, so this source must stay encoded as UTF-8.
const char* const kOwn = "Введите целое число";
const char* const kByteRange = "Please enter an integer between 0 and 255.";
const char* const kAddressRange = "Please enter an integer between 0 and 2147483647.";

// A text either reads as a value, which then passes or fails the range check, or is refused
// with a message; `message` is what the user sees in either failing case, nullptr for none.
struct Case {
    const char* text;
    // Out of range is still a value: octal "400" has 256 here together with a range message. Only
    // unreadable text has nullopt.
    std::optional<int> value;
    const char* message;
};

// Works for both parsers because they share a signature; radix is passed through unchanged, and
// its meaning belongs to the parser. For octal "400" the parser must give 256 with no message,
// then RangeMessage(256, 0, 255) must give the expected text.
void ExpectParses(TextParse (*parse)(const QString&, int), int radix, int max, const Case* begin,
                  const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(::testing::Message() << "radix " << radix << ", text \"" << c->text << '"');
        const TextParse r = parse(QString::fromUtf8(c->text), radix);
        EXPECT_EQ(r.value, c->value);
        if (!r.value) {
            EXPECT_EQ(r.message.toStdString(), c->message ? c->message : "");
            // There is no value to range-check, and dereferencing the empty optional below would
            // be undefined.
            continue;
        }
        EXPECT_TRUE(r.message.isEmpty());
        const std::optional<QString> range = RangeMessage(*r.value, 0, max);
        // A null message becomes "", since a std::string cannot be built from a null pointer; ""
        // then stands for an accepted value.
        EXPECT_EQ(range ? range->toStdString() : std::string(), c->message ? c->message : "");
    }
}

// radix is 0 for binary, 1 for octal, 2 for decimal and 3 for hexadecimal.
void ExpectBytes(int radix, const Case* begin, const Case* end)
{
    ExpectParses(ParseByteText, radix, 255, begin, end);
}

// numberBase 0 is decimal, unlike the byte radices, where 0 is binary.
void ExpectAddresses(int numberBase, const Case* begin, const Case* end)
{
    ExpectParses(ParseAddressText, numberBase, INT_MAX, begin, end);
}

TEST(ByteText, Binary)
{
    // The strictest syntax: spaces, signs and prefixes are refused, yet empty text reads as 0,
    // which the other radices refuse.
    const Case cases[] = {
        {"11111111", 255, nullptr}, {"101", 5, nullptr}, {"00000101", 5, nullptr},
        {"10000000", 128, nullptr}, {"0", 0, nullptr}, {"", 0, nullptr},
        {"12", std::nullopt, kOwn}, {"1 1", std::nullopt, kOwn}, {" 1", std::nullopt, kOwn},
        {"1 ", std::nullopt, kOwn}, {"-1", std::nullopt, kOwn}, {"0b1", std::nullopt, kOwn},
        // Longer than the edit box allows: caught by the range check, never a shift past 31 bits.
        {"100000000", 256, kByteRange},
        {"10000000000000000000000000000000", INT_MIN, kByteRange},
        {"100000000000000000000000000000000000000000", INT_MAX, kByteRange},
        {"000000000000000000000000000000000000000001", 1, nullptr},
    };
    ExpectBytes(0, std::begin(cases), std::end(cases));
}

TEST(ByteText, Octal)
{
    // Reading stops at the first character that is no octal digit, so "18" gives 1, while "8" has
    // no digit to start with and is refused.
    const Case cases[] = {
        {"377", 255, nullptr}, {"12", 10, nullptr}, {"18", 1, nullptr}, {" 7", 7, nullptr},
        {"0", 0, nullptr}, {"400", 256, kByteRange}, {"-1", -1, kByteRange},
        {"8", std::nullopt, kOwn}, {"", std::nullopt, kOwn}, {"   ", std::nullopt, kOwn},
        {"+", std::nullopt, kOwn}, {"z7", std::nullopt, kOwn},
    };
    ExpectBytes(1, std::begin(cases), std::end(cases));
}

TEST(ByteText, Decimal)
{
    // The whole text must be a number apart from spaces around it, so "12a" is refused rather than
    // read as 12. "-0" is refused although "-1" reads.
    const Case cases[] = {
        {"41", 41, nullptr}, {" 12 ", 12, nullptr}, {"255", 255, nullptr}, {"0", 0, nullptr},
        {"256", 256, kByteRange}, {"-1", -1, kByteRange},
        {"", std::nullopt, kFramework}, {"12a", std::nullopt, kFramework},
        {"-0", std::nullopt, kFramework}, {"ff", std::nullopt, kFramework},
    };
    ExpectBytes(2, std::begin(cases), std::end(cases));
}

TEST(ByteText, Hexadecimal)
{
    // As in octal, trailing characters are ignored: "1g" gives 1. A "0x" prefix is allowed but
    // needs a digit after it.
    const Case cases[] = {
        {"41", 0x41, nullptr}, {"ff", 255, nullptr}, {"FF", 255, nullptr}, {"1g", 1, nullptr},
        {"0x1f", 31, nullptr}, {"a", 10, nullptr}, {"0", 0, nullptr},
        {"100", 256, kByteRange}, {"-1", -1, kByteRange},
        {"zz", std::nullopt, kOwn}, {"", std::nullopt, kOwn}, {"  ", std::nullopt, kOwn},
        {"0x", std::nullopt, kOwn}, {"-", std::nullopt, kOwn},
    };
    ExpectBytes(3, std::begin(cases), std::end(cases));
}

TEST(AddressText, Decimal)
{
    // Too large a decimal saturates: "9999999999" becomes INT_MAX, which is in range and so raises
    // no message.
    const Case cases[] = {
        {"100", 100, nullptr}, {" 12 ", 12, nullptr}, {"0", 0, nullptr},
        {"2147483647", INT_MAX, nullptr}, {"9999999999", INT_MAX, nullptr},
        {"-5", -5, kAddressRange},
        {"12abc", std::nullopt, kFramework}, {"", std::nullopt, kFramework},
        {"ff", std::nullopt, kFramework}, {"-0", std::nullopt, kFramework},
    };
    ExpectAddresses(0, std::begin(cases), std::end(cases));
}

TEST(AddressText, Hexadecimal)
{
    // Eight digits fill all 32 bits, so "80000000" comes out as INT_MIN and "ffffffff" as -1; the
    // range check then refuses them as negative.
    const Case cases[] = {
        {"ff", 255, nullptr}, {"0x1a", 26, nullptr}, {"1a zz", 26, nullptr}, {"7fffffff", INT_MAX, nullptr},
        {"80000000", INT_MIN, kAddressRange}, {"ffffffff", -1, kAddressRange},
        {"zz", std::nullopt, kOwn}, {"", std::nullopt, kOwn}, {"  ", std::nullopt, kOwn},
        {"0x", std::nullopt, kOwn}, {"+", std::nullopt, kOwn},
    };
    ExpectAddresses(1, std::begin(cases), std::end(cases));
    // Any base but DEC reads as HEX, as the radio exchange may store -1.
    ExpectAddresses(-1, std::begin(cases), std::end(cases));
}

TEST(RangeMessage, NamesTheBoundsInDecimal)
{
    // Both bounds are inclusive, and an empty optional means in range.
    EXPECT_FALSE(RangeMessage(0, 0, 255));
    EXPECT_FALSE(RangeMessage(255, 0, 255));
    EXPECT_EQ(RangeMessage(INT_MIN, 0, INT_MAX).value_or(QString()).toStdString(), kAddressRange);
    EXPECT_EQ(RangeMessage(-3, -2, 7).value_or(QString()).toStdString(),
              "Please enter an integer between -2 and 7.");
}

}  // namespace

namespace {

const char* const kLargeRange = "Please enter an integer between 0 and 9223372036854775807.";

// The go-to address of a file of 2^31 bytes or more: the same syntax read into 63 bits, and
// anything 64 bits cannot hold refused as out of range rather than cut to its last digits.
TEST(LargeAddressText, DecimalAndHexadecimal)
{
    struct WideCase {
        int base;
        const char* text;
        std::optional<std::int64_t> value;
        const char* message;
    };
    // kLargeRange can come from either stage. "8000000000000000" fits 64 bits, reads as INT64_MIN
    // and fails the range check; "10000000000000000" does not fit, so the parser itself refuses
    // it, with no value. Decimal overflow is refused too, where the narrower parser saturates.
    static const WideCase kCases[] = {
        {0, "9223372036854775807", INT64_MAX, nullptr},
        {0, "9223372036854775808", std::nullopt, kLargeRange},
        {0, "99999999999999999999", std::nullopt, kLargeRange},
        {0, "4294967296", std::int64_t(1) << 32, nullptr},
        {0, " 2147483648 ", std::int64_t(1) << 31, nullptr},
        {0, "0", 0, nullptr},
        {0, "-1", -1, kLargeRange},
        {0, "-9223372036854775809", std::nullopt, kLargeRange},
        {0, "12abc", std::nullopt, kFramework},
        {0, "", std::nullopt, kFramework},
        {0, "-0", std::nullopt, kFramework},
        {1, "7fffffffffffffff", INT64_MAX, nullptr},
        {1, "7FFFFFFFFFFFFFFF", INT64_MAX, nullptr},
        {1, "8000000000000000", INT64_MIN, kLargeRange},
        {1, "ffffffffffffffff", -1, kLargeRange},
        {1, "10000000000000000", std::nullopt, kLargeRange},  // 17 digits: no last 16 count
        {1, "00010000000000000", std::int64_t(1) << 52, nullptr},  // leading zeros are no digits
        {1, "100000000", std::int64_t(1) << 32, nullptr},  // the ninth digit counts
        {1, "80000000", std::int64_t(1) << 31, nullptr},
        {1, "0x10000000000", std::int64_t(1) << 40, nullptr},
        {1, "1a zz", 26, nullptr},
        {1, "zz", std::nullopt, kOwn},
        {1, "", std::nullopt, kOwn},
        {1, "0x", std::nullopt, kOwn},
    };
    for (const WideCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "base " << c.base << ", text \"" << c.text << '"');
        const WideTextParse r = ParseLargeAddressText(QString::fromUtf8(c.text), c.base);
        EXPECT_EQ(r.value, c.value);
        std::string message = r.message.toStdString();
        if (r.value) {
            EXPECT_TRUE(message.empty());
            // Replaces the parser's message, just checked to be empty, so the one comparison below
            // serves both stages.
            message = RangeMessage(*r.value, 0, kLargestAddress).value_or(QString()).toStdString();
        }
        EXPECT_EQ(message, c.message ? c.message : "");
    }
}

}  // namespace
