// The document's one write path and its undo and redo on real files: the order in which the
// journal and the file reach the disk, what a later run finds, the question when the journal
// cannot be written, and the three cases of an undo or redo.

#include "tests/unit/FileBytes.h"
#include "tests/unit/JournalOnDisk.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalSystemCalls.h"

#include "platform/TestHooks.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = CTolvaneDoc::StepResult::Outcome;

// Every write and sync of the file and of its journal, in the order they were made.
struct Call {
    char what;  // 'W' a write, 'S' a sync, 'D' a write that is durable when it returns (RWF_DSYNC)
    bool journal;
    int fd;
    bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
int g_journalPwriteErrno = 0;
// Where set, both the file's and the journal's pwritev2 refuse RWF_DSYNC with this.
int g_dsyncRefusal = 0;
// Called at the file's write, before it is made: what the journal holds on disk then.
std::function<void()> g_atFileWrite;

ssize_t FilePwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (g_atFileWrite)
        g_atFileWrite();
    g_calls.push_back({'W', false, fd});
    return ::pwrite(fd, buf, count, offset);
}
int FileSync(int fd)
{
    g_calls.push_back({'S', false, fd});
    return ::fdatasync(fd);
}
ssize_t FilePwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    if (g_dsyncRefusal && (flags & RWF_DSYNC)) {
        errno = g_dsyncRefusal;
        return -1;
    }
    if (g_atFileWrite)
        g_atFileWrite();
    g_calls.push_back({flags & RWF_DSYNC ? 'D' : 'W', false, fd});
    return ::pwritev2(fd, iov, iovcnt, offset, flags);
}
ssize_t JournalPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (g_journalPwriteErrno) {
        errno = g_journalPwriteErrno;
        return -1;
    }
    g_calls.push_back({'W', true, fd});
    return ::pwrite(fd, buf, count, offset);
}
int JournalSync(int fd)
{
    g_calls.push_back({'S', true, fd});
    return ::fdatasync(fd);
}
ssize_t JournalPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    if (g_dsyncRefusal && (flags & RWF_DSYNC)) {
        errno = g_dsyncRefusal;
        return -1;
    }
    if (g_journalPwriteErrno) {
        errno = g_journalPwriteErrno;
        return -1;
    }
    g_calls.push_back({flags & RWF_DSYNC ? 'D' : 'W', true, fd});
    return ::pwritev2(fd, iov, iovcnt, offset, flags);
}
const FileSystemCalls kFileCalls = {::pread, FilePwrite, FileSync, FilePwritev2};
const JournalSystemCalls kJournalCalls = {JournalPwrite, JournalSync, ::ftruncate, JournalPwritev2};

QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 5) & 0xFF);
    return bytes;
}

class DocumentWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_journalPwriteErrno = 0;
        g_dsyncRefusal = 0;
        g_atFileWrite = nullptr;
        savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", dir.File("state"));
        path = dir.File("data.bin");
        original = Pattern(1000);
        ASSERT_TRUE(WriteFile(path, original));
        AfxSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
        AfxSetMessageBoxAnswerHook([this](const MessageBoxRecord&) { return answerYes; });
        Restart();
    }
    void TearDown() override
    {
        doc.reset();
        AfxSetFileSystemCalls(nullptr);
        SetJournalSystemCallsForTesting(nullptr);
        AfxSetMessageBoxAnswerHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        qputenv("XDG_STATE_HOME", savedState);
    }

    // A new document over the same file and journal folder, as the next run of the program.
    void Restart()
    {
        doc.reset();
        doc = std::make_unique<CTolvaneDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
    }

    // The records the journal holds on disk now, read by a reader of its own.
    std::vector<JournalRecord> RecordsOnDisk() const
    {
        return JournalRecordsOnDisk(*doc);
    }

    CTempDir dir;
    QByteArray savedState;
    QByteArray path;
    QByteArray original;
    std::unique_ptr<CTolvaneDoc> doc;
    std::vector<MessageBoxRecord> boxes;
    bool answerYes = false;
};

}  // namespace

TEST_F(DocumentWriteTest, TheJournalReachesTheDiskBeforeTheFileIsWritten)
{
    AfxSetFileSystemCalls(&kFileCalls);
    SetJournalSystemCallsForTesting(&kJournalCalls);
    struct Case {
        const char* what;
        int refusal;
    };
    const Case cases[] = {
        {"each write durable by itself", 0},
        {"RWF_DSYNC refused: each write synced after it", EOPNOTSUPP},
    };
    int at = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        g_calls.clear();
        g_dsyncRefusal = c.refusal;
        std::vector<JournalRecord> atFileWrite;
        g_atFileWrite = [&] { atFileWrite = RecordsOnDisk(); };

        const unsigned char value[2] = {0xAA, 0xBB};
        const QByteArray expected = ReadFile(path).replace(at, 2, "\xAA\xBB");
        ASSERT_TRUE(doc->WriteBytes(at, value, 2));
        g_atFileWrite = nullptr;

        const int file = doc->GetFileHandle();
        ASSERT_FALSE(g_calls.empty());
        const int journal = g_calls[0].fd;
        EXPECT_NE(journal, file);
        const std::vector<Call> order =
            c.refusal ? std::vector<Call>{{'W', true, journal}, {'S', true, journal}, {'W', false, file},
                                          {'S', false, file}}
                      : std::vector<Call>{{'D', true, journal}, {'D', false, file}};
        EXPECT_EQ(g_calls, order);
        // When the file's write began, the record was there, with the bytes it replaces.
        ASSERT_FALSE(atFileWrite.empty());
        const JournalRecord& last = atFileWrite.back();
        EXPECT_EQ(last.kind, JournalRecord::Kind::Edit);
        EXPECT_EQ(last.offset, at);
        EXPECT_EQ(last.path, path);
        EXPECT_EQ(last.before, Bytes(original.mid(at, 2)));
        EXPECT_EQ(last.after, (std::vector<unsigned char>{0xAA, 0xBB}));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(ReadFile(path), expected);
        at += 100;
    }
}

TEST_F(DocumentWriteTest, ANewRunUndoesAndRedoesTheEditsOfTheLastNewestFirst)
{
    doc->WriteByte(10, 0x01);
    const unsigned char run[3] = {7, 8, 9};
    doc->WriteBytes(500, run, 3);
    doc->WriteByte(10, 0x02);
    QByteArray edited = ReadFile(path);
    Restart();

    ASSERT_TRUE(doc->CanUndo());
    EXPECT_FALSE(doc->CanRedo());
    struct Step {
        bool undo;
        FileOffset offset;
        QByteArray bytesAfter;  // the bytes at offset once the step is done
    };
    const Step steps[] = {
        {true, 10, QByteArray("\x01", 1)},
        {true, 500, original.mid(500, 3)},
        {false, 500, QByteArray("\x07\x08\x09", 3)},
        {true, 500, original.mid(500, 3)},
        {true, 10, original.mid(10, 1)},
        {false, 10, QByteArray("\x01", 1)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.offset) + (s.undo ? " undo" : " redo"));
        const CTolvaneDoc::StepResult r = s.undo ? doc->Undo() : doc->Redo();
        EXPECT_EQ(r.outcome, Outcome::Written);
        EXPECT_EQ(r.offset, s.offset);
        EXPECT_EQ(r.to, Bytes(s.bytesAfter));
        edited.replace(qsizetype(s.offset), s.bytesAfter.size(), s.bytesAfter);
        EXPECT_EQ(ReadFile(path), edited);
        // Every step is in the journal too: a run after this one goes on from here.
        Restart();
    }
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(doc->CanRedo());
    EXPECT_TRUE(boxes.empty());

    // A new edit ends the redo chain, in this run and the next.
    doc->WriteByte(900, 0x33);
    EXPECT_FALSE(doc->CanRedo());
    Restart();
    EXPECT_FALSE(doc->CanRedo());
    EXPECT_EQ(doc->Undo().offset, 900);
}

TEST_F(DocumentWriteTest, WritesThatGoOnWhereTheLastEndedJoinItsUndoStep)
{
    using S = CTolvaneDoc::UndoStep;
    const unsigned char a[] = {0xA1}, b[] = {0xB1, 0xB2}, c[] = {0xC1};
    ASSERT_TRUE(doc->WriteBytes(100, a, 1, S::New));
    ASSERT_TRUE(doc->WriteBytes(101, b, 2, S::JoinLast));
    ASSERT_TRUE(doc->WriteBytes(103, c, 1, S::JoinLast));
    // Not where the run ended: a step of its own, whatever the caller asked.
    ASSERT_TRUE(doc->WriteBytes(200, c, 1, S::JoinLast));
    ASSERT_TRUE(doc->WriteBytes(201, a, 1, S::New));
    ASSERT_EQ(RecordsOnDisk().size(), 5u) << "one record for every write";
    EXPECT_EQ(RecordsOnDisk()[1].kind, JournalRecord::Kind::Extend);

    EXPECT_EQ(doc->Undo().offset, 201);
    EXPECT_EQ(doc->Undo().offset, 200);
    const CTolvaneDoc::StepResult run = doc->Undo();
    EXPECT_EQ(run.outcome, Outcome::Written);
    EXPECT_EQ(run.offset, 100);
    EXPECT_EQ(run.from, (std::vector<unsigned char>{0xA1, 0xB1, 0xB2, 0xC1}));
    EXPECT_EQ(ReadFile(path), original) << "one undo took the whole run back";
    EXPECT_FALSE(doc->CanUndo());

    // After an undo a write at the run's end cannot join what was undone, nor the step before.
    ASSERT_TRUE(doc->Redo().outcome == Outcome::Written);
    ASSERT_TRUE(doc->WriteBytes(104, c, 1, S::JoinLast));
    EXPECT_EQ(doc->Undo().offset, 104);
    // The next run reads the joined step back as one.
    Restart();
    EXPECT_EQ(doc->Undo().from.size(), 4u);
}

TEST_F(DocumentWriteTest, AnUndoOrRedoLooksAtTheBytesBeforeItWrites)
{
    struct Case {
        const char* what;
        bool undo;
        // What another program leaves at offset 40 before the step, if anything.
        const char* outside;
        Outcome outcome;
        const char* onDisk;  // the byte at 40 afterwards
        bool stepLeft;       // the same step can be taken again
    };
    // The edit changes offset 40 from its original byte to 'N'.
    const Case cases[] = {
        {"undo over the edit's byte", true, nullptr, Outcome::Written, nullptr, false},
        {"undo where the old byte is back already", true, "o", Outcome::Already, "o", false},
        {"undo over a byte another program wrote", true, "X", Outcome::Changed, "X", true},
        {"redo over the old byte", false, nullptr, Outcome::Written, "N", false},
        {"redo where the edit's byte is there already", false, "N", Outcome::Already, "N", false},
        {"redo over a byte another program wrote", false, "X", Outcome::Changed, "X", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, original));
        std::filesystem::remove_all(dir.File("state").constData());
        Restart();
        QByteArray before = original;
        before[40] = 'o';
        ASSERT_TRUE(WriteFile(path, before));
        doc->WriteByte(40, 'N');
        if (!c.undo) {
            ASSERT_EQ(doc->Undo().outcome, Outcome::Written);
        }
        if (c.outside)
            WriteOutside(path, 40, c.outside);
        const QByteArray disk = ReadFile(path);
        const std::size_t records = RecordsOnDisk().size();

        AfxSetFileSystemCalls(&kFileCalls);
        g_calls.clear();
        const CTolvaneDoc::StepResult r = c.undo ? doc->Undo() : doc->Redo();
        AfxSetFileSystemCalls(nullptr);

        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.offset, 40);
        EXPECT_EQ(r.found, Bytes(disk.mid(40, 1)));
        const char expected = c.onDisk ? c.onDisk[0] : 'o';
        EXPECT_EQ(ReadFile(path)[40], expected);
        // Only a step over its own bytes writes the file, and everything else stays.
        const bool wrote = std::any_of(g_calls.begin(), g_calls.end(), [](const Call& k) { return k.what != 'S'; });
        EXPECT_EQ(wrote, c.outcome == Outcome::Written);
        QByteArray rest = ReadFile(path);
        rest[40] = disk[40];
        EXPECT_EQ(rest, disk);
        // A refused step leaves its record; the others add one.
        EXPECT_EQ(RecordsOnDisk().size(), records + (c.stepLeft ? 0 : 1));
        EXPECT_EQ(c.undo ? doc->CanUndo() : doc->CanRedo(), c.stepLeft);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(DocumentWriteTest, AnUndoRefusedOverAnotherProgramsByteWorksOnceTheByteIsBack)
{
    doc->WriteByte(7, 0x70);
    WriteOutside(path, 7, "\x71");
    EXPECT_EQ(doc->Undo().outcome, Outcome::Changed);
    WriteOutside(path, 7, "\x70");
    EXPECT_EQ(doc->Undo().outcome, Outcome::Written);
    EXPECT_EQ(ReadFile(path), original);
}

TEST_F(DocumentWriteTest, AChangeTheJournalCannotTakeIsWrittenOnlyIfTheUserSaysSo)
{
    struct Case {
        const char* what;
        bool folderUnusable;  // else: the append fails
        bool yes;
    };
    const Case cases[] = {
        {"no journal folder, answered No", true, false},
        {"no journal folder, answered Yes", true, true},
        {"a full disk under the journal, answered No", false, false},
        {"a full disk under the journal, answered Yes", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, original));
        std::filesystem::remove_all(dir.File("state").constData());
        // A file where the folder should be: the folder can be neither found nor made.
        if (c.folderUnusable) {
            ASSERT_TRUE(WriteFile(dir.File("state"), "not a folder"));
        }
        Restart();
        if (c.folderUnusable) {
            EXPECT_EQ(doc->GetUndoKeeping(), CTolvaneDoc::UndoKeeping::Unavailable);
            EXPECT_EQ(doc->GetOpenNote(), QStringLiteral("Журнал отмен недоступен: изменения нельзя будет отменить"));
        }
        // One edit undone, so that there is a redo chain for the forced write to end.
        if (!c.folderUnusable) {
            doc->WriteByte(1, 0x11);
            ASSERT_EQ(doc->Undo().outcome, Outcome::Written);
            ASSERT_TRUE(doc->CanRedo());
            g_journalPwriteErrno = ENOSPC;
            SetJournalSystemCallsForTesting(&kJournalCalls);
        }
        boxes.clear();
        answerYes = c.yes;
        const bool written = doc->WriteByte(20, 0x99);
        SetJournalSystemCallsForTesting(nullptr);
        g_journalPwriteErrno = 0;

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Это изменение нельзя будет отменить. Записать?"));
        EXPECT_TRUE(boxes[0].question);
        EXPECT_FALSE(boxes[0].defaultYes) << "the default is No";
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
        EXPECT_EQ(written, c.yes);
        QByteArray expected = original;
        if (c.yes)
            expected[20] = char(0x99);
        EXPECT_EQ(ReadFile(path), expected);
        if (!c.folderUnusable) {
            EXPECT_EQ(doc->CanRedo(), !c.yes);
            Restart();
            ASSERT_EQ(RecordsOnDisk().size(), 2u) << "the edit and its undo only";
        }
        if (c.folderUnusable)
            ::unlink(dir.File("state").constData());
    }
}

TEST_F(DocumentWriteTest, ARefusedChangeLeavesNoRecord)
{
    doc->WriteByte(0, 0x01);
    ASSERT_EQ(RecordsOnDisk().size(), 1u);
    ASSERT_EQ(::truncate(path.constData(), 600), 0);
    EXPECT_THROW(doc->WriteByte(600, 0x02), CFileException);
    const unsigned char run[4] = {1, 2, 3, 4};
    EXPECT_THROW(doc->WriteBytes(598, run, 4), CFileException) << "a run that reaches past the end";
    EXPECT_THROW(doc->WriteByte(-1, 0x02), CFileException);
    ASSERT_EQ(::rename(path.constData(), (path + ".moved").constData()), 0);
    EXPECT_THROW(doc->WriteByte(5, 0x02), CFileException);
    EXPECT_THROW(doc->Undo(), CFileException) << "an undo is refused as a change is";
    EXPECT_EQ(RecordsOnDisk().size(), 1u);
    EXPECT_TRUE(doc->CanUndo());
    QByteArray expected = original.left(600);
    expected[0] = 0x01;
    EXPECT_EQ(ReadFile(path + ".moved"), expected);
}

TEST_F(DocumentWriteTest, AnUndoTheJournalCannotTakeAsksFirstToo)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "answered Yes" : "answered No");
        ASSERT_TRUE(WriteFile(path, original));
        std::filesystem::remove_all(dir.File("state").constData());
        Restart();
        doc->WriteByte(60, 0x66);
        boxes.clear();
        answerYes = yes;
        g_journalPwriteErrno = ENOSPC;
        SetJournalSystemCallsForTesting(&kJournalCalls);
        const CTolvaneDoc::StepResult r = doc->Undo();
        SetJournalSystemCallsForTesting(nullptr);
        g_journalPwriteErrno = 0;

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Это изменение нельзя будет отменить. Записать?"));
        EXPECT_EQ(r.outcome, yes ? Outcome::Written : Outcome::Declined);
        EXPECT_EQ(ReadFile(path)[60], yes ? original[60] : char(0x66));
        EXPECT_EQ(doc->CanUndo(), !yes);
        EXPECT_EQ(doc->CanRedo(), yes);
    }
}

// A journal folder that may not be written (a read-only file system here) still gives the
// history it holds: it can be undone, and each step asks first, as a change whose record cannot
// be written does.
TEST_F(DocumentWriteTest, AReadOnlyJournalFolderGivesItsHistoryAndEachStepAsksFirst)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only mount needs root; this test runs as uid " << ::geteuid();
    EXPECT_EQ(doc->GetUndoKeeping(), CTolvaneDoc::UndoKeeping::Kept);
    EXPECT_EQ(doc->GetOpenNote(), QString());
    doc->WriteByte(10, 0x01);
    doc->WriteByte(20, 0x02);
    const QByteArray journal = doc->GetJournal().JournalPath();
    const QByteArray history = ReadFile(journal);
    doc.reset();
    const QByteArray folder = dir.File("state/tolvane");
    if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount the journal folder: " << std::strerror(errno);
    std::shared_ptr<void> unmount(nullptr, [&](void*) { ::umount2(folder.constData(), MNT_DETACH); });
    ASSERT_EQ(::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
    Restart();

    EXPECT_EQ(doc->GetUndoKeeping(), CTolvaneDoc::UndoKeeping::AskFirst);
    EXPECT_EQ(doc->GetOpenNote(), QStringLiteral("Журнал отмен только для чтения: прежние изменения отменяются, но "
                                                 "каждый шаг спросит, записывать ли его без журнала"));
    ASSERT_TRUE(doc->CanUndo());
    const QByteArray edited = ReadFile(path);
    answerYes = false;
    EXPECT_EQ(doc->Undo().outcome, Outcome::Declined);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Это изменение нельзя будет отменить. Записать?"));
    EXPECT_EQ(ReadFile(path), edited);
    answerYes = true;
    EXPECT_EQ(doc->Undo().offset, 20);
    EXPECT_EQ(doc->Undo().offset, 10);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(doc->CanRedo());
    EXPECT_TRUE(doc->WriteByte(30, 0x03));
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(ReadFile(journal), history) << "the journal is read, never written";
}
