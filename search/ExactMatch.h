#pragma once

// The first and the last place of a byte string in a buffer, exactly, by memmem: glibc's is far
// faster than any scan of ours from either end.

#include <cstdint>
#include <cstring>

// The first start in hay[0, len) at which pattern[0, m) lies wholly; -1 where none does.
inline std::int64_t FirstExact(const unsigned char* hay, std::int64_t len, const unsigned char* pattern,
                               std::int64_t m)
{
    if (m <= 0 || len < m)
        return -1;
    const void* p = ::memmem(hay, size_t(len), pattern, size_t(m));
    return p ? static_cast<const unsigned char*>(p) - hay : -1;
}

// The last such start, by going forward from one match to the next: a buffer with no match,
// the usual case, costs one call, and many matches one short call each.
inline std::int64_t LastExact(const unsigned char* hay, std::int64_t len, const unsigned char* pattern,
                              std::int64_t m)
{
    std::int64_t last = -1;
    for (std::int64_t at = 0;;) {
        const std::int64_t next = FirstExact(hay + at, len - at, pattern, m);
        if (next < 0)
            return last;
        last = at + next;
        at = last + 1;
    }
}
