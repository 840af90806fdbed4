#pragma once

// Which bytes of a page differ from their partners, for the painter of both pages: the first
// file's page starts at an offset top, the second file's at top + shift, and the byte at a page
// index in one is the partner of the byte at the same index in the other. A byte without a
// partner (one file ended, or the second starts later in the page) differs too; an index where
// neither file has a byte is blank in both and differs from nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class CPageDifferences
{
public:
    // Where the second file's bytes for a page go: count bytes read from the second file at
    // offset land at page indices index.. (index > 0 where top + shift is before its start).
    struct SecondSpan {
        std::int64_t offset = 0;
        int index = 0;
        int count = 0;
    };
    // The span of the second file a page of pageBytes at top needs, before its length is known
    // (the read stops at the file's end). count is 0 where the page lies wholly before it.
    static SecondSpan SecondFor(std::int64_t top, std::int64_t shift, int pageBytes);

    // first: count1 bytes of the first file from page index 0 (fewer than the page where the
    // file ends); second: count2 bytes of the second file from page index begin2.
    void Compute(const unsigned char* first, int count1, const unsigned char* second, int begin2, int count2,
                 int pageBytes);

    bool Differs(int index) const { return index >= 0 && index < int(m_flags.size()) && m_flags[std::size_t(index)]; }
    bool Any() const { return m_any; }
    void Clear()
    {
        m_flags.clear();
        m_any = false;
    }

private:
    std::vector<std::uint8_t> m_flags;
    bool m_any = false;
};
