#include "fill/FillRange.h"

#include "fill/FillPattern.h"

#include "platform/File.h"

#include <algorithm>
#include <vector>

FillResult FillRange(CBulkWrite& write, std::span<const unsigned char> pattern, const FillControl& control)
{
    FillResult result;
    const FileOffset start = write.Start();
    const FileOffset total = write.End() - start;
    const std::size_t m = std::max<std::size_t>(pattern.size(), 1);
    const std::size_t block = std::max(m, control.blockSize / m * m);
    const bool zeros = IsZeroPattern(pattern);
    // Each block starts at a whole number of patterns from the range's start: one buffer serves all.
    std::vector<unsigned char> bytes(std::size_t(std::min<FileOffset>(FileOffset(block), std::max<FileOffset>(total, 1))));
    RepeatPattern(pattern, 0, bytes);
    FileOffset done = 0;
    try {
        while (done < total) {
            if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
                result.outcome = FillResult::Cancelled;
                break;
            }
            const FileOffset n = std::min<FileOffset>(total - done, FileOffset(bytes.size()));
            if (zeros)
                write.Zero(start + done, n, bytes.data(), bytes.size());
            else
                write.Write(start + done, bytes.data(), std::size_t(n));
            done += n;
            if (control.progress)
                control.progress(done, total);
        }
        // What is said to be written is on the device: a stop syncs what it did too.
        write.Sync();
    } catch (const CFileException& e) {
        result.outcome = FillResult::Failed;
        result.cause = e.m_cause;
        result.osError = e.m_lOsError;
        // The block that failed may be in part: only the blocks before it are counted, and
        // they reach the device if the device still takes a sync.
        try {
            write.Sync();
        } catch (const CFileException&) {
            done = 0;
        }
    }
    result.written = done;
    return result;
}
