#pragma once

// Find, find next and find previous on the byte view: the dialog, the search on a worker
// thread with its progress in the status bar, and the view moved to the hit. While a search
// runs the window keeps painting, but no key or click reaches the page except Esc, which
// stops the search and leaves the view as it was.

#include "view/BackgroundCommand.h"

#include "dialogs/FindDlg.h"
#include "search/FileSearch.h"

#include <memory>

class CTolvaneView;
class SearchJob;

class CFindCommands : public CBackgroundCommand
{
public:
    explicit CFindCommands(CTolvaneView* view);
    ~CFindCommands() override;

    void OnFind();
    void OnFindNext() { Repeat(SearchDirection::Forward); }
    void OnFindPrev() { Repeat(SearchDirection::Backward); }
    // A file with bytes and no search running.
    bool CanFind() const;
    // Stops a running search and forgets its outcome: the file it was looking in has gone.
    void Abandon();

    // Remembers the last entry, mode and direction until the program ends.
    CFindDlg m_dlg;

private:
    void Repeat(SearchDirection direction);
    void Start(SearchDirection direction);
    void JobEnded() override;

    bool m_bHaveSearched = false;
    std::unique_ptr<SearchJob> m_pJob;
    SearchRequest m_request;
};
