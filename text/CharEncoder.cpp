/*
 * Finds the bytes for a typed character: single-byte pages get a sorted array of character and
 * byte pairs at construction, which Encode searches by halves, while other encodings leave it
 * empty and go through EncodeChar.
 */
#include "text/CharEncoder.h"

#include <QChar>

#include <algorithm>

CCharEncoder::CCharEncoder(const unsigned char* charTable)
{
    Invert(TableFromCharTable(charTable));
}

CCharEncoder::CCharEncoder(TextEncoding encoding)
    : m_singleByte(IsSingleByte(encoding)), m_encoding(encoding)
{
    if (m_singleByte)
        Invert(SingleByteTableOf(encoding));
}

void CCharEncoder::Invert(const SingleByteTable& table)
{
    // The find dialog's encoder chooses among bytes that show the same character by the same
    // inverse, so the two never disagree.
    const std::vector<int> inverse = BuildInverse(table);
    for (int b = 0; b < 256; ++b) {
        const char16_t shown = table.shown[size_t(b)];
        // The inverse has a byte here, since b itself shows this character. Bytes that share a
        // character get equal pairs: 0x00 and 0x20 both show a blank in BuildCharTable's tables,
        // and both store 0x20.
        m_inverse[size_t(b)] = {shown, static_cast<unsigned char>(inverse[shown])};
    }
    // Sorting first lets std::unique drop every repeat and gives Encode its search order.
    std::sort(m_inverse.begin(), m_inverse.end());
    m_count = int(std::unique(m_inverse.begin(), m_inverse.end()) - m_inverse.begin());
}

EncodedChar CCharEncoder::Encode(char32_t ch) const
{
    if (ch <= 0xFFFF && (QChar::category(ch) == QChar::Other_Control || QChar::isSurrogate(ch)))
        return {};
    if (!m_singleByte) {
        const CharBytes bytes = EncodeChar(m_encoding, ch);
        if (bytes.size == 0)
            return {CharEncoding::NotInCodePage, 0, {}};
        return {CharEncoding::Byte, bytes.bytes[0], bytes};
    }
    if (ch > 0xFFFF)
        return {CharEncoding::NotInCodePage, 0, {}};
    const auto* end = m_inverse.begin() + m_count;
    // Byte 0 sorts lowest, so the search cannot step past the character's pair.
    const auto* it = std::lower_bound(m_inverse.begin(), end, std::pair<char16_t, unsigned char>(char16_t(ch), 0));
    if (it == end || it->first != ch)
        return {CharEncoding::NotInCodePage, 0, {}};
    EncodedChar e{CharEncoding::Byte, it->second, {}};
    e.bytes.bytes[0] = it->second;
    e.bytes.size = 1;
    return e;
}
