#include "search/SearchPattern.h"

#include "platform/GlyphTable.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Whether the table shows the code page's own character for b. The DOS table translates the
// letters of code page 866 into code page 1251 and leaves its pseudo-graphics as they are, so an
// untranslated byte of its upper half shows a code-page-1251 character only for want of a better
// one (0xB8, a frame corner in code page 866, shows as "ё"). A table that translates nothing
// there, the Windows one, shows every byte as itself.
struct OwnCharacters {
    explicit OwnCharacters(const unsigned char* charTable)
    {
        for (int b = 0x80; b < 256; ++b)
            upperTranslated = upperTranslated || charTable[b] != b;
        for (int b = 0; b < 256; ++b)
            own[size_t(b)] = b < 0x80 || charTable[b] != b || !upperTranslated;
    }
    bool upperTranslated = false;
    std::array<bool, 256> own{};
};

// Unicode character -> the byte the column shows it with; -1 where no byte shows it. Own
// characters first, and among them bytes that show themselves, so a space is 0x20 and not the
// 0x00 shown as one, and a DOS "ё" is 0xF1 and not 0xB8.
std::vector<int> BuildInverse(const unsigned char* charTable)
{
    const OwnCharacters own(charTable);
    std::vector<int> inverse(65536, -1);
    auto claim = [&](auto&& wanted) {
        for (int b = 0; b < 256; ++b) {
            int& slot = inverse[Cp1251Char(charTable[b])];
            if (slot < 0 && wanted(b))
                slot = b;
        }
    };
    claim([&](int b) { return own.own[size_t(b)] && charTable[b] == b; });
    claim([&](int b) { return own.own[size_t(b)]; });
    claim([](int) { return true; });
    return inverse;
}

bool IsFoldableLetter(QChar c)
{
    return c.isLetter() && (c.script() == QChar::Script_Latin || c.script() == QChar::Script_Cyrillic);
}

}  // namespace

char16_t Cp1251Char(unsigned char code)
{
    return AfxCp1251ToUnicode()[code];
}

bool SearchPattern::CanMatchZeros() const
{
    // Only 0 folds onto 0 and nothing else does, so folding does not change the answer.
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

PatternParse ParseHexPattern(const QString& text)
{
    PatternParse result;
    // A paste hands over megabytes: the bytes are at most half the characters.
    result.bytes.reserve(std::size_t(text.size() / 2));
    int high = -1;  // the first digit of a pair, waiting for its second
    qsizetype highAt = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsBlank(c)) {
            if (high >= 0)
                break;  // a blank inside a pair: reported below as a lone digit
            continue;
        }
        const int d = HexDigit(c);
        if (d < 0) {
            result.error = PatternError::BadCharacter;
            result.position = i;
            result.character = c;
            result.bytes.clear();
            return result;
        }
        if (high < 0) {
            high = d;
            highAt = i;
        } else {
            result.bytes.push_back(static_cast<unsigned char>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0) {
        result.error = PatternError::LoneDigit;
        result.position = highAt;
        result.character = text.at(highAt);
        result.bytes.clear();
        return result;
    }
    if (result.bytes.empty())
        result.error = PatternError::Empty;
    return result;
}

PatternParse EncodeTextPattern(const QString& text, const unsigned char* charTable)
{
    PatternParse result;
    if (text.isEmpty()) {
        result.error = PatternError::Empty;
        return result;
    }
    const std::vector<int> inverse = BuildInverse(charTable);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int b = c.isSurrogate() ? -1 : inverse[c.unicode()];
        if (b < 0) {
            result.error = PatternError::NotInCodePage;
            result.position = i;
            result.character = c;
            result.bytes.clear();
            return result;
        }
        result.bytes.push_back(static_cast<unsigned char>(b));
    }
    return result;
}

CaseFold BuildCaseFold(const unsigned char* charTable)
{
    const std::vector<int> inverse = BuildInverse(charTable);
    const OwnCharacters own(charTable);
    CaseFold fold{};
    for (int b = 0; b < 256; ++b) {
        fold[size_t(b)] = static_cast<unsigned char>(b);
        const QChar shown(Cp1251Char(charTable[b]));
        if (!own.own[size_t(b)] || !IsFoldableLetter(shown))
            continue;
        // Both cases go to the byte that shows the lower-case letter, where the table has one.
        const int lower = inverse[shown.toLower().unicode()];
        if (lower >= 0 && own.own[size_t(lower)])
            fold[size_t(b)] = static_cast<unsigned char>(lower);
    }
    return fold;
}

SearchPattern MakeSearchPattern(std::vector<unsigned char> bytes, bool caseBlind, const unsigned char* charTable)
{
    SearchPattern p;
    p.caseBlind = caseBlind;
    if (caseBlind) {
        p.fold = BuildCaseFold(charTable);
        for (unsigned char& b : bytes)
            b = p.fold[b];
    }
    p.bytes = std::move(bytes);
    return p;
}

bool SearchPattern::Matches(const std::vector<unsigned char>& found) const
{
    if (found.size() != bytes.size())
        return false;
    for (size_t i = 0; i < found.size(); ++i) {
        if ((caseBlind ? fold[found[i]] : found[i]) != bytes[i])
            return false;
    }
    return true;
}
