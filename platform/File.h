#pragma once

// A file opened by path, read and written at positions, with every failure raised as a
// CFileException that carries its cause, the system's error code and, where the operation
// has one, the path. Paths are bytes: they go to the system exactly as given.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <sys/types.h>

class CFileException
{
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, int osError = -1, QByteArray fileName = {});

    // A failure that none of the causes describes well gets its own text; %1 is the path.
    static CFileException WithText(int cause, QString text, QByteArray fileName);

    // The user-facing text: the cause's message with %1 replaced by the path, or by
    // "an unnamed file" when the exception carries none.
    QString GetErrorMessage() const;

    // errno -> cause, for a failure of an operation on `path` (used to tell a missing file
    // from a missing folder).
    static int OsErrorToCause(int osError, const QByteArray& path = {});

    int m_cause;
    int m_lOsError;
    QByteArray m_strFileName;
    QString m_strText;  // empty: the cause's standard message
};

class CFile
{
public:
    // Without a sharing flag an open is exclusive: nobody else may have the file open.
    // shareDenyWrite lets others read alongside and keeps out whoever would write; it goes with
    // modeRead only, since an open that writes cannot deny others the same.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        // A block device is opened for reading only, shared, whatever the mode asks: writing
        // to one is a choice of its own (ReopenForWriting).
        viewDevices = 0x0100,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens at once; throws CFileException on failure.
    CFile(const QByteArray& path, unsigned flags);
    ~CFile();  // closes quietly
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a regular, existing file or a block device (a disk, a partition, a loop or
    // device-mapper device): any other file type (character devices, FIFOs, sockets), and the
    // kernel's files in /proc and /sys, are refused before anything could block. A block
    // device opened for writing is opened O_EXCL, which the kernel refuses (EBUSY, a sharing
    // violation) while the device is mounted or another program holds it exclusively. An exclusive open takes an advisory
    // flock(LOCK_EX), which keeps a second instance (and every program that honours locks)
    // away, and where the kernel allows it a write-lease probe refuses a file that another
    // process has open. A shareDenyWrite open takes flock(LOCK_SH), so that any number of such
    // readers may share the file while an exclusive holder refuses them and they refuse it,
    // and its probe is a read lease, which the kernel refuses while another process has the
    // file open for writing. A file whose permission bits let nobody write is refused for
    // writing whoever asks, root too, whom the kernel itself would let through.
    void Open(const QByteArray& path, unsigned flags);

    std::uint64_t Seek(std::int64_t offset, SeekPosition from);  // badSeek before the start
    // Reads up to count bytes at the position; fewer at the end of the file.
    unsigned Read(void* buffer, unsigned count);
    // Writes all count bytes at the position, then waits until they are on the device, so
    // that a failure is reported here and not lost. A short write is diskFull.
    void Write(const void* buffer, unsigned count);
    // The length in bytes: a block device's size (BLKGETSIZE64), since stat says 0 for it.
    std::uint64_t GetLength() const;
    void Close();  // throws on a failing close

    // Whether the open file is a block device.
    bool IsBlockDevice() const { return m_bBlockDevice; }
    // Whether the open file takes writes.
    bool IsWritable() const { return m_bWritable; }
    // A block device's logical sector size in bytes (BLKSSZGET).
    unsigned GetSectorSize() const;
    // Opens the block device held here for reading as well for writing, through the same path:
    // O_RDWR | O_EXCL, so that a device that is mounted or held exclusively by another program
    // is refused (a sharing violation with EBUSY); a device that refuses writes (BLKROGET) is
    // access denied with EROFS; and the advisory lock becomes exclusive, so that a viewer of
    // the device elsewhere is refused too (a sharing violation with EWOULDBLOCK). On any
    // failure the device stays open for reading, as it was.
    void ReopenForWriting();
    // Whether path names a block device now (links followed).
    static bool IsBlockDevicePath(const QByteArray& path);

    bool IsOpen() const { return m_hFile >= 0; }
    int GetHandle() const { return m_hFile; }
    const QByteArray& GetFilePath() const { return m_strFileName; }

private:
    void CloseDescriptors();

    int m_hFile = -1;
    // A block device opened for writing after it was opened for reading keeps that first
    // descriptor: it holds the advisory lock, which cannot pass from one open to another
    // without a moment in which nobody holds it.
    int m_hLock = -1;
    bool m_bBlockDevice = false;
    bool m_bWritable = false;
    std::uint64_t m_nPosition = 0;
    QByteArray m_strFileName;
    // The file system refused RWF_DSYNC once: this file is written and then synced.
    bool m_bPlainWrites = false;
};

// Closes file, if any, and lets a failure to close pass unreported: for the callers whose every
// write already waited for the device, or that only ever read, so that nothing can be lost.
void CloseQuietly(std::unique_ptr<CFile> file);
