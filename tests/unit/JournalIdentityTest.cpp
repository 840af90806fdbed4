// Whose journal a journal is, on real file systems and devices: a file made anew under a reused
// inode number where no birth time is kept, a loop device attached to another image, a file
// system that keeps neither birth times nor generations, and the sweep while a file system is
// not mounted. All need root (loop devices, mounts); they skip with the reason where it is
// missing.

#include "tests/unit/LoopDevice.h"
#include "tests/unit/FileBytes.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "journal/FileIdentity.h"
#include "journal/JournalFolder.h"

#include "platform/MessageBox.h"
#include "platform/TestHooks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = CTolvaneDoc::StepResult::Outcome;
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

bool Exists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

std::uint64_t InodeOf(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
}

bool HasBirthTime(const QByteArray& path)
{
    struct statx st {};
    return ::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &st) == 0 && (st.stx_mask & STATX_BTIME);
}

class JournalIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = CLoopDevice::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", dir.File("state"));
        AfxSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
        // The only question asked here is whether a device may be written.
        AfxSetMessageBoxAnswerHook([](const MessageBoxRecord&) { return true; });
    }
    void TearDown() override
    {
        doc.reset();
        AfxSetMessageBoxAnswerHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        if (!savedState.isNull())
            qputenv("XDG_STATE_HOME", savedState);
    }
    void Open(const QByteArray& path)
    {
        doc = std::make_unique<CTolvaneDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
    }
    static std::string NoFileSystem()
    {
        return CMountedFileSystem::Unavailable();
    }

    CTempDir dir;
    QByteArray savedState;
    std::unique_ptr<CTolvaneDoc> doc;
    std::vector<MessageBoxRecord> boxes;
};

}  // namespace

// ext2 with 128-byte inodes keeps no birth times, and gives a file made after another was deleted
// the same inode number. The old file's journal must not be the new file's: its undo would write
// the old file's bytes into it.
TEST_F(JournalIdentityTest, AFileMadeAnewUnderAReusedInodeDoesNotGetTheOldJournal)
{
    if (const std::string why = NoFileSystem(); !why.empty())
        GTEST_SKIP() << why;
    CLoopDevice loop(dir.File("disk.img"), 16 * kMiB);
    CMountedFileSystem fs(loop.Path(), dir.File("mnt"), "-I 128");
    const QByteArray path = dir.File("mnt/data.bin");
    ASSERT_TRUE(WriteFile(path, QByteArray(64, '\x11')));
    if (HasBirthTime(path))
        GTEST_SKIP() << "this mkfs.ext2 made inodes with birth times";
    const std::uint64_t inode = InodeOf(path);
    Open(path);
    ASSERT_TRUE(doc->WriteByte(0, 0x77));
    ASSERT_TRUE(doc->GetJournal().KeepsEditsForLaterRuns()) << "the generation makes the identity last";
    doc.reset();

    ASSERT_EQ(::unlink(path.constData()), 0);
    QByteArray fresh(64, '\x22');
    fresh[0] = '\x77';  // the old edit's byte: an undo taken for this file would write 11 here
    ASSERT_TRUE(WriteFile(path, fresh));
    if (InodeOf(path) != inode)
        GTEST_SKIP() << "the file system gave the new file another inode number";
    Open(path);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(doc->Undo().outcome, Outcome::Nothing);
    EXPECT_EQ(ReadFile(path), fresh);
    // The old file's journal gives way to the new one's own edits.
    ASSERT_TRUE(doc->WriteByte(5, 0x55));
    doc.reset();
    Open(path);
    EXPECT_EQ(doc->Undo().offset, 5);
    EXPECT_FALSE(doc->CanUndo());
}

// A loop device detached and attached to another image has the same node and number: only its
// disk sequence number tells the two disks apart.
TEST_F(JournalIdentityTest, ALoopDeviceAttachedToAnotherImageIsAnotherDisk)
{
    if (FileIdentity::DiskSequenceOf(7, 0) == 0 && !QFile::exists(QStringLiteral("/sys/block/loop0/diskseq")))
        GTEST_SKIP() << "this kernel gives no disk sequence numbers (Linux 5.15 and later do)";
    PutBytes(dir.File("first.img"), 10, QByteArray("\x00", 1));
    PutBytes(dir.File("second.img"), 10, QByteArray("\x77", 1));
    QByteArray node;
    {
        CLoopDevice first(dir.File("first.img"), kMiB);
        node = first.Path();
        Open(node);
        ASSERT_TRUE(doc->AllowDeviceWrite());
        ASSERT_TRUE(doc->WriteByte(10, 0x77));
        ASSERT_TRUE(doc->CanUndo());
        doc.reset();
    }
    CLoopDevice second(dir.File("second.img"), kMiB, false, node);
    if (second.Path() != node)
        GTEST_SKIP() << "another test took " << node.toStdString() << " meanwhile";
    Open(node);
    ASSERT_TRUE(doc->AllowDeviceWrite());
    EXPECT_FALSE(doc->CanUndo()) << "the first disk's edit offered on the second";
    EXPECT_EQ(doc->Undo().outcome, Outcome::Nothing);
    doc.reset();
    second.Detach();
    EXPECT_EQ(GetBytes(dir.File("second.img"), 10, 1), QByteArray("\x77", 1));
    EXPECT_EQ(GetBytes(dir.File("first.img"), 10, 1), QByteArray("\x77", 1));
}

// ramfs, like vfat, keeps neither birth times nor generations: nothing tells a file from the next
// one at its inode. Its journal serves the run and goes with it; one a crash left is never read
// back, and the sweep removes it.
TEST_F(JournalIdentityTest, WithoutBirthTimesOrGenerationsAJournalServesOneRun)
{
    const QByteArray folder = dir.File("ram");
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    if (::mount("tolvane-test", folder.constData(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "ramfs cannot be mounted here: " << std::strerror(errno);
    std::shared_ptr<void> unmount(nullptr, [&](void*) { ::umount2(folder.constData(), MNT_DETACH); });
    const QByteArray path = folder + "/data.bin";
    const QByteArray original(32, '\x01');
    ASSERT_TRUE(WriteFile(path, original));

    Open(path);
    EXPECT_EQ(doc->GetUndoKeeping(), CTolvaneDoc::UndoKeeping::ThisRunOnly);
    EXPECT_EQ(doc->GetOpenNote(), QStringLiteral("Изменения этого файла можно отменить, только пока он открыт: "
                                                 "его файловая система не позволяет узнать файл в следующий раз"));
    ASSERT_TRUE(doc->WriteByte(3, 0x33));
    ASSERT_TRUE(doc->WriteByte(4, 0x44));
    EXPECT_EQ(doc->Undo().outcome, Outcome::Written) << "within the run, undo works as anywhere";
    const QByteArray journal = doc->GetJournal().JournalPath();
    const QByteArray leftBehind = ReadFile(journal);
    ASSERT_FALSE(leftBehind.isEmpty());
    doc.reset();
    EXPECT_FALSE(Exists(journal)) << "the run's journal goes with it";

    // What a crash leaves behind is not read back.
    ASSERT_TRUE(WriteFile(journal, leftBehind));
    Open(path);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    doc.reset();
    ASSERT_TRUE(WriteFile(journal, leftBehind));
    CJournalFolder sweep;
    sweep.Open(dir.File("state/tolvane"), false);
    EXPECT_EQ(sweep.RemoveOrphans(), 1);
    EXPECT_FALSE(Exists(journal));
    QByteArray expected = original;
    expected[3] = '\x33';
    EXPECT_EQ(ReadFile(path), expected);
}

// Started while the file's file system is not mounted, the sweep finds its folder missing, or an
// empty folder of another file system: neither says the file is gone.
TEST_F(JournalIdentityTest, TheSweepKeepsTheJournalOfAFileSystemNotMounted)
{
    if (const std::string why = NoFileSystem(); !why.empty())
        GTEST_SKIP() << why;
    CLoopDevice loop(dir.File("disk.img"), 16 * kMiB);
    const QByteArray mountPoint = dir.File("mnt");
    auto fs = std::make_unique<CMountedFileSystem>(loop.Path(), mountPoint);
    ASSERT_EQ(::mkdir((mountPoint + "/sub").constData(), 0700), 0);
    const QByteArray atTop = mountPoint + "/top.bin";
    const QByteArray inFolder = mountPoint + "/sub/data.bin";
    QByteArray journals[2];
    int i = 0;
    for (const QByteArray& path : {atTop, inFolder}) {
        ASSERT_TRUE(WriteFile(path, QByteArray(16, '\x10')));
        Open(path);
        ASSERT_TRUE(doc->WriteByte(1, 0x99));
        journals[i++] = doc->GetJournal().JournalPath();
        doc.reset();
    }
    fs.reset();
    ASSERT_FALSE(Exists(atTop)) << "unmounted";

    CJournalFolder sweep;
    sweep.Open(dir.File("state/tolvane"), false);
    EXPECT_EQ(sweep.RemoveOrphans(), 0);
    EXPECT_TRUE(Exists(journals[0])) << "its folder is the bare mount point, on another device";
    EXPECT_TRUE(Exists(journals[1])) << "its folder is missing";

    fs = std::make_unique<CMountedFileSystem>(loop.Path(), mountPoint, std::string(), false);
    for (const QByteArray& path : {atTop, inFolder}) {
        Open(path);
        const CTolvaneDoc::StepResult r = doc->Undo();
        EXPECT_EQ(r.outcome, Outcome::Written) << path.toStdString();
        EXPECT_EQ(ReadFile(path), QByteArray(16, '\x10'));
        doc.reset();
    }
}
