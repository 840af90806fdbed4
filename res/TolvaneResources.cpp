// Tolvane's resources as reviewable tables: strings, the menu, the accelerators, the toolbar
// and the dialog templates (positions in dialog units).

#include "res/Resource.h"

#include "platform/Resources.h"

#include "res/tolvane.xpm"
#include "res/toolbar.xpm"

namespace {

using M = MenuResourceItem;
using D = DialogItemResource;
namespace S = DlgStyle;

// Keyed by ID, not by position, so rows may move freely. In a command's text the part before \n is
// the status bar prompt and the part after it the tooltip, as in MFC. The IDR_MAINFRAME row is
// MFC's document string: seven fields parted by \n, where the empty ones hold their places, so
// dropping one \n shifts the later fields. Placeholders go by number and may repeat, as %2 does in
// AFX_IDP_TOO_FEW_DESCRIPTORS. The packed word lists differ in separator: IDS_BYTE_FORMS uses |,
// while IDS_COMPARE_BYTE_FORMS and IDS_SIZE_UNITS use spaces.
constexpr StringResource kStrings[] = {
    {IDR_MAINFRAME, "Tolvane\n\nTolvan\n\n\nTolvane.Document\nTolvan Document"},
    {AFX_IDS_APP_TITLE, "Tolvane"},
    {AFX_IDS_IDLEMESSAGE, "Готово"},

    {ID_FILE_OPEN, "Открытие файла\nОткрыть"},
    {ID_FILE_MRU_FILE1, "Открыть этот файл"},
    {ID_FILE_MRU_FILE1 + 1, "Открыть этот файл"},
    {ID_FILE_MRU_FILE1 + 2, "Открыть этот файл"},
    {ID_FILE_MRU_FILE4, "Открыть этот файл"},
    {ID_APP_EXIT, "Выход из приложения\nВыход"},
    {ID_CHANGE_VALUE, "Изменение значения выделенного байта"},
    {ID_VIEW_TOOLBAR, "Скрытие или отображение панели инструментов\nПанель инструментов"},
    {ID_VIEW_STATUS_BAR, "Скрытие или отображение строки состояния\nСтрока состояния"},
    {ID_GOTO_ADDRESS, "Переход на указанный адрес"},
    // The letters of "c/c" are Latin.
    {ID_VIEW_BIN, "Отображение данных в двоичной c/c\nДвоичная c/c"},
    {ID_VIEW_OCT, "Отображение данных в восьмеричной c/c\nВосьмеричная c/c"},
    {ID_VIEW_DEC, "Отображение данных в десятичной c/c\nДесятичная c/c"},
    {ID_VIEW_HEX, "Отображение данных в шестнадцатеричной c/c\nШестнадцатеричная c/c"},
    {ID_FONT_SIZE, "Изменение размера шрифта"},
    {ID_CHARSET_DOS, "Кодировка DOS"},
    {ID_CHARSET_WINDOWS, "Кодировка Windows"},
    {ID_APP_ABOUT, "Отображение информации о программе\nО программе"},
    {ID_EDIT_FIND, "Поиск байтов или текста"},
    {ID_EDIT_FIND_NEXT, "Повторение поиска вперёд"},
    {ID_EDIT_FIND_PREV, "Повторение поиска назад"},
    {ID_FILE_OPEN_READ_ONLY, "Открытие файла только для просмотра"},
    {ID_EDIT_UNDO, "Отмена последнего изменения файла"},
    {ID_EDIT_REDO, "Повторение отменённого изменения"},
    {ID_EDIT_INPUT_MODE, "Включение или выключение ввода байтов с клавиатуры поверх байтов файла"},
    {ID_EDIT_PASTE, "Вставка байтов из буфера обмена поверх байтов от курсора"},
    {ID_EDIT_COPY, "Копирование выделенных байтов или байта под курсором в буфер обмена"},
    {ID_EDIT_COPY_ARRAY, "Копирование выделенных байтов в буфер обмена как массива на языке C"},
    {ID_FILE_SAVE_SELECTION, "Сохранение выделенных байтов в новом файле"},
    {ID_VIEW_VALUES, "Скрытие или отображение окна значений под курсором\nЗначения"},
    {ID_CHARSET_KOI8R, "Кодировка KOI8-R"},
    {ID_CHARSET_UTF8, "Кодировка UTF-8"},
    {ID_CHARSET_UTF16LE, "Кодировка UTF-16LE"},
    {IDS_CHART_NO_TABLE, "В кодировке %1 символ занимает несколько байтов, поэтому таблицы из 256 символов у неё нет"},
    {IDS_INPUT_CHAR_PAST_END, "Символ «%1» не помещается до конца файла: байтов нужно %2, осталось %3"},

    {IDS_ENTER_INTEGER, "Введите целое число"},
    {IDS_ADDRESS_BEYOND_END, "Введённый адрес превышает размер файла"},
    {IDS_TITLE_DELETED, "%1 (удалён с диска)"},
    {IDS_TITLE_REPLACED, "%1 (заменён на диске)"},
    {IDS_STATUS_DELETED, "Файл удалён с диска, только просмотр"},
    {IDS_STATUS_REPLACED, "Файл заменён на диске, только просмотр"},
    {IDS_WRITE_DELETED, "Файл %1 удалён с диска другой программой.\nИзменение не записано: оно пропало бы вместе с файлом."},
    {IDS_WRITE_REPLACED, "Файл %1 заменён на диске другим файлом.\nИзменение не записано. Чтобы изменять новый файл, откройте его снова (Файл > Открыть или список недавних файлов)."},
    {IDS_TITLE_MOVED, "%1 (перемещён)"},
    {IDS_STATUS_MOVED, "Файл перемещён, только просмотр"},
    {IDS_WRITE_MOVED, "Файл %1 перемещён или переименован другой программой: по этому пути его больше нет, но сам файл цел.\nИзменение не записано. Чтобы изменять файл, откройте его на новом месте (Файл > Открыть)."},
    {IDS_FIND_EMPTY, "Введите, что искать"},
    // %1: the character, %2: its position, counted from 1.
    {IDS_FIND_LONE_DIGIT, "У цифры «%1» в позиции %2 нет пары: каждый байт задаётся двумя "
                          "шестнадцатеричными цифрами подряд, например 4D 5A"},
    {IDS_FIND_BAD_CHARACTER, "Символ «%1» в позиции %2 не шестнадцатеричная цифра: допустимы "
                             "цифры 0–9, буквы A–F и пробелы"},
    // %3: the code page, as the menu names it.
    {IDS_FIND_NOT_IN_CODE_PAGE, "Символа «%1» в позиции %2 нет в кодировке %3"},
    {IDS_FIND_NOT_FOUND_FORWARD, "«%1» не найдено до конца файла"},
    {IDS_FIND_NOT_FOUND_BACKWARD, "«%1» не найдено до начала файла"},
    // %1: the entry, %2: the share done in per cent.
    {IDS_FIND_RUNNING, "Поиск «%1»: %2 %. Esc - отмена"},
    {IDS_FIND_CANCEL, "Отмена"},
    {IDS_FIND_FILE_CHANGED, "Файл изменился во время поиска: найденные байты уже не те. Повторите поиск"},
    {IDS_TITLE_READ_ONLY, "%1 (только просмотр)"},
    {IDS_WRITE_READ_ONLY, "Файл %1 открыт только для просмотра.\nИзменение не записано."},
    {IDS_OPEN_EDITED_HERE, "Файл %1 уже открыт в этом окне для изменения.\nЧтобы открыть его только для просмотра, откройте сначала другой файл."},
    {IDS_OPEN_VIEWED_HERE, "Файл %1 уже открыт в этом окне только для просмотра.\nЧтобы изменять его, откройте сначала другой файл."},
    {IDS_PANE_TIP_BIN, "Значение байта под курсором в двоичной системе"},
    {IDS_PANE_TIP_OCT, "Значение байта под курсором в восьмеричной системе"},
    {IDS_PANE_TIP_DEC, "Значение байта под курсором в десятичной системе"},
    {IDS_PANE_TIP_HEX, "Значение байта под курсором в шестнадцатеричной системе"},
    {IDS_PANE_TIP_OFFSET_HEX, "Адрес байта под курсором (смещение от начала файла) в шестнадцатеричной системе"},
    {IDS_PANE_TIP_OFFSET_DEC, "Адрес байта под курсором (смещение от начала файла) в десятичной системе"},
    {IDS_PANE_TIP_LENGTH, "Длина файла в байтах"},
    {IDS_FIND_RUNNING_SHORT, "Поиск «%1»: %2 %"},
    {IDS_WRITE_WITHOUT_UNDO, "Это изменение нельзя будет отменить. Записать?"},
    {IDS_UNDONE, "Отменено: %1: %2 → %3"},
    {IDS_REDONE, "Повторено: %1: %2 → %3"},
    {IDS_UNDONE_ALREADY, "Отменено без записи: в файле по адресу %1 уже %2"},
    {IDS_REDONE_ALREADY, "Повторено без записи: в файле по адресу %1 уже %2"},
    {IDS_UNDO_CHANGED, "Отменить нельзя: в файле по адресу %1 теперь %2, а изменение записало %3. "
                       "Файл изменила другая программа; ничего не записано."},
    {IDS_REDO_CHANGED, "Повторить нельзя: в файле по адресу %1 теперь %2, а отмена оставила %3. "
                       "Файл изменила другая программа; ничего не записано."},
    {IDS_STEP_PAST_END, "конец файла"},
    {IDS_INPUT_NOT_IN_CODE_PAGE, "Символ «%1» нельзя записать в кодировке %2"},
    {IDS_PASTE_EMPTY, "Нечего вставлять: в буфере обмена нет ни одного байта"},
    {IDS_PASTE_BAD_BIN_DIGIT, "Символ «%1» в позиции %2 не двоичная цифра: допустимы цифры 0 и 1 и пробелы"},
    {IDS_PASTE_BAD_OCT_DIGIT, "Символ «%1» в позиции %2 не восьмеричная цифра: допустимы цифры 0–7 и пробелы"},
    {IDS_PASTE_BAD_DEC_DIGIT, "Символ «%1» в позиции %2 не десятичная цифра: допустимы цифры 0–9 и пробелы"},
    {IDS_PASTE_VALUE_TOO_LARGE, "Число «%1» в позиции %2 не помещается в байт: наибольшее значение %3"},
    {IDS_PASTE_TOO_LARGE, "За один раз можно вставить не больше %1 (16 МиБ)"},
    {IDS_PASTE_PAST_END, "Вставка не помещается в файл: вставляется %1, а от адреса %2 до конца файла "
                         "%3. Длина файла не меняется, ничего не записано"},
    {ID_DEVICE_ALLOW_WRITE, "Разрешение записи на открытое блочное устройство"},
    {IDS_DEVICE_WRITE_ASK, "Разрешить запись на устройство %1 (%2)?\nКаждое изменение сразу "
                           "записывается на устройство. Неверный байт может повредить файловую "
                           "систему и данные на нём."},
    {IDS_DEVICE_BUSY, "Устройство %1 занято: на нём смонтирована файловая система или его "
                      "монопольно держит другая программа.\nЗапись не разрешена, устройство "
                      "по-прежнему открыто только для просмотра."},
    {IDS_DEVICE_WRITE_PROTECTED, "Устройство %1 защищено от записи.\nЗапись не разрешена, "
                                 "устройство по-прежнему открыто только для просмотра."},
    {IDS_DEVICE_OPENED, "Блочное устройство, сектор %1 байт"},
    {IDS_SIZE_BYTES, "%1 байт"},
    {IDS_SIZE_UNITS, "КиБ МиБ ГиБ ТиБ ПиБ ЭиБ"},
    {IDS_SIZE_WITH_BYTES, "%1, %2 байт"},
    {IDS_COPY_TOO_LARGE, "Выделено %1, а за один раз можно скопировать не больше %2 (16 МиБ).\n"
                         "Ничего не скопировано. Большой участок можно сохранить в файл: "
                         "Файл > Сохранить выделенное как..."},
    {IDS_SAVE_SELECTION_TITLE, "Сохранение выделенного"},
    {IDS_SAVE_REPLACE, "Файл %1 уже существует.\nЗаменить его?"},
    {IDS_SAVE_OPEN_FILE, "Выделенное нельзя сохранить в сам открытый файл %1."},
    {IDS_SAVE_RUNNING, "Сохранение «%1»: %2 %. Esc - отмена"},
    {IDS_SAVE_RUNNING_SHORT, "Сохранение «%1»: %2 %"},
    {IDS_SAVE_SAVED, "Сохранено: %1 в %2"},
    {IDS_VALUES_TITLE, "Значения"},
    {IDS_VALUES_TYPE, "Тип"},
    {IDS_VALUES_VALUE, "Значение"},
    {IDS_DIGIT_NOT_BIN, "Цифра «%1» не бывает в двоичной записи"},
    {IDS_DIGIT_NOT_OCT, "Цифра «%1» не бывает в восьмеричной записи"},
    {IDS_DIGIT_NOT_DEC, "Цифра «%1» не бывает в десятичной записи"},
    {IDS_DIGIT_TOO_LARGE, "С цифрой «%1» байт стал бы %2, а он не больше 255"},
    {IDS_DIGIT_PAST_END, "Последний байт файла набран: следующей цифры нет"},
    {IDS_INPUT_MODE_IDLE, "Ввод с клавиатуры: Esc - выход из режима"},
    {IDS_EDIT_READ_ONLY, "Файл открыт только для просмотра: изменение не записано"},
    {IDS_EDIT_DEVICE_READ_ONLY, "Запись на устройство не разрешена: Правка > Разрешить запись на устройство"},
    {IDS_EDIT_JOB_RUNNING, "Пока идёт поиск или сохранение, файл не меняется"},
    {IDS_EDIT_EMPTY, "Файл пуст: изменять нечего"},
    {IDS_TYPING_CHANGED_OUTSIDE, "Байт по адресу %1 изменила другая программа: набранное отменено"},
    {IDS_PASTED, "Вставлено: %1"},
    {IDS_BYTE_FORMS, "байт|байта|байт"},
    {IDS_VALUES_OFFSET, "Адрес %1"},
    {IDS_SAVE_FILTER, "Все файлы (*)"},
    {IDS_SAVE_KIND_FOLDER, "Папка"},
    {IDS_SAVE_KIND_FILE, "Файл"},
    {IDS_SAVE_KIND_FILE_OF_TYPE, "Файл %1"},

    {ID_FILE_COMPARE, "Сравнение открытого файла с другим файлом байт за байтом"},
    {ID_FILE_CLOSE_COMPARE, "Закрытие второго файла сравнения"},
    {ID_EDIT_NEXT_DIFFERENCE, "Переход к следующему различию файлов"},
    {ID_EDIT_PREV_DIFFERENCE, "Переход к предыдущему различию файлов"},
    {ID_EDIT_TAKE_SECOND, "Запись байтов второго файла поверх выделенных байтов открытого"},
    {ID_COMPARE_SHIFT_LATER, "Сдвиг второго файла на байт позже"},
    {ID_COMPARE_SHIFT_EARLIER, "Сдвиг второго файла на байт раньше"},
    {ID_COMPARE_SHIFT_LINE_LATER, "Сдвиг второго файла на строку позже"},
    {ID_COMPARE_SHIFT_LINE_EARLIER, "Сдвиг второго файла на строку раньше"},
    {ID_COMPARE_SWITCH_PAGE, "Переход курсора на другую страницу сравнения"},
    {IDS_COMPARE_DIFFERENCE, "Различие: %1"},
    {IDS_COMPARE_LENGTHS, "Файлы разной длины: %1 и %2 байт"},
    {IDS_COMPARE_NONE_FORWARD, "Различий дальше нет"},
    {IDS_COMPARE_NONE_BACKWARD, "Различий раньше нет"},
    {IDS_COMPARE_RUNNING, "Сравнение с «%1»: %2 %. Esc - отмена"},
    {IDS_COMPARE_RUNNING_SHORT, "Сравнение с «%1»: %2 %"},
    {IDS_COMPARE_HEADER, "%1 (только просмотр), %2"},
    {IDS_COMPARE_SHIFT, "сдвиг %1 %2"},
    {IDS_COMPARE_BYTE_FORMS, "байт байта байт"},
    {IDS_COMPARE_TAKE_TOO_LARGE, "Выделено %1 байт, а за один раз можно взять из второго файла не больше %2 байт (16 МиБ).\n"
                                 "Ничего не записано."},
    {IDS_COMPARE_TAKE_NOTHING, "У выделенных байтов нет пары во втором файле: брать нечего"},
    {IDS_COMPARE_OPEN_TITLE, "Сравнить с файлом"},
    {IDS_COMPARE_SAME_FILE, "Файл %1 уже открыт в этом окне: сравнивать его с самим собой незачем."},
    // Many bytes at once.
    {ID_EDIT_SELECT_ALL, "Выделение всех байтов файла"},
    {ID_EDIT_SELECT_RANGE, "Выделение байтов от заданного адреса до заданного адреса или заданной длины"},
    {ID_EDIT_FILL, "Заполнение выделенных байтов повторяющимся образцом"},
    {ID_EDIT_REPLACE, "Поиск байтов или текста и замена их другими той же длины"},
    {ID_EDIT_COPY_BASE64, "Копирование выделенных байтов в буфер обмена в кодировке Base64"},
    {IDS_RANGE_EMPTY_FILE, "Файл пуст: выделять нечего"},
    {IDS_RANGE_START_BEYOND_END, "Начало диапазона превышает размер файла: последний адрес %1"},
    {IDS_RANGE_ZERO_LENGTH, "Длина диапазона должна быть не меньше 1"},
    {IDS_RANGE_END_BEFORE_START, "Конец диапазона раньше его начала"},
    {IDS_RANGE_CLIPPED, "Диапазон выходит за конец файла: выделено до последнего байта (адрес %1)"},
    {IDS_FILL_RUNNING, "Заполнение «%1»: %2 %. Esc - отмена"},
    {IDS_FILL_RUNNING_SHORT, "Заполнение «%1»: %2 %"},
    {IDS_FILL_DONE, "Заполнено: %1 байт"},
    {IDS_FILL_STOPPED, "Заполнение остановлено: записано %1 байт из %2"},
    {IDS_FILL_EMPTY, "Введите образец для заполнения"},
    {IDS_REPLACE_LENGTH, "Образец занимает %1 байт, а замена %2 байт. Tolvane никогда не меняет "
                         "длину файла: замена должна быть той же длины, что и образец"},
    {IDS_REPLACE_DONE, "Заменено: %1"},
    {IDS_REPLACE_RUNNING, "Замена «%1»: %2 %. Esc - отмена"},
    {IDS_REPLACE_RUNNING_SHORT, "Замена «%1»: %2 %"},
    {IDS_REPLACE_STOPPED, "Замена остановлена. Заменено: %1"},
    {IDS_REPLACE_NOT_FOUND, "«%1» не найдено до конца файла"},

    {ID_EDIT_CHECKSUMS, "Контрольные суммы и хеши выделения или всего файла\nКонтрольные суммы"},
    {IDS_CHECKSUM_SELECTION, "Выделение: %1–%2 (%3 байт)"},
    {IDS_CHECKSUM_WHOLE_FILE, "Весь файл (%1 байт)"},
    {IDS_CHECKSUM_RUNNING, "Контрольные суммы%1: %2 %. Esc - отмена"},
    {IDS_CHECKSUM_RUNNING_SHORT, "Контрольные суммы%1: %2 %"},
    {IDS_CHECKSUM_NONE_CHOSEN, "Отметьте хотя бы один алгоритм"},
    {IDS_CHECKSUM_BAD_HEX, "Поле «%1»: введите шестнадцатеричное число, например 0x1021"},
    {IDS_CHECKSUM_TOO_WIDE, "Поле «%1»: значение %2 не помещается в %3 бит"},
    {IDS_CHECKSUM_CHANGED, "Файл изменила другая программа, пока считались контрольные суммы.\n"
                           "Суммы не получены: запустите вычисление ещё раз."},
    {IDS_CHECKSUM_CANCELLED, "Вычисление контрольных сумм прервано"},
    {IDS_CHECKSUM_UNAVAILABLE, "Алгоритм недоступен в этой системе: %1"},
    {IDS_CHECKSUM_COPY_VALUE, "Копировать значение"},
    {IDS_CHECKSUM_FIELD_POLY, "Полином"},
    {IDS_CHECKSUM_FIELD_INIT, "Начальное"},
    {IDS_CHECKSUM_FIELD_XOROUT, "XOR"},

    // The window's system menu.
    {61184, "Изменение размеров окна"},
    {61185, "Изменение положения окна"},
    {61186, "Свёртывание окна в значок"},
    {61187, "Развёртывание окна до предельного размера"},
    {61190, "Закрытие окна"},
    {61202, "Восстановление исходных размеров окна"},

    // Said on stderr at start-up and at the end, where no window may be there to show them.
    {AFX_IDP_PROFILE_NOT_READ, "файл настроек «%1» не обычный файл и не ссылка на обычный файл: "
                               "настройки взяты по умолчанию и в этот раз не будут сохранены"},
    {AFX_IDP_PROFILE_NOT_WRITTEN, "«%1» не обычный файл и не ссылка на обычный файл: "
                                  "настройки этого сеанса не сохранены"},
    {AFX_IDP_TOO_FEW_DESCRIPTORS, "слишком мало дескрипторов файлов: разрешено %1, а нужно не меньше %2 "
                                  "(поднимите предел: ulimit -n %2)"},

    // What the message pane says when a file opens whose changes are not kept as usual.
    {IDS_UNDO_JOURNAL_UNAVAILABLE, "Журнал отмен недоступен: изменения нельзя будет отменить"},
    {IDS_UNDO_JOURNAL_READ_ONLY, "Журнал отмен только для чтения: прежние изменения отменяются, но каждый шаг "
                                 "спросит, записывать ли его без журнала"},
    {IDS_UNDO_JOURNAL_THIS_RUN, "Изменения этого файла можно отменить, только пока он открыт: его файловая "
                                "система не позволяет узнать файл в следующий раз"},
};

// The menu tree is written flat, in reading order: Popup opens a level and End closes the
// innermost open one, so the two must balance. The indentation is only for the reader. In the view
// menu the first End closes the nested "Кодировка" popup and the next one closes "Вид" itself;
// losing one would pull "Помощь" inside. & marks the mnemonic letter. The text after \t only shows
// a shortcut; the key itself works through kAccelerators, so a change to either place needs the
// same change in the other.
constexpr MenuResourceItem kMainMenu[] = {
    {M::Popup, "&Файл"},
        {M::Item, "&Открыть...\tCtrl+O", ID_FILE_OPEN},
        {M::Item, "Открыть для &просмотра...", ID_FILE_OPEN_READ_ONLY},
        {M::Item, "Сравнить с &файлом...\tCtrl+K", ID_FILE_COMPARE},
        {M::Item, "Закрыть &сравнение", ID_FILE_CLOSE_COMPARE},
        {M::Item, "Сохранить &выделенное как...", ID_FILE_SAVE_SELECTION},
        {M::Separator, nullptr},
        {M::Item, "Недавно открытый файл", ID_FILE_MRU_FILE1, true},
        {M::Separator, nullptr},
        {M::Item, "В&ыход\tEsc", ID_APP_EXIT},
    {M::End, nullptr},
    {M::Popup, "&Правка"},
        {M::Item, "&Отменить\tCtrl+Z", ID_EDIT_UNDO},
        {M::Item, "&Повторить\tCtrl+Y", ID_EDIT_REDO},
        {M::Separator, nullptr},
        {M::Item, "&Изменить значение...\tEnter", ID_CHANGE_VALUE},
        {M::Item, "&Ввод с клавиатуры\tIns", ID_EDIT_INPUT_MODE},
        {M::Item, "Разрешить &запись на устройство", ID_DEVICE_ALLOW_WRITE},
        {M::Separator, nullptr},
        {M::Item, "&Копировать\tCtrl+C", ID_EDIT_COPY},
        {M::Item, "Копировать как массив &C", ID_EDIT_COPY_ARRAY},
        {M::Item, "Копировать как &Base64", ID_EDIT_COPY_BASE64},
        {M::Item, "Вст&авить\tCtrl+V", ID_EDIT_PASTE},
        {M::Separator, nullptr},
        {M::Item, "Выделить &всё\tCtrl+A", ID_EDIT_SELECT_ALL},
        {M::Item, "Выделить &диапазон...\tCtrl+E", ID_EDIT_SELECT_RANGE},
        {M::Item, "&Заполнить выделенное...", ID_EDIT_FILL},
        {M::Separator, nullptr},
        {M::Item, "&Найти...\tCtrl+F", ID_EDIT_FIND},
        {M::Item, "Найти &далее\tF3", ID_EDIT_FIND_NEXT},
        {M::Item, "Найти &ранее\tShift+F3", ID_EDIT_FIND_PREV},
        {M::Item, "&Заменить...\tCtrl+H", ID_EDIT_REPLACE},
        {M::Separator, nullptr},
        {M::Item, "&Следующее различие\tF6", ID_EDIT_NEXT_DIFFERENCE},
        {M::Item, "&Предыдущее различие\tShift+F6", ID_EDIT_PREV_DIFFERENCE},
        {M::Item, "Взять &байты из второго файла", ID_EDIT_TAKE_SECOND},
        {M::Separator, nullptr},
        {M::Item, "Контрольные &суммы...\tCtrl+Shift+H", ID_EDIT_CHECKSUMS},
    {M::End, nullptr},
    {M::Popup, "&Вид"},
        {M::Item, "&Панель инструментов", ID_VIEW_TOOLBAR},
        {M::Item, "&Строка состояния", ID_VIEW_STATUS_BAR},
        {M::Item, "&Значения\tCtrl+I", ID_VIEW_VALUES},
        {M::Separator, nullptr},
        {M::Item, "Перейти на &адрес...\tF5", ID_GOTO_ADDRESS},
        {M::Separator, nullptr},
        {.kind = M::Item, .text = "BIN", .id = ID_VIEW_BIN, .radio = true},
        {.kind = M::Item, .text = "OCT", .id = ID_VIEW_OCT, .radio = true},
        {.kind = M::Item, .text = "DEC", .id = ID_VIEW_DEC, .radio = true},
        {.kind = M::Item, .text = "HEX", .id = ID_VIEW_HEX, .radio = true},
        {M::Separator, nullptr},
        {M::Item, "Размер &шрифта...", ID_FONT_SIZE},
        {M::Popup, "Кодировка"},
            {.kind = M::Item, .text = "DOS", .id = ID_CHARSET_DOS, .radio = true},
            {.kind = M::Item, .text = "WINDOWS", .id = ID_CHARSET_WINDOWS, .radio = true},
            {M::Separator, nullptr},
            {.kind = M::Item, .text = "KOI8-R", .id = ID_CHARSET_KOI8R, .radio = true},
            {.kind = M::Item, .text = "UTF-8", .id = ID_CHARSET_UTF8, .radio = true},
            {.kind = M::Item, .text = "UTF-16LE", .id = ID_CHARSET_UTF16LE, .radio = true},
        {M::End, nullptr},
    {M::End, nullptr},
    {M::Popup, "&Помощь"},
        {M::Item, "&О программе...", ID_APP_ABOUT},
    {M::End, nullptr},
};

// FVIRTKEY makes the first field a virtual key code, and for letters that is the upper-case
// character: 'O' is the O key, while 'o' (0x6F) would be the numeric pad's divide key. Modifiers
// are part of the match, which lets H stand twice: with Ctrl it replaces, with Ctrl and Shift it
// opens the checksums. Redo has two keys, Ctrl+Y and Ctrl+Shift+Z, and the menu shows only the
// first. The Alt+arrow and Ctrl+Tab commands have no item in kMainMenu, so these rows are their
// only binding in this file.
constexpr AcceleratorResource kAccelerators[] = {
    {'O', FVIRTKEY | FCONTROL, ID_FILE_OPEN},
    {VK_ESCAPE, FVIRTKEY, ID_APP_EXIT},
    {VK_F1, FVIRTKEY, ID_APP_ABOUT},
    {VK_F5, FVIRTKEY, ID_GOTO_ADDRESS},
    {VK_RETURN, FVIRTKEY, ID_CHANGE_VALUE},
    {'F', FVIRTKEY | FCONTROL, ID_EDIT_FIND},
    {VK_F3, FVIRTKEY, ID_EDIT_FIND_NEXT},
    {VK_F3, FVIRTKEY | FSHIFT, ID_EDIT_FIND_PREV},
    {'Z', FVIRTKEY | FCONTROL, ID_EDIT_UNDO},
    {'Y', FVIRTKEY | FCONTROL, ID_EDIT_REDO},
    {'Z', FVIRTKEY | FCONTROL | FSHIFT, ID_EDIT_REDO},
    {VK_INSERT, FVIRTKEY, ID_EDIT_INPUT_MODE},
    {'V', FVIRTKEY | FCONTROL, ID_EDIT_PASTE},
    {'C', FVIRTKEY | FCONTROL, ID_EDIT_COPY},
    {'I', FVIRTKEY | FCONTROL, ID_VIEW_VALUES},
    {'K', FVIRTKEY | FCONTROL, ID_FILE_COMPARE},
    {VK_F6, FVIRTKEY, ID_EDIT_NEXT_DIFFERENCE},
    {VK_F6, FVIRTKEY | FSHIFT, ID_EDIT_PREV_DIFFERENCE},
    {VK_RIGHT, FVIRTKEY | FALT, ID_COMPARE_SHIFT_LATER},
    {VK_LEFT, FVIRTKEY | FALT, ID_COMPARE_SHIFT_EARLIER},
    {VK_DOWN, FVIRTKEY | FALT, ID_COMPARE_SHIFT_LINE_LATER},
    {VK_UP, FVIRTKEY | FALT, ID_COMPARE_SHIFT_LINE_EARLIER},
    {VK_TAB, FVIRTKEY | FCONTROL, ID_COMPARE_SWITCH_PAGE},
    {'A', FVIRTKEY | FCONTROL, ID_EDIT_SELECT_ALL},
    {'E', FVIRTKEY | FCONTROL, ID_EDIT_SELECT_RANGE},
    {'H', FVIRTKEY | FCONTROL, ID_EDIT_REPLACE},
    {'H', FVIRTKEY | FCONTROL | FSHIFT, ID_EDIT_CHECKSUMS},
};

// Order matters twice here: it is the order on screen and the order of the pictures in the toolbar
// image. As in an MFC toolbar, a separator takes no picture, so the six commands use pictures 0 to
// 5: ID_FILE_OPEN is 0, ID_APP_ABOUT 1, ID_VIEW_BIN 2 and ID_VIEW_HEX 5. A button put in the
// middle needs its picture at the same place in the strip. Each of the six has a tooltip half in
// kStrings after the \n; a new button needs one too.
constexpr UINT kToolbarButtons[] = {
    ID_FILE_OPEN, ID_SEPARATOR, ID_APP_ABOUT, ID_SEPARATOR, ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX,
};

// In every template the four numbers after the text are x, y, width and height. ID -1 marks an
// item that code has no need to find again, such as a label or a frame. NoPrefix makes an & in the
// first line print as itself instead of underlining the next letter; the second line lacks the
// flag, so an & added there would be taken as a mnemonic mark. The version is plain text here and
// has to be edited by hand.
constexpr DialogItemResource kAboutItems[] = {
    {D::Static, -1, "Редактор двоичных файлов. Версия 1.0", 20, 10, 139, 8, S::NoPrefix},
    {D::Static, -1, "© 2026 Pemu. Все права защищены.", 20, 25, 139, 8, 0},
    {D::DefPushButton, IDOK, "OK", 178, 7, 50, 14, S::TabStop | S::Group},
};

// The order of items is also the Tab order. S::Group on "DEC" starts the radio group and S::Group
// on OK ends it, so choosing one of DEC and HEX clears the other and the arrow keys stay between
// the two. Lowercase turns typed letters into small ones, so a hex address typed as 1A reads back
// as 1a. The last item, a group box without a caption, is just the frame around the left part: it
// ends at x 125, short of the buttons at 135.
constexpr DialogItemResource kGotoItems[] = {
    {D::Static, -1, "Адрес:", 20, 23, 24, 8, 0},
    {D::Edit, IDC_ADDRESS, "", 50, 20, 65, 14, S::Border | S::TabStop | S::Lowercase | S::AutoHScroll},
    {D::GroupBox, -1, "Система счисления", 15, 45, 100, 35, 0},
    {D::RadioButton, IDC_DEC, "DEC", 31, 60, 31, 10, S::AutoRadio | S::Group},
    {D::RadioButton, IDC_HEX, "HEX", 75, 60, 31, 10, S::AutoRadio},
    {D::DefPushButton, IDOK, "OK", 135, 10, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 135, 30, 50, 14, S::TabStop},
    {D::GroupBox, -1, "", 5, 5, 120, 85, 0},
};

// IDC_DEC and IDC_HEX are the same IDs as in the address dialog; that works because an ID has to
// be unique only within its own dialog. The four radio buttons form one group, from S::Group on
// "BIN" to S::Group on OK, so a new base belongs between those two rows. They stand 30 units
// apart, at x 25, 55, 85 and 115, and the last ends at 146 inside a box that ends at 155, so a
// fifth would need a wider box. The template puts no limit on the length or digits of the entry.
constexpr DialogItemResource kByteValueItems[] = {
    {D::Static, -1, "Новое значение:", 20, 23, 58, 8, S::Group},
    {D::Edit, IDC_VALUE, "", 85, 20, 70, 14, S::Border | S::TabStop | S::AutoHScroll | S::Lowercase},
    {D::GroupBox, -1, "Система счисления", 15, 45, 140, 35, 0},
    {D::RadioButton, IDC_BIN, "BIN", 25, 60, 28, 10, S::AutoRadio | S::Group},
    {D::RadioButton, IDC_OCT, "OCT", 55, 60, 31, 10, S::AutoRadio},
    {D::RadioButton, IDC_DEC, "DEC", 85, 60, 31, 10, S::AutoRadio},
    {D::RadioButton, IDC_HEX, "HEX", 115, 60, 31, 10, S::AutoRadio},
    {D::DefPushButton, IDOK, "OK", 175, 10, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 175, 30, 50, 14, S::TabStop},
    {D::GroupBox, -1, "", 5, 5, 160, 85, 0},
};

// The combo box that shows these has S::Sort, which orders them as text and not as numbers. The
// result is still numeric because every entry has two digits; "8" would land after "32", and "100"
// before "12". The box is also a DropDownList, so a size missing here, such as 22, can't be typed
// in either.
constexpr const char* kFontSizes[] = {"12", "14", "16", "18", "20", "24", "26", "28", "30", "32"};

// The combo box height of 75 covers the opened list too, as in a Win32 dialog template; the closed
// box is only about one line high. That is why 20 + 75 = 95 may exceed the dialog's own height of
// 81. The last field of the row hands over kFontSizes, so the choices come with the template.
// DropDownList allows only picking from the list, so no free text reaches the code that reads the
// size.
constexpr DialogItemResource kFontSizeItems[] = {
    {D::Static, -1, "Размер шрифта:", 20, 23, 57, 8, S::Group},
    {D::ComboBox, IDC_FONT_SIZE, "", 85, 20, 48, 75, S::DropDownList | S::Sort | S::VScroll | S::TabStop, kFontSizes},
    {D::DefPushButton, IDOK, "OK", 25, 60, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 85, 60, 50, 14, S::TabStop},
    {D::GroupBox, -1, "", 5, 0, 145, 50, 0},
};

// Neither the list box nor the font box names any strings, so both start empty and have to be
// filled while the dialog runs, unlike the box in kFontSizeItems. Notify makes the list box report
// selection changes and double clicks to the dialog; without it the dialog would not hear of them.
// NoIntegralHeight keeps the list at exactly the 82 units given instead of shrinking it to a whole
// number of rows, so the gap above the font row stays as laid out.
constexpr DialogItemResource kSymbolItems[] = {
    {D::ListBox, IDC_SYMBOL_LIST, "", 5, 5, 346, 82,
     S::Border | S::TabStop | S::Notify | S::NoIntegralHeight | S::MultiColumn | S::VScroll},
    {D::Static, -1, "Шрифт:", 10, 97, 26, 8, S::Group},
    {D::ComboBox, IDC_SYMBOL_FONT, "", 45, 95, 125, 60, S::DropDownList | S::Sort | S::VScroll | S::TabStop},
    {D::DefPushButton, IDOK, "OK", 240, 95, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 300, 95, 50, 14, S::TabStop},
};

// Two independent radio groups share this dialog. The pattern group starts at IDC_FIND_HEX and is
// ended by S::Group on the check box; the direction group starts at IDC_FIND_FORWARD and is ended
// by the one on OK. Were those flags lost, the groups would merge, and choosing "Назад" would
// clear the choice between bytes and text. The entry has no Lowercase, unlike the number fields of
// other dialogs: it may hold text, and the match-case box would mean little if capitals were lost
// while typing.
constexpr DialogItemResource kFindItems[] = {
    {D::Static, -1, "Что искать:", 10, 13, 42, 8, S::Group},
    {D::Edit, IDC_FIND_WHAT, "", 55, 10, 140, 14, S::Border | S::TabStop | S::AutoHScroll},
    {D::GroupBox, -1, "Образец", 10, 30, 110, 40, 0},
    {D::RadioButton, IDC_FIND_HEX, "Байты (HEX)", 18, 42, 90, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_FIND_TEXT, "Текст", 18, 55, 90, 10, S::AutoRadio},
    {D::CheckBox, IDC_FIND_MATCH_CASE, "С учётом регистра", 18, 76, 100, 10, S::TabStop | S::Group},
    {D::GroupBox, -1, "Направление", 130, 30, 65, 40, 0},
    {D::RadioButton, IDC_FIND_FORWARD, "Вперёд", 138, 42, 50, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_FIND_BACKWARD, "Назад", 138, 55, 50, 10, S::AutoRadio},
    {D::DefPushButton, IDOK, "OK", 205, 10, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 205, 28, 50, 14, S::TabStop},
};

// The second field has two meanings, chosen by the radio buttons beside it. With 10 as the start,
// 5 means five bytes under "Длина", but under "Конец" it is an address before the start, the case
// IDS_RANGE_END_BEFORE_START words. S::Group on that field ends the first radio group; together
// with the one on "DEC" it keeps the choice of meaning apart from the choice of base. The dialog
// has a single DEC/HEX pair, so it offers no separate base for each field.
constexpr DialogItemResource kSelectRangeItems[] = {
    {D::Static, -1, "Начало:", 15, 13, 40, 8, S::Group},
    {D::Edit, IDC_RANGE_START, "", 60, 10, 90, 14, S::Border | S::TabStop | S::Lowercase | S::AutoHScroll},
    {D::RadioButton, IDC_RANGE_LAST, "Конец:", 15, 33, 42, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_RANGE_LENGTH, "Длина:", 15, 47, 42, 10, S::AutoRadio},
    {D::Edit, IDC_RANGE_SECOND, "", 60, 38, 90, 14, S::Border | S::TabStop | S::Lowercase | S::AutoHScroll | S::Group},
    {D::GroupBox, -1, "Система счисления", 10, 62, 140, 30, 0},
    {D::RadioButton, IDC_DEC, "DEC", 26, 75, 31, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_HEX, "HEX", 80, 75, 31, 10, S::AutoRadio},
    {D::DefPushButton, IDOK, "OK", 160, 10, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 160, 28, 50, 14, S::TabStop},
};

// Laid out like the upper part of the search dialog but with IDs of its own, so code that looks up
// IDC_FIND_WHAT finds nothing here. With no check box after the radio buttons, it is S::Group on
// OK that ends their group; an item added between them must carry the flag itself or it joins the
// group. The entry keeps capitals, since it may be text. Its frame ends at 30 + 40 = 70, which
// fits the dialog's height of 78.
constexpr DialogItemResource kFillItems[] = {
    {D::Static, -1, "Образец:", 10, 13, 42, 8, S::Group},
    {D::Edit, IDC_FILL_WHAT, "", 55, 10, 140, 14, S::Border | S::TabStop | S::AutoHScroll},
    {D::GroupBox, -1, "Образец задан как", 10, 30, 110, 40, 0},
    {D::RadioButton, IDC_FILL_HEX, "Байты (HEX)", 18, 42, 90, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_FILL_TEXT, "Текст", 18, 55, 90, 10, S::AutoRadio},
    {D::DefPushButton, IDOK, "OK", 205, 10, 50, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Отмена", 205, 28, 50, 14, S::TabStop},
};

// The search field, the two pattern buttons and the case box have the same IDs as in kFindItems,
// so code that reads them by ID can serve both dialogs, and renaming one touches both. No item has
// IDOK: the default button, the one Enter presses, is IDC_REPLACE_FIND_NEXT, and "Закрыть" is
// IDCANCEL. One pair of radio buttons covers both fields, so they are both bytes or both text.
// IDS_REPLACE_LENGTH states the rule for them: a pattern 4D 5A takes two bytes, so its replacement
// must take two as well.
constexpr DialogItemResource kReplaceItems[] = {
    {D::Static, -1, "Что искать:", 10, 13, 45, 8, S::Group},
    {D::Edit, IDC_FIND_WHAT, "", 60, 10, 140, 14, S::Border | S::TabStop | S::AutoHScroll},
    {D::Static, -1, "Заменить на:", 10, 31, 48, 8, S::Group},
    {D::Edit, IDC_REPLACE_WITH, "", 60, 28, 140, 14, S::Border | S::TabStop | S::AutoHScroll},
    {D::GroupBox, -1, "Образец", 10, 48, 110, 40, 0},
    {D::RadioButton, IDC_FIND_HEX, "Байты (HEX)", 18, 60, 90, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_FIND_TEXT, "Текст", 18, 73, 90, 10, S::AutoRadio},
    {D::CheckBox, IDC_FIND_MATCH_CASE, "С учётом регистра", 18, 94, 100, 10, S::TabStop | S::Group},
    {D::DefPushButton, IDC_REPLACE_FIND_NEXT, "Найти далее", 210, 10, 60, 14, S::TabStop | S::Group},
    {D::PushButton, IDC_REPLACE_ONE, "Заменить", 210, 28, 60, 14, S::TabStop},
    {D::PushButton, IDC_REPLACE_ALL, "Заменить все", 210, 46, 60, 14, S::TabStop},
    {D::PushButton, IDCANCEL, "Закрыть", 210, 64, 60, 14, S::TabStop},
};

// The algorithms' boxes carry the names the results show, in the catalogue's order (the
// parametrised CRC's box heads its own group).
constexpr const char* kChecksumHeadings[] = {"Алгоритм", "Значение"};
// What ties a box to its algorithm is the number added to IDC_CHECKSUM_ALGORITHM, not its place on
// screen. Number 6 shows this: its row stands far below, with the CRC parameters, and the columns
// above jump from 5 to 7. The numbers run from 0 to 22, so 23 IDs in a row from the base must stay
// free of other controls. Rows are 12 units apart from y 58, which puts "SHA-512" (17), sixth in
// its column, at 58 + 5 * 12 = 118. The list view takes its two column headings through the field
// that gives a combo box its strings.
constexpr DialogItemResource kChecksumItems[] = {
    {D::GroupBox, -1, "Диапазон", 7, 4, 346, 38, 0},
    {D::RadioButton, IDC_CHECKSUM_SELECTION, "Выделение", 14, 15, 330, 10, S::AutoRadio | S::Group | S::TabStop},
    {D::RadioButton, IDC_CHECKSUM_WHOLE_FILE, "Весь файл", 14, 28, 330, 10, S::AutoRadio},
    {D::GroupBox, -1, "Алгоритмы", 7, 46, 346, 88, 0},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 0, "CRC-32", 14, 58, 98, 10, S::TabStop | S::Group},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 1, "CRC-32C", 14, 70, 98, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 2, "CRC-16/CCITT-FALSE", 14, 82, 98, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 3, "CRC-16/MODBUS", 14, 94, 98, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 4, "CRC-64/XZ", 14, 106, 98, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 5, "Adler-32", 14, 118, 98, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 7, "SUM-8", 116, 58, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 8, "SUM-16/LE", 116, 70, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 9, "SUM-16/BE", 116, 82, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 10, "SUM-32/LE", 116, 94, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 11, "SUM-32/BE", 116, 106, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 12, "MD5", 198, 58, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 13, "SHA-1", 198, 70, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 14, "SHA-224", 198, 82, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 15, "SHA-256", 198, 94, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 16, "SHA-384", 198, 106, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 17, "SHA-512", 198, 118, 78, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 18, "SHA3-256", 280, 58, 68, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 19, "SHA3-512", 280, 70, 68, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 20, "BLAKE2b-512", 280, 82, 68, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 21, "XXH64", 280, 94, 68, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 22, "XXH3-64", 280, 106, 68, 10, S::TabStop},
    {D::GroupBox, -1, "CRC с параметрами", 7, 138, 346, 44, 0},
    {D::CheckBox, IDC_CHECKSUM_ALGORITHM + 6, "CRC", 14, 151, 36, 10, S::TabStop | S::Group},
    {D::Static, -1, "Ширина:", 56, 152, 32, 8, 0},
    {D::Edit, IDC_CHECKSUM_WIDTH, "", 90, 149, 22, 13, S::Border | S::TabStop | S::AutoHScroll},
    {D::CheckBox, IDC_CHECKSUM_REFIN, "Отражённый вход", 128, 151, 100, 10, S::TabStop},
    {D::CheckBox, IDC_CHECKSUM_REFOUT, "Отражённый выход", 236, 151, 110, 10, S::TabStop},
    {D::Static, -1, "Полином:", 14, 168, 36, 8, 0},
    {D::Edit, IDC_CHECKSUM_POLY, "", 52, 165, 70, 13, S::Border | S::TabStop | S::AutoHScroll},
    {D::Static, -1, "Начальное:", 128, 168, 42, 8, 0},
    {D::Edit, IDC_CHECKSUM_INIT, "", 172, 165, 70, 13, S::Border | S::TabStop | S::AutoHScroll},
    {D::Static, -1, "XOR:", 248, 168, 20, 8, 0},
    {D::Edit, IDC_CHECKSUM_XOROUT, "", 270, 165, 76, 13, S::Border | S::TabStop | S::AutoHScroll},
    {D::ListView, IDC_CHECKSUM_RESULTS, "", 7, 188, 406, 80, S::Border | S::TabStop, kChecksumHeadings},
    {D::DefPushButton, IDOK, "Вычислить", 361, 8, 52, 14, S::TabStop | S::Group},
    {D::PushButton, IDCANCEL, "Закрыть", 361, 26, 52, 14, S::TabStop},
};

// The style shared by all the dialogs: a dialog frame, and a title bar menu with its close button.
// It sets only the look; whether a dialog blocks its owner depends on how it is run. Center is
// left out because the about box does without it, and the other rows add it themselves.
constexpr unsigned kModal = S::ModalFrame | S::SysMenu;

// After the ID and the title each row gives the font and its size, then width, height, style and
// items. Dialog units are measured from the font, so changing "MS Sans Serif" or 8 rescales the
// whole dialog, positions included. The size does not follow the items: when one is moved or
// added, check it by hand. In the checksum dialog the results list ends at 7 + 406 = 413 and 188 +
// 80 = 268, which leaves a margin of 7 inside 420 by 275. An items array takes effect only through
// its row here.
constexpr DialogResource kDialogs[] = {
    {IDD_ABOUTBOX, "О программе Tolvane", "MS Sans Serif", 8, 235, 55, kModal, kAboutItems},
    {IDD_GOTO_ADDRESS, "Переход на адрес", "MS Sans Serif", 8, 192, 95, kModal | S::Center, kGotoItems},
    {IDD_BYTE_VALUE, "Изменение значения байта", "MS Sans Serif", 8, 232, 95, kModal | S::Center, kByteValueItems},
    {IDD_FONT_SIZE, "Изменение размера шрифта", "MS Sans Serif", 8, 157, 81, kModal | S::Center, kFontSizeItems},
    {IDD_SYMBOL, "Выбор символа", "MS Sans Serif", 8, 357, 117, kModal | S::Center, kSymbolItems},
    {IDD_FIND, "Поиск", "MS Sans Serif", 8, 262, 95, kModal | S::Center, kFindItems},
    {IDD_SELECT_RANGE, "Выделение диапазона", "MS Sans Serif", 8, 220, 100, kModal | S::Center, kSelectRangeItems},
    {IDD_FILL, "Заполнение выделенного", "MS Sans Serif", 8, 262, 78, kModal | S::Center, kFillItems},
    {IDD_REPLACE, "Замена", "MS Sans Serif", 8, 280, 112, kModal | S::Center, kReplaceItems},
    {IDD_CHECKSUM, "Контрольные суммы", "MS Sans Serif", 8, 420, 275, kModal | S::Center, kChecksumItems},
};

// IDR_MAINFRAME is used on purpose for the menu, the accelerators, the toolbar and the document
// string alike: an MFC-style frame loads all of them by one ID. They don't clash because each kind
// has its own table. Changing the ID here alone would part the menu from the rest.
constexpr MenuResource kMenus[] = {{IDR_MAINFRAME, kMainMenu}};
// The second field is a whole table of keys, so another window could have its own set under
// another ID. The keys in kAccelerators belong together under this one, and a new shortcut goes
// there and not here.
constexpr AcceleratorTableResource kAcceleratorTables[] = {{IDR_MAINFRAME, kAccelerators}};
// The inner braces follow the order of a TOOLBAR resource: picture width 16, height 15, then the
// buttons, and here the image as well. The strip holds the pictures side by side, so the six
// commands of kToolbarButtons need 6 * 16 = 96 pixels of width. Redrawing the pictures at another
// size means changing these two numbers with the image, or the strip would be cut in the wrong
// places.
const ToolbarTableResource kToolbars[] = {{IDR_MAINFRAME, {16, 15, kToolbarButtons, toolbar_xpm}}};

}  // namespace

// The one way into these tables: they sit in an unnamed namespace, so other source files can't
// name them and have to look resources up by ID through the set returned here. Each call returns
// the same object, by const reference, so callers share it and have nothing to free. A new row in
// an existing table is part of the set without any change here; a new kind of table needs a place
// in ResourceSet as well.
const ResourceSet& TolvaneResources()
{
    // Built on the first call and kept until the program ends; C++ guarantees that a local static
    // is built once even if several threads arrive together. The initialisers go by position, so
    // their order must match ResourceSet: strings, menus, accelerators, toolbars, dialogs, then
    // the program's own image. The tables have static storage too, so the set may refer to them
    // without copying. Moving one into this function as an ordinary local would take that away.
    static const ResourceSet resources{kStrings, kMenus, kAcceleratorTables, kToolbars, kDialogs, tolvane_xpm};
    return resources;
}
