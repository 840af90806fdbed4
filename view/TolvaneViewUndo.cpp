// Undo and redo on the byte view: the document takes the step over the file's journal; the view
// shows where it was taken and says what it did.

#include "view/TolvaneView.h"

#include "document/TolvaneDoc.h"
#include "res/Resource.h"

#include "platform/FrameWnd.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <vector>

namespace {

using Outcome = CTolvaneDoc::StepResult::Outcome;

// Bytes as the numeric pane shows them in HEX, a space between two; a long run is cut short.
QString HexBytes(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty())
        return AfxLoadString(IDS_STEP_PAST_END);
    constexpr std::size_t kShown = 16;
    QString text;
    for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(unsigned(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    if (bytes.size() > kShown)
        text += QStringLiteral(" …");
    return text;
}

// The texts' %1, %2 and %3, filled in as the program's other texts are, by replace.
QString Fill(UINT id, const QString& address, const QString& second, const QString& third = QString())
{
    return AfxLoadString(id)
        .replace(QLatin1String("%1"), address)
        .replace(QLatin1String("%3"), third)
        .replace(QLatin1String("%2"), second);
}

// The view after an undo or redo: moved to its offset, and what it did said.
void ShowStep(CTolvaneView& view, const CTolvaneDoc::StepResult& step, bool undo)
{
    if (step.outcome == Outcome::Nothing || step.outcome == Outcome::Declined)
        return;
    // The step's first byte, as go to address shows an offset, on a page read afresh. The step's
    // own write changes no length; where another program's did, the view follows it first.
    if (FileOffset(view.GetDocument()->GetFileLength()) != view.Page().FileLength())
        view.FollowFile();
    if (view.Page().FileLength() > 0)
        view.MoveToOffset(step.offset);
    const QString address = QStringLiteral("%1")
                                .arg(std::uint64_t(step.offset), view.Page().AddressDigits(), 16, QLatin1Char('0'))
                                .toUpper();
    switch (step.outcome) {
    case Outcome::Written:
        AfxGetMainWnd()->SetMessageText(
            Fill(undo ? IDS_UNDONE : IDS_REDONE, address, HexBytes(step.from), HexBytes(step.to)));
        break;
    case Outcome::Already:
        AfxGetMainWnd()->SetMessageText(
            Fill(undo ? IDS_UNDONE_ALREADY : IDS_REDONE_ALREADY, address, HexBytes(step.to)));
        break;
    case Outcome::Changed:
        AfxMessageBox(Fill(undo ? IDS_UNDO_CHANGED : IDS_REDO_CHANGED, address, HexBytes(step.found),
                           HexBytes(step.from)),
                      MsgIcon::Warning, AfxGetMainWnd());
        break;
    case Outcome::Declined:
    case Outcome::Nothing:
        break;
    }
}

}  // namespace

void CTolvaneView::OnUpdateEditStep(CCmdUI* pCmdUI)
{
    const CTolvaneDoc* doc = GetDocument();
    const bool step = doc && (pCmdUI->m_nID == ID_EDIT_UNDO ? doc->CanUndo() : doc->CanRedo());
    // A step restores bytes of a file another program may have cut: it needs no byte to stand on.
    pCmdUI->Enable(step && CanEdit({.byte = false}));
}

void CTolvaneView::OnEditUndo()
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc)
        return;
    ShowStep(*this, doc->Undo(), true);
}

void CTolvaneView::OnEditRedo()
{
    CTolvaneDoc* doc = GetDocument();
    if (!doc)
        return;
    ShowStep(*this, doc->Redo(), false);
}

