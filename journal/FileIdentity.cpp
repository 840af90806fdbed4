/*
 * Asks statx for a file's inode, device and, where it is kept, birth time, through an open
 * descriptor or a path, and turns either answer into the same value, so that the two can be
 * compared.
 */
#include "journal/FileIdentity.h"

#include "journal/JournalException.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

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

constexpr unsigned kMask = STATX_INO | STATX_BTIME;

}  // namespace

FileIdentity FileIdentity::OfDescriptor(int fd, const QByteArray& pathForErrors)
{
    struct statx st {};
    // The empty name with AT_EMPTY_PATH asks about fd itself, whatever its path names by now.
    if (::statx(fd, "", AT_EMPTY_PATH, kMask, &st) != 0)
        throw CJournalException("statx", errno, pathForErrors);
    return FromStatx(st);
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
    return FromStatx(st);
}
