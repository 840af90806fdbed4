#pragma once

// Fill the selection with a pattern. Within the journal's record it is one write through the
// view's write path, one undo step; a larger fill asks first, since it cannot be undone, then
// runs on a thread of its own through the document's bulk write, with its progress in the
// status bar and Esc to stop it, and says in the message pane how far it got.

#include "view/BackgroundCommand.h"

#include "dialogs/FillDlg.h"
#include "document/FileOffset.h"

#include <memory>
#include <vector>

class CTolvaneView;
class FillJob;

class CFillCommand : public CBackgroundCommand
{
public:
    explicit CFillCommand(CTolvaneView* view);
    ~CFillCommand() override;

    void OnFill();
    // A selection, a file that may be written (the edit gate) and no job running.
    bool CanFill() const;
    // Stops a running fill (what it wrote stays) and forgets it: its file has gone.
    void Abandon();

    // Remembers the entry and the mode until the program ends.
    CFillDlg m_dlg;

private:
    void JobEnded() override;
    // What the message pane says when a fill ends.
    void Say(const QString& text);

    std::unique_ptr<FillJob> m_pJob;
    FileOffset m_nLength = 0;
};
