#include "platform/File.h"

#include "platform/TestHooks.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

// Indexed by cause; %1 is the path.
constexpr std::array<const char*, 15> kCauseTexts = {
    "No error occurred.",
    "An unknown error occurred while accessing %1.",
    "%1 was not found.",
    "%1 contains an invalid path.",
    "%1 could not be opened because there are too many open files.",
    "Access to %1 was denied.",
    "An invalid file handle was associated with %1.",
    "%1 could not be removed because it is the current directory.",
    "%1 could not be created because the directory is full.",
    "Seek failed on %1",
    "A hardware I/O error was reported while accessing %1.",
    "A sharing violation occurred while accessing %1.",
    "A locking violation occurred while accessing %1.",
    "Disk full while accessing %1.",
    "An attempt was made to access %1 past its end.",
};

constexpr const char* kUnnamedFile = "an unnamed file";

// The folder that holds path's last component, as dirname(3) sees it.
QByteArray ParentFolder(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    path.truncate(slash);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool IsFolder(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads and writes go through these, which tests replace to simulate faults.
const FileSystemCalls kDefaultSystemCalls = {::pread, ::pwrite, ::fdatasync, ::pwritev2};
const FileSystemCalls* g_systemCalls = &kDefaultSystemCalls;

// The one errno a refused special file reports: it is what the kernel itself answers when a
// special file cannot be opened the way it was asked.
constexpr int kNotARegularFile = ENXIO;

// The kernel's own files in /proc and /sys call themselves regular, yet their sizes are not what
// they hold (most say 0, /proc/self/mem fails its first read) and writing one acts on the system.
bool IsKernelFileSystem(const struct statfs& fs)
{
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

// The kernel lets root write a file whatever its permission bits say; a file that gives write
// to nobody is marked read-only by its owner, and that mark holds for every user.
bool IsMarkedReadOnly(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The answers by which a kernel or a file system says it does not know RWF_DSYNC (or pwritev2
// at all), as opposed to a write that failed.
bool RefusesDsync(int error)
{
    return error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

[[noreturn]] void ThrowNotOpen()
{
    throw CFileException(CFileException::invalidFile, EBADF);
}

}  // namespace

CFileException::CFileException(int cause, int osError, QByteArray fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
}

CFileException CFileException::WithText(int cause, QString text, QByteArray fileName)
{
    CFileException e(cause, -1, std::move(fileName));
    e.m_strText = std::move(text);
    return e;
}

QString CFileException::GetErrorMessage() const
{
    QString text = m_strText;
    if (text.isEmpty()) {
        const bool known = m_cause >= 0 && m_cause < int(kCauseTexts.size());
        text = QString::fromLatin1(kCauseTexts[known ? m_cause : genericException]);
    }
    QString name = m_strFileName.isEmpty() ? QString::fromLatin1(kUnnamedFile) : QFile::decodeName(m_strFileName);
    // A NUL in a refused path would end the text early wherever it is handed on as a C string.
    name.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    // replace, not arg: a path may itself hold "%1" or "%2", and it must come out as it is.
    return text.replace(QLatin1String("%1"), name);
}

int CFileException::OsErrorToCause(int osError, const QByteArray& path)
{
    // EAGAIN and EWOULDBLOCK are one value on Linux, so these are tests, not case labels.
    if (osError == EAGAIN || osError == EWOULDBLOCK)
        return sharingViolation;
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        // The system says "no such file" for a missing folder too; the user needs to know which.
        return path.isEmpty() || IsFolder(ParentFolder(path)) ? fileNotFound : badPath;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case ETXTBSY:
    case EBUSY:
        return sharingViolation;
    case EIO:
        return hardIO;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    case EBADF:
        return invalidFile;
    default:
        return genericException;
    }
}

void AfxSetFileSystemCalls(const FileSystemCalls* calls)
{
    g_systemCalls = calls ? calls : &kDefaultSystemCalls;
}

CFile::CFile() = default;

CFile::CFile(const QByteArray& path, unsigned flags)
{
    Open(path, flags);
}

CFile::~CFile()
{
    CloseDescriptors();
}

void CFile::Open(const QByteArray& path, unsigned flags)
{
    // The system would stop at an embedded NUL and open some other file.
    if (path.isEmpty() || path.contains('\0'))
        throw CFileException(CFileException::badPath, EINVAL, path);

    bool writing = (flags & (modeWrite | modeReadWrite)) != 0;
    bool sharedRead = (flags & shareDenyWrite) != 0;
    // A shared lock would let other writers in beside this one, and a read lease cannot be had
    // on a descriptor that writes: such an open could keep none of its promises.
    if (sharedRead && writing)
        throw CFileException(CFileException::genericException, EINVAL, path);

    // Opening a character device can act on the device (a watchdog arms, a serial line raises
    // DTR and resets the board behind it), so special files are refused before they are
    // opened; a block device is storage, read and written like a file. The check after the
    // open still decides: the path can change in between.
    struct stat st;
    const bool found = ::stat(path.constData(), &st) == 0;
    const bool device = found && S_ISBLK(st.st_mode);
    if (found && !S_ISREG(st.st_mode) && !device)
        throw CFileException(CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile,
                             path);
    if (device && (flags & viewDevices) && writing) {
        writing = false;
        sharedRead = true;
    }
    struct statfs fs;
    if (::statfs(path.constData(), &fs) == 0 && IsKernelFileSystem(fs))
        throw CFileException(CFileException::accessDenied, kNotARegularFile, path);
    // Refused before the open as well: opening a file for writing already tells its other
    // users (their leases break, their watches see it), even when nothing is written.
    if (found && writing && IsMarkedReadOnly(st))
        throw CFileException(CFileException::accessDenied, EACCES, path);

    int access = O_RDONLY;
    if (writing)
        access = (flags & modeReadWrite) ? O_RDWR : O_WRONLY;
    // A device written to must be ours alone: the kernel refuses O_EXCL while a file system
    // on it is mounted or another program holds it so, and keeps both away while we hold it.
    if (device && writing)
        access |= O_EXCL;

    // O_NONBLOCK: a FIFO put in place of the file after the check above must not hang the open.
    const int fd = ::open(path.constData(), access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error, path), error, path);
    }

    auto fail = [&](int cause, int error) {
        ::close(fd);
        throw CFileException(cause, error, path);
    };
    auto failWithErrno = [&] {
        const int error = errno;
        fail(CFileException::OsErrorToCause(error), error);
    };

    if (::fstat(fd, &st) != 0)
        failWithErrno();
    const bool opened = S_ISBLK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !opened)
        fail(CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile);
    // A device that took the place of a file after the first look was opened without O_EXCL,
    // or for writing where only viewing was asked of a device.
    if (opened != device)
        fail(CFileException::accessDenied, kNotARegularFile);
    if (::fstatfs(fd, &fs) != 0)
        failWithErrno();
    if (IsKernelFileSystem(fs))
        fail(CFileException::accessDenied, kNotARegularFile);
    if (writing && IsMarkedReadOnly(st))
        fail(CFileException::accessDenied, EACCES);

    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
        failWithErrno();

    // Keeps out a second instance of the program and every program that honours advisory locks:
    // an exclusive open refuses every holder and is refused by each, a shared one only refuses,
    // and is refused by, an exclusive holder.
    if (::flock(fd, (sharedRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int error = errno;
        fail(error == EWOULDBLOCK ? int(CFileException::sharingViolation) : CFileException::OsErrorToCause(error),
             error);
    }

    // A lease is the one way to notice a program that does not lock. A write lease is granted
    // only while nobody else has the file open; a read lease while nobody has it open for
    // writing, so readers that share the file never refuse each other. Should another process
    // open the file (for writing, against a read lease) while we hold the lease, the kernel
    // signals us, by default with SIGIO, whose default action ends the process; the lease's
    // signal is made one that is ignored by default, and without that the probe is not worth
    // the risk. Devices take no leases (the kernel grants them on regular files only).
    if (!opened && ::fcntl(fd, F_SETSIG, SIGURG) == 0) {
        if (::fcntl(fd, F_SETLEASE, sharedRead ? F_RDLCK : F_WRLCK) == 0) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
        } else if (const int error = errno; error == EAGAIN || error == EBUSY) {
            fail(CFileException::sharingViolation, error);
        }
        // Any other refusal (not the owner, a file system without leases) leaves the flock.
    }

    // Only now is the previous file let go, so that a failed open leaves it usable.
    CloseDescriptors();
    m_hFile = fd;
    m_nPosition = 0;
    m_strFileName = path;
    m_bPlainWrites = false;
    m_bBlockDevice = opened;
    m_bWritable = writing;
}

void CFile::ReopenForWriting()
{
    if (m_hFile < 0)
        ThrowNotOpen();
    if (m_bWritable)
        return;
    if (!m_bBlockDevice)
        throw CFileException(CFileException::accessDenied, ENOTBLK, m_strFileName);

    const QByteArray& path = m_strFileName;
    // The node's permission bits mark a device read-only for everyone, as a file's do.
    struct stat held;
    if (::fstat(m_hFile, &held) != 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error), error, path);
    }
    if (IsMarkedReadOnly(held))
        throw CFileException(CFileException::accessDenied, EACCES, path);
    const int fd = ::open(path.constData(), O_RDWR | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error, path), error, path);
    }
    auto fail = [&](int cause, int error) {
        ::close(fd);
        throw CFileException(cause, error, path);
    };
    auto failWithErrno = [&] {
        const int error = errno;
        fail(CFileException::OsErrorToCause(error), error);
    };

    // The path may name another device by now: only the one shown may be written.
    struct stat opened;
    if (::fstat(fd, &opened) != 0)
        failWithErrno();
    if (!S_ISBLK(opened.st_mode) || opened.st_rdev != held.st_rdev)
        fail(CFileException::accessDenied, kNotARegularFile);
    // A write-protected card, or a device set read-only, opens for writing all the same and
    // then refuses every write: it is refused here, before the user believes it writable.
    int readOnly = 0;
    if (::ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0)
        fail(CFileException::accessDenied, EROFS);
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
        failWithErrno();

    // The lock goes from shared to exclusive on the descriptor that holds it. A refused change
    // leaves no lock at all (flock lets go of the old one first), so the shared one is taken
    // back.
    if (::flock(m_hFile, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::flock(m_hFile, LOCK_SH | LOCK_NB);
        fail(error == EWOULDBLOCK ? int(CFileException::sharingViolation) : CFileException::OsErrorToCause(error),
             error);
    }
    m_hLock = m_hFile;
    m_hFile = fd;
    m_bPlainWrites = false;
    m_bWritable = true;
}

bool CFile::IsBlockDevicePath(const QByteArray& path)
{
    struct stat st;
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

unsigned CFile::GetSectorSize() const
{
    if (m_hFile < 0)
        ThrowNotOpen();
    int size = 0;
    if (!m_bBlockDevice)
        throw CFileException(CFileException::genericException, ENOTBLK, m_strFileName);
    if (::ioctl(m_hFile, BLKSSZGET, &size) != 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error), error, m_strFileName);
    }
    return unsigned(size);
}

void CFile::CloseDescriptors()
{
    if (m_hLock >= 0)
        ::close(m_hLock);
    if (m_hFile >= 0)
        ::close(m_hFile);
    m_hLock = -1;
    m_hFile = -1;
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from)
{
    if (m_hFile < 0)
        ThrowNotOpen();

    std::int64_t base = 0;
    switch (from) {
    case begin:
        base = 0;
        break;
    case current:
        base = std::int64_t(m_nPosition);
        break;
    case end:
        base = std::int64_t(GetLength());
        break;
    default:
        throw CFileException(CFileException::badSeek, EINVAL);
    }

    std::int64_t position = 0;
    if (__builtin_add_overflow(base, offset, &position))
        throw CFileException(CFileException::badSeek, EOVERFLOW);
    if (position < 0)
        throw CFileException(CFileException::badSeek, EINVAL);
    m_nPosition = std::uint64_t(position);
    return m_nPosition;
}

unsigned CFile::Read(void* buffer, unsigned count)
{
    if (m_hFile < 0)
        ThrowNotOpen();

    auto* bytes = static_cast<char*>(buffer);
    unsigned done = 0;
    while (done < count) {
        const ssize_t n = g_systemCalls->pread(m_hFile, bytes + done, count - done, off_t(m_nPosition + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            // The position stays: the caller may repeat the whole read.
            throw CFileException(CFileException::OsErrorToCause(error), error);
        }
        if (n == 0)
            break;
        done += unsigned(n);
    }
    m_nPosition += done;
    return done;
}

void CFile::Write(const void* buffer, unsigned count)
{
    if (m_hFile < 0)
        ThrowNotOpen();
    if (count == 0)
        return;

    const auto* bytes = static_cast<const char*>(buffer);
    auto fail = [this](int error) {
        throw CFileException(CFileException::OsErrorToCause(error, m_strFileName), error, m_strFileName);
    };
    unsigned done = 0;
    // Bytes written without RWF_DSYNC, which a sync must still make durable.
    bool unsynced = false;
    while (done < count) {
        const off_t at = off_t(m_nPosition + done);
        ssize_t n;
        if (!m_bPlainWrites) {
            // The write and its sync in one call: the kernel returns once the bytes written are on
            // the device, and reports a failure of the device as the write's.
            iovec iov{const_cast<char*>(bytes + done), count - done};
            n = g_systemCalls->pwritev2(m_hFile, &iov, 1, at, RWF_DSYNC);
            if (n < 0 && RefusesDsync(errno)) {
                m_bPlainWrites = true;
                continue;
            }
        } else {
            n = g_systemCalls->pwrite(m_hFile, bytes + done, count - done, at);
            if (n > 0)
                unsynced = true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // The kernel gives no code for a write that makes no progress; on a regular file it
        // means there is no room left.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_strFileName);
        done += unsigned(n);
    }

    // Without this a failure of the device would surface, if at all, at some later write or
    // never, and the user would believe the byte was saved.
    while (unsynced && g_systemCalls->fdatasync(m_hFile) != 0) {
        if (errno != EINTR)
            fail(errno);
    }
    m_nPosition += done;
}

std::uint64_t CFile::GetLength() const
{
    if (m_hFile < 0)
        ThrowNotOpen();
    if (m_bBlockDevice) {
        std::uint64_t size = 0;
        if (::ioctl(m_hFile, BLKGETSIZE64, &size) != 0) {
            const int error = errno;
            throw CFileException(CFileException::OsErrorToCause(error), error);
        }
        return size;
    }
    // The size alone: a query of the file's times would make the next write's sync wait for the
    // file system's journal as well (see CFileWatcher::CheckPath).
    struct statx st {};
    if (::statx(m_hFile, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0) {
        const int error = errno;
        throw CFileException(CFileException::OsErrorToCause(error), error);
    }
    return std::uint64_t(st.stx_size);
}

void CFile::Close()
{
    if (m_hFile < 0)
        return;
    // The descriptor is gone even when close fails (and must not be closed again, it may
    // already belong to someone else), so the object is closed before the failure is raised.
    if (m_hLock >= 0)
        ::close(m_hLock);
    m_hLock = -1;
    const int result = ::close(m_hFile);
    const int error = errno;
    m_hFile = -1;
    m_nPosition = 0;
    m_strFileName.clear();
    m_bBlockDevice = false;
    m_bWritable = false;
    if (result != 0)
        throw CFileException(CFileException::OsErrorToCause(error), error);
}

void CloseQuietly(std::unique_ptr<CFile> file)
{
    if (!file)
        return;
    try {
        file->Close();
    } catch (const CFileException&) {
    }
}
