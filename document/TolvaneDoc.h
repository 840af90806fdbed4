#pragma once

// The one open file. Nothing of its contents is held here: the view reads a page at a time and
// every change is written into the file at once, after its undo record is on the disk.

#include "document/BulkWrite.h"
#include "document/FileOffset.h"
#include "document/WritePiece.h"
#include "journal/UndoJournal.h"

#include "platform/Document.h"
#include "platform/File.h"
#include "platform/FileWatcher.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CTolvaneDoc : public CDocument
{
public:
    // What UpdateAllViews tells the view when another program changed the file: its bytes or
    // length (follow them where the view stands), or whether its path still names it; and
    // that the file is about to be closed, or another opened in its place: what a view still
    // holds for it (a byte half typed) goes into it now.
    enum Hint : long { hintReset = 0, hintContentChanged = 1, hintPathChanged = 2, hintClosing = 3 };

    CTolvaneDoc();
    ~CTolvaneDoc() override;

    void DeleteContents() override;
    // Before the file is closed or another opened: the views finish what they hold for it.
    bool SaveModified() override;
    // Opens path for reading and writing with exclusive access and shows it. Every failure,
    // including one to read the first page, is raised as a CFileException and leaves the
    // previous file open, locked and shown, and nothing of the new one open. A block device
    // opens as OnOpenDocumentReadOnly opens it: writing to one is allowed only on request
    // (AllowDeviceWrite).
    bool OnOpenDocument(const QByteArray& path) override;
    // Opens path for reading only, shared with other such readers and refused while the file
    // is open for writing elsewhere, and shows it; failures as for OnOpenDocument. A file the
    // user may not write (its permission bits, a read-only file system) opens this way.
    bool OnOpenDocumentReadOnly(const QByteArray& path) override;
    // Whether the open file is only looked at: every command that writes is refused then.
    bool IsReadOnly() const override { return m_pFile && m_bReadOnly; }
    // The title says when the file is only looked at; a block device's title is its path.
    void SetPathName(const QByteArray& path, bool bAddToMRU = true) override;
    // A block device opens for viewing, unless it is the one shown here with writing allowed.
    OpenMode ModeFor(const QByteArray& path, OpenMode mode) override;
    bool OnCmdMsg(UINT nID, CCmdUI* pCmdUI) override;

    // Whether the open file is a block device (a disk, a partition, a loop device).
    bool IsBlockDevice() const { return m_pFile && m_pFile->IsBlockDevice(); }
    // What the message pane says when the file opens: what a block device is, with its sector
    // size; for a file whose changes are not kept as usual, how they are (UndoKeepingText);
    // empty otherwise.
    QString GetOpenNote() const;
    // How the changes of the open file can be undone: Kept (in the journal, in this run and the
    // next), ThisRunOnly (its file system cannot tell it from a later file at its inode), AskFirst
    // (the journal folder may only be read: the history can be undone, but each step asks
    // whether to write without a record), Unavailable (no journal: each change asks, and none can
    // be undone); NotWritten for no file or one only looked at.
    enum class UndoKeeping { NotWritten, Kept, ThisRunOnly, AskFirst, Unavailable };
    UndoKeeping GetUndoKeeping() const;
    // The string number of the message pane's note on keeping; 0 for Kept and NotWritten.
    static UINT UndoKeepingText(UndoKeeping keeping);
    // Allows writing to the block device shown for viewing: asks first, in a box naming the
    // device and its size, then opens it for writing with exclusive access. A device that is
    // mounted, held by another program or write-protected is refused with a CFileException
    // that says so, and stays open for viewing. False when nothing changed (no device shown for
    // viewing, or the user said No).
    bool AllowDeviceWrite();
    // The window came to the front again: a device may have been written meanwhile, unseen,
    // so its page is read again. Nothing for a regular file, whose changes arrive as notices.
    void OnWindowActivated();
    // A size for people: "1 ТиБ, 1099511627776 байт", or "512 байт" below a KiB.
    static QString SizeText(std::uint64_t bytes);

    // Reads up to count bytes at offset; where the file ends first, the rest of buffer keeps
    // what it held. Does nothing without a file.
    void ReadBlock(FileOffset offset, unsigned char* buffer, unsigned count);
    // The length in bytes; 0 without a file.
    std::uint64_t GetFileLength() const;
    // The one way the program changes the file: writes count bytes at offset at once, each
    // byte on the device when it returns. First the change is refused where the file takes
    // none (no file, read-only, its path names it no more, bytes at or past its end: it never
    // grows), as a CFileException; then the bytes it replaces go into the undo journal and are
    // made durable, and only then is the file written and synced. When the journal cannot take
    // the record the user is asked whether to write all the same; false when not written.
    // JoinLast: the bytes go on where the newest change ended (typing that goes on) and join
    // its undo step, where nothing came between; otherwise they make a step of their own.
    enum class UndoStep { New, JoinLast };
    bool WriteBytes(FileOffset offset, const unsigned char* bytes, std::size_t count,
                    UndoStep step = UndoStep::New);
    bool WriteByte(FileOffset offset, unsigned char value) { return WriteBytes(offset, &value, 1); }

    // Undo and redo. Each reads the bytes at its record's offset first and compares them byte by
    // byte: every byte that holds the step's old value or its new one is the step's own (a crash
    // may have cut the write that put it there), and is written over; a byte that holds neither
    // is another program's, and nothing is written. Journalled like any other write.
    struct StepResult {
        enum class Outcome {
            Written,   // the file held `from` (the step's old bytes, or some already new); it
                       // holds `to` now
            Already,   // the file held `to` already: the record is taken off, nothing written
            Changed,   // a byte holds neither: `offset` is the first such, `found` what the file
                       // holds from there and `from` what the step expected; nothing written,
                       // the record stays
            Declined,  // the step could not be journalled and the user chose not to write it
            Nothing,   // nothing to undo or redo
        };
        Outcome outcome = Outcome::Nothing;
        FileOffset offset = 0;
        std::vector<unsigned char> from;
        std::vector<unsigned char> to;
        std::vector<unsigned char> found;  // fewer bytes than `from` where the file ends sooner
        // The step's pieces (a replace of many hits is one step of many); the fields above
        // describe its first one written, or the one that stopped it.
        std::size_t pieces = 1;
    };
    bool CanUndo() const { return m_pFile && m_journal.Chain().CanUndo(); }
    bool CanRedo() const { return m_pFile && m_journal.Chain().CanRedo(); }
    StepResult Undo() { return StepWhole(true); }
    StepResult Redo() { return StepWhole(false); }
    // The open file's journal (closed when the journal folder could not be used).
    const CUndoJournal& GetJournal() const { return m_journal; }

    bool HasFile() const { return m_pFile != nullptr; }
    // The open file's descriptor, for a search that reads it on its own thread; -1 without a file.
    int GetFileHandle() const { return m_pFile ? m_pFile->GetHandle() : -1; }

    // Whether the open file's path still names it, as last seen; Same without a file.
    CFileWatcher::PathState GetPathState() const { return m_watcher.GetPathState(); }
    // The string numbers that say what became of the name: the caption (%1 the file's name),
    // the message pane and the refusal of a change (%1 the path). All 0 for Same.
    struct LostNameTexts {
        UINT title = 0;
        UINT status = 0;
        UINT write = 0;
    };
    static LostNameTexts LostNameText(CFileWatcher::PathState state);
    // Raises the refusal of a change when the path no longer names the open file: a byte
    // written then would go into a file that nobody can open again.
    void CheckStillNamed();
    // The "already open" rule holds only while the path still names the open file.
    bool IsOpenAs(const QByteArray& path) override;

    // Many bytes at once: fill and replace.
    //
    // The most bytes one write can take and still be undone: one journal record, within what
    // the chain keeps.
    std::size_t MaxUndoableBytes() const;
    // A write too large to undo, over [offset, offset + count): refused as WriteBytes refuses,
    // as a CFileException; the caller asked the user first. Nothing older can be redone after
    // it. The bytes are written through the object returned, on any thread; EndBulkWrite, on
    // this one, shows the file afresh once it is done.
    std::unique_ptr<CBulkWrite> BeginBulkWrite(FileOffset offset, FileOffset count);
    void EndBulkWrite();
    // Bytes far apart written as one undo step of one record each, journalled in one durable
    // append and written into the file as one write over the span they cover (at most
    // kMaxRecordBytes from the first piece's start to the last one's end). Pieces in growing
    // offsets, none overlapping. JoinLast: they join the step the previous call made, where
    // nothing came between. Refusals and the question as WriteBytes; false when not written.
    // Where the user had the first call's pieces written without a record, the calls that join
    // it are too, unasked.
    using Piece = WritePiece;
    bool WritePieces(const std::vector<Piece>& pieces, UndoStep step = UndoStep::New);

private:
    // Undo or redo of the next step, however many pieces it has.
    StepResult StepWhole(bool undo);
    StepResult StepPieces(bool undo, std::size_t count);
    // The newest WritePieces was written without a record, as the user allowed.
    bool m_bPiecesUnrecorded = false;

    void OnAllowDeviceWrite();
    void OnUpdateAllowDeviceWrite(CCmdUI* pCmdUI);
    bool OpenFile(const QByteArray& path, bool bReadOnly);
    // Writes count bytes at offset. A device raises no change notice, so its page is read
    // again after the write; after a failing write any file's is, to show what the file holds
    // whatever part of the write reached it.
    void WriteFile(FileOffset offset, const unsigned char* bytes, std::size_t count);
    // Tells the views to read the page again, as after a change by another program.
    void ShowAfresh();

    void OnPathStateChanged(CFileWatcher::PathState state);
    // Raises the refusal of any write to the open file: read-only, or no longer named.
    void CheckWritable();
    // count bytes at offset, fewer where the file ends.
    std::vector<unsigned char> ReadAt(FileOffset offset, std::size_t count);
    StepResult Step(bool undo);
    enum class Recorded { Yes, WithoutJournal, Declined };
    // Runs record (a journal append); where the journal cannot take it, asks whether to write
    // without it.
    template <class F>
    Recorded RecordOrAsk(F&& record);
    // Moves the chain by the step about to be taken. With nothing to write nothing is asked: the
    // step is recorded or, where the journal cannot take it, taken unrecorded. Otherwise as
    // RecordOrAsk, taken unrecorded where the user writes without the journal. Already or Declined
    // end the step; Written: the caller writes its bytes now.
    template <class R, class T>
    StepResult::Outcome TakeStep(bool nothingToWrite, R&& record, T&& takeUnrecorded);
    // Opens the open file's journal and settles its newest record; true when the page must be
    // shown afresh (the file was written, or the message pane has a note on keeping to show).
    bool OpenJournal(const QByteArray& path);
    // Checks the journal's newest record against the file, as a crash may have left it: takes it
    // off where the file holds the bytes from before it, finishes its write where the file holds
    // some of each. True when the file was written.
    bool SettleNewestRecord();

    std::unique_ptr<CFile> m_pFile;
    CUndoJournal m_journal;
    CFileWatcher m_watcher;
    QString m_strNamedTitle;  // the title while the path named the file
    bool m_bReadOnly = false;  // m_pFile was opened only to be looked at
    // m_journal is m_pFile's, opened or tried: until then nothing is said about keeping.
    bool m_bJournalTried = false;
};
