#include "search/SearchPattern.h"

#include "text/TextEncoding.h"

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

bool IsFoldableLetter(QChar c)
{
    return c.isLetter() && (c.script() == QChar::Script_Latin || c.script() == QChar::Script_Cyrillic);
}

}  // namespace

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
    return EncodeTextPattern(text, TableFromCharTable(charTable));
}

PatternParse EncodeTextPattern(const QString& text, const SingleByteTable& table)
{
    PatternParse result;
    if (text.isEmpty()) {
        result.error = PatternError::Empty;
        return result;
    }
    const std::vector<int> inverse = BuildInverse(table);
    result.bytes.reserve(std::size_t(text.size()));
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

PatternParse EncodeTextPattern(const QString& text, TextEncoding encoding)
{
    if (IsSingleByte(encoding))
        return EncodeTextPattern(text, SingleByteTableOf(encoding));
    PatternParse result;
    if (text.isEmpty()) {
        result.error = PatternError::Empty;
        return result;
    }
    TextBytes encoded = EncodeText(encoding, text);
    if (!encoded.ok()) {
        result.error = PatternError::NotInCodePage;
        result.position = encoded.failAt;
        result.character = text.at(encoded.failAt);
        return result;
    }
    result.bytes = std::move(encoded.bytes);
    return result;
}

CaseFold BuildCaseFold(const unsigned char* charTable)
{
    return BuildCaseFold(TableFromCharTable(charTable));
}

CaseFold BuildCaseFold(const SingleByteTable& table)
{
    const std::vector<int> inverse = BuildInverse(table);
    CaseFold fold{};
    for (int b = 0; b < 256; ++b) {
        fold[size_t(b)] = static_cast<unsigned char>(b);
        const QChar shown(table.shown[size_t(b)]);
        if (table.rank[size_t(b)] == 2 || !IsFoldableLetter(shown))
            continue;
        // Both cases go to the byte that shows the lower-case letter, where the table has one.
        const int lower = inverse[shown.toLower().unicode()];
        if (lower >= 0 && table.rank[size_t(lower)] < 2)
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

namespace {

// The cases of the character at cell as long as it is, its own first.
CaseUnit UnitOf(TextEncoding encoding, const TextCell& cell, int at, int size, const unsigned char* own)
{
    CaseUnit u;
    u.at = at;
    u.size = size;
    std::copy(own, own + size, u.cases[0].begin());
    if (cell.kind != CellKind::Character || cell.code > 0xFFFF || !IsFoldableLetter(QChar(char16_t(cell.code))))
        return u;
    const char32_t lower = QChar::toLower(cell.code);
    for (const char32_t other : {lower, QChar::toUpper(cell.code), QChar::toUpper(lower), QChar::toTitleCase(lower)}) {
        if (other == cell.code || QChar::toLower(other) != lower || u.count == int(u.cases.size()))
            continue;
        const CharBytes c = EncodeChar(encoding, other);
        if (c.size != size)
            continue;  // a case of another length (the Kelvin sign) is left to an exact search
        const auto known = u.cases.begin() + u.count;
        if (std::find(u.cases.begin(), known, c.bytes) == known)
            u.cases[size_t(u.count++)] = c.bytes;
    }
    return u;
}

}  // namespace

SearchPattern MakeSearchPattern(std::vector<unsigned char> bytes, bool caseBlind, TextEncoding encoding)
{
    if (IsSingleByte(encoding)) {
        SearchPattern p;
        p.caseBlind = caseBlind;
        if (caseBlind) {
            p.fold = BuildCaseFold(SingleByteTableOf(encoding));
            for (unsigned char& b : bytes)
                b = p.fold[b];
        }
        p.bytes = std::move(bytes);
        return p;
    }
    SearchPattern p;
    p.caseBlind = caseBlind;
    for (int b = 0; b < 256; ++b)
        p.fold[size_t(b)] = static_cast<unsigned char>(b);
    if (caseBlind && !bytes.empty()) {
        // The pattern's bytes are its own text, decoded at a unit's start and with nothing after.
        std::vector<TextCell> cells(bytes.size());
        DecodeCells(encoding, bytes, 0, bytes.size(), 0, cells.data());
        for (std::size_t i = 0; i < cells.size();) {
            std::size_t size = 1;
            if (cells[i].kind == CellKind::Character) {
                while (i + size < cells.size() && cells[i + size].kind == CellKind::Continuation)
                    ++size;
            }
            p.units.push_back(UnitOf(encoding, cells[i], int(i), int(size), bytes.data() + i));
            i += size;
        }
        // UTF-8: the last byte of a character, a UTF-16LE character's first byte: the ones that
        // differ from one letter to the next, where lead and high bytes hardly do.
        const bool utf8 = encoding == TextEncoding::Utf8;
        const CaseUnit& first = p.units.front();
        const CaseUnit& last = p.units.back();
        p.firstAnchor = utf8 ? first.at + first.size - 1 : first.at;
        p.lastAnchor = utf8 ? last.at + last.size - 1 : last.at;
    }
    p.bytes = std::move(bytes);
    return p;
}

bool SearchPattern::Matches(const std::vector<unsigned char>& found) const
{
    if (found.size() != bytes.size())
        return false;
    if (!units.empty()) {
        // Each character in any of its cases, as the matcher takes it.
        for (const CaseUnit& u : units) {
            bool any = false;
            for (int k = 0; k < u.count && !any; ++k)
                any = std::equal(u.cases[size_t(k)].begin(), u.cases[size_t(k)].begin() + u.size, found.begin() + u.at);
            if (!any)
                return false;
        }
        return true;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        if ((caseBlind ? fold[found[i]] : found[i]) != bytes[i])
            return false;
    }
    return true;
}
