/*
 * Carries the checksum choice between the saved settings, the dialog's controls and the request
 * read after OK. The constructor loads the algorithms and CRC parameters, OnInitDialog shows them
 * with the last results, and DoDataExchange checks the entry on OK and stores it through
 * SaveChoice. A box is tied to its algorithm by its index in ChecksumCatalog() alone. An event
 * filter on the window and its children routes the copy key to CopyRows.
 */
#include "dialogs/ChecksumDlg.h"

#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Checksums");
const QString kAlgorithms = QStringLiteral("Algorithms");
const QString kCrc = QStringLiteral("Crc");

// The box's id is the first box's id plus the algorithm's place in the catalogue, so the resource
// ids must be consecutive and in catalogue order. Gives -1 for an algorithm the catalogue lacks.
int BoxOf(ChecksumId id)
{
    const auto catalog = ChecksumCatalog();
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        if (catalog[i].id == id)
            return IDC_CHECKSUM_ALGORITHM + int(i);
    }
    return -1;
}

QString Offset(FileOffset at)
{
    return QStringLiteral("%1").arg(quint64(at), 8, 16, QLatin1Char('0')).toUpper();
}

QString Hex(std::uint64_t v, int width)
{
    // Rounds the width up to whole hex digits: 12 bits ask for (12 + 3) / 4 = 3 digits, 13 bits
    // for 4.
    return QStringLiteral("0x") + QString::fromStdString(HexDigits(v, (width + 3) / 4));
}

}  // namespace

// Ctrl+C anywhere in the dialog copies the table's rows; an edit keeps it only while it has
// text selected, which is what the key means there.
class ChecksumCopyKeys : public QObject
{
public:
    ChecksumCopyKeys(CChecksumDlg* dlg, QObject* parent) : QObject(parent), m_dlg(dlg) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (!key->matches(QKeySequence::Copy))
            return false;
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->hasSelectedText())
            return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // Claimed here, so that no shortcut of the owner takes it; the press follows.
            key->accept();
            return true;
        }
        m_dlg->CopyRows();
        return true;
    }

private:
    CChecksumDlg* m_dlg;
};

CChecksumDlg::CChecksumDlg(QWidget* pParent) : CDialog(IDD_CHECKSUM, pParent)
{
    CWinApp* app = AfxGetApp();
    const QString saved = app ? app->GetProfileString(kSection, kAlgorithms) : QString();
    // A null string, which is also what a missing application gives, brings the defaults; one that
    // is empty but not null leaves nothing chosen.
    if (saved.isNull()) {
        m_chosen = {ChecksumId::Crc32, ChecksumId::Md5, ChecksumId::Sha1, ChecksumId::Sha256};
    } else {
        const QStringList keys = saved.split(u',', Qt::SkipEmptyParts);
        // Walking the catalogue instead of the saved list keeps m_chosen in catalogue order and
        // drops unknown or repeated keys.
        for (const ChecksumInfo& info : ChecksumCatalog()) {
            if (keys.contains(QString::fromLatin1(info.key)))
                m_chosen.push_back(info.id);
        }
    }
    if (app) {
        const QString crc = app->GetProfileString(kSection, kCrc);
        if (auto p = CrcParameters::FromText(crc.toStdString()))
            m_custom = *p;
    }
}

ChecksumRequest CChecksumDlg::Request() const
{
    ChecksumRequest r;
    r.algorithms = m_chosen;
    r.custom = m_custom;
    // Range 0 counts only while there is a selection; without one it falls back to the whole file.
    if (m_nRange == 0 && m_bHasSelection) {
        r.start = m_nSelectionStart;
        r.length = m_nSelectionLength;
    } else {
        r.start = 0;
        r.length = m_nFileLength;
    }
    return r;
}

QString CChecksumDlg::RowsText(const std::vector<ChecksumValue>& rows)
{
    QStringList lines;
    for (const ChecksumValue& v : rows)
        lines << QString::fromStdString(v.name) + QStringLiteral(": ") + QString::fromStdString(v.value);
    return lines.join(u'\n');
}

void CChecksumDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_CHECKSUM_SELECTION, m_nRange);
    const auto catalog = ChecksumCatalog();
    std::vector<ChecksumId> chosen;
    // One loop serves both directions: on loading, the value of on sets the box; on saving,
    // DDX_Check replaces it with the box's state, so chosen comes out in catalogue order.
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        int on = std::find(m_chosen.begin(), m_chosen.end(), catalog[i].id) != m_chosen.end();
        DDX_Check(pDX, IDC_CHECKSUM_ALGORITHM + int(i), on);
        if (on)
            chosen.push_back(catalog[i].id);
    }
    if (!pDX->m_bSaveAndValidate) {
        m_nWidth = m_custom.width;
        m_strPoly = Hex(m_custom.poly, m_custom.width);
        m_strInit = Hex(m_custom.init, m_custom.width);
        m_strXorout = Hex(m_custom.xorout, m_custom.width);
        m_bRefin = m_custom.refin;
        m_bRefout = m_custom.refout;
        ExchangeCrc(pDX);
        return;
    }
    // The choice is kept before anything is checked, so that a refusal loses none of it.
    m_chosen = chosen;
    if (m_chosen.empty()) {
        pDX->PrepareCtrl(IDC_CHECKSUM_ALGORITHM);
        AfxMessageBox(AfxLoadString(IDS_CHECKSUM_NONE_CHOSEN), MsgIcon::Warning, GetWindow());
        pDX->Fail();
    }
    // The parameters are read only when the CRC is wanted: a half-typed field of an unchecked
    // box stops nothing.
    if (std::find(m_chosen.begin(), m_chosen.end(), ChecksumId::CrcCustom) != m_chosen.end())
        ExchangeCrc(pDX);
    // Reached only when everything wanted has passed, since Fail() abandons the exchange: a
    // refused OK writes nothing to the settings.
    SaveChoice();
}

void CChecksumDlg::ExchangeCrc(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_CHECKSUM_REFIN, m_bRefin);
    DDX_Check(pDX, IDC_CHECKSUM_REFOUT, m_bRefout);
    DDX_Text(pDX, IDC_CHECKSUM_WIDTH, m_nWidth);
    DDV_MinMaxInt(pDX, m_nWidth, 1, 64);
    DDX_Text(pDX, IDC_CHECKSUM_POLY, m_strPoly);
    DDX_Text(pDX, IDC_CHECKSUM_INIT, m_strInit);
    DDX_Text(pDX, IDC_CHECKSUM_XOROUT, m_strXorout);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Filled as a local and copied to m_custom only at the end, so a refusal in one field leaves
    // the earlier parameters whole.
    CrcParameters p;
    p.width = m_nWidth;
    p.refin = m_bRefin;
    p.refout = m_bRefout;
    const struct {
        int id;
        UINT name;
        const QString& text;
        std::uint64_t& value;
    } fields[] = {
        {IDC_CHECKSUM_POLY, IDS_CHECKSUM_FIELD_POLY, m_strPoly, p.poly},
        {IDC_CHECKSUM_INIT, IDS_CHECKSUM_FIELD_INIT, m_strInit, p.init},
        {IDC_CHECKSUM_XOROUT, IDS_CHECKSUM_FIELD_XOROUT, m_strXorout, p.xorout},
    };
    // Has a one for each bit of the width: 12 gives 0xFFF. Width 64 is taken apart because
    // shifting a 64-bit value by 64 is undefined.
    const std::uint64_t mask = p.width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << p.width) - 1;
    for (const auto& f : fields) {
        pDX->PrepareEditCtrl(f.id);
        const std::optional<std::uint64_t> v = ParseCrcHex(f.text.toStdString());
        if (!v) {
            AfxMessageBox(AfxLoadString(IDS_CHECKSUM_BAD_HEX).arg(AfxLoadString(f.name)), MsgIcon::Warning, GetWindow());
            pDX->Fail();
        }
        // Refuses a value with bits above the width: for width 8, 0x1FF & ~0xFF leaves 0x100,
        // which is not zero.
        if (*v & ~mask) {
            AfxMessageBox(AfxLoadString(IDS_CHECKSUM_TOO_WIDE).arg(AfxLoadString(f.name), f.text.trimmed()).arg(p.width),
                          MsgIcon::Warning, GetWindow());
            pDX->Fail();
        }
        f.value = *v;
    }
    m_custom = p;
}

void CChecksumDlg::SaveChoice() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // Stored in the form the constructor splits again, so a catalogue key must not contain a
    // comma.
    QStringList keys;
    for (ChecksumId id : m_chosen)
        keys << QString::fromLatin1(ChecksumInfoOf(id).key);
    app->WriteProfileString(kSection, kAlgorithms, keys.join(u','));
    app->WriteProfileString(kSection, kCrc, QString::fromStdString(m_custom.Text()));
}

bool CChecksumDlg::OnInitDialog()
{
    // Has to come before the base call, which loads the controls from the members; a later change
    // would not reach the radio buttons.
    if (!m_bHasSelection)
        m_nRange = 1;
    CDialog::OnInitDialog();
    // The last byte is inclusive: start 16 and length 4 give 19, shown as 00000010 and 00000013.
    // An empty selection shows its start twice.
    const FileOffset last = m_nSelectionLength > 0 ? m_nSelectionStart + m_nSelectionLength - 1 : m_nSelectionStart;
    SetDlgItemText(IDC_CHECKSUM_SELECTION, AfxLoadString(IDS_CHECKSUM_SELECTION)
                                               .arg(Offset(m_nSelectionStart), Offset(last))
                                               .arg(m_nSelectionLength));
    SetDlgItemText(IDC_CHECKSUM_WHOLE_FILE, AfxLoadString(IDS_CHECKSUM_WHOLE_FILE).arg(m_nFileLength));
    if (QWidget* selection = GetDlgItem(IDC_CHECKSUM_SELECTION))
        selection->setEnabled(m_bHasSelection);
    EnableCrcFields();
    FillResults();

    QDialog* wnd = GetWindow();
    // The window is the filter's QObject parent and deletes it, so nothing here has to.
    m_pCopyKeys = new ChecksumCopyKeys(this, wnd);
    wnd->installEventFilter(m_pCopyKeys);
    // A filter sees only the events of objects it is installed on, so the children need it as well
    // as the window. A widget created after this loop would go unwatched.
    for (QWidget* child : wnd->findChildren<QWidget*>())
        child->installEventFilter(m_pCopyKeys);
    if (auto* table = GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS)) {
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(table, &QWidget::customContextMenuRequested, wnd, [this](const QPoint& at) { ShowValueMenu(at); });
    }
    return true;
}

void CChecksumDlg::OnControlNotify(int nID, Notify code)
{
    if (nID == BoxOf(ChecksumId::CrcCustom) && code == ButtonClicked)
        EnableCrcFields();
}

void CChecksumDlg::EnableCrcFields()
{
    auto* box = GetDlgItemAs<QAbstractButton>(BoxOf(ChecksumId::CrcCustom));
    const bool on = box && box->isChecked();
    for (int id : {IDC_CHECKSUM_WIDTH, IDC_CHECKSUM_POLY, IDC_CHECKSUM_INIT, IDC_CHECKSUM_XOROUT, IDC_CHECKSUM_REFIN,
                   IDC_CHECKSUM_REFOUT}) {
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(on);
    }
}

void CChecksumDlg::FillResults()
{
    auto* table = GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS);
    if (!table)
        return;
    table->clear();
    // Long values (SHA-512's 128 digits) scroll rather than lose their middle to an ellipsis.
    table->setTextElideMode(Qt::ElideNone);
    table->header()->setStretchLastSection(false);
    for (const ChecksumValue& v : m_results) {
        auto* row = new QTreeWidgetItem(table, {QString::fromStdString(v.name), QString::fromStdString(v.value)});
        row->setToolTip(1, row->text(1));
    }
    table->resizeColumnToContents(0);
    table->resizeColumnToContents(1);
}

void CChecksumDlg::CopyRows()
{
    auto* table = GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS);
    if (!table || m_results.empty())
        return;
    std::vector<ChecksumValue> rows;
    // Uses the table's row index as an index into m_results, which holds as long as the rows stay
    // in the order FillResults added them; sorting the table would break it.
    for (int i = 0; i < table->topLevelItemCount() && i < int(m_results.size()); ++i) {
        if (table->topLevelItem(i)->isSelected())
            rows.push_back(m_results[std::size_t(i)]);
    }
    QGuiApplication::clipboard()->setText(RowsText(rows.empty() ? m_results : rows));
}

void CChecksumDlg::ShowValueMenu(const QPoint& at)
{
    auto* table = GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS);
    QTreeWidgetItem* row = table ? table->itemAt(at) : nullptr;
    // A request that hits no row, as one from the keyboard may, falls back to the current row.
    if (!row && table)
        row = table->currentItem();
    if (!row)
        return;
    // Taken out of the row now and captured by value, because the action runs after this method
    // has returned, when the row may be gone.
    const QString value = row->text(1);
    auto* menu = new QMenu(table);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(AfxLoadString(IDS_CHECKSUM_COPY_VALUE), [value] { QGuiApplication::clipboard()->setText(value); });
    menu->popup(table->viewport()->mapToGlobal(at));
}
