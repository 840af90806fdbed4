#include "search/FileSearch.h"

#include "search/CaseBlindMatcher.h"
#include "search/ExactMatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Offsets near 2^63 leave no room above them, so no sum on the way may pass the file's length:
// a pattern's tail is added only to a start it fits after, and spans are counted in blocks by
// division, never by rounding up with an addition first.
class Scanner
{
public:
    Scanner(int fd, const SearchRequest& request, const SearchControl& control)
        : m_fd(fd), m_req(request), m_ctl(control), m_m(std::int64_t(request.pattern.bytes.size())),
          m_block(BlockSize(control.blockSize)), m_skipHoles(request.mayHaveHoles && !request.pattern.CanMatchZeros()),
          m_caseBlind(request.pattern)
    {
    }

    SearchResult Run()
    {
        if (m_m == 0 || m_req.length < m_m)
            return {};
        // The last offset a match can start at; one past it cannot overflow, since m_m >= 1.
        const std::int64_t lastStart = m_req.length - m_m;
        std::int64_t lo, hi;
        if (m_req.direction == SearchDirection::Forward) {
            lo = std::max<std::int64_t>(m_req.from, 0);
            hi = lastStart + 1;
        } else {
            lo = 0;
            hi = std::min(m_req.from, lastStart + 1);
        }
        if (lo >= hi)
            return {};
        // Only now that something is to be read: one block, or the whole span where that is
        // shorter, and the tail a match may reach past it.
        m_buffer.resize(size_t(std::min(m_block, hi - lo) + m_m - 1));
        m_total = hi - lo;
        Scan(lo, hi);
        return m_result;
    }

private:
    // A block of at least a byte and at most 256 MiB, whatever the caller asked for: the buffer
    // holds one, and its size must not wrap.
    static std::int64_t BlockSize(std::size_t asked)
    {
        constexpr std::size_t kLargest = std::size_t(1) << 28;
        return std::int64_t(std::clamp<std::size_t>(asked, 1, kLargest));
    }

    // One past the last byte a match starting before hi can cover. Every start below hi fits
    // before the file's length with its pattern, so the sum is at most the length.
    std::int64_t TailEnd(std::int64_t hi) const { return (hi - 1) + m_m; }

    // Examines the match starts [lo, hi). True when the search is over (found, cancelled, failed,
    // or the file ended early going forward).
    bool Scan(std::int64_t lo, std::int64_t hi)
    {
        if (m_skipHoles && !HasData(lo, TailEnd(hi))) {
            Advance(hi - lo);
            return false;
        }
        const std::int64_t span = hi - lo;
        if (span > m_block) {
            // Split on a whole number of blocks; the half nearer the starting point goes first,
            // so the first match found is the nearest one. With at least two blocks, half of
            // them (rounded down) lies wholly inside the span.
            const std::int64_t blocks = span / m_block + (span % m_block != 0);
            const std::int64_t mid = lo + (blocks / 2) * m_block;
            if (m_req.direction == SearchDirection::Forward)
                return Scan(lo, mid) || Scan(mid, hi);
            return Scan(mid, hi) || Scan(lo, mid);
        }
        return Leaf(lo, hi);
    }

    bool Leaf(std::int64_t lo, std::int64_t hi)
    {
        if (m_ctl.cancel && m_ctl.cancel->load(std::memory_order_relaxed)) {
            m_result.outcome = SearchResult::Cancelled;
            return true;
        }
        const std::int64_t want = TailEnd(hi) - lo;
        std::int64_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_buffer.data() + got, size_t(want - got), off_t(lo + got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_result.outcome = SearchResult::ReadError;
                m_result.osError = errno;
                return true;
            }
            if (n == 0)
                break;  // the file is shorter now than when the search began
            got += n;
        }
        const std::int64_t at = Find(got);
        if (at >= 0) {
            m_result.outcome = SearchResult::Found;
            m_result.offset = lo + at;
            return true;
        }
        Advance(hi - lo);
        // Going forward nothing lies past a file's new end; going back, the blocks below it do.
        return got < want && m_req.direction == SearchDirection::Forward;
    }

    // The first (forward) or last (backward) match inside the buffer's first len bytes.
    std::int64_t Find(std::int64_t len)
    {
        const unsigned char* hay = m_buffer.data();
        const bool forward = m_req.direction == SearchDirection::Forward;
        if (m_req.pattern.caseBlind)
            return forward ? m_caseBlind.First(hay, len) : m_caseBlind.Last(hay, len);
        const unsigned char* pattern = m_req.pattern.bytes.data();
        return forward ? FirstExact(hay, len, pattern, m_m) : LastExact(hay, len, pattern, m_m);
    }

    // Whether [lo, hi) may hold data. Where the system cannot tell, it may.
    bool HasData(std::int64_t lo, std::int64_t hi) const
    {
        const off_t d = ::lseek(m_fd, off_t(lo), SEEK_DATA);
        if (d < 0)
            return errno != ENXIO;  // ENXIO: nothing but hole from lo to the end
        return d < hi;
    }

    void Advance(std::int64_t starts)
    {
        m_done += starts;
        if (m_ctl.progress)
            m_ctl.progress(m_done, m_total);
    }

    int m_fd;
    const SearchRequest& m_req;
    const SearchControl& m_ctl;
    std::int64_t m_m;
    std::int64_t m_block;
    bool m_skipHoles;
    std::vector<unsigned char> m_buffer;
    CaseBlindMatcher m_caseBlind;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    SearchResult m_result;
};

}  // namespace

SearchResult SearchFile(int fd, const SearchRequest& request, const SearchControl& control)
{
    return Scanner(fd, request, control).Run();
}
