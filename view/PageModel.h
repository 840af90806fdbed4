#pragma once

// One page of a file as the byte view shows it: where it stands (the page's first byte, the
// caret's byte, the pane), how it is laid out, the selection, and the page's bytes and text.
// Every move of the caret or the page is one call of Move, which runs the whole sequence once:
// the typing of the byte left ends, the position is clamped, the page is read afresh when its top
// moved, and the owner (a PageClient) is told once what changed so that the caret, the scroll
// bar, the selection's marks, the status panes and the values window follow. The state is one
// copyable value: a failed open puts back a copy of it, whatever it holds.
//
// A second page (the comparison's other file) is a second model with a client of its own,
// drawn by the same painter and moved by the same scroll.

#include "view/GlyphSlots.h"
#include "view/PageLayout.h"

#include "text/TextEncoding.h"

#include "selection/Selection.h"

#include <QString>

#include <array>
#include <vector>

// Where a page stands.
struct PagePosition {
    FileOffset top = 0;  // the page's first byte
    int caret = 0;       // the caret's byte, counted from top
    int pane = 0;        // 0 numeric, 1 character

    FileOffset Offset() const { return top + caret; }
    bool operator==(const PagePosition&) const = default;
};

// One move: where to, and what besides the position it does.
struct PageMove {
    enum class Select {
        Keep,    // the selection stays as it is
        Extend,  // it runs from selectFrom (or its anchor) to the caret's new byte
        End,     // it ends
        Range,   // it becomes selectFrom .. the caret's new byte, whatever it was
    };
    PagePosition to;
    Select select = Select::Keep;
    // Extend: where a new selection is anchored; -1 is the caret's byte before the move.
    // Range: the selection's other end.
    FileOffset selectFrom = -1;
    // The page read afresh although its top stays: bytes were written, the length or the
    // layout changed.
    bool reread = false;
    // The scroll bar's scale and the length pane follow too: a new length or page size.
    bool rescale = false;
    // The caret made anew: its width changed (the radix, the font, input mode).
    bool remakeCaret = false;
    // The caret placed and its byte shown in the status also when it stays on it: a digit typed
    // changed the byte and the caret's digit, a click on the caret's byte says it again.
    bool showCaret = false;
};

// What a move changed, as the client is told and the caller gets back.
struct PageChange {
    bool top = false;        // the page's first byte (the page was read afresh)
    bool caret = false;      // the caret's place on the page
    bool pane = false;
    bool selection = false;  // the selected bytes
    bool reread = false;     // the page was read although its top stayed
    FileOffset from = 0;     // the caret's byte before the move

    // Whether the caret stands on another byte now.
    bool Moved() const { return top || caret; }
};

// Everything a page is, as one value.
struct PageState {
    PagePosition position;
    FileOffset fileLength = 0;
    PageGeometry geometry;
    // A text column's width and a line's height in pixels.
    int charWidth = 0;
    int lineHeight = 16;
    int radix = 3;   // 0 BIN, 1 OCT, 2 DEC, 3 HEX
    int digits = 2;  // DigitsForRadix(radix)
    int charset = 1;  // a TextEncoding: 0 DOS, 1 WINDOWS, 2 KOI8-R, 3 UTF-8, 4 UTF-16LE
    // The character pane's glyph for each byte (BuildCharTable); its address never changes, so
    // dialogs and the typing keep a pointer to it. KOI8-R, UTF-8 and UTF-16LE keep every byte
    // (their glyphs are the encoding's own, see GlyphCharacters).
    std::array<unsigned char, 256> charTable{};
    // UTF-8 and UTF-16LE: the bytes just before the page and just after it that its first and
    // last characters may need (text/TextEncoding's look-behind and look-ahead), as many as the
    // file has, and the page's cells decoded with them.
    std::vector<unsigned char> around;
    int aroundBefore = 0;
    Selection selection;
    // The page's bytes (a whole page, zeros past the file's end) and its text as FormatPage
    // lays it out.
    std::vector<unsigned char> data;
    std::vector<char> text;

    bool operator==(const PageState&) const = default;
};

// What a page's owner does for it.
class PageClient
{
public:
    virtual ~PageClient() = default;
    // The caret is about to go to the byte at offset (in another pane when paneChanged): the
    // typing of the byte it leaves ends, and a half-typed byte is written.
    virtual void BeforeMove(FileOffset offset, bool paneChanged) = 0;
    // count bytes of the file at top into data (already zeros), as the page shows them. May
    // throw CFileException; the page's text is then laid out over what was read.
    virtual void ReadPage(FileOffset top, unsigned char* data, int count) = 0;
    // The screen follows a move: called once per Move, also when nothing changed.
    virtual void ShowMove(const PageMove& move, const PageChange& change) = 0;
};

class PageModel
{
public:
    explicit PageModel(PageClient* client = nullptr) : m_pClient(client) {}

    // The one setter of the position: see the top of this file. A failed read of the page
    // ends the move once the client has been told (it shows the page as it could be read),
    // by the read's CFileException.
    PageChange Move(const PageMove& move);
    // The same place, the page read afresh and shown (after a write, a change from outside).
    PageChange Refresh() { return Move({.to = Position(), .reread = true}); }

    // Reads and lays the page out at the position as it stands, telling nobody: the start of
    // an open, a test's fixture.
    void Rebuild();

    const PageState& State() const { return m_state; }
    // The state put back whole, as a failed open does.
    void Restore(const PageState& saved)
    {
        m_state = saved;
        // The glyph codes of a Unicode page may have gone to other characters since.
        FormatCharacters();
    }

    // What the rest of the view sets between moves: the length, the layout, the radix and the
    // code page. None of them moves the caret or redraws; the Move that follows does.
    void SetFileLength(FileOffset length) { m_state.fileLength = length; }
    void SetGeometry(const PageGeometry& g) { m_state.geometry = g; }
    void SetCellSize(int charWidth, int lineHeight);
    void SetRadix(int radix);
    void SetCharset(int charset);
    // The selection cut to the file's length as the page now knows it: the bytes still in it
    // stay selected. True when the selection changed.
    bool ClipSelection();
    // The start of another file: its first byte in the numeric pane, nothing selected.
    void Reset()
    {
        m_state.position = PagePosition{};
        m_state.selection.Clear();
    }

    // Getters.
    const PagePosition& Position() const { return m_state.position; }
    FileOffset Top() const { return m_state.position.top; }
    int Caret() const { return m_state.position.caret; }
    int Pane() const { return m_state.position.pane; }
    FileOffset CaretOffset() const { return m_state.position.Offset(); }
    FileOffset FileLength() const { return m_state.fileLength; }
    const PageGeometry& Geometry() const { return m_state.geometry; }
    int Rows() const { return m_state.geometry.rows; }
    int BytesPerLine() const { return m_state.geometry.bytesPerLine; }
    int PageBytes() const { return m_state.geometry.pageBytes; }
    int LineLength() const { return m_state.geometry.lineLength; }
    int AddressDigits() const { return m_state.geometry.addressDigits; }
    int CharWidth() const { return m_state.charWidth; }
    int LineHeight() const { return m_state.lineHeight; }
    int Radix() const { return m_state.radix; }
    int Digits() const { return m_state.digits; }
    int Charset() const { return m_state.charset; }
    TextEncoding Encoding() const { return EncodingOf(m_state.charset); }
    // The character each code of the page text shows, for the glyph cells: code page 1251 for DOS
    // and WINDOWS, KOI8-R's table, or the characters a Unicode page shows (CGlyphSlots); and the
    // codes drawn dimmed or scaled into their cell.
    const std::array<char32_t, 256>& GlyphCharacters() const;
    const std::bitset<256>& GlyphDimmed() const;
    const std::bitset<256>& GlyphFitted() const;
    // The cells of the page's bytes in a multi-byte encoding (empty in a single-byte one).
    const std::vector<TextCell>& Cells() const { return m_cells; }
    // The page indexes of the characters that got no glyph code (a page of more different
    // characters than there are codes): the page text holds "." there, and the painter draws
    // them over it.
    const std::vector<int>& Unplaced() const { return m_unplaced; }
    // Glyph codes for the cells of another page drawn with this one's glyphs (the compared
    // file's), from the same codes, so that both show each character alike. Codes this page uses
    // are not taken from it.
    void PlaceGlyphs(std::span<const TextCell> cells, unsigned char* codes) const;
    const unsigned char* CharTable() const { return m_state.charTable.data(); }
    // The encoding's name as messages give it: "DOS", "WINDOWS", "KOI8-R", "UTF-8", "UTF-16LE".
    QString CodePageName() const;
    const Selection& GetSelection() const { return m_state.selection; }
    // The page's bytes and text; null before the first page was built.
    const unsigned char* Data() const { return m_state.data.empty() ? nullptr : m_state.data.data(); }
    const char* Text() const { return m_state.text.empty() ? nullptr : m_state.text.data(); }
    // The caret's byte as the page shows it (0 without a page).
    unsigned char CaretByte() const;
    // The offset the values window and a copy start from: the selection's start, else the
    // caret's byte.
    FileOffset SelectionOrCaret() const;

    // The byte at index of the page shown as value, in its data and text (a typed byte).
    void SetShownByte(int index, unsigned char value);
    // The page's bytes for the one who draws a half-typed byte over them.
    unsigned char* MutableData() { return m_state.data.data(); }

private:
    void Format();
    // The character pane of a multi-byte encoding: the page's cells decoded and their glyph
    // codes written into the text.
    void FormatCharacters();

    PageClient* m_pClient;
    PageState m_state;
    // Derived from the state at each Format, so not part of it.
    std::vector<TextCell> m_cells;
    std::vector<unsigned char> m_codes;
    std::vector<int> m_unplaced;
    // The glyph codes change as pages are shown; a second page drawn with them asks for codes too.
    mutable CGlyphSlots m_slots;
    std::array<char32_t, 256> m_singleByteGlyphs{};
};
