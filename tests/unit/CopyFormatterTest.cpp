// The clipboard's text of a copy: the numeric pane's digits in every radix, the character pane's
// characters through both code pages with "." for what the page shows as no printable character,
// the C array, the size limit, and a text built block by block.

#include "selection/CopyFormatter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <span>
#include <string>

namespace {

std::span<const unsigned char> View(const QByteArray& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())};
}

std::string Copy(CopyFormat format, int radix, int codePage, const char* hex)
{
    return FormatCopy(format, radix, codePage, View(QByteArray::fromHex(hex))).toStdString();
}

struct CopyCase {
    CopyFormat format;
    int radix;
    int codePage;
    const char* bytes;  // hexadecimal
    const char* text;
};

const CopyCase kCases[] = {
    {CopyFormat::Numeric, 3, 1, "4D5A9000", "4D 5A 90 00"},
    {CopyFormat::Numeric, 3, 1, "0AFF", "0A FF"},
    {CopyFormat::Numeric, 2, 1, "4D5A90000AFF", "077 090 144 000 010 255"},
    {CopyFormat::Numeric, 1, 1, "4D5A90000AFF", "115 132 220 000 012 377"},
    {CopyFormat::Numeric, 0, 1, "4D5A90000AFF", "01001101 01011010 10010000 00000000 00001010 11111111"},
    {CopyFormat::Numeric, 3, 0, "C1", "C1"},  // the code page changes no digit
    {CopyFormat::Numeric, 0, 1, "01", "00000001"},

    {CopyFormat::Characters, 3, 1, "4D5A90000AFF", "MZђ..я"},
    {CopyFormat::Characters, 3, 0, "4D5A90000AFF", "MZР.._"},
    {CopyFormat::Characters, 3, 1, "C0E0A8B8203F", "АаЁё ?"},
    {CopyFormat::Characters, 3, 0, "80A0E0F0F1F9", "АарЁё•"},
    // The control codes, DEL, the byte 1251 leaves undefined and the soft hyphen.
    {CopyFormat::Characters, 3, 1, "011F7F98AD", "....."},
    // The DOS table shows 0xD8 through the undefined 0x98, and 0xDF through 0x9F (џ).
    {CopyFormat::Characters, 3, 0, "D8DF1B", ".џ."},
    // The radix changes no character.
    {CopyFormat::Characters, 0, 1, "41", "A"},

    {CopyFormat::CArray, 3, 1, "4D5A9000", "unsigned char data[4] = {\n    0x4D, 0x5A, 0x90, 0x00\n};"},
    {CopyFormat::CArray, 0, 0, "0A", "unsigned char data[1] = {\n    0x0A\n};"},
    {CopyFormat::CArray, 2, 1, "FFab", "unsigned char data[2] = {\n    0xFF, 0xAB\n};"},
    // Sixteen values a line, a comma after every line but the last.
    {CopyFormat::CArray, 3, 1, "000102030405060708090A0B0C0D0E0F10",
     "unsigned char data[17] = {\n"
     "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,\n"
     "    0x10\n};"},
    {CopyFormat::CArray, 3, 1, "000102030405060708090A0B0C0D0E0F",
     "unsigned char data[16] = {\n"
     "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F\n};"},

    // The vectors of RFC 4648, whatever the pane shows.
    {CopyFormat::Base64, 3, 1, "66", "Zg=="},
    {CopyFormat::Base64, 0, 0, "666F", "Zm8="},
    {CopyFormat::Base64, 3, 1, "666F6F", "Zm9v"},
    {CopyFormat::Base64, 3, 1, "666F6F626172", "Zm9vYmFy"},
    {CopyFormat::Base64, 3, 1, "4D5A9000FFFE", "TVqQAP/+"},
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << int(c.format) << " radix " << c.radix << " code page " << c.codePage << " of " << c.bytes;
}

class CopyFormatTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(CopyFormatTest, GivesThePanesText)
{
    const CopyCase& c = GetParam();
    EXPECT_EQ(Copy(c.format, c.radix, c.codePage, c.bytes), QString::fromUtf8(c.text).toStdString());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, CopyFormatTest, ::testing::ValuesIn(kCases));

TEST(CopyFormatterTest, TheCharactersComeOutOneForEachByteWithNoLineBreak)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (int codePage : {0, 1}) {
        const QString text = FormatCopy(CopyFormat::Characters, 3, codePage, View(all));
        ASSERT_EQ(text.size(), 256);
        EXPECT_FALSE(text.contains(u'\n'));
        EXPECT_FALSE(text.contains(u'\r'));
        EXPECT_FALSE(text.contains(QChar(0)));
        for (QChar c : text)
            EXPECT_TRUE(c.isPrint()) << "code page " << codePage << " U+" << std::hex << int(c.unicode());
    }
}

TEST(CopyFormatterTest, BlockByBlockGivesTheSameTextAsAllAtOnceAtItsReservedLength)
{
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 37 + 11));
    for (CopyFormat format : {CopyFormat::Numeric, CopyFormat::Characters, CopyFormat::CArray, CopyFormat::Base64}) {
        for (int radix = 0; radix < 4; ++radix) {
            const QString whole = FormatCopy(format, radix, 1, View(bytes));
            EXPECT_EQ(whole.size(), CopyFormatter::TextLength(format, radix, bytes.size()));
            CopyFormatter formatter(format, radix, 1);
            formatter.Reserve(bytes.size());
            // Pieces that leave one and two bytes of a Base64 group over.
            for (qsizetype at = 0, step = 1; at < bytes.size(); at += step, step = step % 7 + 1)
                formatter.Append(View(bytes.mid(at, step)));
            EXPECT_EQ(formatter.Take(), whole) << int(format) << " radix " << radix;
            // Taken, it starts afresh.
            formatter.Append(View(QByteArray("\x01", 1)));
            EXPECT_EQ(formatter.Take(), FormatCopy(format, radix, 1, View(QByteArray("\x01", 1))));
        }
    }
}

// The characters of UTF-8 and UTF-16LE as the pane shows them: one for each character, "." for each
// malformed byte, whatever the blocks they come in, and the bytes around the copy read for a
// character it starts or ends inside.
TEST(CopyFormatterTest, MultiByteCharactersAreCopiedAsThePaneShowsThem)
{
    struct Case {
        const char* what;
        TextEncoding encoding;
        std::int64_t start;
        const char* before;  // hexadecimal
        const char* bytes;
        const char* after;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8", TextEncoding::Utf8, 0, "", "41D180FF0AF09F9880D0", "", QStringLiteral("Aр..😀.")},
        {"UTF-8 begun inside a letter", TextEncoding::Utf8, 9, "D1", "8078", "", QStringLiteral("x")},
        {"UTF-8 ending inside a letter", TextEncoding::Utf8, 0, "", "78D1", "8078", QStringLiteral("xр")},
        {"UTF-8 ending inside a letter cut by the file's end", TextEncoding::Utf8, 0, "", "78D1", "", QStringLiteral("x.")},
        {"UTF-16LE", TextEncoding::Utf16le, 0, "", "410020043DD800DE3DD8", "", QStringLiteral("AР😀..")},
        {"UTF-16LE from an odd offset", TextEncoding::Utf16le, 1, "41", "002004", "", QStringLiteral("Р")},
        {"KOI8-R", TextEncoding::Koi8r, 0, "", "F2D2A000", "", QStringLiteral("Рр═.")},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.bytes);
        for (qsizetype block = 1; block <= bytes.size(); ++block) {
            SCOPED_TRACE(::testing::Message() << c.what << ", blocks of " << block);
            CopyFormatter formatter(CopyFormat::Characters, 3, int(c.encoding), c.start);
            formatter.Reserve(bytes.size());
            formatter.SetBytesBefore(View(QByteArray::fromHex(c.before)));
            for (qsizetype at = 0; at < bytes.size(); at += block)
                formatter.Append(View(bytes.mid(at, block)));
            formatter.SetBytesAfter(View(QByteArray::fromHex(c.after)));
            const QString text = formatter.Take();
            EXPECT_EQ(text, c.text);
            EXPECT_LE(text.size(), CopyFormatter::TextLength(CopyFormat::Characters, 3, bytes.size()));
        }
    }
}

TEST(CopyFormatterTest, CopiesUpToSixteenMebibytes)
{
    struct Case {
        std::int64_t length;
        bool allowed;
    };
    const Case cases[] = {
        {0, false},
        {1, true},
        {16 * 1024 * 1024 - 1, true},
        {16 * 1024 * 1024, true},
        {16 * 1024 * 1024 + 1, false},
        {std::int64_t(1) << 40, false},
        {INT64_MAX, false},
        {-1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MayCopy(c.length), c.allowed) << c.length;
    // The largest copy's text fits the string it is reserved in, in every format.
    for (int radix = 0; radix < 4; ++radix)
        EXPECT_EQ(CopyFormatter::TextLength(CopyFormat::Numeric, radix, kMaxCopyBytes),
                  qsizetype(kMaxCopyBytes) * (radix == 0 ? 9 : radix == 3 ? 3 : 4) - 1);
}

}  // namespace
