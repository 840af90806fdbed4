#include "dialogs/SymbolDlg.h"

#include "res/Resource.h"

CSymbolDlg::CSymbolDlg(QWidget* pParent) : CDialog(IDD_SYMBOL, pParent) {}

CSymbolDlg::~CSymbolDlg() = default;

void CSymbolDlg::DoDataExchange(CDataExchange*) {}

bool CSymbolDlg::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CSymbolDlg::OnControlNotify(int, Notify) {}

void CSymbolDlg::OnSelChangeFont() {}

void CSymbolDlg::OnDblClkSymbolList()
{
    OnOK();
}

void CSymbolDlg::OnDestroyWindow()
{
    m_pListFont.reset();
}
