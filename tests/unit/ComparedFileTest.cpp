// The second file of a comparison: opened for viewing only beside the document and other viewers,
// refused as an open for viewing is refused, the previous file kept when an open fails, read
// with the path named in its failures, and a block device measured by its size.

#include "compare/ComparedFile.h"

#include "LockProbe.h"
#include "LoopDevice.h"
#include "TempDir.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void Make(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

// What an open for viewing of path raises, as the document's read-only open would meet it.
CFileException ViewerRefusal(const QByteArray& path)
{
    try {
        CFile f(path, CFile::modeRead | CFile::shareDenyWrite);
    } catch (const CFileException& e) {
        return e;
    }
    return CFileException();
}

TEST(ComparedFileTest, OpensForViewingBesideOtherViewersAndReads)
{
    CTempDir dir;
    Make(dir.File("b.bin"), "0123456789");
    CComparedFile file;
    file.Open(dir.File("b.bin"));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.GetDisplayName(), "b.bin");
    EXPECT_FALSE(file.IsBlockDevice());
    // A shared lock: another viewer shares it, a writer is kept out.
    EXPECT_TRUE(CanTakeLock(dir.File("b.bin"), LOCK_SH));
    EXPECT_FALSE(CanTakeLock(dir.File("b.bin"), LOCK_EX));
    CComparedFile other;
    EXPECT_NO_THROW(other.Open(dir.File("b.bin")));

    unsigned char buffer[8] = {};
    EXPECT_EQ(file.Read(6, buffer, 8), 4u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 4), "6789");
    const CompareSource source = file.Source();
    EXPECT_EQ(source.fd, file.GetHandle());
    EXPECT_EQ(source.length, 10);
    EXPECT_TRUE(source.mayHaveHoles);

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_TRUE(CanTakeLock(dir.File("b.bin"), LOCK_SH));
}

TEST(ComparedFileTest, ARefusedOpenSaysWhatAViewersOpenSaysAndKeepsThePreviousFile)
{
    CTempDir dir;
    Make(dir.File("a.bin"), "first");
    Make(dir.File("edited.bin"), "held");
    ::mkdir(dir.File("folder").constData(), 0755);
    // Held for editing, as the document holds its file.
    CFile editor(dir.File("edited.bin"), CFile::modeReadWrite);

    CComparedFile file;
    file.Open(dir.File("a.bin"));
    for (const QByteArray& path : {dir.File("missing.bin"), dir.File("folder"), dir.File("edited.bin")}) {
        SCOPED_TRACE(path.toStdString());
        const CFileException expected = ViewerRefusal(path);
        ASSERT_NE(expected.m_cause, CFileException::none);
        try {
            file.Open(path);
            ADD_FAILURE() << "opened";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, expected.m_cause);
            EXPECT_EQ(e.GetErrorMessage(), expected.GetErrorMessage());
        }
        EXPECT_EQ(file.GetPath(), dir.File("a.bin"));
        EXPECT_EQ(file.GetLength(), 5);
        EXPECT_FALSE(CanTakeLock(dir.File("a.bin"), LOCK_EX));
    }
}

TEST(ComparedFileTest, AFailingReadNamesTheSecondFile)
{
    CTempDir dir;
    Make(dir.File("b.bin"), "bytes");
    CComparedFile file;
    file.Open(dir.File("b.bin"));
    unsigned char buffer[4];
    try {
        file.Read(-1, buffer, 4);
        ADD_FAILURE() << "read before the start";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
        EXPECT_EQ(e.m_strFileName, dir.File("b.bin"));
    }
}

TEST(ComparedFileTest, ABlockDeviceIsMeasuredByItsSizeAndHasNoHolesToAskFor)
{
    if (const std::string why = CLoopDevice::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTempDir dir;
    constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
    PutBytes(dir.File("disk.img"), 4 * kMiB - 1, "\x77");
    CLoopDevice loop(dir.File("disk.img"), 4 * kMiB);
    CComparedFile file;
    file.Open(loop.Path());
    EXPECT_TRUE(file.IsBlockDevice());
    EXPECT_EQ(file.GetLength(), std::int64_t(4 * kMiB));
    EXPECT_EQ(file.GetDisplayName(), QString::fromLatin1(loop.Path()));
    EXPECT_FALSE(file.Source().mayHaveHoles);

    // The device against a file of the same zeros: the one byte set differs.
    Make(dir.File("zeros.bin"), QByteArray());
    ASSERT_EQ(::truncate(dir.File("zeros.bin").constData(), off_t(4 * kMiB)), 0);
    const int fd = ::open(dir.File("zeros.bin").constData(), O_RDONLY | O_CLOEXEC);
    CompareRequest r;
    r.first = {fd, std::int64_t(4 * kMiB), true};
    r.second = file.Source();
    const CompareResult found = FindDifference(r);
    ::close(fd);
    ASSERT_EQ(found.outcome, CompareResult::Found);
    EXPECT_EQ(found.offset, std::int64_t(4 * kMiB) - 1);
    EXPECT_EQ(found.pairing, CompareResult::Pairing::Bytes);
}

}  // namespace
