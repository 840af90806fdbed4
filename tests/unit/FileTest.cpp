/*
 * Checks the file layer against real files, child processes and simulated device faults: which
 * cause and message a failure gives, who may open a file beside whom, and what reaches the disk.
 * Opens that might block, need another user or use up a process limit run in a forked child
 * through RunInChild, which brings the exception back as an exit code and text in a pipe. The
 * fault tests swap the system calls for kFaultyCalls, which read and update the global g_faults;
 * FileFaultTest resets it first, then installs the table, and takes the table out again after the
 * test. Tests that need root, leases or a mount skip themselves where the system does not provide
 * them.
 */
#include "tests/unit/TempDir.h"

#include "platform/File.h"
#include "platform/TestHooks.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <grp.h>
#include <string>
#include <tuple>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Serves as the group id as well as the user id when a child gives up root.
constexpr uid_t kNobody = 65534;

// The expected text, as std::string so that gtest prints it readably.
std::string Msg(const char* text, const QByteArray& path)
{
    // An empty path takes the words that the exception uses when it carries no file name, so one
    // template yields both forms.
    QString name = path.isEmpty() ? QStringLiteral("an unnamed file") : QFile::decodeName(path);
    // A NUL shows as the replacement character: as itself it would cut the text short on stderr.
    name.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    // The replacement does not look again at the inserted name, so a path that itself contains %1
    // stays as it is.
    return QString::fromUtf8(text).replace("%1", name).toStdString();
}

// An ASSERT that fails in here returns from this helper alone; the failure is recorded, but the
// calling test runs on.
void WriteBytes(const QByteArray& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile f(QFile::decodeName(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    // The mode is set after the bytes are written, so it may lack write permission, and chmod,
    // unlike creation, is not narrowed by the process's umask.
    ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

// Opens a handle of its own without asking for a lock, so it can look at the file while a CFile
// still holds it. An unreadable file gives a marker text instead of an empty array, which a
// comparison could mistake for an empty file.
QByteArray ReadBytes(const QByteArray& path)
{
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Bytes by which a read from a wrong offset shows: they begin 11, 48, 85. As 37 is odd, 256
// neighbouring bytes all differ, and the sequence repeats after 256, so a shift by a multiple of
// 256 would go unnoticed.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

// Runs fn with the exception's cause and message checked; fn must throw.
void ExpectFileError(const std::function<void()>& fn, int cause, const std::string& message)
{
    // An exception of another type is not caught here; it travels on to gtest, which fails the
    // test.
    try {
        fn();
        ADD_FAILURE() << "no CFileException; expected cause " << cause;
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, cause);
        EXPECT_EQ(e.GetErrorMessage().toStdString(), message);
    }
}

void ExpectOpenFails(const QByteArray& path, int cause, const char* text)
{
    // The file is local to the lambda, so an open that succeeds against expectation is closed
    // again before the test goes on.
    ExpectFileError([&] { CFile f(path, CFile::modeReadWrite); }, cause, Msg(text, path));
}

// What a forked child reports: its exit code is the CFileException's cause (kOpened when the
// body ran through), and its message comes through a pipe.
struct ChildOutcome {
    // These defaults are what RunInChild returns when it cannot make a pipe: they read as a child
    // that did not exit normally, so the checks on exited fail.
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string message;
};
// The codes from 100 up lie clear of the causes, numbered 0 to 14 in kMessages, so one exit code
// can carry either.
constexpr int kOpened = 100;
constexpr int kOtherFailure = 101;
// A code of its own tells a failed change of user from a failure of the body under test.
constexpr int kCannotDropPrivileges = 102;

void DropPrivilegesIfRoot()
{
    // An ordinary user has nothing to drop and cannot change ids, so the body then runs as whoever
    // started the tests.
    if (::geteuid() != 0)
        return;
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. Leaving by _exit keeps the body from running with rights it should not have.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(kCannotDropPrivileges);
}

// The child runs with a watchdog: a body that hangs dies of SIGALRM, and the test says so
// instead of hanging.
ChildOutcome RunInChild(const std::function<void()>& body, bool dropPrivileges = false)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // The child works on copies of the test's variables, so what the body changes in memory is
    // lost to the parent; the exit code and the pipe are the way back. The child ends by _exit,
    // which runs no destructors on its copies of the test's objects.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(10);
        // Stays kOpened when the body returns without throwing.
        int code = kOpened;
        try {
            // The user changes before the body starts, so the open under test already runs with
            // the lower rights.
            if (dropPrivileges)
                DropPrivilegesIfRoot();
            body();
        } catch (const CFileException& e) {
            const QByteArray text = e.GetErrorMessage().toUtf8();
            // The message goes out before the exit code is settled: if it cannot be sent, the
            // parent gets kOtherFailure instead of a cause with its text missing.
            if (::write(fds[1], text.constData(), size_t(text.size())) < 0)
                code = kOtherFailure;
            else
                code = e.m_cause;
        } catch (...) {
            // Nothing may be thrown past this point, or the child would unwind into its copy of
            // the gtest runner and carry on with the tests there.
            code = kOtherFailure;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    // The parent has closed its own write end by now. If it stayed open, the pipe would not reach
    // its end when the child exits, and the read loop would wait for ever.
    ChildOutcome outcome;
    char chunk[512];
    ssize_t n;
    // The pipe is drained before waitpid, so a child with a long message cannot block on a full
    // pipe while the parent waits for it. A read interrupted by a signal is tried again and adds
    // nothing.
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            outcome.message.append(chunk, size_t(n));
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child is either exited with a code or killed by a signal: for one ended by the watchdog,
    // exited is false, code is -1 and signal is SIGALRM.
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

void ExpectChildFailed(const ChildOutcome& outcome, int cause, const std::string& message)
{
    // The two ASSERTs come first, so a killed child or a failed change of user is reported as that
    // and not as a wrong cause.
    ASSERT_TRUE(outcome.exited) << "child died of signal " << outcome.signal;
    ASSERT_NE(outcome.code, kCannotDropPrivileges) << "setuid to nobody failed";
    EXPECT_EQ(outcome.code, cause);
    EXPECT_EQ(outcome.message, message);
}

// ---------------------------------------------------------------------------------------------
// The messages.

struct MessageCase {
    // Both texts are complete messages and not templates, so the insertion of the path is checked
    // along with the wording.
    int cause;
    const char* withPath;
    const char* unnamed;
};

// The causes stand as plain numbers, which ties each number to its text. The text of cause 9 has
// no full stop, and the seek tests compare with exactly that.
const MessageCase kMessages[] = {
    {0, "No error occurred.", "No error occurred."},
    {1, "An unknown error occurred while accessing /tmp/my data/a.bin.",
     "An unknown error occurred while accessing an unnamed file."},
    {2, "/tmp/my data/a.bin was not found.", "an unnamed file was not found."},
    {3, "/tmp/my data/a.bin contains an invalid path.", "an unnamed file contains an invalid path."},
    {4, "/tmp/my data/a.bin could not be opened because there are too many open files.",
     "an unnamed file could not be opened because there are too many open files."},
    {5, "Access to /tmp/my data/a.bin was denied.", "Access to an unnamed file was denied."},
    {6, "An invalid file handle was associated with /tmp/my data/a.bin.",
     "An invalid file handle was associated with an unnamed file."},
    {7, "/tmp/my data/a.bin could not be removed because it is the current directory.",
     "an unnamed file could not be removed because it is the current directory."},
    {8, "/tmp/my data/a.bin could not be created because the directory is full.",
     "an unnamed file could not be created because the directory is full."},
    {9, "Seek failed on /tmp/my data/a.bin", "Seek failed on an unnamed file"},
    {10, "A hardware I/O error was reported while accessing /tmp/my data/a.bin.",
     "A hardware I/O error was reported while accessing an unnamed file."},
    {11, "A sharing violation occurred while accessing /tmp/my data/a.bin.",
     "A sharing violation occurred while accessing an unnamed file."},
    {12, "A locking violation occurred while accessing /tmp/my data/a.bin.",
     "A locking violation occurred while accessing an unnamed file."},
    {13, "Disk full while accessing /tmp/my data/a.bin.", "Disk full while accessing an unnamed file."},
    {14, "An attempt was made to access /tmp/my data/a.bin past its end.",
     "An attempt was made to access an unnamed file past its end."},
};

TEST(FileExceptionTest, EveryCauseHasItsTextWithAndWithoutAPath)
{
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.cause);
        // The same EIO goes with all the causes, which shows that the text follows the cause and
        // not the system's error.
        EXPECT_EQ(CFileException(c.cause, EIO, "/tmp/my data/a.bin").GetErrorMessage().toStdString(), c.withPath);
        EXPECT_EQ(CFileException(c.cause, EIO).GetErrorMessage().toStdString(), c.unnamed);
    }
}

TEST(FileExceptionTest, PathIsShownAsDecodedTextAndNeverReadAsPlaceholders)
{
    // The expected results hold where file names are decoded as UTF-8.
    const QByteArray cyrillic = "/tmp/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bin";  // "файл" in UTF-8
    const QString message = CFileException(2, ENOENT, cyrillic).GetErrorMessage();
    EXPECT_EQ(message.size(), QStringLiteral("/tmp/____.bin was not found.").size());  // four letters, not eight bytes
    EXPECT_EQ(message.toStdString(), "/tmp/\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb.bin was not found.");
    // The path brings its own %1 and %2; a second round of substitution over the finished text
    // would alter them.
    EXPECT_EQ(CFileException(5, EACCES, "/tmp/100%1%2.bin").GetErrorMessage().toStdString(),
              "Access to /tmp/100%1%2.bin was denied.");
}

TEST(FileExceptionTest, CustomTextReplacesTheCauseText)
{
    // The text is a template like the built-in ones: its %1 is filled with the path.
    const CFileException e =
        CFileException::WithText(CFileException::genericException, "%1 is 2 GiB or larger.", "/tmp/big.bin");
    EXPECT_EQ(e.m_cause, CFileException::genericException);
    EXPECT_EQ(e.m_strFileName, QByteArray("/tmp/big.bin"));
    EXPECT_EQ(e.GetErrorMessage().toStdString(), "/tmp/big.bin is 2 GiB or larger.");
    // Without a path a custom text gets the same words for the file as the built-in ones.
    EXPECT_EQ(CFileException::WithText(1, "%1 is 2 GiB or larger.", {}).GetErrorMessage().toStdString(),
              "an unnamed file is 2 GiB or larger.");
}

TEST(FileExceptionTest, UnknownCauseReadsAsUnknownError)
{
    // 99 and -3 lie on either side of the known range 0 to 14, and both fall back to the text of
    // cause 1.
    EXPECT_EQ(CFileException(99, 0, "/tmp/a").GetErrorMessage().toStdString(),
              "An unknown error occurred while accessing /tmp/a.");
    EXPECT_EQ(CFileException(-3, 0, "/tmp/a").GetErrorMessage().toStdString(),
              "An unknown error occurred while accessing /tmp/a.");
}

// ---------------------------------------------------------------------------------------------
// errno -> cause.

TEST(FileExceptionTest, OsErrorsMapToCauses)
{
    // On Linux EAGAIN and EWOULDBLOCK are the same number; flock reports a lock held elsewhere by
    // that error, hence the sharing violation. Errors without a closer cause, such as EINVAL, give
    // 1. ENOENT is not in the list because its cause depends on the path, which the next test
    // covers.
    const struct {
        int error;
        int cause;
    } cases[] = {
        {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},   {EACCES, 5},  {EPERM, 5},  {EROFS, 5},
        {EISDIR, 5},  {EMFILE, 4},       {ENFILE, 4},  {EAGAIN, 11}, {EWOULDBLOCK, 11},
        {ETXTBSY, 11}, {EBUSY, 11},      {EIO, 10},    {ENOSPC, 13}, {EDQUOT, 13}, {EBADF, 6},
        {EINVAL, 1},  {EOVERFLOW, 1},    {EFBIG, 1},   {ENXIO, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        EXPECT_EQ(CFileException::OsErrorToCause(c.error, "/tmp/x"), c.cause);
    }
}

TEST(FileExceptionTest, MissingFileIsToldFromMissingFolder)
{
    // ENOENT does not say which part of the path is missing, so the mapping has to tell the two
    // causes apart by the path it is given.
    CTempDir dir;
    WriteBytes(dir.File("plain"), "x");
    EXPECT_EQ(CFileException::OsErrorToCause(ENOENT, dir.File("absent")), CFileException::fileNotFound);
    // A trailing slash does not make the absent name count as a folder on the way to the file.
    EXPECT_EQ(CFileException::OsErrorToCause(ENOENT, dir.File("absent/")), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::OsErrorToCause(ENOENT, dir.File("nofolder/absent")), CFileException::badPath);
    // The parent exists here but is a plain file, so it cannot hold the name, and the path counts
    // as bad.
    EXPECT_EQ(CFileException::OsErrorToCause(ENOENT, dir.File("plain/absent")), CFileException::badPath);
    // A name without a slash has the current directory as its folder, which exists, so the file
    // itself is what is missing.
    EXPECT_EQ(CFileException::OsErrorToCause(ENOENT, "relative-absent"), CFileException::fileNotFound);
}

// ---------------------------------------------------------------------------------------------
// Opening.

struct OpenFailureCase {
    // Becomes part of the gtest name, so it may hold letters and digits alone and must be unique
    // within the table.
    const char* name;
    // Builds the situation in dir and returns the path to open.
    QByteArray (*make)(const CTempDir& dir);
    // Compared with m_cause as a number: 2 is a missing file, 3 a bad path, 5 denied access.
    int cause;
    const char* text;
};

// The entries build their situation when the test runs, each in a fresh folder. The name of 300
// bytes exceeds the 255 that the usual Linux file systems allow.
const OpenFailureCase kOpenFailures[] = {
    {"MissingFile", [](const CTempDir& d) { return d.File("absent.bin"); }, 2, "%1 was not found."},
    {"MissingFolder", [](const CTempDir& d) { return d.File("no-such-folder/a.bin"); }, 3,
     "%1 contains an invalid path."},
    {"FileUsedAsFolder",
     [](const CTempDir& d) {
         WriteBytes(d.File("plain"), "x");
         return d.File("plain/a.bin");
     },
     3, "%1 contains an invalid path."},
    {"NameTooLong", [](const CTempDir& d) { return d.File(QByteArray(300, 'n')); }, 3,
     "%1 contains an invalid path."},
    {"SymlinkLoop",
     [](const CTempDir& d) {
         ::symlink(d.File("loop-b").constData(), d.File("loop-a").constData());
         ::symlink(d.File("loop-a").constData(), d.File("loop-b").constData());
         // Each link points to the other, so following either one never arrives at a file.
         return d.File("loop-a");
     },
     3, "%1 contains an invalid path."},
    // The bytes before the NUL name a file that exists: opening it would edit the wrong file.
    {"EmbeddedNul",
     [](const CTempDir& d) {
         WriteBytes(d.File("victim"), "x");
         // The length 5 is needed: built from the bare literal, the array would end at the NUL and
         // the path would be the victim's own name.
         return d.File("victim") + QByteArray("\0.bin", 5);
     },
     3, "%1 contains an invalid path."},
    {"EmptyPath", [](const CTempDir&) { return QByteArray(); }, 3, "%1 contains an invalid path."},
    {"Directory",
     [](const CTempDir& d) {
         ::mkdir(d.File("folder").constData(), 0755);
         return d.File("folder");
     },
     5, "Access to %1 was denied."},
};

// gtest finds this overload by argument-dependent lookup. Without it the parameter would be
// printed as raw bytes in the failure messages.
void PrintTo(const OpenFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpenFailureTest : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailureTest, RaisesTheCauseWithTheFullPath)
{
    CTempDir dir;
    const OpenFailureCase& c = GetParam();
    const QByteArray path = c.make(dir);
    // The object is made first and opened separately, because a constructor that throws leaves no
    // object on which IsOpen could be asked afterwards.
    CFile file;
    try {
        file.Open(path, CFile::modeReadWrite);
        ADD_FAILURE() << "opened " << path.constData();
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, c.cause);
        // The arrays are compared over their full length, so for EmbeddedNul the part behind the
        // NUL must be kept too.
        EXPECT_EQ(e.m_strFileName, path);
        EXPECT_EQ(e.GetErrorMessage().toStdString(), Msg(c.text, path));
    }
    EXPECT_FALSE(file.IsOpen());
}

// The empty first argument leaves out the instance prefix, and the lambda puts the case's name in
// place of a running number.
INSTANTIATE_TEST_SUITE_P(, OpenFailureTest, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileOpenTest, EmbeddedNulLeavesTheFileBeforeItUntouched)
{
    CTempDir dir;
    WriteBytes(dir.File("victim"), "abc");
    // The name before the NUL belongs to a real file of three bytes, which an open that stops at
    // the NUL would reach.
    ExpectOpenFails(dir.File("victim") + QByteArray("\0x", 2), 3, "%1 contains an invalid path.");
    // Not even locked: a normal open of it still works.
    CFile file(dir.File("victim"), CFile::modeReadWrite);
    EXPECT_EQ(file.GetLength(), 3u);
}

// Special files are refused at once; each runs in a child with a watchdog, so that a hang
// is reported as one.
struct SpecialFileCase {
    const char* name;
    QByteArray (*make)(const CTempDir& dir);
};

// No process holds the other end, so an ordinary open for reading alone would wait until a writer
// came.
QByteArray MakeFifo(const CTempDir& d)
{
    ::mkfifo(d.File("fifo").constData(), 0666);
    return d.File("fifo");
}

const SpecialFileCase kSpecialFiles[] = {
    {"Fifo", MakeFifo},
    {"SymlinkToFifo",
     [](const CTempDir& d) {
         ::symlink(MakeFifo(d).constData(), d.File("link").constData());
         return d.File("link");
     }},
    {"Socket",
     [](const CTempDir& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const QByteArray path = d.File("socket");
         // The structure starts as zeros and the copy stops one byte short of the field, so the
         // path always ends in a NUL.
         std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
         ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ::listen(s, 1);
         return path;  // the socket stays bound for the rest of the process; harmless
     }},
    {"DevZero", [](const CTempDir&) { return QByteArray("/dev/zero"); }},
    {"DevNull", [](const CTempDir&) { return QByteArray("/dev/null"); }},
};

void PrintTo(const SpecialFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpecialFileTest : public ::testing::TestWithParam<SpecialFileCase> {};

TEST_P(SpecialFileTest, IsRefusedWithoutBlocking)
{
    CTempDir dir;
    // The special file is made in the parent, which needs its path for the expected message; the
    // risky open is left to the child.
    const QByteArray path = GetParam().make(dir);
    // If the open succeeds, the child exits with kOpened, which is not the expected cause; if it
    // blocks, the alarm ends the child and the check for a normal exit fails.
    const ChildOutcome outcome = RunInChild([&] { CFile file(path, CFile::modeReadWrite); });
    ExpectChildFailed(outcome, CFileException::accessDenied, Msg("Access to %1 was denied.", path));
}

INSTANTIATE_TEST_SUITE_P(, SpecialFileTest, ::testing::ValuesIn(kSpecialFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The kernel's files call themselves regular files, but their sizes are not what they hold and
// /proc/self/mem fails its first read: they are refused as special files are, by the program
// itself (ENXIO) and not by whatever the system's permissions would say.
TEST(FileOpenTest, KernelFilesInProcAndSysAreRefused)
{
    for (const char* path : {"/proc/self/mem", "/proc/self/status", "/sys/kernel/uevent_seqnum"}) {
        SCOPED_TRACE(path);
        struct stat st;
        if (::stat(path, &st) != 0)
            continue;  // no /sys in this sandbox
        // Confirms the premise: a test of the file type alone would let these paths through.
        ASSERT_TRUE(S_ISREG(st.st_mode));
        try {
            CFile file(path, CFile::modeReadWrite);
            ADD_FAILURE() << "opened";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::accessDenied);
            // EACCES maps to the same cause 5, so the system's error is what shows where the
            // refusal came from.
            EXPECT_EQ(e.m_lOsError, ENXIO);
            EXPECT_EQ(e.m_strFileName, QByteArray(path));
        }
    }
}

// A file whose permission bits give write to nobody is marked read-only, and an editing open
// refuses it whoever runs it: root, whom the kernel would let write it, and any other user.
struct MarkedReadOnlyCase {
    const char* name;
    mode_t mode;
    // True runs the open as nobody, whom the kernel refuses as well; false leaves the runner's own
    // rights, which for root would allow the write.
    bool dropPrivileges;
};

const MarkedReadOnlyCase kMarkedReadOnly[] = {
    {"Mode0444AsWhoeverRuns", 0444, false},
    {"Mode0400AsWhoeverRuns", 0400, false},
    {"Mode0555AsWhoeverRuns", 0555, false},
    {"Mode0000AsWhoeverRuns", 0000, false},
    {"Mode0444AsNobody", 0444, true},
};

class MarkedReadOnlyTest : public ::testing::TestWithParam<MarkedReadOnlyCase> {};

TEST_P(MarkedReadOnlyTest, IsDeniedForEditingAndLeftUntouched)
{
    CTempDir dir;
    const QByteArray path = dir.File("read-only.bin");
    WriteBytes(path, "data", GetParam().mode);
    const ChildOutcome outcome = RunInChild(
        [&] {
            CFile file(path, CFile::modeReadWrite);
            // Reached if the open wrongly succeeds: it would turn "data" into "Data", which the
            // comparison at the end would show.
            file.Write("D", 1);
        },
        GetParam().dropPrivileges);
    ExpectChildFailed(outcome, CFileException::accessDenied, Msg("Access to %1 was denied.", path));
    ::chmod(path.constData(), 0644);
    // The chmod just before is for mode 0000, which an ordinary user could not read back even as
    // the owner; ReadBytes would then return its marker text.
    EXPECT_EQ(ReadBytes(path), QByteArray("data"));
}

INSTANTIATE_TEST_SUITE_P(, MarkedReadOnlyTest, ::testing::ValuesIn(kMarkedReadOnly),
                         [](const auto& info) { return std::string(info.param.name); });

// One write bit anywhere is enough: the mark is "nobody may write", not "the owner may not".
TEST(FileOpenTest, AFileWritableByItsGroupOnlyOpensForEditingAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may write a file whose owner bits refuse writing";
    CTempDir dir;
    const QByteArray path = dir.File("group.bin");
    // 0464 is r--rw-r--: the owner has no write bit, and the group has the single one there is.
    WriteBytes(path, "data", 0464);
    CFile file(path, CFile::modeReadWrite);
    file.Write("D", 1);
    EXPECT_EQ(ReadBytes(path), QByteArray("Data"));
}

// Opened only to read, a read-only file is no refusal: it shows, and nothing can be written
// through it.
class ReadOnlyOpenOfMarkedFileTest : public ::testing::TestWithParam<bool> {};

TEST_P(ReadOnlyOpenOfMarkedFileTest, ReadsTheBytesAndWritesNone)
{
    CTempDir dir;
    const QByteArray path = dir.File("read-only.bin");
    WriteBytes(path, "data", 0444);
    const ChildOutcome outcome = RunInChild(
        [&] {
            CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
            char bytes[4] = {};
            // A gtest failure recorded in the child would not reach the parent, so a wrong read is
            // reported by an exit code of its own.
            if (file.Read(bytes, 4) != 4 || std::memcmp(bytes, "data", 4) != 0)
                ::_exit(kOtherFailure);
            file.Seek(0, CFile::begin);
            // This write is what has to throw. Its cause, invalidFile, also proves that the open
            // and the read before it passed: a refused open would have given accessDenied.
            file.Write("D", 1);
        },
        /*dropPrivileges=*/GetParam());
    ExpectChildFailed(outcome, CFileException::invalidFile,
                      Msg("An invalid file handle was associated with %1.", path));
    EXPECT_EQ(ReadBytes(path), QByteArray("data"));
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlyOpenOfMarkedFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AsNobody" : "AsWhoeverRuns"; });

TEST(FileOpenTest, FileOfAnotherUserOpensWhenWritableThoughItsLeaseIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can open a file as a user who does not own it";
    CTempDir dir;
    const QByteArray path = dir.File("shared.bin");
    WriteBytes(path, "data", 0666);
    const int other = ::open(path.constData(), O_RDONLY | O_CLOEXEC);  // no lock, no lease for nobody
    ASSERT_GE(other, 0);
    // The kernel leases a file to its owner or to a process with CAP_LEASE. The child, as nobody,
    // is neither, so it cannot notice the reader above, and the open must succeed all the same.
    const ChildOutcome outcome = RunInChild(
        [&] {
            CFile file(path, CFile::modeReadWrite);
            file.Write("D", 1);
        },
        /*dropPrivileges=*/true);
    ::close(other);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.code, kOpened) << outcome.message;
    EXPECT_EQ(ReadBytes(path), QByteArray("Data"));
}

TEST(FileOpenTest, TooManyOpenFiles)
{
    CTempDir dir;
    const QByteArray path = dir.File("a.bin");
    WriteBytes(path, "data");
    const ChildOutcome outcome = RunInChild([&] {
        // Set in the child, so the low limit ends with it and the test process keeps its own.
        const rlimit limit{32, 32};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(kOtherFailure);
        // Copies of descriptor 0 fill the table until dup fails, so the open that follows finds no
        // free descriptor.
        while (::dup(0) >= 0) {
        }
        CFile file(path, CFile::modeReadWrite);
    });
    ExpectChildFailed(outcome, CFileException::tooManyOpenFiles,
                      Msg("%1 could not be opened because there are too many open files.", path));
}

// A lock held through another open file description, as a second Tolvane would hold it. The
// open runs as nobody, who may not take a lease on root's file: only the lock can refuse it.
class LockedFileTest : public ::testing::TestWithParam<int> {};

TEST_P(LockedFileTest, IsASharingViolation)
{
    CTempDir dir;
    const QByteArray path = dir.File("locked.bin");
    WriteBytes(path, "data", 0666);
    // flock does not ask for write access, so a descriptor open for reading can hold the exclusive
    // lock as well as the shared one.
    const int holder = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // LOCK_NB makes an unexpected conflict fail here at once instead of waiting.
    ASSERT_EQ(::flock(holder, GetParam() | LOCK_NB), 0);
    // The child inherits the holder's descriptor, but its CFile opens the path anew, and the lock
    // stands between those two opens. RunInChild returns after the child has ended, so the lock is
    // held for the whole attempt.
    const ChildOutcome outcome =
        RunInChild([&] { CFile file(path, CFile::modeReadWrite); }, /*dropPrivileges=*/true);
    ::close(holder);
    ExpectChildFailed(outcome, CFileException::sharingViolation,
                      Msg("A sharing violation occurred while accessing %1.", path));
}

INSTANTIATE_TEST_SUITE_P(, LockedFileTest, ::testing::Values(LOCK_EX, LOCK_SH),
                         [](const auto& info) { return info.param == LOCK_EX ? "Exclusive" : "Shared"; });

TEST(FileOpenTest, IsExclusiveUntilClosed)
{
    CTempDir dir;
    const QByteArray path = dir.File("a.bin");
    WriteBytes(path, "data");
    {
        CFile first(path, CFile::modeReadWrite);
        // The second open comes from the same process and is refused all the same: the exclusion
        // is between opens, not between processes.
        ExpectOpenFails(path, 11, "A sharing violation occurred while accessing %1.");
        first.Close();
        CFile second(path, CFile::modeReadWrite);  // throws if the close kept the lock
        EXPECT_TRUE(second.IsOpen());
    }
    CFile third(path, CFile::modeReadWrite);  // the destructor let go too
    EXPECT_EQ(third.GetFilePath(), path);
}

// Whether this file system grants write leases to this process at all.
bool LeasesWork(const QByteArray& path, std::string* why)
{
    // To be called before the test opens the file itself: a write lease is granted while nobody
    // else has the file open, so a later call would wrongly report that leases do not work. why is
    // filled when the result is false, from errno before close can change it.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::fcntl(fd, F_SETSIG, SIGURG);
    // The signal for a broken lease was just set to SIGURG, which is ignored by default, so an
    // opener arriving now cannot end the test program.
    const bool granted = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (granted)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        *why = std::string("F_SETLEASE: ") + std::strerror(errno);
    ::close(fd);
    return granted;
}

// Another program that opened the file without any lock, for reading or for writing.
class OpenElsewhereTest : public ::testing::TestWithParam<int> {};

TEST_P(OpenElsewhereTest, IsASharingViolationWhereLeasesWork)
{
    CTempDir dir;
    const QByteArray path = dir.File("busy.bin");
    WriteBytes(path, "data");
    std::string why;
    if (!LeasesWork(path, &why))
        GTEST_SKIP() << "the file system grants no write lease here (" << why
                     << "), so a file open without a lock cannot be noticed";
    const int other = ::open(path.constData(), GetParam() | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The other descriptor holds no lock, so the refusal has to come from the lease. Once it is
    // closed, the same open must succeed.
    ExpectOpenFails(path, 11, "A sharing violation occurred while accessing %1.");
    ::close(other);
    CFile file(path, CFile::modeReadWrite);
    EXPECT_TRUE(file.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(, OpenElsewhereTest, ::testing::Values(O_RDONLY, O_RDWR),
                         [](const auto& info) { return info.param == O_RDONLY ? "ForReading" : "ForWriting"; });

// ---------------------------------------------------------------------------------------------
// Opening only to read: a shared lock among readers, refused by and refusing an exclusive one.

constexpr unsigned kEdit = CFile::modeReadWrite;
// Two viewers can share a file, but a viewer and an editor exclude each other, whichever comes
// first.
constexpr unsigned kView = CFile::modeRead | CFile::shareDenyWrite;

struct SharingCase {
    const char* name;
    unsigned holder;  // how this process holds the file
    unsigned opener;  // how a second process then opens it
    bool refused;
    // As nobody the second process may take no lease on root's file, so the lock alone
    // decides; as root the lease probe has its say too.
    bool dropPrivileges;
};

// The same three pairs run twice, first with the runner's own rights and then as nobody. Viewer
// beside viewer is the pair that must not be refused.
const SharingCase kSharing[] = {
    {"EditorThenViewer", kEdit, kView, true, false},
    {"ViewerThenViewer", kView, kView, false, false},
    {"ViewerThenEditor", kView, kEdit, true, false},
    {"EditorThenViewerByTheLockAlone", kEdit, kView, true, true},
    {"ViewerThenViewerByTheLockAlone", kView, kView, false, true},
    {"ViewerThenEditorByTheLockAlone", kView, kEdit, true, true},
};

class SharingTest : public ::testing::TestWithParam<SharingCase> {};

TEST_P(SharingTest, RefusesWithASharingViolationOrShares)
{
    const SharingCase& c = GetParam();
    CTempDir dir;
    const QByteArray path = dir.File("shared.bin");
    WriteBytes(path, "data", 0666);
    // Stays open in this process while the child tries, and is closed explicitly further down.
    CFile holder(path, c.holder);
    const ChildOutcome outcome = RunInChild(
        [&] {
            CFile second(path, c.opener);
            char bytes[4] = {};
            // A shared open must also deliver the file's bytes, so a successful open alone does
            // not pass.
            if (second.Read(bytes, 4) != 4 || std::memcmp(bytes, "data", 4) != 0)
                ::_exit(kOtherFailure);
        },
        c.dropPrivileges);
    if (c.refused) {
        ExpectChildFailed(outcome, CFileException::sharingViolation,
                          Msg("A sharing violation occurred while accessing %1.", path));
    } else {
        ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
        EXPECT_EQ(outcome.code, kOpened) << outcome.message;
    }
    // Once the holder lets go, the refused mode opens too.
    holder.Close();
    // A lock left behind by Close would show here as cause 11 in place of kOpened. The new child
    // opens the file from the start, with the same rights as before.
    EXPECT_EQ(RunInChild([&] { CFile again(path, c.opener); }, c.dropPrivileges).code, kOpened);
}

INSTANTIATE_TEST_SUITE_P(, SharingTest, ::testing::ValuesIn(kSharing),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that holds the file open without any lock: a reader does not keep another reader
// out, a writer does, where the kernel grants leases.
class ViewerBesideAnUnlockedOpenerTest : public ::testing::TestWithParam<int> {};

TEST_P(ViewerBesideAnUnlockedOpenerTest, IsRefusedOnlyBesideAWriter)
{
    CTempDir dir;
    const QByteArray path = dir.File("busy.bin");
    WriteBytes(path, "data");
    std::string why;
    if (!LeasesWork(path, &why))
        GTEST_SKIP() << "the file system grants no lease here (" << why
                     << "), so a file open without a lock cannot be noticed";
    const int other = ::open(path.constData(), GetParam() | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The kernel grants a read lease beside other readers but not beside a writer, and the two
    // branches expect that difference.
    if (GetParam() == O_RDWR) {
        ExpectFileError([&] { CFile f(path, kView); }, CFileException::sharingViolation,
                        Msg("A sharing violation occurred while accessing %1.", path));
    } else {
        CFile viewer(path, kView);
        EXPECT_TRUE(viewer.IsOpen());
    }
    ::close(other);
    // With the other program gone, the viewer opens in both cases, so a refusal leaves nothing
    // behind that blocks a later open.
    CFile viewer(path, kView);
    EXPECT_TRUE(viewer.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(, ViewerBesideAnUnlockedOpenerTest, ::testing::Values(O_RDONLY, O_RDWR),
                         [](const auto& info) { return info.param == O_RDONLY ? "Reader" : "Writer"; });

// A file system mounted read-only: editing is denied, looking is not.
TEST(FileOpenTest, AFileOnAReadOnlyFileSystemOpensOnlyToRead)
{
    CTempDir dir;
    const QByteArray mountPoint = dir.File("ro");
    ASSERT_EQ(::mkdir(mountPoint.constData(), 0755), 0);
    // Mounting needs privileges, so the test is skipped without them. The file system starts out
    // writable, because the file has to be created before the switch to read-only.
    if (::mount("tolvane-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); CI runs as root and can";
    const QByteArray path = mountPoint + "/data.bin";
    WriteBytes(path, "data");
    const bool remounted = ::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    // Kept at once, since the calls up to the final assertion may overwrite errno.
    const int remountError = errno;
    // A failed remount is not asserted here, because ASSERT would return from the test and leave
    // the file system mounted.
    if (remounted) {
        ExpectOpenFails(path, CFileException::accessDenied, "Access to %1 was denied.");
        // Closed at the end of this block, before the unmount.
        CFile viewer(path, kView);
        char bytes[4] = {};
        EXPECT_EQ(viewer.Read(bytes, 4), 4u);
        EXPECT_EQ(QByteArray(bytes, 4), QByteArray("data"));
    }
    ::umount2(mountPoint.constData(), MNT_DETACH);
    ASSERT_TRUE(remounted) << "remount read-only: " << std::strerror(remountError);
}

// An opener that arrives while the probe holds its lease breaks the lease, and the kernel
// signals the lease holder. The default signal, SIGIO, would end the program.
TEST(FileOpenTest, ConcurrentOpenerDuringTheLeaseProbeDoesNotKillUs)
{
    CTempDir dir;
    const QByteArray path = dir.File("contended.bin");
    WriteBytes(path, "data");
    std::string why;
    if (!LeasesWork(path, &why))
        GTEST_SKIP() << "the file system grants no write lease here (" << why << ")";

    const pid_t opener = ::fork();
    if (opener == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Two things bound the opener's life: the signal it gets when its parent dies, and these
        // ten seconds. Normally the test kills it earlier.
        const std::time_t stop = std::time(nullptr) + 10;
        while (std::time(nullptr) < stop) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        ::_exit(0);
    }
    ASSERT_GT(opener, 0);

    // The probing runs in a second child, so a deadly signal ends that child and is reported, and
    // the test program survives.
    const ChildOutcome outcome = RunInChild([&] {
        timespec start;
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            timespec now;
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            // Compares whole seconds, so the loop lasts until the clock's next full second: a
            // start at 5.9 ends at 6.0, and no run goes on much beyond one second.
            if (now.tv_sec - start.tv_sec >= 1)
                break;
            try {
                CFile file(path, CFile::modeReadWrite);
            } catch (const CFileException& e) {
                // A sharing violation is expected whenever the opener has the file at that moment,
                // and the loop tries again. Another cause is thrown on to RunInChild and becomes
                // the child's exit code.
                if (e.m_cause != CFileException::sharingViolation)
                    throw;
            }
        }
    });
    ::kill(opener, SIGKILL);
    ::waitpid(opener, nullptr, 0);
    ASSERT_TRUE(outcome.exited) << "the prober died of signal " << outcome.signal << " ("
                                << ::strsignal(outcome.signal) << ")";
    EXPECT_EQ(outcome.code, kOpened) << outcome.message;
}

TEST(FileOpenTest, FailedOpenKeepsThePreviousFileOpen)
{
    CTempDir dir;
    const QByteArray good = dir.File("good.bin");
    WriteBytes(good, "abc");
    CFile file(good, CFile::modeReadWrite);
    // A position other than 0 shows whether the failed open disturbed it: the later write must
    // land on offset 1 and turn "abc" into "aZc".
    file.Seek(1, CFile::begin);
    ExpectFileError([&] { file.Open(dir.File("absent.bin"), CFile::modeReadWrite); }, 2,
                    Msg("%1 was not found.", dir.File("absent.bin")));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetFilePath(), good);
    EXPECT_EQ(file.Seek(0, CFile::current), 1u);
    file.Write("Z", 1);
    EXPECT_EQ(ReadBytes(good), QByteArray("aZc"));
}

TEST(FileOpenTest, OpeningAnotherFileLetsGoOfTheFirst)
{
    CTempDir dir;
    WriteBytes(dir.File("one"), "1");
    WriteBytes(dir.File("two"), "22");
    CFile file(dir.File("one"), CFile::modeReadWrite);
    // Called on an object that is already open: the new file takes the place of the old one,
    // without a Close in between.
    file.Open(dir.File("two"), CFile::modeReadWrite);
    EXPECT_EQ(file.GetFilePath(), dir.File("two"));
    EXPECT_EQ(file.GetLength(), 2u);
    CFile again(dir.File("one"), CFile::modeReadWrite);  // its lock is gone
    EXPECT_TRUE(again.IsOpen());
}

TEST(FileOpenTest, FollowsASymlinkToARegularFile)
{
    CTempDir dir;
    WriteBytes(dir.File("target"), "abc");
    ASSERT_EQ(::symlink(dir.File("target").constData(), dir.File("link").constData()), 0);
    CFile file(dir.File("link"), CFile::modeReadWrite);
    file.Seek(2, CFile::begin);
    file.Write("!", 1);
    EXPECT_EQ(ReadBytes(dir.File("target")), QByteArray("ab!"));
}

// ---------------------------------------------------------------------------------------------
// Reading, writing, seeking on real files.

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.File("data.bin");
        m_original = Pattern(4096);
        WriteBytes(m_path, m_original);
        // The file has to exist by now, since opening with modeReadWrite does not create one.
        m_file.Open(m_path, CFile::modeReadWrite);
    }

    // Declared before m_file and therefore destroyed after it, so the file is closed before its
    // folder object goes.
    CTempDir m_dir;
    QByteArray m_path;
    // The bytes as first written, against which the tests compare what they read or change.
    QByteArray m_original;
    CFile m_file;
};

TEST_F(FileIoTest, EmptyFileHasLengthZeroAndReadsNothing)
{
    WriteBytes(m_dir.File("empty"), "");
    CFile empty(m_dir.File("empty"), CFile::modeReadWrite);
    EXPECT_EQ(empty.GetLength(), 0u);
    // Filled with a known letter, so that a read of nothing can be seen to leave the buffer alone.
    char buffer[4] = {'k', 'k', 'k', 'k'};
    EXPECT_EQ(empty.Read(buffer, 4), 0u);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("kkkk"));
}

TEST_F(FileIoTest, WriteChangesExactlyOneByteOnDisk)
{
    // The first byte, one in the middle and the last one of the 4096.
    for (const int offset : {0, 1777, 4095}) {
        SCOPED_TRACE(offset);
        // Read afresh in each round, because the earlier rounds have already changed other bytes.
        QByteArray expected = ReadBytes(m_path);
        // The complement differs from any byte value, so the write always makes a visible change.
        const char value = char(~expected[offset]);
        expected[offset] = value;
        EXPECT_EQ(m_file.Seek(offset, CFile::begin), std::uint64_t(offset));
        m_file.Write(&value, 1);
        EXPECT_EQ(m_file.Seek(0, CFile::current), std::uint64_t(offset + 1));
        // Even the write at 4095, which moves the position to 4096, must not lengthen the file.
        EXPECT_EQ(m_file.GetLength(), 4096u);
        // Read through another handle while ours is still open: the byte is already there.
        EXPECT_EQ(ReadBytes(m_path), expected);
    }
}

TEST_F(FileIoTest, ReadInsideTheFile)
{
    char buffer[100];
    m_file.Seek(1000, CFile::begin);
    EXPECT_EQ(m_file.Read(buffer, 100), 100u);
    EXPECT_EQ(QByteArray(buffer, 100), m_original.mid(1000, 100));
    EXPECT_EQ(m_file.Seek(0, CFile::current), 1100u);
}

TEST_F(FileIoTest, ReadPastTheEndReadsTheRestAndLeavesTheBufferTail)
{
    QByteArray buffer(256, '\xAA');
    m_file.Seek(4096 - 10, CFile::begin);
    // From offset 4086 ten bytes are left, so asking for 256 gives 10 and no exception. Asking
    // again at the end gives 0.
    EXPECT_EQ(m_file.Read(buffer.data(), 256), 10u);
    EXPECT_EQ(buffer.left(10), m_original.right(10));
    EXPECT_EQ(buffer.mid(10), QByteArray(246, '\xAA'));
    EXPECT_EQ(m_file.Seek(0, CFile::current), 4096u);
    EXPECT_EQ(m_file.Read(buffer.data(), 256), 0u);
}

TEST_F(FileIoTest, SeekFromEachOrigin)
{
    EXPECT_EQ(m_file.Seek(100, CFile::begin), 100u);
    EXPECT_EQ(m_file.Seek(-30, CFile::current), 70u);
    EXPECT_EQ(m_file.Seek(5, CFile::current), 75u);
    EXPECT_EQ(m_file.Seek(-1, CFile::end), 4095u);
    // A position behind the end is allowed: 4096 + 10 gives 4106. It does not lengthen the file,
    // as a read there gives 0 and one byte back from the end is still byte 4095.
    EXPECT_EQ(m_file.Seek(10, CFile::end), 4106u);
    char c = 0;
    EXPECT_EQ(m_file.Read(&c, 1), 0u);
    m_file.Seek(-1, CFile::end);
    EXPECT_EQ(m_file.Read(&c, 1), 1u);
    EXPECT_EQ(c, m_original[4095]);
}

TEST_F(FileIoTest, SeekBeforeTheStartFailsAndKeepsThePosition)
{
    // From position 50 in a file of 4096 bytes, the first three cases all land on -1: 0 - 1, 50 -
    // 51 and 4096 - 4097. INT64_MIN checks that an extreme distance is refused in the same way and
    // does not wrap round to a valid position.
    const struct {
        std::int64_t offset;
        CFile::SeekPosition from;
    } cases[] = {{-1, CFile::begin}, {-51, CFile::current}, {-4097, CFile::end}, {INT64_MIN, CFile::end}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        m_file.Seek(50, CFile::begin);
        // A failed seek does not name the file, although it is open and has a path.
        ExpectFileError([&] { m_file.Seek(c.offset, c.from); }, 9, "Seek failed on an unnamed file");
        EXPECT_EQ(m_file.Seek(0, CFile::current), 50u);
    }
}

TEST_F(FileIoTest, SeekBeyondTheLargestOffsetFails)
{
    // The largest 64-bit offset is itself a valid position; one step further would overflow, and
    // it must fail without moving the position.
    m_file.Seek(INT64_MAX, CFile::begin);
    ExpectFileError([&] { m_file.Seek(1, CFile::current); }, 9, "Seek failed on an unnamed file");
    EXPECT_EQ(m_file.Seek(0, CFile::current), std::uint64_t(INT64_MAX));
}

TEST_F(FileIoTest, WriteThroughAReadOnlyHandleIsAnInvalidHandle)
{
    // The fixture's editing handle would keep the reader out, so it has to go first.
    m_file.Close();
    CFile reader(m_path, CFile::modeRead);
    ExpectFileError([&] { reader.Write("x", 1); }, 6, Msg("An invalid file handle was associated with %1.", m_path));
    EXPECT_EQ(ReadBytes(m_path), m_original);
}

TEST_F(FileIoTest, CloseReleasesTheFileAndLeavesTheObjectClosed)
{
    m_file.Close();
    EXPECT_FALSE(m_file.IsOpen());
    EXPECT_TRUE(m_file.GetFilePath().isEmpty());
    m_file.Close();  // a second close has nothing to do
    char c;
    ExpectFileError([&] { m_file.Read(&c, 1); }, 6, "An invalid file handle was associated with an unnamed file.");
}

TEST(FileNotOpenTest, EveryOperationIsAnInvalidHandle)
{
    // An object that was never opened must throw from each of these calls, so a caller cannot take
    // a 0 for an empty file.
    const struct {
        const char* name;
        std::function<void(CFile&)> run;
    } cases[] = {
        {"Read", [](CFile& f) { char c; f.Read(&c, 1); }},
        {"Write", [](CFile& f) { f.Write("x", 1); }},
        {"Seek", [](CFile& f) { f.Seek(0, CFile::begin); }},
        {"GetLength", [](CFile& f) { f.GetLength(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        ExpectFileError([&] { c.run(file); }, 6, "An invalid file handle was associated with an unnamed file.");
    }
}

// ---------------------------------------------------------------------------------------------
// Faults of the device, simulated through the system-call seam.

struct Faults {
    // The defaults mean no fault. The interruption counts run down as calls use them up, while an
    // error stays in force until the test changes it.
    int preadInterruptions = 0;   // EINTR before anything is read
    int preadError = 0;           // every call fails with this, when set
    int pwriteInterruptions = 0;  // EINTR before anything is written (either write call)
    int pwriteError = 0;
    // The call returns 0 without an error; the write tests expect this to be reported as a full
    // disk.
    bool pwriteWritesNothing = false;
    size_t chunk = SIZE_MAX;  // the most one call transfers
    int fdatasyncInterruptions = 0;
    int fdatasyncError = 0;  // also the failure of RWF_DSYNC's own sync, once the bytes are written
    int dsyncRefusal = 0;    // pwritev2 refuses RWF_DSYNC with this, as some file systems do

    // The counters from here on are kept by the replacement calls and read by the tests.
    int pwritev2Calls = 0;
    int fdatasyncCalls = 0;
    size_t bytesWritten = 0;
    size_t bytesDurable = 0;  // written and then synced, by RWF_DSYNC or by fdatasync
};
// Global because the replacement calls are plain function pointers, which cannot carry state of
// their own.
Faults g_faults;

// A write call's faults, shared by both; -1 with errno set, 0 for no progress, else the bytes
// to transfer.
ssize_t WriteFault(size_t count)
{
    // The faults apply in a fixed order: interruptions first, then the error, then no progress,
    // then the size limit. A test can therefore combine interruptions with partial writes.
    if (g_faults.pwriteInterruptions > 0) {
        --g_faults.pwriteInterruptions;
        errno = EINTR;
        return -1;
    }
    if (g_faults.pwriteError) {
        errno = g_faults.pwriteError;
        return -1;
    }
    if (g_faults.pwriteWritesNothing)
        return 0;
    // With chunk 3, a write of ten bytes goes through as 3, 3, 3 and 1.
    return ssize_t(std::min(count, g_faults.chunk));
}

// The entries are matched by position: pread, pwrite, fdatasync, pwritev2. They must keep the
// order of the members of FileSystemCalls.
const FileSystemCalls kFaultyCalls = {
    [](int fd, void* buf, size_t count, off_t offset) -> ssize_t {
        if (g_faults.preadInterruptions > 0) {
            --g_faults.preadInterruptions;
            errno = EINTR;
            return -1;
        }
        if (g_faults.preadError) {
            errno = g_faults.preadError;
            return -1;
        }
        // Real bytes are read, just fewer at a time, so the caller has to put the pieces together
        // correctly.
        return ::pread(fd, buf, std::min(count, g_faults.chunk), offset);
    },
    [](int fd, const void* buf, size_t count, off_t offset) -> ssize_t {
        const ssize_t allowed = WriteFault(count);
        if (allowed <= 0)
            return allowed;
        const ssize_t n = ::pwrite(fd, buf, size_t(allowed), offset);
        if (n > 0)
            g_faults.bytesWritten += size_t(n);
        return n;
    },
    [](int fd) -> int {
        // Counted before the faults, so interrupted and failed calls are included.
        ++g_faults.fdatasyncCalls;
        if (g_faults.fdatasyncInterruptions > 0) {
            --g_faults.fdatasyncInterruptions;
            errno = EINTR;
            return -1;
        }
        if (g_faults.fdatasyncError) {
            errno = g_faults.fdatasyncError;
            return -1;
        }
        const int result = ::fdatasync(fd);
        // A successful sync covers all that was written before it, so the durable count catches up
        // with the written one.
        if (result == 0)
            g_faults.bytesDurable = g_faults.bytesWritten;
        return result;
    },
    [](int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags) -> ssize_t {
        ++g_faults.pwritev2Calls;
        // Checked before WriteFault, so a refused call writes nothing and uses up no interruption;
        // it has already been counted as a call.
        if (g_faults.dsyncRefusal && (flags & RWF_DSYNC)) {
            errno = g_faults.dsyncRefusal;
            return -1;
        }
        // This replacement handles a single buffer.
        if (iovcnt != 1) {
            errno = EINVAL;
            return -1;
        }
        const ssize_t allowed = WriteFault(iov[0].iov_len);
        if (allowed <= 0)
            return allowed;
        // The flag is imitated by a plain write followed by fdatasync, so the tests do not depend
        // on the real file system accepting RWF_DSYNC.
        const ssize_t n = ::pwrite(fd, iov[0].iov_base, size_t(allowed), offset);
        if (n <= 0)
            return n;
        // Counted before the sync can fail, so a failure there leaves bytesWritten ahead of
        // bytesDurable.
        g_faults.bytesWritten += size_t(n);
        if (!(flags & RWF_DSYNC))
            return n;
        // The bytes are in the file; the device fails to keep them, and the call says so.
        if (g_faults.fdatasyncError) {
            errno = g_faults.fdatasyncError;
            return -1;
        }
        if (::fdatasync(fd) != 0)
            return -1;
        g_faults.bytesDurable = g_faults.bytesWritten;
        return n;
    },
};

// How the file system takes a durable write: RWF_DSYNC, or a refusal of it and then pwrite and
// fdatasync.
struct WritePath {
    const char* name;
    int dsyncRefusal;
};
// The refusal may come as either of two errors, and both must lead to the same fallback; 0 means
// the flag is accepted.
const WritePath kWritePaths[] = {{"Dsync", 0}, {"NoDsyncEopnotsupp", EOPNOTSUPP}, {"NoDsyncEinval", EINVAL}};

void PrintTo(const WritePath& p, std::ostream* os)
{
    *os << p.name;
}

class FileFaultTest : public FileIoTest {
protected:
    void SetUp() override
    {
        // The base class writes and opens the file through the real calls. The faults left by an
        // earlier test are cleared before the table goes in.
        FileIoTest::SetUp();
        g_faults = Faults{};
        AfxSetFileSystemCalls(&kFaultyCalls);
    }
    // Puts the real calls back even after a failed test, so the faults do not reach the tests that
    // follow in this process.
    void TearDown() override { AfxSetFileSystemCalls(nullptr); }
};

TEST_F(FileFaultTest, InterruptedAndPartialReadsAreResumed)
{
    // Three calls fail with EINTR, then 100 bytes arrive in pieces of 7: fourteen full ones and a
    // last one of 2.
    g_faults.preadInterruptions = 3;
    g_faults.chunk = 7;
    QByteArray buffer(100, '\0');
    m_file.Seek(500, CFile::begin);
    EXPECT_EQ(m_file.Read(buffer.data(), 100), 100u);
    EXPECT_EQ(buffer, m_original.mid(500, 100));
    // Shows that the interruptions were really met and not bypassed.
    EXPECT_EQ(g_faults.preadInterruptions, 0);
}

class WritePathTest : public FileFaultTest, public ::testing::WithParamInterface<WritePath> {
protected:
    void SetUp() override
    {
        // Must come first, since it resets g_faults and would wipe out the refusal set below.
        FileFaultTest::SetUp();
        g_faults.dsyncRefusal = GetParam().dsyncRefusal;
    }
};

TEST_P(WritePathTest, InterruptedAndPartialWritesAreResumedAndDurableOnReturn)
{
    g_faults.pwriteInterruptions = 3;
    g_faults.fdatasyncInterruptions = 2;
    g_faults.chunk = 3;
    m_file.Seek(10, CFile::begin);
    m_file.Write("0123456789", 10);
    QByteArray expected = m_original;
    expected.replace(10, 10, "0123456789");
    EXPECT_EQ(ReadBytes(m_path), expected);
    EXPECT_EQ(m_file.Seek(0, CFile::current), 20u);
    // Exactly ten: a resumed write continues after the bytes already written and repeats none.
    EXPECT_EQ(g_faults.bytesWritten, 10u);
    EXPECT_EQ(g_faults.bytesDurable, 10u);
    // A write that is durable by itself needs no sync after it; one that is not, one sync after
    // its last byte (two interrupted here, one that went through).
    EXPECT_EQ(g_faults.fdatasyncCalls, GetParam().dsyncRefusal ? 3 : 0);
}

TEST_P(WritePathTest, ARefusedFlagIsAskedForOnceAFile)
{
    m_file.Seek(0, CFile::begin);
    m_file.Write("ab", 2);
    m_file.Write("cd", 2);
    EXPECT_EQ(g_faults.bytesDurable, 4u);
    // After a refusal the second write goes straight to pwrite, so there is one request in all;
    // where the flag is accepted, each write makes its own.
    EXPECT_EQ(g_faults.pwritev2Calls, GetParam().dsyncRefusal ? 1 : 2);
    // A file opened anew asks again: it may live on another file system.
    m_file.Close();
    m_file.Open(m_path, CFile::modeReadWrite);
    m_file.Write("ef", 2);
    EXPECT_EQ(g_faults.pwritev2Calls, GetParam().dsyncRefusal ? 2 : 3);
    EXPECT_EQ(g_faults.bytesDurable, 6u);
    // The position starts again at 0 after the reopening, so "ef" replaces "ab" and leaves "cd" in
    // place.
    EXPECT_EQ(ReadBytes(m_path).left(4), QByteArray("efcd"));
}

INSTANTIATE_TEST_SUITE_P(, WritePathTest, ::testing::ValuesIn(kWritePaths),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteFaultCase {
    const char* name;
    // Sets its fault on the given state. It has to run after SetUp, which clears that state.
    void (*arm)(Faults&);
    int cause;
    const char* text;
};

// The fdatasync faults work on both ways of writing: as the failure of the flag's own sync, or of
// the separate call after pwrite.
const WriteFaultCase kWriteFaults[] = {
    {"PwriteEio", [](Faults& f) { f.pwriteError = EIO; }, 10,
     "A hardware I/O error was reported while accessing %1."},
    {"PwriteEnospc", [](Faults& f) { f.pwriteError = ENOSPC; }, 13, "Disk full while accessing %1."},
    {"PwriteEdquot", [](Faults& f) { f.pwriteError = EDQUOT; }, 13, "Disk full while accessing %1."},
    {"ShortWrite", [](Faults& f) { f.pwriteWritesNothing = true; }, 13, "Disk full while accessing %1."},
    {"FdatasyncEio", [](Faults& f) { f.fdatasyncError = EIO; }, 10,
     "A hardware I/O error was reported while accessing %1."},
    {"FdatasyncEnospc", [](Faults& f) { f.fdatasyncError = ENOSPC; }, 13, "Disk full while accessing %1."},
};

// Crosses the six faults with the three write paths, which makes 18 tests.
class WriteFaultTest : public FileFaultTest,
                       public ::testing::WithParamInterface<std::tuple<WriteFaultCase, WritePath>> {};

TEST_P(WriteFaultTest, IsReportedWithThePathAndKeepsThePosition)
{
    const auto& [fault, writePath] = GetParam();
    fault.arm(g_faults);
    g_faults.dsyncRefusal = writePath.dsyncRefusal;
    m_file.Seek(7, CFile::begin);
    try {
        m_file.Write("x", 1);
        ADD_FAILURE() << "the write reported success";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, fault.cause);
        EXPECT_EQ(e.m_strFileName, m_path);
        EXPECT_EQ(e.GetErrorMessage().toStdString(), Msg(fault.text, m_path));
    }
    // A failed sync may leave the byte in the file, but it must not count as kept.
    EXPECT_EQ(g_faults.bytesDurable, 0u);
    // The position stays at 7 even when the byte was written and just the sync failed, so a
    // repeated write goes to the same place.
    EXPECT_EQ(m_file.Seek(0, CFile::current), 7u);
    EXPECT_TRUE(m_file.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(, WriteFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kWriteFaults), ::testing::ValuesIn(kWritePaths)),
                         [](const auto& info) {
                             // Joins the two names, as in PwriteEioDsync, which keeps them unique
                             // across the combinations.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

TEST_F(FileFaultTest, ReadErrorCarriesNoPath)
{
    g_faults.preadError = EIO;
    char buffer[16];
    m_file.Seek(3, CFile::begin);
    // Unlike a failed write, a failed read does not name the file, even though the file is open.
    ExpectFileError([&] { m_file.Read(buffer, 16); }, 10,
                    "A hardware I/O error was reported while accessing an unnamed file.");
    EXPECT_EQ(m_file.Seek(0, CFile::current), 3u);
}

TEST_F(FileFaultTest, RestoringTheDefaultsReachesTheRealSystem)
{
    // Left set on purpose: the read below can succeed only if it no longer passes through the
    // replacement calls.
    g_faults.preadError = EIO;
    AfxSetFileSystemCalls(nullptr);
    char c = 0;
    EXPECT_EQ(m_file.Read(&c, 1), 1u);
    EXPECT_EQ(c, m_original[0]);
}

}  // namespace
