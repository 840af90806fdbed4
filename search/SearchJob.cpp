/*
 * Runs one search on a worker thread. Start duplicates the descriptor and picks the block size on
 * the caller's thread, then moves the request into Run, which searches, stores the result, closes
 * the duplicate and raises the ended count.
 */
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

bool SearchJob::Start(int fd, SearchRequest request)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    const std::size_t set = g_blockSize.load(std::memory_order_relaxed);
    const std::size_t blockSize = set ? set : SearchControl{}.blockSize;
    m_worker.Start([this, own, blockSize, request = std::move(request)]() mutable {
        Run(own, std::move(request), blockSize);
    });
    return true;
}

void SearchJob::Run(int fd, SearchRequest request, std::size_t blockSize)
{
    SearchControl control;
    // The worker's own flag, so that Cancel reaches the search while it runs.
    control.cancel = m_worker.CancelFlag();
    control.blockSize = blockSize;
    control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
    m_result = SearchFile(fd, request, control);
    ::close(fd);
    // Release pairs with the acquire in EndedCount: whoever sees this count also sees the stored
    // result.
    g_ended.fetch_add(1, std::memory_order_release);
}
