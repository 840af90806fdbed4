/*
 * Turns raw bytes into column cells and text back into bytes for five encodings. DecodeCells looks
 * single-byte pages up in a table; for UTF-8 and UTF-16LE it first backs up to the start of the
 * character the run begins inside, then takes one Step at a time from Utf8At or Utf16At and writes
 * the cells that fall in the run. In the other direction EncodeText joins surrogate pairs, passes
 * each code point to EncodeChar and gives up at the first one without bytes. The single-byte
 * tables and their inverses are function-local statics, built on first use and then shared.
 */
#include "text/TextEncoding.h"

#include <QChar>

namespace {

// One step of a decoder: a character of size bytes, or size malformed bytes.
struct Step {
    // Must be positive for the loop in DecodeCells to advance; both decoders ensure that as long
    // as they are given at least one byte.
    int size = 1;
    bool ok = false;
    char32_t code = 0;
};

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The UTF-8 sequence at p, with n bytes available. A malformed one is as long as its maximal
// subpart: the lead byte and the continuation bytes that could still have made a character.
Step Utf8At(const unsigned char* p, std::size_t n)
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return {1, true, lead};
    int need;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t code;
    // C0 and C1 could only begin overlong forms of codes below 0x80, so two-byte leads start at
    // C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        code = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // shorter forms are overlong
        if (lead == 0xED)
            high = 0x9F;  // the surrogates are no characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        code = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // beyond U+10FFFF
    } else {
        return {1, false, 0};
    }
    for (int k = 1; k <= need; ++k) {
        // The bytes ran out inside the sequence: the k bytes present form one malformed step.
        if (std::size_t(k) >= n)
            return {k, false, 0};
        const unsigned char b = p[k];
        const bool fits = k == 1 ? b >= low && b <= high : IsContinuation(b);
        // The offending byte is left out of the step, so it gets its own turn as a lead: E2 82 41
        // gives a malformed step of 2, then the letter A.
        if (!fits)
            return {k, false, 0};
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = code << 6 | (b & 0x3F);
    }
    return {need + 1, true, code};
}

bool IsHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

char16_t UnitAt(const unsigned char* p)
{
    return char16_t(p[0] | p[1] << 8);
}

// The UTF-16LE character at p, which starts a unit, with n bytes available.
Step Utf16At(const unsigned char* p, std::size_t n)
{
    if (n < 2)
        return {int(n), false, 0};
    const char16_t u = UnitAt(p);
    if (IsLow(u))
        return {2, false, 0};
    if (!IsHigh(u))
        return {2, true, u};
    // Only the high half is consumed, so the unit after it is decoded on its own and may still be
    // a valid character.
    if (n < 4 || !IsLow(UnitAt(p + 2)))
        return {2, false, 0};
    return {4, true, QChar::surrogateToUcs4(u, UnitAt(p + 2))};
}

// Where decoding must start so that the cell at first comes out as decoding from the file's
// start would make it: the start of the sequence first lies inside, else first itself.
std::size_t Utf8Start(std::span<const unsigned char> bytes, std::size_t first)
{
    if (first >= bytes.size() || !IsContinuation(bytes[first]))
        return first;
    // Every byte that is no continuation starts a step of the decoder, and no step is longer
    // than 4 bytes: the nearest such byte within 3 back is the only one whose step may reach.
    for (std::size_t k = 1; k <= std::size_t(kLookBehind) && k <= first; ++k) {
        const std::size_t at = first - k;
        if (!IsContinuation(bytes[at])) {
            // With E2 82 AC and first at AC, the lead is 2 back and its step is 3 long, so
            // decoding starts at E2. With 41 80 and first at 80, the step of 41 ends before first,
            // and 80 stands alone.
            const Step s = Utf8At(bytes.data() + at, bytes.size() - at);
            return std::size_t(s.size) > k ? at : first;
        }
    }
    return first;
}

std::size_t Utf16Start(std::span<const unsigned char> bytes, std::size_t first, std::int64_t offset)
{
    std::size_t unit = first;
    // Units are aligned to even file offsets, not to the span: with offset 100 and first 3, the
    // byte is at 103 and its unit begins at index 2.
    if ((offset + std::int64_t(first)) & 1) {
        if (first == 0)
            return first;  // the unit's first byte was not handed over: this one stands alone
        unit = first - 1;
    }
    // A low surrogate belongs to a high one directly before it, so decoding steps back one more
    // unit. The unit >= 2 test must precede the read at unit - 2.
    if (unit + 2 <= bytes.size() && IsLow(UnitAt(bytes.data() + unit)) && unit >= 2 &&
        IsHigh(UnitAt(bytes.data() + unit - 2)))
        return unit - 2;
    return unit;
}

}  // namespace

TextEncoding EncodingOf(int codePage)
{
    // The cast relies on the enumerators running from 0 without gaps; -1 or 5 gives Windows.
    return codePage >= 0 && codePage < kEncodingCount ? TextEncoding(codePage) : TextEncoding::Windows;
}

QString EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Dos: return QStringLiteral("DOS");
    case TextEncoding::Windows: return QStringLiteral("WINDOWS");
    case TextEncoding::Koi8r: return QStringLiteral("KOI8-R");
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16le: return QStringLiteral("UTF-16LE");
    }
    return {};
}

bool IsSingleByte(TextEncoding encoding)
{
    return encoding != TextEncoding::Utf8 && encoding != TextEncoding::Utf16le;
}

const SingleByteTable& SingleByteTableOf(TextEncoding encoding)
{
    auto fromCharTable = [](int codePage) {
        std::array<unsigned char, 256> table{};
        BuildCharTable(table.data(), codePage);
        return TableFromCharTable(table.data());
    };
    static const SingleByteTable dos = fromCharTable(0);
    static const SingleByteTable windows = fromCharTable(1);
    switch (encoding) {
    case TextEncoding::Dos: return dos;
    case TextEncoding::Koi8r: return Koi8rTable();
    default: return windows;
    }
}

void DecodeCells(TextEncoding encoding, std::span<const unsigned char> bytes, std::size_t first,
                 std::size_t count, std::int64_t offset, TextCell* cells)
{
    // Cells past the end of bytes are left untouched, so the caller must not expect all count of
    // them to be written when the span is shorter.
    const std::size_t end = std::min(first + count, bytes.size());
    if (IsSingleByte(encoding)) {
        const SingleByteTable& table = SingleByteTableOf(encoding);
        // Byte 0 keeps code 0 whatever the table shows for it, so AppendCellText writes it as a
        // dot.
        for (std::size_t i = first; i < end; ++i)
            cells[i - first] = {bytes[i] == 0 ? U'\0' : char32_t(table.shown[bytes[i]]), CellKind::Character};
        return;
    }
    const bool utf8 = encoding == TextEncoding::Utf8;
    std::size_t i = utf8 ? Utf8Start(bytes, first) : Utf16Start(bytes, first, offset);
    if (!utf8 && (offset + std::int64_t(i)) & 1 && i < end) {
        cells[i - first] = {U'.', CellKind::Malformed};  // the rest of a unit whose start is not at hand
        ++i;
    }
    while (i < end) {
        // The decoder sees everything up to the end of bytes, not just up to end, so a character
        // that the run cuts is still completed from the look-ahead.
        const Step s = utf8 ? Utf8At(bytes.data() + i, bytes.size() - i) : Utf16At(bytes.data() + i, bytes.size() - i);
        for (std::size_t k = 0; k < std::size_t(s.size); ++k) {
            const std::size_t at = i + k;
            // A step may begin before first or run beyond end; those bytes have no slot in cells.
            if (at < first || at >= end)
                continue;
            cells[at - first] = !s.ok   ? TextCell{U'.', CellKind::Malformed}
                                : k == 0 ? TextCell{s.code, CellKind::Character}
                                         : TextCell{s.code, CellKind::Continuation};
        }
        i += std::size_t(s.size);
    }
}

bool IsPrintableCharacter(char32_t code)
{
    return QChar::isPrint(code);
}

void AppendCellText(QString& text, const TextCell& cell)
{
    switch (cell.kind) {
    case CellKind::Character:
        if (IsPrintableCharacter(cell.code)) {
            if (QChar::requiresSurrogates(cell.code)) {
                text += QChar(QChar::highSurrogate(cell.code));
                text += QChar(QChar::lowSurrogate(cell.code));
            } else {
                text += QChar(char16_t(cell.code));
            }
        } else {
            text += u'.';
        }
        break;
    // The cell of the first byte has already added the character, so a run that begins in
    // mid-character adds nothing for its tail.
    case CellKind::Continuation: break;
    case CellKind::Malformed: text += u'.'; break;
    }
}

CharBytes EncodeChar(TextEncoding encoding, char32_t ch)
{
    CharBytes out;
    // Surrogate codes are refused for all encodings here, which is how a lone half in EncodeText
    // ends up as a failure.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return out;
    auto put = [&out](unsigned v) { out.bytes[size_t(out.size++)] = static_cast<unsigned char>(v); };
    switch (encoding) {
    case TextEncoding::Utf8:
        if (ch < 0x80) {
            put(ch);
        } else if (ch < 0x800) {
            put(0xC0 | ch >> 6);
            put(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            put(0xE0 | ch >> 12);
            put(0x80 | (ch >> 6 & 0x3F));
            put(0x80 | (ch & 0x3F));
        } else {
            put(0xF0 | ch >> 18);
            put(0x80 | (ch >> 12 & 0x3F));
            put(0x80 | (ch >> 6 & 0x3F));
            put(0x80 | (ch & 0x3F));
        }
        return out;
    case TextEncoding::Utf16le:
        if (ch < 0x10000) {
            put(ch & 0xFF);
            put(ch >> 8);
        } else {
            // U+1F600 splits into D83D and DE00 and is written as 3D D8 00 DE.
            const char16_t high = QChar::highSurrogate(ch), low = QChar::lowSurrogate(ch);
            put(high & 0xFF);
            put(high >> 8);
            put(low & 0xFF);
            put(low >> 8);
        }
        return out;
    default: {
        // The code is used as an index below, so it has to stay within 16 bits.
        if (ch > 0xFFFF)
            return out;
        // Indexed by the encoding's number, so the order must stay Dos, Windows, Koi8r.
        static const std::vector<int> inverses[3] = {BuildInverse(SingleByteTableOf(TextEncoding::Dos)),
                                                     BuildInverse(SingleByteTableOf(TextEncoding::Windows)),
                                                     BuildInverse(SingleByteTableOf(TextEncoding::Koi8r))};
        const int b = inverses[int(encoding)][ch];
        if (b >= 0)
            put(unsigned(b));
        return out;
    }
    }
}

TextBytes EncodeText(TextEncoding encoding, const QString& text)
{
    TextBytes result;
    result.bytes.reserve(std::size_t(text.size()) * (IsSingleByte(encoding) ? 1 : 2));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        // Remembered before the pair branch moves i on to the low half, so failAt points at the
        // character's first unit.
        const qsizetype at = i;
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ch = QChar::surrogateToUcs4(char16_t(ch), text.at(++i).unicode());
        const CharBytes c = EncodeChar(encoding, ch);
        // All or nothing: bytes encoded so far are dropped, and the caller gets just the failing
        // index.
        if (c.size == 0) {
            result.bytes.clear();
            result.failAt = at;
            return result;
        }
        result.bytes.insert(result.bytes.end(), c.bytes.begin(), c.bytes.begin() + c.size);
    }
    return result;
}
