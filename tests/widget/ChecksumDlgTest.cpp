// The checksum dialog on the real program: its first choice and the remembered one, the range
// it offers, the copy of its results by keys and by the context menu, and its refusals of bad
// CRC parameters. Driven by mouse clicks and keys on its controls.

#include "AppFixture.h"
#include "DialogProbe.h"

#include "checksum/ChecksumCatalog.h"
#include "dialogs/ChecksumDlg.h"
#include "res/Resource.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Runs the checksum dialog modally in the started program and acts on it from a callback while it
// is open. A test sets the dialog's public members, passes it to Run with the actions to perform,
// and afterwards reads the outcome, the chosen algorithms and the requested range from the same
// object. The helpers find the boxes by their place in the catalogue. The dialog keeps its last
// choice between runs, so a test that relies on the first choice has to look before anything is
// accepted.
class ChecksumDlgTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(Start());
    }

    // Runs a fresh dialog over a file of 1000 bytes, with fill acting on it; the dialog's
    // outcome.
    int Run(CChecksumDlg& dlg, const std::function<void(CChecksumDlg&)>& fill)
    {
        // Zero counts as not set, so a test may give a length of its own but cannot try an empty
        // file through here.
        if (dlg.m_nFileLength == 0)
            dlg.m_nFileLength = 1000;
        // Neither IDOK nor IDCANCEL, so a DoModal that never returned cannot pass for an outcome.
        int result = -1;
        WithDialog([&] { result = dlg.DoModal(); }, [&](CDialog&) { fill(dlg); });
        return result;
    }

    // The control's number is the base number plus the algorithm's index in the catalogue: the
    // third entry has base + 2. The id must be in the catalogue, or the number lands one past the
    // last box.
    static QCheckBox* Box(CDialog& d, ChecksumId id)
    {
        const auto catalog = ChecksumCatalog();
        const auto at = std::find_if(catalog.begin(), catalog.end(), [id](const ChecksumInfo& i) { return i.id == id; });
        return d.GetDlgItemAs<QCheckBox>(IDC_CHECKSUM_ALGORITHM + int(at - catalog.begin()));
    }
    static void Click(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        // Near the left edge, on the box's mark: the middle of a wide check box can lie beyond its
        // text, where a click does not toggle it.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    }
    // The result is in the catalogue's order, not the order of the clicks, so the lists it is
    // compared with must be in that order too.
    static std::vector<ChecksumId> Checked(CDialog& d)
    {
        std::vector<ChecksumId> on;
        for (const ChecksumInfo& info : ChecksumCatalog()) {
            if (Box(d, info.id)->isChecked())
                on.push_back(info.id);
        }
        return on;
    }
    // Enter where the focus is: the default button's key.
    static void Enter(CDialog& d) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d.GetWindow(), Qt::Key_Return); }
    static QTreeWidget* Table(CDialog& d) { return d.GetDlgItemAs<QTreeWidget>(IDC_CHECKSUM_RESULTS); }
    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(ChecksumDlgTest, ChecksTheFourFirstAndRemembersTheLastChoiceAcrossRuns)
{
    const std::vector<ChecksumId> first = {ChecksumId::Crc32, ChecksumId::Md5, ChecksumId::Sha1, ChecksumId::Sha256};
    // The first choice with MD5 clicked off and XXH64 clicked on.
    const std::vector<ChecksumId> then = {ChecksumId::Crc32, ChecksumId::Sha1, ChecksumId::Sha256, ChecksumId::Xxh64};
    {
        CChecksumDlg dlg(frame());
        EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                      // Every box carries the name its results show.
                      for (const ChecksumInfo& info : ChecksumCatalog())
                          EXPECT_EQ(Box(d, info.id)->text(), QString::fromUtf8(info.name));
                      EXPECT_EQ(Checked(d), first);
                      Click(Box(d, ChecksumId::Md5));
                      Click(Box(d, ChecksumId::Xxh64));
                      Enter(d);
                  }),
                  IDOK);
        EXPECT_EQ(dlg.m_chosen, then);
    }
    {
        // Closed without computing, the choice of before stays.
        CChecksumDlg dlg(frame());
        EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                      EXPECT_EQ(Checked(d), then);
                      // Checked and then abandoned with Esc: if the dialog stored it anyway, the
                      // check after the restart below would find one algorithm too many.
                      Click(Box(d, ChecksumId::Blake2b512));
                      QTest::keyClick(d.GetWindow(), Qt::Key_Escape);
                  }),
                  IDCANCEL);
    }
    // The program is ended and started anew, so the choice must have been kept somewhere that
    // outlasts the run, not just in memory the dialogs share.
    Stop();
    ASSERT_TRUE(Start());
    CChecksumDlg dlg(frame());
    Run(dlg, [&](CChecksumDlg& d) { EXPECT_EQ(Checked(d), then); });
}

TEST_F(ChecksumDlgTest, OffersTheSelectionWhileThereIsOneAndTheWholeFileElse)
{
    {
        CChecksumDlg dlg(frame());
        dlg.m_bHasSelection = true;
        dlg.m_nSelectionStart = 0x10;
        dlg.m_nSelectionLength = 0x20;
        EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                      auto* selection = d.GetDlgItemAs<QRadioButton>(IDC_CHECKSUM_SELECTION);
                      EXPECT_TRUE(selection->isChecked());
                      // The end shown is the last byte, not the one after it: 0x10 + 0x20 - 1 =
                      // 0x2F. Offsets are hexadecimal, the count is decimal.
                      EXPECT_EQ(selection->text(), QStringLiteral("Выделение: 00000010–0000002F (32 байт)"));
                      EXPECT_EQ(d.GetDlgItemText(IDC_CHECKSUM_WHOLE_FILE), QStringLiteral("Весь файл (1000 байт)"));
                      Enter(d);
                  }),
                  IDOK);
        EXPECT_EQ(dlg.Request().start, 0x10);
        EXPECT_EQ(dlg.Request().length, 0x20);
    }
    {
        // A selection is offered but the whole file is picked: the request must then ignore the
        // start of 5 and the length of 1.
        CChecksumDlg dlg(frame());
        dlg.m_bHasSelection = true;
        dlg.m_nSelectionStart = 5;
        dlg.m_nSelectionLength = 1;
        EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                      ClickRadio(d, IDC_CHECKSUM_WHOLE_FILE);
                      Enter(d);
                  }),
                  IDOK);
        EXPECT_EQ(dlg.Request().start, 0);
        EXPECT_EQ(dlg.Request().length, 1000);
    }
    // No selection is set here, so its button is grey and the whole file is the choice left.
    CChecksumDlg dlg(frame());
    EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                  EXPECT_FALSE(d.GetDlgItem(IDC_CHECKSUM_SELECTION)->isEnabled());
                  EXPECT_TRUE(d.GetDlgItemAs<QRadioButton>(IDC_CHECKSUM_WHOLE_FILE)->isChecked());
                  Enter(d);
              }),
              IDOK);
    // The length Run filled in, as the test set none.
    EXPECT_EQ(dlg.Request().length, 1000);
}

TEST_F(ChecksumDlgTest, CopiesTheSelectedRowsOrAllAndAValueByItsMenu)
{
    CChecksumDlg dlg(frame());
    // The rows are put in ready made before the dialog opens; nothing is computed, and only the
    // table and the copying are tried.
    dlg.m_results = {{ChecksumId::Crc32, "CRC-32", "cbf43926"},
                     {ChecksumId::Md5, "MD5", "25f9e794323b453885f5181f1b624d0b"},
                     {ChecksumId::Sha1, "SHA-1", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"}};
    Run(dlg, [&](CChecksumDlg& d) {
        QTreeWidget* table = Table(d);
        ASSERT_EQ(table->topLevelItemCount(), 3);
        EXPECT_EQ(table->topLevelItem(1)->text(0), QStringLiteral("MD5"));
        EXPECT_EQ(table->topLevelItem(1)->text(1), QStringLiteral("25f9e794323b453885f5181f1b624d0b"));

        // Nothing selected, the focus on a box: every row.
        Box(d, ChecksumId::Sha1)->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(Box(d, ChecksumId::Sha1), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), QStringLiteral("CRC-32: cbf43926\nMD5: 25f9e794323b453885f5181f1b624d0b\n"
                                              "SHA-1: f7c3bc1d808e04732adf679965ccc34ca7ae3441"));

        // Two rows picked by the mouse: those.
        QWidget* port = table->viewport();
        QTest::mouseClick(port, Qt::LeftButton, {}, table->visualItemRect(table->topLevelItem(0)).center());
        // Ctrl adds the third row to the first and leaves the middle one out, so the copy must
        // skip a row.
        QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, table->visualItemRect(table->topLevelItem(2)).center());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), QStringLiteral("CRC-32: cbf43926\nSHA-1: f7c3bc1d808e04732adf679965ccc34ca7ae3441"));

        // In an edit: the rows, unless the edit has text selected.
        Click(Box(d, ChecksumId::CrcCustom));
        // The click on the custom CRC's box just above has to come first: this edit is disabled
        // until then and could not take the focus.
        QLineEdit* poly = Edit(d, IDC_CHECKSUM_POLY);
        poly->setFocus();
        // Drops any selection the edit may have, so that Ctrl+C finds no text of its own to copy.
        QTest::keyClick(poly, Qt::Key_End);
        // The text expected next is the same as that of the copy before. Without the clearing, a
        // Ctrl+C that did nothing here would pass.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(poly, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), QStringLiteral("CRC-32: cbf43926\nSHA-1: f7c3bc1d808e04732adf679965ccc34ca7ae3441"));
        QTest::keyClick(poly, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(poly, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard(), poly->text());

        // The context menu of a row: its value alone.
        const QPoint at = table->visualItemRect(table->topLevelItem(1)).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
        // The test counts on this returning while the menu is still open; a menu that blocked here
        // would never get the keys sent below.
        QApplication::sendEvent(port, &menuEvent);
        ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 2000));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Has to stop the test if it fails, since the next line takes the first action.
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Копировать значение"));
        QGuiApplication::clipboard()->clear();
        // Down moves to the only item and Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_EQ(Clipboard(), QStringLiteral("25f9e794323b453885f5181f1b624d0b"));
    });
}

TEST_F(ChecksumDlgTest, RefusesBadParametersAndAnEmptyChoiceAndStaysOpen)
{
    CChecksumDlg dlg(frame());
    EXPECT_EQ(Run(dlg, [&](CChecksumDlg& d) {
                  // Greyed until the CRC is wanted.
                  EXPECT_FALSE(Edit(d, IDC_CHECKSUM_POLY)->isEnabled());
                  Click(Box(d, ChecksumId::CrcCustom));
                  EXPECT_TRUE(Edit(d, IDC_CHECKSUM_POLY)->isEnabled());
                  EXPECT_EQ(Edit(d, IDC_CHECKSUM_WIDTH)->text(), QStringLiteral("32"));
                  EXPECT_EQ(Edit(d, IDC_CHECKSUM_POLY)->text(), QStringLiteral("0x04c11db7"));
                  // Each case spoils one field and names the message due: 65 is above the width's
                  // limit of 64, g is no hexadecimal digit, an empty field is no number, and
                  // 0x1ffffffff needs 33 bits where the width is 32.
                  const struct {
                      int field;
                      const char* text;
                      QString message;
                  } refusals[] = {
                      {IDC_CHECKSUM_WIDTH, "65", QStringLiteral("Please enter an integer between 1 and 64.")},
                      {IDC_CHECKSUM_POLY, "0x1g", QStringLiteral("Поле «Полином»: введите шестнадцатеричное число, например 0x1021")},
                      {IDC_CHECKSUM_INIT, "", QStringLiteral("Поле «Начальное»: введите шестнадцатеричное число, например 0x1021")},
                      {IDC_CHECKSUM_XOROUT, "0x1ffffffff", QStringLiteral("Поле «XOR»: значение 0x1ffffffff не помещается в 32 бит")},
                  };
                  for (const auto& r : refusals) {
                      SCOPED_TRACE(r.text);
                      // Put back after the case, so that the next one has a single bad field and
                      // its message can only be about that.
                      const QString before = Edit(d, r.field)->text();
                      boxes.clear();
                      Type(d, r.field, QString::fromLatin1(r.text));
                      Enter(d);
                      ASSERT_EQ(boxes.size(), 1u);
                      EXPECT_EQ(boxes[0].text, r.message);
                      EXPECT_FALSE(d.IsEnded());
                      // The refusal leads back to the field at fault, ready to be corrected.
                      EXPECT_EQ(QApplication::focusWidget(), Edit(d, r.field));
                      Type(d, r.field, before);
                  }
                  // Nothing chosen.
                  boxes.clear();
                  // Checked returns a list of its own, made before the first click, so unchecking
                  // boxes does not disturb the loop. It includes the custom CRC, which is why its
                  // box is clicked again below.
                  for (const ChecksumId id : Checked(d))
                      Click(Box(d, id));
                  Enter(d);
                  ASSERT_EQ(boxes.size(), 1u);
                  EXPECT_EQ(boxes[0].text, QStringLiteral("Отметьте хотя бы один алгоритм"));
                  EXPECT_FALSE(d.IsEnded());
                  // CRC-5/USB, typed.
                  Click(Box(d, ChecksumId::CrcCustom));
                  // The values are typed with and without 0x and in both letter cases, and all
                  // must be read as hexadecimal. 0x1F is 31, the largest value that fits in 5
                  // bits.
                  Type(d, IDC_CHECKSUM_WIDTH, QStringLiteral("5"));
                  Type(d, IDC_CHECKSUM_POLY, QStringLiteral("05"));
                  Type(d, IDC_CHECKSUM_INIT, QStringLiteral("0x1F"));
                  Type(d, IDC_CHECKSUM_XOROUT, QStringLiteral("1f"));
                  boxes.clear();
                  Enter(d);
                  EXPECT_TRUE(boxes.empty());
              }),
              IDOK);
    EXPECT_EQ(dlg.m_chosen, std::vector<ChecksumId>{ChecksumId::CrcCustom});
    // The two true members are the dialog's own starting values, as nothing above touches them.
    EXPECT_EQ(dlg.m_custom, (CrcParameters{5, 0x05, 0x1F, true, true, 0x1F}));
    // The parameters are remembered with the choice.
    CChecksumDlg again(frame());
    // This dialog is never run: the remembered parameters must be there as soon as it is
    // constructed.
    EXPECT_EQ(again.m_custom, dlg.m_custom);
}

}  // namespace
