// Many bytes at once in the running program: select all and a range through their keys and the
// range dialog, fill and replace through their dialogs (one undo step each, the question before a
// fill that cannot be undone, the refusals), and a copy whose raw bytes come back exactly.

#include "DialogProbe.h"
#include "ViewFixture.h"

#include "dialogs/FillDlg.h"
#include "dialogs/ReplaceDlg.h"
#include "dialogs/SelectRangeDlg.h"
#include "journal/JournalChain.h"
#include "selection/ClipboardData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, with byte 36 at 255 and byte 37 at
// 6. Because 7 is odd, 256 bytes in a row are all different, so data written or read one place off
// shows up in a comparison.
QByteArray Counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

class ManyBytesTest : public ViewFixture
{
protected:
    // The answer hook goes first: the one set by the background fill test captures a local by
    // reference, and that local is gone by the time this runs.
    void TearDown() override
    {
        AfxSetMessageBoxAnswerHook(nullptr);
        ViewFixture::TearDown();
    }
    const Selection& Sel() const { return view()->Page().GetSelection(); }
    // Runs the range dialog by Ctrl+E with these entries; the texts of the boxes it showed.
    std::vector<QString> SelectRange(const char* start, const char* second, int kindId, int baseId)
    {
        boxes.clear();
        // The first lambda opens the dialog and the second works it while it is up. Enter in the
        // second field takes the place of a click on OK.
        WithDialog([&] { Key(Qt::Key_E, Qt::ControlModifier); },
                   [&](CDialog& d) {
                       ClickRadio(d, baseId);
                       ClickRadio(d, kindId);
                       Type(d, IDC_RANGE_START, QString::fromLatin1(start));
                       Type(d, IDC_RANGE_SECOND, QString::fromLatin1(second));
                       QTest::keyClick(Edit(d, IDC_RANGE_SECOND), Qt::Key_Return);
                   });
        Activate();
        // Copies the texts out, so the result outlasts the next clearing of boxes.
        std::vector<QString> texts;
        for (const MessageBoxRecord& r : boxes)
            texts.push_back(r.text);
        return texts;
    }
};

TEST_F(ManyBytesTest, CtrlASelectsTheWholeFileAndCtrlEARangeInEitherRadix)
{
    StartOn(Counting(1000));
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(Sel().IsActive());
    EXPECT_EQ(Sel().Start(), 0);
    // End is the last selected byte, not the one after it: 1000 bytes give 0 to 999.
    EXPECT_EQ(Sel().End(), 999);

    struct Case {
        const char* start;
        const char* second;
        int kind;
        int base;
        FileOffset first, last;
        const char* box;  // part of the one box shown, "" for none
    };
    // Hex 10 to 1f is 16 to 31, both ends included. Start 100 with length 50 ends at 100 + 50 - 1
    // = 149. Start 990 with length 20 would end at 1009, so it is cut to the file's last byte,
    // 999, and a box says so.
    const Case cases[] = {
        {"10", "1f", IDC_RANGE_LAST, IDC_HEX, 16, 31, ""},
        {"100", "50", IDC_RANGE_LENGTH, IDC_DEC, 100, 149, ""},
        {"990", "20", IDC_RANGE_LENGTH, IDC_DEC, 990, 999, "Диапазон выходит за конец файла"},
    };
    // The cases run on one view, each over the selection left by the one before, so a dialog that
    // did nothing would fail on the old start and end.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.second);
        const std::vector<QString> shown = SelectRange(c.start, c.second, c.kind, c.base);
        ASSERT_TRUE(Sel().IsActive());
        EXPECT_EQ(Sel().Start(), c.first);
        EXPECT_EQ(Sel().End(), c.last);
        EXPECT_EQ(CaretOffset(), c.first);
        if (*c.box == 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            // An assertion and not an expectation, because the next line reads shown[0].
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.box))) << shown[0].toStdString();
        }
    }
    // A refused range keeps the dialog open and selects nothing new.
    boxes.clear();
    WithDialog([&] { Key(Qt::Key_E, Qt::ControlModifier); },
               [&](CDialog& d) {
                   ClickRadio(d, IDC_DEC);
                   ClickRadio(d, IDC_RANGE_LAST);
                   Type(d, IDC_RANGE_START, QStringLiteral("50"));
                   Type(d, IDC_RANGE_SECOND, QStringLiteral("40"));
                   QTest::keyClick(Edit(d, IDC_RANGE_SECOND), Qt::Key_Return);
                   // Asked while the handler still has the dialog: the refusal must leave it open
                   // for another try.
                   EXPECT_FALSE(d.IsEnded());
               });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("раньше его начала")));
    // 990 is the start left by the last case of the table; the refused 50 must not replace it.
    EXPECT_EQ(Sel().Start(), 990);
}

TEST_F(ManyBytesTest, SelectAllTakesNothingInAnEmptyFileAndAllOfTheLargest)
{
    StartOn(QByteArray());
    // With no byte to select the command itself is refused, so ExecuteCommand gives false and no
    // selection of length zero comes about.
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_SELECT_ALL));
    EXPECT_FALSE(Sel().IsActive());
    // tmpfs holds a sparse file of 2^63 - 1 bytes; ext4 stops at 16 TiB.
    QTemporaryDir shm(QStringLiteral("/dev/shm/tolvane-test-XXXXXX"));
    // The directory is removed with its contents when shm goes out of scope, also when the test is
    // skipped half way.
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm here";
    const QByteArray largest = QFile::encodeName(shm.filePath(QStringLiteral("largest.bin")));
    const int fd = ::open(largest.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    // ftruncate sets the size without writing data, so the file takes almost no memory. The result
    // is kept in a flag so that the descriptor can be closed before the test decides to skip.
    const bool made = fd >= 0 && ::ftruncate(fd, off_t(INT64_MAX)) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!made)
        GTEST_SKIP() << "no sparse file of 2^63 - 1 bytes in /dev/shm";
    ASSERT_TRUE(app->OpenDocumentFile(largest));
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(Sel().IsActive());
    EXPECT_EQ(Sel().Start(), 0);
    // The last offset is the size less one, 2^63 - 2. One past it is still INT64_MAX, the greatest
    // value a signed 64-bit offset can hold.
    EXPECT_EQ(Sel().End(), INT64_MAX - 1);
}

TEST_F(ManyBytesTest, AFillOfTheSelectionIsOneUndoStepAndGreyWithoutOne)
{
    const QByteArray original = Counting(100);
    StartOn(original);
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_FILL)) << "no selection";
    PutAt(0, 5);
    // The byte under the caret counts from the first step, so nine steps from byte 5 select 5 to
    // 14, ten bytes.
    for (int i = 0; i < 9; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(Sel().Length(), 10);
    const int opened = WithDialog([&] { frame()->ExecuteCommand(ID_EDIT_FILL); },
                                  [&](CDialog& d) {
                                      ClickRadio(d, IDC_FILL_HEX);
                                      Type(d, IDC_FILL_WHAT, QStringLiteral("AB CD EF"));
                                      d.ClickButton(IDOK);
                                  });
    EXPECT_EQ(opened, 1);
    Activate();
    QByteArray expected = original;
    // Three bytes do not divide ten: the pattern goes in three times and the tenth byte is its
    // first, AB. The replacement is as long as what it replaces, so the bytes around it stay in
    // place.
    expected.replace(5, 10, QByteArray::fromHex("ABCDEFABCDEFABCDEFAB"));
    // Read back by path with no save command before it: the fill has to reach the file by itself.
    EXPECT_EQ(ReadAll(path), expected);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), original);
}

// The length is one byte over the smaller of the two journal limits, so whichever limit is lower,
// the fill is too big for a record. The test answers the question first with No, then with Yes,
// and checks the file after each.
TEST_F(ManyBytesTest, AFillPastTheJournalsRecordAsksFirstAndRunsInTheBackground)
{
    // One byte more than one undo step holds.
    const int length = int(std::min(kMaxRecordBytes, CJournalChain::kDefaultByteBudget / 2)) + 1;
    StartOn(QByteArray(length, 'x'));
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(Sel().Length(), length);
    bool answer = false;
    // The hook reads answer by reference at the time of the question, so changing the variable
    // later is enough to turn No into Yes.
    AfxSetMessageBoxAnswerHook([&](const MessageBoxRecord&) { return answer; });
    // An ASSERT in here leaves just the lambda; the test body goes on after a failed one.
    auto fill = [&] {
        WithDialog([&] { frame()->ExecuteCommand(ID_EDIT_FILL); },
                   [&](CDialog& d) {
                       ClickRadio(d, IDC_FILL_TEXT);
                       Type(d, IDC_FILL_WHAT, QStringLiteral("ab"));
                       d.ClickButton(IDOK);
                   });
        // The write goes on after the dialog has closed, so the file may be read only when the job
        // has ended. With the answer No there is no job to wait for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->IsJobRunning(); }, 20000));
        Activate();
    };
    fill();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_FALSE(boxes[0].defaultYes);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Это изменение нельзя будет отменить. Записать?"));
    EXPECT_EQ(ReadAll(path), QByteArray(length, 'x')) << "No writes nothing";
    answer = true;
    // No new Ctrl+A comes before this, so the refused fill must have left the whole file selected.
    fill();
    QByteArray expected;
    expected.reserve(length);
    // The pattern starts at the selection's first byte, offset 0, so even offsets get a and odd
    // ones b.
    for (int i = 0; i < length; ++i)
        expected += i % 2 ? 'b' : 'a';
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(pane(0), QStringLiteral("Заполнено: %1 байт").arg(length));
    // Nothing to undo: the fill kept no record.
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_UNDO));
}

TEST_F(ManyBytesTest, FillIsGreyInAFileOnlyLookedAt)
{
    // Made by hand and not with StartOn, because the program has to be started with -r before the
    // path.
    path = MakeFile(QStringLiteral("data.bin"), Counting(100));
    ASSERT_TRUE(Start({"-r", path}));
    Key(Qt::Key_A, Qt::ControlModifier);
    // Selecting still works here, so the two refusals below cannot come from a missing selection.
    ASSERT_TRUE(Sel().IsActive());
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_FILL));
    EXPECT_FALSE(frame()->ExecuteCommand(ID_EDIT_REPLACE));
    EXPECT_EQ(ReadAll(path), Counting(100));
}

TEST_F(ManyBytesTest, ReplaceFindsReplacesAndReplacesAllAsOneUndoStep)
{
    // The hits stand at 0, 4, 8, 12 and 16. The caret starts at 4, which leaves one hit before it
    // to show where the search begins.
    const QByteArray original("AB..AB..AB..AB..AB");
    StartOn(original);
    PutAt(0, 4);
    WithDialog([&] { Key(Qt::Key_H, Qt::ControlModifier); },
               [&](CDialog& d) {
                   ClickRadio(d, IDC_FIND_TEXT);
                   Type(d, IDC_FIND_WHAT, QStringLiteral("AB"));
                   Type(d, IDC_REPLACE_WITH, QStringLiteral("xy"));
                   d.ClickButton(IDC_REPLACE_FIND_NEXT);
                   // The search may finish later than the click, so its result is waited for.
                   ASSERT_TRUE(QTest::qWaitFor([&] { return Sel().IsActive(); }, 5000));
                   // From the caret's own byte, nothing being selected.
                   EXPECT_EQ(Sel().Start(), 4);
                   EXPECT_EQ(Sel().End(), 5);
                   // Replaces the hit selected, then selects the next.
                   d.ClickButton(IDC_REPLACE_ONE);
                   // Waits for the start to become 8: a selection is already active on the hit at
                   // 4, so waiting for one of any kind would end at once.
                   ASSERT_TRUE(QTest::qWaitFor([&] { return Sel().Start() == 8; }, 5000));
                   EXPECT_EQ(ReadAll(path), QByteArray("AB..xy..AB..AB..AB"));
                   // Skips that one.
                   d.ClickButton(IDC_REPLACE_FIND_NEXT);
                   // With the hit at 8 selected the search goes on past it, which leaves that hit
                   // unreplaced.
                   ASSERT_TRUE(QTest::qWaitFor([&] { return Sel().Start() == 12; }, 5000));
                   d.ClickButton(IDC_REPLACE_ALL);
               });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->IsJobRunning(); }, 5000));
    Activate();
    // From the caret on the hit selected; the hits before it stay.
    EXPECT_EQ(ReadAll(path), QByteArray("AB..xy..AB..xy..xy"));
    ASSERT_FALSE(boxes.empty());
    // Two hits, at 12 and 16; those at 0 and 8 lie before the caret and are not counted.
    EXPECT_EQ(boxes.back().text, QStringLiteral("Заменено: 2"));
    // One undo takes back both hits of the replace all; the second takes back the single one at 4.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), QByteArray("AB..xy..AB..AB..AB"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), original);
}

TEST_F(ManyBytesTest, AReplacementOfAnotherLengthIsRefused)
{
    StartOn(QByteArray("..AB.."));
    WithDialog([&] { Key(Qt::Key_H, Qt::ControlModifier); },
               [&](CDialog& d) {
                   ClickRadio(d, IDC_FIND_HEX);
                   // 41 42 is "AB", which the file does hold, so the refusal comes from the
                   // lengths, two bytes against one, and not from a search without a hit.
                   Type(d, IDC_FIND_WHAT, QStringLiteral("41 42"));
                   Type(d, IDC_REPLACE_WITH, QStringLiteral("43"));
                   d.ClickButton(IDC_REPLACE_ALL);
                   EXPECT_FALSE(d.IsEnded());
               });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("никогда не меняет длину файла")));
    EXPECT_EQ(ReadAll(path), QByteArray("..AB.."));
}

TEST_F(ManyBytesTest, ACopyFromTheCharacterPaneComesBackByteForByte)
{
    // Bytes the character pane shows as ".": a paste of its text would write 2E over each.
    const QByteArray bytes = QByteArray::fromHex("00011F7F2E98AD41");
    StartOn(bytes + QByteArray(8, 'z'));
    Key(Qt::Key_Tab);
    ASSERT_EQ(view()->Page().Pane(), 1);
    PutAt(0, 0);
    // Seven steps from byte 0 select 0 to 7, all of the eight test bytes and none of the z.
    for (int i = 0; i < 7; ++i)
        Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The clipboard owns this object and may drop it when its contents change, so it is read
    // before the next copy.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && RawBytesOf(*data));
    EXPECT_EQ(*RawBytesOf(*data), bytes);
    // One character for each byte, as the character pane shows them; the digits of the other pane
    // would make a longer text.
    EXPECT_EQ(data->text().size(), 8);
    // Pasted over the second half, in the other pane.
    Key(Qt::Key_Tab);
    PutAt(0, 8);
    Key(Qt::Key_V, Qt::ControlModifier);
    // The paste overwrites the eight z and inserts nothing: sixteen bytes before and after.
    EXPECT_EQ(ReadAll(path), bytes + bytes);
    ASSERT_TRUE(frame()->ExecuteCommand(ID_EDIT_COPY_BASE64));
    // Both halves of the file now hold the same eight bytes, so the expected text is theirs.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(bytes.toBase64()));
}

}  // namespace
