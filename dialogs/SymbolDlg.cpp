#include "dialogs/SymbolDlg.h"

#include "res/Resource.h"

#include "platform/GlyphTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

namespace {

constexpr int kCell = 16;  // pixels, both ways
constexpr int kRows = 8;
constexpr int kColumns = 32;

constexpr int kCodeRole = Qt::UserRole;  // the byte an item shows

// Draws each cell as the byte view draws a character: the font's glyph for it, never laid out
// as a string, so that the control characters show what the view's character column shows for
// them, and moved into its cell (or drawn smaller) where a font reaches past it.
class ChartCellDelegate : public QStyledItemDelegate
{
public:
    ChartCellDelegate(QObject* parent, const std::array<char32_t, 256>& characters)
        : QStyledItemDelegate(parent), m_characters(characters)
    {
    }

    void SetCharacters(const std::array<char32_t, 256>& characters)
    {
        m_characters = characters;
        m_bMade = false;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        if (!m_bMade || !(m_glyphs.GetFont() == option.font)) {
            m_glyphs = CGlyphTable(option.font, m_characters);
            m_bMade = true;
        }
        const auto code = static_cast<unsigned char>(index.data(kCodeRole).toInt());
        painter->save();
        painter->setClipRect(option.rect);
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        m_glyphs.DrawInCell(*painter, option.rect, code);
        painter->restore();
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            const QWidget* widget = option.widget;
            QStyle* style = widget ? widget->style() : QApplication::style();
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kCell, kCell}; }

private:
    std::array<char32_t, 256> m_characters;
    mutable CGlyphTable m_glyphs;  // for the list's font, made again when the font changes
    mutable bool m_bMade = false;
};

}  // namespace

CSymbolDlg::CSymbolDlg(QWidget* pParent) : CDialog(IDD_SYMBOL, pParent) {}

CSymbolDlg::~CSymbolDlg() = default;

void CSymbolDlg::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    const auto* list = GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
    const int item = list ? list->currentRow() : -1;
    if (item >= 0)
        m_chSymbol = ByteOfItem(item);
}

bool CSymbolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* combo = GetDlgItemAs<QComboBox>(IDC_SYMBOL_FONT);
    auto* list = GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
    if (!combo || !list)
        return true;

    // The families are enumerated afresh on every opening.
    for (const QString& family : AfxFontFamilies()) {
        if (!family.isEmpty())
            AfxComboAddString(combo, family);
    }

    // A multi-column list: columns of 16-pixel cells filled from the top, 8 to a column, so the
    // 32 columns read like a code chart of 8 rows.
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Fixed);
    list->setUniformItemSizes(true);
    list->setGridSize(QSize(kCell, kCell));
    list->setSpacing(0);
    // The characters the chart shows for each byte, as the view's character column shows them.
    std::array<char32_t, 256> characters{};
    for (int b = 0; b < 256; ++b) {
        characters[size_t(b)] = m_pCharacters ? (*m_pCharacters)[size_t(b)]
                                : m_pCharTable ? AfxCp1251ToUnicode()[m_pCharTable[b]]
                                               : u' ';
    }
    if (auto* delegate = dynamic_cast<ChartCellDelegate*>(list->itemDelegate()))
        delegate->SetCharacters(characters);
    else
        list->setItemDelegate(new ChartCellDelegate(list, characters));
    // A multi-byte encoding has no character for a byte: the chart is grey and says why.
    list->setEnabled(m_strNoTable.isEmpty());
    list->setToolTip(m_strNoTable);
    if (auto* ok = GetDlgItemAs<QAbstractButton>(IDOK))
        ok->setEnabled(m_strNoTable.isEmpty());
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The whole chart is visible at once. The template's 82 by 346 units were drawn for a dialog
    // font a pixel taller than the one here, which would leave room for 7 rows only; the list is
    // made 8 cells high, and at least 32 cells wide. Qt starts a new column once a cell would
    // touch the viewport's last pixel row, hence the one pixel more.
    const int frame = 2 * list->frameWidth();
    list->resize(std::max(list->width(), kColumns * kCell + frame), kRows * kCell + frame + 1);

    // The view's face. No Linux family is called "Courier New Cyr"; then the family that stands
    // for it here is the one the view draws with.
    const QString face = QStringLiteral("Courier New Cyr");
    if (AfxComboSelectString(combo, face) < 0)
        AfxComboSelectString(combo, CFont::SubstituteFace(face));
    OnSelChangeFont();

    for (int j = 0; j < kColumns; ++j) {
        for (int k = 0; k < kRows; ++k) {
            const int code = kColumns * k + j;
            auto* item = new QListWidgetItem(QString::fromUcs4(&characters[size_t(code)], 1));
            item->setData(kCodeRole, code);
            item->setTextAlignment(Qt::AlignCenter);
            item->setSizeHint(QSize(kCell, kCell));
            list->addItem(item);
        }
    }
    list->setCurrentRow(ItemOfByte(m_chSymbol & 0xFF));
    return true;
}

void CSymbolDlg::OnControlNotify(int nID, Notify code)
{
    if (nID == IDC_SYMBOL_FONT && code == SelChange)
        OnSelChangeFont();
    else if (nID == IDC_SYMBOL_LIST && code == DblClk)
        OnDblClkSymbolList();
}

void CSymbolDlg::OnSelChangeFont()
{
    const auto* combo = GetDlgItemAs<QComboBox>(IDC_SYMBOL_FONT);
    auto* list = GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
    if (!combo || !list)
        return;
    const QString face = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    auto font = std::make_unique<CFont>();
    font->CreateFont(kCell, face);
    list->setFont(font->GetFont());
    list->viewport()->update();
    // The new font replaces the previous one, so one list font exists at a time.
    m_pListFont = std::move(font);
}

void CSymbolDlg::OnDblClkSymbolList()
{
    if (!m_strNoTable.isEmpty())
        return;
    OnOK();
}

void CSymbolDlg::OnDestroyWindow()
{
    m_pListFont.reset();
}
