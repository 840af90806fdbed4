// Pages composed from the glyph cells against the same pages drawn by Qt's glyph runs: the
// picture must not change. Where the ink of two neighbouring glyphs overlaps the cells combine
// it by arithmetic of their own, so there, and only there, a few levels of difference may show.

#include "AppFixture.h"

#include "res/Resource.h"
#include "view/GlyphCells.h"
#include "view/TolvaneView.h"
#include "view/PageLayout.h"
#include "view/ViewProbes.h"

#include "platform/Font.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <span>
#include <tuple>
#include <vector>

namespace {

constexpr int kFewLevels = 3;

// Every byte value at least once, in an order that puts all kinds of neighbours side by side.
std::vector<unsigned char> Bytes(int n)
{
    std::vector<unsigned char> bytes(size_t(std::max(n, 256)));
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = static_cast<unsigned char>(i);
    std::uint32_t x = 12345;
    for (size_t i = 256; i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<unsigned char>(x >> 23);
    }
    return bytes;
}

// What each glyph drawn alone by Qt puts on the paper, apart from the cells: every device pixel
// it inks, relative to its cell's top left, with the pixel's value.
struct Ink {
    QPoint at;
    QRgb value;
};
std::vector<std::vector<Ink>> LoneInk(const GlyphCells& cells, const GlyphPage& page, int ratio)
{
    const int w = page.charWidth, h = page.lineHeight, margin = std::max(w, h);
    const QColor paper = page.paper;
    std::vector<std::vector<Ink>> ink(256);
    QImage alone((w + 2 * margin) * ratio, (h + 2 * margin) * ratio, QImage::Format_RGB32);
    alone.setDevicePixelRatio(ratio);
    for (int ch = 0; ch < 256; ++ch) {
        alone.fill(paper);
        {
            QPainter p(&alone);
            p.setPen(Qt::black);
            cells.DrawGlyph(p, QPointF(margin, margin), static_cast<unsigned char>(ch));
        }
        for (int y = 0; y < alone.height(); ++y) {
            for (int x = 0; x < alone.width(); ++x) {
                if ((alone.pixel(x, y) & 0xFFFFFF) != (paper.rgb() & 0xFFFFFF))
                    ink[size_t(ch)].push_back({QPoint(x, y) - QPoint(margin, margin) * ratio, alone.pixel(x, y)});
            }
        }
    }
    return ink;
}

// The page's cells that reach into its client area, reckoned here on their own: a column is
// drawn when its cell's left edge lies inside the client's width and it holds a character, not
// the line's terminator; a line when its top lies inside the client's height and the page has
// it.
QSize VisibleCells(const GlyphPage& page)
{
    int columns = 0;
    while (columns < page.lineLength - 1 && columns * page.charWidth < page.client.width())
        ++columns;
    int rows = 0;
    while (rows < page.rows && rows * page.lineHeight < page.client.height())
        ++rows;
    return {columns, rows};
}

// For each device pixel of the page: how many glyphs ink it, and what the last of them alone
// leaves there.
struct InkMap {
    std::vector<int> counts;
    std::vector<QRgb> values;
};
InkMap MapInk(const GlyphCells& cells, const GlyphPage& page, int ratio)
{
    const std::vector<std::vector<Ink>> ink = LoneInk(cells, page, ratio);
    const int w = page.charWidth, h = page.lineHeight;
    const QSize size = page.client.size() * ratio;
    InkMap map;
    map.counts.assign(size_t(size.width() * size.height()), 0);
    map.values.assign(map.counts.size(), 0);
    const QSize visible = VisibleCells(page);
    for (int r = 0; r < visible.height(); ++r) {
        for (int c = 0; c < visible.width(); ++c) {
            const unsigned char ch = page.text[r * page.lineLength + c];
            for (const Ink& i : ink[ch]) {
                const QPoint d = i.at + QPoint(c * w, r * h) * ratio;
                if (!QRect(QPoint(), size).contains(d))
                    continue;
                const size_t at = size_t(d.y() * size.width() + d.x());
                ++map.counts[at];
                map.values[at] = i.value;
            }
        }
    }
    return map;
}

// How many glyphs put ink on each device pixel of the page.
std::vector<int> InkCounts(const GlyphCells& cells, const GlyphPage& page, int ratio)
{
    return MapInk(cells, page, ratio).counts;
}

struct Difference {
    int outsideOverlap = 0;  // pixels that differ where at most one glyph has ink
    int inOverlap = 0;       // pixels that differ where two or more have
    int worstInOverlap = 0;  // the largest channel difference there
    int overlaps = 0;        // pixels where two or more glyphs have ink
    QPoint first{-1, -1};    // the first pixel that differs outside an overlap
};

Difference Compare(const QImage& a, const QImage& b, const std::vector<int>& counts)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool overlap = counts[size_t(y * a.width() + x)] >= 2;
            d.overlaps += overlap;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if ((p & 0xFFFFFF) == (q & 0xFFFFFF))
                continue;
            if (!overlap) {
                if (d.outsideOverlap++ == 0)
                    d.first = QPoint(x, y);
                continue;
            }
            ++d.inOverlap;
            const int worst = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            d.worstInOverlap = std::max(d.worstInOverlap, worst);
        }
    }
    return d;
}

// One page of the view's text for a client area, laid out as the view lays it out, and then
// painted in a window cut through the last column and the last line.
struct PageOnFont {
    PageOnFont(int lineHeight, int radix, int codePage, QSize client, bool cut)
    {
        font.CreateFont(lineHeight, QStringLiteral("Courier New Cyr"));
        cells.SetFont(font.GetFont());
        const int w = font.GetAveCharWidth();
        const PageGeometry g = ComputeLayout(client.width(), client.height(), w, lineHeight, DigitsForRadix(radix));
        data = Bytes(g.pageBytes);
        text.assign(size_t(g.lineLength) * size_t(g.rows), 0);
        unsigned char table[256];
        BuildCharTable(table, codePage);
        FormatPage(text.data(), data.data(), 0, FileOffset(data.size()), g, radix, table);
        QRect area(QPoint(), client);
        if (cut)
            area = QRect(0, 0, (g.lineLength - 1) * w - w / 2, g.rows * lineHeight - lineHeight / 2);
        // The view's separator, a rule on the last pixel column the window shows and one beyond
        // it, one through the text on the edge of its cells, where ink reaches over, one that
        // lets the text through, and one such covered by an opaque one.
        const int x0 = w * (g.lineLength - g.bytesPerLine - 3);
        rules = {GlyphRule{x0, QColor(0xC0, 0xC0, 0xC0)},       GlyphRule{x0 + 1, QColor(Qt::white)},
                 GlyphRule{x0 + 5, QColor(Qt::black)},          GlyphRule{area.right(), QColor(Qt::blue)},
                 GlyphRule{area.right() + 1, QColor(Qt::magenta)}, GlyphRule{(g.lineLength - 4) * w, QColor(Qt::darkRed)},
                 GlyphRule{3 * w + 1, QColor(0, 128, 0, 100)}, GlyphRule{7 * w + 2, QColor(128, 0, 0, 100)},
                 GlyphRule{7 * w + 2, QColor(Qt::darkGreen)}};
        page = GlyphPage{reinterpret_cast<const unsigned char*>(text.data()), g.rows, g.lineLength, w, lineHeight,
                         area, QColor(Qt::white), rules};
    }

    QImage Paint(int ratio, bool glyphRuns)
    {
        QImage image(page.client.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::red);  // whatever the paint leaves undrawn shows
        QPainter p(&image);
        if (glyphRuns)
            cells.DrawGlyphRuns(p, page);
        else
            EXPECT_TRUE(cells.Compose(p, page));
        return image;
    }

    CFont font;
    GlyphCells cells;
    std::vector<unsigned char> data;
    std::vector<char> text;
    std::array<GlyphRule, 9> rules;
    GlyphPage page;
};

}  // namespace

using PictureCase = std::tuple<int /*lineHeight*/, int /*radix*/, int /*codePage*/, int /*ratio*/>;

class GlyphCellsPicture : public testing::TestWithParam<PictureCase>
{
};

TEST_P(GlyphCellsPicture, ComposedPageMatchesGlyphRuns)
{
    const auto [lineHeight, radix, codePage, ratio] = GetParam();
    PageOnFont f(lineHeight, radix, codePage, QSize(900, 640), true);
    ASSERT_TRUE(f.cells.IsValid());
    const QImage composed = f.Paint(ratio, false);
    EXPECT_TRUE(ViewProbes::LastComposedInPlace()) << "an image of the right format is composed into directly";
    const QImage drawn = f.Paint(ratio, true);
    const Difference d = Compare(composed, drawn, InkCounts(f.cells, f.page, ratio));
    EXPECT_EQ(d.outsideOverlap, 0) << "first at " << d.first.x() << ", " << d.first.y();
    EXPECT_LE(d.worstInOverlap, kFewLevels) << d.inOverlap << " of " << d.overlaps << " overlap pixels differ";
}

std::string PictureCaseName(const testing::TestParamInfo<PictureCase>& info)
{
    const int h = std::get<0>(info.param), radix = std::get<1>(info.param);
    const int codePage = std::get<2>(info.param), ratio = std::get<3>(info.param);
    return "lh" + std::to_string(h) + (radix == 0 ? "_BIN" : "_HEX") + (codePage == 0 ? "_DOS" : "_WIN") + "_x" +
           std::to_string(ratio);
}

INSTANTIATE_TEST_SUITE_P(FontsRadixesCodePagesScales, GlyphCellsPicture,
                         testing::Combine(testing::Values(12, 16, 32), testing::Values(0, 3), testing::Values(0, 1),
                                          testing::Values(1, 2)),
                         PictureCaseName);

TEST(GlyphCells, CellsAreMadeOncePerFontPaperAndScale)
{
    PageOnFont f(16, 3, 1, QSize(640, 320), false);
    const int before = ViewProbes::CellBuilds();
    auto made = [&] { return ViewProbes::CellBuilds() - before; };
    f.Paint(1, false);
    f.Paint(1, false);
    EXPECT_EQ(made(), 1) << "a second paint reuses the cells";
    const QImage twice = f.Paint(2, false);
    EXPECT_EQ(made(), 2) << "a new scale needs cells of its own";
    const QImage once = f.Paint(1, false);
    EXPECT_EQ(made(), 3);
    EXPECT_EQ(once, f.Paint(1, true).convertToFormat(QImage::Format_RGB32)) << "cells of the scale in force";

    f.page.paper = QColor(0xF0, 0xE8, 0xD0);
    const QImage tinted = f.Paint(1, false);
    EXPECT_EQ(made(), 4) << "the cells are drawn on the paper they stand on";
    EXPECT_EQ(tinted.pixel(f.page.client.width() - 2, 0), f.page.paper.rgb());  // a rule on the last column
    const Difference d = Compare(tinted, f.Paint(1, true), InkCounts(f.cells, f.page, 1));
    EXPECT_EQ(d.outsideOverlap, 0);
    EXPECT_LE(d.worstInOverlap, kFewLevels);

    f.font.CreateFont(12, QStringLiteral("Courier New Cyr"));
    f.cells.SetFont(f.font.GetFont());
    f.Paint(1, false);
    EXPECT_EQ(made(), 5) << "a new font";
}

TEST(GlyphCells, APaintRegionGetsItsPixelsAndNoOthers)
{
    // A region that starts and ends inside cells and lines, as an exposed strip of the window may.
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        PageOnFont f(16, 3, 1, QSize(640, 320), false);
        f.page.rules = std::span(f.rules).first(6);  // a translucent rule is the painter's to blend
        const QImage whole = f.Paint(ratio, false);
        QImage part(whole.size(), QImage::Format_RGB32);
        part.fill(Qt::red);
        const QRect clip(13, 7, 301, 95);
        ASSERT_TRUE(f.cells.Prepare(f.page, ratio));
        f.cells.ComposeInto(part, QPoint(0, 0), clip, f.page);
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb want = clip.contains(x, y) ? whole.pixel(x, y) : qRgb(255, 0, 0);
                ASSERT_EQ(part.pixel(x, y), want) << "x " << x << ", y " << y;
            }
        }
    }
}

TEST(GlyphCells, ADeviceThatIsNoImageGetsTheSamePageInOneCopy)
{
    PageOnFont f(16, 3, 1, QSize(640, 320), true);
    const QImage direct = f.Paint(1, false);
    QPicture picture;
    {
        QPainter p(&picture);
        ASSERT_TRUE(f.cells.Compose(p, f.page));
        EXPECT_FALSE(ViewProbes::LastComposedInPlace());
    }
    QImage replayed(direct.size(), QImage::Format_RGB32);
    replayed.fill(Qt::red);
    {
        QPainter p(&replayed);
        p.drawPicture(0, 0, picture);
    }
    EXPECT_EQ(replayed, direct);
}

TEST(GlyphCells, AScaleOfNoWholePixelsIsLeftToGlyphRuns)
{
    // A cell of 8 x 16 would stand at 12 x 24 device pixels but its neighbour at a fraction.
    PageOnFont f(16, 3, 1, QSize(320, 160), false);
    QImage image(QSize(480, 240), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.5);
    QPainter p(&image);
    const int before = ViewProbes::CellBuilds();
    EXPECT_FALSE(f.cells.Compose(p, f.page));
    EXPECT_EQ(ViewProbes::CellBuilds(), before);
}

// Which columns and lines the page shows, against an oracle that reckons them on its own: every
// pixel that one glyph alone inks holds that glyph's pixel, and every pixel no glyph inks is
// paper, in the composed page and in its glyph-run picture alike. The windows cut through the
// last column and line, by half a cell and by one pixel, or reach past the text, where neither
// the lines' terminators nor lines the page does not have may show.
TEST(GlyphCells, ThePageShowsEveryCellThatReachesTheWindowAndNoOther)
{
    // The page is laid out for 900 x 650: 112 characters and 40 lines, 896 x 640 pixels.
    struct Case {
        const char* what;
        std::function<QSize(int charWidth, int lineHeight)> area;
    };
    const Case cases[] = {
        {"half a column and half a line cut off", [](int w, int h) { return QSize(111 * w + w / 2, 39 * h + h / 2); }},
        {"one pixel of the last column and line", [](int w, int h) { return QSize(111 * w + 1, 39 * h + 1); }},
        {"past the text on both sides", [](int, int) { return QSize(900, 650); }},
    };
    for (const int ratio : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << ", scale " << ratio);
            PageOnFont f(16, 3, 1, QSize(900, 650), false);
            ASSERT_EQ(f.page.lineLength - 1, 112);
            ASSERT_EQ(f.page.rows, 40);
            f.page.client = QRect(QPoint(), c.area(f.page.charWidth, f.page.lineHeight));
            f.page.rules = {};
            const InkMap ink = MapInk(f.cells, f.page, ratio);
            for (const bool glyphRuns : {false, true}) {
                SCOPED_TRACE(glyphRuns ? "glyph runs" : "composed");
                const QImage image = f.Paint(ratio, glyphRuns);
                ASSERT_EQ(image.size(), f.page.client.size() * ratio);
                int wrong = 0;
                QPoint first(-1, -1);
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const size_t at = size_t(y * image.width() + x);
                        const int n = ink.counts[at];
                        if (n >= 2)
                            continue;  // glyphs overlap: the picture test measures these
                        const QRgb want = n == 1 ? ink.values[at] : f.page.paper.rgb();
                        if ((image.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF) && wrong++ == 0)
                            first = QPoint(x, y);
                    }
                }
                EXPECT_EQ(wrong, 0) << "first at " << first.x() << ", " << first.y();
            }
        }
    }
}

// The real window, at the scale of the test run: its paint composes the page into Qt's own back
// buffer, and the picture is the one the glyph runs give.
class HighDpiGlyphCellsTest : public AppFixture
{
protected:
    QImage Grab()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    GlyphPage Page() const
    {
        const CTolvaneView* v = view();
        return {reinterpret_cast<const unsigned char*>(v->Page().Text()),
                v->Page().Rows(),
                v->Page().LineLength(),
                v->Page().CharWidth(),
                v->Page().LineHeight(),
                v->GetClientRect(),
                v->palette().color(QPalette::Base)};
    }

    void TearDown() override
    {
        ViewProbes::SetDrawGlyphRuns(false);
        AppFixture::TearDown();
    }

    void ExpectSamePicture()
    {
        ViewProbes::SetDrawGlyphRuns(false);
        const QImage composed = Grab();
        EXPECT_TRUE(ViewProbes::LastComposedInPlace());
        ViewProbes::SetDrawGlyphRuns(true);
        const QImage drawn = Grab();
        ViewProbes::SetDrawGlyphRuns(false);
        const int ratio = int(view()->devicePixelRatio());
        ASSERT_EQ(composed.size(), view()->GetClientRect().size() * ratio);
        // The glyphs alone, in the view's font.
        GlyphCells glyphs;
        glyphs.SetFont(view()->Font().GetFont());
        const Difference d = Compare(composed, drawn, InkCounts(glyphs, Page(), ratio));
        EXPECT_EQ(d.outsideOverlap, 0) << "first at " << d.first.x() << ", " << d.first.y();
        EXPECT_LE(d.worstInOverlap, kFewLevels);
    }
};

TEST_F(HighDpiGlyphCellsTest, TheWindowShowsThePageItsGlyphRunsWouldDraw)
{
    const int before = ViewProbes::CellBuilds();
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("data.bin"), Counting(4096))}));
    view()->HideCaret();
    ExpectSamePicture();
    const int builds = ViewProbes::CellBuilds();
    EXPECT_EQ(builds - before, 1);

    // Neither the code page nor the radix touches the glyphs; a font size does.
    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_DOS));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    ExpectSamePicture();
    EXPECT_EQ(ViewProbes::CellBuilds(), builds);

    view()->SetViewFont(24);
    view()->RecalcLayout(view()->GetClientRect().width(), view()->GetClientRect().height());
    view()->BuildPageText();
    ExpectSamePicture();
    EXPECT_EQ(ViewProbes::CellBuilds(), builds + 1);
}
