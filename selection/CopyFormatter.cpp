#include "selection/CopyFormatter.h"

#include "text/ByteDigits.h"
#include "text/PageCharacters.h"

#include <algorithm>
#include <utility>

bool MayCopy(std::int64_t length)
{
    return length >= 1 && length <= kMaxCopyBytes;
}

CopyFormatter::CopyFormatter(CopyFormat format, int radix, int codePage, std::int64_t start)
    : m_format(format), m_nRadix(radix), m_nCodePage(codePage), m_pendingOffset(start)
{
}

bool CopyFormatter::DecodesRuns() const
{
    return m_format == CopyFormat::Characters && !IsSingleByte(EncodingOf(m_nCodePage));
}

void CopyFormatter::SetBytesBefore(std::span<const unsigned char> before)
{
    if (!DecodesRuns() || m_nBytes > 0)
        return;
    const std::size_t n = std::min<std::size_t>(before.size(), kLookBehind);
    m_pending.assign(before.end() - std::ptrdiff_t(n), before.end());
    m_pendingFirst = n;
    m_pendingOffset -= std::int64_t(n);
}

void CopyFormatter::SetBytesAfter(std::span<const unsigned char> after)
{
    if (!DecodesRuns())
        return;
    const std::size_t end = m_pending.size();
    m_pending.insert(m_pending.end(), after.begin(),
                     after.begin() + std::ptrdiff_t(std::min<std::size_t>(after.size(), kLookAhead)));
    DecodePending(end);
    m_pending.resize(end);
    m_pendingFirst = end;
}

void CopyFormatter::AppendCharacter(char32_t c)
{
    // The clipboard's text is UTF-8.
    const CharBytes b = EncodeChar(TextEncoding::Utf8, c);
    m_text.append(reinterpret_cast<const char*>(b.bytes.data()), b.size);
}

void CopyFormatter::DecodePending(std::size_t end)
{
    constexpr std::size_t kCells = 4096;  // decoded in steps, so that a block needs no cells of its size
    m_cells.resize(kCells);
    const TextEncoding encoding = EncodingOf(m_nCodePage);
    for (std::size_t at = m_pendingFirst; at < end; at += kCells) {
        const std::size_t count = std::min(kCells, end - at);
        DecodeCells(encoding, m_pending, at, count, m_pendingOffset, m_cells.data());
        for (std::size_t k = 0; k < count; ++k) {
            const TextCell& cell = m_cells[k];
            // As the pane shows it: the character once, "." for a malformed or unprintable one.
            if (cell.kind == CellKind::Character && IsPrintableCharacter(cell.code))
                AppendCharacter(cell.code);
            else if (cell.kind != CellKind::Continuation)
                m_text += '.';
        }
    }
    m_pendingFirst = end;
}

namespace {

constexpr int kArrayLine = 16;  // values on one line of a C array

QByteArray ArrayHead(std::int64_t count)
{
    return "unsigned char data[" + QByteArray::number(count) + "] = {";
}

}  // namespace

qsizetype CopyFormatter::TextLength(CopyFormat format, int radix, std::int64_t byteCount)
{
    if (byteCount <= 0)
        return format == CopyFormat::CArray ? qsizetype(ArrayHead(0).size() + 3) : 0;  // "...{\n};"
    switch (format) {
    case CopyFormat::Numeric: return qsizetype(byteCount * (DigitsForRadix(radix) + 1) - 1);
    case CopyFormat::Characters: return qsizetype(byteCount);
    case CopyFormat::Base64: return qsizetype((byteCount + 2) / 3 * 4);
    case CopyFormat::CArray: break;
    }
    // The head and "\n", then each line's "    " and its values "0x4D" with ", " between, ","
    // and "\n" after every line but the last, which ends with "\n};".
    const std::int64_t lines = (byteCount + kArrayLine - 1) / kArrayLine;
    return qsizetype(ArrayHead(byteCount).size() + 1 + lines * 4 + byteCount * 4 + (byteCount - lines) * 2
                     + (lines - 1) * 2 + 3);
}

void CopyFormatter::Reserve(std::int64_t byteCount)
{
    // The character pane's text takes 1 to 3 bytes a character in UTF-8: it grows as it must.
    const std::int64_t total = m_nBytes + byteCount;
    m_text.reserve(m_format == CopyFormat::Characters ? qsizetype(total)
                                                      : TextLength(m_format, m_nRadix, total) + 32);
}

void CopyFormatter::Append(std::span<const unsigned char> bytes)
{
    if (m_format == CopyFormat::CArray)
        return AppendArray(bytes);
    if (m_format == CopyFormat::Base64)
        return AppendBase64(bytes);
    if (DecodesRuns()) {
        // Every byte whose look-ahead is here is decoded now; the last few wait for the next
        // block or the bytes after the copy, with the look-behind the next ones need.
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
        m_nBytes += std::int64_t(bytes.size());
        if (m_pending.size() <= std::size_t(kLookAhead))
            return;
        const std::size_t ready = m_pending.size() - kLookAhead;
        if (ready > m_pendingFirst)
            DecodePending(ready);
        const std::size_t keep = std::min<std::size_t>(m_pendingFirst, kLookBehind);
        const std::size_t drop = m_pendingFirst - keep;
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(drop));
        m_pendingFirst -= drop;
        m_pendingOffset += std::int64_t(drop);
        return;
    }
    char digits[8];
    for (const unsigned char b : bytes) {
        if (m_format == CopyFormat::Numeric) {
            if (m_nBytes > 0)
                m_text += ' ';
            // The page's own digits, so that a copy reads exactly as the pane.
            const int n = DigitsForRadix(m_nRadix);
            FormatByte(b, m_nRadix, digits);
            m_text.append(digits, n);
        } else if (IsPageCharacterPrintable(b, m_nCodePage)) {
            AppendCharacter(PageCharacter(b, m_nCodePage));
        } else {
            m_text += '.';
        }
        ++m_nBytes;
    }
}

void CopyFormatter::AppendArray(std::span<const unsigned char> bytes)
{
    // The head names the count, which only the caller's Reserve knows ahead: the values go
    // first and the head is put in front at Take, into the room Reserve left.
    char digits[8];
    for (const unsigned char b : bytes) {
        if (m_nBytes % kArrayLine == 0)
            m_text += m_nBytes > 0 ? ",\n    0x" : "\n    0x";
        else
            m_text += ", 0x";
        FormatByte(b, 3, digits);
        m_text.append(digits, 2);
        ++m_nBytes;
    }
}

void CopyFormatter::AppendBase64(std::span<const unsigned char> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    auto group = [this](unsigned a, unsigned b, unsigned c) {
        const unsigned v = (a << 16) | (b << 8) | c;
        const char out[4] = {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                             kAlphabet[v & 63]};
        m_text.append(out, 4);
    };
    while (m_nCarry > 0 && m_nCarry < 3 && i < bytes.size()) {
        if (m_nCarry == 2) {
            group(m_carry[0], m_carry[1], bytes[i++]);
            m_nCarry = 0;
            break;
        }
        m_carry[m_nCarry++] = bytes[i++];
    }
    for (; i + 3 <= bytes.size(); i += 3)
        group(bytes[i], bytes[i + 1], bytes[i + 2]);
    for (; i < bytes.size(); ++i)
        m_carry[m_nCarry++] = bytes[i];
    m_nBytes += std::int64_t(bytes.size());
}

QByteArray CopyFormatter::TakeUtf8()
{
    if (DecodesRuns()) {
        DecodePending(m_pending.size());
        m_pending.clear();
        m_pendingFirst = 0;
    }
    if (m_format == CopyFormat::CArray) {
        m_text.prepend(ArrayHead(m_nBytes));
        m_text += "\n};";
    } else if (m_format == CopyFormat::Base64 && m_nCarry > 0) {
        const QByteArray tail = QByteArray(reinterpret_cast<const char*>(m_carry), m_nCarry).toBase64();
        m_text += tail;
    }
    m_nBytes = 0;
    m_nCarry = 0;
    return std::exchange(m_text, QByteArray());
}

QString FormatCopy(CopyFormat format, int radix, int codePage, std::span<const unsigned char> bytes)
{
    CopyFormatter formatter(format, radix, codePage);
    formatter.Reserve(std::int64_t(bytes.size()));
    formatter.Append(bytes);
    return formatter.Take();
}
