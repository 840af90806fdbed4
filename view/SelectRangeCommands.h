#pragma once

// Select all and select a range on the byte view: the whole file, or a range typed as a start
// and an end or a length, shown as go to address shows its start.

#include "dialogs/SelectRangeDlg.h"

#include "document/FileOffset.h"

class CTolvaneView;

class CSelectRangeCommands
{
public:
    explicit CSelectRangeCommands(CTolvaneView* view) : m_pView(view) {}

    void OnSelectAll();
    void OnSelectRange();
    // A file with bytes and no job running.
    bool CanSelect() const;
    // Selects [first, last], both included, with the caret on first and first shown as go to
    // address shows it. A range of one byte leaves the caret on it, nothing else selected.
    void Select(FileOffset first, FileOffset last);

    // Remembers the entries and the choices until the program ends.
    CSelectRangeDlg m_dlg;

private:
    CTolvaneView* m_pView;
};
