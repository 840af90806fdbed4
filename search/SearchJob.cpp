#include "search/SearchJob.h"

#include "search/SearchJobSeam.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::size_t> g_blockSize{0};
std::atomic<int> g_ended{0};

}  // namespace

void SearchJobSeam::SetBlockSize(std::size_t bytes)
{
    g_blockSize.store(bytes, std::memory_order_relaxed);
}

int SearchJobSeam::EndedCount()
{
    return g_ended.load(std::memory_order_acquire);
}

SearchJob::SearchJob(std::function<void()> finished) : m_onFinished(std::move(finished)) {}

SearchJob::~SearchJob()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

bool SearchJob::Start(int fd, SearchRequest request)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    const std::size_t set = g_blockSize.load(std::memory_order_relaxed);
    const std::size_t blockSize = set ? set : SearchControl{}.blockSize;
    m_thread = std::thread(
        [this, own, blockSize, request = std::move(request)]() mutable { Run(own, std::move(request), blockSize); });
    return true;
}

bool SearchJob::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return IsFinished(); });
}

double SearchJob::Progress() const
{
    const std::int64_t total = m_total.load(std::memory_order_relaxed);
    return total > 0 ? double(m_done.load(std::memory_order_relaxed)) / double(total) : 0.0;
}

void SearchJob::Run(int fd, SearchRequest request, std::size_t blockSize)
{
    SearchControl control;
    control.cancel = &m_cancel;
    control.blockSize = blockSize;
    control.progress = [this](std::int64_t done, std::int64_t total) {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(done, std::memory_order_relaxed);
    };
    m_result = SearchFile(fd, request, control);
    ::close(fd);
    g_ended.fetch_add(1, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        m_finished.store(true, std::memory_order_release);
    }
    m_ended.notify_all();
    if (m_onFinished)
        m_onFinished();
}
