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
    case PageMove::Select::Range: {
        const Selection before = selection;
        selection.Clear();
        selection.Extend(move.selectFrom >= 0 ? move.selectFrom : to.Offset(), to.Offset());
        change.selection = !(before == selection);
        break;
    }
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
    m_state.around.clear();
    m_state.aroundBefore = 0;
    if (m_state.data.empty())
        return;
    // A multi-byte encoding reads the few bytes around the page in the same read.
    int before = 0, after = 0;
    if (!IsSingleByte(Encoding())) {
        before = int(std::clamp<FileOffset>(Top(), 0, kLookBehind));
        const FileOffset beyond = m_state.fileLength - Top() - g.pageBytes;
        after = int(std::clamp<FileOffset>(beyond, 0, kLookAhead));
    }
    m_state.around.assign(size_t(before + g.pageBytes + after), 0);
    m_state.aroundBefore = before;
    if (m_pClient) {
        try {
            m_pClient->ReadPage(Top() - before, m_state.around.data(), int(m_state.around.size()));
        } catch (const CFileException&) {
            // The page text still describes the page's bytes as they now stand.
            std::copy_n(m_state.around.begin() + before, g.pageBytes, m_state.data.begin());
            Format();
            throw;
        }
    }
    std::copy_n(m_state.around.begin() + before, g.pageBytes, m_state.data.begin());
    if (IsSingleByte(Encoding()))
        m_state.around.clear();
    Format();
}

void PageModel::Format()
{
    FormatPage(m_state.text.data(), m_state.data.data(), Top(), m_state.fileLength, m_state.geometry,
               m_state.radix, m_state.charTable.data());
    FormatCharacters();
}

void PageModel::FormatCharacters()
{
    m_cells.clear();
    m_unplaced.clear();
    const TextEncoding encoding = Encoding();
    if (IsSingleByte(encoding) || m_state.data.empty())
        return;
    const PageGeometry& g = m_state.geometry;
    const FileOffset left = m_state.fileLength - Top();
    const int shown = int(std::clamp<FileOffset>(left, 0, g.pageBytes));
    if (shown == 0)
        return;
    // The bytes the decoder may look at: before the page, the shown ones, and after them only
    // where the file goes on (a page the file's end cuts short has nothing after it).
    if (m_state.around.size() < size_t(m_state.aroundBefore + g.pageBytes))
        return;
    std::copy_n(m_state.data.begin(), g.pageBytes, m_state.around.begin() + m_state.aroundBefore);
    const size_t end = shown < g.pageBytes ? size_t(m_state.aroundBefore + shown) : m_state.around.size();
    m_cells.resize(size_t(shown));
    DecodeCells(encoding, std::span<const unsigned char>(m_state.around.data(), end), size_t(m_state.aroundBefore),
                size_t(shown), Top() - m_state.aroundBefore, m_cells.data());
    m_codes.resize(size_t(shown));
    m_slots.Place(m_cells, m_codes.data(), &m_unplaced);
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    for (int j = 0; j < shown; ++j)
        m_state.text[size_t((j / B) * L + L - B - 1 + j % B)] = char(m_codes[size_t(j)]);
}

void PageModel::PlaceGlyphs(std::span<const TextCell> cells, unsigned char* codes) const
{
    // Both pages in one placing: no code this page shows is given to a character of the other.
    // This page's characters keep the codes its text already holds.
    std::vector<TextCell> both(m_cells);
    both.insert(both.end(), cells.begin(), cells.end());
    std::vector<unsigned char> all(both.size());
    m_slots.Place(both, all.data());
    std::copy(all.begin() + std::ptrdiff_t(m_cells.size()), all.end(), codes);
}

const std::array<char32_t, 256>& PageModel::GlyphCharacters() const
{
    return IsSingleByte(Encoding()) ? m_singleByteGlyphs : m_slots.Characters();
}

const std::bitset<256>& PageModel::GlyphDimmed() const
{
    static const std::bitset<256> none;
    return IsSingleByte(Encoding()) ? none : m_slots.Dimmed();
}

const std::bitset<256>& PageModel::GlyphFitted() const
{
    static const std::bitset<256> none;
    return IsSingleByte(Encoding()) ? none : m_slots.Fitted();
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
    m_state.charset = int(EncodingOf(charset));
    // DOS draws through code page 1251; every other encoding keeps the byte, and its glyphs are
    // the encoding's characters.
    BuildCharTable(m_state.charTable.data(), charset == 0 ? 0 : 1);
    for (int b = 0; b < 256; ++b)
        m_singleByteGlyphs[size_t(b)] = Encoding() == TextEncoding::Koi8r ? char32_t(Koi8rTable().shown[size_t(b)])
                                                                          : char32_t(Cp1251Char(static_cast<unsigned char>(b)));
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
    return EncodingName(Encoding());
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
    // A byte of a multi-byte character changes the cells around it: the pane is decoded anew.
    FormatCharacters();
}
