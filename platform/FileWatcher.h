#pragma once

// Tells a program when a file it holds open changes behind its back: the bytes or the size
// (gathered, so that a file written to a thousand times a second costs a few notices a
// second), or the name (the file was deleted, moved away, or its path now names another file).
// It runs on inotify, so a file that nobody touches costs nothing: no timer, no wake-up.

#include "platform/PathSentinel.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

class CFileWatcher : public QObject
{
    Q_OBJECT

public:
    // What a path names, measured against an open descriptor.
    enum class PathState {
        Same,      // the path names the open file (same device and inode; for a block device,
                   // a node of the same device number)
        Moved,     // the path names nothing now, but the file still has a name elsewhere: it, or a
                   // folder above it, was moved or renamed, or this one of its names removed
        Deleted,   // the path names nothing now and the file has no name left
        Replaced,  // another file has the name now
    };

    // After a change is reported, further changes are gathered for this long into one notice.
    static constexpr int kGatherMs = 200;

    explicit CFileWatcher(QObject* parent = nullptr);
    ~CFileWatcher() override;

    // Watches the file open on fd, which the caller keeps open (and closes) and which path
    // named when it was opened. False when the system gives no watch (out of watches, no
    // inotify): the file is then simply not followed.
    bool Watch(int fd, const QByteArray& path);
    void Stop();
    bool IsWatching() const { return m_inotify >= 0; }

    // Measures the path against the descriptor now, reports a change of the state and returns
    // it. Callers that are about to act on the name ask this rather than the last state, since
    // a change of a folder higher up reaches no watch of the notices. Where the last measure
    // found the path naming the file and the sentinel saw nothing since that could change what
    // it names, the answer is Same without measuring again.
    PathState Recheck();
    PathState GetPathState() const { return m_state; }

    // Whether path names the file open on fd.
    static PathState CheckPath(int fd, const QByteArray& path);
    // True only when path is measured and names the file open on fd (the same device and inode,
    // or a node of the same block device).
    static bool Names(int fd, const QByteArray& path);

    // The notices, from the event loop (and the state's also from Recheck when it changed).
    std::function<void()> m_onContentChanged;
    std::function<void(PathState)> m_onPathStateChanged;

private:
    void OnReadable();
    void OnGatherEnded();
    // Reads every event waiting; tells what kinds arrived.
    void Drain(bool& content, bool& name);
    void Handle(bool content, bool name);
    void WatchFolder();
    // The notices' own inotify instance, on the file and its folder.
    bool WatchFile(int fd, const QByteArray& path);

    // The open file's device and inode (and a block device's number), which no change of its
    // names can alter: measured once, so that a recheck asks the system about the path alone.
    struct OpenIdentity {
        bool known = false;
        unsigned devMajor = 0;
        unsigned devMinor = 0;
        unsigned long long inode = 0;
        // A block device is known by its device number (see CheckPath).
        bool blockDevice = false;
        unsigned rdevMajor = 0;
        unsigned rdevMinor = 0;
    };
    static OpenIdentity MeasureOpen(int fd);
    // measured: the path was measured and named the file (not Same for want of a measure).
    static PathState CheckPath(int fd, const OpenIdentity& open, const QByteArray& path, bool* measured = nullptr);
    void Measure();

    int m_inotify = -1;
    int m_fd = -1;
    int m_fileWatch = -1;
    QByteArray m_path;
    QByteArray m_name;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_gather;
    PathState m_state = PathState::Same;
    // The last measure found the path naming the open file (m_state is Same then).
    bool m_measuredSame = false;
    OpenIdentity m_open;
    CPathSentinel m_sentinel;
};
