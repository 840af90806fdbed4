#pragma once

// Comparing the open file with a second one, on the byte view: the second file (opened only to
// be looked at) shown on a page of its own below the first file's, both moved by the view's one
// page model and scroll, with every byte that differs from its partner drawn in the accent
// colour in both panes of both pages; the next and the previous difference found by the engine
// of compare/ on a thread of its own (the view's background base: progress, Esc); the shift of
// the second file against the first; the caret moved between the pages; and the second file's
// bytes taken over the first's through the view's one write path. The split between the pages
// is moved by dragging the lower page's header and kept in the settings as a share of the
// client area's height, so that every comparison starts where the user left it.

#include "view/BackgroundCommand.h"
#include "view/ComparePage.h"
#include "view/GlyphCells.h"

#include "compare/DifferenceScan.h"

#include "platform/CmdTarget.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CCmdUI;
class CComparedFile;
class CompareJob;
class CSplitCursor;
class QPainter;

class CCompareCommands : public CBackgroundCommand
{
public:
    explicit CCompareCommands(CTolvaneView* view);
    ~CCompareCommands() override;

    // The commands of the comparison, answered before the view's own.
    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI);

    bool IsOpen() const;
    // Compares the open file with the file at path, from shift 0: the second page appears. Every
    // failure is the CFileException of an open for viewing (the caller reports it) and leaves
    // the window as it was.
    void Open(const QByteArray& path);
    // The second page goes; the first page has the whole client area again.
    void Close();

    // How many bytes later than its partner's place on the first page the second file is shown:
    // its byte at o - shift stands beside the first file's byte at o.
    std::int64_t Shift() const { return m_nShift; }
    // "сдвиг +3 байта".
    static QString ShiftText(std::int64_t shift);
    // The lower page's header: the second file's name, "только просмотр" and the shift.
    QString HeaderText() const;

    // The page the caret is in: the second file's cannot be written.
    bool CaretInSecond() const { return IsOpen() && m_bCaretInSecond; }
    // The first page's height in a client area of height cy: while comparing, its whole lines
    // at the split's share (half of what the header leaves unless the user moved it), the first
    // page keeping two lines at the least (as every page does) and the second one; all of it otherwise.
    int FirstPageHeight(int cy) const;
    // Where the header and the second page start, in the client area; the second page's lines.
    int HeaderTop() const;
    int SecondPageTop() const;
    int SecondPageRows() const;
    // The split's place: the middle of the header as a share of the client area's height.
    double SplitShare() const { return m_share; }
    // The split bar under the left button, routed from the view's mouse handlers: a press on
    // the header starts a drag (true: the click is the split's), a move drags it by whole
    // lines, the release keeps it in the settings; a double click on the header makes it even.
    bool PressSplit(int y);
    bool DragSplit(int y);
    bool ReleaseSplit();
    bool EvenSplit(int y);
    // The first page has moved or was read again: the second follows it.
    void Follow();
    // The first page shows the byte at index anew (typed, not yet written): whether it differs
    // is asked again, and its cells on the second page are drawn anew.
    void FirstByteShown(int index);
    // A point of the client area: false on the header, else y made relative to the page it is
    // in, and the caret's page set to that one.
    bool TakePoint(int& y);
    // The marks of a page (0 the first, 1 the second): the selection's, which win, and the
    // accents of the bytes that differ.
    std::vector<GlyphMark> Marks(int page, const std::vector<GlyphMark>& selection) const;
    // Draws the header and the second page under the first, as the first was drawn.
    void Draw(QPainter& painter, GlyphCells& cells, const GlyphPage& first, bool glyphRuns);
    // The byte the status panes show while the caret is in the second page: its offset in the
    // second file and its value; false where the second file has no byte there.
    bool SecondCaretByte(std::int64_t& offset, unsigned char& value) const;
    std::int64_t SecondLength() const;
    // The second page as it was last built.
    const CComparePage& SecondPage() const { return m_page; }

    // The accent's colour, in both panes of both pages.
    static QColor AccentColour();

private:
    void OnCompare();
    void OnCloseCompare();
    void OnNextDifference() { Scan(CompareDirection::Forward); }
    void OnPrevDifference() { Scan(CompareDirection::Backward); }
    void OnTakeSecond();
    void OnShiftLater() { ShiftBy(1); }
    void OnShiftEarlier() { ShiftBy(-1); }
    void OnShiftLineLater();
    void OnShiftLineEarlier();
    void OnSwitchPage();
    void OnUpdateCompare(CCmdUI* pCmdUI);
    void OnUpdateOpen(CCmdUI* pCmdUI);
    void OnUpdateDifference(CCmdUI* pCmdUI);
    void OnUpdateTakeSecond(CCmdUI* pCmdUI);

    void Scan(CompareDirection direction);
    void JobEnded() override;
    void ShiftBy(std::int64_t delta);
    // A running scan stopped and forgotten: its files are going.
    void StopScan();
    // The client area laid out for the pages as they are now, and the page shown afresh.
    void Relayout();
    void ShowMessage(const QString& text);
    // The second file changed on disk: its page is read again.
    void OnSecondChanged();
    // The selection's marks on the second page's rows lines.
    std::vector<GlyphMark> SelectionMarks(int rows) const;
    // The first page's lines in a client area of height cy, and how many both pages share.
    int FirstRows(int cy) const;
    int SharedLines(int cy) const;
    bool OnHeader(int y) const;
    // The split's share as the settings keep it, even where they hold none that can be used.
    static double StoredShare();
    void StoreShare() const;
    // The pointer over the header (or dragging it) shows the resize shape.
    void ShowCursorAt(int y);
    friend class CSplitCursor;

    std::unique_ptr<CComparedFile> m_pSecond;
    std::int64_t m_nShift = 0;
    bool m_bCaretInSecond = false;
    CComparePage m_page;
    // The first file's bytes beside the second page's, which may have more lines than the
    // first page, and how many of them the file has.
    std::vector<unsigned char> m_first;
    int m_nFirstCount = 0;
    double m_share = 0.5;
    bool m_bSplitting = false;
    int m_nGrab = 0;  // where in the header the drag took it
    double m_shareAtPress = 0.5;
    std::unique_ptr<CSplitCursor> m_pCursor;
    // The header as last drawn, and its text.
    QImage m_header;
    QString m_strHeader;
    std::unique_ptr<CompareJob> m_pJob;
    CompareDirection m_direction = CompareDirection::Forward;
};
