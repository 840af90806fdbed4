/*
 * Reads the stretch of a second file that stands beside the first file's page and turns it into
 * text and difference marks. Bytes, text and marks share one page index. Build sets the top, span
 * and bytes the rest relies on; ShowCharacters then overwrites the character pane of that text,
 * and Recompare renews the marks without reading the file again.
 */
#include "view/ComparePage.h"

#include "compare/ComparedFile.h"

#include <algorithm>
#include <cstring>

void FormatComparedPage(char* text, const unsigned char* data, int begin, int count, std::int64_t top,
                        const PageGeometry& g, int radix, const unsigned char* charTable)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    const int A = g.addressDigits;
    // Blanking comes before the return for a zero line width, so even then the rows are left as
    // terminated lines of spaces.
    std::memset(text, ' ', std::size_t(L) * std::size_t(g.rows));
    for (int r = 0; r < g.rows; ++r)
        text[r * L + L - 1] = '\0';
    if (B <= 0)
        return;
    const int end = std::min(begin + count, g.pageBytes);
    for (int j = std::max(begin, 0); j < end; ++j) {
        if (j % B == 0 || j == begin) {
            char* line = text + (j / B) * L;
            const std::int64_t address = top + (j / B) * std::int64_t(B);
            if (address >= 0) {
                for (int k = 0; k < A; ++k)
                    line[k] = kHex[(std::uint64_t(address) >> (4 * (A - 1 - k))) & 15];
                line[A] = ':';
            }
        }
        FormatPageByte(text, j, data[j], g, radix, charTable);
    }
}

void CComparePage::Build(CComparedFile& file, std::int64_t top, std::int64_t shift, const unsigned char* firstData,
                         int firstCount, const PageGeometry& g, int radix, const unsigned char* charTable)
{
    const int pageBytes = std::max(g.pageBytes, 0);
    m_top = top - shift;
    m_span = CPageDifferences::SecondFor(top, -shift, pageBytes);
    m_count = 0;
    // Kept at whole page size even when the span is shorter, so that page indices fit it directly
    // and Recompare can check the size.
    m_data.assign(std::size_t(pageBytes), 0);
    m_text.resize(std::size_t(g.lineLength) * std::size_t(g.rows));
    // Laid out and compared over what was read, also when the read fails part way.
    struct Finish {
        CComparePage& page;
        const unsigned char* firstData;
        int firstCount;
        const PageGeometry& g;
        int radix;
        const unsigned char* charTable;
        // As a destructor this runs after m_count is set on a normal return, and also while an
        // exception leaves Read.
        ~Finish()
        {
            if (!page.m_text.empty())
                FormatComparedPage(page.m_text.data(), page.m_data.data(), page.m_span.index, page.m_count,
                                   page.m_top, g, radix, charTable);
            page.m_diff.Compute(firstData, firstCount, page.m_data.data() + page.m_span.index, page.m_span.index,
                                page.m_count, g.pageBytes);
        }
    } finish{*this, firstData, firstCount, g, radix, charTable};
    if (m_span.count > 0 && file.IsOpen())
        m_count = int(file.Read(m_span.offset, m_data.data() + m_span.index, unsigned(m_span.count)));
}

void CComparePage::ShowCharacters(TextEncoding encoding, const PageGeometry& g,
                                  const std::function<void(std::span<const TextCell>, unsigned char*)>& place)
{
    if (IsSingleByte(encoding) || m_text.empty() || m_count <= 0)
        return;
    const std::span<const unsigned char> bytes(m_data.data() + m_span.index, std::size_t(m_count));
    std::vector<TextCell> cells(bytes.size());
    DecodeCells(encoding, bytes, 0, bytes.size(), m_top + m_span.index, cells.data());
    std::vector<unsigned char> codes(cells.size());
    place(cells, codes.data());
    const int L = g.lineLength;
    const int B = g.bytesPerLine;
    for (int k = 0; k < m_count; ++k) {
        const int j = m_span.index + k;
        // The character pane is the last B columns before the terminator: with L 76 and B 16,
        // columns 59 to 74.
        m_text[std::size_t((j / B) * L + L - B - 1 + j % B)] = char(codes[std::size_t(k)]);
    }
}

void CComparePage::Recompare(const unsigned char* firstData, int firstCount, int pageBytes)
{
    // Bytes kept for a page of another size cannot be matched by index, so the marks are left
    // alone.
    if (m_data.size() != std::size_t(std::max(pageBytes, 0)))
        return;
    m_diff.Compute(firstData, firstCount, m_data.data() + m_span.index, m_span.index, m_count, pageBytes);
}

void CComparePage::Clear()
{
    m_top = 0;
    m_span = {};
    m_count = 0;
    m_data.clear();
    m_text.clear();
    m_diff.Clear();
}
