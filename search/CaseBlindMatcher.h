#pragma once

// Finds a case-blind pattern in a buffer without folding the buffer first. Sixteen starts at a
// time are tested at once for the pattern's first and last bytes in either case, and only the
// few starts where both fit are compared in full through the fold. Folding every byte of a
// block before an exact search cost four times the search; this costs little more than it.
// Where the data makes many starts fit and fail (a run of one letter searched for with another
// at its end), it falls back to folding the rest of the buffer, so no buffer costs more than
// about twice the folding would.
//
// In UTF-8 and UTF-16LE the pattern's letters are units with the bytes of each case, not one
// folded byte each: the quick test looks at the byte of the first and of the last character that
// differs most between letters (SearchPattern's anchors), and a start is compared unit by unit.

#include "search/SearchPattern.h"

#include <cstdint>
#include <vector>

class CaseBlindMatcher
{
public:
    // pattern.bytes are folded through pattern.fold, as MakeSearchPattern leaves them.
    explicit CaseBlindMatcher(const SearchPattern& pattern);

    // The first and the last start in hay[0, len) at which the whole pattern matches; -1 where
    // none does.
    std::int64_t First(const unsigned char* hay, std::int64_t len);
    std::int64_t Last(const unsigned char* hay, std::int64_t len);

private:
    // The bytes of one pattern byte's case class, at most two; more make the quick test useless.
    struct Variants {
        unsigned char a = 0, b = 0;
        bool few = true;
    };
    Variants VariantsOf(unsigned char folded) const;
    Variants VariantsAt(int anchor) const;
    bool MatchesAt(const unsigned char* start);
    bool UnitsMatchAt(const unsigned char* start);
    std::int64_t FirstPlain(const unsigned char* hay, std::int64_t count);
    std::int64_t LastPlain(const unsigned char* hay, std::int64_t count);
    // Whether the comparisons so far have cost more than folding the scanned bytes would.
    bool OverBudget(std::int64_t scanned) const;
    std::int64_t FirstFolded(const unsigned char* hay, std::int64_t from, std::int64_t len);
    std::int64_t LastFolded(const unsigned char* hay, std::int64_t len);
    void Fold(const unsigned char* from, std::int64_t n);

    const std::vector<unsigned char>& m_bytes;
    const CaseFold& m_fold;
    const std::vector<CaseUnit>& m_units;
    std::int64_t m_m;
    std::int64_t m_firstAt = 0;  // the bytes of a start the quick test looks at
    std::int64_t m_lastAt = 0;
    Variants m_first;
    Variants m_last;
    std::int64_t m_work = 0;  // bytes compared in full for the current buffer
    std::vector<unsigned char> m_folded;
};
