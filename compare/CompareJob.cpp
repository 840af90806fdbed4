/*
 * Scans on a worker thread through duplicated descriptors that Start makes and Run closes when
 * FindDifference returns, with a block-size override and a count of ended scans shared by every
 * job in the process.
 */
#include "compare/CompareJob.h"

#include "compare/CompareJobSeam.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<std::size_t> g_blockSize{0};
std::atomic<int> g_ended{0};

}  // namespace

void CompareJobSeam::SetBlockSize(std::size_t bytes)
{
    g_blockSize.store(bytes, std::memory_order_relaxed);
}

int CompareJobSeam::EndedCount()
{
    return g_ended.load(std::memory_order_acquire);
}

bool CompareJob::Start(CompareRequest request)
{
    const int first = ::fcntl(request.first.fd, F_DUPFD_CLOEXEC, 0);
    if (first < 0)
        return false;
    const int second = ::fcntl(request.second.fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0) {
        // Saved because close may overwrite errno, which tells the caller why the duplication
        // failed.
        const int error = errno;
        ::close(first);
        errno = error;
        return false;
    }
    request.first.fd = first;
    request.second.fd = second;
    const std::size_t set = g_blockSize.load(std::memory_order_relaxed);
    // Zero means no override, so the size comes from a default CompareControl.
    const std::size_t blockSize = set ? set : CompareControl{}.blockSize;
    m_worker.Start([this, blockSize, request] { Run(request, blockSize); });
    return true;
}

void CompareJob::Run(CompareRequest request, std::size_t blockSize)
{
    CompareControl control;
    control.cancel = m_worker.CancelFlag();
    control.blockSize = blockSize;
    control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
    m_result = FindDifference(request, control);
    ::close(request.first.fd);
    ::close(request.second.fd);
    // The release pairs with the acquire in EndedCount: whoever sees the new count also sees the
    // result written above.
    g_ended.fetch_add(1, std::memory_order_release);
}
