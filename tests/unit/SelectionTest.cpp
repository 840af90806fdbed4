// The selection's state: its two ends whichever way it runs, a selection of the largest file,
// its clipping when the file shrinks, and pane 0's text in the address column's digits.

#include "selection/Selection.h"

#include <gtest/gtest.h>

namespace {

constexpr FileOffset k4GiB = FileOffset(1) << 32;

Selection Selected(FileOffset anchor, FileOffset caret)
{
    Selection s;
    s.Extend(anchor, caret);
    return s;
}

TEST(SelectionTest, TheFirstSelectingMoveAnchorsItAndLaterOnesMoveOnlyTheCaret)
{
    Selection s;
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_FALSE(s.Contains(0));

    s.Extend(10, 11);  // Shift+Right from 10
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(s.Start(), 10);
    EXPECT_EQ(s.End(), 11);
    EXPECT_EQ(s.Length(), 2);

    s.Extend(11, 3);  // then Shift+Home back past the anchor
    EXPECT_EQ(s.anchor, 10);
    EXPECT_EQ(s.caret, 3);
    EXPECT_EQ(s.Start(), 3);
    EXPECT_EQ(s.End(), 10);
    EXPECT_EQ(s.Length(), 8);
    EXPECT_TRUE(s.Contains(3));
    EXPECT_TRUE(s.Contains(10));
    EXPECT_FALSE(s.Contains(2));
    EXPECT_FALSE(s.Contains(11));

    s.Extend(3, 10);  // back onto the anchor: one byte stays selected
    EXPECT_TRUE(s.IsActive());
    EXPECT_EQ(s.Length(), 1);

    s.Clear();
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(s.Length(), 0);
    EXPECT_FALSE(s.Contains(10));
}

TEST(SelectionTest, ASelectionMayBeTheWholeOfTheLargestFile)
{
    for (const Selection& s : {Selected(0, kMaxFileLength - 1), Selected(kMaxFileLength - 1, 0)}) {
        EXPECT_EQ(s.Start(), 0);
        EXPECT_EQ(s.End(), kMaxFileLength - 1);
        EXPECT_EQ(s.Length(), kMaxFileLength);
        EXPECT_TRUE(s.Contains(kMaxFileLength - 1));
    }
    // Offsets beyond any file are kept within it, so the length can never leave 64 bits.
    const Selection wild = Selected(-5, INT64_MAX);
    EXPECT_EQ(wild.Start(), 0);
    EXPECT_EQ(wild.End(), kMaxFileLength - 1);
    EXPECT_EQ(wild.Length(), kMaxFileLength);
}

TEST(SelectionTest, AShrunkFileClipsTheSelectionOrEndsIt)
{
    struct Case {
        FileOffset anchor, caret, length;
        bool active;
        FileOffset clippedAnchor, clippedCaret;
    };
    const Case cases[] = {
        {10, 20, 100, true, 10, 20},  // untouched
        {10, 20, 21, true, 10, 20},   // the last selected byte is the file's last
        {10, 20, 15, true, 10, 14},   // cut inside, run forward
        {20, 10, 15, true, 14, 10},   // cut inside, run backward: the anchor is clipped
        {10, 20, 11, true, 10, 10},   // one byte left
        {10, 20, 10, false, 0, 0},    // cut at the first selected byte
        {10, 20, 0, false, 0, 0},     // emptied
        {kMaxFileLength - 1, 0, k4GiB, true, k4GiB - 1, 0},
    };
    for (const Case& c : cases) {
        Selection s = Selected(c.anchor, c.caret);
        s.ClipToLength(c.length);
        EXPECT_EQ(s.IsActive(), c.active) << c.anchor << ".." << c.caret << " in " << c.length;
        if (s.IsActive()) {
            EXPECT_EQ(s.anchor, c.clippedAnchor) << c.anchor << ".." << c.caret << " in " << c.length;
            EXPECT_EQ(s.caret, c.clippedCaret) << c.anchor << ".." << c.caret << " in " << c.length;
        }
    }
    Selection none;
    none.ClipToLength(0);
    EXPECT_FALSE(none.IsActive());
}

TEST(SelectionTest, PaneTextGivesTheOffsetsInTheAddressColumnsDigits)
{
    struct Case {
        FileOffset anchor, caret, fileLength;
        const char* text;
    };
    const Case cases[] = {
        {0x10, 0x13, 0x100, "Выделено: 4 байта (0x00000010–0x00000013)"},
        {0x13, 0x10, 0x100, "Выделено: 4 байта (0x00000010–0x00000013)"},
        {0xAB, 0xAB, 0x100, "Выделено: 1 байт (0x000000AB–0x000000AB)"},
        {0, k4GiB - 1, k4GiB, "Выделено: 4294967296 байт (0x00000000–0xFFFFFFFF)"},
        // Past 4 GiB the column widens, and a small selection near the start keeps its width.
        {0, 1, k4GiB + 1, "Выделено: 2 байта (0x000000000–0x000000001)"},
        {0, kMaxFileLength - 1, kMaxFileLength,
         "Выделено: 9223372036854775807 байт (0x0000000000000000–0x7FFFFFFFFFFFFFFE)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionPaneText(Selected(c.anchor, c.caret), c.fileLength).toStdString(), c.text);
    EXPECT_TRUE(SelectionPaneText(Selection(), 100).isEmpty());
}

}  // namespace
