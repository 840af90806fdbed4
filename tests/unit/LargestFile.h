#pragma once

// A sparse file of the largest length a file can have, 2^63 - 1 bytes, for one test. It is made
// in a scratch folder under /tmp when that folder's file system takes such a length (tmpfs
// does; ext4 stops at 16 TiB), else on a tmpfs mounted for the test inside the folder, which
// needs the right to mount (root has it). Where neither works, Made() is false and Why() says
// what refused, for the test to print as it skips.

#include "TempDir.h"

#include <QByteArray>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class CLargestFile
{
public:
    static constexpr std::int64_t kLength = INT64_MAX;

    CLargestFile()
    {
        std::string refused;
        if (Make(m_dir.File("largest.bin"), refused))
            return;
        const QByteArray mountPoint = m_dir.File("tmpfs");
        if (::mkdir(mountPoint.constData(), 0755) != 0 ||
            ::mount("tolvane-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    "size=16m,mode=0755") != 0) {
            m_why = refused + ", and no tmpfs could be mounted at " + mountPoint.toStdString() + " (" +
                    std::strerror(errno) + ")";
            return;
        }
        m_mountPoint = mountPoint;
        if (!Make(mountPoint + "/largest.bin", refused))
            m_why = refused;
    }
    ~CLargestFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Detached rather than unmounted: the program under test may still hold the file open.
        if (!m_mountPoint.isEmpty())
            ::umount2(m_mountPoint.constData(), MNT_DETACH);
    }
    CLargestFile(const CLargestFile&) = delete;
    CLargestFile& operator=(const CLargestFile&) = delete;

    bool Made() const { return !m_path.isEmpty(); }
    const std::string& Why() const { return m_why; }
    const QByteArray& Path() const { return m_path; }
    int Fd() const { return m_fd; }

    // Puts bytes at an offset; false when the system refused.
    bool Write(std::int64_t at, std::string_view bytes) const
    {
        return ::pwrite(m_fd, bytes.data(), bytes.size(), off_t(at)) == ssize_t(bytes.size());
    }
    // Lets the file go, for a program that wants it to itself (its open refuses a file that
    // another descriptor holds).
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    bool Make(const QByteArray& path, std::string& refused)
    {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            refused = "no file can be made at " + path.toStdString() + " (" + std::strerror(errno) + ")";
            return false;
        }
        if (::ftruncate(fd, off_t(kLength)) != 0) {
            refused = "the file system of " + path.toStdString() + " holds no file of 2^63 - 1 bytes (" +
                      std::strerror(errno) + ")";
            ::close(fd);
            ::unlink(path.constData());
            return false;
        }
        m_fd = fd;
        m_path = path;
        return true;
    }

    CTempDir m_dir;
    QByteArray m_mountPoint;
    QByteArray m_path;
    int m_fd = -1;
    std::string m_why;
};
