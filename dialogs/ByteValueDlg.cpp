#include "dialogs/ByteValueDlg.h"

#include "dialogs/NumberParsing.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Runtime.h"

#include <QDialog>

namespace {

int BaseOfRadix(int radix)
{
    switch (radix) {
    case 0: return 2;
    case 1: return 8;
    case 2: return 10;
    default: return 16;
    }
}

}  // namespace

CByteValueDlg::CByteValueDlg(QWidget* pParent) : CDialog(IDD_BYTE_VALUE, pParent) {}

void CByteValueDlg::DoDataExchange(CDataExchange* pDX)
{
    // The four buttons form one group starting with BIN, so a button's index is its radix even
    // though the control ids run in another order.
    DDX_Radio(pDX, IDC_BIN, m_nRadix);
    if (m_nRadix == 2) {
        DDX_Text(pDX, IDC_VALUE, m_nValue);
    } else if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(IDC_VALUE, Rt::Itoa(m_nValue, BaseOfRadix(m_nRadix)));
    } else {
        // Read by the radix checked now, whatever radix the text was written in.
        pDX->PrepareEditCtrl(IDC_VALUE);
        const TextParse parsed = ParseByteText(GetDlgItemText(IDC_VALUE), m_nRadix);
        if (!parsed.value) {
            AfxMessageBox(parsed.message, MsgIcon::Warning, GetWindow());
            pDX->Fail();
        }
        m_nValue = *parsed.value;
    }
    DDV_MinMaxInt(pDX, m_nValue, 0, 255);
}

bool CByteValueDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LimitText(IDC_VALUE, 8);
    return true;
}
