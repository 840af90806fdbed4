#pragma once

// A loop device over a sparse image file, for tests of block devices, and a small file system
// mounted on one. Both need root and the kernel's loop devices; Unavailable() says why not
// where they are missing, for the test to skip with. The device is detached when the object
// goes, also when the test fails; it is made to detach itself once its last user closes it
// (autoclear), so not even a crashed test leaves one behind.

#include <QByteArray>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Bytes put into and read back from an image or a device node, as a test checks them.
inline void PutBytes(const QByteArray& path, std::uint64_t offset, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(offset)), bytes.size());
    ::close(fd);
}

inline QByteArray GetBytes(const QByteArray& path, std::uint64_t offset, int count)
{
    QByteArray bytes(count, '\0');
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<unreadable>";
    const ssize_t n = ::pread(fd, bytes.data(), size_t(count), off_t(offset));
    ::close(fd);
    bytes.resize(n < 0 ? 0 : qsizetype(n));
    return bytes;
}

class CLoopDevice
{
public:
    // Why no loop device can be made here; empty when one can.
    static std::string Unavailable()
    {
        if (::geteuid() != 0)
            return "loop devices need root; this test runs as uid " + std::to_string(::geteuid());
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0)
            return std::string("/dev/loop-control cannot be opened: ") + std::strerror(errno);
        ::close(control);
        return {};
    }

    // Makes image a sparse file of size bytes (bytes written into it beforehand stay) and
    // attaches it to a free loop device: to the one at node where that is given and free, as a
    // device detached and attached again to another image.
    CLoopDevice(const QByteArray& image, std::uint64_t size, bool readOnly = false, const QByteArray& node = {})
        : m_image(image)
    {
        const int backing = ::open(image.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (backing < 0 || ::ftruncate(backing, off_t(size)) != 0)
            Fail("cannot make the image " + image.toStdString(), backing);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0)
            Fail("cannot open /dev/loop-control", backing);
        // Another test may take the free device between the question and the attach: ask again.
        for (int attempt = 0; attempt < 64 && m_fd < 0; ++attempt) {
            const int number = attempt == 0 && !node.isEmpty() ? 0 : ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0)
                break;
            const QByteArray path = attempt == 0 && !node.isEmpty() ? node : "/dev/loop" + QByteArray::number(number);
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                continue;
            loop_config config{};
            config.fd = unsigned(backing);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (readOnly ? LO_FLAGS_READ_ONLY : 0);
            if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                m_fd = fd;
                m_path = path;
            } else {
                ::close(fd);
            }
        }
        ::close(control);
        ::close(backing);
        if (m_fd < 0)
            throw std::runtime_error("no loop device could be attached to " + image.toStdString());
    }
    ~CLoopDevice() { Detach(); }
    CLoopDevice(const CLoopDevice&) = delete;
    CLoopDevice& operator=(const CLoopDevice&) = delete;

    // Lets go of the device: it is gone once nobody else has it open.
    void Detach()
    {
        if (m_fd < 0)
            return;
        // The mark outlives the image: the next test to take the device would find it set.
        if (m_markedReadOnly) {
            const int writable = 0;
            ::ioctl(m_fd, BLKROSET, &writable);
        }
        ::ioctl(m_fd, LOOP_CLR_FD, 0);
        ::close(m_fd);
        m_fd = -1;
    }
    // Whether the device still has its image (another holder keeps it, or it was not detached).
    bool IsAttached() const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        loop_info64 info{};
        const bool attached = ::ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
        ::close(fd);
        return attached;
    }

    // Marks the device read-only (BLKROSET), as a write-protected card is; undone at Detach.
    void SetReadOnly(bool readOnly)
    {
        const int value = readOnly ? 1 : 0;
        if (::ioctl(m_fd, BLKROSET, &value) != 0)
            throw std::runtime_error("BLKROSET failed");
        m_markedReadOnly = m_markedReadOnly || readOnly;
    }
    dev_t Number() const
    {
        struct stat st {};
        ::fstat(m_fd, &st);
        return st.st_rdev;
    }

    const QByteArray& Path() const { return m_path; }
    const QByteArray& Image() const { return m_image; }

private:
    [[noreturn]] static void Fail(const std::string& what, int fd)
    {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error(what + ": " + std::strerror(error));
    }

    QByteArray m_image;
    QByteArray m_path;
    int m_fd = -1;
    bool m_markedReadOnly = false;
};

// An ext2 file system made on a device (with mkfs.ext2's options, such as "-I 128": inodes too
// small for birth times) and mounted in a folder of its own, or one made before mounted again;
// unmounted when the object goes.
class CMountedFileSystem
{
public:
    // Why none can be made here; empty when one can.
    static std::string Unavailable()
    {
        if (std::system("command -v mkfs.ext2 >/dev/null 2>&1") != 0)
            return "mkfs.ext2 is missing (Debian: e2fsprogs)";
        return {};
    }

    CMountedFileSystem(const QByteArray& device, const QByteArray& folder, const std::string& options = {},
                       bool make = true)
        : m_folder(folder)
    {
        const std::string command = "mkfs.ext2 -q -F " + options + " " + device.toStdString() + " >/dev/null 2>&1";
        if (make && std::system(command.c_str()) != 0)
            throw std::runtime_error("mkfs.ext2 failed on " + device.toStdString());
        ::mkdir(folder.constData(), 0700);
        if (::mount(device.constData(), folder.constData(), "ext2", 0, nullptr) != 0)
            throw std::runtime_error("cannot mount " + device.toStdString() + ": " + std::strerror(errno));
        m_mounted = true;
    }
    ~CMountedFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    CMountedFileSystem(const CMountedFileSystem&) = delete;
    CMountedFileSystem& operator=(const CMountedFileSystem&) = delete;

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
