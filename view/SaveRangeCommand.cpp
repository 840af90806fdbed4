/*
 * Saves the selected bytes of the open file to another file in the background. OnSaveSelection
 * asks for the target, turns away the open file itself, asks before replacing and then reads the
 * selection afresh; Start hands the range to a RangeSaveJob, and JobEnded reports how it went. The
 * target and length are kept in members because the closing message needs them after the request
 * has moved into the job.
 */
#include "view/SaveRangeCommand.h"

#include "rangesave/RangeSaveJob.h"
#include "view/TolvaneView.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives an empty folder.
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path is the name.
    return path.mid(path.lastIndexOf('/') + 1);
}

}  // namespace

CSaveRangeCommand::CSaveRangeCommand(CTolvaneView* view) : CBackgroundCommand(view, Hold::EscOnly) {}

CSaveRangeCommand::~CSaveRangeCommand()
{
    // A save still running when the window goes is stopped and leaves nothing.
    m_pJob.reset();
}

void CSaveRangeCommand::OnSaveSelection()
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (IsRunning() || !doc || !doc->HasFile())
        return;
    QWidget* owner = AfxGetMainWnd();
    CFileDialog dialog(owner, AfxLoadString(IDS_SAVE_SELECTION_TITLE), AfxLoadString(AFX_IDS_ALLFILTER),
                       CFileDialog::Mode::Save);
    dialog.SetInitialFolder(FolderOf(doc->GetPathName()));
    if (dialog.DoModal() != IDOK)
        return;
    const QByteArray target = dialog.GetPathName();
    const QString shown = QFile::decodeName(target);

    // The open file is never the target, by whatever name it is chosen: its bytes would be cut
    // to the selection while they are read. Said before the question whether to replace it.
    struct stat own {}, st {};
    // Device and inode together identify a file, so hard links and symbolic links to it are caught
    // too. A target that does not exist fails stat and goes on.
    if (::fstat(doc->GetFileHandle(), &own) == 0 && ::stat(target.constData(), &st) == 0 &&
        st.st_dev == own.st_dev && st.st_ino == own.st_ino) {
        AfxMessageBox(AfxLoadString(IDS_SAVE_OPEN_FILE).arg(shown), MsgIcon::Warning, owner);
        return;
    }
    bool replace = false;
    // lstat looks at the name itself, so a symbolic link that points nowhere still counts as
    // something to replace.
    if (::lstat(target.constData(), &st) == 0) {
        if (!AfxQuestionBox(AfxLoadString(IDS_SAVE_REPLACE).arg(shown), MsgIcon::Warning, false, owner))
            return;
        replace = true;
    }
    // The selection as the file stands now: a change from outside while the dialog was open may
    // have cut it short.
    m_pView->FollowFile();
    const Selection& selection = m_pView->Page().GetSelection();
    if (!selection.IsActive())
        return;
    Start(selection.Start(), selection.Length(), target, replace);
}

void CSaveRangeCommand::Start(std::int64_t start, std::int64_t length, const QByteArray& target, bool replace)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    RangeSaveRequest request;
    request.start = start;
    request.length = length;
    request.target = target;
    request.replace = replace;
    request.sourcePath = doc->GetPathName();
    m_strTarget = target;
    m_nLength = length;
    m_pJob = std::make_unique<RangeSaveJob>([this] { PostFinished(); });
    // Zero leaves the job its own block size.
    if (m_nBlockSize != 0)
        m_pJob->SetBlockSize(m_nBlockSize);
    m_pJob->SetCopyInKernel(m_bCopyInKernel);
    try {
        m_pJob->Start(doc->GetFileHandle(), std::move(request));
    } catch (const CFileException&) {
        // The job that did not start is dropped before the exception goes on to the caller, so
        // m_pJob is set only for a job that started.
        m_pJob.reset();
        throw;
    }
    Run(Job::Of(*m_pJob), {QFile::decodeName(NameOf(m_strTarget)), IDS_SAVE_RUNNING, IDS_SAVE_RUNNING_SHORT});
}

void CSaveRangeCommand::JobEnded()
{
    const RangeSaveResult result = m_pJob->Result();
    // The result is a copy, so the job can go before any message is shown.
    m_pJob.reset();
    switch (result.outcome) {
    case RangeSaveResult::Saved:
        // The number is filled in before the name: a "%1" inside a file name would otherwise be
        // taken for a place marker by the next arg.
        if (CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
            frame->SetMessageText(
                AfxLoadString(IDS_SAVE_SAVED).arg(qlonglong(m_nLength)).arg(QFile::decodeName(m_strTarget)));
        break;
    case RangeSaveResult::Cancelled: break;
    case RangeSaveResult::Failed:
        if (result.error)
            AfxReportFileException(*result.error);
        break;
    }
}
