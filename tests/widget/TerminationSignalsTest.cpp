// A termination signal that arrives while a modal dialog runs its own loop: the dialog ends as if
// cancelled, and the program is left only once the handler that opened the dialog has returned.
// A signal that was ignored before the handling began stays ignored, and the others still end
// the program.

#include "AppFixture.h"

#include "app/AboutDlg.h"

#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

struct Leave {
    int calls = 0;
    int loopLevel = -1;
    bool modalOpen = false;
};

class TerminationSignalsTest : public AppFixture
{
};

TEST_F(TerminationSignalsTest, ASignalDuringADialogCancelsItAndLeavesFromTheOutermostLoop)
{
    ASSERT_TRUE(Start());
    Leave leave;
    QEventLoop outermost;
    CTerminationSignals signalHandling([&] {
        ++leave.calls;
        leave.loopLevel = QThread::currentThread()->loopLevel();
        leave.modalOpen = QApplication::activeModalWidget() != nullptr;
        outermost.quit();
    });
    ASSERT_TRUE(signalHandling.IsActive());

    int result = 0;
    int callsWhenTheDialogEnded = -1;
    AfxSetDialogHook([](CDialog&) {
        ::raise(SIGTERM);
        ::raise(SIGHUP);  // a logout sends both; the second changes nothing
    });
    // The dialog runs inside a command handler, inside the program's loop.
    QTimer::singleShot(0, [&] {
        CAboutDlg about;
        result = about.DoModal();
        callsWhenTheDialogEnded = leave.calls;
    });
    QTimer::singleShot(10000, &outermost, &QEventLoop::quit);
    outermost.exec();
    AfxSetDialogHook(nullptr);

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(callsWhenTheDialogEnded, 0) << "the program was left while the dialog's handler still ran";
    EXPECT_EQ(leave.calls, 1);
    EXPECT_EQ(leave.loopLevel, 1);
    EXPECT_FALSE(leave.modalOpen);

    // Later signals, after the end has begun, are taken and change nothing.
    ::raise(SIGINT);
    QTest::qWait(50);
    EXPECT_EQ(leave.calls, 1);
}

// How the signal is handled now: its handler, as the system holds it.
void (*HandlerOf(int signalNumber))(int)
{
    struct sigaction now = {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

// Puts the signal's handling back to the default when the test ends, whatever it checked.
struct DefaultHandlingAfterwards {
    explicit DefaultHandlingAfterwards(int s) : signalNumber(s) {}
    ~DefaultHandlingAfterwards() { ::signal(signalNumber, SIG_DFL); }
    int signalNumber;
};

class IgnoredSignalTest : public ::testing::Test, public ::testing::WithParamInterface<int>
{
};

TEST_P(IgnoredSignalTest, StaysIgnoredWhileTheOthersStillEndTheProgram)
{
    const int ignored = GetParam();
    DefaultHandlingAfterwards restore(ignored);
    ASSERT_NE(::signal(ignored, SIG_IGN), SIG_ERR);

    int calls = 0;
    {
        CTerminationSignals signalHandling([&] { ++calls; });
        ASSERT_TRUE(signalHandling.IsActive());
        EXPECT_EQ(HandlerOf(ignored), SIG_IGN) << "the handling replaced an inherited SIG_IGN";

        ::raise(ignored);
        QTest::qWait(50);
        EXPECT_EQ(calls, 0) << "signal " << ignored << " was ignored at the start, yet it ended the program";

        // Every other signal of the three had its default handling, so it is caught.
        for (int other : {SIGTERM, SIGHUP, SIGINT}) {
            if (other == ignored)
                continue;
            EXPECT_NE(HandlerOf(other), SIG_DFL) << "signal " << other << " is not caught";
        }
        ::raise(ignored == SIGTERM ? SIGHUP : SIGTERM);
        for (int i = 0; i < 200 && calls == 0; ++i)
            QTest::qWait(10);
        EXPECT_EQ(calls, 1) << "a signal with the default handling no longer ends the program";
    }
    // Ended, the handling gives every signal back what it had.
    EXPECT_EQ(HandlerOf(ignored), SIG_IGN);
    for (int other : {SIGTERM, SIGHUP, SIGINT}) {
        if (other != ignored) {
            EXPECT_EQ(HandlerOf(other), SIG_DFL) << "signal " << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachSignal, IgnoredSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
