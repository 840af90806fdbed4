// What the document makes of a file that a crash, or another program, left between two states:
// an undo or redo compares byte by byte, and the next open settles the journal's newest record
// against the file before anything is shown (taken off, standing, or finished).

#include "tests/unit/FileBytes.h"
#include "tests/unit/JournalOnDisk.h"
#include "tests/unit/TempDir.h"

#include "document/TolvaneDoc.h"
#include "journal/JournalReader.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/TestHooks.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

using Outcome = CTolvaneDoc::StepResult::Outcome;
using S = CTolvaneDoc::UndoStep;

// A crash: it unwinds to the test, and nothing after that point of the write happens.
struct Crash {
};

// How the file's next write ends: not at all, or with part of its bytes in the file.
enum class CrashAt { None, BeforeFileWrite, InsideFileWrite };
CrashAt g_crashAt = CrashAt::None;

ssize_t CrashingPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    if (g_crashAt == CrashAt::BeforeFileWrite)
        throw Crash{};
    if (g_crashAt == CrashAt::InsideFileWrite) {
        // The kernel took the first part of a long write when the process was killed.
        ::pwrite(fd, iov[0].iov_base, iov[0].iov_len / 3, offset);
        throw Crash{};
    }
    return ::pwritev2(fd, iov, iovcnt, offset, flags);
}
ssize_t CrashingPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    const iovec piece{const_cast<void*>(buf), count};
    return CrashingPwritev2(fd, &piece, 1, offset, 0);
}
const FileSystemCalls kCrashingFile = {::pread, CrashingPwrite, ::fdatasync, CrashingPwritev2};

QByteArray Pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xFF);
    return bytes;
}

class DocumentCrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_crashAt = CrashAt::None;
        savedState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", dir.File("state"));
        path = dir.File("data.bin");
        AfxSetMessageBoxHook([this](const MessageBoxRecord& r) { boxes.push_back(r); });
        AfxSetMessageBoxAnswerHook([](const MessageBoxRecord&) { return false; });
    }
    void TearDown() override
    {
        doc.reset();
        g_crashAt = CrashAt::None;
        AfxSetFileSystemCalls(nullptr);
        AfxSetMessageBoxAnswerHook(nullptr);
        AfxSetMessageBoxHook(nullptr);
        qputenv("XDG_STATE_HOME", savedState);
    }

    // A fresh file and journal folder.
    void Begin(const QByteArray& bytes)
    {
        doc.reset();
        std::filesystem::remove_all(dir.File("state").constData());
        ASSERT_TRUE(WriteFile(path, bytes));
        original = bytes;
        Restart();
    }
    // The next run of the program over the same file and journal folder.
    void Restart()
    {
        doc.reset();
        doc = std::make_unique<CTolvaneDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
    }
    // Runs step with the file's write ending as at says; true when it crashed.
    bool CrashIn(CrashAt at, const std::function<void()>& step)
    {
        AfxSetFileSystemCalls(&kCrashingFile);
        g_crashAt = at;
        bool crashed = false;
        try {
            step();
        } catch (const Crash&) {
            crashed = true;
        }
        g_crashAt = CrashAt::None;
        AfxSetFileSystemCalls(nullptr);
        return crashed;
    }
    std::size_t RecordsOnDisk() const
    {
        return JournalRecordsOnDisk(*doc).size();
    }

    CTempDir dir;
    QByteArray savedState;
    QByteArray path;
    QByteArray original;
    std::unique_ptr<CTolvaneDoc> doc;
    std::vector<MessageBoxRecord> boxes;
};

}  // namespace

// The edit wrote AA BB CC DD over four bytes; then the bytes at its place are set as a crash or
// another program might leave them, and the undo (or, once undone, the redo) looks at each byte.
TEST_F(DocumentCrashTest, AnUndoOrRedoComparesByteByByte)
{
    const QByteArray edit("\xAA\xBB\xCC\xDD", 4);
    struct Case {
        const char* what;
        bool redo;
        QByteArray (*place)(const QByteArray& old, const QByteArray& edit);  // the four bytes before the step
        Outcome outcome;
        int foreignAt;  // of Changed: the first byte that holds neither, from the edit's offset
    };
    const Case cases[] = {
        {"undo: each byte old or new", false,
         [](const QByteArray& o, const QByteArray& e) { return o.left(1) + e.mid(1, 1) + o.mid(2, 1) + e.mid(3, 1); },
         Outcome::Written, 0},
        {"undo: the edit's bytes, first one old", false,
         [](const QByteArray& o, const QByteArray& e) { return o.left(1) + e.mid(1); }, Outcome::Written, 0},
        {"undo: the third byte neither", false,
         [](const QByteArray& o, const QByteArray& e) { return o.left(1) + e.mid(1, 1) + QByteArray(1, '\x00') + e.mid(3, 1); },
         Outcome::Changed, 2},
        {"redo: each byte old or new", true,
         [](const QByteArray& o, const QByteArray& e) { return e.left(2) + o.mid(2); }, Outcome::Written, 0},
        {"redo: the last byte neither", true,
         [](const QByteArray& o, const QByteArray& e) { return e.left(2) + o.mid(2, 1) + QByteArray(1, '\x01'); },
         Outcome::Changed, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(Pattern(256, 7));
        const QByteArray old = original.mid(100, 4);
        ASSERT_TRUE(doc->WriteBytes(100, reinterpret_cast<const unsigned char*>(edit.constData()), 4));
        if (c.redo) {
            ASSERT_EQ(doc->Undo().outcome, Outcome::Written);
        }
        const QByteArray placed = c.place(old, edit);
        WriteOutside(path, 100, placed);
        const QByteArray disk = ReadFile(path);

        const CTolvaneDoc::StepResult r = c.redo ? doc->Redo() : doc->Undo();
        EXPECT_EQ(r.outcome, c.outcome);
        const QByteArray target = c.redo ? edit : old;
        if (c.outcome == Outcome::Written) {
            EXPECT_EQ(r.offset, 100);
            EXPECT_EQ(r.from, Bytes(placed));
            EXPECT_EQ(ReadFile(path), QByteArray(disk).replace(100, 4, target));
            EXPECT_FALSE(c.redo ? doc->CanRedo() : doc->CanUndo());
        } else {
            // Named from the first foreign byte, which the view shows and the message quotes.
            EXPECT_EQ(r.offset, 100 + c.foreignAt);
            EXPECT_EQ(r.found, Bytes(placed.mid(c.foreignAt)));
            EXPECT_EQ(r.from, Bytes((c.redo ? old : edit).mid(c.foreignAt)));
            EXPECT_EQ(ReadFile(path), disk) << "nothing written";
            EXPECT_TRUE(c.redo ? doc->CanRedo() : doc->CanUndo()) << "the step stays";
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DocumentCrashTest, AnUndoIntoAShrunkFileNamesTheFirstByteGone)
{
    Begin(Pattern(64, 3));
    const unsigned char edit[4] = {1, 2, 3, 4};
    ASSERT_TRUE(doc->WriteBytes(10, edit, 4));
    ASSERT_EQ(::truncate(path.constData(), 12), 0);
    const CTolvaneDoc::StepResult r = doc->Undo();
    EXPECT_EQ(r.outcome, Outcome::Changed);
    EXPECT_EQ(r.offset, 12);
    EXPECT_TRUE(r.found.empty()) << "the file ends there";
    EXPECT_EQ(ReadFile(path).size(), 12) << "the file does not grow";
}

// A crash between a step's record and the end of its write. The next run settles the record
// before anything else: where the file never took the write the record is taken off (and the
// chain is as it was before it), where it took part of it the write is finished.
TEST_F(DocumentCrashTest, TheNextOpenSettlesAStepACrashCut)
{
    constexpr int kPaste = 3 << 20;
    const unsigned char a[1] = {0xA1};
    const unsigned char b[2] = {0xB1, 0xB2};
    struct Case {
        const char* what;
        int fileSize;
        std::function<void(CTolvaneDoc&)> before;  // the steps that completed
        CrashAt at;
        std::function<void(CTolvaneDoc&)> cut;     // the step the crash cut
        // The file once the next run has opened it, from the original.
        std::function<QByteArray(const QByteArray&)> settled;
        FileOffset nextUndoAt;    // where the next undo writes, and how many bytes
        std::size_t nextUndoBytes;
        FileOffset nextRedoAt;    // -1: nothing to redo
    };
    const QByteArray paste = Pattern(kPaste, 91);
    auto pasted = [paste](const QByteArray& o) { return QByteArray(o).replace(4096, kPaste, paste); };
    auto pasteIt = [paste](CTolvaneDoc& d) {
        d.WriteBytes(4096, reinterpret_cast<const unsigned char*>(paste.constData()), std::size_t(kPaste));
    };
    auto withA = [](const QByteArray& o) { return QByteArray(o).replace(100, 1, "\xA1"); };
    const Case cases[] = {
        {"inside a multi-megabyte paste's write: finished", kPaste + 8192, nullptr, CrashAt::InsideFileWrite,
         pasteIt, pasted, 4096, std::size_t(kPaste), -1},
        {"before a paste's write: taken off", kPaste + 8192, nullptr, CrashAt::BeforeFileWrite, pasteIt,
         [](const QByteArray& o) { return o; }, 20, 1, -1},
        {"after a typed run's extension record: the extension taken off", 1024,
         [&](CTolvaneDoc& d) { d.WriteBytes(100, a, 1, S::New); }, CrashAt::BeforeFileWrite,
         [&](CTolvaneDoc& d) { d.WriteBytes(101, b, 2, S::JoinLast); }, withA, 100, 1, -1},
        {"after an undo's record: the edit stays done", 1024, [&](CTolvaneDoc& d) { d.WriteBytes(100, a, 1); },
         CrashAt::BeforeFileWrite, [](CTolvaneDoc& d) { d.Undo(); }, withA, 100, 1, -1},
        {"after a redo's record: the edit stays undone", 1024,
         [&](CTolvaneDoc& d) {
             d.WriteBytes(100, a, 1);
             d.Undo();
         },
         CrashAt::BeforeFileWrite, [](CTolvaneDoc& d) { d.Redo(); }, [](const QByteArray& o) { return o; }, 20, 1,
         100},
        {"inside an undo's long write: the undo finished", kPaste + 8192, pasteIt, CrashAt::InsideFileWrite,
         [](CTolvaneDoc& d) { d.Undo(); }, [](const QByteArray& o) { return o; }, 20, 1, 4096},
        {"inside a redo's long write: the redo finished", kPaste + 8192,
         [&](CTolvaneDoc& d) {
             pasteIt(d);
             d.Undo();
         },
         CrashAt::InsideFileWrite, [](CTolvaneDoc& d) { d.Redo(); }, pasted, 4096, std::size_t(kPaste), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(Pattern(c.fileSize, 5));
        const unsigned char earlier = 0x5E;
        ASSERT_TRUE(doc->WriteBytes(20, &earlier, 1));  // a step before, which nothing may touch
        QByteArray expected = QByteArray(original).replace(20, 1, "\x5E");
        if (c.before)
            c.before(*doc);
        const std::size_t records = RecordsOnDisk();
        ASSERT_TRUE(CrashIn(c.at, [&] { c.cut(*doc); }));
        ASSERT_EQ(RecordsOnDisk(), records + 1) << "the crash came after the record";

        Restart();
        expected = c.settled(expected);
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_EQ(doc->CanRedo(), c.nextRedoAt >= 0);
        if (c.nextRedoAt >= 0) {
            const CTolvaneDoc::StepResult redo = doc->Redo();
            EXPECT_EQ(redo.outcome, Outcome::Written);
            EXPECT_EQ(redo.offset, c.nextRedoAt);
            ASSERT_EQ(doc->Undo().outcome, Outcome::Written);
            EXPECT_EQ(ReadFile(path), expected);
        }
        ASSERT_TRUE(doc->CanUndo());
        const CTolvaneDoc::StepResult r = doc->Undo();
        EXPECT_EQ(r.outcome, Outcome::Written);
        EXPECT_EQ(r.offset, c.nextUndoAt);
        EXPECT_EQ(r.to.size(), c.nextUndoBytes);
        // Back to where the file began, the step before the crash last.
        while (doc->CanUndo())
            ASSERT_EQ(doc->Undo().outcome, Outcome::Written);
        EXPECT_EQ(ReadFile(path), original);
        // A run after this one finds the same: the settled journal was made durable.
        Restart();
        EXPECT_FALSE(doc->CanUndo());
    }
    EXPECT_TRUE(boxes.empty());
}

// Bytes that are neither the record's old nor its new ones are another program's: the open
// leaves them and the record alone, and the undo names them.
TEST_F(DocumentCrashTest, TheOpenLeavesAnotherProgramsBytesToTheUndo)
{
    Begin(Pattern(512, 9));
    const unsigned char edit[2] = {0xE1, 0xE2};
    ASSERT_TRUE(doc->WriteBytes(50, edit, 2));
    doc.reset();
    WriteOutside(path, 51, QByteArray("\x00", 1));
    const QByteArray disk = ReadFile(path);
    Restart();
    EXPECT_EQ(ReadFile(path), disk);
    ASSERT_TRUE(doc->CanUndo());
    const CTolvaneDoc::StepResult r = doc->Undo();
    EXPECT_EQ(r.outcome, Outcome::Changed);
    EXPECT_EQ(r.offset, 51);
}
