#pragma once

// The view's glyphs: the 256 characters of the page text (code page 1251, as the DOS and WINDOWS
// tables leave every byte; KOI8-R's own characters; for UTF-8 and UTF-16LE the characters a page
// shows, each given one of the codes by CGlyphSlots) in one font, drawn by Qt's own rasteriser once per font, cell size,
// paper colour and device pixel ratio into cells that hold any ink reaching beyond the character
// cell. A page is then composed from the cells at the speed of memory instead of blending some
// thousands of glyph masks per paint. The same glyphs drawn one by one through glyph runs are the
// picture the cells reproduce, the way for a scale the cells cannot serve, and the source for any
// other window that must show a character exactly as the page does.

#include "platform/GlyphTable.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

class QPainter;

// A line one logical pixel wide from the top of the client area to its bottom, over the text.
struct GlyphRule {
    int x = 0;
    QColor colour;
};

// Columns first..last (both included) of one line drawn as marked: the marks' ink on the marks'
// paper, as the selected bytes are.
struct GlyphMark {
    int row = 0;
    int first = 0;
    int last = 0;
    // Drawn in the accent's ink on the page's own paper instead (the bytes of two compared
    // files that differ).
    bool accent = false;
};

// One page of text lines as the view lays them out, in logical pixels.
struct GlyphPage {
    const unsigned char* text = nullptr;  // rows lines of lineLength bytes
    int rows = 0;
    int lineLength = 0;  // bytes a line, its terminator included
    int charWidth = 0;
    int lineHeight = 0;
    QRect client;  // the area painted; lines and columns beyond it are not drawn
    QColor paper;
    std::span<const GlyphRule> rules = {};  // drawn after the text, in this order
    // In the order of their lines and, within a line, of their columns; none overlap.
    std::span<const GlyphMark> marks = {};
    QColor markPaper = {};
    QColor markInk = {};
    QColor accentInk = {};
};

// A character that none of the 256 codes holds (a page of more different characters than
// codes), drawn over the cell at row and column.
struct GlyphExtra {
    int row = 0;
    int column = 0;
    char32_t ch = 0;
};

class GlyphCells
{
public:
    // Takes the font the page is drawn in; the cells are made again at the next paint.
    void SetFont(const QFont& font);
    // The character each of the 256 codes of the page text shows (code page 1251 until set),
    // those drawn dimmed (a continuation's dot), and those drawn smaller where their glyph is
    // larger than a cell (a character of two columns) rather than reaching into the next cell.
    // The cells are made again at the next paint when any of these change.
    void SetCharacters(const std::array<char32_t, 256>& characters, const std::bitset<256>& dimmed = {},
                       const std::bitset<256>& fitted = {});

    bool IsValid() const { return m_table.IsValid(); }
    // The glyphs themselves, which the character chart draws too.
    const CGlyphTable& Table() const { return m_table; }

    // One character as the page draws it, in the painter's pen, its cell's top left at cell.
    void DrawGlyph(QPainter& painter, QPointF cell, unsigned char ch) const;

    // The page's characters, one glyph run a line, each glyph at its own column: the picture
    // Compose must give.
    void DrawGlyphRuns(QPainter& painter, const GlyphPage& page) const;

    // The extra characters over their cells, each on its cell's paper (the marks' where it is
    // marked), in the page's font: glyphs looked up for them at this paint, a rare page's cost.
    void DrawExtra(QPainter& painter, const GlyphPage& page, std::span<const GlyphExtra> extra) const;

    // The paper and every line of the page composed into the painter's device, within what the
    // painter may paint. False when the painter's scale is not a whole number of device pixels
    // (then the cells cannot stand at whole pixels); the caller draws glyph runs instead.
    bool Compose(QPainter& painter, const GlyphPage& page);

    // Makes the cells for the page's cell size and paper at ratio device pixels a logical one,
    // unless they are already those, and the marked cells when the page has marks; false for a
    // cell of no size.
    bool Prepare(const GlyphPage& page, int ratio);
    // The page composed into an image of 32-bit device pixels, logical (0, 0) at origin, only
    // within clip, from the cells Prepare made, with its opaque rules; a translucent rule is
    // blended by Compose through the painter.
    void ComposeInto(QImage& target, QPoint origin, const QRect& clip, const GlyphPage& page) const;

    // A rule's columns in device pixels within the area composed, and the pixel it stores.
    struct RuleSpan {
        int left = 0, right = 0;  // inclusive
        std::uint32_t colour = 0;
    };

private:
    // The ink outside each character cell, pixel by pixel: most glyphs have none.
    struct Overhang {
        std::int16_t x, y;  // in the cell
        std::uint32_t pixel;
    };
    // The 256 cells of one ink on one paper.
    struct CellSet {
        std::uint32_t paper = 0;
        std::uint32_t ink = 0;
        std::vector<std::uint32_t> cores;  // scanline y of cell i at (y * 256 + i) * width
        std::vector<Overhang> overhang;
        std::array<std::uint32_t, 257> overhangStart{};
    };

    void MakeCells(const GlyphPage& page, int ratio);
    // Whether code is drawn scaled into its cell of w x h logical pixels.
    bool Fits(unsigned char code, int w, int h) const;
    // One character in its cell as the cells and the glyph runs both draw it: the pen's colour
    // on paper, dimmed where the code is, scaled into the cell where its glyph is too large.
    void DrawInCell(QPainter& painter, const QRect& cell, unsigned char ch, QColor ink, QColor paper) const;
    void MakeCellSet(CellSet& set, std::uint32_t paper, std::uint32_t ink) const;
    void ComposeOverhang(std::uint32_t* base, qsizetype stride, QPoint origin, const QRect& area,
                         const GlyphPage& page, std::span<const RuleSpan> rules) const;
    void BlendOverhang(const CellSet& set, std::uint32_t* dst, qsizetype stride, QPoint cell, unsigned char ch,
                       const QRect& clip, std::span<const RuleSpan> rules) const;

    CGlyphTable m_table;
    std::array<char32_t, 256> m_characters{};
    bool m_bOwnCharacters = false;  // set by SetCharacters; else code page 1251
    std::bitset<256> m_dimmed;
    std::bitset<256> m_fitted;

    // The cells, in device pixels: each cellW x cellH with ink overhang, the character cell at
    // (m_left, m_top).
    int m_ratio = 0;
    int m_charWidth = 0;
    int m_lineHeight = 0;
    int m_cellW = 0;
    int m_cellH = 0;
    int m_left = 0;
    int m_top = 0;
    CellSet m_plain;
    // Made at the first page with marks, and again when their colours change.
    CellSet m_marked;
    bool m_bMarkedMade = false;
    // The accent's ink on the page's paper, made at the first page with accents.
    CellSet m_accent;
    bool m_bAccentMade = false;
    // The cells of a mark.
    const CellSet& MarkCells(const GlyphMark& mark) const { return mark.accent ? m_accent : m_marked; }
    QImage m_own;  // only when the painter's device is no image Compose can write into
};
