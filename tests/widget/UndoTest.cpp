// Undo and redo through the real window: the keys and the menu, the bytes on disk, the view moved
// to each step and the message pane, a refusal after another program's change, a new edit ending
// the redo chain, and what a restart finds after a crash at each point of the write.

#include "ViewFixture.h"
#include "DialogProbe.h"
#include "ShellProbe.h"

#include "journal/JournalSystemCalls.h"
#include "res/Resource.h"

#include "platform/TestHooks.h"
#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Where a simulated crash stops the program: it unwinds to the test, and nothing after that
// point of the write happens.
struct Crash {
};

// The points of a durable write: its bytes written, then made durable, in one call (RWF_DSYNC)
// or, where the file system refuses that flag, in two.
enum class CrashPoint { None, JournalWrite, JournalSync, FileWrite, FileSync };
CrashPoint g_crashAt = CrashPoint::None;
// Where set, pwritev2 refuses RWF_DSYNC, and writes go by pwrite and fdatasync.
bool g_refuseDsync = false;

ssize_t CrashingPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (g_crashAt == CrashPoint::FileWrite)
        throw Crash{};
    return ::pwrite(fd, buf, count, offset);
}
int CrashingFileSync(int fd)
{
    if (g_crashAt == CrashPoint::FileSync)
        throw Crash{};
    return ::fdatasync(fd);
}
int CrashingJournalSync(int fd)
{
    if (g_crashAt == CrashPoint::JournalSync)
        throw Crash{};
    return ::fdatasync(fd);
}
// A crash at the write point stops the call before it writes; at the sync point, once its bytes
// are in the file but before they are known to be on the device.
ssize_t CrashingPwritev2(CrashPoint write, CrashPoint sync, int fd, const struct iovec* iov, int iovcnt, off_t offset,
                         int flags)
{
    if (g_refuseDsync && (flags & RWF_DSYNC)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (g_crashAt == write)
        throw Crash{};
    if (g_crashAt == sync) {
        ::pwritev2(fd, iov, iovcnt, offset, flags & ~RWF_DSYNC);
        throw Crash{};
    }
    return ::pwritev2(fd, iov, iovcnt, offset, flags);
}
ssize_t CrashingFilePwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    return CrashingPwritev2(CrashPoint::FileWrite, CrashPoint::FileSync, fd, iov, iovcnt, offset, flags);
}
ssize_t CrashingJournalPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    return CrashingPwritev2(CrashPoint::JournalWrite, CrashPoint::JournalSync, fd, iov, iovcnt, offset, flags);
}
const FileSystemCalls kCrashingFile = {::pread, CrashingPwrite, CrashingFileSync, CrashingFilePwritev2};
const JournalSystemCalls kCrashingJournal = {::pwrite, CrashingJournalSync, ::ftruncate,
                                             CrashingJournalPwritev2};

bool WriteOutside(const QByteArray& path, off_t offset, char byte)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, &byte, 1, offset) == 1;
    ::close(fd);
    return ok;
}

}  // namespace

class UndoTest : public ViewFixture
{
protected:
    void TearDown() override
    {
        AfxSetFileSystemCalls(nullptr);
        SetJournalSystemCallsForTesting(nullptr);
        g_crashAt = CrashPoint::None;
        g_refuseDsync = false;
        ViewFixture::TearDown();
    }

    // A file whose byte 0x1A is 0x41, 'A'.
    static QByteArray Bytes()
    {
        QByteArray b = Counting(1024);
        b[0x1A] = 0x41;
        return b;
    }

    void GoTo(FileOffset offset)
    {
        const int opened = WithDialog([&] { Key(Qt::Key_F5); },
                                      [&](CDialog& d) {
                                          ClickRadio(d, IDC_DEC);
                                          Type(d, IDC_ADDRESS, QString::number(offset));
                                          d.ClickButton(IDOK);
                                      });
        ASSERT_EQ(opened, 1);
        Activate();
    }
    // Changes the byte at offset as the user does: F5 there, Enter, the value in HEX, OK.
    void EditByte(FileOffset offset, const char* hex)
    {
        GoTo(offset);
        const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                      [&](CDialog& d) {
                                          Type(d, IDC_VALUE, QString::fromLatin1(hex));
                                          d.ClickButton(IDOK);
                                      });
        ASSERT_EQ(opened, 1);
        Activate();
    }
    // The program ends and starts again on the same file, with the same journal folder.
    void Restart()
    {
        Stop();
        ASSERT_TRUE(Start());
        SetClientSize(kHexClient);
        ASSERT_TRUE(app->OpenDocumentFile(path));
        Settle();
    }
    // Whether the command's menu item is enabled as the Edit menu drops down.
    bool MenuEnabled(UINT id)
    {
        DropDown(frame(), 1);
        const bool enabled = frame()->GetCommandAction(id)->isEnabled();
        CloseMenus();
        Activate();
        return enabled;
    }
    char DiskByte(FileOffset offset) const { return ReadAt(path, offset, 1).at(0); }
    QString Message() const { return frame()->GetMessageText(); }
};

TEST_F(UndoTest, CtrlZAndCtrlYTakeTheEditBackAndAgainOnDisk)
{
    StartOn(Bytes());
    EXPECT_EQ(Message(), QStringLiteral("Готово")) << "a journal kept as usual needs no note";
    EditByte(0x1A, "7e");
    ASSERT_EQ(DiskByte(0x1A), 0x7E);
    // Elsewhere, in the character pane: the undo comes back to the byte, in that pane.
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Tab);
    ASSERT_EQ(view()->Page().Pane(), 1);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(DiskByte(0x1A), 0x41);
    EXPECT_EQ(Message(), QStringLiteral("Отменено: 0000001A: 7E → 41"));
    EXPECT_EQ(CaretOffset(), 0x1A);
    EXPECT_EQ(view()->Page().Top(), 0x1A) << "as go to address shows it";
    EXPECT_EQ(view()->Page().Pane(), 1);
    EXPECT_EQ(pane(4), QStringLiteral("41"));
    EXPECT_EQ(view()->Page().Data()[0], 0x41) << "the page was read again";

    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(DiskByte(0x1A), 0x7E);
    EXPECT_EQ(Message(), QStringLiteral("Повторено: 0000001A: 41 → 7E"));
    EXPECT_EQ(CaretOffset(), 0x1A);
    EXPECT_EQ(pane(4), QStringLiteral("7E"));

    // Ctrl+Shift+Z does what Ctrl+Y does.
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(DiskByte(0x1A), 0x41);
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(DiskByte(0x1A), 0x7E);
    EXPECT_TRUE(boxes.empty());

    QByteArray expected = Bytes();
    expected[0x1A] = 0x7E;
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(UndoTest, TheMenuItemsUndoAndRedoAndTheirNoteOutlastsTheMenu)
{
    StartOn(Bytes());
    EditByte(0x1A, "7e");
    EditByte(0x30, "00");
    for (const UINT id : {ID_EDIT_UNDO, ID_EDIT_UNDO, ID_EDIT_REDO}) {
        QMenu* edit = DropDown(frame(), 1);
        QAction* item = frame()->GetCommandAction(id);
        ASSERT_TRUE(item->isEnabled()) << id;
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(item).center());
        CloseMenus();
        Activate();
        Settle();
    }
    EXPECT_EQ(DiskByte(0x1A), 0x7E);
    EXPECT_EQ(DiskByte(0x30), 0x30);
    // The menu has closed, and the note of the last step is still there.
    EXPECT_EQ(Message(), QStringLiteral("Повторено: 0000001A: 41 → 7E"));
}

TEST_F(UndoTest, TheCommandsAreGreyWhereThereIsNoStepToTake)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO)) << "no file";
    EXPECT_FALSE(MenuEnabled(ID_EDIT_REDO)) << "no file";
    Stop();

    StartOn(Bytes());
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO)) << "nothing edited";
    EXPECT_FALSE(MenuEnabled(ID_EDIT_REDO));
    EditByte(5, "ff");
    EXPECT_TRUE(MenuEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(MenuEnabled(ID_EDIT_REDO));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO)) << "the one edit undone";
    EXPECT_TRUE(MenuEnabled(ID_EDIT_REDO));

    // A key of a grey command does nothing.
    const QByteArray disk = ReadAll(path);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), disk);

    // The file's name now leads elsewhere: nothing may be written into it, undo neither.
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(MenuEnabled(ID_EDIT_UNDO));
    const QByteArray aside = path + ".aside";
    ASSERT_EQ(::rename(path.constData(), aside.constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc()->GetPathState() != CFileWatcher::PathState::Same; }, 5000));
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO)) << "moved away";
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAt(aside, 5, 1), QByteArray("\xFF", 1));
    ASSERT_EQ(::rename(aside.constData(), path.constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc()->GetPathState() == CFileWatcher::PathState::Same; }, 5000));
    EXPECT_TRUE(MenuEnabled(ID_EDIT_UNDO));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(UndoTest, AnUndoOverAnotherProgramsChangeWritesNothingUntilTheBytesAreBack)
{
    StartOn(Bytes());
    EditByte(0x1A, "7e");
    ASSERT_TRUE(WriteOutside(path, 0x1A, 0x55));
    const QByteArray changed = ReadAll(path);
    Key(Qt::Key_Home, Qt::ControlModifier);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), changed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Отменить нельзя: в файле по адресу 0000001A теперь 55, а изменение "
                                            "записало 7E. Файл изменила другая программа; ничего не записано."));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
    // The view shows the bytes the message speaks of.
    EXPECT_EQ(CaretOffset(), 0x1A);
    EXPECT_EQ(pane(4), QStringLiteral("55"));
    EXPECT_TRUE(MenuEnabled(ID_EDIT_UNDO)) << "the record stays";

    // The other program puts the edit's byte back: the undo works again.
    ASSERT_TRUE(WriteOutside(path, 0x1A, 0x7E));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ReadAll(path), Bytes());
}

TEST_F(UndoTest, ANewEditEndsTheRedoChain)
{
    StartOn(Bytes());
    EditByte(0x10, "aa");
    EditByte(0x20, "bb");
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(MenuEnabled(ID_EDIT_REDO));
    EditByte(0x40, "cc");
    EXPECT_FALSE(MenuEnabled(ID_EDIT_REDO));
    const QByteArray disk = ReadAll(path);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), disk);
    // And in the next run too; the undos go newest first.
    Restart();
    EXPECT_FALSE(MenuEnabled(ID_EDIT_REDO));
    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), Bytes());
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO));
}

// By the file's identity, not its name: the next run opens it by another name.
TEST_F(UndoTest, TheNextRunOffersTheEditsOfTheLast)
{
    StartOn(Bytes());
    EditByte(0x1A, "7e");
    const QByteArray second = QFile::encodeName(dir.filePath(QStringLiteral("second name.bin")));
    ASSERT_EQ(::link(path.constData(), second.constData()), 0);
    Stop();
    ASSERT_TRUE(Start());
    SetClientSize(kHexClient);
    ASSERT_TRUE(app->OpenDocumentFile(second));
    EXPECT_TRUE(MenuEnabled(ID_EDIT_UNDO));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), Bytes());
    EXPECT_EQ(Message(), QStringLiteral("Отменено: 0000001A: 7E → 41"));
}

// A crash at each point of a write; after the restart the undo does what the bytes on disk call
// for, and never writes a byte it should not. An edit whose bytes never reached the file is taken
// off as the file opens: the first undo is then the edit before it.
TEST_F(UndoTest, AfterACrashAnywhereInAWriteTheUndoDoesTheRightThing)
{
    struct Case {
        const char* what;
        bool refuseDsync;
        CrashPoint at;
        char onDiskAfterCrash;
    };
    const Case cases[] = {
        {"in the journal's durable write", false, CrashPoint::JournalSync, 0x41},
        {"after the journal's durable write, before the file's", false, CrashPoint::FileWrite, 0x41},
        {"in the file's durable write", false, CrashPoint::FileSync, 0x7E},
        {"no RWF_DSYNC: after the journal's write, before its sync", true, CrashPoint::JournalSync, 0x41},
        {"no RWF_DSYNC: after the journal's sync, before the file's write", true, CrashPoint::FileWrite, 0x41},
        {"no RWF_DSYNC: after the file's write, before its sync", true, CrashPoint::FileSync, 0x7E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stop();
        std::filesystem::remove_all(qEnvironmentVariable("XDG_STATE_HOME").toStdString() + "/tolvane");
        StartOn(Bytes());
        EditByte(0x30, "99");  // an edit before, which the undo must not touch
        GoTo(0x1A);
        AfxSetFileSystemCalls(&kCrashingFile);
        SetJournalSystemCallsForTesting(&kCrashingJournal);
        g_refuseDsync = c.refuseDsync;
        g_crashAt = c.at;
        bool crashed = false;
        WithDialog(
            [&] {
                try {
                    view()->OnChangeValue();
                } catch (const Crash&) {
                    crashed = true;
                }
            },
            [](CDialog& d) {
                Type(d, IDC_VALUE, QStringLiteral("7e"));
                d.ClickButton(IDOK);
            });
        ASSERT_TRUE(crashed);
        Activate();
        g_crashAt = CrashPoint::None;
        AfxSetFileSystemCalls(nullptr);
        SetJournalSystemCallsForTesting(nullptr);
        ASSERT_EQ(DiskByte(0x1A), c.onDiskAfterCrash);

        Restart();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(DiskByte(0x1A), 0x41);
        if (c.onDiskAfterCrash == 0x7E) {
            EXPECT_EQ(Message(), QStringLiteral("Отменено: 0000001A: 7E → 41"));
            EXPECT_EQ(CaretOffset(), 0x1A);
            EXPECT_EQ(DiskByte(0x30), char(0x99)) << "one step, one record";
            // The next undo is the edit before.
            Key(Qt::Key_Z, Qt::ControlModifier);
        } else {
            EXPECT_EQ(Message(), QStringLiteral("Отменено: 00000030: 99 → 30"));
            EXPECT_EQ(CaretOffset(), 0x30);
        }
        EXPECT_EQ(ReadAll(path), Bytes());
        EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO));
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(UndoTest, AChangeThatCannotBeJournalledIsWrittenOnlyAfterYes)
{
    // A file where the journal folder would go: it can be neither opened nor made.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray blocked = QFile::encodeName(dir.filePath(QStringLiteral("state")));
    {
        QFile f(QFile::decodeName(blocked));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_STATE_HOME", blocked);
    StartOn(Bytes());
    // The message pane says so as the file opens, before the first change asks.
    EXPECT_EQ(Message(), QStringLiteral("Журнал отмен недоступен: изменения нельзя будет отменить"));
    EditByte(0x1A, "7e");
    qputenv("XDG_STATE_HOME", savedState);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Это изменение нельзя будет отменить. Записать?"));
    EXPECT_TRUE(boxes[0].question);
    EXPECT_FALSE(boxes[0].defaultYes);
    EXPECT_EQ(ReadAll(path), Bytes()) << "No, the default, writes nothing";
    EXPECT_EQ(pane(4), QStringLiteral("41"));

    AfxSetMessageBoxAnswerHook([](const MessageBoxRecord&) { return true; });
    EditByte(0x1A, "7e");
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(DiskByte(0x1A), 0x7E);
    EXPECT_EQ(pane(4), QStringLiteral("7E"));
    EXPECT_FALSE(MenuEnabled(ID_EDIT_UNDO)) << "nothing recorded to undo";
}

TEST_F(UndoTest, AStartRemovesTheJournalsOfFilesThatAreGone)
{
    StartOn(Bytes());
    EditByte(0x1A, "7e");
    const QByteArray gone = doc()->GetJournal().JournalPath();
    const QByteArray other = MakeFile(QStringLiteral("other.bin"), Counting(100));
    ASSERT_NE(app->OpenDocumentFile(other), nullptr);
    EditByte(3, "33");
    const QByteArray kept = doc()->GetJournal().JournalPath();
    Stop();
    ASSERT_TRUE(QFile::exists(QFile::decodeName(gone)));
    ASSERT_EQ(::unlink(path.constData()), 0);

    ASSERT_TRUE(Start());
    EXPECT_FALSE(QFile::exists(QFile::decodeName(gone)));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(kept)));
    ASSERT_NE(app->OpenDocumentFile(other), nullptr);
    EXPECT_TRUE(MenuEnabled(ID_EDIT_UNDO));
}

TEST_F(UndoTest, AnUndoPastTheEndOfAShrunkFileWritesNothingAndShowsTheNewLength)
{
    StartOn(Bytes());
    EditByte(0x300, "7e");
    ASSERT_EQ(::truncate(path.constData(), 0x200), 0);
    Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Отменить нельзя: в файле по адресу 00000300 теперь конец файла, а "
                                            "изменение записало 7E. Файл изменила другая программа; ничего не записано."));
    EXPECT_EQ(ReadAll(path), Bytes().left(0x200)) << "the file does not grow";
    EXPECT_EQ(view()->Page().FileLength(), 0x200);
    EXPECT_EQ(pane(7), QStringLiteral("512"));
    EXPECT_EQ(CaretOffset(), 0x1FF) << "the last byte, as go to address past the end shows it";
}
