/*
 * Finds the texts of typing and pasting by number in a small constant table and decodes them from
 * UTF-8. The places %1 to %3 are left in the text for the caller to fill.
 */
#include "view/input/InputStrings.h"

#include "platform/Resources.h"

#include <algorithm>
#include <iterator>

namespace {

// The first entry with an id wins, so a second one with the same id would never be found.
const StringResource kInputStrings[] = {
    {IDS_INPUT_NOT_IN_CODE_PAGE, "Символ «%1» нельзя записать в кодировке %2"},
    {IDS_PASTE_EMPTY, "Нечего вставлять: в буфере обмена нет ни одного байта"},
    {IDS_PASTE_BAD_BIN_DIGIT, "Символ «%1» в позиции %2 не двоичная цифра: допустимы цифры 0 и 1 и пробелы"},
    {IDS_PASTE_BAD_OCT_DIGIT, "Символ «%1» в позиции %2 не восьмеричная цифра: допустимы цифры 0–7 и пробелы"},
    {IDS_PASTE_BAD_DEC_DIGIT, "Символ «%1» в позиции %2 не десятичная цифра: допустимы цифры 0–9 и пробелы"},
    {IDS_PASTE_VALUE_TOO_LARGE, "Число «%1» в позиции %2 не помещается в байт: наибольшее значение %3"},
    {IDS_PASTE_TOO_LARGE, "За один раз можно вставить не больше %1 байт (16 МиБ)"},
    {IDS_PASTE_PAST_END, "Вставка не помещается в файл: вставляется %1 байт, а от адреса %2 до конца файла "
                         "%3 байт. Длина файла не меняется, ничего не записано"},
};

}  // namespace

QString InputString(UINT id)
{
    const auto* it = std::find_if(std::begin(kInputStrings), std::end(kInputStrings),
                                  [id](const StringResource& s) { return s.id == id; });
    // An id the table lacks gives a null string, which shows as an empty message.
    return it == std::end(kInputStrings) ? QString() : QString::fromUtf8(it->text);
}
