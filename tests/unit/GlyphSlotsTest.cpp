// The codes a Unicode page's characters are drawn with: the ASCII characters as themselves, a
// character keeping its code from page to page, the least recently used code given to a new one,
// and a page with more characters than codes told so.

#include "view/GlyphSlots.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<TextCell> Characters(const std::u32string& text)
{
    std::vector<TextCell> cells;
    for (char32_t c : text)
        cells.push_back({c, CellKind::Character});
    return cells;
}

std::vector<unsigned char> Place(CGlyphSlots& table, const std::vector<TextCell>& cells, bool* fits = nullptr)
{
    std::vector<unsigned char> codes(cells.size());
    const bool ok = table.Place(cells, codes.data());
    if (fits)
        *fits = ok;
    return codes;
}

TEST(GlyphSlots, EachCellGetsTheCodeOfWhatItShows)
{
    CGlyphSlots table;
    const std::vector<TextCell> cells = {{U'A', CellKind::Character},  {U'р', CellKind::Character},
                                         {U'р', CellKind::Continuation}, {U'.', CellKind::Malformed},
                                         {U'\0', CellKind::Character}, {U'\n', CellKind::Character},
                                         {U'😀', CellKind::Character}};
    const std::vector<unsigned char> codes = Place(table, cells);
    EXPECT_EQ(codes[0], 'A');
    EXPECT_EQ(table.Characters()[codes[1]], U'р');
    EXPECT_EQ(codes[2], CGlyphSlots::kContinuation);
    EXPECT_EQ(table.Characters()[codes[2]], U'·');
    EXPECT_TRUE(table.Dimmed().test(codes[2]));
    EXPECT_EQ(codes[3], '.');
    EXPECT_EQ(codes[4], ' ');
    EXPECT_EQ(codes[5], '.');  // a control character has no picture
    EXPECT_EQ(table.Characters()[codes[6]], U'😀');
    EXPECT_TRUE(table.Fitted().test(codes[6]));
    EXPECT_FALSE(table.Dimmed().test(codes[1]));
}

TEST(GlyphSlots, ACharacterKeepsItsCodeAndTheCellsStayMade)
{
    CGlyphSlots table;
    const std::vector<TextCell> page = Characters(U"Привет, мир");
    const std::vector<unsigned char> first = Place(table, page);
    const auto generation = table.Generation();
    // The next pages bring nothing new: no code changes, so no cell is made again.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(Place(table, page), first);
    EXPECT_EQ(table.Generation(), generation);
    Place(table, Characters(U"Ж"));
    EXPECT_GT(table.Generation(), generation);
    EXPECT_EQ(Place(table, page), first) << "a new character takes a free code, not one in use lately";
}

TEST(GlyphSlots, TheLeastRecentlyUsedCodeGoesToANewCharacter)
{
    CGlyphSlots table;
    // Every free code given to a character of its own, page by page, the first longest ago.
    std::vector<unsigned char> codeOf;
    for (char32_t c = 0x4E00; codeOf.size() < 159; ++c)
        codeOf.push_back(Place(table, Characters(std::u32string(1, c)))[0]);
    ASSERT_EQ(std::set<unsigned char>(codeOf.begin(), codeOf.end()).size(), 159u);
    // The first is shown again; now the second is the one least recently used, and goes.
    EXPECT_EQ(Place(table, Characters(U"\u4E00"))[0], codeOf[0]);
    const unsigned char taken = Place(table, Characters(U"Ж"))[0];
    EXPECT_EQ(taken, codeOf[1]);
    EXPECT_EQ(table.Characters()[taken], U'Ж');
    EXPECT_EQ(table.Characters()[codeOf[0]], U'\u4E00');
    // The one that lost its code gets another when it comes back, and shows itself there.
    const unsigned char back = Place(table, Characters(U"\u4E01"))[0];
    EXPECT_EQ(table.Characters()[back], U'\u4E01');
    EXPECT_EQ(back, codeOf[2]);
}

TEST(GlyphSlots, APageOfMoreCharactersThanCodesSaysSo)
{
    CGlyphSlots table;
    std::u32string many;
    for (char32_t c = 0x4E00; many.size() < 200; ++c)
        many += c;
    bool fits = true;
    const std::vector<unsigned char> codes = Place(table, Characters(many), &fits);
    EXPECT_FALSE(fits);
    // Those that got a code show themselves; the codes of one page are all different.
    std::set<unsigned char> seen;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == '.')
            continue;
        EXPECT_EQ(table.Characters()[codes[i]], many[i]);
        EXPECT_TRUE(seen.insert(codes[i]).second);
    }
    EXPECT_EQ(seen.size(), 159u);
    Place(table, Characters(U"abc"), &fits);
    EXPECT_TRUE(fits);
}

}  // namespace
