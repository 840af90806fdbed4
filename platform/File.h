#pragma once

// A file opened by path, read and written at positions, with every failure raised as a
// CFileException that carries its cause, the system's error code and, where the operation
// has one, the path. Paths are bytes: they go to the system exactly as given.

#include <QByteArray>
#include <QString>
#include <cstdint>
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
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    // Opens at once; throws CFileException on failure.
    CFile(const QByteArray& path, unsigned flags);
    ~CFile();  // closes quietly
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens a regular, existing file: any other file type, and the kernel's files in /proc and
    // /sys, are refused before anything could block. An exclusive open takes an advisory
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
    std::uint64_t GetLength() const;
    void Close();  // throws on a failing close

    bool IsOpen() const { return m_hFile >= 0; }
    int GetHandle() const { return m_hFile; }
    const QByteArray& GetFilePath() const { return m_strFileName; }

private:
    int m_hFile = -1;
    std::uint64_t m_nPosition = 0;
    QByteArray m_strFileName;
    // The file system refused RWF_DSYNC once: this file is written and then synced.
    bool m_bPlainWrites = false;
};
