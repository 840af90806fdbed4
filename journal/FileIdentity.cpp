#include "journal/FileIdentity.h"

#include "journal/JournalException.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

namespace {

constexpr unsigned kMask = STATX_TYPE | STATX_INO | STATX_BTIME;

FileIdentity FromStatx(const struct statx& st)
{
    FileIdentity id;
    // The same number stat(2) reports as st_dev, so that the watcher's and the journal's idea of
    // "the same file" agree.
    id.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    id.inode = st.stx_ino;
    // The mask tells what was really filled in; without the bit both birth fields stay zero.
    if (st.stx_mask & STATX_BTIME) {
        id.birthSeconds = st.stx_btime.tv_sec;
        id.birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return id;
}

// Whether the statx result needs the inode's generation to tell the file from a later one.
bool NeedsGeneration(const struct statx& st)
{
    return S_ISREG(st.stx_mode) && !(st.stx_mask & STATX_BTIME);
}

// The generation of the inode open on fd; nothing where the file system keeps none.
std::optional<std::uint64_t> GenerationOf(int fd)
{
    // The kernel writes an int, whatever the request's declared type.
    int generation = 0;
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) != 0)
        return std::nullopt;
    return std::uint64_t(std::uint32_t(generation));
}

void CompleteForDevice(FileIdentity& id, const struct statx& st, int fd)
{
    std::uint64_t sequence = 0;
    if (fd < 0 || ::ioctl(fd, BLKGETDISKSEQ, &sequence) != 0)
        sequence = FileIdentity::DiskSequenceOf(st.stx_rdev_major, st.stx_rdev_minor);
    id.generation = sequence;
    id.lasting = sequence != 0;
}

}  // namespace

std::uint64_t FileIdentity::DiskSequenceOf(unsigned major, unsigned minor)
{
    // A whole disk has its own; a partition's is its disk's, one folder up.
    const QByteArray base = "/sys/dev/block/" + QByteArray::number(major) + ':' + QByteArray::number(minor);
    for (const QByteArray& path : {base + "/diskseq", base + "/../diskseq"}) {
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const std::uint64_t sequence = file.read(32).trimmed().toULongLong(&ok);
        if (ok)
            return sequence;
    }
    return 0;
}

FileIdentity FileIdentity::OfDescriptor(int fd, const QByteArray& pathForErrors)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, kMask, &st) != 0)
        throw CJournalException("statx", errno, pathForErrors);
    FileIdentity id = FromStatx(st);
    if (S_ISBLK(st.stx_mode)) {
        CompleteForDevice(id, st, fd);
    } else if (NeedsGeneration(st)) {
        const std::optional<std::uint64_t> generation = GenerationOf(fd);
        id.generation = generation.value_or(0);
        id.lasting = generation.has_value();
    }
    return id;
}

std::optional<FileIdentity> FileIdentity::OfPath(const QByteArray& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), 0, kMask, &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        throw CJournalException("statx", error, path);
    }
    FileIdentity id = FromStatx(st);
    if (S_ISBLK(st.stx_mode)) {
        // A device is never opened here: its number finds its sequence.
        CompleteForDevice(id, st, -1);
        return id;
    }
    if (!NeedsGeneration(st))
        return id;
    // Only the regular file looked at is opened, and without waiting for anyone's lease.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::nullopt;
        throw CJournalException("open", error, path);
    }
    struct statx opened {};
    const bool same = ::statx(fd, "", AT_EMPTY_PATH, kMask, &opened) == 0 && opened.stx_ino == st.stx_ino
                      && opened.stx_dev_major == st.stx_dev_major && opened.stx_dev_minor == st.stx_dev_minor;
    const std::optional<std::uint64_t> generation = same ? GenerationOf(fd) : std::nullopt;
    ::close(fd);
    if (!same)
        throw CJournalException("open", EAGAIN, path);
    id.generation = generation.value_or(0);
    id.lasting = generation.has_value();
    return id;
}
