#pragma once

// Typing over the bytes of the page, apart from any window: the byte and the digit under the
// caret, a byte whose digits are half typed in the numeric pane, and the runs of typed bytes that
// make one undo step each. The view hands it keys and characters, writes every byte it hands back
// through the document, and steps its own caret where it says the caret went. Nothing typed is
// written before the caret leaves its byte, so a byte half typed can still be put back.

#include "document/FileOffset.h"
#include "text/ByteDigits.h"

#include <optional>

// A byte the view writes now.
struct TypedByte {
    FileOffset offset = 0;
    unsigned char value = 0;
    // Whether the write begins an undo step of its own. False: it joins the step of the byte
    // before it, which was typed just before it with nothing but typing moving the caret since.
    bool startsStep = true;

    bool operator==(const TypedByte&) const = default;
};

enum class TypingResult {
    Accepted,  // the key or character did what it does
    Refused,   // a digit the byte cannot take: the caller beeps and says why; nothing changed
    Ignored,   // nothing to do here (not a digit at all, Backspace, the file's edge, no file)
};

// Why a digit was refused.
enum class TypingRefusal {
    None,
    NotOfRadix,  // a digit of some radix, but not of the one shown ("2" in BIN, "a" in DEC)
    TooLarge,    // the byte would be greater than 255
    PastEnd,     // the file's last byte is complete: there is no digit after its last one
};

struct TypingOutcome {
    TypingResult result = TypingResult::Ignored;
    TypingRefusal refusal = TypingRefusal::None;
    // TooLarge: the value the digit would have made.
    int wouldBe = 0;
    // The byte to write before anything else happens.
    std::optional<TypedByte> write;
    // -1 or +1: the caret went to the previous or the next byte, and the view moves its own
    // caret by one byte as the Left or Right key does (scrolling where that leaves the page).
    int byteStep = 0;
};

class CTypingState
{
public:
    // radix as the view has it: 0 BIN, 1 OCT, 2 DEC, anything else HEX.
    explicit CTypingState(int radix = 3, FileOffset fileLength = 0);

    int Radix() const { return m_radix; }
    int DigitCount() const;
    FileOffset FileLength() const { return m_fileLength; }
    FileOffset Offset() const { return m_offset; }
    // The digit under the caret, 0 for the leftmost the page shows.
    int Digit() const { return m_digit; }
    bool IsHalfTyped() const { return m_halfTyped; }
    // The byte under the caret as typed so far, and as it was before; both meaningful only
    // while it is half typed.
    unsigned char EditedValue() const { return m_edited; }
    unsigned char OriginalValue() const { return m_original; }
    // What the page shows for the byte at offset whose value in the file is onDisk: a half-typed
    // byte shows its digits as typed in both panes.
    unsigned char Shown(FileOffset offset, unsigned char onDisk) const;

    // A character typed in the numeric pane. current is the byte's value as the page shows it,
    // read only when no digit of the byte is typed yet. In OCT and DEC a digit typed at the
    // byte's first digit starts the value afresh, the digits after it reading 0 ("200" over
    // 060 is 200, "3" first in DEC is refused); every other digit replaces the one under the
    // caret. After the file's last byte is complete the digits that would follow are refused.
    TypingOutcome TypeDigit(char32_t ch, unsigned char current);
    // A whole byte typed at the caret: a character in the character pane.
    TypingOutcome TypeByte(unsigned char value);
    // Left and Right in the numeric pane: digit by digit, into the neighbouring byte at its
    // edge. Leaving a half-typed byte writes it.
    TypingOutcome Left();
    TypingOutcome Right();
    // Esc. True: it put a half-typed byte back as it was, caret and all, and nothing is written.
    // False: there was none, and Esc means what it means without typing.
    bool Escape();

    // The caret was moved by anything but this state: another key, a click, a jump. Leaving a
    // half-typed byte writes it. Without digit the caret stands on the new byte's first digit,
    // or keeps its digit when the byte is the same. Any move ends the run of typed bytes.
    std::optional<TypedByte> Place(FileOffset offset, std::optional<int> digit = std::nullopt);
    // The typing of the byte ends without a caret move: a command, the other pane, the focus
    // lost, the window closing. A half-typed byte is written; the run of typed bytes ends.
    std::optional<TypedByte> Commit();
    // The numeric pane's radix changed: a half-typed byte is written, the caret goes to the
    // byte's first digit.
    std::optional<TypedByte> SetRadix(int radix);
    // Another program changed the file's length. A half-typed byte that is no longer in the
    // file is dropped, since writing it would lengthen the file; returns whether one was.
    bool SetFileLength(FileOffset fileLength);

private:
    TypedByte Complete();
    FileOffset LastOffset() const { return m_fileLength > 0 ? m_fileLength - 1 : 0; }

    int m_radix = 3;
    FileOffset m_fileLength = 0;
    FileOffset m_offset = 0;
    int m_digit = 0;
    bool m_halfTyped = false;
    unsigned char m_original = 0;
    unsigned char m_edited = 0;
    int m_startDigit = 0;  // where the caret stood when the byte's first digit was typed
    // The file's last byte was completed by typing and the caret stayed on it: there is no next
    // digit. Ended by any move of the caret.
    bool m_pastEnd = false;
    // The run of typed bytes: open while nothing but typing has moved the caret since its last
    // byte was written, continued only by a byte written at m_runNext.
    bool m_runOpen = false;
    FileOffset m_runNext = 0;
};
