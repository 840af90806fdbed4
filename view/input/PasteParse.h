#pragma once

// The clipboard's text as the bytes a paste writes over the file from the caret, apart from any
// window. The numeric pane takes values in the radix it shows, separated by blanks (spaces, tabs,
// line breaks); HEX takes the find dialog's pairs, where blanks are optional. The character pane
// takes text, encoded as the find dialog encodes it. A paste never changes the file's length.

#include "document/FileOffset.h"
#include "text/ByteDigits.h"
#include "text/TextEncoding.h"

#include <QString>

#include <vector>

// The most bytes one paste writes: 16 MiB.
inline constexpr qsizetype kMaxPasteBytes = qsizetype(16) << 20;

enum class PasteError {
    None,
    Empty,          // nothing but blanks
    LoneDigit,      // HEX: a digit without its partner
    BadCharacter,   // not a digit of the radix, nor a blank
    ValueTooLarge,  // a number above 255
    NotInCodePage,  // character pane: a character no byte of the code page shows
    TooLarge,       // more than kMaxPasteBytes bytes
};

struct PasteParse {
    std::vector<unsigned char> bytes;
    PasteError error = PasteError::None;
    qsizetype position = -1;  // where in the text the fault begins
    QString fault;            // the character, or the number, at position

    bool ok() const { return error == PasteError::None; }
};

// radix: 0 BIN, 1 OCT, 2 DEC, anything else HEX.
PasteParse ParseNumericPaste(const QString& text, int radix);
// charTable maps a byte to the code-page-1251 character the character pane draws for it.
PasteParse ParseCharacterPaste(const QString& text, const unsigned char* charTable);
// The text in the character pane's encoding: a character of UTF-8 or UTF-16LE is several bytes.
PasteParse ParseCharacterPaste(const QString& text, TextEncoding encoding);
// What is wrong with a parse that failed, the find dialog's way: which character, where.
// codePage is the character pane's code page as the menu names it.
QString PasteParseMessage(const PasteParse& parse, int radix, const QString& codePage);

// Whether count bytes written from offset stay inside a file of fileLength bytes.
bool PasteFits(FileOffset offset, qint64 count, FileOffset fileLength);
// An empty string when they do, else the message that refuses the paste.
QString PasteRangeMessage(FileOffset offset, qint64 count, FileOffset fileLength);
