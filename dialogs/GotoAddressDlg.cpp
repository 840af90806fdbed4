#include "dialogs/GotoAddressDlg.h"

#include "dialogs/NumberParsing.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Runtime.h"

#include <QDialog>

#include <climits>

CGotoAddressDlg::CGotoAddressDlg(QWidget* pParent) : CDialog(IDD_GOTO_ADDRESS, pParent) {}

void CGotoAddressDlg::DoDataExchange(CDataExchange* pDX)
{
    // The radix is stored before the text is read: an OK that fails on the text keeps the
    // radix choice, one that fails only the range check keeps the number too.
    DDX_Radio(pDX, IDC_DEC, m_nNumberBase);
    if (m_nNumberBase == 0) {
        DDX_Text(pDX, IDC_ADDRESS, m_nAddress);
    } else if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_ADDRESS, Rt::Itoa(m_nAddress, 16));
    } else {
        pDX->PrepareEditCtrl(IDC_ADDRESS);
        const TextParse parsed = ParseAddressText(GetDlgItemText(IDC_ADDRESS), m_nNumberBase);
        if (!parsed.value) {
            AfxMessageBox(parsed.message, MsgIcon::Warning, GetWindow());
            pDX->Fail();
        }
        m_nAddress = *parsed.value;
    }
    DDV_MinMaxInt(pDX, m_nAddress, 0, INT_MAX);
}

bool CGotoAddressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LimitText(IDC_ADDRESS, 10);
    return true;
}
