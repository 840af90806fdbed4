/*
 * Works out which bytes of the second file belong beside a page of the first, then marks index by
 * index where the two pages differ.
 */
#include "compare/PageDifferences.h"

#include <algorithm>

CPageDifferences::SecondSpan CPageDifferences::SecondFor(std::int64_t top, std::int64_t shift, int pageBytes)
{
    // Summed in 128 bits, as top + shift may not fit in 64. With top 0, shift -4 and a 16-byte
    // page, start is -4 and end 12, giving offset 0, index 4, count 12.
    const __int128 start = __int128(top) + shift;
    const __int128 end = start + std::max(pageBytes, 0);
    if (end <= 0 || start > INT64_MAX)
        return {};
    SecondSpan span;
    span.offset = std::int64_t(std::max<__int128>(start, 0));
    span.index = int(span.offset - start);
    span.count = int(std::min<__int128>(end, INT64_MAX) - span.offset);
    return span;
}

void CPageDifferences::Compute(const unsigned char* first, int count1, const unsigned char* second, int begin2,
                               int count2, int pageBytes)
{
    pageBytes = std::max(pageBytes, 0);
    count1 = std::clamp(count1, 0, pageBytes);
    begin2 = std::clamp(begin2, 0, pageBytes);
    count2 = std::clamp(count2, 0, pageBytes - begin2);
    const int end2 = begin2 + count2;
    m_flags.assign(size_t(pageBytes), 0);
    m_any = false;
    for (int i = 0; i < pageBytes; ++i) {
        const bool has1 = i < count1;
        const bool has2 = i >= begin2 && i < end2;
        // Both buffers are read only where both have a byte, so a buffer with count 0 may be null.
        const bool differs = has1 != has2 || (has1 && first[i] != second[i - begin2]);
        m_flags[size_t(i)] = differs;
        m_any = m_any || differs;
    }
}
