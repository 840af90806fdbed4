// Comparing the open file with a second one in the real window: the two pages moved together by
// the keys and the scroll bar, Ctrl+Tab between them, the differing bytes in the accent colour
// (pixels), the lower page's header and its shift, F6 and Shift+F6 with their notes, the second
// file's bytes taken over the first's (on disk, one undo step, refused where nothing may be
// written), the split between the pages dragged by the header and remembered, and the
// comparison's end.

#include "ViewFixture.h"
#include "ShellProbe.h"
#include "../unit/LockProbe.h"

#include "compare/CompareJobSeam.h"
#include "res/Resource.h"
#include "view/CompareCommands.h"
#include "view/PageCells.h"

#include "platform/Report.h"
#include "platform/TestHooks.h"

#include <QTest>

#include <map>

namespace {

// 16 lines of 16 bytes on each page: (528 - the header's 16) / 2 = 256 pixels a page.
constexpr QSize kCompareClient(632, 528);
constexpr int kPageTop2 = 256 + 16;

class CompareTest : public ViewFixture
{
protected:
    void TearDown() override
    {
        CompareJobSeam::SetBlockSize(0);
        ViewFixture::TearDown();
    }

    // The first file: 4096 counting bytes. The second: the same with bytes 0x12C and 3000
    // changed and four bytes more at its end.
    static QByteArray First() { return Counting(4096); }
    static QByteArray Second()
    {
        QByteArray b = First();
        b[0x12C] = char(b[0x12C] ^ 0xFF);
        b[3000] = char(b[3000] ^ 0x01);
        return b + QByteArray("WXYZ");
    }

    void StartComparing(const QByteArray& second = Second())
    {
        StartOn(First(), kCompareClient);
        secondPath = MakeFile(QStringLiteral("second.bin"), second);
        Compare().Open(secondPath);
        Settle();
        ASSERT_TRUE(Compare().IsOpen());
    }

    CCompareCommands& Compare() { return view()->Compare(); }
    // The second page's line as it reads, without its terminator.
    QString SecondLine(int row) const
    {
        const int L = view()->Page().LineLength();
        const char* text = view()->Compare().SecondPage().Text();
        return text ? QString::fromLatin1(text + row * L, L - 1) : QString();
    }
    QString FirstLine(int row) const
    {
        const int L = view()->Page().LineLength();
        return QString::fromLatin1(view()->Page().Text() + row * L, L - 1);
    }
    // F6 or Shift+F6, and the scan's end.
    void Difference(Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Key(Qt::Key_F6, mods);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Compare().IsRunning(); }, 10000));
        Settle();
    }
    QString Message() const { return frame()->GetMessageText(); }
    bool Enabled(UINT id, int menu)
    {
        DropDown(frame(), menu);
        const bool enabled = frame()->GetCommandAction(id)->isEnabled();
        CloseMenus();
        Activate();
        return enabled;
    }

    QImage Grab() const
    {
        Settle();
        return view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // How many pixels of the cell of byte index (pane 0 its digits, 1 its character) on a page
    // starting at y0 are the accent's ink (red, where antialiasing blends it) or black ink.
    enum class Ink { Accent, Black };
    int InkPixels(const QImage& img, int index, int pane, int y0, Ink ink) const
    {
        const PageGeometry& g = view()->Page().Geometry();
        const int w = view()->Page().CharWidth(), h = view()->Page().LineHeight();
        const int column = pane == 0 ? NumericColumn(g) + (index % g.bytesPerLine) * (view()->Page().Digits() + 1)
                                     : g.lineLength - g.bytesPerLine - 1 + index % g.bytesPerLine;
        const int width = pane == 0 ? view()->Page().Digits() : 1;
        int n = 0;
        for (int y = y0 + (index / g.bytesPerLine) * h; y < y0 + (index / g.bytesPerLine + 1) * h; ++y) {
            for (int x = column * w; x < (column + width) * w; ++x) {
                const QColor c(img.pixel(x, y));
                if (ink == Ink::Accent ? c.red() > c.green() + 80 && c.red() > c.blue() + 80
                                       : c.red() < 90 && c.green() < 90 && c.blue() < 90)
                    ++n;
            }
        }
        return n;
    }

    // The left button pressed at y on the page's area, moved to each of the points and released
    // at the last.
    void DragSplit(int from, std::initializer_list<int> to)
    {
        QWidget* port = view()->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, QPoint(100, from));
        int last = from;
        for (int y : to) {
            QMouseEvent move(QEvent::MouseMove, QPointF(100, y), port->mapToGlobal(QPointF(100, y)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
            last = y;
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(100, last));
        Settle();
    }
    // The split as the view lays it out: the first page's lines, the header's top, the second
    // page's lines.
    struct Split {
        int first, header, second;
        bool operator==(const Split&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Split& s)
        {
            return os << s.first << " lines, header at " << s.header << ", " << s.second << " lines";
        }
    };
    Split Layout() { return {view()->Page().Rows(), Compare().HeaderTop(), Compare().SecondPageRows()}; }
    QString StoredSplit() const
    {
        QSettings settings(SettingsPath(), QSettings::IniFormat);
        return settings.value(QStringLiteral("Compare/Split")).toString();
    }

    QByteArray secondPath;
};


TEST_F(CompareTest, ThePagesMoveTogetherByKeysAndTheScrollBar)
{
    StartComparing();
    EXPECT_EQ(view()->Page().Rows(), 16);
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("00000000: 00 01 02")));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(view()->Page().Top(), 256);
    EXPECT_TRUE(FirstLine(0).startsWith(QStringLiteral("00000100:")));
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("00000100: 00 01 02")));
    // The scroll bar's line step moves both.
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle();
    EXPECT_EQ(view()->Page().Top(), 256 + 16);
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("00000110: 10 11 12")));
    // At the end the second page shows the second file's extra bytes past the first's end.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view()->Page().Top(), 4096 - 256);
    EXPECT_TRUE(SecondLine(15).startsWith(QStringLiteral("00000FF0: F0")));
}

TEST_F(CompareTest, TheShiftMovesTheSecondFileAndTheHeaderSaysByHowMuch)
{
    StartComparing();
    EXPECT_EQ(Compare().HeaderText(), QStringLiteral("second.bin (только просмотр), сдвиг 0 байт"));
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Compare().Shift(), 3);
    EXPECT_EQ(Compare().HeaderText(), QStringLiteral("second.bin (только просмотр), сдвиг +3 байта"));
    // Three bytes later: the first line starts three cells in, without an address.
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("                   00 01 02")));
    EXPECT_TRUE(SecondLine(1).startsWith(QStringLiteral("0000000D: 0D 0E")));
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Compare().Shift(), 3 - 16);
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("0000000D: 0D 0E")));
    // The caret did not move: the shift is the second file's alone.
    EXPECT_EQ(CaretOffset(), 0);

    const struct {
        std::int64_t shift;
        const char* text;
    } cases[] = {{0, "сдвиг 0 байт"},     {1, "сдвиг +1 байт"},     {2, "сдвиг +2 байта"},   {4, "сдвиг +4 байта"},
                 {5, "сдвиг +5 байт"},    {11, "сдвиг +11 байт"},   {12, "сдвиг +12 байт"},  {21, "сдвиг +21 байт"},
                 {22, "сдвиг +22 байта"}, {112, "сдвиг +112 байт"}, {-3, "сдвиг -3 байта"}, {-16, "сдвиг -16 байт"}};
    for (const auto& c : cases)
        EXPECT_EQ(CCompareCommands::ShiftText(c.shift), QString::fromUtf8(c.text)) << c.shift;
}

TEST_F(CompareTest, CtrlTabMovesTheCaretBetweenThePagesAndTheStatusFollows)
{
    StartComparing();
    PutAt(0x100, 0x2C);  // the caret on 0x12C, which differs
    const QRect first = view()->GetCaretRect();
    EXPECT_EQ(pane(4), QStringLiteral("2C"));
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(Compare().CaretInSecond());
    EXPECT_EQ(view()->GetCaretRect().top(), first.top() + kPageTop2);
    EXPECT_EQ(view()->GetCaretRect().left(), first.left());
    EXPECT_EQ(pane(4), QStringLiteral("D3"));  // the second file's byte there
    // The second file is only looked at: Enter opens nothing there.
    EXPECT_FALSE(view()->CanEdit());
    // The keys move both pages, the caret staying in the second.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 0x12D);
    EXPECT_EQ(pane(4), QStringLiteral("2D"));
    EXPECT_EQ(view()->GetCaretRect().top(), first.top() + kPageTop2);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(Compare().CaretInSecond());
    EXPECT_EQ(view()->GetCaretRect().top(), first.top());
    EXPECT_TRUE(view()->CanEdit());
    // A click on the lower page puts the caret there.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(10 * 8 + 1, kPageTop2 + 1));
    EXPECT_TRUE(Compare().CaretInSecond());
    EXPECT_EQ(CaretOffset(), 0x100);

    // Without a comparison Ctrl+Tab switches the panes, as Tab does.
    Compare().Close();
    const int paneBefore = view()->Page().Pane();
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(view()->Page().Pane(), 1 - paneBefore);
}

TEST_F(CompareTest, DifferingBytesAreDrawnInTheAccentInBothPanesOfBothPages)
{
    // Letters, whose glyphs have ink enough to count: the second file's 'B' at 0x41 differs.
    QByteArray first = First(), second = First();
    first.replace(0x40, 4, "AAAA");
    second.replace(0x40, 4, "ABAA");
    StartOn(first, kCompareClient);
    Compare().Open(MakeFile(QStringLiteral("second.bin"), second));
    Settle();
    view()->HideCaret();
    const QImage img = Grab();
    for (int y0 : {0, kPageTop2}) {
        for (int pane : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "page at " << y0 << ", pane " << pane);
            EXPECT_GT(InkPixels(img, 0x41, pane, y0, Ink::Accent), 4);
            EXPECT_EQ(InkPixels(img, 0x41, pane, y0, Ink::Black), 0);
            EXPECT_EQ(InkPixels(img, 0x42, pane, y0, Ink::Accent), 0);
            EXPECT_GT(InkPixels(img, 0x42, pane, y0, Ink::Black), 4);
        }
    }
    // Shifted by a byte every byte differs from its partner.
    Key(Qt::Key_Right, Qt::AltModifier);
    const QImage shifted = Grab();
    EXPECT_GT(InkPixels(shifted, 0x31, 0, 0, Ink::Accent), 4);  // '1' beside '0'
    EXPECT_GT(InkPixels(shifted, 0x31, 1, kPageTop2, Ink::Accent), 4);
    // A selection wins over the accent: its bytes are drawn as selected.
    Key(Qt::Key_Left, Qt::AltModifier);
    PutAt(0, 0x40);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    view()->HideCaret();
    const QImage selected = Grab();
    EXPECT_EQ(InkPixels(selected, 0x41, 1, 0, Ink::Accent), 0);
    // Without the comparison nothing is drawn in the accent.
    Compare().Close();
    view()->HideCaret();
    const QImage single = Grab();
    EXPECT_EQ(InkPixels(single, 0x41, 1, 0, Ink::Accent), 0);
    EXPECT_GT(InkPixels(single, 0x43, 1, 0, Ink::Black), 4);
}

TEST_F(CompareTest, F6AndShiftF6LandOnTheDifferencesAndSaySo)
{
    StartComparing();
    Difference();
    EXPECT_EQ(CaretOffset(), 0x12C);
    EXPECT_EQ(Message(), QStringLiteral("Различие: 0000012C"));
    Difference();
    EXPECT_EQ(CaretOffset(), 3000);
    EXPECT_EQ(Message(), QStringLiteral("Различие: 00000BB8"));
    // Then the second file's bytes past the first's end: the caret on the first's last byte.
    Difference();
    EXPECT_EQ(CaretOffset(), 4095);
    EXPECT_EQ(Message(), QStringLiteral("Файлы разной длины: 4096 и 4100 байт"));
    Difference(Qt::ShiftModifier);
    EXPECT_EQ(CaretOffset(), 3000);
    Difference(Qt::ShiftModifier);
    EXPECT_EQ(CaretOffset(), 0x12C);
    Difference(Qt::ShiftModifier);
    EXPECT_EQ(CaretOffset(), 0x12C);
    EXPECT_EQ(Message(), QStringLiteral("Различий раньше нет"));
}

TEST_F(CompareTest, NoneLeftIsSaid)
{
    StartComparing(First());
    Difference();
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(Message(), QStringLiteral("Различий дальше нет"));
    Difference(Qt::ShiftModifier);
    EXPECT_EQ(Message(), QStringLiteral("Различий раньше нет"));
}

TEST_F(CompareTest, EscStopsALongScanAndTheViewStays)
{
    // Two equal files of 4 MiB read a byte at a time: millions of reads, caught while they run.
    const QByteArray big(4 << 20, 'x');
    StartOn(big, kCompareClient);
    Compare().Open(MakeFile(QStringLiteral("second.bin"), big));
    Settle();
    CompareJobSeam::SetBlockSize(1);
    PutAt(16, 0);
    const int ended = CompareJobSeam::EndedCount();
    Key(Qt::Key_F6);
    ASSERT_TRUE(Compare().IsRunning());
    EXPECT_FALSE(view()->CanEdit());  // the edit gate waits for the scan
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Compare().IsRunning(); }, 10000));
    EXPECT_GT(CompareJobSeam::EndedCount(), ended);
    EXPECT_EQ(CaretOffset(), 16);
    EXPECT_TRUE(frame()->isVisible());  // Esc stopped the scan, not the program
    EXPECT_NE(Message(), QStringLiteral("Различий дальше нет"));
}

TEST_F(CompareTest, TakingTheSecondFilesBytesWritesThemAsOneUndoStep)
{
    StartComparing();
    PutAt(0x100, 0x28);
    // Bytes 0x128..0x12F selected: 0x12C is the one that differs.
    for (int i = 0; i < 7; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(Enabled(ID_EDIT_TAKE_SECOND, 1));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_EDIT_TAKE_SECOND));
    Settle();
    QByteArray taken = First();
    taken[0x12C] = Second()[0x12C];
    EXPECT_EQ(ReadAll(path), taken);
    EXPECT_FALSE(Compare().SecondPage().Differences().Differs(0x2C));
    EXPECT_EQ(doc()->GetJournal().Chain().UndoCount(), 1u);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), First());
    EXPECT_EQ(doc()->GetJournal().Chain().UndoCount(), 0u);
    // The undo shows its offset; the byte there differs again.
    const FileOffset index = 0x12C - view()->Page().Top();
    EXPECT_TRUE(Compare().SecondPage().Differences().Differs(int(index)));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CompareTest, AByteTypedIsComparedAsItIsShown)
{
    StartComparing();
    PutAt(0x100, 0x2C);
    ASSERT_TRUE(Compare().SecondPage().Differences().Differs(0x2C));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_EDIT_INPUT_MODE));
    // The second file's byte there, typed but not yet written: the two are equal on the page.
    const QString digits = QStringLiteral("%1").arg(unsigned(static_cast<unsigned char>(Second()[0x12C])), 2, 16,
                                                    QLatin1Char('0'));
    QTest::keyClick(view(), digits.at(0).toLatin1());
    EXPECT_EQ(ReadAll(path), First());
    QTest::keyClick(view(), digits.at(1).toLatin1());
    EXPECT_FALSE(Compare().SecondPage().Differences().Differs(0x2C));
    // Written as the caret left it; the pages agree with the disk.
    Settle();
    EXPECT_EQ(static_cast<unsigned char>(ReadAll(path)[0x12C]), static_cast<unsigned char>(Second()[0x12C]));
    EXPECT_FALSE(Compare().SecondPage().Differences().Differs(0x2C));
}

TEST_F(CompareTest, TakingIsGreyWhereNothingMayBeWritten)
{
    StartOn(First(), kCompareClient);
    EXPECT_FALSE(Enabled(ID_EDIT_TAKE_SECOND, 1));  // no comparison
    Stop();
    ASSERT_TRUE(Start());
    SetClientSize(kCompareClient);
    ASSERT_NE(app->OpenDocumentFile(path, OpenMode::ReadOnly), nullptr);
    secondPath = MakeFile(QStringLiteral("second.bin"), Second());
    Compare().Open(secondPath);
    Settle();
    ASSERT_TRUE(Compare().IsOpen());
    EXPECT_TRUE(Enabled(ID_EDIT_NEXT_DIFFERENCE, 1));
    EXPECT_FALSE(Enabled(ID_EDIT_TAKE_SECOND, 1));
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_TAKE_SECOND));
    EXPECT_EQ(ReadAll(path), First());
}

TEST_F(CompareTest, ClosingOrAnotherFileEndsItAndTheFirstPageHasTheWindowAgain)
{
    StartComparing();
    // The second file never enters the recent-file list.
    for (QAction* item : RecentFileItems(frame()))
        EXPECT_FALSE(item->text().contains(QStringLiteral("second.bin"))) << item->text().toStdString();
    CloseMenus();
    Activate();
    EXPECT_TRUE(Enabled(ID_FILE_CLOSE_COMPARE, 0));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_FILE_CLOSE_COMPARE));
    Settle();
    EXPECT_FALSE(Compare().IsOpen());
    EXPECT_EQ(view()->Page().Rows(), 33);
    EXPECT_FALSE(Enabled(ID_FILE_CLOSE_COMPARE, 0));
    EXPECT_FALSE(Enabled(ID_EDIT_NEXT_DIFFERENCE, 1));
    // The second file is let go: another program may write it now.
    EXPECT_TRUE(CanTakeLock(secondPath, LOCK_EX));

    Compare().Open(secondPath);
    Settle();
    ASSERT_TRUE(Compare().IsOpen());
    const QByteArray other = MakeFile(QStringLiteral("other.bin"), Counting(100));
    ASSERT_TRUE(app->OpenDocumentFile(other));
    Settle();
    EXPECT_FALSE(Compare().IsOpen());
    EXPECT_EQ(view()->Page().Rows(), 33);
}

TEST_F(CompareTest, TheSecondPageFollowsWhatAnotherProgramWritesIntoItsFile)
{
    StartComparing(First());
    ASSERT_FALSE(Compare().SecondPage().Differences().Any());
    {
        QFile f(QFile::decodeName(secondPath));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0x21);
        f.write("Z");
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return Compare().SecondPage().Differences().Any(); }, 5000));
    EXPECT_TRUE(Compare().SecondPage().Differences().Differs(0x21));
    EXPECT_EQ(Compare().SecondPage().ByteAt(0x21), 'Z');
}

TEST_F(CompareTest, ASecondFileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    StartOn(First(), kCompareClient);
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("missing.bin")));
    AfxCallHandler([&] { Compare().Open(missing); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CFileException(CFileException::fileNotFound, ENOENT, missing).GetErrorMessage());
    EXPECT_FALSE(Compare().IsOpen());
    EXPECT_EQ(view()->Page().Rows(), 33);
    // The file shown is no second file for itself.
    boxes.clear();
    AfxCallHandler([&] { Compare().Open(path); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("сравнивать его с самим собой"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(Compare().IsOpen());
}

TEST_F(CompareTest, DraggingTheHeaderMovesTheSplitByWholeLinesAndBothPagesFollow)
{
    StartComparing();
    ASSERT_EQ(Layout(), (Split{16, 256, 16}));
    // Taken by the middle of the header and let go three lines and a bit lower: three lines.
    DragSplit(256 + 8, {256 + 8 + 20, 256 + 8 + 3 * 16 + 5});
    EXPECT_EQ(Layout(), (Split{19, 304, 13}));
    EXPECT_EQ(view()->Page().PageBytes(), 19 * 16);
    EXPECT_TRUE(FirstLine(18).startsWith(QStringLiteral("00000120: 20 21")));
    EXPECT_TRUE(SecondLine(12).startsWith(QStringLiteral("000000C0: C0 C1")));
    // A click lands on the lower page where it now stands.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(10 * 8 + 1, 304 + 16 + 16 + 1));
    EXPECT_TRUE(Compare().CaretInSecond());
    EXPECT_EQ(CaretOffset(), 0x10);

    // Up to a first page of four lines: the second's 28 lines show the difference at 0x12C far
    // below the first page's end, and the bytes beside it that are equal are not marked.
    PutAt(0, 0);
    DragSplit(304 + 8, {4 * 16 + 8});
    ASSERT_EQ(Layout(), (Split{4, 64, 28}));
    EXPECT_TRUE(Compare().SecondPage().Differences().Differs(0x12C));
    EXPECT_FALSE(Compare().SecondPage().Differences().Differs(0x12B));
    EXPECT_FALSE(Compare().SecondPage().Differences().Differs(0x1BF));
    view()->HideCaret();
    const QImage img = Grab();
    EXPECT_GT(InkPixels(img, 0x12C, 0, 64 + 16, Ink::Accent), 4);
    EXPECT_EQ(InkPixels(img, 0x12D, 0, 64 + 16, Ink::Accent), 0);

    // Neither page is squeezed away, however far the header is dragged: the first keeps the two
    // lines every page has, the second one.
    DragSplit(64 + 8, {-200});
    EXPECT_EQ(Layout(), (Split{2, 32, 30}));
    DragSplit(32 + 8, {5000});
    EXPECT_EQ(Layout(), (Split{31, 496, 1}));
    EXPECT_TRUE(SecondLine(0).startsWith(QStringLiteral("00000000: 00 01")));
    // A press on a page is no drag of the split: it selects as always.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, QPoint(10 * 8 + 1, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 200), view()->viewport()->mapToGlobal(QPointF(100, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, QPoint(100, 200));
    Settle();
    EXPECT_EQ(Layout(), (Split{31, 496, 1}));
    EXPECT_TRUE(view()->Page().GetSelection().IsActive());
}

TEST_F(CompareTest, ThePointerOverTheHeaderShowsTheResizeShape)
{
    StartComparing();
    QWidget* port = view()->viewport();
    QTest::mouseMove(port, QPoint(100, 256 + 4));
    EXPECT_EQ(port->cursor().shape(), Qt::SplitVCursor);
    QTest::mouseMove(port, QPoint(100, 100));
    EXPECT_EQ(port->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(port, QPoint(100, 256 + 15));
    EXPECT_EQ(port->cursor().shape(), Qt::SplitVCursor);
    // Without the comparison there is no header to take.
    Compare().Close();
    Settle();
    EXPECT_EQ(port->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseMove(port, QPoint(100, 256 + 4));
    EXPECT_EQ(port->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(CompareTest, TheSplitIsASharePutInTheSettingsKeptOnResizeAndEvenAfterADoubleClick)
{
    StartComparing();
    DragSplit(256 + 8, {256 + 8 + 3 * 16});
    ASSERT_EQ(Layout(), (Split{19, 304, 13}));
    // The header's middle at 312 of 528 pixels.
    EXPECT_NEAR(StoredSplit().toDouble(), 312.0 / 528, 1e-9);

    // A new run starts where the last left it.
    Stop();
    ASSERT_TRUE(Start());
    SetClientSize(kCompareClient);
    ASSERT_TRUE(app->OpenDocumentFile(path));
    Compare().Open(secondPath);
    Settle();
    EXPECT_EQ(Layout(), (Split{19, 304, 13}));

    // Half as high again: the same share, of 792 pixels, on whole lines; and back again, with
    // nothing lost to the rounding.
    SetClientSize(QSize(632, 792));
    Settle();
    EXPECT_EQ(Layout(), (Split{29, 464, 19}));
    SetClientSize(kCompareClient);
    Settle();
    EXPECT_EQ(Layout(), (Split{19, 304, 13}));
    EXPECT_TRUE(SecondLine(12).startsWith(QStringLiteral("000000C0: C0 C1")));

    // A double click on the header: even again, and so it stays for the next comparison.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, QPoint(100, 304 + 8));
    Settle();
    EXPECT_EQ(Layout(), (Split{16, 256, 16}));
    EXPECT_NEAR(StoredSplit().toDouble(), 0.5, 1e-9);
    Compare().Close();
    Compare().Open(secondPath);
    Settle();
    EXPECT_EQ(Layout(), (Split{16, 256, 16}));
}

TEST_F(CompareTest, AStoredSplitThatCannotBeUsedGivesAnEvenOne)
{
    StartOn(First(), kCompareClient);
    secondPath = MakeFile(QStringLiteral("second.bin"), Second());
    for (const char* stored : {"0.75", "abc", "", "0", "1", "-0.25", "1.5", "nan", "inf"}) {
        SCOPED_TRACE(stored);
        {
            QSettings settings(SettingsPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Compare/Split"), QString::fromLatin1(stored));
        }
        Compare().Open(secondPath);
        Settle();
        // 0.75 of 528 is 396, the header's middle: 24 lines above it.
        EXPECT_EQ(Layout(), std::string(stored) == "0.75" ? (Split{24, 384, 8}) : (Split{16, 256, 16}));
        Compare().Close();
        Settle();
        EXPECT_EQ(view()->Page().Rows(), 33);
    }
}

}  // namespace

// In UTF-8 the second page shows its characters with the first page's glyphs: a letter both
// files hold reads the same in both, and one only the second holds gets a code of its own.
TEST_F(CompareTest, TheSecondPageShowsItsCharactersInTheEncodingShown)
{
    const QByteArray first = QStringLiteral("Привет, мир! ").repeated(40).toUtf8();
    QByteArray second = first;
    second.replace(0, 2, QStringLiteral("Ж").toUtf8());
    StartOn(first, kCompareClient);
    secondPath = MakeFile(QStringLiteral("second.txt"), second);
    Compare().Open(secondPath);
    Settle();
    ASSERT_TRUE(Compare().IsOpen());
    frame()->ExecuteCommand(ID_CHARSET_UTF8);
    Settle();
    const PageModel& p = view()->Page();
    auto shows = [&](const char* text, int i) {
        const unsigned char code = static_cast<unsigned char>(
            text[size_t((i / p.BytesPerLine()) * p.LineLength() + CharColumn(p.Geometry(), i))]);
        const char32_t c = p.GlyphCharacters()[code];
        return QString::fromUcs4(&c, 1);
    };
    const char* secondText = Compare().SecondPage().Text();
    ASSERT_NE(secondText, nullptr);
    EXPECT_EQ(shows(p.Text(), 0), QStringLiteral("П"));
    EXPECT_EQ(shows(secondText, 0), QStringLiteral("Ж"));
    for (const int i : {1, 2, 3, 5}) {
        EXPECT_EQ(shows(secondText, i), shows(p.Text(), i)) << i;
    }
    EXPECT_EQ(shows(secondText, 2), QStringLiteral("р"));
    EXPECT_EQ(shows(secondText, 3), QStringLiteral("·"));
}
