#pragma once

// Whether the file may be changed now, asked alike by every command that writes (the byte
// dialog, typing and paste, the values window, undo and redo) and by their update rules, so
// that a greyed command and a refused key always agree.

// Why a change is refused, in the order they are asked.
enum class EditRefusal {
    None,        // the change may go ahead
    NoFile,      // nothing is open
    ReadOnly,    // the file was opened only to be looked at
    NameLost,    // its path no longer names it: nobody could open the change again
    JobRunning,  // a search or a save reads the file on a thread of its own
    Empty,       // the change stands on a byte, and the file has none
};

struct EditConditions {
    bool hasFile = false;
    bool readOnly = false;
    bool named = true;
    bool jobRunning = false;
    bool empty = true;
};

// What a change needs besides a writable file and no job running.
struct EditNeeds {
    // It stands on the caret's byte (an undo step does not: it may restore bytes of a file
    // another program has cut).
    bool byte = true;
    // The path still names the file. A command that lets the document refuse a lost name in
    // the name's own words (the byte dialog) asks for it itself.
    bool named = true;
};

EditRefusal EditGate(const EditConditions& c, EditNeeds needs = {});
