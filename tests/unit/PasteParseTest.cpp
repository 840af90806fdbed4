/*
 * Checks how pasted text becomes bytes, how a refusal is worded, and whether the bytes fit a file.
 * Numeric text goes through ParseNumericPaste with a radix, character text through
 * ParseCharacterPaste with either a 256-entry table or an encoding; both give a PasteParse holding
 * bytes, an error and a position. PasteParseMessage turns a failed result into text, and two tests
 * hold it against the find dialog's wording and against expected fragments. PasteFits and
 * PasteRangeMessage work separately, on offsets and counts alone.
 */
#include "view/input/PasteParse.h"

#include "dialogs/FindDlg.h"
#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Code page 0 is the one the tests below label DOS, 1 the one they label WINDOWS. Callers keep the
// returned array in a named variable, because the parser gets a bare pointer into it.
std::array<unsigned char, 256> Table(int codePage)
{
    std::array<unsigned char, 256> t{};
    BuildCharTable(t.data(), codePage);
    return t;
}

struct NumericCase {
    // 0 is binary, 1 octal, 2 decimal and 3 hexadecimal.
    int radix;
    const char* text;
    Bytes bytes;
    PasteError error;
    // Zero-based index of the offending character, or of the first digit of an offending number;
    // -1 where no single place is at fault. In "4D 5G" the G is at 4, while in "1 2 256" the
    // number starting at 4 is refused.
    qsizetype position;
};

TEST(NumericPaste, ValuesInTheShownRadix)
{
    // A line break ends a HEX pair, so in "4\nD" the 4 at index 0 is already alone, whereas "4D5"
    // fails on its last digit, index 2. In the other radixes the value is limited, not the digit
    // count: ten binary digits giving 1 pass, nine giving 256 do not. The 23-digit decimal is
    // beyond 64 bits and must still be reported as too large, not wrap round to some byte.
    const NumericCase cases[] = {
        // HEX as the find dialog takes it, blanks optional, line breaks as blanks.
        {3, "4D 5A", {0x4D, 0x5A}, PasteError::None, -1},
        {3, "4d5a90", {0x4D, 0x5A, 0x90}, PasteError::None, -1},
        {3, "4D 5A\r\n90\t00\n", {0x4D, 0x5A, 0x90, 0x00}, PasteError::None, -1},
        {3, "4D5", {}, PasteError::LoneDigit, 2},
        {3, "4\nD", {}, PasteError::LoneDigit, 0},
        {3, "4D 5G", {}, PasteError::BadCharacter, 4},
        {3, "0x4D", {}, PasteError::BadCharacter, 1},
        {3, " \r\n", {}, PasteError::Empty, -1},
        {3, "", {}, PasteError::Empty, -1},
        // The other radixes need their blanks: each number is one byte.
        {0, "1 10 11111111\n00000000", {1, 2, 255, 0}, PasteError::None, -1},
        {0, "0000000001", {1}, PasteError::None, -1},
        {0, "1 100000000", {}, PasteError::ValueTooLarge, 2},
        {0, "1012", {}, PasteError::BadCharacter, 3},
        {1, "377 0\t12", {255, 0, 10}, PasteError::None, -1},
        {1, "400", {}, PasteError::ValueTooLarge, 0},
        {1, "17 8", {}, PasteError::BadCharacter, 3},
        {2, "255 0 7\r\n10", {255, 0, 7, 10}, PasteError::None, -1},
        {2, "1 2 256", {}, PasteError::ValueTooLarge, 4},
        {2, "99999999999999999999999", {}, PasteError::ValueTooLarge, 0},
        {2, "12a", {}, PasteError::BadCharacter, 2},
        {2, "-1", {}, PasteError::BadCharacter, 0},
        {2, "1,2", {}, PasteError::BadCharacter, 1},
        {2, "\t\n", {}, PasteError::Empty, -1},
        // A fault is the first one in the text.
        {2, "300 x", {}, PasteError::ValueTooLarge, 0},
        {2, "x 300", {}, PasteError::BadCharacter, 0},
    };
    for (const NumericCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "radix " << c.radix << " \"" << c.text << "\"");
        // Positions count the QString's UTF-16 units, not the bytes of the UTF-8 literal.
        const PasteParse p = ParseNumericPaste(QString::fromUtf8(c.text), c.radix);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.bytes, c.bytes);
    }
}

TEST(CharacterPaste, TextInTheShownCodePage)
{
    // The same word under both code pages shows that the table decides the bytes: П is 0xCF under
    // 1 and 0x8F under 0. The fault index counts characters, so § after "ab" is at 2 although the
    // expected bytes are empty.
    const struct {
        int codePage;
        const char* text;
        Bytes bytes;
        PasteError error;
        qsizetype position;
    } cases[] = {
        {1, "MZ", {0x4D, 0x5A}, PasteError::None, -1},
        {1, "Привет", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, PasteError::None, -1},
        {0, "Привет", {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}, PasteError::None, -1},
        // Line breaks and blanks are the text's own bytes here.
        {1, "a b\r\n", {0x61, 0x20, 0x62, 0x0D, 0x0A}, PasteError::None, -1},
        {0, "ab§", {}, PasteError::NotInCodePage, 2},
        {1, "aä", {}, PasteError::NotInCodePage, 1},
        {1, "", {}, PasteError::Empty, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << " \"" << c.text << "\"");
        const auto table = Table(c.codePage);
        const PasteParse p = ParseCharacterPaste(QString::fromUtf8(c.text), table.data());
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.bytes, c.bytes);
    }
}

TEST(CharacterPaste, TextInEveryEncoding)
{
    // Here an encoding replaces the table, and a character may take several bytes: in UTF-8 the
    // two letters take two each and the emoji four, eight in all. UTF-16 puts the low byte first,
    // so Р, U+0420, becomes 20 04.
    const struct {
        TextEncoding encoding;
        const char* text;
        Bytes bytes;
        PasteError error;
        qsizetype position;
    } cases[] = {
        {TextEncoding::Utf8, "Ря😀", {0xD0, 0xA0, 0xD1, 0x8F, 0xF0, 0x9F, 0x98, 0x80}, PasteError::None, -1},
        {TextEncoding::Utf16le, "Ря", {0x20, 0x04, 0x4F, 0x04}, PasteError::None, -1},
        {TextEncoding::Koi8r, "Ря═", {0xF2, 0xD1, 0xA0}, PasteError::None, -1},
        {TextEncoding::Koi8r, "a€", {}, PasteError::NotInCodePage, 1},
        {TextEncoding::Windows, "Привет", {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, PasteError::None, -1},
        {TextEncoding::Utf8, "", {}, PasteError::Empty, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << EncodingName(c.encoding).toStdString() << " \"" << c.text << "\"");
        const PasteParse p = ParseCharacterPaste(QString::fromUtf8(c.text), c.encoding);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.bytes, c.bytes);
    }
    // The limit counts the encoded bytes: half as many Cyrillic letters fill it in UTF-8.
    const QString letters = QStringLiteral("я").repeated(kMaxPasteBytes / 2);
    // 8388608 letters of two bytes each make exactly 16777216, which still passes; the next letter
    // brings two bytes more and is refused.
    EXPECT_TRUE(ParseCharacterPaste(letters, TextEncoding::Utf8).ok());
    EXPECT_EQ(ParseCharacterPaste(letters + QStringLiteral("я"), TextEncoding::Utf8).error, PasteError::TooLarge);
}

// A bad paste reads as the find dialog reads the same entry: the same text for the same fault.
TEST(PasteMessage, HexAndTextFaultsAreTheFindDialogsMessages)
{
    const auto dos = Table(0);
    // ParseEntry needs somewhere to put its bytes; only the message it returns is compared.
    std::vector<unsigned char> ignored;
    for (const char* text : {"4D5", "4D 5G", "Я"}) {
        SCOPED_TRACE(text);
        const QString entry = QString::fromUtf8(text);
        const PasteParse p = ParseNumericPaste(entry, 3);
        ASSERT_FALSE(p.ok());
        // The third form of fault, "Я", is no HEX digit at all. The 0 here selects the dialog's
        // HEX reading, and the 1 further down its text reading.
        const QString expected = CFindDlg::ParseEntry(entry, 0, dos.data(), QStringLiteral("DOS"), ignored);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(PasteParseMessage(p, 3, QStringLiteral("DOS")), expected);
    }
    const QString entry = QStringLiteral("ab§");
    const PasteParse p = ParseCharacterPaste(entry, dos.data());
    // The radix is still passed for a character paste, but the fault is NotInCodePage, so the
    // wording must match the dialog's text entry.
    EXPECT_EQ(PasteParseMessage(p, 3, QStringLiteral("DOS")),
              CFindDlg::ParseEntry(entry, 1, dos.data(), QStringLiteral("DOS"), ignored));
}

TEST(PasteMessage, NamesTheCharacterOrNumberAndItsPosition)
{
    const struct {
        int radix;
        const char* text;
        // Fragments that must all occur in the message. Positions shown to the user count from
        // one: in "1 2" the bad 2 has index 2 and is named as position 3. For a number that is too
        // large the message also gives the largest one allowed, 11111111, 377 or 255 by radix.
        std::vector<const char*> parts;
    } cases[] = {
        {0, "1 2", {"«2»", "позиции 3", "двоичная"}},
        {1, "7 8", {"«8»", "позиции 3", "восьмеричная", "0–7"}},
        {2, "1 2 x", {"«x»", "позиции 5", "десятичная"}},
        {0, "100000000", {"«100000000»", "позиции 1", "11111111"}},
        {1, "0 400", {"«400»", "позиции 3", "377"}},
        {2, "256", {"«256»", "позиции 1", "255"}},
        // A runaway number is quoted cut short.
        {2, "123456789012345678901234567890", {"«12345678901234567890…»"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PasteParse p = ParseNumericPaste(QString::fromUtf8(c.text), c.radix);
        ASSERT_FALSE(p.ok());
        const QString message = PasteParseMessage(p, c.radix, QStringLiteral("WINDOWS"));
        for (const char* part : c.parts)
            EXPECT_TRUE(message.contains(QString::fromUtf8(part))) << message.toStdString() << " lacks " << part;
    }
    // A character beyond the 16-bit plane is named whole, not as half a surrogate pair.
    const auto table = Table(1);
    const PasteParse emoji = ParseCharacterPaste(QStringLiteral("a😀"), table.data());
    // The emoji takes two UTF-16 units starting at index 1, so quoting only the unit at the
    // fault's position would split it.
    EXPECT_TRUE(PasteParseMessage(emoji, 3, QStringLiteral("WINDOWS")).contains(QStringLiteral("«😀»")));
    // Blanks alone fail as Empty, with no character to quote, yet the user must still get some
    // text.
    EXPECT_FALSE(PasteParseMessage(ParseNumericPaste(QStringLiteral(" "), 2), 2, {}).isEmpty());
}

// 16 MiB is taken whole; one byte more is refused with a message, in every form of paste.
TEST(PasteLimit, SixteenMebibytesAndNoMore)
{
    // Pins the limit to 16777216, the number the refusal is expected to show below.
    ASSERT_EQ(kMaxPasteBytes, 16 * 1024 * 1024);
    const auto table = Table(1);
    // The forms spend different amounts of text on a byte: "A5 " takes three characters, "я" one.
    // All must stop at the same byte count, so the limit cannot be one on the length of the text.
    const struct {
        const char* name;
        QString unit;  // the text of one byte
        int radix;     // -1: the character pane
    } forms[] = {
        {"HEX without blanks", QStringLiteral("a5"), 3},
        {"HEX with blanks", QStringLiteral("A5 "), 3},
        {"DEC", QStringLiteral("7\n"), 2},
        {"characters", QStringLiteral("я"), -1},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        // Both sides of the boundary: the last size accepted and the first refused.
        for (qsizetype count : {kMaxPasteBytes, kMaxPasteBytes + 1}) {
            const QString text = form.unit.repeated(count);
            const PasteParse p = form.radix < 0 ? ParseCharacterPaste(text, table.data()) : ParseNumericPaste(text, form.radix);
            if (count == kMaxPasteBytes) {
                ASSERT_TRUE(p.ok());
                EXPECT_EQ(qsizetype(p.bytes.size()), count);
            } else {
                EXPECT_EQ(p.error, PasteError::TooLarge);
                // A refusal leaves no partial result that a caller could paste by mistake.
                EXPECT_TRUE(p.bytes.empty());
                EXPECT_TRUE(PasteParseMessage(p, form.radix, {}).contains(QStringLiteral("16777216")));
            }
        }
    }
}

TEST(PasteRange, NeverPastTheFilesEnd)
{
    // Bytes may fill the file up to its end but not extend it: one byte at offset 9 of 10 fits,
    // two do not. A start beyond the end is refused even for a count of zero, and negative offsets
    // or counts are refused too.
    const struct {
        FileOffset offset;
        qint64 count;
        FileOffset length;
        bool fits;
    } cases[] = {
        {0, 10, 10, true},
        {9, 1, 10, true},
        {9, 2, 10, false},
        {1, 10, 10, false},
        {0, 1, 0, false},  // an empty file takes nothing
        {11, 0, 10, false},
        {-1, 1, 10, false},
        {0, -1, 10, false},
        // Where offset + count would pass 2^63 and wrap negative.
        {kMaxFileLength - 1, 1, kMaxFileLength, true},
        {kMaxFileLength - 1, 2, kMaxFileLength, false},
        {kMaxFileLength - 1, INT64_MAX, kMaxFileLength, false},
        {5, INT64_MAX, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.count << " in " << c.length);
        EXPECT_EQ(PasteFits(c.offset, c.count, c.length), c.fits);
        // The two functions must agree: the message is empty exactly when the range fits.
        EXPECT_EQ(PasteRangeMessage(c.offset, c.count, c.length).isEmpty(), c.fits);
    }
    // The refusal says how much was pasted, from where, and how much room there is.
    const QString message = PasteRangeMessage(0x1F0, 40, 0x200);
    // From 0x1F0, 496, to the end at 0x200, 512, there is room for 16 bytes, fewer than the 40
    // pasted. The offset is shown as eight upper-case HEX digits.
    for (const char* part : {"40", "000001F0", "16"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(part))) << message.toStdString() << " lacks " << part;
}

}  // namespace
