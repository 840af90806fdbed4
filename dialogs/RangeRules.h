#pragma once

// How the range dialog reads its two entries into the bytes to select: a start, and either the
// last byte (an end, included) or a length, each read as the go-to dialog reads an address in
// its radix, in 64 bits. The rules are apart from the dialog so that a test reads them without
// a window.

#include "document/FileOffset.h"

#include <QString>

// What the second entry says.
enum class RangeEnd { Last = 0, Length = 1 };

struct RangeRead {
    bool ok = false;
    FileOffset first = 0;  // the selection's first and last byte, both included, when ok
    FileOffset last = 0;
    // The range asked for went past the file's end and was cut at its last byte: note says so.
    bool clipped = false;
    QString note;
    // When not ok: the message, and which entry it is about (0 the start, 1 the second).
    QString message;
    int field = 0;
};

// numberBase as the go-to dialog's: 0 DEC, anything else HEX.
RangeRead ReadRange(const QString& start, const QString& second, RangeEnd kind, int numberBase,
                    FileOffset fileLength);
