// The difference scan against the plainest byte loop over the same two files: from many starting
// points, both ways, with holes, unequal lengths and shifts; then what it reads of holes, its
// cancel, its failures, and the job that runs it.

#include "compare/CompareJob.h"
#include "compare/DifferenceScan.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Pairing = CompareResult::Pairing;

// Small blocks, so that a few KiB of file span many of them; a multiple of the file system's
// block, so that a hole can fill one.
constexpr std::int64_t kBlock = 4096;
constexpr std::int64_t kLine = 16;

// One file of a case: its length, and the ranges written with bytes (the rest a hole).
struct FileSpec {
    std::int64_t length = 0;
    struct Piece {
        std::int64_t offset;
        std::vector<unsigned char> bytes;
    };
    std::vector<Piece> pieces;
};

std::vector<unsigned char> Random(std::int64_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (auto& b : v)
        b = static_cast<unsigned char>(gen());
    return v;
}

// Dense random bytes, the same for the same seed.
FileSpec Dense(std::int64_t length, unsigned seed = 1)
{
    return {length, {{0, Random(length, seed)}}};
}

// spec with one byte at offset changed.
FileSpec Poke(FileSpec spec, std::int64_t offset, unsigned char value = 0xEE)
{
    spec.pieces.push_back({offset, {value}});
    return spec;
}

// The file's contents as the reference reads them: the pieces over zeros.
std::vector<unsigned char> Contents(const FileSpec& spec)
{
    std::vector<unsigned char> v(size_t(spec.length), 0);
    for (const auto& p : spec.pieces) {
        for (size_t i = 0; i < p.bytes.size(); ++i) {
            if (p.offset + std::int64_t(i) < spec.length)
                v[size_t(p.offset) + i] = p.bytes[i];
        }
    }
    return v;
}

// spec with the first n bytes of its contents taken off (n < 0: -n zero bytes put before them),
// written dense: the other file of a shifted case.
FileSpec Moved(const FileSpec& spec, std::int64_t n)
{
    std::vector<unsigned char> v = Contents(spec);
    if (n >= 0)
        v.erase(v.begin(), v.begin() + std::min<std::int64_t>(n, std::int64_t(v.size())));
    else
        v.insert(v.begin(), size_t(-n), 0x5A);
    return {std::int64_t(v.size()), {{0, v}}};
}

// spec with one byte more at its end.
FileSpec Appended(FileSpec spec)
{
    spec.pieces.push_back({spec.length, {0x42}});
    ++spec.length;
    return spec;
}

struct Found {
    std::int64_t offset;
    Pairing pairing;
};

// The plain byte loop: every offset of the first file's range and the second's partners,
// in turn.
std::vector<Found> ReferenceDifferences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                        std::int64_t shift)
{
    const std::int64_t l1 = std::int64_t(a.size());
    const std::int64_t l2 = std::int64_t(b.size());
    std::vector<Found> out;
    for (std::int64_t o = 0; o < std::max(l1, l2 - shift); ++o) {
        const bool has1 = o < l1;
        const bool has2 = o + shift >= 0 && o + shift < l2;
        if (has1 && has2) {
            if (a[size_t(o)] != b[size_t(o + shift)])
                out.push_back({o, Pairing::Bytes});
        } else if (has1 != has2) {
            out.push_back({o, has1 && o + shift < 0 ? Pairing::BeforeStart : Pairing::PastEnd});
        }
    }
    return out;
}

class ScanFiles
{
public:
    ScanFiles(const FileSpec& first, const FileSpec& second) : m_a(Contents(first)), m_b(Contents(second))
    {
        m_fd1 = Write(m_dir.File("a"), first);
        m_fd2 = Write(m_dir.File("b"), second);
    }
    ~ScanFiles()
    {
        ::close(m_fd1);
        ::close(m_fd2);
    }

    CompareRequest Request(std::int64_t shift, CompareDirection direction, std::int64_t from) const
    {
        CompareRequest r;
        r.first = {m_fd1, std::int64_t(m_a.size()), true};
        r.second = {m_fd2, std::int64_t(m_b.size()), true};
        r.shift = shift;
        r.direction = direction;
        r.from = from;
        return r;
    }

    const std::vector<unsigned char>& A() const { return m_a; }
    const std::vector<unsigned char>& B() const { return m_b; }
    int Fd1() const { return m_fd1; }

private:
    static int Write(const QByteArray& path, const FileSpec& spec)
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, off_t(spec.length)), 0);
        for (const auto& p : spec.pieces) {
            const std::int64_t n = std::min<std::int64_t>(std::int64_t(p.bytes.size()), spec.length - p.offset);
            if (n > 0) {
                EXPECT_EQ(::pwrite(fd, p.bytes.data(), size_t(n), off_t(p.offset)), ssize_t(n));
            }
        }
        return fd;
    }

    CTempDir m_dir;
    std::vector<unsigned char> m_a;
    std::vector<unsigned char> m_b;
    int m_fd1 = -1;
    int m_fd2 = -1;
};

CompareResult Scan(const CompareRequest& request, std::int64_t block = kBlock)
{
    CompareControl control;
    control.blockSize = size_t(block);
    return FindDifference(request, control);
}

struct ScanCase {
    const char* what;
    FileSpec first;
    FileSpec second;
    std::int64_t shift = 0;
};

// A hole of 3 blocks, then 2 blocks of data: in both files alike unless poked.
FileSpec DataAfterHole()
{
    return {5 * kBlock, {{3 * kBlock, Random(2 * kBlock, 7)}}};
}

// Long enough that a scan over it without holes runs on two threads.
const FileSpec kBase = Dense(20 * kBlock + 123);
const std::int64_t kBaseLast = 20 * kBlock + 122;

std::vector<ScanCase> Cases()
{
    // The base with its second block a hole.
    const std::vector<unsigned char> base = Contents(kBase);
    FileSpec holeInFirst{kBase.length,
                         {{0, {base.begin(), base.begin() + kBlock}}, {2 * kBlock, {base.begin() + 2 * kBlock, base.end()}}}};
    // The same with that block written as zeros: equal to it.
    FileSpec zerosWhereHole = kBase;
    zerosWhereHole.pieces.push_back({kBlock, std::vector<unsigned char>(size_t(kBlock), 0)});
    return {
        {"equal files", kBase, kBase},
        {"equal, both empty", {}, {}},
        {"a difference at offset 0", kBase, Poke(kBase, 0)},
        {"a difference at the last byte", kBase, Poke(kBase, kBaseLast)},
        {"a difference at a block boundary", kBase, Poke(kBase, 2 * kBlock)},
        {"a difference a byte before a block boundary", kBase, Poke(kBase, 2 * kBlock - 1)},
        {"a difference a byte after a block boundary", kBase, Poke(kBase, 2 * kBlock + 1)},
        {"differences in many blocks", Poke(Poke(kBase, 5), 14 * kBlock + 9), Poke(Poke(kBase, kBlock + 3), 13 * kBlock)},
        {"a difference in data after a hole in both", DataAfterHole(), Poke(DataAfterHole(), 4 * kBlock + 77)},
        {"equal data after a hole in both", DataAfterHole(), DataAfterHole()},
        {"a hole in one file only, data in the other", holeInFirst, kBase},
        {"a hole in one file only, zeros in the other", holeInFirst, zerosWhereHole},
        {"a difference in a hole of one file only", holeInFirst, Poke(zerosWhereHole, kBlock + 500, 1)},
        {"the second longer by a byte", kBase, Appended(kBase)},
        {"the first longer by a byte", Dense(kBaseLast + 2), Dense(kBaseLast + 1)},
        {"the first empty", {}, kBase},
        {"the second empty", kBase, {}},
        {"shift +1, realigned", kBase, Moved(kBase, -1), +1},
        {"shift +1, one byte differing", kBase, Poke(Moved(kBase, -1), 3 * kBlock), +1},
        {"shift -1, realigned", kBase, Moved(kBase, 1), -1},
        {"shift -1, not realigned", kBase, kBase, -1},
        {"shift +a line, realigned", kBase, Moved(kBase, -kLine), +kLine},
        {"shift -a line, realigned", kBase, Moved(kBase, kLine), -kLine},
        {"shift -a line, a difference at a block boundary", kBase, Poke(Moved(kBase, kLine), kBlock - kLine), -kLine},
        {"a shift past the second's whole length", kBase, Dense(100), -(kBaseLast + 50)},
        {"a shift past the second's end", kBase, Dense(100), +200},
    };
}

// The offsets to start from: the ends, each difference and its neighbours, block boundaries.
std::set<std::int64_t> Starts(const std::vector<Found>& ref, std::int64_t end)
{
    std::set<std::int64_t> s = {0, 1, end - 1, end, end + 1, kBlock, kBlock + 1, 3 * kBlock - 1};
    // Where every byte differs, the first few, the last few and some between say as much.
    const size_t n = ref.size();
    for (size_t i = 0; i < n; i += (i < 16 || i + 16 >= n) ? 1 : std::max<size_t>(1, n / 16)) {
        for (std::int64_t d = -1; d <= 1; ++d)
            s.insert(ref[i].offset + d);
    }
    std::set<std::int64_t> out;
    for (std::int64_t v : s) {
        if (v >= 0)
            out.insert(v);
    }
    return out;
}

TEST(DifferenceScanTest, FindsWhatAByteLoopFindsFromEveryStartBothWays)
{
    for (const ScanCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const ScanFiles files(c.first, c.second);
        const std::vector<Found> ref = ReferenceDifferences(files.A(), files.B(), c.shift);
        const std::int64_t end = std::max<std::int64_t>(std::int64_t(files.A().size()),
                                                        std::int64_t(files.B().size()) - c.shift);
        for (std::int64_t from : Starts(ref, end)) {
            SCOPED_TRACE("from " + std::to_string(from));
            {
                const auto next = std::find_if(ref.begin(), ref.end(), [&](const Found& f) { return f.offset >= from; });
                const CompareResult r = Scan(files.Request(c.shift, CompareDirection::Forward, from));
                if (next == ref.end()) {
                    EXPECT_EQ(r.outcome, CompareResult::NotFound) << "found at " << r.offset;
                } else {
                    ASSERT_EQ(r.outcome, CompareResult::Found);
                    EXPECT_EQ(r.offset, next->offset);
                    EXPECT_EQ(r.pairing, next->pairing);
                }
            }
            {
                const auto prev = std::find_if(ref.rbegin(), ref.rend(), [&](const Found& f) { return f.offset < from; });
                const CompareResult r = Scan(files.Request(c.shift, CompareDirection::Backward, from));
                if (prev == ref.rend()) {
                    EXPECT_EQ(r.outcome, CompareResult::NotFound) << "found backward at " << r.offset;
                } else {
                    ASSERT_EQ(r.outcome, CompareResult::Found);
                    EXPECT_EQ(r.offset, prev->offset);
                    EXPECT_EQ(r.pairing, prev->pairing);
                }
            }
        }
    }
}

TEST(DifferenceScanTest, TheBlockSizeChangesNothingButTheReads)
{
    const ScanFiles files(kBase, Poke(Poke(kBase, 2 * kBlock + 1), 7));
    for (std::int64_t block : {std::int64_t(1), std::int64_t(7), kBlock, std::int64_t(1) << 20}) {
        SCOPED_TRACE(block);
        const CompareResult f = Scan(files.Request(0, CompareDirection::Forward, 8), block);
        ASSERT_EQ(f.outcome, CompareResult::Found);
        EXPECT_EQ(f.offset, 2 * kBlock + 1);
        const CompareResult b = Scan(files.Request(0, CompareDirection::Backward, 2 * kBlock + 1), block);
        ASSERT_EQ(b.outcome, CompareResult::Found);
        EXPECT_EQ(b.offset, 7);
    }
}

// Whether the file system of the temporary folder tells holes from data.
bool HolesAreSeen(const CTempDir& dir)
{
    const QByteArray path = dir.File("probe");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool seen = fd >= 0 && ::ftruncate(fd, 1 << 20) == 0 && ::lseek(fd, 0, SEEK_DATA) < 0 && errno == ENXIO;
    if (fd >= 0)
        ::close(fd);
    ::unlink(path.constData());
    return seen;
}

TEST(DifferenceScanTest, AHoleInBothFilesIsEqualWithoutBeingRead)
{
    // A gibibyte each, the same block of data in the middle, one byte apart near the end.
    constexpr std::int64_t kGiB = std::int64_t(1) << 30;
    const std::vector<unsigned char> middle = Random(1 << 16, 3);
    const FileSpec first{kGiB, {{kGiB / 2, middle}, {kGiB - 100, {1}}}};
    const FileSpec second{kGiB, {{kGiB / 2, middle}, {kGiB - 100, {2}}}};
    CTempDir probe;
    if (!HolesAreSeen(probe))
        GTEST_SKIP() << "the file system of /tmp does not report holes (SEEK_DATA)";
    // Without the reference's in-memory copies: a gibibyte twice is too much for a test.
    CTempDir dir;
    auto make = [&](const char* name, const FileSpec& spec) {
        const int fd = ::open(dir.File(name).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(::ftruncate(fd, off_t(spec.length)), 0);
        for (const auto& p : spec.pieces)
            EXPECT_EQ(::pwrite(fd, p.bytes.data(), p.bytes.size(), off_t(p.offset)), ssize_t(p.bytes.size()));
        return fd;
    };
    const int a = make("a", first);
    const int b = make("b", second);
    CompareRequest r;
    r.first = {a, kGiB, true};
    r.second = {b, kGiB, true};
    CompareControl control;  // the program's own 1 MiB blocks
    const CompareResult f = FindDifference(r, control);
    ASSERT_EQ(f.outcome, CompareResult::Found);
    EXPECT_EQ(f.offset, kGiB - 100);
    // The middle block and the last one, in each file; nothing of the holes.
    EXPECT_LE(f.bytesRead, 2 * 2 * (std::int64_t(1) << 20));
    r.direction = CompareDirection::Backward;
    r.from = kGiB - 100;
    const CompareResult back = FindDifference(r, control);
    EXPECT_EQ(back.outcome, CompareResult::NotFound);
    EXPECT_LE(back.bytesRead, 2 * 2 * (std::int64_t(1) << 20));
    ::close(a);
    ::close(b);
}

TEST(DifferenceScanTest, CancelStopsTheScanBeforeItsNextBlocks)
{
    // A few blocks are compared one after the other; many without holes, two at a time.
    // (The second thread joins once the first has found four blocks equal.)
    struct Case {
        const char* what;
        std::int64_t blocks;
        int cancelAt;
        std::int64_t mostPairsRead;
    };
    for (const Case& c : {Case{"one thread", 6, 2, 2}, Case{"two threads", 64, 8, 12}}) {
        SCOPED_TRACE(c.what);
        const FileSpec base = Dense(c.blocks * kBlock);
        const ScanFiles files(base, Poke(base, c.blocks * kBlock - 1));
        std::atomic<bool> cancel{false};
        CompareControl control;
        control.blockSize = kBlock;
        control.cancel = &cancel;
        int reports = 0;
        control.progress = [&](std::int64_t done, std::int64_t total) {
            EXPECT_LE(done, total);
            if (++reports == c.cancelAt)
                cancel.store(true);
        };
        const CompareResult r = FindDifference(files.Request(0, CompareDirection::Forward, 0), control);
        EXPECT_EQ(r.outcome, CompareResult::Cancelled);
        EXPECT_EQ(reports, c.cancelAt);
        EXPECT_GE(r.bytesRead, c.cancelAt * 2 * kBlock);
        EXPECT_LE(r.bytesRead, c.mostPairsRead * 2 * kBlock);
    }
}

TEST(DifferenceScanTest, AFailingReadEndsTheScanAndSaysWhichFile)
{
    CTempDir dir;
    const ScanFiles files(kBase, kBase);
    // A folder opens, and every read of it fails.
    const int folder = ::open(dir.Path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    CompareRequest r = files.Request(0, CompareDirection::Forward, 0);
    r.second = {folder, r.first.length, false};
    const CompareResult result = Scan(r);
    EXPECT_EQ(result.outcome, CompareResult::ReadError);
    EXPECT_EQ(result.failedFile, 1);
    EXPECT_EQ(result.osError, EISDIR);
    ::close(folder);
}

TEST(DifferenceScanTest, AFileThatShrankDiffersWhereItNowEnds)
{
    const ScanFiles files(kBase, kBase);
    const CompareRequest r = files.Request(0, CompareDirection::Forward, 0);
    ASSERT_EQ(::ftruncate(files.Fd1(), 13 * kBlock + 5), 0);
    const CompareResult f = Scan(r);
    ASSERT_EQ(f.outcome, CompareResult::Found);
    EXPECT_EQ(f.offset, 13 * kBlock + 5);
    EXPECT_EQ(f.pairing, Pairing::PastEnd);
}

// ---- the job ---------------------------------------------------------------------------

TEST(CompareJobTest, ReportsItsOutcomeOnceThroughItsOwnDescriptors)
{
    std::atomic<int> calls{0};
    CTempDir dir;
    auto make = [&](const char* name, const std::vector<unsigned char>& v) {
        const int fd = ::open(dir.File(name).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(::pwrite(fd, v.data(), v.size(), 0), ssize_t(v.size()));
        return fd;
    };
    std::vector<unsigned char> bytes = Random(3 << 20, 9);
    int a = make("a", bytes);
    bytes[(2 << 20) + 5] ^= 1;
    int b = make("b", bytes);
    {
        CompareJob job([&] { ++calls; });
        CompareRequest r;
        r.first = {a, 3 << 20, true};
        r.second = {b, 3 << 20, true};
        ASSERT_TRUE(job.Start(r));
        // The caller's descriptors may go at once: the job reads through its own.
        ::close(a);
        ::close(b);
        ASSERT_TRUE(job.WaitFor(10s));
        EXPECT_EQ(job.Result().outcome, CompareResult::Found);
        EXPECT_EQ(job.Result().offset, (2 << 20) + 5);
    }
    EXPECT_EQ(calls.load(), 1);
}

// /dev/zero reads as zeros at any offset: two of it compare equal through 2^63 - 1 bytes, so
// the scan ends only when it is stopped.
TEST(CompareJobTest, CancelAndTheOwnersEndStopAnEndlessScan)
{
    const int a = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    const int b = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    CompareRequest r;
    r.first = {a, INT64_MAX, false};
    r.second = {b, INT64_MAX, false};
    {
        CompareJob job;
        ASSERT_TRUE(job.Start(r));
        EXPECT_FALSE(job.WaitFor(50ms));
        EXPECT_GT(job.Progress(), 0.0);
        job.Cancel();
        ASSERT_TRUE(job.WaitFor(10s));
        EXPECT_EQ(job.Result().outcome, CompareResult::Cancelled);
    }
    {
        // Destroyed while it runs: the destructor stops and joins it.
        CompareJob job;
        ASSERT_TRUE(job.Start(r));
    }
    ::close(a);
    ::close(b);
}

}  // namespace
