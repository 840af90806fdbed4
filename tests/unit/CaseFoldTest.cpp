// A case-blind text search over every Cyrillic letter pair of both character tables, written out
// here letter by letter: each pair folds together, no other byte folds at all, and the block
// matcher finds either case of every letter for the other.

#include "search/FileSearch.h"
#include "search/SearchPattern.h"

#include "TempDir.h"

#include "view/PageLayout.h"

#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <set>
#include <unistd.h>
#include <vector>

namespace {

struct LetterPair {
    const char* upper;  // the letters, as the character column shows the bytes
    const char* lower;
    unsigned char upperByte;
    unsigned char lowerByte;
};

// Windows-1251: the 32 letters of the Russian alphabet and the 15 pairs of the other Cyrillic
// alphabets the code page holds.
const LetterPair kWindowsPairs[] = {
    {"А", "а", 0xC0, 0xE0}, {"Б", "б", 0xC1, 0xE1}, {"В", "в", 0xC2, 0xE2}, {"Г", "г", 0xC3, 0xE3},
    {"Д", "д", 0xC4, 0xE4}, {"Е", "е", 0xC5, 0xE5}, {"Ж", "ж", 0xC6, 0xE6}, {"З", "з", 0xC7, 0xE7},
    {"И", "и", 0xC8, 0xE8}, {"Й", "й", 0xC9, 0xE9}, {"К", "к", 0xCA, 0xEA}, {"Л", "л", 0xCB, 0xEB},
    {"М", "м", 0xCC, 0xEC}, {"Н", "н", 0xCD, 0xED}, {"О", "о", 0xCE, 0xEE}, {"П", "п", 0xCF, 0xEF},
    {"Р", "р", 0xD0, 0xF0}, {"С", "с", 0xD1, 0xF1}, {"Т", "т", 0xD2, 0xF2}, {"У", "у", 0xD3, 0xF3},
    {"Ф", "ф", 0xD4, 0xF4}, {"Х", "х", 0xD5, 0xF5}, {"Ц", "ц", 0xD6, 0xF6}, {"Ч", "ч", 0xD7, 0xF7},
    {"Ш", "ш", 0xD8, 0xF8}, {"Щ", "щ", 0xD9, 0xF9}, {"Ъ", "ъ", 0xDA, 0xFA}, {"Ы", "ы", 0xDB, 0xFB},
    {"Ь", "ь", 0xDC, 0xFC}, {"Э", "э", 0xDD, 0xFD}, {"Ю", "ю", 0xDE, 0xFE}, {"Я", "я", 0xDF, 0xFF},
    {"Ё", "ё", 0xA8, 0xB8}, {"Ђ", "ђ", 0x80, 0x90}, {"Ѓ", "ѓ", 0x81, 0x83}, {"Љ", "љ", 0x8A, 0x9A},
    {"Њ", "њ", 0x8C, 0x9C}, {"Ќ", "ќ", 0x8D, 0x9D}, {"Ћ", "ћ", 0x8E, 0x9E}, {"Џ", "џ", 0x8F, 0x9F},
    {"Ў", "ў", 0xA1, 0xA2}, {"Ј", "ј", 0xA3, 0xBC}, {"Ґ", "ґ", 0xA5, 0xB4}, {"Є", "є", 0xAA, 0xBA},
    {"Ї", "ї", 0xAF, 0xBF}, {"І", "і", 0xB2, 0xB3}, {"Ѕ", "ѕ", 0xBD, 0xBE},
};

// DOS-866: the Russian alphabet in its two runs of small letters, and Ё, Є, Ї, Ў. Then the
// pseudo-graphics 0xC0-0xDF, which the DOS column shows as Windows-1251's 0x80-0x9F: seven of
// them show as the letters of a pair, and a text search means what the column shows.
const LetterPair kDosPairs[] = {
    {"А", "а", 0x80, 0xA0}, {"Б", "б", 0x81, 0xA1}, {"В", "в", 0x82, 0xA2}, {"Г", "г", 0x83, 0xA3},
    {"Д", "д", 0x84, 0xA4}, {"Е", "е", 0x85, 0xA5}, {"Ж", "ж", 0x86, 0xA6}, {"З", "з", 0x87, 0xA7},
    {"И", "и", 0x88, 0xA8}, {"Й", "й", 0x89, 0xA9}, {"К", "к", 0x8A, 0xAA}, {"Л", "л", 0x8B, 0xAB},
    {"М", "м", 0x8C, 0xAC}, {"Н", "н", 0x8D, 0xAD}, {"О", "о", 0x8E, 0xAE}, {"П", "п", 0x8F, 0xAF},
    {"Р", "р", 0x90, 0xE0}, {"С", "с", 0x91, 0xE1}, {"Т", "т", 0x92, 0xE2}, {"У", "у", 0x93, 0xE3},
    {"Ф", "ф", 0x94, 0xE4}, {"Х", "х", 0x95, 0xE5}, {"Ц", "ц", 0x96, 0xE6}, {"Ч", "ч", 0x97, 0xE7},
    {"Ш", "ш", 0x98, 0xE8}, {"Щ", "щ", 0x99, 0xE9}, {"Ъ", "ъ", 0x9A, 0xEA}, {"Ы", "ы", 0x9B, 0xEB},
    {"Ь", "ь", 0x9C, 0xEC}, {"Э", "э", 0x9D, 0xED}, {"Ю", "ю", 0x9E, 0xEE}, {"Я", "я", 0x9F, 0xEF},
    {"Ё", "ё", 0xF0, 0xF1}, {"Є", "є", 0xF2, 0xF3}, {"Ї", "ї", 0xF4, 0xF5}, {"Ў", "ў", 0xF6, 0xF7},
    {"Ђ", "ђ", 0xC0, 0xD0}, {"Ѓ", "ѓ", 0xC1, 0xC3}, {"Љ", "љ", 0xCA, 0xDA}, {"Њ", "њ", 0xCC, 0xDC},
    {"Ќ", "ќ", 0xCD, 0xDD}, {"Ћ", "ћ", 0xCE, 0xDE}, {"Џ", "џ", 0xCF, 0xDF},
};

// The Latin letters, the same bytes in both.
const LetterPair kLatinPairs[] = {
    {"A", "a", 'A', 'a'}, {"B", "b", 'B', 'b'}, {"C", "c", 'C', 'c'}, {"D", "d", 'D', 'd'},
    {"E", "e", 'E', 'e'}, {"F", "f", 'F', 'f'}, {"G", "g", 'G', 'g'}, {"H", "h", 'H', 'h'},
    {"I", "i", 'I', 'i'}, {"J", "j", 'J', 'j'}, {"K", "k", 'K', 'k'}, {"L", "l", 'L', 'l'},
    {"M", "m", 'M', 'm'}, {"N", "n", 'N', 'n'}, {"O", "o", 'O', 'o'}, {"P", "p", 'P', 'p'},
    {"Q", "q", 'Q', 'q'}, {"R", "r", 'R', 'r'}, {"S", "s", 'S', 's'}, {"T", "t", 'T', 't'},
    {"U", "u", 'U', 'u'}, {"V", "v", 'V', 'v'}, {"W", "w", 'W', 'w'}, {"X", "x", 'X', 'x'},
    {"Y", "y", 'Y', 'y'}, {"Z", "z", 'Z', 'z'},
};

struct Table {
    const char* name;
    int codePage;
    std::vector<LetterPair> pairs;  // the Cyrillic pairs above and the Latin ones
};

std::vector<Table> Tables()
{
    std::vector<Table> tables = {
        {"Windows-1251", 1, std::vector<LetterPair>(std::begin(kWindowsPairs), std::end(kWindowsPairs))},
        {"DOS-866", 0, std::vector<LetterPair>(std::begin(kDosPairs), std::end(kDosPairs))},
    };
    for (Table& t : tables)
        t.pairs.insert(t.pairs.end(), std::begin(kLatinPairs), std::end(kLatinPairs));
    return tables;
}

std::array<unsigned char, 256> CharTable(int codePage)
{
    std::array<unsigned char, 256> t{};
    BuildCharTable(t.data(), codePage);
    return t;
}

QChar Shown(const std::array<unsigned char, 256>& table, unsigned char b)
{
    return QChar(Cp1251Char(table[b]));
}

TEST(CaseFold, EveryLetterPairOfBothTablesFoldsAndNothingElse)
{
    for (const Table& t : Tables()) {
        const auto table = CharTable(t.codePage);
        const CaseFold fold = BuildCaseFold(table.data());
        std::set<int> inPairs;
        std::set<int> classes;
        for (const LetterPair& p : t.pairs) {
            SCOPED_TRACE(::testing::Message() << t.name << ": " << p.upper << " " << p.lower);
            // The list says what the column shows.
            ASSERT_EQ(Shown(table, p.upperByte), QString::fromUtf8(p.upper).at(0));
            ASSERT_EQ(Shown(table, p.lowerByte), QString::fromUtf8(p.lower).at(0));
            EXPECT_EQ(fold[p.upperByte], p.lowerByte);
            EXPECT_EQ(fold[p.lowerByte], p.lowerByte);
            inPairs.insert(p.upperByte);
            inPairs.insert(p.lowerByte);
            classes.insert(p.lowerByte);
        }
        // Different letters stay apart, and any byte of no pair is left as it is.
        EXPECT_EQ(classes.size(), t.pairs.size()) << t.name;
        for (int b = 0; b < 256; ++b) {
            if (!inPairs.count(b)) {
                EXPECT_EQ(fold[size_t(b)], b) << t.name << ", byte " << b;
            }
        }
    }
}

// One small file per table: each pair's capital between brackets, its small letter between
// parentheses, 16 bytes apart. Every search is case-blind but the last.
TEST(CaseFold, TheMatcherFindsEitherCaseOfEveryLetter)
{
    CTempDir dir;
    for (const Table& t : Tables()) {
        const auto table = CharTable(t.codePage);
        std::vector<unsigned char> bytes(t.pairs.size() * 16, '.');
        for (size_t k = 0; k < t.pairs.size(); ++k) {
            const unsigned char upper[] = {'[', t.pairs[k].upperByte, ']'};
            const unsigned char lower[] = {'(', t.pairs[k].lowerByte, ')'};
            std::copy(std::begin(upper), std::end(upper), bytes.begin() + std::ptrdiff_t(16 * k));
            std::copy(std::begin(lower), std::end(lower), bytes.begin() + std::ptrdiff_t(16 * k + 8));
        }
        const QByteArray path = dir.File(t.name);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        const std::int64_t length = std::int64_t(bytes.size());
        auto find = [&](std::vector<unsigned char> pattern, bool caseBlind, SearchDirection direction) {
            const std::int64_t from = direction == SearchDirection::Forward ? 0 : length;
            const SearchResult r =
                SearchFile(fd, {MakeSearchPattern(std::move(pattern), caseBlind, table.data()), direction, from, length});
            return r.outcome == SearchResult::Found ? r.offset : -1;
        };
        const auto F = SearchDirection::Forward;
        const auto B = SearchDirection::Backward;
        for (size_t k = 0; k < t.pairs.size(); ++k) {
            const LetterPair& p = t.pairs[k];
            SCOPED_TRACE(::testing::Message() << t.name << ": " << p.upper << " " << p.lower);
            const std::int64_t at = std::int64_t(16 * k);
            EXPECT_EQ(find({p.lowerByte}, true, F), at + 1);
            EXPECT_EQ(find({p.upperByte}, true, B), at + 9);
            EXPECT_EQ(find({'[', p.lowerByte, ']'}, true, F), at);
            EXPECT_EQ(find({'[', p.lowerByte, ']'}, true, B), at);
            EXPECT_EQ(find({'(', p.upperByte, ')'}, true, F), at + 8);
            EXPECT_EQ(find({p.upperByte, ']'}, true, B), at + 1);
            EXPECT_EQ(find({'[', p.lowerByte, ']'}, false, F), -1);
        }
        ::close(fd);
    }
}

}  // namespace
