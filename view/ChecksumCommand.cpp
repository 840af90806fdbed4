#include "view/ChecksumCommand.h"

#include "view/TolvaneView.h"

#include "checksum/ChecksumJob.h"
#include "dialogs/ChecksumDlg.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QTimer>

#include <cerrno>

CChecksumCommand::CChecksumCommand(CTolvaneView* view) : CBackgroundCommand(view, Hold::EscOnly) {}

CChecksumCommand::~CChecksumCommand()
{
    m_pJob.reset();
}

bool CChecksumCommand::CanRun() const
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    return doc && doc->HasFile() && !m_pView->IsJobRunning();
}

void CChecksumCommand::OnChecksums()
{
    if (!CanRun())
        return;
    Ask({});
}

void CChecksumCommand::Ask(std::vector<ChecksumValue> results)
{
    // The selection and the length as the file stands now: a change from outside may still
    // wait in the watcher's gathering.
    m_pView->FollowFile();
    CChecksumDlg dlg(AfxGetMainWnd());
    const Selection& selection = m_pView->Page().GetSelection();
    dlg.m_nFileLength = m_pView->Page().FileLength();
    if (!results.empty()) {
        // The values belong to the range they were computed over, whatever is selected now.
        dlg.m_bHasSelection = m_request.start != 0 || m_request.length != dlg.m_nFileLength;
        dlg.m_nSelectionStart = m_request.start;
        dlg.m_nSelectionLength = m_request.length;
        dlg.m_nRange = dlg.m_bHasSelection ? 0 : 1;
    } else if (selection.IsActive()) {
        dlg.m_bHasSelection = true;
        dlg.m_nSelectionStart = selection.Start();
        dlg.m_nSelectionLength = selection.Length();
    }
    dlg.m_results = std::move(results);
    if (dlg.DoModal() != IDOK || !CanRun())
        return;
    ChecksumRequest request = dlg.Request();
    // A file cut short while the dialog was open: the range as it still lies in the file.
    const FileOffset length = m_pView->Page().FileLength();
    if (request.start > length)
        request.start = length;
    request.length = std::min(request.length, length - request.start);
    Start(request);
}

void CChecksumCommand::Start(const ChecksumRequest& request)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    m_request = request;
    m_request.mayHaveHoles = !doc->IsBlockDevice();
    m_pJob = std::make_unique<ChecksumJob>([this] { PostFinished(); });
    HoldInput();
    if (!m_pJob->Start(doc->GetFileHandle(), m_request)) {
        const int error = errno;
        m_pJob.reset();
        ReleaseAfterError(error, doc->GetPathName());
        return;
    }
    Run(Job::Of(*m_pJob), {QString(), IDS_CHECKSUM_RUNNING, IDS_CHECKSUM_RUNNING_SHORT});
}

void CChecksumCommand::FileChanged()
{
    if (m_pJob)
        m_pJob->FileChanged();
}

void CChecksumCommand::Abandon()
{
    // Destroying the job waits for its threads; its queued outcome then finds none running.
    m_pJob.reset();
    Forget();
}

void CChecksumCommand::JobEnded()
{
    const ChecksumResult result = m_pJob->Result();
    m_pJob.reset();
    CTolvaneDoc* doc = m_pView->GetDocument();
    QWidget* owner = AfxGetMainWnd();
    switch (result.outcome) {
    case ChecksumResult::Done:
        // Shown once this outcome is taken up, so that a run started from the dialog is a run
        // of its own, not one nested in the end of this one.
        QTimer::singleShot(0, this, [this, values = result.values] {
            if (m_pView->GetDocument() && m_pView->GetDocument()->HasFile() && !IsRunning())
                Ask(values);
        });
        break;
    case ChecksumResult::Cancelled:
        if (auto* frame = dynamic_cast<CMainFrame*>(owner))
            frame->SetMessageText(AfxLoadString(IDS_CHECKSUM_CANCELLED));
        break;
    case ChecksumResult::Changed:
        AfxMessageBox(AfxLoadString(IDS_CHECKSUM_CHANGED), MsgIcon::Warning, owner);
        break;
    case ChecksumResult::ReadError:
        AfxReportFileException(CFileException(CFileException::OsErrorToCause(result.osError), result.osError,
                                              doc ? doc->GetPathName() : QByteArray()));
        break;
    case ChecksumResult::Unavailable:
        AfxMessageBox(AfxLoadString(IDS_CHECKSUM_UNAVAILABLE).arg(QString::fromStdString(result.detail)),
                      MsgIcon::Warning, owner);
        break;
    }
}
