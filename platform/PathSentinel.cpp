#include "platform/PathSentinel.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The open file's links: a name of it removed, another file renamed over one (both lower its
// link count, IN_ATTRIB), the file moved or exchanged with another (IN_MOVE_SELF). Its bytes are
// left out: the program's own writes must not wake this instance.
constexpr uint32_t kFileMask = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// A folder's own fate only. Its entries change all the time (think of /tmp), and a change of an
// entry on the path is a change of the file or of a folder below, which has its own watch.
// IN_UNMOUNT, IN_IGNORED and IN_Q_OVERFLOW come unasked, and any event at all is an answer.
constexpr uint32_t kFolderMask = IN_ONLYDIR | IN_MOVE_SELF | IN_DELETE_SELF;

// Absolute, and nothing in it that a walk would have to interpret: no "//", no "." or "..", no
// "/" at the end. (Links are looked for during the walk itself.)
bool IsPlain(const QByteArray& path)
{
    if (path.size() < 2 || path[0] != '/' || path.endsWith('/'))
        return false;
    qsizetype from = 1;
    while (from <= path.size()) {
        qsizetype slash = path.indexOf('/', from);
        if (slash < 0)
            slash = path.size();
        const QByteArrayView part(path.constData() + from, slash - from);
        if (part.isEmpty() || part == ".." || part == ".")
            return false;
        from = slash + 1;
    }
    return true;
}

// File systems on which every rename, removal and change of links of a file or a folder reaches
// inotify on the inode itself, whoever makes it, and on which a folder that holds anything cannot
// be removed. Not btrfs: a subvolume is deleted whole, with everything in it, by one call that
// raises no event on anything inside; not network file systems, FUSE, 9p or overlay, whose
// changes are made elsewhere (another machine, a daemon, a lower layer) and never reach this
// kernel's inotify.
bool TellsInotify(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
    }
}

bool SameNode(const struct statx& a, const struct statx& b)
{
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor && a.stx_ino == b.stx_ino;
}

bool SameDevice(const struct statx& a, const struct statx& b)
{
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

QByteArray SelfLink(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

CPathSentinel::~CPathSentinel()
{
    Disarm();
    CloseIfOpen(m_epoll);
    CloseIfOpen(m_inotify);
    CloseIfOpen(m_mounts);
}

bool CPathSentinel::OpenInstance()
{
    // Made once and kept from file to file: closing an inotify instance that held watches waits
    // for the kernel's grace period, milliseconds, where taking its watches down does not.
    if (m_epoll >= 0)
        return true;
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The mount table reports each change of itself once, as a priority event, to whoever
    // polls it; nothing needs reading. A change between this open and the first question is
    // one too.
    const int mounts = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    bool ok = epoll >= 0 && inotify >= 0 && mounts >= 0;
    if (ok) {
        struct epoll_event table {};
        table.events = EPOLLPRI;  // the file is always readable; only its priority event counts
        table.data.fd = mounts;
        struct epoll_event events {};
        events.events = EPOLLIN;
        events.data.fd = inotify;
        ok = ::epoll_ctl(epoll, EPOLL_CTL_ADD, mounts, &table) == 0
             && ::epoll_ctl(epoll, EPOLL_CTL_ADD, inotify, &events) == 0;
    }
    m_epoll = epoll;
    m_inotify = inotify;
    m_mounts = mounts;
    if (!ok) {
        CloseIfOpen(m_epoll);
        CloseIfOpen(m_inotify);
        CloseIfOpen(m_mounts);
    }
    return ok;
}

bool CPathSentinel::Arm(int fd, const QByteArray& path)
{
    Disarm();
    // A block device, or anything but a regular file, keeps the caller's own check: a device is
    // known by its number, not by its node, and its writes wait for the device anyway.
    struct statx open {};
    if (!IsPlain(path) || ::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &open) != 0
        || !S_ISREG(open.stx_mode) || !TellsInotify(fd) || !OpenInstance())
        return false;
    // Through the descriptor's link in /proc: the watch goes on the open file, whatever the
    // path names by now.
    m_fileWatch = ::inotify_add_watch(m_inotify, SelfLink(fd).constData(), kFileMask);
    if (m_fileWatch < 0)
        return false;
    m_path = path;
    m_open = open;
    m_mode = Mode::Retry;
    Rearm();
    return IsArmed();
}

void CPathSentinel::Disarm()
{
    if (m_inotify >= 0) {
        DropFolderWatches();
        if (m_fileWatch >= 0)
            ::inotify_rm_watch(m_inotify, m_fileWatch);
    }
    m_fileWatch = -1;
    m_mode = Mode::Off;
    m_path.clear();
}

bool CPathSentinel::Quiet()
{
    if (m_mode == Mode::Off)
        return false;
    if (m_mode == Mode::Armed) {
        struct epoll_event ready[2];
        if (::epoll_wait(m_epoll, ready, 2, 0) == 0)
            return true;
    }
    Rearm();
    return false;
}

void CPathSentinel::DropFolderWatches()
{
    for (const int wd : m_folderWatches)
        ::inotify_rm_watch(m_inotify, wd);
    m_folderWatches.clear();
}

void CPathSentinel::Drain()
{
    // Aligned for the event structs the kernel writes into it.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
    }
}

void CPathSentinel::Rearm()
{
    // Whatever happened, the folders the path leads through may be others now, and a folder
    // that was removed may tell so only once the last one using it lets go of it (a shell whose
    // working folder it is): so every watch on a folder goes, and the walk finds them again.
    // Everything seen so far is forgotten before the walk; what comes after it stays queued.
    DropFolderWatches();
    Drain();
    struct epoll_event ready[2];
    ::epoll_wait(m_epoll, ready, 2, 0);  // takes the mount table's notice, if one waits
    switch (WatchFolders()) {
    case Walk::Armed: m_mode = Mode::Armed; break;
    case Walk::Retry:
        m_mode = Mode::Retry;
        DropFolderWatches();
        break;
    case Walk::Off: Disarm(); break;
    }
}

CPathSentinel::Walk CPathSentinel::WatchFolders()
{
    // Each folder is opened in the one above it, so that the watches lie on one chain of folders,
    // each found in the one above; and each is looked up there again once its watch is in place,
    // so that a folder moved away while its watch was put on it is not taken for the one the path
    // leads through. From then on, the chain can change only through an event: a folder that
    // holds the next one, or the file, cannot be removed, only moved, and the file's links are
    // watched.
    const auto watch = [this](int dir) {
        const int wd = ::inotify_add_watch(m_inotify, SelfLink(dir).constData(), kFolderMask);
        if (wd >= 0 && std::find(m_folderWatches.begin(), m_folderWatches.end(), wd) == m_folderWatches.end())
            m_folderWatches.push_back(wd);
        return wd >= 0;
    };
    int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx here {};
    if (dir < 0 || ::statx(dir, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &here) != 0 || !TellsInotify(dir)
        || !watch(dir)) {
        CloseIfOpen(dir);
        return Walk::Off;
    }
    Walk result = Walk::Armed;
    for (qsizetype from = 1; result == Walk::Armed;) {
        const qsizetype slash = m_path.indexOf('/', from);
        const QByteArray name = m_path.mid(from, slash < 0 ? -1 : slash - from);
        from = slash + 1;
        if (slash < 0) {
            // The file, by its own entry: a link in its place names it only for as long as the
            // link stays, and the link itself is not watched.
            struct statx named {};
            const bool found = ::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &named) == 0;
            CloseIfOpen(dir);
            if (found && S_ISLNK(named.stx_mode))
                return Walk::Off;
            return found && SameNode(named, m_open) ? Walk::Armed : Walk::Retry;
        }
        const int next = ::openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct statx found {};
        if (next < 0) {
            const int error = errno;
            struct statx what {};
            const bool link = ::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &what) == 0
                              && S_ISLNK(what.stx_mode);
            // A link on the way is there for good, as far as anyone can tell; a folder missing
            // or out of reach may be back at the next look.
            if (link)
                result = Walk::Off;
            else
                result = error == ENOENT || error == ENOTDIR || error == EACCES ? Walk::Retry : Walk::Off;
        } else if (::statx(next, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &found) != 0) {
            result = Walk::Off;
        } else if (!SameDevice(found, here) && !TellsInotify(next)) {
            result = Walk::Off;  // another file system is mounted here
        } else if (!watch(next)) {
            result = Walk::Off;  // out of watches, no /proc, a folder we may not read
        } else {
            struct statx again {};
            if (::statx(dir, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &again) != 0
                || !SameNode(again, found))
                result = Walk::Retry;
        }
        CloseIfOpen(dir);
        dir = next;
        here = found;
    }
    CloseIfOpen(dir);
    return result;
}
