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

#include <algorithm>
#include <cerrno>

CFindCommands::CFindCommands(CTolvaneView* view) : CBackgroundCommand(view, Hold::PageInput) {}

CFindCommands::~CFindCommands()
{
    // The window may be half gone by now: only the thread is stopped and waited for, and the
    // progress widgets go with the status bar that owns them.
    m_pJob.reset();
}

bool CFindCommands::CanFind() const
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    return doc && doc->HasFile() && m_pView->Page().FileLength() != 0 && !IsRunning();
}

void CFindCommands::OnFind()
{
    if (!CanFind())
        return;
    m_dlg.m_pCharTable = nullptr;
    m_dlg.m_encoding = m_pView->Page().Encoding();
    m_dlg.m_strCodePage = m_pView->Page().CodePageName();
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
    // Read again in the encoding shown now: it may have changed since the entry was typed, and
    // the text means the characters, not the bytes they were then.
    std::vector<unsigned char> bytes;
    const TextEncoding encoding = m_pView->Page().Encoding();
    const QString problem =
        CFindDlg::ParseEntry(m_dlg.m_strFind, m_dlg.m_nMode, encoding, m_pView->Page().CodePageName(), bytes);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    const bool caseBlind = m_dlg.m_nMode == 1 && !m_dlg.m_bMatchCase;
    // The caret stands on a byte below the file's length, so the start after it is at most the
    // length and stays within 2^63 - 1 even for the largest file; the clamp says so.
    const std::int64_t length = m_pView->Page().FileLength();
    const std::int64_t caret = m_pView->CaretOffset();
    m_request.pattern = MakeSearchPattern(std::move(bytes), caseBlind, encoding);
    m_request.direction = direction;
    m_request.from = direction == SearchDirection::Backward ? caret : caret < length ? caret + 1 : length;
    m_request.length = length;
    m_request.mayHaveHoles = !doc->IsBlockDevice();

    m_pJob = std::make_unique<SearchJob>([this] { PostFinished(); });
    // Keys typed from here on wait for the outcome: F3 F3 finds two hits.
    HoldInput();
    if (!m_pJob->Start(doc->GetFileHandle(), m_request)) {
        const int error = errno;
        m_pJob.reset();
        ReleaseAfterError(error, doc->GetPathName());
        return;
    }
    Run(Job::Of(*m_pJob), {m_dlg.m_strFind, IDS_FIND_RUNNING, IDS_FIND_RUNNING_SHORT});
}

void CFindCommands::Abandon()
{
    // Destroying the job waits for its thread; its queued outcome then finds none running.
    m_pJob.reset();
    Forget();
}

void CFindCommands::JobEnded()
{
    const SearchResult result = m_pJob->Result();
    m_pJob.reset();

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
        bool still = doc && fits(std::int64_t(doc->GetFileLength())) && fits(m_pView->Page().FileLength());
        if (still) {
            std::vector<unsigned char> now(pattern.bytes.size());
            bool read = false;
            AfxCallHandler([&] {
                doc->ReadBlock(FileOffset(result.offset), now.data(), unsigned(now.size()));
                read = true;
            });
            if (!read)
                return;  // reported
            still = pattern.Matches(now);
        }
        if (!still) {
            AfxMessageBox(AfxLoadString(IDS_FIND_FILE_CHANGED), MsgIcon::Warning, owner);
            return;
        }
        // The hit selected, the caret on its first byte.
        m_pView->MoveToOffset(FileOffset(result.offset), PageMove::Select::Range,
                              FileOffset(result.offset) + m - 1);
        break;
    }
    }
}
