/*
 * Fills the selection with a repeated pattern in one of two ways. A length within the document's
 * undo limit is built in memory and written at once through the view; a longer one, once the user
 * agrees to lose undo, is written by a job. That job's end comes back through JobEnded, which
 * closes the bulk write, refreshes the view and reports the outcome.
 */
#include "view/FillCommand.h"

#include "fill/FillJob.h"
#include "fill/FillPattern.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "view/TolvaneView.h"

#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

CFillCommand::CFillCommand(CTolvaneView* view) : CBackgroundCommand(view, Hold::PageInput) {}

CFillCommand::~CFillCommand()
{
    // The job goes first, while the object its callback captures is still whole.
    m_pJob.reset();
}

bool CFillCommand::CanFill() const
{
    return m_pView->Page().GetSelection().IsActive() && m_pView->CanEdit() && !IsRunning();
}

void CFillCommand::Say(const QString& text)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->SetMessageText(text);
}

void CFillCommand::OnFill()
{
    if (!CanFill())
        return;
    CTolvaneDoc* doc = m_pView->GetDocument();
    m_dlg.m_pCharTable = m_pView->Page().CharTable();
    m_dlg.m_strCodePage = m_pView->Page().CodePageName();
    if (m_dlg.DoModal() != IDOK)
        return;
    // The selection as the file now stands: another program may have cut it meanwhile.
    m_pView->FollowFile();
    const Selection& selection = m_pView->Page().GetSelection();
    // Asked a second time because the dialog and FollowFile may have changed both answers; start
    // and length are read only after this.
    if (!selection.IsActive() || !CanFill())
        return;
    const FileOffset start = selection.Start();
    const FileOffset length = selection.Length();
    // A length equal to the limit still takes the undoable way, and the limit also bounds the
    // memory the repeated bytes need.
    if (FileOffset(doc->MaxUndoableBytes()) >= length) {
        const std::vector<unsigned char> bytes = RepeatedPattern(m_dlg.m_bytes, std::size_t(length));
        if (m_pView->ApplyWrite(start, bytes))
            Say(AfxLoadString(IDS_FILL_DONE).arg(qlonglong(length)));
        return;
    }
    if (!AfxQuestionBox(AfxLoadString(IDS_WRITE_WITHOUT_UNDO), MsgIcon::Warning, false, AfxGetMainWnd()))
        return;
    // Refused here, before any thread starts, as every write is: read-only, a lost name.
    std::unique_ptr<CBulkWrite> write = doc->BeginBulkWrite(start, length);
    m_nLength = length;
    m_pJob = std::make_unique<FillJob>([this] { PostFinished(); });
    HoldInput();
    m_pJob->Start(std::move(write), m_dlg.m_bytes);
    Run(Job::Of(*m_pJob), {m_dlg.m_strPattern, IDS_FILL_RUNNING, IDS_FILL_RUNNING_SHORT});
}

void CFillCommand::Abandon()
{
    m_pJob.reset();
    Forget();
}

void CFillCommand::JobEnded()
{
    // Copied out before the job that holds it is destroyed; the job in turn goes before
    // EndBulkWrite, since the write was handed to it.
    const FillResult result = m_pJob->Result();
    m_pJob.reset();
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (doc)
        doc->EndBulkWrite();
    AfxCallHandler([this] { m_pView->Refresh(); });
    if (result.outcome == FillResult::Done) {
        Say(AfxLoadString(IDS_FILL_DONE).arg(qlonglong(result.written)));
        return;
    }
    // Reached by a stopped and by a failed fill alike, with the bytes written so far out of
    // m_nLength; a failure adds its cause.
    Say(AfxLoadString(IDS_FILL_STOPPED).arg(qlonglong(result.written)).arg(qlonglong(m_nLength)));
    if (result.outcome == FillResult::Failed)
        AfxReportFileException(CFileException(result.cause, result.osError, doc ? doc->GetPathName() : QByteArray()));
}
