#pragma once

// Find and replace on the byte view: the dialog, whose "Найти далее" selects the next hit after
// the caret, "Заменить" replaces the hit selected (where it still is) and finds the next one
// after it, and "Заменить все" replaces every hit from the caret to the end on a thread of its
// own, with progress and Esc, as one undo step. The finds run as find's do (the page takes no
// keys meanwhile); the writes all go through the document, on the window's thread: the replace's
// thread hands each block of hits over and waits for it to be written.

#include "view/BackgroundCommand.h"

#include "dialogs/ReplaceDlg.h"
#include "document/FileOffset.h"
#include "document/WritePiece.h"
#include "search/SearchPattern.h"

#include <memory>
#include <vector>

class CTolvaneView;
class ReplaceJob;
class SearchJob;
struct ReplaceHandOver;

class CReplaceCommands : public CBackgroundCommand
{
public:
    explicit CReplaceCommands(CTolvaneView* view);
    ~CReplaceCommands() override;

    void OnReplace();
    // A file that may be written (the edit gate) with bytes in it, and no job running.
    bool CanReplace() const;
    // Stops a running job and forgets it: its file has gone.
    void Abandon();

    // Remembers the entries and the choices until the program ends.
    CReplaceDlg m_dlg;

private:
    // The dialog's entries through the table shown now; false (and said) when they are wrong.
    bool ReadEntries();
    void FindNext(FileOffset from);
    // Where "Найти далее" looks from: after the hit selected, else from the caret's byte.
    FileOffset NextFrom() const;
    void ReplaceOne();
    void ReplaceAll();
    void JobEnded() override;
    void FoundEnded();
    void ReplacedEnded();
    // Writes one block of hits on the window's thread; false when it was not written.
    bool WriteBlock(std::vector<WritePiece>& pieces);

    SearchPattern m_pattern;
    std::vector<unsigned char> m_with;
    FileOffset m_nSearchFrom = 0;
    std::unique_ptr<SearchJob> m_pSearch;
    std::unique_ptr<ReplaceJob> m_pReplace;
    std::shared_ptr<ReplaceHandOver> m_pHandOver;
    bool m_bFirstBlock = true;
};
