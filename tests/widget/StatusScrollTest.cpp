// The status readout and the scroll bar's state after opening, moving and resizing.

#include "ViewFixture.h"

#include "res/Resource.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>

#include <array>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A sparse file of length bytes whose last byte is last: it takes no room on disk.
bool MakeSparseFile(const QByteArray& path, off_t length, unsigned char last)
{
    // O_TRUNC empties a file already at this path, so the bytes that ftruncate adds next read as
    // zeros whatever was there before.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The length is set first, so the single byte lands at length - 1 inside the file and does not
    // extend it. The length must be at least 1: for 0 the offset would be -1, which pwrite
    // refuses, and the result is false.
    const bool ok = ::ftruncate(fd, length) == 0 && ::pwrite(fd, &last, 1, length - 1) == 1;
    ::close(fd);
    return ok;
}

}  // namespace

// Panes and Texts both yield arrays of six, so one comparison covers the panes that follow the
// caret. Pane 7 holds the file's length, which no caret move changes, and is checked on its own.
class StatusScrollTest : public ViewFixture
{
protected:
    // Panes are numbered from 1 and the array from 0, hence the i + 1.
    std::array<QString, 6> Panes() const
    {
        std::array<QString, 6> texts;
        for (int i = 0; i < 6; ++i)
            texts[size_t(i)] = pane(i + 1);
        return texts;
    }
    // The arguments go in pane order: the byte's value in binary, octal, decimal and HEX, then its
    // offset in HEX and in decimal.
    static std::array<QString, 6> Texts(const char* a, const char* b, const char* c, const char* d, const char* e,
                                        const char* f)
    {
        return {QLatin1String(a), QLatin1String(b), QLatin1String(c),
                QLatin1String(d), QLatin1String(e), QLatin1String(f)};
    }
    // The coordinates are the viewport's. The first byte's digits start at x = 80, after ten
    // address columns of 8 pixels, and each byte takes 24 pixels: two digits and a blank.
    void Click(int x, int y) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
};

TEST_F(StatusScrollTest, PanesForTheCaretsByte)
{
    QByteArray bytes = Counting(1000);
    // A value of 0x0A at offset 26 (0x1A) keeps the value panes and the offset panes apart, so a
    // pane showing the wrong one of the two fails below.
    bytes[26] = 0x0A;
    StartOn(bytes);
    EXPECT_EQ(Panes(), Texts("00000000", "000", "000", "00", "00000000", "0000000000"));
    EXPECT_EQ(pane(7), QStringLiteral("1000"));
    Click(80 + 5 * 24, 0);
    EXPECT_EQ(Panes(), Texts("00000101", "005", "005", "05", "00000005", "0000000005")) << "zeros, not spaces";
    // y = 16 is the second line and x = 320 its eleventh byte: 16 + 10 = 26.
    Click(80 + 10 * 24, 16);
    EXPECT_EQ(Panes(), Texts("00001010", "012", "010", "0A", "0000001A", "0000000026"));
    EXPECT_EQ(pane(7), QStringLiteral("1000"));
}

TEST_F(StatusScrollTest, TheLargestFileShowsItsLastByte)
{
    path = QFile::encodeName(dir.filePath(QStringLiteral("huge.bin")));
    // The length is the largest signed 32-bit number, so the last offset is 2147483646, or
    // 7FFFFFFE.
    ASSERT_TRUE(MakeSparseFile(path, 2147483647, 0xFF));
    ASSERT_TRUE(Start());
    SetClientSize(kHexClient);
    ASSERT_TRUE(app->OpenDocumentFile(path));
    ASSERT_EQ(view()->Page().FileLength(), 2147483647);
    EXPECT_EQ(pane(7), QStringLiteral("2147483647"));
    // The page's share, 256 * 32767 / 2147483647, truncates to 0, but the page size stays at 1.
    EXPECT_EQ(view()->GetScrollInfo().nPage, 1);

    Key(Qt::Key_End, Qt::ControlModifier);
    // The last page ends with the file, so its top need not be a multiple of 16: here it is
    // 7FFFFEFF.
    EXPECT_EQ(view()->Page().Top(), 2147483647 - 256);
    EXPECT_EQ(view()->Page().Caret(), 255);
    EXPECT_EQ(Panes(), Texts("11111111", "377", "255", "FF", "7FFFFFFE", "2147483646"));
    // A line of the page's text takes 77 characters, so this is the sixteenth line, at 7FFFFEFF +
    // F0 = 7FFFFFEF.
    EXPECT_EQ(QByteArray(view()->Page().Text() + 15 * 77, 9), QByteArray("7FFFFFEF:"));
    // The top scales to slightly less than 32767 and truncates to 32766.
    EXPECT_EQ(Bar()->value(), 32766);

    // Nothing wraps at the end of the offsets.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Right, Qt::ControlModifier);
    Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view()->Page().Top(), 2147483647 - 256);
    EXPECT_EQ(pane(6), QStringLiteral("2147483646"));

    // Halfway on the scale is halfway through the file, on a line.
    Bar()->setSliderDown(true);
    // With the slider down this counts as a drag. 16384 * 2147483647 / 32767 truncates to
    // 1073774592, a multiple of 16; the product needs more than 32 bits.
    Bar()->setSliderPosition(16384);
    EXPECT_EQ(view()->Page().Top(), 1073774592);
    Bar()->setSliderDown(false);
    // Scaling back truncates too: 1073774592 * 32767 / 2147483647 is just under 16384, so the
    // released bar need not stand where it was dragged.
    EXPECT_EQ(Bar()->value(), ScrollPosition(1073774592, 2147483647));
    // The drag moves the page under the caret, which keeps its index of 255 from Ctrl+End.
    EXPECT_EQ(pane(5), QStringLiteral("%1").arg(1073774592 + 255, 8, 16, QLatin1Char('0')).toUpper());
}

TEST_F(StatusScrollTest, TheScaleOfALargeFile)
{
    path = QFile::encodeName(dir.filePath(QStringLiteral("ten-million.bin")));
    ASSERT_TRUE(MakeSparseFile(path, 10'000'000, 0));
    ASSERT_TRUE(Start());
    SetClientSize(kHexClient);
    ASSERT_TRUE(app->OpenDocumentFile(path));
    EXPECT_TRUE(Bar()->isEnabled());
    EXPECT_EQ(view()->GetScrollInfo().nPage, 1);
    PutAt(5'000'000, 0);
    // 5000000 * 32767 / 10000000 is 16383.5, and the half is dropped.
    EXPECT_EQ(view()->GetScrollPos(), 16383);
    EXPECT_EQ(Bar()->value(), 16383);
}

// The bar as the window shows it, which a repaint the bar skipped would leave stale, against the
// bar painted afresh now.
TEST_F(StatusScrollTest, TheWindowShowsTheThumbWhereTheValuePutsIt)
{
    // 4096 pages on a scale of 32768: the value moves by 8 a page, the thumb a pixel only
    // every few pages.
    path = QFile::encodeName(dir.filePath(QStringLiteral("mebibyte.bin")));
    ASSERT_TRUE(MakeSparseFile(path, 1 << 20, 0));
    ASSERT_TRUE(Start());
    SetClientSize(kHexClient);
    ASSERT_TRUE(app->OpenDocumentFile(path));
    Settle();
    // grabWindow takes coordinates relative to the window, so the bar's corner is mapped to the
    // frame first. Both images are converted to one format, so that comparing them compares
    // pixels.
    auto shown = [this] {
        const QPoint at = Bar()->mapTo(frame(), QPoint(0, 0));
        return frame()
            ->screen()
            ->grabWindow(frame()->winId(), at.x(), at.y(), Bar()->width(), Bar()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // grab() renders the widget again and so does not depend on what earlier repaints left in the
    // window.
    auto fresh = [this] { return Bar()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage atStart = shown();
    // The two ways of taking the picture must agree before any key, or a later difference would
    // say nothing about a skipped repaint.
    ASSERT_EQ(atStart, fresh());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int times;
    };
    // The steps cover single pages, a long run, and jumps to both ends with a page back from each.
    const Step steps[] = {{Qt::Key_PageDown, Qt::NoModifier, 1},  {Qt::Key_PageDown, Qt::NoModifier, 1},
                          {Qt::Key_PageDown, Qt::NoModifier, 40}, {Qt::Key_End, Qt::ControlModifier, 1},
                          {Qt::Key_PageUp, Qt::NoModifier, 1},    {Qt::Key_PageDown, Qt::NoModifier, 1},
                          {Qt::Key_Home, Qt::ControlModifier, 1}, {Qt::Key_PageDown, Qt::NoModifier, 3}};
    int values = 0;
    bool moved = false;
    for (const Step& step : steps) {
        for (int i = 0; i < step.times; ++i) {
            const int before = Bar()->value();
            Key(step.key, step.mods);
            Settle();
            values += Bar()->value() != before;
            const QImage now = shown();
            ASSERT_EQ(now, fresh()) << "value " << Bar()->value();
            // The result is accumulated because Ctrl+Home brings the first picture back. Without
            // this check, a thumb that never moved would pass the comparisons.
            moved = moved || now != atStart;
        }
    }
    // 1 + 1 + 40 + 1 + 1 + 1 + 1 + 3 = 49 key presses.
    EXPECT_EQ(values, 49) << "every key moved the value";
    EXPECT_TRUE(moved) << "the thumb moved";
}

TEST_F(StatusScrollTest, AFileOfExactlyOnePageHasAnEnabledBar)
{
    StartOn(Counting(256));
    EXPECT_TRUE(Bar()->isEnabled());
    // 256 * 32767 / 256 is the whole 32767. This is the boundary: one byte less, below, disables
    // the bar.
    EXPECT_EQ(view()->GetScrollInfo().nPage, 32767);
    EXPECT_EQ(Bar()->value(), 0);

    ASSERT_TRUE(app->OpenDocumentFile(MakeFile(QStringLiteral("short.bin"), Counting(255))));
    EXPECT_FALSE(Bar()->isEnabled()) << "a file shorter than a page";
    EXPECT_TRUE(Bar()->isVisible());
}

TEST_F(StatusScrollTest, AnEmptyFileShowsNoByte)
{
    StartOn(QByteArray());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane(i), QString()) << "pane " << i;
    EXPECT_EQ(pane(7), QStringLiteral("0"));
    EXPECT_FALSE(view()->IsCaretVisible());
    EXPECT_FALSE(Bar()->isEnabled());

    // Nothing moves it: keys, clicks, the wheel, another activation.
    Key(Qt::Key_Right);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_PageDown);
    Click(80, 0);
    // x = 480 is column 60, where the character pane begins, so this click would switch panes if
    // the file had a byte to stand on.
    Click(480, 0);
    frame()->ExecuteCommand(ID_VIEW_BIN);
    view()->OnActivateView(true, view(), view());
    EXPECT_EQ(view()->Page().Top(), 0);
    EXPECT_EQ(view()->Page().Caret(), 0);
    EXPECT_EQ(view()->Page().Pane(), 0);
    EXPECT_FALSE(view()->IsCaretVisible());
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane(i), QString()) << "pane " << i;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StatusScrollTest, OpeningAnotherFileStartsAtItsBeginning)
{
    StartOn(Counting(1000));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Tab);
    // 1000 - 256 = 744. Top, pane and bar are all away from zero here, so the zeros expected after
    // the second file opens prove a reset.
    ASSERT_EQ(view()->Page().Top(), 744);
    ASSERT_EQ(view()->Page().Pane(), 1);
    ASSERT_GT(Bar()->value(), 0);

    QByteArray second(2000, char(0xAB));
    ASSERT_TRUE(app->OpenDocumentFile(MakeFile(QStringLiteral("second.bin"), second)));
    Settle();
    EXPECT_EQ(view()->Page().FileLength(), 2000);
    EXPECT_EQ(view()->Page().Top(), 0);
    EXPECT_EQ(view()->Page().Caret(), 0);
    EXPECT_EQ(view()->Page().Pane(), 0);
    // The caret covers both digits of the first byte, two columns of 8 pixels.
    EXPECT_EQ(view()->GetCaretRect(), QRect(80, 0, 16, 16));
    EXPECT_TRUE(view()->IsCaretVisible());
    EXPECT_EQ(view()->GetScrollPos(), 0);
    EXPECT_EQ(Bar()->value(), 0);
    EXPECT_EQ(view()->GetScrollInfo().nPage, ScrollPageSize(256, 2000));
    EXPECT_EQ(Panes(), Texts("10101011", "253", "171", "AB", "00000000", "0000000000"));
    EXPECT_EQ(pane(7), QStringLiteral("2000"));
    EXPECT_EQ(QByteArray(view()->Page().Text(), 12), QByteArray("00000000: AB"));
}

TEST_F(StatusScrollTest, AShortFileAfterALongOneShowsTheThumbAtTheTop)
{
    StartOn(Counting(1000));
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(Bar()->value(), 0);
    ASSERT_TRUE(app->OpenDocumentFile(MakeFile(QStringLiteral("short.bin"), Counting(100))));
    Settle();
    EXPECT_FALSE(Bar()->isEnabled());
    EXPECT_EQ(Bar()->sliderPosition(), 0) << "a disabled bar must not claim a place in the file";

    ASSERT_TRUE(app->OpenDocumentFile(MakeFile(QStringLiteral("long.bin"), Counting(1000))));
    EXPECT_TRUE(Bar()->isEnabled());
    // 256 * 32767 / 1000 = 8388.352, truncated.
    EXPECT_EQ(Bar()->pageStep(), 8388);
    // The maximum is the last position where a thumb of this size still fits on the scale: 32768 -
    // 8388 = 24380.
    EXPECT_EQ(Bar()->maximum(), 32768 - 8388);
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(StatusScrollTest, ResizingKeepsTheCaretsByteUnlessThePageShrinksPastIt)
{
    StartOn(Counting(1000));
    PutAt(100, 50);
    const ScrollInfo scale = view()->GetScrollInfo();

    // A height of 512 gives 32 lines of 16 pixels, thus 512 bytes a page.
    SetClientSize(QSize(632, 512));
    EXPECT_EQ(view()->Page().PageBytes(), 512);
    EXPECT_EQ(view()->Page().Top(), 100);
    EXPECT_EQ(CaretOffset(), 150);
    EXPECT_EQ(pane(6), QStringLiteral("0000000150"));

    PutAt(100, 300);
    // Eight lines hold 128 bytes, so index 300 is cut to 127 and the offset becomes 100 + 127 =
    // 227.
    SetClientSize(QSize(632, 128));
    EXPECT_EQ(view()->Page().PageBytes(), 128);
    EXPECT_EQ(view()->Page().Caret(), 127) << "the caret comes back onto the smaller page";
    EXPECT_EQ(pane(6), QStringLiteral("0000000227")) << "and the readout shows its new byte";

    // The scroll bar follows the new page: its thumb is the page's share of the file and stands
    // where the page starts.
    EXPECT_EQ(view()->GetScrollInfo().nMax, scale.nMax);
    EXPECT_EQ(view()->GetScrollInfo().nPage, 128 * 32767 / 1000);
    EXPECT_EQ(view()->GetScrollPos(), 100 * 32767 / 1000);
}

TEST_F(StatusScrollTest, AFileThatNoLongerFitsAfterAResizeGetsAScrollBarItCanUse)
{
    StartOn(Counting(300), QSize(632, 512));
    ASSERT_EQ(view()->Page().PageBytes(), 512);
    EXPECT_FALSE(Bar()->isEnabled());

    SetClientSize(QSize(632, 128));
    ASSERT_EQ(view()->Page().PageBytes(), 128);
    EXPECT_TRUE(Bar()->isEnabled());
    // 128 * 32767 / 300 truncates to 13980.
    EXPECT_EQ(view()->GetScrollInfo().nPage, 128 * 32767 / 300);
    Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view()->Page().Top(), 128);

    SetClientSize(QSize(632, 512));
    EXPECT_FALSE(Bar()->isEnabled()) << "the whole file fits again";
}

TEST_F(StatusScrollTest, AZeroSizeLeavesThePageAsItWas)
{
    StartOn(Counting(1000));
    PutAt(300, 40);
    const int builds = Builds();
    // A height of 0 would leave no line to show. The second call has a usable width, so the height
    // alone must be enough to keep the old page.
    view()->OnSize(1, 0, 0);
    view()->OnSize(1, 632, 0);
    EXPECT_EQ(Builds(), builds);
    EXPECT_EQ(view()->Page().Rows(), 16);
    EXPECT_EQ(view()->Page().Top(), 300);
    EXPECT_EQ(view()->Page().Caret(), 40);
}

namespace {

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject
{
public:
    // The filter needs no removal: Qt drops it when this object is destroyed.
    explicit LayoutRequests(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the request on, so counting does not suppress the layout it observes.
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::LayoutRequest;
        return false;
    }
};

}  // namespace

TEST_F(StatusScrollTest, CaretMovesRewriteTheReadoutWithoutLayingOutTheWindow)
{
    StartOn(Counting(4096));
    QStatusBar* bar = frame()->m_wndStatusBar.GetStatusBar();
    std::array<QRect, 6> geometry;
    for (int i = 0; i < 6; ++i)
        geometry[size_t(i)] = frame()->m_wndStatusBar.GetPane(i + 1)->geometry();
    // Both widgets are watched, since a label whose size hint changes can cause a layout in the
    // bar and, from there, in the frame.
    LayoutRequests onBar(bar), onFrame(frame());
    // Down moves by a line, Page Down by a page: the offset panes change on every key, and the
    // value panes on most.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_PageDown}) {
        Key(key);
        Settle();
        const FileOffset at = CaretOffset();
        EXPECT_EQ(pane(5), QString::asprintf("%08X", unsigned(at)));
        EXPECT_EQ(pane(6), QString::asprintf("%010u", unsigned(at)));
        // This relies on Counting repeating 0 to FF, so that a byte's value is the low byte of its
        // offset.
        EXPECT_EQ(pane(4), QString::asprintf("%02X", unsigned(at & 0xFF)));
    }
    // The offsets run 16, 32, 288, 289, 545.
    EXPECT_EQ(CaretOffset(), 16 + 16 + 256 + 1 + 256);
    EXPECT_EQ(onBar.count, 0);
    EXPECT_EQ(onFrame.count, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frame()->m_wndStatusBar.GetPane(i + 1)->geometry(), geometry[size_t(i)]) << i + 1;

    // A text too wide for its pane still widens it.
    frame()->m_wndStatusBar.SetPaneText(7, QStringLiteral("12345678901234567890"));
    // This comes after the counts and geometry are checked, because widening a pane does need a
    // layout.
    Settle();
    QLabel* length = frame()->m_wndStatusBar.GetPane(7);
    EXPECT_GE(length->contentsRect().width(), length->fontMetrics().horizontalAdvance(length->text()));
}
