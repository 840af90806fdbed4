#include "rangesave/RangeSave.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void ThrowOsError(int osError, const QByteArray& path)
{
    throw CFileException(CFileException::OsErrorToCause(osError, path), osError, path);
}

QByteArray RealPath(const QByteArray& path)
{
    QByteArray resolved;
    if (char* r = ::realpath(path.constData(), nullptr)) {
        resolved = QByteArray(r);
        std::free(r);
    }
    return resolved;
}

// Where the new file goes: a folder and a name in it. A target that is a symbolic link to a file
// stands for that file, so that the link stays a link and its file gets the bytes.
struct Target {
    QByteArray folder;
    QByteArray name;
};

Target ResolveTarget(const QByteArray& given)
{
    QByteArray path = given;
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const QByteArray resolved = RealPath(path);
        if (!resolved.isEmpty())
            path = resolved;
    }
    const qsizetype slash = path.lastIndexOf('/');
    Target t;
    t.folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    t.name = path.mid(slash + 1);
    if (t.name.isEmpty() || t.name == "." || t.name == "..")
        ThrowOsError(EISDIR, given);
    return t;
}

// The open file is never the target: its bytes would be cut to the range while they are read,
// and the rename would pull the open file's name from under it.
void RefuseTheOpenFile(const struct stat& source, const RangeSaveRequest& request, int folderFd, const Target& t)
{
    bool same = false;
    struct stat st;
    if (::fstatat(folderFd, t.name.constData(), &st, 0) == 0)
        same = st.st_dev == source.st_dev && st.st_ino == source.st_ino;
    if (!same && !request.sourcePath.isEmpty()) {
        const QByteArray sourceCanonical = RealPath(request.sourcePath);
        const QByteArray folderCanonical = RealPath(t.folder);
        same = !sourceCanonical.isEmpty() && !folderCanonical.isEmpty() &&
               (folderCanonical == "/" ? "/" + t.name : folderCanonical + '/' + t.name) == sourceCanonical;
    }
    if (same)
        throw CFileException::WithText(CFileException::accessDenied,
                                       QStringLiteral("Выделенное нельзя сохранить в сам открытый файл %1."),
                                       request.target);
}

// The source's length: a block device's size, since stat says 0 for it.
std::int64_t SourceLength(int fd, const struct stat& source, const QByteArray& path)
{
    if (!S_ISBLK(source.st_mode))
        return source.st_size;
    std::uint64_t size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0)
        ThrowOsError(errno, path);
    return std::int64_t(std::min<std::uint64_t>(size, INT64_MAX));
}

[[noreturn]] void ThrowTargetExists(const QByteArray& target)
{
    throw CFileException::WithText(CFileException::accessDenied, QStringLiteral("Файл %1 уже существует."),
                                   target);
}

// The temporary file beside the target, removed again unless it was renamed into place.
class TemporaryFile
{
public:
    TemporaryFile(int folderFd, const QByteArray& targetName, const QByteArray& target)
        : m_folderFd(folderFd)
    {
        // Hidden, and short enough to be a name whatever the target's length.
        const QByteArray stem = "." + targetName.left(200) + ".";
        std::random_device seed;
        std::mt19937 random(seed());
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = stem;
            for (int i = 0; i < 8; ++i)
                name += kLetters[random() % (sizeof kLetters - 1)];
            const int fd = ::openat(folderFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                m_fd = fd;
                m_name = name;
                return;
            }
            if (errno != EEXIST)
                ThrowOsError(errno, target);
        }
        ThrowOsError(EEXIST, target);
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_bKept)
            ::unlinkat(m_folderFd, m_name.constData(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const QByteArray& Name() const { return m_name; }
    void Keep() { m_bKept = true; }

private:
    int m_folderFd;
    int m_fd = -1;
    QByteArray m_name;
    bool m_bKept = false;
};

class FolderFd
{
public:
    explicit FolderFd(int fd) : m_fd(fd) {}
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The blocks of the range, copied from the source to the temporary at the same place less
// start; the holes between them are passed over.
class RangeCopy
{
public:
    RangeCopy(int in, int out, const RangeSaveRequest& request, const RangeSaveControl& control)
        : m_in(in), m_out(out), m_request(request), m_control(control), m_bInKernel(control.copyInKernel)
    {
    }

    RangeSaveOutcome Run()
    {
        const std::int64_t end = m_request.start + m_request.length;
        std::int64_t pos = m_request.start;
        while (pos < end) {
            if (Cancelled())
                return RangeSaveOutcome::Cancelled;
            const std::int64_t data = NextData(pos);
            if (data >= end)
                break;
            if (data > pos) {
                pos = data;
                Progress(pos);
            }
            const std::int64_t hole = std::min(NextHole(pos), end);
            while (pos < hole) {
                if (Cancelled())
                    return RangeSaveOutcome::Cancelled;
                const std::int64_t n = std::min<std::int64_t>(std::int64_t(BlockSize()), hole - pos);
                CopyBlock(pos, n);
                pos += n;
                Progress(pos);
            }
        }
        Progress(end);
        return RangeSaveOutcome::Saved;
    }

private:
    bool Cancelled() const { return m_control.cancel && m_control.cancel->load(std::memory_order_relaxed); }
    std::size_t BlockSize() const { return std::max<std::size_t>(m_control.blockSize, 1); }
    void Progress(std::int64_t pos) const
    {
        if (m_control.progress)
            m_control.progress(pos - m_request.start, m_request.length);
    }

    // The first byte of data at pos or after it; where the file system says nothing of holes,
    // every byte is data.
    std::int64_t NextData(std::int64_t pos)
    {
        if (m_bNoHoles)
            return pos;
        const off_t data = ::lseek(m_in, off_t(pos), SEEK_DATA);
        if (data >= 0)
            return data;
        if (errno == ENXIO)
            return INT64_MAX;  // nothing but a hole from pos on
        m_bNoHoles = true;
        return pos;
    }
    // The end of the data at pos: always past pos, so that every step of the copy moves on.
    std::int64_t NextHole(std::int64_t pos) const
    {
        const off_t hole = m_bNoHoles ? -1 : ::lseek(m_in, off_t(pos), SEEK_HOLE);
        return hole > pos ? hole : INT64_MAX;
    }

    void CopyBlock(std::int64_t pos, std::int64_t n)
    {
        while (n > 0 && m_bInKernel) {
            loff_t in = pos;
            loff_t out = pos - m_request.start;
            const ssize_t r = ::copy_file_range(m_in, &in, m_out, &out, size_t(n), 0);
            if (r > 0) {
                pos += r;
                n -= r;
            } else if (r == 0) {
                ThrowShrunk();
            } else if (errno != EINTR) {
                // The kernel cannot copy between these two (another file system, a kernel
                // without it), or it failed: the buffer copies the rest, and a failure there
                // names the file that failed.
                m_bInKernel = false;
            }
        }
        if (n > 0)
            CopyThroughBuffer(pos, n);
    }

    void CopyThroughBuffer(std::int64_t pos, std::int64_t n)
    {
        if (m_buffer.empty())
            m_buffer.resize(BlockSize());
        while (n > 0) {
            const size_t want = size_t(std::min<std::int64_t>(n, std::int64_t(m_buffer.size())));
            const ssize_t got = ::pread(m_in, m_buffer.data(), want, off_t(pos));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ThrowOsError(errno, m_request.sourcePath);
            }
            if (got == 0)
                ThrowShrunk();
            for (ssize_t written = 0; written < got;) {
                const ssize_t w = ::pwrite(m_out, m_buffer.data() + written, size_t(got - written),
                                           off_t(pos - m_request.start + written));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    ThrowOsError(errno, m_request.target);
                if (w == 0)
                    throw CFileException(CFileException::diskFull, ENOSPC, m_request.target);
                written += w;
            }
            pos += got;
            n -= got;
        }
    }

    // The source ended before the range did: another program cut it short.
    [[noreturn]] void ThrowShrunk() const
    {
        throw CFileException(CFileException::endOfFile, 0, m_request.sourcePath);
    }

    int m_in;
    int m_out;
    const RangeSaveRequest& m_request;
    const RangeSaveControl& m_control;
    bool m_bInKernel;
    bool m_bNoHoles = false;
    std::vector<unsigned char> m_buffer;
};

void RenameIntoPlace(int folderFd, const TemporaryFile& temp, const Target& t, const RangeSaveRequest& request)
{
    if (request.replace) {
        if (::renameat(folderFd, temp.Name().constData(), folderFd, t.name.constData()) != 0)
            ThrowOsError(errno, request.target);
        return;
    }
    if (::renameat2(folderFd, temp.Name().constData(), folderFd, t.name.constData(), RENAME_NOREPLACE) == 0)
        return;
    if (errno == EEXIST)
        ThrowTargetExists(request.target);
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        ThrowOsError(errno, request.target);
    // A file system without a rename that refuses to replace: a second link is made under the
    // target's name, which fails where the name exists, and then the temporary's name goes.
    if (::linkat(folderFd, temp.Name().constData(), folderFd, t.name.constData(), 0) != 0) {
        if (errno == EEXIST)
            ThrowTargetExists(request.target);
        ThrowOsError(errno, request.target);
    }
    ::unlinkat(folderFd, temp.Name().constData(), 0);
}

}  // namespace

RangeSaveOutcome SaveRange(int fd, const RangeSaveRequest& request, const RangeSaveControl& control)
{
    // The system reads a name only up to a NUL: such a path names some other file.
    if (request.target.isEmpty() || request.target.contains('\0'))
        throw CFileException(CFileException::badPath, EINVAL, request.target);
    if (request.start < 0 || request.length < 0 || request.start > INT64_MAX - request.length)
        throw CFileException(CFileException::badSeek, EINVAL, request.sourcePath);
    struct stat source;
    if (::fstat(fd, &source) != 0)
        ThrowOsError(errno, request.sourcePath);
    if (request.start + request.length > SourceLength(fd, source, request.sourcePath))
        throw CFileException(CFileException::endOfFile, 0, request.sourcePath);

    const Target t = ResolveTarget(request.target);
    const FolderFd folder(::open(t.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        ThrowOsError(errno, request.target);
    RefuseTheOpenFile(source, request, folder.Get(), t);

    // Asked before the copy, which may take long; asked again by the rename itself.
    struct stat existing;
    const bool exists = ::fstatat(folder.Get(), t.name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !request.replace)
        ThrowTargetExists(request.target);
    if (exists && S_ISDIR(existing.st_mode))
        ThrowOsError(EISDIR, request.target);

    TemporaryFile temp(folder.Get(), t.name, request.target);
    // A replaced file keeps its permissions. Where they cannot be set the bytes are saved all
    // the same, with the permissions a new file gets.
    if (exists && S_ISREG(existing.st_mode))
        (void)::fchmod(temp.Fd(), existing.st_mode & 07777);

    RangeCopy copy(fd, temp.Fd(), request, control);
    if (copy.Run() == RangeSaveOutcome::Cancelled)
        return RangeSaveOutcome::Cancelled;
    // Past a source's end the holes and the end look alike: a file cut short while it was
    // copied would give zeros where its bytes were.
    if (::fstat(fd, &source) != 0)
        ThrowOsError(errno, request.sourcePath);
    if (request.start + request.length > SourceLength(fd, source, request.sourcePath))
        throw CFileException(CFileException::endOfFile, 0, request.sourcePath);
    // The length, for a range that ends in a hole: the tail is left unwritten.
    if (::ftruncate(temp.Fd(), off_t(request.length)) != 0)
        ThrowOsError(errno, request.target);
    if (::fdatasync(temp.Fd()) != 0)
        ThrowOsError(errno, request.target);
    // The sync of a large file may take a while; a cancel meanwhile still leaves nothing.
    if (control.cancel && control.cancel->load(std::memory_order_relaxed))
        return RangeSaveOutcome::Cancelled;

    RenameIntoPlace(folder.Get(), temp, t, request);
    temp.Keep();
    // The new name itself on the device. Some file systems cannot sync a folder (EINVAL);
    // there the rename is as durable as they make it.
    if (::fsync(folder.Get()) != 0 && errno != EINVAL && errno != EROFS)
        ThrowOsError(errno, request.target);
    return RangeSaveOutcome::Saved;
}
