// The case-blind matcher against the plainest search there is, a comparison at every start:
// buffers of every length around its sixteen-byte steps, matches at every place, data that
// makes nearly every start a candidate, and a fold whose class has more than two bytes.

#include "search/CaseBlindMatcher.h"

#include "view/PageLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Every start, in order, compared in full through the fold.
std::vector<std::int64_t> AllMatches(const Bytes& hay, const SearchPattern& p)
{
    std::vector<std::int64_t> starts;
    const std::int64_t m = std::int64_t(p.bytes.size());
    for (std::int64_t s = 0; s + m <= std::int64_t(hay.size()); ++s) {
        bool all = true;
        for (std::int64_t j = 0; all && j < m; ++j)
            all = p.fold[hay[size_t(s + j)]] == p.bytes[size_t(j)];
        if (all)
            starts.push_back(s);
    }
    return starts;
}

SearchPattern Pattern(Bytes bytes, const CaseFold& fold)
{
    SearchPattern p;
    p.caseBlind = true;
    p.fold = fold;
    for (unsigned char& b : bytes)
        b = fold[b];
    p.bytes = std::move(bytes);
    return p;
}

CaseFold WindowsFold()
{
    std::array<unsigned char, 256> table{};
    BuildCharTable(table.data(), 1);
    return BuildCaseFold(table.data());
}

void ExpectAsTheReference(const Bytes& hay, const SearchPattern& p)
{
    const std::vector<std::int64_t> all = AllMatches(hay, p);
    CaseBlindMatcher matcher(p);
    const std::int64_t len = std::int64_t(hay.size());
    EXPECT_EQ(matcher.First(hay.data(), len), all.empty() ? -1 : all.front());
    EXPECT_EQ(matcher.Last(hay.data(), len), all.empty() ? -1 : all.back());
}

// Few letters in either case, so that candidates and matches are everywhere.
TEST(CaseBlindMatcher, AgreesWithAComparisonAtEveryStart)
{
    const CaseFold fold = WindowsFold();
    const unsigned char alphabet[] = {'a', 'A', 'b', 'B', 0xC0, 0xE0, '.'};
    std::mt19937 random(19);
    auto pick = [&] { return alphabet[random() % sizeof alphabet]; };
    for (int length = 0; length <= 80; ++length) {
        for (int trial = 0; trial < 40; ++trial) {
            Bytes hay(static_cast<size_t>(length));
            for (unsigned char& b : hay)
                b = pick();
            const int m = 1 + int(random() % 5);
            Bytes pattern(static_cast<size_t>(m));
            for (unsigned char& b : pattern)
                b = pick();
            SCOPED_TRACE(::testing::Message() << "length " << length << ", trial " << trial);
            ExpectAsTheReference(hay, Pattern(pattern, fold));
        }
    }
}

// One match, alone in bytes that hold none, at every place of buffers around the step's size.
TEST(CaseBlindMatcher, FindsALoneMatchAtEveryPlace)
{
    const CaseFold fold = WindowsFold();
    const Bytes word = {'Z', 0xC5, 'b', 'R', 'a'};  // "ZЕbRa"
    const SearchPattern p = Pattern({'z', 0xE5, 'B', 'r', 'A'}, fold);
    for (int length : {5, 15, 16, 17, 20, 21, 31, 32, 33, 47, 64, 100}) {
        for (int at = 0; at + int(word.size()) <= length; ++at) {
            SCOPED_TRACE(::testing::Message() << "length " << length << ", at " << at);
            Bytes hay(size_t(length), 'x');
            std::copy(word.begin(), word.end(), hay.begin() + at);
            CaseBlindMatcher matcher(p);
            EXPECT_EQ(matcher.First(hay.data(), length), at);
            EXPECT_EQ(matcher.Last(hay.data(), length), at);
        }
    }
}

// A run of one letter searched for with another near its end: every start fits at both ends and
// fails inside, which the matcher must not pay for at every start. Wherever the one match lies,
// before, at or after the point where the matcher gives up testing starts one by one, it is found.
TEST(CaseBlindMatcher, DataThatFitsAtEveryStartStillGivesTheRightMatch)
{
    const CaseFold fold = WindowsFold();
    Bytes pattern(40, 'a');
    pattern[38] = 'b';
    const SearchPattern p = Pattern(pattern, fold);
    for (const int length : {2048, 256 * 1024}) {
        std::vector<int> places = {-1};
        for (int at = 0; at + 40 <= length; at += length > 4096 ? 40961 : 1)
            places.push_back(at);
        places.push_back(length - 40);
        for (const int at : places) {
            SCOPED_TRACE(::testing::Message() << "length " << length << ", match at " << at);
            Bytes hay(size_t(length), 'A');
            if (at >= 0)
                hay[size_t(at + 38)] = 'B';
            ExpectAsTheReference(hay, p);
        }
    }
}

// A fold that puts three bytes into one class: the quick test's two bytes per end do not hold
// them, and the matcher folds instead.
TEST(CaseBlindMatcher, AClassOfMoreThanTwoBytesIsFoundThroughTheFold)
{
    CaseFold fold{};
    for (int b = 0; b < 256; ++b)
        fold[size_t(b)] = static_cast<unsigned char>(b);
    fold['X'] = 'x';
    fold['*'] = 'x';
    std::mt19937 random(7);
    const unsigned char alphabet[] = {'x', 'X', '*', 'y'};
    for (int length = 0; length <= 70; ++length) {
        Bytes hay(static_cast<size_t>(length));
        for (unsigned char& b : hay)
            b = alphabet[random() % sizeof alphabet];
        for (const Bytes& pattern : {Bytes{'x'}, Bytes{'x', 'y'}, Bytes{'y', '*'}, Bytes{'*', 'y', 'X'}}) {
            SCOPED_TRACE(::testing::Message() << "length " << length << ", pattern of " << pattern.size());
            ExpectAsTheReference(hay, Pattern(pattern, fold));
        }
    }
}

}  // namespace
