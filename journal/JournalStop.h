#pragma once

// Whether the program has been asked to end (SIGTERM, a logout): a journal's long reads (a
// hostile journal of hundreds of megabytes, the sweep of a folder of them) stop then, so that a
// start-up that reads journals stays as quick to end as the program. The program's start-up
// tells the journal how to ask; without that nothing stops.

// check is called between reads; nullptr: nothing stops.
void SetJournalStopCheck(bool (*check)());
bool JournalStopRequested();
