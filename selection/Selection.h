#pragma once

// The selection of bytes, apart from any window: an anchor where it began and the caret where it
// ends, both included in it, whichever way it runs. Any offset up to the largest file's last
// byte, so a selection may be the whole of a file of 2^63 - 1 bytes.

#include "document/FileOffset.h"
#include "text/ByteDigits.h"

#include <QString>

struct Selection {
    FileOffset anchor = 0;
    FileOffset caret = 0;
    bool active = false;

    bool operator==(const Selection&) const = default;

    // A move of the caret from `from` to `to` that selects (Shift with a caret key or a click,
    // or a drag): the first such move anchors the selection at from; every one moves its caret
    // end to `to`. Offsets are kept within 0 .. kMaxFileLength - 1.
    void Extend(FileOffset from, FileOffset to);
    // Ends the selection (a caret move that does not select, another file).
    void Clear() { *this = Selection(); }

    bool IsActive() const { return active; }
    // The first and last byte selected.
    FileOffset Start() const { return anchor < caret ? anchor : caret; }
    FileOffset End() const { return anchor < caret ? caret : anchor; }
    // The bytes selected, 0 when there is no selection.
    FileOffset Length() const { return active ? End() - Start() + 1 : 0; }
    bool Contains(FileOffset offset) const { return active && offset >= Start() && offset <= End(); }

    // The file is now fileLength bytes long: the bytes still in it stay selected, and the
    // selection ends when none of them is.
    void ClipToLength(FileOffset fileLength);
};

// Pane 0's text while a selection exists: "Выделено: N байт (0xSTART–0xEND)", the offsets with
// as many digits as the address column of a file of fileLength bytes has. Empty without one.
QString SelectionPaneText(const Selection& selection, FileOffset fileLength);
