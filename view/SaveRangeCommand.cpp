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

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include <chrono>
#include <sys/stat.h>

namespace {

// How often the bar follows the save. A save that ends sooner never shows it.
constexpr int kProgressIntervalMs = 100;
constexpr std::chrono::milliseconds kQuickSave(50);

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

}  // namespace

CSaveRangeCommand::CSaveRangeCommand(CTolvaneView* view) : m_pView(view)
{
    m_timer.setInterval(kProgressIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_pJob)
            return;
        if (!m_progress.IsShown())
            m_progress.Show(QFile::decodeName(NameOf(m_strTarget)), IDS_SAVE_RUNNING, IDS_SAVE_RUNNING_SHORT,
                            [this] { Cancel(); });
        m_progress.SetDone(m_pJob->Progress());
    });
}

CSaveRangeCommand::~CSaveRangeCommand()
{
    // A save still running when the window goes is stopped and leaves nothing; the bar goes
    // with the status bar that owns it.
    if (m_pJob)
        qApp->removeEventFilter(this);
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
    if (::fstat(doc->GetFileHandle(), &own) == 0 && ::stat(target.constData(), &st) == 0 &&
        st.st_dev == own.st_dev && st.st_ino == own.st_ino) {
        AfxMessageBox(AfxLoadString(IDS_SAVE_OPEN_FILE).arg(shown), MsgIcon::Warning, owner);
        return;
    }
    bool replace = false;
    if (::lstat(target.constData(), &st) == 0) {
        if (!AfxQuestionBox(AfxLoadString(IDS_SAVE_REPLACE).arg(shown), MsgIcon::Warning, false, owner))
            return;
        replace = true;
    }
    // The selection as the file stands now: a change from outside while the dialog was open may
    // have cut it short.
    m_pView->FollowFile();
    const Selection& selection = m_pView->m_selection;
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
    m_pJob = std::make_unique<RangeSaveJob>([this] {
        // On the job's thread: the outcome is taken up by the window's thread. A job is
        // destroyed only after its thread has ended, so this object is still there.
        QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
    });
    if (m_nBlockSize != 0)
        m_pJob->SetBlockSize(m_nBlockSize);
    m_pJob->SetCopyInKernel(m_bCopyInKernel);
    try {
        m_pJob->Start(doc->GetFileHandle(), std::move(request));
    } catch (const CFileException&) {
        m_pJob.reset();
        throw;
    }
    m_bEscHeld = false;
    qApp->installEventFilter(this);
    // Most saves end within a moment: the status bar stays still for them.
    if (m_pJob->WaitFor(kQuickSave)) {
        Finished();
        return;
    }
    m_timer.start();
}

void CSaveRangeCommand::Cancel()
{
    if (m_pJob)
        m_pJob->Cancel();
}

void CSaveRangeCommand::Finished()
{
    if (!m_pJob || !m_pJob->IsFinished())
        return;  // a late word of a job already taken up
    const RangeSaveResult result = m_pJob->Result();
    m_pJob.reset();
    if (!m_bEscHeld)
        qApp->removeEventFilter(this);
    m_timer.stop();
    m_progress.End();
    switch (result.outcome) {
    case RangeSaveResult::Saved:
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

bool CSaveRangeCommand::eventFilter(QObject* watched, QEvent* e)
{
    if (!watched->isWidgetType())
        return false;
    const bool isKey =
        e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    // Only the main window's keys: a dialog opened meanwhile keeps its own.
    if (!isKey || static_cast<QWidget*>(watched)->window() != m_pView->window())
        return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() != Qt::Key_Escape)
        return false;
    if (!m_pJob) {
        // The save is over but the Esc that stopped it is still held: its repeats are not a
        // request to quit. A fresh press, or the release, ends this.
        if (key->isAutoRepeat())
            return true;
        m_bEscHeld = false;
        qApp->removeEventFilter(this);
        return e->type() == QEvent::KeyRelease;
    }
    // Esc stops the save, and does not close the window while it runs.
    if (!key->isAutoRepeat()) {
        m_bEscHeld = e->type() != QEvent::KeyRelease;
        if (e->type() == QEvent::KeyPress)
            Cancel();
    }
    e->accept();
    return true;
}
