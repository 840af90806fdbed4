// The values window on the real program: shown beside the main window by Ctrl+I, following the
// caret, the selection's start and changes from outside, and writing a typed value's bytes.

#include "ViewFixture.h"

#include "view/ValuesWnd.h"

#include "res/Resource.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

// Little-endian 0x04030201 at 0, then 0xFF at the end.
const QByteArray kBytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\xFF", 10);

}  // namespace

class ValuesWindowTest : public ViewFixture
{
protected:
    CValuesWnd* Values() const { return view()->Values(); }
    void ShowValues()
    {
        Key(Qt::Key_I, Qt::ControlModifier);
        ASSERT_NE(Values(), nullptr);
        ASSERT_TRUE(Values()->isVisible());
        Settle();
    }
    // Waits for the row to show text: the window follows quick moves together.
    bool Shows(ValueType type, const QString& text) const
    {
        return QTest::qWaitFor([&] { return Values()->ValueShown(type) == text; }, 2000);
    }
    QString Shown(ValueType type) const { return Values()->ValueShown(type); }

    // Types text into the row of type as the user does: a double click on the row, the keys, Enter.
    void Edit(ValueType type, const QString& text)
    {
        QTableWidget* table = Values()->Table();
        const int row = Values()->RowOf(type);
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        auto* editor = table->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "no editor for the row";
        editor->selectAll();
        // QTest::keyClicks asserts on letters outside ASCII.
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        Settle();
    }
};

TEST_F(ValuesWindowTest, CtrlIShowsItBesideTheMainWindowWhoseLayoutStaysAsItWas)
{
    StartOn(kBytes);
    // A main window with room beside it on the test's screen of 1024 x 768.
    frame()->setGeometry(QRect(QPoint(0, 0), QSize(480, 400)));
    Settle();
    const QRect frameBefore = frame()->frameGeometry();
    const QSize clientBefore = view()->GetClientRect().size();
    ShowValues();
    EXPECT_TRUE(Values()->isWindow());
    EXPECT_FALSE(Values()->frameGeometry().intersects(frame()->frameGeometry()))
        << "beside the main window, not over it";
    EXPECT_EQ(frame()->frameGeometry(), frameBefore);
    EXPECT_EQ(view()->GetClientRect().size(), clientBefore);
    CCmdUI shown(ID_VIEW_VALUES);
    frame()->UpdateCommand(&shown);
    EXPECT_EQ(shown.m_nCheck, 1);
    // The page still takes the keys.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 1);
    Key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(Values()->isVisible());
    CCmdUI hidden(ID_VIEW_VALUES);
    frame()->UpdateCommand(&hidden);
    EXPECT_EQ(hidden.m_nCheck, 0);
}

TEST_F(ValuesWindowTest, FollowsTheCaretTheSelectionsStartAndTheFilesEnd)
{
    StartOn(kBytes);
    ShowValues();
    EXPECT_TRUE(Shows(ValueType::UInt32LE, QStringLiteral("67305985")));  // 0x04030201
    EXPECT_EQ(Shown(ValueType::UInt32BE), QStringLiteral("16909060"));    // 0x01020304
    EXPECT_EQ(Shown(ValueType::Binary), QStringLiteral("00000001"));
    Key(Qt::Key_Right);
    EXPECT_TRUE(Shows(ValueType::UInt16LE, QStringLiteral("770")));  // 0x0302
    // A selection made backwards from 5 to 3 shows the values at 3, its start.
    PutAt(0, 5);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(Shows(ValueType::UInt8, QStringLiteral("4")));
    // On the last byte: one byte is a value, two run past the end.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(Shows(ValueType::Int8, QStringLiteral("-1")));
    EXPECT_EQ(Shown(ValueType::UInt8), QStringLiteral("255"));
    EXPECT_EQ(Shown(ValueType::UInt16LE), QString(QChar(kNoValue)));
    EXPECT_EQ(Shown(ValueType::Float64BE), QString(QChar(kNoValue)));
    EXPECT_FALSE(Values()->IsEditable(ValueType::UInt16LE)) << "a value past the end cannot be written";
    EXPECT_TRUE(Values()->IsEditable(ValueType::UInt8));
}

TEST_F(ValuesWindowTest, FollowsAChangeFromOutsideOffThePage)
{
    StartOn(Counting(1000));
    // The caret on the page's last byte: the 32-bit value reaches three bytes past the page.
    PutAt(0, view()->Page().PageBytes() - 1);
    ShowValues();
    const FileOffset at = CaretOffset();
    ASSERT_TRUE(Shows(ValueType::UInt8, QString::number(at & 0xFF)));
    {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at + 1));
        f.write("\x11\x22\x33", 3);
    }
    const QString want = QString::number(quint32(at & 0xFF) | 0x11u << 8 | 0x22u << 16 | 0x33u << 24);
    EXPECT_TRUE(Shows(ValueType::UInt32LE, want)) << Shown(ValueType::UInt32LE).toStdString();
}

TEST_F(ValuesWindowTest, ATypedValueWritesExactlyItsBytesAndUndoesInOneStep)
{
    StartOn(kBytes);
    PutAt(0, 2);
    ShowValues();
    ASSERT_TRUE(Values()->IsEditable(ValueType::UInt32BE));
    Edit(ValueType::UInt32BE, QStringLiteral("305419896"));  // 0x12345678
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("\x01\x02\x12\x34\x56\x78\x07\x08\x09\xFF", 10));
    EXPECT_TRUE(Shows(ValueType::UInt32LE, QStringLiteral("2018915346")));  // 0x78563412
    // The page shows the new bytes.
    EXPECT_EQ(view()->Page().Data()[3], 0x34);

    // Back in the main window, whose keys the undo is.
    frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), 2000));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), kBytes) << "one undo takes the whole value back";
    CCmdUI undo(ID_EDIT_UNDO);
    frame()->UpdateCommand(&undo);
    EXPECT_FALSE(undo.m_bEnabled) << "the value was one step";
}

TEST_F(ValuesWindowTest, ABadValueIsRefusedInRussianAndWritesNothing)
{
    StartOn(kBytes);
    ShowValues();
    struct Case {
        ValueType type;
        const char* text;
    };
    for (const Case c : {Case{ValueType::UInt16LE, "70000"}, Case{ValueType::Int8, "-129"},
                         Case{ValueType::Float32LE, "abc"}, Case{ValueType::UnixTime32LE, "вчера"}}) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        Edit(c.type, QString::fromUtf8(c.text));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_FALSE(boxes[0].text.isEmpty());
        EXPECT_TRUE(boxes[0].text.contains(QRegularExpression(QStringLiteral("[а-яА-Я]"))))
            << boxes[0].text.toStdString();
        EXPECT_EQ(ReadAll(path), kBytes);
    }
}

TEST_F(ValuesWindowTest, NothingCanBeTypedIntoAFileOpenedOnlyToLookAt)
{
    path = MakeFile(QStringLiteral("look.bin"), kBytes);
    ASSERT_TRUE(Start({"-r", path}));
    ShowValues();
    EXPECT_TRUE(Shows(ValueType::UInt8, QStringLiteral("1")));
    for (const ValueRow& row : ValueRows())
        EXPECT_FALSE(Values()->IsEditable(row.type)) << row.name.toStdString();
    // A double click opens no editor, nor does Enter.
    QTableWidget* table = Values()->Table();
    const QPoint cell = table->visualRect(table->model()->index(Values()->RowOf(ValueType::UInt8), 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->findChild<QLineEdit*>(), nullptr);
}

TEST_F(ValuesWindowTest, ItsPlaceIsRememberedForTheNextRun)
{
    StartOn(kBytes);
    ShowValues();
    Values()->move(Values()->pos() + QPoint(37, 23));
    Settle();
    const QPoint place = Values()->pos();
    const QSize size = Values()->size();
    Stop();
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Values Window/Left")).toInt(), place.x());

    ASSERT_TRUE(Start({path}));
    ShowValues();
    EXPECT_EQ(Values()->pos(), place);
    EXPECT_EQ(Values()->size(), size);
}

TEST_F(ValuesWindowTest, EnterOnARowEditsItsValueToo)
{
    StartOn(kBytes);
    PutAt(0, 9);
    ShowValues();
    QTableWidget* table = Values()->Table();
    const int row = Values()->RowOf(ValueType::Int8);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(row, 0)).center());
    QTest::keyClick(table, Qt::Key_Return);
    auto* editor = table->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("-1")) << "the editor starts from the value shown";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("-128"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAll(path), kBytes.left(9) + QByteArray("\x80", 1));
}
