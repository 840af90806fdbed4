// The view's handlers of the commands on many bytes at once: select all, select a range, fill and
// replace, each the work of its own command object.

#include "view/FillCommand.h"
#include "view/ReplaceCommands.h"
#include "view/SelectRangeCommands.h"
#include "view/TolvaneView.h"

void CTolvaneView::OnSelectAll()
{
    m_pRange->OnSelectAll();
}

void CTolvaneView::OnSelectRange()
{
    m_pRange->OnSelectRange();
}

void CTolvaneView::OnUpdateSelect(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pRange->CanSelect());
}

void CTolvaneView::OnFill()
{
    m_pFill->OnFill();
}

void CTolvaneView::OnUpdateFill(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pFill->CanFill());
}

void CTolvaneView::OnReplace()
{
    m_pReplace->OnReplace();
}

void CTolvaneView::OnUpdateReplace(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pReplace->CanReplace());
}
