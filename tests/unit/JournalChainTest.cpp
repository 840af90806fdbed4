// The undo and redo chain that a journal's records build: which step comes next, what a new edit
// does to the redo chain, which records are refused as out of place, and the cap.

#include "journal/JournalChain.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> B(std::initializer_list<int> bytes)
{
    std::vector<unsigned char> v;
    for (int b : bytes)
        v.push_back(static_cast<unsigned char>(b));
    return v;
}

// Applies an edit of one byte at offset from `from` to `to`.
bool Edit(CJournalChain& chain, std::int64_t offset, int from, int to)
{
    return chain.Apply(chain.MakeEdit(offset, B({from}), B({to})));
}

// The chain's steps as (offset, byte the step writes), undos from the next one on, then redos.
std::vector<std::pair<std::int64_t, int>> Steps(CJournalChain chain)
{
    std::vector<std::pair<std::int64_t, int>> steps;
    while (chain.CanRedo()) {
        steps.emplace_back(chain.NextRedo().offset, -chain.NextRedo().after[0]);
        chain.TakeRedo();
    }
    while (chain.CanUndo()) {
        steps.emplace_back(chain.NextUndo().offset, chain.NextUndo().before[0]);
        chain.TakeUndo();
    }
    return steps;
}

}  // namespace

TEST(JournalChainTest, UndoesNewestFirstRedoesInTurnAndANewEditEndsRedo)
{
    CJournalChain chain(100);
    ASSERT_TRUE(Edit(chain, 10, 0x41, 0x42));
    ASSERT_TRUE(Edit(chain, 20, 0x50, 0x51));
    ASSERT_TRUE(Edit(chain, 10, 0x42, 0x43));
    EXPECT_EQ(chain.UndoCount(), 3u);
    EXPECT_FALSE(chain.CanRedo());

    // The newest first: offset 10 back from 43 to 42.
    ASSERT_EQ(chain.NextUndo().offset, 10);
    EXPECT_EQ(chain.NextUndo().after, B({0x43}));
    EXPECT_EQ(chain.MakeUndo().before, B({0x43}));
    EXPECT_EQ(chain.MakeUndo().after, B({0x42}));
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    EXPECT_EQ(chain.NextUndo().offset, 10);
    EXPECT_EQ(chain.NextUndo().after, B({0x42}));
    // The redo chain: the edit undone last comes back first.
    ASSERT_EQ(chain.RedoCount(), 2u);
    EXPECT_EQ(chain.NextRedo().offset, 20);
    ASSERT_TRUE(chain.Apply(chain.MakeRedo()));
    EXPECT_EQ(chain.NextRedo().offset, 10);
    EXPECT_EQ(chain.NextRedo().after, B({0x43}));

    ASSERT_TRUE(Edit(chain, 30, 0, 1));
    EXPECT_FALSE(chain.CanRedo());
    EXPECT_EQ(chain.UndoCount(), 3u);
    EXPECT_EQ(chain.NextUndo().offset, 30);
}

TEST(JournalChainTest, ARecordOutOfPlaceIsRefusedAndChangesNothing)
{
    CJournalChain chain(100);
    ASSERT_TRUE(Edit(chain, 1, 0xA0, 0xA1));
    ASSERT_TRUE(Edit(chain, 2, 0xB0, 0xB1));
    const JournalRecord older = [] {
        CJournalChain c(100);
        return c.MakeEdit(1, B({0xA0}), B({0xA1}));  // number 1 again
    }();

    struct Case {
        const char* what;
        JournalRecord record;
    };
    std::vector<Case> cases;
    cases.push_back({"an edit whose number does not grow", older});
    JournalRecord undoOfOlder = chain.MakeUndo();
    undoOfOlder.sequence = 1;
    undoOfOlder.offset = 1;
    undoOfOlder.before = B({0xA1});
    undoOfOlder.after = B({0xA0});
    cases.push_back({"an undo of an edit that is not the newest", undoOfOlder});
    JournalRecord wrongBytes = chain.MakeUndo();
    wrongBytes.after = B({0x00});
    cases.push_back({"an undo that writes other bytes than the edit found", wrongBytes});
    JournalRecord wrongOffset = chain.MakeUndo();
    wrongOffset.offset = 3;
    cases.push_back({"an undo at another offset", wrongOffset});
    JournalRecord redo = chain.MakeUndo();
    redo.kind = JournalRecord::Kind::Redo;
    cases.push_back({"a redo with nothing undone", redo});
    JournalRecord uneven = chain.MakeEdit(5, B({1, 2}), B({3}));
    cases.push_back({"an edit of uneven lengths", uneven});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Steps(chain);
        EXPECT_FALSE(chain.Apply(c.record));
        EXPECT_EQ(Steps(chain), before);
    }
    // A redo of an edit other than the one undone last.
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    JournalRecord redoOfFirst = chain.MakeRedo();
    ASSERT_EQ(redoOfFirst.sequence, 1u);
    redoOfFirst.sequence = 2;
    EXPECT_FALSE(chain.Apply(redoOfFirst));
    EXPECT_EQ(chain.RedoCount(), 2u);
}

TEST(JournalChainTest, KeepsTheNewestEditsUpToItsCapacity)
{
    CJournalChain chain(5);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Edit(chain, i, i, i + 100));
    ASSERT_EQ(chain.UndoCount(), 5u);
    // Offsets 7 down to 3: the three oldest went.
    std::vector<std::int64_t> offsets;
    while (chain.CanUndo()) {
        offsets.push_back(chain.NextUndo().offset);
        chain.TakeUndo();
    }
    EXPECT_EQ(offsets, (std::vector<std::int64_t>{7, 6, 5, 4, 3}));
    // An edit still gets a number above every earlier one, also above those that went.
    EXPECT_EQ(chain.NextSequence(), 9u);
}

TEST(JournalChainTest, KeepsNoMoreBytesThanItsBudgetButAlwaysTheNewestEdit)
{
    // Edits of 50 bytes hold 100 (before and after); the budget holds two and a half of them.
    CJournalChain chain(100, 250);
    auto big = [&](std::int64_t offset, std::size_t n) {
        return chain.Apply(chain.MakeEdit(offset, std::vector<unsigned char>(n, 1), std::vector<unsigned char>(n, 2)));
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(big(i * 100, 50));
    EXPECT_EQ(chain.UndoCount(), 2u);
    EXPECT_EQ(chain.Bytes(), 200u);
    EXPECT_EQ(chain.NextUndo().offset, 300);
    // Undone edits still count, and go with the redo chain when a new edit ends it.
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    EXPECT_EQ(chain.Bytes(), 200u);
    ASSERT_TRUE(big(1000, 10));
    EXPECT_EQ(chain.Bytes(), 120u);
    EXPECT_FALSE(chain.CanRedo());
    // An extension of the newest edit past the budget lets the older edits go.
    ASSERT_TRUE(chain.CanExtend(1010, 70));
    ASSERT_TRUE(chain.Apply(chain.MakeExtend(1010, std::vector<unsigned char>(70, 3), std::vector<unsigned char>(70, 4))));
    EXPECT_EQ(chain.UndoCount(), 1u);
    EXPECT_EQ(chain.Bytes(), 160u);
    // One edit larger than the whole budget is kept: it is the one the user may want back.
    ASSERT_TRUE(big(5000, 400));
    EXPECT_EQ(chain.UndoCount(), 1u);
    EXPECT_EQ(chain.NextUndo().offset, 5000);
    EXPECT_EQ(chain.Bytes(), 800u);
}

TEST(JournalChainTest, ItsRebuildRecordsBuildTheSameChain)
{
    CJournalChain chain(100);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Edit(chain, i * 10, i, i + 1));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    ASSERT_TRUE(chain.Apply(chain.MakeRedo()));

    CJournalChain rebuilt(100);
    std::size_t records = 0;
    chain.ForEachRebuildRecord([&](const JournalRecord& r) {
        EXPECT_TRUE(rebuilt.Apply(r)) << records;
        ++records;
    });
    EXPECT_EQ(records, chain.RebuildSize());
    EXPECT_EQ(rebuilt.UndoCount(), 4u);
    EXPECT_EQ(rebuilt.RedoCount(), 2u);
    EXPECT_EQ(Steps(rebuilt), Steps(chain));
    EXPECT_EQ(rebuilt.NextSequence(), chain.NextSequence());
}

// Typing that goes on: bytes written just after the newest edit join it, so one undo takes the
// whole run back; anything in between (a step, a gap, another edit) makes the next write an edit
// of its own.
TEST(JournalChainTest, AnExtensionJoinsTheNewestEditAndOnlyThat)
{
    CJournalChain chain(100);
    ASSERT_TRUE(Edit(chain, 7, 0x10, 0x20));
    ASSERT_TRUE(Edit(chain, 40, 0x30, 0x31));
    ASSERT_TRUE(chain.CanExtend(41, 1));
    ASSERT_TRUE(chain.Apply(chain.MakeExtend(41, B({0x32}), B({0x33}))));
    ASSERT_TRUE(chain.Apply(chain.MakeExtend(42, B({0x34, 0x35}), B({0x36, 0x37}))));
    EXPECT_EQ(chain.UndoCount(), 2u);
    EXPECT_EQ(chain.NextUndo().offset, 40);
    EXPECT_EQ(chain.NextUndo().before, B({0x30, 0x32, 0x34, 0x35}));
    EXPECT_EQ(chain.NextUndo().after, B({0x31, 0x33, 0x36, 0x37}));
    // The undo of the joined edit is one record over the whole run.
    const JournalRecord undo = chain.MakeUndo();
    EXPECT_EQ(undo.offset, 40);
    EXPECT_EQ(undo.after, B({0x30, 0x32, 0x34, 0x35}));

    struct Case {
        const char* what;
        std::int64_t offset;
    };
    const Case gaps[] = {{"a byte past the next", 45}, {"the run's last byte again", 43}, {"before the run", 39}};
    for (const Case& c : gaps) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(chain.CanExtend(c.offset, 1));
        EXPECT_FALSE(chain.Apply(chain.MakeExtend(c.offset, B({0}), B({1}))));
    }
    EXPECT_EQ(chain.NextUndo().after.size(), 4u);
    // An extension under any other number than the newest edit's is out of place.
    JournalRecord stale = chain.MakeExtend(44, B({0}), B({1}));
    stale.sequence = 1;
    EXPECT_FALSE(chain.Apply(stale));

    // After an undo, and after the redo that brings it back, the run is closed.
    ASSERT_TRUE(chain.Apply(chain.MakeUndo()));
    EXPECT_FALSE(chain.CanExtend(8, 1)) << "the older edit is not extended by what follows an undo";
    EXPECT_FALSE(chain.Apply(chain.MakeExtend(8, B({0}), B({1}))));
    ASSERT_TRUE(chain.Apply(chain.MakeRedo()));
    EXPECT_FALSE(chain.CanExtend(44, 1));
    // A write the journal could not record closes it too.
    ASSERT_TRUE(Edit(chain, 50, 1, 2));
    ASSERT_TRUE(chain.CanExtend(51, 1));
    chain.EndRedo();
    EXPECT_FALSE(chain.CanExtend(51, 1));
}

TEST(JournalChainTest, AnEditGrowsByExtensionsNoFurtherThanOneRecordHolds)
{
    CJournalChain chain(10);
    ASSERT_TRUE(chain.Apply(chain.MakeEdit(0, std::vector<unsigned char>(kMaxRecordBytes - 1, 0),
                                           std::vector<unsigned char>(kMaxRecordBytes - 1, 1))));
    EXPECT_FALSE(chain.CanExtend(std::int64_t(kMaxRecordBytes) - 1, 2));
    ASSERT_TRUE(chain.CanExtend(std::int64_t(kMaxRecordBytes) - 1, 1));
    ASSERT_TRUE(chain.Apply(chain.MakeExtend(std::int64_t(kMaxRecordBytes) - 1, B({0}), B({1}))));
    EXPECT_FALSE(chain.CanExtend(std::int64_t(kMaxRecordBytes), 1));
    // Rebuilt, the joined edit is one record again, which the record's limit must allow.
    CJournalChain rebuilt(10);
    chain.ForEachRebuildRecord([&](const JournalRecord& r) { EXPECT_TRUE(rebuilt.Apply(r)); });
    ASSERT_EQ(rebuilt.UndoCount(), 1u);
    EXPECT_EQ(rebuilt.NextUndo().before.size(), kMaxRecordBytes);
}
