#pragma once

// One save of a range on a thread of its own, so the window goes on painting and can stop it.
// The job reads through a descriptor of its own (a duplicate of the document's), so closing or
// replacing the document meanwhile cannot pull the file from under it.

#include "rangesave/RangeSave.h"

#include "platform/WorkerThread.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

struct RangeSaveResult {
    enum Outcome { Saved, Cancelled, Failed };
    Outcome outcome = Failed;
    std::optional<CFileException> error;  // when Failed
};

class RangeSaveJob
{
public:
    // finished is called once, on the job's thread, when the save has ended for any reason.
    explicit RangeSaveJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    // Destroying the job stops the save and waits for its thread: the job never outlives its
    // owner, and a save stopped this way leaves nothing behind.
    RangeSaveJob(const RangeSaveJob&) = delete;
    RangeSaveJob& operator=(const RangeSaveJob&) = delete;

    // Starts saving from fd as request says. Raises CFileException, naming the target, when the
    // descriptor cannot be duplicated. One start per job.
    void Start(int fd, RangeSaveRequest request);
    // Before Start: the size of one block (tests make it tiny to make a save slow), and whether
    // the kernel may copy the blocks itself.
    void SetBlockSize(std::size_t bytes) { m_control.blockSize = bytes; }
    void SetCopyInKernel(bool allowed) { m_control.copyInKernel = allowed; }
    // Asks the save to stop before its next block; it ends as Cancelled unless it ended first.
    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    // Waits at most timeout for the save to end; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const RangeSaveResult& Result() const { return m_result; }
    // The part done so far, 0..1.
    double Progress() const { return m_worker.Progress(); }

private:
    void Run(int fd, RangeSaveRequest request);

    RangeSaveControl m_control;
    RangeSaveResult m_result;
    // Last, so that it stops and joins the thread before the result goes.
    CWorkerThread m_worker;
};
