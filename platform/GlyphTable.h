#pragma once

// The glyphs of a font for the 256 characters of code page 1251, looked up once per font. Text
// of that code page is drawn glyph by glyph at positions the caller chooses, never laid out as a
// string: a string's layout would drop control characters (0x0A, 0x0C, 0x0D show nothing, or an
// ellipsis where the line "breaks") and shift columns by fractional advances. Whoever draws such
// characters (the byte view, the character chart) draws them through one of these, so that all
// show the same glyph for the same byte.

#include <QFont>
#include <QRawFont>
#include <QRectF>

#include <array>

class QPainter;

// Code page 1251 -> Unicode, built once from the system's converter.
const std::array<char16_t, 256>& AfxCp1251ToUnicode();

class CGlyphTable
{
public:
    CGlyphTable() = default;
    explicit CGlyphTable(const QFont& font);
    // The glyphs of any 256 characters, code i showing characters[i].
    CGlyphTable(const QFont& font, const std::array<char32_t, 256>& characters);

    bool IsValid() const { return m_rawFont.isValid(); }
    const QFont& GetFont() const { return m_font; }
    const std::array<char32_t, 256>& Characters() const { return m_characters; }
    const QRawFont& GetRawFont() const { return m_rawFont; }
    quint32 Glyph(unsigned char code) const { return m_glyphs[code]; }
    qreal Ascent() const { return m_ascent; }
    qreal Descent() const { return m_descent; }
    // How far the pen moves after the character, and where its ink lies around its origin on
    // the baseline.
    qreal Advance(unsigned char code) const { return m_advances[code]; }
    QRectF InkRect(unsigned char code) const { return m_ink[code]; }

    // The character with the left end of its baseline at origin, in the painter's pen colour.
    void Draw(QPainter& painter, QPointF origin, unsigned char code) const;
    // The character inside cell: centred across, on the line the font's ascent and descent give
    // down the cell, and moved in by whole pixels where its ink would cross the cell's edges. A
    // glyph larger than the cell is drawn smaller, so that none of it is lost.
    void DrawInCell(QPainter& painter, const QRect& cell, unsigned char code) const;
    QPointF OriginInCell(const QRect& cell, unsigned char code) const;

private:
    QFont m_font;
    QRawFont m_rawFont;
    std::array<char32_t, 256> m_characters{};
    std::array<quint32, 256> m_glyphs{};
    std::array<qreal, 256> m_advances{};
    std::array<QRectF, 256> m_ink{};
    qreal m_ascent = 0;
    qreal m_descent = 0;
};
