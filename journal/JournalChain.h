#pragma once

// The undo and redo chain of one file, as its journal's records build it: the edits that can be
// undone, newest last, and the edits undone that can be redone, the next one last. A record is
// taken only where it follows from the chain (an undo of the newest edit, a redo of the edit
// undone last, a new edit with a greater number), so a record out of place ends a journal
// instead of moving the chain somewhere the file never was. A new edit ends the redo chain.

#include "journal/JournalRecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

struct JournalEntry {
    std::uint64_t sequence = 0;
    std::int64_t offset = 0;
    std::vector<unsigned char> before;  // what the file held before the edit
    std::vector<unsigned char> after;   // what the edit wrote
    bool joined = false;                // a piece of the step of the edit before it
};

class CJournalChain
{
public:
    // The bytes (before and after, of every edit that can be undone or redone) a chain keeps at
    // most: the oldest edits go once they would hold more, whatever their number, so that a run
    // of 16 MiB pastes cannot take the machine's memory. The newest edit always stays.
    static constexpr std::size_t kDefaultByteBudget = std::size_t(128) << 20;

    explicit CJournalChain(std::size_t capacity, std::size_t byteBudget = kDefaultByteBudget);

    // Takes a record read back or about to be written; false (and the chain unchanged) when it
    // does not follow from the chain. The record's identity is its journal's business.
    bool Apply(const JournalRecord& record) { return Apply(JournalRecord(record)); }
    // The same, taking the record's bytes instead of copying them.
    bool Apply(JournalRecord&& record);

    bool CanUndo() const { return !m_done.empty(); }
    bool CanRedo() const { return !m_undone.empty(); }
    const JournalEntry& NextUndo() const { return m_done.back(); }
    const JournalEntry& NextRedo() const { return m_undone.back(); }
    std::size_t UndoCount() const { return m_done.size(); }
    std::size_t RedoCount() const { return m_undone.size(); }
    // The number a new edit gets.
    std::uint64_t NextSequence() const { return m_nLastSequence + 1; }
    std::size_t Capacity() const { return m_nCapacity; }
    std::size_t ByteBudget() const { return m_nByteBudget; }
    // The bytes the chain holds now, before and after, of every edit in it.
    std::size_t Bytes() const { return m_nBytes; }

    // Whether count bytes written at offset may extend the newest edit: they follow its last
    // byte, nothing has been undone or redone since it (or its last extension), and the edit
    // stays within the bytes one record holds.
    bool CanExtend(std::int64_t offset, std::size_t count) const;

    // The record of the next step of each kind, ready to be written.
    JournalRecord MakeEdit(std::int64_t offset, std::vector<unsigned char> before,
                           std::vector<unsigned char> after) const;
    // The newest edit's extension by these bytes; only where CanExtend says so.
    JournalRecord MakeExtend(std::int64_t offset, std::vector<unsigned char> before,
                             std::vector<unsigned char> after) const;
    JournalRecord MakeUndo() const;
    JournalRecord MakeRedo() const;

    // A step made of pieces far apart: its first piece is an edit, or joins the newest edit's
    // step where CanJoin allows it, and every further piece joins. Nothing undone or redone
    // since the newest edit (or its last piece): more pieces may join it.
    bool CanJoin() const { return m_bExtendable && !m_done.empty(); }
    // The records of such a step, numbered from the next edit's number on.
    std::vector<JournalRecord> MakeStep(std::vector<JournalEntry> pieces, bool join) const;
    // How many entries the next undo or redo step takes back or brings back (1 but for a
    // step of pieces), and their records, in the order they are applied.
    std::size_t UndoStepSize() const { return m_nNewestStep; }
    std::size_t RedoStepSize() const;
    std::vector<JournalRecord> MakeUndoStep() const;
    std::vector<JournalRecord> MakeRedoStep() const;
    // The entries of those steps, newest piece first for an undo, first piece first for a redo.
    const JournalEntry& UndoPiece(std::size_t i) const { return m_done[m_done.size() - 1 - i]; }
    const JournalEntry& RedoPiece(std::size_t i) const { return m_undone[m_undone.size() - 1 - i]; }

    // Moves that no record tells of: a step the journal could not record, but whose bytes the
    // file now holds all the same.
    void TakeUndo();
    void TakeRedo();
    // No more bytes join the newest edit: a journal read back at an open, whose run of typing
    // ended with the program that wrote it.
    void EndExtension() { m_bExtendable = false; }
    // A write no record tells of also ends the newest edit's extensions: bytes written after
    // it would join an edit that is no longer what the file last took.
    void EndRedo()
    {
        ClearRedo();
        m_bExtendable = false;
    }

    // The fewest records that build this chain again from nothing, in order: every edit that can
    // be undone or redone, then an undo for each of the latter.
    std::size_t RebuildSize() const { return m_done.size() + 2 * m_undone.size(); }
    void ForEachRebuildRecord(const std::function<void(const JournalRecord&)>& fn) const;

private:
    void ClearRedo();
    // Lets the oldest steps go while there are more than the capacity or more bytes than the
    // budget, but never the newest.
    void Trim();

    std::size_t m_nCapacity;
    std::size_t m_nByteBudget;
    std::size_t m_nBytes = 0;
    std::uint64_t m_nLastSequence = 0;
    // The newest record was the newest edit or an extension of it: one more may follow.
    bool m_bExtendable = false;
    // The entries of the step the next undo takes back, kept as the chain moves: a replace's
    // step of 100,000 pieces must not be counted again at each piece it takes.
    std::size_t m_nNewestStep = 0;
    // The steps that can be undone: the capacity counts steps, so that a replace of 100,000
    // hits, one step, is not let go at the next edit as if it were 100,000 of them.
    std::size_t m_nDoneSteps = 0;
    void CountNewestStep();
    std::deque<JournalEntry> m_done;
    std::vector<JournalEntry> m_undone;
};
