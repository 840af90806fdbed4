#pragma once

// Every encoding the character column shows, in one place: how a run of bytes becomes the
// column's cells, which characters are printable, and how a character becomes bytes. The page,
// the copy, the find, the typing and paste and the values window all ask here.
//
// A cell is one byte's place in the column. A single-byte code page gives every byte its own
// character. UTF-8 and UTF-16LE give a character to the cell of its first byte and mark each of
// its other bytes as a continuation; each byte of a malformed sequence, or of one cut by the
// file's end, is a malformed cell (the page shows "." there). Malformed sequences are parted as
// the Unicode standard's "maximal subpart" rule parts them, so decoding from any byte of the
// file gives the same cells as decoding from its start.

#include "text/CodePages.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The numbers are the code page numbers the view and its settings have always used for DOS and
// WINDOWS, so they go on being passed around as ints.
enum class TextEncoding : int { Dos = 0, Windows = 1, Koi8r = 2, Utf8 = 3, Utf16le = 4 };
inline constexpr int kEncodingCount = 5;

// The encoding of a code page number; any number that names none is WINDOWS, as it always was.
TextEncoding EncodingOf(int codePage);
// As the menu names it: "DOS", "WINDOWS", "KOI8-R", "UTF-8", "UTF-16LE".
QString EncodingName(TextEncoding encoding);
bool IsSingleByte(TextEncoding encoding);

// What a run decoder needs around the run: the bytes before its first byte that may begin the
// character it starts inside (a UTF-8 character is at most 4 bytes; a UTF-16LE pair needs its
// high surrogate's unit, 2 bytes back from an even offset, 3 from an odd one), and after its last
// byte those that may end the character it ends inside.
inline constexpr int kLookBehind = 3;
inline constexpr int kLookAhead = 3;

enum class CellKind : unsigned char {
    Character,     // the first byte of a character: code is the character
    Continuation,  // another byte of the character at an earlier cell: code is that character
    Malformed,     // a byte of no character
};

struct TextCell {
    char32_t code = 0;
    CellKind kind = CellKind::Malformed;

    friend bool operator==(const TextCell&, const TextCell&) = default;
};

// The cells of bytes[first, first + count). bytes holds, before first, up to kLookBehind bytes of
// the file that precede the run (as many as there are), and after the run the file's next bytes,
// up to kLookAhead (as many as there are): a character cut by the end of bytes is cut by the
// file's end. offset is the file offset of bytes[0] (UTF-16LE's units start at even offsets).
void DecodeCells(TextEncoding encoding, std::span<const unsigned char> bytes, std::size_t first,
                 std::size_t count, std::int64_t offset, TextCell* cells);

// Whether a character is shown as itself: not a control or format code, not unassigned, not NUL.
bool IsPrintableCharacter(char32_t code);

// The character of a cell as text is read from the column: its character where it is printable,
// "." where it is not or where the cell is malformed, nothing for a continuation.
void AppendCellText(QString& text, const TextCell& cell);

// The bytes of one character in an encoding; size 0 where the encoding has none for it.
struct CharBytes {
    std::array<unsigned char, 4> bytes{};
    int size = 0;
};
CharBytes EncodeChar(TextEncoding encoding, char32_t ch);

// The bytes of a text, or the index of its first character that the encoding cannot write (a
// lone surrogate half in any encoding, a character a code page lacks).
struct TextBytes {
    std::vector<unsigned char> bytes;
    qsizetype failAt = -1;

    bool ok() const { return failAt < 0; }
};
TextBytes EncodeText(TextEncoding encoding, const QString& text);

// The single-byte table of DOS, WINDOWS or KOI8-R.
const SingleByteTable& SingleByteTableOf(TextEncoding encoding);
