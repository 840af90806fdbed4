// The page model's one setter: one call, one read of a page that moved, one word to the client
// of what changed; and the state as one value.

#include "view/PageModel.h"

#include "view/PageCells.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A client that counts what the model asks of it, over a file whose byte i is i & 0xFF.
class RecordingClient : public PageClient
{
public:
    struct Before {
        FileOffset offset;
        bool paneChanged;
    };
    std::vector<Before> before;
    std::vector<FileOffset> reads;
    std::vector<PageChange> shown;
    bool failRead = false;

    void BeforeMove(FileOffset offset, bool paneChanged) override { before.push_back({offset, paneChanged}); }
    void ReadPage(FileOffset top, unsigned char* data, int count) override
    {
        reads.push_back(top);
        // Half the page arrives before a failure, as a short read leaves it.
        const int delivered = failRead ? count / 2 : count;
        for (int i = 0; i < delivered; ++i)
            data[i] = static_cast<unsigned char>(top + i);
        if (failRead)
            throw CFileException(CFileException::hardIO, 5, QByteArray("f.bin"));
    }
    void ShowMove(const PageMove&, const PageChange& change) override { shown.push_back(change); }
};

class PageModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.SetFileLength(10000);
        model.SetGeometry(ComputeLayout(632, 256, 8, 16, 2));  // 16 x 16: a page of 256
        model.SetCharset(1);
        model.Rebuild();
        client = {};
    }

    RecordingClient client;
    PageModel model{&client};
};

}  // namespace

TEST_F(PageModelTest, OneMoveIsOneReadAndOneWordOfWhatChanged)
{
    struct Case {
        const char* name;
        PagePosition from;
        PageMove move;
        PagePosition at;  // after the clamp
        bool top, caret, pane;
        int reads;
    };
    const Case kCases[] = {
        {"caret on the page", {0, 5, 0}, {.to = {0, 6, 0}}, {0, 6, 0}, false, true, false, 0},
        {"page down", {0, 5, 0}, {.to = {256, 5, 0}}, {256, 5, 0}, true, false, false, 1},
        {"the other pane", {0, 5, 0}, {.to = {0, 5, 1}}, {0, 5, 1}, false, false, true, 0},
        {"nowhere", {0, 5, 0}, {.to = {0, 5, 0}}, {0, 5, 0}, false, false, false, 0},
        {"reread in place", {0, 5, 0}, {.to = {0, 5, 0}, .reread = true}, {0, 5, 0}, false, false, false, 1},
        {"past the end: the last page", {0, 5, 0}, {.to = {20000, 5, 0}}, {10000 - 256, 5, 0}, true, false, false, 1},
        {"before the start", {512, 5, 0}, {.to = {-16, 300, 0}}, {0, 255, 0}, true, true, false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        model.Move({.to = c.from});
        client = {};
        const PageChange change = model.Move(c.move);
        EXPECT_EQ(model.Position(), c.at);
        EXPECT_EQ(change.top, c.top);
        EXPECT_EQ(change.caret, c.caret);
        EXPECT_EQ(change.pane, c.pane);
        EXPECT_EQ(change.from, c.from.Offset());
        EXPECT_EQ(int(client.reads.size()), c.reads);
        ASSERT_EQ(client.shown.size(), 1u) << "the client hears of a move once";
        EXPECT_EQ(client.shown[0].top, c.top);
        // The typing hears first where the caret goes, clamped, and whether the pane changes.
        ASSERT_EQ(client.before.size(), 1u);
        EXPECT_EQ(client.before[0].offset, c.at.Offset());
        EXPECT_EQ(client.before[0].paneChanged, c.pane);
        // The page shows the bytes of its top.
        EXPECT_EQ(model.Data()[0], static_cast<unsigned char>(c.at.top));
        EXPECT_EQ(model.CaretByte(), static_cast<unsigned char>(c.at.Offset()));
    }
}

TEST_F(PageModelTest, AnEmptyFileTakesNoTypingAndKeepsTheStart)
{
    model.SetFileLength(0);
    const PageChange change = model.Move({.to = {300, 7, 1}});
    EXPECT_TRUE(client.before.empty());
    EXPECT_EQ(model.Position(), (PagePosition{0, 0, 1}));
    EXPECT_TRUE(change.pane);
}

TEST_F(PageModelTest, TheSelectionFollowsTheMovesThatSelect)
{
    using S = PageMove::Select;
    model.Move({.to = {0, 10, 0}});
    // A selecting move that stays where it is starts nothing.
    EXPECT_FALSE(model.Move({.to = {0, 10, 0}, .select = S::Extend}).selection);
    EXPECT_FALSE(model.GetSelection().IsActive());

    EXPECT_TRUE(model.Move({.to = {0, 12, 0}, .select = S::Extend}).selection);
    EXPECT_EQ(model.GetSelection().Start(), 10);
    EXPECT_EQ(model.GetSelection().End(), 12);
    // The anchor holds; the end follows, across a page.
    EXPECT_TRUE(model.Move({.to = {256, 0, 0}, .select = S::Extend}).selection);
    EXPECT_EQ(model.GetSelection().Start(), 10);
    EXPECT_EQ(model.GetSelection().End(), 256);
    EXPECT_EQ(model.SelectionOrCaret(), 10);
    // A move that keeps it leaves it; one that ends it reports that once.
    EXPECT_FALSE(model.Move({.to = {256, 3, 0}}).selection);
    EXPECT_TRUE(model.GetSelection().IsActive());
    EXPECT_TRUE(model.Move({.to = {256, 4, 0}, .select = S::End}).selection);
    EXPECT_FALSE(model.Move({.to = {256, 5, 0}, .select = S::End}).selection);
    EXPECT_EQ(model.SelectionOrCaret(), 261);

    // A drag anchors where it started, not where the caret was.
    model.Move({.to = {0, 40, 0}, .select = S::Extend, .selectFrom = 20});
    EXPECT_EQ(model.GetSelection().anchor, 20);
    EXPECT_EQ(model.GetSelection().caret, 40);
    // Cut by a shorter file: the bytes still in it stay selected.
    model.SetFileLength(30);
    EXPECT_TRUE(model.ClipSelection());
    EXPECT_EQ(model.GetSelection().End(), 29);
    EXPECT_FALSE(model.ClipSelection());
}

TEST_F(PageModelTest, AFailedReadIsShownOnceAndThenEndsTheMove)
{
    client.failRead = true;
    EXPECT_THROW(model.Move({.to = {512, 3, 0}}), CFileException);
    ASSERT_EQ(client.shown.size(), 1u) << "the caret and the status follow the page that could be read";
    EXPECT_TRUE(client.shown[0].top);
    EXPECT_EQ(model.Top(), 512);
    // What arrived is shown, the rest as zeros, and the text says the same.
    EXPECT_EQ(model.Data()[1], static_cast<unsigned char>(513));
    EXPECT_EQ(model.Data()[200], 0);
    const PageGeometry& g = model.Geometry();
    EXPECT_EQ(std::string(model.Text() + DigitColumn(g, 2, 1), 2), "01");
    EXPECT_EQ(std::string(model.Text() + 200 / 16 * g.lineLength + DigitColumn(g, 2, 200), 2), "00");
}

TEST_F(PageModelTest, TheStateIsOneValueThatComesBackWhole)
{
    model.Move({.to = {256, 9, 1}});
    model.Move({.to = {256, 20, 1}, .select = PageMove::Select::Extend});
    model.SetRadix(1);
    model.SetCharset(0);
    model.Rebuild();
    const PageState saved = model.State();

    model.SetFileLength(50);
    model.SetRadix(3);
    model.SetCharset(1);
    model.SetGeometry(ComputeLayout(320, 64, 8, 16, 2));
    model.Reset();
    model.Rebuild();
    ASSERT_FALSE(model.State() == saved);

    const unsigned char* table = model.CharTable();
    model.Restore(saved);
    EXPECT_TRUE(model.State() == saved);
    EXPECT_EQ(model.CharTable(), table) << "those who hold the table keep a valid pointer";
    EXPECT_EQ(model.CharTable()[0xE0], saved.charTable[0xE0]);
}
