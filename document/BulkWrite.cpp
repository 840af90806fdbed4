/*
 * Writes or zeroes blocks inside one granted range of an open file, through a duplicated
 * descriptor. Write and Zero pass through Check first, and system errors leave through Fail as
 * exceptions. Zero tries the file system's cheaper ways before falling back on Write; Sync comes
 * last, to make it all durable.
 */
#include "document/BulkWrite.h"

#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

CBulkWrite::CBulkWrite(int fd, QByteArray path, bool blockDevice, FileOffset start, FileOffset end)
    : m_strPath(std::move(path)), m_bBlockDevice(blockDevice), m_nStart(start), m_nEnd(end)
{
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        Fail(errno);
}

CBulkWrite::~CBulkWrite()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CBulkWrite::Fail(int error) const
{
    throw CFileException(CFileException::OsErrorToCause(error, m_strPath), error, m_strPath);
}

void CBulkWrite::Check(FileOffset offset, FileOffset count) const
{
    // Compared by subtraction, so that offset + count cannot overflow. With the range 100 to 200,
    // offset 190 takes 10 bytes and refuses 11.
    if (offset < m_nStart || count < 0 || count > m_nEnd - offset)
        throw CFileException(CFileException::endOfFile, -1, m_strPath);
}

void CBulkWrite::Write(FileOffset offset, const unsigned char* bytes, std::size_t count)
{
    Check(offset, FileOffset(count));
    for (std::size_t done = 0; done < count;) {
        // pwrite leaves alone the file position, which the duplicate shares with the document's
        // descriptor. It may write less than asked, hence the loop.
        const ssize_t n = ::pwrite(m_fd, bytes + done, count - done, off_t(offset + FileOffset(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        // No progress is taken as a full disk; retrying could loop for ever.
        if (n == 0)
            throw CFileException(CFileException::diskFull, ENOSPC, m_strPath);
        done += std::size_t(n);
    }
}

bool CBulkWrite::Allocate(int mode, FileOffset offset, FileOffset count)
{
    for (;;) {
        if (::fallocate(m_fd, mode | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(count)) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // These errors are taken to mean that the mode is not supported, so the caller tries its
        // next way.
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return false;
        Fail(errno);
    }
}

void CBulkWrite::Zero(FileOffset offset, FileOffset count, const unsigned char* zeros, std::size_t zeroCount)
{
    Check(offset, count);
    // fallocate refuses a zero length with EINVAL, which would wrongly mark both modes as missing.
    if (count == 0)
        return;
    if (!m_bBlockDevice) {
        if (!m_bNoPunch && Allocate(FALLOC_FL_PUNCH_HOLE, offset, count))
            return;
        // Remembered for this object's life, so later blocks skip a call that was refused once.
        m_bNoPunch = true;
        if (!m_bNoZeroRange && Allocate(FALLOC_FL_ZERO_RANGE, offset, count))
            return;
        m_bNoZeroRange = true;
    }
    // zeroCount must be above 0 or done never advances. A count of 10 with a buffer of 4 goes out
    // as 4, 4 and 2.
    for (FileOffset done = 0; done < count;) {
        const std::size_t n = std::size_t(std::min<FileOffset>(count - done, FileOffset(zeroCount)));
        Write(offset + done, zeros, n);
        done += FileOffset(n);
    }
}

void CBulkWrite::Sync()
{
    while (::fdatasync(m_fd) != 0) {
        if (errno != EINTR)
            Fail(errno);
    }
}
