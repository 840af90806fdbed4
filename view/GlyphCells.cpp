#include "view/GlyphCells.h"

#include "view/ViewProbes.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Whether a character needs far more than its cell, as one of two columns does: only such a one
// is drawn smaller. A letter whose ink reaches a pixel past its cell ("ж", "щ", "б") is drawn as
// the single-byte tables draw it: shrunk, it would stand out small among its neighbours.
bool LargerThanCell(const CGlyphTable& table, unsigned char code, int w, int h)
{
    const QRectF ink = table.InkRect(code);
    return table.Advance(code) > w * 1.25 || ink.width() > w * 1.5 || ink.height() > h * 1.5;
}

// What the probes report: how often cells were made, and whether the last page composed from
// them was written into the painter's own back buffer (no copy of ours).
int g_cellBuilds = 0;
bool g_lastComposedInPlace = false;

// The columns and lines of the page that reach into the client area.
int VisibleColumns(const GlyphPage& page)
{
    const int w = std::max(page.charWidth, 1);
    return std::clamp((page.client.right() + 1 + w - 1) / w, 0, std::max(page.lineLength - 1, 0));
}

int VisibleRows(const GlyphPage& page)
{
    const int h = std::max(page.lineHeight, 1);
    return std::clamp((page.client.bottom() + 1 + h - 1) / h, 0, page.rows);
}

std::uint32_t Opaque(QRgb c)
{
    return 0xFF000000u | (c & 0xFFFFFFu);
}

// Ink laid over what a pixel holds: Qt draws a glyph by moving each channel of the pixel towards
// the ink by what its mask lets through, so a second glyph moves the first one's result again.
// The cell, drawn on the paper, holds paper + (ink - paper) x coverage, which gives the coverage
// back. Black ink is the page's own: there the cell is paper x transmittance, and the pixel
// under it is scaled by the same.
std::uint32_t Blend(std::uint32_t under, std::uint32_t cell, std::uint32_t paper, std::uint32_t ink)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int u = int((under >> shift) & 0xFF);
        const int c = int((cell >> shift) & 0xFF);
        const int p = int((paper >> shift) & 0xFF);
        const int i = int((ink >> shift) & 0xFF);
        int v;
        if (i == 0)
            v = p == 0 ? std::min(u, c) : std::min(255, (u * c + p / 2) / p);
        else if (p == i)
            v = u;  // the cell cannot tell how much ink it took
        else
            v = std::clamp(u + ((i - u) * (p - c) * 2 + (p - i)) / (2 * (p - i)), 0, 255);
        out |= std::uint32_t(v) << shift;
    }
    return out;
}

// The marks of one line of the page.
std::span<const GlyphMark> RowMarks(std::span<const GlyphMark> marks, int row)
{
    const auto first = std::lower_bound(marks.begin(), marks.end(), row,
                                        [](const GlyphMark& m, int r) { return m.row < r; });
    auto last = first;
    while (last != marks.end() && last->row == row)
        ++last;
    return {first, last};
}

const GlyphMark* MarkAt(std::span<const GlyphMark> rowMarks, int column)
{
    for (const GlyphMark& m : rowMarks) {
        if (column >= m.first && column <= m.last)
            return &m;
    }
    return nullptr;
}

bool HasAccents(std::span<const GlyphMark> marks)
{
    return std::any_of(marks.begin(), marks.end(), [](const GlyphMark& m) { return m.accent; });
}

// A run of whole cells of one scanline: the copy of each is a call to memcpy unless its width is
// known when compiled, and a page is some hundred thousand of them.
using CopyRun = void (*)(std::uint32_t* d, const std::uint32_t* scan, const unsigned char* line, int count, int w);

template <int N>
void CopyRunOf(std::uint32_t* d, const std::uint32_t* scan, const unsigned char* line, int count, int)
{
    for (int c = 0; c < count; ++c, d += N)
        std::memcpy(d, scan + size_t(line[c]) * N, N * 4);
}

void CopyRunAny(std::uint32_t* d, const std::uint32_t* scan, const unsigned char* line, int count, int w)
{
    for (int c = 0; c < count; ++c, d += w)
        std::memcpy(d, scan + size_t(line[c]) * size_t(w), size_t(w) * 4);
}

template <int... N>
CopyRun CopyRunIn(int w, std::integer_sequence<int, N...>)
{
    static constexpr CopyRun kRuns[] = {&CopyRunOf<N + 1>...};
    return w >= 1 && w <= int(sizeof...(N)) ? kRuns[w - 1] : &CopyRunAny;
}

CopyRun CopyRunFor(int w)
{
    return CopyRunIn(w, std::make_integer_sequence<int, 48>());
}

bool WritableFormat(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// A rule's column within the client area, in logical pixels; empty when it lies outside.
QRect RuleRect(const GlyphRule& rule, const QRect& client)
{
    return QRect(rule.x, client.top(), 1, client.height()) & client;
}

// Qt fills a rect of an opaque colour by storing the colour; any other colour it blends, which
// only the painter does.
bool Stored(const GlyphRule& rule)
{
    return rule.colour.alpha() == 255;
}

bool InRule(std::span<const GlyphCells::RuleSpan> spans, int x)
{
    for (const GlyphCells::RuleSpan& r : spans) {
        if (x >= r.left && x <= r.right)
            return true;
    }
    return false;
}

// The rules that ComposeInto leaves to the painter, but for one that an opaque rule drawn after
// it covers.
void FillBlendedRules(QPainter& painter, const GlyphPage& page)
{
    for (size_t i = 0; i < page.rules.size(); ++i) {
        const GlyphRule& rule = page.rules[i];
        if (Stored(rule))
            continue;
        const auto later = page.rules.subspan(i + 1);
        if (std::none_of(later.begin(), later.end(), [&](const GlyphRule& r) { return r.x == rule.x && Stored(r); }))
            painter.fillRect(RuleRect(rule, page.client), rule.colour);
    }
}

}  // namespace

int ViewProbes::CellBuilds()
{
    return g_cellBuilds;
}

bool ViewProbes::LastComposedInPlace()
{
    return g_lastComposedInPlace;
}

void GlyphCells::SetFont(const QFont& font)
{
    m_table = m_bOwnCharacters ? CGlyphTable(font, m_characters) : CGlyphTable(font);
    m_ratio = 0;
}

void GlyphCells::SetCharacters(const std::array<char32_t, 256>& characters, const std::bitset<256>& dimmed,
                               const std::bitset<256>& fitted)
{
    if (m_bOwnCharacters && characters == m_characters && dimmed == m_dimmed && fitted == m_fitted)
        return;
    m_characters = characters;
    m_dimmed = dimmed;
    m_fitted = fitted;
    m_bOwnCharacters = true;
    m_table = CGlyphTable(m_table.GetFont(), m_characters);
    m_ratio = 0;
}

bool GlyphCells::Fits(unsigned char code, int w, int h) const
{
    if (!m_fitted.test(code) || !m_table.IsValid())
        return false;
    return LargerThanCell(m_table, code, w, h);
}

void GlyphCells::DrawInCell(QPainter& painter, const QRect& cell, unsigned char ch, QColor ink, QColor paper) const
{
    if (ch == ' ')
        return;
    if (m_dimmed.test(ch)) {
        // Two fifths of the way from the paper to the ink: seen, but not read as a character.
        ink = QColor((paper.red() * 3 + ink.red() * 2) / 5, (paper.green() * 3 + ink.green() * 2) / 5,
                     (paper.blue() * 3 + ink.blue() * 2) / 5);
    }
    painter.setPen(ink);
    if (Fits(ch, cell.width(), cell.height()))
        m_table.DrawInCell(painter, cell, ch);
    else
        m_table.Draw(painter, QPointF(cell.left(), cell.top() + m_table.Ascent()), ch);
}

void GlyphCells::DrawGlyph(QPainter& painter, QPointF cell, unsigned char ch) const
{
    if (ch != ' ')
        m_table.Draw(painter, QPointF(cell.x(), cell.y() + m_table.Ascent()), ch);
}

void GlyphCells::DrawGlyphRuns(QPainter& painter, const GlyphPage& page) const
{
    painter.fillRect(page.client, page.paper);
    const int w = page.charWidth;
    const int h = page.lineHeight;
    for (const GlyphMark& m : page.marks) {
        if (!m.accent)
            painter.fillRect(QRect(m.first * w, m.row * h, (m.last - m.first + 1) * w, h) & page.client, page.markPaper);
    }
    if (!m_table.IsValid() || !page.text) {
        for (const GlyphRule& rule : page.rules)
            painter.fillRect(RuleRect(rule, page.client), rule.colour);
        return;
    }
    const int visible = VisibleColumns(page);
    const int rows = VisibleRows(page);
    // Every character stands at its own column: explicit positions, so that neither fractional
    // advances nor control codes can shift one.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(visible);
    positions.reserve(visible);
    QGlyphRun run;
    run.setRawFont(m_table.GetRawFont());
    for (int r = 0; r < rows; ++r) {
        const unsigned char* line = page.text + qsizetype(r) * page.lineLength;
        const std::span<const GlyphMark> marks = RowMarks(page.marks, r);
        // The plain characters first, then the marked ones in the marks' ink, then the accents.
        enum Ink { Plain, Marked, Accent };
        for (const Ink ink : {Plain, Marked, Accent}) {
            if (ink != Plain && marks.empty())
                break;
            glyphs.clear();
            positions.clear();
            const QColor inkColour = ink == Marked ? page.markInk : ink == Accent ? page.accentInk : QColor(Qt::black);
            const QColor paperColour = ink == Marked ? page.markPaper : page.paper;
            for (int c = 0; c < visible; ++c) {
                const GlyphMark* mark = MarkAt(marks, c);
                if (line[c] == ' ' || (mark ? (mark->accent ? Accent : Marked) : Plain) != ink)
                    continue;
                if (m_dimmed.test(line[c]) || m_fitted.test(line[c])) {
                    painter.save();
                    DrawInCell(painter, QRect(c * w, r * h, w, h), line[c], inkColour, paperColour);
                    painter.restore();
                    continue;
                }
                glyphs.append(m_table.Glyph(line[c]));
                positions.append(QPointF(qreal(c * w), qreal(r * h) + m_table.Ascent()));
            }
            if (glyphs.isEmpty())
                continue;
            painter.setPen(ink == Marked ? page.markInk : ink == Accent ? page.accentInk : QColor(Qt::black));
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    for (const GlyphRule& rule : page.rules)
        painter.fillRect(RuleRect(rule, page.client), rule.colour);
}

void GlyphCells::DrawExtra(QPainter& painter, const GlyphPage& page, std::span<const GlyphExtra> extra) const
{
    const int w = page.charWidth;
    const int h = page.lineHeight;
    // At most 256 characters a glyph table, as many tables as it takes.
    for (size_t from = 0; from < extra.size();) {
        std::array<char32_t, 256> characters{};
        characters.fill(U' ');
        std::vector<std::pair<const GlyphExtra*, unsigned char>> drawn;
        int count = 0;
        size_t k = from;
        for (; k < extra.size(); ++k) {
            const auto known = std::find(characters.begin(), characters.begin() + count, extra[k].ch);
            if (known == characters.begin() + count) {
                if (count == 256)
                    break;
                characters[size_t(count++)] = extra[k].ch;
            }
            drawn.emplace_back(&extra[k], static_cast<unsigned char>(known - characters.begin()));
        }
        from = k;
        const CGlyphTable table(m_table.GetFont(), characters);
        for (const auto& [e, code] : drawn) {
            const QRect cell(e->column * w, e->row * h, w, h);
            if (!cell.intersects(page.client))
                continue;
            const GlyphMark* mark = MarkAt(RowMarks(page.marks, e->row), e->column);
            painter.fillRect(cell & page.client, mark && !mark->accent ? page.markPaper : page.paper);
            painter.save();
            painter.setClipRect(cell & page.client);
            painter.setPen(!mark ? QColor(Qt::black) : mark->accent ? page.accentInk : page.markInk);
            if (LargerThanCell(table, code, w, h))
                table.DrawInCell(painter, cell, code);
            else
                table.Draw(painter, QPointF(cell.left(), cell.top() + table.Ascent()), code);
            painter.restore();
        }
    }
}

bool GlyphCells::Prepare(const GlyphPage& page, int ratio)
{
    if (ratio < 1 || page.charWidth <= 0 || page.lineHeight <= 0)
        return false;
    if (ratio != m_ratio || page.charWidth != m_charWidth || page.lineHeight != m_lineHeight ||
        Opaque(page.paper.rgb()) != m_plain.paper)
        MakeCells(page, ratio);
    // The marked cells only once something is marked: a page without marks costs nothing more.
    if (!page.marks.empty() &&
        (!m_bMarkedMade || Opaque(page.markPaper.rgb()) != m_marked.paper || Opaque(page.markInk.rgb()) != m_marked.ink)) {
        MakeCellSet(m_marked, Opaque(page.markPaper.rgb()), Opaque(page.markInk.rgb()));
        m_bMarkedMade = true;
    }
    if (HasAccents(page.marks) && (!m_bAccentMade || Opaque(page.accentInk.rgb()) != m_accent.ink)) {
        MakeCellSet(m_accent, m_plain.paper, Opaque(page.accentInk.rgb()));
        m_bAccentMade = true;
    }
    return true;
}

void GlyphCells::MakeCells(const GlyphPage& page, int ratio)
{
    ++g_cellBuilds;
    m_ratio = ratio;
    m_charWidth = page.charWidth;
    m_lineHeight = page.lineHeight;

    // The font's own bounds of every glyph say how far ink may reach beyond the character cell;
    // two pixels more on each side hold the antialiasing and any shift of the hinting.
    QRectF reach(0, 0, page.charWidth, page.lineHeight);
    for (int i = 0; i < 256; ++i) {
        // A glyph drawn smaller to fit its cell reaches nowhere beyond it.
        if (m_table.IsValid() && i != ' ' && !Fits(static_cast<unsigned char>(i), page.charWidth, page.lineHeight))
            reach |= m_table.InkRect(static_cast<unsigned char>(i)).translated(0, m_table.Ascent());
    }
    const int left = int(std::ceil(-reach.left())) + 2;
    const int top = int(std::ceil(-reach.top())) + 2;
    const int right = int(std::ceil(reach.right() - page.charWidth)) + 2;
    const int bottom = int(std::ceil(reach.bottom() - page.lineHeight)) + 2;

    // Each glyph is drawn at a whole logical pixel of its cell, so that the fraction of the
    // baseline, and with it Qt's rounding, is the page's own.
    m_left = left * ratio;
    m_top = top * ratio;
    m_cellW = (page.charWidth + left + right) * ratio;
    m_cellH = (page.lineHeight + top + bottom) * ratio;
    MakeCellSet(m_plain, Opaque(page.paper.rgb()), Opaque(QColor(Qt::black).rgb()));
    m_bMarkedMade = false;
    m_bAccentMade = false;
}

void GlyphCells::MakeCellSet(CellSet& set, std::uint32_t paper, std::uint32_t ink) const
{
    const int k = m_ratio;
    const int w = m_charWidth * k;
    const int h = m_lineHeight * k;
    set.paper = paper;
    set.ink = ink;
    QImage scratch(m_cellW, m_cellH, QImage::Format_RGB32);
    scratch.setDevicePixelRatio(k);
    // The character cells alone go by scanline: one scanline of all 256 lies together, so that
    // composing a line of the page reads a few kilobytes over and over. The ink around them is
    // kept pixel by pixel.
    set.cores.assign(size_t(w) * size_t(h) * 256, paper);
    set.overhang.clear();
    const QRect inside(m_left, m_top, w, h);
    for (int i = 0; i < 256; ++i) {
        set.overhangStart[size_t(i)] = std::uint32_t(set.overhang.size());
        scratch.fill(paper);
        {
            QPainter p(&scratch);
            DrawInCell(p, QRect(m_left / k, m_top / k, m_charWidth, m_lineHeight), static_cast<unsigned char>(i),
                       QColor::fromRgb(ink), QColor::fromRgb(paper));
        }
        for (int y = 0; y < m_cellH; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(scratch.constScanLine(y));
            if (y >= m_top && y < m_top + h)
                std::memcpy(set.cores.data() + (size_t(y - m_top) * 256 + size_t(i)) * size_t(w), line + m_left,
                            size_t(w) * 4);
            for (int x = 0; x < m_cellW; ++x) {
                const std::uint32_t px = line[x] | 0xFF000000u;
                if (px != paper && !inside.contains(x, y))
                    set.overhang.push_back({std::int16_t(x - m_left), std::int16_t(y - m_top), px});
            }
        }
    }
    set.overhangStart[256] = std::uint32_t(set.overhang.size());
}

void GlyphCells::BlendOverhang(const CellSet& set, std::uint32_t* dst, qsizetype stride, QPoint cell,
                               unsigned char ch, const QRect& clip, std::span<const RuleSpan> rules) const
{
    for (std::uint32_t i = set.overhangStart[ch]; i < set.overhangStart[size_t(ch) + 1]; ++i) {
        const Overhang& o = set.overhang[i];
        const int x = cell.x() + o.x;
        const int y = cell.y() + o.y;
        // A rule is drawn over the text: its pixels take no ink.
        if (!clip.contains(x, y) || (!rules.empty() && InRule(rules, x)))
            continue;
        std::uint32_t& d = dst[qsizetype(y) * stride + x];
        // On bare paper the cell's own pixel is exactly what Qt would have drawn.
        d = (d | 0xFF000000u) == set.paper ? o.pixel : Blend(d, o.pixel, set.paper, set.ink);
    }
}

void GlyphCells::ComposeInto(QImage& target, QPoint origin, const QRect& clip, const GlyphPage& page) const
{
    const int k = m_ratio;
    const QRect client(origin + page.client.topLeft() * k, page.client.size() * k);
    const QRect area = clip & target.rect() & client;
    if (area.isEmpty() || m_plain.cores.empty() || !WritableFormat(target.format()))
        return;
    const bool marking = !page.marks.empty() && (m_bMarkedMade || m_bAccentMade);
    // The raster engine that may be painting on target writes through this same memory; bits()
    // would detach a shared image and leave our pixels in a copy nobody shows.
    auto* base = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(target.constBits()));
    const qsizetype stride = target.bytesPerLine() / 4;
    const int w = m_charWidth * k;
    const int h = m_lineHeight * k;
    const int columns = page.text ? VisibleColumns(page) : 0;
    const int rows = page.text ? VisibleRows(page) : 0;

    // The rules stand over the whole height of the client area. They are written into each
    // scanline while it is at hand: column by column afterwards, every pixel of theirs would
    // be a scanline fetched again from memory.
    std::vector<RuleSpan> spans;
    spans.reserve(page.rules.size());
    for (const GlyphRule& rule : page.rules) {
        const QRect r = RuleRect(rule, page.client);
        const int left = std::max(origin.x() + r.left() * k, area.left());
        const int right = std::min(origin.x() + (r.right() + 1) * k - 1, area.right());
        if (Stored(rule) && !r.isEmpty() && left <= right)
            spans.push_back({left, right, Opaque(rule.colour.rgb())});
    }

    // The cells of columns [from, to) of a line that fall within pixels [xFrom, xTo) of the
    // scanline d, from scan, this scanline of a set's 256 cores.
    const CopyRun copyRun = CopyRunFor(w);
    const int ox = origin.x();
    auto copyColumns = [&](std::uint32_t* d, const std::uint32_t* scan, const unsigned char* line, int from, int to,
                           int xFrom, int xTo) {
        const int left = std::max(xFrom, ox + from * w);
        const int right = std::min(xTo, ox + to * w);
        if (left >= right)
            return;
        int x = left;
        int c = (left - ox) / w;
        if (const int off = left - ox - c * w; off != 0) {
            // The run starts inside a cell.
            const int n = std::min(w - off, right - x);
            std::memcpy(d + x, scan + size_t(line[c]) * size_t(w) + size_t(off), size_t(n) * 4);
            x += n;
            ++c;
        }
        const int whole = (right - x) / w;
        if (whole > 0) {
            copyRun(d + x, scan, line + c, whole, w);
            x += whole * w;
            c += whole;
        }
        if (x < right)  // and ends inside one
            std::memcpy(d + x, scan + size_t(line[c]) * size_t(w), size_t(right - x) * 4);
    };

    // Every pixel of the area once: the character cells' own pixels, paper beyond the text.
    const int end = area.right() + 1;
    const int textEnd = std::max(area.left(), std::min(end, ox + columns * w));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint32_t* d = base + qsizetype(y) * stride;
        int x = area.left();
        const int ly = y - origin.y();
        const int r = ly >= 0 ? ly / h : rows;
        if (r < rows) {
            const unsigned char* line = page.text + qsizetype(r) * page.lineLength;
            const size_t scanline = size_t(ly - r * h) * 256 * size_t(w);
            const std::uint32_t* plain = m_plain.cores.data() + scanline;
            const std::span<const GlyphMark> marks = marking ? RowMarks(page.marks, r) : std::span<const GlyphMark>();
            int c = 0;
            for (const GlyphMark& m : marks) {
                const int first = std::clamp(m.first, c, columns);
                const int last = std::clamp(m.last + 1, first, columns);
                copyColumns(d, plain, line, c, first, x, end);
                copyColumns(d, MarkCells(m).cores.data() + scanline, line, first, last, x, end);
                c = last;
            }
            copyColumns(d, plain, line, c, columns, x, end);
            x = textEnd;
        }
        std::fill(d + x, d + end, m_plain.paper);
        for (const RuleSpan& rule : spans)
            std::fill(d + rule.left, d + rule.right + 1, rule.colour);
    }

    // Then the ink that reaches beyond a character's cell, over its neighbours.
    if (!m_plain.overhang.empty() || (marking && (!m_marked.overhang.empty() || !m_accent.overhang.empty())))
        ComposeOverhang(base, stride, origin, area, page, spans);
}

void GlyphCells::ComposeOverhang(std::uint32_t* base, qsizetype stride, QPoint origin, const QRect& area,
                                 const GlyphPage& page, std::span<const RuleSpan> rules) const
{
    const int k = m_ratio;
    const int w = m_charWidth * k;
    const int h = m_lineHeight * k;
    const bool marking = !page.marks.empty() && (m_bMarkedMade || m_bAccentMade);
    const int columns = page.text ? VisibleColumns(page) : 0;
    const int rows = page.text ? VisibleRows(page) : 0;
    const int reachUp = m_top, reachDown = m_cellH - m_top - h;
    const int reachLeft = m_left, reachRight = m_cellW - m_left - w;
    const int r0 = std::max(0, (area.top() - origin.y() - reachDown) / h - 1);
    const int r1 = std::min(rows - 1, (area.bottom() - origin.y() + reachUp) / h + 1);
    const int c0 = std::max(0, (area.left() - origin.x() - reachRight) / w - 1);
    const int c1 = std::min(columns - 1, (area.right() - origin.x() + reachLeft) / w + 1);
    for (int r = r0; r <= r1; ++r) {
        const unsigned char* line = page.text + qsizetype(r) * page.lineLength;
        const std::span<const GlyphMark> marks = marking ? RowMarks(page.marks, r) : std::span<const GlyphMark>();
        for (int c = c0; c <= c1; ++c) {
            const unsigned char ch = line[c];
            const GlyphMark* mark = marks.empty() ? nullptr : MarkAt(marks, c);
            const CellSet& set = mark ? MarkCells(*mark) : m_plain;
            if (set.overhangStart[ch] != set.overhangStart[size_t(ch) + 1])
                BlendOverhang(set, base, stride, QPoint(origin.x() + c * w, origin.y() + r * h), ch, area, rules);
        }
    }
}

bool GlyphCells::Compose(QPainter& painter, const GlyphPage& page)
{
    g_lastComposedInPlace = false;
    const qreal scale = painter.device()->devicePixelRatio();
    const int k = int(std::lround(scale));
    if (k < 1 || std::abs(scale - k) > 1e-9 || !Prepare(page, k))
        return false;

    // Fastest: the back buffer the painter draws into is an image, and the page is a whole
    // number of device pixels from its corner; then the cells go straight into it, within the
    // region this paint may touch (outside it the buffer holds what the screen shows).
    QPaintEngine* engine = painter.paintEngine();
    const QTransform t = painter.deviceTransform();
    const bool aligned = t.type() <= QTransform::TxScale && std::abs(t.m11() - k) < 1e-9 &&
                         std::abs(t.m22() - k) < 1e-9 && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
    if (engine && engine->type() == QPaintEngine::Raster && aligned && !painter.hasClipping()) {
        QPaintDevice* device = engine->paintDevice();
        if (device && device->devType() == QInternal::Image) {
            QImage& image = *static_cast<QImage*>(device);
            const QPoint origin(int(t.dx()), int(t.dy()));
            const QRect client(origin + page.client.topLeft() * k, page.client.size() * k);
            if (WritableFormat(image.format()) && image.rect().contains(client)) {
                QRegion region = engine->systemClip();
                region = region.isEmpty() ? QRegion(client) : region & client;
                for (const QRect& r : region)
                    ComposeInto(image, origin, r, page);
                FillBlendedRules(painter, page);
                g_lastComposedInPlace = true;
                return true;
            }
        }
    }

    // Otherwise one image of our own, kept from paint to paint, and one copy of it.
    const QSize size = page.client.size() * k;
    if (m_own.size() != size)
        m_own = QImage(size, QImage::Format_RGB32);
    m_own.setDevicePixelRatio(1);
    ComposeInto(m_own, -page.client.topLeft() * k, m_own.rect(), page);
    m_own.setDevicePixelRatio(k);
    painter.drawImage(page.client.topLeft(), m_own);
    FillBlendedRules(painter, page);
    return true;
}
