/*
 * Loads two XPM images compiled into the test and checks their pixels. The toolbar strip is
 * converted to ARGB32 and examined whole for size, palette and opacity, then cut into cells to
 * check that each holds a drawing and differs from the rest; the window icon is checked at its
 * corner and near its middle. Each test converts its image afresh, so none depends on another
 * having run.
 */
#include "res/tolvane.xpm"
#include "res/toolbar.xpm"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <set>

namespace {

// Button i covers x from 16 * i to 16 * i + 15, so six buttons need a strip 96 pixels wide.
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 15;
constexpr int kCellCount = 6;

// qRgb sets alpha to 255, so a transparent pixel equals none of these, whatever its colour bits.
const QRgb kFace = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kBlack = qRgb(0x00, 0x00, 0x00);
const QRgb kYellow = qRgb(0xFF, 0xFF, 0x00);

// The bitmap has to look the same on a 16-colour display, so it keeps to the VGA colours.
const std::set<QRgb> kVgaColours = {
    qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00), qRgb(0x80, 0x80, 0x00),
    qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x00, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0),
    qRgb(0x80, 0x80, 0x80), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
    qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)};

// ARGB32 so that a transparent pixel, which a button face must never show, differs from grey.
QImage toolbarImage()
{
    return QImage(toolbar_xpm).convertToFormat(QImage::Format_ARGB32);
}

QImage cell(const QImage& image, int index)
{
    // A rectangle reaching past the image comes back padded with zero pixels, not cut short, so
    // the tests that cut cells assert the strip's width first.
    return image.copy(index * kCellWidth, 0, kCellWidth, kCellHeight);
}

bool contains(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

int drawnPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != kFace;
    return count;
}

} // namespace

TEST(ToolbarBitmap, LoadsAsSixButtonImagesSideBySide)
{
    const QImage image = toolbarImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), kCellCount * kCellWidth);
    EXPECT_EQ(image.height(), kCellHeight);
}

TEST(ToolbarBitmap, UsesOnlyOpaqueVgaColours)
{
    const QImage image = toolbarImage();
    ASSERT_FALSE(image.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_LE(colours.size(), 16u);
    // The lookup compares alpha along with the colour, so this also catches transparent pixels;
    // the message shows the alpha for that reason.
    for (QRgb colour : colours)
        EXPECT_TRUE(kVgaColours.count(colour)) << QColor::fromRgba(colour).name(QColor::HexArgb).toStdString();
}

TEST(ToolbarBitmap, EveryImageIsDrawnOnTheButtonFace)
{
    struct Case {
        const char* name;
        QRgb mustContain;
    };
    // In strip order, because the index of a case is also the index of its cell.
    const Case cases[kCellCount] = {
        {"open folder", kYellow}, {"question mark", kYellow}, {"BIN", kBlack},
        {"OCT", kBlack},          {"DEC", kBlack},            {"HEX", kBlack},
    };
    const QImage image = toolbarImage();
    ASSERT_EQ(image.width(), kCellCount * kCellWidth);
    for (int i = 0; i < kCellCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const QImage c = cell(image, i);
        EXPECT_EQ(c.pixel(0, 0), kFace);
        EXPECT_GT(drawnPixels(c), 0);
        EXPECT_TRUE(contains(c, cases[i].mustContain));
    }
}

TEST(ToolbarBitmap, NoTwoImagesAreTheSame)
{
    const QImage image = toolbarImage();
    ASSERT_EQ(image.width(), kCellCount * kCellWidth);
    // Starting j after i compares each pair once, 15 pairs in all, and no cell with itself.
    for (int i = 0; i < kCellCount; ++i)
        for (int j = i + 1; j < kCellCount; ++j)
            EXPECT_NE(cell(image, i), cell(image, j)) << "images " << i << " and " << j;
}

TEST(WindowIcon, LoadsAt32By32WithATransparentSurround)
{
    const QImage icon = QImage(tolvane_xpm).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
}
