// The two cells of a byte, as the caret, the selection's marks and a typed byte's repaint place
// them, against what FormatPage writes there and what the hit test finds there.

#include "view/PageCells.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct LayoutCase {
    int cx, cy, radix, addressDigits;
};

// Each radix at the worked examples' width, narrow and wide windows, a wide address column.
constexpr LayoutCase kLayouts[] = {
    {632, 256, 3, 8},  {632, 256, 0, 8},  {632, 256, 1, 8},  {632, 256, 2, 8},  {8 * 24, 48, 3, 8},
    {8 * 42, 256, 0, 8}, {1, 1, 0, 8},  {640, 64, 3, 10}, {1920, 1080, 2, 16}, {1920, 1080, 0, 16},
};

}  // namespace

TEST(PageCellsTest, EachByteIsWhereThePageWritesItAndWhereAClickFindsIt)
{
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 1);
    for (const LayoutCase& c : kLayouts) {
        const int digits = DigitsForRadix(c.radix);
        const PageGeometry g = ComputeLayout(c.cx, c.cy, 8, 16, digits, c.addressDigits);
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy << ", radix " << c.radix << ", address "
                                        << c.addressDigits);
        std::vector<unsigned char> data(size_t(g.pageBytes));
        for (int i = 0; i < g.pageBytes; ++i)
            data[size_t(i)] = static_cast<unsigned char>(0x21 + i % 0x5E);  // printable, neighbours differ
        std::vector<char> text(size_t(g.lineLength) * size_t(g.rows));
        FormatPage(text.data(), data.data(), 0, g.pageBytes, g, c.radix, table.data());
        for (int i = 0; i < g.pageBytes; ++i) {
            const char* line = text.data() + size_t(i / g.bytesPerLine) * size_t(g.lineLength);
            char want[8];
            FormatByte(data[size_t(i)], c.radix, want);
            const int dc = DigitColumn(g, digits, i);
            const int cc = CharColumn(g, i);
            ASSERT_EQ(std::string(line + dc, size_t(digits)), std::string(want, size_t(digits))) << "byte " << i;
            ASSERT_EQ(line[cc], char(table[data[size_t(i)]])) << "byte " << i;
            // The first and the last digit, and the character, are where a click lands on the byte.
            const int y = (i / g.bytesPerLine) * 16 + 8;
            for (const int column : {dc, dc + digits - 1, cc}) {
                const HitResult hit = HitTestPoint(column * 8 + 4, y, g, digits, 8, 16, 0, g.pageBytes);
                ASSERT_TRUE(hit.hit) << "byte " << i << ", column " << column;
                EXPECT_EQ(hit.index, i);
                EXPECT_EQ(hit.pane, column == cc ? 1 : 0);
            }
        }
    }
}

TEST(PageCellsTest, OneByteFormattedAnewLandsInItsCells)
{
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 1);
    const PageGeometry g = ComputeLayout(632, 256, 8, 16, 2);
    std::vector<unsigned char> data(size_t(g.pageBytes), 0x41);
    std::vector<char> text(size_t(g.lineLength) * size_t(g.rows));
    FormatPage(text.data(), data.data(), 0, g.pageBytes, g, 3, table.data());
    const int index = 2 * g.bytesPerLine + 7;
    FormatPageByte(text.data(), index, 0xBE, g, 3, table.data());
    const char* line = text.data() + size_t(2) * size_t(g.lineLength);
    EXPECT_EQ(std::string(line + DigitColumn(g, 2, index), 2), "BE");
    EXPECT_EQ(line[CharColumn(g, index)], char(table[0xBE]));
}
