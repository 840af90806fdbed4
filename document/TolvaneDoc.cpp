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

// Closing is the end of the file's use; a failure to close cannot lose a change, since every
// write already waited for the device.
void CloseQuietly(std::unique_ptr<CFile> file)
{
    if (!file)
        return;
    try {
        file->Close();
    } catch (const CFileException&) {
    }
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
    m_pFile = std::move(file);
    // Without a watch (the system's watches are used up) the file is shown as before, only
    // not followed; a change is still refused once the path names another file.
    m_watcher.Watch(m_pFile->GetHandle(), path);
    try {
        UpdateAllViews(nullptr, hintReset, nullptr);
    } catch (const CFileException&) {
        CloseQuietly(std::exchange(m_pFile, std::move(previous)));
        m_bReadOnly = previousReadOnly;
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
    if (!IsReadOnly())
        OpenJournal(path);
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

void CTolvaneDoc::OpenJournal(const QByteArray& path)
{
    try {
        m_journal.Open(CJournalFolder::DefaultPath(), m_pFile->GetHandle(), path);
    } catch (const CJournalException&) {
        // Without a journal the file is shown and edited all the same; every change asks first
        // whether it may be written without a way back.
    }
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

QString CTolvaneDoc::GetOpenNote() const
{
    if (!IsBlockDevice())
        return {};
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
    OpenJournal(shown);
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
    result.from = undo ? entry.after : entry.before;
    result.to = undo ? entry.before : entry.after;
    result.found = ReadAt(entry.offset, result.from.size());
    auto record = [&] { undo ? m_journal.RecordUndo() : m_journal.RecordRedo(); };
    auto takeUnrecorded = [&] { undo ? m_journal.TakeUndoUnrecorded() : m_journal.TakeRedoUnrecorded(); };
    if (result.found == result.to) {
        // Nothing is written, so nothing needs asking: without a journal the chain moves all the
        // same, and the next start finds the bytes in place again.
        try {
            record();
        } catch (const CJournalException&) {
            takeUnrecorded();
        }
        result.outcome = StepResult::Outcome::Already;
        return result;
    }
    if (result.found != result.from) {
        result.outcome = StepResult::Outcome::Changed;
        return result;
    }
    switch (RecordOrAsk(record)) {
    case Recorded::Yes: break;
    case Recorded::WithoutJournal: takeUnrecorded(); break;
    case Recorded::Declined: result.outcome = StepResult::Outcome::Declined; return result;
    }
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
