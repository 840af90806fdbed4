/*
 * Duplicates the caller's descriptor, runs SaveRange with it on the worker's thread, and turns the
 * return value or a CFileException into m_result, which the owner reads once the worker reports
 * the end.
 */
#include "rangesave/RangeSaveJob.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void RangeSaveJob::Start(int fd, RangeSaveRequest request)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        // Kept at once, since a later call may overwrite errno.
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error), error, request.target);
    }
    // The lambda is mutable so that the captured request can be moved on into Run.
    m_worker.Start([this, own, request = std::move(request)]() mutable { Run(own, std::move(request)); });
}

void RangeSaveJob::Run(int fd, RangeSaveRequest request)
{
    RangeSaveControl control = m_control;
    control.cancel = m_worker.CancelFlag();
    control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
    try {
        m_result.outcome = SaveRange(fd, request, control) == RangeSaveOutcome::Saved ? RangeSaveResult::Saved
                                                                                       : RangeSaveResult::Cancelled;
    } catch (const CFileException& e) {
        m_result.outcome = RangeSaveResult::Failed;
        m_result.error = e;
    }
    ::close(fd);
}
