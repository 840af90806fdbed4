#pragma once

// Reads a journal file's records from its start, in large reads, up to the first record that is
// cut short or damaged: the journal ends there and whatever follows is not read as records.

#include "journal/JournalRecord.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

class CJournalReader
{
public:
    CJournalReader(int fd, QByteArray pathForErrors);

    // The next record; false at the journal's end. Throws CJournalException when a read fails.
    bool Next(JournalRecord& record);
    // Where the record last returned by Next ends.
    std::uint64_t Position() const { return m_nPosition; }
    // Whether the file holds nothing but zeros from offset to its end: the room a journal
    // keeps for its next records, rather than the remains of damaged ones.
    bool IsZeroFrom(std::uint64_t offset);

    // The newest valid record of the file, found from its end; nothing when it holds none.
    static std::optional<JournalRecord> ReadNewest(int fd, const QByteArray& pathForErrors);

private:
    // Makes the bytes [from, from + count) available in m_buffer, as many as the file has.
    void Fill(std::uint64_t from, std::size_t count);

    int m_fd;
    QByteArray m_strPath;
    std::uint64_t m_nPosition = 0;
    std::uint64_t m_nBufferStart = 0;  // the file offset of m_buffer[0]
    std::vector<unsigned char> m_buffer;
    bool m_bAtEnd = false;  // the last Fill reached the file's end
};
