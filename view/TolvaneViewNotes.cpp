// The byte view's notes in the status bar's message pane: what a command or key said (a note
// stands until the next move or command), why a change was refused, and what a file is when it
// opens. The pane's idle text, the selection or the lost name, is ShowMessagePane's.

#include "view/TolvaneView.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

void CTolvaneView::ShowNote(const QString& text)
{
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) {
        frame->SetMessageText(text);
        m_bNote = true;
    }
}

void CTolvaneView::ClearNote()
{
    if (!m_bNote)
        return;
    m_bNote = false;
    ShowMessagePane();
}

void CTolvaneView::SayRefused(EditRefusal why)
{
    AfxMessageBeep();
    const CTolvaneDoc* doc = GetDocument();
    UINT text = 0;
    switch (why) {
    case EditRefusal::ReadOnly: text = doc && doc->IsBlockDevice() ? IDS_EDIT_DEVICE_READ_ONLY : IDS_EDIT_READ_ONLY; break;
    case EditRefusal::NameLost: text = doc ? CTolvaneDoc::LostNameText(doc->GetPathState()).status : 0; break;
    case EditRefusal::JobRunning: text = IDS_EDIT_JOB_RUNNING; break;
    case EditRefusal::Empty: text = IDS_EDIT_EMPTY; break;
    case EditRefusal::NoFile:
    case EditRefusal::None: break;
    }
    if (text != 0)
        ShowNote(AfxLoadString(text));
}

void CTolvaneView::OnCommandKeyRefused(UINT nID)
{
    // The keys that would change the file: their refusal says why instead of nothing at all.
    if (nID != ID_EDIT_PASTE && nID != ID_CHANGE_VALUE)
        return;
    const EditRefusal why = EditRefused();
    if (why != EditRefusal::None && why != EditRefusal::NoFile)
        SayRefused(why);
}

void CTolvaneView::ShowOpenNote()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CTolvaneDoc* doc = GetDocument();
    if (!frame || !doc)
        return;
    // A note, not the idle text: the first prompt takes its place, as it takes any other's,
    // and the next file's open puts the idle text back (ShowPathState, just before).
    const QString note = doc->GetOpenNote();
    if (!note.isEmpty())
        frame->SetMessageText(note);
}
