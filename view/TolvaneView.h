#pragma once

// The byte view: one page of the open file as text lines of address, bytes in the chosen
// radix and characters, with a caret on one byte in either pane.

#include "view/FindCommands.h"
#include "view/GlyphCells.h"
#include "view/PageLayout.h"
#include "view/TypingCommands.h"

#include "selection/Selection.h"

#include "dialogs/GotoAddressDlg.h"
#include "dialogs/SymbolDlg.h"

#include "platform/Font.h"
#include "platform/View.h"

#include <array>
#include <memory>
#include <vector>

class CTolvaneDoc;
class CSaveRangeCommand;
class CValuesWnd;

class CTolvaneView : public CView
{
    Q_OBJECT

public:
    CTolvaneView();
    ~CTolvaneView() override;

    CTolvaneDoc* GetDocument() const;

    // Painting and refresh.
    void OnDraw(QPainter* pDC) override;
    void OnUpdate(CView* pSender, long lHint, void* pHint) override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // Layout and page text.
    void SetViewFont(int nHeight);
    void RecalcLayout(int cx, int cy);
    // Gives the address column the width m_nFileLength needs and, when that changes, lays the
    // line out anew (position, page and caret are the caller's). True when it changed.
    bool FitAddressColumn();
    void ClampPosition();
    void BuildPageText();
    void FormatByte(unsigned value, char* out) const;

    // Caret, status and scroll bar.
    void CreateViewCaret();
    void PlaceCaret();
    void ShowByteInfo();
    void SetupScrollBar();
    void UpdateScrollPos();
    // The readout of the file as it now stands, after a refresh or a change from outside: the
    // length pane, the scroll bar's scale with the thumb where the page is, and the caret's byte
    // (empty panes for an empty file).
    void ShowReadout();

    void BuildCharTable(int codePage);
    void SetCharset(int codePage);
    void SetRadix(int mode);
    bool HitTest(int x, int y);

    // Another program changed the file (view/FollowFile.cpp): the page, the caret, the readout
    // and the scroll bar follow its bytes and length where the view stands; the caption and the
    // message pane say when its path no longer names it.
    void FollowFile();
    void ShowPathState();
    // Says in the message pane what a block device is when one opens (see CTolvaneDoc::GetOpenNote).
    void ShowOpenNote();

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
    void OnViewBin() { SetRadix(0); }
    void OnViewOct() { SetRadix(1); }
    void OnViewDec() { SetRadix(2); }
    void OnViewHex() { SetRadix(3); }
    void OnCharsetDos() { SetCharset(0); }
    void OnCharsetWindows() { SetCharset(1); }
    void OnUpdateViewBin(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nRadix == 0); }
    void OnUpdateViewOct(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nRadix == 1); }
    void OnUpdateViewDec(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nRadix == 2); }
    void OnUpdateViewHex(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nRadix == 3); }
    void OnUpdateCharsetDos(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nCharset == 0); }
    void OnUpdateCharsetWindows(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nCharset == 1); }
    void OnGotoAddress();
    void OnChangeValue();
    void OnFontSize();
    // Go to address and change value need a byte to stand on.
    // Neither while a search runs: it will move the view itself.
    void OnUpdateNeedsFile(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nFileLength != 0 && !m_pFind->IsRunning()); }
    // A change needs that too, and a file that may be written: one opened only to be looked
    // at takes none. The menu, Enter and a double click all ask this.
    bool CanChangeValue() const;
    void OnUpdateChangeValue(CCmdUI* pCmdUI) { pCmdUI->Enable(CanChangeValue()); }
    void OnFind() { m_pFind->OnFind(); }
    void OnFindNext() { m_pFind->OnFindNext(); }
    void OnFindPrev() { m_pFind->OnFindPrev(); }
    void OnUpdateFind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pFind->CanFind()); }
    // Input mode and paste (view/TypingCommands).
    void OnInputMode() { m_pTyping->OnInputMode(); }
    void OnUpdateInputMode(CCmdUI* pCmdUI) { m_pTyping->OnUpdateInputMode(pCmdUI); }
    void OnEditPaste() { m_pTyping->OnPaste(); }
    void OnUpdateEditPaste(CCmdUI* pCmdUI) { m_pTyping->OnUpdatePaste(pCmdUI); }
    // Undo and redo (view/UndoCommands.cpp): the document's step over its journal, then the
    // view at the step's offset and what it did in the message pane.
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateEditRedo(CCmdUI* pCmdUI);

    // The selection (view/SelectionView.cpp). After the caret moved from the byte at offset
    // from: a move that selects (Shift held, a drag) extends the selection to the caret's byte,
    // any other ends it. A change of the selection repaints the page and pane 0.
    void TrackSelection(FileOffset from, bool select);
    void EndSelection();
    // The selection within the page as marked columns of its lines, numeric and character pane.
    std::vector<GlyphMark> SelectionMarks() const;
    // Pane 0 while nothing else is shown there: the selection, or what became of the file's name.
    void ShowMessagePane();
    // The bytes a copy or a save takes: the selection, or the caret's byte without one.
    FileOffset CopyStart() const;
    FileOffset CopyLength() const;
    void CopyAs(bool asArray);
    void OnEditCopy() { CopyAs(false); }
    void OnEditCopyArray() { CopyAs(true); }
    void OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nFileLength != 0 && !m_pFind->IsRunning()); }
    void OnFileSaveSelection();
    void OnUpdateFileSaveSelection(CCmdUI* pCmdUI);

    // The values window (view/ValuesWnd.h): shown beside the main window, following the caret.
    void OnViewValues();
    void OnUpdateViewValues(CCmdUI* pCmdUI);
    // The offset whose values the window shows: the selection's start, else the caret's byte.
    FileOffset ValuesOffset() const;
    // The window shows the values as the file now stands (after a move, a write, a change).
    void ShowValues();
    // A value typed into the window: its bytes written at offset, where the window showed it.
    void WriteValue(FileOffset offset, const QByteArray& bytes);
    // Whether the file may be written now: open for editing, still named, no search running.
    bool CanWrite() const;

    // Shows offset A as go to address does: the page starts at A, or near the end the last page
    // shows it; the caret goes onto A (the file's last byte when A is past the end), in its pane.
    void MoveToOffset(FileOffset A);

    // The state, in the order the view's design gives it.
    CGotoAddressDlg m_dlgGoto;
    CSymbolDlg m_dlgSymbol;
    std::unique_ptr<CFindCommands> m_pFind;
    // Made once the character table is there; the typing engine encodes through it.
    std::unique_ptr<CTypingCommands> m_pTyping;
    std::unique_ptr<CFont> m_pFont;
    bool m_bCtrlDown = false;
    int m_nCharWidth = 0;
    int m_nLineHeight = 16;
    int m_nRows = 0;
    int m_nBytesPerLine = 0;
    int m_nPageBytes = 0;
    FileOffset m_nTopOffset = 0;
    int m_nCaret = 0;
    int m_nPane = 0;
    int m_nRadix = 3;
    int m_nDigits = 2;
    FileOffset m_nFileLength = 0;
    int m_nLineLength = 0;
    // Hexadecimal digits of the address column, which a file beyond 4 GiB widens (with the
    // line and the columns of both panes).
    int m_nAddressDigits = 8;
    int m_nCharset = 1;
    std::unique_ptr<unsigned char[]> m_pCharTable;
    std::unique_ptr<unsigned char[]> m_pPageData;
    std::unique_ptr<char[]> m_pPageText;
    Selection m_selection;
    // A drag with the left button selects from the byte it started on.
    bool m_bDragging = false;
    FileOffset m_nDragFrom = 0;
    std::unique_ptr<CSaveRangeCommand> m_pSave;
    std::unique_ptr<CValuesWnd> m_pValues;

private:
    // After a change of radix or font: the page laid out anew for the client area, the caret
    // remade (its size may have changed), the scroll bar's scale and the status.
    void Relayout();
    PageGeometry Geometry() const;

    GlyphCells m_glyphCells;
};
