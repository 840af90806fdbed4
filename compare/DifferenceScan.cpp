#include "compare/DifferenceScan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Pairing = CompareResult::Pairing;

// A half-open range of the first file's offsets; empty when lo >= hi.
struct Span {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    bool Empty() const { return lo >= hi; }
};

std::int64_t ClampOffset(__int128 v)
{
    return std::int64_t(std::clamp<__int128>(v, 0, INT64_MAX));
}

// Where each file has a byte, in the first file's offsets. The shift may be anything a 64-bit
// number holds, so the second file's range is worked out in 128 bits and clipped.
struct Layout {
    Layout(std::int64_t length1, std::int64_t length2, std::int64_t shift)
    {
        first = {0, std::max<std::int64_t>(length1, 0)};
        second = {ClampOffset(-__int128(shift)), ClampOffset(__int128(std::max<std::int64_t>(length2, 0)) - shift)};
        if (second.Empty())
            second = {};
        paired = {std::max(first.lo, second.lo), std::min(first.hi, second.hi)};
        if (paired.Empty())
            paired = {};
    }

    // The ranges where one file alone has a byte: each file's range less the paired one.
    std::array<Span, 4> Unpaired() const
    {
        std::array<Span, 4> out;
        int n = 0;
        for (const Span& s : {first, second}) {
            if (paired.Empty()) {
                out[n++] = s;
                continue;
            }
            out[n++] = {s.lo, std::min(s.hi, paired.lo)};
            out[n++] = {std::max(s.lo, paired.hi), s.hi};
        }
        return out;
    }

    // The nearest offset where one file alone has a byte: at from or later going forward,
    // before from going back; -1 where there is none.
    std::int64_t NearestUnpaired(std::int64_t from, CompareDirection direction) const
    {
        std::int64_t best = -1;
        for (const Span& s : Unpaired()) {
            if (s.Empty())
                continue;
            if (direction == CompareDirection::Forward) {
                const std::int64_t at = std::max(from, s.lo);
                if (at < s.hi && (best < 0 || at < best))
                    best = at;
            } else {
                const std::int64_t at = std::min(from, s.hi) - 1;
                if (at >= s.lo && at > best)
                    best = at;
            }
        }
        return best;
    }

    Pairing PairingAt(std::int64_t o) const
    {
        if (o < first.hi && o < second.lo)
            return Pairing::BeforeStart;
        return Pairing::PastEnd;
    }

    Span first;
    Span second;
    Span paired;
};

// Slices small enough that the byte loop after a memcmp that differs costs nothing, large
// enough that the calls cost nothing either.
constexpr std::int64_t kSlice = 4096;

// A range without holes longer than this many blocks is compared on two threads.
constexpr std::int64_t kParallelBlocks = 8;
// How many blocks of such a range one thread compares before the second joins it.
constexpr std::int64_t kSoloBlocks = 4;


// The first index below n where a and b differ; -1 where they are equal. The slices are
// compared from the end: the end of the block is what the last read left in the cache.
std::int64_t FirstDifference(const unsigned char* a, const unsigned char* b, std::int64_t n)
{
    std::int64_t first = -1;
    for (std::int64_t end = n; end > 0; end -= kSlice) {
        const std::int64_t at = std::max<std::int64_t>(end - kSlice, 0);
        if (std::memcmp(a + at, b + at, size_t(end - at)) != 0)
            first = at;
    }
    if (first < 0)
        return -1;
    for (std::int64_t i = first;; ++i) {
        if (a[i] != b[i])
            return i;
    }
}

// The last index below n where a and b differ; -1 where they are equal.
std::int64_t LastDifference(const unsigned char* a, const unsigned char* b, std::int64_t n)
{
    for (std::int64_t end = n; end > 0; end -= kSlice) {
        const std::int64_t at = std::max<std::int64_t>(end - kSlice, 0);
        if (std::memcmp(a + at, b + at, size_t(end - at)) == 0)
            continue;
        for (std::int64_t i = end - 1;; --i) {
            if (a[i] != b[i])
                return i;
        }
    }
    return -1;
}

// Reads up to want bytes at offset, fewer where the file ends; -1 with errno on failure.
std::int64_t ReadFully(int fd, unsigned char* buffer, std::int64_t want, std::int64_t offset)
{
    std::int64_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, buffer + got, size_t(want - got), off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

class Scanner
{
public:
    Scanner(const CompareRequest& request, const CompareControl& control)
        : m_req(request), m_ctl(control), m_layout(request.first.length, request.second.length, request.shift),
          m_block(BlockSize(control.blockSize))
    {
    }

    CompareResult Run()
    {
        const bool forward = m_req.direction == CompareDirection::Forward;
        const std::int64_t from = std::max<std::int64_t>(m_req.from, 0);
        // A byte without a partner is a difference found without reading; the paired bytes
        // need reading only up to it.
        const std::int64_t unpaired = m_layout.NearestUnpaired(from, m_req.direction);
        Span span = m_layout.paired;
        if (forward) {
            span.lo = std::max(span.lo, from);
            if (unpaired >= 0)
                span.hi = std::min(span.hi, unpaired);
        } else {
            span.hi = std::min(span.hi, from);
            if (unpaired >= 0)
                span.lo = std::max(span.lo, unpaired + 1);
        }
        if (!span.Empty()) {
            // Only now that something is to be read: a block each, or the span where shorter.
            const size_t size = size_t(std::min(m_block, span.hi - span.lo));
            m_buffers.first.resize(size);
            m_buffers.second.resize(size);
            m_total = span.hi - span.lo;
            if (Scan(span.lo, span.hi))
                return m_result;
        }
        if (unpaired >= 0) {
            m_result.outcome = CompareResult::Found;
            m_result.offset = unpaired;
            m_result.pairing = m_layout.PairingAt(unpaired);
        }
        return m_result;
    }

private:
    // A block of at least a byte and at most 256 MiB, whatever the caller asked for.
    static std::int64_t BlockSize(std::size_t asked)
    {
        constexpr std::size_t kLargest = std::size_t(1) << 28;
        return std::int64_t(std::clamp<std::size_t>(asked, 1, kLargest));
    }

    // Compares the paired offsets [lo, hi). True when the scan is over (found, cancelled, failed).
    // dense: a file is known to hold data throughout the range, so none of it can be skipped
    // and the holes need no more asking.
    bool Scan(std::int64_t lo, std::int64_t hi, bool dense = false)
    {
        if (!dense) {
            const Extent first = Probe(m_req.first, lo, hi);
            const Extent second = Probe(m_req.second, lo + m_req.shift, hi + m_req.shift);
            if (first == Extent::Hole && second == Extent::Hole) {
                Advance(hi - lo);
                return false;
            }
            dense = first == Extent::Data || second == Extent::Data;
        }
        const std::int64_t span = hi - lo;
        if (dense && span > kParallelBlocks * m_block)
            return Parallel(lo, hi);
        if (span > m_block) {
            // Split on a whole number of blocks, the half nearer the starting point first, so
            // that the first difference found is the nearest one; the holes of both files are
            // thus skipped however large, a halving at a time.
            const std::int64_t blocks = span / m_block + (span % m_block != 0);
            const std::int64_t mid = lo + (blocks / 2) * m_block;
            if (m_req.direction == CompareDirection::Forward)
                return Scan(lo, mid, dense) || Scan(mid, hi, dense);
            return Scan(mid, hi, dense) || Scan(lo, mid, dense);
        }
        return Leaf(lo, hi);
    }

    // Two buffers of a block each: one pair per thread that compares.
    struct Buffers {
        explicit Buffers(std::size_t size) : first(size), second(size) {}
        std::vector<unsigned char> first;
        std::vector<unsigned char> second;
    };

    // What comparing one pair of blocks found.
    struct BlockOutcome {
        enum Kind { Equal, Found, Failed };
        Kind kind = Equal;
        std::int64_t offset = -1;
        Pairing pairing = Pairing::Bytes;
        int osError = 0;
        int failedFile = -1;
        std::int64_t bytesRead = 0;
    };

    // Reads the paired offsets [lo, hi) of both files into buffers and compares them.
    BlockOutcome CompareBlock(std::int64_t lo, std::int64_t hi, Buffers& buffers) const
    {
        BlockOutcome out;
        const std::int64_t want = hi - lo;
        const std::int64_t got1 = ReadFully(m_req.first.fd, buffers.first.data(), want, lo);
        const int error1 = errno;
        const std::int64_t got2 = ReadFully(m_req.second.fd, buffers.second.data(), want, lo + m_req.shift);
        if (got1 < 0 || got2 < 0) {
            out.kind = BlockOutcome::Failed;
            out.failedFile = got1 < 0 ? 0 : 1;
            out.osError = got1 < 0 ? error1 : errno;
            return out;
        }
        out.bytesRead = got1 + got2;
        const std::int64_t both = std::min(got1, got2);
        const std::int64_t either = std::max(got1, got2);
        std::int64_t at = -1;
        if (m_req.direction == CompareDirection::Forward) {
            at = FirstDifference(buffers.first.data(), buffers.second.data(), both);
            if (at < 0 && both < either) {
                // A file is shorter now than when the scan began: its missing bytes differ.
                at = both;
                out.pairing = Pairing::PastEnd;
            }
        } else if (both < either) {
            at = either - 1;
            out.pairing = Pairing::PastEnd;
        } else {
            at = LastDifference(buffers.first.data(), buffers.second.data(), both);
        }
        if (at >= 0) {
            out.kind = BlockOutcome::Found;
            out.offset = lo + at;
        }
        return out;
    }

    bool Cancelled() const { return m_ctl.cancel && m_ctl.cancel->load(std::memory_order_relaxed); }

    // Takes a block's outcome into the result: true when the scan is over.
    bool Apply(const BlockOutcome& out, std::int64_t span)
    {
        m_result.bytesRead += out.bytesRead;
        switch (out.kind) {
        case BlockOutcome::Equal:
            Advance(span);
            return false;
        case BlockOutcome::Found:
            m_result.outcome = CompareResult::Found;
            m_result.offset = out.offset;
            m_result.pairing = out.pairing;
            return true;
        case BlockOutcome::Failed:
            m_result.outcome = CompareResult::ReadError;
            m_result.osError = out.osError;
            m_result.failedFile = out.failedFile;
            return true;
        }
        return true;
    }

    bool Leaf(std::int64_t lo, std::int64_t hi)
    {
        if (Cancelled()) {
            m_result.outcome = CompareResult::Cancelled;
            return true;
        }
        return Apply(CompareBlock(lo, hi, m_buffers), hi - lo);
    }

    // Compares [lo, hi), which has no hole to skip, on two threads that each read and compare
    // whole pairs of blocks, taken in the scan's order: a pair is read and compared on the one
    // thread, so its bytes stay in that core's cache, and the two threads together read the
    // page cache about twice as fast as one. The nearest difference wins; a block beyond one
    // that differs is not begun.
    bool Parallel(std::int64_t lo, std::int64_t hi)
    {
        const bool forward = m_req.direction == CompareDirection::Forward;
        const std::int64_t count = (hi - lo) / m_block + ((hi - lo) % m_block != 0);
        auto range = [&](std::int64_t k) {
            return forward ? Span{lo + k * m_block, std::min(hi, lo + (k + 1) * m_block)}
                           : Span{std::max(lo, hi - (k + 1) * m_block), hi - k * m_block};
        };
        std::atomic<std::int64_t> next{0};
        std::atomic<std::int64_t> done{0};
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::int64_t nearest = count;  // the index of the nearest block that did not compare equal
        BlockOutcome outcome;
        std::atomic<std::int64_t> bytesRead{0};
        const std::int64_t doneBefore = m_done;
        std::thread helper;
        std::function<void()> startHelper;
        auto work = [&](Buffers& buffers, bool main) {
            std::int64_t compared = 0;
            for (;;) {
                if (Cancelled()) {
                    cancelled.store(true, std::memory_order_relaxed);
                    return;
                }
                const std::int64_t k = next.fetch_add(1, std::memory_order_relaxed);
                {
                    std::lock_guard lock(mutex);
                    if (k >= nearest)
                        return;
                }
                const Span s = range(k);
                const BlockOutcome out = CompareBlock(s.lo, s.hi, buffers);
                bytesRead.fetch_add(out.bytesRead, std::memory_order_relaxed);
                if (out.kind != BlockOutcome::Equal) {
                    std::lock_guard lock(mutex);
                    if (k < nearest) {
                        nearest = k;
                        outcome = out;
                    }
                    return;
                }
                const std::int64_t d = done.fetch_add(s.hi - s.lo, std::memory_order_relaxed) + (s.hi - s.lo);
                if (!main)
                    continue;
                if (m_ctl.progress)
                    m_ctl.progress(doneBefore + d, m_total);
                // The next difference is often near: the second thread only once a few blocks
                // were equal.
                if (++compared == kSoloBlocks)
                    startHelper();
            }
        };
        startHelper = [&] {
            if (!m_helperBuffers)
                m_helperBuffers = std::make_unique<Buffers>(m_buffers.first.size());
            try {
                helper = std::thread(work, std::ref(*m_helperBuffers), false);
            } catch (const std::system_error&) {
                // No thread to be had: the one there is does it all.
            }
        };
        work(m_buffers, true);
        if (helper.joinable())
            helper.join();
        m_result.bytesRead += bytesRead.load();
        m_done = doneBefore + done.load();
        // Every block before the nearest one that differs was compared (blocks are begun in
        // order and each begun is finished), so it is the nearest difference, cancel or not.
        if (nearest < count)
            return Apply(outcome, 0);
        if (cancelled.load()) {
            m_result.outcome = CompareResult::Cancelled;
            return true;
        }
        if (m_ctl.progress)
            m_ctl.progress(m_done, m_total);
        return false;
    }

    // What a file holds in [lo, hi): a hole throughout, data throughout, or some of each. Where
    // the system cannot tell, data.
    enum class Extent { Hole, Data, Mixed };
    static Extent Probe(const CompareSource& source, std::int64_t lo, std::int64_t hi)
    {
        if (!source.mayHaveHoles)
            return Extent::Data;
        const off_t d = ::lseek(source.fd, off_t(lo), SEEK_DATA);
        if (d < 0)
            return errno == ENXIO ? Extent::Hole : Extent::Data;  // ENXIO: hole from lo to the end
        if (d >= hi)
            return Extent::Hole;
        if (d > lo)
            return Extent::Mixed;
        const off_t h = ::lseek(source.fd, off_t(lo), SEEK_HOLE);
        return h < 0 || h >= hi ? Extent::Data : Extent::Mixed;
    }

    void Advance(std::int64_t offsets)
    {
        m_done += offsets;
        if (m_ctl.progress)
            m_ctl.progress(m_done, m_total);
    }

    const CompareRequest& m_req;
    const CompareControl& m_ctl;
    Layout m_layout;
    std::int64_t m_block;
    Buffers m_buffers{0};
    // The second thread's, made for the first long range without holes.
    std::unique_ptr<Buffers> m_helperBuffers;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    CompareResult m_result;
};

}  // namespace

CompareResult FindDifference(const CompareRequest& request, const CompareControl& control)
{
    return Scanner(request, control).Run();
}
