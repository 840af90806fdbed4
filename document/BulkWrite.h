#pragma once

// A write too large for the undo journal, granted by the document (CTolvaneDoc::BeginBulkWrite)
// after its refusals and only over the range it granted: a fill of many gigabytes, written on a
// worker thread a block at a time and never recorded. It writes through a descriptor of its own
// (a duplicate of the document's, which shares its lock), so nothing here touches the document
// from that thread; the document shows the file afresh when the caller ends the write.

#include "document/FileOffset.h"

#include <QByteArray>

#include <cstddef>

class CBulkWrite
{
public:
    // fd is duplicated; throws CFileException when it cannot be.
    CBulkWrite(int fd, QByteArray path, bool blockDevice, FileOffset start, FileOffset end);
    ~CBulkWrite();
    CBulkWrite(const CBulkWrite&) = delete;
    CBulkWrite& operator=(const CBulkWrite&) = delete;

    FileOffset Start() const { return m_nStart; }
    FileOffset End() const { return m_nEnd; }

    // Writes count bytes at offset, all of them, not yet durable (Sync). Only inside the range
    // granted; a failure is a CFileException naming the file.
    void Write(FileOffset offset, const unsigned char* bytes, std::size_t count);
    // Makes count bytes at offset read as zeros. A regular file keeps its holes and gets new ones
    // where its file system can free the blocks (FALLOC_FL_PUNCH_HOLE, else FALLOC_FL_ZERO_RANGE;
    // the length never changes); only where it has neither are zeros written. A block device
    // gets real writes: its discard or zero-out commands could leave a disk reading something
    // else. zeros is a buffer of zeroCount zero bytes to write from.
    void Zero(FileOffset offset, FileOffset count, const unsigned char* zeros, std::size_t zeroCount);
    // Waits until every byte written is on the device.
    void Sync();

private:
    [[noreturn]] void Fail(int error) const;
    void Check(FileOffset offset, FileOffset count) const;
    // Whether fallocate(mode) made the range zeros; false where the file system has no such mode.
    bool Allocate(int mode, FileOffset offset, FileOffset count);

    int m_fd = -1;
    QByteArray m_strPath;
    bool m_bBlockDevice = false;
    bool m_bNoPunch = false;
    bool m_bNoZeroRange = false;
    FileOffset m_nStart = 0;
    FileOffset m_nEnd = 0;
};
