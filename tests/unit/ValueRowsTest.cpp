// The values window's rows: each decoder against known vectors in both byte orders, the rows
// whose bytes run past the end, the encoders' bytes and refusals, and values that go round.

#include "text/PageCharacters.h"
#include "values/ValueRows.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <ostream>
#include <random>
#include <span>

namespace {

using T = ValueType;

// Borrows the array's storage without copying it, so the span is good only while that QByteArray
// lives and is not changed. A temporary works as an argument because it lasts until the end of the
// full expression.
std::span<const unsigned char> View(const QByteArray& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())};
}

// Runs the same path as the window: the type picks its row, and ValueText reads the bytes from the
// front. The temporary array from fromHex outlives the call to ValueText, which returns a string
// of its own.
QString Decode(ValueType type, const char* hex)
{
    return ValueText(ValueRowOf(type), View(QByteArray::fromHex(hex)));
}

// Converts to std::string because the failure messages go to a standard stream, which has no
// operator for Qt strings.
std::string Name(ValueType type)
{
    return ValueRowOf(type).name.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Decoding.

struct DecodeCase {
    // Picks the row, and with it the byte order: bytes 34 12 are 0x1234 = 4660 for UInt16LE but
    // 0x3412 = 13330 for UInt16BE.
    ValueType type;
    const char* bytes;  // hexadecimal, in file order
    // UTF-8, matching what toStdString gives for the decoded text. A lone dash stands for a value
    // that has too few bytes.
    const char* text;
};

// Many entries give the same bytes to both byte orders, so a swapped order cannot pass: FE FF is
// 0xFFFE = -2 little-endian and 0xFEFF = -257 big-endian. The time entries sit on both sides of
// each limit. For UTF-8, E2 82 41 is an incomplete sequence because a wrong byte follows, while E2
// 82 alone is a dash because the bytes stop there.
const DecodeCase kDecodeCases[] = {
    {T::Binary, "4D", "01001101"},
    {T::Binary, "00", "00000000"},
    {T::Int8, "FF", "-1"},
    {T::Int8, "80", "-128"},
    {T::Int8, "7F", "127"},
    {T::UInt8, "FF", "255"},
    {T::Int16LE, "FEFF", "-2"},
    {T::Int16BE, "FEFF", "-257"},
    {T::UInt16LE, "3412", "4660"},
    {T::UInt16BE, "3412", "13330"},
    {T::UInt16BE, "1234", "4660"},
    {T::Int32LE, "78563412", "305419896"},
    {T::Int32BE, "12345678", "305419896"},
    {T::Int32LE, "00000080", "-2147483648"},
    {T::Int32BE, "00000080", "128"},
    {T::UInt32LE, "FFFFFFFF", "4294967295"},
    {T::UInt32LE, "00000001", "16777216"},
    {T::UInt32BE, "00000001", "1"},
    {T::Int64LE, "FFFFFFFFFFFFFFFF", "-1"},
    {T::Int64BE, "8000000000000000", "-9223372036854775808"},
    {T::Int64LE, "8000000000000000", "128"},
    {T::UInt64LE, "FFFFFFFFFFFFFFFF", "18446744073709551615"},
    {T::UInt64BE, "0102030405060708", "72623859790382856"},
    {T::UInt64LE, "0807060504030201", "72623859790382856"},
    // A row reads its own bytes only: what follows them changes nothing.
    {T::UInt16LE, "3412FFFF", "4660"},

    {T::Float32LE, "0000803F", "1"},
    {T::Float32BE, "3F800000", "1"},
    {T::Float32LE, "DB0F4940", "3.1415927"},
    {T::Float32LE, "01000000", "1e-45"},
    {T::Float32LE, "00000080", "-0"},
    {T::Float32BE, "80000000", "-0"},
    {T::Float32LE, "0000C07F", "NaN"},
    {T::Float32BE, "FFC00001", "NaN"},
    {T::Float32LE, "000080FF", "-∞"},
    {T::Float32BE, "7F800000", "∞"},
    {T::Float64LE, "182D4454FB210940", "3.141592653589793"},
    {T::Float64BE, "400921FB54442D18", "3.141592653589793"},
    {T::Float64BE, "3FB999999999999A", "0.1"},
    {T::Float64LE, "0000000000000080", "-0"},
    {T::Float64BE, "7FF8000000000000", "NaN"},
    {T::Float64LE, "000000000000F0FF", "-∞"},

    {T::UnixTime32LE, "00000000", "1970-01-01T00:00:00Z"},
    {T::UnixTime32LE, "FFFFFFFF", "1969-12-31T23:59:59Z"},
    {T::UnixTime32LE, "00000080", "1901-12-13T20:45:52Z"},
    {T::UnixTime32LE, "FFFFFF7F", "2038-01-19T03:14:07Z"},
    {T::UnixTime32BE, "6553F100", "2023-11-14T22:13:20Z"},
    {T::UnixTime32LE, "00F15365", "2023-11-14T22:13:20Z"},
    {T::UnixTime32BE, "38BB0C00", "2000-02-29T00:00:00Z"},
    {T::UnixTime64LE, "8081557CFFFFFFFF", "1900-01-01T00:00:00Z"},
    {T::UnixTime64BE, "FFFFFFFF7C558180", "1900-01-01T00:00:00Z"},
    {T::UnixTime64LE, "00848B86F1FFFFFF", "0000-01-01T00:00:00Z"},
    {T::UnixTime64LE, "FF838B86F1FFFFFF", "вне диапазона дат (-62167219201)"},
    {T::UnixTime64BE, "0000003AFFF4417F", "9999-12-31T23:59:59Z"},
    {T::UnixTime64BE, "0000003AFFF44180", "вне диапазона дат (253402300800)"},
    {T::UnixTime64LE, "FFFFFFFFFFFFFF7F", "вне диапазона дат (9223372036854775807)"},
    {T::UnixTime64LE, "0000000000000080", "вне диапазона дат (-9223372036854775808)"},

    {T::Utf8, "41", "A (U+0041)"},
    {T::Utf8, "D0AF41", "Я (U+042F)"},
    {T::Utf8, "E282AC", "€ (U+20AC)"},
    {T::Utf8, "F09F9880", "😀 (U+1F600)"},
    {T::Utf8, "F48FBFBF", "U+10FFFF"},
    {T::Utf8, "0A", "U+000A"},
    {T::Utf8, "00", "U+0000"},
    {T::Utf8, "E28241", "неполная последовательность"},
    {T::Utf8, "E241", "неполная последовательность"},
    {T::Utf8, "F09F9841", "неполная последовательность"},
    {T::Utf8, "80", "недопустимая последовательность"},
    {T::Utf8, "C080", "недопустимая последовательность"},
    {T::Utf8, "E08080", "недопустимая последовательность"},
    {T::Utf8, "EDA080", "недопустимая последовательность"},
    {T::Utf8, "F4908080", "недопустимая последовательность"},
    {T::Utf8, "FF", "недопустимая последовательность"},
    {T::Utf16LE, "4100", "A (U+0041)"},
    {T::Utf16LE, "2F04", "Я (U+042F)"},
    {T::Utf16LE, "3DD800DE", "😀 (U+1F600)"},
    {T::Utf16LE, "3DD84100", "неполная последовательность"},
    {T::Utf16LE, "00DE4100", "недопустимая последовательность"},
    {T::Utf16LE, "3DD8", "—"},
    {T::Utf16LE, "41", "—"},
    {T::CharKoi8r, "F1", "Я (U+042F)"},
    {T::CharKoi8r, "A0", "═ (U+2550)"},
    {T::CharKoi8r, "C0", "ю (U+044E)"},
    // A cut-off sequence that the file's end cuts short is a value running past the end.
    {T::Utf8, "E282", "—"},
    {T::Utf8, "F0", "—"},

    {T::CharWindows, "C0", "А (U+0410)"},
    {T::CharWindows, "FF", "я (U+044F)"},
    {T::CharWindows, "88", "€ (U+20AC)"},
    {T::CharWindows, "41", "A (U+0041)"},
    {T::CharWindows, "00", "U+0000"},
    {T::CharWindows, "0D", "U+000D"},
    {T::CharWindows, "98", "U+0098"},
    {T::CharWindows, "AD", "U+00AD"},
    {T::CharDos, "80", "А (U+0410)"},
    {T::CharDos, "AF", "п (U+043F)"},
    {T::CharDos, "E0", "р (U+0440)"},
    {T::CharDos, "F0", "Ё (U+0401)"},
    {T::CharDos, "F9", "• (U+2022)"},
    {T::CharDos, "B0", "° (U+00B0)"},
    {T::CharDos, "C0", "Ђ (U+0402)"},
    {T::CharDos, "D8", "U+0098"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. Without it a failing parameter would be printed as the raw bytes of the struct,
// pointers included.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << Name(c.type) << " of " << c.bytes;
}

// Needs no state of its own; it only ties the parameter type to the TEST_P below.
class DecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTest, GivesTheKnownText)
{
    const DecodeCase& c = GetParam();
    // The left side is a std::string, so the comparison is by content. Two plain char pointers
    // would be compared by address.
    EXPECT_EQ(Decode(c.type, c.bytes).toStdString(), c.text) << Name(c.type) << " of " << c.bytes;
}

// Makes one test for each table entry. ValuesIn copies the entries, and the pointers inside them
// stay good because they point to string literals.
INSTANTIATE_TEST_SUITE_P(KnownVectors, DecodeTest, ::testing::ValuesIn(kDecodeCases));

// Checks three lengths for the rows: nothing at all, one byte too few, and exactly the row's size.
// The dash must vanish at the last of these, which catches a bounds check that is off by one in
// either direction.
TEST(ValueRowsTest, ARowWhoseBytesRunPastTheEndShowsADash)
{
    const QString dash = QString::fromUtf8("—");
    // The letters A to H. Any row of up to eight bytes can take its prefix from here; a larger row
    // would need a longer sample, since first() must not be asked for more than the span holds.
    const QByteArray eight = QByteArray::fromHex("4142434445464748");
    for (const ValueRow& row : ValueRows()) {
        EXPECT_EQ(ValueText(row, {}), dash) << row.name.toStdString() << " at the end of the file";
        // One byte short of the row's size: a fixed row has no value; the UTF-8 row's "A" is
        // whole in one byte.
        const auto shortOfIt = View(eight).first(size_t(row.size - 1));
        // UTF-16LE is left out for a similar reason as UTF-8: a character can be whole in two
        // bytes. In 41 42 43 the first two already give U+4241, with no need for a second unit.
        if (row.type != T::Utf8 && row.type != T::Utf16LE) {
            EXPECT_EQ(ValueText(row, shortOfIt), dash) << row.name.toStdString();
        }
        // Asks only that some value is shown; which value it should be is the business of
        // kDecodeCases.
        EXPECT_NE(ValueText(row, View(eight).first(size_t(row.size))), dash) << row.name.toStdString();
    }
}

TEST(ValueRowsTest, EveryRowHasItsOwnTypeAndName)
{
    const auto& rows = ValueRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compares addresses, which checks two things at once. ValueRowOf must return the very
        // element of ValueRows, not a copy, and no two rows may share a type, since the lookup
        // could return only one of them and the other would fail here.
        EXPECT_EQ(&ValueRowOf(rows[i].type), &rows[i]);
        // The test above takes row.size - 1 bytes, and with a size of zero that would wrap round
        // to a huge count.
        EXPECT_GE(rows[i].size, 1);
        // The round trip below fills a buffer of kMaxValueBytes and compares its first row.size
        // bytes, so no row may be larger than that.
        EXPECT_LE(rows[i].size, kMaxValueBytes);
        // Looking only at earlier rows meets each pair once: row 2 is compared with rows 0 and 1.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(rows[i].name, rows[j].name);
    }
}

// ---------------------------------------------------------------------------------------------
// Encoding.

struct EncodeCase {
    ValueType type;
    const char* text;
    // Must be written in capitals and without spaces, because the test compares it as text with
    // the upper-cased toHex of the result.
    const char* bytes;  // hexadecimal, in file order
};

// Besides the limits, this holds spellings that ValueText does not produce and the round trips
// therefore never try: spaces and a plus sign around a number, a decimal comma, "inf", a time with
// a space for the T and no Z, and a binary number with fewer than eight digits. A single space is
// a character for the character rows, giving 20, and is not trimmed away.
const EncodeCase kEncodeCases[] = {
    {T::Binary, "01001101", "4D"},
    {T::Binary, "1", "01"},
    {T::Int8, "-128", "80"},
    {T::Int8, "127", "7F"},
    {T::Int8, " +5 ", "05"},
    {T::UInt8, "255", "FF"},
    {T::UInt8, "-0", "00"},
    {T::Int16LE, "-2", "FEFF"},
    {T::Int16BE, "-2", "FFFE"},
    {T::UInt16BE, "4660", "1234"},
    {T::UInt16LE, "4660", "3412"},
    {T::Int32LE, "305419896", "78563412"},
    {T::Int32BE, "-2147483648", "80000000"},
    {T::UInt32LE, "4294967295", "FFFFFFFF"},
    {T::Int64LE, "-9223372036854775808", "0000000000000080"},
    {T::Int64BE, "9223372036854775807", "7FFFFFFFFFFFFFFF"},
    {T::UInt64BE, "18446744073709551615", "FFFFFFFFFFFFFFFF"},
    {T::UInt64LE, "72623859790382856", "0807060504030201"},

    {T::Float32LE, "1", "0000803F"},
    {T::Float32BE, "1", "3F800000"},
    {T::Float32LE, "1,5", "0000C03F"},
    {T::Float32LE, "-0", "00000080"},
    {T::Float32LE, "NaN", "0000C07F"},
    {T::Float32LE, "-∞", "000080FF"},
    {T::Float32BE, "inf", "7F800000"},
    {T::Float32LE, "1e-45", "01000000"},
    {T::Float64BE, "0.1", "3FB999999999999A"},
    {T::Float64LE, "3.141592653589793", "182D4454FB210940"},
    {T::Float64BE, "-Infinity", "FFF0000000000000"},
    {T::Float64BE, "2.5e-3", "3F647AE147AE147B"},

    {T::UnixTime32LE, "1969-12-31T23:59:59Z", "FFFFFFFF"},
    {T::UnixTime32LE, "1901-12-13T20:45:52Z", "00000080"},
    {T::UnixTime32BE, "2023-11-14 22:13:20", "6553F100"},
    {T::UnixTime32BE, "2000-02-29T00:00:00Z", "38BB0C00"},
    {T::UnixTime64LE, "1900-01-01T00:00:00Z", "8081557CFFFFFFFF"},
    {T::UnixTime64LE, "0000-01-01T00:00:00Z", "00848B86F1FFFFFF"},
    {T::UnixTime64BE, "9999-12-31T23:59:59Z", "0000003AFFF4417F"},

    {T::Utf8, "A", "41"},
    {T::Utf8, "Я", "D0AF"},
    {T::Utf8, "€", "E282AC"},
    {T::Utf8, "😀", "F09F9880"},
    {T::Utf8, " ", "20"},
    {T::Utf16LE, "Я", "2F04"},
    {T::Utf16LE, "😀", "3DD800DE"},
    {T::CharKoi8r, "Я", "F1"},
    {T::CharKoi8r, "╬", "BE"},
    {T::CharWindows, "Я", "DF"},
    {T::CharWindows, "€", "88"},
    {T::CharWindows, " ", "20"},
    {T::CharWindows, "©", "A9"},
    {T::CharDos, "А", "80"},
    {T::CharDos, "я", "EF"},
    {T::CharDos, "Ё", "F0"},
    // Characters that two bytes show: the byte code page 866 itself gives the character.
    {T::CharDos, "°", "F8"},
    {T::CharDos, "·", "FA"},
    {T::CharDos, "_", "5F"},
    {T::CharDos, "•", "F9"},
    {T::CharDos, "±", "B1"},
};

void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << Name(c.type) << " of " << c.text;
}

class EncodeTest : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(EncodeTest, GivesExactlyTheValuesBytes)
{
    const EncodeCase& c = GetParam();
    const EncodedValue v = ValueRowOf(c.type).encode(QString::fromUtf8(c.text));
    // Stops the test on a refusal, since there are no bytes to compare. The streamed part runs
    // only when the assertion fails, so the error is read only then.
    ASSERT_TRUE(v.Ok()) << Name(c.type) << " of " << c.text << ": " << v.error->message.toStdString();
    // Comparing the whole hex text checks the length too: 05 00 where the row should give 05
    // fails.
    EXPECT_EQ(v.bytes.toHex().toUpper(), QByteArray(c.bytes)) << Name(c.type) << " of " << c.text;
}

INSTANTIATE_TEST_SUITE_P(KnownVectors, EncodeTest, ::testing::ValuesIn(kEncodeCases));

// Has no field for bytes, because a refused text must give none.
struct RefusalCase {
    ValueType type;
    const char* text;
    ValueError::Reason reason;
};

// Range entries lie just past a limit where they can, such as 128 for Int8. The 39-digit number is
// 2^128 + 1, which a parser wrapping at 64 or 128 bits would take for 1. For floats, 1e39 is above
// the largest Float32 and 1e-50 would round to zero. A date that does not exist, like 29 February
// 2023, is BadFormat, while 2038-01-19T03:14:08Z is a real time one second too late for 32 bits
// and so OutOfRange.
const RefusalCase kRefusals[] = {
    {T::Int8, "128", ValueError::OutOfRange},
    {T::Int8, "-129", ValueError::OutOfRange},
    {T::UInt8, "-1", ValueError::OutOfRange},
    {T::UInt8, "256", ValueError::OutOfRange},
    {T::UInt16LE, "65536", ValueError::OutOfRange},
    {T::Int32BE, "2147483648", ValueError::OutOfRange},
    {T::UInt32LE, "4294967296", ValueError::OutOfRange},
    {T::Int64LE, "9223372036854775808", ValueError::OutOfRange},
    {T::Int64LE, "-9223372036854775809", ValueError::OutOfRange},
    {T::UInt64BE, "18446744073709551616", ValueError::OutOfRange},
    {T::UInt64BE, "340282366920938463463374607431768211457", ValueError::OutOfRange},
    {T::Int16LE, "", ValueError::Empty},
    {T::Int16LE, "   ", ValueError::Empty},
    {T::Int16LE, "abc", ValueError::NotANumber},
    {T::Int16LE, "1.5", ValueError::NotANumber},
    {T::Int16LE, "-", ValueError::NotANumber},
    {T::Int16LE, "1 000", ValueError::NotANumber},
    {T::Int16LE, "--1", ValueError::NotANumber},
    {T::Int32LE, "١٢", ValueError::NotANumber},

    {T::Float32LE, "1e39", ValueError::OutOfRange},
    {T::Float32LE, "1e-50", ValueError::OutOfRange},
    {T::Float64BE, "1e309", ValueError::OutOfRange},
    {T::Float32LE, "abc", ValueError::NotANumber},
    {T::Float32LE, "+-1", ValueError::NotANumber},
    {T::Float32LE, "1e", ValueError::NotANumber},
    {T::Float32LE, "0x10", ValueError::NotANumber},
    {T::Float32LE, "-nan", ValueError::NotANumber},
    {T::Float64LE, "infinityx", ValueError::NotANumber},
    {T::Float64LE, "1.5.2", ValueError::NotANumber},
    {T::Float64LE, "", ValueError::Empty},

    {T::UnixTime32LE, "1901-12-13T20:45:51Z", ValueError::OutOfRange},
    {T::UnixTime32BE, "2038-01-19T03:14:08Z", ValueError::OutOfRange},
    {T::UnixTime32LE, "2023-02-29T00:00:00Z", ValueError::BadFormat},
    {T::UnixTime32LE, "2023-13-01T00:00:00Z", ValueError::BadFormat},
    {T::UnixTime32LE, "2023-01-01T24:00:00Z", ValueError::BadFormat},
    {T::UnixTime32LE, "2023-01-01T00:00:60Z", ValueError::BadFormat},
    {T::UnixTime64LE, "2023-1-01T00:00:00Z", ValueError::BadFormat},
    {T::UnixTime64LE, "1700000000", ValueError::BadFormat},
    {T::UnixTime64LE, "", ValueError::Empty},

    {T::Binary, "102", ValueError::BadFormat},
    {T::Binary, "111111111", ValueError::BadFormat},
    {T::Binary, "", ValueError::Empty},

    {T::Utf8, "", ValueError::Empty},
    {T::Utf8, "AB", ValueError::NotOneCharacter},
    {T::CharWindows, "😀", ValueError::NotInCodePage},
    {T::CharWindows, "ab", ValueError::NotOneCharacter},
    {T::CharDos, "©", ValueError::NotInCodePage},
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << Name(c.type) << " of " << c.text;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusalTest, GivesNoBytesAndSaysWhy)
{
    const RefusalCase& c = GetParam();
    const EncodedValue v = ValueRowOf(c.type).encode(QString::fromUtf8(c.text));
    // Has to be fatal, as the checks after it read v.error. On failure it prints the bytes that
    // were wrongly accepted.
    ASSERT_FALSE(v.Ok()) << Name(c.type) << " took " << c.text << " as " << v.bytes.toHex().toStdString();
    EXPECT_TRUE(v.bytes.isEmpty());
    EXPECT_EQ(v.error->reason, c.reason) << Name(c.type) << " of " << c.text;
    // Only asks that there is a message; the exact wording is pinned for a few cases in the next
    // test.
    EXPECT_FALSE(v.error->message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusals));

// Compares whole sentences, so a change of wording, or of the way limits are written, has to be
// made here as well.
TEST(ValueRowsTest, ARangeErrorNamesTheRangeInRussian)
{
    EXPECT_EQ(ValueRowOf(T::Int8).encode(QStringLiteral("300")).error->message,
              QStringLiteral("Число вне диапазона от -128 до 127."));
    // A minus sign on an unsigned row is reported as a number out of range, not as text that is no
    // number.
    EXPECT_EQ(ValueRowOf(T::UInt64LE).encode(QStringLiteral("-1")).error->message,
              QStringLiteral("Число вне диапазона от 0 до 18446744073709551615."));
    // The limits are the signed 32-bit ones, -2147483648 and 2147483647 seconds, written in the
    // form the row shows.
    EXPECT_EQ(ValueRowOf(T::UnixTime32BE).encode(QStringLiteral("2100-01-01T00:00:00Z")).error->message,
              QStringLiteral("Время вне диапазона от 1901-12-13T20:45:52Z до 2038-01-19T03:14:07Z."));
    // The message quotes the text as it was typed.
    EXPECT_EQ(ValueRowOf(T::Int16BE).encode(QStringLiteral("x1")).error->message,
              QStringLiteral("«x1» не является целым числом."));
}

// ---------------------------------------------------------------------------------------------
// Round trips: what a row shows, typed back, gives the same bytes.

TEST(ValueRowsTest, NumbersAndTimesGoRoundThroughTheirText)
{
    // The fixed seed gives the same values on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random(20240301);
    // Seconds within the years the time rows show, 0000 to 9999.
    std::uniform_int_distribution<std::int64_t> seconds(-62167219200, 253402300799);
    for (const ValueRow& row : ValueRows()) {
        // Character rows show text like "A (U+0041)", which is more than the one character their
        // encoders take. The two tests below cover them by encoding the bare character.
        if (row.type == T::Utf8 || row.type == T::Utf16LE || row.type == T::CharWindows || row.type == T::CharDos ||
            row.type == T::CharKoi8r)
            continue;
        // Raw 64-bit patterns would nearly all lie outside the years 0000 to 9999 and show a
        // message that cannot be typed back, so these two rows draw from the seconds above. The
        // 32-bit time rows need no such care: their whole range is 1901 to 2038.
        const bool time64 = row.type == T::UnixTime64LE || row.type == T::UnixTime64BE;
        for (int k = 0; k < 200; ++k) {
            QByteArray bytes(kMaxValueBytes, '\0');
            // Converting a negative count to unsigned keeps its two's complement bits: -1 becomes
            // sixteen F digits, just as it is stored in a file.
            const std::uint64_t r = time64 ? std::uint64_t(seconds(random)) : random();
            // Byte order matters only where the number drawn must stay in range once it is read.
            // For the other rows the bits are random, so either order is as good a sample.
            const bool big = row.type == T::UnixTime64BE;
            // Byte i of r, counted from the lowest, goes to index i, or to the mirrored index for
            // big-endian. With eight bytes, the value 1 ends up in index 0 or in index 7. The
            // shift is defined only while kMaxValueBytes is at most 8.
            for (int i = 0; i < kMaxValueBytes; ++i)
                bytes[big ? kMaxValueBytes - 1 - i : i] = char(r >> (8 * i));
            const QString text = ValueText(row, View(bytes));
            // Random bits do reach this: a Float32 is NaN for about one pattern in 256. Typed
            // back, the text gives one fixed pattern, so the bytes would differ.
            if (text == u"NaN")
                continue;  // every NaN reads as one; its payload is not the user's to type
            const EncodedValue back = row.encode(text);
            ASSERT_TRUE(back.Ok()) << row.name.toStdString() << " of " << text.toStdString();
            // Holds for floats only if the text has enough digits to bring back the exact bits,
            // and if minus zero keeps its sign.
            EXPECT_EQ(back.bytes, bytes.first(row.size)) << row.name.toStdString() << " of " << text.toStdString();
        }
    }
}

TEST(ValueRowsTest, EveryPrintableCharacterOfTheCodePagesGoesRound)
{
    for (ValueType type : {T::CharWindows, T::CharDos, T::CharKoi8r}) {
        // The page functions take a code page number and the rows take a type, so the two are
        // paired here: 0 for CharDos and 1 for CharWindows.
        const int codePage = type == T::CharDos ? 0 : type == T::CharKoi8r ? kKoi8rCodePage : 1;
        // The counter is an int because an unsigned char would wrap from 255 to 0 and never end
        // the loop.
        for (int b = 0; b < 256; ++b) {
            if (!IsPageCharacterPrintable(static_cast<unsigned char>(b), codePage))
                continue;
            const char32_t shown = PageCharacter(static_cast<unsigned char>(b), codePage);
            // Encodes the bare character, not the row's text with its code in brackets.
            const EncodedValue back = ValueRowOf(type).encode(QString::fromUcs4(&shown, 1));
            ASSERT_TRUE(back.Ok()) << Name(type) << " byte " << b;
            // Fatal, so that the index 0 below is known to exist. The byte itself may differ from
            // b: in CharDos, B0 shows the degree sign, and encoding that sign gives F8.
            ASSERT_EQ(back.bytes.size(), 1);
            // Some characters are shown by two bytes; the byte found must show the same one.
            EXPECT_EQ(PageCharacter(static_cast<unsigned char>(back.bytes[0]), codePage), shown)
                << Name(type) << " byte " << b;
        }
    }
}

TEST(ValueRowsTest, EveryCharacterGoesRoundThroughUtf8AndUtf16)
{
    for (const ValueType type : {T::Utf8, T::Utf16LE}) {
        // The values sit where the encoded length changes: 7F and 80 for one and two bytes of
        // UTF-8, 7FF and 800 for two and three, 10000 for four bytes and for the first surrogate
        // pair of UTF-16. 10FFFF is the last code point.
        for (char32_t cp : {U'\0', U'A', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFD', U'\x10000', U'\x10FFFF'}) {
            // The count of 1 is needed for U+0000, which would otherwise look like the end of an
            // empty string.
            const EncodedValue v = ValueRowOf(type).encode(QString::fromUcs4(&cp, 1));
            ASSERT_TRUE(v.Ok());
            const QString text = ValueText(ValueRowOf(type), View(v.bytes));
            // Builds the end of the expected text: at least four hex digits, upper-cased because
            // arg writes them in small letters, and a bracket only if the character is printable.
            // So 41 must end in "U+0041)" and 7F in "U+007F". What stands before the code is not
            // checked here.
            EXPECT_TRUE(text.endsWith(QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper() +
                                      (QChar::isPrint(cp) ? QStringLiteral(")") : QString())))
                << Name(type) << " " << text.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The page's characters.

struct PageCharacterCase {
    // The numbers are those the page functions take: 0 and 1 are the pages that the round trip
    // above pairs with CharDos and CharWindows.
    int codePage;
    unsigned char byte;
    // Given for unprintable bytes too: PageCharacter still returns a code for them, such as U+0098
    // for byte 98 of page 1.
    char32_t shown;
    bool printable;
};

// The no-break space A0 counts as printable but the soft hyphen AD does not. On page 0 byte FB
// shows an underscore, a character that 5F shows as well, which is why kEncodeCases states which
// byte the encoder must choose.
const PageCharacterCase kPageCharacters[] = {
    {1, 0x00, U'\0', false},     {1, 0x20, U' ', true},        {1, 0x0A, U'\n', false},
    {1, 0x7F, U'\x7F', false},   {1, 0x41, U'A', true},        {1, 0xC0, U'\x410', true},
    {1, 0xFF, U'\x44F', true},   {1, 0xA8, U'\x401', true},    {1, 0x98, U'\x98', false},
    {1, 0xAD, U'\xAD', false},   {1, 0xA0, U'\xA0', true},     {0, 0x00, U'\0', false},
    {0, 0x80, U'\x410', true},   {0, 0xAF, U'\x43F', true},    {0, 0xE0, U'\x440', true},
    {0, 0xEF, U'\x44F', true},   {0, 0xF0, U'\x401', true},    {0, 0xF9, U'\x2022', true},
    {0, 0xFB, U'_', true},       {0, 0xD8, U'\x98', false},    {0, 0xB0, U'\xB0', true},
    {0, 0x1B, U'\x1B', false},   {2, 0xC0, U'\x44E', true},    {2, 0x9A, U'\xA0', true},
};

TEST(PageCharactersTest, AreWhatTheCharacterColumnShows)
{
    // A plain loop with non-fatal checks, so one wrong entry does not hide the others; the
    // messages name the page and byte because the entries are not separate tests.
    for (const PageCharacterCase& c : kPageCharacters) {
        // The byte is cast to int for the message, since a stream would print an unsigned char as
        // a character.
        EXPECT_EQ(PageCharacter(c.byte, c.codePage), c.shown) << "code page " << c.codePage << " byte " << int(c.byte);
        EXPECT_EQ(IsPageCharacterPrintable(c.byte, c.codePage), c.printable)
            << "code page " << c.codePage << " byte " << int(c.byte);
    }
}

}  // namespace
