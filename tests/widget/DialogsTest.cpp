// The four dialogs run by the view's commands on the real program: go to address, change a
// byte by value or from the character chart, and the font size. The dialogs are filled as the
// user would (keys into the edit, clicks on buttons and cells) and the file is read back from
// disk.

#include "AppFixture.h"
#include "DialogProbe.h"

#include "dialogs/ByteValueDlg.h"
#include "dialogs/FontSizeDlg.h"
#include "res/Resource.h"

#include "platform/Font.h"

#include <QComboBox>
#include <QLayout>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStyleOptionButton>

#include <functional>
#include <span>
#include <vector>
#include <optional>

namespace {

const QString kOwnMessage = QStringLiteral("Введите целое число");
const QString kIntegerMessage = QStringLiteral("Please enter an integer.");
const QString kByteRange = QStringLiteral("Please enter an integer between 0 and 255.");
const QString kAddressRange = QStringLiteral("Please enter an integer between 0 and 2147483647.");
const QString kSizeMessage = QStringLiteral("Введённый адрес превышает размер файла");

// A text the dialog must refuse, in the radix of one button, with the message it must show.
struct Refusal {
    int radio;
    const char* text;
    const QString& message;
};

// Each refused text shows its one warning box and leaves the dialog open with the text as typed
// and the focus on the edit.
void ExpectRefusals(CDialog& d, int editId, std::span<const Refusal> cases, const std::vector<MessageBoxRecord>& boxes,
                    const std::function<void()>& clearBoxes)
{
    for (const Refusal& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radio " << c.radio << " \"" << c.text << '"');
        clearBoxes();
        ClickRadio(d, c.radio);
        Type(d, editId, QString::fromLatin1(c.text));
        d.ClickButton(IDOK);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
        EXPECT_FALSE(d.IsEnded());
        EXPECT_EQ(Edit(d, editId)->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(QApplication::focusWidget(), Edit(d, editId));
    }
}

bool IsChecked(CDialog& d, int id)
{
    return d.GetDlgItemAs<QRadioButton>(id)->isChecked();
}

QListWidget* Chart(CDialog& d)
{
    return d.GetDlgItemAs<QListWidget>(IDC_SYMBOL_LIST);
}

// A double click as the mouse makes it: a click, then the second press as a double click.
void DoubleClick(QWidget* w, QPoint p)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
}

QPoint CellCentre(QListWidget* list, int item)
{
    return list->visualItemRect(list->item(item)).center();
}

QString Cp1251(unsigned char code)
{
    const char c = char(code);
    return QStringDecoder("windows-1251").decode(QByteArrayView(&c, 1));
}

class DialogsTest : public AppFixture
{
protected:
    int Command(UINT nID, const std::function<void(CDialog&)>& fill)
    {
        return WithDialog([&] { frame()->ExecuteCommand(nID); }, fill);
    }

    // Types an address in the go-to dialog, in DEC or HEX, and presses OK.
    void GoTo(int radio, const QString& text)
    {
        const int opened = Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
            ClickRadio(d, radio);
            Type(d, IDC_ADDRESS, text);
            d.ClickButton(IDOK);
            EXPECT_TRUE(d.IsEnded()) << text.toStdString();
        });
        EXPECT_EQ(opened, 1);
    }

    // The client area of the view at w x h, by resizing the frame around it.
    void SetClientSize(int w, int h)
    {
        const QRect c = view()->GetClientRect();
        frame()->resize(frame()->width() + w - c.width(), frame()->height() + h - c.height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return view()->GetClientRect().size() == QSize(w, h); }, 2000));
    }

    FileOffset CaretOffset() const { return view()->Page().Top() + view()->Page().Caret(); }
    QByteArray PageLine(int row) const
    {
        const int L = view()->Page().LineLength();
        return QByteArray(view()->Page().Text() + row * L, L - 1);
    }
    char CharColumn(int index) const
    {
        const int B = view()->Page().BytesPerLine();
        return PageLine(index / B).at(view()->Page().LineLength() - B - 1 + index % B);
    }
    // The point of byte `index` of the page in a pane, for the mouse.
    QPoint BytePoint(int index, int pane) const
    {
        const int B = view()->Page().BytesPerLine();
        const int column =
            pane == 0 ? 10 + (index % B) * (view()->Page().Digits() + 1) : view()->Page().LineLength() - B - 1 + index % B;
        return QPoint(column * view()->Page().CharWidth() + 1, (index / B) * view()->Page().LineHeight() + 1);
    }
    void MoveCaretTo(int index)
    {
        const int B = view()->Page().BytesPerLine();
        for (int i = 0; i < index / B; ++i)
            Key(Qt::Key_Down);
        for (int i = 0; i < index % B; ++i)
            Key(Qt::Key_Right);
        ASSERT_EQ(view()->Page().Caret(), index);
    }
};

// ---- Go to address --------------------------------------------------------------------------

// With 16 bytes a line and a page of 256: where the page starts, where the caret stands, and
// whether the offset was reported as beyond the file.
TEST_F(DialogsTest, GoToMovesThePageAndTheCaretByTheEndOfFileRules)
{
    struct Case {
        int N, A, T, C;
        bool message;
    };
    const Case cases[] = {
        {1000, 100, 100, 0, false},   {1000, 744, 744, 0, false},  {1000, 900, 744, 156, false},
        {1000, 1000, 744, 255, true}, {1000, 5000, 744, 255, true}, {100, 10, 0, 10, false},
        {100, 100, 0, 99, true},      {256, 255, 0, 255, false},   {256, 256, 0, 255, true},
    };
    int running = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "N " << c.N << ", A " << c.A);
        if (running != c.N) {
            Stop();
            ASSERT_TRUE(Start({MakeFile(QStringLiteral("goto%1.bin").arg(c.N), Counting(c.N))}));
            SetClientSize(624, 260);
            ASSERT_EQ(view()->Page().BytesPerLine(), 16);
            ASSERT_EQ(view()->Page().PageBytes(), 256);
            running = c.N;
        }
        boxes.clear();
        GoTo(IDC_DEC, QString::number(c.A));
        EXPECT_EQ(view()->Page().Top(), c.T);
        EXPECT_EQ(view()->Page().Caret(), c.C);
        EXPECT_EQ(pane(6), QStringLiteral("%1").arg(c.T + c.C, 10, 10, QLatin1Char('0')));
        EXPECT_EQ(PageLine(0).left(9), QStringLiteral("%1:").arg(c.T, 8, 16, QLatin1Char('0')).toUpper().toLatin1());
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
            EXPECT_EQ(boxes[0].text, kSizeMessage);
            EXPECT_EQ(boxes[0].icon, MsgIcon::None);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(DialogsTest, GoToShowsLinesFromTheOffsetAndLeavesThePaneAsItWas)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("a.bin"), Counting(1000))}));
    ASSERT_EQ(view()->Page().BytesPerLine(), 16);
    Key(Qt::Key_Tab);
    ASSERT_EQ(view()->Page().Pane(), 1);
    GoTo(IDC_DEC, QStringLiteral("100"));
    EXPECT_EQ(PageLine(0).left(9), QByteArray("00000064:"));
    EXPECT_EQ(PageLine(1).left(9), QByteArray("00000074:"));
    EXPECT_EQ(view()->Page().Pane(), 1);
    EXPECT_EQ(view()->GetCaretRect().topLeft(), BytePoint(0, 1) - QPoint(1, 1));
    EXPECT_EQ(view()->GetScrollPos(), ScrollPosition(100, 1000));
}

// The first use shows DEC and 0; HEX text is typed in lower case; radix and address come back
// on the next opening, also after another file has been opened.
TEST_F(DialogsTest, GoToRemembersRadixAndAddressAcrossUsesAndFiles)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("a.bin"), Counting(1000))}));
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_DEC));
        EXPECT_FALSE(IsChecked(d, IDC_HEX));
        EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("0"));
        ClickRadio(d, IDC_HEX);
        Type(d, IDC_ADDRESS, QStringLiteral("FF"));
        EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("ff"));
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(CaretOffset(), 255);
    EXPECT_EQ(view()->Page().Top(), 255);

    ASSERT_NE(app->OpenDocumentFile(MakeFile(QStringLiteral("b.bin"), Counting(500))), nullptr);
    ASSERT_EQ(view()->Page().FileLength(), 500);
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_HEX));
        EXPECT_FALSE(IsChecked(d, IDC_DEC));
        EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("ff"));
    });
}

TEST_F(DialogsTest, GoToReadsHexAsTheRuntimeScanDoes)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("a.bin"), Counting(1000))}));
    const std::pair<const char*, int> cases[] = {{"0x1a", 26}, {"1a zz", 26}, {"  2F", 47}};
    for (const auto& [text, offset] : cases) {
        SCOPED_TRACE(text);
        GoTo(IDC_HEX, QString::fromLatin1(text));
        EXPECT_EQ(CaretOffset(), offset);
    }
    EXPECT_TRUE(boxes.empty());
    // Ten nines are the largest offset there is, beyond any file.
    GoTo(IDC_DEC, QStringLiteral("9999999999"));
    EXPECT_EQ(CaretOffset(), 999);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSizeMessage);
}

// Refused texts: the message with its caption and icon, the dialog stays open with the text as
// typed, and the view does not move.
TEST_F(DialogsTest, GoToRefusesBadTextsAndStaysOpen)
{
    const Refusal cases[] = {
        {IDC_HEX, "zz", kOwnMessage},          {IDC_HEX, "", kOwnMessage},
        {IDC_HEX, "   ", kOwnMessage},         {IDC_HEX, "0x", kOwnMessage},
        {IDC_HEX, "80000000", kAddressRange},  {IDC_HEX, "ffffffff", kAddressRange},
        {IDC_DEC, "12abc", kIntegerMessage},   {IDC_DEC, "", kIntegerMessage},
        {IDC_DEC, "-5", kAddressRange},        {IDC_DEC, "ff", kIntegerMessage},
    };
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("a.bin"), Counting(1000))}));
    MoveCaretTo(3);
    const int builds = ViewProbes::PageBuilds();
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
        ExpectRefusals(d, IDC_ADDRESS, cases, boxes, [this] { boxes.clear(); });
    });
    EXPECT_EQ(CaretOffset(), 3);
    EXPECT_EQ(ViewProbes::PageBuilds(), builds);
}

// The exchange stores the radix before it reads the text, and a number that fails only the
// range check; Cancel keeps both for the next opening.
TEST_F(DialogsTest, GoToKeepsWhatAFailedOkStoredAfterCancel)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("a.bin"), Counting(1000))}));
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
        ClickRadio(d, IDC_HEX);
        Type(d, IDC_ADDRESS, QStringLiteral("zz"));
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
    });
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_HEX));
        EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("0"));
        Type(d, IDC_ADDRESS, QStringLiteral("80000000"));
        d.ClickButton(IDOK);
        EXPECT_FALSE(d.IsEnded());
    });
    Command(ID_GOTO_ADDRESS, [&](CDialog& d) { EXPECT_EQ(Edit(d, IDC_ADDRESS)->text(), QStringLiteral("80000000")); });
    EXPECT_EQ(CaretOffset(), 0);
}

// Without a byte to stand on, F5, Enter, the menu commands and a double click open nothing.
TEST_F(DialogsTest, GoToAndChangeValueNeedANonEmptyFile)
{
    for (const bool withEmptyFile : {false, true}) {
        SCOPED_TRACE(withEmptyFile ? "empty file" : "no file");
        Stop();
        if (withEmptyFile)
            ASSERT_TRUE(Start({MakeFile(QStringLiteral("empty.bin"), QByteArray())}));
        else
            ASSERT_TRUE(Start());
        const int opened = WithDialog(
            [&] {
                for (UINT id : {ID_GOTO_ADDRESS, ID_CHANGE_VALUE}) {
                    CCmdUI ui(id);
                    frame()->UpdateCommand(&ui);
                    EXPECT_FALSE(ui.m_bEnabled) << id;
                    EXPECT_FALSE(frame()->ExecuteCommand(id)) << id;
                }
                Key(Qt::Key_F5);
                Key(Qt::Key_Return);
                DoubleClick(view()->viewport(), QPoint(90, 5));
            },
            [](CDialog&) {});
        EXPECT_EQ(opened, 0);
    }
}

// ---- Byte value -----------------------------------------------------------------------------

// Open in HEX on 0x41 with "41"; switch to DEC and OK: 41 decimal goes to the file. The view
// keeps its radix and shows the new byte in both panes and the status bar.
TEST_F(DialogsTest, ChangeValueWritesTheTextReadInTheRadixCheckedAtOk)
{
    // Longer than a page, and the page moved on by three bytes: the byte is written at the
    // caret's offset in the file, not at its index on the page.
    QByteArray bytes(1000, 'x');
    bytes.replace(3, 4, "xAyz");
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), bytes);
    ASSERT_TRUE(Start({path}));
    ASSERT_LT(view()->Page().PageBytes(), 1000);
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Right, Qt::ControlModifier);
    ASSERT_EQ(view()->Page().Top(), 3);
    MoveCaretTo(1);
    ASSERT_TRUE(ShowsWhatItWouldPaint());
    const int opened = WithDialog([&] { Key(Qt::Key_Return); },
                                  [&](CDialog& d) {
                                      EXPECT_TRUE(IsChecked(d, IDC_HEX));
                                      EXPECT_EQ(Edit(d, IDC_VALUE)->text(), QStringLiteral("41"));
                                      EXPECT_EQ(Edit(d, IDC_VALUE)->selectedText(), QStringLiteral("41"));
                                      ClickRadio(d, IDC_DEC);
                                      EXPECT_EQ(Edit(d, IDC_VALUE)->text(), QStringLiteral("41"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    bytes[4] = '\x29';
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(view()->Page().Radix(), 3);
    EXPECT_EQ(view()->Page().Caret(), 1);
    EXPECT_EQ(PageLine(0).mid(10, 12), QByteArray("78 29 79 7A "));
    EXPECT_EQ(CharColumn(1), ')');
    EXPECT_EQ(pane(1), QStringLiteral("00101001"));
    EXPECT_EQ(pane(4), QStringLiteral("29"));
    EXPECT_TRUE(ShowsWhatItWouldPaint()) << "the written byte reached the window";
}

TEST_F(DialogsTest, CancelWritesNothing)
{
    const QByteArray bytes = Counting(300);
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), bytes);
    ASSERT_TRUE(Start({path}));
    MoveCaretTo(5);
    const int builds = ViewProbes::PageBuilds();
    const QString status = pane(1);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        ClickRadio(d, IDC_BIN);
        Type(d, IDC_VALUE, QStringLiteral("11111111"));
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ViewProbes::PageBuilds(), builds);
    EXPECT_EQ(pane(1), status);
}

// The text opens without leading zeros, in the view's radix, with that radix's button on.
TEST_F(DialogsTest, ChangeValueOpensOnTheByteWithoutLeadingZeros)
{
    struct Case {
        UINT radixCommand;
        int radioOn;
        int index;  // in the file 05 07 0A 00 41
        const char* text;
    };
    const Case cases[] = {
        {ID_VIEW_BIN, IDC_BIN, 0, "101"}, {ID_VIEW_DEC, IDC_DEC, 1, "7"},  {ID_VIEW_HEX, IDC_HEX, 2, "a"},
        {ID_VIEW_BIN, IDC_BIN, 2, "1010"}, {ID_VIEW_OCT, IDC_OCT, 2, "12"}, {ID_VIEW_DEC, IDC_DEC, 2, "10"},
        {ID_VIEW_OCT, IDC_OCT, 3, "0"},   {ID_VIEW_BIN, IDC_BIN, 3, "0"},  {ID_VIEW_HEX, IDC_HEX, 4, "41"},
    };
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("v.bin"), QByteArray::fromHex("05070a0041"))}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        frame()->ExecuteCommand(c.radixCommand);
        while (view()->Page().Caret() > c.index)
            Key(Qt::Key_Left);
        while (view()->Page().Caret() < c.index)
            Key(Qt::Key_Right);
        const int opened = Command(ID_CHANGE_VALUE, [&](CDialog& d) {
            for (int id : {IDC_BIN, IDC_OCT, IDC_DEC, IDC_HEX})
                EXPECT_EQ(IsChecked(d, id), id == c.radioOn) << id;
            EXPECT_EQ(Edit(d, IDC_VALUE)->text(), QString::fromLatin1(c.text));
        });
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(DialogsTest, ChangeValueWritesWhatEachRadixReads)
{
    struct Case {
        int radio;
        const char* text;
        int value;
    };
    const Case cases[] = {
        {IDC_HEX, "FF", 255}, {IDC_BIN, "11111111", 255}, {IDC_BIN, "", 0},  {IDC_BIN, "0", 0},
        {IDC_HEX, "1g", 1},   {IDC_HEX, "0x1f", 31},      {IDC_OCT, "18", 1}, {IDC_DEC, " 12 ", 12},
    };
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), QByteArray(8, '\x55'));
    ASSERT_TRUE(Start({path}));
    MoveCaretTo(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Command(ID_CHANGE_VALUE, [&](CDialog& d) {
            ClickRadio(d, c.radio);
            Type(d, IDC_VALUE, QString::fromLatin1(c.text));
            d.ClickButton(IDOK);
            EXPECT_TRUE(d.IsEnded());
        });
        EXPECT_EQ(quint8(ReadAll(path).at(2)), c.value);
        EXPECT_EQ(view()->Page().Caret(), 2);
    }
    EXPECT_TRUE(boxes.empty());
}

// Every refused text shows its one message and leaves the dialog open with the text as typed;
// nothing reaches the file.
TEST_F(DialogsTest, ChangeValueRefusesBadTextsAndStaysOpen)
{
    const Refusal cases[] = {
        {IDC_HEX, "zz", kOwnMessage},     {IDC_HEX, "", kOwnMessage},       {IDC_OCT, "8", kOwnMessage},
        {IDC_OCT, "  ", kOwnMessage},     {IDC_BIN, "12", kOwnMessage},     {IDC_BIN, "1 1", kOwnMessage},
        {IDC_DEC, "12a", kIntegerMessage}, {IDC_DEC, "", kIntegerMessage},  {IDC_DEC, "-0", kIntegerMessage},
        {IDC_HEX, "100", kByteRange},     {IDC_DEC, "256", kByteRange},     {IDC_OCT, "400", kByteRange},
        {IDC_DEC, "-1", kByteRange},      {IDC_HEX, "-1", kByteRange},
    };
    const QByteArray bytes = Counting(64);
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), bytes);
    ASSERT_TRUE(Start({path}));
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        ExpectRefusals(d, IDC_VALUE, cases, boxes, [this] { boxes.clear(); });
    });
    EXPECT_EQ(ReadAll(path), bytes);
}

// A write that fails (the file shrank behind the editor's back while the dialog was open) is
// reported once; the page is not reread and the file stays as it is.
TEST_F(DialogsTest, AFailingWriteIsReported)
{
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), Counting(100));
    ASSERT_TRUE(Start({path}));
    MoveCaretTo(50);
    const int builds = ViewProbes::PageBuilds();
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        ASSERT_TRUE(QFile::resize(QFile::decodeName(path), 10));
        Type(d, IDC_VALUE, QStringLiteral("7"));
        d.ClickButton(IDOK);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Tolvane"));
    EXPECT_TRUE(boxes[0].text.contains(QFile::decodeName(path))) << boxes[0].text.toStdString();
    EXPECT_EQ(ReadAll(path), Counting(10));
    EXPECT_EQ(ViewProbes::PageBuilds(), builds);
}

// A double click on a byte opens the dialog of the pane clicked, on that byte; beside the
// bytes it opens nothing.
TEST_F(DialogsTest, ADoubleClickOnAByteOpensTheDialogOfItsPane)
{
    const QByteArray path = MakeFile(QStringLiteral("v.bin"), Counting(300));
    ASSERT_TRUE(Start({path}));
    std::optional<UINT> opened;
    auto record = [&](CDialog& d) { opened = d.GetTemplateId(); };
    auto dblClick = [&](QPoint p) {
        opened.reset();
        WithDialog([&] { DoubleClick(view()->viewport(), p); }, record);
    };
    dblClick(BytePoint(20, 0));
    EXPECT_EQ(opened, IDD_BYTE_VALUE);
    EXPECT_EQ(view()->Page().Caret(), 20);
    EXPECT_EQ(view()->Page().Pane(), 0);
    dblClick(BytePoint(37, 1));
    EXPECT_EQ(opened, IDD_SYMBOL);
    EXPECT_EQ(view()->Page().Caret(), 37);
    EXPECT_EQ(view()->Page().Pane(), 1);
    dblClick(QPoint(3 * view()->Page().CharWidth(), 1));  // on an address
    EXPECT_FALSE(opened.has_value());

    // The dialog opened by a double click writes like the command.
    WithDialog([&] { DoubleClick(view()->viewport(), BytePoint(20, 0)); },
               [&](CDialog& d) {
                   Type(d, IDC_VALUE, QStringLiteral("e9"));
                   d.ClickButton(IDOK);
               });
    EXPECT_EQ(quint8(ReadAll(path).at(20)), 0xE9);
}

// ---- Character picker -----------------------------------------------------------------------

// Item n stands for byte (n mod 8) * 32 + n div 8: the chart fills columns of 8 from the top,
// so row r holds the bytes 32 r ... 32 r + 31 from left to right, each cell 16 x 16 pixels.
TEST_F(DialogsTest, TheChartShowsEveryByteInRowsOf32)
{
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(CSymbolDlg::ItemOfByte(CSymbolDlg::ByteOfItem(n)), n);
        EXPECT_EQ(CSymbolDlg::ByteOfItem(n) / 32, n % 8) << n;
    }
    EXPECT_EQ(CSymbolDlg::ByteOfItem(11), 0x61);
    EXPECT_EQ(CSymbolDlg::ByteOfItem(125), 0xAF);

    ASSERT_TRUE(Start({MakeFile(QStringLiteral("c.bin"), Counting(300))}));
    Key(Qt::Key_Tab);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        QListWidget* list = Chart(d);
        ASSERT_EQ(list->count(), 256);
        for (int n = 0; n < 256; ++n) {
            const int b = CSymbolDlg::ByteOfItem(n);
            EXPECT_EQ(list->visualItemRect(list->item(n)), QRect(16 * (b % 32), 16 * (b / 32), 16, 16)) << n;
            EXPECT_EQ(list->item(n)->text(), Cp1251(b == 0 ? 0x20 : b)) << n;
        }
        // The whole chart is in view.
        EXPECT_TRUE(list->viewport()->rect().contains(QRect(0, 0, 32 * 16, 8 * 16)));
    });
}

// Windows table, byte 0x61: the cell in row 3, column 1 is selected; picking 'A' beside it and
// OK writes 0x41. The arrow keys move the selection by cells of the chart.
TEST_F(DialogsTest, PickerWorkedExampleWithTheWindowsTable)
{
    const QByteArray path = MakeFile(QStringLiteral("c.bin"), QByteArray("\x10\x61\x20", 3));
    ASSERT_TRUE(Start({path}));
    MoveCaretTo(1);
    Key(Qt::Key_Tab);
    ASSERT_TRUE(ShowsWhatItWouldPaint());
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        QListWidget* list = Chart(d);
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(list->currentRow(), 11);
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems()[0]->text(), QStringLiteral("a"));
        QTest::keyClick(list, Qt::Key_Right);
        EXPECT_EQ(list->currentRow(), CSymbolDlg::ItemOfByte(0x62));
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), CSymbolDlg::ItemOfByte(0x82));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(list, 10));
        EXPECT_EQ(list->currentItem()->text(), QStringLiteral("A"));
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(ReadAll(path), QByteArray("\x10\x41\x20", 3));
    EXPECT_EQ(CharColumn(1), 'A');
    EXPECT_EQ(PageLine(0).mid(10, 9), QByteArray("10 41 20 "));
    EXPECT_EQ(view()->Page().Pane(), 1);
    // The caret stands on the character, so only a repaint of the page shows the new digits.
    EXPECT_TRUE(ShowsWhatItWouldPaint()) << "the written byte reached the window in both panes";
}

// DOS table, byte 0x80 shows 'А': item 4 is selected; a double click on item 125 ('п') closes
// the chart and writes 0xAF, which the page then shows as 'п'.
TEST_F(DialogsTest, PickerWorkedExampleWithTheDosTableAndADoubleClick)
{
    const QByteArray path = MakeFile(QStringLiteral("c.bin"), QByteArray("\x80\x00", 2));
    ASSERT_TRUE(Start({path}));
    frame()->ExecuteCommand(ID_CHARSET_DOS);
    Key(Qt::Key_Tab);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        QListWidget* list = Chart(d);
        EXPECT_EQ(list->currentRow(), 4);
        EXPECT_EQ(list->item(4)->text(), QStringLiteral("А"));
        EXPECT_EQ(list->item(125)->text(), QStringLiteral("п"));
        // The cells of 5F, FB, FE and FF all show '_'.
        for (int b : {0x5F, 0xFB, 0xFE, 0xFF})
            EXPECT_EQ(list->item(CSymbolDlg::ItemOfByte(b))->text(), QStringLiteral("_")) << b;
        DoubleClick(list->viewport(), CellCentre(list, 125));
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_EQ(ReadAll(path), QByteArray("\xAF\x00", 2));
    EXPECT_EQ(CharColumn(0), char(0xEF));  // 'п' in code page 1251

    // One of the '_' cells writes its own byte, not another of the four.
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        QListWidget* list = Chart(d);
        DoubleClick(list->viewport(), CellCentre(list, CSymbolDlg::ItemOfByte(0xFE)));
    });
    EXPECT_EQ(quint8(ReadAll(path).at(0)), 0xFE);
}

// OK at once writes the same byte again; Cancel writes nothing and rebuilds nothing. The cells
// of 0x00 and 0x20 both show a space and keep their own bytes.
TEST_F(DialogsTest, PickerOkWithoutAChoiceRewritesTheByteAndCancelWritesNothing)
{
    const QByteArray path = MakeFile(QStringLiteral("c.bin"), QByteArray("\x00\x20", 2));
    ASSERT_TRUE(Start({path}));
    Key(Qt::Key_Tab);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        EXPECT_EQ(Chart(d)->currentRow(), 0);
        EXPECT_EQ(Chart(d)->item(0)->text(), QStringLiteral(" "));
        EXPECT_EQ(Chart(d)->item(1)->text(), QStringLiteral(" "));
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(ReadAll(path), QByteArray("\x00\x20", 2));
    Key(Qt::Key_Right);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        EXPECT_EQ(Chart(d)->currentRow(), 1);
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(ReadAll(path), QByteArray("\x00\x20", 2));
    const int builds = ViewProbes::PageBuilds();
    Command(ID_CHANGE_VALUE, [&](CDialog& d) {
        QTest::mouseClick(Chart(d)->viewport(), Qt::LeftButton, {}, CellCentre(Chart(d), 100));
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(ReadAll(path), QByteArray("\x00\x20", 2));
    EXPECT_EQ(ViewProbes::PageBuilds(), builds);
}

// The combo lists the font families in order and opens on the view's face; each choice remakes
// the chart's font, one at a time, and the font goes when the dialog closes. The next opening
// starts again on the view's face.
TEST_F(DialogsTest, PickerFontFollowsTheComboAndEndsWithTheDialog)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("c.bin"), Counting(10))}));
    Key(Qt::Key_Tab);
    CSymbolDlg& picker = view()->SymbolDlg();
    EXPECT_EQ(picker.m_pListFont, nullptr);
    // No family is called "Courier New Cyr" here; the one standing for it is chosen.
    const QString viewFace = CFont::SubstituteFace(QStringLiteral("Courier New Cyr"));
    ASSERT_FALSE(AfxFontFamilies().contains(QStringLiteral("Courier New Cyr")));
    for (int opening = 0; opening < 2; ++opening) {
        Command(ID_CHANGE_VALUE, [&](CDialog& d) {
            auto* combo = d.GetDlgItemAs<QComboBox>(IDC_SYMBOL_FONT);
            QListWidget* list = Chart(d);
            for (int i = 1; i < combo->count(); ++i)
                EXPECT_LE(QString::compare(combo->itemText(i - 1), combo->itemText(i), Qt::CaseInsensitive), 0);
            EXPECT_EQ(combo->count(), AfxFontFamilies().size());
            EXPECT_EQ(combo->currentText(), viewFace);
            ASSERT_NE(picker.m_pListFont, nullptr);
            EXPECT_EQ(list->font().family(), viewFace);
            for (int choice = 0; choice < 3; ++choice) {
                const CFont* before = picker.m_pListFont.get();
                QTest::keyClick(combo, choice == 1 ? Qt::Key_Up : Qt::Key_Down);
                ASSERT_NE(picker.m_pListFont, nullptr);
                EXPECT_NE(picker.m_pListFont.get(), before);
                EXPECT_EQ(list->font().family(), combo->currentText());
                EXPECT_EQ(picker.m_pListFont->GetFont(), list->font());
            }
            if (opening == 0)
                d.ClickButton(IDOK);
            else
                d.GetWindow()->close();
        });
        EXPECT_EQ(picker.m_pListFont, nullptr);
    }
}

// After the code page is switched the next opening shows the other table.
TEST_F(DialogsTest, PickerShowsTheTableInForce)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("c.bin"), Counting(10))}));
    Key(Qt::Key_Tab);
    const int item = CSymbolDlg::ItemOfByte(0x80);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) { EXPECT_EQ(Chart(d)->item(item)->text(), Cp1251(0x80)); });
    frame()->ExecuteCommand(ID_CHARSET_DOS);
    Command(ID_CHANGE_VALUE, [&](CDialog& d) { EXPECT_EQ(Chart(d)->item(item)->text(), QStringLiteral("А")); });
}

// ---- Font size ------------------------------------------------------------------------------

// At start-up 16 is selected. Choosing 32 doubles the line height: client height / 32 rows, the
// bytes per line from the new font's average width, the caret on its byte; the next opening
// shows 32.
TEST_F(DialogsTest, FontSizeRelaysThePageOutForTheChosenHeight)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("f.bin"), Counting(4096))}));
    MoveCaretTo(40);
    const QRect client = view()->GetClientRect();
    const int builds = ViewProbes::PageBuilds();
    Command(ID_FONT_SIZE, [&](CDialog& d) {
        auto* combo = d.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE);
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        EXPECT_EQ(entries, QStringList({"12", "14", "16", "18", "20", "24", "26", "28", "30", "32"}));
        EXPECT_EQ(combo->currentText(), QStringLiteral("16"));
        EXPECT_EQ(QApplication::focusWidget(), combo);
        QTest::keyClick(combo, Qt::Key_End);
        EXPECT_EQ(combo->currentText(), QStringLiteral("32"));
        d.ClickButton(IDOK);
    });
    CFont font;
    font.CreateFont(32, QStringLiteral("Courier New Cyr"));
    const int charWidth = font.GetAveCharWidth();
    EXPECT_EQ(view()->Page().LineHeight(), 32);
    EXPECT_EQ(view()->Page().CharWidth(), charWidth);
    EXPECT_EQ(view()->Page().Rows(), std::max(2, client.height() / 32));
    EXPECT_EQ(view()->Page().BytesPerLine(), std::max(2, (client.width() / charWidth - 12) / 4));
    EXPECT_GT(ViewProbes::PageBuilds(), builds);
    ASSERT_GT(view()->Page().PageBytes(), 40);
    EXPECT_EQ(CaretOffset(), 40);
    const int B = view()->Page().BytesPerLine();
    EXPECT_EQ(view()->GetCaretRect(), QRect((10 + (40 % B) * 3) * charWidth, (40 / B) * 32, 2 * charWidth, 32));
    EXPECT_EQ(pane(6), QStringLiteral("0000000040"));
    EXPECT_EQ(view()->GetScrollInfo().nPage, ScrollPageSize(view()->Page().PageBytes(), 4096));

    Command(ID_FONT_SIZE, [&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE)->currentText(), QStringLiteral("32"));
    });
    EXPECT_EQ(view()->Page().LineHeight(), 32);
}

// A caret that no longer fits on the smaller page is clamped onto it; a window too low for two
// lines still gets two.
TEST_F(DialogsTest, FontSizeClampsTheCaretAndKeepsTwoRows)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("f.bin"), Counting(4096))}));
    MoveCaretTo(300);
    auto choose = [&](const char* size) {
        Command(ID_FONT_SIZE, [&](CDialog& d) {
            auto* combo = d.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE);
            combo->setCurrentIndex(combo->findText(QString::fromLatin1(size)));
            d.ClickButton(IDOK);
        });
    };
    choose("32");
    ASSERT_LT(view()->Page().PageBytes(), 300);
    EXPECT_EQ(view()->Page().Caret(), view()->Page().PageBytes() - 1);
    EXPECT_EQ(pane(6), QStringLiteral("%1").arg(view()->Page().Caret(), 10, 10, QLatin1Char('0')));

    // The scroll bar's own minimum would keep the view taller than two lines of 30.
    view()->setMinimumSize(1, 1);
    frame()->layout()->activate();
    SetClientSize(view()->GetClientRect().width(), 40);
    choose("30");
    EXPECT_EQ(view()->Page().Rows(), 2);
    // The size in force chosen again still relays out and repaints.
    const int builds = ViewProbes::PageBuilds();
    choose("30");
    EXPECT_EQ(ViewProbes::PageBuilds(), builds + 1);
}

// Always enabled: without a file the command runs, and Cancel changes nothing.
TEST_F(DialogsTest, FontSizeRunsWithoutAFileAndCancelKeepsTheFont)
{
    ASSERT_TRUE(Start());
    const int charWidth = view()->Page().CharWidth();
    EXPECT_EQ(Command(ID_FONT_SIZE, [](CDialog& d) { d.ClickButton(IDCANCEL); }), 1);
    EXPECT_EQ(view()->Page().LineHeight(), 16);
    EXPECT_EQ(Command(ID_FONT_SIZE,
                      [](CDialog& d) {
                          auto* combo = d.GetDlgItemAs<QComboBox>(IDC_FONT_SIZE);
                          QTest::keyClick(combo, Qt::Key_Home);
                          EXPECT_EQ(combo->currentText(), QStringLiteral("12"));
                          QTest::keyClick(combo, Qt::Key_Return);
                      }),
              1);
    EXPECT_EQ(view()->Page().LineHeight(), 12);
    EXPECT_NE(view()->Page().CharWidth(), charWidth);
    EXPECT_EQ(pane(1), QString());
    EXPECT_FALSE(view()->IsCaretVisible());
}

}  // namespace
