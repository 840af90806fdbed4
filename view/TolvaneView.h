#pragma once

// The byte view: one page of the open file as text lines of address, bytes in the chosen
// radix and characters, with a caret on one byte in either pane. What the page is lives in its
// PageModel; the view draws it, takes the user's input and moves it through the model's one
// setter (MoveTo), writes through ApplyWrite, and asks the edit gate before any change.

#include "view/EditGate.h"
#include "view/FindCommands.h"
#include "view/GlyphCells.h"
#include "view/PageModel.h"
#include "view/TypingCommands.h"

#include "dialogs/GotoAddressDlg.h"
#include "dialogs/SymbolDlg.h"

#include "document/TolvaneDoc.h"

#include "platform/Font.h"
#include "platform/View.h"

#include <QByteArray>
#include <QTimer>

#include <memory>
#include <span>
#include <vector>

class CCompareCommands;
class CFillCommand;
class CReplaceCommands;
class CChecksumCommand;
class CSaveRangeCommand;
class CSelectRangeCommands;
class CValuesWnd;

class CTolvaneView : public CView, private PageClient
{
    Q_OBJECT

public:
    CTolvaneView();
    ~CTolvaneView() override;

    CTolvaneDoc* GetDocument() const;

    // The page: position, layout, selection, bytes and text (read only; moves go through MoveTo).
    const PageModel& Page() const { return m_page; }
    FileOffset CaretOffset() const { return m_page.CaretOffset(); }
    // The one way the caret or the page moves: the typing ends, the position is clamped, the
    // page is read when it moved, and the caret, scroll bar, selection, status and values
    // window follow, once. Returns what changed.
    PageChange MoveTo(const PageMove& move) { return m_page.Move(move); }
    // Shows offset A as go to address does: the page starts at A, or near the end the last page
    // shows it; the caret goes onto A (the file's last byte when A is past the end), in its pane.
    // The page is read afresh.
    // select and selectFrom as a move's (PageMove): go to address ends the selection, a find
    // hit is selected.
    void MoveToOffset(FileOffset A, PageMove::Select select = PageMove::Select::Keep, FileOffset selectFrom = -1);
    // The page read afresh where it stands, and shown.
    void Refresh() { m_page.Refresh(); }

    // The one way the view writes the file: the path must still name it, a change from outside
    // is followed first, the bytes must lie within the file, then one write through the
    // document (one journal record, one undo step) and the page shown afresh. False when
    // nothing was written (out of range, declined); a refusal or a failed write throws
    // CFileException for the command's handler to report.
    struct WriteOptions {
        CTolvaneDoc::UndoStep step = CTolvaneDoc::UndoStep::New;
        // The file followed first. Not for typing, whose page already shows the byte as typed
        // (a follow would take it for a change), nor for a dialog that followed before it
        // opened: a file cut meanwhile is then the document's refusal, reported.
        bool follow = true;
        // The page read afresh and shown after the write. Typing draws its byte's two cells.
        bool refresh = true;
    };
    bool ApplyWrite(FileOffset offset, std::span<const unsigned char> bytes, WriteOptions options);
    bool ApplyWrite(FileOffset offset, std::span<const unsigned char> bytes)
    {
        return ApplyWrite(offset, bytes, WriteOptions());
    }

    // The edit gate: why the file may not be changed now (view/EditGate.h), None when it may.
    // Every command that writes asks it, and so does its update rule.
    EditRefusal EditRefused(EditNeeds needs = {}) const;
    bool CanEdit(EditNeeds needs = {}) const { return EditRefused(needs) == EditRefusal::None; }
    // A job of the view's own runs on a thread of its own (a search, a save).
    bool IsJobRunning() const;

    // The view's parts, for those who drive it.
    CTypingCommands& Typing() { return *m_pTyping; }
    const CTypingCommands& Typing() const { return *m_pTyping; }
    CFindCommands& Find() { return *m_pFind; }
    CSaveRangeCommand& Save() { return *m_pSave; }
    CCompareCommands& Compare() { return *m_pCompare; }
    const CCompareCommands& Compare() const { return *m_pCompare; }
    // Many bytes at once (view/SelectRangeCommands, view/FillCommand, view/ReplaceCommands).
    CSelectRangeCommands& Range() { return *m_pRange; }
    CFillCommand& Fill() { return *m_pFill; }
    CReplaceCommands& Replace() { return *m_pReplace; }
    CChecksumCommand& Checksums() { return *m_pChecksums; }
    // Null until the values window is first shown.
    CValuesWnd* Values() const { return m_pValues.get(); }
    const CFont& Font() const { return *m_pFont; }
    CSymbolDlg& SymbolDlg() { return m_dlgSymbol; }
    bool IsCtrlDown() const { return m_bCtrlDown; }

    // Painting and refresh.
    void OnDraw(QPainter* pDC) override;
    void OnUpdate(CView* pSender, long lHint, void* pHint) override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // Layout and page text.
    void SetViewFont(int nHeight);
    void RecalcLayout(int cx, int cy);
    // Reads and lays the page out where it stands, with no move and no repaint.
    void BuildPageText() { m_page.Rebuild(); }

    // Caret, status and scroll bar.
    void CreateViewCaret();
    void PlaceCaret();
    void ShowByteInfo();
    void UpdateScrollPos();

    void SetCharset(int codePage);
    void SetRadix(int mode);
    // Puts the caret on the byte under a point of the page, in its pane, as a click does; the
    // typing of the byte it leaves ends. False (and nothing moved) off the bytes.
    bool MoveCaretToPoint(int x, int y, PageMove::Select select = PageMove::Select::Keep, FileOffset selectFrom = -1);
    // The byte at offset shown on the page as value (a byte half typed, or as the file holds it
    // again), with only its two cells repainted.
    void ShowByteAt(FileOffset offset, unsigned char value);

    // Another program changed the file (view/TolvaneViewFollow.cpp): the page, the caret, the readout
    // and the scroll bar follow its bytes and length where the view stands; the caption and the
    // message pane say when its path no longer names it.
    void FollowFile();

    // Window notifications.
    void OnSize(UINT nType, int cx, int cy) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnLButtonDown(UINT nFlags, QPoint point) override;
    void OnLButtonDblClk(UINT nFlags, QPoint point) override;
    void OnMouseMove(UINT nFlags, QPoint point) override;
    void OnLButtonUp(UINT nFlags, QPoint point) override;
    void OnVScroll(UINT nSBCode, UINT nPos) override;
    void OnKillFocus() override;
    bool PreTranslateKeyDown(UINT nChar, unsigned fVirt, bool bRepeat) override;

    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Commands.
    void OnGotoAddress();
    void OnChangeValue();
    void OnFontSize();
    // The values window (view/ValuesWnd.h): shown beside the main window, following the caret.
    void OnViewValues();
    // The window shows the values as the file now stands (after a move, a write, a change).
    void ShowValues();

    // Pane 0 while nothing else is shown there: the selection, what became of the file's name,
    // or that input mode is on.
    void ShowMessagePane();
    // A note in pane 0 (a refusal, what a command did), which the next caret move or command
    // clears.
    void ShowNote(const QString& text);
    // Why a change is refused, with the beep: the edit gate's reason in pane 0.
    void SayRefused(EditRefusal why);
    void OnCommandKeyRefused(UINT nID) override;

private:
    // PageClient: what the page asks of the view.
    void BeforeMove(FileOffset offset, bool paneChanged) override;
    void ReadPage(FileOffset top, unsigned char* data, int count) override;
    void ShowMove(const PageMove& move, const PageChange& change) override;

    void SetupScrollBar();
    // Gives the address column the width the file's length needs and, when that changes, lays
    // the line out anew (position, page and caret are the caller's). True when it changed.
    bool FitAddressColumn();
    // After a change of radix or font: the page laid out anew for the client area, the caret
    // remade (its size may have changed), the scroll bar's scale and the status.
    void Relayout();
    void ShowPathState();
    // Says in the message pane what a block device is when one opens (see CTolvaneDoc::GetOpenNote).
    void ShowOpenNote();

    void OnViewBin() { SetRadix(0); }
    void OnViewOct() { SetRadix(1); }
    void OnViewDec() { SetRadix(2); }
    void OnViewHex() { SetRadix(3); }
    void OnCharsetDos() { SetCharset(0); }
    void OnCharsetWindows() { SetCharset(1); }
    // The window follows a move of the page by whole lines, if it is one: true when it did.
    bool ScrollByLines(const QRect& caretBefore);
    void OnCharsetKoi8r() { SetCharset(int(TextEncoding::Koi8r)); }
    void OnCharsetUtf8() { SetCharset(int(TextEncoding::Utf8)); }
    void OnCharsetUtf16le() { SetCharset(int(TextEncoding::Utf16le)); }
    void OnUpdateRadix(CCmdUI* pCmdUI);
    void OnUpdateCharset(CCmdUI* pCmdUI);
    // Go to address, copy and the like stand on a byte, and wait while a job runs: it will
    // move the view itself, or reads the file.
    void OnUpdateNeedsByte(CCmdUI* pCmdUI);
    // Every change asks the edit gate: the menu, the toolbar, Enter and a double click alike.
    void OnUpdateEdit(CCmdUI* pCmdUI);
    void OnUpdateChangeValue(CCmdUI* pCmdUI);
    void OnFind() { m_pFind->OnFind(); }
    void OnFindNext() { m_pFind->OnFindNext(); }
    void OnFindPrev() { m_pFind->OnFindPrev(); }
    void OnUpdateFind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pFind->CanFind()); }
    void OnInputMode() { m_pTyping->OnInputMode(); }
    void OnUpdateInputMode(CCmdUI* pCmdUI);
    void OnEditPaste() { m_pTyping->OnPaste(); }
    // Undo and redo (view/TolvaneViewUndo.cpp): the document's step over its journal, then the
    // view at the step's offset and what it did in the message pane.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditStep(CCmdUI* pCmdUI);
    void OnUpdateViewValues(CCmdUI* pCmdUI);

    // The selection's side (view/TolvaneViewSelection.cpp): the selection within the page as marked
    // columns of its lines, numeric and character pane.
    std::vector<GlyphMark> SelectionMarks() const;
    // The bytes a copy or a save takes: the selection, or the caret's byte without one.
    FileOffset CopyLength() const;
    // 0 as the caret's pane shows the bytes, 1 a C array, 2 Base64.
    void CopyAs(int as);
    void OnEditCopy() { CopyAs(0); }
    void OnEditCopyArray() { CopyAs(1); }
    void OnEditCopyBase64() { CopyAs(2); }
    // Select all, select a range, fill and replace (their own files).
    void OnSelectAll();
    void OnSelectRange();
    void OnUpdateSelect(CCmdUI* pCmdUI);
    void OnFill();
    void OnUpdateFill(CCmdUI* pCmdUI);
    void OnReplace();
    void OnUpdateReplace(CCmdUI* pCmdUI);
    void OnFileSaveSelection();
    void OnUpdateFileSaveSelection(CCmdUI* pCmdUI);
    void OnChecksums();
    void OnUpdateChecksums(CCmdUI* pCmdUI);

    PageModel m_page{this};
    CGotoAddressDlg m_dlgGoto;
    CSymbolDlg m_dlgSymbol;
    std::unique_ptr<CFindCommands> m_pFind;
    // Made once the character table is there; the typing engine encodes through it.
    std::unique_ptr<CTypingCommands> m_pTyping;
    std::unique_ptr<CFont> m_pFont;
    std::unique_ptr<CSaveRangeCommand> m_pSave;
    std::unique_ptr<CCompareCommands> m_pCompare;
    std::unique_ptr<CSelectRangeCommands> m_pRange;
    std::unique_ptr<CFillCommand> m_pFill;
    std::unique_ptr<CReplaceCommands> m_pReplace;
    std::unique_ptr<CChecksumCommand> m_pChecksums;
    std::unique_ptr<CValuesWnd> m_pValues;
    void ClearNote();
    // A drag held beyond the page's top or bottom scrolls a line at a time, extending the
    // selection, until the pointer is back or the button released.
    void DragScrollStep();

    bool m_bCtrlDown = false;
    bool m_bNote = false;  // a note stands in pane 0
    QTimer m_dragScroll;
    int m_nDragStep = 0;  // -1 up, +1 down
    QPoint m_dragPoint;
    // A drag with the left button selects from the byte it started on.
    bool m_bDragging = false;
    // The page's first byte as the window last showed it: a move by whole lines scrolls the
    // pixels already drawn instead of composing the page anew.
    FileOffset m_nShownTop = -1;
    FileOffset m_nDragFrom = 0;
    GlyphCells m_glyphCells;
};
