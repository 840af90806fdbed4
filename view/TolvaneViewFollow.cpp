// The view's side of a file that another program changes while it is shown.

#include "view/TolvaneView.h"

#include "document/TolvaneDoc.h"

#include <algorithm>
#include <cstring>
#include <vector>

void CTolvaneView::FollowFile()
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc)
        return;
    // Where the view stands stays; only what the new length no longer allows moves: a page
    // past the end becomes the last page, and the caret keeps its byte, or goes to the last
    // byte when its own is gone.
    const FileOffset length = FileOffset(doc->GetFileLength());
    const int pageBytes = m_page.PageBytes();
    // A notice may be the echo of our own write, or a change off the page; the page's bytes
    // are read anyway to know, and when neither they nor the length changed nothing on
    // screen does.
    if (length == m_page.FileLength() && m_page.Data() && pageBytes > 0) {
        std::vector<unsigned char> fresh(size_t(pageBytes), 0);
        doc->ReadBlock(m_page.Top(), fresh.data(), unsigned(pageBytes));
        if (std::memcmp(fresh.data(), m_page.Data(), fresh.size()) == 0) {
            // The values at the caret may reach past the page, or stand at a selection
            // elsewhere: the window reads its bytes itself.
            ShowValues();
            return;
        }
    }
    const FileOffset at = m_page.CaretOffset();
    m_page.SetFileLength(length);
    m_pTyping->SetFileLength(length);
    // The bytes still in the file stay selected; a selection wholly past the new end is gone.
    if (m_page.ClipSelection())
        ShowMessagePane();
    // A file that grows past 4 GiB, or shrinks back, changes the address column and with it the
    // page; the caret's byte stays on the page that may have shrunk.
    PagePosition to = m_page.Position();
    if (FitAddressColumn() && at - to.top >= m_page.PageBytes())
        to.top = at - m_page.PageBytes() + 1;
    ClampPosition(to.top, to.caret, length, m_page.PageBytes());
    if (length != 0)
        to.caret = int(std::min(at, length - 1) - to.top);
    // The page, the caret, the readout and the scroll bar all describe the file as it now
    // stands, also when the page cannot be read: the move shows them before that failure
    // ends the notice.
    m_page.Move({.to = to, .reread = true, .rescale = true});
}

void CTolvaneView::ShowPathState()
{
    // The caption follows the document's title; the message pane keeps saying it for as long
    // as it holds, also after menus and buttons have put their prompts there, unless a
    // selection is counted there. Writing is refused now, or allowed again: the values window
    // greys its values or takes them.
    ShowMessagePane();
    ShowValues();
}
