// Fill: the pattern repeated and cut at the range's end, one undo step within the journal's
// budget, the bulk write beyond it (cancel, holes kept for zeros), and the refusals.

#include "tests/unit/LoopDevice.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "fill/FillJob.h"
#include "fill/FillPattern.h"
#include "fill/FillRange.h"

#include "platform/File.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The slow reference the fills are checked against, one modulo per byte: {1, 2, 3} at phase 1 for
// 5 bytes gives 2, 3, 1, 2, 3. The pattern must not be empty unless count is 0, since its size is
// the divisor.
Bytes Expected(const Bytes& pattern, std::size_t phase, std::size_t count)
{
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = pattern[(phase + i) % pattern.size()];
    return out;
}

TEST(FillPatternTest, RepeatsFromAnyPhaseAndCutsAtTheEnd)
{
    const Bytes patterns[] = {{0xAB}, {1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const Bytes& pattern : patterns) {
        // Phases may lie far past the pattern's length: 1000001 leaves 2 with the 3-byte pattern
        // and 1 with the 8-byte one.
        for (std::size_t phase : {0u, 1u, 2u, 7u, 1000001u}) {
            for (std::size_t count : {0u, 1u, 2u, 5u, 17u, 4099u}) {
                // 0xEE occurs in none of the patterns, so a byte RepeatPattern leaves unwritten
                // shows up in the comparison.
                Bytes out(count, 0xEE);
                RepeatPattern(pattern, phase, out);
                EXPECT_EQ(out, Expected(pattern, phase, count))
                    << pattern.size() << "-byte pattern, phase " << phase << ", " << count << " bytes";
            }
        }
    }
    EXPECT_TRUE(IsZeroPattern(Bytes{0, 0, 0}));
    EXPECT_FALSE(IsZeroPattern(Bytes{0, 1}));
    // An empty pattern has no nonzero byte either, yet it must not count as zeros.
    EXPECT_FALSE(IsZeroPattern(Bytes{}));
}

class FillTest : public ::testing::Test
{
protected:
    // The name is fixed, so a second call within one test replaces the first file. The QFile
    // closes on return, which flushes the bytes before a document opens the path.
    QByteArray MakeFile(const QByteArray& bytes)
    {
        const QByteArray path = dir.File("data.bin");
        QFile f(QString::fromUtf8(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened reads as empty, which fails any comparison with non-empty
    // contents.
    QByteArray Read(const QByteArray& path)
    {
        QFile f(QString::fromUtf8(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    CTempDir dir;
};

TEST_F(FillTest, AFillWithinTheBudgetIsOneWriteAndOneUndoStep)
{
    const QByteArray original(100, 'x');
    const QByteArray path = MakeFile(original);
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const Bytes pattern{0x10, 0x20, 0x30};
    // 3-byte pattern over 40 bytes: cut after its first byte.
    ASSERT_LE(40u, doc.MaxUndoableBytes());
    // The temporary from RepeatedPattern lives until the end of the whole expression, so its
    // data() is valid throughout WriteBytes. 40 is 13 * 3 + 1, so the last byte written, at offset
    // 46, is 0x10.
    ASSERT_TRUE(doc.WriteBytes(7, RepeatedPattern(pattern, 40).data(), 40));
    QByteArray expected = original;
    const Bytes fill = Expected(pattern, 0, 40);
    expected.replace(7, 40, QByteArray(reinterpret_cast<const char*>(fill.data()), 40));
    EXPECT_EQ(Read(path), expected);
    EXPECT_EQ(doc.GetJournal().Chain().UndoCount(), 1u);
    EXPECT_EQ(doc.Undo().outcome, CTolvaneDoc::StepResult::Outcome::Written);
    EXPECT_EQ(Read(path), original);
    EXPECT_FALSE(doc.CanUndo());
}

TEST_F(FillTest, TheBudgetIsOneRecordWithinWhatTheChainKeeps)
{
    CTolvaneDoc doc;
    EXPECT_EQ(doc.MaxUndoableBytes(), std::min(kMaxRecordBytes, CJournalChain::kDefaultByteBudget / 2));
    // Past it the one write is refused as past what a record holds: a fill that size must go the bulk way.
    const QByteArray path = MakeFile(QByteArray(int(doc.MaxUndoableBytes() + 1), 'a'));
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // As long as the file itself, so the write fits the range and only its size can be the reason
    // for the refusal.
    const Bytes big(doc.MaxUndoableBytes() + 1, 'b');
    EXPECT_THROW(doc.WriteBytes(0, big.data(), big.size()), CFileException);
}

TEST_F(FillTest, ABulkFillWritesThePatternOverTheRangeWithoutUndo)
{
    const QByteArray original(10000, 'x');
    const QByteArray path = MakeFile(original);
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const Bytes old{'o'};
    // An ordinary one-byte write first, to have an undo step whose survival can be checked after
    // the bulk fills.
    ASSERT_TRUE(doc.WriteBytes(0, old.data(), 1));
    ASSERT_TRUE(doc.CanUndo());
    for (const Bytes& pattern : {Bytes{0x5A}, Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5, 6, 7, 8}}) {
        auto write = doc.BeginBulkWrite(3, 9990);
        ASSERT_TRUE(write);
        FillControl control;
        // 100 leaves 1 when divided by 3 and 4 when divided by 8, so a block that restarted the
        // pattern at phase 0 would break the sequence at offset 100 of the range.
        control.blockSize = 100;  // many blocks, none a whole number of some patterns' lengths
        const FillResult r = FillRange(*write, pattern, control);
        doc.EndBulkWrite();
        EXPECT_EQ(r.outcome, FillResult::Done);
        EXPECT_EQ(r.written, 9990);
        QByteArray expected = Read(path).left(3);
        const Bytes fill = Expected(pattern, 0, 9990);
        expected += QByteArray(reinterpret_cast<const char*>(fill.data()), 9990);
        expected += "xxxxxxx";
        EXPECT_EQ(Read(path), expected) << pattern.size() << "-byte pattern";
    }
    // Nothing undone can come back over bytes no record tells of; the older step stays.
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(FillTest, AStoppedFillSaysHowFarItGotAndKeepsThatMuch)
{
    const QByteArray path = MakeFile(QByteArray(1000, 'x'));
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    auto write = doc.BeginBulkWrite(0, 1000);
    std::atomic<bool> cancel{false};
    FillControl control;
    control.blockSize = 100;
    control.cancel = &cancel;
    // Progress comes after each 100-byte block, so the third report sets the flag and the fill
    // stops before the fourth: exactly 300 bytes are written.
    control.progress = [&](std::int64_t done, std::int64_t) {
        if (done >= 300)
            cancel = true;
    };
    const Bytes pattern{'p'};
    const FillResult r = FillRange(*write, pattern, control);
    EXPECT_EQ(r.outcome, FillResult::Cancelled);
    EXPECT_EQ(r.written, 300);
    EXPECT_EQ(Read(path), QByteArray(300, 'p') + QByteArray(700, 'x'));
}

TEST_F(FillTest, AFillJobRunsOnItsOwnThread)
{
    const QByteArray path = MakeFile(QByteArray(5000, 'x'));
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    FillJob job;
    // The bulk write goes to the job as a temporary, so the test keeps no handle to it. Result()
    // is read only after WaitFor has reported the end.
    job.Start(doc.BeginBulkWrite(1000, 2000), Bytes{'a', 'b'});
    ASSERT_TRUE(job.WaitFor(std::chrono::seconds(10)));
    EXPECT_EQ(job.Result().outcome, FillResult::Done);
    EXPECT_EQ(job.Result().written, 2000);
    QByteArray ab;
    for (int i = 0; i < 1000; ++i)
        ab += "ab";
    EXPECT_EQ(Read(path), QByteArray(1000, 'x') + ab + QByteArray(2000, 'x'));
}

// Blocks the file system holds for the file, in 512-byte units.
blkcnt_t Allocated(const QByteArray& path)
{
    // st_blocks counts what is allocated, while st_size would give the full length, holes
    // included. A failed stat gives -1.
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_blocks : -1;
}

TEST_F(FillTest, ZerosKeepHolesAndMakeThemWhereTheFileSystemCan)
{
    const QByteArray path = dir.File("sparse.bin");
    const int fd = ::open(path.constData(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    constexpr off_t kLength = off_t(64) << 20;
    ASSERT_EQ(::ftruncate(fd, kLength), 0);
    // One MiB of data in the middle of 64 MiB of hole.
    const std::vector<char> data(1 << 20, 'd');
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 10 << 20), ssize_t(data.size()));
    ::fsync(fd);
    ::close(fd);
    // Taken after the fsync, because a file system that delays allocation may settle the block
    // count only once the data is written back.
    const blkcnt_t before = Allocated(path);
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Leaves 4096 bytes at either end out of the range; the data at 10 MiB lies wholly inside it.
    auto write = doc.BeginBulkWrite(4096, kLength - 8192);
    const FillResult r = FillRange(*write, Bytes{0, 0});
    doc.EndBulkWrite();
    ASSERT_EQ(r.outcome, FillResult::Done);
    EXPECT_EQ(r.written, kLength - 8192);
    EXPECT_EQ(QFile(QString::fromUtf8(path)).size(), kLength);
    const QByteArray all = Read(path);
    EXPECT_EQ(all.count('d'), 0);
    // The holes were not written: the file holds no more blocks than it did, and where punching
    // is there (every file system under /tmp these tests run on), fewer.
    EXPECT_LE(Allocated(path), before);
}

TEST_F(FillTest, ZerosOnABlockDeviceAreWrittenNotDiscarded)
{
    if (const std::string why = CLoopDevice::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    constexpr std::uint64_t kSize = std::uint64_t(4) << 20;
    // Filled with 'd' throughout, so every zero found later was put there through the device.
    PutBytes(dir.File("disk.img"), 0, QByteArray(int(kSize), 'd'));
    CLoopDevice loop(dir.File("disk.img"), kSize);
    const int fd = ::open(loop.Path().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        // Neither edge is a multiple of 512 (1000 and 3000000), so the sectors at both ends are
        // only partly zeroed and their other bytes must survive. The inner scope ends the
        // CBulkWrite before its descriptor is closed.
        CBulkWrite write(fd, loop.Path(), true, 1000, 3000000);
        const Bytes zeros(4096, 0);
        write.Zero(1000, 2999000, zeros.data(), zeros.size());
        // Needed before the image is read back: the device and the file behind it are cached
        // separately, so unsynced zeros might not be visible in the image yet.
        write.Sync();
    }
    ::close(fd);
    // The image behind the device holds the zeros, written through it, and nothing else moved.
    const QByteArray image = GetBytes(dir.File("disk.img"), 0, int(kSize));
    EXPECT_EQ(image.left(1000), QByteArray(1000, 'd'));
    EXPECT_EQ(image.mid(1000, 2999000), QByteArray(2999000, '\0'));
    EXPECT_EQ(image.mid(3000000), QByteArray(int(kSize) - 3000000, 'd'));
}

TEST_F(FillTest, EveryWayOfWritingIsRefusedReadOnly)
{
    const QByteArray path = MakeFile(QByteArray(100, 'x'));
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocumentReadOnly(path));
    EXPECT_THROW(doc.BeginBulkWrite(0, 10), CFileException);
    EXPECT_THROW(doc.WritePieces({{0, {1}}}), CFileException);
    const unsigned char b = 1;
    EXPECT_THROW(doc.WriteBytes(0, &b, 1), CFileException);
    // The refusals must come before any byte reaches the disk, not after part of a write.
    EXPECT_EQ(Read(path), QByteArray(100, 'x'));
}

TEST_F(FillTest, ABulkWriteStaysInsideTheFileAndTheRangeGranted)
{
    const QByteArray path = MakeFile(QByteArray(100, 'x'));
    CTolvaneDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // 50 + 51 is 101, one byte past the end of the file. Neither this refusal nor the next may
    // keep the document from granting the valid range that follows.
    EXPECT_THROW(doc.BeginBulkWrite(50, 51), CFileException);
    EXPECT_THROW(doc.BeginBulkWrite(-1, 5), CFileException);
    auto write = doc.BeginBulkWrite(10, 10);
    const unsigned char b[2] = {1, 2};
    // The grant covers offsets 10 to 19. Two bytes at 19 would reach 20, and one byte at 9 starts
    // too early; both lie inside the file, so it is the granted range that refuses them.
    EXPECT_THROW(write->Write(19, b, 2), CFileException);
    EXPECT_THROW(write->Write(9, b, 1), CFileException);
    EXPECT_EQ(Read(path), QByteArray(100, 'x'));
}

}  // namespace
