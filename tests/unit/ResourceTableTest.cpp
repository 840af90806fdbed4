// The program's string table gives each number one text. Two texts under one number (say, two
// messages added apart that picked the same free number) would leave one of them never shown,
// and which one would depend on the order of the table.

#include "res/Resource.h"

#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>

TEST(ResourceTableTest, EveryStringNumberHasOneText)
{
    std::map<UINT, const char*> seen;
    for (const StringResource& s : TolvaneResources().strings) {
        const auto [at, added] = seen.emplace(s.id, s.text);
        EXPECT_TRUE(added) << "number " << s.id << " holds \"" << at->second << "\" and \"" << s.text << '"';
    }
    // The texts of the open file's fate are all there, each under its own number.
    for (const UINT id : {IDS_TITLE_MOVED, IDS_STATUS_MOVED, IDS_WRITE_MOVED, IDS_TITLE_DELETED, IDS_STATUS_DELETED,
                          IDS_WRITE_DELETED, IDS_TITLE_REPLACED, IDS_STATUS_REPLACED, IDS_WRITE_REPLACED})
        EXPECT_EQ(seen.count(id), 1u) << id;
}
