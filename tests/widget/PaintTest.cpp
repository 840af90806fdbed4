// The page as painted: pixels of the view's own rendering, with Liberation Mono (8 x 16 cells).

#include "ViewFixture.h"

#include "res/Resource.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

QRgb Rgb(QColor c)
{
    return c.rgb() & 0xFFFFFF;
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// The pixels of one 8 x 16 text cell.
QImage Cell(const QImage& img, int column, int row, int columns = 1)
{
    return img.copy(column * 8, row * 16, columns * 8, 16).convertToFormat(QImage::Format_RGB32);
}

bool HasInk(const QImage& cell)
{
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (qGray(cell.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

}  // namespace

class PaintTest : public ViewFixture
{
protected:
    // The check mark that the command's update rule gives its menu item.
    int Check(UINT id)
    {
        CCmdUI ui(id);
        frame()->UpdateCommand(&ui);
        EXPECT_TRUE(ui.m_bCheckSet) << id;
        return ui.m_nCheck;
    }

    // What the window shows, not a fresh rendering: a page the view forgot to repaint shows here.
    QImage Grab()
    {
        Settle();
        return Shown();
    }

    // The separator's six columns from x0, over the whole height, and plain window colour
    // on either side of them where the gap columns are blank.
    void ExpectSeparatorAt(const QImage& img, int x0)
    {
        const QPalette pal = view()->palette();
        const std::array<QRgb, 6> want = {Rgb(pal.color(QPalette::Button)), Rgb(pal.color(QPalette::Base)),
                                          Rgb(pal.color(QPalette::Button)), Rgb(pal.color(QPalette::Button)),
                                          Rgb(pal.color(QPalette::Dark)),   0x000000};
        ASSERT_NE(want[0], want[1]) << "the palette must tell the separator's colours apart";
        const QRgb base = Rgb(pal.color(QPalette::Base));
        for (int y = 0; y < img.height(); ++y) {
            for (int i = 0; i < 6; ++i)
                ASSERT_EQ(At(img, x0 + i, y), want[size_t(i)]) << "x " << x0 + i << ", y " << y;
            ASSERT_EQ(At(img, x0 - 1, y), base) << "x " << x0 - 1 << ", y " << y;
            for (int x = x0 + 6; x < std::min(x0 + 14, img.width()); ++x)
                ASSERT_EQ(At(img, x, y), base) << "x " << x << ", y " << y;
        }
    }
};

TEST_F(PaintTest, SeparatorInHexWithSixteenBytesALine)
{
    // 8 pixels below the last line: the separator runs to the bottom all the same.
    StartOn(Counting(1000), QSize(632, 264));
    ASSERT_EQ(view()->Page().BytesPerLine(), 16);
    ExpectSeparatorAt(Grab(), 464);
}

TEST_F(PaintTest, SeparatorInBinWithSixBytesALine)
{
    StartOn(Counting(1000), QSize(632, 264));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    ASSERT_EQ(view()->Page().BytesPerLine(), 6);
    ExpectSeparatorAt(Grab(), 512);
}

TEST_F(PaintTest, AnEmptyFileShowsTheSeparatorAndNothingElse)
{
    StartOn(QByteArray());
    const QImage img = Grab();
    ExpectSeparatorAt(img, 464);
    const QRgb base = Rgb(view()->palette().color(QPalette::Base));
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (x < 464 || x >= 470) {
                ASSERT_EQ(At(img, x, y), base) << "x " << x << ", y " << y << ": no text, no caret";
            }
        }
    }
}

TEST_F(PaintTest, AWindowNarrowerThanTheSeparatorShowsNone)
{
    // Two bytes a line, the least there is: the separator stands at 8 * (21 - 2 - 3) = 128.
    // The status bar's panes keep the window wider than that: hide it, as the user may.
    StartOn(Counting(1000));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_STATUS_BAR));
    SetClientSize(QSize(134, 80));
    ASSERT_EQ(view()->Page().BytesPerLine(), 2);
    ExpectSeparatorAt(Grab(), 128);

    SetClientSize(QSize(120, 80));
    ASSERT_EQ(view()->Page().BytesPerLine(), 2);
    const QImage img = Grab();
    ASSERT_EQ(img.width(), 120);
    const QRgb dark = Rgb(view()->palette().color(QPalette::Dark));
    const QRgb button = Rgb(view()->palette().color(QPalette::Button));
    for (int x = 0; x < img.width(); ++x) {
        bool allButton = true;
        for (int y = 0; y < img.height(); ++y) {
            ASSERT_NE(At(img, x, y), dark) << "x " << x << ", y " << y;
            allButton = allButton && At(img, x, y) == button;
        }
        EXPECT_FALSE(allButton) << "a separator line at x " << x;
    }
}

TEST_F(PaintTest, TheCaretInvertsItsCellInBothPanes)
{
    StartOn(Counting(1000));
    // Byte 37: row 2, column 5.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 32));
    ASSERT_EQ(view()->Page().Caret(), 37);
    for (const QRect& want : {QRect(200, 32, 16, 16), QRect(520, 32, 8, 16)}) {
        SCOPED_TRACE(testing::Message() << "caret at " << want.x() << ", " << want.y());
        ASSERT_EQ(view()->GetCaretRect(), want);
        ASSERT_TRUE(view()->IsCaretVisible());
        const QImage with = Grab();
        view()->HideCaret();
        const QImage without = Grab();
        view()->ShowCaret();
        ASSERT_EQ(with.size(), without.size());
        int inverted = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                const QRgb plain = At(without, x, y);
                if (want.contains(x, y)) {
                    ASSERT_EQ(At(with, x, y), plain ^ 0xFFFFFF) << "x " << x << ", y " << y;
                    ++inverted;
                } else {
                    ASSERT_EQ(At(with, x, y), plain) << "x " << x << ", y " << y;
                }
            }
        }
        EXPECT_EQ(inverted, want.width() * want.height());
        Key(Qt::Key_Tab);
    }
}

TEST_F(PaintTest, EveryCharacterStandsAtItsColumn)
{
    // Line 0 starts with line feeds and tabs, line 1 with letters; both go on with twelve Ws.
    QByteArray bytes;
    bytes += QByteArray("\x0A\x09\x0A\x09", 4) + QByteArray(12, 'W');
    bytes += QByteArray("AAAA") + QByteArray(12, 'W');
    StartOn(bytes);
    PutAt(0, 0);
    view()->HideCaret();
    const QImage img = Grab();

    // "57", each digit drawn on its own at its column.
    QImage digits(16, 16, QImage::Format_RGB32);
    digits.fill(view()->palette().color(QPalette::Base));
    {
        QPainter p(&digits);
        const QFont& font = view()->Font().GetFont();
        p.setFont(font);
        p.setPen(Qt::black);
        const qreal ascent = QRawFont::fromFont(font).ascent();
        p.drawText(QPointF(0, ascent), QStringLiteral("5"));
        p.drawText(QPointF(8, ascent), QStringLiteral("7"));
    }
    ASSERT_TRUE(HasInk(digits));
    for (int k = 4; k < 16; ++k) {
        EXPECT_EQ(Cell(img, 10 + 3 * k, 1, 2), digits) << "byte " << k << " of the letter line";
        EXPECT_EQ(Cell(img, 10 + 3 * k, 0, 2), digits) << "byte " << k << " after the control codes";
    }

    // The Ws touch their neighbours, so compare those with a W on either side: each at
    // column * 8, with no drift along the line, and the control codes in front shift nothing.
    const int chars = 77 - 16 - 1;  // the character pane's first column
    const QImage w = Cell(img, chars + 5, 1);
    ASSERT_TRUE(HasInk(w));
    for (int k = 5; k < 15; ++k) {
        EXPECT_EQ(Cell(img, chars + k, 1), w) << "character " << k << " of the letter line";
        EXPECT_EQ(Cell(img, chars + k, 0), w) << "character " << k << " after the control codes";
    }
}

TEST_F(PaintTest, Cp1251BytesDrawTheirCyrillicLetters)
{
    // Spaces between them, so that no letter reaches into another's cell.
    StartOn(QByteArray("\xC0 \xFF ?", 5));
    view()->HideCaret();
    const QImage img = Grab();
    const int chars = 77 - 16 - 1;

    // The letters drawn by Qt's own text drawing, in the view's font, at the same place.
    auto reference = [&](QChar ch) {
        QImage cell(8, 16, QImage::Format_RGB32);
        cell.fill(view()->palette().color(QPalette::Base));
        QPainter p(&cell);
        const QFont& font = view()->Font().GetFont();
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(0, QRawFont::fromFont(font).ascent()), QString(ch));
        return cell;
    };
    const QImage a = reference(QChar(0x0410));
    const QImage ya = reference(QChar(0x044F));
    ASSERT_TRUE(HasInk(ya));
    ASSERT_NE(ya, reference(QChar('?')));
    EXPECT_EQ(Cell(img, chars, 0), a) << "0xC0 is А";
    EXPECT_EQ(Cell(img, chars + 2, 0), ya) << "0xFF is я";
    EXPECT_EQ(Cell(img, chars + 4, 0), reference(QChar('?')));
}

TEST_F(PaintTest, CodePageCommandsRefillTheTableInPlace)
{
    StartOn(QByteArray("\x80\xC0\xE0\xF0", 4));
    const unsigned char* table = view()->Page().CharTable();
    std::array<unsigned char, 256> constructed;
    std::memcpy(constructed.data(), table, 256);
    const int chars = 77 - 16 - 1;
    ASSERT_EQ(QByteArray(view()->Page().Text() + chars, 4), QByteArray("\x80\xC0\xE0\xF0", 4));

    ASSERT_TRUE(ShowsWhatItWouldPaint());
    int builds = Builds();
    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_DOS));
    EXPECT_EQ(view()->Page().Charset(), 0);
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_TRUE(ShowsWhatItWouldPaint()) << "the DOS characters reached the window";
    EXPECT_EQ(QByteArray(view()->Page().Text() + chars, 4), QByteArray("\xC0\x80\xF0\xA8", 4));
    EXPECT_EQ(view()->Page().CharTable(), table);
    EXPECT_EQ(view()->SymbolDlg().m_pCharTable, table) << "the picker sees the table in force";
    EXPECT_EQ(pane(4), QStringLiteral("80")) << "the readout shows the raw byte";

    // The code page in force is built again all the same.
    builds = Builds();
    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_DOS));
    EXPECT_EQ(Builds(), builds + 1);
    EXPECT_EQ(QByteArray(view()->Page().Text() + chars, 4), QByteArray("\xC0\x80\xF0\xA8", 4));

    EXPECT_EQ(Check(ID_CHARSET_DOS), 1);
    EXPECT_EQ(Check(ID_CHARSET_WINDOWS), 0);

    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_WINDOWS));
    EXPECT_EQ(std::memcmp(table, constructed.data(), 256), 0) << "DOS then WINDOWS is the table of the start";
    EXPECT_EQ(QByteArray(view()->Page().Text() + chars, 4), QByteArray("\x80\xC0\xE0\xF0", 4));
    EXPECT_TRUE(ShowsWhatItWouldPaint()) << "the Windows characters reached the window";
    EXPECT_EQ(Check(ID_CHARSET_DOS), 0);
    EXPECT_EQ(Check(ID_CHARSET_WINDOWS), 1);
}
