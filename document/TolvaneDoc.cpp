#include "document/TolvaneDoc.h"

#include "res/Resource.h"

#include "platform/Report.h"
#include "platform/Resources.h"

#include <QFile>

#include <algorithm>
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

CTolvaneDoc::~CTolvaneDoc() = default;

void CTolvaneDoc::DeleteContents()
{
    m_watcher.Stop();
    m_strNamedTitle.clear();
    CloseQuietly(std::move(m_pFile));
    m_bReadOnly = false;
    CDocument::DeleteContents();
}

bool CTolvaneDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

bool CTolvaneDoc::OnOpenDocument(const QByteArray& path)
{
    return OpenFile(path, false);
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
    auto file = std::make_unique<CFile>(path, bReadOnly ? CFile::modeRead | CFile::shareDenyWrite
                                                        : unsigned(CFile::modeReadWrite));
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
    return true;
}

void CTolvaneDoc::SetPathName(const QByteArray& path, bool bAddToMRU)
{
    CDocument::SetPathName(path, bAddToMRU);
    if (IsReadOnly()) {
        // replace, not arg: a name may itself hold "%1".
        SetTitle(AfxLoadString(IDS_TITLE_READ_ONLY).replace(QLatin1String("%1"), GetTitle()));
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

void CTolvaneDoc::WriteByte(FileOffset offset, unsigned char value)
{
    if (!m_pFile)
        return;
    if (m_bReadOnly)
        throw CFileException::WithText(CFileException::accessDenied, AfxLoadString(IDS_WRITE_READ_ONLY),
                                       m_pFile->GetFilePath());
    CheckStillNamed();
    if (offset < 0 || std::uint64_t(offset) >= m_pFile->GetLength())
        throw CFileException(CFileException::endOfFile, -1, m_pFile->GetFilePath());
    m_pFile->Seek(offset, CFile::begin);
    m_pFile->Write(&value, 1);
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
