/*
 * Turns a dialog template into a modal Qt window and moves values between its controls and the
 * dialog object's fields. DoModal finds the template, has Build create the controls and file them
 * by id in m_controls, lets OnInitDialog load the fields, then runs the loop until EndDialog.
 * Button clicks pass through ClickButton to OnOK, OnCancel or OnControlNotify. OnOK saves through
 * UpdateData, where a failed check throws CUserException and so leaves the dialog open. The window
 * lives on DoModal's stack, so m_pWnd and the pointers in m_controls hold for the length of that
 * call.
 */
#include "platform/Dialog.h"

#include "platform/Font.h"
#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/TestHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QValidator>

#include <functional>
#include <vector>

namespace {

// The hook a test sets to answer dialogs (platform/TestHooks.h).
std::function<void(CDialog&)> g_dialogHook;
// Names of the dynamic properties in which Build stores an item's template id, style and kind, so
// that they can be read back from the bare widget.
constexpr char kControlId[] = "afxControlId";
constexpr char kItemStyle[] = "afxStyle";
constexpr char kItemKind[] = "afxKind";

// Turns typed and pasted letters into lower case, as an edit with ES_LOWERCASE does.
class LowercaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // The lowered text goes back to the edit through the reference. The answer is Acceptable
        // for whatever comes in, so this validator changes input but never refuses it.
        input = input.toLower();
        return Acceptable;
    }
};

// The arrow keys move the focus to the previous or next button of a radio group, wrapping
// around inside the group and never leaving it; in an auto group the button reached is checked.
// Qt's own arrow navigation skips buttons that are not tab stops, which radio buttons are not.
class RadioGroupKeys : public QObject
{
public:
    // The group is the filter's parent, so the filter goes when the group does and m_group does
    // not outlive its target.
    RadioGroupKeys(QButtonGroup* group, bool autoCheck) : QObject(group), m_group(group), m_bAuto(autoCheck) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // Arrows on the numeric pad carry KeypadModifier and count as plain arrows; with Ctrl,
        // Shift or Alt held, the key is left to Qt.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Right:
        case Qt::Key_Down: step = 1; break;
        default: return false;
        }
        const QList<QAbstractButton*> buttons = m_group->buttons();
        const qsizetype from = buttons.indexOf(qobject_cast<QAbstractButton*>(watched));
        if (from < 0)
            return false;
        const qsizetype n = buttons.size();
        for (qsizetype k = 1; k < n; ++k) {
            // In C++ the remainder of a negative number is negative or zero, hence the added n.
            // With three buttons, from 0 and step -1, k = 1 gives -1, then 2: the last button.
            // Since k stays below n, the search ends before it comes back to the starting button.
            QAbstractButton* next = buttons[((from + step * k) % n + n) % n];
            if (!next->isEnabled() || next->isHidden())
                continue;
            next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            // A click, unlike setChecked, emits clicked, so a choice made by keyboard reaches
            // OnControlNotify just as one made by mouse.
            if (m_bAuto && !next->isChecked())
                next->click();
            break;
        }
        // The key is consumed even when no other button can take the focus; passed on, it would
        // let Qt's own navigation carry the focus out of the group.
        return true;
    }

private:
    QButtonGroup* m_group;
    bool m_bAuto;
};

// A single-selection list box: the user moves the selection but cannot empty it (Qt would let
// Ctrl+click deselect the one item).
class ListBox : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* e) const override
    {
        const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, e);
        if (selectionMode() == SingleSelection && (flags & QItemSelectionModel::Deselect))
            return QItemSelectionModel::NoUpdate;
        return flags;
    }
};

// Puts the dialog's centre on the centre of its owner's window, kept inside the owner's screen.
void CentreOnOwner(QDialog* wnd, QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : wnd->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // With no owner, or a hidden one, the dialog is centred on the available area of the screen.
    const QRect around = owner && owner->isVisible() ? owner->window()->frameGeometry() : area;
    QRect r(QPoint(0, 0), wnd->size());
    r.moveCenter(around.center());
    if (area.isValid()) {
        // Right and bottom are held in first, left and top last, so a dialog larger than the
        // screen keeps its top left corner in view. On an area from 0 to 999, a dialog 1200 wide
        // is first pushed to a left edge of -200, then brought back to 0.
        r.moveRight(std::min(r.right(), area.right()));
        r.moveBottom(std::min(r.bottom(), area.bottom()));
        r.moveLeft(std::max(r.left(), area.left()));
        r.moveTop(std::max(r.top(), area.top()));
    }
    wnd->move(r.topLeft());
}

// The dialog's window: Esc and the close box cancel through the dialog object.
class DialogWindow : public QDialog
{
public:
    DialogWindow(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}
    // QDialog's own reject is not called: the window closes when OnCancel leads to EndDialog, so
    // an override of OnCancel that does not end the dialog keeps it open.
    void reject() override { m_owner->OnCancel(); }

private:
    CDialog* m_owner;
};

QSize DialogBaseUnits(const QFont& font)
{
    // The average width of the 52 letters, rounded, and the font's height, as dialog units are
    // measured.
    const QFontMetrics fm(font);
    const int cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // This is cx / 52 rounded to the nearest whole number in integer steps: a width of 338 gives
    // 13, then 14 / 2 = 7, while 312 gives 12, then 13 / 2 = 6.
    return QSize((cx / 26 + 1) / 2, fm.height());
}

// Does not return, because Fail throws; callers rely on that and go on as if the check had passed.
// The message comes first, and the focus moves to the faulty control afterwards.
void WarnAndFail(CDataExchange* pDX, const QString& text)
{
    AfxMessageBox(text, MsgIcon::Warning, pDX->m_pDlgWnd->GetWindow());
    pDX->Fail();
}

}  // namespace

void CDataExchange::PrepareCtrl(int nIDC)
{
    m_idLastControl = nIDC;
    m_bEditLastControl = false;
}

void CDataExchange::PrepareEditCtrl(int nIDC)
{
    // PrepareCtrl clears the edit flag, so the flag has to be set after this call.
    PrepareCtrl(nIDC);
    m_bEditLastControl = true;
}

void CDataExchange::Fail()
{
    // The focus moves only while saving and once a control has been prepared (0 means none). The
    // exception is thrown in either direction.
    if (m_bSaveAndValidate && m_idLastControl) {
        if (QWidget* w = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            w->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && m_bEditLastControl)
                edit->selectAll();
        }
    }
    throw CUserException{};
}

void AfxSetDialogHook(std::function<void(CDialog&)> hook)
{
    // Replaces the hook set before; an empty function turns it off, as DoModal tests the hook
    // before calling it.
    g_dialogHook = std::move(hook);
}

CDialog::CDialog(UINT nIDTemplate, QWidget* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// The order of the template's items matters: it sets the tab chain and decides which radio buttons
// belong together. The controls are children of wnd, which owns them; m_controls merely points at
// them. The font is set before any control exists, since controls inherit it and their size hints
// depend on it.
void CDialog::Build(QDialog* wnd, const DialogResource& res)
{
    CFont dlgFont;
    dlgFont.CreateFont(0, res.fontFace ? QString::fromUtf8(res.fontFace) : QString());
    QFont font = dlgFont.GetFont();
    font.setPointSize(res.pointSize > 0 ? res.pointSize : 8);
    wnd->setFont(font);
    const QSize base = DialogBaseUnits(font);
    // Four horizontal units make one base width and eight vertical units one base height,
    // fractions dropped. With a base of 7 by 16, x = 50 becomes 350 / 4 = 87 pixels and y = 14
    // becomes 28.
    auto toPixels = [&](int x, int y, int cx, int cy) {
        return QRect(x * base.width() / 4, y * base.height() / 8, cx * base.width() / 4, cy * base.height() / 8);
    };

    wnd->setWindowTitle(QString::fromUtf8(res.caption));
    wnd->setFixedSize(toPixels(0, 0, res.cx, res.cy).size());
    wnd->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                        | Qt::MSWindowsFixedSizeDialogHint);

    QWidget* previousTabStop = nullptr;
    QButtonGroup* radioGroup = nullptr;
    RadioGroupKeys* radioKeys = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (const DialogItemResource& item : res.items) {
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        QWidget* w = nullptr;
        // A radio group is a run of adjacent radio items. It ends at any other kind of item, or at
        // a radio item with the Group style, which starts the next one. A label between two radio
        // buttons therefore splits them, even without that style.
        if (item.kind != DialogItemResource::RadioButton || (item.style & DlgStyle::Group))
            radioGroup = nullptr;
        switch (item.kind) {
        case DialogItemResource::Static: {
            auto* label = new QLabel(wnd);
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            w = label;
            break;
        }
        case DialogItemResource::Edit: {
            auto* edit = new QLineEdit(wnd);
            if (item.style & DlgStyle::Lowercase)
                edit->setValidator(new LowercaseValidator(edit));
            edit->setFrame(item.style & DlgStyle::Border);
            w = edit;
            break;
        }
        case DialogItemResource::GroupBox: {
            auto* box = new QGroupBox(text, wnd);
            // The frame covers the area of the controls it surrounds, so it must not catch the
            // mouse meant for them.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            groupBoxes.push_back(box);
            w = box;
            break;
        }
        case DialogItemResource::RadioButton: {
            auto* radio = new QRadioButton(text, wnd);
            // The first button of a run creates the group and its key filter, and its style
            // decides for the whole run whether checking one button unchecks the others.
            if (!radioGroup) {
                radioGroup = new QButtonGroup(wnd);
                radioGroup->setExclusive(item.style & DlgStyle::AutoRadio);
                radioKeys = new RadioGroupKeys(radioGroup, item.style & DlgStyle::AutoRadio);
            }
            radioGroup->addButton(radio);
            // Exclusivity is the button group's business alone. Qt's automatic kind goes by common
            // parent, and all the radio buttons here have wnd as their parent, whatever their
            // group.
            radio->setAutoExclusive(false);
            radio->installEventFilter(radioKeys);
            // A click is reported, as a button reports BN_CLICKED, whoever made it.
            const int id = item.id;
            QObject::connect(radio, &QRadioButton::clicked, wnd, [this, id] { OnControlNotify(id, ButtonClicked); });
            w = radio;
            break;
        }
        case DialogItemResource::CheckBox: {
            auto* check = new QCheckBox(text, wnd);
            const int id = item.id;
            QObject::connect(check, &QCheckBox::clicked, wnd, [this, id] { OnControlNotify(id, ButtonClicked); });
            w = check;
            break;
        }
        case DialogItemResource::PushButton:
        case DialogItemResource::DefPushButton: {
            auto* button = new QPushButton(text, wnd);
            button->setDefault(item.kind == DialogItemResource::DefPushButton);
            // An auto-default button acts as the default while it has the focus, so Enter presses
            // the focused button and otherwise the one made default above.
            button->setAutoDefault(true);
            const int id = item.id;
            QObject::connect(button, &QPushButton::clicked, wnd, [this, id] { ClickButton(id); });
            w = button;
            break;
        }
        case DialogItemResource::ListBox: {
            auto* list = new ListBox(wnd);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setFrameShape((item.style & DlgStyle::Border) ? QFrame::StyledPanel : QFrame::NoFrame);
            const int id = item.id;
            QObject::connect(list, &QListWidget::itemDoubleClicked, wnd, [this, id] { OnControlNotify(id, DblClk); });
            // This signal also fires when code changes the current row, so SelChange can arrive
            // while OnInitDialog is still filling the list. An override of OnControlNotify must
            // cope with that.
            QObject::connect(list, &QListWidget::currentRowChanged, wnd, [this, id] { OnControlNotify(id, SelChange); });
            w = list;
            break;
        }
        case DialogItemResource::ComboBox: {
            auto* combo = new QComboBox(wnd);
            combo->setEditable(!(item.style & DlgStyle::DropDownList));
            // Must be set before the entries go in: AfxComboAddString reads it to find each
            // entry's place.
            combo->setProperty("afxSorted", bool(item.style & DlgStyle::Sort));
            for (const char* entry : item.initData)
                AfxComboAddString(combo, QString::fromUtf8(entry));
            combo->setCurrentIndex(-1);
            const int id = item.id;
            // Unlike the list box's signal, activated is emitted for the user's choice and not for
            // setCurrentIndex, so loading a field into the combo box sends no SelChange.
            QObject::connect(combo, qOverload<int>(&QComboBox::activated), wnd,
                             [this, id] { OnControlNotify(id, SelChange); });
            w = combo;
            break;
        }
        case DialogItemResource::ListView: {
            auto* table = new QTreeWidget(wnd);
            table->setRootIsDecorated(false);
            table->setUniformRowHeights(true);
            table->setAllColumnsShowFocus(true);
            table->setSelectionMode(QAbstractItemView::ExtendedSelection);
            table->setFrameShape((item.style & DlgStyle::Border) ? QFrame::StyledPanel : QFrame::NoFrame);
            QStringList headings;
            for (const char* heading : item.initData)
                headings << QString::fromUtf8(heading);
            table->setHeaderLabels(headings);
            w = table;
            break;
        }
        }
        QRect r = toPixels(item.x, item.y, item.cx, item.cy);
        // Our fonts run a pixel or two wider than the one the templates were laid out with: a
        // label grows to the right rather than clip its text.
        if (item.kind == DialogItemResource::Static)
            r.setWidth(std::max(r.width(), w->sizeHint().width()));
        // A combo box's template height covers its dropped-down list too, as Windows templates
        // have it, so it is ignored here. The closed box gets its natural height, or 14 dialog
        // units if that is more.
        if (item.kind == DialogItemResource::ComboBox)
            w->setGeometry(r.x(), r.y(), r.width(), std::max(w->sizeHint().height(), 14 * base.height() / 8));
        else
            w->setGeometry(r);
        w->setProperty(kControlId, item.id);
        w->setProperty(kItemStyle, item.style);
        w->setProperty(kItemKind, int(item.kind));
        if (item.kind != DialogItemResource::Static && item.kind != DialogItemResource::GroupBox) {
            if (item.style & DlgStyle::TabStop) {
                w->setFocusPolicy(Qt::StrongFocus);
                if (previousTabStop)
                    QWidget::setTabOrder(previousTabStop, w);
                previousTabStop = w;
            } else {
                // Tab passes over such a control, but a click can still focus it, and
                // RadioGroupKeys can still reach a radio button by setFocus.
                w->setFocusPolicy(Qt::ClickFocus);
            }
        }
        // Items with a negative id stay out of the map, so GetDlgItem cannot find them. Where two
        // items share an id, the later one is found.
        if (item.id >= 0)
            m_controls[item.id] = w;
    }
    // Group boxes are frames behind the controls they surround.
    for (QWidget* box : groupBoxes)
        box->lower();
}

int CDialog::DoModal()
{
    const DialogResource* res = AfxFindDialog(m_nIDTemplate);
    if (!res)
        return -1;
    QWidget* parent = m_pParentWnd ? m_pParentWnd : static_cast<QWidget*>(AfxGetMainWnd());
    DialogWindow wnd(this, parent);
    // The state of an earlier run is reset before Build, so the same object can be run again.
    // IDCANCEL stands until EndDialog sets another result.
    m_pWnd = &wnd;
    m_bEnded = false;
    m_nResult = IDCANCEL;
    m_controls.clear();
    Build(&wnd, *res);
    wnd.setModal(true);
    CentreOnOwner(&wnd, parent);

    const bool focusFirst = OnInitDialog();
    if (focusFirst) {
        QWidget* first = nullptr;
        // The template's order decides, not the place on screen. Disabled controls and items
        // without an id are passed over. If OnInitDialog returned false, this search is skipped
        // and the focus it chose stays.
        for (const auto& item : res->items) {
            QWidget* w = item.id >= 0 ? GetDlgItem(item.id) : nullptr;
            if (w && (item.style & DlgStyle::TabStop) && w->isEnabled()) {
                first = w;
                break;
            }
        }
        if (first) {
            first->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(first))
                edit->selectAll();
        }
    }
    // OnInitDialog may already have ended the dialog; then it is neither shown nor handed to the
    // hook. The hook may end it as well, hence the second test: exec would show the window again
    // and wait for an end that has already come.
    if (!m_bEnded) {
        wnd.show();
        if (g_dialogHook)
            g_dialogHook(*this);
    }
    if (!m_bEnded) {
        m_bInLoop = true;
        wnd.exec();
        m_bInLoop = false;
    }
    // Called while m_pWnd and the control map are still valid, so an override can read the
    // controls one last time. The pointers are cleared next, before wnd and its children are
    // destroyed on return.
    OnDestroyWindow();
    m_controls.clear();
    m_pWnd = nullptr;
    wnd.hide();
    // As a modal dialog's end does on Windows, the owner gets the keyboard back. Most window
    // managers would do it too; without one (a bare X server) the focus would go nowhere.
    if (parent && parent->isVisible())
        parent->window()->activateWindow();
    return m_nResult;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool bSaveAndValidate)
{
    // A failed check stops the exchange where it stands, without undoing anything: fields saved
    // before it keep their new values. Exceptions of other types pass through to the caller.
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return false;
    }
    return true;
}

void CDialog::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Inside the modal loop, done makes exec return. Before the loop, from OnInitDialog or the test
// hook, hiding the window is enough, since DoModal sees m_bEnded and never enters the loop.
void CDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = true;
    if (m_pWnd) {
        if (m_bInLoop)
            m_pWnd->done(nResult);
        else
            m_pWnd->hide();
    }
}

void CDialog::OnControlNotify(int, Notify) {}
void CDialog::OnDestroyWindow() {}

// OK and Cancel are recognised by id here, so a template needs no special button kind for them.
// Esc and the close box do not pass this way; they reach OnCancel through DialogWindow::reject.
void CDialog::ClickButton(int nID)
{
    if (nID == IDOK)
        OnOK();
    else if (nID == IDCANCEL)
        OnCancel();
    else
        OnControlNotify(nID, ButtonClicked);
}

QWidget* CDialog::GetDlgItem(int nID) const
{
    // The map is filled just while DoModal runs, so before and after it every id gives nullptr.
    auto it = m_controls.find(nID);
    return it == m_controls.end() ? nullptr : it->second;
}

QString CDialog::GetDlgItemText(int nID) const
{
    // For an unknown id w is null, each cast below gives null, and the result is an empty string.
    QWidget* w = GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

void CDialog::SetDlgItemText(int nID, const QString& text)
{
    QWidget* w = GetDlgItem(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}

void CDialog::LimitText(int nID, int nChars)
{
    // A limit of zero or less means no particular limit: 32767 is QLineEdit's own default. Text
    // already in the edit beyond the new limit is cut off.
    if (auto* edit = GetDlgItemAs<QLineEdit>(nID))
        edit->setMaxLength(nChars > 0 ? nChars : 32767);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, QString::number(value));
        return;
    }
    const std::optional<int> parsed = Rt::ParseDdxInt(pDX->m_pDlgWnd->GetDlgItemText(nIDC));
    // WarnAndFail throws, so the line after it runs with a parsed number at hand, and value keeps
    // its old content when the text is no number.
    if (!parsed)
        WarnAndFail(pDX, AfxLoadString(AFX_IDP_PARSE_INT));
    value = *parsed;
}

void DDX_Text(CDataExchange* pDX, int nIDC, QString& value)
{
    pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = pDX->m_pDlgWnd->GetDlgItemText(nIDC);
    else
        pDX->m_pDlgWnd->SetDlgItemText(nIDC, value);
}

// The value is the position of the checked button within its group, counted from 0 in template
// order, and nIDC names a button of that group. With the second of three checked, saving gives 1;
// with none checked, -1. Loading -1 unchecks them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    pDX->PrepareCtrl(nIDC);
    auto* first = pDX->m_pDlgWnd->GetDlgItemAs<QRadioButton>(nIDC);
    if (!first || !first->group())
        return;
    const QList<QAbstractButton*> buttons = first->group()->buttons();
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->isChecked()) {
                value = int(i);
                break;
            }
        }
        return;
    }
    // Unchecking needs the group's exclusivity out of the way.
    const bool exclusive = first->group()->exclusive();
    first->group()->setExclusive(false);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == value);
    first->group()->setExclusive(exclusive);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    pDX->PrepareCtrl(nIDC);
    auto* check = pDX->m_pDlgWnd->GetDlgItemAs<QCheckBox>(nIDC);
    if (!check)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = check->isChecked() ? 1 : 0;
        return;
    }
    check->setChecked(value != 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, QString& value)
{
    pDX->PrepareCtrl(nIDC);
    auto* combo = pDX->m_pDlgWnd->GetDlgItemAs<QComboBox>(nIDC);
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        value = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    else if (AfxComboSelectString(combo, value) < 0 && combo->isEditable())
        combo->setEditText(value);
}

// Both bounds are allowed values. Call it right after the DDX call for the same control, because a
// failure sends the focus to whichever control was prepared last.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    WarnAndFail(pDX, AfxFormatString(AfxLoadString(AFX_IDP_PARSE_INT_RANGE), QString::number(minVal),
                                     QString::number(maxVal)));
}

// Works in both directions: loading limits what the last prepared edit accepts, saving checks the
// length of the value itself. Like the range check, it belongs right after its control's DDX call.
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        if (auto* edit = pDX->m_pDlgWnd->GetDlgItemAs<QLineEdit>(pDX->m_idLastControl))
            edit->setMaxLength(nChars);
        return;
    }
    if (value.size() > nChars)
        WarnAndFail(pDX, AfxFormatString(AfxLoadString(AFX_IDP_PARSE_STRING_SIZE), QString::number(nChars)));
}

int AfxComboSelectString(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i) {
        // The first match wins even if an exact one follows: "Courier" selects "Courier New" if
        // that stands higher. In a sorted box the shorter entry comes first, so the exact one is
        // found.
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return i;
        }
    }
    return -1;
}

int AfxComboAddString(QComboBox* combo, const QString& text)
{
    int at = combo->count();
    if (combo->property("afxSorted").toBool()) {
        for (int i = 0; i < combo->count(); ++i) {
            // The new entry goes before the first one that is greater, and so after its equals:
            // "b" added to "a", "B", "c" lands at index 2.
            if (QString::compare(text, combo->itemText(i), Qt::CaseInsensitive) < 0) {
                at = i;
                break;
            }
        }
    }
    // QComboBox selects the first item put into an empty box by itself; a box that had no
    // selection is set back to none.
    const int current = combo->currentIndex();
    combo->insertItem(at, text);
    if (current < 0)
        combo->setCurrentIndex(-1);
    return at;
}
