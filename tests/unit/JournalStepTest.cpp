// A step made of pieces far apart: the chain undoes and redoes it whole, lets it go whole when
// older steps make room, and writes it back as the same step when the journal is compacted.

#include "journal/JournalChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

JournalEntry Piece(std::int64_t offset, unsigned char before, unsigned char after)
{
    return {0, offset, {before}, {after}};
}

// Applies what MakeStep gives, as a journal does once its append is durable.
void ApplyStep(CJournalChain& chain, std::vector<JournalEntry> pieces, bool join)
{
    for (const JournalRecord& r : chain.MakeStep(std::move(pieces), join))
        ASSERT_TRUE(chain.Apply(r));
}

void ApplyEdit(CJournalChain& chain, std::int64_t offset)
{
    ASSERT_TRUE(chain.Apply(chain.MakeEdit(offset, {1}, {2})));
}

TEST(JournalStepTest, AStepOfPiecesIsUndoneAndRedoneWhole)
{
    CJournalChain chain(100);
    ApplyEdit(chain, 0);
    ApplyStep(chain, {Piece(10, 'a', 'A'), Piece(500, 'b', 'B')}, false);
    // A later block joins the same step.
    ASSERT_TRUE(chain.CanJoin());
    ApplyStep(chain, {Piece(9000, 'c', 'C')}, true);
    EXPECT_EQ(chain.UndoStepSize(), 3u);
    const std::vector<JournalRecord> undo = chain.MakeUndoStep();
    ASSERT_EQ(undo.size(), 3u);
    EXPECT_EQ(undo[0].offset, 9000);  // newest piece first
    for (const JournalRecord& r : undo)
        ASSERT_TRUE(chain.Apply(r));
    EXPECT_EQ(chain.UndoStepSize(), 1u);  // the edit before it, alone
    EXPECT_EQ(chain.RedoStepSize(), 3u);
    EXPECT_FALSE(chain.CanJoin());
    const std::vector<JournalRecord> redo = chain.MakeRedoStep();
    ASSERT_EQ(redo.size(), 3u);
    EXPECT_EQ(redo[0].offset, 10);  // first piece first
    for (const JournalRecord& r : redo)
        ASSERT_TRUE(chain.Apply(r));
    EXPECT_EQ(chain.UndoStepSize(), 3u);
    // A piece cannot join once something was undone or redone since.
    EXPECT_FALSE(chain.Apply(chain.MakeStep({Piece(1, 'x', 'y')}, true).front()));
}

TEST(JournalStepTest, TheCapacityCountsStepsAndOlderStepsGoWhole)
{
    CJournalChain chain(3);
    ApplyStep(chain, {Piece(0, 1, 2), Piece(10, 1, 2)}, false);
    ApplyEdit(chain, 20);
    ApplyEdit(chain, 30);
    // Four entries in three steps: within the capacity.
    EXPECT_EQ(chain.UndoCount(), 4u);
    // A fourth step passes it, and the oldest goes whole.
    ApplyEdit(chain, 35);
    EXPECT_EQ(chain.UndoCount(), 3u);
    EXPECT_EQ(chain.NextUndo().offset, 35);
    // A step of more pieces than the capacity stays, and stays when edits follow it.
    ApplyStep(chain, {Piece(40, 1, 2), Piece(50, 1, 2), Piece(60, 1, 2), Piece(70, 1, 2), Piece(80, 1, 2)}, false);
    ApplyEdit(chain, 90);
    EXPECT_EQ(chain.UndoStepSize(), 1u);
    EXPECT_EQ(chain.UndoCount(), 7u);  // the edit at 35, the five pieces and the edit at 90: 30 went
    for (const JournalRecord& r : chain.MakeUndoStep())
        ASSERT_TRUE(chain.Apply(r));
    EXPECT_EQ(chain.UndoStepSize(), 5u);
    // Undone and redone, the step still counts as one.
    for (const JournalRecord& r : chain.MakeUndoStep())
        ASSERT_TRUE(chain.Apply(r));
    for (const JournalRecord& r : chain.MakeRedoStep())
        ASSERT_TRUE(chain.Apply(r));
    ApplyEdit(chain, 95);
    EXPECT_EQ(chain.UndoStepSize(), 1u);
    EXPECT_EQ(chain.UndoCount(), 7u);
}

TEST(JournalStepTest, ARebuiltChainHoldsTheSameSteps)
{
    CJournalChain chain(100);
    ApplyEdit(chain, 0);
    ApplyStep(chain, {Piece(10, 1, 2), Piece(20, 1, 2)}, false);
    ApplyStep(chain, {Piece(30, 1, 2), Piece(40, 1, 2), Piece(50, 1, 2)}, false);
    for (const JournalRecord& r : chain.MakeUndoStep())
        ASSERT_TRUE(chain.Apply(r));
    CJournalChain rebuilt(100);
    chain.ForEachRebuildRecord([&](const JournalRecord& r) { ASSERT_TRUE(rebuilt.Apply(r)); });
    EXPECT_EQ(rebuilt.UndoStepSize(), 2u);
    EXPECT_EQ(rebuilt.RedoStepSize(), 3u);
    EXPECT_EQ(rebuilt.UndoCount(), 3u);
}

}  // namespace
