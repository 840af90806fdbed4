// The dialog machinery on the program's own templates: geometry from dialog units, centring,
// edit styles, radio groups under the arrow keys, the default button, cancelling, focus and
// selection, and what a failed exchange leaves behind.

#include "AppFixture.h"
#include "DialogProbe.h"

#include "dialogs/ByteValueDlg.h"
#include "dialogs/FontSizeDlg.h"
#include "dialogs/GotoAddressDlg.h"
#include "dialogs/SymbolDlg.h"
#include "text/CodePages.h"
#include "res/Resource.h"

#include "platform/Resources.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

#include <functional>
#include <span>

namespace {

// Waits until the dialog's window has the keyboard, so that focus changes reach its widgets.
void WaitActive(CDialog& d)
{
    QDialog* w = d.GetWindow();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000));
}

// Runs dlg modally with `fill` acting on it once it is open. A dialog that fill leaves open is
// cancelled, so that a failing check never leaves a test in a modal loop.
int RunModal(CDialog& dlg, const std::function<void(CDialog&)>& fill)
{
    AfxSetDialogHook([&](CDialog& d) {
        WaitActive(d);
        fill(d);
        if (!d.IsEnded())
            d.ClickButton(IDCANCEL);
    });
    const int result = dlg.DoModal();
    AfxSetDialogHook(nullptr);
    return result;
}

QRect DialogUnitsToPixels(const QFont& font, int x, int y, int cx, int cy)
{
    // The base units of the dialog's font: the average width of the 52 letters, rounded, and
    // the font's height; a horizontal unit is a quarter of the first, a vertical unit an eighth
    // of the second.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int bx = (letters / 26 + 1) / 2;
    const int by = fm.height();
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

class DialogMachineryTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }
};

// The templates as the program's design gives them, written out here and not read from the
// resource table, so that a slip in the table (a misspelt label, a control one unit off) shows.
using K = DialogItemResource::Kind;
struct ExpectedControl {
    K kind;
    int id;  // -1: none
    const char* text;
    int x, y, cx, cy;
};
struct ExpectedDialog {
    const char* caption;
    int cx, cy;
    std::vector<ExpectedControl> controls;
};

const ExpectedDialog kGotoDialog{"Переход на адрес", 192, 95, {
    {K::Static, -1, "Адрес:", 20, 23, 24, 8},
    {K::Edit, IDC_ADDRESS, "", 50, 20, 65, 14},
    {K::GroupBox, -1, "Система счисления", 15, 45, 100, 35},
    {K::RadioButton, IDC_DEC, "DEC", 31, 60, 31, 10},
    {K::RadioButton, IDC_HEX, "HEX", 75, 60, 31, 10},
    {K::DefPushButton, IDOK, "OK", 135, 10, 50, 14},
    {K::PushButton, IDCANCEL, "Отмена", 135, 30, 50, 14},
    {K::GroupBox, -1, "", 5, 5, 120, 85},
}};
const ExpectedDialog kByteValueDialog{"Изменение значения байта", 232, 95, {
    {K::Static, -1, "Новое значение:", 20, 23, 58, 8},
    {K::Edit, IDC_VALUE, "", 85, 20, 70, 14},
    {K::GroupBox, -1, "Система счисления", 15, 45, 140, 35},
    {K::RadioButton, IDC_BIN, "BIN", 25, 60, 28, 10},
    {K::RadioButton, IDC_OCT, "OCT", 55, 60, 31, 10},
    {K::RadioButton, IDC_DEC, "DEC", 85, 60, 31, 10},
    {K::RadioButton, IDC_HEX, "HEX", 115, 60, 31, 10},
    {K::DefPushButton, IDOK, "OK", 175, 10, 50, 14},
    {K::PushButton, IDCANCEL, "Отмена", 175, 30, 50, 14},
    {K::GroupBox, -1, "", 5, 5, 160, 85},
}};
const ExpectedDialog kFontSizeDialog{"Изменение размера шрифта", 157, 81, {
    {K::Static, -1, "Размер шрифта:", 20, 23, 57, 8},
    {K::ComboBox, IDC_FONT_SIZE, "", 85, 20, 48, 75},
    {K::DefPushButton, IDOK, "OK", 25, 60, 50, 14},
    {K::PushButton, IDCANCEL, "Отмена", 85, 60, 50, 14},
    {K::GroupBox, -1, "", 5, 0, 145, 50},
}};
const ExpectedDialog kSymbolDialog{"Выбор символа", 357, 117, {
    {K::ListBox, IDC_SYMBOL_LIST, "", 5, 5, 346, 82},
    {K::Static, -1, "Шрифт:", 10, 97, 26, 8},
    {K::ComboBox, IDC_SYMBOL_FONT, "", 45, 95, 125, 60},
    {K::DefPushButton, IDOK, "OK", 240, 95, 50, 14},
    {K::PushButton, IDCANCEL, "Отмена", 300, 95, 50, 14},
}};

struct TemplateCase {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
    const ExpectedDialog& expected;
};

const TemplateCase kTemplates[] = {
    {"goto", [] { return std::make_unique<CGotoAddressDlg>(); }, kGotoDialog},
    {"bytevalue",
     [] {
         auto d = std::make_unique<CByteValueDlg>();
         d->m_nRadix = 3;
         d->m_nValue = 0x41;
         return d;
     },
     kByteValueDialog},
    {"fontsize",
     [] {
         auto d = std::make_unique<CFontSizeDlg>();
         d->m_strSize = QStringLiteral("16");
         return d;
     },
     kFontSizeDialog},
    {"symbol",
     [] {
         static unsigned char table[256];
         BuildCharTable(table, 1);
         auto d = std::make_unique<CSymbolDlg>();
         d->m_pCharTable = table;
         d->m_chSymbol = 0x61;
         return d;
     },
     kSymbolDialog},
};

}  // namespace

// Every control stands where the design puts it, in the dialog font's units, with the design's
// text, and the texts fit in their controls. Each dialog is also saved as a picture for a look by eye.
TEST_F(DialogMachineryTest, ControlsStandWhereTheTemplatePutsThemAndTheirTextsFit)
{
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDialog> dlg = c.make();
        const ExpectedDialog& want = c.expected;
        const DialogResource* res = AfxFindDialog(dlg->GetTemplateId());
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->items.size(), want.controls.size()) << "controls in the template";
        RunModal(*dlg, [&](CDialog& d) {
            QDialog* w = d.GetWindow();
            const QFont font = w->font();
            EXPECT_EQ(w->size(), DialogUnitsToPixels(font, 0, 0, want.cx, want.cy).size());
            EXPECT_EQ(w->windowTitle(), QString::fromUtf8(want.caption));
            std::vector<QRect> boxes;
            for (const ExpectedControl& item : want.controls) {
                if (item.kind == K::GroupBox)
                    boxes.push_back(DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy));
            }
            for (QGroupBox* box : w->findChildren<QGroupBox*>()) {
                const QRect r = box->geometry();
                EXPECT_NE(std::find(boxes.begin(), boxes.end(), r), boxes.end())
                    << "group box " << box->title().toStdString();
                EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(box->title()) + 8, r.width());
            }
            // Labels and group boxes have no id: each stands at its place with its text.
            for (const ExpectedControl& item : want.controls) {
                if (item.id >= 0)
                    continue;
                const QRect expected = DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy);
                const QString text = QString::fromUtf8(item.text);
                bool found = false;
                // A label grows to the right where our font needs more room than the design's.
                for (QLabel* label : w->findChildren<QLabel*>()) {
                    QRect grown = expected;
                    grown.setWidth(std::max(expected.width(), label->sizeHint().width()));
                    found = found || (label->geometry() == grown && label->text() == text);
                }
                for (QGroupBox* box : w->findChildren<QGroupBox*>())
                    found = found || (box->geometry() == expected && box->title() == text);
                EXPECT_TRUE(found) << "no control \"" << item.text << "\" at " << item.x << "," << item.y;
            }
            for (const ExpectedControl& item : want.controls) {
                if (item.id < 0)
                    continue;
                SCOPED_TRACE(item.id);
                QWidget* control = d.GetDlgItem(item.id);
                ASSERT_NE(control, nullptr);
                const QRect expected = DialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy);
                if (item.kind == K::ComboBox) {
                    // A drop-down list's height in the template is its dropped-down height.
                    EXPECT_EQ(control->geometry().topLeft(), expected.topLeft());
                    EXPECT_EQ(control->width(), expected.width());
                } else if (item.kind == K::ListBox) {
                    EXPECT_EQ(control->geometry().topLeft(), expected.topLeft());
                } else {
                    EXPECT_EQ(control->geometry(), expected);
                }
                if (auto* button = qobject_cast<QAbstractButton*>(control)) {
                    EXPECT_EQ(button->text().toStdString(), std::string(item.text));
                }
                const QFontMetrics fm(control->font());
                if (auto* radio = qobject_cast<QRadioButton*>(control)) {
                    QStyleOptionButton option;
                    option.initFrom(radio);
                    option.text = radio->text();
                    const QRect label = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
                    EXPECT_LE(label.left() + fm.horizontalAdvance(radio->text()), radio->width()) << "text cut";
                } else if (auto* button = qobject_cast<QPushButton*>(control)) {
                    EXPECT_LE(fm.horizontalAdvance(button->text()) + 8, button->width()) << "text cut";
                }
                // Controls inside a group box's rectangle lie wholly inside it.
                for (const QRect& box : boxes) {
                    if (box.contains(control->geometry().center())) {
                        EXPECT_TRUE(box.contains(control->geometry())) << "sticks out of a group box";
                    }
                }
            }
            for (QLabel* label : w->findChildren<QLabel*>())
                EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
            w->grab().save(QDir::tempPath() + QStringLiteral("/dialogs-%1.png").arg(QLatin1String(c.name)));
        });
    }
}

TEST_F(DialogMachineryTest, TheDialogIsCentredOnItsOwner)
{
    frame()->move(40, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame()->pos() == QPoint(40, 60); }, 2000));
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDialog> dlg = c.make();
        RunModal(*dlg, [&](CDialog& d) {
            const QPoint centre = d.GetWindow()->frameGeometry().center();
            const QPoint owner = frame()->frameGeometry().center();
            EXPECT_LE((centre - owner).manhattanLength(), 1) << centre.x() << "," << centre.y();
        });
    }
}

TEST_F(DialogMachineryTest, TypedAndPastedLettersBecomeLowerCase)
{
    CByteValueDlg dlg;
    dlg.m_nRadix = 3;
    RunModal(dlg, [&](CDialog& d) {
        QLineEdit* edit = Edit(d, IDC_VALUE);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Ab"));
        EXPECT_EQ(edit->text(), QStringLiteral("ab"));
        QGuiApplication::clipboard()->setText(QStringLiteral("CD"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("abcd"));
    });
}

// The limit counts what is typed and what is pasted; the go-to edit takes 10, the byte edit 8.
TEST_F(DialogMachineryTest, EditsTakeNoMoreThanTheirLimit)
{
    CGotoAddressDlg go;
    go.m_nNumberBase = 0;
    RunModal(go, [&](CDialog& d) {
        QLineEdit* edit = Edit(d, IDC_ADDRESS);
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("123456789012"));
        EXPECT_EQ(edit->text(), QStringLiteral("1234567890"));
    });
    CByteValueDlg value;
    value.m_nRadix = 0;
    RunModal(value, [&](CDialog& d) {
        QLineEdit* edit = Edit(d, IDC_VALUE);
        edit->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("1111111111"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("11111111"));
        QTest::keyClick(edit, Qt::Key_1);
        EXPECT_EQ(edit->text(), QStringLiteral("11111111"));
    });
}

// The arrow keys move the check along the group in template order and wrap around inside it;
// neither the check nor the focus ever leaves the group.
TEST_F(DialogMachineryTest, ArrowKeysMoveTheCheckWithinTheRadioGroup)
{
    struct Step {
        Qt::Key key;
        int expected;
    };
    const Step byteSteps[] = {
        {Qt::Key_Right, IDC_OCT}, {Qt::Key_Down, IDC_DEC}, {Qt::Key_Right, IDC_HEX}, {Qt::Key_Right, IDC_BIN},
        {Qt::Key_Left, IDC_HEX},  {Qt::Key_Up, IDC_DEC},   {Qt::Key_Up, IDC_OCT},    {Qt::Key_Up, IDC_BIN},
    };
    const Step gotoSteps[] = {
        {Qt::Key_Right, IDC_HEX}, {Qt::Key_Right, IDC_DEC}, {Qt::Key_Left, IDC_HEX}, {Qt::Key_Down, IDC_DEC},
    };
    auto walk = [](CDialog& d, const std::vector<int>& group, int start, std::span<const Step> steps) {
        ClickRadio(d, start);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.expected);
            QTest::keyClick(QApplication::focusWidget(), s.key);
            for (int id : group) {
                auto* radio = d.GetDlgItemAs<QRadioButton>(id);
                EXPECT_EQ(radio->isChecked(), id == s.expected) << id;
            }
            EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(s.expected));
        }
    };
    CByteValueDlg value;
    value.m_nRadix = 2;
    RunModal(value, [&](CDialog& d) { walk(d, {IDC_BIN, IDC_OCT, IDC_DEC, IDC_HEX}, IDC_BIN, byteSteps); });
    CGotoAddressDlg go;
    go.m_nNumberBase = 0;
    RunModal(go, [&](CDialog& d) { walk(d, {IDC_DEC, IDC_HEX}, IDC_DEC, gotoSteps); });
}

TEST_F(DialogMachineryTest, EnterPressesTheDefaultButtonEscapeAndTheCloseBoxCancel)
{
    CByteValueDlg dlg;
    dlg.m_nRadix = 2;
    dlg.m_nValue = 7;
    EXPECT_EQ(RunModal(dlg, [](CDialog& d) { QTest::keyClick(Edit(d, IDC_VALUE), Qt::Key_Return); }), IDOK);
    EXPECT_EQ(RunModal(dlg, [](CDialog& d) { QTest::keyClick(Edit(d, IDC_VALUE), Qt::Key_Escape); }), IDCANCEL);
    EXPECT_EQ(RunModal(dlg, [](CDialog& d) { d.GetWindow()->close(); }), IDCANCEL);
    // A push button with the focus is the one Enter presses.
    EXPECT_EQ(RunModal(dlg,
                       [](CDialog& d) {
                           d.GetDlgItem(IDCANCEL)->setFocus(Qt::TabFocusReason);
                           QTest::keyClick(d.GetDlgItem(IDCANCEL), Qt::Key_Return);
                       }),
              IDCANCEL);
    EXPECT_TRUE(boxes.empty());
}

// When the dialog ends its owner has the keyboard again, so the program's keys work at once.
TEST_F(DialogMachineryTest, TheOwnerIsActiveAgainWhenTheDialogEnds)
{
    CGotoAddressDlg dlg;
    dlg.m_nNumberBase = 0;
    RunModal(dlg, [](CDialog& d) { EXPECT_EQ(QApplication::activeWindow(), d.GetWindow()); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame(); }, 2000));
}

// On opening the first tab stop has the focus, an edit with all its text selected, so typing
// replaces the value; Tab goes round the tab stops only and selects an edit's text again.
TEST_F(DialogMachineryTest, AnEditGettingTheFocusHasItsWholeTextSelected)
{
    CGotoAddressDlg dlg;
    dlg.m_nNumberBase = 1;
    dlg.m_nAddress = 0x1abc;
    RunModal(dlg, [&](CDialog& d) {
        QLineEdit* edit = Edit(d, IDC_ADDRESS);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("1abc"));
        edit->deselect();
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(IDOK));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(IDCANCEL));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("1abc"));
        QTest::keyClicks(edit, QStringLiteral("ff"));
        EXPECT_EQ(edit->text(), QStringLiteral("ff"));
    });
}

// A refused OK shows its box and leaves the dialog open with the text as typed and the focus
// on the edit; the next OK runs the whole exchange again.
TEST_F(DialogMachineryTest, AFailedExchangeKeepsTheDialogOpenWithTheTextAsTyped)
{
    CByteValueDlg dlg;
    dlg.m_nRadix = 3;
    dlg.m_nValue = 0x41;
    const int result = RunModal(dlg, [&](CDialog& d) {
        QLineEdit* edit = Edit(d, IDC_VALUE);
        QTest::keyClicks(edit, QStringLiteral("zz"));
        ClickRadio(d, IDC_HEX);
        QTest::keyClick(d.GetDlgItem(IDC_HEX), Qt::Key_Return);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_TRUE(d.GetWindow()->isVisible());
        EXPECT_EQ(edit->text(), QStringLiteral("zz"));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), QStringLiteral("zz"));
        QTest::keyClicks(edit, QStringLiteral("7f"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_nValue, 0x7f);
    EXPECT_EQ(boxes.size(), 1u);
}

// The chart shows whatever characters it is given for the bytes (KOI8-R has no code-page-1251
// table), and for an encoding without a table of 256 it is grey, says why, and takes no choice.
TEST_F(DialogMachineryTest, TheChartShowsTheCharactersItIsGivenOrNone)
{
    std::array<char32_t, 256> koi8r{};
    for (int b = 0; b < 256; ++b)
        koi8r[size_t(b)] = Koi8rTable().shown[size_t(b)];
    CSymbolDlg dlg;
    dlg.m_pCharacters = &koi8r;
    RunModal(dlg, [&](CDialog& d) {
        auto* list = d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
        EXPECT_TRUE(list->isEnabled());
        EXPECT_EQ(list->item(CSymbolDlg::ItemOfByte(0xF1))->text(), QStringLiteral("Я"));
        EXPECT_EQ(list->item(CSymbolDlg::ItemOfByte(0xA0))->text(), QStringLiteral("═"));
        EXPECT_EQ(list->item(CSymbolDlg::ItemOfByte(0x41))->text(), QStringLiteral("A"));
    });
    CSymbolDlg grey;
    grey.m_strNoTable = QStringLiteral("нет таблицы");
    RunModal(grey, [&](CDialog& d) {
        auto* list = d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->toolTip(), QStringLiteral("нет таблицы"));
        EXPECT_FALSE(d.GetDlgItemAs<QAbstractButton>(IDOK)->isEnabled());
    });
}

// A single-selection list always has its one selected item: Ctrl+click does not empty it.
TEST_F(DialogMachineryTest, TheUserCannotEmptyASingleSelectionList)
{
    unsigned char table[256];
    BuildCharTable(table, 1);
    CSymbolDlg dlg;
    dlg.m_pCharTable = table;
    dlg.m_chSymbol = 0x41;
    RunModal(dlg, [&](CDialog& d) {
        auto* list = d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
        QListWidgetItem* item = list->item(CSymbolDlg::ItemOfByte(0x41));
        ASSERT_TRUE(item->isSelected());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(item).center());
        EXPECT_TRUE(item->isSelected());
        EXPECT_EQ(list->selectedItems().size(), 1);
    });
}
