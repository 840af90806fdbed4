#pragma once

// The undo journal of one open file: its chain of edits that can be undone and redone, read back
// from the journal folder when the file is opened, and every step appended there and made durable
// before the caller touches the file. A journal left by a crash is read back, and its newest
// record (the only one whose write a crash can have cut) offered for the caller to check against
// the file: taken off where the file never took it, or finished by the caller.
//
// The journal keeps room at its end (zeros, written and synced ahead), so that an append
// overwrites bytes the file already has and its sync need not wait for the file's size to be
// recorded too. The records end at the first zero, cut or damaged one.

#include "journal/FileIdentity.h"
#include "journal/JournalChain.h"
#include "journal/JournalFolder.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CUndoJournal
{
public:
    // The edits a journal keeps: the newest ones, as many of them as hold at most the chain's
    // byte budget.
    static constexpr std::size_t kCapacity = 10000;
    // The room made at the journal's end when an append reaches it: as much as the journal
    // holds then, in whole steps of kRoom, and never more than kMaxRoom.
    static constexpr std::size_t kRoom = std::size_t(64) << 10;
    static constexpr std::size_t kMaxRoom = std::size_t(8) << 20;

    explicit CUndoJournal(std::size_t capacity = kCapacity, std::size_t byteBudget = CJournalChain::kDefaultByteBudget);
    ~CUndoJournal();
    CUndoJournal(const CUndoJournal&) = delete;
    CUndoJournal& operator=(const CUndoJournal&) = delete;

    // Reads the journal of the file open on fileFd (opened by filePath) from folder, made if
    // missing. Throws CJournalException when the folder or the journal cannot be used; the
    // journal is then closed. Where the file's identity does not last (FileIdentity::lasting),
    // no journal is read back: the journal serves this run, and Close removes it.
    void Open(const QByteArray& folder, int fileFd, const QByteArray& filePath);
    void Close();
    // Whether the journal can only be read (its folder may not be written): its history can be
    // undone and redone, but no step is recorded.
    bool IsReadOnly() const { return IsOpen() && m_folder.IsReadOnly(); }
    // Whether the edits are kept for later runs (false: for this run only).
    bool KeepsEditsForLaterRuns() const { return IsOpen() && m_identity.lasting; }
    bool IsOpen() const { return m_folder.IsOpen(); }

    const CJournalChain& Chain() const { return m_chain; }

    // Each appends one record and returns once it is on the device; only then does the chain
    // move. Throws CJournalException, and the chain stays as it was.
    void RecordEdit(std::int64_t offset, std::span<const unsigned char> before, std::span<const unsigned char> after);
    // More bytes of the newest edit, written just after its last ones: they join its undo step.
    // Only where the chain's CanExtend allows it.
    void RecordExtend(std::int64_t offset, std::span<const unsigned char> before, std::span<const unsigned char> after);
    // The same, taking the bytes found before instead of copying them (a paste's megabyte).
    void RecordEdit(std::int64_t offset, std::vector<unsigned char> before, std::span<const unsigned char> after);
    void RecordExtend(std::int64_t offset, std::vector<unsigned char> before, std::span<const unsigned char> after);
    void RecordUndo();  // the chain's next undo
    void RecordRedo();  // the chain's next redo
    // A step of pieces far apart (the chain's MakeStep), all its records in one durable append;
    // join: the first piece joins the newest edit's step too (only where the chain's CanJoin).
    void RecordStep(std::vector<JournalEntry> pieces, bool join);
    // The undo or redo of the chain's next step, whole, in one durable append.
    void RecordUndoStep();
    void RecordRedoStep();

    // Steps whose bytes the file holds although no record says so (the journal could not be
    // written, and the user had the file written all the same).
    void TakeUndoUnrecorded() { m_chain.TakeUndo(); }
    void TakeRedoUnrecorded() { m_chain.TakeRedo(); }
    void EndRedoUnrecorded() { m_chain.EndRedo(); }

    // The newest record of the journal as read at the open, again from the disk; nothing when
    // the journal holds none. The caller compares it with the file: a crash may have come
    // between the record and the write it announced. Throws CJournalException.
    std::optional<JournalRecord> NewestRecord() const;
    // Takes the newest record off, as if never written: the file never took its write. The chain
    // is what the records before it make, and the journal is cut where the record began.
    void TakeOffNewest();

    // The journal file's path (it may not exist yet) and how many records it holds.
    QByteArray JournalPath() const { return m_folder.PathOf(m_strName); }
    std::size_t RecordsInFile() const { return m_nRecords; }
    const FileIdentity& Identity() const { return m_identity; }

private:
    // Reads the records that end at most at upTo into the chain.
    void Load(std::uint64_t upTo = UINT64_MAX);
    void Append(JournalRecord record, std::vector<JournalRecord>* many = nullptr);
    // The records one after another in one durable write; the chain takes them in order.
    void AppendAll(std::vector<JournalRecord> records);
    void PrepareForAppend();
    // Cuts the journal at the end of its last good record, and makes the cut durable; where
    // either fails, the tail stays unclean and the next append cuts it.
    void CutBack();
    // Past this a journal is damaged: nothing after it is read, and nothing is appended there.
    std::uint64_t SizeLimit() const;
    // Writes the chain's records afresh into a new journal that takes the old one's place.
    void Compact();

    CJournalChain m_chain;
    CJournalFolder m_folder;
    FileIdentity m_identity;
    QByteArray m_strFilePath;
    QByteArray m_strName;
    int m_fd = -1;                    // -1: no journal file yet
    std::uint64_t m_nEnd = 0;         // where the records end
    std::uint64_t m_nNewestStart = 0; // where the newest of them begins
    std::uint64_t m_nAllocated = 0;   // the file's length: the records and the room after them
    std::size_t m_nRecords = 0;
    bool m_bTailClean = true;         // nothing but zeros after m_nEnd
    bool m_bFolderSynced = true;      // the journal's folder entry is durable
    bool m_bPlainAppends = false;     // RWF_DSYNC was refused: appends are written, then synced
    bool m_bNoRoom = false;           // the disk refused room: records are written without it
};
