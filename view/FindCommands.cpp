#include "view/FindCommands.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"
#include "search/SearchJob.h"
#include "search/SearchPattern.h"
#include "view/TolvaneView.h"

#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// How often the progress bar follows the search. A search that ends sooner never shows it,
// so repeating a quick search does not make the status bar flicker.
constexpr int kProgressIntervalMs = 100;
constexpr std::chrono::milliseconds kQuickSearch(50);

}  // namespace

CFindCommands::CFindCommands(CTolvaneView* view) : m_pView(view)
{
    m_timer.setInterval(kProgressIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_pJob)
            return;
        if (!m_progress.IsShown())
            ShowProgress();
        m_progress.SetDone(m_pJob->Progress());
    });
}

CFindCommands::~CFindCommands()
{
    // The window may be half gone by now: only the thread is stopped and waited for, and the
    // progress widgets go with the status bar that owns them.
    m_pJob.reset();
}

bool CFindCommands::CanFind() const
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    return doc && doc->HasFile() && m_pView->m_nFileLength != 0 && !IsRunning();
}

QString CFindCommands::CodePageName() const
{
    return m_pView->m_nCharset == 0 ? QStringLiteral("DOS") : QStringLiteral("WINDOWS");
}

void CFindCommands::OnFind()
{
    if (!CanFind())
        return;
    m_dlg.m_pCharTable = m_pView->m_pCharTable.get();
    m_dlg.m_strCodePage = CodePageName();
    if (m_dlg.DoModal() != IDOK)
        return;
    m_bHaveSearched = true;
    Start(m_dlg.m_nDirection == 0 ? SearchDirection::Forward : SearchDirection::Backward);
}

void CFindCommands::Repeat(SearchDirection direction)
{
    if (!CanFind())
        return;
    if (!m_bHaveSearched) {
        OnFind();
        return;
    }
    Start(direction);
}

void CFindCommands::Start(SearchDirection direction)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc || !doc->HasFile())
        return;
    // Read again through the table shown now: the code page may have changed since the entry
    // was typed, and the text means the characters, not the bytes they were then.
    std::vector<unsigned char> bytes;
    const unsigned char* table = m_pView->m_pCharTable.get();
    const QString problem = CFindDlg::ParseEntry(m_dlg.m_strFind, m_dlg.m_nMode, table, CodePageName(), bytes);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    const bool caseBlind = m_dlg.m_nMode == 1 && !m_dlg.m_bMatchCase;
    // The caret stands on a byte below the file's length, so the start after it is at most the
    // length and stays within 2^63 - 1 even for the largest file; the clamp says so.
    const std::int64_t length = m_pView->m_nFileLength;
    const std::int64_t caret = std::int64_t(m_pView->m_nTopOffset) + m_pView->m_nCaret;
    m_request.pattern = MakeSearchPattern(std::move(bytes), caseBlind, table);
    m_request.direction = direction;
    m_request.from = direction == SearchDirection::Backward ? caret : caret < length ? caret + 1 : length;
    m_request.length = length;

    m_pJob = std::make_unique<SearchJob>([this] {
        // On the job's thread: the outcome is taken up by the window's thread. A job is
        // destroyed only after its thread has ended, so this object is still there.
        QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
    });
    m_bEscHeld = false;
    qApp->installEventFilter(this);
    if (!m_pJob->Start(doc->GetFileHandle(), m_request)) {
        const int error = errno;
        m_pJob.reset();
        qApp->removeEventFilter(this);
        AfxReportFileException(
            CFileException(CFileException::OsErrorToCause(error), error, doc->GetPathName()));
        return;
    }
    // Most searches end within a moment: waiting for that keeps keys typed meanwhile in their
    // order (F3 F3 finds two hits) and the status bar still. A longer one goes on behind.
    if (m_pJob->WaitFor(kQuickSearch)) {
        Finished();
        return;
    }
    m_timer.start();
}

void CFindCommands::Cancel()
{
    if (m_pJob)
        m_pJob->Cancel();
}

void CFindCommands::Abandon()
{
    // Destroying the job waits for its thread; its queued outcome then finds no job and is dropped.
    m_pJob.reset();
    m_bEscHeld = false;
    qApp->removeEventFilter(this);
    EndProgress();
}

void CFindCommands::Finished()
{
    if (!m_pJob || !m_pJob->IsFinished())
        return;  // an abandoned job's late word, or not this job's
    const SearchResult result = m_pJob->Result();
    m_pJob.reset();
    if (!m_bEscHeld)
        qApp->removeEventFilter(this);
    EndProgress();

    CTolvaneDoc* doc = m_pView->GetDocument();
    QWidget* owner = AfxGetMainWnd();
    switch (result.outcome) {
    case SearchResult::Cancelled:
        break;
    case SearchResult::NotFound:
        AfxMessageBox(AfxLoadString(m_request.direction == SearchDirection::Forward ? IDS_FIND_NOT_FOUND_FORWARD
                                                                                    : IDS_FIND_NOT_FOUND_BACKWARD)
                          .arg(m_dlg.m_strFind),
                      MsgIcon::None, owner);
        break;
    case SearchResult::ReadError:
        AfxReportFileException(CFileException(CFileException::OsErrorToCause(result.osError), result.osError,
                                              doc ? doc->GetPathName() : QByteArray()));
        break;
    case SearchResult::Found: {
        // The file may have been changed by another program while the search ran: the hit is
        // shown only if its bytes are still there and the view can show them.
        // The hit must still lie wholly inside the file: its start is set against the last start
        // that leaves room for the pattern, so that no end is summed up next to 2^63.
        const auto& pattern = m_request.pattern;
        const std::int64_t m = std::int64_t(pattern.bytes.size());
        const auto fits = [&](std::int64_t length) { return length >= m && result.offset <= length - m; };
        bool still = doc && fits(std::int64_t(doc->GetFileLength())) && fits(m_pView->m_nFileLength);
        if (still) {
            std::vector<unsigned char> now(pattern.bytes.size());
            bool read = false;
            AfxCallHandler([&] {
                doc->ReadBlock(FileOffset(result.offset), now.data(), unsigned(now.size()));
                read = true;
            });
            if (!read)
                return;  // reported
            for (size_t i = 0; still && i < now.size(); ++i)
                still = (pattern.caseBlind ? pattern.fold[now[i]] : now[i]) == pattern.bytes[i];
        }
        if (!still) {
            AfxMessageBox(AfxLoadString(IDS_FIND_FILE_CHANGED), MsgIcon::Warning, owner);
            return;
        }
        m_pView->MoveToOffset(FileOffset(result.offset));
        break;
    }
    }
}

void CFindCommands::ShowProgress()
{
    m_progress.Show(m_dlg.m_strFind, IDS_FIND_RUNNING, IDS_FIND_RUNNING_SHORT, [this] { Cancel(); });
}

void CFindCommands::EndProgress()
{
    m_timer.stop();
    m_progress.End();
}

bool CFindCommands::eventFilter(QObject* watched, QEvent* e)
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
    if (!m_pJob) {
        // The search is over but the Esc that stopped it is still held: its repeats are not a
        // request to quit. A fresh press, or the release, ends this.
        if (!esc)
            return false;
        if (key->isAutoRepeat())
            return true;
        m_bEscHeld = false;
        qApp->removeEventFilter(this);
        return e->type() == QEvent::KeyRelease;
    }
    switch (e->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (esc && !key->isAutoRepeat()) {
            m_bEscHeld = e->type() != QEvent::KeyRelease;
            if (e->type() == QEvent::KeyPress)
                Cancel();
        }
        e->accept();  // a shortcut override taken here keeps every shortcut from firing
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // The page and its scroll bar stay put until the search is over.
        return w == m_pView || m_pView->isAncestorOf(w);
    default:
        return false;
    }
}
