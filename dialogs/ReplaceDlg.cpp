/*
 * Checks both entries whenever an action button is pressed, and lets the action go ahead only when
 * they are good. OnControlNotify starts it: UpdateData(true) runs DoDataExchange, where
 * ParseEntries turns the stored texts into m_find and m_with. A refusal leaves the dialog open at
 * the entry at fault.
 */
#include "dialogs/ReplaceDlg.h"

#include "dialogs/FindDlg.h"
#include "replace/ReplaceAll.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QDialog>

CReplaceDlg::CReplaceDlg(QWidget* pParent) : CDialog(IDD_REPLACE, pParent) {}

QString CReplaceDlg::ParseEntries(const QString& find, const QString& with, int mode, const unsigned char* charTable,
                                  const QString& codePage, std::vector<unsigned char>& findBytes,
                                  std::vector<unsigned char>& withBytes, int& field)
{
    // Set ahead of each parse, so that an early return already names the right entry.
    field = 0;
    QString problem = CFindDlg::ParseEntry(find, mode, charTable, codePage, findBytes);
    if (!problem.isEmpty())
        return problem;
    field = 1;
    problem = CFindDlg::ParseEntry(with, mode, charTable, codePage, withBytes);
    // An empty replacement is one of another length, and says so in those words.
    if (!problem.isEmpty() && !with.trimmed().isEmpty())
        return problem;
    // Only a blank replacement gets here with a problem; its bytes are emptied so that the length
    // check speaks of 0 bytes. Spaces that parse as text are kept as bytes.
    if (!problem.isEmpty())
        withBytes.clear();
    // field is still 1, so a difference in length is put down to the replacement.
    return ReplaceLengthMessage(findBytes.size(), withBytes.size());
}

void CReplaceDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_FIND_HEX, m_nMode);
    DDX_Check(pDX, IDC_FIND_MATCH_CASE, m_bMatchCase);
    DDX_Text(pDX, IDC_FIND_WHAT, m_strFind);
    DDX_Text(pDX, IDC_REPLACE_WITH, m_strWith);
    if (!pDX->m_bSaveAndValidate)
        return;
    int field = 0;
    const QString problem =
        ParseEntries(m_strFind, m_strWith, m_nMode, m_pCharTable, m_strCodePage, m_find, m_with, field);
    if (!problem.isEmpty()) {
        // The control is named before Fail, which ends the exchange and makes UpdateData return
        // false.
        pDX->PrepareEditCtrl(field == 0 ? IDC_FIND_WHAT : IDC_REPLACE_WITH);
        AfxMessageBox(problem, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
}

bool CReplaceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With the window as context, the connection ends when the window is destroyed.
    if (auto* text = GetDlgItemAs<QAbstractButton>(IDC_FIND_TEXT))
        QObject::connect(text, &QAbstractButton::toggled, GetWindow(), [this] { EnableMatchCase(); });
    // toggled reports changes only, so the state at opening is set here, after the base class has
    // loaded the radio buttons.
    EnableMatchCase();
    return true;
}

void CReplaceDlg::EnableMatchCase()
{
    auto* text = GetDlgItemAs<QAbstractButton>(IDC_FIND_TEXT);
    if (QWidget* check = GetDlgItem(IDC_FIND_MATCH_CASE); text && check)
        check->setEnabled(text->isChecked());
}

void CReplaceDlg::OnControlNotify(int nID, Notify code)
{
    if (code != ButtonClicked || (nID != IDC_REPLACE_ONE && nID != IDC_REPLACE_FIND_NEXT && nID != IDC_REPLACE_ALL))
        return CDialog::OnControlNotify(nID, code);
    if (!UpdateData(true))
        return;
    // Without a callback every action ends the dialog, and its button's ID is the dialog's result.
    if (nID == IDC_REPLACE_ALL || !m_onAction) {
        EndDialog(nID);
        return;
    }
    m_onAction(nID);
}
