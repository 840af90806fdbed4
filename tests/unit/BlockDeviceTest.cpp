// Block devices over loop devices on sparse images: the file object (length, sector size,
// the exclusive open for writing and its refusals), the watcher's view of a device's path,
// the document (read-only until writing is allowed, writes journalled) and the search.

#include "tests/unit/LockProbe.h"
#include "tests/unit/LoopDevice.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "rangesave/RangeSave.h"
#include "search/FileSearch.h"

#include "platform/File.h"
#include "platform/FileWatcher.h"
#include "platform/TestHooks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t kTiB = std::uint64_t(1) << 40;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

#define SKIP_WITHOUT_LOOP_DEVICES()                                        \
    do {                                                                   \
        if (const std::string why = CLoopDevice::Unavailable(); !why.empty()) \
            GTEST_SKIP() << why;                                           \
    } while (false)


// ---- the file object -------------------------------------------------------------------

TEST(BlockDeviceFileTest, ATebibyteDeviceHasItsSizeAndItsLastByteReads)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    PutBytes(dir.File("disk.img"), kTiB - 2, "\x5A\xA5");
    CLoopDevice loop(dir.File("disk.img"), kTiB);

    CFile file(loop.Path(), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_TRUE(file.IsBlockDevice());
    EXPECT_FALSE(file.IsWritable());
    // stat says nothing of a device's size; the length is the device's.
    struct stat st {};
    ASSERT_EQ(::fstat(file.GetHandle(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(file.GetLength(), kTiB);
    EXPECT_EQ(file.GetSectorSize(), 512u);

    unsigned char tail[4] = {1, 2, 3, 4};
    file.Seek(std::int64_t(kTiB) - 2, CFile::begin);
    EXPECT_EQ(file.Read(tail, sizeof tail), 2u);  // the device ends after two bytes
    EXPECT_EQ(tail[0], 0x5A);
    EXPECT_EQ(tail[1], 0xA5);
    EXPECT_EQ(tail[2], 3);  // the rest of the buffer is left as it was
}

TEST(BlockDeviceFileTest, AnOpenThatMayViewDevicesOnlyViewsOneAndWritesNothing)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    CLoopDevice loop(dir.File("disk.img"), 4 * kMiB);

    CFile file(loop.Path(), CFile::modeReadWrite | CFile::viewDevices);
    EXPECT_TRUE(file.IsBlockDevice());
    EXPECT_FALSE(file.IsWritable());
    // A viewer's lock: other viewers come in, an editor does not.
    EXPECT_TRUE(CanTakeLock(loop.Path(), LOCK_SH));
    EXPECT_FALSE(CanTakeLock(loop.Path(), LOCK_EX));
    const unsigned char byte = 0x77;
    EXPECT_THROW(file.Write(&byte, 1), CFileException);
    EXPECT_EQ(GetBytes(dir.File("disk.img"), 0, 1), QByteArray(1, '\0'));

    // A regular file opened the same way is opened for writing, as it always was.
    PutBytes(dir.File("plain.bin"), 0, "abc");
    CFile plain(dir.File("plain.bin"), CFile::modeReadWrite | CFile::viewDevices);
    EXPECT_FALSE(plain.IsBlockDevice());
    EXPECT_TRUE(plain.IsWritable());
}

TEST(BlockDeviceFileTest, ADeviceOpenedForWritingIsHeldExclusively)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    CLoopDevice loop(dir.File("disk.img"), 4 * kMiB);

    CFile file(loop.Path(), CFile::modeReadWrite);
    EXPECT_TRUE(file.IsWritable());
    // Nothing else may open it exclusively (nor mount it) while it is written here.
    const int other = ::open(loop.Path().constData(), O_RDWR | O_EXCL | O_CLOEXEC);
    EXPECT_LT(other, 0);
    EXPECT_EQ(errno, EBUSY);
    if (other >= 0)
        ::close(other);
    const unsigned char byte = 0x42;
    file.Seek(4096, CFile::begin);
    file.Write(&byte, 1);
    EXPECT_EQ(GetBytes(loop.Path(), 4096, 1), QByteArray("\x42"));
}

// Reopening for writing, and each way it is refused. On a refusal the device stays open for
// reading with the viewer's lock, as it was.
struct ReopenCase {
    const char* name;
    // Makes the device refuse, or not; returns what must live for as long as the test.
    std::function<std::shared_ptr<void>(CLoopDevice&, const CTempDir&)> arrange;
    bool readOnlyDevice;
    int cause;  // none: allowed
    int osError;
};

const ReopenCase kReopenCases[] = {
    {"Free", [](CLoopDevice&, const CTempDir&) { return std::shared_ptr<void>(); }, false, CFileException::none, 0},
    {"HeldExclusivelyElsewhere",
     [](CLoopDevice& loop, const CTempDir&) {
         const int fd = ::open(loop.Path().constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
         EXPECT_GE(fd, 0);
         return std::shared_ptr<void>(new int(fd), [](void* p) {
             ::close(*static_cast<int*>(p));
             delete static_cast<int*>(p);
         });
     },
     false, CFileException::sharingViolation, EBUSY},
    {"ViewedByAnotherProgramThatLocks",
     [](CLoopDevice& loop, const CTempDir&) {
         const int fd = ::open(loop.Path().constData(), O_RDONLY | O_CLOEXEC);
         EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
         return std::shared_ptr<void>(new int(fd), [](void* p) {
             ::close(*static_cast<int*>(p));
             delete static_cast<int*>(p);
         });
     },
     false, CFileException::sharingViolation, EWOULDBLOCK},
    {"WriteProtected", [](CLoopDevice&, const CTempDir&) { return std::shared_ptr<void>(); }, true,
     CFileException::accessDenied, EROFS},
    // Mode 0444 on the node: marked read-only for everyone, root too, as a file is.
    {"NodeMarkedReadOnly",
     [](CLoopDevice& loop, const CTempDir&) {
         struct stat st {};
         ::stat(loop.Path().constData(), &st);
         EXPECT_EQ(::chmod(loop.Path().constData(), 0444), 0);
         const QByteArray path = loop.Path();
         const mode_t mode = st.st_mode & 07777;
         return std::shared_ptr<void>(new int(0), [path, mode](void* p) {
             ::chmod(path.constData(), mode);
             delete static_cast<int*>(p);
         });
     },
     false, CFileException::accessDenied, EACCES},
};

void PrintTo(const ReopenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReopenForWritingTest : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ReopenForWritingTest, AllowsOrRefusesAndKeepsTheDeviceForViewing)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    const ReopenCase& c = GetParam();
    CTempDir dir;
    PutBytes(dir.File("disk.img"), 512, "\x11");
    CLoopDevice loop(dir.File("disk.img"), 4 * kMiB, c.readOnlyDevice);
    CFile file(loop.Path(), CFile::modeRead | CFile::shareDenyWrite);
    const std::shared_ptr<void> held = c.arrange(loop, dir);

    if (c.cause == CFileException::none) {
        file.ReopenForWriting();
        EXPECT_TRUE(file.IsWritable());
        // Exclusive now: neither a viewer nor an exclusive opener gets in.
        EXPECT_FALSE(CanTakeLock(loop.Path(), LOCK_SH));
        const int other = ::open(loop.Path().constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
        EXPECT_LT(other, 0);
        if (other >= 0)
            ::close(other);
        const unsigned char byte = 0x99;
        file.Seek(512, CFile::begin);
        file.Write(&byte, 1);
        EXPECT_EQ(file.GetLength(), 4 * kMiB);
        file.Close();
        loop.Detach();
        EXPECT_FALSE(loop.IsAttached());
        EXPECT_EQ(GetBytes(dir.File("disk.img"), 512, 1), QByteArray("\x99"));
        return;
    }
    try {
        file.ReopenForWriting();
        ADD_FAILURE() << "allowed";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_lOsError, c.osError);
        EXPECT_EQ(e.m_strFileName, loop.Path());
    }
    EXPECT_FALSE(file.IsWritable());
    unsigned char byte = 0;
    file.Seek(512, CFile::begin);
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 0x11);
    // Still a viewer's lock, not none and not an editor's.
    EXPECT_FALSE(CanTakeLock(loop.Path(), LOCK_EX));
    EXPECT_TRUE(CanTakeLock(loop.Path(), LOCK_SH));
}

INSTANTIATE_TEST_SUITE_P(, ReopenForWritingTest, ::testing::ValuesIn(kReopenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockDeviceFileTest, AMountedDeviceIsRefusedForWriting)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    if (const std::string why = CMountedFileSystem::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    CTempDir dir;
    CLoopDevice loop(dir.File("disk.img"), 8 * kMiB);
    CMountedFileSystem mounted(loop.Path(), dir.File("mnt"));
    CFile file(loop.Path(), CFile::modeRead | CFile::shareDenyWrite);
    try {
        file.ReopenForWriting();
        ADD_FAILURE() << "a mounted device was opened for writing";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
        EXPECT_EQ(e.m_lOsError, EBUSY);
    }
    EXPECT_FALSE(file.IsWritable());
    // Straight away too: an open for writing never reaches a mounted device.
    EXPECT_THROW(CFile(loop.Path(), CFile::modeReadWrite), CFileException);
}

TEST(BlockDeviceFileTest, ARegularFileIsNotReopenedAsADevice)
{
    CTempDir dir;
    PutBytes(dir.File("plain.bin"), 0, "abc");
    CFile file(dir.File("plain.bin"), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_FALSE(file.IsBlockDevice());
    EXPECT_THROW(file.ReopenForWriting(), CFileException);
    EXPECT_FALSE(file.IsWritable());
    EXPECT_THROW(file.GetSectorSize(), CFileException);
}

// ---- the watcher -----------------------------------------------------------------------

// The device is what its node stands for: a node made anew for the same device (as udev and a
// partition table read again make them) is still the file shown; a node of another device in
// its place is not; the node gone is.
TEST(BlockDeviceWatchTest, APathNamesTheDeviceByItsNumberNotItsNode)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    CLoopDevice loop(dir.File("disk.img"), kMiB);
    CLoopDevice other(dir.File("other.img"), kMiB);
    const QByteArray node = dir.File("node");
    ASSERT_EQ(::mknod(node.constData(), S_IFBLK | 0600, loop.Number()), 0);
    CFile file(node, CFile::modeRead | CFile::shareDenyWrite);
    using S = CFileWatcher::PathState;
    EXPECT_EQ(CFileWatcher::CheckPath(file.GetHandle(), node), S::Same);
    EXPECT_TRUE(CFileWatcher::Names(file.GetHandle(), loop.Path()));

    ASSERT_EQ(::unlink(node.constData()), 0);
    ASSERT_EQ(::mknod(node.constData(), S_IFBLK | 0600, loop.Number()), 0);
    EXPECT_EQ(CFileWatcher::CheckPath(file.GetHandle(), node), S::Same);

    ASSERT_EQ(::unlink(node.constData()), 0);
    ASSERT_EQ(::mknod(node.constData(), S_IFBLK | 0600, other.Number()), 0);
    EXPECT_EQ(CFileWatcher::CheckPath(file.GetHandle(), node), S::Replaced);
    EXPECT_FALSE(CFileWatcher::Names(file.GetHandle(), node));

    ASSERT_EQ(::unlink(node.constData()), 0);
    EXPECT_EQ(CFileWatcher::CheckPath(file.GetHandle(), node), S::Deleted);
}

// ---- the document ----------------------------------------------------------------------

class DeviceDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = CLoopDevice::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", dir.File("state"));
        AfxSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
        AfxSetMessageBoxAnswerHook([this](const MessageBoxRecord&) { return answerYes; });
        PutBytes(dir.File("disk.img"), 100, "\x10\x20\x30");
        loop = std::make_unique<CLoopDevice>(dir.File("disk.img"), 16 * kMiB);
        doc = std::make_unique<CTolvaneDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(loop->Path()));
    }
    void TearDown() override
    {
        doc.reset();
        loop.reset();
        AfxSetMessageBoxAnswerHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        if (!savedState.isNull())
            qputenv("XDG_STATE_HOME", savedState);
    }

    CTempDir dir;
    QByteArray savedState;
    std::unique_ptr<CLoopDevice> loop;
    std::unique_ptr<CTolvaneDoc> doc;
    std::vector<MessageBoxRecord> boxes;
    bool answerYes = false;
};

TEST_F(DeviceDocumentTest, ADeviceOpensForViewingAndRefusesWrites)
{
    EXPECT_TRUE(doc->IsBlockDevice());
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_FALSE(doc->GetJournal().IsOpen());
    EXPECT_EQ(doc->GetFileLength(), 16 * kMiB);
    EXPECT_EQ(doc->GetOpenNote(), QStringLiteral("Блочное устройство, сектор 512 байт"));
    try {
        doc->WriteByte(101, 0xEE);
        ADD_FAILURE() << "written";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::accessDenied);
        EXPECT_TRUE(e.GetErrorMessage().contains(QStringLiteral("только для просмотра")));
    }
    doc.reset();
    loop->Detach();
    EXPECT_EQ(GetBytes(dir.File("disk.img"), 100, 3), QByteArray("\x10\x20\x30"));
}

TEST_F(DeviceDocumentTest, WritingIsAllowedOnlyAfterTheUserSaysYes)
{
    answerYes = false;
    EXPECT_FALSE(doc->AllowDeviceWrite());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_FALSE(boxes[0].defaultYes);
    EXPECT_TRUE(boxes[0].text.contains(QFile::decodeName(loop->Path()))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("16 МиБ, 16777216 байт"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_THROW(doc->WriteByte(101, 0xEE), CFileException);

    answerYes = true;
    EXPECT_TRUE(doc->AllowDeviceWrite());
    EXPECT_FALSE(doc->IsReadOnly());
    EXPECT_TRUE(doc->GetJournal().IsOpen());
    EXPECT_TRUE(doc->WriteByte(101, 0xEE));
    // Journalled like any other change: it can be undone.
    EXPECT_TRUE(doc->CanUndo());
    doc.reset();
    loop->Detach();
    EXPECT_FALSE(loop->IsAttached());
    EXPECT_EQ(GetBytes(dir.File("disk.img"), 100, 3), QByteArray("\x10\xEE\x30"));
}

TEST_F(DeviceDocumentTest, AMountedDeviceStaysForViewingWithAMessageThatSaysWhy)
{
    if (const std::string why = CMountedFileSystem::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    doc.reset();
    CMountedFileSystem mounted(loop->Path(), dir.File("mnt"));
    doc = std::make_unique<CTolvaneDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(loop->Path()));
    answerYes = true;
    try {
        doc->AllowDeviceWrite();
        ADD_FAILURE() << "allowed";
    } catch (const CFileException& e) {
        const QString text = e.GetErrorMessage();
        EXPECT_TRUE(text.contains(QFile::decodeName(loop->Path()))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("смонтирована"))) << text.toStdString();
    }
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_THROW(doc->WriteByte(0, 1), CFileException);
    unsigned char byte = 0;
    doc->ReadBlock(0, &byte, 1);  // still readable
    doc.reset();
}

TEST_F(DeviceDocumentTest, AWriteProtectedDeviceIsRefusedBeforeAnythingIsWritten)
{
    loop->SetReadOnly(true);
    answerYes = true;
    try {
        doc->AllowDeviceWrite();
        ADD_FAILURE() << "allowed";
    } catch (const CFileException& e) {
        EXPECT_TRUE(e.GetErrorMessage().contains(QStringLiteral("защищено от записи"))) << e.GetErrorMessage().toStdString();
    }
    EXPECT_TRUE(doc->IsReadOnly());
}

// Asked for editing (the recent-file list asks so), a device still opens for viewing, unless
// it is the one shown with writing allowed.
TEST_F(DeviceDocumentTest, EditingIsAskedOfADeviceOnlyOnceWritingIsAllowed)
{
    PutBytes(dir.File("plain.bin"), 0, "abc");
    EXPECT_EQ(doc->ModeFor(loop->Path(), OpenMode::Edit), OpenMode::ReadOnly);
    EXPECT_EQ(doc->ModeFor(dir.File("plain.bin"), OpenMode::Edit), OpenMode::Edit);
    EXPECT_EQ(doc->ModeFor(loop->Path(), OpenMode::ReadOnly), OpenMode::ReadOnly);
    answerYes = true;
    ASSERT_TRUE(doc->AllowDeviceWrite());
    EXPECT_EQ(doc->ModeFor(loop->Path(), OpenMode::Edit), OpenMode::Edit);
}

struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

TEST(DeviceSizeTextTest, NamesTheUnitAndTheExactBytes)
{
    const SizeCase cases[] = {
        {0, "0 байт"},
        {512, "512 байт"},
        {1023, "1023 байт"},
        {1024, "1 КиБ, 1024 байт"},
        {1536, "1,5 КиБ, 1536 байт"},
        {16 * kMiB, "16 МиБ, 16777216 байт"},
        // Cut, not rounded: just under a TiB never reads as 1024 GiB.
        {kTiB - 512, "1023,9 ГиБ, 1099511627264 байт"},
        {kTiB, "1 ТиБ, 1099511627776 байт"},
        {UINT64_MAX, "15,9 ЭиБ, 18446744073709551615 байт"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CTolvaneDoc::SizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

// ---- the search ------------------------------------------------------------------------

// A device has no holes to skip and takes no SEEK_DATA: every byte is read, with progress to
// the end, and a cancel stops it.
TEST(BlockDeviceSearchTest, FindsOnADeviceWithProgressAndCancel)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    const std::uint64_t size = 8 * kMiB;
    PutBytes(dir.File("disk.img"), size - 700, "NEEDLE");
    CLoopDevice loop(dir.File("disk.img"), size);
    CFile file(loop.Path(), CFile::modeRead | CFile::shareDenyWrite);

    for (bool mayHaveHoles : {true, false}) {
        SCOPED_TRACE(mayHaveHoles);
        SearchRequest request;
        request.pattern.bytes = {'N', 'E', 'E', 'D', 'L', 'E'};
        request.length = std::int64_t(file.GetLength());
        request.mayHaveHoles = mayHaveHoles;
        std::int64_t lastDone = 0;
        std::int64_t total = 0;
        SearchControl control;
        control.blockSize = 256 * 1024;
        control.progress = [&](std::int64_t done, std::int64_t all) {
            lastDone = done;
            total = all;
        };
        const SearchResult found = SearchFile(file.GetHandle(), request, control);
        EXPECT_EQ(found.outcome, SearchResult::Found);
        EXPECT_EQ(found.offset, std::int64_t(size - 700));
        EXPECT_GT(lastDone, total / 2);

        request.direction = SearchDirection::Backward;
        request.from = request.length;
        EXPECT_EQ(SearchFile(file.GetHandle(), request, control).offset, std::int64_t(size - 700));

        std::atomic<bool> cancel{false};
        int blocks = 0;
        control.cancel = &cancel;
        control.progress = [&](std::int64_t, std::int64_t) {
            if (++blocks == 3)
                cancel = true;
        };
        request.direction = SearchDirection::Forward;
        request.from = 0;
        EXPECT_EQ(SearchFile(file.GetHandle(), request, control).outcome, SearchResult::Cancelled);
        EXPECT_EQ(blocks, 3);
    }
}

// ---- saving a range -------------------------------------------------------------------

// A device's range is saved like a file's: its length is the device's, not stat's 0, and the
// copy goes through a buffer where the kernel copies no device (copy_file_range, SEEK_DATA).
TEST(BlockDeviceRangeSaveTest, ARangeOfADeviceIsSavedUpToItsLastByte)
{
    SKIP_WITHOUT_LOOP_DEVICES();
    CTempDir dir;
    const std::uint64_t size = 4 * kMiB;
    PutBytes(dir.File("disk.img"), size - 5, "TAIL!");
    CLoopDevice loop(dir.File("disk.img"), size);
    CFile file(loop.Path(), CFile::modeRead | CFile::shareDenyWrite);
    RangeSaveRequest request;
    request.start = std::int64_t(size) - 8;
    request.length = 8;
    request.target = dir.File("saved.bin");
    request.sourcePath = loop.Path();
    EXPECT_EQ(SaveRange(file.GetHandle(), request), RangeSaveOutcome::Saved);
    EXPECT_EQ(GetBytes(dir.File("saved.bin"), 0, 100), QByteArray("\0\0\0TAIL!", 8));
    // One byte past the device's end is past it, as for a file.
    request.target = dir.File("past.bin");
    request.length = 9;
    EXPECT_THROW(SaveRange(file.GetHandle(), request), CFileException);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(dir.File("past.bin"))));
}

}  // namespace
