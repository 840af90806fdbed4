#include "view/TolvaneView.h"

#include "view/SaveRangeCommand.h"
#include "view/ValuesWnd.h"
#include "view/ViewProbes.h"

#include "dialogs/ByteValueDlg.h"
#include "dialogs/FontSizeDlg.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/WinApp.h"

#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// What the probes report and switch (view/ViewProbes.h).
int g_pageBuilds = 0;
int g_pageDraws = 0;
bool g_drawGlyphRuns = false;

// Set TOLVANE_REPORT_FIRST_PAINT to have the first painted page reported on stderr, for
// start-up measurements. Unset, it costs one flag test per paint.
bool g_firstPaintPending = std::getenv("TOLVANE_REPORT_FIRST_PAINT") != nullptr;

// Set TOLVANE_REPORT_KEYS to have the number of keys the view handled reported on stderr at
// exit, so that a key benchmark can tell that every key it sent reached the view and not some
// other window. Unset, it costs one test per key.
int g_keysHandled = -1;  // -1: not counting

void ReportKeys()
{
    std::fprintf(stderr, "tolvane: %d keys\n", g_keysHandled);
    std::fflush(stderr);
}

[[maybe_unused]] const bool g_keysCounted = [] {
    if (std::getenv("TOLVANE_REPORT_KEYS") == nullptr)
        return false;
    g_keysHandled = 0;
    std::atexit(ReportKeys);
    return true;
}();

}  // namespace

int ViewProbes::PageBuilds()
{
    return g_pageBuilds;
}

int ViewProbes::PageDraws()
{
    return g_pageDraws;
}

void ViewProbes::SetDrawGlyphRuns(bool on)
{
    g_drawGlyphRuns = on;
}

CTolvaneView::CTolvaneView()
    : m_pFind(std::make_unique<CFindCommands>(this)), m_pFont(std::make_unique<CFont>()),
      m_pSave(std::make_unique<CSaveRangeCommand>(this))
{
    SetViewFont(16);
    m_dlgGoto.m_nNumberBase = 0;
    m_dlgGoto.m_nAddress = 0;
    m_pCharTable = std::make_unique<unsigned char[]>(256);
    m_nCharset = 1;
    BuildCharTable(1);
    m_dlgSymbol.m_pCharTable = m_pCharTable.get();
    m_pTyping = std::make_unique<CTypingCommands>(this);
}

CTolvaneView::~CTolvaneView() = default;

CTolvaneDoc* CTolvaneView::GetDocument() const
{
    return static_cast<CTolvaneDoc*>(CView::GetDocument());
}

bool CTolvaneView::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    using V = CTolvaneView;
    static constexpr CommandMapEntry<V> kMap[] = {
        OnCommand(ID_VIEW_BIN, &V::OnViewBin),
        OnCommand(ID_VIEW_OCT, &V::OnViewOct),
        OnCommand(ID_VIEW_DEC, &V::OnViewDec),
        OnCommand(ID_VIEW_HEX, &V::OnViewHex),
        OnUpdateCommand(ID_VIEW_BIN, &V::OnUpdateViewBin),
        OnUpdateCommand(ID_VIEW_OCT, &V::OnUpdateViewOct),
        OnUpdateCommand(ID_VIEW_DEC, &V::OnUpdateViewDec),
        OnUpdateCommand(ID_VIEW_HEX, &V::OnUpdateViewHex),
        OnCommand(ID_CHARSET_DOS, &V::OnCharsetDos),
        OnCommand(ID_CHARSET_WINDOWS, &V::OnCharsetWindows),
        OnUpdateCommand(ID_CHARSET_DOS, &V::OnUpdateCharsetDos),
        OnUpdateCommand(ID_CHARSET_WINDOWS, &V::OnUpdateCharsetWindows),
        OnCommand(ID_GOTO_ADDRESS, &V::OnGotoAddress),
        OnUpdateCommand(ID_GOTO_ADDRESS, &V::OnUpdateNeedsFile),
        OnCommand(ID_CHANGE_VALUE, &V::OnChangeValue),
        OnUpdateCommand(ID_CHANGE_VALUE, &V::OnUpdateChangeValue),
        OnCommand(ID_FONT_SIZE, &V::OnFontSize),
        OnCommand(ID_EDIT_FIND, &V::OnFind),
        OnCommand(ID_EDIT_FIND_NEXT, &V::OnFindNext),
        OnCommand(ID_EDIT_FIND_PREV, &V::OnFindPrev),
        OnUpdateCommand(ID_EDIT_FIND, &V::OnUpdateFind),
        OnUpdateCommand(ID_EDIT_FIND_NEXT, &V::OnUpdateFind),
        OnUpdateCommand(ID_EDIT_FIND_PREV, &V::OnUpdateFind),
        OnCommand(ID_EDIT_UNDO, &V::OnEditUndo),
        OnCommand(ID_EDIT_REDO, &V::OnEditRedo),
        OnUpdateCommand(ID_EDIT_UNDO, &V::OnUpdateEditUndo),
        OnUpdateCommand(ID_EDIT_REDO, &V::OnUpdateEditRedo),
        OnCommand(ID_EDIT_INPUT_MODE, &V::OnInputMode),
        OnUpdateCommand(ID_EDIT_INPUT_MODE, &V::OnUpdateInputMode),
        OnCommand(ID_EDIT_PASTE, &V::OnEditPaste),
        OnUpdateCommand(ID_EDIT_PASTE, &V::OnUpdateEditPaste),
        OnCommand(ID_EDIT_COPY, &V::OnEditCopy),
        OnCommand(ID_EDIT_COPY_ARRAY, &V::OnEditCopyArray),
        OnUpdateCommand(ID_EDIT_COPY, &V::OnUpdateEditCopy),
        OnUpdateCommand(ID_EDIT_COPY_ARRAY, &V::OnUpdateEditCopy),
        OnCommand(ID_FILE_SAVE_SELECTION, &V::OnFileSaveSelection),
        OnUpdateCommand(ID_FILE_SAVE_SELECTION, &V::OnUpdateFileSaveSelection),
        OnCommand(ID_VIEW_VALUES, &V::OnViewValues),
        OnUpdateCommand(ID_VIEW_VALUES, &V::OnUpdateViewValues),
    };
    // Every command the user gives ends the typing of the caret's byte first: it is written
    // before the command moves, writes, opens or closes anything.
    if (!pCmdUI)
        m_pTyping->Commit();
    if (DispatchCommand<V>(this, kMap, nID, pCmdUI))
        return true;
    return CView::OnCmdMsg(nID, pCmdUI);
}

PageGeometry CTolvaneView::Geometry() const
{
    return {m_nRows, m_nBytesPerLine, m_nPageBytes, m_nLineLength, m_nAddressDigits};
}

void CTolvaneView::SetViewFont(int nHeight)
{
    m_pFont->DeleteObject();
    m_pFont->CreateFont(nHeight, QStringLiteral("Courier New Cyr"));
    m_nCharWidth = m_pFont->GetAveCharWidth();
    // The character chart draws its cells through the same glyph table, so both show one glyph
    // for one byte.
    m_glyphCells.SetFont(m_pFont->GetFont());
}

bool CTolvaneView::FitAddressColumn()
{
    const int address = AddressDigits(m_nFileLength);
    if (address == m_nAddressDigits)
        return false;
    m_nAddressDigits = address;
    const QRect client = GetClientRect();
    if (m_nBytesPerLine != 0 && client.width() > 0 && client.height() > 0)
        RecalcLayout(client.width(), client.height());
    return true;
}

void CTolvaneView::RecalcLayout(int cx, int cy)
{
    const PageGeometry g = ComputeLayout(cx, cy, m_nCharWidth, m_nLineHeight, m_nDigits, m_nAddressDigits);
    m_nRows = g.rows;
    m_nBytesPerLine = g.bytesPerLine;
    m_nPageBytes = g.pageBytes;
    m_nLineLength = g.lineLength;
}

void CTolvaneView::ClampPosition()
{
    ::ClampPosition(m_nTopOffset, m_nCaret, m_nFileLength, m_nPageBytes);
}

void CTolvaneView::FormatByte(unsigned value, char* out) const
{
    ::FormatByte(value, m_nRadix, out);
}

void CTolvaneView::BuildPageText()
{
    ++g_pageBuilds;
    m_pPageData.reset();
    m_pPageData = std::make_unique<unsigned char[]>(size_t(m_nBytesPerLine) * size_t(m_nRows));
    // Cleared first: bytes that a short read does not deliver (the file shrank behind our back)
    // show as zeros, not as the previous page.
    std::memset(m_pPageData.get(), 0, size_t(m_nPageBytes));
    m_pPageText.reset();
    m_pPageText = std::make_unique<char[]>(size_t(m_nLineLength) * size_t(m_nRows));
    auto format = [this] {
        FormatPage(m_pPageText.get(), m_pPageData.get(), m_nTopOffset, m_nFileLength, Geometry(), m_nRadix,
                   m_pCharTable.get());
    };
    if (CTolvaneDoc* doc = GetDocument()) {
        try {
            doc->ReadBlock(m_nTopOffset, m_pPageData.get(), unsigned(m_nPageBytes));
        } catch (const CFileException&) {
            // The read failed and ends the operation; the page text still describes the page's
            // bytes as they now stand, so the page, the caret and the status bar agree.
            m_pTyping->Overlay(m_nTopOffset, m_pPageData.get(), m_nPageBytes);
            format();
            throw;
        }
    }
    m_pTyping->Overlay(m_nTopOffset, m_pPageData.get(), m_nPageBytes);
    format();
}

void CTolvaneView::OnDraw(QPainter* pDC)
{
    if (!m_pPageText)
        return;
    ++g_pageDraws;
    const QRect client = GetClientRect();
    const int W = client.width();
    const int H = client.height();
    if (W <= 0 || H <= 0)
        return;
    // Qt paints a window into its back buffer and shows the buffer once the paint is done, so
    // composing straight into it never shows a half-drawn page.
    const QPalette pal = palette();
    // The separator between the numeric and the character column, six pixels of the frame's
    // colours drawn with the page rather than by a fill each: one such fill costs the paint a
    // call for every scanline.
    const int x0 = m_nCharWidth * (m_nLineLength - m_nBytesPerLine - 3);
    const GlyphRule separator[6] = {{x0, pal.color(QPalette::Button)},     {x0 + 1, pal.color(QPalette::Base)},
                                    {x0 + 2, pal.color(QPalette::Button)}, {x0 + 3, pal.color(QPalette::Button)},
                                    {x0 + 4, pal.color(QPalette::Dark)},   {x0 + 5, QColor(Qt::black)}};
    // Nothing selected, nothing marked: the page is composed as it always was.
    const std::vector<GlyphMark> marks = SelectionMarks();
    const GlyphPage page{reinterpret_cast<const unsigned char*>(m_pPageText.get()),
                         m_nRows,
                         m_nLineLength,
                         m_nCharWidth,
                         m_nLineHeight,
                         client,
                         pal.color(QPalette::Base),
                         separator,
                         marks,
                         pal.color(QPalette::Highlight),
                         pal.color(QPalette::HighlightedText)};
    pDC->save();
    if (g_drawGlyphRuns || !m_glyphCells.Compose(*pDC, page))
        m_glyphCells.DrawGlyphRuns(*pDC, page);
    pDC->restore();
    if (g_firstPaintPending && m_nFileLength > 0) {
        g_firstPaintPending = false;
        std::fprintf(stderr, "tolvane: first page painted\n");
        std::fflush(stderr);
    }
}

void CTolvaneView::CreateViewCaret()
{
    // In input mode the numeric pane's caret covers the one digit that typing replaces.
    const int digits = m_pTyping->IsActive() ? 1 : m_nDigits;
    CreateSolidCaret(m_nPane == 0 ? digits * m_nCharWidth : m_nCharWidth, m_nLineHeight);
}

void CTolvaneView::PlaceCaret()
{
    if (m_nFileLength == 0 || m_nBytesPerLine == 0)
        return;
    const int col = m_nCaret % m_nBytesPerLine;
    const int row = m_nCaret / m_nBytesPerLine;
    const int column = m_nPane == 0 ? NumericColumn(Geometry()) + col * (m_nDigits + 1) + m_pTyping->CaretDigit()
                                    : m_nLineLength - m_nBytesPerLine - 1 + col;
    SetCaretPos(QPoint(column * m_nCharWidth, row * m_nLineHeight));
    ShowCaret();
}

void CTolvaneView::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate) {
        CreateViewCaret();
        PlaceCaret();
        if (CTolvaneDoc* doc = GetDocument())
            doc->OnWindowActivated();
    } else {
        DestroyCaret();
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CTolvaneView::ShowByteInfo()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!frame || !m_pPageData)
        return;
    const std::array<QString, 6> texts =
        FormatByteInfo(m_pPageData[size_t(m_nCaret)], m_nTopOffset + m_nCaret, m_nFileLength);
    for (int i = 0; i < 6; ++i)
        frame->m_wndStatusBar.SetPaneText(i + 1, texts[size_t(i)], true);
    ShowValues();
}

void CTolvaneView::OnUpdate(CView*, long lHint, void*)
{
    if (lHint == CTolvaneDoc::hintContentChanged) {
        FollowFile();
        return;
    }
    if (lHint == CTolvaneDoc::hintPathChanged) {
        // A byte half typed can no longer reach a file the path does not name; typing stops.
        if (CTolvaneDoc* doc = GetDocument(); doc && doc->GetPathState() != CFileWatcher::PathState::Same)
            m_pTyping->Abandon();
        ShowPathState();
        CreateViewCaret();
        PlaceCaret();
        return;
    }
    if (lHint == CTolvaneDoc::hintClosing) {
        m_pTyping->Commit();
        return;
    }
    // Another file, or none: a search in the old one has nothing left to show. A change of
    // the same file by another program (above) lets it run: its hit is checked when it ends.
    m_pFind->Abandon();
    CTolvaneDoc* doc = GetDocument();
    const FileOffset length = doc ? FileOffset(doc->GetFileLength()) : 0;
    // A new file is shown only once its first page has been read: when the read fails the
    // document goes back to the file it had, and the view must still show that file's page,
    // caret and length.
    const int pane = std::exchange(m_nPane, 0);
    const FileOffset top = std::exchange(m_nTopOffset, 0);
    const int caret = std::exchange(m_nCaret, 0);
    const FileOffset oldLength = std::exchange(m_nFileLength, length);
    // A file whose addresses need another width lays the line out anew; the position is at the
    // start, so nothing needs clamping. A failed read gives the old file its layout back too.
    const PageGeometry oldGeometry = Geometry();
    FitAddressColumn();
    std::unique_ptr<unsigned char[]> oldData = std::move(m_pPageData);
    std::unique_ptr<char[]> oldText = std::move(m_pPageText);
    // Nothing typed carries over to another file, nor shows on its page.
    m_pTyping->Reset();
    try {
        BuildPageText();
    } catch (const CFileException&) {
        m_nPane = pane;
        m_nTopOffset = top;
        m_nCaret = caret;
        m_nFileLength = oldLength;
        m_nRows = oldGeometry.rows;
        m_nBytesPerLine = oldGeometry.bytesPerLine;
        m_nPageBytes = oldGeometry.pageBytes;
        m_nLineLength = oldGeometry.lineLength;
        m_nAddressDigits = oldGeometry.addressDigits;
        m_pPageData = std::move(oldData);
        m_pPageText = std::move(oldText);
        m_pTyping->Reset();
        throw;
    }
    // Another file, or the same one opened afresh: what was selected belonged to the old one.
    m_selection.Clear();
    m_bDragging = false;
    Invalidate();
    CreateViewCaret();
    PlaceCaret();
    ShowReadout();
    ShowPathState();
    ShowOpenNote();
}

void CTolvaneView::ShowReadout()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame)
        frame->m_wndStatusBar.SetPaneText(7, QString::number(m_nFileLength), true);
    SetupScrollBar();
    UpdateScrollPos();
    if (m_nFileLength != 0) {
        ShowByteInfo();
    } else {
        if (frame) {
            for (int i = 1; i <= 6; ++i)
                frame->m_wndStatusBar.SetPaneText(i, QString(), true);
        }
        ShowValues();
    }
}

void CTolvaneView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (cx == 0 || cy == 0)
        return;
    RecalcLayout(cx, cy);
    ClampPosition();
    BuildPageText();
    PlaceCaret();
    // The page size has changed, so the bar's scale must follow: left as it was, a file that
    // fitted before and no longer does would keep a disabled bar it cannot be scrolled with.
    SetupScrollBar();
    UpdateScrollPos();
    if (m_nFileLength != 0)
        ShowByteInfo();
    Invalidate();
}

void CTolvaneView::SetupScrollBar()
{
    if (m_nFileLength < m_nPageBytes) {
        EnableScrollBar(false);
        return;
    }
    EnableScrollBar(true);
    SetScrollInfo(0, kScrollMax, ScrollPageSize(m_nPageBytes, m_nFileLength), 0);
}

void CTolvaneView::UpdateScrollPos()
{
    if (m_nFileLength == 0)
        return;
    SetScrollPos(ScrollPosition(m_nTopOffset, m_nFileLength));
}

void CTolvaneView::BuildCharTable(int codePage)
{
    ::BuildCharTable(m_pCharTable.get(), codePage);
}

void CTolvaneView::SetCharset(int codePage)
{
    m_nCharset = codePage;
    BuildCharTable(m_nCharset);
    m_pTyping->SetCodePage();
    BuildPageText();
    Invalidate();
}

void CTolvaneView::SetRadix(int mode)
{
    if (mode == m_nRadix)
        return;
    m_pTyping->SetRadix(mode);
    m_nDigits = DigitsForRadix(mode);
    m_nRadix = mode;
    Relayout();
}

void CTolvaneView::Relayout()
{
    const QRect client = GetClientRect();
    RecalcLayout(client.width(), client.height());
    ClampPosition();
    BuildPageText();
    CreateViewCaret();
    PlaceCaret();
    SetupScrollBar();
    UpdateScrollPos();
    if (m_nFileLength != 0)
        ShowByteInfo();
    Invalidate();
}

void CTolvaneView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (g_keysHandled >= 0)
        ++g_keysHandled;
    const int C0 = m_nCaret;
    const FileOffset T0 = m_nTopOffset;
    if (nChar == VK_TAB) {
        m_pTyping->Commit();
        m_nPane = 1 - m_nPane;
        CreateViewCaret();
        PlaceCaret();
        return;
    }
    if (nChar == VK_CONTROL)
        m_bCtrlDown = true;
    if (m_pTyping->OnKeyDown(nChar))
        return;
    const KeyStep step = ApplyKey(nChar, m_bCtrlDown, m_nTopOffset, m_nCaret, m_nFileLength, m_nPageBytes,
                                  m_nBytesPerLine);
    if (m_nFileLength != 0)
        m_pTyping->BeforeMove(step.top + step.caret);
    m_nTopOffset = step.top;
    m_nCaret = step.caret;
    if (m_nCaret != C0)
        PlaceCaret();
    if (m_nTopOffset != T0) {
        UpdateScrollPos();
        BuildPageText();
        Invalidate();
    }
    // The caret has moved exactly as without Shift; with it the move selects.
    if (IsCaretKey(nChar) && m_nFileLength != 0)
        TrackSelection(T0 + C0, AfxIsKeyDown(VK_SHIFT));
    if (m_nCaret != C0 || m_nTopOffset != T0)
        ShowByteInfo();
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CTolvaneView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_CONTROL)
        m_bCtrlDown = false;
    CView::OnKeyUp(nChar, nRepCnt, nFlags);
}

void CTolvaneView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_pTyping->OnChar(nChar))
        return;
    CView::OnChar(nChar, nRepCnt, nFlags);
}

bool CTolvaneView::PreTranslateKeyDown(UINT nChar, unsigned fVirt, bool bRepeat)
{
    // Esc puts a half-typed byte back; only with nothing half typed is it the key to quit.
    if (nChar == VK_ESCAPE && fVirt == FVIRTKEY)
        return m_pTyping->OnEscape(bRepeat);
    return CView::PreTranslateKeyDown(nChar, fVirt, bRepeat);
}

void CTolvaneView::OnKillFocus()
{
    // A Ctrl released while another window has the focus never reaches the view; without this
    // the arrows would go on scrolling the page as if Ctrl were held.
    m_bCtrlDown = false;
    // Typing ends with the focus: what was typed is written.
    m_pTyping->Commit();
    CView::OnKillFocus();
}

bool CTolvaneView::HitTest(int x, int y)
{
    const HitResult hit = HitTestPoint(x, y, Geometry(), m_nDigits, m_nCharWidth, m_nLineHeight, m_nTopOffset,
                                       m_nFileLength);
    if (!hit.hit)
        return false;
    // A click on the other pane ends the typing of the byte even where it stays on it.
    if (hit.pane != m_nPane)
        m_pTyping->Commit();
    m_pTyping->BeforeMove(m_nTopOffset + hit.index);
    const int oldPane = m_nPane;
    m_nPane = hit.pane;
    m_nCaret = hit.index;
    ClampPosition();
    if (m_nPane != oldPane)
        CreateViewCaret();
    PlaceCaret();
    ShowByteInfo();
    return true;
}

void CTolvaneView::OnLButtonDown(UINT nFlags, QPoint point)
{
    const FileOffset from = m_nTopOffset + m_nCaret;
    if (HitTest(point.x(), point.y())) {
        // Shift+click selects from where the caret was (or the selection's anchor) to the byte
        // clicked; a plain click ends the selection and may start a drag from its byte.
        const bool extend = (nFlags & MK_SHIFT) != 0;
        TrackSelection(from, extend);
        m_bDragging = true;
        m_nDragFrom = extend ? from : m_nTopOffset + m_nCaret;
    }
    CView::OnLButtonDown(nFlags, point);
}

void CTolvaneView::OnLButtonDblClk(UINT nFlags, QPoint point)
{
    if (HitTest(point.x(), point.y()))
        OnChangeValue();
    CView::OnLButtonDblClk(nFlags, point);
}

void CTolvaneView::OnGotoAddress()
{
    m_dlgGoto.m_bLargeFile = m_nFileLength > kLargestSmallFile;
    if (m_dlgGoto.DoModal() != IDOK)
        return;
    MoveToOffset(m_dlgGoto.m_nAddress);
    if (m_dlgGoto.m_nAddress >= m_nFileLength)
        AfxMessageBox(AfxLoadString(IDS_ADDRESS_BEYOND_END), MsgIcon::None, AfxGetMainWnd());
}

void CTolvaneView::MoveToOffset(FileOffset A)
{
    const FileOffset N = m_nFileLength;
    const int P = m_nPageBytes;
    m_nTopOffset = A;
    m_nCaret = 0;
    if (N - A < P) {
        // Near the end the last page is shown with the caret on the offset. Far past the end
        // the distance does not fit a caret index; the clamp below puts it on the last byte
        // from any value of at least a page.
        m_nTopOffset = std::max<FileOffset>(N - P, 0);
        m_nCaret = int(std::min<FileOffset>(A - m_nTopOffset, P));
    }
    // Beyond the end this puts the caret on the file's last byte.
    ClampPosition();
    PlaceCaret();
    UpdateScrollPos();
    BuildPageText();
    ShowByteInfo();
    Invalidate();
}

void CTolvaneView::ShowOpenNote()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CTolvaneDoc* doc = GetDocument();
    if (!frame || !doc)
        return;
    // A note, not the idle text: the first prompt takes its place, as it takes any other's,
    // and the next file's open puts the idle text back (ShowPathState, just before).
    const QString note = doc->GetOpenNote();
    if (!note.isEmpty())
        frame->SetMessageText(note);
}

bool CTolvaneView::CanChangeValue() const
{
    const CTolvaneDoc* doc = GetDocument();
    // Nor while the selection is being saved: the new file would get some bytes from before a
    // change and some from after it.
    return doc && !doc->IsReadOnly() && m_nFileLength != 0 && !m_pFind->IsRunning() && !m_pSave->IsRunning();
}

void CTolvaneView::OnChangeValue()
{
    CTolvaneDoc* doc = GetDocument();
    // A double click comes here without the command's update rule: it is asked here, so that
    // it refuses what the greyed command refuses.
    if (!doc || !CanChangeValue() || !m_pPageData)
        return;
    // Refused before the dialog opens: a value typed for a file nobody can open again is lost.
    doc->CheckStillNamed();
    // The dialog offers the byte as it is on disk now; a change from outside may still wait
    // in the watcher's gathering.
    FollowFile();
    if (m_nFileLength == 0)
        return;
    const unsigned current = m_pPageData[size_t(m_nCaret)];
    const FileOffset offset = m_nTopOffset + m_nCaret;
    if (m_nPane == 0) {
        CByteValueDlg dlg;
        dlg.m_nRadix = m_nRadix;
        dlg.m_nValue = int(current);
        if (dlg.DoModal() != IDOK)
            return;
        doc->WriteByte(offset, static_cast<unsigned char>(dlg.m_nValue & 0xFF));
    } else {
        m_dlgSymbol.m_chSymbol = int(current);
        if (m_dlgSymbol.DoModal() != IDOK)
            return;
        doc->WriteByte(offset, static_cast<unsigned char>(m_dlgSymbol.m_chSymbol & 0xFF));
    }
    // A failing write has ended the command above; the page is reread only after a write.
    BuildPageText();
    ShowByteInfo();
    Invalidate();
}

void CTolvaneView::OnFontSize()
{
    CFontSizeDlg dlg;
    dlg.m_strSize = Rt::Itoa(m_nLineHeight, 10);
    if (dlg.DoModal() != IDOK)
        return;
    m_nLineHeight = Rt::Atoi(dlg.m_strSize);
    SetViewFont(m_nLineHeight);
    Relayout();
}

void CTolvaneView::OnVScroll(UINT nSBCode, UINT nPos)
{
    const FileOffset T0 = m_nTopOffset;
    FileOffset T = m_nTopOffset;
    switch (nSBCode) {
    case SB_LINEUP: T -= m_nBytesPerLine; break;
    case SB_LINEDOWN: T += m_nBytesPerLine; break;
    case SB_PAGEUP: T -= m_nPageBytes; break;
    case SB_PAGEDOWN: T += m_nPageBytes; break;
    case SB_THUMBTRACK: T = TrackedTopOffset(int(nPos), m_nFileLength, m_nBytesPerLine); break;
    default: break;
    }
    // The page moves under the caret, and with it the caret's byte.
    if (m_nFileLength != 0) {
        FileOffset top = T;
        int caret = m_nCaret;
        ::ClampPosition(top, caret, m_nFileLength, m_nPageBytes);
        m_pTyping->BeforeMove(top + caret);
    }
    m_nTopOffset = T;
    ClampPosition();
    UpdateScrollPos();
    if (m_nTopOffset != T0) {
        BuildPageText();
        Invalidate();
        ShowByteInfo();
    }
    CView::OnVScroll(nSBCode, nPos);
}
