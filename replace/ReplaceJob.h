#pragma once

// One "replace all" on a thread of its own, reading through a duplicate of the document's
// descriptor. Its sink runs on that thread: the caller's sink hands each block to the thread
// that owns the document and waits for the write there, so that the journal and the file see
// every block before the next is searched. The sink must not throw: it runs on the job's
// thread, and says false for a block it could not write.

#include "replace/ReplaceAll.h"

#include "platform/WorkerThread.h"

#include <chrono>
#include <functional>

class ReplaceJob
{
public:
    explicit ReplaceJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    ReplaceJob(const ReplaceJob&) = delete;
    ReplaceJob& operator=(const ReplaceJob&) = delete;

    // false (and errno set) when the descriptor could not be duplicated. One start per job.
    bool Start(int fd, ReplaceRequest request, ReplaceSink sink);
    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const ReplaceResult& Result() const { return m_result; }
    double Progress() const { return m_worker.Progress(); }

private:
    ReplaceResult m_result;
    CWorkerThread m_worker;
};
