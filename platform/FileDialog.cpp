#include "platform/FileDialog.h"

#include "platform/Afx.h"
#include "platform/Plural.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The columns of Qt's file list.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;
constexpr std::array<int, 3> kDetailColumns = {kSizeColumn, kTypeColumn, kDateColumn};

// Texts as wide as the widest that a column shows for everyday files, written as Qt's file
// list writes them (the system locale's data sizes and short dates, the types' names), so that
// the dialog can open wide enough before any folder has been read.
QStringList SampleTexts(int column)
{
    const QLocale locale = QLocale::system();
    QStringList texts;
    switch (column) {
    case kSizeColumn:
        for (const qint64 bytes : {qint64(1023), (qint64(1) << 20) - 1, (qint64(1) << 30) - 1, (qint64(1) << 40) - 1})
            texts << locale.formattedDataSize(bytes);
        break;
    case kTypeColumn: {
        texts << QGuiApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
        const QMimeDatabase types;
        for (const char* name : {"application/octet-stream", "text/plain", "application/x-executable",
                                 "application/x-shellscript", "application/zip", "image/png"})
            texts << types.mimeTypeForName(QLatin1String(name)).comment();
        break;
    }
    case kDateColumn:
        // Month names differ in width; a late day and hour have two digits everywhere.
        for (int month = 1; month <= 12; ++month)
            texts << locale.toString(QDateTime(QDate(2000, month, 28), QTime(20, 58, 58)), QLocale::ShortFormat);
        break;
    default:
        break;
    }
    return texts;
}

// The list's details in the words and forms of a locale of the program's choosing, rather than
// the system's: sizes, the kind of each entry, and dates.
class LocalDetails : public QIdentityProxyModel
{
public:
    LocalDetails(QObject* parent, const QLocale& locale, const CFileDialog::Kinds& kinds)
        : QIdentityProxyModel(parent), m_locale(locale), m_kinds(kinds)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            if (files->isDir(source))
                break;
            return Size(files->size(source));
        case kTypeColumn: {
            if (files->isDir(source))
                return m_kinds.folder;
            const QString suffix = files->fileInfo(source).suffix();
            return suffix.isEmpty() ? m_kinds.file : QString(m_kinds.fileOfType).replace(QLatin1String("%1"), suffix);
        }
        case kDateColumn: return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default: break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // Bytes below a KiB, else two decimals of the largest binary unit that keeps one whole.
    QString Size(qint64 bytes) const
    {
        const QStringList units = m_kinds.units.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (bytes < 1024 || units.isEmpty())
            return CountOf(bytes, m_kinds.bytes);
        double value = double(bytes);
        qsizetype unit = -1;
        while (value >= 1024 && unit + 1 < units.size()) {
            value /= 1024;
            ++unit;
        }
        return m_locale.toString(value, 'f', 2) + QChar(0x00A0) + units[unit];
    }

    QLocale m_locale;
    CFileDialog::Kinds m_kinds;
};

// The width a cell of the list needs for text, as the list's delegate reckons it.
int CellWidth(const QTreeView* list, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.fontMetrics = list->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), list).width();
}

// Qt's file dialog, opening wide enough for its details. The names take what room is left and
// follow the dialog's width; the size, type and date columns keep their widths, so a name is
// shortened before any of those is.
class OpenFileDialog : public QFileDialog
{
public:
    OpenFileDialog(QWidget* parent, const QString& title) : QFileDialog(parent, title)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        m_pList = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (auto* model = m_pList ? qobject_cast<QFileSystemModel*>(m_pList->model()) : nullptr) {
            connect(model, &QFileSystemModel::directoryLoaded, this, [this, model](const QString& path) {
                if (model->index(path) == m_pList->rootIndex())
                    FitToContents();
            });
        }
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        // Before QDialog's own handler, which centres the dialog over its owner at its size.
        if (!e->spontaneous() && m_pList && !m_bShown) {
            m_bShown = true;
            FitToSamples();
        }
        QFileDialog::showEvent(e);
        m_bPlaced = m_bPlaced || !e->spontaneous();
    }

private:
    // The width the dialog opens at: room for a name of some thirty characters beside its
    // icon, and the details as wide as their headers and as everyday values need. The room is
    // reckoned afresh each time: the widths Qt keeps from an earlier dialog are no measure.
    void FitToSamples()
    {
        QHeaderView* header = m_pList->header();
        m_nNameWidth = CellWidth(m_pList, QString(32, u'n')) + m_pList->style()->pixelMetric(QStyle::PM_SmallIconSize);
        header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
        int details = 0;
        for (const int column : kDetailColumns) {
            int width = header->sectionSizeHint(column);
            for (const QString& text : SampleTexts(column))
                width = std::max(width, CellWidth(m_pList, text));
            header->resizeSection(column, width);
            details += header->isSectionHidden(column) ? 0 : width;
        }
        Widen(m_nNameWidth + details - m_pList->viewport()->width());
    }

    // A folder has been read: the details grow to what its files show. They never shrink, so
    // a column the user widened stays as wide. In the folder the dialog opened in the dialog
    // itself widens where needed; after that the names give up room, down to a third of the list.
    void FitToContents()
    {
        if (!m_bShown)
            return;
        QHeaderView* header = m_pList->header();
        std::array<int, 3> widths{};
        int before = 0;
        int wanted = 0;
        for (size_t i = 0; i < kDetailColumns.size(); ++i) {
            const int column = kDetailColumns[i];
            if (header->isSectionHidden(column))
                continue;
            const int was = header->sectionSize(column);
            m_pList->resizeColumnToContents(column);
            widths[i] = std::max(was, header->sectionSize(column));
            header->resizeSection(column, was);
            before += was;
            wanted += widths[i];
        }
        if (!m_bContentsFitted) {
            m_bContentsFitted = true;
            Widen(m_nNameWidth + wanted - m_pList->viewport()->width());
        }
        int spare = std::max(0, m_pList->viewport()->width() - std::min(m_nNameWidth, m_pList->viewport()->width() / 3) - before);
        for (size_t i = 0; i < kDetailColumns.size(); ++i) {
            const int column = kDetailColumns[i];
            if (header->isSectionHidden(column))
                continue;
            const int was = header->sectionSize(column);
            const int grow = std::min(spare, widths[i] - was);
            if (grow > 0) {
                header->resizeSection(column, was + grow);
                spare -= grow;
            }
        }
    }

    // Makes the dialog by pixels wider, as far as its screen allows.
    void Widen(int pixels)
    {
        if (pixels <= 0)
            return;
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        const int frame = frameGeometry().width() - geometry().width();
        const int most = screen ? screen->availableGeometry().width() - frame : width() + pixels;
        const int wider = std::min(width() + pixels, most);
        if (wider <= width())
            return;
        // Once placed over its owner, it grows to both sides to stay centred there. Before, a
        // move would keep QDialog from placing it at all.
        if (m_bPlaced && screen) {
            const QRect room = screen->availableGeometry();
            const int left = std::clamp(x() - (wider - width()) / 2, room.left(), std::max(room.left(), room.right() + 1 - wider - frame));
            move(left, y());
        }
        resize(wider, height());
    }

    QTreeView* m_pList = nullptr;
    int m_nNameWidth = 0;
    bool m_bShown = false;
    bool m_bPlaced = false;
    bool m_bContentsFitted = false;
};

}  // namespace

CFileDialog::CFileDialog(QWidget* pParentWnd, const QString& title, const QString& filter, Mode mode)
    : m_pDialog(std::make_unique<OpenFileDialog>(pParentWnd, title))
{
    if (mode == Mode::Save) {
        m_pDialog->setFileMode(QFileDialog::AnyFile);
        m_pDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_pDialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        m_pDialog->setFileMode(QFileDialog::ExistingFile);
        m_pDialog->setAcceptMode(QFileDialog::AcceptOpen);
    }
    m_pDialog->setNameFilter(filter.section(u'(', 0, 0).trimmed() + QStringLiteral(" (*)"));
    if (auto* types = m_pDialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); types && types->count() == 1)
        types->setItemText(0, filter);
}

CFileDialog::~CFileDialog() = default;

void CFileDialog::SetDetailsLocale(const QLocale& locale, const Kinds& kinds)
{
    m_pDialog->setProxyModel(new LocalDetails(m_pDialog.get(), locale, kinds));
}

bool CFileDialog::SetInitialFolder(const QByteArray& folder)
{
    if (folder.isEmpty() || folder.contains('\0'))
        return false;
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.constData(), R_OK | X_OK) != 0)
        return false;
    // The dialog knows folders by their names as text: one whose bytes do not survive the
    // trip would be shown as another folder, or none.
    const QString name = QFile::decodeName(folder);
    if (QFile::encodeName(name) != folder)
        return false;
    m_pDialog->setDirectory(name);
    return true;
}

int CFileDialog::DoModal()
{
    m_strPathName.clear();
    if (m_pDialog->exec() != QDialog::Accepted || m_pDialog->selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = QFile::encodeName(m_pDialog->selectedFiles().constFirst());
    return IDOK;
}

QByteArray CFileDialog::GetPathName() const
{
    return m_strPathName;
}
