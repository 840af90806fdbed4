#pragma once

// Tolvane's resource and command numbers.

#include "platform/Afx.h"

inline constexpr UINT IDR_MAINFRAME = 128;

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_GOTO_ADDRESS = 130;
inline constexpr UINT IDD_BYTE_VALUE = 131;
inline constexpr UINT IDD_FONT_SIZE = 132;
inline constexpr UINT IDD_SYMBOL = 133;
inline constexpr UINT IDD_FIND = 134;

inline constexpr UINT ID_VIEW_BIN = 32771;
inline constexpr UINT ID_VIEW_OCT = 32772;
inline constexpr UINT ID_VIEW_DEC = 32773;
inline constexpr UINT ID_VIEW_HEX = 32774;
inline constexpr UINT ID_GOTO_ADDRESS = 32775;
inline constexpr UINT ID_CHANGE_VALUE = 32776;
inline constexpr UINT ID_FONT_SIZE = 32782;
inline constexpr UINT ID_CHARSET_DOS = 32783;
inline constexpr UINT ID_CHARSET_WINDOWS = 32784;
inline constexpr UINT ID_EDIT_FIND = 32785;
inline constexpr UINT ID_EDIT_FIND_NEXT = 32786;
inline constexpr UINT ID_EDIT_FIND_PREV = 32787;
inline constexpr UINT ID_FILE_OPEN_READ_ONLY = 32790;
// Undo and redo carry the framework's own numbers for them.
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_EDIT_REDO = 57644;
// Typing over the page, on or off; paste carries the framework's own number.
inline constexpr UINT ID_EDIT_INPUT_MODE = 32791;
inline constexpr UINT ID_EDIT_PASTE = 57637;
// The selection's commands and the values window.
inline constexpr UINT ID_EDIT_COPY = 32900;
inline constexpr UINT ID_EDIT_COPY_ARRAY = 32901;
inline constexpr UINT ID_FILE_SAVE_SELECTION = 32902;
inline constexpr UINT ID_VIEW_VALUES = 32903;

// The program's own message texts.
inline constexpr UINT IDS_ENTER_INTEGER = 32800;
inline constexpr UINT IDS_ADDRESS_BEYOND_END = 32801;
// The open file lost its name to another program: the caption (%1 is the file's name), the
// message pane, and the refusal of a change (%1 is the path).
inline constexpr UINT IDS_TITLE_DELETED = 32802;
inline constexpr UINT IDS_TITLE_REPLACED = 32803;
inline constexpr UINT IDS_STATUS_DELETED = 32804;
inline constexpr UINT IDS_STATUS_REPLACED = 32805;
inline constexpr UINT IDS_WRITE_DELETED = 32806;
inline constexpr UINT IDS_WRITE_REPLACED = 32807;
// The same three when the file keeps a name elsewhere (it, or its folder, was moved).
inline constexpr UINT IDS_TITLE_MOVED = 32870;
inline constexpr UINT IDS_STATUS_MOVED = 32871;
inline constexpr UINT IDS_WRITE_MOVED = 32872;
inline constexpr UINT IDS_FIND_EMPTY = 32810;
inline constexpr UINT IDS_FIND_LONE_DIGIT = 32811;
inline constexpr UINT IDS_FIND_BAD_CHARACTER = 32812;
inline constexpr UINT IDS_FIND_NOT_IN_CODE_PAGE = 32813;
inline constexpr UINT IDS_FIND_NOT_FOUND_FORWARD = 32814;
inline constexpr UINT IDS_FIND_NOT_FOUND_BACKWARD = 32815;
inline constexpr UINT IDS_FIND_RUNNING = 32816;
inline constexpr UINT IDS_FIND_CANCEL = 32817;
inline constexpr UINT IDS_FIND_FILE_CHANGED = 32818;
// A file opened only to be looked at: the caption (%1 is the file's name), the refusal of a
// change, and the refusals to open the file shown in the other mode (%1 is the path).
inline constexpr UINT IDS_TITLE_READ_ONLY = 32840;
inline constexpr UINT IDS_WRITE_READ_ONLY = 32841;
inline constexpr UINT IDS_OPEN_EDITED_HERE = 32842;
inline constexpr UINT IDS_OPEN_VIEWED_HERE = 32843;
// Tooltips of status panes 1 to 7: what each pane shows.
inline constexpr UINT IDS_PANE_TIP_BIN = 32850;
inline constexpr UINT IDS_PANE_TIP_OCT = 32851;
inline constexpr UINT IDS_PANE_TIP_DEC = 32852;
inline constexpr UINT IDS_PANE_TIP_HEX = 32853;
inline constexpr UINT IDS_PANE_TIP_OFFSET_HEX = 32854;
inline constexpr UINT IDS_PANE_TIP_OFFSET_DEC = 32855;
inline constexpr UINT IDS_PANE_TIP_LENGTH = 32856;
// The search's progress line when the whole of IDS_FIND_RUNNING does not fit (%1 the entry,
// %2 the share done in per cent).
inline constexpr UINT IDS_FIND_RUNNING_SHORT = 32819;
// A change whose undo record cannot be written (a full disk, a read-only home).
inline constexpr UINT IDS_WRITE_WITHOUT_UNDO = 32860;
// What an undo or redo did, in the message pane: %1 the address, %2 the bytes it found, %3 the
// bytes it wrote.
inline constexpr UINT IDS_UNDONE = 32861;
inline constexpr UINT IDS_REDONE = 32862;
// The bytes were there already (%2): the record was taken off without a write.
inline constexpr UINT IDS_UNDONE_ALREADY = 32863;
inline constexpr UINT IDS_REDONE_ALREADY = 32864;
// Another program changed the bytes: %2 what the file holds, %3 what the step expected there.
inline constexpr UINT IDS_UNDO_CHANGED = 32865;
inline constexpr UINT IDS_REDO_CHANGED = 32866;
// In place of %2 where the file now ends before the record's offset.
inline constexpr UINT IDS_STEP_PAST_END = 32867;
// A character typed in the character pane that its code page cannot show: %1 the character, %2
// the code page as the menu names it.
inline constexpr UINT IDS_INPUT_NOT_IN_CODE_PAGE = 32880;
// What is wrong with a paste. A bad digit: %1 the character, %2 its position, counted from 1.
inline constexpr UINT IDS_PASTE_EMPTY = 32881;
inline constexpr UINT IDS_PASTE_BAD_BIN_DIGIT = 32882;
inline constexpr UINT IDS_PASTE_BAD_OCT_DIGIT = 32883;
inline constexpr UINT IDS_PASTE_BAD_DEC_DIGIT = 32884;
// %1 the number as written, %2 its position, %3 the largest byte in the same radix.
inline constexpr UINT IDS_PASTE_VALUE_TOO_LARGE = 32885;
// %1 the most bytes one paste takes.
inline constexpr UINT IDS_PASTE_TOO_LARGE = 32886;
// %1 the bytes pasted, %2 the caret's address, %3 the bytes from there to the file's end.
inline constexpr UINT IDS_PASTE_PAST_END = 32887;
// A copy of more than the clipboard takes (%1 the bytes selected, %2 the most a copy takes).
inline constexpr UINT IDS_COPY_TOO_LARGE = 32910;
// Saving the selection: the Save dialog's title, the question before a file is replaced and the
// refusal of the open file itself (%1 the path), the progress line in full and short (%1 the
// new file's name, %2 the share done in per cent).
inline constexpr UINT IDS_SAVE_SELECTION_TITLE = 32911;
inline constexpr UINT IDS_SAVE_REPLACE = 32912;
inline constexpr UINT IDS_SAVE_OPEN_FILE = 32913;
inline constexpr UINT IDS_SAVE_RUNNING = 32914;
inline constexpr UINT IDS_SAVE_RUNNING_SHORT = 32915;
inline constexpr UINT IDS_SAVE_SAVED = 32916;
// The values window: its title and the headings of its two columns.
inline constexpr UINT IDS_VALUES_TITLE = 32920;
inline constexpr UINT IDS_VALUES_TYPE = 32921;
inline constexpr UINT IDS_VALUES_VALUE = 32922;

// The character pane's encodings beyond DOS and WINDOWS, and their messages: the chart that has
// no table to show for a multi-byte encoding, and a typed character whose bytes would run past
// the file's end (%1 the character, %2 its bytes, %3 the bytes from the caret to the end).
inline constexpr UINT ID_CHARSET_KOI8R = 33200;
inline constexpr UINT ID_CHARSET_UTF8 = 33201;
inline constexpr UINT ID_CHARSET_UTF16LE = 33202;
inline constexpr UINT IDS_CHART_NO_TABLE = 33210;
inline constexpr UINT IDS_INPUT_CHAR_PAST_END = 33211;

// Dialog controls.
inline constexpr int IDC_ADDRESS = 1000;
inline constexpr int IDC_DEC = 1001;
inline constexpr int IDC_HEX = 1002;
inline constexpr int IDC_BIN = 1003;
inline constexpr int IDC_OCT = 1004;
inline constexpr int IDC_VALUE = 1005;
inline constexpr int IDC_FONT_SIZE = 1006;
inline constexpr int IDC_SYMBOL_LIST = 1009;
inline constexpr int IDC_SYMBOL_FONT = 1010;
inline constexpr int IDC_FIND_WHAT = 1011;
inline constexpr int IDC_FIND_HEX = 1012;
inline constexpr int IDC_FIND_TEXT = 1013;
inline constexpr int IDC_FIND_MATCH_CASE = 1014;
inline constexpr int IDC_FIND_FORWARD = 1015;
inline constexpr int IDC_FIND_BACKWARD = 1016;

// The resource tables, handed to the framework at start-up.
struct ResourceSet;
const ResourceSet& TolvaneResources();

// Block devices: the command that allows writing to the device shown, its question (%1 the
// device's path, %2 its size), its refusals (%1 the path), what the message pane says when a
// device opens (%1 its logical sector size) and the parts of a size (%1 the number).
inline constexpr UINT ID_DEVICE_ALLOW_WRITE = 32940;
inline constexpr UINT IDS_DEVICE_WRITE_ASK = 32941;
inline constexpr UINT IDS_DEVICE_BUSY = 32942;
inline constexpr UINT IDS_DEVICE_WRITE_PROTECTED = 32943;
inline constexpr UINT IDS_DEVICE_OPENED = 32944;
inline constexpr UINT IDS_SIZE_BYTES = 32945;
inline constexpr UINT IDS_SIZE_UNITS = 32946;  // the binary units from KiB up, one word each
inline constexpr UINT IDS_SIZE_WITH_BYTES = 32947;  // %1 the size in units, %2 in bytes

// The undo journal: what the message pane says when a file opens whose changes cannot be undone
// at all, can be undone only by asking, or only while it stays open.
inline constexpr UINT IDS_UNDO_JOURNAL_UNAVAILABLE = 33000;
inline constexpr UINT IDS_UNDO_JOURNAL_READ_ONLY = 33001;
inline constexpr UINT IDS_UNDO_JOURNAL_THIS_RUN = 33002;

// Comparing the open file with a second one: the commands (open and close the comparison, the
// next and the previous difference, the second file's bytes taken over the first's, the shift
// and the page the caret is in) and their texts. The difference's address (%1), the two
// lengths (%1, %2), the progress (%1 the second file's name, %2 the share done), the lower
// page's header (%1 the name, %2 the shift), the shift (%1 the signed count, %2 the word), the
// word's three forms (one, two to four, five and more), and the take's notes.
inline constexpr UINT ID_FILE_COMPARE = 33100;
inline constexpr UINT ID_FILE_CLOSE_COMPARE = 33101;
inline constexpr UINT ID_EDIT_NEXT_DIFFERENCE = 33102;
inline constexpr UINT ID_EDIT_PREV_DIFFERENCE = 33103;
inline constexpr UINT ID_EDIT_TAKE_SECOND = 33104;
inline constexpr UINT ID_COMPARE_SHIFT_LATER = 33105;
inline constexpr UINT ID_COMPARE_SHIFT_EARLIER = 33106;
inline constexpr UINT ID_COMPARE_SHIFT_LINE_LATER = 33107;
inline constexpr UINT ID_COMPARE_SHIFT_LINE_EARLIER = 33108;
inline constexpr UINT ID_COMPARE_SWITCH_PAGE = 33109;
inline constexpr UINT IDS_COMPARE_DIFFERENCE = 33120;
inline constexpr UINT IDS_COMPARE_LENGTHS = 33121;
inline constexpr UINT IDS_COMPARE_NONE_FORWARD = 33122;
inline constexpr UINT IDS_COMPARE_NONE_BACKWARD = 33123;
inline constexpr UINT IDS_COMPARE_RUNNING = 33124;
inline constexpr UINT IDS_COMPARE_RUNNING_SHORT = 33125;
inline constexpr UINT IDS_COMPARE_HEADER = 33126;
inline constexpr UINT IDS_COMPARE_SHIFT = 33127;
inline constexpr UINT IDS_COMPARE_BYTE_FORMS = 33128;
inline constexpr UINT IDS_COMPARE_TAKE_TOO_LARGE = 33129;
inline constexpr UINT IDS_COMPARE_TAKE_NOTHING = 33130;
inline constexpr UINT IDS_COMPARE_OPEN_TITLE = 33131;
inline constexpr UINT IDS_COMPARE_SAME_FILE = 33132;
// Many bytes at once: select all, select a range, fill, find and replace, and the copy as Base64.
inline constexpr UINT ID_EDIT_SELECT_ALL = 33300;
inline constexpr UINT ID_EDIT_SELECT_RANGE = 33301;
inline constexpr UINT ID_EDIT_FILL = 33302;
inline constexpr UINT ID_EDIT_REPLACE = 33303;
inline constexpr UINT ID_EDIT_COPY_BASE64 = 33304;
inline constexpr UINT IDD_SELECT_RANGE = 150;
inline constexpr UINT IDD_FILL = 151;
inline constexpr UINT IDD_REPLACE = 152;
// The range dialog's refusals and its note when the range is cut at the file's end (%1 the
// file's last address in the dialog's radix).
inline constexpr UINT IDS_RANGE_EMPTY_FILE = 33310;
inline constexpr UINT IDS_RANGE_START_BEYOND_END = 33311;
inline constexpr UINT IDS_RANGE_ZERO_LENGTH = 33312;
inline constexpr UINT IDS_RANGE_END_BEFORE_START = 33313;
inline constexpr UINT IDS_RANGE_CLIPPED = 33314;
// Fill: its progress in full and short (%1 the pattern, %2 the share done in per cent), what the
// message pane says when it ends (%1 the bytes written) and when it was stopped or failed (%1 the
// bytes written, %2 the range's).
inline constexpr UINT IDS_FILL_RUNNING = 33320;
inline constexpr UINT IDS_FILL_RUNNING_SHORT = 33324;
inline constexpr UINT IDS_FILL_DONE = 33321;
inline constexpr UINT IDS_FILL_STOPPED = 33322;
inline constexpr UINT IDS_FILL_EMPTY = 33323;
// Replace: a replacement of another length (%1 the pattern's bytes, %2 the replacement's), the
// count after "replace all" (%1), its progress in full and short (%1 the entry, %2 the per cent),
// its stop (%1 the count) and no hit left (%1 the entry).
inline constexpr UINT IDS_REPLACE_LENGTH = 33330;
inline constexpr UINT IDS_REPLACE_DONE = 33331;
inline constexpr UINT IDS_REPLACE_RUNNING = 33332;
inline constexpr UINT IDS_REPLACE_STOPPED = 33333;
inline constexpr UINT IDS_REPLACE_NOT_FOUND = 33334;
inline constexpr UINT IDS_REPLACE_RUNNING_SHORT = 33335;
// Controls of these dialogs.
inline constexpr int IDC_RANGE_START = 33380;
inline constexpr int IDC_RANGE_SECOND = 33381;
inline constexpr int IDC_RANGE_LAST = 33382;
inline constexpr int IDC_RANGE_LENGTH = 33383;
inline constexpr int IDC_FILL_WHAT = 33384;
inline constexpr int IDC_FILL_HEX = 33385;
inline constexpr int IDC_FILL_TEXT = 33386;
inline constexpr int IDC_REPLACE_WITH = 33387;
inline constexpr int IDC_REPLACE_ONE = 33388;
inline constexpr int IDC_REPLACE_FIND_NEXT = 33389;
inline constexpr int IDC_REPLACE_ALL = 33390;

// Checksums of the selection or the whole file: the command, its dialog, its controls (the
// algorithms' boxes in the catalogue's order from IDC_CHECKSUM_ALGORITHM), the range's two
// choices (%1 the first offset, %2 the last, %3 the length; %1 the file's length), the progress
// line in full and short (%1 the entry of the progress bar's lines, which is empty here; %2 the
// share done in per cent), and the refusals and failures.
inline constexpr UINT ID_EDIT_CHECKSUMS = 33400;
inline constexpr UINT IDD_CHECKSUM = 160;
inline constexpr UINT IDS_CHECKSUM_SELECTION = 33401;
inline constexpr UINT IDS_CHECKSUM_WHOLE_FILE = 33402;
inline constexpr UINT IDS_CHECKSUM_RUNNING = 33403;
inline constexpr UINT IDS_CHECKSUM_RUNNING_SHORT = 33404;
inline constexpr UINT IDS_CHECKSUM_NONE_CHOSEN = 33405;
inline constexpr UINT IDS_CHECKSUM_BAD_HEX = 33406;     // %1 the field's name
inline constexpr UINT IDS_CHECKSUM_TOO_WIDE = 33407;    // %1 the field's name, %2 the value, %3 the width
inline constexpr UINT IDS_CHECKSUM_CHANGED = 33408;
inline constexpr UINT IDS_CHECKSUM_CANCELLED = 33409;
inline constexpr UINT IDS_CHECKSUM_UNAVAILABLE = 33410;  // %1 the library's words
inline constexpr UINT IDS_CHECKSUM_COPY_VALUE = 33411;
inline constexpr UINT IDS_CHECKSUM_FIELD_POLY = 33412;
inline constexpr UINT IDS_CHECKSUM_FIELD_INIT = 33413;
inline constexpr UINT IDS_CHECKSUM_FIELD_XOROUT = 33414;
inline constexpr int IDC_CHECKSUM_SELECTION = 33450;
inline constexpr int IDC_CHECKSUM_WHOLE_FILE = 33451;
inline constexpr int IDC_CHECKSUM_RESULTS = 33452;
inline constexpr int IDC_CHECKSUM_WIDTH = 33453;
inline constexpr int IDC_CHECKSUM_POLY = 33454;
inline constexpr int IDC_CHECKSUM_INIT = 33455;
inline constexpr int IDC_CHECKSUM_XOROUT = 33456;
inline constexpr int IDC_CHECKSUM_REFIN = 33457;
inline constexpr int IDC_CHECKSUM_REFOUT = 33458;
inline constexpr int IDC_CHECKSUM_ALGORITHM = 33470;  // to 33492, one box for each algorithm
// The view's notes and refusals in the message pane: a digit the radix or the byte does not take
// (%1 the digit, %2 the value it would make), input mode's idle text, why a change is refused,
// a half-typed byte another program changed (%1 its address), a paste done (%1 the count with its
// noun), the noun "byte" in its three forms after a count, and the values window's offset line.
inline constexpr UINT IDS_DIGIT_NOT_BIN = 33500;
inline constexpr UINT IDS_DIGIT_NOT_OCT = 33501;
inline constexpr UINT IDS_DIGIT_NOT_DEC = 33502;
inline constexpr UINT IDS_DIGIT_TOO_LARGE = 33503;
inline constexpr UINT IDS_DIGIT_PAST_END = 33504;
inline constexpr UINT IDS_INPUT_MODE_IDLE = 33505;
inline constexpr UINT IDS_EDIT_READ_ONLY = 33506;
inline constexpr UINT IDS_EDIT_DEVICE_READ_ONLY = 33507;
inline constexpr UINT IDS_EDIT_JOB_RUNNING = 33508;
inline constexpr UINT IDS_EDIT_EMPTY = 33509;
inline constexpr UINT IDS_TYPING_CHANGED_OUTSIDE = 33510;
inline constexpr UINT IDS_PASTED = 33511;
inline constexpr UINT IDS_BYTE_FORMS = 33512;
inline constexpr UINT IDS_VALUES_OFFSET = 33513;
// The Save dialog's one file type (the Open dialog keeps the framework's own).
inline constexpr UINT IDS_SAVE_FILTER = 33514;
// The kinds of the Save dialog's entries (%1 a file name's suffix).
inline constexpr UINT IDS_SAVE_KIND_FOLDER = 33515;
inline constexpr UINT IDS_SAVE_KIND_FILE = 33516;
inline constexpr UINT IDS_SAVE_KIND_FILE_OF_TYPE = 33517;
