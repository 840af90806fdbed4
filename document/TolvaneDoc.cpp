#include "document/TolvaneDoc.h"

#include "journal/JournalException.h"
#include "journal/JournalFolder.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/PathDisplay.h"
#include "platform/Report.h"
#include "platform/Resources.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace {

// How the bytes found at a step's offset stand against the step: all as it leaves them, all as
// it found them, each one or the other (a write cut short), or some byte neither: another
// program's.
struct BytesHeld {
    enum class State { After, Before, Mixed, Foreign };
    State state = State::After;
    std::size_t firstForeign = 0;  // of Foreign: the first byte that is neither
};

BytesHeld CompareBytes(const std::vector<unsigned char>& found, const std::vector<unsigned char>& before,
                       const std::vector<unsigned char>& after)
{
    bool allAfter = true;
    bool allBefore = true;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A byte past the file's end holds neither.
        const bool isAfter = i < found.size() && found[i] == after[i];
        const bool isBefore = i < found.size() && found[i] == before[i];
        if (!isAfter && !isBefore)
            return {BytesHeld::State::Foreign, i};
        allAfter = allAfter && isAfter;
        allBefore = allBefore && isBefore;
    }
    if (allAfter)
        return {BytesHeld::State::After, 0};
    return {allBefore ? BytesHeld::State::Before : BytesHeld::State::Mixed, 0};
}

}  // namespace

CTolvaneDoc::LostNameTexts CTolvaneDoc::LostNameText(CFileWatcher::PathState state)
{
    switch (state) {
    case CFileWatcher::PathState::Moved: return {IDS_TITLE_MOVED, IDS_STATUS_MOVED, IDS_WRITE_MOVED};
    case CFileWatcher::PathState::Deleted: return {IDS_TITLE_DELETED, IDS_STATUS_DELETED, IDS_WRITE_DELETED};
    case CFileWatcher::PathState::Replaced: return {IDS_TITLE_REPLACED, IDS_STATUS_REPLACED, IDS_WRITE_REPLACED};
    case CFileWatcher::PathState::Same: break;
    }
    return {};
}

CTolvaneDoc::CTolvaneDoc()
{
    // The watcher's notices come from the event loop, outside any user action: a failing read
    // while the view follows the file is reported here, once.
    m_watcher.m_onContentChanged = [this] {
        AfxCallHandler([this] { UpdateAllViews(nullptr, hintContentChanged, nullptr); });
    };
    m_watcher.m_onPathStateChanged = [this](CFileWatcher::PathState state) {
        AfxCallHandler([this, state] { OnPathStateChanged(state); });
    };
}

bool CTolvaneDoc::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    using D = CTolvaneDoc;
    static constexpr CommandMapEntry<D> kMap[] = {
        OnCommand(ID_DEVICE_ALLOW_WRITE, &D::OnAllowDeviceWrite),
        OnUpdateCommand(ID_DEVICE_ALLOW_WRITE, &D::OnUpdateAllowDeviceWrite),
    };
    if (DispatchCommand<D>(this, kMap, nID, pCmdUI))
        return true;
    return CDocument::OnCmdMsg(nID, pCmdUI);
}

CTolvaneDoc::~CTolvaneDoc() = default;

void CTolvaneDoc::DeleteContents()
{
    m_journal.Close();
    m_watcher.Stop();
    m_strNamedTitle.clear();
    CloseQuietly(std::move(m_pFile));
    m_bReadOnly = false;
    m_bJournalTried = false;
    CDocument::DeleteContents();
}

bool CTolvaneDoc::SaveModified()
{
    // Nothing waits to be saved, since every change is written at once; but a byte the user is
    // typing is written only when its typing ends, and this is its last moment.
    if (m_pFile)
        AfxCallHandler([this] { UpdateAllViews(nullptr, hintClosing, nullptr); });
    return CDocument::SaveModified();
}

bool CTolvaneDoc::OnOpenDocument(const QByteArray& path)
{
    return OpenFile(path, ModeFor(path, OpenMode::Edit) == OpenMode::ReadOnly);
}

OpenMode CTolvaneDoc::ModeFor(const QByteArray& path, OpenMode mode)
{
    if (mode == OpenMode::ReadOnly || !CFile::IsBlockDevicePath(path))
        return mode;
    const bool shownWritable = m_pFile && !m_bReadOnly && CFileWatcher::Names(m_pFile->GetHandle(), path);
    return shownWritable ? OpenMode::Edit : OpenMode::ReadOnly;
}

bool CTolvaneDoc::OnOpenDocumentReadOnly(const QByteArray& path)
{
    return OpenFile(path, true);
}

bool CTolvaneDoc::OpenFile(const QByteArray& path, bool bReadOnly)
{
    // The file shown here, asked for in the other mode: a second open of it would only collide
    // with our own lock, and letting go of it first could lose it to another program.
    const bool bNamesShown = m_pFile && CFileWatcher::Names(m_pFile->GetHandle(), path);
    if (m_pFile && bReadOnly != m_bReadOnly && (bNamesShown || IsOpenAs(path))) {
        throw CFileException::WithText(CFileException::sharingViolation,
                                       AfxLoadString(m_bReadOnly ? IDS_OPEN_VIEWED_HERE : IDS_OPEN_EDITED_HERE),
                                       path);
    }
    // The file shown, reached by another path now (it, or a folder above it, was moved): a
    // second open would run into our own lock. It is the same open file, shown anew under the
    // path it has now.
    if (bNamesShown) {
        m_watcher.Watch(m_pFile->GetHandle(), path);
        try {
            UpdateAllViews(nullptr, hintReset, nullptr);
        } catch (const CFileException&) {
            m_watcher.Watch(m_pFile->GetHandle(), GetPathName());
            throw;
        }
        m_strNamedTitle.clear();
        return true;
    }
    // A device that took the place of a file since the mode was chosen still opens for viewing.
    auto file = std::make_unique<CFile>(path, bReadOnly ? CFile::modeRead | CFile::shareDenyWrite
                                                        : CFile::modeReadWrite | CFile::viewDevices);
    bReadOnly = !file->IsWritable();
    // The previous file stays open, locked and in use until the view has read the new file's
    // first page: a file that opens but cannot be read must not cost the user the file they had,
    // nor leave it unlocked for another program.
    std::unique_ptr<CFile> previous = std::move(m_pFile);
    const bool previousReadOnly = std::exchange(m_bReadOnly, bReadOnly);
    const bool previousJournalTried = std::exchange(m_bJournalTried, false);
    m_pFile = std::move(file);
    // Without a watch (the system's watches are used up) the file is shown as before, only
    // not followed; a change is still refused once the path names another file.
    m_watcher.Watch(m_pFile->GetHandle(), path);
    try {
        UpdateAllViews(nullptr, hintReset, nullptr);
    } catch (const CFileException&) {
        CloseQuietly(std::exchange(m_pFile, std::move(previous)));
        m_bReadOnly = previousReadOnly;
        m_bJournalTried = previousJournalTried;
        // The file that stays is followed again, measured against the path it was opened by.
        if (m_pFile)
            m_watcher.Watch(m_pFile->GetHandle(), GetPathName());
        else
            m_watcher.Stop();
        throw;
    }
    m_strNamedTitle.clear();
    CloseQuietly(std::move(previous));
    // The previous file's journal goes with it. A file open for viewing only is never written,
    // so it needs no journal, and must not hold one locked that an editing run may want.
    m_journal.Close();
    if (!IsReadOnly() && OpenJournal(path)) {
        // The page was read before the journal said what the file holds, or how its changes
        // are kept: it is shown afresh, with that note, before anything is drawn.
        try {
            UpdateAllViews(nullptr, hintReset, nullptr);
        } catch (const CFileException&) {
            // The view's own next read reports it.
        }
    }
    return true;
}

void CTolvaneDoc::SetPathName(const QByteArray& path, bool bAddToMRU)
{
    CDocument::SetPathName(path, bAddToMRU);
    // A device's name alone says little ("sdb", "dm-0", "by-id" links' long names): its path
    // says which disk it is.
    if (IsBlockDevice())
        SetTitle(ShowableName(QFile::decodeName(path)));
    if (IsReadOnly()) {
        // replace, not arg: a name may itself hold "%1".
        SetTitle(AfxLoadString(IDS_TITLE_READ_ONLY).replace(QLatin1String("%1"), GetTitle()));
    }
}

bool CTolvaneDoc::OpenJournal(const QByteArray& path)
{
    m_bJournalTried = true;
    try {
        m_journal.Open(CJournalFolder::DefaultPath(), m_pFile->GetHandle(), path);
    } catch (const CJournalException&) {
        // Without a journal the file is shown and edited all the same; every change asks first
        // whether it may be written without a way back.
        return true;
    }
    bool written = false;
    try {
        written = SettleNewestRecord();
    } catch (const CJournalException&) {
        // The record could not be read again: it stands, and its undo looks at the bytes.
    } catch (const CFileException&) {
        // The file could not be read or written: the record stands, as above, and the page shows
        // what the file holds.
        written = true;
    }
    return written || UndoKeepingText(GetUndoKeeping()) != 0;
}

bool CTolvaneDoc::SettleNewestRecord()
{
    // Every step writes its record before its bytes, and the next step waits for those bytes:
    // only the newest record can announce a write that a crash cut short or kept from the file.
    const std::optional<JournalRecord> newest = m_journal.NewestRecord();
    if (!newest)
        return false;
    const std::vector<unsigned char> found = ReadAt(newest->offset, newest->before.size());
    switch (CompareBytes(found, newest->before, newest->after).state) {
    case BytesHeld::State::After:
    case BytesHeld::State::Foreign:
        // Done; or another program's bytes, which the step's own undo will name.
        return false;
    case BytesHeld::State::Before:
        // The write never reached the file: the step was not taken.
        m_journal.TakeOffNewest();
        return false;
    case BytesHeld::State::Mixed:
        // Cut inside its write: finished, so that the file is where the journal says it is.
        WriteFile(newest->offset, newest->after.data(), newest->after.size());
        return true;
    }
    return false;
}

void CTolvaneDoc::ReadBlock(FileOffset offset, unsigned char* buffer, unsigned count)
{
    if (!m_pFile)
        return;
    m_pFile->Seek(offset, CFile::begin);
    m_pFile->Read(buffer, count);
}

std::uint64_t CTolvaneDoc::GetFileLength() const
{
    if (!m_pFile)
        return 0;
    // The system's lengths are signed 64-bit, so every regular file fits an offset.
    return std::min<std::uint64_t>(m_pFile->GetLength(), std::uint64_t(kMaxFileLength));
}

bool CTolvaneDoc::WriteBytes(FileOffset offset, const unsigned char* bytes, std::size_t count, UndoStep step)
{
    if (!m_pFile || count == 0)
        return false;
    CheckWritable();
    std::vector<unsigned char> before = ReadAt(offset, count);
    if (before.size() != count)
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    const std::span<const unsigned char> after(bytes, count);
    const bool join = step == UndoStep::JoinLast && m_journal.Chain().CanExtend(offset, count);
    switch (RecordOrAsk([&] {
        // Called once: the bytes found move into the record.
        if (join)
            m_journal.RecordExtend(offset, std::move(before), after);
        else
            m_journal.RecordEdit(offset, std::move(before), after);
    })) {
    case Recorded::Yes: break;
    case Recorded::WithoutJournal: m_journal.EndRedoUnrecorded(); break;
    case Recorded::Declined: return false;
    }
    WriteFile(offset, bytes, count);
    return true;
}

void CTolvaneDoc::WriteFile(FileOffset offset, const unsigned char* bytes, std::size_t count)
{
    try {
        m_pFile->Seek(offset, CFile::begin);
        m_pFile->Write(bytes, unsigned(count));
    } catch (const CFileException&) {
        ShowAfresh();
        throw;
    }
    if (m_pFile->IsBlockDevice())
        ShowAfresh();
}

void CTolvaneDoc::ShowAfresh()
{
    // A page that cannot be read now is reported by the view's own next read; the write's
    // failure, or its success, is what the caller reports.
    try {
        UpdateAllViews(nullptr, hintContentChanged, nullptr);
    } catch (const CFileException&) {
    }
}

void CTolvaneDoc::OnWindowActivated()
{
    // A file's changes arrive as notices; a device's (through another of its nodes, a
    // partition, a file system, the image behind a loop device) do not, and polling would
    // wake an idle window. The page is read when the user comes back to look.
    if (IsBlockDevice())
        UpdateAllViews(nullptr, hintContentChanged, nullptr);
}

CTolvaneDoc::UndoKeeping CTolvaneDoc::GetUndoKeeping() const
{
    if (!m_pFile || IsReadOnly() || !m_bJournalTried)
        return UndoKeeping::NotWritten;
    if (!m_journal.IsOpen())
        return UndoKeeping::Unavailable;
    if (m_journal.IsReadOnly())
        return UndoKeeping::AskFirst;
    return m_journal.KeepsEditsForLaterRuns() ? UndoKeeping::Kept : UndoKeeping::ThisRunOnly;
}

UINT CTolvaneDoc::UndoKeepingText(UndoKeeping keeping)
{
    switch (keeping) {
    case UndoKeeping::ThisRunOnly: return IDS_UNDO_JOURNAL_THIS_RUN;
    case UndoKeeping::AskFirst: return IDS_UNDO_JOURNAL_READ_ONLY;
    case UndoKeeping::Unavailable: return IDS_UNDO_JOURNAL_UNAVAILABLE;
    case UndoKeeping::Kept:
    case UndoKeeping::NotWritten: break;
    }
    return 0;
}

QString CTolvaneDoc::GetOpenNote() const
{
    if (!IsBlockDevice()) {
        const UINT keeping = UndoKeepingText(GetUndoKeeping());
        return keeping ? AfxLoadString(keeping) : QString();
    }
    // A note is no reason to refuse a device whose pages read: without its sector size it
    // simply has none.
    try {
        return AfxLoadString(IDS_DEVICE_OPENED).arg(m_pFile->GetSectorSize());
    } catch (const CFileException&) {
        return {};
    }
}

QString CTolvaneDoc::SizeText(std::uint64_t bytes)
{
    const QString exact = AfxLoadString(IDS_SIZE_BYTES).arg(bytes);
    if (bytes < 1024)
        return exact;
    const QStringList units = AfxLoadString(IDS_SIZE_UNITS).split(u' ', Qt::SkipEmptyParts);
    int unit = 0;
    std::uint64_t scale = 1024;
    while (unit + 1 < int(units.size()) && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // One decimal, cut rather than rounded, so that a size just under the next unit never reads
    // as 1024 of this one; a whole number of units shows none.
    const std::uint64_t whole = bytes / scale;
    // The remainder is below 2^60, so ten times it still fits.
    const std::uint64_t tenth = (bytes % scale) * 10 / scale;
    QString number = QString::number(whole);
    if (bytes % scale != 0)
        number += u',' + QString::number(tenth);
    return AfxLoadString(IDS_SIZE_WITH_BYTES).arg(number + u' ' + units[unit], QString::number(bytes));
}

bool CTolvaneDoc::AllowDeviceWrite()
{
    if (!m_pFile || !m_pFile->IsBlockDevice() || !m_bReadOnly)
        return false;
    // A path that names another device now must not have that one written.
    CheckStillNamed();
    const QByteArray& path = m_pFile->GetFilePath();
    // replace, not arg: a path may itself hold "%1" or "%2"; the size goes in first, since it
    // holds neither.
    QString question = AfxLoadString(IDS_DEVICE_WRITE_ASK);
    question.replace(QLatin1String("%2"), SizeText(GetFileLength()));
    question.replace(QLatin1String("%1"), ShowableName(QFile::decodeName(path)));
    if (!AfxQuestionBox(question, MsgIcon::Warning, false))
        return false;
    try {
        m_pFile->ReopenForWriting();
    } catch (const CFileException& e) {
        if (e.m_lOsError == EBUSY)
            throw CFileException::WithText(CFileException::sharingViolation, AfxLoadString(IDS_DEVICE_BUSY), path);
        if (e.m_lOsError == EROFS)
            throw CFileException::WithText(CFileException::accessDenied, AfxLoadString(IDS_DEVICE_WRITE_PROTECTED),
                                           path);
        throw;
    }
    m_bReadOnly = false;
    // The watch and the journal follow the descriptor that writes; the title loses its mark.
    const QByteArray shown = GetPathName().isEmpty() ? path : GetPathName();
    m_watcher.Watch(m_pFile->GetHandle(), shown);
    SetPathName(shown, false);
    if (OpenJournal(shown))
        ShowAfresh();
    return true;
}

void CTolvaneDoc::OnAllowDeviceWrite()
{
    AllowDeviceWrite();
}

void CTolvaneDoc::OnUpdateAllowDeviceWrite(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsBlockDevice() && m_bReadOnly);
}

CTolvaneDoc::StepResult CTolvaneDoc::Step(bool undo)
{
    StepResult result;
    if (!(undo ? CanUndo() : CanRedo()))
        return result;
    CheckWritable();
    const JournalEntry& entry = undo ? m_journal.Chain().NextUndo() : m_journal.Chain().NextRedo();
    result.offset = entry.offset;
    const std::vector<unsigned char>& from = undo ? entry.after : entry.before;
    result.to = undo ? entry.before : entry.after;
    result.found = ReadAt(entry.offset, from.size());
    const BytesHeld held = CompareBytes(result.found, from, result.to);
    auto record = [&] { undo ? m_journal.RecordUndo() : m_journal.RecordRedo(); };
    auto takeUnrecorded = [&] { undo ? m_journal.TakeUndoUnrecorded() : m_journal.TakeRedoUnrecorded(); };
    if (held.state == BytesHeld::State::Foreign) {
        // Named from the first byte that is neither the step's old value nor its new one: the
        // bytes before it are the step's own, whatever a crash left of its write.
        const auto cut = std::ptrdiff_t(held.firstForeign);
        result.offset += FileOffset(held.firstForeign);
        result.from.assign(from.begin() + cut, from.end());
        result.to.erase(result.to.begin(), result.to.begin() + cut);
        result.found.erase(result.found.begin(), result.found.begin() + std::min(cut, std::ptrdiff_t(result.found.size())));
        result.outcome = StepResult::Outcome::Changed;
        return result;
    }
    // What the file held before the step: the edit's bytes, or, where a crash cut a write,
    // some of them already as the step leaves them.
    result.from = result.found;
    result.outcome = TakeStep(held.state == BytesHeld::State::After, record, takeUnrecorded);
    if (result.outcome != StepResult::Outcome::Written)
        return result;
    WriteFile(result.offset, result.to.data(), result.to.size());
    result.outcome = StepResult::Outcome::Written;
    return result;
}

template <class F>
CTolvaneDoc::Recorded CTolvaneDoc::RecordOrAsk(F&& record)
{
    if (m_journal.IsOpen()) {
        try {
            record();
            return Recorded::Yes;
        } catch (const CJournalException&) {
            // A full disk, a read-only home: the question below says what it means.
        }
    }
    return AfxQuestionBox(AfxLoadString(IDS_WRITE_WITHOUT_UNDO), MsgIcon::Warning, false) ? Recorded::WithoutJournal
                                                                                           : Recorded::Declined;
}

template <class R, class T>
CTolvaneDoc::StepResult::Outcome CTolvaneDoc::TakeStep(bool nothingToWrite, R&& record, T&& takeUnrecorded)
{
    if (nothingToWrite) {
        // Nothing is written, so nothing needs asking: without a journal the chain moves all the
        // same, and the next start finds the bytes in place again.
        try {
            record();
        } catch (const CJournalException&) {
            takeUnrecorded();
        }
        return StepResult::Outcome::Already;
    }
    switch (RecordOrAsk(record)) {
    case Recorded::Yes: break;
    case Recorded::WithoutJournal: takeUnrecorded(); break;
    case Recorded::Declined: return StepResult::Outcome::Declined;
    }
    return StepResult::Outcome::Written;
}

std::vector<unsigned char> CTolvaneDoc::ReadAt(FileOffset offset, std::size_t count)
{
    // Refused as past the end, with the path, whatever the offset: a caller's arithmetic went
    // wrong, or the file shrank behind our back.
    if (offset < 0 || count > kMaxRecordBytes || offset > std::numeric_limits<FileOffset>::max() - FileOffset(count))
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    std::vector<unsigned char> bytes(count);
    m_pFile->Seek(offset, CFile::begin);
    bytes.resize(m_pFile->Read(bytes.data(), unsigned(count)));
    return bytes;
}

void CTolvaneDoc::CheckWritable()
{
    if (IsReadOnly())
        throw CFileException::WithText(CFileException::accessDenied, AfxLoadString(IDS_WRITE_READ_ONLY),
                                       m_pFile->GetFilePath());
    CheckStillNamed();
}

void CTolvaneDoc::CheckStillNamed()
{
    if (!m_pFile)
        return;
    const CFileWatcher::PathState state = m_watcher.Recheck();
    if (state == CFileWatcher::PathState::Same)
        return;
    throw CFileException::WithText(CFileException::accessDenied, AfxLoadString(LostNameText(state).write),
                                   m_pFile->GetFilePath());
}

bool CTolvaneDoc::IsOpenAs(const QByteArray& path)
{
    if (!CDocument::IsOpenAs(path))
        return false;
    return !m_pFile || m_watcher.Recheck() == CFileWatcher::PathState::Same;
}

void CTolvaneDoc::OnPathStateChanged(CFileWatcher::PathState state)
{
    if (state == CFileWatcher::PathState::Same) {
        if (!m_strNamedTitle.isEmpty())
            SetTitle(m_strNamedTitle);
        m_strNamedTitle.clear();
    } else {
        if (m_strNamedTitle.isEmpty())
            m_strNamedTitle = GetTitle();
        QString title = AfxLoadString(LostNameText(state).title);
        // replace, not arg: a name may itself hold "%1".
        SetTitle(title.replace(QLatin1String("%1"), m_strNamedTitle));
    }
    UpdateAllViews(nullptr, hintPathChanged, nullptr);
}

// Many bytes at once: fill and replace.

std::size_t CTolvaneDoc::MaxUndoableBytes() const
{
    return std::min(kMaxRecordBytes, m_journal.Chain().ByteBudget() / 2);
}

std::unique_ptr<CBulkWrite> CTolvaneDoc::BeginBulkWrite(FileOffset offset, FileOffset count)
{
    if (!m_pFile)
        return nullptr;
    CheckWritable();
    if (offset < 0 || count <= 0 || FileOffset(GetFileLength()) - offset < count)
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    auto write = std::make_unique<CBulkWrite>(m_pFile->GetHandle(), m_pFile->GetFilePath(), m_pFile->IsBlockDevice(),
                                              offset, offset + count);
    // No record tells of these bytes: what was undone cannot come back over them.
    m_journal.EndRedoUnrecorded();
    return write;
}

void CTolvaneDoc::EndBulkWrite()
{
    ShowAfresh();
}

bool CTolvaneDoc::WritePieces(const std::vector<Piece>& pieces, UndoStep step)
{
    if (!m_pFile || pieces.empty())
        return false;
    CheckWritable();
    const FileOffset first = pieces.front().offset;
    const Piece& lastPiece = pieces.back();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].bytes.empty() || (i > 0 && pieces[i].offset < pieces[i - 1].offset + FileOffset(pieces[i - 1].bytes.size())))
            throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    }
    const FileOffset end = lastPiece.offset + FileOffset(lastPiece.bytes.size());
    if (first < 0 || end - first > FileOffset(kMaxRecordBytes))
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    // The span is read once: the pieces' old bytes come from it, and the file gets it back
    // whole with the pieces in it, in one write.
    std::vector<unsigned char> span = ReadAt(first, std::size_t(end - first));
    if (FileOffset(span.size()) != end - first)
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    std::vector<JournalEntry> entries;
    entries.reserve(pieces.size());
    for (const Piece& p : pieces) {
        const auto at = span.begin() + (p.offset - first);
        entries.push_back({0, p.offset, std::vector<unsigned char>(at, at + FileOffset(p.bytes.size())), p.bytes});
    }
    const bool join = step == UndoStep::JoinLast && m_journal.Chain().CanJoin();
    // One question for a whole replace: its later blocks go as the user said for its first.
    const bool unrecorded = step == UndoStep::JoinLast && m_bPiecesUnrecorded;
    m_bPiecesUnrecorded = false;
    switch (unrecorded ? Recorded::WithoutJournal
                       : RecordOrAsk([&] { m_journal.RecordStep(std::move(entries), join); })) {
    case Recorded::Yes: break;
    case Recorded::WithoutJournal:
        m_journal.EndRedoUnrecorded();
        m_bPiecesUnrecorded = true;
        break;
    case Recorded::Declined: return false;
    }
    for (const Piece& p : pieces)
        std::copy(p.bytes.begin(), p.bytes.end(), span.begin() + (p.offset - first));
    WriteFile(first, span.data(), span.size());
    return true;
}

CTolvaneDoc::StepResult CTolvaneDoc::StepWhole(bool undo)
{
    if (!m_pFile)
        return {};
    const std::size_t count = undo ? m_journal.Chain().UndoStepSize() : m_journal.Chain().RedoStepSize();
    return count > 1 ? StepPieces(undo, count) : Step(undo);
}

CTolvaneDoc::StepResult CTolvaneDoc::StepPieces(bool undo, std::size_t count)
{
    CheckWritable();
    const CJournalChain& chain = m_journal.Chain();
    StepResult result;
    result.pieces = count;
    struct Write {
        FileOffset offset;
        const std::vector<unsigned char>* bytes;
    };
    std::vector<Write> writes;
    for (std::size_t i = 0; i < count; ++i) {
        const JournalEntry& e = undo ? chain.UndoPiece(i) : chain.RedoPiece(i);
        const std::vector<unsigned char>& from = undo ? e.after : e.before;
        const std::vector<unsigned char>& to = undo ? e.before : e.after;
        std::vector<unsigned char> found = ReadAt(e.offset, from.size());
        // Byte by byte, as for a step of one record: a piece a crash cut is the step's own.
        const BytesHeld held = CompareBytes(found, from, to);
        if (held.state == BytesHeld::State::After)
            continue;
        if (held.state == BytesHeld::State::Foreign) {
            // The whole step is refused: half of it written would be a state the file never had.
            const auto cut = std::ptrdiff_t(held.firstForeign);
            result.outcome = StepResult::Outcome::Changed;
            result.offset = e.offset + FileOffset(held.firstForeign);
            result.from.assign(from.begin() + cut, from.end());
            result.to.assign(to.begin() + cut, to.end());
            found.erase(found.begin(), found.begin() + std::min(cut, std::ptrdiff_t(found.size())));
            result.found = std::move(found);
            return result;
        }
        if (writes.empty()) {
            result.offset = e.offset;
            result.from = found;
            result.to = to;
            result.found = std::move(found);
        }
        writes.push_back({e.offset, &to});
    }
    if (writes.empty()) {
        const JournalEntry& e = undo ? chain.UndoPiece(0) : chain.RedoPiece(0);
        result.offset = e.offset;
        result.from = undo ? e.after : e.before;
        result.to = result.found = undo ? e.before : e.after;
    }
    // The bytes to write are the chain's own, which the record's append moves: copied first.
    std::vector<std::pair<FileOffset, std::vector<unsigned char>>> bytes;
    bytes.reserve(writes.size());
    for (const Write& w : writes)
        bytes.emplace_back(w.offset, *w.bytes);
    auto record = [&] { undo ? m_journal.RecordUndoStep() : m_journal.RecordRedoStep(); };
    auto takeUnrecorded = [&] {
        for (std::size_t i = 0; i < count; ++i)
            undo ? m_journal.TakeUndoUnrecorded() : m_journal.TakeRedoUnrecorded();
    };
    result.outcome = TakeStep(bytes.empty(), record, takeUnrecorded);
    if (result.outcome != StepResult::Outcome::Written)
        return result;
    // Pieces close together go as one write over the span they cover, read afresh; an undo
    // takes them back newest first, and pieces never overlap within a step of this kind, so
    // their order within the file is free.
    std::sort(bytes.begin(), bytes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    constexpr FileOffset kSpan = FileOffset(1) << 20;
    for (std::size_t i = 0; i < bytes.size();) {
        const FileOffset start = bytes[i].first;
        std::size_t j = i + 1;
        FileOffset end = start + FileOffset(bytes[i].second.size());
        while (j < bytes.size() && bytes[j].first >= end
               && bytes[j].first + FileOffset(bytes[j].second.size()) - start <= kSpan) {
            end = bytes[j].first + FileOffset(bytes[j].second.size());
            ++j;
        }
        std::vector<unsigned char> span = j == i + 1 ? std::move(bytes[i].second) : ReadAt(start, std::size_t(end - start));
        if (FileOffset(span.size()) != end - start)
            throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
        if (j > i + 1) {
            for (std::size_t k = i; k < j; ++k)
                std::copy(bytes[k].second.begin(), bytes[k].second.end(), span.begin() + (bytes[k].first - start));
        }
        WriteFile(start, span.data(), span.size());
        i = j;
    }
    result.outcome = StepResult::Outcome::Written;
    return result;
}
