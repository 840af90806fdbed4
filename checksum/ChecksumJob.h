#pragma once

// One pass of checksums on a thread of its own (the worker that find uses), so the window goes
// on painting and can stop it. It reads through a duplicate of the document's descriptor, so
// closing or replacing the document meanwhile cannot pull the file from under it. The owner
// says when the file changed under it (FileChanged), and the pass then ends as Changed.

#include "checksum/RangeChecksums.h"

#include "platform/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <functional>

class ChecksumJob
{
public:
    // finished is called once, on the job's thread, when the pass has ended for any reason.
    explicit ChecksumJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    // Destroying the job stops the pass and waits for its threads.
    ChecksumJob(const ChecksumJob&) = delete;
    ChecksumJob& operator=(const ChecksumJob&) = delete;

    // Starts the pass over fd as request says; false (and errno set) when the descriptor could
    // not be duplicated. One start per job.
    bool Start(int fd, ChecksumRequest request);
    void Cancel() { m_worker.Cancel(); }
    // Another program changed the file: whatever the pass computes from now on cannot be trusted.
    void FileChanged() { m_changed.store(true, std::memory_order_release); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const ChecksumResult& Result() const { return m_result; }
    // The part done so far, 0..1.
    double Progress() const { return m_worker.Progress(); }

private:
    void Run(int fd, const ChecksumRequest& request, std::size_t blockSize);

    std::atomic<bool> m_changed{false};
    ChecksumResult m_result;
    // Last, so that it stops and joins the thread before the result goes.
    CWorkerThread m_worker;
};
