#include "search/SearchPattern.h"

#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::array<unsigned char, 256> Table(int codePage)
{
    std::array<unsigned char, 256> t{};
    BuildCharTable(t.data(), codePage);
    return t;
}

struct HexCase {
    const char* text;
    Bytes bytes;
    PatternError error;
    qsizetype position;
};

TEST(HexPattern, FormsAndFaults)
{
    const HexCase cases[] = {
        {"4D 5A", {0x4D, 0x5A}, PatternError::None, -1},
        {"4d5a", {0x4D, 0x5A}, PatternError::None, -1},
        {"  4D\t5a  ", {0x4D, 0x5A}, PatternError::None, -1},
        {"00", {0x00}, PatternError::None, -1},
        {"fF", {0xFF}, PatternError::None, -1},
        {"0123456789abcdef", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, PatternError::None, -1},
        {"", {}, PatternError::Empty, -1},
        {"   \t", {}, PatternError::Empty, -1},
        {"4D5", {}, PatternError::LoneDigit, 2},
        {"4", {}, PatternError::LoneDigit, 0},
        // A blank inside a pair is a pair cut in two, not two bytes.
        {"4 D", {}, PatternError::LoneDigit, 0},
        {"4D 5 A", {}, PatternError::LoneDigit, 3},
        {"4G", {}, PatternError::BadCharacter, 1},
        {"G4", {}, PatternError::BadCharacter, 0},
        {"4D,5A", {}, PatternError::BadCharacter, 2},
        {"0x4D", {}, PatternError::BadCharacter, 1},
        {"4D Я", {}, PatternError::BadCharacter, 3},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.text);
        const PatternParse r = ParseHexPattern(QString::fromUtf8(c.text));
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

struct TextCase {
    const char* text;
    int codePage;
    Bytes bytes;
    PatternError error;
};

TEST(TextPattern, EncodesThroughTheColumnsTable)
{
    const TextCase cases[] = {
        {"MZ", 1, {0x4D, 0x5A}, PatternError::None},
        {"MZ", 0, {0x4D, 0x5A}, PatternError::None},
        // A space is 0x20, never the 0x00 that also shows as one.
        {"a b", 1, {0x61, 0x20, 0x62}, PatternError::None},
        {"Привет", 1, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}, PatternError::None},
        {"Привет", 0, {0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}, PatternError::None},
        {"Ёё", 1, {0xA8, 0xB8}, PatternError::None},
        {"Ёё", 0, {0xF0, 0xF1}, PatternError::None},
        {"Яя№", 0, {0x9F, 0xEF, 0xFC}, PatternError::None},
        // The DOS column shows 0x5F, 0xFB, 0xFE and 0xFF all as "_": the one that shows itself.
        {"_", 0, {0x5F}, PatternError::None},
        {"€", 1, {0x88}, PatternError::None},
        {"", 1, {}, PatternError::Empty},
        {"日", 1, {}, PatternError::NotInCodePage},
        // Cyrillic "Ј" is in Windows-1251 (0xA3) but no DOS byte shows it.
        {"Ј", 0, {}, PatternError::NotInCodePage},
        {"Ј", 1, {0xA3}, PatternError::None},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in code page " << c.codePage);
        const auto table = Table(c.codePage);
        const PatternParse r = EncodeTextPattern(QString::fromUtf8(c.text), table.data());
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

TEST(TextPattern, OffendingCharacterIsNamed)
{
    const auto table = Table(1);
    const PatternParse r = EncodeTextPattern(QString::fromUtf8("ab日c"), table.data());
    EXPECT_EQ(r.error, PatternError::NotInCodePage);
    EXPECT_EQ(r.position, 2);
    EXPECT_EQ(r.character, QChar(u'日'));
}

TEST(CaseFold, LeavesEverythingButLettersAlone)
{
    for (int codePage : {0, 1}) {
        const auto table = Table(codePage);
        const CaseFold fold = BuildCaseFold(table.data());
        for (int b : {0x00, 0x20, int('0'), int('9'), int('@'), int('['), int('_'), 0xB0, 0xB9}) {
            SCOPED_TRACE(::testing::Message() << "code page " << codePage << ", byte " << b);
            EXPECT_EQ(fold[size_t(b)], b);
        }
        // Code page 866's frame corner 0xB8 shows as "ё" in the DOS column, but is no letter there.
        if (codePage == 0) {
            EXPECT_EQ(fold[0xB8], 0xB8);
        }
        // Different letters stay different: 'a' is not Cyrillic 'а', Е is not Ё.
        EXPECT_NE(fold['a'], fold[codePage ? 0xE0 : 0xA0]);
        EXPECT_NE(fold[codePage ? 0xC5 : 0x85], fold[codePage ? 0xA8 : 0xF0]);
        // No byte folds onto zero, so a folded pattern with a non-zero byte cannot match in a hole.
        for (int b = 1; b < 256; ++b)
            EXPECT_NE(fold[size_t(b)], 0) << b;
    }
}

TEST(SearchPattern, FoldsItsBytesAndKnowsWhetherZerosMatch)
{
    const auto table = Table(1);
    const SearchPattern p = MakeSearchPattern({'M', 'z', 0xC0}, true, table.data());
    EXPECT_EQ(p.bytes, (Bytes{'m', 'z', 0xE0}));
    EXPECT_FALSE(p.CanMatchZeros());
    EXPECT_TRUE(MakeSearchPattern({0, 0}, false, table.data()).CanMatchZeros());
    EXPECT_FALSE(MakeSearchPattern({0, 1}, false, table.data()).CanMatchZeros());
    EXPECT_EQ(MakeSearchPattern({'M'}, false, table.data()).bytes, Bytes{'M'});
}

}  // namespace
