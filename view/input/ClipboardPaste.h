#pragma once

// What a paste writes, read from the clipboard's whole offer: its raw bytes first, when it has
// them (a copy from Tolvane or another editor), exactly as they are; else its text, read as the
// pane reads a paste (PasteParse).

#include "view/input/PasteParse.h"

class QMimeData;

// pane 0 the numeric pane, in radix; any other the character pane, through charTable.
PasteParse ParseClipboardPaste(const QMimeData& data, int pane, int radix, const unsigned char* charTable);
// The same with the text in the character pane's encoding.
PasteParse ParseClipboardPaste(const QMimeData& data, int pane, int radix, TextEncoding encoding);
