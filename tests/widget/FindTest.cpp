// Find, find next and find previous on the real program: the dialog filled by keys, the search
// run on its thread, the page and the caret where the hit is, and a long search stopped by Esc.

#include "DialogProbe.h"
#include "ViewFixture.h"

#include "../unit/LargestFile.h"

#include "res/Resource.h"
#include "view/FindCommands.h"
#include "search/SearchJobSeam.h"

#include "platform/File.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStringEncoder>

#include <functional>
#include <unistd.h>

namespace {

const QString kReady = QStringLiteral("Готово");

QByteArray Encoded(const char* codec, const QString& text)
{
    QStringEncoder encoder(codec);
    return encoder.encode(text);
}

// Types text into w as the keyboard would, letters of any script included.
void TypeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(w, char(ch.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

// Replaces the entry by typing over its selection.
void TypeEntry(CDialog& d, const QString& text)
{
    QLineEdit* edit = Edit(d, IDC_FIND_WHAT);
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        TypeText(edit, text);
}

bool IsChecked(CDialog& d, int id)
{
    return d.GetDlgItemAs<QAbstractButton>(id)->isChecked();
}

class FindTest : public ViewFixture
{
protected:
    void TearDown() override
    {
        SearchJobSeam::SetBlockSize(0);
        ViewFixture::TearDown();
    }

    CFindCommands& Finder() const { return view()->Find(); }

    // Presses keys at the view with fill acting on every dialog they open; a dialog fill leaves
    // open is cancelled. Returns how many dialogs opened.
    int Press(Qt::Key key, Qt::KeyboardModifiers mods, const std::function<void(CDialog&)>& fill = {})
    {
        return WithDialog(
            [&] {
                // The keyboard goes back to the main window once a dialog has ended; keys sent
                // before that would reach no one.
                EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == frame(); }, 2000));
                Key(key, mods);
            },
            [&](CDialog& d) {
                if (fill)
                    fill(d);
            });
    }

    // Waits for the running search to be taken up by the window.
    void Wait()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Finder().IsRunning(); }, 20000));
        Settle();
    }

    // Ctrl+F, the entry typed into the focused edit after choosing mode and direction, Enter.
    void Find(const QString& text, int mode = IDC_FIND_HEX, int direction = IDC_FIND_FORWARD)
    {
        const int opened = Press(Qt::Key_F, Qt::ControlModifier, [&](CDialog& d) {
            ClickRadio(d, mode);
            ClickRadio(d, direction);
            TypeEntry(d, text);
            QTest::keyClick(Edit(d, IDC_FIND_WHAT), Qt::Key_Return);
            EXPECT_TRUE(d.IsEnded()) << text.toStdString();
        });
        ASSERT_EQ(opened, 1);
        Wait();
    }

    void Repeat(bool backward)
    {
        ASSERT_EQ(Press(Qt::Key_F3, backward ? Qt::ShiftModifier : Qt::NoModifier), 0);
        Wait();
    }

    QProgressBar* ProgressBar() const { return frame()->m_wndStatusBar.GetStatusBar()->findChild<QProgressBar*>(); }
};

// A file of 4 KiB with "MZ" at four places, the last on the last page: each hit puts the
// page at it (or shows the last page) with the caret on its first byte, in the pane it was in.
TEST_F(FindTest, CtrlFThenF3AndShiftF3WalkTheHits)
{
    QByteArray bytes(4096, '\0');
    for (int at : {0x000, 0x230, 0x901, 0xFF0})
        bytes.replace(at, 2, "MZ");
    StartOn(bytes);
    Key(Qt::Key_Tab);  // the character pane

    struct Step {
        const char* how;  // "find", "next", "prev"
        FileOffset top;
        int caret;
    };
    const Step steps[] = {
        {"find", 0x230, 0},  // the one at 0 is the caret's own byte: forward starts after it
        {"next", 0x901, 0},
        {"next", 0xF00, 0xF0},
        {"prev", 0x901, 0},
        {"prev", 0x230, 0},
        {"prev", 0x000, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << s.how << " to " << s.top);
        if (s.how[0] == 'f')
            Find(QStringLiteral("4d5a"));
        else
            Repeat(s.how[0] == 'p');
        EXPECT_EQ(view()->Page().Top(), s.top);
        EXPECT_EQ(view()->Page().Caret(), s.caret);
        EXPECT_EQ(view()->Page().Pane(), 1);
        EXPECT_EQ(pane(5), QString::number(s.top + s.caret, 16).toUpper().rightJustified(8, u'0'));
        EXPECT_TRUE(boxes.empty());
    }

    // Nothing before the first byte: said so, and the view stays where it was.
    const int builds = Builds();
    Repeat(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("«4d5a» не найдено до начала файла"));
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(Builds(), builds);
    // And nothing after the last one: the search never wraps round.
    PutAt(0xF00, 0xF0);
    boxes.clear();
    Repeat(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("«4d5a» не найдено до конца файла"));
    EXPECT_EQ(CaretOffset(), 0xFF0);
}

// First use: HEX and forward, the case box greyed, the focus in the empty edit; F3 with nothing
// to repeat asks as Ctrl+F does. Later uses show what was left, the entry selected so typing
// replaces it.
TEST_F(FindTest, TheDialogStartsOnHexForwardAndRemembersTheLastSearch)
{
    StartOn(QByteArray("..abc..ABC..") + QByteArray(100, '.'));
    EXPECT_EQ(Press(Qt::Key_F3, Qt::ShiftModifier), 1);  // cancelled: still nothing to repeat
    const int opened = Press(Qt::Key_F3, Qt::NoModifier, [&](CDialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_FIND_HEX));
        EXPECT_FALSE(IsChecked(d, IDC_FIND_TEXT));
        EXPECT_TRUE(IsChecked(d, IDC_FIND_FORWARD));
        EXPECT_FALSE(IsChecked(d, IDC_FIND_BACKWARD));
        EXPECT_FALSE(d.GetDlgItem(IDC_FIND_MATCH_CASE)->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), Edit(d, IDC_FIND_WHAT));
        EXPECT_EQ(d.GetWindow()->windowTitle(), QStringLiteral("Поиск"));
        ClickRadio(d, IDC_FIND_TEXT);
        EXPECT_TRUE(d.GetDlgItem(IDC_FIND_MATCH_CASE)->isEnabled());
        // The case box, by its own click.
        auto* check = d.GetDlgItemAs<QCheckBox>(IDC_FIND_MATCH_CASE);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        EXPECT_TRUE(check->isChecked());
        ClickRadio(d, IDC_FIND_BACKWARD);
        TypeEntry(d, QStringLiteral("ABC"));
        QTest::keyClick(Edit(d, IDC_FIND_WHAT), Qt::Key_Return);
    });
    EXPECT_EQ(opened, 1);
    Wait();
    // Backward from offset 0 finds nothing; what matters here is what the dialog kept.
    boxes.clear();
    Press(Qt::Key_F, Qt::ControlModifier, [&](CDialog& d) {
        EXPECT_TRUE(IsChecked(d, IDC_FIND_TEXT));
        EXPECT_TRUE(IsChecked(d, IDC_FIND_BACKWARD));
        EXPECT_TRUE(d.GetDlgItemAs<QCheckBox>(IDC_FIND_MATCH_CASE)->isChecked());
        QLineEdit* edit = Edit(d, IDC_FIND_WHAT);
        EXPECT_EQ(edit->text(), QStringLiteral("ABC"));
        EXPECT_EQ(edit->selectedText(), QStringLiteral("ABC"));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(d.IsEnded());
    });
    EXPECT_FALSE(Finder().IsRunning());
    // Esc ended the dialog only: the program is still there.
    EXPECT_TRUE(frame()->isVisible());
}

TEST_F(FindTest, BadEntriesAreRefusedAndTheDialogStaysOpen)
{
    struct Refusal {
        int mode;
        QString text;
        QString message;
    };
    const Refusal cases[] = {
        {IDC_FIND_HEX, QStringLiteral(""), QStringLiteral("Введите, что искать")},
        {IDC_FIND_HEX, QStringLiteral("   "), QStringLiteral("Введите, что искать")},
        {IDC_FIND_HEX, QStringLiteral("4D 5"),
         QStringLiteral("У цифры «5» в позиции 4 нет пары: каждый байт задаётся двумя шестнадцатеричными цифрами "
                        "подряд, например 4D 5A")},
        {IDC_FIND_HEX, QStringLiteral("4D5G"),
         QStringLiteral("Символ «G» в позиции 4 не шестнадцатеричная цифра: допустимы цифры 0–9, буквы A–F и "
                        "пробелы")},
        {IDC_FIND_TEXT, QStringLiteral(""), QStringLiteral("Введите, что искать")},
        {IDC_FIND_TEXT, QStringLiteral("a☺"), QStringLiteral("Символа «☺» в позиции 2 нет в кодировке WINDOWS")},
    };
    StartOn(Counting(300));
    Press(Qt::Key_F, Qt::ControlModifier, [&](CDialog& d) {
        for (const Refusal& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            boxes.clear();
            ClickRadio(d, c.mode);
            TypeEntry(d, c.text);
            QTest::keyClick(Edit(d, IDC_FIND_WHAT), Qt::Key_Return);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].icon, MsgIcon::Warning);
            EXPECT_FALSE(d.IsEnded());
            EXPECT_EQ(QApplication::focusWidget(), Edit(d, IDC_FIND_WHAT));
        }
    });
    EXPECT_FALSE(Finder().IsRunning());
    EXPECT_EQ(CaretOffset(), 0);
}

// Text goes through the code page the character pane shows, and without "С учётом регистра"
// either case of a Latin or Cyrillic letter matches. A repeat after a change of code page
// looks for the same characters in the new one.
TEST_F(FindTest, TextIsFoundInTheCodePageShownInEitherCase)
{
    QByteArray bytes(2048, '.');
    bytes.replace(0x100, 10, Encoded("windows-1251", QStringLiteral("ПрИвЕт Ёж!")));
    bytes.replace(0x300, 10, Encoded("IBM866", QStringLiteral("привет ёЖ!")));
    StartOn(bytes);
    Find(QStringLiteral("привет ёж"), IDC_FIND_TEXT);
    EXPECT_EQ(CaretOffset(), 0x100);
    EXPECT_TRUE(boxes.empty());
    Repeat(false);  // nothing more in Windows-1251
    ASSERT_EQ(boxes.size(), 1u);
    boxes.clear();
    frame()->ExecuteCommand(ID_CHARSET_DOS);
    Repeat(false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0x300);
    // With the case box checked, only the exact letters match.
    Press(Qt::Key_F, Qt::ControlModifier, [&](CDialog& d) {
        d.GetDlgItemAs<QCheckBox>(IDC_FIND_MATCH_CASE)->click();
        ClickRadio(d, IDC_FIND_BACKWARD);
        TypeEntry(d, QStringLiteral("ПрИвЕт"));
        QTest::keyClick(Edit(d, IDC_FIND_WHAT), Qt::Key_Return);
    });
    Wait();
    ASSERT_EQ(boxes.size(), 1u);  // the 1251 bytes of "ПрИвЕт" are other letters in DOS
    EXPECT_EQ(CaretOffset(), 0x300);
}

// Text in UTF-8, UTF-16LE and KOI8-R, case-blind: a capital "Р" of UTF-8 (D0 A0) found for a
// small "р" (D1 80), the entry encoded anew when the encoding changes.
TEST_F(FindTest, TextIsFoundInEveryEncodingInEitherCase)
{
    QByteArray bytes(4096, '.');
    bytes.replace(0x100, 12, QStringLiteral("ПРИВЕТ").toUtf8());
    const QString utf16 = QStringLiteral("ПрИвЕт");
    bytes.replace(0x401, 12, QByteArray(reinterpret_cast<const char*>(utf16.utf16()), 12));
    bytes.replace(0x800, 6, Encoded("KOI8-R", QStringLiteral("пРиВеТ")));
    StartOn(bytes);
    frame()->ExecuteCommand(ID_CHARSET_UTF8);
    Find(QStringLiteral("привет"), IDC_FIND_TEXT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0x100);
    frame()->ExecuteCommand(ID_CHARSET_UTF16LE);
    Repeat(false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0x401) << "at an odd offset too: the file's units are wherever the text is";
    frame()->ExecuteCommand(ID_CHARSET_KOI8R);
    Repeat(false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0x800);
    Repeat(false);
    ASSERT_EQ(boxes.size(), 1u) << "nothing more";
}

// A long search: the progress bar and its Cancel button in the status bar, no key or click
// moves the page, the file stays locked; Esc stops it and the view is as it was.
TEST_F(FindTest, EscStopsALongSearchAndLeavesTheViewAsItWas)
{
    StartOn(QByteArray(32 << 20, '\xFF'));
    Find(QStringLiteral("00"));  // not found, at the usual speed
    boxes.clear();
    SearchJobSeam::SetBlockSize(4);  // now some eight million reads
    PutAt(0x1000, 0x25);
    const int builds = Builds();
    ASSERT_EQ(Press(Qt::Key_F3, Qt::NoModifier), 0);
    ASSERT_TRUE(Finder().IsRunning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return ProgressBar() && ProgressBar()->isVisible(); }, 5000));
    const QRegularExpression progressLine(QStringLiteral("^Поиск «00»: \\d+ %(\\. Esc - отмена)?$"));
    EXPECT_TRUE(progressLine.match(ProgressBar()->text()).hasMatch()) << ProgressBar()->text().toStdString();
    auto* cancel = frame()->m_wndStatusBar.GetStatusBar()->findChild<QToolButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Отмена"));

    // Neither keys nor commands nor the mouse move the page or edit a byte meanwhile.
    int opened = 0;
    AfxSetDialogHook([&](CDialog& d) {
        ++opened;
        d.ClickButton(IDCANCEL);
    });
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Return, Qt::Key_F5, Qt::Key_F3, Qt::Key_Tab})
        Key(k);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    frame()->ExecuteCommand(ID_GOTO_ADDRESS);
    frame()->ExecuteCommand(ID_CHANGE_VALUE);
    AfxSetDialogHook(nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(view()->Page().Top(), 0x1000);
    EXPECT_EQ(view()->Page().Caret(), 0x25);
    EXPECT_EQ(view()->Page().Pane(), 0);
    // The search's own descriptor keeps the lock: nobody else gets the file meanwhile.
    CFile other;
    EXPECT_THROW(other.Open(path, CFile::modeReadWrite), CFileException);
    ASSERT_TRUE(Finder().IsRunning());
    frame()->grab().save(QDir::tempPath() + QStringLiteral("/find-running.png"));

    // Esc held down: the press stops the search, and its repeats after the search has ended do
    // not quit the program.
    QTest::keyPress(view(), Qt::Key_Escape);
    Wait();
    for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress, QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent repeat(type, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(view(), &repeat);
    }
    QTest::keyRelease(view(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(frame()->isVisible());  // Esc stopped the search, not the program
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view()->Page().Top(), 0x1000);
    EXPECT_EQ(view()->Page().Caret(), 0x25);
    EXPECT_EQ(Builds(), builds);
    EXPECT_EQ(ProgressBar(), nullptr);
    EXPECT_EQ(frame()->GetMessageText(), kReady);
    // And the keys work again.
    Key(Qt::Key_Down);
    EXPECT_EQ(view()->Page().Caret(), 0x25 + 16);

    // The status bar's button stops it as Esc does.
    ASSERT_EQ(Press(Qt::Key_F3, Qt::NoModifier), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return ProgressBar() && ProgressBar()->isVisible(); }, 5000));
    cancel = frame()->m_wndStatusBar.GetStatusBar()->findChild<QToolButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    Wait();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0x1000 + 0x25 + 16);
    EXPECT_EQ(ProgressBar(), nullptr);
}

// A file opened while a search runs ends it: nothing of the old file's outcome reaches the new one.
TEST_F(FindTest, OpeningAnotherFileAbandonsTheSearch)
{
    StartOn(QByteArray(8 << 20, '\xFF'));
    const QByteArray other = MakeFile(QStringLiteral("other.bin"), Counting(4096));
    Find(QStringLiteral("00"));  // not found, at the usual speed
    boxes.clear();
    SearchJobSeam::SetBlockSize(4);
    ASSERT_EQ(Press(Qt::Key_F3, Qt::NoModifier), 0);
    ASSERT_TRUE(Finder().IsRunning());
    ASSERT_TRUE(app->OpenDocumentFile(other));
    EXPECT_FALSE(Finder().IsRunning());
    Settle();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(view()->Page().FileLength(), 4096);
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(ProgressBar(), nullptr);
}

// The file changed by another program between the hit and its showing: the hit is not shown
// where its bytes no longer are.
TEST_F(FindTest, AHitWhoseBytesChangedMeanwhileIsNotShown)
{
    QByteArray bytes(512 << 10, '\x11');
    bytes.replace(0x500, 3, "\xAB\xCD\xEF");
    const int late = (512 << 10) - 0x100;
    bytes.replace(late, 3, "\xAB\xCD\xEF");
    StartOn(bytes);
    Find(QStringLiteral("AB CD EF"));
    ASSERT_EQ(CaretOffset(), 0x500);
    SearchJobSeam::SetBlockSize(4);  // long enough to go on behind
    // The worker finishes; its word waits in the window's queue while the bytes change.
    const int ended = SearchJobSeam::EndedCount();
    ASSERT_EQ(Press(Qt::Key_F3, Qt::NoModifier), 0);
    ASSERT_TRUE(Finder().IsRunning());
    for (int i = 0; i < 4000 && SearchJobSeam::EndedCount() == ended; ++i)
        QTest::qSleep(5);
    ASSERT_GT(SearchJobSeam::EndedCount(), ended);
    {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(late + 1);
        f.write("\x00", 1);
    }
    Wait();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Файл изменился во время поиска: найденные байты уже не те. Повторите поиск"));
    EXPECT_EQ(CaretOffset(), 0x500);
}

// Another program cuts the file short under a long search: the view follows the new length,
// the search ends where the file now ends and says it found nothing; nothing reads past the end.
TEST_F(FindTest, AFileCutShortDuringASearchEndsItWithAClearOutcome)
{
    StartOn(QByteArray(8 << 20, '\xFF'));
    PutAt(0x100, 0);
    Find(QStringLiteral("00"));  // not found, at the usual speed
    boxes.clear();
    SearchJobSeam::SetBlockSize(4);
    ASSERT_EQ(Press(Qt::Key_F3, Qt::NoModifier), 0);
    ASSERT_TRUE(Finder().IsRunning());
    ASSERT_EQ(::truncate(path.constData(), 4096), 0);
    Wait();
    ASSERT_TRUE(QTest::qWaitFor([this] { return view()->Page().FileLength() == 4096; }, 5000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("«00» не найдено до конца файла"));
    EXPECT_EQ(CaretOffset(), 0x100);
    EXPECT_EQ(pane(7), QStringLiteral("4096"));
}

// Quick searches end before the next key is read, so keys typed ahead are not lost to a search
// still running: F3 twice at once walks two hits.
TEST_F(FindTest, KeysTypedAheadOfAQuickSearchAreKept)
{
    QByteArray bytes(4096, '.');
    for (int at : {0x100, 0x200, 0x300})
        bytes.replace(at, 2, "MZ");
    StartOn(bytes);
    Find(QStringLiteral("4D 5A"));
    ASSERT_EQ(CaretOffset(), 0x100);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == frame(); }, 2000));
    Key(Qt::Key_F3);
    Key(Qt::Key_F3);
    Key(Qt::Key_Right);
    Wait();
    EXPECT_EQ(CaretOffset(), 0x301);
    EXPECT_TRUE(boxes.empty());
}

// The largest file there can be, 2^63 - 1 bytes: a hit three bytes before its end is found
// forward from its first byte, and one at offset 0 backward from its last.
TEST_F(FindTest, TheLargestFileIsSearchedToBothEnds)
{
    CLargestFile largest;
    if (!largest.Made())
        GTEST_SKIP() << largest.Why();
    const FileOffset n = CLargestFile::kLength;
    ASSERT_TRUE(largest.Write(0, "MZ\x90"));
    ASSERT_TRUE(largest.Write(n - 4, "TAIL"));
    largest.Close();
    ASSERT_TRUE(Start());
    SetClientSize(kHexClient);
    ASSERT_TRUE(app->OpenDocumentFile(largest.Path()));
    ASSERT_EQ(view()->Page().FileLength(), n);
    Settle();

    Find(QStringLiteral("54 41 49 4C"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), n - 4);
    EXPECT_EQ(pane(5), QStringLiteral("7FFFFFFFFFFFFFFB"));
    // Nothing after it: the search from the byte after the caret ends at the file's end.
    Repeat(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("«54 41 49 4C» не найдено до конца файла"));
    boxes.clear();

    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(CaretOffset(), n - 1);
    Find(QStringLiteral("4D 5A 90"), IDC_FIND_HEX, IDC_FIND_BACKWARD);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(view()->Page().Top(), 0);
    // And forward from the last byte's own offset finds nothing, with no sum past the end.
    Key(Qt::Key_End, Qt::ControlModifier);
    Repeat(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(CaretOffset(), n - 1);
}

}  // namespace

// A hit is selected, the caret on its first byte; the next hit selects that one instead.
TEST_F(FindTest, AHitIsSelectedWithTheCaretOnItsFirstByte)
{
    QByteArray bytes(4096, '\0');
    for (int at : {0x230, 0x901})
        bytes.replace(at, 3, "MZP");
    StartOn(bytes);
    Find(QStringLiteral("4d5a50"));
    const Selection& sel = view()->Page().GetSelection();
    ASSERT_TRUE(sel.IsActive());
    EXPECT_EQ(sel.Start(), 0x230);
    EXPECT_EQ(sel.End(), 0x232);
    EXPECT_EQ(view()->CaretOffset(), 0x230);
    Repeat(false);
    EXPECT_EQ(sel.Start(), 0x901);
    EXPECT_EQ(sel.End(), 0x903);
    EXPECT_EQ(view()->CaretOffset(), 0x901);
    // A plain move ends it, as any other.
    Key(Qt::Key_Right);
    EXPECT_FALSE(view()->Page().GetSelection().IsActive());
}
