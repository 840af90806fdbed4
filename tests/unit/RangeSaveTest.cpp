// Saving a range as a new file: exactly the range's bytes, a sparse range kept sparse, the target
// never replaced unless agreed, the open file refused, and every cancelled or failed save leaving
// the folder as it was.

#include "rangesave/RangeSave.h"
#include "rangesave/RangeSaveJob.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

// The same seed gives the same bytes on every run, so a failure can be repeated. The sequence has
// no short period, so a copy taken from the wrong offset does not match by chance, and different
// seeds tell the blocks of a sparse file apart.
QByteArray Pattern(qsizetype n, unsigned seed = 7)
{
    QByteArray bytes(n, '\0');
    unsigned x = seed;
    for (qsizetype i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps by definition. The byte is taken from bit 16 upwards because
        // the lowest bits of such a generator repeat after a few steps.
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 16);
    }
    return bytes;
}

// Opens without truncating: bytes outside the written part stay, and a write past the end leaves a
// hole before it. The sparse tests build their files this way. A failed ASSERT returns from this
// helper only, and the calling test goes on.
void WriteAt(const QByteArray& path, const QByteArray& bytes, std::int64_t at = 0)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(at)), ssize_t(bytes.size()));
    ::close(fd);
}

// Gives fewer bytes than asked where the file ends early and none where it cannot be opened, so a
// comparison with the expected bytes fails instead of reading stale data.
QByteArray ReadAt(const QByteArray& path, std::int64_t at, qsizetype n)
{
    QByteArray bytes(n, '\0');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = ::pread(fd, bytes.data(), size_t(n), off_t(at));
    ::close(fd);
    bytes.resize(got < 0 ? 0 : got);
    return bytes;
}

// A missing file and an empty one both come back empty; a test that cares about the difference has
// to look at Entries as well.
QByteArray ReadAll(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return {};
    return ReadAt(path, 0, qsizetype(st.st_size));
}

// Drops only "." and "..", so a leftover temporary with a hidden name is listed too. A folder that
// cannot be opened looks empty.
std::set<std::string> Entries(const QByteArray& folder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(d);
    }
    return names;
}

std::int64_t AllocatedBytes(const QByteArray& path)
{
    struct stat st;
    // Linux counts st_blocks in units of 512 bytes whatever the block size of the file system.
    // This is the space really taken, which for a sparse file is far below st_size.
    return ::stat(path.constData(), &st) == 0 ? std::int64_t(st.st_blocks) * 512 : -1;
}

// A file open for reading, as the document holds it.
class Source
{
public:
    // Opened for writing as well, since one test punches a hole through this descriptor. A failed
    // open is not reported here and shows as Fd() being -1.
    explicit Source(const QByteArray& path) : m_path(path), m_fd(::open(path.constData(), O_RDWR | O_CLOEXEC)) {}
    ~Source()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Fd() const { return m_fd; }
    const QByteArray& Path() const { return m_path; }

private:
    QByteArray m_path;
    int m_fd;
};

// A tmpfs of its own at a fresh folder, for a full or a read-only file system. Only root may
// mount one; elsewhere the test says why it cannot run.
class ScratchFileSystem
{
public:
    // Never fails the test by itself: it records the reason, and the caller must ask Mounted()
    // before using the path, then skip with WhyNot() or take another way.
    explicit ScratchFileSystem(const char* options, unsigned long flags = 0)
    {
        if (::geteuid() != 0) {
            m_why = "only root can mount a file system";
            return;
        }
        if (::mount("tmpfs", m_dir.Path().constData(), "tmpfs", flags, options) != 0) {
            m_why = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    // This body runs before m_dir is destroyed, so the mount is gone when the temporary folder is
    // removed. MNT_DETACH takes it out of the tree even if something still holds a file open in
    // it.
    ~ScratchFileSystem()
    {
        if (m_mounted)
            ::umount2(m_dir.Path().constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& WhyNot() const { return m_why; }
    const QByteArray& Path() const { return m_dir.Path(); }
    QByteArray File(const QByteArray& name) const { return m_dir.File(name); }

private:
    CTempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

// A save that must fail: its cause, and the path its message names.
void ExpectSaveFails(int fd, const RangeSaveRequest& request, int cause, const QByteArray& named,
                     const RangeSaveControl& control = {})
{
    try {
        // Failures arrive as exceptions, a cancel as a return value. Any return at all therefore
        // lands on the ADD_FAILURE, whatever the outcome was.
        SaveRange(fd, request, control);
        ADD_FAILURE() << "the save of " << request.target.constData() << " succeeded";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, cause) << e.GetErrorMessage().toStdString();
        // The named path is the target when writing fails, but the source when the source runs out
        // of bytes.
        EXPECT_EQ(e.m_strFileName, named);
        EXPECT_TRUE(e.GetErrorMessage().contains(QString::fromUtf8(named))) << e.GetErrorMessage().toStdString();
    }
}

// Every test runs with the kernel's copy and with the buffer's.
class RangeSaveTest : public ::testing::TestWithParam<bool>
{
protected:
    // The test parameter reaches SaveRange only through this. A test that left out Control() would
    // run the same default copy under both instance names.
    RangeSaveControl Control(std::size_t blockSize = 64 * 1024) const
    {
        RangeSaveControl c;
        c.blockSize = blockSize;
        c.copyInKernel = GetParam();
        return c;
    }
    RangeSaveRequest Request(const QByteArray& source, std::int64_t start, std::int64_t length,
                             const QByteArray& target, bool replace = false) const
    {
        // Filled by position: start, length, target, consent to replace, source path. Start and
        // length have the same type, so the compiler would not notice them swapped.
        return {start, length, target, replace, source};
    }

    CTempDir dir;
};

// The returned word becomes the end of the test name, so a failure tells which of the two copies
// broke.
INSTANTIATE_TEST_SUITE_P(Copies, RangeSaveTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InKernel" : "ThroughBuffer"; });

TEST_P(RangeSaveTest, SavesExactlyTheRange)
{
    // The odd 123 bytes make the size no multiple of the block, so the last piece is a short one.
    const QByteArray bytes = Pattern(3 * kMiB + 123);
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, bytes);
    Source source(path);
    struct Case {
        std::int64_t start, length;
    };
    // The whole file, a range that starts and ends off any block boundary, the last byte alone,
    // and an empty range, which must still create its file.
    const Case cases[] = {{0, bytes.size()}, {1000, 2 * kMiB + 17}, {bytes.size() - 1, 1}, {5, 0}};
    int n = 0;
    for (const Case& c : cases) {
        const QByteArray target = dir.File("part" + QByteArray::number(++n));
        std::vector<std::int64_t> done;
        RangeSaveControl control = Control();
        control.progress = [&](std::int64_t d, std::int64_t total) {
            EXPECT_EQ(total, c.length);
            done.push_back(d);
        };
        ASSERT_EQ(SaveRange(source.Fd(), Request(path, c.start, c.length, target), control), RangeSaveOutcome::Saved);
        EXPECT_EQ(ReadAll(target), bytes.mid(c.start, c.length)) << c.start << " + " << c.length;
        // Even the empty range has to report once. Reports may repeat a value but never go back,
        // and the last one equals the length, so a progress display reaches its end.
        ASSERT_FALSE(done.empty());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        // For the empty range this means a final report of 0 out of 0.
        EXPECT_EQ(done.back(), c.length);
    }
    // Only the saved files are new: no temporary is left beside them.
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"part1", "part2", "part3", "part4", "source.bin"}));
    // A new file gets the permissions any new file gets here.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(dir.File("part1").constData(), &st), 0);
    // With the common umask 022 this is 0644. A temporary made with private 0600 permissions and
    // then just renamed would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_P(RangeSaveTest, KeepsTheHolesOfASparseRange)
{
    // Three small blocks of data in 16 MiB: at the start, just past the middle and at the very
    // end, with holes between them. The middle one starts 100 bytes off a block boundary.
    const QByteArray path = dir.File("sparse.bin");
    const std::int64_t length = 16 * kMiB;
    WriteAt(path, Pattern(4096, 1), 0);
    WriteAt(path, Pattern(5000, 2), 8 * kMiB + 100);
    WriteAt(path, Pattern(4096, 3), length - 4096);
    ASSERT_EQ(::truncate(path.constData(), off_t(length)), 0);
    const std::int64_t sourceAllocated = AllocatedBytes(path);
    // Where the holes take up real space, comparing allocated sizes would say nothing about the
    // save.
    if (sourceAllocated > kMiB)
        GTEST_SKIP() << "this file system keeps no holes";
    Source source(path);
    const QByteArray whole = ReadAll(path);
    struct Case {
        std::int64_t start, length;
    };
    // The whole file, a range that starts and ends inside data, and one that ends in a hole.
    const Case cases[] = {{0, length}, {100, length - 200}, {2048, 10 * kMiB}};
    int n = 0;
    for (const Case& c : cases) {
        const QByteArray target = dir.File("part" + QByteArray::number(++n));
        ASSERT_EQ(SaveRange(source.Fd(), Request(path, c.start, c.length, target), Control()), RangeSaveOutcome::Saved);
        EXPECT_EQ(ReadAll(target), whole.mid(c.start, c.length)) << c.start << " + " << c.length;
        // The slack is for alignment: a range starting at 100 moves its data against the block
        // grid, so the same bytes can touch one block more than in the source.
        EXPECT_LE(AllocatedBytes(target), sourceAllocated + 64 * 1024) << c.start << " + " << c.length;
    }
}

TEST_P(RangeSaveTest, ACancelledSaveLeavesNothing)
{
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, Pattern(2 * kMiB));
    Source source(path);
    // The control holds only a pointer to this flag, so it must outlive the call.
    std::atomic<bool> cancel{false};
    RangeSaveControl control = Control(4096);
    control.cancel = &cancel;
    // Counts progress reports, and the third one asks for the cancel. At 4096 bytes a block the
    // range has 512 blocks, so nearly all of the work is still ahead.
    int blocks = 0;
    control.progress = [&](std::int64_t, std::int64_t) {
        if (++blocks == 3)
            cancel = true;
    };
    EXPECT_EQ(SaveRange(source.Fd(), Request(path, 0, 2 * kMiB, dir.File("part")), control),
              RangeSaveOutcome::Cancelled);
    EXPECT_EQ(blocks, 3);  // it stopped at the next block
    // Neither the target nor a temporary may remain, though several blocks had already been
    // copied.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"source.bin"});
}

TEST_P(RangeSaveTest, AFullFileSystemFailsAndLeavesNothing)
{
    // The range is eight times the size of this file system, so the save cannot fit. The source
    // lies in the other folder and takes no room here.
    ScratchFileSystem small("size=256k");
    if (!small.Mounted())
        GTEST_SKIP() << small.WhyNot();
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, Pattern(2 * kMiB));
    Source source(path);
    const QByteArray target = small.File("part");
    ExpectSaveFails(source.Fd(), Request(path, 0, 2 * kMiB, target), CFileException::diskFull, target, Control());
    EXPECT_TRUE(Entries(small.Path()).empty());
}

TEST_P(RangeSaveTest, AFolderThatCannotTakeTheFileFailsAndLeavesNothing)
{
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, Pattern(10000));
    Source source(path);

    const QByteArray missing = dir.File("no such folder/part");
    // The error names the whole target path as requested, not just the folder that is missing.
    ExpectSaveFails(source.Fd(), Request(path, 0, 10000, missing), CFileException::badPath, missing, Control());
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"source.bin"});

    // Read-only for root too: a file system mounted so. Without root, a folder without write
    // permission does the same.
    ScratchFileSystem readOnly("size=1m", MS_RDONLY);
    QByteArray folder = readOnly.Path();
    // Permission bits do not hold root back, which is why the mount is preferred; the 0555 folder
    // serves a run without root.
    if (!readOnly.Mounted()) {
        folder = dir.File("locked");
        ASSERT_EQ(::mkdir(folder.constData(), 0555), 0);
    }
    const QByteArray target = folder + "/part";
    ExpectSaveFails(source.Fd(), Request(path, 0, 10000, target), CFileException::accessDenied, target, Control());
    EXPECT_TRUE(Entries(folder).empty());
}

TEST_P(RangeSaveTest, TheOpenFileItselfIsRefused)
{
    const QByteArray bytes = Pattern(100000);
    const QByteArray path = dir.File("open.bin");
    WriteAt(path, bytes);
    // The folder must exist because the kernel walks through it when it resolves "sub/..".
    ASSERT_EQ(::mkdir(dir.File("sub").constData(), 0755), 0);
    ASSERT_EQ(::link(path.constData(), dir.File("hard").constData()), 0);
    ASSERT_EQ(::symlink(path.constData(), dir.File("soft").constData()), 0);
    Source source(path);
    const std::set<std::string> before = Entries(dir.Path());
    // Only the first is the same text as the open path. The others reach the same file by a
    // detour, a hard link and a symbolic link, so comparing path strings would miss them.
    const QByteArray targets[] = {path, dir.File("sub/../open.bin"), dir.File("hard"), dir.File("soft")};
    for (const QByteArray& target : targets) {
        // Consent to replace does not lift the refusal; overwriting the file being read would
        // destroy the source.
        for (bool replace : {false, true}) {
            SCOPED_TRACE(target.toStdString() + (replace ? " replacing" : ""));
            try {
                SaveRange(source.Fd(), Request(path, 10, 1000, target, replace), Control());
                ADD_FAILURE() << "saved into the open file";
            } catch (const CFileException& e) {
                // The message quotes the target as the user gave it, not the path it resolves to.
                EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Выделенное нельзя сохранить в сам открытый файл %1.")
                                                   .arg(QString::fromUtf8(target)));
            }
        }
    }
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Entries(dir.Path()), before);
    // The same bytes under another name, not linked to the open file, are only a file that exists.
    const QByteArray copy = dir.File("copy.bin");
    // Equal contents but a file of its own, so the ordinary rule applies and consent to replace is
    // enough.
    WriteAt(copy, bytes);
    ASSERT_EQ(SaveRange(source.Fd(), Request(path, 10, 1000, copy, true), Control()), RangeSaveOutcome::Saved);
    EXPECT_EQ(ReadAll(copy), bytes.mid(10, 1000));
}

TEST_P(RangeSaveTest, AnExistingFileIsReplacedOnlyWhenTheUserAgreed)
{
    const QByteArray bytes = Pattern(50000);
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, bytes);
    Source source(path);
    const QByteArray target = dir.File("old.bin");
    WriteAt(target, "old contents");
    // Differs from the 0644 a new file gets under the common umask 022, so kept permissions can be
    // told from fresh ones.
    ASSERT_EQ(::chmod(target.constData(), 0640), 0);

    try {
        SaveRange(source.Fd(), Request(path, 0, 5000, target), Control());
        ADD_FAILURE() << "replaced without asking";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Файл %1 уже существует.").arg(QString::fromUtf8(target)));
    }
    // The refusal must come before the old file is touched.
    EXPECT_EQ(ReadAll(target), QByteArray("old contents"));

    ASSERT_EQ(SaveRange(source.Fd(), Request(path, 0, 5000, target, true), Control()), RangeSaveOutcome::Saved);
    EXPECT_EQ(ReadAll(target), bytes.first(5000));
    struct stat st;
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // a replaced file keeps its permissions
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"old.bin", "source.bin"}));

    // A link to a file: the file gets the bytes and the link stays a link.
    const QByteArray real = dir.File("real.bin");
    WriteAt(real, "real");
    ASSERT_EQ(::symlink(real.constData(), dir.File("link.bin").constData()), 0);
    // A rename onto the link's own name would put a plain file in place of the link and leave
    // real.bin as it was, so the link has to be followed to its target first.
    ASSERT_EQ(SaveRange(source.Fd(), Request(path, 7, 300, dir.File("link.bin"), true), Control()),
              RangeSaveOutcome::Saved);
    EXPECT_EQ(ReadAll(real), bytes.mid(7, 300));
    struct stat link;
    // lstat looks at the link itself; stat would follow it and report the file behind it.
    ASSERT_EQ(::lstat(dir.File("link.bin").constData(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_P(RangeSaveTest, AFileThatAppearsAtTheTargetMeanwhileIsNotReplaced)
{
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, Pattern(kMiB));
    Source source(path);
    const QByteArray target = dir.File("part");
    RangeSaveControl control = Control();
    // Some bytes have been copied by now, so the target was free when the save began. Consent is
    // missing, so the name must be checked again when the finished file is put in place. The
    // Entries test makes the other program write once only; it also means that a save writing
    // straight to the final name would find no stranger's file, succeed and fail the test.
    control.progress = [&](std::int64_t done, std::int64_t) {
        if (done > 0 && Entries(dir.Path()).count("part") == 0)
            WriteAt(target, "another program's");
    };
    try {
        SaveRange(source.Fd(), Request(path, 0, kMiB, target), control);
        ADD_FAILURE() << "replaced a file nobody agreed to replace";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_strFileName, target);
    }
    EXPECT_EQ(ReadAll(target), QByteArray("another program's"));
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"part", "source.bin"}));
}

TEST_P(RangeSaveTest, ASourceThatNoLongerHoldsTheRangeFailsAndLeavesNothing)
{
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, Pattern(kMiB));
    Source source(path);
    // Asked for more than there is.
    ExpectSaveFails(source.Fd(), Request(path, 10, kMiB, dir.File("part")), CFileException::endOfFile, path,
                    Control());
    // Cut short by another program while the bytes are copied, inside the data being read or
    // past a hole, where the rest would otherwise read as more of the hole: zeros.
    struct Cut {
        std::int64_t when, length;
    };
    // The hole made below runs from 65536 to 524288. The first cut comes after 600000 bytes, in
    // the data behind the hole, and leaves it ending at 700000. The second comes at the first
    // report of copied bytes and ends the file at 100000, inside the hole.
    const Cut cuts[] = {{600000, 700000}, {1, 100000}};
    for (const Cut& cut : cuts) {
        // Brings the file back to its full length and fills the old hole after the previous round
        // has cut it.
        WriteAt(path, Pattern(kMiB));
        ASSERT_EQ(::fallocate(source.Fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 64 * 1024, 448 * 1024), 0);
        RangeSaveControl control = Control();
        control.progress = [&](std::int64_t done, std::int64_t) {
            // Stays true for later reports as well; truncating again to the same length changes
            // nothing.
            if (done >= cut.when) {
                ASSERT_EQ(::truncate(path.constData(), off_t(cut.length)), 0);
            }
        };
        ExpectSaveFails(source.Fd(), Request(path, 0, kMiB, dir.File("part")), CFileException::endOfFile, path,
                        control);
    }
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"source.bin"});
}

TEST(RangeSaveAcrossFileSystemsTest, SavesFromOneFileSystemToAnother)
{
    CTempDir dir;
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the X
    // characters.
    char shm[] = "/dev/shm/tolvane-test-XXXXXX";
    if (!::mkdtemp(shm))
        GTEST_SKIP() << "no /dev/shm here";
    const QByteArray other(shm);
    const QByteArray bytes = Pattern(3 * kMiB);
    const QByteArray path = dir.File("source.bin");
    WriteAt(path, bytes);
    Source source(path);
    // rename cannot move a file between file systems, so a temporary made beside the source could
    // not be put in place here.
    const QByteArray target = other + "/part";
    // The outcome is stored and the bytes are read first, so the folder outside the fixture is
    // removed before a check can fail. With no control given, this also runs the defaults.
    const RangeSaveOutcome outcome = SaveRange(source.Fd(), {77, 2 * kMiB, target, false, path});
    const QByteArray saved = ReadAll(target);
    ::unlink(target.constData());
    ::rmdir(shm);
    EXPECT_EQ(outcome, RangeSaveOutcome::Saved);
    EXPECT_EQ(saved, bytes.mid(77, 2 * kMiB));
}

// ---------------------------------------------------------------------------------------------
// The job on its own thread.

class RangeSaveJobTest : public ::testing::Test
{
protected:
    // Called by each test instead of SetUp, because the tests need different contents and one
    // builds its own file.
    void Make(const QByteArray& bytes)
    {
        path = dir.File("source.bin");
        WriteAt(path, bytes);
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    CTempDir dir;
    QByteArray path;
    // Owned by the fixture; a test that closes it early must set it back to -1, or TearDown would
    // close a number that may by then belong to another file.
    int fd = -1;
};

TEST_F(RangeSaveJobTest, SavesThroughItsOwnDescriptorAndSaysSoOnce)
{
    const QByteArray bytes = Pattern(3 * kMiB);
    Make(bytes);
    // Atomic because the job may call back from its own thread, and declared outside the block so
    // that it outlives the job.
    std::atomic<int> calls{0};
    {
        RangeSaveJob job([&] { ++calls; });
        job.Start(fd, {4096, 2 * kMiB, dir.File("part"), false, path});
        // The caller's descriptor may go at once: the job reads through its own.
        ::close(fd);
        fd = -1;
        // Result() is read only after WaitFor has returned true, here and in the other tests. The
        // limit is generous and only stops a hang.
        ASSERT_TRUE(job.WaitFor(30s));
        EXPECT_EQ(job.Result().outcome, RangeSaveResult::Saved);
        EXPECT_FALSE(job.Result().error.has_value());
        EXPECT_DOUBLE_EQ(job.Progress(), 1.0);
    }
    // Checked after the job's destructor, when no further call can come, so a second call would be
    // counted.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ReadAll(dir.File("part")), bytes.mid(4096, 2 * kMiB));
}

TEST_F(RangeSaveJobTest, AFailureComesBackAsItsFileError)
{
    Make(Pattern(1000));
    RangeSaveJob job;
    // Start itself succeeds here: the missing folder is met while the job runs, and an exception
    // cannot leave that thread, so it is handed over in the result.
    const QByteArray target = dir.File("missing/part");
    job.Start(fd, {0, 1000, target, false, path});
    ASSERT_TRUE(job.WaitFor(30s));
    EXPECT_EQ(job.Result().outcome, RangeSaveResult::Failed);
    // Must stop the test on failure, since the next lines dereference the error.
    ASSERT_TRUE(job.Result().error.has_value());
    EXPECT_EQ(job.Result().error->m_cause, CFileException::badPath);
    EXPECT_EQ(job.Result().error->m_strFileName, target);
}

TEST_F(RangeSaveJobTest, CancelOrTheOwnersEndStopsItAndLeavesNothing)
{
    Make(Pattern(4 * kMiB));
    {
        RangeSaveJob job;
        job.SetBlockSize(1);  // millions of blocks: far longer than this test waits
        job.SetCopyInKernel(false);
        job.Start(fd, {0, 4 * kMiB, dir.File("cancelled"), false, path});
        // Shows that the job is still at work, so the cancel meets a running save and not a
        // finished one.
        EXPECT_FALSE(job.WaitFor(20ms));
        job.Cancel();
        ASSERT_TRUE(job.WaitFor(30s));
        EXPECT_EQ(job.Result().outcome, RangeSaveResult::Cancelled);
        // A cancelled job must not look complete to whoever reads its progress.
        EXPECT_LT(job.Progress(), 1.0);
    }
    std::atomic<int> calls{0};
    {
        // This one is never cancelled by hand: leaving the block while it runs makes the
        // destructor stop it and wait.
        RangeSaveJob job([&] { ++calls; });
        job.SetBlockSize(1);
        job.Start(fd, {0, 4 * kMiB, dir.File("abandoned"), false, path});
        EXPECT_FALSE(job.WaitFor(20ms));
    }
    // The destructor returned only once the thread had ended, having said so.
    EXPECT_EQ(calls.load(), 1);
    // Covers both jobs, so neither the cancelled nor the abandoned save left a target or a
    // temporary.
    EXPECT_EQ(Entries(dir.Path()), std::set<std::string>{"source.bin"});
}

TEST_F(RangeSaveJobTest, ABadDescriptorIsRefusedWithItsError)
{
    RangeSaveJob job;
    const QByteArray target = dir.File("part");
    try {
        // A descriptor that cannot be used is refused at once by Start, in the caller's thread,
        // unlike a failure met while saving.
        job.Start(-1, {0, 10, target, false, {}});
        ADD_FAILURE() << "started on no file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, EBADF);
        // The error names the file to be saved, although the fault lies with the source
        // descriptor.
        EXPECT_EQ(e.m_strFileName, target);
    }
    // No save has run, so there is nothing finished to wait for; false here does not mean that one
    // is running.
    EXPECT_FALSE(job.WaitFor(1ms));
}

// A tebibyte with three blocks of data: the save passes over the holes instead of writing
// zeros, so it ends in a moment and the new file is as sparse as its source.
TEST_F(RangeSaveJobTest, ATebibyteSparseRangeIsSavedSparse)
{
    const std::int64_t length = std::int64_t(1) << 40;
    // Sets the fixture's path and descriptor directly instead of using Make, so TearDown still
    // closes the file.
    path = dir.File("huge.bin");
    WriteAt(path, Pattern(4096, 1), 0);
    WriteAt(path, Pattern(4096, 2), length / 2);
    WriteAt(path, Pattern(4096, 3), length - 4096);
    if (::truncate(path.constData(), off_t(length)) != 0)
        GTEST_SKIP() << "this file system has no sparse file of 1 TiB";
    fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const QByteArray target = dir.File("part");
    RangeSaveJob job;
    job.Start(fd, {0, length, target, false, path});
    // Bounds a hang only: writing a tebibyte of zeros would take far longer.
    ASSERT_TRUE(job.WaitFor(120s));
    ASSERT_EQ(job.Result().outcome, RangeSaveResult::Saved)
        << (job.Result().error ? job.Result().error->GetErrorMessage().toStdString() : std::string());
    struct stat st;
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_size, length);
    // Both files have the same apparent size, so only the allocated space shows whether the holes
    // survived; the slack allows for a different block layout.
    EXPECT_LE(std::int64_t(st.st_blocks) * 512, AllocatedBytes(path) + 64 * 1024);
    // Reading a tebibyte back is out of the question, so the three data blocks and a sample of the
    // hole at a quarter of the length stand for the whole.
    for (std::int64_t at : {std::int64_t(0), length / 2, length - 4096})
        EXPECT_EQ(ReadAt(target, at, 4096), ReadAt(path, at, 4096)) << at;
    EXPECT_EQ(ReadAt(target, length / 4, 16), QByteArray(16, '\0'));
}

}  // namespace
