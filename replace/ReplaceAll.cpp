/*
 * Searches a file block by block for a pattern and hands the hits to a sink as same-length pieces
 * to write. Each round checks for cancel, may jump over a hole, reads a block, gathers its hits,
 * calls the sink and only then moves on. Positions within the buffer are relative to pos, while
 * pieces carry file offsets. A second function words the refusal when the two lengths differ.
 */
#include "replace/ReplaceAll.h"

#include "search/CaseBlindMatcher.h"
#include "search/ExactMatch.h"
#include "res/Resource.h"

#include "platform/Resources.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

// Reads up to count bytes at offset; fewer where the file ends. -1 with errno on failure.
std::int64_t ReadFull(int fd, unsigned char* buffer, std::int64_t count, std::int64_t offset)
{
    std::int64_t done = 0;
    // A single pread may return less than asked, so the loop goes on until count is met or the
    // file ends.
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, std::size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

ReplaceResult ReplaceAll(int fd, const ReplaceRequest& request, const ReplaceSink& sink, const ReplaceControl& control)
{
    ReplaceResult result;
    const SearchPattern& pattern = request.pattern;
    const auto m = std::int64_t(pattern.bytes.size());
    result.next = request.from;
    // An empty pattern or a replacement of another length ends as Done with no hits, and the sink
    // is never called.
    if (m == 0 || std::int64_t(request.replacement.size()) != m)
        return result;
    std::unique_ptr<CaseBlindMatcher> blind;
    if (pattern.caseBlind)
        blind = std::make_unique<CaseBlindMatcher>(pattern);
    auto first = [&](const unsigned char* hay, std::int64_t len) {
        return blind ? blind->First(hay, len) : FirstExact(hay, len, pattern.bytes.data(), m);
    };
    const bool skipHoles = request.mayHaveHoles && !pattern.CanMatchZeros();
    const auto block = std::int64_t(std::max<std::size_t>(control.blockSize, 1));
    // The extra m - 1 bytes let a hit that starts at the block's last byte be seen whole.
    std::vector<unsigned char> buffer(std::size_t(block + m - 1));
    const std::int64_t total = std::max<std::int64_t>(request.length - request.from, 0);
    std::int64_t pos = request.from;
    std::vector<WritePiece> pieces;
    while (request.length - pos >= m) {
        if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
            result.outcome = ReplaceResult::Cancelled;
            break;
        }
        if (skipHoles) {
            // Starts that lie wholly in a hole hold no hit: zeros cannot match.
            const off_t data = ::lseek(fd, off_t(pos), SEEK_DATA);
            // ENXIO means no data from pos on, so the search is done. After any other error the
            // block is read as usual.
            if (data < 0 && errno == ENXIO)
                break;
            // Backs up m - 1 bytes, as a hit may begin in the hole's zeros: with m = 4 and data at
            // 4096, the search resumes at 4093. The max keeps pos from going backwards.
            if (data > pos)
                pos = std::max(pos, std::int64_t(data) - (m - 1));
            if (request.length - pos < m)
                break;
        }
        const std::int64_t want = std::min<std::int64_t>(block + m - 1, request.length - pos);
        const std::int64_t got = ReadFull(fd, buffer.data(), want, pos);
        if (got < 0) {
            result.outcome = ReplaceResult::ReadError;
            result.osError = errno;
            break;
        }
        if (got < m)
            break;  // the file shrank meanwhile
        pieces.clear();
        std::int64_t hits = 0;
        std::int64_t at = 0;
        std::int64_t next = pos + got - m + 1;  // the first start not examined
        for (;;) {
            const std::int64_t found = first(buffer.data() + at, got - at);
            if (found < 0)
                break;
            const std::int64_t h = at + found;
            const std::int64_t offset = pos + h;
            // The gap runs from the last piece's end to this hit. With m = 2, hits at 10 and 20
            // leave a gap of 8 and become one piece of 12 bytes.
            if (!pieces.empty() && offset - (pieces.back().offset + std::int64_t(pieces.back().bytes.size())) <= kReplaceJoinGap) {
                // The bytes between the two hits go along as they are.
                std::vector<unsigned char>& piece = pieces.back().bytes;
                const std::int64_t pieceEnd = pieces.back().offset + std::int64_t(piece.size()) - pos;
                piece.insert(piece.end(), buffer.begin() + pieceEnd, buffer.begin() + h);
                piece.insert(piece.end(), request.replacement.begin(), request.replacement.end());
            } else {
                pieces.push_back({offset, request.replacement});
            }
            ++hits;
            at = h + m;
            // A hit reaching into the overlap pushes next past its end, so the following block
            // cannot match inside it.
            next = std::max(next, pos + at);
        }
        if (!pieces.empty()) {
            // On refusal pos stays at this block's start, so next points there and its hits go
            // uncounted.
            if (!sink(pieces, hits)) {
                result.outcome = ReplaceResult::Stopped;
                break;
            }
            result.count += hits;
        }
        pos = next;
        result.next = pos;
        if (control.progress)
            control.progress(std::min(pos - request.from, total), total);
    }
    // A hole may have moved pos since the last finished block.
    result.next = std::max(result.next, pos);
    return result;
}

QString ReplaceLengthMessage(std::size_t patternBytes, std::size_t replacementBytes)
{
    if (patternBytes == replacementBytes)
        return {};
    return AfxLoadString(IDS_REPLACE_LENGTH).arg(qulonglong(patternBytes)).arg(qulonglong(replacementBytes));
}
