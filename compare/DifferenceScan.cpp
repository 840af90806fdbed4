#include "compare/DifferenceScan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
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

// The first index below n where a and b differ; -1 where they are equal.
std::int64_t FirstDifference(const unsigned char* a, const unsigned char* b, std::int64_t n)
{
    for (std::int64_t at = 0; at < n; at += kSlice) {
        const std::int64_t len = std::min(kSlice, n - at);
        if (std::memcmp(a + at, b + at, size_t(len)) == 0)
            continue;
        for (std::int64_t i = at;; ++i) {
            if (a[i] != b[i])
                return i;
        }
    }
    return -1;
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
            m_buffer1.resize(size);
            m_buffer2.resize(size);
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
    bool Scan(std::int64_t lo, std::int64_t hi)
    {
        if (!HasData(m_req.first, lo, hi) && !HasData(m_req.second, lo + m_req.shift, hi + m_req.shift)) {
            Advance(hi - lo);
            return false;
        }
        const std::int64_t span = hi - lo;
        if (span > m_block) {
            // Split on a whole number of blocks, the half nearer the starting point first, so
            // that the first difference found is the nearest one; the holes of both files are
            // thus skipped however large, a halving at a time.
            const std::int64_t blocks = span / m_block + (span % m_block != 0);
            const std::int64_t mid = lo + (blocks / 2) * m_block;
            if (m_req.direction == CompareDirection::Forward)
                return Scan(lo, mid) || Scan(mid, hi);
            return Scan(mid, hi) || Scan(lo, mid);
        }
        return Leaf(lo, hi);
    }

    bool Leaf(std::int64_t lo, std::int64_t hi)
    {
        if (m_ctl.cancel && m_ctl.cancel->load(std::memory_order_relaxed)) {
            m_result.outcome = CompareResult::Cancelled;
            return true;
        }
        const std::int64_t want = hi - lo;
        const std::int64_t got1 = Read(0, m_req.first.fd, m_buffer1.data(), want, lo);
        if (got1 < 0)
            return true;
        const std::int64_t got2 = Read(1, m_req.second.fd, m_buffer2.data(), want, lo + m_req.shift);
        if (got2 < 0)
            return true;
        const std::int64_t both = std::min(got1, got2);
        const std::int64_t either = std::max(got1, got2);
        std::int64_t at = -1;
        Pairing pairing = Pairing::Bytes;
        if (m_req.direction == CompareDirection::Forward) {
            at = FirstDifference(m_buffer1.data(), m_buffer2.data(), both);
            if (at < 0 && both < either) {
                // A file is shorter now than when the scan began: its missing bytes differ.
                at = both;
                pairing = Pairing::PastEnd;
            }
        } else if (both < either) {
            at = either - 1;
            pairing = Pairing::PastEnd;
        } else {
            at = LastDifference(m_buffer1.data(), m_buffer2.data(), both);
        }
        if (at >= 0) {
            m_result.outcome = CompareResult::Found;
            m_result.offset = lo + at;
            m_result.pairing = pairing;
            return true;
        }
        Advance(want);
        return false;
    }

    // Reads up to want bytes at offset, fewer where the file ends; -1 (the result set) on failure.
    std::int64_t Read(int which, int fd, unsigned char* buffer, std::int64_t want, std::int64_t offset)
    {
        std::int64_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, buffer + got, size_t(want - got), off_t(offset + got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_result.outcome = CompareResult::ReadError;
                m_result.osError = errno;
                m_result.failedFile = which;
                return -1;
            }
            if (n == 0)
                break;
            got += n;
        }
        m_result.bytesRead += got;
        return got;
    }

    // Whether the file's [lo, hi) may hold data. Where the system cannot tell, it may.
    static bool HasData(const CompareSource& source, std::int64_t lo, std::int64_t hi)
    {
        if (!source.mayHaveHoles)
            return true;
        const off_t d = ::lseek(source.fd, off_t(lo), SEEK_DATA);
        if (d < 0)
            return errno != ENXIO;  // ENXIO: nothing but hole from lo to the end
        return d < hi;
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
    std::vector<unsigned char> m_buffer1;
    std::vector<unsigned char> m_buffer2;
    std::int64_t m_done = 0;
    std::int64_t m_total = 0;
    CompareResult m_result;
};

}  // namespace

CompareResult FindDifference(const CompareRequest& request, const CompareControl& control)
{
    return Scanner(request, control).Run();
}
