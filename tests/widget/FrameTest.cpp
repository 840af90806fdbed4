// The main frame: where it opens, its status bar and its panes, and the View menu's bar
// switches.

#include "AppFixture.h"
#include "ShellProbe.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolTip>

namespace {

struct PlacementCase {
    int width, height;
    int x, y;
};

class CentredPositionTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(CentredPositionTest, CentresByAnArithmeticShift)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(CMainFrame::CentredPosition(c.width, c.height), QPoint(c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(, CentredPositionTest,
                         ::testing::Values(PlacementCase{1024, 768, 192, 144}, PlacementCase{1280, 1024, 320, 272},
                                           PlacementCase{800, 600, 80, 60}, PlacementCase{640, 480, 0, 0},
                                           // Smaller than the frame: rounded towards minus infinity.
                                           PlacementCase{600, 400, -20, -40}, PlacementCase{601, 401, -20, -40},
                                           PlacementCase{639, 479, -1, -1}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The texts the view writes, at their widest.
const char* const kWidest[8] = {nullptr, "11111111", "377", "255", "FF", "7FFFFFFF", "0000000000", "0000000000"};
constexpr int kWidths[8] = {0, 50, 20, 20, 20, 70, 70, 70};

}  // namespace

class FrameTest : public AppFixture
{
protected:
    QLabel* Pane(int i) const { return frame()->m_wndStatusBar.GetPane(i); }
    QToolBar* ToolBar() const { return frame()->m_wndToolBar.GetToolBar(); }
    QStatusBar* StatusBar() const { return frame()->m_wndStatusBar.GetStatusBar(); }
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Chooses item `id` of the View menu as the user does.
    void ChooseFromViewMenu(UINT id)
    {
        QMenu* menu = DropDown(frame(), 2);
        QAction* a = frame()->GetCommandAction(id);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        CloseMenus();
        Settle();
    }
    bool CheckedInViewMenu(UINT id)
    {
        DropDown(frame(), 2);
        const bool checked = frame()->GetCommandAction(id)->isChecked();
        CloseMenus();
        return checked;
    }

    // The width the label leaves for its text, as it paints it: inside the frame and the margin,
    // and after the indent a framed label keeps on its aligned side.
    static int TextRoom(const QLabel* pane)
    {
        int room = pane->contentsRect().width() - 2 * pane->margin();
        int indent = pane->indent();
        if (indent < 0 && pane->frameWidth() > 0)
            indent = QFontMetrics(pane->font()).horizontalAdvance(u'x') / 2 - pane->margin();
        if (indent > 0)
            room -= indent;
        return room;
    }
};

TEST_F(FrameTest, OpensCentredAt640By480)
{
    ASSERT_TRUE(Start());
    Settle();
    EXPECT_EQ(frame()->frameGeometry(), QRect(192, 144, 640, 480));
}

TEST_F(FrameTest, IsCentredAgainAtEveryStart)
{
    ASSERT_TRUE(Start());
    frame()->move(10, 20);
    frame()->resize(500, 300);
    Settle();
    Stop();
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("again.bin"), Counting(10))}));
    Settle();
    EXPECT_EQ(frame()->frameGeometry(), QRect(192, 144, 640, 480));
}

TEST_F(FrameTest, TheToolbarIsDockedAtTheTopAndMayMoveAnywhere)
{
    ASSERT_TRUE(Start());
    QToolBar* bar = ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(frame()->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_TRUE(bar->isMovable());
    EXPECT_TRUE(bar->isFloatable());
    EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));
}

TEST_F(FrameTest, TheStatusBarHasEightPanesThatNeverCutTheirText)
{
    ASSERT_TRUE(Start());
    Settle();
    ASSERT_EQ(frame()->m_wndStatusBar.GetCount(), 8);
    EXPECT_EQ(Pane(0)->frameShape(), QFrame::NoFrame);
    // Before any text needs more room, each pane is exactly as wide as the frame asked.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(Pane(i)->width(), kWidths[i]) << "pane " << i << " showing '" << Pane(i)->text().toStdString() << "'";
    for (int i = 1; i < 8; ++i) {
        frame()->m_wndStatusBar.SetPaneText(i, QString::fromLatin1(kWidest[i]));
        EXPECT_EQ(Pane(i)->frameShape(), QFrame::Panel) << i;
        EXPECT_EQ(Pane(i)->frameShadow(), QFrame::Sunken) << i;
    }
    Settle();
    const QRect bar = StatusBar()->rect();
    int left = Pane(0)->geometry().right();
    for (int i = 1; i < 8; ++i) {
        SCOPED_TRACE(i);
        QLabel* pane = Pane(i);
        EXPECT_GE(pane->width(), kWidths[i]);
        EXPECT_GE(TextRoom(pane), pane->fontMetrics().horizontalAdvance(pane->text()));
        // Left to right in index order, side by side, all inside the bar.
        EXPECT_GT(pane->geometry().left(), left);
        left = pane->geometry().right();
        EXPECT_TRUE(bar.contains(pane->geometry())) << pane->geometry().x() << "+" << pane->width();
    }
    // The message pane takes the rest.
    EXPECT_GT(Pane(0)->width(), 150);
}

// Pane 0 takes the prompts; each other pane names, in its tooltip, what its bare digits are:
// byte 0x0A at offset 26 of a file of 1000 bytes, as each pane shows it beside its tooltip.
TEST_F(FrameTest, EachPaneSaysInItsTooltipWhatItShows)
{
    QByteArray bytes = Counting(1000);
    bytes[26] = '\x0a';
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("tips.bin"), bytes)}));
    for (int i = 0; i < 26; ++i)
        Key(Qt::Key_Right);
    Settle();
    std::vector<QRect> before;
    for (int i = 0; i < 8; ++i)
        before.push_back(Pane(i)->geometry());
    const struct {
        const char* text;
        const char* tip;
    } panes[8] = {
        {nullptr, ""},
        {"00001010", "Значение байта под курсором в двоичной системе"},
        {"012", "Значение байта под курсором в восьмеричной системе"},
        {"010", "Значение байта под курсором в десятичной системе"},
        {"0A", "Значение байта под курсором в шестнадцатеричной системе"},
        {"0000001A", "Адрес байта под курсором (смещение от начала файла) в шестнадцатеричной системе"},
        {"0000000026", "Адрес байта под курсором (смещение от начала файла) в десятичной системе"},
        {"1000", "Длина файла в байтах"},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        QLabel* pane = Pane(i);
        if (panes[i].text) {
            EXPECT_EQ(pane->text().toStdString(), panes[i].text);
        }
        // The tooltip as the pointer resting on the pane brings it up.
        QToolTip::hideText();
        QHelpEvent rest(QEvent::ToolTip, pane->rect().center(), pane->mapToGlobal(pane->rect().center()));
        QCoreApplication::sendEvent(pane, &rest);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string(), panes[i].tip);
    }
    QToolTip::hideText();
    Settle();
    // The tooltips leave the panes where and as wide as they were.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Pane(i)->geometry(), before[size_t(i)]) << i;
}

// The panes draw a plain ASCII text themselves: it must come out as Qt's own label draws it, at
// every size of the status font, and any other text is the label's anyway.
TEST_F(FrameTest, ThePanesLookAsQtsLabelDrawsThem)
{
    ASSERT_TRUE(Start());
    Settle();
    const char* const texts[] = {"0000001A", "2147483646", "11111111", "377", "FF", "7FFFFFFE", "0",
                                 "A-Z a-z ~!@#", "", "\xd0\xa1\xd0\xbc\xd0\xb5\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5",
                                 "too wide a text for its pane"};
    for (const int px : {0, 9, 12, 15, 17, 24}) {
        if (px != 0) {
            QFont font = Pane(1)->font();
            font.setPixelSize(px);
            frame()->m_wndStatusBar.SetFont(font);
            Settle();
        }
        for (int i = 0; i < 8; ++i) {
            QLabel* pane = Pane(i);
            QLabel reference(StatusBar());
            reference.hide();
            reference.setFont(pane->font());
            reference.setTextFormat(pane->textFormat());
            reference.setFrameStyle(pane->frameStyle());
            reference.setAlignment(pane->alignment());
            reference.setMargin(pane->margin());
            reference.setIndent(pane->indent());
            reference.setFixedSize(pane->size());
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(text) + " in pane " + std::to_string(i) + " at " + std::to_string(px));
                pane->setText(QString::fromUtf8(text));
                reference.setText(pane->text());
                ASSERT_EQ(pane->grab().toImage(), reference.grab().toImage());
            }
        }
    }
}

TEST_F(FrameTest, TheStatusFontIsArialsStandInWithAFourteenPixelCell)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QFont font = Pane(i)->font();
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        EXPECT_LE(QFontMetrics(font).height(), 14);
        EXPECT_GE(QFontMetrics(font).height(), 12);  // the largest size that fits, not any
    }
}

TEST_F(FrameTest, TheViewMenuHidesAndShowsTheToolbar)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CheckedInViewMenu(ID_VIEW_TOOLBAR));
    ChooseFromViewMenu(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(ToolBar()->isVisible());
    EXPECT_FALSE(CheckedInViewMenu(ID_VIEW_TOOLBAR));
    ChooseFromViewMenu(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(ToolBar()->isVisible());
    EXPECT_TRUE(CheckedInViewMenu(ID_VIEW_TOOLBAR));
    EXPECT_EQ(frame()->toolBarArea(ToolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(ToolBar()->actions().size(), 8);
}

// The idle update remembers each bar's buttons: one put on the bar later must still follow its
// rule, and one taken off must be left alone.
TEST_F(FrameTest, TheIdleUpdateFollowsButtonsPutOnOrTakenOffTheToolbar)
{
    ASSERT_TRUE(Start());
    frame()->OnIdleUpdateCmdUI();
    QAction* statusBar = frame()->GetCommandAction(ID_VIEW_STATUS_BAR);
    statusBar->setCheckable(true);
    statusBar->setChecked(false);
    statusBar->setEnabled(false);
    ToolBar()->addAction(statusBar);
    frame()->OnIdleUpdateCmdUI();
    EXPECT_TRUE(statusBar->isEnabled());
    EXPECT_TRUE(statusBar->isChecked());

    ToolBar()->removeAction(statusBar);
    statusBar->setChecked(false);
    frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(statusBar->isChecked()) << "no longer on the bar";
}

TEST_F(FrameTest, TheViewMenuHidesAndShowsTheStatusBarWithItsPanesAndTexts)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("bar.bin"), Counting(300))}));
    Key(Qt::Key_Right);
    QStringList before;
    for (int i = 1; i < 8; ++i)
        before << pane(i);
    ASSERT_EQ(before[6], QStringLiteral("300"));
    const int rowsWithBar = view()->Page().Rows();

    ASSERT_TRUE(CheckedInViewMenu(ID_VIEW_STATUS_BAR));
    ChooseFromViewMenu(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(StatusBar()->isVisible());
    EXPECT_FALSE(CheckedInViewMenu(ID_VIEW_STATUS_BAR));
    EXPECT_GE(view()->Page().Rows(), rowsWithBar);  // the view gets the room

    ChooseFromViewMenu(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(StatusBar()->isVisible());
    EXPECT_TRUE(CheckedInViewMenu(ID_VIEW_STATUS_BAR));
    ASSERT_EQ(frame()->m_wndStatusBar.GetCount(), 8);
    QStringList after;
    for (int i = 1; i < 8; ++i)
        after << pane(i);
    EXPECT_EQ(after, before);
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(Pane(i)->isVisible()) << i;
    EXPECT_EQ(view()->Page().Rows(), rowsWithBar);
}
