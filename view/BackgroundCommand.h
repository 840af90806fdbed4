#pragma once

// A command whose job runs on a thread of its own while the window goes on: the base of every
// such command (find, save the selection; compare's scan, checksums, fill and replace will be
// too). It gives them all one behaviour:
//   - a quick first wait: most jobs end within a moment, and then the status bar never flickers
//     and keys typed meanwhile keep their order;
//   - past it, the job's progress in the status bar's message pane, following it on a timer,
//     with a button that stops it;
//   - Esc stops the job instead of closing the window, and the Esc still held when the job is
//     over (its repeats, its release) is no request to quit either;
//   - optionally every key and click of the page held back while the job runs (a search that
//     will move the view itself).
// A derived command starts its job, hands it to Run, and takes its outcome up in JobEnded.

#include "view/StatusProgress.h"

#include "platform/Afx.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class CTolvaneView;

class CBackgroundCommand : public QObject
{
public:
    // What of the page's input the job holds back while it runs.
    enum class Hold {
        EscOnly,    // only Esc: the page goes on taking keys and clicks
        PageInput,  // every key of the main window and every click and wheel on the page
    };

    // The job as the base drives it; every job of ours wraps a CWorkerThread and offers these.
    struct Job {
        std::function<bool()> isFinished;
        std::function<bool(std::chrono::milliseconds)> waitFor;
        std::function<double()> progress;
        std::function<void()> cancel;

        template <class J>
        static Job Of(J& job)
        {
            return {[&job] { return job.IsFinished(); }, [&job](std::chrono::milliseconds t) { return job.WaitFor(t); },
                    [&job] { return job.Progress(); }, [&job] { job.Cancel(); }};
        }
    };

    // The progress line's texts: entry is what the job is about (%1), whole and shortText the
    // line's two forms (%2 the share done).
    struct ProgressText {
        QString entry;
        UINT whole = 0;
        UINT shortText = 0;
    };

    ~CBackgroundCommand() override;

    bool IsRunning() const { return m_bRunning; }
    // Stops a running job as Esc and the bar's button do; its outcome arrives as Cancelled.
    void Cancel();

    // How long the first wait lasts and how often the bar follows the job.
    static constexpr std::chrono::milliseconds kQuickWait{50};
    static constexpr int kProgressIntervalMs = 100;

protected:
    CBackgroundCommand(CTolvaneView* view, Hold hold);

    // Holds the page's input before the job's thread starts, so that keys typed meanwhile wait
    // for its outcome. Run does it itself if it was not done.
    void HoldInput();
    // The job's thread has started: waits the quick wait (JobEnded when it ended within it),
    // else shows and follows its progress. Nothing runs after a failed start: call Release.
    void Run(Job job, ProgressText text);
    // The job did not start after HoldInput: the input goes back to the page.
    void Release();
    // The job did not start after HoldInput, the system's error saying why (errno, taken before
    // the job was destroyed): the input goes back to the page and the error is shown with path.
    void ReleaseAfterError(int error, const QByteArray& path);
    // The job's thread ends: called on that thread (the job's finished callback). The outcome
    // is taken up on the window's thread; a job abandoned meanwhile is not asked again.
    void PostFinished();
    // The job's file has gone: the job is stopped by the derived command (its job destroyed,
    // which waits for the thread) and all of this put away without an outcome.
    void Forget();

    // Takes the outcome up, the job over and its bar gone: the derived command reads its
    // job's result, destroys the job and acts.
    virtual void JobEnded() = 0;

    CTolvaneView* m_pView;

private:
    void Finished();
    bool eventFilter(QObject* watched, QEvent* e) override;
    void RemoveFilter();

    const Hold m_hold;
    Job m_job;
    ProgressText m_text;
    bool m_bRunning = false;
    bool m_bFiltering = false;
    bool m_bEscHeld = false;  // the Esc that stopped the job has not been released yet
    QTimer m_timer;
    CStatusProgress m_progress;
};
