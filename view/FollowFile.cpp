// The view's side of a file that another program changes while it is shown.

#include "view/TolvaneView.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/Resources.h"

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
    // A notice may be the echo of our own write, or a change off the page; the page's bytes
    // are read anyway to know, and when neither they nor the length changed nothing on
    // screen does.
    if (length == m_nFileLength && m_pPageData && m_nPageBytes > 0) {
        std::vector<unsigned char> fresh(size_t(m_nPageBytes), 0);
        doc->ReadBlock(m_nTopOffset, fresh.data(), unsigned(m_nPageBytes));
        if (std::memcmp(fresh.data(), m_pPageData.get(), fresh.size()) == 0) {
            // The values at the caret may reach past the page, or stand at a selection
            // elsewhere: the window reads its bytes itself.
            ShowValues();
            return;
        }
    }
    const FileOffset at = m_nTopOffset + m_nCaret;
    m_nFileLength = length;
    m_pTyping->SetFileLength(length);
    // The bytes still in the file stay selected; a selection wholly past the new end is gone.
    if (m_selection.IsActive()) {
        const Selection before = m_selection;
        m_selection.ClipToLength(length);
        if (m_selection.IsActive() != before.IsActive() || m_selection.anchor != before.anchor ||
            m_selection.caret != before.caret)
            ShowMessagePane();
    }
    // A file that grows past 4 GiB, or shrinks back, changes the address column and with it the
    // page; the caret's byte stays on the page that may have shrunk.
    if (FitAddressColumn() && at - m_nTopOffset >= m_nPageBytes)
        m_nTopOffset = at - m_nPageBytes + 1;
    ClampPosition();
    if (m_nFileLength != 0)
        m_nCaret = int(std::min(at, m_nFileLength - 1) - m_nTopOffset);
    ClampPosition();
    // The page, the caret, the readout and the scroll bar all describe the file as it now
    // stands, also when the page cannot be read: that failure ends the notice, but what it
    // shows must not be left half of the old length and half of the new.
    auto show = [this] {
        if (m_nFileLength == 0)
            HideCaret();
        else
            PlaceCaret();
        ShowReadout();
        Invalidate();
    };
    try {
        BuildPageText();
    } catch (const CFileException&) {
        show();
        throw;
    }
    show();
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
