/*
 * Exchanges the line height as text of at most two characters.
 */
#include "dialogs/FontSizeDlg.h"

#include "res/Resource.h"

#include <QComboBox>

CFontSizeDlg::CFontSizeDlg(QWidget* pParent) : CDialog(IDD_FONT_SIZE, pParent) {}

void CFontSizeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBString(pDX, IDC_FONT_SIZE, m_strSize);
    DDV_MaxChars(pDX, m_strSize, 2);
}

bool CFontSizeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Selects the list entry for m_strSize once the base class has initialised the dialog.
    if (auto* combo = GetDlgItemAs<QComboBox>(IDC_FONT_SIZE))
        AfxComboSelectString(combo, m_strSize);
    return true;
}
