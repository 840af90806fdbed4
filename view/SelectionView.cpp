// The view's side of the selection: keys with Shift, Shift+click and a drag select; the selected
// bytes are marked on the page and counted in pane 0; a copy puts them on the clipboard.

#include "view/TolvaneView.h"

#include "selection/CopyFormatter.h"
#include "view/SaveRangeCommand.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

namespace {

// A copy reads the file a block at a time, so that it holds the text and one block.
constexpr FileOffset kCopyBlock = FileOffset(1) << 20;

}  // namespace

void CTolvaneView::TrackSelection(FileOffset from, bool select)
{
    const FileOffset to = m_nTopOffset + m_nCaret;
    if (!select) {
        EndSelection();
        return;
    }
    // A selecting move that leaves the caret where it was starts nothing: Shift+Left on the
    // first byte selects no byte.
    if (!m_selection.IsActive() && from == to)
        return;
    const Selection before = m_selection;
    m_selection.Extend(from, to);
    if (before.IsActive() && before.anchor == m_selection.anchor && before.caret == m_selection.caret)
        return;
    Invalidate();
    ShowMessagePane();
    ShowValues();
}

void CTolvaneView::EndSelection()
{
    m_bDragging = false;
    if (!m_selection.IsActive())
        return;
    m_selection.Clear();
    Invalidate();
    ShowMessagePane();
    ShowValues();
}

std::vector<GlyphMark> CTolvaneView::SelectionMarks() const
{
    std::vector<GlyphMark> marks;
    if (!m_selection.IsActive() || m_nBytesPerLine == 0 || m_nTopOffset >= m_nFileLength)
        return marks;
    const FileOffset shown = std::min<FileOffset>(m_nPageBytes, m_nFileLength - m_nTopOffset);
    const FileOffset last = m_nTopOffset + shown - 1;
    if (m_selection.End() < m_nTopOffset || m_selection.Start() > last)
        return marks;
    const int s = int(std::max(m_selection.Start(), m_nTopOffset) - m_nTopOffset);
    const int e = int(std::min(m_selection.End(), last) - m_nTopOffset);
    const int B = m_nBytesPerLine;
    const int numeric = NumericColumn(Geometry());
    const int characters = m_nLineLength - B - 1;
    marks.reserve(size_t(e / B - s / B + 1) * 2);
    for (int row = s / B; row <= e / B; ++row) {
        const int first = row == s / B ? s % B : 0;
        const int lastByte = row == e / B ? e % B : B - 1;
        // In the numeric pane the spaces between selected bytes are marked too, so that the
        // selection reads as one band; the character pane has none.
        marks.push_back({row, numeric + first * (m_nDigits + 1), numeric + lastByte * (m_nDigits + 1) + m_nDigits - 1});
        marks.push_back({row, characters + first, characters + lastByte});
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
    QString text = SelectionPaneText(m_selection, m_nFileLength);
    if (text.isEmpty() && doc) {
        const UINT status = CTolvaneDoc::LostNameText(doc->GetPathState()).status;
        if (status != 0)
            text = AfxLoadString(status);
    }
    frame->SetIdleMessage(text);
}

void CTolvaneView::OnMouseMove(UINT nFlags, QPoint point)
{
    if (m_bDragging && (nFlags & MK_LBUTTON)) {
        // Only a byte the pointer is over: beyond the page, or past the file's end, the
        // selection stays as it was.
        const HitResult hit = HitTestPoint(point.x(), point.y(), Geometry(), m_nDigits, m_nCharWidth,
                                           m_nLineHeight, m_nTopOffset, m_nFileLength);
        if (hit.hit && m_nTopOffset + hit.index != m_nTopOffset + m_nCaret) {
            HitTest(point.x(), point.y());
            TrackSelection(m_nDragFrom, true);
        }
    }
    CView::OnMouseMove(nFlags, point);
}

void CTolvaneView::OnLButtonUp(UINT nFlags, QPoint point)
{
    m_bDragging = false;
    CView::OnLButtonUp(nFlags, point);
}

FileOffset CTolvaneView::CopyStart() const
{
    return m_selection.IsActive() ? m_selection.Start() : m_nTopOffset + m_nCaret;
}

FileOffset CTolvaneView::CopyLength() const
{
    return m_selection.IsActive() ? m_selection.Length() : (m_nFileLength != 0 ? 1 : 0);
}

void CTolvaneView::CopyAs(bool asArray)
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc || !doc->HasFile() || m_nFileLength == 0)
        return;
    // The bytes as they are on disk now: a change from outside may still wait in the watcher's
    // gathering, and may have cut the selection short.
    FollowFile();
    const FileOffset length = CopyLength();
    if (length == 0)
        return;
    if (!MayCopy(length)) {
        AfxMessageBox(AfxLoadString(IDS_COPY_TOO_LARGE).arg(qlonglong(length)).arg(qlonglong(kMaxCopyBytes)),
                      MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    const CopyFormat format = asArray ? CopyFormat::CArray : m_nPane == 0 ? CopyFormat::Numeric : CopyFormat::Characters;
    CopyFormatter formatter(format, m_nRadix, m_nCharset);
    formatter.Reserve(length);
    std::vector<unsigned char> block(size_t(std::min(length, kCopyBlock)));
    const FileOffset start = CopyStart();
    for (FileOffset done = 0; done < length;) {
        const unsigned count = unsigned(std::min<FileOffset>(length - done, kCopyBlock));
        // A file cut short meanwhile gives zeros, never the last block's bytes again.
        std::fill_n(block.begin(), count, 0);
        doc->ReadBlock(start + done, block.data(), count);
        formatter.Append(std::span<const unsigned char>(block.data(), count));
        done += count;
    }
    QGuiApplication::clipboard()->setText(formatter.Take());
}

void CTolvaneView::OnFileSaveSelection()
{
    if (m_selection.IsActive())
        m_pSave->OnSaveSelection();
}

void CTolvaneView::OnUpdateFileSaveSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_selection.IsActive() && m_nFileLength != 0 && !m_pFind->IsRunning() && !m_pSave->IsRunning());
}
