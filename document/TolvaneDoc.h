#pragma once

// The one open file. Nothing of its contents is held here: the view reads a page at a time and
// every change is written into the file at once.

#include "document/FileOffset.h"

#include "platform/Document.h"
#include "platform/File.h"
#include "platform/FileWatcher.h"

#include <cstdint>
#include <memory>

class CTolvaneDoc : public CDocument
{
public:
    // What UpdateAllViews tells the view when another program changed the file: its bytes or
    // length (follow them where the view stands), or whether its path still names it.
    enum Hint : long { hintReset = 0, hintContentChanged = 1, hintPathChanged = 2 };

    CTolvaneDoc();
    ~CTolvaneDoc() override;

    void DeleteContents() override;
    bool OnNewDocument() override;
    // Opens path for reading and writing with exclusive access and shows it. Every failure,
    // including one to read the first page, is raised as a CFileException and leaves the
    // previous file open, locked and shown, and nothing of the new one open.
    bool OnOpenDocument(const QByteArray& path) override;
    // Opens path for reading only, shared with other such readers and refused while the file
    // is open for writing elsewhere, and shows it; failures as for OnOpenDocument. A file the
    // user may not write (its permission bits, a read-only file system) opens this way.
    bool OnOpenDocumentReadOnly(const QByteArray& path) override;
    // Whether the open file is only looked at: every command that writes is refused then.
    bool IsReadOnly() const override { return m_pFile && m_bReadOnly; }
    // The title says when the file is only looked at.
    void SetPathName(const QByteArray& path, bool bAddToMRU = true) override;

    // Reads up to count bytes at offset; where the file ends first, the rest of buffer keeps
    // what it held. Does nothing without a file.
    void ReadBlock(FileOffset offset, unsigned char* buffer, unsigned count);
    // The length in bytes; 0 without a file.
    std::uint64_t GetFileLength() const;
    // Writes one byte of the file at once. The file never grows: an offset at or past its
    // end (it shrank behind our back) is refused, and so is every write to a file opened only
    // to be looked at.
    void WriteByte(FileOffset offset, unsigned char value);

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

private:
    bool OpenFile(const QByteArray& path, bool bReadOnly);
    void OnPathStateChanged(CFileWatcher::PathState state);

    std::unique_ptr<CFile> m_pFile;
    CFileWatcher m_watcher;
    QString m_strNamedTitle;  // the title while the path named the file
    bool m_bReadOnly = false;  // m_pFile was opened only to be looked at
};
