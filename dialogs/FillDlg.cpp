/*
 * Reads the fill pattern from its dialog into bytes, leaving every entry that is not blank to
 * CFindDlg::ParseEntry, so both dialogs accept the same notation.
 */
#include "dialogs/FillDlg.h"

#include "dialogs/FindDlg.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <QDialog>

CFillDlg::CFillDlg(QWidget* pParent) : CDialog(IDD_FILL, pParent) {}

QString CFillDlg::ParseEntry(const QString& text, int mode, const unsigned char* charTable, const QString& codePage,
                             std::vector<unsigned char>& bytes)
{
    // A blank entry asks for a pattern, not for what to find; the rest reads as find reads it.
    if (text.trimmed().isEmpty()) {
        // Emptied so that a refused blank entry leaves no bytes of an earlier pattern behind.
        bytes.clear();
        return AfxLoadString(IDS_FILL_EMPTY);
    }
    return CFindDlg::ParseEntry(text, mode, charTable, codePage, bytes);
}

void CFillDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_FILL_HEX, m_nMode);
    DDX_Text(pDX, IDC_FILL_WHAT, m_strPattern);
    if (!pDX->m_bSaveAndValidate)
        return;
    pDX->PrepareEditCtrl(IDC_FILL_WHAT);
    // The parser writes m_bytes even for an entry it refuses, so they count only after OK.
    const QString problem = ParseEntry(m_strPattern, m_nMode, m_pCharTable, m_strCodePage, m_bytes);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
}
