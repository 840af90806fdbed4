#include "journal/JournalFolder.h"

#include "journal/JournalException.h"
#include "journal/JournalReader.h"
#include "journal/JournalStop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr char kSuffix[] = ".journal";
// What a compaction writes before it takes the journal's place.
constexpr char kNewSuffix[] = ".journal.new";

QByteArray HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return QByteArray(pw->pw_dir);
    return {};
}

// Makes every missing folder of path, each private to the user, as the XDG rules ask of the
// folders a program creates there.
void MakeFolders(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? path : path.left(slash);
        if (!prefix.isEmpty() && ::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            throw CJournalException("mkdir", errno, prefix);
        if (slash < 0)
            return;
    }
}

// What a journal's kind, owner and names are asked by: statx without the file's times, which
// would cost the next append's sync a wait for the file system's journal (see
// CFileWatcher::MeasureOpen).
constexpr unsigned kKindMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_NLINK | STATX_INO;

bool IsOurRegularFile(const struct statx& st)
{
    return S_ISREG(st.stx_mode) && st.stx_uid == ::geteuid() && st.stx_nlink == 1;
}

// Opens the entry name of the folder dirfd only once it is known to be a regular file of ours
// with one name: looked at first without following a link and without opening it (an open alone
// can act on a device, or wait on a FIFO), then opened, and the file opened compared with the one
// looked at, in case another took its place between the two. Made (0600) where create and there
// is none. -1 with errno set where it cannot be opened; EPERM where it is not such a file.
int OpenOurRegularFile(int dirfd, const char* name, int flags, bool create)
{
    flags |= O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct statx seen {};
        if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, kKindMask, &seen) != 0) {
            if (errno != ENOENT || !create)
                return -1;
            const int fd = ::openat(dirfd, name, flags | O_CREAT | O_EXCL, 0600);
            if (fd >= 0 || errno != EEXIST)
                return fd;
            continue;  // made meanwhile: looked at again
        }
        if (!IsOurRegularFile(seen)) {
            errno = EPERM;
            return -1;
        }
        const int fd = ::openat(dirfd, name, flags);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return -1;
        }
        struct statx opened {};
        if (::statx(fd, "", AT_EMPTY_PATH, kKindMask, &opened) == 0 && opened.stx_dev_major == seen.stx_dev_major
            && opened.stx_dev_minor == seen.stx_dev_minor && opened.stx_ino == seen.stx_ino && IsOurRegularFile(opened))
            return fd;
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    errno = EAGAIN;
    return -1;
}

// Whether the file of identity, last seen at path, is known to be gone: the folder of its path is
// there, on the file's own device, and neither the path nor any other name in that folder is the
// file. A folder that is missing, or on another device (its file system not mounted now, a card
// taken out), says nothing about the file, and neither does one that may not be read. Throws
// CJournalException where the answer cannot be had.
bool IsGone(const FileIdentity& identity, const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return false;
    const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
    struct statx st {};
    if (::statx(AT_FDCWD, folder.constData(), 0, STATX_TYPE, &st) != 0 || !S_ISDIR(st.stx_mode)
        || makedev(st.stx_dev_major, st.stx_dev_minor) != identity.device)
        return false;
    if (const std::optional<FileIdentity> now = FileIdentity::OfPath(path); now && *now == identity)
        return false;
    // Renamed within its folder: still the user's file, and its journal still its own. The
    // folder's entries give their inode numbers unasked; only a match is measured.
    const int listing = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        throw CJournalException("open", errno, folder);
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        const int error = errno;
        ::close(listing);
        throw CJournalException("fdopendir", error, folder);
    }
    bool found = false;
    try {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_ino != identity.inode)
                continue;
            const std::optional<FileIdentity> other = FileIdentity::OfPath(folder + '/' + entry->d_name);
            if (other && *other == identity) {
                found = true;
                break;
            }
        }
    } catch (const CJournalException&) {
        ::closedir(dir);
        throw;
    }
    ::closedir(dir);
    return !found;
}

}  // namespace

QByteArray CJournalFolder::DefaultPath()
{
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/'))
        return state + "/tolvane";
    const QByteArray home = HomeFolder();
    return home.isEmpty() ? QByteArray() : home + "/.local/state/tolvane";
}

CJournalFolder::~CJournalFolder()
{
    Close();
}

void CJournalFolder::Open(const QByteArray& path, bool create)
{
    Close();
    if (!path.startsWith('/') || path.contains('\0'))
        throw CJournalException("open", ENOENT, path);
    if (create)
        MakeFolders(path);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw CJournalException("open", errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw CJournalException("fstat", error, path);
    }
    // Someone else's folder would show them the old bytes of every file edited.
    if (st.st_uid != ::geteuid()) {
        ::close(fd);
        throw CJournalException("owner of", EPERM, path);
    }
    // A folder that may not be written (a read-only file system, an immutable folder) still
    // gives its journals to read: the history stays, and every new step asks first.
    bool readOnly = false;
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        readOnly = error == EROFS || error == EPERM;
        if (!readOnly) {
            ::close(fd);
            throw CJournalException("fchmod", error, path);
        }
    }
    m_fd = fd;
    m_strPath = path;
    m_bReadOnly = readOnly || ::faccessat(fd, ".", W_OK, AT_EACCESS) != 0;
}

void CJournalFolder::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
    m_bReadOnly = false;
}

QByteArray CJournalFolder::JournalName(const FileIdentity& identity)
{
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%016llx%s", static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.inode), kSuffix);
    return QByteArray(name);
}

bool CJournalFolder::ParseJournalName(const QByteArray& name, std::uint64_t& device, std::uint64_t& inode)
{
    if (name.size() != 33 + qsizetype(sizeof kSuffix - 1) || name[16] != '-' || !name.endsWith(kSuffix))
        return false;
    bool okDevice = false;
    bool okInode = false;
    const QByteArray d = name.left(16);
    const QByteArray i = name.mid(17, 16);
    for (const QByteArray* part : {&d, &i}) {
        for (char c : *part) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        }
    }
    device = d.toULongLong(&okDevice, 16);
    inode = i.toULongLong(&okInode, 16);
    return okDevice && okInode;
}

int CJournalFolder::OpenJournalFile(const QByteArray& name, bool create) const
{
    const QByteArray path = PathOf(name);
    if (m_bReadOnly && create)
        throw CJournalException("open", EROFS, path);
    const int fd = OpenOurRegularFile(m_fd, name.constData(), m_bReadOnly ? O_RDONLY : O_RDWR, create);
    if (fd < 0) {
        if (!create && errno == ENOENT)
            return -1;
        throw CJournalException(errno == EPERM ? "not a journal:" : "open", errno, path);
    }
    auto fail = [&](const char* operation, int error) {
        ::close(fd);
        throw CJournalException(operation, error, path);
    };
    // Without the file's times, which would cost the next append's sync a wait for the file
    // system's journal (see CFileWatcher::CheckPath).
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MODE, &sx) != 0)
        fail("statx", errno);
    if (!m_bReadOnly && (sx.stx_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0)
        fail("fchmod", errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail("flock", errno);
    return fd;
}

void CJournalFolder::Sync() const
{
    if (::fsync(m_fd) != 0)
        throw CJournalException("fsync", errno, m_strPath);
}

int CJournalFolder::RemoveOrphans() const
{
    const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return 0;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (JournalStopRequested())
            break;
        const QByteArray name(entry->d_name);
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        const bool journal = ParseJournalName(name, device, inode);
        const bool leftOver = !journal && name.endsWith(kNewSuffix)
                              && ParseJournalName(name.chopped(4), device, inode);
        if (!journal && !leftOver)
            continue;
        // Anything else under a journal's name (a device, a FIFO, a link, a stranger's file) is
        // neither opened nor removed.
        const int fd = OpenOurRegularFile(m_fd, name.constData(), O_RDWR, false);
        if (fd < 0)
            continue;
        // The lock tells a journal that another instance has open, or a compaction under way.
        const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        bool gone = false;
        if (ours && leftOver) {
            gone = true;
        } else if (ours) {
            try {
                const std::optional<JournalRecord> newest = CJournalReader::ReadNewest(fd, PathOf(name));
                // Nothing in it to offer; or a journal of one run that ended without closing it.
                gone = !newest || !newest->identity.lasting || IsGone(newest->identity, newest->path);
            } catch (const CJournalException&) {
                // Unreadable now, or the file's folder may not be searched: nothing says the file
                // is gone, so its journal stays.
            }
        }
        if (gone && ::unlinkat(m_fd, name.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}
