#pragma once

// Finds a case-blind pattern in a buffer without folding the buffer first. Sixteen starts at a
// time are tested at once for the pattern's first and last bytes in either case, and only the
// few starts where both fit are compared in full through the fold. Folding every byte of a
// block before an exact search cost four times the search; this costs little more than it.
// Where the data makes many starts fit and fail (a run of one letter searched for with another
// at its end), it falls back to folding the rest of the buffer, so no buffer costs more than
// about twice the folding would.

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
    bool MatchesAt(const unsigned char* start);
    // Whether the comparisons so far have cost more than folding the scanned bytes would.
    bool OverBudget(std::int64_t scanned) const;
    std::int64_t FirstFolded(const unsigned char* hay, std::int64_t from, std::int64_t len);
    std::int64_t LastFolded(const unsigned char* hay, std::int64_t len);
    void Fold(const unsigned char* from, std::int64_t n);

    const std::vector<unsigned char>& m_bytes;
    const CaseFold& m_fold;
    std::int64_t m_m;
    Variants m_first;
    Variants m_last;
    std::int64_t m_work = 0;  // bytes compared in full for the current buffer
    std::vector<unsigned char> m_folded;
};
