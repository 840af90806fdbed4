/*
 * Runs the find and replace dialog's three actions over the open file. ReadEntries turns the
 * entries into m_pattern and m_with, and the actions work from those two. A find runs as a
 * SearchJob, and its hit comes back through JobEnded as the selection, which tells NextFrom where
 * the next find starts. Replacing all runs as a ReplaceJob, whose thread passes its blocks through
 * a shared ReplaceHandOver and sleeps until WriteBlock has run on the window's thread. The
 * hand-over has to be stopped before a job still running is destroyed.
 */
#include "view/ReplaceCommands.h"

#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "replace/ReplaceJob.h"
#include "res/Resource.h"
#include "search/SearchJob.h"
#include "view/SelectRangeCommands.h"
#include "view/TolvaneView.h"

#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QMetaObject>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

// One block of hits handed from the replace's thread to the window's: the thread waits until
// the block is written, or refused, or the replace is stopped (so that a stop never waits for a
// window busy elsewhere, and a thread being joined is never left waiting).
struct ReplaceHandOver {
    // Guards stopped and the done and written flags of the block in flight. WriteBlock sets error
    // without it.
    std::mutex mutex;
    std::condition_variable answered;
    bool stopped = false;
    // The failure of a block's write, reported once the replace is over.
    std::optional<CFileException> error;

    void Stop()
    {
        // The flag is set under the lock, so a thread that has just tested it and is about to
        // sleep cannot miss the wake-up.
        std::lock_guard lock(mutex);
        stopped = true;
        answered.notify_all();
    }
};

CReplaceCommands::CReplaceCommands(CTolvaneView* view) : CBackgroundCommand(view, Hold::PageInput) {}

CReplaceCommands::~CReplaceCommands()
{
    // This is the window's thread, so a block still posted can no longer be answered: the waiting
    // thread is let go before its job is destroyed.
    if (m_pHandOver)
        m_pHandOver->Stop();
    m_pReplace.reset();
    m_pSearch.reset();
}

bool CReplaceCommands::CanReplace() const
{
    return m_pView->CanEdit() && !IsRunning();
}

bool CReplaceCommands::ReadEntries()
{
    const unsigned char* table = m_pView->Page().CharTable();
    std::vector<unsigned char> find;
    int field = 0;
    // Read again through the table shown now, as find does.
    const QString problem = CReplaceDlg::ParseEntries(m_dlg.m_strFind, m_dlg.m_strWith, m_dlg.m_nMode, table,
                                                      m_pView->Page().CodePageName(), find, m_with, field);
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MsgIcon::Warning, AfxGetMainWnd());
        return false;
    }
    // Case is ignored only in mode 1 with matching case switched off; in the other modes the bytes
    // must match as they are.
    m_pattern = MakeSearchPattern(std::move(find), m_dlg.m_nMode == 1 && !m_dlg.m_bMatchCase, table);
    return true;
}

void CReplaceCommands::OnReplace()
{
    if (!CanReplace())
        return;
    m_dlg.m_pCharTable = m_pView->Page().CharTable();
    m_dlg.m_strCodePage = m_pView->Page().CodePageName();
    // These actions run while the dialog stays open, so a button can be pressed again during a
    // find; IsRunning turns that press away.
    m_dlg.m_onAction = [this](int action) {
        if (IsRunning() || !CanReplace() || !ReadEntries())
            return;
        AfxCallHandler([&] {
            if (action == IDC_REPLACE_ONE)
                ReplaceOne();
            else
                FindNext(NextFrom());
        });
    };
    const int result = m_dlg.DoModal();
    m_dlg.m_onAction = nullptr;
    // Asked and parsed again, because finds and single replaces may have run since the check at
    // the top.
    if (result == IDC_REPLACE_ALL && CanReplace() && ReadEntries())
        ReplaceAll();
}

void CReplaceCommands::FindNext(FileOffset from)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    const FileOffset length = m_pView->Page().FileLength();
    if (!doc || !doc->HasFile() || length == 0)
        return;
    SearchRequest request;
    request.pattern = m_pattern;
    // A hit that ends the file puts from at its length: three bytes found at 7 of 10 go on from
    // 10. Anything past the length is cut back to it.
    request.from = std::min(from, length);
    request.length = length;
    request.mayHaveHoles = !doc->IsBlockDevice();
    m_nSearchFrom = request.from;
    m_pSearch = std::make_unique<SearchJob>([this] { PostFinished(); });
    HoldInput();
    if (!m_pSearch->Start(doc->GetFileHandle(), request)) {
        // errno is copied first, since destroying the job may make calls that overwrite it.
        const int error = errno;
        m_pSearch.reset();
        ReleaseAfterError(error, doc->GetPathName());
        return;
    }
    Run(Job::Of(*m_pSearch), {m_dlg.m_strFind, IDS_FIND_RUNNING, IDS_FIND_RUNNING_SHORT});
}

void CReplaceCommands::ReplaceOne()
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc)
        return;
    m_pView->FollowFile();
    const FileOffset caret = m_pView->CaretOffset();
    const FileOffset length = m_pView->Page().FileLength();
    // With a length of 10 and a pattern of 3 bytes, 7 is the last caret where a hit fits; at 8
    // nothing is read and only the find runs.
    const auto m = FileOffset(m_pattern.bytes.size());
    // The hit at the caret, if the file still holds one there: it is replaced, and the search
    // goes on after it.
    if (length >= m && caret <= length - m) {
        std::vector<unsigned char> now(m_pattern.bytes.size());
        doc->ReadBlock(caret, now.data(), unsigned(now.size()));
        // When the bytes differ or the write is refused, nothing counts as replaced and control
        // falls to the plain find below. After a write at 100 with a 3-byte pattern the find
        // starts at 103.
        if (m_pattern.Matches(now) && m_pView->ApplyWrite(caret, m_with)) {
            FindNext(caret + m);
            return;
        }
    }
    FindNext(NextFrom());
}

FileOffset CReplaceCommands::NextFrom() const
{
    // A hit found last is selected: the next one lies after its start. With nothing selected the
    // caret's own byte may start one.
    const FileOffset caret = m_pView->CaretOffset();
    // One byte on, not a whole pattern, so overlapping hits are found: "aa" in "aaa" is hit at 0
    // and then at 1.
    return m_pView->Page().GetSelection().IsActive() ? caret + 1 : caret;
}

bool CReplaceCommands::WriteBlock(std::vector<WritePiece>& pieces)
{
    // Stays false without a document or when the write throws, and the sink passes that false back
    // to the job.
    bool written = false;
    AfxCallHandler([&] {
        CTolvaneDoc* doc = m_pView->GetDocument();
        if (!doc)
            return;
        try {
            // The first block opens an undo step and the later ones join it: three blocks go as
            // New, JoinLast, JoinLast.
            written = doc->WritePieces(pieces, m_bFirstBlock ? CTolvaneDoc::UndoStep::New
                                                            : CTolvaneDoc::UndoStep::JoinLast);
        } catch (const CFileException& e) {
            m_pHandOver->error = e;
        }
        // Cleared only after a successful write, so that no block joins a step which this replace
        // did not open.
        if (written)
            m_bFirstBlock = false;
    });
    return written;
}

void CReplaceCommands::ReplaceAll()
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc || !doc->HasFile())
        return;
    m_pView->FollowFile();
    ReplaceRequest request;
    request.pattern = m_pattern;
    request.replacement = m_with;
    request.from = m_pView->CaretOffset();
    request.length = m_pView->Page().FileLength();
    request.mayHaveHoles = !doc->IsBlockDevice();
    m_bFirstBlock = true;
    // Shared by the member, the sink, the posted calls and the cancel, so it lives on for
    // whichever of them is last, even after m_pHandOver is reset.
    auto handOver = std::make_shared<ReplaceHandOver>();
    m_pHandOver = handOver;
    // Runs on the replace's thread: the block goes to the window's thread, which writes it. The
    // block is the window's own copy, so that a stop that lets this thread go on cannot take
    // the pieces from under a write still running.
    ReplaceSink sink = [this, handOver](std::vector<WritePiece>& pieces, std::int64_t) {
        struct Block {
            std::vector<WritePiece> pieces;
            bool done = false;
            bool written = false;
        };
        auto block = std::make_shared<Block>();
        block->pieces = std::move(pieces);
        std::unique_lock lock(handOver->mutex);
        if (handOver->stopped)
            return false;
        // Called off the view's thread, so Qt queues it there. The lock is still held here, and
        // the queued call cannot get past its check until the wait below releases it.
        QMetaObject::invokeMethod(m_pView, [this, handOver, block] {
            {
                std::lock_guard check(handOver->mutex);
                // A call still queued when the stop comes leaves here without using this or
                // writing anything.
                if (handOver->stopped)
                    return;
            }
            // The write runs with the mutex free, so a Stop meanwhile does not block on it; the
            // lock is taken again just to publish the answer.
            const bool ok = WriteBlock(block->pieces);
            std::lock_guard answer(handOver->mutex);
            block->written = ok;
            block->done = true;
            handOver->answered.notify_all();
        });
        // Either an answer or a stop ends the wait; a stop that comes before the answer makes the
        // sink return false.
        handOver->answered.wait(lock, [&] { return block->done || handOver->stopped; });
        return block->done && block->written;
    };
    m_pReplace = std::make_unique<ReplaceJob>([this] { PostFinished(); });
    HoldInput();
    if (!m_pReplace->Start(doc->GetFileHandle(), std::move(request), std::move(sink))) {
        const int error = errno;
        m_pReplace.reset();
        m_pHandOver.reset();
        ReleaseAfterError(error, doc->GetPathName());
        return;
    }
    Job job = Job::Of(*m_pReplace);
    // Takes the place of the cancel from Job::Of: cancelling the job alone would not wake a thread
    // asleep in the sink.
    job.cancel = [this, handOver] {
        m_pReplace->Cancel();
        handOver->Stop();
    };
    Run(job, {m_dlg.m_strFind, IDS_REPLACE_RUNNING, IDS_REPLACE_RUNNING_SHORT});
}

// Same order as the destructor, the hand-over before the jobs. No result is read and no message
// shown.
void CReplaceCommands::Abandon()
{
    if (m_pHandOver)
        m_pHandOver->Stop();
    m_pReplace.reset();
    m_pSearch.reset();
    m_pHandOver.reset();
    Forget();
}

void CReplaceCommands::JobEnded()
{
    // The pointer that is set tells which kind of job ended, so each handler resets its own before
    // it returns.
    if (m_pSearch)
        FoundEnded();
    else if (m_pReplace)
        ReplacedEnded();
}

void CReplaceCommands::FoundEnded()
{
    const SearchResult result = m_pSearch->Result();
    m_pSearch.reset();
    CTolvaneDoc* doc = m_pView->GetDocument();
    switch (result.outcome) {
    case SearchResult::Cancelled: break;
    case SearchResult::NotFound:
        AfxMessageBox(AfxLoadString(IDS_REPLACE_NOT_FOUND).arg(m_dlg.m_strFind), MsgIcon::None, AfxGetMainWnd());
        break;
    case SearchResult::ReadError:
        AfxReportFileException(CFileException(CFileException::OsErrorToCause(result.osError), result.osError,
                                              doc ? doc->GetPathName() : QByteArray()));
        break;
    case SearchResult::Found: {
        // The hit selected, the caret on its first byte: "Заменить" replaces what is selected.
        const auto m = FileOffset(m_pattern.bytes.size());
        // The end is inclusive: a 3-byte hit at 100 selects 100 to 102.
        m_pView->Range().Select(FileOffset(result.offset), FileOffset(result.offset) + m - 1);
        break;
    }
    }
}

void CReplaceCommands::ReplacedEnded()
{
    const ReplaceResult result = m_pReplace->Result();
    m_pReplace.reset();
    // Copied out before the hand-over that holds it is let go.
    const std::optional<CFileException> error = m_pHandOver ? m_pHandOver->error : std::nullopt;
    m_pHandOver.reset();
    AfxCallHandler([this] { m_pView->Refresh(); });
    // Every outcome but Done gets the stopped text, a read error included, with the count reached
    // so far.
    QString text = AfxLoadString(result.outcome == ReplaceResult::Done ? IDS_REPLACE_DONE : IDS_REPLACE_STOPPED)
                       .arg(qlonglong(result.count));
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->SetMessageText(text);
    // One box at most: a failed write comes before a read error, and the count is boxed only when
    // neither happened. The status line has it in each case.
    if (error) {
        AfxReportFileException(*error);
        return;
    }
    if (result.outcome == ReplaceResult::ReadError) {
        CTolvaneDoc* doc = m_pView->GetDocument();
        AfxReportFileException(CFileException(CFileException::OsErrorToCause(result.osError), result.osError,
                                              doc ? doc->GetPathName() : QByteArray()));
        return;
    }
    AfxMessageBox(text, MsgIcon::None, AfxGetMainWnd());
}
