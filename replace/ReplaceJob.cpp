/*
 * Runs ReplaceAll on the worker's thread over a duplicated descriptor, which that thread closes
 * afterwards.
 */
#include "replace/ReplaceJob.h"

#include <fcntl.h>
#include <unistd.h>

bool ReplaceJob::Start(int fd, ReplaceRequest request, ReplaceSink sink)
{
    // Close-on-exec keeps the duplicate from leaking into programs started meanwhile.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    m_worker.Start([this, own, request = std::move(request), sink = std::move(sink)] {
        ReplaceControl control;
        control.cancel = m_worker.CancelFlag();
        control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
        m_result = ReplaceAll(own, request, sink, control);
        ::close(own);
    });
    return true;
}
