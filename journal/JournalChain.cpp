/*
 * Keeps edit history as two stacks: m_done, whose back is undone next, and m_undone, whose back is
 * redone next. The Make functions only build records and change nothing. Apply checks a record
 * against the stacks and then moves the state, so each record of a series has to be applied before
 * the next one can match. Pieces marked joined belong to the step of the entry before them, and
 * the step counts, the byte total and the trimming all follow that grouping.
 */
#include "journal/JournalChain.h"

#include <utility>

namespace {

JournalRecord RecordOf(JournalRecord::Kind kind, const JournalEntry& e, bool reverse)
{
    JournalRecord r;
    r.kind = kind;
    r.sequence = e.sequence;
    r.offset = e.offset;
    r.before = reverse ? e.after : e.before;
    r.after = reverse ? e.before : e.after;
    return r;
}

// Both sides count, so an edit of 10 bytes takes 20 from the budget.
std::size_t BytesOf(const JournalEntry& e)
{
    return e.before.size() + e.after.size();
}

}  // namespace

CJournalChain::CJournalChain(std::size_t capacity, std::size_t byteBudget)
    : m_nCapacity(capacity == 0 ? 1 : capacity), m_nByteBudget(byteBudget)
{
}

void CJournalChain::ClearRedo()
{
    // Undone entries are still part of m_nBytes, so their share comes off before they go.
    for (const JournalEntry& e : m_undone)
        m_nBytes -= BytesOf(e);
    m_undone.clear();
}

void CJournalChain::Trim()
{
    // A step of pieces goes whole or stays whole: half of it undone would leave the file in a
    // state it never was in. The newest step always stays.
    const std::size_t newest = m_done.size() - UndoStepSize();
    std::size_t dropped = 0;
    while (dropped < newest && (m_nDoneSteps > m_nCapacity || m_nBytes > m_nByteBudget)) {
        // The front entry begins a step, and the joined ones behind it leave with it. With a
        // capacity of 2 and steps of 1, 3 and 1 pieces, only the first entry goes; were the bytes
        // still over budget, the next three would go together.
        do {
            m_nBytes -= BytesOf(m_done.front());
            m_done.pop_front();
            ++dropped;
        } while (dropped < newest && m_done.front().joined);
        --m_nDoneSteps;
    }
}

// Each case makes its checks before its first change, so a refused record leaves the chain as it
// was.
bool CJournalChain::Apply(JournalRecord&& record)
{
    switch (record.kind) {
    case JournalRecord::Kind::Edit:
        // Numbers may skip but must grow, and an edit replaces bytes with equally many, never
        // none.
        if (record.sequence <= m_nLastSequence || record.before.size() != record.after.size()
            || record.before.empty())
            return false;
        m_nLastSequence = record.sequence;
        ClearRedo();
        m_done.push_back({record.sequence, record.offset, std::move(record.before), std::move(record.after)});
        m_nNewestStep = 1;
        ++m_nDoneSteps;
        // Counted from the stored entry, because the record's vectors have been moved from.
        m_nBytes += BytesOf(m_done.back());
        // The oldest edits go first: a journal keeps the newest ones.
        Trim();
        m_bExtendable = true;
        return true;
    case JournalRecord::Kind::Extend: {
        // An extension carries the newest edit's own number and just the added bytes, not the
        // whole run.
        if (record.sequence != m_nLastSequence || record.before.size() != record.after.size()
            || !CanExtend(record.offset, record.before.size()))
            return false;
        JournalEntry& e = m_done.back();
        e.before.insert(e.before.end(), record.before.begin(), record.before.end());
        e.after.insert(e.after.end(), record.after.begin(), record.after.end());
        m_nBytes += record.before.size() + record.after.size();
        Trim();
        return true;
    }
    case JournalRecord::Kind::Join:
        if (record.sequence <= m_nLastSequence || record.before.size() != record.after.size()
            || record.before.empty() || !CanJoin())
            return false;
        m_nLastSequence = record.sequence;
        m_done.push_back({record.sequence, record.offset, std::move(record.before), std::move(record.after), true});
        // The piece enlarges the newest step, so m_nDoneSteps stays as it is.
        ++m_nNewestStep;
        m_nBytes += BytesOf(m_done.back());
        Trim();
        return true;
    case JournalRecord::Kind::Undo:
        // An undo writes the edit's bytes back: from what the edit wrote to what it found.
        if (m_done.empty() || record.sequence != m_done.back().sequence || record.offset != m_done.back().offset
            || record.before != m_done.back().after || record.after != m_done.back().before)
            return false;
        TakeUndo();
        return true;
    case JournalRecord::Kind::Redo:
        if (m_undone.empty() || record.sequence != m_undone.back().sequence
            || record.offset != m_undone.back().offset || record.before != m_undone.back().before
            || record.after != m_undone.back().after)
            return false;
        TakeRedo();
        return true;
    }
    return false;
}

JournalRecord CJournalChain::MakeEdit(std::int64_t offset, std::vector<unsigned char> before,
                                      std::vector<unsigned char> after) const
{
    JournalRecord r;
    r.kind = JournalRecord::Kind::Edit;
    r.sequence = NextSequence();
    r.offset = offset;
    r.before = std::move(before);
    r.after = std::move(after);
    return r;
}

bool CJournalChain::CanExtend(std::int64_t offset, std::size_t count) const
{
    if (!m_bExtendable || m_done.empty() || count == 0)
        return false;
    const JournalEntry& e = m_done.back();
    // Both offsets are at least 0, so the difference cannot overflow.
    return offset >= e.offset && std::uint64_t(offset - e.offset) == e.before.size()
           && count <= kMaxRecordBytes - e.before.size();
}

JournalRecord CJournalChain::MakeExtend(std::int64_t offset, std::vector<unsigned char> before,
                                        std::vector<unsigned char> after) const
{
    JournalRecord r = MakeEdit(offset, std::move(before), std::move(after));
    r.kind = JournalRecord::Kind::Extend;
    // Replaces the fresh number from MakeEdit, which Apply would refuse for an extension.
    r.sequence = m_nLastSequence;
    return r;
}

JournalRecord CJournalChain::MakeUndo() const
{
    return RecordOf(JournalRecord::Kind::Undo, NextUndo(), true);
}

JournalRecord CJournalChain::MakeRedo() const
{
    return RecordOf(JournalRecord::Kind::Redo, NextRedo(), false);
}

void CJournalChain::TakeUndo()
{
    // After an undo or redo, further bytes must form a new edit; extending would alter an old
    // entry while later ones still wait to be redone.
    m_bExtendable = false;
    // The entry only changes stacks, so m_nBytes stays the same.
    m_undone.push_back(std::move(m_done.back()));
    m_done.pop_back();
    // A piece taken back leaves the rest of its step; its first taken back, the step before.
    if (m_undone.back().joined) {
        --m_nNewestStep;
    } else {
        --m_nDoneSteps;
        CountNewestStep();
    }
}

void CJournalChain::TakeRedo()
{
    m_bExtendable = false;
    m_done.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    m_nNewestStep = m_done.back().joined ? m_nNewestStep + 1 : 1;
    if (!m_done.back().joined)
        ++m_nDoneSteps;
}

// With 1 and 2 done and 3 and 4 undone, m_undone holds 4, 3. The output is edits 1, 2, 3, 4, then
// undo 4 and undo 3, which leaves 3 as the next redo. Extended entries come out as one whole
// record.
void CJournalChain::ForEachRebuildRecord(const std::function<void(const JournalRecord&)>& fn) const
{
    // Every edit that can be undone is older than every one that can be redone, and the next
    // redo is the oldest of those: so the edits in this order have growing numbers.
    auto kind = [](const JournalEntry& e) { return e.joined ? JournalRecord::Kind::Join : JournalRecord::Kind::Edit; };
    for (const JournalEntry& e : m_done)
        fn(RecordOf(kind(e), e, false));
    for (auto it = m_undone.rbegin(); it != m_undone.rend(); ++it)
        fn(RecordOf(kind(*it), *it, false));
    for (const JournalEntry& e : m_undone)
        fn(RecordOf(JournalRecord::Kind::Undo, e, true));
}

std::vector<JournalRecord> CJournalChain::MakeStep(std::vector<JournalEntry> pieces, bool join) const
{
    std::vector<JournalRecord> records;
    records.reserve(pieces.size());
    std::uint64_t sequence = NextSequence();
    for (JournalEntry& piece : pieces) {
        JournalRecord r;
        // If the next number is 8, three pieces become Edit 8, Join 9 and Join 10; with join set,
        // the first is a Join too.
        r.kind = join || !records.empty() ? JournalRecord::Kind::Join : JournalRecord::Kind::Edit;
        r.sequence = sequence++;
        r.offset = piece.offset;
        r.before = std::move(piece.before);
        r.after = std::move(piece.after);
        records.push_back(std::move(r));
    }
    return records;
}

void CJournalChain::CountNewestStep()
{
    std::size_t n = 0;
    while (n < m_done.size()) {
        // The index advances before the test, so the step's first piece, which is not joined, is
        // counted as well.
        if (!m_done[m_done.size() - 1 - n++].joined)
            break;
    }
    m_nNewestStep = n;
}

std::size_t CJournalChain::RedoStepSize() const
{
    if (m_undone.empty())
        return 0;
    // Undoing runs backwards, so a step's first piece lies at the back with its joined pieces
    // beneath it. For a step undone only in part, the back is itself joined and the count covers
    // just the pieces taken back.
    std::size_t n = 1;
    while (n < m_undone.size() && m_undone[m_undone.size() - 1 - n].joined)
        ++n;
    return n;
}

// The records must be applied in the order given, since Apply accepts only the undo of the last
// done entry.
std::vector<JournalRecord> CJournalChain::MakeUndoStep() const
{
    std::vector<JournalRecord> records;
    for (std::size_t i = 0, n = UndoStepSize(); i < n; ++i)
        records.push_back(RecordOf(JournalRecord::Kind::Undo, UndoPiece(i), true));
    return records;
}

std::vector<JournalRecord> CJournalChain::MakeRedoStep() const
{
    std::vector<JournalRecord> records;
    for (std::size_t i = 0, n = RedoStepSize(); i < n; ++i)
        records.push_back(RecordOf(JournalRecord::Kind::Redo, RedoPiece(i), false));
    return records;
}
