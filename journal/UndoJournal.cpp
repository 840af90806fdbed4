#include "journal/UndoJournal.h"

#include "journal/JournalException.h"
#include "journal/JournalReader.h"
#include "journal/JournalSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void WriteAll(int fd, const std::vector<unsigned char>& bytes, std::uint64_t offset, const QByteArray& path)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = JournalCalls().pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CJournalException("pwrite", errno, path);
        }
        if (n == 0)
            throw CJournalException("pwrite", ENOSPC, path);
        done += std::size_t(n);
    }
}

void SyncData(int fd, const QByteArray& path)
{
    while (JournalCalls().fdatasync(fd) != 0) {
        if (errno != EINTR)
            throw CJournalException("fdatasync", errno, path);
    }
}

// Writes bytes at offset and returns once they are on the device: by one pwritev2 with
// RWF_DSYNC, or, once the file system has refused that flag (plain is then set, and stays), by
// pwrite and fdatasync. RWF_DSYNC makes only the range written durable; that is enough for an
// append, since every append before it was durable before it returned, and a failed one is cut
// off before the next.
void WriteDurably(int fd, const std::vector<unsigned char>& bytes, std::uint64_t offset, bool& plain,
                  const QByteArray& path)
{
    std::size_t done = 0;
    bool unsynced = false;
    while (done < bytes.size()) {
        const off_t at = off_t(offset + done);
        ssize_t n;
        if (!plain) {
            iovec iov{const_cast<unsigned char*>(bytes.data() + done), bytes.size() - done};
            n = JournalCalls().pwritev2(fd, &iov, 1, at, RWF_DSYNC);
            if (n < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
                plain = true;
                continue;
            }
        } else {
            n = JournalCalls().pwrite(fd, bytes.data() + done, bytes.size() - done, at);
            if (n > 0)
                unsynced = true;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CJournalException(plain ? "pwrite" : "pwritev2", errno, path);
        }
        if (n == 0)
            throw CJournalException("pwrite", ENOSPC, path);
        done += std::size_t(n);
    }
    if (unsynced)
        SyncData(fd, path);
}

std::uint64_t RoundUpToRoom(std::uint64_t n)
{
    return (n + CUndoJournal::kRoom - 1) / CUndoJournal::kRoom * CUndoJournal::kRoom;
}

}  // namespace

CUndoJournal::CUndoJournal(std::size_t capacity) : m_chain(capacity) {}

CUndoJournal::~CUndoJournal()
{
    Close();
}

void CUndoJournal::Open(const QByteArray& folder, int fileFd, const QByteArray& filePath)
{
    Close();
    try {
        m_identity = FileIdentity::OfDescriptor(fileFd, filePath);
        m_strFilePath = filePath;
        m_folder.Open(folder, true);
        m_strName = CJournalFolder::JournalName(m_identity);
        m_fd = m_folder.OpenJournalFile(m_strName, false);
        if (m_fd >= 0)
            Load();
    } catch (const CJournalException&) {
        Close();
        throw;
    }
}

void CUndoJournal::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folder.Close();
    m_chain = CJournalChain(m_chain.Capacity());
    m_identity = {};
    m_strFilePath.clear();
    m_strName.clear();
    m_nEnd = 0;
    m_nAllocated = 0;
    m_nRecords = 0;
    m_bTailClean = true;
    m_bFolderSynced = true;
    m_bPlainAppends = false;
}

void CUndoJournal::Load()
{
    struct statx st {};
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0)
        throw CJournalException("statx", errno, JournalPath());
    m_nAllocated = st.stx_size;
    CJournalReader reader(m_fd, JournalPath());
    JournalRecord record;
    // The journal ends at the first record that is damaged, belongs to another file, or does not
    // follow from the ones before it: the records before it stay usable, nothing after it is.
    while (reader.Next(record)) {
        if (record.identity != m_identity || !m_chain.Apply(record))
            break;
        m_nEnd = reader.Position();
        ++m_nRecords;
    }
    m_bTailClean = m_nEnd == m_nAllocated || reader.IsZeroFrom(m_nEnd);
    m_chain.EndExtension();
}

void CUndoJournal::RecordEdit(std::int64_t offset, std::span<const unsigned char> before,
                              std::span<const unsigned char> after)
{
    if (before.size() != after.size() || before.empty() || before.size() > kMaxRecordBytes)
        throw CJournalException("record of", 0, JournalPath());
    Append(m_chain.MakeEdit(offset, std::vector<unsigned char>(before.begin(), before.end()),
                            std::vector<unsigned char>(after.begin(), after.end())));
}

void CUndoJournal::RecordExtend(std::int64_t offset, std::span<const unsigned char> before,
                                std::span<const unsigned char> after)
{
    if (before.size() != after.size() || !m_chain.CanExtend(offset, before.size()))
        throw CJournalException("record of", 0, JournalPath());
    Append(m_chain.MakeExtend(offset, std::vector<unsigned char>(before.begin(), before.end()),
                              std::vector<unsigned char>(after.begin(), after.end())));
}

void CUndoJournal::RecordUndo()
{
    Append(m_chain.MakeUndo());
}

void CUndoJournal::RecordRedo()
{
    Append(m_chain.MakeRedo());
}

void CUndoJournal::PrepareForAppend()
{
    if (!IsOpen())
        throw CJournalException("append to", EBADF, JournalPath());
    if (m_fd < 0) {
        m_fd = m_folder.OpenJournalFile(m_strName, true);
        m_nEnd = 0;
        m_nAllocated = 0;
        m_nRecords = 0;
        m_bTailClean = false;  // a file made by a crash earlier may hold anything
        m_bFolderSynced = false;
    }
    // What follows the last valid record (damage, a torn append, another file's records) goes
    // before anything is appended: the next record must not be followed by old ones that a later
    // reading would take for its successors.
    if (!m_bTailClean) {
        if (JournalCalls().ftruncate(m_fd, off_t(m_nEnd)) != 0)
            throw CJournalException("ftruncate", errno, JournalPath());
        m_nAllocated = m_nEnd;
        m_bTailClean = true;
    }
}

void CUndoJournal::Append(JournalRecord record)
{
    PrepareForAppend();
    // A compaction waits until the journal holds as many records more than the chain needs as
    // the chain may hold, so that its cost (a rewrite of the whole journal) is paid once in so
    // many appends, and a journal never holds more than three times the edits it keeps.
    if (m_nRecords >= m_chain.RebuildSize() + m_chain.Capacity()) {
        try {
            Compact();
        } catch (const CJournalException&) {
            // The journal stays as it was, only longer than it need be; the next append tries
            // again, and this one still goes in.
        }
    }
    record.identity = m_identity;
    record.path = m_strFilePath;
    std::vector<unsigned char> bytes;
    EncodeRecord(record, bytes);
    const std::uint64_t end = m_nEnd + bytes.size();
    // Where the room runs out, more is made in the same write, and the one sync covers both.
    std::uint64_t allocated = m_nAllocated;
    if (end > m_nAllocated) {
        allocated = RoundUpToRoom(end);
        bytes.resize(std::size_t(allocated - m_nEnd), 0);
    }
    try {
        WriteDurably(m_fd, bytes, m_nEnd, m_bPlainAppends, JournalPath());
        if (!m_bFolderSynced) {
            m_folder.Sync();
            m_bFolderSynced = true;
        }
    } catch (const CJournalException&) {
        // Part of the record may be in the file: it is cut off before the next append.
        m_bTailClean = false;
        throw;
    }
    m_nAllocated = allocated;
    m_nEnd = end;
    ++m_nRecords;
    m_chain.Apply(record);
}

void CUndoJournal::Compact()
{
    const QByteArray newName = m_strName + ".new";
    const int fd = m_folder.OpenJournalFile(newName, true);
    try {
        if (JournalCalls().ftruncate(fd, 0) != 0)
            throw CJournalException("ftruncate", errno, m_folder.PathOf(newName));
        std::vector<unsigned char> bytes;
        std::size_t records = 0;
        m_chain.ForEachRebuildRecord([&](const JournalRecord& r) {
            JournalRecord copy = r;
            copy.identity = m_identity;
            copy.path = m_strFilePath;
            EncodeRecord(copy, bytes);
            ++records;
        });
        const std::uint64_t end = bytes.size();
        bytes.resize(std::size_t(RoundUpToRoom(end)), 0);
        WriteAll(fd, bytes, 0, m_folder.PathOf(newName));
        SyncData(fd, m_folder.PathOf(newName));
        if (::renameat(m_folder.Handle(), newName.constData(), m_folder.Handle(), m_strName.constData()) != 0)
            throw CJournalException("rename", errno, m_folder.PathOf(newName));
        ::close(m_fd);
        m_fd = fd;
        m_nEnd = end;
        m_nAllocated = bytes.size();
        m_nRecords = records;
        m_bTailClean = true;
        m_bFolderSynced = false;
    } catch (const CJournalException&) {
        ::unlinkat(m_folder.Handle(), newName.constData(), 0);
        ::close(fd);
        throw;
    }
    m_folder.Sync();
    m_bFolderSynced = true;
}
