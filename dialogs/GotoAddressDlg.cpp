#include "dialogs/GotoAddressDlg.h"

#include "res/Resource.h"

CGotoAddressDlg::CGotoAddressDlg(QWidget* pParent) : CDialog(IDD_GOTO_ADDRESS, pParent) {}

void CGotoAddressDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_DEC, m_nNumberBase);
}

bool CGotoAddressDlg::OnInitDialog()
{
    return CDialog::OnInitDialog();
}
