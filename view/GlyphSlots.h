#pragma once

// The character column of a UTF-8 or UTF-16LE page drawn with the page's 256 glyph cells: each
// character the page shows gets one of the codes the cells are made for, and keeps it while later
// pages show it too, so that the cells are made again only when a page brings characters not seen
// lately. The printable ASCII characters keep their own codes (the address and the digits are
// drawn with them); the free codes are given out least recently used first.

#include "text/TextEncoding.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

class CGlyphSlots
{
public:
    // The code of a continuation cell: a thin dot, dimmed.
    static constexpr unsigned char kContinuation = 0x7F;
    // The code of a malformed byte or of a character that has no picture.
    static constexpr unsigned char kNoCharacter = '.';

    CGlyphSlots();

    // The code for each cell's character (codes[i] for cells[i]). False when the cells hold more
    // characters than there are free codes: then the codes of those beyond are kNoCharacter, their
    // indexes go to unplaced where it is given, and the caller draws those cells otherwise.
    bool Place(std::span<const TextCell> cells, unsigned char* codes, std::vector<int>* unplaced = nullptr);

    // The character of each code, for the glyph cells; which codes are drawn dimmed; and which
    // are scaled into their cell where a glyph is larger (a character of two columns).
    const std::array<char32_t, 256>& Characters() const { return m_characters; }
    const std::bitset<256>& Dimmed() const { return m_dimmed; }
    const std::bitset<256>& Fitted() const { return m_fitted; }
    // Changes whenever a code is given to another character: the cells must be made again.
    std::uint64_t Generation() const { return m_generation; }

private:
    unsigned char CodeFor(char32_t ch, bool& full);

    std::array<char32_t, 256> m_characters{};
    std::unordered_map<char32_t, unsigned char> m_codeOf;  // the characters of the free codes given out
    std::array<std::uint64_t, 256> m_lastUsed{};  // the Place call that last used a free code
    std::bitset<256> m_free;                      // the codes given out by Place
    std::bitset<256> m_dimmed;
    std::bitset<256> m_fitted;
    std::uint64_t m_generation = 0;
    std::uint64_t m_now = 0;
};
