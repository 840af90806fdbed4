/*
 * Tests candidate starts with vector compares on two anchor bytes, then confirms the survivors
 * byte by byte through the fold, or unit by unit when the pattern has units. First walks the
 * buffer upwards and Last downwards, so the first confirmed start is already the answer. Both
 * choose a fallback when an anchor has too many variants: the folded copy for patterns without
 * units, a plain scan for those with them. The calls share m_work and m_folded, so one matcher
 * serves one search at a time.
 */
#include "search/CaseBlindMatcher.h"

#include "search/ExactMatch.h"

#include <bit>
#include <cstring>

namespace {

// Sixteen bytes side by side. The compiler turns the operations on them into one vector
// instruction each wherever the processor has such (SSE2 on every x86-64, NEON on ARM).
constexpr int kLanes = 16;
using Lanes = unsigned char __attribute__((vector_size(kLanes)));

// Goes through memcpy because p may have any alignment; p must have kLanes readable bytes.
Lanes Load(const unsigned char* p)
{
    Lanes v;
    std::memcpy(&v, p, kLanes);
    return v;
}

Lanes Splat(unsigned char c)
{
    Lanes v;
    std::memset(&v, c, kLanes);
    return v;
}

// A comparison leaves 0xFF in the lanes where it held and 0 elsewhere.
template <typename Set>
bool Any(Set set)
{
    std::uint64_t half[2];
    std::memcpy(half, &set, sizeof half);
    return (half[0] | half[1]) != 0;
}

// One bit per lane that is set, lane 0 the lowest: each lane's top bit is moved to its place in
// the top byte of a multiplication (no two of the partial products meet, so nothing carries).
template <typename Set>
unsigned Bits(Set set)
{
    std::uint64_t half[2];
    std::memcpy(half, &set, sizeof half);
    auto pack = [](std::uint64_t x) {
        // With lanes 0 and 3 set, bits 7 and 31 survive the mask; the product moves them to bits
        // 56 and 59, and the shift leaves 9.
        return unsigned(((x & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56);
    };
    return pack(half[0]) | pack(half[1]) << 8;
}

// The comparisons in full may cost this much more than the bytes scanned before folding the
// rest of the buffer is cheaper.
constexpr std::int64_t kSlack = 4096;

}  // namespace

// Keeps references to the pattern's bytes, fold and units, so the pattern must outlive the matcher
// and stay unchanged.
CaseBlindMatcher::CaseBlindMatcher(const SearchPattern& pattern)
    : m_bytes(pattern.bytes), m_fold(pattern.fold), m_units(pattern.units), m_m(std::int64_t(pattern.bytes.size()))
{
    // front() and back() need a non-empty vector; First and Last turn an empty pattern away
    // themselves.
    if (m_m == 0)
        return;
    if (m_units.empty()) {
        m_lastAt = m_m - 1;
        m_first = VariantsOf(m_bytes.front());
        m_last = VariantsOf(m_bytes.back());
    } else {
        m_firstAt = pattern.firstAnchor;
        m_lastAt = pattern.lastAnchor;
        m_first = VariantsAt(pattern.firstAnchor);
        m_last = VariantsAt(pattern.lastAnchor);
    }
}

// Collects the distinct bytes that the cases of the unit covering anchor have at that place. Cases
// giving 0x41, 0x61, 0x41 leave a = 0x41, b = 0x61 and few true.
CaseBlindMatcher::Variants CaseBlindMatcher::VariantsAt(int anchor) const
{
    Variants v;
    for (const CaseUnit& u : m_units) {
        if (anchor < u.at || anchor >= u.at + u.size)
            continue;
        v.a = v.b = u.cases[0][size_t(anchor - u.at)];
        for (int k = 1; k < u.count; ++k) {
            const unsigned char c = u.cases[size_t(k)][size_t(anchor - u.at)];
            if (c == v.a || c == v.b)
                continue;
            // Both slots are already taken, so this is a third value; a and b are not used once
            // few is false.
            if (v.a != v.b)
                v.few = false;
            v.b = c;
        }
    }
    return v;
}

bool CaseBlindMatcher::UnitsMatchAt(const unsigned char* start)
{
    for (const CaseUnit& u : m_units) {
        bool any = false;
        for (int k = 0; k < u.count && !any; ++k)
            any = std::memcmp(start + u.at, u.cases[size_t(k)].data(), size_t(u.size)) == 0;
        if (!any) {
            m_work += u.at + u.size;
            return false;
        }
    }
    m_work += m_m;
    return true;
}

// For patterns with units whose anchors have too many variants: tries every start in full, with no
// quick test.
std::int64_t CaseBlindMatcher::FirstPlain(const unsigned char* hay, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        if (MatchesAt(hay + i))
            return i;
    }
    return -1;
}

std::int64_t CaseBlindMatcher::LastPlain(const unsigned char* hay, std::int64_t count)
{
    for (std::int64_t i = count - 1; i >= 0; --i) {
        if (MatchesAt(hay + i))
            return i;
    }
    return -1;
}

// Inverts the fold by trying all 256 bytes. If just 0x41 and 0x61 fold to 0x61, a and b become
// those two; a single source byte fills both slots.
CaseBlindMatcher::Variants CaseBlindMatcher::VariantsOf(unsigned char folded) const
{
    Variants v;
    int found = 0;
    for (int b = 0; b < 256; ++b) {
        if (m_fold[size_t(b)] != folded)
            continue;
        if (found == 0)
            v.a = v.b = static_cast<unsigned char>(b);
        else if (found == 1)
            v.b = static_cast<unsigned char>(b);
        ++found;
    }
    v.few = found >= 1 && found <= 2;
    return v;
}

// The caller must leave m_m readable bytes at start. The cost is added to m_work whether or not
// the start matches.
bool CaseBlindMatcher::MatchesAt(const unsigned char* start)
{
    if (!m_units.empty())
        return UnitsMatchAt(start);
    for (std::int64_t j = 0; j < m_m; ++j) {
        if (m_fold[start[j]] != m_bytes[size_t(j)]) {
            m_work += j + 1;
            return false;
        }
    }
    m_work += m_m;
    return true;
}

// After 32 scanned starts, for instance, the switch to folding comes only once more than 4128
// bytes have been compared.
bool CaseBlindMatcher::OverBudget(std::int64_t scanned) const
{
    // Units have no folded form to fall back on; their comparisons stay bounded by the pattern.
    return m_units.empty() && m_work > scanned + kSlack;
}

std::int64_t CaseBlindMatcher::First(const unsigned char* hay, std::int64_t len)
{
    // The budget is weighed against this buffer's scan alone, so work from an earlier call must
    // not count.
    m_work = 0;
    const std::int64_t count = len - m_m + 1;  // the starts that leave room for the pattern
    if (m_m == 0 || count <= 0)
        return -1;
    if (!m_first.few || !m_last.few)
        return m_units.empty() ? FirstFolded(hay, 0, len) : FirstPlain(hay, count);
    const unsigned char* head = hay + m_firstAt;
    const unsigned char* tail = hay + m_lastAt;
    const Lanes fa = Splat(m_first.a), fb = Splat(m_first.b);
    const Lanes la = Splat(m_last.a), lb = Splat(m_last.b);
    std::int64_t i = 0;
    // The highest start tested is at most count - 1, so even the tail load ends within len.
    for (; i + kLanes <= count; i += kLanes) {
        const Lanes h = Load(head + i);
        const Lanes t = Load(tail + i);
        const auto fit = ((h == fa) | (h == fb)) & ((t == la) | (t == lb));
        if (!Any(fit))
            continue;
        // Clearing the lowest set bit each time tries the starts in ascending order, which makes
        // the first match the lowest.
        for (unsigned bits = Bits(fit); bits; bits &= bits - 1) {
            const std::int64_t at = i + std::countr_zero(bits);
            if (MatchesAt(hay + at))
                return at;
        }
        // Every start below i + kLanes has failed by now, so the folded search can begin there
        // without losing a match.
        if (OverBudget(i + kLanes))
            return FirstFolded(hay, i + kLanes, len);
    }
    // Fewer than kLanes starts remain, and a full load could run past the buffer. With count 20,
    // starts 0 to 15 go through the vectors and 16 to 19 come here.
    for (; i < count; ++i) {
        if (MatchesAt(hay + i))
            return i;
    }
    return -1;
}

std::int64_t CaseBlindMatcher::Last(const unsigned char* hay, std::int64_t len)
{
    m_work = 0;
    const std::int64_t count = len - m_m + 1;
    if (m_m == 0 || count <= 0)
        return -1;
    if (!m_first.few || !m_last.few)
        return m_units.empty() ? LastFolded(hay, len) : LastPlain(hay, count);
    const unsigned char* head = hay + m_firstAt;
    const unsigned char* tail = hay + m_lastAt;
    const Lanes fa = Splat(m_first.a), fb = Splat(m_first.b);
    const Lanes la = Splat(m_last.a), lb = Splat(m_last.b);
    std::int64_t i = count;  // the starts [0, i) are still to be tried
    while (i >= kLanes) {
        // Groups are taken from the top, leaving the remainder at the bottom: count 20 tests
        // starts 4 to 19 together, then 3 down to 0 singly.
        const std::int64_t base = i - kLanes;
        const Lanes h = Load(head + base);
        const Lanes t = Load(tail + base);
        const auto fit = ((h == fa) | (h == fb)) & ((t == la) | (t == lb));
        i = base;
        if (!Any(fit))
            continue;
        for (unsigned bits = Bits(fit); bits;) {
            // The highest set bit is the latest start: bits 0b1001 give lane 3 first, then lane 0.
            const int lane = std::bit_width(bits) - 1;
            if (MatchesAt(hay + base + lane))
                return base + lane;
            bits &= ~(1u << lane);
        }
        // Starts below i remain, and the last of them needs bytes up to i + m_m - 2. With i = 32
        // and a pattern of 5, the first 36 bytes are folded.
        if (OverBudget(count - i))
            return LastFolded(hay, i + m_m - 1);
    }
    while (--i >= 0) {
        if (MatchesAt(hay + i))
            return i;
    }
    return -1;
}

// Folds only the bytes from from onwards, so the exact search's result is relative to from and is
// shifted back before returning.
std::int64_t CaseBlindMatcher::FirstFolded(const unsigned char* hay, std::int64_t from, std::int64_t len)
{
    const std::int64_t n = len - from;
    if (n < m_m)
        return -1;
    Fold(hay + from, n);
    const std::int64_t at = FirstExact(m_folded.data(), n, m_bytes.data(), m_m);
    return at < 0 ? -1 : from + at;
}

std::int64_t CaseBlindMatcher::LastFolded(const unsigned char* hay, std::int64_t len)
{
    if (len < m_m)
        return -1;
    Fold(hay, len);
    return LastExact(m_folded.data(), len, m_bytes.data(), m_m);
}

// Overwrites the previous folded copy; resizing the same vector lets later calls reuse its
// storage.
void CaseBlindMatcher::Fold(const unsigned char* from, std::int64_t n)
{
    m_folded.resize(size_t(n));
    for (std::int64_t k = 0; k < n; ++k)
        m_folded[size_t(k)] = m_fold[from[k]];
}
