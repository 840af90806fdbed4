#pragma once

// Reads a journal file's records from its start, in large reads, up to the first record that is
// cut short or damaged: the journal ends there and whatever follows is not read as records.
// Nothing past a limit is read: a journal longer than any this program writes is damaged there,
// and a hostile one (a sparse file of terabytes) must not hold up the start. Holes are skipped,
// not read: they hold zeros.

#include "journal/JournalChain.h"
#include "journal/JournalRecord.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

// The most any journal holds: what it may reach before a compaction is due (three times its
// chain's byte budget), then the records' own fields and paths, two records of the largest size
// (the newest edit, which the chain keeps whatever its size, and the one appended after it) and
// the room after them.
inline constexpr std::uint64_t kMaxJournalRoom = (std::uint64_t(8) << 20) + (std::uint64_t(64) << 10);
constexpr std::uint64_t JournalSizeLimit(std::size_t byteBudget)
{
    return 4 * std::uint64_t(byteBudget) + 2 * (kRecordOverhead + kMaxRecordPath + 2 * std::uint64_t(kMaxRecordBytes))
           + kMaxJournalRoom;
}

class CJournalReader
{
public:
    // Reads from the offset from, never past limit.
    CJournalReader(int fd, QByteArray pathForErrors, std::uint64_t from = 0,
                   std::uint64_t limit = JournalSizeLimit(CJournalChain::kDefaultByteBudget));

    // The next record; false at the journal's end. Throws CJournalException when a read fails.
    bool Next(JournalRecord& record);
    // Where the record last returned by Next ends.
    std::uint64_t Position() const { return m_nPosition; }
    // Whether the file holds nothing but zeros from offset to its end: the room a journal
    // keeps for its next records, rather than the remains of damaged ones. False for a file
    // longer than the limit.
    bool IsZeroFrom(std::uint64_t offset);

    // The newest valid record of the file below limit, found from its end; nothing when it
    // holds none.
    static std::optional<JournalRecord> ReadNewest(int fd, const QByteArray& pathForErrors,
                                                   std::uint64_t limit = JournalSizeLimit(CJournalChain::kDefaultByteBudget));

private:
    // Makes the bytes [from, from + count) available in m_buffer, as many as the file has.
    void Fill(std::uint64_t from, std::size_t count);

    int m_fd;
    QByteArray m_strPath;
    std::uint64_t m_nLimit;
    std::uint64_t m_nPosition = 0;
    std::uint64_t m_nBufferStart = 0;  // the file offset of m_buffer[0]
    std::vector<unsigned char> m_buffer;
    bool m_bAtEnd = false;  // the last Fill reached the file's end
};
