// The program under file faults: failing system calls, a file changed, shrunk or deleted by
// someone else while open, a second instance, special files and the size limits. Each fault
// must give its one message, leave the program working and change no byte of the file but the
// one written.

#include "AppFixture.h"
#include "DialogProbe.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include "platform/File.h"
#include "platform/Report.h"
#include "platform/WinApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What the seam does instead of the real call; zero errno means "call the system".
struct Faults {
    int preadErrno = 0;
    int pwriteErrno = 0;
    bool shortWrite = false;
    int fdatasyncErrno = 0;
};
Faults g_faults;

ssize_t FaultyPread(int fd, void* buf, size_t count, off_t offset)
{
    if (g_faults.preadErrno) {
        errno = g_faults.preadErrno;
        return -1;
    }
    return ::pread(fd, buf, count, offset);
}

ssize_t FaultyPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    if (g_faults.pwriteErrno) {
        errno = g_faults.pwriteErrno;
        return -1;
    }
    if (g_faults.shortWrite)
        return 0;  // what a full device answers once nothing fits any more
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

// A durable write meets the same faults: its write's, and once the bytes are in the file, its
// sync's.
ssize_t FaultyPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    if (iovcnt != 1) {
        errno = EINVAL;
        return -1;
    }
    const ssize_t n = FaultyPwrite(fd, iov[0].iov_base, iov[0].iov_len, offset);
    if (n <= 0 || !(flags & RWF_DSYNC))
        return n;
    return FaultyFdatasync(fd) == 0 ? n : -1;
}

const FileSystemCalls kFaultyCalls = {FaultyPread, FaultyPwrite, FaultyFdatasync, FaultyPwritev2};

QString Text(const char* cause, const QByteArray& path)
{
    return QString::fromUtf8(cause).replace(QStringLiteral("%1"), QFile::decodeName(path));
}

}  // namespace

class FaultTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        g_faults = {};
        AfxSetFileSystemCalls(&kFaultyCalls);
    }
    void TearDown() override
    {
        AfxSetFileSystemCalls(nullptr);
        g_faults = {};
        AppFixture::TearDown();
    }

    // Writes one byte at the caret as the byte-changing commands do: inside one handler, so
    // that a failure ends it with its box.
    void WriteAtCaret(unsigned char value)
    {
        AfxCallHandler([&] { doc()->WriteByte(CaretOffset(), value); });
    }
    FileOffset CaretOffset() const { return view()->Page().Top() + view()->Page().Caret(); }

    // The page as the file holds it: the view's data and its first address.
    void ExpectPageShowsFile(const QByteArray& path)
    {
        const FileOffset top = view()->Page().Top();
        const int shown = std::min<int>(view()->Page().PageBytes(), view()->Page().FileLength() - top);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(view()->Page().Data()), shown),
                  ReadAt(path, top, shown));
        EXPECT_EQ(QByteArray(view()->Page().Text(), 8),
                  QStringLiteral("%1").arg(std::uint32_t(top), 8, 16, QLatin1Char('0')).toUpper().toLatin1());
    }

    static QString Program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../tolvane"); }
    static bool HasProgram() { return QFileInfo(Program()).isExecutable(); }

    // A second Tolvane on path, as a user would start one, must be refused with the sharing
    // violation and end at once.
    void ExpectSecondInstanceRefused(const QByteArray& path)
    {
        QTemporaryDir config;
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        second.setProcessEnvironment(env);
        second.start(Program(), {QFile::decodeName(path)});
        ASSERT_TRUE(second.waitForFinished(30000)) << "the second instance hangs";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        // Without a screen the box's text goes to stderr.
        EXPECT_TRUE(second.readAllStandardError().contains(
            Text("Tolvane: A sharing violation occurred while accessing %1.", path).toUtf8()));
    }

    QByteArray MakeSparse(const QString& name, off_t length, char last)
    {
        const QByteArray path = MakeFile(name, {});
        const int fd = ::open(path.constData(), O_WRONLY);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, length), 0);
        EXPECT_EQ(::pwrite(fd, &last, 1, length - 1), 1);
        ::close(fd);
        return path;
    }
};

struct WriteFaultCase {
    const char* name;
    Faults faults;
    const char* message;
    bool byteReachesFile;  // the write itself went through; only the wait for the device failed
};

class WriteFaultTest : public FaultTest, public ::testing::WithParamInterface<WriteFaultCase>
{
};

TEST_P(WriteFaultTest, IsReportedOnceAndTheProgramGoesOn)
{
    const WriteFaultCase& c = GetParam();
    const QByteArray original = Counting(5000);
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), original);
    ASSERT_TRUE(Start({path}));
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    const FileOffset at = CaretOffset();
    ASSERT_GT(at, 0);

    g_faults = c.faults;
    WriteAtCaret(0xAB);
    g_faults = {};

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text(c.message, path));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
    QByteArray expected = original;
    if (c.byteReachesFile)
        expected[at] = char(0xAB);
    EXPECT_EQ(ReadAll(path), expected);

    // The program goes on: the caret moves and the next write lands, with no further box.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), at + 1);
    WriteAtCaret(0xCD);
    EXPECT_EQ(boxes.size(), 1u);
    expected[at + 1] = char(0xCD);
    EXPECT_EQ(ReadAll(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(
        WriteFaultCase{"PwriteEnospc", {0, ENOSPC, false, 0}, "Disk full while accessing %1.", false},
        WriteFaultCase{"PwriteEio", {0, EIO, false, 0}, "A hardware I/O error was reported while accessing %1.", false},
        WriteFaultCase{"ShortWrite", {0, 0, true, 0}, "Disk full while accessing %1.", false},
        WriteFaultCase{"FdatasyncEio", {0, 0, false, EIO},
                       "A hardware I/O error was reported while accessing %1.", true},
        WriteFaultCase{"FdatasyncEnospc", {0, 0, false, ENOSPC}, "Disk full while accessing %1.", true}),
    [](const ::testing::TestParamInfo<WriteFaultCase>& info) { return std::string(info.param.name); });

TEST_F(FaultTest, AFailingPageReadIsReportedAndTheNextStepShowsTheRightPage)
{
    const QByteArray original = Counting(20000);
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), original);
    ASSERT_TRUE(Start({path}));
    const int page = view()->Page().PageBytes();

    g_faults.preadErrno = EIO;
    Key(Qt::Key_PageDown);
    g_faults = {};
    ASSERT_EQ(boxes.size(), 1u);
    // A read carries no path: the document reports it as an unnamed file.
    EXPECT_EQ(boxes[0].text, QStringLiteral("A hardware I/O error was reported while accessing an unnamed file."));
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    // The page on screen describes the bytes the view now holds: the page it moved to, with
    // zeros where the read delivered nothing, so the status bar cannot disagree with it.
    const QByteArray address = QByteArray::number(view()->Page().Top(), 16).toUpper().rightJustified(8, '0');
    EXPECT_EQ(QByteArray(view()->Page().Text(), 8), address);
    EXPECT_EQ(QByteArray(view()->Page().Text() + 10, 2), QByteArray("00"));

    Key(Qt::Key_PageDown);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(view()->Page().Top(), 2 * page);
    ExpectPageShowsFile(path);
    EXPECT_EQ(ReadAll(path), original);
}

TEST_F(FaultTest, AFileShrunkByAnotherProgramShowsZerosAndRefusesWritesPastItsEnd)
{
    const QByteArray original = Counting(4096);
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), original);
    ASSERT_TRUE(Start({path}));
    Key(Qt::Key_End, Qt::ControlModifier);
    const FileOffset top = view()->Page().Top();
    const int page = view()->Page().PageBytes();
    ASSERT_GT(top, 0);
    ASSERT_GT(page, 32);

    const off_t newEnd = top + 20;
    ASSERT_EQ(::truncate(path.constData(), newEnd), 0);
    // Rebuild the same last page: one line up and back.
    Key(Qt::Key_Left, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view()->Page().Top(), top);
    EXPECT_TRUE(boxes.empty());
    const unsigned char* data = view()->Page().Data();
    for (int i = 0; i < page; ++i) {
        const unsigned char expected = i < 20 ? static_cast<unsigned char>(original[top + i]) : 0;
        ASSERT_EQ(data[i], expected) << "page byte " << i;
    }
    // The length shown is the one taken at the open, so the zeros are formatted as bytes.
    const int L = view()->Page().LineLength();
    const int B = view()->Page().BytesPerLine();
    const int lastByte = page - 1;
    const char* digits = view()->Page().Text() + (lastByte / B) * L + 10 + (lastByte % B) * 3;
    EXPECT_EQ(QByteArray(digits, 2), QByteArray("00"));

    // The caret is on the file's old last byte, now past the end: the write is refused and the
    // file does not grow.
    ASSERT_EQ(CaretOffset(), 4095);
    WriteAtCaret(0x77);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("An attempt was made to access %1 past its end.", path));
    EXPECT_EQ(ReadAll(path), original.left(newEnd));

    // A byte inside the new end is still written.
    Key(Qt::Key_Home, Qt::ControlModifier);
    WriteAtCaret(0x77);
    EXPECT_EQ(boxes.size(), 1u);
    QByteArray expected = original.left(newEnd);
    expected[0] = 0x77;
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(FaultTest, AFileDeletedWhileOpenStaysShownButTakesNoChange)
{
    const QByteArray original = Counting(20000);
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), original);
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(::unlink(path.constData()), 0);

    Key(Qt::Key_PageDown);
    Key(Qt::Key_Down);
    // A byte written now would be lost with the file: it is refused, whether or not the
    // deletion's notice has arrived yet.
    WriteAtCaret(0xEE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Text("Файл %1 удалён с диска другой программой.\n"
                                  "Изменение не записано: оно пропало бы вместе с файлом.",
                                  path));

    // The open file is reached through the descriptor the program holds.
    QByteArray open;
    for (int fd = 0; fd < 1024 && open.isEmpty(); ++fd) {
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        char target[PATH_MAX + 1];
        const ssize_t n = ::readlink(link.constData(), target, PATH_MAX);
        if (n > 0 && QByteArray(target, qsizetype(n)) == doc()->GetPathName() + " (deleted)")
            open = link;
    }
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(ReadAll(open), original);

    Key(Qt::Key_PageDown);
    EXPECT_EQ(boxes.size(), 1u);
    ExpectPageShowsFile(open);
}

TEST_F(FaultTest, ASecondInstanceOnTheSameFileIsRefusedAndLeavesItUntouched)
{
    if (!HasProgram())
        GTEST_SKIP() << "the program itself is not built beside the tests: " << Program().toStdString();
    const QByteArray original = Counting(3000);
    const QByteArray path = MakeFile(QStringLiteral("shared.bin"), original);
    ASSERT_TRUE(Start({path}));

    ExpectSecondInstanceRefused(path);
    EXPECT_EQ(ReadAll(path), original);

    // The first instance still owns the file.
    WriteAtCaret(0x01);
    EXPECT_TRUE(boxes.empty());
    QByteArray expected = original;
    expected[0] = 0x01;
    EXPECT_EQ(ReadAll(path), expected);
}

// A file that opens but whose first page cannot be read, chosen from the recent-file list: the
// file the user had stays open, locked, shown where it was and writable, and nothing of the new
// one stays open.
TEST_F(FaultTest, AFileWhoseFirstPageCannotBeReadLeavesThePreviousFileAsItWas)
{
    const QByteArray original = Counting(20000);
    const QByteArray kept = CWinApp::CanonicalizePath(MakeFile(QStringLiteral("kept.bin"), original));
    const QByteArray unreadable = CWinApp::CanonicalizePath(MakeFile(QStringLiteral("unreadable.bin"), Counting(300)));
    ASSERT_TRUE(Start({unreadable}));
    ASSERT_NE(app->OpenDocumentFile(kept), nullptr);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    const FileOffset top = view()->Page().Top();
    const int caret = view()->Page().Caret();
    ASSERT_GT(top, 0);
    const QByteArray pageText(view()->Page().Text(), qsizetype(view()->Page().LineLength()) * view()->Page().Rows());
    QStringList panes;
    for (int i = 1; i <= 7; ++i)
        panes << pane(i);

    const std::vector<QAction*> items = RecentFileItems(frame());
    ASSERT_EQ(items.size(), 2u);
    QMenu* file = TopMenu(frame(), 0);
    g_faults.preadErrno = EIO;
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(items[1]).center());
    g_faults = {};
    CloseMenus();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("A hardware I/O error was reported while accessing an unnamed file."));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("kept.bin - Tolvane"));
    EXPECT_EQ(doc()->GetPathName(), kept);
    EXPECT_EQ(view()->Page().FileLength(), 20000);
    EXPECT_EQ(view()->Page().Top(), top);
    EXPECT_EQ(view()->Page().Caret(), caret);
    EXPECT_EQ(QByteArray(view()->Page().Text(), pageText.size()), pageText);
    ExpectPageShowsFile(kept);
    QStringList panesAfter;
    for (int i = 1; i <= 7; ++i)
        panesAfter << pane(i);
    EXPECT_EQ(panesAfter, panes);

    // The lock is still ours: another opener is refused, in this process and in a second
    // Tolvane. The file that failed is held by nobody.
    try {
        CFile other(kept, CFile::modeReadWrite);
        ADD_FAILURE() << "a second opener got the file the program holds";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    }
    EXPECT_NO_THROW(CFile(unreadable, CFile::modeReadWrite));
    if (HasProgram())
        ExpectSecondInstanceRefused(kept);

    // A byte changed through the command lands in the file that stayed, at the caret. The user
    // comes back to the window: the offscreen platform leaves the closed menu the active window.
    QApplication::setActiveWindow(frame());
    ASSERT_TRUE(frame()->isActiveWindow());
    int opened = 0;
    AfxSetDialogHook([&](CDialog& d) {
        ++opened;
        Type(d, IDC_VALUE, QStringLiteral("A5"));
        d.ClickButton(IDOK);
    });
    Key(Qt::Key_Return);
    AfxSetDialogHook(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes.size(), 1u);
    QByteArray expected = original;
    expected[top + caret] = char(0xA5);
    EXPECT_EQ(ReadAll(kept), expected);

    // And it is still followed: bytes another program appends reach the length pane.
    {
        QFile other(QFile::decodeName(kept));
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write(QByteArray(10, 'z'));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane(7) == QStringLiteral("20010"); }, 5000)) << pane(7).toStdString();
}

struct SpecialFileCase {
    const char* name;
    // Makes the special file in folder and returns its path.
    QByteArray (*make)(const QByteArray& folder);
};

QByteArray MakeFolder(const QByteArray& folder)
{
    const QByteArray path = folder + "/folder";
    ::mkdir(path.constData(), 0755);
    return path;
}
QByteArray MakeFifo(const QByteArray& folder)
{
    const QByteArray path = folder + "/fifo";
    ::mkfifo(path.constData(), 0644);
    return path;
}
QByteArray DevZero(const QByteArray&)
{
    return "/dev/zero";
}
// Calls itself a regular file of length 0, and its first read fails.
QByteArray ProcSelfMem(const QByteArray&)
{
    return "/proc/self/mem";
}
QByteArray MakeSocket(const QByteArray& folder)
{
    const QByteArray path = folder + "/socket";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);  // the name stays in the file system
    return path;
}

class SpecialFileTest : public FaultTest, public ::testing::WithParamInterface<SpecialFileCase>
{
};

TEST_P(SpecialFileTest, IsRefusedAtOnceAtStartUpAndLater)
{
    const QByteArray special = GetParam().make(QFile::encodeName(dir.path()));
    struct stat st;
    ASSERT_EQ(::stat(special.constData(), &st), 0);
    const QString denied = Text("Access to %1 was denied.", CWinApp::CanonicalizePath(special));

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Start({special}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, denied);
    Stop();

    const QByteArray original = Counting(300);
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), original);
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(app->OpenDocumentFile(special), nullptr);
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, denied);
    // The file open before stays open and shown.
    EXPECT_EQ(doc()->GetPathName(), CWinApp::CanonicalizePath(path));
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("data.bin - Tolvane"));
    WriteAtCaret(0x42);
    EXPECT_EQ(boxes.size(), 2u);
    QByteArray expected = original;
    expected[0] = 0x42;
    EXPECT_EQ(ReadAll(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, SpecialFileTest,
                         ::testing::Values(SpecialFileCase{"Folder", MakeFolder}, SpecialFileCase{"Fifo", MakeFifo},
                                           SpecialFileCase{"CharacterDevice", DevZero},
                                           SpecialFileCase{"Socket", MakeSocket},
                                           SpecialFileCase{"ProcSelfMem", ProcSelfMem}),
                         [](const ::testing::TestParamInfo<SpecialFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FaultTest, AFileOfTheLargestSizeWorksToItsLastByte)
{
    const QByteArray path = MakeSparse(QStringLiteral("largest.bin"), INT32_MAX, 0x5A);
    ASSERT_TRUE(Start({path}));
    EXPECT_EQ(view()->Page().FileLength(), INT32_MAX);
    EXPECT_EQ(pane(7), QStringLiteral("2147483647"));

    // At the start a step before the first byte stays at the start.
    Key(Qt::Key_Left, Qt::ControlModifier);
    Key(Qt::Key_Up);
    EXPECT_EQ(view()->Page().Top(), 0);
    EXPECT_EQ(view()->Page().Caret(), 0);

    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CaretOffset(), INT32_MAX - 1);
    EXPECT_EQ(pane(5), QStringLiteral("7FFFFFFE"));
    EXPECT_EQ(pane(6), QStringLiteral("2147483646"));
    EXPECT_EQ(pane(4), QStringLiteral("5A"));

    WriteAtCaret(0xC3);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAt(path, INT32_MAX - 1, 2), QByteArray(1, char(0xC3)));
    EXPECT_EQ(QFileInfo(QFile::decodeName(path)).size(), qint64(INT32_MAX));
    // A step past the last byte stays on it.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(CaretOffset(), INT32_MAX - 1);
    // The last page read afresh shows the new value.
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(pane(4), QStringLiteral("C3"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FaultTest, AReadFailingWhileFollowingAnOutsideChangeIsReportedOnce)
{
    const QByteArray path = MakeFile(QStringLiteral("data.bin"), Counting(1000));
    ASSERT_TRUE(Start({path}));
    auto append = [&](const QByteArray& bytes) {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };

    g_faults.preadErrno = EIO;
    append(QByteArray(10, 'a'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 5000));
    // Another notice of the same change, or of the box itself, would be a second box.
    QTest::qWait(2 * CFileWatcher::kGatherMs);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("A hardware I/O error was reported while accessing an unnamed file."));

    // The program goes on following the file once reads work again.
    g_faults = {};
    append(QByteArray(10, 'b'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->Page().FileLength() == 1020; }, 5000));
    EXPECT_EQ(boxes.size(), 1u);
    ExpectPageShowsFile(path);
}

// A file beyond 4 GiB widens the address column before its first page is read; when that read
// fails, the file that stays is shown with its own narrower line again.
TEST_F(FaultTest, AWideFileWhoseFirstPageCannotBeReadLeavesTheNarrowLine)
{
    const QByteArray kept = MakeFile(QStringLiteral("kept.bin"), Counting(1000));
    ASSERT_TRUE(Start({kept}));
    const int lineLength = view()->Page().LineLength();
    const int bytesPerLine = view()->Page().BytesPerLine();
    const QByteArray pageText(view()->Page().Text(), qsizetype(lineLength) * view()->Page().Rows());
    const QByteArray wide = MakeSparse(QStringLiteral("wide.bin"), (off_t(1) << 32) + 1, 0x11);

    g_faults.preadErrno = EIO;
    EXPECT_EQ(app->OpenDocumentFile(wide), nullptr);
    g_faults = {};
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(view()->Page().FileLength(), 1000);
    EXPECT_EQ(view()->Page().AddressDigits(), 8);
    EXPECT_EQ(view()->Page().LineLength(), lineLength);
    EXPECT_EQ(view()->Page().BytesPerLine(), bytesPerLine);
    EXPECT_EQ(QByteArray(view()->Page().Text(), pageText.size()), pageText);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CaretOffset(), 999);
    ExpectPageShowsFile(kept);

    ASSERT_NE(app->OpenDocumentFile(wide), nullptr);
    EXPECT_EQ(view()->Page().AddressDigits(), 9);
    EXPECT_EQ(view()->Page().LineLength(), lineLength + 1);
}

// A failed open puts back the whole page as one value, whatever it holds: the position and
// pane, the selection, the radix and code page with their table, the layout, the bytes and
// the text. The binding below names every part of the page; a part added to it makes this
// test fail to build until the setup gives that part a value of its own, so that the
// rollback is seen to bring it back too.
TEST_F(FaultTest, AFailedOpenPutsTheWholePageBack)
{
    const QByteArray kept = MakeFile(QStringLiteral("kept.bin"), Counting(20000));
    ASSERT_TRUE(Start({kept}));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_VIEW_OCT));
    ASSERT_TRUE(frame()->ExecuteCommand(ID_CHARSET_DOS));
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Tab);
    const PageState before = view()->Page().State();
    const PageState fresh;
    const auto& [position, fileLength, geometry, charWidth, lineHeight, radix, digits, charset, charTable, around,
                 aroundBefore, selection, data, text] = before;
    EXPECT_NE(position, fresh.position);
    EXPECT_NE(fileLength, fresh.fileLength);
    EXPECT_NE(geometry, fresh.geometry);
    EXPECT_NE(charWidth, fresh.charWidth);
    EXPECT_EQ(lineHeight, fresh.lineHeight) << "the font size is the one part a failed open cannot meet changed";
    EXPECT_NE(radix, fresh.radix);
    EXPECT_NE(digits, fresh.digits);
    EXPECT_NE(charset, fresh.charset);
    EXPECT_NE(charTable, fresh.charTable);
    // A single-byte table reads nothing around the page; a multi-byte encoding's is restored too.
    EXPECT_EQ(around, fresh.around);
    EXPECT_EQ(aroundBefore, fresh.aroundBefore);
    EXPECT_NE(selection, fresh.selection);
    EXPECT_NE(data, fresh.data);
    EXPECT_NE(text, fresh.text);

    const QByteArray unreadable = MakeFile(QStringLiteral("unreadable.bin"), Counting(300));
    g_faults.preadErrno = EIO;
    EXPECT_EQ(app->OpenDocumentFile(unreadable), nullptr);
    g_faults = {};
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(view()->Page().State() == before);
    EXPECT_EQ(view()->Page().Pane(), 1);
    EXPECT_TRUE(view()->Page().GetSelection().IsActive());
    ExpectPageShowsFile(kept);
}
