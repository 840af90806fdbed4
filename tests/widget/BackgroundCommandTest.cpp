// The one base of the commands whose job runs on a thread of its own (find, save the
// selection, and those to come): the quick first wait, the progress in the status bar, Esc
// that stops the job and is no request to quit, and the page's input held back or not.

#include "ViewFixture.h"

#include "view/BackgroundCommand.h"

#include "platform/WorkerThread.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A job that runs until it is released or cancelled, a quarter done meanwhile.
class HeldJob
{
public:
    explicit HeldJob(std::function<void()> finished) : m_worker(std::move(finished)) {}

    // With quick the job ends at its first look at the flag; without it the thread runs until
    // Release or Cancel.
    void Start(bool quick)
    {
        // Set before the thread starts, so a quick job finds it already true and never sleeps. A
        // false also clears what an earlier Release left.
        m_release = quick;
        m_worker.Start([this] {
            m_worker.SetProgress(1, 4);
            while (!m_release && !m_worker.CancelFlag()->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Noted after the loop, from the cancel flag alone: a job that was only released
            // reports false.
            m_cancelled = m_worker.CancelFlag()->load();
        });
    }
    void Release() { m_release = true; }
    bool Cancelled() const { return m_cancelled; }

    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    bool WaitFor(std::chrono::milliseconds t) { return m_worker.WaitFor(t); }
    double Progress() const { return m_worker.Progress(); }

private:
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_cancelled{false};
    // Declared after the two flags and so destroyed before them, because the job's lambda uses
    // them.
    CWorkerThread m_worker;
};

// Joins the held job to the base class: the finished callback goes to PostFinished, and JobEnded
// counts the outcome and lets the job go.
class HeldCommand : public CBackgroundCommand
{
public:
    HeldCommand(CTolvaneView* view, Hold hold) : CBackgroundCommand(view, hold) {}
    // The job goes while the object is still a HeldCommand, because its callback holds this and
    // calls PostFinished.
    ~HeldCommand() override { m_pJob.reset(); }

    // The job is already running when Run gets it. A quick one is expected to end inside Run, so
    // JobNow may be null as soon as Begin returns.
    void Begin(bool quick)
    {
        m_pJob = std::make_unique<HeldJob>([this] { PostFinished(); });
        m_pJob->Start(quick);
        Run(Job::Of(*m_pJob), {QStringLiteral("entry"), IDS_FIND_RUNNING, IDS_FIND_RUNNING_SHORT});
    }
    HeldJob* JobNow() const { return m_pJob.get(); }

    int ended = 0;
    bool endedCancelled = false;

private:
    void JobEnded() override
    {
        // Counted rather than flagged, so that an outcome delivered twice shows as 2.
        ++ended;
        // Has to be read before the reset below destroys the job.
        endedCancelled = m_pJob->Cancelled();
        m_pJob.reset();
    }

    std::unique_ptr<HeldJob> m_pJob;
};

class BackgroundCommandTest : public ViewFixture
{
protected:
    // Looked up afresh at each call, since the tests expect no bar before a run shows one and none
    // again after it.
    QProgressBar* Bar() const { return frame()->m_wndStatusBar.GetStatusBar()->findChild<QProgressBar*>(); }
    bool BarShown() const { return Bar() && Bar()->isVisible(); }
};

}  // namespace

TEST_F(BackgroundCommandTest, AJobThatEndsWithinTheFirstWaitShowsNoBar)
{
    StartOn(Counting(1000));
    HeldCommand command(view(), CBackgroundCommand::Hold::PageInput);
    command.Begin(true);
    // Taken up before Run returns: keys typed after it find the outcome there.
    EXPECT_EQ(command.ended, 1);
    EXPECT_FALSE(command.IsRunning());
    EXPECT_FALSE(command.endedCancelled);
    // Runs the event loop for three progress intervals, so that a late notice from the thread or a
    // late bar would have time to turn up before the two checks below.
    QTest::qWait(3 * CBackgroundCommand::kProgressIntervalMs);
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_EQ(command.ended, 1) << "its late word from the thread is not a second outcome";
    // The page takes keys again.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 1);
}

TEST_F(BackgroundCommandTest, ALongerJobShowsItsProgressAndEscStopsIt)
{
    StartOn(Counting(1000));
    HeldCommand command(view(), CBackgroundCommand::Hold::EscOnly);
    command.Begin(false);
    ASSERT_TRUE(command.IsRunning());
    EXPECT_EQ(command.ended, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return BarShown(); }, 5000));
    // Multiplied rather than divided, so the bar's maximum need not be known: with a maximum of
    // 100 the value has to be 25, from SetProgress(1, 4).
    EXPECT_EQ(Bar()->value() * 4, Bar()->maximum()) << "a quarter done";
    EXPECT_TRUE(Bar()->text().contains(QStringLiteral("entry"))) << Bar()->text().toStdString();

    // Pressed without a release, so the key still counts as held for the repeat sent further down.
    QTest::keyPress(view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return command.ended == 1; }, 5000));
    EXPECT_TRUE(command.endedCancelled);
    EXPECT_FALSE(command.IsRunning());
    EXPECT_EQ(Bar(), nullptr);
    // The Esc that stopped it, still held, repeats and is released: the window stays.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view(), &repeat);
    QTest::keyRelease(view(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BackgroundCommandTest, TheBarsButtonStopsTheJob)
{
    StartOn(Counting(1000));
    HeldCommand command(view(), CBackgroundCommand::Hold::EscOnly);
    command.Begin(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return BarShown(); }, 5000));
    auto* cancel = frame()->m_wndStatusBar.GetStatusBar()->findChild<QToolButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return command.ended == 1; }, 5000));
    EXPECT_TRUE(command.endedCancelled);
}

TEST_F(BackgroundCommandTest, ThePagesInputIsHeldOnlyWhereTheCommandAsks)
{
    for (const auto hold : {CBackgroundCommand::Hold::PageInput, CBackgroundCommand::Hold::EscOnly}) {
        SCOPED_TRACE(hold == CBackgroundCommand::Hold::PageInput ? "page input held" : "Esc only");
        StartOn(Counting(1000));
        {
        // In a block of its own, so that the command is gone before Stop ends the program whose
        // view it was given.
        HeldCommand command(view(), hold);
        command.Begin(false);
        ASSERT_TRUE(command.IsRunning());
        Key(Qt::Key_Right);
        // Ten characters of address take 80 pixels and each byte 24, so this is byte 5 of the
        // second line: 16 + 5 = 21.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80 + 5 * 24, 16));
        const bool held = hold == CBackgroundCommand::Hold::PageInput;
        EXPECT_EQ(CaretOffset(), held ? 0 : 21);
        // Released, not cancelled, so the outcome must not read as a stop.
        command.JobNow()->Release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return command.ended == 1; }, 5000));
        EXPECT_FALSE(command.endedCancelled);
        Key(Qt::Key_Right);
        // One step from where the caret was left: 0 to 1 if the input was held, 21 to 22 if the
        // click got through.
        EXPECT_EQ(CaretOffset(), held ? 1 : 22);
        }
        Stop();
    }
}
