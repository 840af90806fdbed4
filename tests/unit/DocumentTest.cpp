// The document on real files in a scratch folder, without any view: what it reads, what it
// writes to disk, and what it keeps when an open fails.

#include "tests/unit/LockProbe.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"

#include "platform/File.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The multiplier 53 is odd, so 256 consecutive bytes are all different and the pattern repeats
// only after that. A read or write displaced by fewer than 256 bytes therefore shows. It begins 7,
// 60, 113, which matters to the tests that write 0x00 or 0x11 near the start: each of those writes
// changes the byte.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 53 + 7) & 0xFF);
    return bytes;
}

// A failed ASSERT returns from this helper only, so the calling test goes on. The file is flushed
// and closed when f goes out of scope, before the caller looks at it.
void WriteBytes(const QByteArray& path, const QByteArray& bytes)
{
    QFile f(QFile::decodeName(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A failed open gives a marker text instead of an empty array, so it cannot pass for an empty
// file. QFile takes no flock, which lets this read a file the document has locked.
QByteArray ReadBytes(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Whether another opener could take the file's lock now, as a second Tolvane would try.
bool IsLockedByUs(const QByteArray& path)
{
    // flock belongs to the open file description, so this second open competes with the document's
    // even within one process, and closing it does not release the document's lock.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // An exclusive request fails against a shared holder as well as an exclusive one, so true does
    // not tell which lock is held. LOCK_NB makes it fail at once instead of waiting for the
    // document for ever.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

std::string Message(const char* format, const QByteArray& path)
{
    return QString::fromUtf8(format).arg(QFile::decodeName(path)).toStdString();
}

// Each test gets its own folder, a 1000-byte file and a document with nothing open yet. The order
// of the members counts: doc is declared last and so destroyed first, while the folder object
// still exists.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.File("data.bin");
        original = Pattern(1000);
        WriteBytes(path, original);
    }

    CTempDir dir;
    QByteArray path;
    QByteArray original;
    CTolvaneDoc doc;
};

TEST_F(DocumentTest, WithoutAFileReadsNothingAndHasLengthZero)
{
    EXPECT_FALSE(doc.HasFile());
    EXPECT_EQ(doc.GetFileLength(), 0u);
    // The buffer starts with known values because a read without a file must leave it untouched,
    // not clear it.
    unsigned char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    doc.ReadBlock(0, buffer, sizeof buffer);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 8), QByteArray("\1\2\3\4\5\6\7\x08", 8));
    EXPECT_NO_THROW(doc.WriteByte(0, 0x55));
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.HasFile());
}

TEST_F(DocumentTest, OpensWithExclusiveAccessUntilItsContentsAreDeleted)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetFileLength(), 1000u);
    EXPECT_TRUE(IsLockedByUs(path));
    doc.DeleteContents();
    EXPECT_FALSE(doc.HasFile());
    EXPECT_EQ(doc.GetFileLength(), 0u);
    EXPECT_FALSE(IsLockedByUs(path));
}

TEST_F(DocumentTest, AnEmptyFileOpensWithLengthZero)
{
    const QByteArray empty = dir.File("empty.bin");
    WriteBytes(empty, {});
    ASSERT_TRUE(doc.OnOpenDocument(empty));
    // Length zero is also what a document without a file reports; only HasFile tells the two
    // apart.
    EXPECT_TRUE(doc.HasFile());
    EXPECT_EQ(doc.GetFileLength(), 0u);
}

TEST_F(DocumentTest, ReadBlockReadsAtTheOffset)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    unsigned char buffer[64];
    doc.ReadBlock(300, buffer, sizeof buffer);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 64), original.mid(300, 64));
}

TEST_F(DocumentTest, ReadBlockPastTheEndLeavesTheRestOfTheBuffer)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    QByteArray buffer(128, '\xEE');
    // Only 1000 - 990 = 10 bytes exist from here, so the other 118 must keep their filler. The
    // read at 1000 below starts exactly at the end and must store nothing.
    doc.ReadBlock(990, reinterpret_cast<unsigned char*>(buffer.data()), 128);
    EXPECT_EQ(buffer.left(10), original.right(10));
    EXPECT_EQ(buffer.mid(10), QByteArray(118, '\xEE'));

    QByteArray beyond(16, '\x11');
    doc.ReadBlock(1000, reinterpret_cast<unsigned char*>(beyond.data()), 16);
    EXPECT_EQ(beyond, QByteArray(16, '\x11'));
}

TEST_F(DocumentTest, WriteByteChangesExactlyThatByteOnDisk)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    QByteArray expected = original;
    for (const int offset : {0, 511, 999}) {
        SCOPED_TRACE(offset);
        // Inverting the byte guarantees that the write changes it, whatever the pattern holds: at
        // offset 0 the 7 becomes 0xF8. The offsets take in the first byte and the last.
        const unsigned char value = static_cast<unsigned char>(~expected[offset]);
        doc.WriteByte(offset, value);
        // The expected bytes accumulate, so each comparison of the whole file also checks that the
        // earlier writes are still there.
        expected[offset] = char(value);
        // Read through another handle while the document holds the file: no save step.
        EXPECT_EQ(ReadBytes(path), expected);
        EXPECT_EQ(doc.GetFileLength(), 1000u);
    }
    // Zero differs from the byte written at 511 (0xD2 inverted, 0x2D), so a read that stored
    // nothing would be noticed.
    unsigned char back = 0;
    doc.ReadBlock(511, &back, 1);
    EXPECT_EQ(back, static_cast<unsigned char>(expected[511]));
}

// The view only writes bytes below the length it knows; if the file shrank behind our back,
// the write is refused instead of growing the file with a hole.
TEST_F(DocumentTest, WriteByteAtOrPastTheEndIsRefusedAndTheFileDoesNotGrow)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The lock is advisory, so truncating by path succeeds while the document holds the file.
    ASSERT_EQ(::truncate(path.constData(), 600), 0);
    const QByteArray shrunk = original.left(600);
    // 600 is the new end itself and 601 lies just past it. 999 was the last byte when the file was
    // opened, so a check against the length from that time would let it through.
    for (const FileOffset offset : {600, 601, 999}) {
        SCOPED_TRACE(offset);
        try {
            doc.WriteByte(offset, 0x42);
            // Reached only if the write raised nothing. An exception of another type passes the
            // handler and fails the test in the framework.
            ADD_FAILURE() << "no CFileException";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::endOfFile);
            EXPECT_EQ(e.GetErrorMessage().toStdString(),
                      Message("An attempt was made to access %1 past its end.", path));
        }
        EXPECT_EQ(ReadBytes(path), shrunk);
    }
    doc.WriteByte(599, 0x42);  // the last byte is still writable
    EXPECT_EQ(ReadBytes(path).at(599), '\x42');
    EXPECT_EQ(ReadBytes(path).size(), 600);
}

TEST_F(DocumentTest, AFailedSecondOpenLeavesTheFirstOpenAndWritable)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    const QByteArray missing = dir.File("missing.bin");
    try {
        doc.OnOpenDocument(missing);
        ADD_FAILURE() << "no CFileException";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.GetErrorMessage().toStdString(), Message("%1 was not found.", missing));
    }
    ASSERT_TRUE(doc.HasFile());
    EXPECT_EQ(doc.GetFileLength(), 1000u);
    EXPECT_TRUE(IsLockedByUs(path));
    unsigned char first[4];
    doc.ReadBlock(0, first, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(first), 4), original.left(4));
    // The byte here was 113, so the zero is a visible change. It shows that the first file is
    // still open for writing, not merely still readable.
    doc.WriteByte(2, 0x00);
    QByteArray expected = original;
    expected[2] = '\0';
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(DocumentTest, ASecondFileReplacesTheFirstOnlyOnceItIsOpen)
{
    const QByteArray second = dir.File("second.bin");
    WriteBytes(second, "xyz");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.OnOpenDocument(second));
    EXPECT_EQ(doc.GetFileLength(), 3u);
    // The first file's lock has to go once the second is open, or other programs would stay shut
    // out of a file no longer shown.
    EXPECT_FALSE(IsLockedByUs(path));
    EXPECT_TRUE(IsLockedByUs(second));
    doc.WriteByte(0, 'X');
    EXPECT_EQ(ReadBytes(second), QByteArray("Xyz"));
    EXPECT_EQ(ReadBytes(path), original);
}

// ---------------------------------------------------------------------------------------------
// Opened only to be looked at.

// Runs fn, which must raise cause with exactly this text (%1 is the path).
void ExpectRefused(const std::function<void()>& fn, int cause, const char* text, const QByteArray& path)
{
    try {
        fn();
        ADD_FAILURE() << "no CFileException";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, cause);
        EXPECT_EQ(e.GetErrorMessage().toStdString(),
                  QString::fromUtf8(text).replace(QStringLiteral("%1"), QFile::decodeName(path)).toStdString());
    }
}

TEST_F(DocumentTest, AReadOnlyOpenReadsSharesTheFileAndRefusesEveryWrite)
{
    // This open holds a shared lock where the editing open holds an exclusive one. That is why
    // another shared lock can be had below while an exclusive one cannot.
    ASSERT_TRUE(doc.OnOpenDocumentReadOnly(path));
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_EQ(doc.GetFileLength(), 1000u);
    unsigned char page[16];
    doc.ReadBlock(100, page, sizeof page);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(page), 16), original.mid(100, 16));
    // Other viewers may share it; an editor may not.
    EXPECT_TRUE(CanTakeLock(path, LOCK_SH));
    EXPECT_FALSE(CanTakeLock(path, LOCK_EX));

    ExpectRefused([&] { doc.WriteByte(5, 0x42); }, CFileException::accessDenied,
                  "Файл %1 открыт только для просмотра.\nИзменение не записано.", path);
    EXPECT_EQ(ReadBytes(path), original);

    doc.DeleteContents();
    // The mode goes with the file: closing it also clears the read-only state.
    EXPECT_FALSE(doc.IsReadOnly());
    EXPECT_TRUE(CanTakeLock(path, LOCK_EX));
}

// A failed open in either mode leaves the file that was open, in the mode it was open in.
struct KeptModeCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    bool firstReadOnly;
    bool secondReadOnly;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from DocumentTest.
class KeptModeTest : public DocumentTest, public ::testing::WithParamInterface<KeptModeCase>
{
};

TEST_P(KeptModeTest, AFailedOpenKeepsTheFileAndItsMode)
{
    const KeptModeCase& c = GetParam();
    const QByteArray missing = dir.File("missing.bin");
    ASSERT_TRUE(c.firstReadOnly ? doc.OnOpenDocumentReadOnly(path) : doc.OnOpenDocument(path));
    ExpectRefused([&] { c.secondReadOnly ? doc.OnOpenDocumentReadOnly(missing) : doc.OnOpenDocument(missing); },
                  CFileException::fileNotFound, "%1 was not found.", missing);
    ASSERT_TRUE(doc.HasFile());
    EXPECT_EQ(doc.IsReadOnly(), c.firstReadOnly);
    EXPECT_EQ(doc.GetFileLength(), 1000u);
    // The shared probe tells the modes apart: it succeeds beside a viewer's lock and fails beside
    // an editor's. The exclusive probe below must fail in both modes, which shows that the failed
    // open did not drop the lock.
    EXPECT_EQ(CanTakeLock(path, LOCK_SH), c.firstReadOnly);
    EXPECT_FALSE(CanTakeLock(path, LOCK_EX));
    // The mode is also tried by a real write, since IsReadOnly alone would not show that the
    // handle kept its access. Byte 0 was 7, so the zero can be seen.
    if (c.firstReadOnly) {
        EXPECT_THROW(doc.WriteByte(0, 0x00), CFileException);
        EXPECT_EQ(ReadBytes(path), original);
    } else {
        doc.WriteByte(0, 0x00);
        EXPECT_EQ(ReadBytes(path).at(0), '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(, KeptModeTest, ::testing::Values(
    KeptModeCase{"EditedThenViewFails", false, true},
    KeptModeCase{"EditedThenEditFails", false, false},
    KeptModeCase{"ViewedThenEditFails", true, false},
    KeptModeCase{"ViewedThenViewFails", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The file shown, asked for in the other mode, is refused with what to do, and stays as it was.
TEST_F(DocumentTest, TheFileShownIsRefusedInTheOtherModeAndStaysAsItWas)
{
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The document is also told which path it shows. The fixture's other tests leave this out, as
    // they neither ask for the shown file again nor read the title.
    doc.SetPathName(path, false);
    ExpectRefused([&] { doc.OnOpenDocumentReadOnly(path); }, CFileException::sharingViolation,
                  "Файл %1 уже открыт в этом окне для изменения.\nЧтобы открыть его только для просмотра, откройте "
                  "сначала другой файл.",
                  path);
    EXPECT_FALSE(doc.IsReadOnly());
    doc.WriteByte(1, 0x11);
    EXPECT_EQ(ReadBytes(path).at(1), '\x11');

    const QByteArray other = dir.File("other.bin");
    WriteBytes(other, "other");
    // Changing the mode is allowed here because the file is a different one; only the file already
    // shown is refused.
    ASSERT_TRUE(doc.OnOpenDocumentReadOnly(other));
    doc.SetPathName(other, false);
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("other.bin (только просмотр)"));
    ExpectRefused([&] { doc.OnOpenDocument(other); }, CFileException::sharingViolation,
                  "Файл %1 уже открыт в этом окне только для просмотра.\nЧтобы изменять его, откройте сначала "
                  "другой файл.",
                  other);
    EXPECT_TRUE(doc.IsReadOnly());
    EXPECT_TRUE(CanTakeLock(other, LOCK_SH));
}

// Files of 2 GiB and far beyond open like any other, and their last bytes are read and written
// at their own offsets: an offset that went through 32 bits anywhere would land elsewhere.
class LargeDocumentTest : public DocumentTest, public ::testing::WithParamInterface<std::int64_t>
{
};

TEST_P(LargeDocumentTest, OpensAndEditsItsLastByte)
{
    const std::int64_t length = GetParam();
    const QByteArray huge = dir.File("huge.bin");
    WriteBytes(huge, {});
    // Growing a file by truncate leaves a hole that reads as zeros and takes up almost no disk
    // space. A file system that cannot hold such a length skips the test instead of failing it.
    if (::truncate(huge.constData(), length) != 0)
        GTEST_SKIP() << "this file system has no sparse file of " << length << " bytes";
    ASSERT_TRUE(doc.OnOpenDocument(huge));
    EXPECT_TRUE(IsLockedByUs(huge));
    ASSERT_EQ(doc.GetFileLength(), std::uint64_t(length));

    doc.WriteByte(length - 1, 0xA5);
    doc.WriteByte(length - 3, 0x5A);
    // Nonzero filler tells zeros read from the hole from bytes never stored. The read starts at
    // length - 4, so the writes at length - 3 and length - 1 land in page[1] and page[3], and 5
    // and 6 remain.
    unsigned char page[6] = {1, 2, 3, 4, 5, 6};
    doc.ReadBlock(length - 4, page, sizeof page);
    // The four bytes up to the end, and the rest of the buffer as it was.
    const unsigned char expected[6] = {0, 0x5A, 0, 0xA5, 5, 6};
    EXPECT_EQ(std::memcmp(page, expected, sizeof page), 0);
    EXPECT_EQ(doc.GetFileLength(), std::uint64_t(length));
    // The low 32 bits of the offset were not written instead.
    if (((length - 1) >> 32) != 0) {
        // For 2^32 + 1 bytes the last offset is 2^32, whose low 32 bits are 0; for 2^40 they are
        // 0xFFFFFFFF. Both places lie in the hole and must still read zero. Starting at 0xFF
        // exposes a read that stored nothing. At 2^31 bytes the offset fits in 32 bits, so there
        // is no other place to check.
        unsigned char low = 0xFF;
        doc.ReadBlock((length - 1) & 0xFFFFFFFF, &low, 1);
        EXPECT_EQ(low, 0);
    }
    // The end is refused here too. With 2^32 + 1 bytes, an offset cut to 32 bits would be 1, well
    // inside the file, and the write would wrongly succeed.
    EXPECT_THROW(doc.WriteByte(length, 1), CFileException);
}

// 2^31 is the first length a signed 32-bit number cannot hold, 2^32 + 1 the first whose last
// offset needs more than 32 bits, and 2^40 lies far beyond both.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeDocumentTest,
                         ::testing::Values(std::int64_t(1) << 31, (std::int64_t(1) << 32) + 1,
                                           std::int64_t(1) << 40),
                         [](const ::testing::TestParamInfo<std::int64_t>& info) {
                             // Names each case by its length, for example Bytes2147483648 for
                             // 2^31.
                             return "Bytes" + std::to_string(info.param);
                         });

}  // namespace
