#include "dialogs/SelectRangeDlg.h"

#include "res/Resource.h"

#include "platform/MessageBox.h"

#include <QDialog>

CSelectRangeDlg::CSelectRangeDlg(QWidget* pParent) : CDialog(IDD_SELECT_RANGE, pParent) {}

void CSelectRangeDlg::DoDataExchange(CDataExchange* pDX)
{
    // The choices and the texts are stored before they are read, so a refused OK keeps them.
    DDX_Radio(pDX, IDC_DEC, m_nNumberBase);
    DDX_Radio(pDX, IDC_RANGE_LAST, m_nEndKind);
    DDX_Text(pDX, IDC_RANGE_START, m_strStart);
    DDX_Text(pDX, IDC_RANGE_SECOND, m_strSecond);
    if (!pDX->m_bSaveAndValidate)
        return;
    const RangeRead r = ReadRange(m_strStart, m_strSecond, RangeEnd(m_nEndKind), m_nNumberBase, m_nFileLength);
    if (!r.ok) {
        pDX->PrepareEditCtrl(r.field == 0 ? IDC_RANGE_START : IDC_RANGE_SECOND);
        AfxMessageBox(r.message, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
    m_nFirst = r.first;
    m_nLast = r.last;
    m_strNote = r.note;
    if (r.clipped)
        AfxMessageBox(r.note, MsgIcon::None, GetWindow());
}

bool CSelectRangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // 19 characters hold every offset up to 9223372036854775807.
    LimitText(IDC_RANGE_START, 19);
    LimitText(IDC_RANGE_SECOND, 19);
    return true;
}
