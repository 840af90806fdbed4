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
    // The selection runs from its last byte to the caret on its first: any selection before it
    // ends first, or the new one would keep the old one's anchor.
    const PagePosition at = m_pView->Page().Position();
    m_pView->MoveTo({.to = at, .select = PageMove::Select::End});
    m_pView->MoveTo({.to = at, .select = PageMove::Select::Extend, .selectFrom = last});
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
