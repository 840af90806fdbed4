#pragma once

// The second page of a comparison: the compared file's bytes that stand beside the first page's,
// laid out on the first page's lines. Its top is the first page's top less the shift, so it may
// begin before the file's first byte (those cells stay blank) or lie past its end; it is never
// clamped, for the two pages must stay line for line together. The marks of the bytes that
// differ from their partners are worked out with it.

#include "compare/PageDifferences.h"
#include "view/PageLayout.h"

#include "text/TextEncoding.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CComparedFile;

class CComparePage
{
public:
    // Reads the second file's bytes for the page of the first whose top and bytes are given
    // (firstCount of them: the first file may end on the page), and lays them out as the first
    // page is laid out. May throw the read's CFileException; the page then shows what was read.
    void Build(CComparedFile& file, std::int64_t top, std::int64_t shift, const unsigned char* firstData,
               int firstCount, const PageGeometry& g, int radix, const unsigned char* charTable);
    void Clear();
    // In UTF-8 and UTF-16LE: the character pane's cells of the bytes read, decoded with nothing
    // around them, given glyph codes by place (the first page's, so that both draw alike).
    void ShowCharacters(TextEncoding encoding, const PageGeometry& g,
                        const std::function<void(std::span<const TextCell>, unsigned char*)>& place);
    // The first page's bytes changed where they stand (a byte typed): the differences again,
    // over the second file's bytes as last read.
    void Recompare(const unsigned char* firstData, int firstCount, int pageBytes);

    // The page's text, rows lines of lineLength characters (FormatPage's layout); null before
    // the first build.
    const char* Text() const { return m_text.empty() ? nullptr : m_text.data(); }
    // The second file's offset of the byte at a page index; whether it has one there.
    std::int64_t OffsetAt(int index) const { return m_top + index; }
    bool HasByte(int index) const { return index >= m_span.index && index < m_span.index + m_count; }
    unsigned char ByteAt(int index) const { return HasByte(index) ? m_data[std::size_t(index)] : 0; }
    // Which indices differ from their partners on the first page.
    const CPageDifferences& Differences() const { return m_diff; }

private:
    std::int64_t m_top = 0;
    CPageDifferences::SecondSpan m_span;
    int m_count = 0;  // bytes read at m_span.index
    std::vector<unsigned char> m_data;  // a whole page, by page index
    std::vector<char> m_text;
    CPageDifferences m_diff;
};

// The second page's text: bytes [begin, begin + count) of data laid out on g's lines as
// FormatPage lays a page out, the rest blank; a line's address is top's plus its start where
// the line starts at or after the file's first byte.
void FormatComparedPage(char* text, const unsigned char* data, int begin, int count, std::int64_t top,
                        const PageGeometry& g, int radix, const unsigned char* charTable);
