#include "journal/JournalReader.h"

#include "journal/JournalException.h"
#include "journal/JournalStop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// A full journal is a megabyte or more. It is read in pieces small enough to stay in the cache
// and in the heap's own pages: a buffer of a megabyte is a fresh mapping at each open, every page
// of it a fault, and the zeros it is cleared with a second pass over it.
constexpr std::size_t kReadSize = std::size_t(64) << 10;
// How much of a journal's end is read at a time when looking for its newest record.
constexpr std::size_t kTailWindow = std::size_t(256) << 10;

std::size_t ReadAt(int fd, unsigned char* buffer, std::size_t count, std::uint64_t offset, const QByteArray& path)
{
    // Asked before each read: the program was told to end, and a journal's reading must not
    // hold it (EINTR: interrupted, not damaged).
    if (JournalStopRequested())
        throw CJournalException("pread", EINTR, path);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CJournalException("pread", errno, path);
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

std::uint32_t Get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The end of the file's last data below limit: what lies past it is a hole, or nothing. Found by
// the file system's map of data and holes, in steps of extents, not bytes; where the file system
// has no such map, the whole file counts as data.
std::uint64_t DataEnd(int fd, std::uint64_t size, std::uint64_t limit)
{
    const std::uint64_t end = std::min(size, limit);
    std::uint64_t dataEnd = 0;
    for (std::uint64_t at = 0; at < end;) {
        const off_t data = ::lseek(fd, off_t(at), SEEK_DATA);
        if (data < 0)
            return errno == ENXIO ? dataEnd : end;
        if (std::uint64_t(data) >= end)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            return end;
        dataEnd = std::min(std::uint64_t(hole), end);
        at = std::uint64_t(hole);
    }
    return dataEnd;
}

}  // namespace

CJournalReader::CJournalReader(int fd, QByteArray pathForErrors, std::uint64_t from, std::uint64_t limit)
    : m_fd(fd), m_strPath(std::move(pathForErrors)), m_nLimit(limit), m_nPosition(from), m_nBufferStart(from)
{
}

void CJournalReader::Fill(std::uint64_t from, std::size_t count)
{
    const std::uint64_t bufferEnd = m_nBufferStart + m_buffer.size();
    if (from >= m_nBufferStart && from + count <= bufferEnd)
        return;
    if (m_bAtEnd && from >= m_nBufferStart && from <= bufferEnd)
        return;  // nothing more to read: the file ends inside what the buffer holds
    if (from >= m_nBufferStart && from <= bufferEnd) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(from - m_nBufferStart));
    } else {
        m_buffer.clear();
    }
    m_nBufferStart = from;
    const std::size_t kept = m_buffer.size();
    // Never past the limit: the bytes there are no journal's.
    const std::uint64_t room = from < m_nLimit ? m_nLimit - from : 0;
    const std::size_t want = std::size_t(std::min<std::uint64_t>(std::max(count, kReadSize), room));
    if (want <= kept) {
        m_buffer.resize(want);
        m_bAtEnd = true;
        return;
    }
    m_buffer.resize(want);
    const std::size_t got = ReadAt(m_fd, m_buffer.data() + kept, want - kept, m_nBufferStart + kept, m_strPath);
    m_buffer.resize(kept + got);
    m_bAtEnd = kept + got < want || from + want >= m_nLimit;
}

bool CJournalReader::Next(JournalRecord& record)
{
    Fill(m_nPosition, 8);
    std::size_t offset = std::size_t(m_nPosition - m_nBufferStart);
    if (m_buffer.size() - offset >= 8) {
        // The whole record, as long as its length says, if that length could be one's at all.
        const std::size_t length = Get32(m_buffer.data() + offset + 4);
        if (length <= kRecordOverhead + kMaxRecordPath + 2 * kMaxRecordBytes) {
            Fill(m_nPosition, length);
            offset = std::size_t(m_nPosition - m_nBufferStart);
        }
    }
    const std::span<const unsigned char> bytes(m_buffer.data() + offset, m_buffer.size() - offset);
    const DecodedRecord decoded = DecodeRecord(bytes, record);
    if (decoded.status != DecodedRecord::Status::Valid)
        return false;
    m_nPosition += decoded.size;
    return true;
}

bool CJournalReader::IsZeroFrom(std::uint64_t offset)
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw CJournalException("fstat", errno, m_strPath);
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (size > m_nLimit)
        return false;
    // Only the data is read, through the same buffer as the records: what the last reads brought
    // past the last record is checked where it lies, not read again; a hole holds zeros.
    while (offset < size) {
        const off_t data = ::lseek(m_fd, off_t(offset), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            return true;
        const std::uint64_t from = data < 0 ? offset : std::uint64_t(data);
        const off_t hole = data < 0 ? -1 : ::lseek(m_fd, data, SEEK_HOLE);
        const std::uint64_t to = hole < 0 ? size : std::min(std::uint64_t(hole), size);
        for (offset = from; offset < to;) {
            Fill(offset, kReadSize);
            // Fill leaves offset inside the buffer, or at its end.
            const std::size_t at = std::size_t(offset - m_nBufferStart);
            const std::size_t n = std::size_t(std::min<std::uint64_t>(m_buffer.size() - at, to - offset));
            if (n == 0)
                return true;  // the file ends sooner than it said
            if (!IsAllZero(m_buffer.data() + at, n))
                return false;
            offset += n;
        }
    }
    return true;
}

std::optional<JournalRecord> CJournalReader::ReadNewest(int fd, const QByteArray& pathForErrors, std::uint64_t limit)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw CJournalException("fstat", errno, pathForErrors);
    // Holes at the end, however long, are passed over unread; so is all past the limit.
    const std::uint64_t size = DataEnd(fd, std::uint64_t(st.st_size), limit);
    if (size == 0)
        return std::nullopt;
    // The newest record ends at the last byte that is not the room's zeros: its tail there
    // gives its length, and from that its start. The room grows with the journal (up to
    // megabytes), so the search goes back a window at a time rather than reading it all.
    std::uint64_t end = 0;
    std::vector<unsigned char> window;
    for (std::uint64_t windowEnd = size; windowEnd > 0 && end == 0;) {
        const std::uint64_t windowStart = windowEnd > kTailWindow ? windowEnd - kTailWindow : 0;
        window.resize(std::size_t(windowEnd - windowStart));
        window.resize(ReadAt(fd, window.data(), window.size(), windowStart, pathForErrors));
        if (!IsAllZero(window.data(), window.size())) {
            const auto last = std::find_if(window.rbegin(), window.rend(), [](unsigned char c) { return c != 0; });
            end = windowStart + std::uint64_t(window.rend() - last);
        }
        windowEnd = windowStart;
    }
    unsigned char tail[12];
    if (end >= sizeof tail && ReadAt(fd, tail, sizeof tail, end - sizeof tail, pathForErrors) == sizeof tail
        && std::memcmp(tail + 8, "TVJE", 4) == 0) {
        const std::uint32_t length = Get32(tail + 4);
        if (length >= kRecordOverhead && length <= end) {
            std::vector<unsigned char> bytes(length);
            JournalRecord record;
            if (ReadAt(fd, bytes.data(), length, end - length, pathForErrors) == length
                && DecodeRecord(bytes, record).status == DecodedRecord::Status::Valid)
                return record;
        }
    }
    // A damaged end: the valid records from the start, and the newest of them.
    CJournalReader reader(fd, pathForErrors, 0, limit);
    std::optional<JournalRecord> newest;
    JournalRecord record;
    while (reader.Next(record))
        newest = record;
    return newest;
}
