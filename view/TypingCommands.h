#pragma once

// Typing and pasting over the byte view: input mode (Ins), digits typed in the numeric pane and
// characters in the character pane through the engines of view/input, paste (Ctrl+V), and the
// write of a typed byte at the moment the caret leaves it. The view calls in from its key,
// click, scroll and command handlers; every byte goes to the file through the document's one
// write path, and nothing of a byte half typed reaches the file before it is complete.

#include "text/CharEncoder.h"
#include "view/input/TypingState.h"

#include "platform/Afx.h"

#include <optional>

class CTolvaneView;

class CTypingCommands
{
public:
    explicit CTypingCommands(CTolvaneView* view);

    // Input mode as the user set it, remembered in the settings.
    bool IsOn() const { return m_bOn; }
    // Whether typing works now: input mode on over a file that the edit gate lets be changed.
    bool IsActive() const;

    void OnInputMode();
    void OnPaste();

    // Another file, or none: nothing typed carries over, and nothing is written.
    void Reset();
    // The caret is about to go to offset by anything but typing (a key, a click, the scroll
    // bar): a half-typed byte it leaves is written first. A failed write is reported and the
    // byte given up; the move goes on.
    void BeforeMove(FileOffset offset);
    // The typing of the caret's byte ends where it stands (a command, the other pane, the focus
    // lost, the file closing): a half-typed byte is written.
    void Commit();
    // The file's path no longer names it: a byte half typed can no longer be written.
    void Abandon();
    // Another program changed the file's length.
    void SetFileLength(FileOffset length);
    // The numeric pane's radix changed.
    void SetRadix(int radix);
    // The character pane's code page changed.
    void SetCodePage();

    // Left and Right in the numeric pane go digit by digit; true when the key was taken.
    bool OnKeyDown(UINT nChar);
    // A character typed at the caret; true when taken.
    bool OnChar(UINT nChar);
    // Esc before the accelerators see it: true when it put a half-typed byte back, or, with
    // nothing half typed, left input mode (its own repeats are taken too, so that holding it
    // does not quit).
    bool OnEscape(bool bRepeat);
    // A half-typed byte put back as it was, nothing written (Esc, and Ctrl+Z: that is the step
    // it undoes). False when there was none.
    bool PutBack();
    bool IsHalfTyped() const { return m_state.IsHalfTyped(); }
    // The offset of the byte half typed, for the page to mark it.
    FileOffset HalfTypedOffset() const { return m_state.Offset(); }
    // Another program may have changed the file: a half-typed byte whose value on disk is no
    // longer the one its digits were typed over is given up, with a note.
    void CheckOnDisk();

    // The digit of the caret's byte the caret stands on in the numeric pane, 0 outside input mode.
    int CaretDigit() const;
    // The page's bytes as the view shows them: a half-typed byte as typed so far.
    void Overlay(FileOffset top, unsigned char* data, int count) const;

private:
    // Writes a byte the state handed back and shows it on the page; a failed or declined
    // write is reported and the page shows the file's byte again.
    void Write(const std::optional<TypedByte>& typed);
    // Brings the state onto the view's caret; a half-typed byte left behind is written.
    void Follow();
    // After typing: the view's caret by step bytes, the caret drawn at its digit, the status.
    void Step(int byteStep);
    // A character of several bytes typed in the character pane (UTF-8, UTF-16LE): all of them
    // one write and one undo step, the caret past them; one that would run past the file's end
    // is refused with a message.
    void TypeCharacter(char32_t ch, const CharBytes& bytes);
    void Remake();
    // Why a digit or character was refused, for the message pane.
    QString RefusalText(const TypingOutcome& out, char32_t ch);

    CTolvaneView* m_pView;
    bool m_bOn = false;
    bool m_bEscTaken = false;  // the Esc held down put a byte back: its repeats are ours too
    CTypingState m_state;
    CCharEncoder m_encoder;
};
