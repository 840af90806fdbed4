#pragma once

// The signals that ask a program to end (SIGTERM from kill or a shutdown, SIGHUP from a logout
// or a closed terminal, SIGINT from Ctrl+C) turned into an orderly end on the event loop: a
// signal handler may do almost nothing, so it only writes the signal's number into a pipe, and
// the loop, woken by the pipe, ends what is open (menus, dialogs, message boxes, as if each
// were cancelled) and then calls `leave` from the outermost loop, where closing the program is
// safe. Further signals while that happens change nothing. A signal whose handling was not the
// default when the program started (ignored, as under nohup, or caught by someone else) keeps
// that handling.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class CTerminationSignals : public QObject
{
public:
    // Only one may exist at a time; it catches the signals from now until it is destroyed,
    // which gives them their previous handling back.
    explicit CTerminationSignals(std::function<void()> leave);
    ~CTerminationSignals() override;

    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // True once the pipe and the handlers are in place.
    bool IsActive() const { return m_pNotifier != nullptr; }
    // Whether a signal asked the program to end that the event loop has not yet taken: for long
    // work that runs before the loop (reading files at start-up), which the pipe cannot reach
    // until it is over.
    static bool Requested();

private:
    void OnSignalReceived();
    void LeaveFromTheOutermostLoop();

    std::function<void()> m_leave;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bLeaving = false;
    int m_nAttempts = 0;
};
