// Which bytes of a page the painter marks: the second file's span for a page at any shift, and
// the marks against a byte-by-byte reading of the two files at the page's offsets.

#include "compare/PageDifferences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Byte i of the page pairs with offset top + shift + i of the second file. Where that is negative
// the span loses its front, and index tells how many page bytes were skipped: top 16 with shift
// -271 gives -255, so only page byte 255 has a partner, at offset 0.
TEST(PageDifferencesTest, TheSecondFilesSpanForAPage)
{
    struct Case {
        const char* what;
        std::int64_t top, shift;
        int pageBytes;
        CPageDifferences::SecondSpan expected;
    };
    // The last two rows have sums near or past INT64_MAX, which must not wrap to a negative
    // offset. From INT64_MAX - 200 only 200 bytes fit, the last at INT64_MAX - 1. A span with no
    // bytes is all zeros.
    const Case cases[] = {
        {"no shift", 4096, 0, 256, {4096, 0, 256}},
        {"later", 4096, 3, 256, {4099, 0, 256}},
        {"earlier", 4096, -16, 256, {4080, 0, 256}},
        {"starts inside the page", 0, -3, 256, {0, 3, 253}},
        {"starts at the page's last byte", 16, -271, 256, {0, 255, 1}},
        {"wholly before the second's start", 0, -256, 256, {0, 0, 0}},
        {"beyond 2^63", INT64_MAX - 10, 100, 256, {0, 0, 0}},
        {"ends past 2^63 - 1", INT64_MAX - 300, 100, 256, {INT64_MAX - 200, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = CPageDifferences::SecondFor(c.top, c.shift, c.pageBytes);
        EXPECT_EQ(s.offset, c.expected.offset);
        EXPECT_EQ(s.index, c.expected.index);
        EXPECT_EQ(s.count, c.expected.count);
    }
}

// Marks as a string, '#' where a byte differs, '.' where not.
std::string Marks(const CPageDifferences& d, int pageBytes)
{
    std::string s;
    for (int i = 0; i < pageBytes; ++i)
        s += d.Differs(i) ? '#' : '.';
    return s;
}

TEST(PageDifferencesTest, MarksDifferingAndUnpairedBytesOnly)
{
    const std::vector<unsigned char> a = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        // The first file's bytes start at page index 0; only the second's can start later, at
        // begin2.
        int count1;
        std::vector<unsigned char> second;
        int begin2;
        const char* expected;
    };
    // A byte only one file has is marked, an index neither reaches is not. In "starts later and
    // ends sooner" the second covers indexes 2 to 4: 3 and 4 match, 0 differs from 5, and the rest
    // have no partner.
    const Case cases[] = {
        {"equal", 8, {1, 2, 3, 4, 5, 6, 7, 8}, 0, "........"},
        {"two bytes differ", 8, {1, 9, 3, 4, 5, 6, 7, 0}, 0, ".#.....#"},
        {"the second ends first", 8, {1, 2, 3, 4, 5}, 0, ".....###"},
        {"the first ends first", 5, {1, 2, 3, 4, 5, 6, 7, 8}, 0, ".....###"},
        {"both end in the page", 5, {1, 2, 3, 4, 5}, 0, "........"},
        {"the second starts in the page", 8, {3, 4, 5, 6, 7, 8}, 2, "##......"},
        {"starts later and ends sooner", 8, {3, 4, 0}, 2, "##..####"},
        {"the second empty", 8, {}, 0, "########"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageDifferences d;
        // For the empty second file data() may be null, so a count of 0 must keep it from being
        // read.
        d.Compute(a.data(), c.count1, c.second.data(), c.begin2, int(c.second.size()), 8);
        EXPECT_EQ(Marks(d, 8), c.expected);
        EXPECT_EQ(d.Any(), std::string(c.expected).find('#') != std::string::npos);
        // Indexes just outside the page answer false, even when every byte in it is marked.
        EXPECT_FALSE(d.Differs(8));
        EXPECT_FALSE(d.Differs(-1));
    }
}

}  // namespace
