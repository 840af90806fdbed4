/*
 * Inverts a byte-to-character table once, into sorted pairs of character and byte that Encode
 * searches to find the byte for a typed character.
 */
#include "view/input/CharEncoder.h"

#include "res/Resource.h"

#include "search/SearchPattern.h"

#include "platform/Resources.h"

#include <QChar>

#include <algorithm>

CCharEncoder::CCharEncoder(const unsigned char* charTable)
{
    // The find dialog's encoder chooses among bytes that show the same character; asking it
    // once for every character the table shows keeps the two from ever disagreeing.
    QString shown;
    shown.reserve(256);
    for (int b = 0; b < 256; ++b)
        shown.append(QChar(Cp1251Char(charTable[b])));
    const PatternParse encoded = EncodeTextPattern(shown, charTable);
    for (int b = 0; b < 256 && encoded.ok(); ++b)
        m_inverse[size_t(b)] = {shown.at(b).unicode(), encoded.bytes[size_t(b)]};
    // A failed parse leaves the list empty, so Encode finds no byte for any character.
    m_count = encoded.ok() ? 256 : 0;
    auto* end = m_inverse.begin() + m_count;
    // Bytes showing the same character got equal pairs above; sorting puts these side by side for
    // unique and gives lower_bound its order.
    std::sort(m_inverse.begin(), end);
    m_count = int(std::unique(m_inverse.begin(), end) - m_inverse.begin());
}

EncodedChar CCharEncoder::Encode(char32_t ch) const
{
    if (ch <= 0xFFFF && (QChar::category(ch) == QChar::Other_Control || QChar::isSurrogate(ch)))
        return {};
    // Must precede the cast to char16_t, which would cut 0x10041 to 0x41 and match "A".
    if (ch > 0xFFFF)
        return {CharEncoding::NotInCodePage, 0};
    const auto* end = m_inverse.begin() + m_count;
    // Byte 0 sorts first among pairs of one character, so the search cannot skip a match.
    const auto* it = std::lower_bound(m_inverse.begin(), end, std::pair<char16_t, unsigned char>(char16_t(ch), 0));
    if (it == end || it->first != ch)
        return {CharEncoding::NotInCodePage, 0};
    return {CharEncoding::Byte, it->second};
}

QString CCharEncoder::NotInCodePageMessage(char32_t ch, const QString& codePage)
{
    return AfxLoadString(IDS_INPUT_NOT_IN_CODE_PAGE).arg(QString::fromUcs4(&ch, 1), codePage);
}
