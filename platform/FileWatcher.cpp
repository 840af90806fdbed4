#include "platform/FileWatcher.h"

#include "platform/TestHooks.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<unsigned long long> g_pathChecks{0};

// Everything that can change the bytes, the size or the name of the open file itself. A
// deletion of any of its names, and a rename that puts another file in its place, lower the link
// count and arrive as IN_ATTRIB (so a file moved away and then deleted there is seen too); a
// rename of the file itself as IN_MOVE_SELF.
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// The folder is watched only for its own fate while the name is ours: its entries change all
// the time (think of /tmp), and each would be a wake-up spent on some other file.
constexpr uint32_t kFolderSelfMask = IN_ONLYDIR | IN_MOVE_SELF | IN_DELETE_SELF;
// Once the name is lost, a new file under it is what the user waits for.
constexpr uint32_t kFolderEntriesMask = kFolderSelfMask | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

CFileWatcher::CFileWatcher(QObject* parent) : QObject(parent)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGatherMs);
    connect(&m_gather, &QTimer::timeout, this, &CFileWatcher::OnGatherEnded);
}

CFileWatcher::~CFileWatcher()
{
    Stop();
}

bool CFileWatcher::Watch(int fd, const QByteArray& path)
{
    Stop();
    // Recheck measures the name even where no watch can be had.
    m_fd = fd;
    m_path = path;
    m_name = NameOf(path);
    m_open = MeasureOpen(fd);
    Measure();
    const bool watching = WatchFile(fd, path);
    // The sentinel's inotify instance comes second: where the system's instances run short, the
    // notices matter more than a cheaper check. A block device keeps the full check (its node
    // may be made anew for the same device, and a write to it waits for the device anyway).
    if (m_open.known && !m_open.blockDevice)
        m_sentinel.Arm(fd, path);
    return watching;
}

bool CFileWatcher::WatchFile(int fd, const QByteArray& path)
{
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        return false;
    // The watch goes on the open file itself, through its descriptor's link in /proc: the path
    // may already name another file by now.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    int wd = ::inotify_add_watch(inotify, self.constData(), kFileMask);
    if (wd < 0)
        wd = ::inotify_add_watch(inotify, path.constData(), kFileMask | IN_DONT_FOLLOW);
    if (wd < 0) {
        ::close(inotify);
        return false;
    }
    m_inotify = inotify;
    m_fileWatch = wd;
    WatchFolder();
    m_notifier = std::make_unique<QSocketNotifier>(inotify, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CFileWatcher::OnReadable);
    return true;
}

void CFileWatcher::Stop()
{
    m_gather.stop();
    m_sentinel.Disarm();
    m_notifier.reset();
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
    m_fd = -1;
    m_fileWatch = -1;
    m_path.clear();
    m_name.clear();
    m_state = PathState::Same;
    m_measuredSame = false;
    m_open = {};
}

void CFileWatcher::WatchFolder()
{
    // Adding a watch for a folder already watched replaces its mask and keeps its number. A
    // folder that cannot be watched only costs the name's notices, never the file's.
    if (m_inotify < 0)
        return;
    // The folder that now has the path may be another one (the first was moved away); the
    // first one's watch stays too, and events from either count, so moving it back is seen.
    const uint32_t mask = m_state == PathState::Same ? kFolderSelfMask : kFolderEntriesMask;
    ::inotify_add_watch(m_inotify, FolderOf(m_path).constData(), mask);
}

CFileWatcher::OpenIdentity CFileWatcher::MeasureOpen(int fd)
{
    // Asked without the file's times: once a program has read a file's change time, Linux (6.13
    // on) gives the next write a finely grained one, and on ext4 the sync of that write then waits
    // for the file system's journal too. Made before every change, a stat doubled the time the
    // change took to reach the disk.
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &st) != 0)
        return {};
    return {true, st.stx_dev_major, st.stx_dev_minor, st.stx_ino, S_ISBLK(st.stx_mode), st.stx_rdev_major,
            st.stx_rdev_minor};
}

CFileWatcher::PathState CFileWatcher::CheckPath(int fd, const QByteArray& path)
{
    return CheckPath(fd, MeasureOpen(fd), path);
}

CFileWatcher::PathState CFileWatcher::CheckPath(int fd, const OpenIdentity& open, const QByteArray& path,
                                               bool* measured)
{
    if (measured)
        *measured = false;
    if (!open.known)
        return PathState::Same;  // nothing to measure against; the name is not called lost
    g_pathChecks.fetch_add(1, std::memory_order_relaxed);
    struct statx named {};
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_TYPE | STATX_INO, &named) != 0) {
        // A permission refused on the way says nothing about the name; only absence does.
        if (errno != ENOENT && errno != ENOTDIR)
            return PathState::Same;
        // The open file's own link count tells a deletion from a move: a file that was moved,
        // or whose folder was, keeps its bytes under another path; a deleted one lives only as
        // long as it is held open.
        struct statx links {};
        if (::statx(fd, "", AT_EMPTY_PATH, STATX_NLINK, &links) != 0)
            return PathState::Same;
        return links.stx_nlink == 0 ? PathState::Deleted : PathState::Moved;
    }
    // A block device is the device its node stands for, not the node: the system makes a new
    // node for it now and then (a partition table read again, udev at work, a node of one's
    // own made with mknod), and every node of the same device number reaches the same disk.
    if (open.blockDevice && S_ISBLK(named.stx_mode)) {
        const bool sameDevice = named.stx_rdev_major == open.rdevMajor && named.stx_rdev_minor == open.rdevMinor;
        return sameDevice ? PathState::Same : PathState::Replaced;
    }
    const bool same = named.stx_dev_major == open.devMajor && named.stx_dev_minor == open.devMinor
                      && named.stx_ino == open.inode;
    if (measured)
        *measured = same;
    return same ? PathState::Same : PathState::Replaced;
}

void CFileWatcher::Measure()
{
    bool measured = false;
    m_state = CheckPath(m_fd, m_open, m_path, &measured);
    m_measuredSame = measured;
}

bool CFileWatcher::Names(int fd, const QByteArray& path)
{
    struct stat open {};
    struct stat named {};
    if (::fstat(fd, &open) != 0 || ::stat(path.constData(), &named) != 0)
        return false;
    // As in CheckPath: every node of a block device reaches the same device.
    if (S_ISBLK(open.st_mode) && S_ISBLK(named.st_mode))
        return named.st_rdev == open.st_rdev;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

CFileWatcher::PathState CFileWatcher::Recheck()
{
    if (m_fd < 0)
        return m_state;
    // The sentinel is asked first, whatever the last state: when it saw something, it is ready
    // again before the path is measured, so that a change racing with the measure is seen at the
    // next question.
    if (m_sentinel.Quiet() && m_measuredSame)
        return PathState::Same;
    // The open file's identity is measured again only where it could not be at first.
    if (!m_open.known)
        m_open = MeasureOpen(m_fd);
    const PathState previous = m_state;
    Measure();
    const PathState state = m_state;
    if (state != previous) {
        const bool folderMaskChanges = (state == PathState::Same) != (previous == PathState::Same);
        if (folderMaskChanges)
            WatchFolder();
        if (m_onPathStateChanged)
            m_onPathStateChanged(state);
    }
    return state;
}

void CFileWatcher::Drain(bool& content, bool& name)
{
    // Aligned for the event structs the kernel writes into it.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: anything may have happened.
                content = name = true;
            } else if (event->wd == m_fileWatch) {
                if (event->mask & IN_MODIFY)
                    content = true;
                if (event->mask & (IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED))
                    name = true;
            } else {
                if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED))
                    name = true;
                else if (event->len > 0 && m_name == QByteArrayView(event->name, qsizetype(std::strlen(event->name))))
                    name = true;
            }
        }
    }
}

void CFileWatcher::OnReadable()
{
    bool content = false;
    bool name = false;
    Drain(content, name);
    Handle(content, name);
}

void CFileWatcher::Handle(bool content, bool name)
{
    if (name)
        Recheck();
    if (!content || !m_notifier)
        return;
    // Further changes wait in the kernel's queue, which folds repeats of one event into one,
    // until the gathering ends: a burst of writes costs one wake-up per interval, not one each.
    // The gathering starts only once the notice is done: a notice that shows a message box runs
    // a loop of its own, and must not be called again from inside it.
    m_notifier->setEnabled(false);
    if (m_onContentChanged)
        m_onContentChanged();
    if (!m_notifier)
        return;  // the notice ended the watch
    m_gather.start();
}

void CFileWatcher::OnGatherEnded()
{
    if (!m_notifier)
        return;
    m_notifier->setEnabled(true);
    bool content = false;
    bool name = false;
    Drain(content, name);
    Handle(content, name);
}

unsigned long long AfxPathChecksMade()
{
    return g_pathChecks.load(std::memory_order_relaxed);
}
