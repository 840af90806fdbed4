// The view's side of the values window: showing it, feeding it the bytes at the caret (at the
// selection's start while one exists), and writing a value typed into it.

#include "view/TolvaneView.h"

#include "view/SaveRangeCommand.h"
#include "view/ValuesWnd.h"

#include "document/TolvaneDoc.h"

#include "platform/Report.h"
#include "platform/WinApp.h"

#include <algorithm>

void CTolvaneView::OnViewValues()
{
    if (m_pValues && m_pValues->isVisible()) {
        m_pValues->hide();
        return;
    }
    if (!m_pValues) {
        m_pValues = std::make_unique<CValuesWnd>(window());
        m_pValues->fetch = [this] {
            CValuesWnd::Bytes shown;
            CTolvaneDoc* doc = GetDocument();
            if (!doc || !doc->HasFile() || m_nFileLength == 0)
                return shown;
            shown.hasFile = true;
            shown.offset = ValuesOffset();
            shown.count = int(std::min<FileOffset>(kMaxValueBytes, m_nFileLength - shown.offset));
            try {
                doc->ReadBlock(shown.offset, shown.bytes.data(), unsigned(shown.count));
            } catch (const CFileException&) {
                // The page's own read of the same file says so, once; the window shows no
                // value it could not read.
                shown.hasFile = false;
            }
            shown.writable = CanWrite();
            return shown;
        };
        m_pValues->write = [this](FileOffset offset, const QByteArray& bytes) {
            AfxCallHandler([&] {
                WriteValue(offset, bytes);
            });
        };
    }
    m_pValues->ShowBeside();
}

void CTolvaneView::OnUpdateViewValues(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_pValues && m_pValues->isVisible());
}

FileOffset CTolvaneView::ValuesOffset() const
{
    return m_selection.IsActive() ? m_selection.Start() : m_nTopOffset + m_nCaret;
}

void CTolvaneView::ShowValues()
{
    if (m_pValues)
        m_pValues->Follow();
}

bool CTolvaneView::CanWrite() const
{
    const CTolvaneDoc* doc = GetDocument();
    return CanChangeValue() && doc->GetPathState() == CFileWatcher::PathState::Same;
}

void CTolvaneView::WriteValue(FileOffset offset, const QByteArray& bytes)
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc || !CanWrite() || bytes.isEmpty())
        return;
    // Refused before anything is written, as a change of the byte dialog is.
    doc->CheckStillNamed();
    FollowFile();
    if (offset < 0 || offset >= m_nFileLength || m_nFileLength - offset < bytes.size())
        return;
    // One write of the whole value: one journal record, one undo step.
    if (!doc->WriteBytes(offset, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())))
        return;
    BuildPageText();
    ShowByteInfo();
    Invalidate();
}
