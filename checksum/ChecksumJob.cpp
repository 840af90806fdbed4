/*
 * Runs a checksum request in a worker over a duplicate of the caller's descriptor and keeps the
 * outcome in the job, turning a standard exception into an unavailable result.
 */
#include "checksum/ChecksumJob.h"

#include "checksum/ChecksumJobSeam.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::size_t> g_blockSize{0};
std::atomic<int> g_ended{0};

}  // namespace

void ChecksumJobSeam::SetBlockSize(std::size_t bytes)
{
    g_blockSize.store(bytes, std::memory_order_relaxed);
}

int ChecksumJobSeam::EndedCount()
{
    return g_ended.load(std::memory_order_acquire);
}

bool ChecksumJob::Start(int fd, ChecksumRequest request)
{
    // Run closes this duplicate when it ends, so the caller may close fd as soon as Start returns.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    const std::size_t set = g_blockSize.load(std::memory_order_relaxed);
    const std::size_t blockSize = set ? set : ChecksumControl{}.blockSize;
    m_worker.Start([this, own, blockSize, request = std::move(request)] { Run(own, request, blockSize); });
    return true;
}

void ChecksumJob::Run(int fd, const ChecksumRequest& request, std::size_t blockSize)
{
    ChecksumControl control;
    control.cancel = m_worker.CancelFlag();
    control.changed = &m_changed;
    control.blockSize = blockSize;
    control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
    try {
        m_result = ComputeChecksums(fd, request, control);
    } catch (const std::exception& e) {
        m_result.outcome = ChecksumResult::Unavailable;
        m_result.detail = e.what();
    }
    ::close(fd);
    // Counted after the result is stored and the descriptor closed; the release pairs with
    // EndedCount's acquire, so whoever sees the new count sees both done.
    g_ended.fetch_add(1, std::memory_order_release);
}
