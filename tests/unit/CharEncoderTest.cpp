#include "text/CharEncoder.h"
#include "view/input/CharMessages.h"

#include "search/SearchPattern.h"
#include "view/PageLayout.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<unsigned char, 256> Table(int codePage)
{
    std::array<unsigned char, 256> t{};
    BuildCharTable(t.data(), codePage);
    return t;
}

// The code page's own byte for a character, from the system's converter: a check that owes
// nothing to the pane's table.
int SystemByte(const char* codec, char16_t ch)
{
    QStringEncoder encoder(codec);
    EXPECT_TRUE(encoder.isValid()) << codec;
    const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
    return encoder.hasError() || bytes.size() != 1 ? -1 : static_cast<unsigned char>(bytes.at(0));
}

// The Russian alphabet, both cases, and the sign "№": every letter a Russian user types.
QString RussianLetters()
{
    QString s;
    for (char16_t c = u'А'; c <= u'я'; ++c)
        s.append(QChar(c));
    return s + QStringLiteral("Ёё№");
}

TEST(CharEncoder, RussianLettersAreTheCodePagesOwnBytes)
{
    const struct {
        int codePage;
        const char* codec;
    } pages[] = {{0, "IBM866"}, {1, "windows-1251"}};
    for (const auto& page : pages) {
        const auto table = Table(page.codePage);
        const CCharEncoder encoder(table.data());
        for (QChar c : RussianLetters()) {
            SCOPED_TRACE(testing::Message() << page.codec << " U+" << std::hex << int(c.unicode()));
            const EncodedChar e = encoder.Encode(c.unicode());
            ASSERT_EQ(e.kind, CharEncoding::Byte);
            EXPECT_EQ(e.byte, SystemByte(page.codec, c.unicode()));
        }
    }
}

// Whatever the pane shows, typing it back gives a byte the pane shows the same way, and a byte
// that shows itself is its own character's byte: what is typed is what appears.
TEST(CharEncoder, EveryShownCharacterTypesBackAsItShows)
{
    for (int codePage : {0, 1}) {
        const auto table = Table(codePage);
        const CCharEncoder encoder(table.data());
        for (int b = 0; b < 256; ++b) {
            const char16_t shown = Cp1251Char(table[size_t(b)]);
            SCOPED_TRACE(testing::Message() << "code page " << codePage << " byte " << b);
            const EncodedChar e = encoder.Encode(shown);
            if (QChar(shown).category() == QChar::Other_Control) {
                EXPECT_EQ(e.kind, CharEncoding::Ignored);
                continue;
            }
            ASSERT_EQ(e.kind, CharEncoding::Byte);
            EXPECT_EQ(Cp1251Char(table[e.byte]), shown);
            if (codePage == 1 && b != 0) {
                EXPECT_EQ(e.byte, b) << "the Windows pane shows every byte but 0 as itself";
            }
        }
    }
}

TEST(CharEncoder, KeysThatAreNoTextAreIgnored)
{
    const auto table = Table(1);
    const CCharEncoder encoder(table.data());
    for (char32_t key : {U'\b', U'\t', U'\r', U'\n', U'\x1B', U'\x7F', U'\0', char32_t(0xD83D)}) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(key));
        EXPECT_EQ(encoder.Encode(key).kind, CharEncoding::Ignored);
    }
    // Byte 0 shows as a space too; a typed space is the space.
    EXPECT_EQ(encoder.Encode(U' ').byte, 0x20);
}

TEST(CharEncoder, CharactersMissingFromTheCodePage)
{
    const struct {
        char32_t ch;
        bool inDos;
        bool inWindows;
    } cases[] = {
        {U'§', false, true},   // in code page 1251, not among what the DOS pane shows
        {U'©', false, true},
        {U'ä', false, false},  // in neither
        {U'Ѣ', false, false},
        {U'中', false, false},
        {U'😀', false, false},  // beyond the 16-bit plane
        {U'A', true, true},
    };
    const auto dos = Table(0);
    const auto windows = Table(1);
    const CCharEncoder encoders[] = {CCharEncoder(dos.data()), CCharEncoder(windows.data())};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.ch));
        EXPECT_EQ(encoders[0].Encode(c.ch).kind, c.inDos ? CharEncoding::Byte : CharEncoding::NotInCodePage);
        EXPECT_EQ(encoders[1].Encode(c.ch).kind, c.inWindows ? CharEncoding::Byte : CharEncoding::NotInCodePage);
    }
    EXPECT_EQ(encoders[1].Encode(U'§').byte, 0xA7);
}

TEST(CharEncoder, MessageNamesTheCharacterAndTheCodePage)
{
    EXPECT_EQ(NotInCodePageMessage(U'§', QStringLiteral("DOS")),
              QStringLiteral("Символ «§» нельзя записать в кодировке DOS"));
    EXPECT_EQ(NotInCodePageMessage(U'😀', QStringLiteral("WINDOWS")),
              QStringLiteral("Символ «😀» нельзя записать в кодировке WINDOWS"));
}

}  // namespace
