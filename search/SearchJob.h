#pragma once

// One search on a thread of its own, so the window goes on painting and can stop it. The job
// reads through a descriptor of its own (a duplicate of the document's), so closing or
// replacing the document meanwhile cannot pull the file from under it; the duplicate shares
// the document's lock, so the file stays ours while the job runs.

#include "search/FileSearch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class SearchJob
{
public:
    // finished is called once, on the job's thread, when the search has ended for any reason.
    explicit SearchJob(std::function<void()> finished = {});
    // Stops the search and waits for its thread: the job never outlives its owner.
    ~SearchJob();
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Starts searching fd as request says; false (and errno set) when the descriptor could not
    // be duplicated. One start per job.
    bool Start(int fd, SearchRequest request);
    // Asks the search to stop before its next block; it ends as Cancelled unless it ended first.
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits at most timeout for the search to end; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Valid once IsFinished().
    const SearchResult& Result() const { return m_result; }
    // The part done so far, 0..1.
    double Progress() const;

private:
    void Run(int fd, SearchRequest request, std::size_t blockSize);

    std::function<void()> m_onFinished;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    SearchResult m_result;
    std::thread m_thread;
};
