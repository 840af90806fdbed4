#include "view/BackgroundCommand.h"

#include "view/TolvaneView.h"

#include "platform/File.h"
#include "platform/Report.h"

#include <QApplication>
#include <QKeyEvent>

CBackgroundCommand::CBackgroundCommand(CTolvaneView* view, Hold hold) : m_pView(view), m_hold(hold)
{
    m_timer.setInterval(kProgressIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_bRunning)
            return;
        if (!m_progress.IsShown())
            m_progress.Show(m_text.entry, m_text.whole, m_text.shortText, [this] { Cancel(); });
        m_progress.SetDone(m_job.progress());
    });
}

CBackgroundCommand::~CBackgroundCommand()
{
    // The derived command has stopped its job by now; the bar goes with the status bar that
    // owns it.
    RemoveFilter();
}

void CBackgroundCommand::Cancel()
{
    if (m_bRunning && m_job.cancel)
        m_job.cancel();
}

void CBackgroundCommand::HoldInput()
{
    m_bEscHeld = false;
    if (!m_bFiltering) {
        qApp->installEventFilter(this);
        m_bFiltering = true;
    }
}

void CBackgroundCommand::Release()
{
    m_bRunning = false;
    m_bEscHeld = false;
    RemoveFilter();
}

void CBackgroundCommand::ReleaseAfterError(int error, const QByteArray& path)
{
    Release();
    AfxReportFileException(CFileException(CFileException::OsErrorToCause(error), error, path));
}

void CBackgroundCommand::Run(Job job, ProgressText text)
{
    m_job = std::move(job);
    m_text = std::move(text);
    HoldInput();
    m_bRunning = true;
    if (m_job.waitFor(kQuickWait)) {
        Finished();
        return;
    }
    m_timer.start();
}

void CBackgroundCommand::PostFinished()
{
    // A command is destroyed only after its job's thread has ended, so this object is still
    // there when the call arrives.
    QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
}

void CBackgroundCommand::Forget()
{
    m_bRunning = false;
    m_bEscHeld = false;
    RemoveFilter();
    m_timer.stop();
    m_progress.End();
}

void CBackgroundCommand::Finished()
{
    if (!m_bRunning || !m_job.isFinished())
        return;  // a forgotten job's late word, or one already taken up
    m_bRunning = false;
    if (!m_bEscHeld)
        RemoveFilter();
    m_timer.stop();
    m_progress.End();
    JobEnded();
}

void CBackgroundCommand::RemoveFilter()
{
    if (!m_bFiltering)
        return;
    qApp->removeEventFilter(this);
    m_bFiltering = false;
}

bool CBackgroundCommand::eventFilter(QObject* watched, QEvent* e)
{
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    const bool isKey =
        e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    // Only the main window's keys: a dialog opened meanwhile keeps its own.
    if (isKey && w->window() != m_pView->window())
        return false;
    const auto* key = isKey ? static_cast<QKeyEvent*>(e) : nullptr;
    const bool esc = key && key->key() == Qt::Key_Escape;
    if (!m_bRunning) {
        // The job is over but the Esc that stopped it is still held: its repeats are not a
        // request to quit. A fresh press, or the release, ends this.
        if (!esc)
            return false;
        if (key->isAutoRepeat())
            return true;
        m_bEscHeld = false;
        RemoveFilter();
        return e->type() == QEvent::KeyRelease;
    }
    if (isKey) {
        if (esc && !key->isAutoRepeat()) {
            m_bEscHeld = e->type() != QEvent::KeyRelease;
            if (e->type() == QEvent::KeyPress)
                Cancel();
        }
        if (!esc && m_hold == Hold::EscOnly)
            return false;
        e->accept();  // a shortcut override taken here keeps every shortcut from firing
        return true;
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // The page and its scroll bar stay put until the job is over.
        return m_hold == Hold::PageInput && (w == m_pView || m_pView->isAncestorOf(w));
    default:
        return false;
    }
}
