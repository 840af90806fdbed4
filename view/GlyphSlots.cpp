#include "view/GlyphSlots.h"

#include <algorithm>

CGlyphSlots::CGlyphSlots()
{
    // Codes nobody has asked for stand for a blank until they are given out.
    m_characters.fill(U' ');
    for (int c = 0x20; c < 0x7F; ++c)
        m_characters[size_t(c)] = char32_t(c);
    m_characters[kContinuation] = U'·';
    m_dimmed.set(kContinuation);
    for (int c = 1; c < 256; ++c)
        m_free.set(size_t(c), c < 0x20 || c > 0x7F);
}

unsigned char CGlyphSlots::CodeFor(char32_t ch, bool& full)
{
    if (ch >= 0x20 && ch < 0x7F)
        return static_cast<unsigned char>(ch);
    if (const auto it = m_codeOf.find(ch); it != m_codeOf.end()) {
        m_lastUsed[it->second] = m_now;
        return it->second;
    }
    // The code least recently used, never one this page already uses.
    int oldest = -1;
    for (int c = 0; c < 256; ++c) {
        if (m_free.test(size_t(c)) && m_lastUsed[size_t(c)] < m_now &&
            (oldest < 0 || m_lastUsed[size_t(c)] < m_lastUsed[size_t(oldest)]))
            oldest = c;
    }
    if (oldest < 0) {
        full = true;
        return kNoCharacter;
    }
    if (m_lastUsed[size_t(oldest)] != 0)
        m_codeOf.erase(m_characters[size_t(oldest)]);
    m_codeOf[ch] = static_cast<unsigned char>(oldest);
    m_characters[size_t(oldest)] = ch;
    m_lastUsed[size_t(oldest)] = m_now;
    m_fitted.set(size_t(oldest), ch >= 0x80);
    ++m_generation;
    return static_cast<unsigned char>(oldest);
}

bool CGlyphSlots::Place(std::span<const TextCell> cells, unsigned char* codes, std::vector<int>* unplaced)
{
    if (unplaced)
        unplaced->clear();
    // Stamps start at 1, so that a code never used is older than any page.
    ++m_now;
    bool full = false;
    // One character is most often the one before it again (letters of a word are not, but the
    // lookup of the last one saves the scan for runs of blanks, digits and repeated bytes).
    char32_t last = U'\xFFFFFFFF';
    unsigned char lastCode = kNoCharacter;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TextCell& cell = cells[i];
        if (cell.kind == CellKind::Continuation) {
            codes[i] = kContinuation;
        } else if (cell.kind == CellKind::Malformed) {
            codes[i] = kNoCharacter;
        } else if (cell.code == 0) {
            codes[i] = ' ';  // the NUL shows as a blank, as in every table
        } else if (!IsPrintableCharacter(cell.code)) {
            codes[i] = kNoCharacter;
        } else if (cell.code == last) {
            codes[i] = lastCode;
        } else {
            bool noRoom = false;
            codes[i] = CodeFor(cell.code, noRoom);
            full = full || noRoom;
            if (noRoom && unplaced)
                unplaced->push_back(int(i));
            last = noRoom ? U'\xFFFFFFFF' : cell.code;
            lastCode = codes[i];
        }
    }
    return !full;
}
