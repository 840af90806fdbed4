// The view's side of the selection: keys with Shift, Shift+click and a drag select; the selected
// bytes are marked on the page and counted in pane 0; a copy puts them on the clipboard.

#include "view/TolvaneView.h"

#include "selection/ClipboardData.h"
#include "selection/CopyFormatter.h"
#include "view/CompareCommands.h"
#include "view/PageCells.h"
#include "view/SaveRangeCommand.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Plural.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <vector>


std::vector<GlyphMark> CTolvaneView::SelectionMarks() const
{
    std::vector<GlyphMark> marks;
    const Selection& selection = m_page.GetSelection();
    const PageGeometry& g = m_page.Geometry();
    const FileOffset top = m_page.Top();
    const FileOffset length = m_page.FileLength();
    if (!selection.IsActive() || g.bytesPerLine == 0 || top >= length)
        return marks;
    const FileOffset shown = std::min<FileOffset>(g.pageBytes, length - top);
    const FileOffset last = top + shown - 1;
    if (selection.End() < top || selection.Start() > last)
        return marks;
    const int s = int(std::max(selection.Start(), top) - top);
    const int e = int(std::min(selection.End(), last) - top);
    const int B = g.bytesPerLine;
    const int D = m_page.Digits();
    marks.reserve(size_t(e / B - s / B + 1) * 2);
    for (int row = s / B; row <= e / B; ++row) {
        const int first = row == s / B ? s % B : 0;
        const int lastByte = row == e / B ? e % B : B - 1;
        // In the numeric pane the spaces between selected bytes are marked too, so that the
        // selection reads as one band; the character pane has none.
        marks.push_back({row, DigitColumn(g, D, first), DigitColumn(g, D, lastByte) + D - 1});
        marks.push_back({row, CharColumn(g, first), CharColumn(g, lastByte)});
    }
    return marks;
}

void CTolvaneView::ShowMessagePane()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CTolvaneDoc* doc = GetDocument();
    if (!frame)
        return;
    // The caption keeps saying what became of the file's name; the pane says that too while
    // nothing is selected.
    QString text = SelectionPaneText(m_page.GetSelection(), m_page.FileLength());
    if (text.isEmpty() && doc) {
        const UINT status = CTolvaneDoc::LostNameText(doc->GetPathState()).status;
        if (status != 0)
            text = AfxLoadString(status);
    }
    if (text.isEmpty() && m_pTyping && m_pTyping->IsActive())
        text = AfxLoadString(IDS_INPUT_MODE_IDLE);
    frame->SetIdleMessage(text);
}

void CTolvaneView::OnMouseMove(UINT nFlags, QPoint point)
{
    if (m_pCompare->DragSplit(point.y()))
        return;
    if (m_bDragging && (nFlags & MK_LBUTTON)) {
        // Held above the page's first line or below its last, the drag scrolls the page and
        // goes on selecting until the pointer comes back or the button is released.
        const int bottom = m_page.Rows() * m_page.LineHeight();
        m_nDragStep = point.y() < 0 ? -1 : point.y() >= bottom ? 1 : 0;
        m_dragPoint = point;
        if (m_nDragStep != 0 && !m_dragScroll.isActive()) {
            DragScrollStep();
            m_dragScroll.start();
        } else if (m_nDragStep == 0) {
            m_dragScroll.stop();
        }
        // Only a byte the pointer is over: beyond the page, or past the file's end, the
        // selection stays as it was.
        const HitResult hit = HitTestPoint(point.x(), point.y(), m_page.Geometry(), m_page.Digits(),
                                           m_page.CharWidth(), m_page.LineHeight(), m_page.Top(), m_page.FileLength());
        if (hit.hit && hit.index != m_page.Caret())
            MoveCaretToPoint(point.x(), point.y(), PageMove::Select::Extend, m_nDragFrom);
    }
    CView::OnMouseMove(nFlags, point);
}

void CTolvaneView::DragScrollStep()
{
    if (!m_bDragging || m_nDragStep == 0 || m_page.FileLength() == 0) {
        m_dragScroll.stop();
        return;
    }
    // A line further, the caret on the line that came into the page, in the column under the
    // pointer where it is over the bytes.
    const PageGeometry& g = m_page.Geometry();
    const int row = m_nDragStep < 0 ? 0 : g.rows - 1;
    const HitResult hit = HitTestPoint(std::max(m_dragPoint.x(), 0), row * m_page.LineHeight(), g, m_page.Digits(),
                                       m_page.CharWidth(), m_page.LineHeight(), m_page.Top(), m_page.FileLength());
    const int column = hit.hit ? hit.index % g.bytesPerLine : m_page.Caret() % std::max(g.bytesPerLine, 1);
    PagePosition to = m_page.Position();
    to.top += m_nDragStep * g.bytesPerLine;
    to.caret = row * g.bytesPerLine + column;
    m_page.Move({.to = to, .select = PageMove::Select::Extend, .selectFrom = m_nDragFrom});
}

void CTolvaneView::OnLButtonUp(UINT nFlags, QPoint point)
{
    m_pCompare->ReleaseSplit();
    m_bDragging = false;
    m_dragScroll.stop();
    CView::OnLButtonUp(nFlags, point);
}

FileOffset CTolvaneView::CopyLength() const
{
    const Selection& selection = m_page.GetSelection();
    return selection.IsActive() ? selection.Length() : (m_page.FileLength() != 0 ? 1 : 0);
}

void CTolvaneView::CopyAs(int as)
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc || !doc->HasFile() || m_page.FileLength() == 0)
        return;
    // The bytes as they are on disk now: a change from outside may still wait in the watcher's
    // gathering, and may have cut the selection short.
    FollowFile();
    const FileOffset length = CopyLength();
    if (length == 0)
        return;
    if (!MayCopy(length)) {
        const QString forms = AfxLoadString(IDS_BYTE_FORMS);
        AfxMessageBox(AfxLoadString(IDS_COPY_TOO_LARGE).arg(CountOf(length, forms), CountOf(kMaxCopyBytes, forms)),
                      MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    const CopyFormat format = as == 1               ? CopyFormat::CArray
                              : as == 2             ? CopyFormat::Base64
                              : m_page.Pane() == 0 ? CopyFormat::Numeric
                                                   : CopyFormat::Characters;
    // The text beside the raw bytes, which a paste takes first: nothing is lost to the text.
    std::unique_ptr<QMimeData> data = MakeCopyData(
        [doc](std::int64_t at, unsigned char* out, unsigned count) { doc->ReadBlock(at, out, count); },
        m_page.SelectionOrCaret(), length, format, m_page.Radix(), m_page.Charset(), m_page.FileLength());
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void CTolvaneView::OnFileSaveSelection()
{
    if (m_page.GetSelection().IsActive())
        m_pSave->OnSaveSelection();
}

void CTolvaneView::OnUpdateFileSaveSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_page.GetSelection().IsActive() && m_page.FileLength() != 0 && !IsJobRunning());
}
