// One file's undo journal on real files: where it lives and who may read it, what survives a
// reopen, what a damaged journal still gives, journals of other files and strangers' files in
// the folder, the cap, failing appends and the removal of journals whose file is gone.

#include "tests/unit/FileBytes.h"
#include "tests/unit/TempDir.h"

#include "journal/JournalException.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalStop.h"
#include "journal/JournalSystemCalls.h"
#include "journal/UndoJournal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

mode_t ModeOf(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Exists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Seams: appends that fail in chosen ways, and syncs that cost nothing where a test appends
// tens of thousands of records.
struct Faults {
    int pwriteErrno = 0;
    bool halfWrite = false;  // the first write stores half of what it was given, then fails
    int fdatasyncErrno = 0;  // also the failure of RWF_DSYNC's own sync, once the bytes are written
    int dsyncRefusal = 0;    // pwritev2 refuses RWF_DSYNC with this, as some file systems do
    std::size_t shortWrite = 0;  // the next shortWrites pwritev2 calls take at most this many bytes
    int shortWrites = 0;         // each, as a signal may cut a write
    std::size_t written = 0;     // the bytes pwritev2 was given, all calls together
    off_t diskEnd = 0;           // where set, the device is full past this offset of the file
};
Faults g_faults;

ssize_t FaultyPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (g_faults.halfWrite) {
        g_faults.halfWrite = false;
        g_faults.pwriteErrno = EIO;
        return ::pwrite(fd, buf, count / 2, offset);
    }
    if (g_faults.pwriteErrno) {
        errno = g_faults.pwriteErrno;
        return -1;
    }
    return ::pwrite(fd, buf, count, offset);
}

int FaultyFdatasync(int fd)
{
    if (g_faults.fdatasyncErrno) {
        errno = g_faults.fdatasyncErrno;
        return -1;
    }
    return ::fdatasync(fd);
}

ssize_t FaultyPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    if (g_faults.dsyncRefusal && (flags & RWF_DSYNC)) {
        errno = g_faults.dsyncRefusal;
        return -1;
    }
    // The pieces gathered, so that a half write cuts the record where the device would.
    std::vector<unsigned char> gathered;
    for (int i = 0; i < iovcnt; ++i) {
        const auto* p = static_cast<const unsigned char*>(iov[i].iov_base);
        gathered.insert(gathered.end(), p, p + iov[i].iov_len);
    }
    g_faults.written += gathered.size();
    if (g_faults.diskEnd > 0 && offset + off_t(gathered.size()) > g_faults.diskEnd) {
        // As a full device does: what fits is written, and the next write gets ENOSPC.
        if (offset >= g_faults.diskEnd) {
            errno = ENOSPC;
            return -1;
        }
        gathered.resize(std::size_t(g_faults.diskEnd - offset));
    }
    if (g_faults.shortWrites > 0 && --g_faults.shortWrites >= 0)
        gathered.resize(std::min(gathered.size(), g_faults.shortWrite));
    const ssize_t n = FaultyPwrite(fd, gathered.data(), gathered.size(), offset);
    if (n <= 0 || !(flags & RWF_DSYNC))
        return n;
    // The bytes are in the file; the device fails to keep them, and the call says so.
    return FaultyFdatasync(fd) == 0 ? n : -1;
}

int NoSync(int)
{
    return 0;
}

ssize_t UnsyncedPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    return ::pwritev2(fd, iov, iovcnt, offset, flags & ~RWF_DSYNC);
}

const JournalSystemCalls kFaulty = {FaultyPwrite, FaultyFdatasync, ::ftruncate, FaultyPwritev2};
const JournalSystemCalls kUnsynced = {::pwrite, NoSync, ::ftruncate, UnsyncedPwritev2};

class JournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_faults = {};
        state = dir.File("state/tolvane");
        data = dir.File("data.bin");
        ASSERT_TRUE(WriteFile(data, QByteArray(4096, 'd')));
        fd = ::open(data.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        SetJournalSystemCallsForTesting(nullptr);
        if (fd >= 0)
            ::close(fd);
    }

    std::unique_ptr<CUndoJournal> Open(std::size_t capacity = CUndoJournal::kCapacity,
                                       std::size_t byteBudget = CJournalChain::kDefaultByteBudget)
    {
        auto journal = std::make_unique<CUndoJournal>(capacity, byteBudget);
        journal->Open(state, fd, data);
        return journal;
    }

    static void Edit(CUndoJournal& j, std::int64_t offset, int from, int to)
    {
        const unsigned char before = static_cast<unsigned char>(from);
        const unsigned char after = static_cast<unsigned char>(to);
        j.RecordEdit(offset, {&before, 1}, {&after, 1});
    }

    // The chain's undo steps, newest first, as (offset, byte found before the edit).
    static std::vector<std::pair<std::int64_t, int>> Undos(const CUndoJournal& j)
    {
        CJournalChain chain = j.Chain();
        std::vector<std::pair<std::int64_t, int>> out;
        while (chain.CanUndo()) {
            out.emplace_back(chain.NextUndo().offset, chain.NextUndo().before[0]);
            chain.TakeUndo();
        }
        return out;
    }

    QByteArray JournalPath() const
    {
        return state + '/' + CJournalFolder::JournalName(FileIdentity::OfDescriptor(fd, data));
    }
    // The size of one of this file's one-byte records.
    std::size_t RecordSize() const
    {
        JournalRecord r;
        r.path = data;
        r.before = {0};
        r.after = {0};
        return EncodedSize(r);
    }

    CTempDir dir;
    QByteArray state;
    QByteArray data;
    int fd = -1;
};

}  // namespace

TEST_F(JournalTest, TheFolderAndEveryJournalArePrivateToTheUser)
{
    // Whatever the umask, the modes are those a journal of old bytes needs.
    const mode_t oldMask = ::umask(0);
    {
        auto j = Open();
        Edit(*j, 0, 'd', 'x');
    }
    ::umask(oldMask);
    EXPECT_EQ(ModeOf(dir.File("state")), 0700u) << "a parent made for the folder";
    EXPECT_EQ(ModeOf(state), 0700u);
    EXPECT_EQ(ModeOf(JournalPath()), 0600u);

    // A folder of ours that someone opened up is closed again.
    ASSERT_EQ(::chmod(state.constData(), 0755), 0);
    ASSERT_EQ(::chmod(JournalPath().constData(), 0644), 0);
    {
        auto j = Open();
        EXPECT_EQ(j->Chain().UndoCount(), 1u);
    }
    EXPECT_EQ(ModeOf(state), 0700u);
    EXPECT_EQ(ModeOf(JournalPath()), 0600u);
}

TEST_F(JournalTest, AFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::mkdir(dir.File("state").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(state.constData(), 0700), 0);
    ASSERT_EQ(::chown(state.constData(), 65534, 65534), 0);
    CUndoJournal j;
    EXPECT_THROW(j.Open(state, fd, data), CJournalException);
    EXPECT_FALSE(j.IsOpen());
    EXPECT_FALSE(Exists(JournalPath()));
}

TEST_F(JournalTest, EditsUndosAndRedosAreReadBackAfterAReopen)
{
    {
        auto j = Open();
        EXPECT_FALSE(Exists(JournalPath())) << "opening alone makes no journal";
        Edit(*j, 10, 'd', 'a');
        Edit(*j, 20, 'd', 'b');
        Edit(*j, 10, 'a', 'c');
        j->RecordUndo();
        j->RecordUndo();
        j->RecordRedo();
    }
    auto j = Open();
    EXPECT_EQ(j->RecordsInFile(), 6u);
    EXPECT_EQ(Undos(*j), (std::vector<std::pair<std::int64_t, int>>{{20, 'd'}, {10, 'd'}}));
    ASSERT_EQ(j->Chain().RedoCount(), 1u);
    EXPECT_EQ(j->Chain().NextRedo().offset, 10);
    EXPECT_EQ(j->Chain().NextRedo().after, std::vector<unsigned char>{'c'});
    // The chain goes on from there, and a new edit ends the redo chain for good.
    Edit(*j, 30, 'd', 'e');
    j.reset();
    j = Open();
    EXPECT_EQ(j->Chain().RedoCount(), 0u);
    EXPECT_EQ(j->Chain().UndoCount(), 3u);
    EXPECT_EQ(j->Chain().NextUndo().offset, 30);
}

TEST_F(JournalTest, ARunOfExtensionsIsReadBackAsOneStep)
{
    {
        auto j = Open();
        Edit(*j, 5, 'd', 'x');
        for (int i = 11; i < 14; ++i) {
            const unsigned char before = 'd', after = static_cast<unsigned char>('a' + i - 11);
            if (i == 11)
                j->RecordEdit(i, {&before, 1}, {&after, 1});
            else
                j->RecordExtend(i, {&before, 1}, {&after, 1});
        }
        // Not after its end: refused before anything is written.
        const unsigned char b = 'd';
        EXPECT_THROW(j->RecordExtend(20, {&b, 1}, {&b, 1}), CJournalException);
        EXPECT_EQ(j->RecordsInFile(), 4u);
    }
    auto j = Open();
    ASSERT_EQ(j->Chain().UndoCount(), 2u);
    EXPECT_EQ(j->Chain().NextUndo().offset, 11);
    EXPECT_EQ(j->Chain().NextUndo().after, (std::vector<unsigned char>{'a', 'b', 'c'}));
    // The reopened journal's newest edit is no longer extended: the run ended with the program.
    const unsigned char b = 'd';
    EXPECT_THROW(j->RecordExtend(14, {&b, 1}, {&b, 1}), CJournalException);
    j->RecordUndo();
    j.reset();
    EXPECT_EQ(Undos(*Open()), (std::vector<std::pair<std::int64_t, int>>{{5, 'd'}}));
}

TEST_F(JournalTest, AppendsGoIntoRoomTheJournalKeepsAhead)
{
    SetJournalSystemCallsForTesting(&kFaulty);
    auto j = Open();
    Edit(*j, 0, 'd', '1');
    struct stat first {};
    ASSERT_EQ(::stat(JournalPath().constData(), &first), 0);
    EXPECT_EQ(std::size_t(first.st_size), CUndoJournal::kRoom);
    EXPECT_EQ(g_faults.written, CUndoJournal::kRoom) << "the first record and its room, in one write";
    // The next appends overwrite the room, so their syncs need not record a new length, and
    // each writes its record alone.
    for (int i = 0; i < 20; ++i) {
        g_faults.written = 0;
        Edit(*j, i, 'd', '2');
        EXPECT_EQ(g_faults.written, RecordSize()) << i;
    }
    struct stat later {};
    ASSERT_EQ(::stat(JournalPath().constData(), &later), 0);
    EXPECT_EQ(later.st_size, first.st_size);
    // Reopened, the room is not taken for damage: appends go on after the records.
    j.reset();
    j = Open();
    Edit(*j, 99, 'd', '3');
    ASSERT_EQ(::stat(JournalPath().constData(), &later), 0);
    EXPECT_EQ(later.st_size, first.st_size);
    // A record larger than the room left makes room for as much again as the journal holds, so
    // that a run of large pastes lengthens the journal only now and then.
    const std::vector<unsigned char> before(100 << 10, 'd'), after(100 << 10, 'p');
    j->RecordEdit(0, before, after);
    ASSERT_EQ(::stat(JournalPath().constData(), &later), 0);
    const auto grown = std::size_t(later.st_size);
    EXPECT_GE(grown, 2 * (200u << 10));
    EXPECT_LT(grown, 2 * (200u << 10) + 2 * CUndoJournal::kRoom + 22 * RecordSize());
    j->RecordEdit(0, after, before);
    ASSERT_EQ(::stat(JournalPath().constData(), &later), 0);
    EXPECT_EQ(std::size_t(later.st_size), grown);
    j.reset();
    EXPECT_EQ(Open()->Chain().UndoCount(), 24u);
}

// Five one-byte records, then damage: what is read back, and that an edit afterwards is kept
// after the records that stayed, with nothing of the damaged ones coming back.
TEST_F(JournalTest, ADamagedJournalEndsAtTheDamageAndTheRecordsBeforeItStay)
{
    struct Case {
        const char* what;
        void (*damage)(const QByteArray& journal, std::size_t recordSize);
        std::size_t left;
    };
    const Case cases[] = {
        {"a bit flipped in the third record",
         [](const QByteArray& p, std::size_t size) {
             QByteArray b = ReadFile(p);
             b[qsizetype(2 * size + 60)] = char(b[qsizetype(2 * size + 60)] ^ 0x10);
             WriteFile(p, b);
         },
         2},
        {"the last record cut short, as a crash during its append leaves it",
         [](const QByteArray& p, std::size_t size) { ASSERT_EQ(::truncate(p.constData(), off_t(4 * size + size / 2)), 0); },
         4},
        {"the third record zeroed",
         [](const QByteArray& p, std::size_t size) {
             QByteArray b = ReadFile(p);
             b.replace(qsizetype(2 * size), qsizetype(size), QByteArray(qsizetype(size), '\0'));
             WriteFile(p, b);
         },
         2},
        {"garbage after the records, in the room",
         [](const QByteArray& p, std::size_t size) {
             QByteArray b = ReadFile(p);
             b.replace(qsizetype(5 * size + 3), 4, "junk");
             WriteFile(p, b);
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state.constData());
        {
            auto j = Open();
            for (int i = 0; i < 5; ++i)
                Edit(*j, 100 + i, 'd', 'a' + i);
        }
        c.damage(JournalPath(), RecordSize());
        {
            auto j = Open();
            ASSERT_EQ(j->Chain().UndoCount(), c.left);
            if (c.left > 0) {
                EXPECT_EQ(j->Chain().NextUndo().offset, std::int64_t(100 + c.left - 1));
            }
            Edit(*j, 500, 'd', 'z');
        }
        auto j = Open();
        EXPECT_EQ(j->Chain().UndoCount(), c.left + 1);
        EXPECT_EQ(j->Chain().NextUndo().offset, 500);
        EXPECT_EQ(j->RecordsInFile(), c.left + 1);
    }
}

TEST_F(JournalTest, AJournalOfAnotherFileIsIgnoredAndThenReplaced)
{
    const FileIdentity mine = FileIdentity::OfDescriptor(fd, data);
    struct Case {
        const char* what;
        FileIdentity identity;
    };
    FileIdentity reborn = mine;  // the inode number of a deleted file, given to a new one
    reborn.birthSeconds += 1;
    FileIdentity otherInode = mine;
    otherInode.inode += 1;
    const Case cases[] = {{"same device and inode, born at another time", reborn},
                          {"a journal of another inode under this name", otherInode}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state.constData());
        std::vector<unsigned char> bytes;
        for (std::uint64_t n = 1; n <= 3; ++n) {
            JournalRecord r;
            r.sequence = n;
            r.identity = c.identity;
            r.path = data;
            r.offset = std::int64_t(n);
            r.before = {'d'};
            r.after = {'q'};
            EncodeRecord(r, bytes);
        }
        {
            CJournalFolder folder;
            folder.Open(state, true);
        }
        ASSERT_TRUE(WriteFile(JournalPath(), QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))));
        {
            auto j = Open();
            EXPECT_EQ(j->Chain().UndoCount(), 0u);
            Edit(*j, 7, 'd', 'm');
        }
        auto j = Open();
        EXPECT_EQ(j->RecordsInFile(), 1u);
        ASSERT_EQ(j->Chain().UndoCount(), 1u);
        EXPECT_EQ(j->Chain().NextUndo().offset, 7);
    }
}

TEST_F(JournalTest, AStrangersFileUnderTheJournalsNameIsLeftAloneAndNeverHangs)
{
    const QByteArray outside = dir.File("outside.txt");
    struct Case {
        const char* what;
        void (*make)(const QByteArray& at, const QByteArray& outside);
    };
    const Case cases[] = {
        {"a folder", [](const QByteArray& at, const QByteArray&) { ASSERT_EQ(::mkdir(at.constData(), 0700), 0); }},
        {"a FIFO", [](const QByteArray& at, const QByteArray&) { ASSERT_EQ(::mkfifo(at.constData(), 0600), 0); }},
        {"a link to a file elsewhere",
         [](const QByteArray& at, const QByteArray& out) { ASSERT_EQ(::symlink(out.constData(), at.constData()), 0); }},
        {"a second name of a file elsewhere",
         [](const QByteArray& at, const QByteArray& out) { ASSERT_EQ(::link(out.constData(), at.constData()), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state.constData());
        ASSERT_TRUE(WriteFile(outside, "the stranger's own text"));
        {
            CJournalFolder folder;
            folder.Open(state, true);
        }
        c.make(JournalPath(), outside);
        CUndoJournal j;
        EXPECT_THROW(j.Open(state, fd, data), CJournalException);
        EXPECT_FALSE(j.IsOpen());
        EXPECT_EQ(ReadFile(outside), QByteArray("the stranger's own text"));
        EXPECT_TRUE(Exists(JournalPath()));
    }
}

// An open alone can act on a device (a tape rewinds, a modem hangs up) or wait on a FIFO: what
// stands under a journal's name is looked at before anything opens it, at the open of the file's
// journal and at the sweep, and only a regular file is opened. The system's own notice of every
// open of the node tells whether it was.
TEST_F(JournalTest, NothingUnderAJournalsNameIsOpenedBeforeItsKindIsKnown)
{
    struct Case {
        const char* what;
        mode_t kind;
    };
    const Case cases[] = {{"a FIFO", S_IFIFO}, {"a character device (the null device's number)", S_IFCHR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state.constData());
        {
            CJournalFolder folder;
            folder.Open(state, true);
        }
        if (::mknod(JournalPath().constData(), c.kind | 0600, c.kind == S_IFCHR ? makedev(1, 3) : 0) != 0) {
            ASSERT_EQ(c.kind, S_IFCHR) << "a FIFO can always be made";
            GTEST_SKIP() << "mknod of a character device is not permitted here: " << std::strerror(errno);
        }
        const int notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(notices, 0);
        ASSERT_GE(::inotify_add_watch(notices, JournalPath().constData(), IN_OPEN), 0);

        CUndoJournal j;
        EXPECT_THROW(j.Open(state, fd, data), CJournalException);
        CJournalFolder folder;
        folder.Open(state, false);
        EXPECT_EQ(folder.RemoveOrphans(), 0);
        EXPECT_TRUE(Exists(JournalPath())) << "not ours to remove";

        alignas(inotify_event) char events[4096];
        EXPECT_LT(::read(notices, events, sizeof events), 0) << "the node was opened";
        ::close(notices);
    }
}

TEST_F(JournalTest, KeepsTheNewestTenThousandEdits)
{
    SetJournalSystemCallsForTesting(&kUnsynced);
    const std::size_t cap = CUndoJournal::kCapacity;
    ASSERT_EQ(cap, 10000u);
    // Enough edits for the journal to be compacted once on the way.
    const std::size_t edits = 2 * cap + 7;
    {
        auto j = Open();
        for (std::size_t i = 0; i < edits; ++i)
            Edit(*j, std::int64_t(i), 'd', int(i & 0x7F));
        EXPECT_EQ(j->Chain().UndoCount(), cap);
        EXPECT_LE(j->RecordsInFile(), 2 * cap) << "the journal was never compacted";
    }
    auto j = Open();
    ASSERT_EQ(j->Chain().UndoCount(), cap);
    EXPECT_EQ(j->Chain().NextUndo().offset, std::int64_t(edits - 1));
    CJournalChain chain = j->Chain();
    while (chain.UndoCount() > 1)
        chain.TakeUndo();
    EXPECT_EQ(chain.NextUndo().offset, std::int64_t(edits - cap)) << "the oldest edit kept";
}

TEST_F(JournalTest, CompactionKeepsTheRedoChainAndBoundsTheJournal)
{
    const std::size_t cap = 10;
    std::vector<std::pair<std::int64_t, int>> undos;
    std::size_t redos = 0;
    {
        auto j = Open(cap);
        for (int round = 0; round < 12; ++round) {
            for (int i = 0; i < 6; ++i)
                Edit(*j, round * 10 + i, 'd', 'a' + i);
            for (int i = 0; i < 4; ++i)
                j->RecordUndo();
            j->RecordRedo();
            EXPECT_LE(j->RecordsInFile(), 3 * cap);
        }
        undos = Undos(*j);
        redos = j->Chain().RedoCount();
        ASSERT_EQ(redos, 3u);
    }
    auto j = Open(cap);
    EXPECT_EQ(Undos(*j), undos);
    EXPECT_EQ(j->Chain().RedoCount(), redos);
    EXPECT_EQ(j->Chain().NextRedo().offset, 113);
    EXPECT_FALSE(Exists(JournalPath() + ".new"));
}

TEST_F(JournalTest, LargeEditsAreBoundedByTheByteBudgetInMemoryAndOnDisk)
{
    // Edits of 4 KiB (8 KiB a record's bytes) under a budget of 64 KiB: the chain keeps eight,
    // and the journal is compacted before it holds three times the budget.
    constexpr std::size_t kBudget = 64 << 10;
    const std::vector<unsigned char> before(4096, 'd');
    std::vector<unsigned char> after(4096);
    std::uint64_t largest = 0;
    {
        auto j = Open(CUndoJournal::kCapacity, kBudget);
        for (int i = 0; i < 100; ++i) {
            std::fill(after.begin(), after.end(), static_cast<unsigned char>(i));
            j->RecordEdit(i, before, after);
            struct stat st {};
            ASSERT_EQ(::stat(JournalPath().constData(), &st), 0);
            largest = std::max<std::uint64_t>(largest, std::uint64_t(st.st_size));
            ASSERT_LE(j->Chain().Bytes(), kBudget);
        }
        EXPECT_EQ(j->Chain().UndoCount(), 8u);
    }
    // Records of three budgets at most, and the room made after them, as much again; without
    // the bound the hundred edits hold 800 KiB.
    EXPECT_LE(largest, 2 * (3 * kBudget + 8192 + 200) + CUndoJournal::kRoom);
    // Read back, the same eight, newest first.
    auto j = Open(CUndoJournal::kCapacity, kBudget);
    ASSERT_EQ(j->Chain().UndoCount(), 8u);
    EXPECT_EQ(j->Chain().NextUndo().offset, 99);
    EXPECT_EQ(j->Chain().NextUndo().after, std::vector<unsigned char>(4096, 99));
}

TEST_F(JournalTest, AShortWriteGoesOnWhereItStopped)
{
    // Pieces of the record (its head, the path, the bytes before and after, its tail, the room
    // after it) cut three times in a row at sizes that end inside each of them and across their
    // borders.
    SetJournalSystemCallsForTesting(&kFaulty);
    std::vector<unsigned char> before(300), after(300);
    for (std::size_t i = 0; i < before.size(); ++i) {
        before[i] = static_cast<unsigned char>(i * 7);
        after[i] = static_cast<unsigned char>(i * 13 + 1);
    }
    std::int64_t at = 0;
    for (const std::size_t cut : {1, 5, 71, 72, 73, 100, 220, 600}) {
        SCOPED_TRACE(cut);
        g_faults.shortWrite = cut;
        g_faults.shortWrites = 3;
        auto j = Open();
        j->RecordEdit(at, before, after);
        j.reset();
        g_faults.shortWrites = 0;
        j = Open();
        ASSERT_TRUE(j->Chain().CanUndo());
        EXPECT_EQ(j->Chain().NextUndo().offset, at);
        EXPECT_EQ(j->Chain().NextUndo().before, before);
        EXPECT_EQ(j->Chain().NextUndo().after, after);
        at += 1000;
    }
}

TEST_F(JournalTest, AFailedAppendLeavesTheChainAndNoTraceOnDisk)
{
    SetJournalSystemCallsForTesting(&kFaulty);
    struct Case {
        const char* what;
        Faults faults;
    };
    const Case cases[] = {
        {"no room on the device", {ENOSPC, false, 0}},
        {"half the record written, then a failing device", {0, true, 0}},
        {"the sync fails", {0, false, EIO}},
    };
    // Each case on both ways to a durable append: RWF_DSYNC, and a file system that refuses it.
    for (const int refusal : {0, EOPNOTSUPP}) {
        SCOPED_TRACE(refusal ? "RWF_DSYNC refused" : "RWF_DSYNC");
        std::filesystem::remove_all(state.constData());
        auto j = Open();
        g_faults.dsyncRefusal = refusal;
        Edit(*j, 1, 'd', 'a');
        int next = 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            g_faults = c.faults;
            g_faults.dsyncRefusal = refusal;
            EXPECT_THROW(Edit(*j, 1000, 'd', 'x'), CJournalException);
            EXPECT_THROW(j->RecordUndo(), CJournalException);
            g_faults = {};
            g_faults.dsyncRefusal = refusal;
            EXPECT_EQ(j->Chain().UndoCount(), std::size_t(next - 1));
            EXPECT_EQ(j->Chain().NextUndo().offset, next - 1);
            Edit(*j, next, 'd', 'b');
            ++next;
        }
        j.reset();
        j = Open();
        EXPECT_EQ(Undos(*j), (std::vector<std::pair<std::int64_t, int>>{{4, 'd'}, {3, 'd'}, {2, 'd'}, {1, 'd'}}));
        EXPECT_EQ(j->RecordsInFile(), 4u);
    }
}

// A record whose append was reported failed must not come back in the next run as a step the
// question said could not be undone, even where no append came after it to cut it off.
TEST_F(JournalTest, AFailedAppendIsGoneForTheNextRunToo)
{
    SetJournalSystemCallsForTesting(&kFaulty);
    for (const int refusal : {0, EOPNOTSUPP}) {
        SCOPED_TRACE(refusal ? "RWF_DSYNC refused" : "RWF_DSYNC");
        std::filesystem::remove_all(state.constData());
        auto j = Open();
        g_faults.dsyncRefusal = refusal;
        Edit(*j, 1, 'd', 'a');
        // The whole record is in the file; only its sync fails.
        g_faults.fdatasyncErrno = EIO;
        EXPECT_THROW(Edit(*j, 2, 'd', 'b'), CJournalException);
        g_faults = {};
        j.reset();
        j = Open();
        EXPECT_EQ(Undos(*j), (std::vector<std::pair<std::int64_t, int>>{{1, 'd'}}));
    }
}

// A disk with less free than the room an append makes still takes the record: every edit must
// not ask the question while its record fits. Once nothing fits, the append fails and leaves
// nothing behind.
TEST_F(JournalTest, AFullDiskTakesTheRecordWithoutItsRoom)
{
    SetJournalSystemCallsForTesting(&kFaulty);
    const std::size_t fits = 5;
    g_faults.diskEnd = off_t(fits * RecordSize() + RecordSize() / 2);
    auto j = Open();
    for (std::size_t i = 0; i < fits; ++i)
        ASSERT_NO_THROW(Edit(*j, std::int64_t(i), 'd', 'e')) << i;
    EXPECT_THROW(Edit(*j, 99, 'd', 'e'), CJournalException);
    EXPECT_EQ(j->Chain().UndoCount(), fits);
    g_faults = {};
    j.reset();
    j = Open();
    EXPECT_EQ(j->Chain().UndoCount(), fits);
    EXPECT_EQ(j->Chain().NextUndo().offset, std::int64_t(fits - 1));
    // With room again, the journal goes on as before.
    Edit(*j, 50, 'd', 'f');
    EXPECT_EQ(j->Chain().UndoCount(), fits + 1);
}

TEST_F(JournalTest, JournalsOfFilesThatAreGoneAreRemovedAndNothingElse)
{
    // Journals for files in every state, each made by editing the file once.
    auto journalFor = [&](const QByteArray& path) {
        const int file = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(file, 0);
        CUndoJournal j;
        j.Open(state, file, path);
        Edit(j, 0, 'f', 'g');
        const QByteArray journal = j.JournalPath();
        j.Close();
        ::close(file);
        return journal;
    };
    const QByteArray kept = dir.File("kept.bin");
    const QByteArray deleted = dir.File("deleted.bin");
    const QByteArray replaced = dir.File("replaced.bin");
    const QByteArray moved = dir.File("moved.bin");
    const QByteArray renamed = dir.File("renamed.bin");
    const QByteArray inUse = dir.File("in-use.bin");
    ASSERT_EQ(::mkdir(dir.File("gone").constData(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("other").constData(), 0700), 0);
    const QByteArray folderGone = dir.File("gone/file.bin");
    for (const QByteArray& p : {kept, deleted, replaced, moved, renamed, inUse, folderGone})
        ASSERT_TRUE(WriteFile(p, "ffff"));
    const QByteArray keptJournal = journalFor(kept);
    const QByteArray deletedJournal = journalFor(deleted);
    const QByteArray replacedJournal = journalFor(replaced);
    const QByteArray movedJournal = journalFor(moved);
    const QByteArray renamedJournal = journalFor(renamed);
    const QByteArray inUseJournal = journalFor(inUse);
    const QByteArray folderGoneJournal = journalFor(folderGone);

    ASSERT_EQ(::unlink(deleted.constData()), 0);
    // A new file under the old name, as an editor that saves by rename leaves it.
    ASSERT_TRUE(WriteFile(replaced + ".tmp", "ffff"));
    ASSERT_EQ(::rename((replaced + ".tmp").constData(), replaced.constData()), 0);
    ASSERT_EQ(::rename(moved.constData(), dir.File("other/moved.bin").constData()), 0);
    // Renamed in its own folder: still there, under another name.
    ASSERT_EQ(::rename(renamed.constData(), dir.File("new name.bin").constData()), 0);
    // Its folder is gone, as a folder is when its file system is not mounted: nothing says the
    // file is.
    ASSERT_EQ(::rename(dir.File("gone").constData(), dir.File("other/gone").constData()), 0);
    // Another instance has this one open: its file is deleted, but it may still be undone there.
    const int inUseFile = ::open(inUse.constData(), O_RDWR | O_CLOEXEC);
    CUndoJournal open;
    open.Open(state, inUseFile, inUse);
    ASSERT_EQ(::unlink(inUse.constData()), 0);

    const QByteArray stranger = state + "/notes.txt";
    ASSERT_TRUE(WriteFile(stranger, "mine"));
    const QByteArray leftOver = keptJournal + ".new";
    ASSERT_TRUE(WriteFile(leftOver, "half a compaction"));
    const QByteArray empty = state + '/' + CJournalFolder::JournalName({1, 2, 0, 0});
    ASSERT_TRUE(WriteFile(empty, QByteArray(100, '\0')));

    CJournalFolder folder;
    folder.Open(state, false);
    EXPECT_EQ(folder.RemoveOrphans(), 5);
    EXPECT_TRUE(Exists(keptJournal));
    EXPECT_TRUE(Exists(inUseJournal));
    EXPECT_TRUE(Exists(renamedJournal));
    EXPECT_TRUE(Exists(folderGoneJournal));
    EXPECT_TRUE(Exists(stranger));
    EXPECT_EQ(ReadFile(stranger), QByteArray("mine"));
    EXPECT_FALSE(Exists(deletedJournal));
    EXPECT_FALSE(Exists(replacedJournal));
    EXPECT_FALSE(Exists(movedJournal));
    EXPECT_FALSE(Exists(leftOver));
    EXPECT_FALSE(Exists(empty));
    open.Close();
    ::close(inUseFile);
}

TEST_F(JournalTest, TheNewestRecordIsFoundFromTheEndEvenPastDamage)
{
    {
        auto j = Open();
        for (int i = 0; i < 5; ++i)
            Edit(*j, i, 'd', 'a');
    }
    const int journal = ::open(JournalPath().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(journal, 0);
    std::optional<JournalRecord> newest = CJournalReader::ReadNewest(journal, JournalPath());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->offset, 4);
    EXPECT_EQ(newest->path, data);
    ::close(journal);
    // The last record cut short: the one before it is the newest that holds.
    ASSERT_EQ(::truncate(JournalPath().constData(), off_t(4 * RecordSize() + 10)), 0);
    const int cut = ::open(JournalPath().constData(), O_RDONLY | O_CLOEXEC);
    newest = CJournalReader::ReadNewest(cut, JournalPath());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->offset, 3);
    ::close(cut);
}

// The room at a journal's end grows with it, to megabytes. The newest record is still found
// from the end, and the start is not read: here the first record is damaged, so a reading from
// the start would find none.
TEST_F(JournalTest, TheNewestRecordIsFoundBehindARoomOfAnySize)
{
    {
        auto j = Open();
        for (int i = 0; i < 5; ++i)
            Edit(*j, i, 'd', 'a');
    }
    const std::size_t records = 5 * RecordSize();
    for (const std::size_t room : {std::size_t(0), std::size_t(300) << 10, std::size_t(9) << 20, (std::size_t(512) << 10) - 5}) {
        SCOPED_TRACE(room);
        ASSERT_EQ(::truncate(JournalPath().constData(), off_t(records + room)), 0);
        const int fd = ::open(JournalPath().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        unsigned char first = 0;
        ASSERT_EQ(::pread(fd, &first, 1, 20), 1);
        first ^= 0x10;
        ASSERT_EQ(::pwrite(fd, &first, 1, 20), 1);
        const std::optional<JournalRecord> newest = CJournalReader::ReadNewest(fd, JournalPath());
        first ^= 0x10;
        ASSERT_EQ(::pwrite(fd, &first, 1, 20), 1);
        ::close(fd);
        ASSERT_TRUE(newest.has_value());
        EXPECT_EQ(newest->offset, 4);
        EXPECT_EQ(newest->path, data);
    }
}

// The bytes this process has read so far, by any read call.
std::uint64_t BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toULongLong();
    }
    return 0;
}

// A journal made sparse, with holes of hundreds of megabytes or terabytes, is opened and swept
// without reading its holes: only its data is read, and nothing past the most a journal holds.
// The records before the hole stand; what lies past the limit is cut at the next append.
TEST_F(JournalTest, ASparseJournalIsReadWithoutItsHoles)
{
    if (!QFile::exists(QStringLiteral("/proc/self/io")))
        GTEST_SKIP() << "/proc/self/io is missing: the bytes read cannot be counted";
    struct Case {
        const char* what;
        std::uint64_t size;
        bool byteAtEnd;  // a byte that is not zero at the very end
    };
    const std::uint64_t limit = JournalSizeLimit(CJournalChain::kDefaultByteBudget);
    const Case cases[] = {
        {"a hole of 500 MiB, below the limit", std::uint64_t(500) << 20, false},
        {"a hole below the limit, then a stray byte", std::uint64_t(500) << 20, true},
        {"a hole of 2 TiB past the limit", std::uint64_t(2) << 40, true},
    };
    ASSERT_LT(cases[0].size, limit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(state.constData());
        {
            auto j = Open();
            for (int i = 0; i < 3; ++i)
                Edit(*j, i, 'd', 'a');
        }
        if (::truncate(JournalPath().constData(), off_t(c.size)) != 0)
            GTEST_SKIP() << "this file system takes no file of " << c.size << " bytes";
        if (c.byteAtEnd) {
            const int out = ::open(JournalPath().constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(out, 0);
            ASSERT_EQ(::pwrite(out, "x", 1, off_t(c.size - 1)), 1);
            ::close(out);
        }
        const std::uint64_t readBefore = BytesReadSoFar();
        auto j = Open();
        EXPECT_EQ(j->Chain().UndoCount(), 3u);
        const int fd = ::open(JournalPath().constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::optional<JournalRecord> newest = CJournalReader::ReadNewest(fd, JournalPath());
        ::close(fd);
        ASSERT_TRUE(newest.has_value());
        EXPECT_EQ(newest->offset, 2);
        EXPECT_LT(BytesReadSoFar() - readBefore, std::uint64_t(16) << 20) << "the holes were read";

        // Whatever follows the records goes with the next append; the records stay.
        Edit(*j, 3, 'd', 'a');
        struct stat st {};
        ASSERT_EQ(::stat(JournalPath().constData(), &st), 0);
        EXPECT_LT(std::uint64_t(st.st_size), c.byteAtEnd ? std::uint64_t(16) << 20 : c.size + 1);
        j.reset();
        j = Open();
        EXPECT_EQ(j->Chain().UndoCount(), 4u);
    }
}

bool g_stop = false;
bool StopWhenTold()
{
    return g_stop;
}

// A signal to end stops the reading of journals: the open of one, and the sweep, which removes
// nothing then.
TEST_F(JournalTest, ASignalToEndStopsTheReadingOfJournals)
{
    {
        auto j = Open();
        Edit(*j, 1, 'd', 'a');
    }
    ASSERT_EQ(::unlink(data.constData()), 0);  // its journal would be swept
    SetJournalStopCheck(StopWhenTold);
    std::shared_ptr<void> restore(nullptr, [](void*) {
        SetJournalStopCheck(nullptr);
        g_stop = false;
    });
    g_stop = true;
    try {
        Open();
        ADD_FAILURE() << "read to the end";
    } catch (const CJournalException& e) {
        EXPECT_EQ(e.m_lOsError, EINTR);
    }
    CJournalFolder folder;
    folder.Open(state, false);
    EXPECT_EQ(folder.RemoveOrphans(), 0);
    EXPECT_TRUE(Exists(JournalPath()));
    g_stop = false;
    EXPECT_EQ(folder.RemoveOrphans(), 1);
}

TEST(JournalFolderTest, FollowsTheXdgRulesForItsPlace)
{
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    struct Case {
        const char* state;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/s/state", "/h", "/s/state/tolvane"},
        {nullptr, "/h", "/h/.local/state/tolvane"},
        {"relative/state", "/h", "/h/.local/state/tolvane"},  // not absolute: ignored
        {"", "/h", "/h/.local/state/tolvane"},
    };
    for (const Case& c : cases) {
        if (c.state)
            qputenv("XDG_STATE_HOME", c.state);
        else
            qunsetenv("XDG_STATE_HOME");
        qputenv("HOME", c.home);
        EXPECT_EQ(CJournalFolder::DefaultPath(), QByteArray(c.expected)) << (c.state ? c.state : "(unset)");
    }
    qputenv("XDG_STATE_HOME", savedState);
    qputenv("HOME", savedHome);
}

TEST(JournalFolderTest, ParsesOnlyTheNamesItGives)
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    const FileIdentity id{0xFD00, 0xABCDEF0123ull, 5, 6};
    ASSERT_TRUE(CJournalFolder::ParseJournalName(CJournalFolder::JournalName(id), device, inode));
    EXPECT_EQ(device, id.device);
    EXPECT_EQ(inode, id.inode);
    for (const char* name : {"notes.txt", "000000000000fd00-000000abcdef0123.journal.new",
                             "000000000000FD00-000000abcdef0123.journal", "000000000000fd00_000000abcdef0123.journal",
                             "00000000000fd00-000000abcdef0123.journal", "+00000000000fd00-000000abcdef0123.journal"})
        EXPECT_FALSE(CJournalFolder::ParseJournalName(name, device, inode)) << name;
}
