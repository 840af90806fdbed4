/*
 * Keeps one pointer to a table of system calls, which callers fetch afresh through an accessor.
 */
#include "journal/JournalSystemCalls.h"

#include <sys/uio.h>
#include <unistd.h>

namespace {

const JournalSystemCalls kSystem = {::pwrite, ::fdatasync, ::ftruncate, ::pwritev2};
const JournalSystemCalls* g_calls = &kSystem;

}  // namespace

const JournalSystemCalls& JournalCalls()
{
    return *g_calls;
}

void SetJournalSystemCallsForTesting(const JournalSystemCalls* calls)
{
    // Only the address is kept, so the table must outlive its use.
    g_calls = calls ? calls : &kSystem;
}
