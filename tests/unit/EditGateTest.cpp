/*
 * Runs a table of conditions through EditGate and checks the one refusal that comes back. The
 * first row is a state in which editing is allowed; the others copy it and spoil one or two
 * fields. Rows that spoil two pin the precedence: no file beats read only, read only beats a
 * running job, and a lost name or a running job beats an empty file.
 */
#include "view/EditGate.h"

#include <gtest/gtest.h>

TEST(EditGateTest, RefusesForTheFirstReasonThatHolds)
{
    struct Case {
        const char* name;
        EditConditions c;
        // Left as {}, the needs keep their defaults, under which a lost name and an empty file
        // both refuse; setting named or byte to false drops that demand.
        EditNeeds needs;
        EditRefusal want;
    };
    const EditConditions ok{.hasFile = true, .readOnly = false, .named = true, .jobRunning = false, .empty = false};
    // Changes a copy, so no row's spoiled field leaks into the next.
    auto with = [&](auto change) {
        EditConditions c = ok;
        change(c);
        return c;
    };
    const Case kCases[] = {
        {"writable", ok, {}, EditRefusal::None},
        {"no file", with([](auto& c) { c.hasFile = false; }), {}, EditRefusal::NoFile},
        {"read only", with([](auto& c) { c.readOnly = true; }), {}, EditRefusal::ReadOnly},
        {"name lost", with([](auto& c) { c.named = false; }), {}, EditRefusal::NameLost},
        {"name lost, the document says so", with([](auto& c) { c.named = false; }), {.named = false},
         EditRefusal::None},
        {"a job runs", with([](auto& c) { c.jobRunning = true; }), {}, EditRefusal::JobRunning},
        {"empty file", with([](auto& c) { c.empty = true; }), {}, EditRefusal::Empty},
        {"empty file, no byte needed", with([](auto& c) { c.empty = true; }), {.byte = false}, EditRefusal::None},
        // Several at once: the one the user can least change is said.
        {"read only and running", with([](auto& c) { c.readOnly = c.jobRunning = true; }), {}, EditRefusal::ReadOnly},
        {"lost and empty", with([](auto& c) { c.named = false, c.empty = true; }), {}, EditRefusal::NameLost},
        {"running and empty", with([](auto& c) { c.jobRunning = c.empty = true; }), {}, EditRefusal::JobRunning},
        {"nothing open, read only", with([](auto& c) { c.hasFile = false, c.readOnly = true; }), {},
         EditRefusal::NoFile},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(EditGate(c.c, c.needs), c.want) << c.name;
}
