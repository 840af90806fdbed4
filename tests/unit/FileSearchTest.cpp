#include "search/FileSearch.h"

#include "LargestFile.h"
#include "TempDir.h"

#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
constexpr std::int64_t kMiB = 1 << 20;

// A file written for one test, open for reading while the test runs.
class TestFile
{
public:
    explicit TestFile(const QByteArray& path) : m_path(path)
    {
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            throw std::runtime_error("cannot create the test file");
    }
    ~TestFile() { ::close(m_fd); }
    void Write(std::int64_t at, const std::string& s) const
    {
        ASSERT_EQ(::pwrite(m_fd, s.data(), s.size(), off_t(at)), ssize_t(s.size()));
    }
    void Resize(std::int64_t length) const { ASSERT_EQ(::ftruncate(m_fd, off_t(length)), 0); }
    std::int64_t Length() const { return ::lseek(m_fd, 0, SEEK_END); }
    int Fd() const { return m_fd; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

SearchPattern Plain(const std::string& s)
{
    SearchPattern p;
    p.bytes.assign(s.begin(), s.end());
    return p;
}

SearchResult Find(const TestFile& f, const SearchPattern& p, SearchDirection dir, std::int64_t from,
                  std::size_t block = std::size_t(kMiB))
{
    SearchControl control;
    control.blockSize = block;
    return SearchFile(f.Fd(), {p, dir, from, f.Length()}, control);
}

// One content: text at offsets of a file of the given length (zeros elsewhere).
struct Placed {
    std::int64_t at;
    const char* text;
};

struct MatchCase {
    const char* name;
    std::int64_t length;
    std::vector<Placed> content;
    std::string pattern;
    SearchDirection direction;
    std::int64_t from;
    std::int64_t expected;  // -1: not found
};

TEST(FileSearch, MatchesOverRealFiles)
{
    const auto F = SearchDirection::Forward;
    const auto B = SearchDirection::Backward;
    const std::int64_t edge = kMiB;  // the first block boundary
    const MatchCase cases[] = {
        {"at the start", 100, {{0, "MZ"}}, "MZ", F, 0, 0},
        {"at the very end", 100, {{98, "MZ"}}, "MZ", F, 0, 98},
        {"the file's only bytes", 2, {{0, "MZ"}}, "MZ", F, 0, 0},
        {"pattern longer than the file", 1, {{0, "M"}}, "MZ", F, 0, -1},
        {"across the first block boundary", 3 * kMiB, {{edge - 2, "abcd"}}, "abcd", F, 0, edge - 2},
        {"ending on the block boundary", 3 * kMiB, {{edge - 4, "abcd"}}, "abcd", F, 0, edge - 4},
        {"starting on the block boundary", 3 * kMiB, {{edge, "abcd"}}, "abcd", F, 0, edge},
        {"backward across a block boundary", 3 * kMiB, {{edge - 1, "abcd"}}, "abcd", B, 3 * kMiB, edge - 1},
        {"overlapping candidates", 10, {{0, "aaab"}}, "aab", F, 0, 1},
        {"overlapping candidates backward", 10, {{0, "aaab"}}, "aab", B, 10, 1},
        {"overlapping matches: the next one", 10, {{0, "aaaa"}}, "aa", F, 1, 1},
        {"forward starts at from", 20, {{2, "xy"}, {10, "xy"}}, "xy", F, 3, 10},
        {"forward from the hit itself", 20, {{2, "xy"}, {10, "xy"}}, "xy", F, 2, 2},
        {"backward: before from only", 20, {{2, "xy"}, {10, "xy"}}, "xy", B, 10, 2},
        {"backward: a match may reach past from", 20, {{2, "xy"}, {10, "xy"}}, "xy", B, 11, 10},
        {"backward: the nearest of many", 3 * kMiB, {{5, "xy"}, {kMiB + 7, "xy"}, {2 * kMiB + 9, "xy"}}, "xy", B,
         2 * kMiB, kMiB + 7},
        {"not found", 3 * kMiB, {{0, "abc"}}, "abd", F, 0, -1},
        {"not found backward", 3 * kMiB, {{2 * kMiB, "abd"}}, "abd", B, 2 * kMiB, -1},
        {"nothing after the last start", 10, {{8, "xy"}}, "xy", F, 9, -1},
        {"zeros are found in zeros", 100, {{0, "a"}}, std::string(2, '\0'), F, 0, 1},
    };
    CTempDir dir;
    for (const MatchCase& c : cases) {
        for (const std::size_t block : {std::size_t(kMiB), std::size_t(3), std::size_t(1)}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", block " << block);
            TestFile f(dir.File("f"));
            f.Resize(c.length);
            for (const Placed& p : c.content)
                f.Write(p.at, p.text);
            const SearchPattern pattern = Plain(c.pattern);
            if (block < std::size_t(kMiB) && c.length > 64 * 1024)
                continue;  // tiny blocks over megabytes only repeat the small cases slowly
            const SearchResult r = Find(f, pattern, c.direction, c.from, block);
            if (c.expected < 0) {
                EXPECT_EQ(r.outcome, SearchResult::NotFound);
            } else {
                EXPECT_EQ(r.outcome, SearchResult::Found);
                EXPECT_EQ(r.offset, c.expected);
            }
        }
    }
}

TEST(FileSearch, CaseBlindFindsEitherCase)
{
    CTempDir dir;
    TestFile f(dir.File("f"));
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 1);
    // "ПРИВЕТ" in Windows-1251, straddling the first block boundary, after a near miss.
    f.Resize(2 * kMiB);
    f.Write(100, "\xCF\xD0\xC8\xC2\xC5\xD1");
    f.Write(kMiB - 3, "\xCF\xD0\xC8\xC2\xC5\xD2");
    const Bytes lower = {0xEF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};  // "привет"
    const SearchPattern blind = MakeSearchPattern(lower, true, table.data());
    for (const auto dir2 : {SearchDirection::Forward, SearchDirection::Backward}) {
        const SearchResult r =
            Find(f, blind, dir2, dir2 == SearchDirection::Forward ? 0 : 2 * kMiB);
        EXPECT_EQ(r.outcome, SearchResult::Found);
        EXPECT_EQ(r.offset, kMiB - 3);
    }
    const SearchPattern exact = MakeSearchPattern(lower, false, table.data());
    EXPECT_EQ(Find(f, exact, SearchDirection::Forward, 0).outcome, SearchResult::NotFound);
}

// A sparse file whose one page of data lies between two holes, its edges on block boundaries
// (as a search from offset 0 or from the end meets them): a match may begin in a hole and end in
// the data, or begin in the data and end in the next hole, and neither may be skipped with the hole.
TEST(FileSearch, MatchesAcrossTheEdgesOfAHoleAreFound)
{
    CTempDir dir;
    TestFile f(dir.File("sparse"));
    const std::int64_t data = 64LL << 30;  // a multiple of every block size below but 3
    const std::int64_t length = data + 2 * kMiB;
    f.Write(0, "head");
    f.Resize(length);
    f.Write(data, std::string("MZ\x90", 3));
    f.Write(data + 4094, "YZ");  // the data page's last two bytes
    f.Write(length - 4, "last");
    const auto F = SearchDirection::Forward;
    const auto B = SearchDirection::Backward;
    struct Case {
        std::string pattern;
        SearchDirection direction;
        std::int64_t from;
        std::int64_t expected;
    };
    const std::string hole2(2, '\0');
    const Case cases[] = {
        {hole2 + "MZ", F, 0, data - 2},
        {hole2 + "MZ", F, 1, data - 2},
        {hole2 + "MZ", B, length, data - 2},
        {hole2 + "MZ", B, data - 1, data - 2},
        {std::string("\0MZ\x90", 4), F, 0, data - 1},
        {std::string("\0MZ\x90", 4), B, length, data - 1},
        {"YZ" + hole2, F, 0, data + 4094},
        {"YZ" + hole2, B, length, data + 4094},
        {"YZ" + hole2, B, data + 4095, data + 4094},
        {std::string("Z\0", 2), F, data + 4096, -1},
        {"head", B, length, 0},
        {"last", F, 0, length - 4},
        {"nowhere", F, 0, -1},
    };
    for (const Case& c : cases) {
        for (const std::size_t block : {std::size_t(kMiB), std::size_t(4096), std::size_t(3)}) {
            SCOPED_TRACE(::testing::Message() << (c.direction == F ? "forward" : "backward") << " from " << c.from
                                              << ", expected at " << c.expected << ", block " << block);
            std::int64_t steps = 0;
            SearchControl control;
            control.blockSize = block;
            control.progress = [&](std::int64_t, std::int64_t) { ++steps; };
            const SearchResult r = SearchFile(f.Fd(), {Plain(c.pattern), c.direction, c.from, length}, control);
            if (c.expected < 0) {
                EXPECT_EQ(r.outcome, SearchResult::NotFound);
            } else {
                EXPECT_EQ(r.outcome, SearchResult::Found);
                EXPECT_EQ(r.offset, c.expected);
            }
            // The 64 GiB hole costs a handful of probes, not its blocks.
            if (block >= 4096) {
                EXPECT_LT(steps, 2000);
            }
        }
    }
}

// Another program cuts a file of real bytes short while a backward search runs through it, at
// a block's edge or inside a block: the blocks past the new end give nothing, and the search
// goes on below them to the start.
TEST(FileSearch, ABackwardSearchGoesOnBelowTheEndOfAFileCutShort)
{
    const std::int64_t length = 8 * kMiB;
    for (const std::int64_t cut : {2 * kMiB + 17, 2 * kMiB, std::int64_t(4096)}) {
        {
            SCOPED_TRACE(::testing::Message() << "cut to " << cut);
            const std::string pattern = "early";
            CTempDir dir;
            TestFile f(dir.File("f"));
            f.Write(0, std::string(size_t(length), 'x'));  // data, every byte of it
            f.Write(10, pattern);
            f.Write(6 * kMiB, pattern);
            bool cutShort = false;
            SearchControl control;
            control.progress = [&](std::int64_t, std::int64_t) {
                if (!cutShort)
                    f.Resize(cut);
                cutShort = true;
            };
            const SearchResult r = SearchFile(f.Fd(), {Plain(pattern), SearchDirection::Backward, length, length}, control);
            ASSERT_TRUE(cutShort);
            EXPECT_EQ(r.outcome, SearchResult::Found);
            EXPECT_EQ(r.offset, 10);
        }
    }
}

TEST(FileSearch, CancelStopsBeforeTheNextBlock)
{
    CTempDir dir;
    TestFile f(dir.File("f"));
    f.Write(0, std::string(8 * kMiB, 'x'));  // data, not a hole that would be skipped unread
    f.Write(7 * kMiB, "target");
    std::atomic<bool> cancel{false};
    int blocks = 0;
    SearchControl control;
    control.cancel = &cancel;
    control.progress = [&](std::int64_t, std::int64_t) {
        ++blocks;
        cancel = true;
    };
    const SearchResult r = SearchFile(f.Fd(), {Plain("target"), SearchDirection::Forward, 0, f.Length()}, control);
    EXPECT_EQ(r.outcome, SearchResult::Cancelled);
    EXPECT_EQ(blocks, 1);
}

TEST(FileSearch, ProgressReachesTheTotal)
{
    CTempDir dir;
    TestFile f(dir.File("f"));
    f.Resize(5 * kMiB + 17);
    std::int64_t done = -1, total = -1;
    SearchControl control;
    control.progress = [&](std::int64_t d, std::int64_t t) {
        EXPECT_GE(d, done);
        done = d;
        total = t;
    };
    SearchFile(f.Fd(), {Plain("xyz"), SearchDirection::Forward, 10, f.Length()}, control);
    EXPECT_EQ(total, f.Length() - 3 + 1 - 10);
    EXPECT_EQ(done, total);
}

TEST(FileSearch, AFileThatShrankIsSearchedAsFarAsItGoes)
{
    CTempDir dir;
    TestFile f(dir.File("f"));
    f.Resize(4 * kMiB);
    f.Write(3 * kMiB, "late");
    f.Write(10, "early");
    const std::int64_t known = f.Length();
    f.Resize(2 * kMiB);  // behind the searcher's back
    SearchResult r = SearchFile(f.Fd(), {Plain("late"), SearchDirection::Forward, 0, known});
    EXPECT_EQ(r.outcome, SearchResult::NotFound);
    r = SearchFile(f.Fd(), {Plain("early"), SearchDirection::Backward, known, known});
    EXPECT_EQ(r.outcome, SearchResult::Found);
    EXPECT_EQ(r.offset, 10);
}

TEST(FileSearch, AFailingReadIsReportedWithItsError)
{
    // A descriptor open for writing only cannot be read: pread fails with EBADF.
    CTempDir dir;
    {
        TestFile f(dir.File("f"));
        f.Write(0, std::string(1000, 'x'));
    }
    const int fd = ::open(dir.File("f").constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const SearchResult r = SearchFile(fd, {Plain("x"), SearchDirection::Forward, 0, 1000});
    ::close(fd);
    EXPECT_EQ(r.outcome, SearchResult::ReadError);
    EXPECT_EQ(r.osError, EBADF);
}

// The largest file there can be: every sum on the way (the blocks' count, a pattern's tail past
// its start, the progress, the clamps of the starting point) stays within 64 bits however near
// 2^63 it comes, in both directions and at any block size.
TEST(FileSearch, FindsAtBothEndsOfTheLargestFile)
{
    const CLargestFile f;
    if (!f.Made())
        GTEST_SKIP() << f.Why();
    const std::int64_t n = CLargestFile::kLength;
    const std::int64_t middle = (std::int64_t(1) << 62) + 12345;
    ASSERT_TRUE(f.Write(0, "MZ\x90"));
    ASSERT_TRUE(f.Write(middle, "MID!"));
    ASSERT_TRUE(f.Write(n - 4, "TAIL"));
    const auto F = SearchDirection::Forward;
    const auto B = SearchDirection::Backward;
    struct Case {
        const char* pattern;
        SearchDirection direction;
        std::int64_t from;
        std::int64_t expected;  // -1: not found
    };
    const Case cases[] = {
        {"MZ\x90", B, n, 0},
        {"MZ\x90", B, n - 1, 0},
        {"MZ\x90", F, 0, 0},
        {"MZ\x90", B, 0, -1},
        {"TAIL", F, 0, n - 4},
        {"TAIL", F, 1, n - 4},
        {"TAIL", F, n - 4, n - 4},
        {"TAIL", F, n - 3, -1},
        {"TAIL", F, n, -1},
        {"TAIL", B, n, n - 4},
        {"TAIL", B, n - 4, -1},
        {"AIL", B, n, n - 3},
        {"MID!", F, 1, middle},
        {"MID!", B, n - 4, middle},
        {"MID!", F, middle + 1, -1},
        {"nowhere", F, 0, -1},
        {"nowhere", B, n, -1},
    };
    for (const Case& c : cases) {
        for (const std::size_t block : {std::size_t(kMiB), std::size_t(4096), std::size_t(3)}) {
            SCOPED_TRACE(::testing::Message() << c.pattern << (c.direction == F ? " forward" : " backward")
                                              << " from " << c.from << ", block " << block);
            SearchControl control;
            control.blockSize = block;
            std::int64_t done = 0, total = 0;
            control.progress = [&](std::int64_t d, std::int64_t t) {
                EXPECT_GE(d, done);
                EXPECT_LE(d, t);
                done = d;
                total = t;
            };
            const SearchResult r = SearchFile(f.Fd(), {Plain(c.pattern), c.direction, c.from, n}, control);
            if (c.expected < 0) {
                EXPECT_EQ(r.outcome, SearchResult::NotFound);
                EXPECT_EQ(done, total);
            } else {
                EXPECT_EQ(r.outcome, SearchResult::Found);
                EXPECT_EQ(r.offset, c.expected);
            }
        }
    }
}

}  // namespace
