/*
 * Turns the find entry into the bytes to search for, or into a message that says why it cannot be
 * read. Both ParseEntry overloads parse by mode and pass the result to Problem, which hands on the
 * bytes and words the error; an empty message means success. DoDataExchange picks the overload and
 * refuses the OK when a message comes back. While the dialog is open, the match-case box follows
 * the text button.
 */
#include "dialogs/FindDlg.h"

#include "res/Resource.h"
#include "search/SearchPattern.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

CFindDlg::CFindDlg(QWidget* pParent) : CDialog(IDD_FIND, pParent) {}

namespace {

QString Problem(const PatternParse& parsed, const QString& codePage, std::vector<unsigned char>& bytes)
{
    bytes = parsed.bytes;
    // The parser counts positions from 0, the message from 1: position 2 is shown as 3.
    const QString where = QString::number(parsed.position + 1);
    switch (parsed.error) {
    case PatternError::None: return {};
    case PatternError::Empty: return AfxLoadString(IDS_FIND_EMPTY);
    case PatternError::LoneDigit: return AfxLoadString(IDS_FIND_LONE_DIGIT).arg(parsed.character, where);
    case PatternError::BadCharacter: return AfxLoadString(IDS_FIND_BAD_CHARACTER).arg(parsed.character, where);
    case PatternError::NotInCodePage:
        return AfxLoadString(IDS_FIND_NOT_IN_CODE_PAGE).arg(parsed.character, where, codePage);
    }
    // A new kind of error needs its own case above: without one it ends here as an empty message,
    // which callers take for success.
    return {};
}

}  // namespace

QString CFindDlg::ParseEntry(const QString& text, int mode, const unsigned char* charTable, const QString& codePage,
                             std::vector<unsigned char>& bytes)
{
    // Mode 0 ignores the table; any other mode is read as text.
    return Problem(mode == 0 ? ParseHexPattern(text) : EncodeTextPattern(text, charTable), codePage, bytes);
}

QString CFindDlg::ParseEntry(const QString& text, int mode, TextEncoding encoding, const QString& codePage,
                             std::vector<unsigned char>& bytes)
{
    return Problem(mode == 0 ? ParseHexPattern(text) : EncodeTextPattern(text, encoding), codePage, bytes);
}

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    // The choices are stored before the entry is read, so an entry refused keeps them.
    DDX_Radio(pDX, IDC_FIND_HEX, m_nMode);
    DDX_Check(pDX, IDC_FIND_MATCH_CASE, m_bMatchCase);
    DDX_Radio(pDX, IDC_FIND_FORWARD, m_nDirection);
    DDX_Text(pDX, IDC_FIND_WHAT, m_strFind);
    if (!pDX->m_bSaveAndValidate)
        return;
    pDX->PrepareEditCtrl(IDC_FIND_WHAT);
    const QString problem = m_pCharTable ? ParseEntry(m_strFind, m_nMode, m_pCharTable, m_strCodePage, m_bytes)
                                         : ParseEntry(m_strFind, m_nMode, m_encoding, m_strCodePage, m_bytes);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
}

bool CFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Followed on every change of the mode, by click or by arrow key alike.
    if (auto* text = GetDlgItemAs<QAbstractButton>(IDC_FIND_TEXT))
        QObject::connect(text, &QAbstractButton::toggled, GetWindow(), [this] { EnableMatchCase(); });
    // Needed once by hand: the base call set the buttons before the connection existed, so that
    // change went unheard.
    EnableMatchCase();
    return true;
}

void CFindDlg::EnableMatchCase()
{
    // Case means something for letters only: bytes are matched as they are.
    auto* text = GetDlgItemAs<QAbstractButton>(IDC_FIND_TEXT);
    if (QWidget* check = GetDlgItem(IDC_FIND_MATCH_CASE); text && check)
        check->setEnabled(text->isChecked());
}
