#include "view/TolvaneView.h"

#include "view/CompareCommands.h"
#include "view/PageCells.h"
#include "view/FillCommand.h"
#include "view/ReplaceCommands.h"
#include "view/ChecksumCommand.h"
#include "view/SaveRangeCommand.h"
#include "view/SelectRangeCommands.h"
#include "view/ValuesWnd.h"
#include "view/ViewProbes.h"

#include "dialogs/ByteValueDlg.h"
#include "dialogs/FontSizeDlg.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/WinApp.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// What the probes report and switch (view/ViewProbes.h); the page builds are the model's.
int g_pageDraws = 0;
long long g_lastDrawnPixels = 0;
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

int ViewProbes::PageDraws()
{
    return g_pageDraws;
}

long long ViewProbes::LastDrawnPixels()
{
    return g_lastDrawnPixels;
}

void ViewProbes::SetDrawGlyphRuns(bool on)
{
    g_drawGlyphRuns = on;
}

namespace {

// The byte dialog and the chart let the document refuse a lost name: its box says, in the
// name's own words, why a change is not written.
constexpr EditNeeds kChangeValueNeeds{.byte = true, .named = false};

// How often a drag held past the page's edge scrolls it by a line.
constexpr int kDragScrollMs = 50;

}  // namespace

CTolvaneView::CTolvaneView()
    : m_pFind(std::make_unique<CFindCommands>(this)), m_pFont(std::make_unique<CFont>()),
      m_pSave(std::make_unique<CSaveRangeCommand>(this)), m_pCompare(std::make_unique<CCompareCommands>(this)),
      m_pRange(std::make_unique<CSelectRangeCommands>(this)), m_pFill(std::make_unique<CFillCommand>(this)),
      m_pReplace(std::make_unique<CReplaceCommands>(this)),
      m_pChecksums(std::make_unique<CChecksumCommand>(this))
{
    SetViewFont(16);
    m_dlgGoto.m_nNumberBase = 0;
    m_dlgGoto.m_nAddress = 0;
    m_page.SetCharset(1);
    m_dlgSymbol.m_pCharTable = m_page.CharTable();
    m_pTyping = std::make_unique<CTypingCommands>(this);
    m_dragScroll.setInterval(kDragScrollMs);
    connect(&m_dragScroll, &QTimer::timeout, this, [this] { AfxCallHandler([this] { DragScrollStep(); }); });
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
        OnUpdateCommand(ID_VIEW_BIN, &V::OnUpdateRadix),
        OnUpdateCommand(ID_VIEW_OCT, &V::OnUpdateRadix),
        OnUpdateCommand(ID_VIEW_DEC, &V::OnUpdateRadix),
        OnUpdateCommand(ID_VIEW_HEX, &V::OnUpdateRadix),
        OnCommand(ID_CHARSET_DOS, &V::OnCharsetDos),
        OnCommand(ID_CHARSET_WINDOWS, &V::OnCharsetWindows),
        OnUpdateCommand(ID_CHARSET_DOS, &V::OnUpdateCharset),
        OnUpdateCommand(ID_CHARSET_WINDOWS, &V::OnUpdateCharset),
        OnCommand(ID_CHARSET_KOI8R, &V::OnCharsetKoi8r),
        OnCommand(ID_CHARSET_UTF8, &V::OnCharsetUtf8),
        OnCommand(ID_CHARSET_UTF16LE, &V::OnCharsetUtf16le),
        OnUpdateCommand(ID_CHARSET_KOI8R, &V::OnUpdateCharset),
        OnUpdateCommand(ID_CHARSET_UTF8, &V::OnUpdateCharset),
        OnUpdateCommand(ID_CHARSET_UTF16LE, &V::OnUpdateCharset),
        OnCommand(ID_GOTO_ADDRESS, &V::OnGotoAddress),
        OnUpdateCommand(ID_GOTO_ADDRESS, &V::OnUpdateNeedsByte),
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
        OnUpdateCommand(ID_EDIT_UNDO, &V::OnUpdateEditStep),
        OnUpdateCommand(ID_EDIT_REDO, &V::OnUpdateEditStep),
        OnCommand(ID_EDIT_INPUT_MODE, &V::OnInputMode),
        OnUpdateCommand(ID_EDIT_INPUT_MODE, &V::OnUpdateInputMode),
        OnCommand(ID_EDIT_PASTE, &V::OnEditPaste),
        OnUpdateCommand(ID_EDIT_PASTE, &V::OnUpdateEdit),
        OnCommand(ID_EDIT_COPY, &V::OnEditCopy),
        OnCommand(ID_EDIT_COPY_ARRAY, &V::OnEditCopyArray),
        OnUpdateCommand(ID_EDIT_COPY, &V::OnUpdateNeedsByte),
        OnUpdateCommand(ID_EDIT_COPY_ARRAY, &V::OnUpdateNeedsByte),
        OnCommand(ID_FILE_SAVE_SELECTION, &V::OnFileSaveSelection),
        OnUpdateCommand(ID_FILE_SAVE_SELECTION, &V::OnUpdateFileSaveSelection),
        OnCommand(ID_EDIT_CHECKSUMS, &V::OnChecksums),
        OnUpdateCommand(ID_EDIT_CHECKSUMS, &V::OnUpdateChecksums),
        OnCommand(ID_VIEW_VALUES, &V::OnViewValues),
        OnUpdateCommand(ID_VIEW_VALUES, &V::OnUpdateViewValues),
        OnCommand(ID_EDIT_COPY_BASE64, &V::OnEditCopyBase64),
        OnUpdateCommand(ID_EDIT_COPY_BASE64, &V::OnUpdateNeedsByte),
        OnCommand(ID_EDIT_SELECT_ALL, &V::OnSelectAll),
        OnCommand(ID_EDIT_SELECT_RANGE, &V::OnSelectRange),
        OnUpdateCommand(ID_EDIT_SELECT_ALL, &V::OnUpdateSelect),
        OnUpdateCommand(ID_EDIT_SELECT_RANGE, &V::OnUpdateSelect),
        OnCommand(ID_EDIT_FILL, &V::OnFill),
        OnUpdateCommand(ID_EDIT_FILL, &V::OnUpdateFill),
        OnCommand(ID_EDIT_REPLACE, &V::OnReplace),
        OnUpdateCommand(ID_EDIT_REPLACE, &V::OnUpdateReplace),
    };
    // Every command the user gives ends the typing of the caret's byte first: it is written
    // before the command moves, writes, opens or closes anything. Undo is the one exception:
    // with a byte half typed, putting it back is the step it undoes, and nothing is written.
    if (pCmdUI)
        return m_pCompare->OnCmdMsg(nID, pCmdUI) || DispatchCommand<V>(this, kMap, nID, pCmdUI)
               || CView::OnCmdMsg(nID, pCmdUI);
    // A note gives way to the command; the idle text comes back only where the command put no
    // note of its own, so that an undo after an undo rewrites the pane once.
    const bool hadNote = std::exchange(m_bNote, false);
    // The command may close the window: the view is asked again only while it is there.
    struct RestoreIdle {
        QPointer<CTolvaneView> view;
        bool hadNote;
        ~RestoreIdle()
        {
            if (hadNote && view && !view->m_bNote)
                view->ShowMessagePane();
        }
    } restore{this, hadNote};
    if (nID == ID_EDIT_UNDO && m_pTyping->PutBack())
        return true;
    m_pTyping->Commit();
    if (m_pCompare->OnCmdMsg(nID, pCmdUI))
        return true;
    if (DispatchCommand<V>(this, kMap, nID, pCmdUI))
        return true;
    return CView::OnCmdMsg(nID, pCmdUI);
}

void CTolvaneView::OnUpdateRadix(CCmdUI* pCmdUI)
{
    static constexpr UINT kRadixCommand[] = {ID_VIEW_BIN, ID_VIEW_OCT, ID_VIEW_DEC, ID_VIEW_HEX};
    pCmdUI->SetCheck(pCmdUI->m_nID == kRadixCommand[m_page.Radix()]);
}

void CTolvaneView::OnUpdateCharset(CCmdUI* pCmdUI)
{
    static constexpr UINT kCharsetCommand[] = {ID_CHARSET_DOS, ID_CHARSET_WINDOWS, ID_CHARSET_KOI8R, ID_CHARSET_UTF8,
                                               ID_CHARSET_UTF16LE};
    pCmdUI->SetCheck(pCmdUI->m_nID == kCharsetCommand[m_page.Charset()]);
}

void CTolvaneView::OnUpdateNeedsByte(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_page.FileLength() != 0 && !m_pFind->IsRunning());
}

void CTolvaneView::OnUpdateEdit(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanEdit());
}

void CTolvaneView::OnUpdateChangeValue(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanEdit(kChangeValueNeeds));
}

void CTolvaneView::OnUpdateInputMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanEdit());
    pCmdUI->SetCheck(m_pTyping->IsOn());
}

bool CTolvaneView::IsJobRunning() const
{
    return m_pFind->IsRunning() || m_pSave->IsRunning() || m_pCompare->IsRunning() || m_pFill->IsRunning()
           || m_pReplace->IsRunning() || m_pChecksums->IsRunning();
}

void CTolvaneView::OnChecksums()
{
    m_pChecksums->OnChecksums();
}

void CTolvaneView::OnUpdateChecksums(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pChecksums->CanRun());
}

EditRefusal CTolvaneView::EditRefused(EditNeeds needs) const
{
    const CTolvaneDoc* doc = GetDocument();
    EditConditions c;
    c.hasFile = doc && doc->HasFile();
    if (c.hasFile) {
        // The caret in the second page of a comparison stands on a file only looked at.
        c.readOnly = doc->IsReadOnly() || m_pCompare->CaretInSecond();
        c.named = doc->GetPathState() == CFileWatcher::PathState::Same;
    }
    c.jobRunning = IsJobRunning();
    c.empty = m_page.FileLength() == 0;
    return EditGate(c, needs);
}

bool CTolvaneView::ApplyWrite(FileOffset offset, std::span<const unsigned char> bytes, WriteOptions options)
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc || bytes.empty())
        return false;
    // Refused before anything is written or moved: a value written to a file nobody can open
    // again is lost. (The document's write asks again.)
    doc->CheckStillNamed();
    // Measured against the file as it is now: a change from outside may still wait in the
    // watcher's gathering, and may have cut the file short.
    if (options.follow)
        FollowFile();
    const FileOffset length = m_page.FileLength();
    if (offset < 0 || offset >= length || length - offset < FileOffset(bytes.size()))
        return false;
    // One write of the whole run: one journal record, one sync of the file, one undo step.
    if (!doc->WriteBytes(offset, bytes.data(), bytes.size(), options.step))
        return false;
    if (options.refresh)
        Refresh();
    return true;
}

void CTolvaneView::SetViewFont(int nHeight)
{
    m_pFont->DeleteObject();
    m_pFont->CreateFont(nHeight, QStringLiteral("Courier New Cyr"));
    m_page.SetCellSize(m_pFont->GetAveCharWidth(), nHeight);
    // The character chart draws its cells through the same glyph table, so both show one glyph
    // for one byte.
    m_glyphCells.SetFont(m_pFont->GetFont());
}

bool CTolvaneView::FitAddressColumn()
{
    const int address = AddressDigits(m_page.FileLength());
    if (address == m_page.AddressDigits())
        return false;
    PageGeometry g = m_page.Geometry();
    g.addressDigits = address;
    m_page.SetGeometry(g);
    const QRect client = GetClientRect();
    if (g.bytesPerLine != 0 && client.width() > 0 && client.height() > 0)
        RecalcLayout(client.width(), client.height());
    return true;
}

void CTolvaneView::RecalcLayout(int cx, int cy)
{
    cy = m_pCompare->FirstPageHeight(cy);
    m_page.SetGeometry(
        ComputeLayout(cx, cy, m_page.CharWidth(), m_page.LineHeight(), m_page.Digits(), m_page.AddressDigits()));
}

void CTolvaneView::ReadPage(FileOffset top, unsigned char* data, int count)
{
    if (CTolvaneDoc* doc = GetDocument()) {
        try {
            doc->ReadBlock(top, data, unsigned(count));
        } catch (const CFileException&) {
            // The read failed and ends the operation; the page still shows a byte half typed.
            m_pTyping->Overlay(top, data, count);
            throw;
        }
    }
    m_pTyping->Overlay(top, data, count);
}

void CTolvaneView::BeforeMove(FileOffset offset, bool paneChanged)
{
    // A move to the other pane ends the typing of the byte even where it stays on it.
    if (paneChanged)
        m_pTyping->Commit();
    m_pTyping->BeforeMove(offset);
}

void CTolvaneView::ShowMove(const PageMove& move, const PageChange& change)
{
    const bool anew = move.reread || move.rescale || move.remakeCaret;
    // A note said what was; the caret on another byte is past it.
    if (change.Moved() || change.pane)
        ClearNote();
    const QRect caretBefore = GetCaretRect();
    // A move that ends the selection ends a drag too.
    if (move.select == PageMove::Select::End)
        m_bDragging = false;
    if (change.pane || move.remakeCaret)
        CreateViewCaret();
    // The caret's place on the screen follows its index and pane; a page moved under it changes
    // it only through the digit typing puts it on.
    if (change.caret || change.pane || anew || move.showCaret || (change.top && m_pTyping->IsOn())) {
        if (m_page.FileLength() != 0)
            PlaceCaret();
        else if (IsCaretVisible())
            HideCaret();
    }
    if (move.rescale) {
        if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            frame->m_wndStatusBar.SetPaneText(7, QString::number(m_page.FileLength()), true);
        SetupScrollBar();
    }
    if (change.top || move.rescale)
        UpdateScrollPos();
    if (change.top || change.reread || anew)
        m_pCompare->Follow();
    const bool scrolled = change.top && !change.reread && !change.selection && !anew && !m_pCompare->IsOpen() &&
                          ScrollByLines(caretBefore);
    if (!scrolled && (change.top || change.reread || change.selection || anew))
        Invalidate();
    m_nShownTop = m_page.Top();
    if (change.selection)
        ShowMessagePane();
    if (change.Moved() || anew || move.showCaret)
        ShowByteInfo();
    else if (change.selection)
        ShowValues();
}

bool CTolvaneView::ScrollByLines(const QRect& caretBefore)
{
    const int B = m_page.BytesPerLine();
    const FileOffset moved = m_page.Top() - m_nShownTop;
    if (m_nShownTop < 0 || B <= 0 || moved % B != 0 || m_page.GetSelection().IsActive())
        return false;
    const FileOffset lines = moved / B;
    if (lines == 0 || lines <= -m_page.Rows() || lines >= m_page.Rows())
        return false;
    // The pixels of the lines still on the page move with them; Qt composes only the lines that
    // came into view. The caret's block moved with the pixels it inverted: its old place there and
    // its place now are drawn again.
    const int h = m_page.LineHeight();
    const int dy = -int(lines) * h;
    viewport()->scroll(0, dy);
    // Ink reaches a little past its line (an accent above a capital, a descender): the line that
    // now borders the ones that came into view is drawn again with them, and so is the line at
    // the other edge, which held ink of a line that went out of view.
    const QRect client = GetClientRect();
    const int come = int(lines > 0 ? lines : -lines) + 1;
    const int bottom = m_page.Rows() * h;
    if (dy < 0) {
        viewport()->update(QRect(0, bottom - come * h, client.width(), client.height() - (bottom - come * h)));
        viewport()->update(QRect(0, 0, client.width(), h));
    } else {
        viewport()->update(QRect(0, 0, client.width(), come * h));
        viewport()->update(QRect(0, bottom - h, client.width(), client.height() - (bottom - h)));
    }
    if (!caretBefore.isEmpty())
        viewport()->update(caretBefore.translated(0, dy));
    viewport()->update(GetCaretRect());
    return true;
}

void CTolvaneView::OnDraw(QPainter* pDC)
{
    const char* text = m_page.Text();
    if (!text)
        return;
    ++g_pageDraws;
    g_lastDrawnPixels = 0;
    const QRegion system = pDC->paintEngine() ? pDC->paintEngine()->systemClip() : QRegion();
    const qreal ratio = pDC->device() ? pDC->device()->devicePixelRatioF() : 1;
    for (const QRect& r : system.isEmpty() ? QRegion(GetClientRect()) : system)
        g_lastDrawnPixels += (long long)(r.width() * r.height() / (ratio * ratio));
    const QRect client = GetClientRect();
    const int W = client.width();
    const int H = client.height();
    if (W <= 0 || H <= 0)
        return;
    const PageGeometry& g = m_page.Geometry();
    const int cw = m_page.CharWidth();
    // Qt paints a window into its back buffer and shows the buffer once the paint is done, so
    // composing straight into it never shows a half-drawn page.
    const QPalette pal = palette();
    // The separator between the numeric and the character column, six pixels of the frame's
    // colours drawn with the page rather than by a fill each: one such fill costs the paint a
    // call for every scanline.
    const int x0 = cw * (g.lineLength - g.bytesPerLine - 3);
    const GlyphRule separator[6] = {{x0, pal.color(QPalette::Button)},     {x0 + 1, pal.color(QPalette::Base)},
                                    {x0 + 2, pal.color(QPalette::Button)}, {x0 + 3, pal.color(QPalette::Button)},
                                    {x0 + 4, pal.color(QPalette::Dark)},   {x0 + 5, QColor(Qt::black)}};
    // Nothing selected, nothing marked: the page is composed as it always was. A byte half
    // typed is marked too, its digits in the selection's colours, until it is written or put back.
    std::vector<GlyphMark> marks = m_pCompare->Marks(0, SelectionMarks());
    if (m_pTyping->IsHalfTyped()) {
        const FileOffset i = m_pTyping->HalfTypedOffset() - m_page.Top();
        if (i >= 0 && i < g.pageBytes) {
            const int column = DigitColumn(g, m_page.Digits(), int(i));
            marks.push_back({int(i) / g.bytesPerLine, column, column + m_page.Digits() - 1});
        }
    }
    const GlyphPage page{reinterpret_cast<const unsigned char*>(text),
                         g.rows,
                         g.lineLength,
                         cw,
                         m_page.LineHeight(),
                         QRect(0, 0, W, m_pCompare->FirstPageHeight(H)),
                         pal.color(QPalette::Base),
                         separator,
                         marks,
                         pal.color(QPalette::Highlight),
                         pal.color(QPalette::HighlightedText),
                         CCompareCommands::AccentColour()};
    // The glyphs of the encoding shown; the cells are made again only where these changed.
    m_glyphCells.SetCharacters(m_page.GlyphCharacters(), m_page.GlyphDimmed(), m_page.GlyphFitted());
    pDC->save();
    if (g_drawGlyphRuns || !m_glyphCells.Compose(*pDC, page))
        m_glyphCells.DrawGlyphRuns(*pDC, page);
    if (!m_page.Unplaced().empty()) {
        std::vector<GlyphExtra> extra;
        extra.reserve(m_page.Unplaced().size());
        for (const int i : m_page.Unplaced())
            extra.push_back({i / g.bytesPerLine, CharColumn(g, i), m_page.Cells()[size_t(i)].code});
        m_glyphCells.DrawExtra(*pDC, page, extra);
    }
    m_pCompare->Draw(*pDC, m_glyphCells, page, g_drawGlyphRuns);
    pDC->restore();
    if (g_firstPaintPending && m_page.FileLength() > 0) {
        g_firstPaintPending = false;
        std::fprintf(stderr, "tolvane: first page painted\n");
        std::fflush(stderr);
    }
}

void CTolvaneView::CreateViewCaret()
{
    // In input mode the numeric pane's caret covers the one digit that typing replaces.
    const int digits = m_pTyping->IsActive() ? 1 : m_page.Digits();
    CreateSolidCaret((m_page.Pane() == 0 ? digits : 1) * m_page.CharWidth(), m_page.LineHeight());
}

void CTolvaneView::PlaceCaret()
{
    const PageGeometry& g = m_page.Geometry();
    if (m_page.FileLength() == 0 || g.bytesPerLine == 0)
        return;
    const int index = m_page.Caret();
    const int column = m_page.Pane() == 0 ? DigitColumn(g, m_page.Digits(), index) + m_pTyping->CaretDigit()
                                          : CharColumn(g, index);
    const int y = index / g.bytesPerLine * m_page.LineHeight();
    SetCaretPos(QPoint(column * m_page.CharWidth(), m_pCompare->CaretInSecond() ? m_pCompare->SecondPageTop() + y : y));
    ShowCaret();
}

void CTolvaneView::ShowByteAt(FileOffset offset, unsigned char value)
{
    const FileOffset i = offset - m_page.Top();
    if (!m_page.Data() || i < 0 || i >= m_page.PageBytes() || offset >= m_page.FileLength())
        return;
    const int index = int(i);
    m_page.SetShownByte(index, value);
    // The byte's digits and its character; a column more on either side for ink that reaches
    // past a cell.
    const PageGeometry& g = m_page.Geometry();
    const int w = m_page.CharWidth();
    const int h = m_page.LineHeight();
    const int y = index / g.bytesPerLine * h;
    InvalidateRect(QRect((DigitColumn(g, m_page.Digits(), index) - 1) * w, y, (m_page.Digits() + 2) * w, h));
    InvalidateRect(QRect((CharColumn(g, index) - 1) * w, y, 3 * w, h));
    m_pCompare->FirstByteShown(index);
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
    if (!frame)
        return;
    if (m_page.FileLength() == 0) {
        for (int i = 1; i <= 6; ++i)
            frame->m_wndStatusBar.SetPaneText(i, QString(), true);
        ShowValues();
        return;
    }
    if (!m_page.Data())
        return;
    std::array<QString, 6> texts = FormatByteInfo(m_page.CaretByte(), m_page.CaretOffset(), m_page.FileLength());
    // In the second page of a comparison: its file's byte, where it has one there.
    if (std::int64_t offset = 0; m_pCompare->CaretInSecond()) {
        unsigned char value = 0;
        texts = m_pCompare->SecondCaretByte(offset, value) ? FormatByteInfo(value, offset, m_pCompare->SecondLength())
                                                           : std::array<QString, 6>{};
    }
    for (int i = 0; i < 6; ++i)
        frame->m_wndStatusBar.SetPaneText(i + 1, texts[size_t(i)], true);
    ShowValues();
}

void CTolvaneView::OnUpdate(CView*, long lHint, void*)
{
    if (lHint == CTolvaneDoc::hintContentChanged) {
        // Values computed over bytes that changed under the run would be wrong.
        m_pChecksums->FileChanged();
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
    m_pFill->Abandon();
    m_pReplace->Abandon();
    m_pChecksums->Abandon();
    CTolvaneDoc* doc = GetDocument();
    // A new file is shown only once its first page has been read: when the read fails the
    // document goes back to the file it had, and the view must still show that file's page,
    // caret, length and layout, as the copy of the whole page had them.
    const PageState saved = m_page.State();
    m_page.SetFileLength(doc ? FileOffset(doc->GetFileLength()) : 0);
    // A file whose addresses need another width lays the line out anew; the position is at the
    // start, so nothing needs clamping.
    FitAddressColumn();
    // Another file, or the same one opened afresh: what was selected belonged to the old one.
    m_page.Reset();
    // Nothing typed carries over to another file, nor shows on its page.
    m_pTyping->Reset();
    try {
        m_page.Rebuild();
    } catch (const CFileException&) {
        m_page.Restore(saved);
        m_pTyping->Reset();
        throw;
    }
    m_bDragging = false;
    // Another file ends the comparison.
    m_pCompare->Close();
    // Shown: the page is there, so the move to where it stands only draws it.
    m_page.Move({.to = m_page.Position(), .rescale = true, .remakeCaret = true});
    ShowPathState();
    ShowOpenNote();
}

void CTolvaneView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (cx == 0 || cy == 0)
        return;
    RecalcLayout(cx, cy);
    // The page size has changed, so the bar's scale must follow: left as it was, a file that
    // fitted before and no longer does would keep a disabled bar it cannot be scrolled with.
    m_page.Move({.to = m_page.Position(), .reread = true, .rescale = true});
}

void CTolvaneView::SetupScrollBar()
{
    if (m_page.FileLength() < m_page.PageBytes()) {
        EnableScrollBar(false);
        return;
    }
    EnableScrollBar(true);
    SetScrollInfo(0, kScrollMax, ScrollPageSize(m_page.PageBytes(), m_page.FileLength()), 0);
}

void CTolvaneView::UpdateScrollPos()
{
    if (m_page.FileLength() == 0)
        return;
    SetScrollPos(ScrollPosition(m_page.Top(), m_page.FileLength()));
}

void CTolvaneView::SetCharset(int codePage)
{
    m_page.SetCharset(codePage);
    m_pTyping->SetCodePage();
    m_page.Move({.to = m_page.Position(), .reread = true});
}

void CTolvaneView::SetRadix(int mode)
{
    if (mode == m_page.Radix())
        return;
    m_pTyping->SetRadix(mode);
    m_page.SetRadix(mode);
    Relayout();
}

void CTolvaneView::Relayout()
{
    const QRect client = GetClientRect();
    RecalcLayout(client.width(), client.height());
    m_page.Move({.to = m_page.Position(), .reread = true, .rescale = true, .remakeCaret = true});
}

void CTolvaneView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (g_keysHandled >= 0)
        ++g_keysHandled;
    PagePosition to = m_page.Position();
    if (nChar == VK_TAB) {
        to.pane = 1 - to.pane;
        m_page.Move({.to = to});
        return;
    }
    if (nChar == VK_CONTROL)
        m_bCtrlDown = true;
    if (m_pTyping->OnKeyDown(nChar))
        return;
    const FileOffset length = m_page.FileLength();
    const KeyStep step = ApplyKey(nChar, m_bCtrlDown, to.top, to.caret, length, m_page.PageBytes(),
                                  m_page.BytesPerLine());
    to.top = step.top;
    to.caret = step.caret;
    // The caret moves exactly as without Shift; with it the move selects.
    PageMove::Select select = PageMove::Select::Keep;
    if (IsCaretKey(nChar) && length != 0)
        select = AfxIsKeyDown(VK_SHIFT) ? PageMove::Select::Extend : PageMove::Select::End;
    m_page.Move({.to = to, .select = select});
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

bool CTolvaneView::MoveCaretToPoint(int x, int y, PageMove::Select select, FileOffset selectFrom)
{
    if (!m_pCompare->TakePoint(y))
        return false;
    const HitResult hit = HitTestPoint(x, y, m_page.Geometry(), m_page.Digits(), m_page.CharWidth(),
                                       m_page.LineHeight(), m_page.Top(), m_page.FileLength());
    if (!hit.hit)
        return false;
    m_page.Move({.to = {m_page.Top(), hit.index, hit.pane}, .select = select, .selectFrom = selectFrom, .showCaret = true});
    return true;
}

void CTolvaneView::OnLButtonDown(UINT nFlags, QPoint point)
{
    if (m_pCompare->PressSplit(point.y()))
        return;
    const FileOffset from = m_page.CaretOffset();
    // Shift+click selects from where the caret was (or the selection's anchor) to the byte
    // clicked; a plain click ends the selection and may start a drag from its byte.
    const bool extend = (nFlags & MK_SHIFT) != 0;
    if (MoveCaretToPoint(point.x(), point.y(), extend ? PageMove::Select::Extend : PageMove::Select::End, from)) {
        m_bDragging = true;
        m_nDragFrom = extend ? from : m_page.CaretOffset();
    }
    CView::OnLButtonDown(nFlags, point);
}

void CTolvaneView::OnLButtonDblClk(UINT nFlags, QPoint point)
{
    if (m_pCompare->EvenSplit(point.y()))
        return;
    if (MoveCaretToPoint(point.x(), point.y()))
        OnChangeValue();
    CView::OnLButtonDblClk(nFlags, point);
}

void CTolvaneView::OnGotoAddress()
{
    m_dlgGoto.m_bLargeFile = m_page.FileLength() > kLargestSmallFile;
    if (m_dlgGoto.DoModal() != IDOK)
        return;
    // A jump is a caret move as any other: the selection ends.
    MoveToOffset(m_dlgGoto.m_nAddress, PageMove::Select::End);
    if (m_dlgGoto.m_nAddress >= m_page.FileLength())
        AfxMessageBox(AfxLoadString(IDS_ADDRESS_BEYOND_END), MsgIcon::None, AfxGetMainWnd());
}

void CTolvaneView::MoveToOffset(FileOffset A, PageMove::Select select, FileOffset selectFrom)
{
    const FileOffset N = m_page.FileLength();
    const int P = m_page.PageBytes();
    PagePosition to{A, 0, m_page.Pane()};
    if (N - A < P) {
        // Near the end the last page is shown with the caret on the offset. Far past the end
        // the distance does not fit a caret index; the clamp puts it on the last byte from any
        // value of at least a page.
        to.top = std::max<FileOffset>(N - P, 0);
        to.caret = int(std::min<FileOffset>(A - to.top, P));
    }
    // Beyond the end the clamp puts the caret on the file's last byte.
    m_page.Move({.to = to, .select = select, .selectFrom = selectFrom, .reread = true});
}

void CTolvaneView::OnChangeValue()
{
    CTolvaneDoc* doc = GetDocument();
    // A double click comes here without the command's update rule: it asks the gate here, so
    // that it refuses what the greyed command refuses.
    if (!doc || !CanEdit(kChangeValueNeeds) || !m_page.Data())
        return;
    // Refused before the dialog opens: a value typed for a file nobody can open again is lost.
    doc->CheckStillNamed();
    // The dialog offers the byte as it is on disk now; a change from outside may still wait
    // in the watcher's gathering.
    FollowFile();
    if (m_page.FileLength() == 0)
        return;
    const unsigned current = m_page.CaretByte();
    const FileOffset offset = m_page.CaretOffset();
    unsigned char value = 0;
    if (m_page.Pane() == 0) {
        CByteValueDlg dlg;
        dlg.m_nRadix = m_page.Radix();
        dlg.m_nValue = int(current);
        if (dlg.DoModal() != IDOK)
            return;
        value = static_cast<unsigned char>(dlg.m_nValue & 0xFF);
    } else {
        m_dlgSymbol.m_chSymbol = int(current);
        // The chart shows the single-byte table in force; a multi-byte encoding has none.
        const TextEncoding encoding = m_page.Encoding();
        m_dlgSymbol.m_pCharacters = encoding == TextEncoding::Koi8r ? &m_page.GlyphCharacters() : nullptr;
        m_dlgSymbol.m_strNoTable =
            IsSingleByte(encoding) ? QString() : AfxLoadString(IDS_CHART_NO_TABLE).arg(EncodingName(encoding));
        if (m_dlgSymbol.DoModal() != IDOK)
            return;
        value = static_cast<unsigned char>(m_dlgSymbol.m_chSymbol & 0xFF);
    }
    ApplyWrite(offset, std::span<const unsigned char>(&value, 1), {.follow = false});
}

void CTolvaneView::OnFontSize()
{
    CFontSizeDlg dlg;
    dlg.m_strSize = Rt::Itoa(m_page.LineHeight(), 10);
    if (dlg.DoModal() != IDOK)
        return;
    SetViewFont(Rt::Atoi(dlg.m_strSize));
    Relayout();
}

void CTolvaneView::OnVScroll(UINT nSBCode, UINT nPos)
{
    PagePosition to = m_page.Position();
    switch (nSBCode) {
    case SB_LINEUP: to.top -= m_page.BytesPerLine(); break;
    case SB_LINEDOWN: to.top += m_page.BytesPerLine(); break;
    case SB_PAGEUP: to.top -= m_page.PageBytes(); break;
    case SB_PAGEDOWN: to.top += m_page.PageBytes(); break;
    case SB_THUMBTRACK: to.top = TrackedTopOffset(int(nPos), m_page.FileLength(), m_page.BytesPerLine()); break;
    default: break;
    }
    // The page moves under the caret, and with it the caret's byte.
    m_page.Move({.to = to});
    // The thumb goes where the page is, also when the page did not move.
    UpdateScrollPos();
    CView::OnVScroll(nSBCode, nPos);
}
