#pragma once

// The second file of a comparison: opened for viewing only, as a file opened to be looked at
// is (a shared lock that other viewers may share, refused while another program has the file
// open for writing or locked), a block device as well as a regular file, and followed while it
// is shown: another program's change to its bytes or length, or to what its path names, is
// told through the two notices. Nothing of its contents is held here, and it is never written.

#include "compare/DifferenceScan.h"

#include "platform/File.h"
#include "platform/FileWatcher.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CComparedFile
{
public:
    CComparedFile();
    ~CComparedFile();
    CComparedFile(const CComparedFile&) = delete;
    CComparedFile& operator=(const CComparedFile&) = delete;

    // Opens path in place of the file held, which stays open and followed when the open fails:
    // every failure is the CFileException an open for viewing raises, with its message.
    void Open(const QByteArray& path);
    void Close();
    bool IsOpen() const { return m_pFile != nullptr; }

    // The path it was opened by, as bytes.
    const QByteArray& GetPath() const;
    // Its name for the page's header: the last part of its path, or a device's whole path,
    // which says which disk it is; control characters shown as marks.
    QString GetDisplayName() const;
    bool IsBlockDevice() const { return m_pFile && m_pFile->IsBlockDevice(); }
    // The length in bytes now (a block device's size); 0 when none is open.
    std::int64_t GetLength() const;
    // Reads up to count bytes at offset into buffer; how many, fewer where the file ends. Raises
    // a CFileException on a failing read.
    unsigned Read(std::int64_t offset, unsigned char* buffer, unsigned count);
    // The descriptor, for a scan on another thread (which duplicates it); -1 when none is open.
    int GetHandle() const { return m_pFile ? m_pFile->GetHandle() : -1; }
    // The file as the difference scan reads it, with its length now.
    CompareSource Source() const;

    // Whether its path still names it, as last seen.
    CFileWatcher::PathState GetPathState() const { return m_watcher.GetPathState(); }

    // The notices, from the event loop: its bytes or length changed; its path names something
    // else now (or names it again).
    std::function<void()> m_onContentChanged;
    std::function<void(CFileWatcher::PathState)> m_onPathStateChanged;

private:
    std::unique_ptr<CFile> m_pFile;
    CFileWatcher m_watcher;
};
