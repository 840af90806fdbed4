#pragma once

// One scan for a difference on a thread of its own, so the window goes on painting and can stop
// it. The job reads through descriptors of its own (duplicates of the two files'), so closing
// either file or ending the comparison meanwhile cannot pull a file from under it.

#include "compare/DifferenceScan.h"

#include "platform/WorkerThread.h"

#include <chrono>
#include <cstddef>
#include <functional>

class CompareJob
{
public:
    // finished is called once, on the job's thread, when the scan has ended for any reason.
    explicit CompareJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    // Destroying the job stops the scan and waits for its thread.
    CompareJob(const CompareJob&) = delete;
    CompareJob& operator=(const CompareJob&) = delete;

    // Starts the scan request asks for through duplicates of its two descriptors; false (and
    // errno set) when one could not be duplicated. One start per job.
    bool Start(CompareRequest request);
    // Asks the scan to stop before its next blocks; it ends as Cancelled unless it ended first.
    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    // Waits at most timeout for the scan to end; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const CompareResult& Result() const { return m_result; }
    // The part done so far, 0..1.
    double Progress() const { return m_worker.Progress(); }

private:
    void Run(CompareRequest request, std::size_t blockSize);

    CompareResult m_result;
    // Last, so that it stops and joins the thread before the result goes.
    CWorkerThread m_worker;
};
