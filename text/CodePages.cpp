#include "text/CodePages.h"

#include <QStringDecoder>

#include <cstring>

namespace {

std::array<char16_t, 256> Decoded(const char* codec)
{
    std::array<char16_t, 256> t{};
    QStringDecoder decoder(codec);
    for (int i = 0; i < 256; ++i) {
        const char byte = char(i);
        const QString s = decoder.decode(QByteArrayView(&byte, 1));
        t[size_t(i)] = s.isEmpty() ? u'?' : char16_t(s.at(0).unicode());
    }
    return t;
}

}  // namespace

void BuildCharTable(unsigned char* table, int codePage)
{
    static constexpr unsigned char kDosHigh[16] = {0xA8, 0xB8, 0xAA, 0xBA, 0xAF, 0xBF, 0xA1, 0xA2,
                                                   0xB0, 0x95, 0xB7, 0x5F, 0xB9, 0xA4, 0x5F, 0x5F};
    table[0] = 0x20;
    for (int i = 1; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    if (codePage != 0)
        return;
    for (int i = 0xE0; i <= 0xEF; ++i)
        table[i] = static_cast<unsigned char>(table[i] + 0x10);
    for (int i = 0x80; i <= 0xAF; ++i)
        table[i] = static_cast<unsigned char>(table[i] + 0x40);
    for (int i = 0xC0; i <= 0xDF; ++i)
        table[i] = static_cast<unsigned char>(table[i] - 0x40);
    std::memcpy(table + 0xF0, kDosHigh, 16);
}

char16_t Cp1251Char(unsigned char code)
{
    static const std::array<char16_t, 256> table = Decoded("windows-1251");
    return table[code];
}

SingleByteTable TableFromCharTable(const unsigned char* charTable)
{
    // Whether the table shows the code page's own character for b. The DOS table translates the
    // letters of code page 866 into code page 1251 and leaves its pseudo-graphics as they are, so
    // an untranslated byte of its upper half shows a code-page-1251 character only for want of a
    // better one (0xB8, a frame corner in code page 866, shows as "ё"). A table that translates
    // nothing there, the Windows one, shows every byte as itself.
    bool upperTranslated = false;
    for (int b = 0x80; b < 256; ++b)
        upperTranslated = upperTranslated || charTable[b] != b;
    SingleByteTable t;
    for (int b = 0; b < 256; ++b) {
        t.shown[size_t(b)] = Cp1251Char(charTable[b]);
        const bool own = b < 0x80 || charTable[b] != b || !upperTranslated;
        t.rank[size_t(b)] = !own ? 2 : charTable[b] == b ? 0 : 1;
    }
    return t;
}

const SingleByteTable& Koi8rTable()
{
    static const SingleByteTable table = [] {
        SingleByteTable t;
        t.shown = Decoded("KOI8-R");
        t.shown[0] = u' ';
        t.rank.fill(0);
        t.rank[0] = 1;
        return t;
    }();
    return table;
}

std::vector<int> BuildInverse(const SingleByteTable& table)
{
    std::vector<int> inverse(65536, -1);
    for (int rank = 0; rank <= 2; ++rank) {
        for (int b = 0; b < 256; ++b) {
            int& slot = inverse[table.shown[size_t(b)]];
            if (slot < 0 && table.rank[size_t(b)] <= rank)
                slot = b;
        }
    }
    return inverse;
}
