// Moving through the file with real input: key presses, clicks, the wheel and the scroll bar,
// and switching the radix.

#include "../unit/KeyCases.h"
#include "ViewFixture.h"

#include "res/Resource.h"

#include <QDialog>
#include <QMenu>
#include <QTimer>
#include <QStyleOptionSlider>
#include <QWheelEvent>

// --- Keys --------------------------------------------------------------------------------

class KeyTableTest : public ViewFixture, public testing::WithParamInterface<KeyCase>
{
};

// Each case puts the page and caret at a start, sends one real key press and compares where they
// end up, and also how much work it caused: a rebuilt page, a redraw alone, or nothing.
TEST_P(KeyTableTest, RealKeyPress)
{
    const KeyCase& c = GetParam();
    StartOn(Counting(c.length));
    // The table's wanted offsets hold just for this line and page size, so a window of another
    // shape must stop the test here and not fail case by case.
    ASSERT_EQ(view()->Page().BytesPerLine(), kCaseBytesPerLine);
    ASSERT_EQ(view()->Page().PageBytes(), kCasePageBytes);
    PutAt(c.top, c.caret);
    // Taken after PutAt, so that what the setup rebuilt and drew does not count as the key's work.
    const int builds = Builds();
    const int draws = Draws();
    MarkStatus();

    Key(QtKeyFor(c.vk), c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
    // Lets pending paints happen, or a needless redraw could come after the counters are read.
    Settle();

    EXPECT_EQ(view()->Page().Top(), c.wantTop);
    EXPECT_EQ(view()->Page().Caret(), c.wantCaret);
    EXPECT_FALSE(view()->IsCtrlDown());
    // A change of page costs exactly one rebuild; a caret that moves within the page costs none.
    EXPECT_EQ(Builds() - builds, c.repaint == Repaint::Page ? 1 : 0) << "page rebuilds";
    if (c.repaint == Repaint::None) {
        EXPECT_EQ(Draws(), draws) << "nothing may be redrawn";
        EXPECT_TRUE(StatusMarked()) << "the status bar is left alone";
    } else {
        // How many paint calls one change takes is not fixed, so more than before is all that is
        // asked.
        EXPECT_GT(Draws(), draws);
        // The pane shows the offset in the file, page start plus caret, padded with zeros to ten
        // digits.
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(c.wantTop + c.wantCaret, 10, 10, QLatin1Char('0')));
    }
    // The caret stands on its byte's digits; the thumb on the page's start.
    const int col = c.wantCaret % 16;
    const int row = c.wantCaret / 16;
    // Ten columns of address come first, then three columns a byte, two digits and a space, each 8
    // pixels wide. Caret 37 is row 2, column 5: x = (10 + 15) * 8 = 200 and y = 32. The caret
    // covers both digits, 16 pixels.
    EXPECT_EQ(view()->GetCaretRect(), QRect((10 + 3 * col) * 8, row * 16, 16, 16));
    // A file shorter than the 256 bytes of a page has nowhere to scroll, so its thumb stays at 0.
    EXPECT_EQ(Bar()->value(), c.length >= 256 ? ScrollPosition(c.wantTop, c.length) : 0);
}

// The case's name becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

using NavigationTest = ViewFixture;

TEST_F(NavigationTest, TabOnAnEmptyFileSwitchesThePaneAndReshapesTheCaret)
{
    StartOn(QByteArray());
    ASSERT_EQ(view()->Page().Pane(), 0);
    EXPECT_EQ(view()->GetCaretRect().size(), QSize(16, 16));
    MarkStatus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(view()->Page().Pane(), 1);
    EXPECT_EQ(view()->GetCaretRect().size(), QSize(8, 16));
    // The caret exists but stays hidden, as an empty file has no byte for it to stand on. Its size
    // must follow the pane all the same.
    EXPECT_TRUE(view()->HasCaret());
    EXPECT_FALSE(view()->IsCaretVisible());
    EXPECT_TRUE(view()->hasFocus()) << "Tab belongs to the view, not to focus navigation";
    EXPECT_TRUE(StatusMarked());
    Key(Qt::Key_Tab);
    EXPECT_EQ(view()->Page().Pane(), 0);
    EXPECT_EQ(view()->GetCaretRect().size(), QSize(16, 16));
}

TEST_F(NavigationTest, TabMovesTheCaretToTheSameByteInTheOtherPane)
{
    StartOn(Counting(1000));
    PutAt(0, 37);
    MarkStatus();
    const int builds = Builds();
    Key(Qt::Key_Tab);
    EXPECT_EQ(view()->Page().Pane(), 1);
    // Byte 37 is row 2, column 5. The characters start at 480, so x = 480 + 5 * 8 = 520 and y =
    // 32, one character wide.
    EXPECT_EQ(view()->GetCaretRect(), QRect(520, 32, 8, 16));
    EXPECT_TRUE(view()->IsCaretVisible());
    EXPECT_TRUE(StatusMarked());
    // Both panes show the same bytes, so changing between them needs no new page.
    EXPECT_EQ(Builds(), builds);
}

TEST_F(NavigationTest, CtrlReleasedInADialogNoLongerCounts)
{
    StartOn(Counting(1000));
    // A press without its release: the view now believes Ctrl is down.
    QTest::keyPress(view(), Qt::Key_Control);
    ASSERT_TRUE(view()->IsCtrlDown());

    // A dialog takes the focus while Ctrl is held, and Ctrl is let go there.
    bool sawDialog = false;
    AfxSetDialogHook([&](CDialog& dlg) {
        sawDialog = true;
        QDialog* wnd = dlg.GetWindow();
        wnd->activateWindow();
        // The dialog has to be the active window before Ctrl is let go, so that the view has lost
        // the focus and gets no release of its own.
        EXPECT_TRUE(QTest::qWaitForWindowActive(wnd, 2000));
        QTest::keyRelease(wnd, Qt::Key_Control);
        dlg.ClickButton(IDOK);
    });
    frame()->ExecuteCommand(ID_APP_ABOUT);
    // The hook captures a local by reference, so it is removed before the assertion below can
    // leave the test.
    AfxSetDialogHook(nullptr);
    ASSERT_TRUE(sawDialog);
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), 2000));
    Settle();

    // A plain Right moves the caret by one. With a stale Ctrl it would move the page instead and
    // leave the caret at 0, which the two checks tell apart.
    Key(Qt::Key_Right);
    EXPECT_EQ(view()->Page().Top(), 0) << "the page moved as if Ctrl were still held";
    EXPECT_EQ(view()->Page().Caret(), 1);
    EXPECT_TRUE(view()->IsCaretVisible()) << "the caret is made anew when the frame is active again";

    // Ctrl held in the view still moves the page.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view()->Page().Top(), 1);
    // The caret keeps its place on the screen while the page moves under it, so it now stands on
    // file offset 2.
    EXPECT_EQ(view()->Page().Caret(), 1);
}

TEST_F(NavigationTest, AHeldCtrlSurvivesAutoRepeat)
{
    StartOn(Counting(1000));
    QTest::keyPress(view(), Qt::Key_Control);
    // A held key repeats as presses with auto-repeat releases between them, which must not
    // count as letting go.
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as auto-repeat, which is all that sets it apart from a
        // real release.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(view(), &release);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
        QApplication::sendEvent(view(), &press);
    }
    QTest::keyClick(view(), Qt::Key_Right, Qt::ControlModifier);
    // Had a repeated release counted, Ctrl would be lost and the caret would have moved in place
    // of the page.
    EXPECT_EQ(view()->Page().Top(), 1);
    // A release without the auto-repeat mark must still end the hold.
    QTest::keyRelease(view(), Qt::Key_Control);
    EXPECT_FALSE(view()->IsCtrlDown());
}

// --- Mouse -------------------------------------------------------------------------------

struct HitCase {
    const char* name;
    FileOffset length;
    int x, y;
    bool hit;
    // The caret and pane of a case are read just for hits; the zeros of a miss are not what the
    // test expects there.
    int caret;  // when hit
    int pane;
};

// GoogleTest prints a parameter with this operator; without it a failure would show the bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const HitCase& c)
{
    return os << c.name;
}

class HitTableTest : public ViewFixture, public testing::WithParamInterface<HitCase>
{
};

// 16 rows in a client 8 pixels taller than they are, so that y = 256 lies inside the window.
TEST_P(HitTableTest, Click)
{
    const HitCase& c = GetParam();
    StartOn(Counting(c.length), QSize(632, 264));
    ASSERT_EQ(view()->Page().Rows(), 16);
    // Start in the character pane on byte 5, so that a miss shows it changed nothing.
    Key(Qt::Key_Tab);
    PutAt(0, 5);
    // Byte 5, or the start of an empty file.
    const int indexBefore = view()->Page().Caret();
    // PutAt asked for byte 5, but an empty file has no such byte, so its caret stays at 0.
    ASSERT_EQ(indexBefore, c.length == 0 ? 0 : 5);
    const QRect caretBefore = view()->GetCaretRect();
    // Marked after the setup, so that just the click can wipe the mark.
    MarkStatus();

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(c.x, c.y));
    Settle();

    EXPECT_EQ(view()->Page().Top(), 0) << "a click never moves the page";
    if (c.hit) {
        EXPECT_EQ(view()->Page().Caret(), c.caret);
        EXPECT_EQ(view()->Page().Pane(), c.pane);
        EXPECT_EQ(view()->GetCaretRect().width(), c.pane == 0 ? 16 : 8);
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(c.caret, 10, 10, QLatin1Char('0')));
    } else {
        EXPECT_EQ(view()->Page().Caret(), indexBefore);
        // The pane is 1 from the Tab above. A miss that still chose a pane by its x would show
        // here.
        EXPECT_EQ(view()->Page().Pane(), 1);
        EXPECT_EQ(view()->GetCaretRect(), caretBefore);
        EXPECT_TRUE(StatusMarked());
    }
}

// The digits run from 80 to 463, 24 pixels a byte with its trailing space: 103 is still byte 0 and
// 104 is byte 1. From 464 to 479 is the gap, and from 480 to 607 are the characters, 8 pixels
// each. Row 15 ends at y = 255 and begins with byte 240. In a file of 100 bytes the last, 99, is
// row 6, column 3; the place after it counts as a miss.
static constexpr HitCase kHitCases[] = {
    {"AddressColumn", 1000, 79, 0, false, 0, 0},
    {"FirstDigitOfByte0", 1000, 80, 0, true, 0, 0},
    {"SpaceAfterByte0", 1000, 103, 0, true, 0, 0},
    {"FirstDigitOfByte1", 1000, 104, 0, true, 1, 0},
    {"GapStart", 1000, 464, 0, false, 0, 0},
    {"GapMiddle", 1000, 470, 40, false, 0, 0},
    {"GapEnd", 1000, 479, 0, false, 0, 0},
    {"FirstCharacter", 1000, 480, 0, true, 0, 1},
    {"LastCharacter", 1000, 607, 0, true, 15, 1},
    {"PastTheLine", 1000, 608, 0, false, 0, 0},
    {"LastRow", 1000, 80, 255, true, 240, 0},
    {"BelowTheLastRow", 1000, 80, 256, false, 0, 0},
    {"ShortFilesLastByte", 100, 80 + 3 * 24, 6 * 16, true, 99, 0},
    {"ShortFilesLastCharacter", 100, 480 + 3 * 8, 6 * 16 + 15, true, 99, 1},
    {"AfterTheShortFilesEnd", 100, 80 + 4 * 24, 6 * 16, false, 0, 0},
    {"AfterTheShortFilesEndInTheCharacters", 100, 480 + 4 * 8, 6 * 16, false, 0, 0},
    {"EmptyFile", 0, 80, 0, false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Points, HitTableTest, testing::ValuesIn(kHitCases),
                         [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, AClickInTheOtherPaneRemakesTheCaretAndAClickOnTheCaretRewritesTheStatus)
{
    StartOn(Counting(1000));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(480 + 5 * 8, 2 * 16));
    EXPECT_EQ(view()->Page().Pane(), 1);
    EXPECT_EQ(view()->Page().Caret(), 37);
    EXPECT_EQ(view()->GetCaretRect(), QRect(520, 32, 8, 16));
    EXPECT_TRUE(view()->IsCaretVisible());

    MarkStatus();
    // The far corner of the same cell: x = 527 and y = 47 still belong to column 5 and row 2, byte
    // 37.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(480 + 5 * 8 + 7, 2 * 16 + 15));
    EXPECT_EQ(view()->Page().Caret(), 37);
    EXPECT_EQ(pane(6), QStringLiteral("0000000037")) << "a hit rewrites the status even on the same byte";

    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80 + 5 * 24, 2 * 16));
    EXPECT_EQ(view()->Page().Pane(), 0);
    // x = 80 + 5 * 24 = 200: the same byte, now as two digits wide.
    EXPECT_EQ(view()->GetCaretRect(), QRect(200, 32, 16, 16));
}

TEST_F(NavigationTest, ADoubleClickPutsTheCaretOnTheByte)
{
    StartOn(Counting(1000));
    // The double click may open a dialog to change the byte: answer it with Cancel.
    AfxSetDialogHook([](CDialog& dlg) { dlg.ClickButton(IDCANCEL); });
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80 + 2 * 24, 16));
    // x = 128 is column 2 and y = 16 is row 1, so the byte is 16 + 2 = 18.
    EXPECT_EQ(view()->Page().Caret(), 18);
    EXPECT_EQ(view()->Page().Pane(), 0);
    EXPECT_EQ(ReadAll(path), Counting(1000)) << "cancelled: the file is as it was";
}

// --- Scroll bar and wheel ----------------------------------------------------------------

TEST_F(NavigationTest, TheScaleForAThousandBytes)
{
    StartOn(Counting(1000));
    EXPECT_TRUE(Bar()->isEnabled());
    // The bar's scale runs to 32767 whatever the file's length. A page of 256 of 1000 bytes takes
    // 256 * 32767 / 1000 of it, cut to 8388.
    EXPECT_EQ(view()->GetScrollInfo().nPage, 8388);
    EXPECT_EQ(view()->GetScrollInfo().nMax, 32767);
    EXPECT_EQ(Bar()->pageStep(), 8388);
    // The thumb's start can go no further than the scale less the thumb itself: 32768 - 8388 =
    // 24380.
    EXPECT_EQ(Bar()->maximum(), 32768 - 8388);
    EXPECT_EQ(Bar()->value(), 0);
}

TEST_F(NavigationTest, LineAndPageActions)
{
    StartOn(Counting(1000));
    struct Step {
        QAbstractSlider::SliderAction action;
        FileOffset top;
    };
    // A line is 16 bytes and a page 256. From 528 a page down would give 784, but the last full
    // page starts at 1000 - 256 = 744, so it stops there. The way back starts from 744 and not
    // from a line boundary, giving 728, 472 and 216; one more page would fall below zero and stops
    // at 0.
    static constexpr Step kSteps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 16}, {QAbstractSlider::SliderPageStepAdd, 272},
        {QAbstractSlider::SliderPageStepAdd, 528},  {QAbstractSlider::SliderPageStepAdd, 744},
        {QAbstractSlider::SliderSingleStepSub, 728}, {QAbstractSlider::SliderPageStepSub, 472},
        {QAbstractSlider::SliderPageStepSub, 216},  {QAbstractSlider::SliderPageStepSub, 0},
    };
    PutAt(0, 20);
    for (const Step& s : kSteps) {
        Bar()->triggerAction(s.action);
        EXPECT_EQ(view()->Page().Top(), s.top) << "action " << s.action;
        EXPECT_EQ(view()->Page().Caret(), 20) << "a scroll keeps the caret's place on the screen";
        EXPECT_EQ(Bar()->value(), ScrollPosition(s.top, 1000)) << "action " << s.action;
        // The caret's index stays 20 while the page moves, so the offset shown moves with the
        // page: 36 after the first step.
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(s.top + 20, 10, 10, QLatin1Char('0')));
    }
}

TEST_F(NavigationTest, LineDownOnTheLastPageChangesNothing)
{
    StartOn(Counting(1000));
    // 744 is the last page's start, 1000 - 256, so a line down has nowhere to go and must cause no
    // work at all.
    PutAt(744, 10);
    const int builds = Builds();
    const int draws = Draws();
    MarkStatus();
    Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle();
    EXPECT_EQ(view()->Page().Top(), 744);
    EXPECT_EQ(Builds(), builds);
    EXPECT_EQ(Draws(), draws);
    EXPECT_TRUE(StatusMarked());
    // 744 * 32767 / 1000 is 24378.6, cut to 24378. That is two short of the bar's maximum of
    // 24380, so the page's end and the thumb's end do not quite meet.
    EXPECT_EQ(Bar()->value(), 24378);
}

TEST_F(NavigationTest, CodesThatMoveNothingPutTheThumbBack)
{
    StartOn(Counting(1000));
    PutAt(488, 0);
    const int at = ScrollPosition(488, 1000);
    ASSERT_EQ(Bar()->value(), at);

    // To the top and the bottom end of the bar: the page stays.
    for (auto action : {QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMaximum}) {
        const int builds = Builds();
        Bar()->triggerAction(action);
        EXPECT_EQ(view()->Page().Top(), 488) << "action " << action;
        EXPECT_EQ(Bar()->value(), at) << "action " << action;
        // Qt keeps the thumb's position apart from the value, so both have to go back.
        EXPECT_EQ(Bar()->sliderPosition(), at) << "action " << action;
        EXPECT_EQ(Builds(), builds);
    }
    // The end of a drag and of a click: the thumb goes back to the page's place.
    for (UINT code : {SB_THUMBPOSITION, SB_ENDSCROLL, SB_TOP, SB_BOTTOM}) {
        {
            // Moves the thumb without telling the view, so that the page stays at 488 and just the
            // call to OnVScroll can bring the bar back to it. The blocker ends with its scope,
            // before that call.
            const QSignalBlocker quiet(Bar());
            Bar()->setValue(100);
        }
        // The position of 100 handed over must not be obeyed: it stands for a place almost at the
        // file's start.
        view()->OnVScroll(code, 100);
        EXPECT_EQ(view()->Page().Top(), 488) << "code " << code;
        EXPECT_EQ(Bar()->value(), at) << "code " << code;
    }
}

namespace {

// The bar's state as its style reads it, to find where the style draws the thumb and groove.
QStyleOptionSlider SliderOption(QScrollBar* bar)
{
    QStyleOptionSlider opt;
    // initFrom fills in what is common to widgets, such as the rectangle and state. The fields of
    // a slider are copied by hand below, because the bar's own initStyleOption is protected.
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = Qt::Vertical;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return opt;
}

}  // namespace

// Plays a drag as press, moves and release sent to the bar. The page has to follow each move and
// not wait for the release, and afterwards the thumb settles on the place that belongs to the
// page.
TEST_F(NavigationTest, DraggingTheThumbScrollsLiveAndPutsItBackOnRelease)
{
    StartOn(Counting(1000));
    QScrollBar* bar = Bar();
    const QStyleOptionSlider opt = SliderOption(bar);
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    ASSERT_TRUE(thumb.isValid());

    // As Qt has it, a move names no button that caused it and just the ones held, while a press
    // and a release name the left one.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, bar->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    const QPoint grip = thumb.center();
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    ASSERT_TRUE(bar->isSliderDown());

    // Halfway: a tracked position of about 16384 gives a page start of about 496, on a line.
    const int travel = groove.height() - thumb.height();
    // The thumb can travel the groove's height less its own, so half of that brings it to the
    // middle of the scale.
    send(QEvent::MouseMove, grip + QPoint(0, travel / 2), Qt::LeftButton);
    const int tracked = bar->sliderPosition();
    EXPECT_GT(tracked, 0);
    // The exact position depends on the pixels of the style, so the wanted page is worked out from
    // the position reached.
    EXPECT_EQ(view()->Page().Top(), TrackedTopOffset(tracked, 1000, 16));
    EXPECT_EQ(view()->Page().Top() % 16, 0);

    // All the way down: the lowest thumb position gives 736, one line short of the end.
    send(QEvent::MouseMove, grip + QPoint(0, groove.height()), Qt::LeftButton);
    // The move goes further than the travel, so the thumb stops at its maximum, 32768 - 8388.
    EXPECT_EQ(bar->sliderPosition(), 24380);
    // 24380 on the scale stands for about byte 744, which is cut down to a whole line: 46 * 16 =
    // 736.
    EXPECT_EQ(view()->Page().Top(), 736);

    send(QEvent::MouseButtonRelease, grip + QPoint(0, groove.height()), Qt::NoButton);
    Settle();
    EXPECT_FALSE(bar->isSliderDown());
    EXPECT_EQ(view()->Page().Top(), 736);
    // 736 * 32767 / 1000 is 24116 when cut, so on release the thumb moves up a little from 24380.
    EXPECT_EQ(bar->value(), ScrollPosition(736, 1000)) << "the thumb goes to the page's place";
    EXPECT_EQ(bar->sliderPosition(), ScrollPosition(736, 1000));

    // A line down from there brings the last line into view.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // 736 + 16 would be 752, past the last page's start, so the step ends at 744.
    EXPECT_EQ(view()->Page().Top(), 744);
}

// Qt's own menu on the bar, opened with the right button at `at` and answered by a click on its
// item `item` (separators not counted). Returns the y the thumb's centre had when the menu was
// opened, and false when no menu came up.
bool ChooseFromBarMenu(QScrollBar* bar, QPoint at, int item, QStringList* texts = nullptr)
{
    bool shown = false;
    // Set before the event is sent: the menu runs its own event loop inside that call, and the
    // timer fires there to answer it.
    QTimer::singleShot(0, bar, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QList<QAction*> items;
        for (QAction* a : menu->actions()) {
            // Separators are skipped so that item counts just the entries that can be chosen, in
            // step with the caller's enum.
            if (!a->isSeparator())
                items << a;
        }
        shown = items.size() == 7;
        for (const QAction* a : items) {
            if (texts)
                *texts << a->text();
        }
        // A menu with another number of entries is closed unanswered. Left open, it would keep its
        // event loop running and the call below would not come back.
        if (!shown) {
            menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[item]).center());
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    // Comes back when the menu has closed, by which time the lambda has set shown.
    QApplication::sendEvent(bar, &e);
    return shown;
}

QRect ThumbRect(QScrollBar* bar)
{
    // The option is built anew for each call, so the rectangle follows the thumb's present
    // position.
    const QStyleOptionSlider opt = SliderOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
}

// Each item of the bar's menu, chosen as the user does: "Scroll here" jumps the page to the
// thumb's new place, the page and line items step, and "Top" and "Bottom", which this program
// ignores, leave page and thumb where they were.
TEST_F(NavigationTest, TheBarsOwnMenuMovesThePageWithTheThumb)
{
    // The order is that of the menu's entries, since the value is used as an index into them.
    enum Item { ScrollHere, Top, Bottom, PageUp, PageDown, LineUp, LineDown };
    struct Case {
        Item item;
        FileOffset want;  // -1: where the thumb was sent
    };
    // From 488 a page up is 488 - 256 = 232, a page down 744, a line up 472 and a line down 504.
    static constexpr Case kCases[] = {
        {ScrollHere, -1}, {Top, 488}, {Bottom, 488}, {PageUp, 232}, {PageDown, 744}, {LineUp, 472}, {LineDown, 504},
    };
    StartOn(Counting(1000));
    QScrollBar* bar = Bar();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.item);
        // Each case starts again from 488, so no result depends on the case before it.
        PutAt(488, 5);
        const QRect thumb = ThumbRect(bar);
        // Halfway between the top of the bar and the thumb, in the page area.
        const QPoint at(bar->width() / 2, thumb.top() / 2);
        QStringList texts;
        ASSERT_TRUE(ChooseFromBarMenu(bar, at, c.item, &texts));
        // Qt's own words, in the program's language.
        EXPECT_EQ(texts.value(ScrollHere), QCoreApplication::translate("QScrollBar", "Scroll here"));
        // Tells a loaded translation from a missing one, for which translate gives back the
        // English text and the check above would pass.
        EXPECT_NE(texts.value(ScrollHere), QStringLiteral("Scroll here"));
        Settle();
        if (c.want >= 0) {
            EXPECT_EQ(view()->Page().Top(), c.want);
        } else {
            // The menu was opened above the thumb but below the top, so the page must land between
            // the start and where it was.
            EXPECT_GT(view()->Page().Top(), 0);
            EXPECT_LT(view()->Page().Top(), 488);
            EXPECT_EQ(view()->Page().Top() % 16, 0);
            // Pixels are far coarser than the scale and the page start is cut to a line, so four
            // pixels either way are allowed.
            EXPECT_TRUE(ThumbRect(bar).adjusted(0, -4, 0, 4).contains(at))
                << "the thumb stands where the menu was opened";
        }
        EXPECT_EQ(bar->value(), ScrollPosition(view()->Page().Top(), 1000)) << "bar and page agree";
        EXPECT_EQ(bar->sliderPosition(), bar->value());
        EXPECT_EQ(view()->Page().Caret(), 5);
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(view()->Page().Top() + 5, 10, 10, QLatin1Char('0')));
        // Byte k of this file is k cut to eight bits, so the page's first byte tells whether its
        // data was read again for the new start.
        EXPECT_EQ(view()->Page().Data()[0], (view()->Page().Top() & 0xFF)) << "the page shows the bytes there";
    }
}

TEST_F(NavigationTest, AClickOnTheArrowScrollsALine)
{
    StartOn(Counting(1000));
    QScrollBar* bar = Bar();
    // Three pixels above the bar's lower edge, inside the arrow for a line down.
    const QPoint downArrow(bar->width() / 2, bar->height() - 3);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, downArrow);
    // The line is scrolled on the press; the release must add no second one.
    EXPECT_EQ(view()->Page().Top(), 16);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, downArrow);
    Settle();
    EXPECT_EQ(view()->Page().Top(), 16);
    EXPECT_EQ(bar->value(), ScrollPosition(16, 1000));
    EXPECT_TRUE(view()->hasFocus()) << "the keys still go to the page";
}

TEST_F(NavigationTest, TheWheelScrollsThreeLinesANotch)
{
    StartOn(Counting(1000));
    PutAt(0, 7);
    auto wheel = [&](int delta) {
        const QPointF at(100, 100);
        // The angle is in eighths of a degree, where 120 is one notch of a common wheel. The pixel
        // delta is left empty.
        QWheelEvent e(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view()->viewport(), &e);
        Settle();
    };
    const int builds = Builds();
    wheel(-120);
    EXPECT_EQ(view()->Page().Top(), 48);
    // The page is built once for each of the three lines, not once for the notch.
    EXPECT_EQ(Builds() - builds, 3) << "three line notifications";
    EXPECT_EQ(view()->Page().Caret(), 7);
    EXPECT_EQ(Bar()->value(), ScrollPosition(48, 1000));
    // Half a notch moves nothing but must be remembered, so that the next half completes it: 48 +
    // 48 = 96.
    wheel(-60);
    EXPECT_EQ(view()->Page().Top(), 48) << "half a notch waits for the other half";
    wheel(-60);
    EXPECT_EQ(view()->Page().Top(), 96);
    // Two notches the other way are six lines, 96 bytes, which leads exactly back to the start.
    wheel(240);
    EXPECT_EQ(view()->Page().Top(), 0);
}

// --- Radix -------------------------------------------------------------------------------

TEST_F(NavigationTest, HexToBinMovesACaretBeyondTheNewPageToItsLastByte)
{
    StartOn(Counting(1000));
    PutAt(100, 200);
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    EXPECT_EQ(view()->Page().Radix(), 0);
    EXPECT_EQ(view()->Page().BytesPerLine(), 6);
    EXPECT_EQ(view()->Page().PageBytes(), 96);
    EXPECT_EQ(view()->Page().Top(), 100);
    // A page of binary is 6 * 16 = 96 bytes, so caret 200 has no place on it and goes to the last
    // one, 95. The page's start stays, and the offset goes from 300 to 195.
    EXPECT_EQ(view()->Page().Caret(), 95);
    EXPECT_EQ(pane(6), QStringLiteral("0000000195"));
    // The file's byte 195 has the value 195, which is 128 + 64 + 2 + 1.
    EXPECT_EQ(pane(1), QStringLiteral("11000011"));
    // Row 15, column 5: (10 + 5 * 9) columns in.
    EXPECT_EQ(view()->GetCaretRect(), QRect(55 * 8, 15 * 16, 64, 16));
    EXPECT_EQ(view()->GetScrollInfo().nPage, ScrollPageSize(96, 1000));
    EXPECT_EQ(Bar()->value(), ScrollPosition(100, 1000));
}

TEST_F(NavigationTest, HexToBinKeepsACaretThatFitsOnItsByte)
{
    StartOn(Counting(1000));
    PutAt(100, 37);
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    EXPECT_EQ(view()->Page().Top(), 100);
    EXPECT_EQ(view()->Page().Caret(), 37);
    EXPECT_EQ(pane(6), QStringLiteral("0000000137"));
    // Six bytes to a line now: 37 = 6 * 6 + 1, so row 6 and column 1, with nine columns a byte,
    // eight digits and a space.
    EXPECT_EQ(view()->GetCaretRect().topLeft(), QPoint((10 + 1 * 9) * 8, 6 * 16));
}

TEST_F(NavigationTest, SwitchingBackKeepsThePageFull)
{
    StartOn(Counting(1000));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(view()->Page().Top(), 1000 - 96);
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_HEX));
    EXPECT_EQ(view()->Page().PageBytes(), 256);
    // Staying at 904 would leave 96 bytes on a page for 256, so the start moves back to 1000 - 256
    // = 744.
    EXPECT_EQ(view()->Page().Top(), 744);
    // The caret keeps its place on the page and not its byte: offset 904 + 95 = 999 becomes 744 +
    // 95 = 839.
    EXPECT_EQ(view()->Page().Caret(), 95);
    EXPECT_EQ(pane(6), QStringLiteral("0000000839"));
    EXPECT_EQ(Bar()->value(), ScrollPosition(744, 1000));
}

TEST_F(NavigationTest, CaretWidthFollowsTheRadixAndThePane)
{
    StartOn(Counting(1000));
    struct Case {
        UINT command;
        int radix;
        int columns;
    };
    // Each row gives the command, the index of its radix and the digits a byte takes, which is the
    // caret's width in columns of 8 pixels.
    static constexpr Case kCases[] = {
        {ID_VIEW_BIN, 0, 8}, {ID_VIEW_OCT, 1, 3}, {ID_VIEW_DEC, 2, 3}, {ID_VIEW_HEX, 3, 2}};
    for (const Case& c : kCases) {
        ASSERT_TRUE(frame()->ExecuteCommand(c.command));
        ASSERT_EQ(view()->Page().Radix(), c.radix);
        EXPECT_EQ(view()->GetCaretRect().size(), QSize(c.columns * 8, 16)) << "radix " << c.radix;
        EXPECT_TRUE(view()->IsCaretVisible());
        Key(Qt::Key_Tab);
        // In the character pane the caret is one column wide in every radix. The second Tab goes
        // back to the digits for the next case.
        EXPECT_EQ(view()->GetCaretRect().size(), QSize(8, 16)) << "radix " << c.radix;
        Key(Qt::Key_Tab);
    }
}

TEST_F(NavigationTest, TheRadixInForceChangesNothing)
{
    StartOn(Counting(1000));
    PutAt(488, 37);
    // Paints left over from the setup are done with before the counters are read, so a later
    // change is the command's own.
    Settle();
    const int builds = Builds();
    const int draws = Draws();
    MarkStatus();
    const QRect caret = view()->GetCaretRect();
    {
        const QSignalBlocker quiet(Bar());
        Bar()->setValue(5);  // a reset of the scroll bar would put it back
    }
    // The command still counts as carried out; it must just have no effect.
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_HEX));
    Settle();
    EXPECT_EQ(Builds(), builds);
    EXPECT_EQ(Draws(), draws);
    EXPECT_TRUE(StatusMarked());
    EXPECT_EQ(view()->GetCaretRect(), caret);
    EXPECT_EQ(Bar()->value(), 5);
}

TEST_F(NavigationTest, ExactlyOneRadixIsMarked)
{
    StartOn(Counting(1000));
    static constexpr UINT kCommands[] = {ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX};
    for (UINT chosen : kCommands) {
        ASSERT_TRUE(frame()->ExecuteCommand(chosen));
        // The marks are brought up to date in the idle update and not by the command, so it is run
        // by hand before they are read.
        frame()->OnIdleUpdateCmdUI();
        for (UINT id : kCommands)
            EXPECT_EQ(frame()->GetCommandAction(id)->isChecked(), id == chosen) << id << " after " << chosen;
    }
}

TEST_F(NavigationTest, SwitchingWithoutAFileKeepsTheCaretHiddenAndThePanesEmpty)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_BIN));
    EXPECT_EQ(view()->Page().Digits(), 8);
    // A byte takes ten columns in binary, eight digits, a space and its character; the 13 do not
    // depend on how many there are. The layout must follow the radix even with no file open.
    EXPECT_EQ(view()->Page().LineLength(), view()->Page().BytesPerLine() * 10 + 13);
    EXPECT_FALSE(view()->IsCaretVisible());
    EXPECT_FALSE(Bar()->isEnabled());
    // Pane 0 is left out: it is the one that carries messages, not facts about the byte under the
    // caret.
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(pane(i), QString()) << "pane " << i;
}
