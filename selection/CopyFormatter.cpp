#include "selection/CopyFormatter.h"

#include "values/PageCharacters.h"
#include "view/PageLayout.h"

#include <utility>

bool MayCopy(std::int64_t length)
{
    return length >= 1 && length <= kMaxCopyBytes;
}

CopyFormatter::CopyFormatter(CopyFormat format, int radix, int codePage)
    : m_format(format), m_nRadix(radix), m_nCodePage(codePage)
{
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
            const char16_t c = PageCharacter(b, m_nCodePage);
            if (c < 0x80) {
                m_text += char(c);
            } else if (c < 0x800) {
                m_text += char(0xC0 | (c >> 6));
                m_text += char(0x80 | (c & 0x3F));
            } else {
                m_text += char(0xE0 | (c >> 12));
                m_text += char(0x80 | ((c >> 6) & 0x3F));
                m_text += char(0x80 | (c & 0x3F));
            }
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
