#include "view/SelectRangeCommands.h"

#include "view/TolvaneView.h"

#include "platform/WinApp.h"

bool CSelectRangeCommands::CanSelect() const
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    return doc && doc->HasFile() && m_pView->Page().FileLength() != 0 && !m_pView->IsJobRunning();
}

void CSelectRangeCommands::Select(FileOffset first, FileOffset last)
{
    m_pView->MoveToOffset(first);
    // The selection runs from its last byte to the caret on its first, whatever was selected
    // before, and a range of one byte is one byte selected.
    m_pView->MoveTo({.to = m_pView->Page().Position(), .select = PageMove::Select::Range, .selectFrom = last});
}

void CSelectRangeCommands::OnSelectAll()
{
    if (!CanSelect())
        return;
    // The bytes as they are on disk now: another program may have changed the length.
    m_pView->FollowFile();
    const FileOffset length = m_pView->Page().FileLength();
    if (length == 0)
        return;
    Select(0, length - 1);
}

void CSelectRangeCommands::OnSelectRange()
{
    if (!CanSelect())
        return;
    m_pView->FollowFile();
    m_dlg.m_nFileLength = m_pView->Page().FileLength();
    if (m_dlg.m_nFileLength == 0 || m_dlg.DoModal() != IDOK)
        return;
    Select(m_dlg.m_nFirst, m_dlg.m_nLast);
}
