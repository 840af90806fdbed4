#pragma once

// One search on a thread of its own, so the window goes on painting and can stop it. The job
// reads through a descriptor of its own (a duplicate of the document's), so closing or
// replacing the document meanwhile cannot pull the file from under it; the duplicate shares
// the document's lock, so the file stays ours while the job runs.

#include "search/FileSearch.h"

#include "platform/WorkerThread.h"

#include <chrono>
#include <cstddef>
#include <functional>

class SearchJob
{
public:
    // finished is called once, on the job's thread, when the search has ended for any reason.
    explicit SearchJob(std::function<void()> finished = {}) : m_worker(std::move(finished)) {}
    // Destroying the job stops the search and waits for its thread: the job never outlives its
    // owner.
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Starts searching fd as request says; false (and errno set) when the descriptor could not
    // be duplicated. One start per job.
    bool Start(int fd, SearchRequest request);
    // Asks the search to stop before its next block; it ends as Cancelled unless it ended first.
    void Cancel() { m_worker.Cancel(); }
    bool IsFinished() const { return m_worker.IsFinished(); }
    // Waits at most timeout for the search to end; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout) { return m_worker.WaitFor(timeout); }
    // Valid once IsFinished().
    const SearchResult& Result() const { return m_result; }
    // The part done so far, 0..1.
    double Progress() const { return m_worker.Progress(); }

private:
    void Run(int fd, SearchRequest request, std::size_t blockSize);

    SearchResult m_result;
    // Last, so that it stops and joins the thread before the result goes.
    CWorkerThread m_worker;
};
