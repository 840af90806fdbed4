#include "selection/CopyFormatter.h"

#include "text/ByteDigits.h"
#include "text/PageCharacters.h"

#include <utility>

bool MayCopy(std::int64_t length)
{
    return length >= 1 && length <= kMaxCopyBytes;
}

CopyFormatter::CopyFormatter(CopyFormat format, int radix, int codePage)
    : m_format(format), m_nRadix(radix), m_nCodePage(codePage)
{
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
