/*
 * Polls one replaceable, process-wide stop callback.
 */
#include "journal/JournalStop.h"

#include <atomic>

namespace {

std::atomic<bool (*)()> g_check{nullptr};

}  // namespace

void SetJournalStopCheck(bool (*check)())
{
    g_check.store(check);
}

bool JournalStopRequested()
{
    // Loaded once, so the pointer tested is the one called.
    bool (*check)() = g_check.load();
    return check && check();
}
