#pragma once

// One fill on a thread of its own, so the window goes on painting and can stop it. It writes
// through the bulk write the document granted, which holds a descriptor of its own.

#include "fill/FillRange.h"

#include "platform/WorkerThread.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class FillJob
{
public:
    // finished is called once, on the job's thread, when the fill has ended for any reason.
    explicit FillJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    FillJob(const FillJob&) = delete;
    FillJob& operator=(const FillJob&) = delete;

    // One start per job.
    void Start(std::unique_ptr<CBulkWrite> write, std::vector<unsigned char> pattern);
    // Asks the fill to stop before its next block; what it wrote stays, synced.
    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const FillResult& Result() const { return m_result; }
    double Progress() const { return m_worker.Progress(); }

private:
    std::unique_ptr<CBulkWrite> m_pWrite;
    std::vector<unsigned char> m_pattern;
    FillResult m_result;
    // Last, so that it stops and joins the thread before the rest goes.
    CWorkerThread m_worker;
};
