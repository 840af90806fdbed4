#include "view/PageModel.h"

#include "view/ViewProbes.h"

#include "platform/File.h"

#include <algorithm>

namespace {

// How often a page was read and laid out (view/ViewProbes.h).
int g_pageBuilds = 0;

}  // namespace

int ViewProbes::PageBuilds()
{
    return g_pageBuilds;
}

PageChange PageModel::Move(const PageMove& move)
{
    PageChange change;
    change.from = CaretOffset();
    PagePosition to = move.to;
    ::ClampPosition(to.top, to.caret, m_state.fileLength, PageBytes());
    if (m_pClient && m_state.fileLength != 0)
        m_pClient->BeforeMove(to.Offset(), to.pane != Pane());
    // Writing the byte left may have had the view follow another length meanwhile.
    ::ClampPosition(to.top, to.caret, m_state.fileLength, PageBytes());
    change.top = to.top != Top();
    change.caret = to.caret != Caret();
    change.pane = to.pane != Pane();
    m_state.position = to;

    Selection& selection = m_state.selection;
    switch (move.select) {
    case PageMove::Select::Keep: break;
    case PageMove::Select::End:
        change.selection = selection.IsActive();
        selection.Clear();
        break;
    case PageMove::Select::Extend: {
        const FileOffset from = move.selectFrom >= 0 ? move.selectFrom : change.from;
        // A selecting move that leaves the caret where it was starts nothing: Shift+Left on
        // the first byte selects no byte.
        if (!selection.IsActive() && from == to.Offset())
            break;
        const Selection before = selection;
        selection.Extend(from, to.Offset());
        change.selection = !(before.IsActive() && before == selection);
        break;
    }
    }

    change.reread = move.reread && !change.top;
    if (change.top || move.reread) {
        try {
            Rebuild();
        } catch (const CFileException&) {
            // The page shows what could be read; the caret and the status bar agree with it.
            if (m_pClient)
                m_pClient->ShowMove(move, change);
            throw;
        }
    }
    if (m_pClient)
        m_pClient->ShowMove(move, change);
    return change;
}

void PageModel::Rebuild()
{
    ++g_pageBuilds;
    const PageGeometry& g = m_state.geometry;
    // Cleared first: bytes that a short read does not deliver (the file shrank behind our back)
    // show as zeros, not as the previous page.
    m_state.data.assign(size_t(g.bytesPerLine) * size_t(g.rows), 0);
    m_state.text.resize(size_t(g.lineLength) * size_t(g.rows));
    if (m_state.data.empty())
        return;
    if (m_pClient) {
        try {
            m_pClient->ReadPage(Top(), m_state.data.data(), g.pageBytes);
        } catch (const CFileException&) {
            // The page text still describes the page's bytes as they now stand.
            Format();
            throw;
        }
    }
    Format();
}

void PageModel::Format()
{
    FormatPage(m_state.text.data(), m_state.data.data(), Top(), m_state.fileLength, m_state.geometry,
               m_state.radix, m_state.charTable.data());
}

void PageModel::SetCellSize(int charWidth, int lineHeight)
{
    m_state.charWidth = charWidth;
    m_state.lineHeight = lineHeight;
}

void PageModel::SetRadix(int radix)
{
    m_state.radix = radix;
    m_state.digits = DigitsForRadix(radix);
}

void PageModel::SetCharset(int charset)
{
    m_state.charset = charset;
    BuildCharTable(m_state.charTable.data(), charset);
}

bool PageModel::ClipSelection()
{
    if (!m_state.selection.IsActive())
        return false;
    const Selection before = m_state.selection;
    m_state.selection.ClipToLength(m_state.fileLength);
    return !(m_state.selection == before);
}

QString PageModel::CodePageName() const
{
    return m_state.charset == 0 ? QStringLiteral("DOS") : QStringLiteral("WINDOWS");
}

unsigned char PageModel::CaretByte() const
{
    const size_t i = size_t(Caret());
    return i < m_state.data.size() ? m_state.data[i] : 0;
}

FileOffset PageModel::SelectionOrCaret() const
{
    return m_state.selection.IsActive() ? m_state.selection.Start() : CaretOffset();
}

void PageModel::SetShownByte(int index, unsigned char value)
{
    if (index < 0 || size_t(index) >= m_state.data.size())
        return;
    m_state.data[size_t(index)] = value;
    FormatPageByte(m_state.text.data(), index, value, m_state.geometry, m_state.radix, m_state.charTable.data());
}
