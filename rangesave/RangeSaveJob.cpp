#include "rangesave/RangeSaveJob.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

RangeSaveJob::RangeSaveJob(std::function<void()> finished) : m_onFinished(std::move(finished)) {}

RangeSaveJob::~RangeSaveJob()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void RangeSaveJob::Start(int fd, RangeSaveRequest request)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error), error, request.target);
    }
    m_thread = std::thread([this, own, request = std::move(request)]() mutable { Run(own, std::move(request)); });
}

bool RangeSaveJob::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, timeout, [this] { return IsFinished(); });
}

double RangeSaveJob::Progress() const
{
    const std::int64_t total = m_total.load(std::memory_order_relaxed);
    return total > 0 ? double(m_done.load(std::memory_order_relaxed)) / double(total) : 0.0;
}

void RangeSaveJob::Run(int fd, RangeSaveRequest request)
{
    RangeSaveControl control = m_control;
    control.cancel = &m_cancel;
    control.progress = [this](std::int64_t done, std::int64_t total) {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(done, std::memory_order_relaxed);
    };
    try {
        m_result.outcome = SaveRange(fd, request, control) == RangeSaveOutcome::Saved ? RangeSaveResult::Saved
                                                                                       : RangeSaveResult::Cancelled;
    } catch (const CFileException& e) {
        m_result.outcome = RangeSaveResult::Failed;
        m_result.error = e;
    }
    ::close(fd);
    {
        std::lock_guard lock(m_mutex);
        m_finished.store(true, std::memory_order_release);
    }
    m_ended.notify_all();
    if (m_onFinished)
        m_onFinished();
}
