// Inputs that fuzzing found to break the page arithmetic, kept so that they stay fixed.

#include "view/PageLayout.h"

#include "platform/Afx.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

// A top offset before the start of a file near 2^31 bytes: the difference of length and top
// overflowed, came out negative, and the clamp moved the page to the end of the file.
struct ClampCase {
    FileOffset top;
    FileOffset fileLength;
    int pageBytes;
};

std::ostream& operator<<(std::ostream& os, const ClampCase& c)
{
    return os << "top " << c.top << ", length " << c.fileLength << ", page " << c.pageBytes;
}

class ClampRegressionTest : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampRegressionTest, ATopBeforeTheStartClampsToTheStart)
{
    const ClampCase& c = GetParam();
    FileOffset top = c.top;
    int caret = 5;
    ClampPosition(top, caret, c.fileLength, c.pageBytes);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(caret, 5);
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, ClampRegressionTest,
                         ::testing::Values(ClampCase{-65536, 2147418112, 1010},  // the fuzzer's input
                                           ClampCase{-1, INT32_MAX, 256},        // Ctrl+Left at the start
                                           ClampCase{-16, INT32_MAX, 256},       // a line up at the start
                                           ClampCase{-256, INT32_MAX - 100, 256},  // a page up
                                           ClampCase{INT32_MIN, INT32_MAX, 16}));

// The same through the key steps that produce such a top on the largest file.
struct OverflowKeyCase {
    unsigned vk;
    bool ctrl;
};

class KeyRegressionTest : public ::testing::TestWithParam<OverflowKeyCase>
{
};

TEST_P(KeyRegressionTest, AStepBeforeTheStartOfTheLargestFileStaysAtTheStart)
{
    const KeyStep step = ApplyKey(GetParam().vk, GetParam().ctrl, 0, 0, INT32_MAX, 256, 16);
    EXPECT_EQ(step.top, 0);
    EXPECT_EQ(step.caret, 0);
}

INSTANTIATE_TEST_SUITE_P(Fuzzed, KeyRegressionTest,
                         ::testing::Values(OverflowKeyCase{VK_LEFT, true}, OverflowKeyCase{VK_UP, false}, OverflowKeyCase{VK_UP, true},
                                           OverflowKeyCase{VK_LEFT, false}, OverflowKeyCase{VK_PRIOR, false}));

}  // namespace
