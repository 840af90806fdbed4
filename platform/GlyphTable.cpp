#include "platform/GlyphTable.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

const std::array<char16_t, 256>& AfxCp1251ToUnicode()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QStringDecoder decoder("windows-1251");
        for (int i = 0; i < 256; ++i) {
            const char byte = char(i);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            t[size_t(i)] = s.isEmpty() ? u'?' : char16_t(s.at(0).unicode());
        }
        return t;
    }();
    return table;
}

namespace {

std::array<char32_t, 256> Cp1251Characters()
{
    std::array<char32_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = AfxCp1251ToUnicode()[size_t(i)];
    return t;
}

}  // namespace

CGlyphTable::CGlyphTable(const QFont& font) : CGlyphTable(font, Cp1251Characters()) {}

CGlyphTable::CGlyphTable(const QFont& font, const std::array<char32_t, 256>& characters)
    : m_font(font), m_rawFont(QRawFont::fromFont(font)), m_characters(characters)
{
    if (!m_rawFont.isValid()) {
        const QFontMetricsF fm(font);
        m_ascent = fm.ascent();
        m_descent = fm.descent();
        return;
    }
    m_ascent = m_rawFont.ascent();
    m_descent = m_rawFont.descent();
    for (int i = 0; i < 256; ++i) {
        const char32_t c = characters[size_t(i)];
        const QChar ch[2] = {QChar::requiresSurrogates(c) ? QChar(QChar::highSurrogate(c)) : QChar(char16_t(c)),
                             QChar(QChar::lowSurrogate(c))};
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        m_rawFont.glyphIndexesForChars(ch, QChar::requiresSurrogates(c) ? 2 : 1, glyphs, &count);
        const quint32 glyph = glyphs[0];
        m_glyphs[size_t(i)] = glyph;
        QPointF advance;
        m_rawFont.advancesForGlyphIndexes(&glyph, &advance, 1);
        m_advances[size_t(i)] = advance.x();
        m_ink[size_t(i)] = m_rawFont.boundingRect(glyph);
    }
}

void CGlyphTable::Draw(QPainter& painter, QPointF origin, unsigned char code) const
{
    if (!m_rawFont.isValid())
        return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes({m_glyphs[code]});
    run.setPositions({origin});
    painter.drawGlyphRun(QPointF(0, 0), run);
}

void CGlyphTable::DrawInCell(QPainter& painter, const QRect& cell, unsigned char code) const
{
    const QRectF ink = m_ink[code];
    if (ink.width() + 1 <= cell.width() && ink.height() + 1 <= cell.height()) {
        Draw(painter, OriginInCell(cell, code), code);
        return;
    }
    // Scaled about the centre of its ink, which goes to the centre of the cell, with room to
    // spare on each side for the smoothing and hinting of its edges.
    const qreal scale = std::min(ink.width() > 0 ? (cell.width() - 3) / ink.width() : qreal(1),
                                 ink.height() > 0 ? (cell.height() - 3) / ink.height() : qreal(1));
    painter.save();
    painter.translate(QRectF(cell).center());
    painter.scale(scale, scale);
    Draw(painter, -ink.center(), code);
    painter.restore();
}

QPointF CGlyphTable::OriginInCell(const QRect& cell, unsigned char code) const
{
    // Whole-pixel offsets only: the glyph then lands on the same sub-pixel phase as in a text
    // column that starts at a whole pixel, and is drawn with the same pixels.
    qreal x = cell.left() + std::floor((cell.width() - m_advances[code]) / 2 + 0.5);
    qreal y = cell.top() + std::floor((cell.height() - (m_ascent + m_descent)) / 2) + m_ascent;
    const QRectF ink = m_ink[code].translated(x, y);
    if (!ink.isEmpty()) {
        // A glyph that reaches past the cell (an underscore below the descent, an accent above
        // the ascent) is moved in; one larger than the cell stays centred on it.
        const QRectF box(cell);
        auto shift = [](qreal lo, qreal hi, qreal boxLo, qreal boxHi) -> qreal {
            if (hi - lo > boxHi - boxLo)
                return std::round(((boxLo + boxHi) - (lo + hi)) / 2);
            if (hi > boxHi)
                return -std::ceil(hi - boxHi);
            if (lo < boxLo)
                return std::ceil(boxLo - lo);
            return 0;
        };
        x += shift(ink.left(), ink.right(), box.left(), box.left() + box.width());
        y += shift(ink.top(), ink.bottom(), box.top(), box.top() + box.height());
    }
    return {x, y};
}
