#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// Read by the handler, so plain ints set before the handlers are installed.
int g_pipeRead = -1;
int g_pipeWrite = -1;
struct sigaction g_previous[kSignals.size()];
bool g_installed[kSignals.size()] = {};

// Async-signal-safe: one write to a non-blocking pipe, errno kept for the code interrupted. A
// full pipe already holds a wake-up, so a lost byte loses nothing.
volatile std::sig_atomic_t g_requested = 0;

void OnTerminationSignal(int signalNumber)
{
    g_requested = 1;
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipeWrite, &byte, 1);
    errno = savedErrno;
}

// Every pause between two looks at whether the nested loops have ended; and after this many the
// loops are told to end by Qt itself, whatever a window refused.
constexpr int kRetryMilliseconds = 10;
constexpr int kMaxAttempts = 300;

}  // namespace

CTerminationSignals::CTerminationSignals(std::function<void()> leave) : m_leave(std::move(leave))
{
    if (g_pipeRead >= 0)
        return;  // another one is active
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // the program still runs, with the signals' default handling
    g_pipeRead = fds[0];
    g_pipeWrite = fds[1];
    m_pNotifier = std::make_unique<QSocketNotifier>(g_pipeRead, QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CTerminationSignals::OnSignalReceived);

    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: the signal must not fail a read or write that was on its way to the file.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // A signal that the starter set to be ignored stays ignored: "nohup tolvane FILE &"
        // means the program must outlive the terminal, and a shell ignores SIGINT in the jobs
        // it runs in the background. Only the default end, which would lose the list of this
        // run's files, is replaced by the orderly one; a handler someone else installed is
        // theirs and left alone too.
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        const bool bDefault = !(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_DFL;
        if (bDefault)
            g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

CTerminationSignals::~CTerminationSignals()
{
    if (!m_pNotifier)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    m_pNotifier.reset();
    ::close(g_pipeRead);
    ::close(g_pipeWrite);
    g_pipeRead = g_pipeWrite = -1;
}

bool CTerminationSignals::Requested()
{
    return g_requested != 0;
}

void CTerminationSignals::OnSignalReceived()
{
    // The loop has the signal now: work outside it need no longer stop for it.
    g_requested = 0;
    unsigned char bytes[64];
    while (::read(g_pipeRead, bytes, sizeof bytes) > 0) {
    }
    if (m_bLeaving)
        return;
    m_bLeaving = true;
    LeaveFromTheOutermostLoop();
}

void CTerminationSignals::LeaveFromTheOutermostLoop()
{
    // A menu or a modal window runs a loop of its own inside the handler that opened it; the
    // program may only end once that handler has returned, or it would end under its feet.
    bool nested = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        nested = true;
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        nested = true;
    } else if (QThread::currentThread()->loopLevel() > 1) {
        nested = true;
    }
    if (!nested) {
        m_leave();
        return;
    }
    if (++m_nAttempts >= kMaxAttempts) {
        QCoreApplication::exit(0);
        return;
    }
    QTimer::singleShot(kRetryMilliseconds, this, &CTerminationSignals::LeaveFromTheOutermostLoop);
}
