#include "view/ValuesWnd.h"

#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Moves faster than this apart are shown together: nobody reads a value at a key's repeat
// rate, and a refresh at every key of a held Page Down would cost the page its speed.
constexpr int kRefreshIntervalMs = 40;

// Where the window's place is kept in the settings.
const QString kGroup = QStringLiteral("Values Window");

// The edit of a value hands the text back instead of writing it into the table: the cell
// shows what the file holds, which only a write changes.
class ValueDelegate : public QStyledItemDelegate
{
public:
    // commit: the row, the text, and whether Enter ended the edit (rather than leaving it).
    ValueDelegate(QObject* parent, std::function<void(int, const QString&, bool)> commit)
        : QStyledItemDelegate(parent), m_commit(std::move(commit))
    {
    }

    // The next editor opens with this text instead of the cell's: a refused value typed again.
    void Retype(const QString& text) { m_retype = text; }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line && m_retype) {
            line->setText(*m_retype);
            m_retype.reset();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    bool eventFilter(QObject* editor, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                m_byEnter = true;
        }
        return QStyledItemDelegate::eventFilter(editor, e);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setFrame(false);
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const bool byEnter = std::exchange(m_byEnter, false);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_commit(index.row(), line->text(), byEnter);
    }

private:
    std::function<void(int, const QString&, bool)> m_commit;
    mutable std::optional<QString> m_retype;
    mutable bool m_byEnter = false;
};

}  // namespace

CValuesWnd::CValuesWnd(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setWindowTitle(AfxLoadString(IDS_VALUES_TITLE));
    // Shown beside the main window, which keeps the keys: the page goes on taking them.
    setAttribute(Qt::WA_ShowWithoutActivating);
    const std::vector<ValueRow>& rows = ValueRows();
    m_pTable = new QTableWidget(int(rows.size()), 2, this);
    m_pTable->setHorizontalHeaderLabels({AfxLoadString(IDS_VALUES_TYPE), AfxLoadString(IDS_VALUES_VALUE)});
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setWordWrap(false);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pDelegate = new ValueDelegate(m_pTable, [this](int row, const QString& text, bool byEnter) {
        // Taken up once the editor has closed: a message about the value is a modal box,
        // which must not run inside the table's own commit.
        QMetaObject::invokeMethod(this, [this, row, text, byEnter] { Commit(row, text, byEnter); },
                                  Qt::QueuedConnection);
    });
    m_pTable->setItemDelegateForColumn(1, static_cast<ValueDelegate*>(m_pDelegate));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(rows[size_t(r)].name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_pTable->setItem(r, 0, name);
        auto* value = new QTableWidgetItem(QString(QChar(kNoValue)));
        value->setFlags(Qt::ItemIsSelectable);
        m_pTable->setItem(r, 1, value);
    }
    // Enter on a row, or a double click anywhere on it, edits its value.
    connect(m_pTable, &QAbstractItemView::activated, this, [this](const QModelIndex& index) { StartEdit(index.row()); });

    // Room for the widest numbers the value column shows; a time or a character's name past
    // them is seen by widening the window, which keeps it narrow enough to stand beside the
    // main window on a small screen.
    const QFontMetrics fm = m_pTable->fontMetrics();
    int nameWidth = fm.horizontalAdvance(AfxLoadString(IDS_VALUES_TYPE));
    for (const ValueRow& row : rows)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(row.name));
    int valueWidth = fm.horizontalAdvance(AfxLoadString(IDS_VALUES_VALUE));
    for (const char* sample : {"-9223372036854775808", "-1.7976931348623157e+308", "2106-02-07T06:28:15Z"})
        valueWidth = std::max(valueWidth, fm.horizontalAdvance(QLatin1String(sample)));
    const int pad = 4 * fm.averageCharWidth();
    m_pTable->setColumnWidth(0, nameWidth + pad);
    m_pTable->setColumnWidth(1, valueWidth + pad);
    m_pTable->resizeRowsToContents();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The offset the values are read at, above them: the selection's start is not always where
    // the caret is.
    m_pOffset = new QLabel(this);
    m_pOffset->setContentsMargins(fm.averageCharWidth(), 2, fm.averageCharWidth(), 2);
    layout->addWidget(m_pOffset);
    layout->addWidget(m_pTable);
    int height = m_pOffset->sizeHint().height() + m_pTable->horizontalHeader()->sizeHint().height() +
                 2 * m_pTable->frameWidth();
    for (int r = 0; r < m_pTable->rowCount(); ++r)
        height += m_pTable->rowHeight(r);
    resize(m_pTable->columnWidth(0) + m_pTable->columnWidth(1) + 2 * m_pTable->frameWidth() +
               m_pTable->verticalScrollBar()->sizeHint().width(),
           height);

    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] { Refresh(); });
}

CValuesWnd::~CValuesWnd()
{
    if (isVisible())
        SavePlace();
}

void CValuesWnd::ShowBeside()
{
    if (!m_bPlaced) {
        m_bPlaced = true;
        if (!RestorePlace())
            PlaceBeside();
    }
    // The main window keeps the keys where the window system gives a new window the focus
    // all the same.
    QWidget* owner = parentWidget();
    const bool ownerActive = owner && owner->isActiveWindow();
    show();
    if (ownerActive)
        owner->activateWindow();
    Refresh();
}

void CValuesWnd::PlaceBeside()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    // Beside the main window: to its right where the screen has room, else to its left, else
    // below it, else above it; only where there is room nowhere, at the screen's edge over it.
    const QRect outer = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(outer.topLeft(), outer.size() * 3);
    const int frame = frameGeometry().width() - geometry().width();
    const int width = size().width() + std::max(frame, 0);
    int height = std::min(size().height(), room.height());
    const int frameHeight = std::max(frameGeometry().height() - geometry().height(), 0);
    // Below or above, a window shorter than it would be still shows its first rows, and the
    // rest scroll: a third of it is enough to be worth the place.
    const int roomBelow = room.bottom() - outer.bottom() - frameHeight;
    const int roomAbove = outer.top() - room.top() - frameHeight;
    const int enough = height / 3;
    int left = outer.right() + 1;
    int top = std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - height));
    const int underLeft = std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - width));
    if (left + width - 1 <= room.right()) {
        // to the right
    } else if (outer.left() - width >= room.left()) {
        left = outer.left() - width;
    } else if (roomBelow >= enough) {
        left = underLeft;
        top = outer.bottom() + 1;
        height = std::min(height, roomBelow);
    } else if (roomAbove >= enough) {
        left = underLeft;
        height = std::min(height, roomAbove);
        top = outer.top() - height - frameHeight;
    } else {
        // No room on any side: at the screen's edge on the side with more of it.
        left = room.right() - outer.right() >= outer.left() - room.left() ? room.right() + 1 - width : room.left();
    }
    resize(size().width(), height);
    move(left, top);
}

bool CValuesWnd::RestorePlace()
{
    CWinApp* app = AfxGetApp();
    const std::unique_ptr<QSettings> settings = app ? app->OpenProfile(CWinApp::ProfileAccess::Read) : nullptr;
    if (!settings)
        return false;
    settings->beginGroup(kGroup);
    bool ok[4] = {};
    const QRect place(settings->value(QStringLiteral("Left")).toInt(&ok[0]), settings->value(QStringLiteral("Top")).toInt(&ok[1]),
                      settings->value(QStringLiteral("Width")).toInt(&ok[2]), settings->value(QStringLiteral("Height")).toInt(&ok[3]));
    settings->endGroup();
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || place.width() <= 0 || place.height() <= 0)
        return false;
    // A place on a screen no longer there would hide the window: it goes beside the main
    // window then.
    bool seen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        seen = seen || screen->availableGeometry().intersects(QRect(place.topLeft(), QSize(place.width(), 32)));
    if (!seen)
        return false;
    resize(place.size());
    move(place.topLeft());
    return true;
}

void CValuesWnd::SavePlace() const
{
    CWinApp* app = AfxGetApp();
    const std::unique_ptr<QSettings> settings = app ? app->OpenProfile(CWinApp::ProfileAccess::Write) : nullptr;
    if (!settings)
        return;
    settings->beginGroup(kGroup);
    settings->setValue(QStringLiteral("Left"), pos().x());
    settings->setValue(QStringLiteral("Top"), pos().y());
    settings->setValue(QStringLiteral("Width"), size().width());
    settings->setValue(QStringLiteral("Height"), size().height());
    settings->endGroup();
    settings->sync();
}

void CValuesWnd::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Hidden by its own close button, the command, or with the main window at the end.
    if (!e->spontaneous())
        SavePlace();
}

void CValuesWnd::Follow()
{
    if (!isVisible())
        return;
    if (m_pending.isActive())
        return;
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kRefreshIntervalMs;
    if (since >= kRefreshIntervalMs)
        Refresh();
    else
        m_pending.start(int(kRefreshIntervalMs - since));
}

void CValuesWnd::Refresh()
{
    m_pending.stop();
    m_sinceRefresh.start();
    m_shown = fetch ? fetch() : Bytes();
    m_pOffset->setText(m_shown.hasFile ? AfxLoadString(IDS_VALUES_OFFSET)
                                             .arg(QStringLiteral("%1")
                                                      .arg(qulonglong(m_shown.offset), m_shown.addressDigits, 16,
                                                           QLatin1Char('0'))
                                                      .toUpper())
                                       : QString());
    const std::span<const unsigned char> available(m_shown.bytes.data(), size_t(m_shown.hasFile ? m_shown.count : 0));
    const std::vector<ValueRow>& rows = ValueRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const ValueRow& row = rows[size_t(r)];
        QTableWidgetItem* item = m_pTable->item(r, 1);
        const bool fits = m_shown.hasFile && row.fits(available);
        const QString text = fits ? ValueText(row, available) : QString(QChar(kNoValue));
        if (item->text() != text)
            item->setText(text);
        // Grey where nothing may be written, or the value would run past the file's end.
        const Qt::ItemFlags flags =
            m_shown.writable && fits ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsSelectable;
        if (item->flags() != flags)
            item->setFlags(flags);
    }
}

QString CValuesWnd::OffsetShown() const
{
    return m_pOffset->text();
}

int CValuesWnd::RowOf(ValueType type) const
{
    const std::vector<ValueRow>& rows = ValueRows();
    for (int r = 0; r < int(rows.size()); ++r) {
        if (rows[size_t(r)].type == type)
            return r;
    }
    return -1;
}

QString CValuesWnd::ValueShown(ValueType type) const
{
    const int r = RowOf(type);
    return r >= 0 ? m_pTable->item(r, 1)->text() : QString();
}

bool CValuesWnd::IsEditable(ValueType type) const
{
    const int r = RowOf(type);
    return r >= 0 && (m_pTable->item(r, 1)->flags() & Qt::ItemIsEditable);
}

void CValuesWnd::StartEdit(int row)
{
    // The file may have changed since the last refresh: the value edited is the one there now.
    Refresh();
    QTableWidgetItem* item = m_pTable->item(row, 1);
    if (!item || !(item->flags() & Qt::ItemIsEditable))
        return;
    m_nEditOffset = m_shown.offset;
    m_pTable->setCurrentItem(item);
    m_pTable->editItem(item);
}

void CValuesWnd::Commit(int row, const QString& text, bool byEnter)
{
    const std::vector<ValueRow>& rows = ValueRows();
    if (row < 0 || row >= int(rows.size()))
        return;
    const ValueRow& r = rows[size_t(row)];
    // Unchanged text writes nothing: the edit was opened and left.
    if (text == m_pTable->item(row, 1)->text())
        return;
    const EncodedValue value = r.encode(text);
    if (!value.Ok()) {
        // Left, not entered, after its refusal: the value is given up, said once already.
        if (!byEnter && text == m_strRefused) {
            m_strRefused.clear();
            return;
        }
        AfxMessageBox(value.error->message, MsgIcon::Warning, this);
        // The editor opens again with the text as typed, to be mended rather than typed anew.
        m_strRefused = text;
        static_cast<ValueDelegate*>(m_pDelegate)->Retype(text);
        QTableWidgetItem* item = m_pTable->item(row, 1);
        if (item && (item->flags() & Qt::ItemIsEditable)) {
            m_pTable->setCurrentItem(item);
            m_pTable->editItem(item);
        }
        return;
    }
    m_strRefused.clear();
    if (write)
        write(m_nEditOffset, value.bytes);
    Refresh();
}
