#pragma once

// The texts of typing and pasting, as a string table of their own with the numbers they keep
// when they join the program's table. The HEX errors of a paste are the find dialog's own texts
// and come from there.

#include "platform/Afx.h"

#include <QString>

// A typed character: %1 the character, %2 the code page as the menu names it.
inline constexpr UINT IDS_INPUT_NOT_IN_CODE_PAGE = 32880;
inline constexpr UINT IDS_PASTE_EMPTY = 32881;
// %1 the character, %2 its position, counted from 1.
inline constexpr UINT IDS_PASTE_BAD_BIN_DIGIT = 32882;
inline constexpr UINT IDS_PASTE_BAD_OCT_DIGIT = 32883;
inline constexpr UINT IDS_PASTE_BAD_DEC_DIGIT = 32884;
// %1 the number as written, %2 its position, %3 the largest byte in the same radix.
inline constexpr UINT IDS_PASTE_VALUE_TOO_LARGE = 32885;
// %1 the most bytes one paste takes.
inline constexpr UINT IDS_PASTE_TOO_LARGE = 32886;
// %1 the bytes pasted, %2 the caret's address, %3 the bytes from there to the file's end.
inline constexpr UINT IDS_PASTE_PAST_END = 32887;

QString InputString(UINT id);
