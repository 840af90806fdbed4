#pragma once

// Find, find next and find previous on the byte view: the dialog, the search on a worker
// thread with its progress in the status bar, and the view moved to the hit. While a search
// runs the window keeps painting, but no key or click reaches the page except Esc, which
// stops the search and leaves the view as it was.

#include "view/StatusProgress.h"

#include "dialogs/FindDlg.h"
#include "search/FileSearch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class CTolvaneView;
class SearchJob;

class CFindCommands : public QObject
{
public:
    explicit CFindCommands(CTolvaneView* view);
    ~CFindCommands() override;

    void OnFind();
    void OnFindNext() { Repeat(SearchDirection::Forward); }
    void OnFindPrev() { Repeat(SearchDirection::Backward); }
    // A file with bytes and no search running.
    bool CanFind() const;
    bool IsRunning() const { return m_pJob != nullptr; }
    // Stops a running search and forgets its outcome: the file it was looking in has gone.
    void Abandon();
    // Stops a running search as Esc does.
    void Cancel();

    // Remembers the last entry, mode and direction until the program ends.
    CFindDlg m_dlg;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Repeat(SearchDirection direction);
    void Start(SearchDirection direction);
    void Finished();
    void ShowProgress();
    void EndProgress();
    QString CodePageName() const;

    CTolvaneView* m_pView;
    bool m_bHaveSearched = false;
    bool m_bEscHeld = false;  // the Esc that stopped a search has not been released yet
    std::unique_ptr<SearchJob> m_pJob;
    SearchRequest m_request;
    QTimer m_timer;
    CStatusProgress m_progress;
};
