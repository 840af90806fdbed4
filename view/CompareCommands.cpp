/*
 * Runs the comparison of the file shown with a second, read-only one: the area is split into first
 * page, header line and second page, and differing bytes are marked on both. m_share places the
 * header, and every height, hit test and drag is derived from it through FirstRows. The page model
 * still owns the position and the caret; Follow rebuilds the second page from it, pairing the
 * first file's byte at o with the second's at o - m_nShift. A change of split goes through
 * Relayout, while a change of shift or of the second file's content needs only Follow and a
 * repaint. The search for the next difference is the base's background job: Scan starts it,
 * JobEnded takes its result, and StopScan must end it before the second file is replaced or
 * dropped.
 */
#include "view/CompareCommands.h"

#include "view/PageCells.h"
#include "view/TolvaneView.h"

#include "compare/CompareJob.h"
#include "compare/ComparedFile.h"
#include "document/TolvaneDoc.h"
#include "frame/MainFrame.h"
#include "res/Resource.h"

#include "platform/FileWatcher.h"
#include "platform/MessageBox.h"
#include "platform/Report.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

// As much as one paste may write: a take of more goes through memory twice (the bytes and the
// journal's copy of those they replace).
constexpr FileOffset kLargestTake = FileOffset(16) << 20;

// Where the split is kept in the settings.
const QString kSection = QStringLiteral("Compare");
const QString kSplit = QStringLiteral("Split");
// The share is where the header's middle stands in the area's height, from 0 at the top to 1 at
// the bottom.
constexpr double kEvenShare = 0.5;
// The first page is the page model's, which always has two lines (a page step needs them); the
// second page may shrink to one.
constexpr int kFirstPageLeast = 2;
constexpr int kSecondPageLeast = 1;

}  // namespace

// The pointer over the page's area, buttons held or not: the view itself is told of moves only
// while the left button is held, and so could not show the split's shape before a press.
class CSplitCursor : public QObject
{
public:
    explicit CSplitCursor(CCompareCommands& owner) : m_owner(owner)
    {
        QWidget* port = owner.m_pView->viewport();
        port->setMouseTracking(true);
        port->installEventFilter(this);
    }
    // Puts the viewport back as it is without a comparison: no tracking and the text cursor. The
    // viewport must still exist at this point.
    ~CSplitCursor() override
    {
        QWidget* port = m_owner.m_pView->viewport();
        port->removeEventFilter(this);
        port->setMouseTracking(false);
        port->setCursor(Qt::IBeamCursor);
    }

private:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove)
            m_owner.ShowCursorAt(int(static_cast<QMouseEvent*>(e)->position().y()));
        // The event is only watched, so the view still gets it.
        return false;
    }

    CCompareCommands& m_owner;
};

CCompareCommands::CCompareCommands(CTolvaneView* view) : CBackgroundCommand(view, Hold::PageInput) {}

CCompareCommands::~CCompareCommands()
{
    // As the find's: only the thread is stopped and waited for; the window may be half gone.
    m_pJob.reset();
}

bool CCompareCommands::OnCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    using C = CCompareCommands;
    // The shift commands are greyed by an ID range, so the two not named as its ends must be
    // numbered between them. The commands with no update entry here leave their state alone.
    static constexpr CommandMapEntry<C> kMap[] = {
        OnCommand(ID_FILE_COMPARE, &C::OnCompare),
        OnUpdateCommand(ID_FILE_COMPARE, &C::OnUpdateCompare),
        OnCommand(ID_FILE_CLOSE_COMPARE, &C::OnCloseCompare),
        OnUpdateCommand(ID_FILE_CLOSE_COMPARE, &C::OnUpdateOpen),
        OnCommand(ID_EDIT_NEXT_DIFFERENCE, &C::OnNextDifference),
        OnCommand(ID_EDIT_PREV_DIFFERENCE, &C::OnPrevDifference),
        OnUpdateCommand(ID_EDIT_NEXT_DIFFERENCE, &C::OnUpdateDifference),
        OnUpdateCommand(ID_EDIT_PREV_DIFFERENCE, &C::OnUpdateDifference),
        OnCommand(ID_EDIT_TAKE_SECOND, &C::OnTakeSecond),
        OnUpdateCommand(ID_EDIT_TAKE_SECOND, &C::OnUpdateTakeSecond),
        OnCommand(ID_COMPARE_SHIFT_LATER, &C::OnShiftLater),
        OnCommand(ID_COMPARE_SHIFT_EARLIER, &C::OnShiftEarlier),
        OnCommand(ID_COMPARE_SHIFT_LINE_LATER, &C::OnShiftLineLater),
        OnCommand(ID_COMPARE_SHIFT_LINE_EARLIER, &C::OnShiftLineEarlier),
        OnUpdateCommandRange(ID_COMPARE_SHIFT_LATER, ID_COMPARE_SHIFT_LINE_EARLIER, &C::OnUpdateOpen),
        // Without a comparison Ctrl+Tab is the Tab it always was.
        OnCommand(ID_COMPARE_SWITCH_PAGE, &C::OnSwitchPage),
    };
    return DispatchCommand<C>(this, kMap, nID, pCmdUI);
}

bool CCompareCommands::IsOpen() const
{
    return m_pSecond && m_pSecond->IsOpen();
}

void CCompareCommands::Open(const QByteArray& path)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!doc || !doc->HasFile())
        return;
    // Our own lock on the file shown would refuse the second open with a sharing violation,
    // which says nothing of what happened.
    if (CFileWatcher::Names(doc->GetFileHandle(), path))
        throw CFileException::WithText(CFileException::sharingViolation, AfxLoadString(IDS_COMPARE_SAME_FILE), path);
    // Opened into a local first: if this throws, the comparison already on screen, its shift and
    // its running scan stay untouched.
    auto second = std::make_unique<CComparedFile>();
    second->Open(path);
    second->m_onContentChanged = [this] { AfxCallHandler([this] { OnSecondChanged(); }); };
    // A scan of the previous pair has nothing left to show.
    StopScan();
    // Only now may the previous second file go, since the scan just stopped was given that file's
    // source to read from.
    m_pSecond = std::move(second);
    m_nShift = 0;
    m_bCaretInSecond = false;
    m_share = StoredShare();
    m_bSplitting = false;
    // A new file opened over an existing comparison keeps the tracker; a second one would filter
    // the same viewport twice.
    if (!m_pCursor)
        m_pCursor = std::make_unique<CSplitCursor>(*this);
    Relayout();
}

// Does nothing without a comparison. The scan is stopped before the file it reads is destroyed,
// and the layout is redone last, when IsOpen is already false and the first page gets the full
// height back.
void CCompareCommands::Close()
{
    if (!m_pSecond)
        return;
    StopScan();
    m_pSecond.reset();
    m_page.Clear();
    m_first.clear();
    m_nFirstCount = 0;
    m_bCaretInSecond = false;
    m_bSplitting = false;
    m_pCursor.reset();
    Relayout();
}

void CCompareCommands::StopScan()
{
    // Destroying the job waits for its thread; its queued outcome then finds none running.
    const bool running = IsRunning();
    // The base still holds closures that refer to this job. Forget must follow at once, before the
    // event loop runs again, because the progress timer and Finished call them for as long as the
    // command counts as running.
    m_pJob.reset();
    if (running)
        Forget();
}

void CCompareCommands::Relayout()
{
    const QRect client = m_pView->GetClientRect();
    if (client.width() > 0 && client.height() > 0)
        m_pView->RecalcLayout(client.width(), client.height());
    // The position does not change; the move is made for its flags, so that the page is read
    // again, the scale set and the caret remade for the new height.
    m_pView->MoveTo({.to = m_pView->Page().Position(), .reread = true, .rescale = true, .remakeCaret = true});
    m_pView->Invalidate();
}

// Gives the signed count with the Russian plural of the word for bytes. The resource holds the
// three forms separated by spaces, in the order one, few, many.
QString CCompareCommands::ShiftText(std::int64_t shift)
{
    const QStringList forms = AfxLoadString(IDS_COMPARE_BYTE_FORMS).split(QLatin1Char(' '));
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest 64-bit value,
    // which has no positive counterpart.
    const std::uint64_t n = shift < 0 ? 0 - std::uint64_t(shift) : std::uint64_t(shift);
    const std::uint64_t last = n % 10, lastTwo = n % 100;
    // 1 and 21 take the first form, 3 and 22 the second, and 0, 5, 11, 12 and 112 the third: the
    // teens are told apart by the last two digits.
    const int form = last == 1 && lastTwo != 11                                 ? 0
                     : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? 1
                                                                                : 2;
    const QString sign = shift > 0 ? QStringLiteral("+") : shift < 0 ? QStringLiteral("-") : QString();
    const QString count = sign + QString::number(n);
    return AfxLoadString(IDS_COMPARE_SHIFT)
        .replace(QLatin1String("%2"), forms.value(form))
        .replace(QLatin1String("%1"), count);
}

QString CCompareCommands::HeaderText() const
{
    if (!IsOpen())
        return {};
    // The name last, so that a "%2" in it stays as it is.
    return AfxLoadString(IDS_COMPARE_HEADER)
        .replace(QLatin1String("%2"), ShiftText(m_nShift))
        .replace(QLatin1String("%1"), m_pSecond->GetDisplayName());
}

QColor CCompareCommands::AccentColour()
{
    return QColor(0xC0, 0x00, 0x00);
}

// The whole lines left for both pages together once the header has taken one. With lines of 16
// pixels a height of 336 gives 20; a height below two lines gives 0.
int CCompareCommands::SharedLines(int cy) const
{
    const int lh = std::max(m_pView->Page().LineHeight(), 1);
    return std::max((cy - lh) / lh, 0);
}

// Turns the share into lines of the first page. For a share of 0.5, a height of 336 and lines of
// 16 it is (168 - 8) / 16 = 10, which leaves 10 for the second page.
int CCompareCommands::FirstRows(int cy) const
{
    const int lh = std::max(m_pView->Page().LineHeight(), 1);
    // The header's middle at the share, on a line's boundary.
    const double rows = std::round((m_share * cy - lh / 2.0) / lh);
    // The clamp needs its lower bound not above its upper one, so callers first check that there
    // are at least three shared lines.
    return int(std::clamp(rows, double(kFirstPageLeast), double(SharedLines(cy) - kSecondPageLeast)));
}

// The height of the first page in an area cy high: all of it without a comparison, otherwise a
// whole number of lines, so that the header never cuts through one.
int CCompareCommands::FirstPageHeight(int cy) const
{
    if (!IsOpen())
        return cy;
    const int lh = std::max(m_pView->Page().LineHeight(), 1);
    // Too low a window for a line each: halves, as far as there is anything to halve.
    if (SharedLines(cy) < kFirstPageLeast + kSecondPageLeast)
        return std::max((cy - lh) / 2, 0);
    return FirstRows(cy) * lh;
}

int CCompareCommands::HeaderTop() const
{
    return FirstPageHeight(m_pView->GetClientRect().height());
}

int CCompareCommands::SecondPageTop() const
{
    return HeaderTop() + m_pView->Page().LineHeight();
}

// Whole lines only; a strip lower than a line at the bottom is not counted.
int CCompareCommands::SecondPageRows() const
{
    const int lh = std::max(m_pView->Page().LineHeight(), 1);
    return std::max((m_pView->GetClientRect().height() - SecondPageTop()) / lh, 0);
}

bool CCompareCommands::OnHeader(int y) const
{
    return IsOpen() && y >= HeaderTop() && y < SecondPageTop();
}

double CCompareCommands::StoredShare()
{
    CWinApp* app = AfxGetApp();
    const QString text = app ? app->GetProfileString(kSection, kSplit) : QString();
    bool ok = false;
    const double share = text.toDouble(&ok);
    // A missing or unreadable setting, and any value that is not strictly between 0 and 1, falls
    // back to even halves.
    return ok && std::isfinite(share) && share > 0 && share < 1 ? share : kEvenShare;
}

void CCompareCommands::StoreShare() const
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSection, kSplit, QString::number(m_share, 'g', 10));
}

// Takes the press only when it falls on the header; false leaves it to the caller as an ordinary
// click.
bool CCompareCommands::PressSplit(int y)
{
    if (!OnHeader(y))
        return false;
    m_bSplitting = true;
    // Where in the header it was grabbed. DragSplit subtracts this, so the header does not jump to
    // put its top under the pointer.
    m_nGrab = y - HeaderTop();
    m_shareAtPress = m_share;
    return true;
}

// True means that the move belongs to the split, even when nothing changes because the window is
// too low or the pointer is still within the same line.
bool CCompareCommands::DragSplit(int y)
{
    if (!m_bSplitting)
        return false;
    const int cy = m_pView->GetClientRect().height();
    const int lh = std::max(m_pView->Page().LineHeight(), 1);
    const int lines = SharedLines(cy);
    if (!IsOpen() || lines < kFirstPageLeast + kSecondPageLeast)
        return true;
    const int rows = int(std::clamp(std::round(double(y - m_nGrab) / lh), double(kFirstPageLeast),
                                    double(lines - kSecondPageLeast)));
    // Without this a press with a tiny move would replace the stored share by a rounded one and
    // lay everything out again for each pixel.
    if (rows == FirstRows(cy))
        return true;
    // The inverse of FirstRows, half a line being the way to the header's middle. Five rows of 16
    // in a height of 336 give 88 / 336, and FirstRows turns that back into (88 - 8) / 16 = 5.
    m_share = (rows * lh + lh / 2.0) / cy;
    Relayout();
    return true;
}

bool CCompareCommands::ReleaseSplit()
{
    if (!m_bSplitting)
        return false;
    m_bSplitting = false;
    // The settings are written once at the end of a drag, and not at all after a plain click on
    // the header.
    if (m_share != m_shareAtPress)
        StoreShare();
    return true;
}

bool CCompareCommands::EvenSplit(int y)
{
    if (!OnHeader(y))
        return false;
    m_share = kEvenShare;
    StoreShare();
    Relayout();
    return true;
}

void CCompareCommands::ShowCursorAt(int y)
{
    QWidget* port = m_pView->viewport();
    // During a drag the split shape stays even when the pointer leaves the header, as it does once
    // a page is at its least height.
    const Qt::CursorShape shape = m_bSplitting || OnHeader(y) ? Qt::SplitVCursor : Qt::IBeamCursor;
    if (port->cursor().shape() != shape)
        port->setCursor(shape);
}

// Rebuilds the second page for the first page's present position. It has to run again whenever the
// top line, the geometry, the shift or either file's bytes change, since m_page and m_first are
// copies of that state.
void CCompareCommands::Follow()
{
    if (!IsOpen())
        return;
    const PageModel& p = m_pView->Page();
    PageGeometry g = p.Geometry();
    g.rows = SecondPageRows();
    g.pageBytes = g.rows * g.bytesPerLine;
    const int pageBytes = std::max(g.pageBytes, 0);
    // The first page's bytes, and where the second page has more lines, the first file's bytes
    // beside those: the differences are marked there too.
    const FileOffset shown = p.Data() ? std::clamp<FileOffset>(p.FileLength() - p.Top(), 0, p.PageBytes()) : 0;
    // Sized for the second page, which may have more or fewer lines than the first; m_nFirstCount
    // says how many of these bytes are real, and the rest are only padding.
    m_first.assign(std::size_t(pageBytes), 0);
    m_nFirstCount = int(std::min<FileOffset>(shown, pageBytes));
    std::copy_n(p.Data() ? p.Data() : m_first.data(), m_nFirstCount, m_first.begin());
    const FileOffset more =
        std::clamp<FileOffset>(p.FileLength() - p.Top() - m_nFirstCount, 0, pageBytes - m_nFirstCount);
    // More is read only when the first page is full. With 16 bytes a line, 10 lines above and 12
    // below, 160 bytes are copied and up to 32 read from the document. The count grows after the
    // read, so a failed one adds nothing.
    if (CTolvaneDoc* doc = m_pView->GetDocument(); more > 0 && m_nFirstCount == p.PageBytes() && doc) {
        try {
            doc->ReadBlock(p.Top() + m_nFirstCount, m_first.data() + m_nFirstCount, unsigned(more));
            m_nFirstCount += int(more);
        } catch (const CFileException&) {
            // The first page said so when it was read; these lines are marked as past its end.
        }
    }
    m_page.Build(*m_pSecond, p.Top(), m_nShift, m_first.data(), m_nFirstCount, g, p.Radix(), p.CharTable());
    m_page.ShowCharacters(p.Encoding(), g, [&p](std::span<const TextCell> cells, unsigned char* codes) {
        p.PlaceGlyphs(cells, codes);
    });
}

// Brings the second page up to date after one byte of the first page has changed, without reading
// either file again. An index beyond the second page's lines has nothing beside it to mark and is
// ignored.
void CCompareCommands::FirstByteShown(int index)
{
    if (!IsOpen())
        return;
    const PageModel& p = m_pView->Page();
    if (index < 0 || std::size_t(index) >= m_first.size() || !p.Data())
        return;
    m_first[std::size_t(index)] = p.Data()[index];
    m_page.Recompare(m_first.data(), m_nFirstCount, int(m_first.size()));
    const PageGeometry& g = p.Geometry();
    const int w = p.CharWidth(), h = p.LineHeight();
    const int y = SecondPageTop() + index / g.bytesPerLine * h;
    // One column more on each side of the digits, and of the character below, is repainted along
    // with the byte itself.
    m_pView->InvalidateRect(QRect((DigitColumn(g, p.Digits(), index) - 1) * w, y, (p.Digits() + 2) * w, h));
    m_pView->InvalidateRect(QRect((CharColumn(g, index) - 1) * w, y, 3 * w, h));
}

// Decides which page a click belongs to and, for the second, turns y into that page's own
// coordinates, so the caller can find the cell as it does on the first. False means the header,
// where there is no cell; the caret's page then stays as it was.
bool CCompareCommands::TakePoint(int& y)
{
    if (!IsOpen())
        return true;
    const int header = HeaderTop();
    if (y < header) {
        m_bCaretInSecond = false;
        return true;
    }
    if (y < SecondPageTop())
        return false;
    y -= SecondPageTop();
    m_bCaretInSecond = true;
    return true;
}

std::vector<GlyphMark> CCompareCommands::SelectionMarks(int rows) const
{
    // As the first page marks them, over the second page's lines: the same offsets of the first
    // file stand there.
    std::vector<GlyphMark> marks;
    const PageModel& p = m_pView->Page();
    const Selection& selection = p.GetSelection();
    const PageGeometry& g = p.Geometry();
    const int B = g.bytesPerLine, D = p.Digits();
    const FileOffset top = p.Top(), length = p.FileLength();
    if (!selection.IsActive() || B == 0 || rows <= 0 || top >= length)
        return marks;
    // The last offset shown, inclusive like the selection's end. The product is taken in
    // FileOffset, and a file that ends within the page cuts it short.
    const FileOffset last = top + std::min<FileOffset>(FileOffset(rows) * B, length - top) - 1;
    if (selection.End() < top || selection.Start() > last)
        return marks;
    const int s = int(std::max(selection.Start(), top) - top);
    const int e = int(std::min(selection.End(), last) - top);
    for (int row = s / B; row <= e / B; ++row) {
        const int from = row == s / B ? s % B : 0;
        const int to = row == e / B ? e % B : B - 1;
        marks.push_back({row, DigitColumn(g, D, from), DigitColumn(g, D, to) + D - 1});
        marks.push_back({row, CharColumn(g, from), CharColumn(g, to)});
    }
    return marks;
}

// Merges the selection's marks with those of the differing bytes for one page, 1 being the second.
// The result is in order of line and column without overlaps. With no differences the selection
// comes back as it is.
std::vector<GlyphMark> CCompareCommands::Marks(int page, const std::vector<GlyphMark>& selection) const
{
    const CPageDifferences& diff = m_page.Differences();
    if (!IsOpen() || !diff.Any())
        return selection;
    const PageModel& p = m_pView->Page();
    PageGeometry g = p.Geometry();
    if (page == 1) {
        g.rows = SecondPageRows();
        g.pageBytes = g.rows * g.bytesPerLine;
    }
    const int B = g.bytesPerLine, L = g.lineLength, D = p.Digits();
    if (B <= 0 || L <= 0)
        return selection;
    // Column by column within each line that has something marked: the selection wins.
    enum : unsigned char { kNone, kSelected, kAccent };
    std::vector<GlyphMark> out;
    std::vector<unsigned char> state(std::size_t(L), kNone);
    auto sel = selection.begin();
    for (int r = 0; r < g.rows; ++r) {
        std::fill(state.begin(), state.end(), kNone);
        bool any = false;
        for (int i = r * B; i < (r + 1) * B && i < g.pageBytes; ++i) {
            if (!diff.Differs(i))
                continue;
            const int c = DigitColumn(g, D, i);
            std::fill(state.begin() + c, state.begin() + std::min(c + D, L), kAccent);
            state[std::size_t(CharColumn(g, i))] = kAccent;
            any = true;
        }
        // One pass over the selection serves all lines, so its marks must come sorted by line; one
        // out of order would stop the iterator there and lose those after it. Written after the
        // differences, it covers them.
        for (; sel != selection.end() && sel->row == r; ++sel) {
            std::fill(state.begin() + std::clamp(sel->first, 0, L), state.begin() + std::clamp(sel->last + 1, 0, L),
                      kSelected);
            any = true;
        }
        if (!any)
            continue;
        for (int c = 0; c < L;) {
            const unsigned char s = state[std::size_t(c)];
            int e = c;
            // Equal neighbouring columns are joined into one mark with an inclusive end: accent in
            // columns 10 and 11 and selection in 12 to 20 give two marks, 10 to 11 and 12 to 20.
            while (e + 1 < L && state[std::size_t(e + 1)] == s)
                ++e;
            if (s != kNone)
                out.push_back({r, c, e, s == kAccent});
            c = e + 1;
        }
    }
    return out;
}

void CCompareCommands::Draw(QPainter& painter, GlyphCells& cells, const GlyphPage& first, bool glyphRuns)
{
    if (!IsOpen() || !m_page.Text())
        return;
    const QRect client = m_pView->GetClientRect();
    const int lh = m_pView->Page().LineHeight();
    const int header = HeaderTop();
    // The header: the second file's name, that it is only looked at, and the shift. Laid out
    // once for its text and size: the text's layout would cost a key step a tenth more.
    const QRect bar(0, header, client.width(), lh);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QString text = HeaderText();
    if (m_header.isNull() || m_strHeader != text || m_header.size() != bar.size() * ratio ||
        m_header.devicePixelRatio() != ratio) {
        const QPalette pal = m_pView->palette();
        // Kept in device pixels with the ratio set, so that the text stays sharp on a scaled
        // screen while drawing goes on in logical units.
        m_header = QImage(bar.size() * ratio, QImage::Format_RGB32);
        m_header.setDevicePixelRatio(ratio);
        m_header.fill(pal.color(QPalette::Button));
        QPainter p(&m_header);
        p.setPen(pal.color(QPalette::ButtonText));
        p.setFont(m_pView->Font().GetFont());
        const int margin = m_pView->Page().CharWidth();
        p.drawText(QRect(QPoint(0, 0), bar.size()).adjusted(margin, 0, -margin, 0),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        m_strHeader = text;
    }
    painter.drawImage(bar.topLeft(), m_header);
    // The second page, drawn as the first: the same lines, rules and marks.
    GlyphPage second = first;
    second.text = reinterpret_cast<const unsigned char*>(m_page.Text());
    second.rows = SecondPageRows();
    const std::vector<GlyphMark> marks = Marks(1, SelectionMarks(second.rows));
    second.marks = marks;
    // Starts at 0 because the painter is moved down to the second page's top below.
    second.client = QRect(0, 0, client.width(), std::max(client.height() - SecondPageTop(), 0));
    if (second.client.isEmpty())
        return;
    painter.save();
    painter.translate(0, SecondPageTop());
    // When Compose returns false the same page is drawn as glyph runs instead, as it is when the
    // caller asks for them outright.
    if (glyphRuns || !cells.Compose(painter, second))
        cells.DrawGlyphRuns(painter, second);
    painter.restore();
}

// The caret's index within the page is common to both pages; the offset given back is one in the
// second file. Where that file has no byte under the caret, the result is false and both arguments
// keep their values.
bool CCompareCommands::SecondCaretByte(std::int64_t& offset, unsigned char& value) const
{
    const int index = m_pView->Page().Caret();
    if (!IsOpen() || !m_page.HasByte(index))
        return false;
    offset = m_page.OffsetAt(index);
    value = m_page.ByteAt(index);
    return true;
}

std::int64_t CCompareCommands::SecondLength() const
{
    return IsOpen() ? m_pSecond->GetLength() : 0;
}

void CCompareCommands::OnCompare()
{
    const QByteArray path = AfxGetApp()->PromptForOpenPath(AfxLoadString(IDS_COMPARE_OPEN_TITLE));
    if (!path.isEmpty())
        Open(path);
}

void CCompareCommands::OnCloseCompare()
{
    Close();
}

void CCompareCommands::OnShiftLineLater()
{
    ShiftBy(m_pView->Page().BytesPerLine());
}

void CCompareCommands::OnShiftLineEarlier()
{
    ShiftBy(-std::int64_t(m_pView->Page().BytesPerLine()));
}

// Moves the second file against the first by delta bytes; a positive shift moves it later. The
// split and the first page stay as they are, so no new layout is needed.
void CCompareCommands::ShiftBy(std::int64_t delta)
{
    if (!IsOpen())
        return;
    std::int64_t shift = 0;
    // A sum that does not fit in 64 bits leaves the shift unchanged; one that fits is held within
    // the longest file length either way.
    if (__builtin_add_overflow(m_nShift, delta, &shift))
        return;
    m_nShift = std::clamp<std::int64_t>(shift, -kMaxFileLength, kMaxFileLength);
    Follow();
    m_pView->Invalidate();
    m_pView->ShowByteInfo();
}

void CCompareCommands::OnSwitchPage()
{
    // Without a comparison the key moves the caret between the digits and the characters, panes 0
    // and 1.
    if (!IsOpen()) {
        PagePosition to = m_pView->Page().Position();
        to.pane = 1 - to.pane;
        m_pView->MoveTo({.to = to});
        return;
    }
    m_bCaretInSecond = !m_bCaretInSecond;
    m_pView->PlaceCaret();
    m_pView->ShowByteInfo();
}

void CCompareCommands::OnUpdateCompare(CCmdUI* pCmdUI)
{
    const CTolvaneDoc* doc = m_pView->GetDocument();
    pCmdUI->Enable(doc && doc->HasFile() && !m_pView->IsJobRunning());
}

void CCompareCommands::OnUpdateOpen(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsOpen() && !IsRunning());
}

void CCompareCommands::OnUpdateDifference(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsOpen() && !m_pView->IsJobRunning());
}

void CCompareCommands::OnUpdateTakeSecond(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsOpen() && m_pView->CanEdit());
}

// Starts the search for the next difference from the caret. It refuses to start while any job of
// the view runs, and the outcome comes later through JobEnded.
void CCompareCommands::Scan(CompareDirection direction)
{
    CTolvaneDoc* doc = m_pView->GetDocument();
    if (!IsOpen() || !doc || !doc->HasFile() || m_pView->IsJobRunning())
        return;
    const FileOffset length = m_pView->Page().FileLength();
    const FileOffset caret = m_pView->CaretOffset();
    CompareRequest request;
    request.first = {doc->GetFileHandle(), length, !doc->IsBlockDevice()};
    request.second = m_pSecond->Source();
    // The request counts the shift the other way round: a shift of +3 on the page, which sets the
    // first file's offset 10 beside the second's 7, goes out as -3.
    request.shift = -m_nShift;
    request.direction = direction;
    // After the caret's byte going forward (from the start in an empty file), before it going back.
    request.from = direction == CompareDirection::Backward ? caret : length == 0 ? 0 : caret + 1;
    // Kept for JobEnded, which chooses the wording of "none found" by it.
    m_direction = direction;
    m_pJob = std::make_unique<CompareJob>([this] { PostFinished(); });
    // Held before the thread starts, so that keys typed from here on wait for the outcome instead
    // of moving the caret the search began at.
    HoldInput();
    if (!m_pJob->Start(request)) {
        // Taken before the job is destroyed, since the clean-up may overwrite errno.
        const int error = errno;
        m_pJob.reset();
        ReleaseAfterError(error, doc->GetPathName());
        return;
    }
    Run(Job::Of(*m_pJob), {m_pSecond->GetDisplayName(), IDS_COMPARE_RUNNING, IDS_COMPARE_RUNNING_SHORT});
}

void CCompareCommands::JobEnded()
{
    const CompareResult result = m_pJob->Result();
    // The result is already a copy, so the job can go first; the message boxes and the move below
    // then run with no finished job left behind.
    m_pJob.reset();
    CTolvaneDoc* doc = m_pView->GetDocument();
    switch (result.outcome) {
    case CompareResult::Cancelled:
        break;
    case CompareResult::NotFound:
        ShowMessage(AfxLoadString(m_direction == CompareDirection::Forward ? IDS_COMPARE_NONE_FORWARD
                                                                          : IDS_COMPARE_NONE_BACKWARD));
        break;
    case CompareResult::ReadError: {
        // File 1 is the second one of the pair; any other number is put down to the document's
        // file.
        const QByteArray path = result.failedFile == 1 && IsOpen() ? m_pSecond->GetPath()
                                                                   : doc ? doc->GetPathName() : QByteArray();
        AfxReportFileException(CFileException(CFileException::OsErrorToCause(result.osError), result.osError, path));
        break;
    }
    case CompareResult::Found: {
        // Past the first file's end the caret stands on its last byte; the message says why.
        m_pView->MoveToOffset(FileOffset(result.offset));
        const std::int64_t first = m_pView->Page().FileLength(), second = SecondLength();
        // A find that is not a pair of differing bytes is explained by the two lengths, but only
        // if they differ; with equal lengths and a shift the address is shown instead.
        if (result.pairing != CompareResult::Pairing::Bytes && first != second) {
            ShowMessage(AfxLoadString(IDS_COMPARE_LENGTHS)
                            .replace(QLatin1String("%1"), QString::number(first))
                            .replace(QLatin1String("%2"), QString::number(second)));
        } else {
            // At least eight hexadecimal digits, or as many as the page's addresses have: 0x1A2B
            // is shown as 00001A2B.
            const int digits = std::max(m_pView->Page().AddressDigits(), 8);
            ShowMessage(AfxLoadString(IDS_COMPARE_DIFFERENCE)
                            .replace(QLatin1String("%1"),
                                     QStringLiteral("%1").arg(result.offset, digits, 16, QLatin1Char('0')).toUpper()));
        }
        break;
    }
    }
}

void CCompareCommands::ShowMessage(const QString& text)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->SetMessageText(text);
}

void CCompareCommands::OnSecondChanged()
{
    if (!IsOpen())
        return;
    Follow();
    m_pView->Invalidate();
    m_pView->ShowByteInfo();
}

// Copies the second file's bytes over the selection, or over the caret's byte when nothing is
// selected. The length of the first file does not come into it: bytes are replaced at their own
// offsets.
void CCompareCommands::OnTakeSecond()
{
    if (!IsOpen() || !m_pView->CanEdit())
        return;
    const PageModel& p = m_pView->Page();
    const Selection& selection = p.GetSelection();
    const FileOffset start = selection.IsActive() ? selection.Start() : p.CaretOffset();
    const FileOffset count = selection.IsActive() ? selection.Length() : 1;
    if (count > kLargestTake) {
        AfxMessageBox(AfxLoadString(IDS_COMPARE_TAKE_TOO_LARGE)
                          .replace(QLatin1String("%1"), QString::number(count))
                          .replace(QLatin1String("%2"), QString::number(kLargestTake)),
                      MsgIcon::Warning, AfxGetMainWnd());
        return;
    }
    // Only bytes that have a partner: the second file's byte at o - shift for the first's at o.
    const __int128 lo = std::max<__int128>(start, m_nShift);
    // Computed in 128 bits so that neither sum can overflow. With start 10, count 20, shift 15 and
    // a second file of 8 bytes the range is 15 to 23: all 8 bytes, read from its offset 0.
    const __int128 hi = std::min<__int128>(__int128(start) + count, __int128(m_pSecond->GetLength()) + m_nShift);
    if (lo >= hi) {
        AfxMessageBox(AfxLoadString(IDS_COMPARE_TAKE_NOTHING), MsgIcon::None, AfxGetMainWnd());
        return;
    }
    std::vector<unsigned char> bytes(std::size_t(hi - lo));
    const unsigned got = m_pSecond->Read(std::int64_t(lo - m_nShift), bytes.data(), unsigned(bytes.size()));
    // A read may give less than was asked for; only the bytes that really came are written, and
    // none at all means no write.
    bytes.resize(got);
    if (bytes.empty())
        return;
    // One write through the view: one journal record, one undo step.
    m_pView->ApplyWrite(FileOffset(lo), bytes);
}
