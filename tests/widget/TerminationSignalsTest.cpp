// A termination signal that arrives while a modal dialog runs its own loop: the dialog ends as if
// cancelled, and the program is left only once the handler that opened the dialog has returned.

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

}  // namespace
