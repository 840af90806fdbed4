// The command vocabulary as the user meets it: the menu, the accelerator keys, the toolbar, the
// prompts in the status bar and the tooltips, and the rules that grey and mark each command.

#include "AppFixture.h"
#include "ShellProbe.h"

#include "res/Resource.h"

#include "platform/Resources.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <string>

namespace {

// How a command's item and button look, by the state of the view.
enum class Rule {
    Always,       // enabled, never marked
    WhileLength,  // enabled while the open file has at least one byte
    WhileWritable,  // enabled while the open file has at least one byte and may be written
    Radix,        // marked while m_nRadix is `mark`
    Charset,      // marked while m_nCharset is `mark`
    BarShown,     // marked while its bar is visible
    Recent,       // the recent-file rule
    Step,         // enabled while the journal has a step to take: never right after a start
    DeviceViewed,  // enabled while a block device is open for viewing: never for a file
    WhileSelection,  // enabled while bytes are selected, which no start-up leaves
    WindowShown,  // marked while the values window is shown, which no start-up does
    WhileFile,    // enabled while a file is open, empty or not
    WhileComparing,  // enabled while a comparison is open, which no start-up opens
};

// One row holds what the two table-driven tests expect of one command. A command gets one row
// only, since the first row that names it takes its action out of the set of placed items and a
// second row would find it gone.
struct CommandRow {
    UINT id;
    // A row with -1 here and 0 for the toolbar is checked only for its keys and for not showing up
    // in a menu or on the toolbar. Its text, prompt, tooltip and rule are then not compared with
    // anything.
    int menu;             // index in the menu bar; -1: no menu item
    // Matched against the submenu's title by its exact text. When it is set, position counts
    // inside that submenu and not in the menu around it.
    const char* submenu;  // the submenu the item is in, or nullptr
    // A direct index into the menu's actions, from 0. The recent-file item is at 6 because five
    // items and the separator at 5 stand before it, so an item added higher up shifts the position
    // of all rows below it in that menu.
    int position;         // the item's place in its menu, separators counted
    const char* text;     // "&" and the key after a tab, as the menu shows it
    UINT key;             // virtual key of the accelerator; 0: none
    // A row with a key must include FVIRTKEY, because the test adds that bit to the table's entry
    // before it compares the two. Without a key the value is not read.
    unsigned fVirt;
    // The test subtracts 1 to index the toolbar's actions. The separators take places 2 and 4,
    // which is why the rows use 1, 3 and 5 to 8.
    int toolbar;          // place on the toolbar, from 1, separators counted; 0: none
    const char* prompt;
    // A row with a toolbar place needs a tooltip here, because the button's text is compared with
    // it without a null check. For a command in a menu only, nullptr skips the tooltip check.
    const char* tooltip;  // nullptr: none
    Rule rule;
    // Read for Radix and Charset only: 0 to 3 stand for BIN, OCT, DEC and HEX, and 0 to 4 for DOS,
    // WINDOWS, KOI8-R, UTF-8 and UTF-16LE. The redo row spells out a 0 merely to reach the fields
    // after it.
    int mark = 0;
    // The keys are compared by index, so this one must come after the first key in the accelerator
    // table too. For redo that means Ctrl+Y first and Ctrl+Shift+Z second.
    UINT key2 = 0;  // a second accelerator for the command; 0: none
    unsigned fVirt2 = 0;
};

constexpr unsigned V = FVIRTKEY;

// The table is checked in both directions: each row must be found in the program, and each menu
// item, button and accelerator of the program must belong to a row. A new command therefore needs
// a row here, and the positions below it in the same menu need adjusting. The order of the rows
// themselves carries no meaning.
const CommandRow kCommands[] = {
    {ID_FILE_OPEN, 0, nullptr, 0, "&Открыть...\tCtrl+O", 'O', V | FCONTROL, 1, "Открытие файла", "Открыть",
     Rule::Always},
    {ID_FILE_OPEN_READ_ONLY, 0, nullptr, 1, "Открыть для &просмотра...", 0, 0, 0,
     "Открытие файла только для просмотра", nullptr, Rule::Always},
    {ID_FILE_COMPARE, 0, nullptr, 2, "Сравнить с &файлом...\tCtrl+K", 'K', V | FCONTROL, 0,
     "Сравнение открытого файла с другим файлом байт за байтом", nullptr, Rule::WhileFile},
    {ID_FILE_CLOSE_COMPARE, 0, nullptr, 3, "Закрыть &сравнение", 0, 0, 0, "Закрытие второго файла сравнения", nullptr,
     Rule::WhileComparing},
    {ID_FILE_SAVE_SELECTION, 0, nullptr, 4, "Сохранить &выделенное как...", 0, 0, 0,
     "Сохранение выделенных байтов в новом файле", nullptr, Rule::WhileSelection},
    {ID_FILE_MRU_FILE1, 0, nullptr, 6, "Недавно открытый файл", 0, 0, 0, "Открыть этот файл", nullptr,
     Rule::Recent},
    {ID_APP_EXIT, 0, nullptr, 8, "В&ыход\tEsc", VK_ESCAPE, V, 0, "Выход из приложения", "Выход", Rule::Always},
    {ID_EDIT_UNDO, 1, nullptr, 0, "&Отменить\tCtrl+Z", 'Z', V | FCONTROL, 0, "Отмена последнего изменения файла",
     nullptr, Rule::Step},
    // Ctrl+Shift+Z does what Ctrl+Y does.
    {ID_EDIT_REDO, 1, nullptr, 1, "&Повторить\tCtrl+Y", 'Y', V | FCONTROL, 0, "Повторение отменённого изменения",
     nullptr, Rule::Step, 0, 'Z', V | FCONTROL | FSHIFT},
    {ID_CHANGE_VALUE, 1, nullptr, 3, "&Изменить значение...\tEnter", VK_RETURN, V, 0,
     "Изменение значения выделенного байта", nullptr, Rule::WhileWritable},
    // Input mode starts off where no settings say otherwise.
    {ID_EDIT_INPUT_MODE, 1, nullptr, 4, "&Ввод с клавиатуры\tIns", VK_INSERT, V, 0,
     "Включение или выключение ввода байтов с клавиатуры поверх байтов файла", nullptr, Rule::WhileWritable},
    {ID_DEVICE_ALLOW_WRITE, 1, nullptr, 5, "Разрешить &запись на устройство", 0, 0, 0,
     "Разрешение записи на открытое блочное устройство", nullptr, Rule::DeviceViewed},
    {ID_EDIT_COPY, 1, nullptr, 7, "&Копировать\tCtrl+C", 'C', V | FCONTROL, 0,
     "Копирование выделенных байтов или байта под курсором в буфер обмена", nullptr, Rule::WhileLength},
    {ID_EDIT_COPY_ARRAY, 1, nullptr, 8, "Копировать как массив &C", 0, 0, 0,
     "Копирование выделенных байтов в буфер обмена как массива на языке C", nullptr, Rule::WhileLength},
    {ID_EDIT_COPY_BASE64, 1, nullptr, 9, "Копировать как &Base64", 0, 0, 0,
     "Копирование выделенных байтов в буфер обмена в кодировке Base64", nullptr, Rule::WhileLength},
    {ID_EDIT_PASTE, 1, nullptr, 10, "Вст&авить\tCtrl+V", 'V', V | FCONTROL, 0,
     "Вставка байтов из буфера обмена поверх байтов от курсора", nullptr, Rule::WhileWritable},
    {ID_EDIT_SELECT_ALL, 1, nullptr, 12, "Выделить &всё\tCtrl+A", 'A', V | FCONTROL, 0,
     "Выделение всех байтов файла", nullptr, Rule::WhileLength},
    {ID_EDIT_SELECT_RANGE, 1, nullptr, 13, "Выделить &диапазон...\tCtrl+E", 'E', V | FCONTROL, 0,
     "Выделение байтов от заданного адреса до заданного адреса или заданной длины", nullptr, Rule::WhileLength},
    {ID_EDIT_FILL, 1, nullptr, 14, "&Заполнить выделенное...", 0, 0, 0,
     "Заполнение выделенных байтов повторяющимся образцом", nullptr, Rule::WhileSelection},
    {ID_EDIT_FIND, 1, nullptr, 16, "&Найти...\tCtrl+F", 'F', V | FCONTROL, 0, "Поиск байтов или текста", nullptr,
     Rule::WhileLength},
    {ID_EDIT_FIND_NEXT, 1, nullptr, 17, "Найти &далее\tF3", VK_F3, V, 0, "Повторение поиска вперёд", nullptr,
     Rule::WhileLength},
    {ID_EDIT_FIND_PREV, 1, nullptr, 18, "Найти &ранее\tShift+F3", VK_F3, V | FSHIFT, 0, "Повторение поиска назад",
     nullptr, Rule::WhileLength},
    {ID_EDIT_REPLACE, 1, nullptr, 19, "&Заменить...\tCtrl+H", 'H', V | FCONTROL, 0,
     "Поиск байтов или текста и замена их другими той же длины", nullptr, Rule::WhileWritable},
    {ID_EDIT_NEXT_DIFFERENCE, 1, nullptr, 21, "&Следующее различие\tF6", VK_F6, V, 0,
     "Переход к следующему различию файлов", nullptr, Rule::WhileComparing},
    {ID_EDIT_PREV_DIFFERENCE, 1, nullptr, 22, "&Предыдущее различие\tShift+F6", VK_F6, V | FSHIFT, 0,
     "Переход к предыдущему различию файлов", nullptr, Rule::WhileComparing},
    {ID_EDIT_TAKE_SECOND, 1, nullptr, 23, "Взять &байты из второго файла", 0, 0, 0,
     "Запись байтов второго файла поверх выделенных байтов открытого", nullptr, Rule::WhileComparing},
    // The shift and the page: keys only.
    {ID_COMPARE_SHIFT_LATER, -1, nullptr, 0, nullptr, VK_RIGHT, V | FALT, 0, "Сдвиг второго файла на байт позже",
     nullptr, Rule::WhileComparing},
    {ID_COMPARE_SHIFT_EARLIER, -1, nullptr, 0, nullptr, VK_LEFT, V | FALT, 0, "Сдвиг второго файла на байт раньше",
     nullptr, Rule::WhileComparing},
    {ID_COMPARE_SHIFT_LINE_LATER, -1, nullptr, 0, nullptr, VK_DOWN, V | FALT, 0,
     "Сдвиг второго файла на строку позже", nullptr, Rule::WhileComparing},
    {ID_COMPARE_SHIFT_LINE_EARLIER, -1, nullptr, 0, nullptr, VK_UP, V | FALT, 0,
     "Сдвиг второго файла на строку раньше", nullptr, Rule::WhileComparing},
    // Without a comparison it is Tab, as it always was.
    {ID_COMPARE_SWITCH_PAGE, -1, nullptr, 0, nullptr, VK_TAB, V | FCONTROL, 0,
     "Переход курсора на другую страницу сравнения", nullptr, Rule::Always},
    {ID_EDIT_CHECKSUMS, 1, nullptr, 25, "Контрольные &суммы...\tCtrl+Shift+H", 'H', V | FCONTROL | FSHIFT, 0,
     "Контрольные суммы и хеши выделения или всего файла", "Контрольные суммы", Rule::WhileFile},
    {ID_VIEW_TOOLBAR, 2, nullptr, 0, "&Панель инструментов", 0, 0, 0, "Скрытие или отображение панели инструментов",
     "Панель инструментов", Rule::BarShown},
    {ID_VIEW_STATUS_BAR, 2, nullptr, 1, "&Строка состояния", 0, 0, 0, "Скрытие или отображение строки состояния",
     "Строка состояния", Rule::BarShown},
    {ID_VIEW_VALUES, 2, nullptr, 2, "&Значения\tCtrl+I", 'I', V | FCONTROL, 0,
     "Скрытие или отображение окна значений под курсором", "Значения", Rule::WindowShown},
    {ID_GOTO_ADDRESS, 2, nullptr, 4, "Перейти на &адрес...\tF5", VK_F5, V, 0, "Переход на указанный адрес", nullptr,
     Rule::WhileLength},
    {ID_VIEW_BIN, 2, nullptr, 6, "BIN", 0, 0, 5, "Отображение данных в двоичной c/c", "Двоичная c/c", Rule::Radix, 0},
    {ID_VIEW_OCT, 2, nullptr, 7, "OCT", 0, 0, 6, "Отображение данных в восьмеричной c/c", "Восьмеричная c/c",
     Rule::Radix, 1},
    {ID_VIEW_DEC, 2, nullptr, 8, "DEC", 0, 0, 7, "Отображение данных в десятичной c/c", "Десятичная c/c",
     Rule::Radix, 2},
    {ID_VIEW_HEX, 2, nullptr, 9, "HEX", 0, 0, 8, "Отображение данных в шестнадцатеричной c/c",
     "Шестнадцатеричная c/c", Rule::Radix, 3},
    {ID_FONT_SIZE, 2, nullptr, 11, "Размер &шрифта...", 0, 0, 0, "Изменение размера шрифта", nullptr, Rule::Always},
    {ID_CHARSET_DOS, 2, "Кодировка", 0, "DOS", 0, 0, 0, "Кодировка DOS", nullptr, Rule::Charset, 0},
    {ID_CHARSET_WINDOWS, 2, "Кодировка", 1, "WINDOWS", 0, 0, 0, "Кодировка Windows", nullptr, Rule::Charset, 1},
    {ID_CHARSET_KOI8R, 2, "Кодировка", 3, "KOI8-R", 0, 0, 0, "Кодировка KOI8-R", nullptr, Rule::Charset, 2},
    {ID_CHARSET_UTF8, 2, "Кодировка", 4, "UTF-8", 0, 0, 0, "Кодировка UTF-8", nullptr, Rule::Charset, 3},
    {ID_CHARSET_UTF16LE, 2, "Кодировка", 5, "UTF-16LE", 0, 0, 0, "Кодировка UTF-16LE", nullptr, Rule::Charset, 4},
    {ID_APP_ABOUT, 3, nullptr, 0, "&О программе...", VK_F1, V, 3, "Отображение информации о программе",
     "О программе", Rule::Always},
    {ID_FILE_NEW, -1, nullptr, 0, nullptr, 0, 0, 0, nullptr, nullptr, Rule::Always},
};

QString Text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Turns a QString into UTF-8 bytes, which compare directly with the UTF-8 literals of the table
// and print readably when a check fails.
std::string Str(const QString& s)
{
    return s.toStdString();
}

// The rule test starts the program once for each of these, in this order, and later reads its
// records by index in the same order.
enum class DocState { NoFile, EmptyFile, File, ReadOnlyFile };

const char* Name(DocState s)
{
    switch (s) {
    case DocState::NoFile: return "no file";
    case DocState::EmptyFile: return "empty file";
    case DocState::File: return "file";
    case DocState::ReadOnlyFile: return "file opened only to look at";
    }
    return "?";
}

// Used both to choose the contents of the file in StartIn and to work out which commands should be
// enabled, so that the two cannot drift apart. A file opened only to look at has bytes as well;
// what it lacks is writability.
bool HasBytes(DocState s)
{
    return s == DocState::File || s == DocState::ReadOnlyFile;
}

}  // namespace

class ShellTest : public AppFixture
{
protected:
    // Starts the program in the given state. The recent-file check relies on the name state.bin,
    // so the two must change together. A false result means that frame(), view() and doc() must
    // not be used, which is why callers wrap this in ASSERT_TRUE.
    bool StartIn(DocState state)
    {
        if (state == DocState::NoFile)
            return Start();
        // Three of the four states use a file: 300 counting bytes for the two that have contents,
        // and no bytes for the empty one.
        const QByteArray path = MakeFile(QStringLiteral("state.bin"), HasBytes(state) ? Counting(300) : QByteArray());
        if (state == DocState::ReadOnlyFile)
            return Start({"-r", path});
        return Start({path});
    }

    // A command has one action, shared by its menu item and its toolbar button. A menu that drops
    // down and updates its items therefore changes the button as well.
    QAction* Action(UINT id) { return frame()->GetCommandAction(id); }
    QToolBar* ToolBar() const { return frame()->m_wndToolBar.GetToolBar(); }
    QToolButton* Button(UINT id)
    {
        // widgetForAction() gives null for an action that is not on the toolbar, and the cast
        // passes the null on. Call it for commands with a toolbar place, or check the result
        // first.
        return qobject_cast<QToolButton*>(ToolBar()->widgetForAction(Action(id)));
    }

    // Runs the event loop until it runs out of work and waits, as after every user action
    // (QTest::qWait only polls, so the loop would never go idle).
    static void Idle()
    {
        QEventLoop loop;
        // The timer ends the loop after 20 ms. Until then the loop handles what is pending and
        // then sleeps, and it is this sleep that lets the idle-time update of the toolbar run.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Every about box and other dialog that comes up is recorded and closed with OK.
    void RecordDialogs()
    {
        AfxSetDialogHook([this](CDialog& dlg) {
            // The id is read before the click, since the click ends the dialog.
            dialogs.push_back(dlg.GetTemplateId());
            dlg.ClickButton(IDOK);
        });
    }

    // The template ids in the order the dialogs came up; nothing here clears the list between the
    // steps of a test. It fills only after RecordDialogs() was called, so a check that it is empty
    // proves something only after that call.
    std::vector<UINT> dialogs;
};

// Compares the full text of each menu, separators and submenu titles included, so an item that is
// added, dropped, moved or reworded fails here with both lists printed.
TEST_F(ShellTest, TheMenuBarHasTheFourMenusInOrder)
{
    ASSERT_TRUE(Start());
    QStringList titles;
    for (QAction* a : frame()->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Файл", "&Правка", "&Вид", "&Помощь"}));
    // The program has been started without a file, so the recent-file item still shows its
    // placeholder text and not a numbered path.
    EXPECT_EQ(MenuTexts(TopMenu(frame(), 0)),
              (QStringList{"&Открыть...\tCtrl+O", "Открыть для &просмотра...", "Сравнить с &файлом...\tCtrl+K",
                           "Закрыть &сравнение", "Сохранить &выделенное как...", "-",
                           "Недавно открытый файл", "-", "В&ыход\tEsc"}));
    EXPECT_EQ(MenuTexts(TopMenu(frame(), 1)),
              (QStringList{"&Отменить\tCtrl+Z", "&Повторить\tCtrl+Y", "-", "&Изменить значение...\tEnter",
                           "&Ввод с клавиатуры\tIns", "Разрешить &запись на устройство", "-", "&Копировать\tCtrl+C",
                           "Копировать как массив &C", "Копировать как &Base64", "Вст&авить\tCtrl+V", "-",
                           "Выделить &всё\tCtrl+A", "Выделить &диапазон...\tCtrl+E", "&Заполнить выделенное...", "-",
                           "&Найти...\tCtrl+F", "Найти &далее\tF3", "Найти &ранее\tShift+F3", "&Заменить...\tCtrl+H", "-",
                           "&Следующее различие\tF6", "&Предыдущее различие\tShift+F6",
                           "Взять &байты из второго файла", "-",
                           "Контрольные &суммы...\tCtrl+Shift+H"}));
    // The submenu reads as a single entry that starts with ">". Its own items are compared
    // separately below.
    EXPECT_EQ(MenuTexts(TopMenu(frame(), 2)),
              (QStringList{"&Панель инструментов", "&Строка состояния", "&Значения\tCtrl+I", "-",
                           "Перейти на &адрес...\tF5", "-", "BIN",
                           "OCT", "DEC", "HEX", "-", "Размер &шрифта...", ">Кодировка"}));
    QMenu* codePage = Submenu(TopMenu(frame(), 2), QStringLiteral("Кодировка"));
    ASSERT_NE(codePage, nullptr);
    EXPECT_EQ(MenuTexts(codePage), (QStringList{"DOS", "WINDOWS", "-", "KOI8-R", "UTF-8", "UTF-16LE"}));
    EXPECT_EQ(MenuTexts(TopMenu(frame(), 3)), (QStringList{"&О программе..."}));
}

// Collects every item and button the user can reach into a set, then lets each row take its action
// out of it. A row without an action fails at the removal, and an action without a row is left
// over at the end. The accelerators are balanced the same way, by counting.
TEST_F(ShellTest, EveryCommandHasItsItemKeyButtonPromptAndTooltip)
{
    ASSERT_TRUE(Start());
    const AcceleratorTableResource* accel = AfxFindAccelerators(IDR_MAINFRAME);
    ASSERT_NE(accel, nullptr);
    const QList<QAction*> buttons = ToolBar()->actions();
    // Six buttons and two separators. This has to stop the test on a mismatch, because the list is
    // indexed below with fixed places and with the places of the rows.
    ASSERT_EQ(buttons.size(), 8);
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_TRUE(buttons[3]->isSeparator());

    // As a set it holds an action once even if both a menu and the toolbar show it. BIN, for
    // example, is inserted from the View menu and again from the toolbar, and its one row removes
    // it completely.
    QSet<QAction*> placed;  // every item and button must belong to a row
    for (int m = 0; m < 4; ++m) {
        QMenu* menu = TopMenu(frame(), m);
        for (QAction* a : menu->actions()) {
            // A submenu's title is not a command, so only the items inside it are collected. The
            // walk goes one level deep, which is as deep as the menus go.
            if (a->menu()) {
                for (QAction* sub : a->menu()->actions()) {
                    if (!sub->isSeparator())
                        placed.insert(sub);
                }
            } else if (!a->isSeparator()) {
                placed.insert(a);
            }
        }
    }
    for (QAction* a : buttons) {
        if (!a->isSeparator())
            placed.insert(a);
    }

    size_t keys = 0;
    for (const CommandRow& row : kCommands) {
        // Adds the command's number to each failure message, as the checks below are the same for
        // all rows.
        SCOPED_TRACE(row.id);
        // The accelerator table in force: the command's keys, in the row's order.
        std::vector<const AcceleratorResource*> entries;
        for (const AcceleratorResource& a : accel->entries) {
            if (a.command == row.id)
                entries.push_back(&a);
        }
        // Stays empty for a row without keys, and the size check then demands that the table has
        // no entry for that command either. For redo it holds two pairs, Y with Ctrl and Z with
        // Ctrl and Shift.
        std::vector<std::pair<UINT, unsigned>> expectedKeys;
        if (row.key)
            expectedKeys.emplace_back(row.key, row.fVirt);
        if (row.key2)
            expectedKeys.emplace_back(row.key2, row.fVirt2);
        ASSERT_EQ(entries.size(), expectedKeys.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i]->key, expectedKeys[i].first);
            // The bit is added to the table's entry only. The rows contain it already, so an entry
            // matches whether or not it stores the bit itself, while a difference in Ctrl, Shift
            // or Alt still fails.
            EXPECT_EQ(entries[i]->fVirt | FVIRTKEY, expectedKeys[i].second);
        }
        keys += expectedKeys.size();
        // A command with keys only, or with nothing at all, has no item to look at. Instead the
        // first line of its string resource, the prompt, is compared with the status tips of the
        // actions still in the set. Actions of earlier rows have left the set, but their prompts
        // were already compared with their own rows.
        if (row.menu < 0 && row.toolbar == 0) {
            // Nothing the user reaches carries it.
            for (QAction* a : std::as_const(placed))
                EXPECT_NE(a->statusTip(), AfxLoadString(row.id).section(u'\n', 0, 0)) << Str(a->text());
            continue;
        }
        QAction* action = Action(row.id);
        // The removal fails if the action is in no menu and not on the toolbar, or if an earlier
        // row has already claimed it.
        EXPECT_TRUE(placed.remove(action));
        if (row.menu >= 0) {
            QMenu* menu = TopMenu(frame(), row.menu);
            if (row.submenu)
                menu = Submenu(menu, Text(row.submenu));
            ASSERT_NE(menu, nullptr);
            // Guards the index on the next line. A position past the end stops the test here
            // instead of reading outside the list.
            ASSERT_LT(row.position, menu->actions().size());
            EXPECT_EQ(menu->actions()[row.position], action);
            EXPECT_EQ(Str(action->text()), row.text);
        }
        if (row.toolbar) {
            // This compares the action itself and not only its looks, which proves that the button
            // and the menu item are the same object and are greyed and marked together.
            EXPECT_EQ(buttons[row.toolbar - 1], action);
            EXPECT_FALSE(action->icon().isNull());
            ASSERT_NE(Button(row.id), nullptr);
            EXPECT_EQ(Str(Button(row.id)->toolTip()), row.tooltip);
        }
        EXPECT_EQ(Str(action->statusTip()), row.prompt);
        if (row.tooltip) {
            // Also covers commands that have a tooltip but no button, such as Exit.
            EXPECT_EQ(Str(action->toolTip()), row.tooltip);
        }
    }
    // The loop has counted only entries whose command has a row. If the table holds a key for some
    // other command, it is longer than this sum.
    EXPECT_EQ(keys, accel->entries.size());
    // Whatever remains here is an item or a button that no row describes.
    EXPECT_TRUE(placed.isEmpty());
}

// Each command's item and button, with no file, with an empty file and with a file, as the
// menus show them when they drop down and the toolbar once the program is idle.
TEST_F(ShellTest, EveryCommandIsEnabledAndMarkedByItsRule)
{
    struct Seen {
        bool enabled;
        bool checked;
    };
    // Gets one record per start for each command that has a menu item, in the order of the states.
    // It outlives the restarts, so that the states can be compared with one another after the
    // loop.
    std::map<UINT, std::vector<Seen>> seen;
    // The program is started afresh for each state and stopped at the end of the pass, so no mark
    // or enabled state carries over from one to the next.
    for (DocState state : {DocState::NoFile, DocState::EmptyFile, DocState::File, DocState::ReadOnlyFile}) {
        SCOPED_TRACE(Name(state));
        ASSERT_TRUE(StartIn(state));
        Idle();
        // The toolbar first, before any menu has touched the shared actions.
        for (const CommandRow& row : kCommands) {
            if (!row.toolbar)
                continue;
            SCOPED_TRACE(row.id);
            // The rows with a toolbar place have the rules Always and Radix, for which this is
            // true in all four states. The two conditions begin to matter when a command that
            // depends on the file gets a button.
            const bool enabled = (row.rule != Rule::WhileLength || HasBytes(state)) &&
                                 (row.rule != Rule::WhileWritable || state == DocState::File);
            EXPECT_EQ(Button(row.id)->isEnabled(), enabled);
            // A freshly started program shows HEX, which is mark 3, so exactly one of the four
            // radix buttons is pressed and the Open and About buttons are not.
            EXPECT_EQ(Button(row.id)->isChecked(), row.rule == Rule::Radix && row.mark == 3);
        }
        for (int m = 0; m < 4; ++m) {
            // The update rules run as the menu drops down. Reading the actions without this step
            // would show what the last update left in them.
            QMenu* menu = DropDown(frame(), m);
            ASSERT_TRUE(menu->isVisible()) << m;
            if (m == 2) {
                QMenu* codePage = Submenu(menu, QStringLiteral("Кодировка"));
                // Highlighting the title may or may not open the submenu at once. If it has not,
                // the submenu is popped up directly, because its items too are brought up to date
                // only by being shown.
                menu->setActiveAction(codePage->menuAction());
                if (!codePage->isVisible())
                    codePage->popup(menu->geometry().topRight());
                ASSERT_TRUE(codePage->isVisible());
            }
            for (const CommandRow& row : kCommands) {
                if (row.menu != m)
                    continue;
                SCOPED_TRACE(row.id);
                QAction* a = Action(row.id);
                seen[row.id].push_back({a->isEnabled(), a->isChecked()});
                // A command is taken to be enabled and unmarked, and each case below changes only
                // what its rule says. Always and WindowShown leave both values as they are.
                bool enabled = true;
                bool checked = false;
                switch (row.rule) {
                case Rule::Always: break;
                case Rule::WhileLength: enabled = HasBytes(state); break;
                case Rule::WhileWritable: enabled = state == DocState::File; break;
                // Each pass looks at the program just after its start, before any edit, so neither
                // undo nor redo has a step to take.
                case Rule::Step: enabled = false; break;
                case Rule::DeviceViewed: enabled = false; break;
                case Rule::Radix: checked = row.mark == 3; break;          // HEX after start-up
                case Rule::Charset: checked = row.mark == 1; break;        // WINDOWS after start-up
                case Rule::BarShown: checked = true; break;
                case Rule::WhileSelection: enabled = false; break;
                case Rule::WindowShown: break;
                case Rule::WhileFile: enabled = state != DocState::NoFile; break;
                case Rule::WhileComparing: enabled = false; break;
                case Rule::Recent:
                    // NoFile comes first in the loop, before this test has opened anything. In the
                    // later states the item must begin with its number and mnemonic, "&1 ", and
                    // end with the file's name; what stands between is not checked.
                    enabled = state != DocState::NoFile;  // the file opened at start-up is listed
                    if (enabled) {
                        EXPECT_TRUE(a->text().startsWith(QStringLiteral("&1 "))) << Str(a->text());
                        EXPECT_TRUE(a->text().endsWith(QStringLiteral("state.bin"))) << Str(a->text());
                    } else {
                        EXPECT_EQ(a->text(), QStringLiteral("Недавно открытый файл"));
                    }
                    break;
                }
                EXPECT_EQ(a->isEnabled(), enabled);
                EXPECT_EQ(a->isChecked(), checked);
                if (checked) {
                    EXPECT_TRUE(a->isEnabled());
                }
            }
            // The popups must be gone before the next title is activated, or the next menu would
            // drop down over an open one.
            CloseMenus();
        }
        Stop();
    }
    // Font size is always available, whatever file is open or not.
    const auto& font = seen[ID_FONT_SIZE];
    // One record for each of the four starts. The indexes below follow the order of the loop: no
    // file, empty file, file, file opened only to look at.
    ASSERT_EQ(font.size(), 4u);
    EXPECT_EQ(font[0].enabled, font[1].enabled);
    EXPECT_EQ(font[0].enabled, font[2].enabled);
    EXPECT_EQ(font[0].enabled, font[3].enabled);
}

// Changes the radix once by a button and once by a menu item, and then the code page, and checks
// after each step that the page, the buttons and the menu marks tell the same story.
TEST_F(ShellTest, RadixAndCodePageCommandsMoveTheirMarks)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("r.bin"), Counting(64))}));
    Idle();
    QTest::mouseClick(Button(ID_VIEW_BIN), Qt::LeftButton);
    // The click changes the page at once, but the marks of the buttons follow only when the
    // program is idle. Without this wait the loop below could still find HEX pressed.
    Idle();
    EXPECT_EQ(view()->Page().Radix(), 0);
    for (UINT id : {ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX})
        EXPECT_EQ(Button(id)->isChecked(), id == ID_VIEW_BIN) << id;

    QMenu* viewMenu = DropDown(frame(), 2);
    for (UINT id : {ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX})
        EXPECT_EQ(Action(id)->isChecked(), id == ID_VIEW_BIN) << id;
    // Clicks the place where the item is drawn instead of triggering its action, so the click
    // takes the user's way through the menu.
    QTest::mouseClick(viewMenu, Qt::LeftButton, {}, viewMenu->actionGeometry(Action(ID_VIEW_DEC)).center());
    CloseMenus();
    Idle();
    EXPECT_EQ(view()->Page().Radix(), 2);
    for (UINT id : {ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX})
        EXPECT_EQ(Button(id)->isChecked(), id == ID_VIEW_DEC) << id;

    // A second click on the pressed button leaves it pressed: the rule decides, not the click.
    QTest::mouseClick(Button(ID_VIEW_DEC), Qt::LeftButton);
    Idle();
    EXPECT_TRUE(Button(ID_VIEW_DEC)->isChecked());
    EXPECT_EQ(view()->Page().Radix(), 2);

    viewMenu = DropDown(frame(), 2);
    QMenu* codePage = Submenu(viewMenu, QStringLiteral("Кодировка"));
    // Opened directly beside its parent, so that its items have a place on the screen when the
    // click below asks for their geometry.
    codePage->popup(viewMenu->geometry().topRight());
    QTest::mouseClick(codePage, Qt::LeftButton, {}, codePage->actionGeometry(Action(ID_CHARSET_DOS)).center());
    CloseMenus();
    EXPECT_EQ(view()->Page().Charset(), 0);
    viewMenu = DropDown(frame(), 2);
    // The same submenu object is used again after the menus were closed. It has to be shown once
    // more, so that its marks reflect the new code page.
    codePage->popup(viewMenu->geometry().topRight());
    EXPECT_TRUE(Action(ID_CHARSET_DOS)->isChecked());
    EXPECT_FALSE(Action(ID_CHARSET_WINDOWS)->isChecked());
    CloseMenus();
}

// ---------------------------------------------------------------------------------------------
// Accelerators.

struct AcceleratorCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits only.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // Whether the key press gets through to the view as an ordinary key. It is false for an
    // accelerator even if its command is disabled at the time, since the key is taken all the
    // same.
    bool reachesView;
    // How many dialogs the dialog hook should see. If it is not 0, the first of them must be the
    // about box.
    int abouts;
    int fileDialogs;
    bool closes;
};

// All cases run without an open file. Each accelerator is paired with near misses that have a
// modifier too many or too few: Ctrl+O opens the dialog, while Ctrl+Shift+O, Ctrl+Alt+O and a
// plain O reach the view. Ctrl+Shift+Z is taken because redo has it as its second key, but
// Ctrl+Shift+Y is not. Enter on the keypad counts as Enter, so its keypad modifier does not spoil
// the match.
const AcceleratorCase kAcceleratorCases[] = {
    {"F1", Qt::Key_F1, Qt::NoModifier, false, 1, 0, false},
    {"ShiftF1", Qt::Key_F1, Qt::ShiftModifier, true, 0, 0, false},
    {"CtrlF1", Qt::Key_F1, Qt::ControlModifier, true, 0, 0, false},
    {"CtrlO", Qt::Key_O, Qt::ControlModifier, false, 0, 1, false},
    {"CtrlShiftO", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, true, 0, 0, false},
    {"CtrlAltO", Qt::Key_O, Qt::ControlModifier | Qt::AltModifier, true, 0, 0, false},
    {"PlainO", Qt::Key_O, Qt::NoModifier, true, 0, 0, false},
    {"Esc", Qt::Key_Escape, Qt::NoModifier, false, 0, 0, true},
    {"ShiftEsc", Qt::Key_Escape, Qt::ShiftModifier, true, 0, 0, false},
    {"CtrlEsc", Qt::Key_Escape, Qt::ControlModifier, true, 0, 0, false},
    // Without a file F5 and Enter are disabled: taken from the view, and nothing happens.
    {"F5", Qt::Key_F5, Qt::NoModifier, false, 0, 0, false},
    {"ShiftF5", Qt::Key_F5, Qt::ShiftModifier, true, 0, 0, false},
    {"Enter", Qt::Key_Return, Qt::NoModifier, false, 0, 0, false},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, 0, 0, false},
    {"ShiftEnter", Qt::Key_Return, Qt::ShiftModifier, true, 0, 0, false},
    {"CtrlEnter", Qt::Key_Return, Qt::ControlModifier, true, 0, 0, false},
    // Undo and redo, with nothing to undo or redo: taken, and nothing happens.
    {"CtrlZ", Qt::Key_Z, Qt::ControlModifier, false, 0, 0, false},
    {"CtrlY", Qt::Key_Y, Qt::ControlModifier, false, 0, 0, false},
    {"CtrlShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, 0, 0, false},
    {"CtrlShiftY", Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, true, 0, 0, false},
    {"CtrlAltZ", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, true, 0, 0, false},
    {"PlainZ", Qt::Key_Z, Qt::NoModifier, true, 0, 0, false},
};

// Adds the parameter through WithParamInterface because ShellTest already brings the test base
// class; TestWithParam would add a second one.
class AcceleratorTest : public ShellTest, public ::testing::WithParamInterface<AcceleratorCase>
{
};

TEST_P(AcceleratorTest, MatchesOnlyWithExactlyItsModifiers)
{
    const AcceleratorCase& c = GetParam();
    ASSERT_TRUE(Start());
    // The keys are meant for the active window, so without this a failure to match could not be
    // told from a window that never became active.
    ASSERT_TRUE(frame()->isActiveWindow());
    RecordDialogs();
    // With its default answer it cancels each file dialog. Both this and the dialog hook must be
    // in place before the key is pressed, or a modal dialog would wait for a user.
    FileDialogAnswerer fileDialogs;
    KeyCounter reached(view());
    const int caret = view()->Page().Caret();

    QTest::keyClick(view(), c.key, c.mods);
    Idle();

    // One press means that the key was passed on, and zero that it was taken as an accelerator. F5
    // without a file gives zero and no dialog: taken, but without effect.
    EXPECT_EQ(reached.presses, c.reachesView ? 1 : 0);
    EXPECT_EQ(int(dialogs.size()), c.abouts);
    if (c.abouts) {
        EXPECT_EQ(dialogs[0], IDD_ABOUTBOX);
    }
    EXPECT_EQ(fileDialogs.titles.size(), c.fileDialogs);
    EXPECT_EQ(frame()->isVisible(), !c.closes);
    EXPECT_TRUE(boxes.empty());
    // Not even a key that reaches the view may move the caret here, since there is no file to move
    // in.
    EXPECT_EQ(view()->Page().Caret(), caret);
}

INSTANTIATE_TEST_SUITE_P(, AcceleratorTest, ::testing::ValuesIn(kAcceleratorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty file is open but has no byte, so going to an address and changing a value stay
// disabled. Their keys must still be kept from the view, and the file must still be empty at the
// end.
TEST_F(ShellTest, DisabledKeysDoNothingWithAnEmptyFileToo)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("empty.bin"), {})}));
    RecordDialogs();
    KeyCounter reached(view());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_F5})
        QTest::keyClick(view(), key);
    QTest::keyClick(view(), Qt::Key_Enter, Qt::KeypadModifier);
    Idle();
    EXPECT_EQ(reached.presses, 0);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadAll(doc()->GetPathName()), QByteArray());
}

// With a Russian layout the key labelled O types a Cyrillic letter; Ctrl+O still means Open.
TEST_F(ShellTest, CtrlOIsThePhysicalKeyWhateverTheLayout)
{
    ASSERT_TRUE(Start());
    FileDialogAnswerer fileDialogs;
    KeyCounter reached(view());
    constexpr quint32 kScanCodeOfO = 32;  // X11 key code of the O key
    const auto kCyrillicShcha = Qt::Key(0x0429);  // what that key types in a Russian layout
    // Built by hand because QTest's key functions offer no way to set the native scan code. The
    // native virtual key and the native modifiers are left at 0, so the scan code is the only
    // thing here that points to the O key.
    QKeyEvent press(QEvent::KeyPress, kCyrillicShcha, Qt::ControlModifier, kScanCodeOfO, 0, 0,
                    QStringLiteral("щ"));
    QApplication::sendEvent(view(), &press);
    Idle();
    EXPECT_EQ(fileDialogs.titles, QStringList{"Open"});
    EXPECT_EQ(reached.presses, 0);

    // The Cyrillic letter on another key is not O.
    QKeyEvent other(QEvent::KeyPress, kCyrillicShcha, Qt::ControlModifier, 31, 0, 0, QStringLiteral("щ"));
    QApplication::sendEvent(view(), &other);
    Idle();
    // Still the one dialog from before. The letter, the modifier and the text are the same as in
    // the first event and only the scan code differs, 31 in place of 32.
    EXPECT_EQ(fileDialogs.titles.size(), 1);
}

TEST_F(ShellTest, F1OpensTheAboutBoxAndKeysInsideItNeverReachTheMainWindow)
{
    ASSERT_TRUE(Start({MakeFile(QStringLiteral("about.bin"), Counting(100))}));
    // Counts the about boxes as they come up. The hook looks closely at the first one only and
    // closes any later one at once, which lets the end of the test open a second.
    int shown = 0;
    KeyCounter reached(view());
    AfxSetDialogHook([&](CDialog& dlg) {
        ASSERT_EQ(dlg.GetTemplateId(), IDD_ABOUTBOX);
        if (++shown > 1) {
            dlg.ClickButton(IDOK);
            return;
        }
        QDialog* wnd = dlg.GetWindow();
        EXPECT_EQ(wnd->windowTitle(), QStringLiteral("О программе Tolvane"));
        EXPECT_TRUE(wnd->isModal());
        QStringList texts;
        for (QLabel* label : wnd->findChildren<QLabel*>())
            texts << label->text();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("Редактор двоичных файлов. Версия 1.0"));
        // Asks only for four digits in a row, so that the text may change without breaking the
        // test.
        EXPECT_TRUE(texts[1].contains(QRegularExpression(QStringLiteral("\\d{4}")))) << Str(texts[1]);
        EXPECT_FALSE(texts[1].contains(u'\n'));
        auto* ok = qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_TRUE(ok->isDefault());

        // The main window's keys, pressed in the box and behind it, do nothing while it is up.
        QTest::keyClick(wnd, Qt::Key_F1);
        // The keys are sent straight to the view although the box is modal, which tests that the
        // accelerators themselves are held back and not merely that the view has lost the focus.
        QTest::keyClick(view(), Qt::Key_F1);
        QTest::keyClick(view(), Qt::Key_Escape);
        QTest::keyClick(view(), Qt::Key_O, Qt::ControlModifier);
        // A second about box would have run this hook again, from inside the key presses above,
        // and raised the count.
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(frame()->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), wnd);

        QTest::keyClick(wnd, Qt::Key_Escape);  // Esc ends the box, not the program
        EXPECT_TRUE(dlg.IsEnded());
    });
    FileDialogAnswerer fileDialogs;
    QTest::keyClick(view(), Qt::Key_F1);
    Idle();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(fileDialogs.titles.isEmpty());
    EXPECT_TRUE(frame()->isVisible());
    // The Esc pressed behind the box would have closed the window and the file, so the file must
    // still be open with its 100 bytes.
    EXPECT_EQ(doc()->GetFileLength(), 100u);

    // And once it is gone and the main window is active again, the keys work again.
    frame()->activateWindow();
    // The window gets its activation back from the window system some time after the box has
    // closed. Pressing F1 earlier could miss, so the test waits up to two seconds and stops if it
    // does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), 2000));
    QTest::keyClick(view(), Qt::Key_F1);
    // No Idle() is needed before this: the box runs modally inside the key press, so the hook has
    // already counted it when keyClick() returns.
    EXPECT_EQ(shown, 2);
}

TEST_F(ShellTest, TheAboutButtonOpensTheAboutBox)
{
    ASSERT_TRUE(Start());
    RecordDialogs();
    Idle();
    QTest::mouseClick(Button(ID_APP_ABOUT), Qt::LeftButton);
    EXPECT_EQ(dialogs, std::vector<UINT>{IDD_ABOUTBOX});
}

// Esc is the accelerator of Exit. The window must be hidden and the file closed, with both lists
// empty to show that nothing was asked on the way.
TEST_F(ShellTest, EscClosesTheWindowAndTheFileWithoutAQuestion)
{
    const QByteArray path = MakeFile(QStringLiteral("esc.bin"), Counting(10));
    ASSERT_TRUE(Start({path}));
    RecordDialogs();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_FALSE(doc()->HasFile());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ShellTest, ExitFromTheMenuClosesTheWindow)
{
    ASSERT_TRUE(Start());
    QMenu* file = DropDown(frame(), 0);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(Action(ID_APP_EXIT)).center());
    CloseMenus();
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_TRUE(boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// File Open.

TEST_F(ShellTest, TheOpenDialogOffersEveryFileAndOpensTheChosenOne)
{
    // A name without a dot, chosen so that the file also shows whether the dialog accepts names
    // that a pattern such as *.* would leave out.
    const QByteArray chosen = MakeFile(QStringLiteral("noext"), Counting(33));
    ASSERT_TRUE(Start());
    Idle();
    QString shownFilter;
    FileDialogAnswerer fileDialogs([&](QFileDialog* d) {
        // If the combo box is not found the text stays empty, and the comparison further down
        // reports it.
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            shownFilter = types->currentText();
        ChooseInFileDialog(d, QFile::decodeName(chosen));
    });
    // The dialog runs modally inside this click. The answerer's timer keeps firing in the dialog's
    // own event loop, and it is from there that the dialog gets its file and ends.
    QTest::mouseClick(Button(ID_FILE_OPEN), Qt::LeftButton);
    Idle();
    EXPECT_EQ(fileDialogs.titles, QStringList{"Open"});
    EXPECT_EQ(fileDialogs.fileMode, QFileDialog::ExistingFile);
    ASSERT_EQ(fileDialogs.nameFilters.size(), 1);
    // The one filter must match every name, those without a dot too.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^All Files \\((.*)\\)$")).match(fileDialogs.nameFilters[0]);
    ASSERT_TRUE(m.hasMatch()) << Str(fileDialogs.nameFilters[0]);
    // Takes the patterns out of the parentheses and tries them on four names. A filter of "*"
    // matches them all, while "*.*" would miss noext and Makefile.
    const QStringList patterns = m.captured(1).split(u' ', Qt::SkipEmptyParts);
    for (const char* name : {"noext", "a.bin", ".hidden", "Makefile"})
        EXPECT_TRUE(QDir::match(patterns, QString::fromLatin1(name))) << name;
    EXPECT_EQ(shownFilter, QStringLiteral("All Files (*.*)")) << "the filter's name as the user reads it";

    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("noext - Tolvane"));
    EXPECT_EQ(view()->Page().FileLength(), 33);
    EXPECT_TRUE(boxes.empty());
}

// Qt's own words in the dialog read Russian, as the rest of the program does; the title and the
// filter's name are the program's own and stay as they are.
TEST_F(ShellTest, TheOpenDialogSpeaksRussianAroundItsOwnTexts)
{
    ASSERT_TRUE(Start());
    QStringList labels;
    QStringList buttons;
    QString title;
    QString filter;
    // The texts are gathered while the dialog is up, and rejecting it comes last, so that no label
    // or button is read after the dialog has ended.
    FileDialogAnswerer fileDialogs([&](QFileDialog* d) {
        title = d->windowTitle();
        for (const QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        for (const QPushButton* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            filter = types->currentText();
        d->reject();
    });
    Key(Qt::Key_O, Qt::ControlModifier);
    Idle();
    // Proves that the answer ran exactly once, so that the lists compared below were really
    // filled.
    ASSERT_EQ(fileDialogs.titles.size(), 1);
    EXPECT_EQ(title, QStringLiteral("Open"));
    EXPECT_EQ(filter, QStringLiteral("All Files (*.*)"));
    for (const char* english : {"Look in:", "File &name:", "Files of type:"}) {
        const QString russian = QCoreApplication::translate("QFileDialog", english);
        // translate() gives back its source text when no translation is installed. Without this
        // check, an untranslated dialog would satisfy the comparison of labels that follows.
        EXPECT_NE(russian, QString::fromLatin1(english)) << english << ": Qt's translation is not loaded";
        EXPECT_TRUE(labels.contains(russian)) << Str(labels.join(u'|'));
        EXPECT_FALSE(labels.contains(QString::fromLatin1(english)));
    }
    // Accepts the button's text with or without the mnemonic mark, as either may be shown.
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Отмена")) || buttons.contains(QStringLiteral("Отмена")))
        << Str(buttons.join(u'|'));
    EXPECT_FALSE(buttons.contains(QStringLiteral("&Cancel")) || buttons.contains(QStringLiteral("Cancel")));
}

// The answerer's default is to reject the dialog. The title, the open file and its length must
// then be those from before the dialog.
TEST_F(ShellTest, CancellingTheOpenDialogChangesNothing)
{
    const QByteArray path = MakeFile(QStringLiteral("kept.bin"), Counting(12));
    ASSERT_TRUE(Start({path}));
    FileDialogAnswerer fileDialogs;
    Key(Qt::Key_O, Qt::ControlModifier);
    Idle();
    EXPECT_EQ(fileDialogs.titles.size(), 1);
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("kept.bin - Tolvane"));
    EXPECT_TRUE(doc()->HasFile());
    EXPECT_EQ(view()->Page().FileLength(), 12);
}

// ---------------------------------------------------------------------------------------------
// Prompts and tooltips.

TEST_F(ShellTest, AHighlightedMenuItemShowsItsPromptUntilTheMenuCloses)
{
    ASSERT_TRUE(Start());
    // The text of the idle status bar. The test returns to it after each menu closes, to show that
    // a prompt does not stay behind.
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    QMenu* viewMenu = DropDown(frame(), 2);
    ASSERT_TRUE(viewMenu->isVisible());
    viewMenu->setActiveAction(Action(ID_FONT_SIZE));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Изменение размера шрифта"));
    viewMenu->setActiveAction(Action(ID_VIEW_HEX));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Отображение данных в шестнадцатеричной c/c"));
    // A submenu title has no prompt of its own.
    viewMenu->setActiveAction(Submenu(viewMenu, QStringLiteral("Кодировка"))->menuAction());
    // The prompt goes blank instead of keeping that of the item highlighted before or falling back
    // to the idle text.
    EXPECT_EQ(frame()->GetMessageText(), QString());
    CloseMenus();
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));

    // A grey item is highlighted and prompts like any other, and clicking it does nothing.
    RecordDialogs();
    viewMenu = DropDown(frame(), 2);
    // No file is open, so going to an address is disabled. The test stops if it is not, since a
    // click on an enabled item would prove nothing here.
    ASSERT_FALSE(Action(ID_GOTO_ADDRESS)->isEnabled());
    viewMenu->setActiveAction(Action(ID_GOTO_ADDRESS));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Переход на указанный адрес"));
    QTest::mouseClick(viewMenu, Qt::LeftButton, {}, viewMenu->actionGeometry(Action(ID_GOTO_ADDRESS)).center());
    CloseMenus();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));

    // A menu dropped from its title by a click highlights the title only: no prompt, and no
    // idle text either, until an item is highlighted.
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        QMenuBar* bar = frame()->menuBar();
        QMenu* menu = TopMenu(frame(), m);
        // Clicks the title itself, unlike DropDown(), which activates it through the menu bar's
        // interface. Only the click shows how a menu opens under the user's mouse, with no item
        // highlighted.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->activeAction(), nullptr);
        EXPECT_EQ(frame()->GetMessageText(), QString());
        CloseMenus();
        EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
    }

    // And again the next time: the idle text must not stick once a menu has been open.
    viewMenu = DropDown(frame(), 2);
    viewMenu->setActiveAction(Action(ID_FONT_SIZE));
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Изменение размера шрифта"));
    CloseMenus();
    EXPECT_EQ(frame()->GetMessageText(), QStringLiteral("Готово"));
}

TEST_F(ShellTest, HoveringAButtonShowsItsPromptAndItsTooltip)
{
    ASSERT_TRUE(Start());
    Idle();
    QToolButton* bin = Button(ID_VIEW_BIN);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->toolTip(), QStringLiteral("Двоичная c/c"));
    QTest::mouseMove(bin);
    // The prompt arrives with events that are handled after the mouse move, so the text is polled
    // until it matches or the wait runs out.
    QTRY_COMPARE(frame()->GetMessageText(), QStringLiteral("Отображение данных в двоичной c/c"));

    // Sends the tooltip request directly, which avoids waiting for the delay before a tooltip
    // appears.
    QHelpEvent help(QEvent::ToolTip, bin->rect().center(), bin->mapToGlobal(bin->rect().center()));
    QApplication::sendEvent(bin, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Двоичная c/c"));
    // The tooltip belongs to the whole application, so it is hidden before the mouse moves on and
    // cannot linger into later steps.
    QToolTip::hideText();

    // Leaving the button must bring the idle text back, just as closing a menu does.
    QTest::mouseMove(view(), view()->rect().center());
    QTRY_COMPARE(frame()->GetMessageText(), QStringLiteral("Готово"));
}
