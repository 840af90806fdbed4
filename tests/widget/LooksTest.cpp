// How the shell and the chart look, pixel by pixel: the toolbar's images on the bar's own
// colour, a mark beside the chosen radix and code page only, and the chart's cells drawn with
// the glyphs the view draws, none cut off by its cell.

#include "ShellProbe.h"
#include "ViewFixture.h"

#include "dialogs/SymbolDlg.h"
#include "res/Resource.h"

#include "platform/Resources.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGlyphRun>
#include <QListWidget>
#include <QPainter>
#include <QRawFont>
#include <QStringDecoder>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace {

QImage Rgb32(const QImage& img)
{
    return img.convertToFormat(QImage::Format_RGB32);
}

// The dark part of an image on a white ground: each pixel's darkness, cut to the smallest
// rectangle that holds all of it; a null image when there is none.
QImage Ink(const QImage& cell)
{
    QRect box;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (qGray(cell.pixel(x, y)) < 250)
                box |= QRect(x, y, 1, 1);
        }
    }
    if (box.isEmpty())
        return {};
    QImage ink(box.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const int g = qGray(cell.pixel(box.x() + x, box.y() + y));
            ink.setPixel(x, y, qRgb(g, g, g));
        }
    }
    return ink;
}

// The darkness of an image on a white ground, in pixels' worth.
double Darkness(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            sum += (255 - qGray(img.pixel(x, y))) / 255.0;
    }
    return sum;
}

QChar Cp1251(unsigned char code)
{
    const char c = char(code);
    const QString s = QStringDecoder("windows-1251").decode(QByteArrayView(&c, 1));
    return s.at(0);
}

// One character in `font`, drawn alone on a white ground big enough for any glyph: nothing cut.
// `size` is the glyph's ink as the font gives it.
QImage Unclipped(const QFont& font, unsigned char code, QSizeF* size)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QChar ch = Cp1251(code);
    quint32 glyph = 0;
    int count = 1;
    raw.glyphIndexesForChars(&ch, 1, &glyph, &count);
    *size = raw.boundingRect(glyph).size();
    QImage img(96, 96, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(32, 32 + raw.ascent())});
    p.drawGlyphRun(QPointF(0, 0), run);
    return img;
}

// Whether any pixel on the image's outermost rows and columns is dark.
bool InkOnTheEdge(const QImage& img)
{
    for (int x = 0; x < img.width(); ++x) {
        if (qGray(img.pixel(x, 0)) < 250 || qGray(img.pixel(x, img.height() - 1)) < 250)
            return true;
    }
    for (int y = 0; y < img.height(); ++y) {
        if (qGray(img.pixel(0, y)) < 250 || qGray(img.pixel(img.width() - 1, y)) < 250)
            return true;
    }
    return false;
}

}  // namespace

class LooksTest : public ViewFixture
{
protected:
    // Runs the command with `look` acting on the dialog it opens, which is then cancelled.
    void WithDialog(UINT id, const std::function<void(CDialog&)>& look)
    {
        int opened = 0;
        AfxSetDialogHook([&](CDialog& d) {
            ++opened;
            look(d);
            if (!d.IsEnded())
                d.ClickButton(IDCANCEL);
        });
        frame()->ExecuteCommand(id);
        AfxSetDialogHook(nullptr);
        ASSERT_EQ(opened, 1);
    }

    static QListWidget* Chart(CDialog& d) { return d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST); }
    static QImage ChartCell(QListWidget* list, unsigned char code)
    {
        const QRect cell = list->visualItemRect(list->item(CSymbolDlg::ItemOfByte(code)));
        return Rgb32(list->viewport()->grab(cell).toImage());
    }

    static void Idle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// The chart shows what the character column shows: the same glyph, pixel for pixel, for the
// control characters too, which a text layout would drop or turn into an ellipsis.
TEST_F(LooksTest, TheChartDrawsEachByteWithTheViewsGlyph)
{
    static constexpr unsigned char kCodes[] = {0x0A, 0x0C, 0x0D, 0x09, 0xC9, 0x5F, 0x79};
    // Each between spaces: a glyph may reach into the next column, as Liberation Mono's 8.4-pixel
    // advances do in 8-pixel columns.
    QByteArray bytes;
    for (unsigned char code : kCodes)
        bytes += QByteArray(1, char(code)) + ' ';
    bytes += "  ";
    StartOn(bytes);
    PutAt(0, int(bytes.size()) - 1);  // the caret inverts its cell: one away from the last code
    Key(Qt::Key_Tab);
    ASSERT_EQ(view()->Page().Pane(), 1);
    Settle();
    const QImage page = Rgb32(view()->viewport()->grab().toImage());
    const int column = view()->Page().LineLength() - view()->Page().BytesPerLine() - 1;

    WithDialog(ID_CHANGE_VALUE, [&](CDialog& d) {
        QListWidget* list = Chart(d);
        ASSERT_EQ(list->font().family(), view()->Font().GetFont().family());
        ASSERT_EQ(list->font().pixelSize(), view()->Font().GetFont().pixelSize());
        for (size_t i = 0; i < sizeof kCodes; ++i) {
            SCOPED_TRACE(int(kCodes[i]));
            const QImage inView = Ink(page.copy((column + 2 * int(i)) * 8 - 4, 0, 16, 16));
            const QImage inChart = Ink(ChartCell(list, kCodes[i]));
            EXPECT_EQ(inChart.isNull(), inView.isNull()) << "ink in one and not in the other";
            EXPECT_EQ(inChart, inView);
        }
    });
}

// Every font the chart offers: each cell holds all of its glyph's ink, none cut off at the
// cell's edge (DejaVu Serif's underscore lies below its descent).
TEST_F(LooksTest, NoGlyphIsCutOffByItsCellInAnyFont)
{
    StartOn(QByteArray(1, ' '));
    Key(Qt::Key_Tab);
    WithDialog(ID_CHANGE_VALUE, [&](CDialog& d) {
        auto* combo = d.GetDlgItemAs<QComboBox>(IDC_SYMBOL_FONT);
        QListWidget* list = Chart(d);
        ASSERT_GT(combo->count(), 1);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int f = 0; f < combo->count(); ++f) {
            if (f > 0)
                QTest::keyClick(combo, Qt::Key_Down);
            ASSERT_EQ(combo->currentIndex(), f);
            const QFont font = list->font();
            SCOPED_TRACE(font.family().toStdString());
            ASSERT_EQ(font.family(), combo->currentText());
            const QImage chart = Rgb32(list->viewport()->grab().toImage());
            int cut = 0;
            for (int b = 0; b < 256; ++b) {
                if (b == 0x20)
                    continue;  // the selected cell
                const QRect cell = list->visualItemRect(list->item(CSymbolDlg::ItemOfByte(b)));
                QSizeF size;
                const double whole = Darkness(Unclipped(font, view()->Page().CharTable()[b], &size));
                const QImage shown = chart.copy(cell);
                // A glyph that fits is shown whole; one larger than its cell is shown smaller,
                // clear of the cell's edges, where a cut would leave its ink.
                const bool fits = size.width() + 1 <= cell.width() && size.height() + 1 <= cell.height();
                const bool lost = fits ? Darkness(shown) < whole * 0.97 - 0.5
                                       : InkOnTheEdge(shown) || (whole > 0 && Darkness(shown) < 0.5);
                if (lost) {
                    ++cut;
                    ADD_FAILURE() << "byte " << b << ": " << Darkness(shown) << " of " << whole << " shown, "
                                  << size.width() << " x " << size.height() << " pixels";
                }
            }
            EXPECT_EQ(cut, 0);
            ASSERT_GT(Darkness(chart.copy(list->visualItemRect(list->item(CSymbolDlg::ItemOfByte(0x5F))))), 1.0)
                << "the underscore is drawn";
        }
    });
}

// The toolbar's images stand on the bar's own colour: the bitmap's light grey, its button face,
// never shows as a grey square behind an image.
TEST_F(LooksTest, ToolbarImagesStandOnTheBarsOwnColour)
{
    ASSERT_TRUE(Start());
    Idle();
    QToolBar* bar = frame()->m_wndToolBar.GetToolBar();
    ASSERT_NE(bar, nullptr);
    const QImage shot = Rgb32(bar->grab().toImage());
    ASSERT_EQ(shot.size(), bar->size());
    // Past the last button the bar shows nothing but itself.
    const int plainX = shot.width() - 3;
    for (UINT id : {ID_FILE_OPEN, ID_APP_ABOUT, ID_VIEW_BIN}) {
        SCOPED_TRACE(id);
        QAction* action = frame()->GetCommandAction(id);
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        ASSERT_LT(button->geometry().right(), plainX);
        const QImage icon =
            action->icon().pixmap(bar->iconSize(), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // Where the button shows the image's drawn pixels, the rest of the image must show the bar.
        const QRect area = button->geometry();
        QPoint at(-1, -1);
        for (int oy = area.top(); oy + icon.height() <= area.bottom() + 1 && at.x() < 0; ++oy) {
            for (int ox = area.left(); ox + icon.width() <= area.right() + 1 && at.x() < 0; ++ox) {
                bool same = true;
                for (int y = 0; y < icon.height() && same; ++y) {
                    for (int x = 0; x < icon.width() && same; ++x) {
                        if (qAlpha(icon.pixel(x, y)) == 255)
                            same = (shot.pixel(ox + x, oy + y) & 0xFFFFFF) == (icon.pixel(x, y) & 0xFFFFFF);
                    }
                }
                if (same)
                    at = QPoint(ox, oy);
            }
        }
        ASSERT_GE(at.x(), 0) << "the image's drawn pixels are not on the button";
        int face = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb shown = shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF;
                ASSERT_NE(shown, 0xC0C0C0u) << "the button-face grey at " << x << "," << y;
                if (qAlpha(icon.pixel(x, y)) == 255)
                    continue;
                ++face;
                ASSERT_EQ(shown, shot.pixel(plainX, at.y() + y) & 0xFFFFFF) << "at " << x << "," << y;
            }
        }
        EXPECT_GT(face, 100) << "most of an image is its background";
    }
}

// The radix and code-page items are choices of one: a mark beside the chosen item, and beside
// the others nothing at all (no empty box, which would read as an option of its own).
TEST_F(LooksTest, OnlyTheChosenRadixAndCodePageShowAMark)
{
    ASSERT_TRUE(Start());
    frame()->ExecuteCommand(ID_VIEW_OCT);
    QMenu* viewMenu = DropDown(frame(), 2);
    ASSERT_TRUE(viewMenu && viewMenu->isVisible());
    QMenu* codePage = Submenu(viewMenu, QStringLiteral("Кодировка"));
    viewMenu->setActiveAction(codePage->menuAction());
    if (!codePage->isVisible())
        codePage->popup(viewMenu->geometry().topRight());
    ASSERT_TRUE(codePage->isVisible());
    codePage->setActiveAction(nullptr);
    viewMenu->setActiveAction(nullptr);
    QApplication::processEvents();

    struct Row {
        QMenu* menu;
        UINT id;
        bool chosen;
    };
    const Row rows[] = {
        {viewMenu, ID_VIEW_BIN, false}, {viewMenu, ID_VIEW_OCT, true},          {viewMenu, ID_VIEW_DEC, false},
        {viewMenu, ID_VIEW_HEX, false}, {codePage, ID_CHARSET_DOS, false}, {codePage, ID_CHARSET_WINDOWS, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        QAction* action = frame()->GetCommandAction(row.id);
        ASSERT_EQ(action->isChecked(), row.chosen);
        const QImage shot = Rgb32(row.menu->grab().toImage());
        const QRect item = row.menu->actionGeometry(action);
        // The mark's column, at the item's left end, about as wide as the item is high; the
        // text begins after it.
        const int markRight = item.left() + item.height();
        const QRgb ground = shot.pixel(item.right() - 2, item.center().y());
        int marked = 0;
        for (int y = item.top() + 1; y < item.bottom(); ++y) {
            for (int x = item.left() + 2; x < markRight; ++x)
                marked += shot.pixel(x, y) != ground;
        }
        if (row.chosen) {
            EXPECT_GT(marked, 10) << "the chosen item shows its mark";
        } else {
            EXPECT_EQ(marked, 0) << "an item not chosen shows nothing beside it";
        }
    }
    CloseMenus();
}
