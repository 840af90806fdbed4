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
    m_pending.insert(m_pending.end(), after.begin(), after.begin() + std::ptrdiff_t(std::min<std::size_t>(after.size(), kLookAhead)));
    DecodePending(end);
    m_pending.resize(end);
    m_pendingFirst = end;
}

void CopyFormatter::DecodePending(std::size_t end)
{
    constexpr std::size_t kCells = 4096;  // decoded in steps, so that a block needs no cells of its size
    m_cells.resize(kCells);
    const TextEncoding encoding = EncodingOf(m_nCodePage);
    for (std::size_t at = m_pendingFirst; at < end; at += kCells) {
        const std::size_t count = std::min(kCells, end - at);
        DecodeCells(encoding, m_pending, at, count, m_pendingOffset, m_cells.data());
        for (std::size_t k = 0; k < count; ++k)
            AppendCellText(m_strText, m_cells[k]);
    }
    m_pendingFirst = end;
}

qsizetype CopyFormatter::TextLength(CopyFormat format, int radix, std::int64_t byteCount)
{
    if (byteCount <= 0)
        return format == CopyFormat::CArray ? 3 : 0;  // "{ }"
    switch (format) {
    case CopyFormat::Numeric: return qsizetype(byteCount * (DigitsForRadix(radix) + 1) - 1);
    case CopyFormat::Characters: return qsizetype(byteCount);
    case CopyFormat::CArray: break;
    }
    // "{ ", then "0x4D" for each byte with ", " between, then " }".
    return qsizetype(byteCount * 6 + 2);
}

void CopyFormatter::Reserve(std::int64_t byteCount)
{
    m_strText.reserve(TextLength(m_format, m_nRadix, m_nBytes + byteCount));
}

void CopyFormatter::Append(std::span<const unsigned char> bytes)
{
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
        switch (m_format) {
        case CopyFormat::Numeric: {
            if (m_nBytes > 0)
                m_strText += u' ';
            // The page's own digits, so that a copy reads exactly as the pane.
            const int n = DigitsForRadix(m_nRadix);
            FormatByte(b, m_nRadix, digits);
            m_strText += QLatin1String(digits, n);
            break;
        }
        case CopyFormat::Characters:
            m_strText += IsPageCharacterPrintable(b, m_nCodePage) ? QChar(char16_t(PageCharacter(b, m_nCodePage)))
                                                                  : QChar(u'.');
            break;
        case CopyFormat::CArray:
            m_strText += m_nBytes > 0 ? QLatin1String(", 0x") : QLatin1String("{ 0x");
            FormatByte(b, 3, digits);
            m_strText += QLatin1String(digits, 2);
            break;
        }
        ++m_nBytes;
    }
}

QString CopyFormatter::Take()
{
    if (DecodesRuns()) {
        DecodePending(m_pending.size());
        m_pending.clear();
        m_pendingFirst = 0;
    }
    if (m_format == CopyFormat::CArray)
        m_strText += m_nBytes > 0 ? QLatin1String(" }") : QLatin1String("{ }");
    m_nBytes = 0;
    return std::exchange(m_strText, QString());
}

QString FormatCopy(CopyFormat format, int radix, int codePage, std::span<const unsigned char> bytes)
{
    CopyFormatter formatter(format, radix, codePage);
    formatter.Reserve(std::int64_t(bytes.size()));
    formatter.Append(bytes);
    return formatter.Take();
}
