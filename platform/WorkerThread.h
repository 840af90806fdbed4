#pragma once

// A piece of work on a thread of its own, which the window can watch and stop: a cancel flag the
// work polls, its progress, and an end that the owner can wait for or be told of. The thread never
// outlives its owner: destroying it asks the work to stop and waits for the thread.
// The standard library only, so the engines that run on it stay apart from Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CWorkerThread
{
public:
    // finished is called once, on the worker's thread, when the work has ended for any reason.
    explicit CWorkerThread(std::function<void()> finished = {}) : m_onFinished(std::move(finished)) {}
    ~CWorkerThread()
    {
        Cancel();
        if (m_thread.joinable())
            m_thread.join();
    }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Runs work on the thread, then marks the end. One start per worker.
    void Start(std::function<void()> work)
    {
        m_thread = std::thread([this, work = std::move(work)] {
            work();
            {
                std::lock_guard lock(m_mutex);
                m_finished.store(true, std::memory_order_release);
            }
            m_ended.notify_all();
            if (m_onFinished)
                m_onFinished();
        });
    }

    // Asks the work to stop; it sees the flag before its next step.
    void Cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    const std::atomic<bool>* CancelFlag() const { return &m_cancel; }
    bool IsFinished() const { return m_finished.load(std::memory_order_acquire); }
    // Waits at most timeout for the work to end; true when it has.
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, timeout, [this] { return IsFinished(); });
    }

    // Called by the work as it goes.
    void SetProgress(std::int64_t done, std::int64_t total)
    {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(done, std::memory_order_relaxed);
    }
    // The part done so far, 0..1.
    double Progress() const
    {
        const std::int64_t total = m_total.load(std::memory_order_relaxed);
        return total > 0 ? double(m_done.load(std::memory_order_relaxed)) / double(total) : 0.0;
    }

private:
    std::function<void()> m_onFinished;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    std::thread m_thread;
};
