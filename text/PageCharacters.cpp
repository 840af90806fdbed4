/*
 * Looks up the character a byte shows, or the byte that shows a character, in one table per code
 * page that Build fills and For hands out.
 */
#include "text/PageCharacters.h"

#include "text/CodePages.h"

#include <QChar>
#include <QStringEncoder>

#include <array>

namespace {

struct CodePageCharacters {
    std::array<char32_t, 256> shown{};
    // The byte the code page's own encoding gives a character, where it has one.
    const char* codecName = nullptr;
};

CodePageCharacters Build(int codePage)
{
    CodePageCharacters c;
    SingleByteTable table;
    if (codePage == kKoi8rCodePage) {
        table = Koi8rTable();
    } else {
        std::array<unsigned char, 256> charTable{};
        BuildCharTable(charTable.data(), codePage);
        table = TableFromCharTable(charTable.data());
    }
    // The tables show byte 0 as a blank, which QChar::isPrint accepts; putting the NUL back makes
    // it unprintable.
    for (int i = 0; i < 256; ++i)
        c.shown[size_t(i)] = i == 0 ? U'\0' : char32_t(table.shown[size_t(i)]);
    c.codecName = codePage == 0 ? "IBM866" : codePage == kKoi8rCodePage ? "KOI8-R" : "windows-1251";
    return c;
}

const CodePageCharacters& For(int codePage)
{
    // The first call builds all three, whichever page it asks for.
    static const CodePageCharacters dos = Build(0);
    static const CodePageCharacters windows = Build(1);
    static const CodePageCharacters koi8r = Build(kKoi8rCodePage);
    return codePage == 0 ? dos : codePage == kKoi8rCodePage ? koi8r : windows;
}

}  // namespace

char32_t PageCharacter(unsigned char byte, int codePage)
{
    return For(codePage).shown[byte];
}

bool IsPageCharacterPrintable(unsigned char byte, int codePage)
{
    return QChar::isPrint(PageCharacter(byte, codePage));
}

std::optional<unsigned char> ByteShowing(char32_t ch, int codePage)
{
    const CodePageCharacters& c = For(codePage);
    QStringEncoder encoder(c.codecName);
    const QByteArray own = encoder.encode(QString::fromUcs4(&ch, 1));
    // The codec's byte counts only if the page shows ch there: 0xB8 and 0xF1 both show ё in the
    // DOS table, and IBM866 picks 0xF1.
    if (!encoder.hasError() && own.size() == 1 && c.shown[static_cast<unsigned char>(own.at(0))] == ch)
        return static_cast<unsigned char>(own.at(0));
    // From 255 down, so the highest byte wins: U+0406, which IBM866 lacks, is found at 0xB2.
    for (int i = 255; i >= 0; --i) {
        if (c.shown[size_t(i)] == ch)
            return static_cast<unsigned char>(i);
    }
    return std::nullopt;
}
