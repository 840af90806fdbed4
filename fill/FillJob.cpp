/*
 * The write and the pattern move into members before the worker starts, because the fill reads
 * both from its thread and leaves its result in m_result.
 */
#include "fill/FillJob.h"

#include <utility>

void FillJob::Start(std::unique_ptr<CBulkWrite> write, std::vector<unsigned char> pattern)
{
    m_pWrite = std::move(write);
    m_pattern = std::move(pattern);
    m_worker.Start([this] {
        FillControl control;
        control.cancel = m_worker.CancelFlag();
        control.progress = [this](std::int64_t done, std::int64_t total) { m_worker.SetProgress(done, total); };
        m_result = FillRange(*m_pWrite, m_pattern, control);
    });
}
