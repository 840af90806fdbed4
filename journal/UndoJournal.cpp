#include "journal/UndoJournal.h"

#include "journal/JournalException.h"
#include "journal/JournalReader.h"
#include "journal/JournalSystemCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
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

// Zeros for the room an append makes at the journal's end, gathered into the same write as
// often as the room needs. Never written to: its pages are the system's one page of zeros.
constexpr std::size_t kZeroBlock = std::size_t(1) << 20;
unsigned char g_zeros[kZeroBlock];

// Writes the pieces one after another from offset and returns once they are on the device: by
// pwritev2 with RWF_DSYNC, one call, or, once the file system has refused that flag (plain is then
// set, and stays), by one pwrite of the pieces gathered and fdatasync. RWF_DSYNC makes only the
// range written durable; that is enough for an append, since every append before it was durable
// before it returned, and a failed one is cut off before the next. pieces is consumed. path()
// gives the journal's path for a message, made only when one is needed: not at every append.
template <class PathOf>
void WriteDurably(int fd, std::span<iovec> pieces, std::uint64_t offset, bool& plain, const PathOf& path)
{
    while (!plain) {
        while (!pieces.empty() && pieces.front().iov_len == 0)
            pieces = pieces.subspan(1);
        if (pieces.empty())
            return;
        const ssize_t n = JournalCalls().pwritev2(fd, pieces.data(), int(pieces.size()), off_t(offset), RWF_DSYNC);
        if (n < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
            plain = true;
            break;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CJournalException("pwritev2", errno, path());
        }
        if (n == 0)
            throw CJournalException("pwritev2", ENOSPC, path());
        offset += std::uint64_t(n);
        // A short write goes on from the first byte it did not take.
        for (auto done = std::size_t(n); done > 0;) {
            iovec& piece = pieces.front();
            const std::size_t step = std::min(done, piece.iov_len);
            piece.iov_base = static_cast<unsigned char*>(piece.iov_base) + step;
            piece.iov_len -= step;
            done -= step;
            if (piece.iov_len == 0)
                pieces = pieces.subspan(1);
        }
    }
    // The file systems that refuse the flag are few, and each append there pays a sync anyway:
    // one buffer keeps it to one write before that sync.
    std::vector<unsigned char> bytes;
    for (const iovec& piece : pieces) {
        const auto* p = static_cast<const unsigned char*>(piece.iov_base);
        bytes.insert(bytes.end(), p, p + piece.iov_len);
    }
    if (bytes.empty())
        return;
    const QByteArray journal = path();
    WriteAll(fd, bytes, offset, journal);
    SyncData(fd, journal);
}

static_assert(CUndoJournal::kMaxRoom + CUndoJournal::kRoom <= kMaxJournalRoom);

std::uint64_t RoundUpToRoom(std::uint64_t n)
{
    return (n + CUndoJournal::kRoom - 1) / CUndoJournal::kRoom * CUndoJournal::kRoom;
}

}  // namespace

CUndoJournal::CUndoJournal(std::size_t capacity, std::size_t byteBudget) : m_chain(capacity, byteBudget) {}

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
        // A journal of a file whose identity does not last could be another file's that had its
        // inode before: a run's own journal only, never read back. What it holds goes at the
        // first append.
        if (m_fd >= 0 && m_identity.lasting)
            Load();
        else if (m_fd >= 0)
            m_bTailClean = false;
    } catch (const CJournalException&) {
        Close();
        throw;
    }
}

void CUndoJournal::Close()
{
    // Removed while still held: no other run can have taken it meanwhile.
    if (m_fd >= 0 && !m_identity.lasting)
        ::unlinkat(m_folder.Handle(), m_strName.constData(), 0);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folder.Close();
    m_chain = CJournalChain(m_chain.Capacity(), m_chain.ByteBudget());
    m_identity = {};
    m_strFilePath.clear();
    m_strName.clear();
    m_nEnd = 0;
    m_nNewestStart = 0;
    m_nAllocated = 0;
    m_nRecords = 0;
    m_bTailClean = true;
    m_bFolderSynced = true;
    m_bPlainAppends = false;
    m_bNoRoom = false;
}

void CUndoJournal::Load(std::uint64_t upTo)
{
    struct statx st {};
    if (::statx(m_fd, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0)
        throw CJournalException("statx", errno, JournalPath());
    m_nAllocated = st.stx_size;
    CJournalReader reader(m_fd, JournalPath(), 0, std::min(upTo, SizeLimit()));
    JournalRecord record;
    // The journal ends at the first record that is damaged, belongs to another file, or does not
    // follow from the ones before it: the records before it stay usable, nothing after it is.
    while (reader.Next(record)) {
        // The record's bytes move into the chain; its path stays for the next record to match.
        if (record.identity != m_identity || !m_chain.Apply(std::move(record)))
            break;
        m_nNewestStart = m_nEnd;
        m_nEnd = reader.Position();
        ++m_nRecords;
    }
    m_bTailClean = upTo >= m_nAllocated && (m_nEnd == m_nAllocated || reader.IsZeroFrom(m_nEnd));
    m_chain.EndExtension();
}

std::optional<JournalRecord> CUndoJournal::NewestRecord() const
{
    if (m_fd < 0 || m_nRecords == 0)
        return std::nullopt;
    CJournalReader reader(m_fd, JournalPath(), m_nNewestStart, m_nEnd);
    JournalRecord record;
    if (!reader.Next(record))
        throw CJournalException("pread", EIO, JournalPath());
    return record;
}

void CUndoJournal::TakeOffNewest()
{
    if (m_fd < 0 || m_nRecords == 0)
        return;
    const std::uint64_t start = m_nNewestStart;
    // The chain as the records before the newest built it: an edit taken off gives back the redo
    // chain it had ended.
    m_chain = CJournalChain(m_chain.Capacity(), m_chain.ByteBudget());
    m_nEnd = 0;
    m_nNewestStart = 0;
    m_nRecords = 0;
    Load(start);
    // Cut at once, so that no later run finds the record again; where the cut fails, the next
    // append makes it.
    m_bTailClean = false;
    CutBack();
}

void CUndoJournal::CutBack()
{
    if (JournalCalls().ftruncate(m_fd, off_t(m_nEnd)) != 0)
        return;
    m_nAllocated = m_nEnd;
    try {
        SyncData(m_fd, JournalPath());
        m_bTailClean = true;
    } catch (const CJournalException&) {
    }
}

void CUndoJournal::RecordEdit(std::int64_t offset, std::vector<unsigned char> before,
                              std::span<const unsigned char> after)
{
    if (before.size() != after.size() || before.empty() || before.size() > kMaxRecordBytes)
        throw CJournalException("record of", 0, JournalPath());
    Append(m_chain.MakeEdit(offset, std::move(before), std::vector<unsigned char>(after.begin(), after.end())));
}

void CUndoJournal::RecordExtend(std::int64_t offset, std::vector<unsigned char> before,
                                std::span<const unsigned char> after)
{
    if (before.size() != after.size() || !m_chain.CanExtend(offset, before.size()))
        throw CJournalException("record of", 0, JournalPath());
    Append(m_chain.MakeExtend(offset, std::move(before), std::vector<unsigned char>(after.begin(), after.end())));
}

void CUndoJournal::RecordEdit(std::int64_t offset, std::span<const unsigned char> before,
                              std::span<const unsigned char> after)
{
    RecordEdit(offset, std::vector<unsigned char>(before.begin(), before.end()), after);
}

void CUndoJournal::RecordExtend(std::int64_t offset, std::span<const unsigned char> before,
                                std::span<const unsigned char> after)
{
    RecordExtend(offset, std::vector<unsigned char>(before.begin(), before.end()), after);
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
    if (m_folder.IsReadOnly())
        throw CJournalException("append to", EROFS, JournalPath());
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

void CUndoJournal::RecordStep(std::vector<JournalEntry> pieces, bool join)
{
    if (pieces.empty() || (join && !m_chain.CanJoin()))
        throw CJournalException("record of", 0, JournalPath());
    for (const JournalEntry& piece : pieces) {
        if (piece.before.size() != piece.after.size() || piece.before.empty() || piece.before.size() > kMaxRecordBytes)
            throw CJournalException("record of", 0, JournalPath());
    }
    AppendAll(m_chain.MakeStep(std::move(pieces), join));
}

void CUndoJournal::RecordUndoStep()
{
    AppendAll(m_chain.MakeUndoStep());
}

void CUndoJournal::RecordRedoStep()
{
    AppendAll(m_chain.MakeRedoStep());
}

void CUndoJournal::AppendAll(std::vector<JournalRecord> records)
{
    if (records.size() == 1) {
        Append(std::move(records.front()));
        return;
    }
    if (records.empty())
        return;
    // Many small records (a block of replaced hits) go as one buffer: as gathered pieces they
    // would pass the system's limit of pieces in one write.
    JournalRecord whole;
    std::vector<unsigned char> bytes;
    for (JournalRecord& r : records) {
        r.identity = m_identity;
        r.path = m_strFilePath;
        EncodeRecord(r, bytes);
    }
    whole.kind = JournalRecord::Kind::Edit;
    whole.after = std::move(bytes);
    Append(std::move(whole), &records);
}

std::uint64_t CUndoJournal::SizeLimit() const
{
    return JournalSizeLimit(m_chain.ByteBudget());
}

void CUndoJournal::Append(JournalRecord record, std::vector<JournalRecord>* many)
{
    PrepareForAppend();
    // A compaction waits until the journal holds as many records more than the chain needs as
    // the chain may hold, or three times the chain's bytes, so that its cost (a rewrite of the
    // whole journal) is paid once in so many appends, and a journal never holds more than three
    // times the edits or the bytes it keeps.
    if (m_nRecords >= m_chain.RebuildSize() + m_chain.Capacity() || m_nEnd >= 3 * std::uint64_t(m_chain.ByteBudget())) {
        try {
            Compact();
        } catch (const CJournalException&) {
            // The journal stays as it was, only longer than it need be; the next append tries
            // again, and this one still goes in.
        }
    }
    // many: record holds their encoded bytes alone, written without a frame of its own.
    RecordFrame frame{};
    if (!many) {
        record.identity = m_identity;
        record.path = m_strFilePath;
        frame = FrameRecord(record);
    }
    const std::uint64_t end = m_nEnd + (many ? record.after.size() : EncodedSize(record));
    // Past its limit a journal is damaged at its next reading: a compaction that keeps failing
    // must not let it grow there.
    if (end > SizeLimit() - kMaxJournalRoom)
        throw CJournalException("append to", EFBIG, JournalPath());
    // Where the room runs out, more is made in the same write, and the one sync covers both.
    // A journal that grows makes as much room again as it holds (up to kMaxRoom): the sync of
    // a write that lengthens a file waits for the file system's own journal (ten times as long
    // as an overwrite here), so a run of pastes pays it a few times, not at each one.
    std::uint64_t allocated = m_nAllocated;
    if (end > m_nAllocated && !m_bNoRoom)
        allocated = RoundUpToRoom(end + std::min<std::uint64_t>(end, kMaxRoom));
    else if (end > m_nAllocated)
        allocated = end;
    auto piece = [](const void* p, std::size_t n) { return iovec{const_cast<void*>(p), n}; };
    // The record's five pieces, then the zeros: at most kMaxRoom and a step of kRoom of them.
    std::array<iovec, 5 + (CUndoJournal::kMaxRoom + CUndoJournal::kRoom) / kZeroBlock + 1> pieces = {
        piece(frame.head.data(), many ? 0 : frame.head.size()),
        piece(record.path.constData(), std::size_t(record.path.size())),
        piece(record.before.data(), record.before.size()), piece(record.after.data(), record.after.size()),
        piece(frame.tail.data(), many ? 0 : frame.tail.size())};
    std::size_t count = 5;
    // Only new room is written: the room left from before holds its zeros already.
    for (std::uint64_t zeros = allocated > end && end > m_nAllocated ? allocated - end : 0; zeros > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(zeros, kZeroBlock));
        pieces[count++] = piece(g_zeros, n);
        zeros -= n;
    }
    auto path = [this] { return JournalPath(); };
    try {
        try {
            WriteDurably(m_fd, std::span(pieces.data(), count), m_nEnd, m_bPlainAppends, path);
        } catch (const CJournalException& e) {
            // A disk too full for the room may still take the record: the room is what a full
            // disk gives up, not the edit's way back. The record is written again without it.
            const bool full = e.m_lOsError == ENOSPC || e.m_lOsError == EDQUOT || e.m_lOsError == EFBIG;
            if (!full || count == 5)
                throw;
            m_bNoRoom = true;
            allocated = end;
            pieces = {piece(frame.head.data(), frame.head.size()),
                      piece(record.path.constData(), std::size_t(record.path.size())),
                      piece(record.before.data(), record.before.size()),
                      piece(record.after.data(), record.after.size()), piece(frame.tail.data(), frame.tail.size())};
            count = 5;
            WriteDurably(m_fd, std::span(pieces.data(), count), m_nEnd, m_bPlainAppends, path);
        }
        if (!m_bFolderSynced) {
            m_folder.Sync();
            m_bFolderSynced = true;
        }
    } catch (const CJournalException&) {
        // An append reported failed must leave no record a later reading would take: whatever
        // of it reached the file is cut off now, or, where that fails too, before the next one.
        m_bTailClean = false;
        CutBack();
        throw;
    }
    m_nAllocated = std::max(allocated, end);
    // The newest record of a batch is its last.
    m_nNewestStart = many ? end - EncodedSize(many->back()) : m_nEnd;
    m_nEnd = end;
    if (many) {
        m_nRecords += many->size();
        for (JournalRecord& r : *many)
            m_chain.Apply(std::move(r));
        return;
    }
    ++m_nRecords;
    // The record's bytes move into the chain: a paste's megabytes are not copied again.
    m_chain.Apply(std::move(record));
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
        std::size_t lastSize = 0;
        m_chain.ForEachRebuildRecord([&](const JournalRecord& r) {
            JournalRecord copy = r;
            copy.identity = m_identity;
            copy.path = m_strFilePath;
            lastSize = EncodedSize(copy);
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
        m_nNewestStart = end - (records ? lastSize : 0);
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
