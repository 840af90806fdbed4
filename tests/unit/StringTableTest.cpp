// Strings are added to the table by many hands; two texts under one number would leave one of
// them unreachable, and the lookup would show the other wherever either is asked for.

#include "res/Resource.h"

#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(StringTableTest, EveryNumberNamesOneText)
{
    std::map<UINT, const char*> seen;
    for (const StringResource& s : TolvaneResources().strings) {
        auto [it, inserted] = seen.emplace(s.id, s.text);
        EXPECT_TRUE(inserted) << "string " << s.id << " is both \"" << it->second << "\" and \"" << s.text
                              << "\"";
    }
}

}  // namespace
