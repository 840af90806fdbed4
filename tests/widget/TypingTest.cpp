// Typing over the page through the real window: input mode and its caret, the digit rules of
// each radix, Esc, the write at the moment the caret leaves a byte (on disk, one write a byte),
// characters in both code pages, and the undo step a typed run makes.

#include "ViewFixture.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include "platform/TestHooks.h"

#include <QClipboard>

#include <sys/uio.h>

#include <string>

namespace {

// The file's writes, counted at its system call: the journal writes through calls of its own.
int g_fileWrites = 0;
ssize_t CountingPwrite(int fd, const void* buf, size_t count, off_t offset)
{
    ++g_fileWrites;
    return ::pwrite(fd, buf, count, offset);
}
ssize_t CountingPwritev2(int fd, const struct iovec* iov, int iovcnt, off_t offset, int flags)
{
    ++g_fileWrites;
    return ::pwritev2(fd, iov, iovcnt, offset, flags);
}
const FileSystemCalls kCountingCalls = {::pread, CountingPwrite, ::fdatasync, CountingPwritev2};

std::string Str(const QString& s)
{
    return s.toStdString();
}

}  // namespace

class TypingTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        g_fileWrites = 0;
        AfxSetBeepHook([this] { ++beeps; });
    }
    void TearDown() override
    {
        AfxSetFileSystemCalls(nullptr);
        AfxSetBeepHook(nullptr);
        ViewFixture::TearDown();
    }

    // Opens a file of these bytes with input mode on and counts the file's writes from then on.
    void StartTyping(const QByteArray& bytes, UINT radix = ID_VIEW_HEX)
    {
        StartOn(bytes);
        ASSERT_TRUE(frame()->ExecuteCommand(radix));
        Key(Qt::Key_Insert);
        ASSERT_TRUE(view()->Typing().IsActive());
        AfxSetFileSystemCalls(&kCountingCalls);
    }
    // Types the characters as the keyboard does, each its own key press.
    void Type(const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(view(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::KeyAction::Click, view(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QByteArray Disk(FileOffset offset, int count) const { return ReadAt(path, offset, count); }
    // The numeric pane's text for the byte at page index i, as the page shows it now.
    QString Shown(int i) const
    {
        const CTolvaneView* v = view();
        const char* line = v->Page().Text() + (i / v->Page().BytesPerLine()) * v->Page().LineLength();
        return QString::fromLatin1(line + NumericColumn({v->Page().Rows(), v->Page().BytesPerLine(), v->Page().PageBytes(),
                                                         v->Page().LineLength(), v->Page().AddressDigits()})
                                       + (i % v->Page().BytesPerLine()) * (v->Page().Digits() + 1),
                                   v->Page().Digits());
    }
    // The character pane's character for the byte at page index i.
    char ShownChar(int i) const
    {
        const CTolvaneView* v = view();
        return v->Page().Text()[size_t((i / v->Page().BytesPerLine()) * v->Page().LineLength() + v->Page().LineLength()
                                     - v->Page().BytesPerLine() - 1 + i % v->Page().BytesPerLine())];
    }
    // The caret's rectangle where the numeric pane puts digit d of the byte at page index i.
    QRect DigitRect(int i, int d) const
    {
        const CTolvaneView* v = view();
        const int column = v->Page().AddressDigits() + 2 + (i % v->Page().BytesPerLine()) * (v->Page().Digits() + 1) + d;
        return QRect(column * v->Page().CharWidth(), (i / v->Page().BytesPerLine()) * v->Page().LineHeight(), v->Page().CharWidth(),
                     v->Page().LineHeight());
    }

    int beeps = 0;
};

TEST_F(TypingTest, InsTogglesInputModeWithItsCheckMarkAndCaretAndTheSettingsKeepIt)
{
    StartOn(Counting(64));
    const QRect wide = view()->GetCaretRect();
    EXPECT_EQ(wide.width(), 2 * 8) << "outside input mode the caret covers the byte";
    Key(Qt::Key_Right);
    Key(Qt::Key_Insert);
    EXPECT_TRUE(view()->Typing().IsOn());
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(1, 0));
    DropDown(frame(), 1);
    EXPECT_TRUE(frame()->GetCommandAction(ID_EDIT_INPUT_MODE)->isChecked());
    CloseMenus();
    Activate();
    // Typing moves the one-digit caret over the digit that typing replaces next.
    Type(QStringLiteral("7"));
    EXPECT_EQ(Shown(1), QStringLiteral("71"));
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(1, 1));
    // The character pane keeps its one-character caret.
    Key(Qt::Key_Tab);
    EXPECT_EQ(view()->GetCaretRect().width(), 8);

    // Remembered for the next run.
    Stop();
    EXPECT_EQ(QSettings(SettingsPath(), QSettings::IniFormat).value(QStringLiteral("Settings/InputMode")).toInt(), 1);
    ASSERT_TRUE(Start({path}));
    EXPECT_TRUE(view()->Typing().IsActive());
    EXPECT_EQ(view()->GetCaretRect().width(), 8);
    Key(Qt::Key_Insert);
    EXPECT_FALSE(view()->Typing().IsOn());
    EXPECT_EQ(view()->GetCaretRect().width(), 16);
    Stop();
    ASSERT_TRUE(Start({path}));
    EXPECT_FALSE(view()->Typing().IsOn());
}

TEST_F(TypingTest, InputModeIsGreyWhereNothingMayBeWrittenAndTypesNothingThere)
{
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"no file", [this] { ASSERT_TRUE(Start()); }},
        {"read-only", [this] {
             path = MakeFile(QStringLiteral("ro.bin"), Counting(64));
             ASSERT_TRUE(Start({"-r", path}));
         }},
        {"deleted", [this] {
             StartOn(Counting(64));
             ASSERT_TRUE(QFile::remove(QFile::decodeName(path)));
             ASSERT_TRUE(QTest::qWaitFor([&] { return doc()->GetPathState() != CFileWatcher::PathState::Same; }, 5000));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsPath());
        {
            QSettings settings(SettingsPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Settings/InputMode"), 1);
        }
        c.open();
        DropDown(frame(), 1);
        EXPECT_FALSE(frame()->GetCommandAction(ID_EDIT_INPUT_MODE)->isEnabled());
        EXPECT_FALSE(frame()->GetCommandAction(ID_EDIT_PASTE)->isEnabled());
        EXPECT_TRUE(frame()->GetCommandAction(ID_EDIT_INPUT_MODE)->isChecked()) << "still on, only idle";
        CloseMenus();
        EXPECT_FALSE(view()->Typing().IsActive());
        if (view()->Page().FileLength() > 0) {
            EXPECT_EQ(view()->GetCaretRect().width(), 16);
            const QByteArray before = ReadAll(path);
            Type(QStringLiteral("41"));
            Key(Qt::Key_Down);
            EXPECT_EQ(ReadAll(path), before);
        }
        Stop();
    }
}

// The digit rules, one row a case: the byte at offset 1 of a four-byte file holds `start`, the
// caret stands on its first digit, the keys are typed; what the file, the page, the caret and
// the beep say afterwards.
struct DigitCase {
    const char* what;
    UINT radix;
    int start;
    const char* keys;
    const char* disk;   // bytes 1 and 2 in HEX after the keys
    const char* shown;  // byte 1 as the page shows it
    FileOffset caret;   // the caret's byte
    int digit;          // and its digit
    int beeps;
    int writes;
};

class DigitRuleTest : public TypingTest, public ::testing::WithParamInterface<DigitCase>
{
};

TEST_P(DigitRuleTest, TypedThroughTheWindow)
{
    const DigitCase& c = GetParam();
    QByteArray bytes("\x10\x00\x20\x30", 4);
    bytes[1] = char(c.start);
    StartTyping(bytes, c.radix);
    Key(Qt::Key_Right);  // the outside-input step would go to byte 1 too; here: digit by digit
    while (CaretOffset() != 1 || view()->Typing().CaretDigit() != 0)
        Key(Qt::Key_Right);
    g_fileWrites = 0;
    for (const char* k = c.keys; *k; ++k) {
        if (*k == '\b')
            Key(Qt::Key_Backspace);
        else
            QTest::keyClick(view(), *k);
    }
    EXPECT_EQ(Disk(1, 2).toHex().toUpper(), QByteArray(c.disk));
    EXPECT_EQ(Shown(1), QString::fromLatin1(c.shown));
    EXPECT_EQ(CaretOffset(), c.caret);
    EXPECT_EQ(view()->Typing().CaretDigit(), c.digit);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(int(c.caret), c.digit));
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(g_fileWrites, c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Radices, DigitRuleTest,
    ::testing::Values(
        DigitCase{"HEX one digit: shown, not written", ID_VIEW_HEX, 0x00, "4", "0020", "40", 1, 1, 0, 0},
        DigitCase{"HEX a byte: written, on to the next", ID_VIEW_HEX, 0x00, "4a", "4A20", "4A", 2, 0, 0, 1},
        DigitCase{"HEX either case", ID_VIEW_HEX, 0x00, "Fc", "FC20", "FC", 2, 0, 0, 1},
        DigitCase{"HEX runs on into the next byte", ID_VIEW_HEX, 0x00, "123", "1220", "12", 2, 1, 0, 1},
        DigitCase{"HEX a letter past f is no digit", ID_VIEW_HEX, 0x55, "g", "5520", "55", 1, 0, 0, 0},
        DigitCase{"Backspace is not an edit key", ID_VIEW_HEX, 0x55, "7\b", "5520", "75", 1, 1, 0, 0},
        DigitCase{"DEC keeps the digits typed over", ID_VIEW_DEC, 123, "2", "7B20", "223", 1, 1, 0, 0},
        DigitCase{"DEC past 255 is refused", ID_VIEW_DEC, 0, "3", "0020", "000", 1, 0, 1, 0},
        DigitCase{"DEC 256 is refused at its last digit", ID_VIEW_DEC, 0, "256", "0020", "250", 1, 2, 1, 0},
        DigitCase{"DEC 255 then", ID_VIEW_DEC, 0, "2565", "FF20", "255", 2, 0, 1, 1},
        DigitCase{"DEC a letter is no digit", ID_VIEW_DEC, 7, "a", "0720", "007", 1, 0, 0, 0},
        DigitCase{"OCT 4 first is past 255", ID_VIEW_OCT, 0, "4", "0020", "000", 1, 0, 1, 0},
        DigitCase{"OCT 377", ID_VIEW_OCT, 0, "377", "FF20", "377", 2, 0, 0, 1},
        DigitCase{"OCT 8 is no digit", ID_VIEW_OCT, 0, "8", "0020", "000", 1, 0, 0, 0},
        DigitCase{"BIN a byte", ID_VIEW_BIN, 0, "10100101", "A520", "10100101", 2, 0, 0, 1},
        DigitCase{"BIN 2 is no digit", ID_VIEW_BIN, 0, "2", "0020", "00000000", 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DigitCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(TypingTest, OnTheFilesLastByteTheCaretStaysAndEachByteIsOneWrite)
{
    StartTyping(QByteArray("\x01\x02\x03", 3));
    Key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(CaretOffset(), 2);
    Type(QStringLiteral("7e"));
    EXPECT_EQ(Disk(0, 3), QByteArray("\x01\x02\x7E", 3));
    EXPECT_EQ(CaretOffset(), 2);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(2, 1));
    EXPECT_EQ(g_fileWrites, 1);
    // Typed again, the last digit is replaced and written again.
    Type(QStringLiteral("5"));
    EXPECT_EQ(Disk(2, 1), QByteArray("\x75", 1));
    EXPECT_EQ(g_fileWrites, 2);
    // Right goes nowhere past the last digit of the file.
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 2);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(2, 1));
}

TEST_F(TypingTest, LeftAndRightGoDigitByDigitAndTheOtherKeysAsEver)
{
    StartTyping(Counting(256));
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(0, 1));
    Key(Qt::Key_Right);
    EXPECT_EQ(CaretOffset(), 1);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(1, 0));
    Key(Qt::Key_Left);
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(0, 1));
    // Down moves by a line, onto the first digit.
    Key(Qt::Key_Down);
    EXPECT_EQ(CaretOffset(), 16);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(16, 0));
    // At a line's end Right goes on to the next line's first byte; at the page's end it scrolls.
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CaretOffset(), 255);
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Left);
    EXPECT_EQ(CaretOffset(), 0);
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(0, 0));
    EXPECT_EQ(g_fileWrites, 0);
}

// Esc with a byte half typed puts it back and writes nothing, and the program goes on; with
// nothing half typed it quits, as without input mode.
TEST_F(TypingTest, EscPutsAHalfTypedByteBackAndOnlyThenQuits)
{
    StartTyping(Counting(64));
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Type(QStringLiteral("f"));
    ASSERT_EQ(Shown(1), QStringLiteral("F1"));
    EXPECT_EQ(pane(4), QStringLiteral("F1")) << "the status shows the byte as typed";
    // Held down, its repeats do not quit either.
    QTest::keyPress(view(), Qt::Key_Escape);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(view(), &repeat);
    QTest::keyRelease(view(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(Shown(1), QStringLiteral("01"));
    EXPECT_EQ(pane(4), QStringLiteral("01"));
    EXPECT_EQ(view()->GetCaretRect(), DigitRect(1, 0));
    EXPECT_EQ(Disk(1, 1), QByteArray("\x01", 1));
    // Nothing half typed: moving on writes nothing.
    Key(Qt::Key_Down);
    EXPECT_EQ(g_fileWrites, 0);
    EXPECT_EQ(Disk(0, 64), Counting(64));
    Key(Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(frame() && frame()->isVisible()) << "Esc with nothing half typed quits";
}

// The byte half typed is written exactly when the caret leaves it, whatever takes it away, and
// not a moment before: checked on disk before and after, one write.
TEST_F(TypingTest, AHalfTypedByteIsWrittenWhenTheCaretLeavesIt)
{
    struct Case {
        const char* what;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Right past its last digit", [this] { Key(Qt::Key_Right); Key(Qt::Key_Right); }},
        {"Down", [this] { Key(Qt::Key_Down); }},
        {"Page Down", [this] { Key(Qt::Key_PageDown); }},
        {"Ctrl+Right", [this] { Key(Qt::Key_Right, Qt::ControlModifier); }},
        {"Tab", [this] { Key(Qt::Key_Tab); }},
        {"a click", [this] { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(200, 40)); }},
        {"the scroll bar", [this] { Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"a command", [this] { frame()->ExecuteCommand(ID_VIEW_DEC); }},
        {"Ins", [this] { Key(Qt::Key_Insert); }},
        {"the focus lost", [this] { view()->clearFocus(); }},
        {"closing", [this] { Stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsPath());
        StartTyping(Counting(4096));
        Key(Qt::Key_Down);
        Type(QStringLiteral("a"));
        ASSERT_EQ(CaretOffset(), 16);
        // Keys that move nothing leave the byte half typed.
        QTest::keyClick(view(), Qt::Key_Shift);
        QTest::keyClick(view(), Qt::Key_Control);
        EXPECT_EQ(g_fileWrites, 0) << "not yet";
        EXPECT_EQ(Disk(16, 1), QByteArray("\x10", 1));
        c.leave();
        EXPECT_EQ(Disk(16, 1), QByteArray("\xA0", 1));
        EXPECT_EQ(g_fileWrites, 1);
        Stop();
        AfxSetFileSystemCalls(nullptr);
        g_fileWrites = 0;
    }
}

// A character typed in the character pane is its byte in the code page the pane shows.
TEST_F(TypingTest, CharactersAreTypedInTheCodePageShown)
{
    struct Case {
        UINT codePage;
        QString typed;
        QByteArray bytes;
    };
    const Case cases[] = {
        {ID_CHARSET_WINDOWS, QStringLiteral("Жa€"), QByteArray("\xC6\x61\x88", 3)},
        {ID_CHARSET_DOS, QStringLiteral("Жa"), QByteArray("\x86\x61", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.codePage));
        StartTyping(QByteArray(8, '\x01'));
        ASSERT_TRUE(frame()->ExecuteCommand(c.codePage));
        Key(Qt::Key_Tab);
        g_fileWrites = 0;
        Type(c.typed);
        EXPECT_EQ(Disk(0, int(c.bytes.size())), c.bytes);
        EXPECT_EQ(CaretOffset(), c.bytes.size());
        EXPECT_EQ(g_fileWrites, c.bytes.size()) << "a write for every character, at once";
        // The pane shows the character typed, the numeric pane its value.
        EXPECT_EQ(ShownChar(0), char(view()->Page().CharTable()[static_cast<unsigned char>(c.bytes[0])]));
        EXPECT_EQ(Shown(0), QString::fromLatin1(c.bytes.left(1).toHex().toUpper()));
        EXPECT_EQ(beeps, 0);
        Stop();
        QFile::remove(SettingsPath());
    }
}

// A character no byte of the code page shows is refused with the beep and a message, also one
// beyond the first 65536 code points, which the key event carries as two halves.
TEST_F(TypingTest, ACharacterMissingFromTheCodePageIsRefusedWithAMessage)
{
    struct Case {
        UINT codePage;
        QString typed;
        const char* message;
    };
    const Case cases[] = {
        {ID_CHARSET_WINDOWS, QStringLiteral("λ"), "Символ «λ» нельзя записать в кодировке WINDOWS"},
        {ID_CHARSET_DOS, QStringLiteral("ß"), "Символ «ß» нельзя записать в кодировке DOS"},
        {ID_CHARSET_WINDOWS, QString::fromUcs4(U"\U0001F600", 1), "Символ «\U0001F600» нельзя записать в кодировке WINDOWS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StartTyping(QByteArray(8, '\x01'));
        ASSERT_TRUE(frame()->ExecuteCommand(c.codePage));
        Key(Qt::Key_Tab);
        g_fileWrites = 0;
        beeps = 0;
        QTest::sendKeyEvent(QTest::KeyAction::Click, view(), Qt::Key_unknown, c.typed, Qt::NoModifier);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(frame()->GetMessageText(), QString::fromUtf8(c.message));
        EXPECT_EQ(g_fileWrites, 0);
        EXPECT_EQ(CaretOffset(), 0);
        EXPECT_EQ(ReadAll(path), QByteArray(8, '\x01'));
        Stop();
        QFile::remove(SettingsPath());
    }
}

// A run typed without other moves of the caret is one undo step, and the undo shows its first
// byte; a move in between makes two.
TEST_F(TypingTest, ARunOfTypedBytesIsOneUndoStep)
{
    StartTyping(Counting(4096));
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Down);  // offset 0x110
    Type(QStringLiteral("414243"));
    Key(Qt::Key_Tab);
    Type(QStringLiteral("DE"));  // after Tab: a run of its own
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Type(QStringLiteral("F"));  // and after a move away and back
    QByteArray expected = Counting(4096);
    expected.replace(0x110, 6, QByteArray("ABCDEF"));
    ASSERT_EQ(ReadAll(path), expected);
    Key(Qt::Key_End, Qt::ControlModifier);

    struct Step {
        FileOffset first;
        int count;
    };
    for (const Step& s : {Step{0x115, 1}, Step{0x113, 2}, Step{0x110, 3}}) {
        SCOPED_TRACE(s.first);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(CaretOffset(), s.first) << "the view goes to the step's first byte";
        expected.replace(qsizetype(s.first), s.count, Counting(4096).mid(qsizetype(s.first), s.count));
        EXPECT_EQ(ReadAll(path), expected);
    }
    EXPECT_EQ(ReadAll(path), Counting(4096));
    EXPECT_FALSE(doc()->CanUndo());
}

// Ctrl+V writes the clipboard's bytes over the file from the caret: one write, or a message
// and nothing written.
struct PasteCase {
    const char* what;
    UINT radix;
    bool characterPane;
    const char* clipboard;  // UTF-8
    FileOffset at;
    const char* bytes;      // the bytes written there, in HEX; nullptr: refused
    const char* message;    // the refusal's text
};

class PasteTest : public TypingTest, public ::testing::WithParamInterface<PasteCase>
{
};

TEST_P(PasteTest, ThroughCtrlV)
{
    const PasteCase& c = GetParam();
    StartOn(Counting(64));
    ASSERT_TRUE(frame()->ExecuteCommand(c.radix));
    if (c.characterPane)
        Key(Qt::Key_Tab);
    for (FileOffset i = 0; i < c.at; ++i)
        Key(Qt::Key_Right);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    AfxSetFileSystemCalls(&kCountingCalls);
    Key(Qt::Key_V, Qt::ControlModifier);
    QByteArray expected = Counting(64);
    if (c.bytes) {
        const QByteArray bytes = QByteArray::fromHex(c.bytes);
        expected.replace(qsizetype(c.at), bytes.size(), bytes);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : Str(boxes[0].text));
        EXPECT_EQ(g_fileWrites, 1) << "one paste is one write";
        // The page shows the pasted bytes at once, the caret stays where the paste began.
        char digits[8];
        FormatByte(static_cast<unsigned char>(bytes[0]), view()->Page().Radix(), digits);
        EXPECT_EQ(Shown(int(c.at)), QString::fromLatin1(digits, view()->Page().Digits()));
        EXPECT_EQ(CaretOffset(), c.at);
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Str(boxes[0].text), c.message);
        EXPECT_EQ(g_fileWrites, 0);
    }
    EXPECT_EQ(ReadAll(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteTest,
    ::testing::Values(
        PasteCase{"HEX with blanks", ID_VIEW_HEX, false, "4D 5a\n90", 3, "4D5A90", nullptr},
        PasteCase{"HEX without", ID_VIEW_HEX, false, "4d5A90ff", 0, "4D5A90FF", nullptr},
        PasteCase{"DEC", ID_VIEW_DEC, false, "  255 0\t7 ", 10, "FF0007", nullptr},
        PasteCase{"OCT", ID_VIEW_OCT, false, "377 1", 62, "FF01", nullptr},
        PasteCase{"BIN", ID_VIEW_BIN, false, "10000001 1", 5, "8101", nullptr},
        PasteCase{"the character pane", ID_VIEW_HEX, true, "AЖ€", 1, "41C688", nullptr},
        PasteCase{"past the end", ID_VIEW_HEX, false, "01 02 03", 62, nullptr,
                  "Вставка не помещается в файл: вставляется 3 байт, а от адреса 0000003E до конца файла 2 байт. "
                  "Длина файла не меняется, ничего не записано"},
        PasteCase{"a bad character", ID_VIEW_HEX, false, "41 4G", 0, nullptr,
                  "Символ «G» в позиции 5 не шестнадцатеричная цифра: допустимы цифры 0–9, буквы A–F и пробелы"},
        PasteCase{"a bad DEC digit", ID_VIEW_DEC, false, "12 x", 0, nullptr,
                  "Символ «x» в позиции 4 не десятичная цифра: допустимы цифры 0–9 и пробелы"},
        PasteCase{"a value past a byte", ID_VIEW_DEC, false, "1 256", 0, nullptr,
                  "Число «256» в позиции 3 не помещается в байт: наибольшее значение 255"},
        PasteCase{"a character the code page lacks", ID_VIEW_HEX, true, "Aλ", 0, nullptr,
                  "Символа «λ» в позиции 2 нет в кодировке WINDOWS"},
        PasteCase{"nothing", ID_VIEW_HEX, false, " \n", 0, nullptr,
                  "Нечего вставлять: в буфере обмена нет ни одного байта"}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return "case" + std::to_string(info.index); });

// A paste across pages is one undo step that puts every byte back, and the undo shows its start.
TEST_F(TypingTest, AnUndoOfAPasteRestoresEveryByte)
{
    const QByteArray original = Counting(8192);
    StartOn(original);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_Down);  // offset 0x110
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("%1 ").arg((i * 37 + 11) & 0xFF, 2, 16, QLatin1Char('0'));
    QGuiApplication::clipboard()->setText(text);
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(boxes.empty());
    ASSERT_NE(ReadAll(path), original);
    EXPECT_EQ(ReadAt(path, 0x110 + 2999, 1).at(0), char((2999 * 37 + 11) & 0xFF));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(CaretOffset(), 0x110);
    EXPECT_FALSE(doc()->CanUndo()) << "one step";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ReadAt(path, 0x110 + 2999, 1).at(0), char((2999 * 37 + 11) & 0xFF));
}

// A byte half typed when another program moves the file away can reach it no more: it is put
// back on the page, typing stops, and nothing is written when the caret then moves.
TEST_F(TypingTest, AHalfTypedByteIsGivenUpWhenThePathLosesTheFile)
{
    StartTyping(Counting(64));
    Type(QStringLiteral("e"));
    ASSERT_EQ(Shown(0), QStringLiteral("E0"));
    const QString moved = dir.filePath(QStringLiteral("moved.bin"));
    ASSERT_TRUE(QFile::rename(QFile::decodeName(path), moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doc()->GetPathState() != CFileWatcher::PathState::Same; }, 5000));
    Settle();
    EXPECT_EQ(Shown(0), QStringLiteral("00"));
    EXPECT_FALSE(view()->Typing().IsActive());
    EXPECT_EQ(view()->GetCaretRect().width(), 16);
    Key(Qt::Key_Down);
    Type(QStringLiteral("12"));
    EXPECT_EQ(g_fileWrites, 0);
    EXPECT_TRUE(boxes.empty()) << "nothing was tried, so nothing was refused";
    EXPECT_EQ(ReadAll(QFile::encodeName(moved)), Counting(64));
}

// With Shift the arrows select byte by byte in input mode too; typing then ends the selection.
TEST_F(TypingTest, ShiftArrowsSelectInInputModeAndTypingEndsTheSelection)
{
    StartTyping(Counting(64));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(CaretOffset(), 2);
    EXPECT_TRUE(view()->Page().GetSelection().IsActive());
    Type(QStringLiteral("9"));
    EXPECT_FALSE(view()->Page().GetSelection().IsActive());
    EXPECT_EQ(Shown(2), QStringLiteral("92"));
    EXPECT_EQ(g_fileWrites, 0);
}
