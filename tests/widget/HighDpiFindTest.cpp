// The search's progress in the status bar at the default 640 x 480 window, at scale 1 and (as
// every HighDpi test, once more) at scale 2: one line that fits its bar, shortened with "…"
// where it must be, the share done as a number that follows the bar, the Cancel button and the
// byte's panes beside it uncut.

#include "DialogProbe.h"
#include "ViewFixture.h"

#include "res/Resource.h"
#include "search/SearchJobSeam.h"
#include "view/SearchProgress.h"

#include "platform/Resources.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QToolButton>

namespace {

const QString kEllipsis(QChar(0x2026));

// What a progress line says: the entry as shown and the share, or nothing when it is neither form.
struct Line {
    bool ok = false;
    bool whole = false;  // with the Esc hint
    QString entry;
    int percent = -1;
};

Line Read(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^Поиск «(.*)»: (\\d+) %(\\. Esc - отмена)?$"));
    const QRegularExpressionMatch m = form.match(text);
    Line line;
    if (!m.hasMatch())
        return line;
    line.ok = true;
    line.entry = m.captured(1);
    line.percent = m.captured(2).toInt();
    line.whole = !m.captured(3).isEmpty();
    return line;
}

// Whether shown is the entry, or its beginning cut with "…".
bool ShowsTheEntry(const QString& shown, const QString& entry)
{
    return shown == entry || (shown.endsWith(kEllipsis) && entry.startsWith(shown.chopped(1)));
}

// The room the style gives the bar's label.
QRect LabelRect(QProgressBar* bar)
{
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.progress = bar->value();
    option.text = bar->text();
    option.textAlignment = bar->alignment();
    option.textVisible = true;
    return bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar);
}

}  // namespace

class HighDpiFindTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        bool ok = false;
        const qreal s = qEnvironmentVariable("TOLVANE_TEST_SCALE").toDouble(&ok);
        scale = ok ? s : 1.0;
    }
    void TearDown() override
    {
        SearchJobSeam::SetBlockSize(0);
        ViewFixture::TearDown();
    }

    // The program at its own 640 x 480 on a file that a search with tiny reads takes seconds over.
    void StartOnALongFile()
    {
        path = MakeFile(QStringLiteral("data.bin"), QByteArray(32 << 20, '\xFF'));
        ASSERT_TRUE(Start({path}));
        ASSERT_EQ(frame()->size(), QSize(640, 480));
        SearchJobSeam::SetBlockSize(4);
    }

    // Starts a search for entry from the dialog and waits for its progress to show.
    CSearchProgress* Search(const QString& entry, int mode)
    {
        const int opened = WithDialog([&] { frame()->ExecuteCommand(ID_EDIT_FIND); },
                                      [&](CDialog& d) {
                                          ClickRadio(d, mode);
                                          Edit(d, IDC_FIND_WHAT)->setText(entry);
                                          d.ClickButton(IDOK);
                                      });
        EXPECT_EQ(opened, 1);
        CSearchProgress* bar = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                bar = StatusBar()->findChild<CSearchProgress*>();
                return bar && bar->isVisible() && bar->value() > 0;
            },
            10000);
        EXPECT_TRUE(shown);
        return shown ? bar : nullptr;
    }

    void StopSearch()
    {
        QTest::keyClick(view(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([this] { return StatusBar()->findChild<CSearchProgress*>() == nullptr; }, 10000));
    }

    QStatusBar* StatusBar() const { return frame()->m_wndStatusBar.GetStatusBar(); }

    qreal scale = 1.0;
};

TEST_F(HighDpiFindTest, TheProgressIsOneLineThatFitsItsBar)
{
    StartOnALongFile();
    QLabel* message = frame()->m_wndStatusBar.GetPane(0);
    std::vector<QRect> panes;
    for (int i = 1; i < 8; ++i)
        panes.push_back(frame()->m_wndStatusBar.GetPane(i)->geometry());
    const struct {
        QString entry;
        int mode;
    } cases[] = {
        {QStringLiteral("00"), IDC_FIND_HEX},
        {QStringLiteral("Очень длинный текст, которого нет в файле"), IDC_FIND_TEXT},
        {QStringLiteral("4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00 B8"), IDC_FIND_HEX},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const int messageHeight = message->height();
        CSearchProgress* bar = Search(c.entry, c.mode);
        ASSERT_NE(bar, nullptr);
        auto* cancel = StatusBar()->findChild<QToolButton*>();
        ASSERT_NE(cancel, nullptr);

        // The line: one of its two forms, the entry whole or cut with "…", the share the bar's.
        const QString text = bar->text();
        const Line line = Read(text);
        ASSERT_TRUE(line.ok) << text.toStdString();
        EXPECT_TRUE(ShowsTheEntry(line.entry, c.entry)) << line.entry.toStdString();
        EXPECT_EQ(line.percent, bar->value() * 100 / bar->maximum());
        EXPECT_FALSE(text.contains(u'\n'));
        const QFontMetrics fm(bar->font());
        const QRect label = LabelRect(bar);
        EXPECT_LE(fm.horizontalAdvance(text), label.width());

        // The bar in the message pane's place, no taller than the pane; the button and the
        // byte's panes beside it, each at its size.
        const QRect barRect = bar->geometry();
        EXPECT_TRUE(StatusBar()->rect().contains(barRect));
        EXPECT_LE(barRect.height(), messageHeight);
        EXPECT_GE(barRect.width(), 100) << "too little room for any line";
        EXPECT_LE(barRect.right(), cancel->geometry().left());
        EXPECT_GE(cancel->width(), cancel->sizeHint().width());
        EXPECT_LE(cancel->geometry().right(), panes[0].left());
        for (int i = 1; i < 8; ++i)
            EXPECT_EQ(frame()->m_wndStatusBar.GetPane(i)->geometry(), panes[size_t(i - 1)]) << "pane " << i;

        // Drawn as one line inside the bar: the text's ink, where the bar is not yet filled, is
        // no taller than a line and touches neither edge of the bar.
        const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), bar->size() * scale);
        const int filled = int(double(bar->value()) / bar->maximum() * image.width());
        int top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = filled + int(4 * scale); x < image.width() - int(3 * scale); ++x) {
                if (qGray(image.pixel(x, y)) < 96) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, top) << "no text drawn";
        EXPECT_LE(bottom - top + 1, fm.height() * scale);
        EXPECT_GT(top, int(scale));
        EXPECT_LT(bottom, image.height() - 1 - int(scale));
        frame()->grab().save(QDir::tempPath() +
                             QStringLiteral("/find-progress-scale%1-%2.png").arg(scale).arg(shot++));
        StopSearch();
    }
}

// Where the window gives the bar room, the whole line shows, Esc hint and all.
TEST_F(HighDpiFindTest, AWideWindowShowsTheWholeLine)
{
    StartOnALongFile();
    frame()->resize(1400, 480);
    QApplication::processEvents();
    CSearchProgress* bar = Search(QStringLiteral("4D 5A"), IDC_FIND_HEX);
    ASSERT_NE(bar, nullptr);
    const Line line = Read(bar->text());
    ASSERT_TRUE(line.ok) << bar->text().toStdString();
    EXPECT_TRUE(line.whole);
    EXPECT_EQ(line.entry, QStringLiteral("4D 5A"));
    EXPECT_EQ(bar->text(), AfxLoadString(IDS_FIND_RUNNING).arg(QStringLiteral("4D 5A")).arg(line.percent));
    StopSearch();
}

// At any room, from none to more than enough: never wider than the room, never less of the
// entry for more room, the entry whole once the short form fits, and "…" only where cut.
TEST_F(HighDpiFindTest, TheLineIsFittedToAnyRoom)
{
    ASSERT_TRUE(Start());
    const QFontMetrics fm(frame()->m_wndStatusBar.GetPane(0)->font());
    const QString entries[] = {QStringLiteral("MZ"), QStringLiteral("Привет, мир %2 %1"),
                               QStringLiteral("4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00")};
    for (const QString& entry : entries) {
        int shownBefore = -1;
        for (int width = 0; width <= 500; ++width) {
            SCOPED_TRACE(::testing::Message() << entry.toStdString() << " in " << width << " pixels");
            const QString text = CSearchProgress::FitLine(fm, width, entry, 42);
            EXPECT_LE(fm.horizontalAdvance(text), width) << text.toStdString();
            const Line line = Read(text);
            if (!line.ok) {
                // Too narrow for even "Поиск «…»: 42 %": that line cut at its end.
                EXPECT_TRUE(text.isEmpty() || text.endsWith(kEllipsis)) << text.toStdString();
                EXPECT_LT(width, fm.horizontalAdvance(AfxLoadString(IDS_FIND_RUNNING_SHORT).arg(kEllipsis, QStringLiteral("100"))));
                continue;
            }
            EXPECT_EQ(line.percent, 42);
            EXPECT_TRUE(ShowsTheEntry(line.entry, entry)) << line.entry.toStdString();
            const int shown = line.entry == entry ? int(entry.size()) : int(line.entry.size()) - 1;
            EXPECT_GE(shown, shownBefore);
            shownBefore = shown;
            // Whole where the short line has room for it, give or take a pixel of kerning where
            // the entry meets the quotes; cut where it has not.
            const int shortWidth =
                fm.horizontalAdvance(AfxLoadString(IDS_FIND_RUNNING_SHORT).arg(entry, QStringLiteral("100")));
            if (width >= shortWidth + 2) {
                EXPECT_EQ(line.entry, entry);
            } else if (width < shortWidth - 2) {
                EXPECT_NE(line.entry, entry);
            }
            const bool wholeFits =
                fm.horizontalAdvance(AfxLoadString(IDS_FIND_RUNNING).arg(entry, QStringLiteral("100"))) <= width;
            EXPECT_EQ(line.whole, wholeFits);
        }
        EXPECT_EQ(shownBefore, int(entry.size()));
    }
}
