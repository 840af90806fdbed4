/*
 * Builds, for the DOS and the Windows code page, a table from byte to the Unicode character shown,
 * and answers lookups in both directions from it. Build chains two mappings, the character table
 * and then Windows-1251 to Unicode; For makes both tables on its first call and keeps them.
 */
#include "values/PageCharacters.h"

#include "view/PageLayout.h"

#include "platform/GlyphTable.h"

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
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), codePage);
    const auto& unicode = AfxCp1251ToUnicode();
    for (int i = 0; i < 256; ++i)
        c.shown[size_t(i)] = i == 0 ? U'\0' : char32_t(unicode[table[size_t(i)]]);
    c.codecName = codePage == 0 ? "IBM866" : "windows-1251";
    return c;
}

const CodePageCharacters& For(int codePage)
{
    static const CodePageCharacters dos = Build(0);
    static const CodePageCharacters windows = Build(1);
    return codePage == 0 ? dos : windows;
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
    // The encoder's byte counts only if the table shows ch there too, since the table may show
    // that byte as something else. Failing that, the search below runs down from 255, so the last
    // match wins.
    if (!encoder.hasError() && own.size() == 1 && c.shown[static_cast<unsigned char>(own.at(0))] == ch)
        return static_cast<unsigned char>(own.at(0));
    for (int i = 255; i >= 0; --i) {
        if (c.shown[size_t(i)] == ch)
            return static_cast<unsigned char>(i);
    }
    return std::nullopt;
}
