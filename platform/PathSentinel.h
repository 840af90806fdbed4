#pragma once

// Tells, in one cheap system call, whether anything has happened since it was last asked that
// could change what a path names: so that a program about to act on a path it checked a moment
// ago need not walk every folder of it again when nothing moved.
//
// It keeps an inotify instance of its own (a program's own writes raise no event in it) with a
// watch on the open file (its links: a name removed, another file renamed over it, the file
// moved) and on every folder of the path from "/" down (renamed, exchanged or removed: self
// events only, since a folder's entries change all the time), and the mount table (a file
// system mounted over a folder, or taken away, raises no inotify event at all). Asking is one
// epoll_wait on both. After anything happened, it takes its watches down, forgets what it saw
// and watches the folders that the path leads through now.
//
// It watches only where that is sound, and is otherwise unarmed, which is never an error: the
// caller then measures the path itself, every time.

#include <QByteArray>

#include <sys/stat.h>

#include <vector>

class CPathSentinel
{
public:
    CPathSentinel() = default;
    ~CPathSentinel();
    CPathSentinel(const CPathSentinel&) = delete;
    CPathSentinel& operator=(const CPathSentinel&) = delete;

    // Starts guarding path, which names the file open on fd (the caller keeps fd open and
    // calls Disarm or Arm again before it closes it). True when armed: the path is absolute
    // and canonical (no link, "." or ".." in it, no "//"), it names the open file itself, a
    // regular file, every folder of it and the file could be watched, and every file system on
    // the way tells inotify of each change.
    bool Arm(int fd, const QByteArray& path);
    void Disarm();
    bool IsArmed() const { return m_mode == Mode::Armed; }

    // True only when armed and nothing happened since the last question (or since Arm) that
    // could change what the path names. False otherwise, and then the sentinel is made ready
    // for the next question first: what it saw is drained and its watches are put on the
    // folders the path leads through now, before the caller measures the path itself; so a
    // change that comes while the caller measures is seen at the next question.
    bool Quiet();

private:
    enum class Mode {
        Off,      // not guarding this path at all (not canonical, not a local file system, no
                  // watches to be had); the caller measures every time
        Retry,    // guarding, but the path did not name the file through watchable folders at
                  // the last look (it was moved away, say): looked at again at each question
        Armed,
    };
    enum class Walk { Armed, Retry, Off };

    bool OpenInstance();
    void DropFolderWatches();
    void Drain();
    void Rearm();
    Walk WatchFolders();

    int m_epoll = -1;
    int m_inotify = -1;
    int m_mounts = -1;
    Mode m_mode = Mode::Off;
    QByteArray m_path;
    // The open file's device and inode, which no change of its names can alter.
    struct statx m_open {};
    int m_fileWatch = -1;
    std::vector<int> m_folderWatches;
};
