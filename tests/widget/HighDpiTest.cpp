// On a scaled screen (QT_SCALE_FACTOR, here from TOLVANE_TEST_SCALE) everything is drawn with more
// device pixels, while the program's own arithmetic stays in logical pixels. ctest runs these tests
// at scale 1 with the others and once more at scale 2.

#include "AppFixture.h"

#include "res/Resource.h"
#include "view/ViewProbes.h"

#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

namespace {

// The scale the test run was started with; Qt must report the same.
qreal RequestedScale()
{
    bool ok = false;
    const qreal scale = qEnvironmentVariable("TOLVANE_TEST_SCALE").toDouble(&ok);
    return ok ? scale : 1.0;
}

bool IsInk(QRgb c)
{
    return qGray(c) < 128;
}

// The bounding box of dark pixels in r of the image, in device pixels.
QRect InkBounds(const QImage& image, const QRect& r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (IsInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Lets the event loop block once, which is when the frame brings its toolbar up to date.
void RunUntilIdle()
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

class HighDpiTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        scale = RequestedScale();
        ASSERT_TRUE(Start({MakeFile(QStringLiteral("data.bin"), Counting(4096))}));
    }

    qreal scale = 1.0;
};

TEST_F(HighDpiTest, TheWholeWindowHasTheScaleOfTheRun)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
    EXPECT_DOUBLE_EQ(frame()->devicePixelRatioF(), scale);
    // The frame keeps its 640 x 480 in logical pixels, so it covers scale times as many device pixels.
    EXPECT_EQ(frame()->size(), QSize(640, 480));
    const QPixmap shot = frame()->grab();
    EXPECT_EQ(shot.size(), QSize(640, 480) * scale);
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), scale);
    // The 1024 x 768 device screen is smaller in logical pixels, and the frame is centred on that.
    const QSize logicalScreen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(logicalScreen, QSize(1024, 768) / scale);
    EXPECT_EQ(frame()->pos(), CMainFrame::CentredPosition(logicalScreen.width(), logicalScreen.height()));
}

TEST_F(HighDpiTest, TheLayoutIsReckonedInLogicalPixels)
{
    // Liberation Mono at a 16-pixel cell is 8 pixels wide whatever the density of the screen.
    EXPECT_EQ(view()->Page().CharWidth(), 8);
    EXPECT_EQ(view()->Page().LineHeight(), 16);
    const QRect client = view()->GetClientRect();
    EXPECT_EQ(client.size(), view()->viewport()->size());
    const PageGeometry g = ComputeLayout(client.width(), client.height(), 8, 16, view()->Page().Digits());
    EXPECT_EQ(view()->Page().BytesPerLine(), g.bytesPerLine);
    EXPECT_EQ(view()->Page().Rows(), g.rows);
    EXPECT_EQ(view()->Page().PageBytes(), g.pageBytes);

    // A wider window gives more bytes per line by the same arithmetic.
    frame()->resize(900, 600);
    QCoreApplication::processEvents();
    const QRect wider = view()->GetClientRect();
    ASSERT_GT(wider.width(), client.width());
    const PageGeometry w = ComputeLayout(wider.width(), wider.height(), 8, 16, view()->Page().Digits());
    EXPECT_EQ(view()->Page().BytesPerLine(), w.bytesPerLine);
    EXPECT_GT(view()->Page().BytesPerLine(), g.bytesPerLine);
}

TEST_F(HighDpiTest, ClicksAndTheCaretUseTheSameLogicalColumns)
{
    const int B = view()->Page().BytesPerLine();
    ASSERT_GE(B, 8);
    // The middle of the third line's sixth byte: ten columns of address, then three per byte.
    const int w = view()->Page().CharWidth();
    const int h = view()->Page().LineHeight();
    const QPoint byte5(w * (10 + 5 * 3) + w, h * 2 + h / 2);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, byte5);
    EXPECT_EQ(view()->Page().Caret(), 2 * B + 5);
    EXPECT_EQ(view()->Page().Pane(), 0);
    EXPECT_EQ(view()->GetCaretRect(), QRect(w * (10 + 5 * 3), h * 2, 2 * w, h));
    EXPECT_EQ(pane(6).toInt(), 2 * B + 5);  // the offset in decimal, as the status bar reads it
}

TEST_F(HighDpiTest, ThePageIsDrawnAtTheDensityOfTheScreen)
{
    QWidget* port = view()->viewport();
    const QImage page = port->grab().toImage();
    EXPECT_DOUBLE_EQ(page.devicePixelRatio(), scale);
    ASSERT_EQ(page.size(), port->size() * scale);

    // The address "00000000:" of the first line: its glyphs are as many device pixels high as the
    // font's logical ink, times the scale, give or take the hinting of one pixel each way.
    const QFontMetrics fm(view()->Font().GetFont());
    const int logicalInk = fm.tightBoundingRect(QStringLiteral("0")).height();
    const int w = view()->Page().CharWidth();
    const int h = view()->Page().LineHeight();
    const QRect address = QRect(0, 0, 8 * w, h).adjusted(0, 0, -1, -1);
    const QRect devAddress(address.topLeft() * scale, address.size() * scale);
    const QRect ink = InkBounds(page, devAddress);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.height(), logicalInk * scale, scale + 1);
    EXPECT_GT(ink.width(), (8 * w - w) * scale);

    // A page drawn at one pixel per logical pixel and enlarged would be made of whole scale x scale
    // blocks; glyphs rasterised at the device density have edges inside those blocks.
    if (scale >= 2) {
        const int s = int(scale);
        bool finerThanBlocks = false;
        for (int y = ink.top() - ink.top() % s; y + s <= ink.bottom() + 1 && !finerThanBlocks; y += s) {
            for (int x = ink.left() - ink.left() % s; x + s <= ink.right() + 1 && !finerThanBlocks; x += s) {
                const QRgb corner = page.pixel(x, y);
                for (int dy = 0; dy < s && !finerThanBlocks; ++dy)
                    for (int dx = 0; dx < s && !finerThanBlocks; ++dx)
                        finerThanBlocks = page.pixel(x + dx, y + dy) != corner;
            }
        }
        EXPECT_TRUE(finerThanBlocks) << "the page was drawn at low density and enlarged";
    }
}

// A UTF-8 page at the screen's density: its dimmed dots and a glyph scaled into its cell come
// from the cells exactly as Qt's own glyph runs draw them.
TEST_F(HighDpiTest, AUtf8PageIsComposedAsItsGlyphRunsDrawIt)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("utf8.txt"),
                                QStringLiteral("Привет, █ мир! 😀 ").repeated(40).toUtf8())}));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_UTF8));
    QCoreApplication::processEvents();
    const QImage composed = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_DOUBLE_EQ(composed.devicePixelRatio(), scale);
    ViewProbes::SetDrawGlyphRuns(true);
    const QImage runs = view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ViewProbes::SetDrawGlyphRuns(false);
    EXPECT_EQ(composed, runs);
}

TEST_F(HighDpiTest, ToolbarImagesAreEnlargedPixelForPixel)
{
    RunUntilIdle();
    QToolBar* bar = frame()->m_wndToolBar.GetToolBar();
    ASSERT_NE(bar, nullptr);
    const QSize logical(16, 15);
    ASSERT_EQ(bar->iconSize(), logical);
    QAction* open = frame()->GetCommandAction(ID_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());

    const QPixmap pixmap = open->icon().pixmap(logical, scale);
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), scale);
    ASSERT_EQ(pixmap.size(), logical * scale);

    // Every pixel of the 16 x 15 image is a scale x scale block of the one at device density.
    const QImage big = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage small = open->icon().pixmap(logical, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(small.size(), logical);
    const int s = int(scale);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            ASSERT_EQ(big.pixel(x, y), small.pixel(x / s, y / s)) << "at " << x << "," << y;

    // And the button shows exactly that image: it appears in the grabbed button, 16s x 15s device
    // pixels, its drawn pixels on the button's own face.
    QWidget* button = bar->widgetForAction(open);
    ASSERT_NE(button, nullptr);
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), button->size() * scale);
    bool found = false;
    for (int oy = 0; oy + big.height() <= shot.height() && !found; ++oy) {
        for (int ox = 0; ox + big.width() <= shot.width() && !found; ++ox) {
            bool same = true;
            for (int y = 0; y < big.height() && same; ++y)
                for (int x = 0; x < big.width() && same; ++x)
                    same = qAlpha(big.pixel(x, y)) < 255 || shot.pixel(ox + x, oy + y) == big.pixel(x, y);
            found = same;
        }
    }
    EXPECT_TRUE(found) << "the button does not show its image at " << big.width() << "x" << big.height();
}
