#pragma once

// The folder that holds the undo journals, one file per edited file, named by the file's device
// and inode. The folder is private to the user (0700) and every journal in it too (0600): a
// journal holds bytes of the file as they were before each edit.

#include "journal/FileIdentity.h"

#include <QByteArray>

#include <cstdint>

class CJournalFolder
{
public:
    // $XDG_STATE_HOME/tolvane, or ~/.local/state/tolvane where XDG_STATE_HOME is unset or not
    // an absolute path, as the XDG base directory rules say.
    static QByteArray DefaultPath();

    CJournalFolder() = default;
    ~CJournalFolder();
    CJournalFolder(const CJournalFolder&) = delete;
    CJournalFolder& operator=(const CJournalFolder&) = delete;

    // Opens the folder at path, first making it and its missing parents (0700) when create.
    // A folder of another user is refused; one of ours open to others is made private. A folder
    // that may not be written opens read-only. Throws CJournalException.
    void Open(const QByteArray& path, bool create);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Whether its journals can only be read: nothing is made, written or removed there.
    bool IsReadOnly() const { return m_bReadOnly; }
    int Handle() const { return m_fd; }
    const QByteArray& Path() const { return m_strPath; }
    QByteArray PathOf(const QByteArray& name) const { return m_strPath + '/' + name; }

    static QByteArray JournalName(const FileIdentity& identity);
    // The device and inode that a journal's name gives; false for a name no journal has.
    static bool ParseJournalName(const QByteArray& name, std::uint64_t& device, std::uint64_t& inode);

    // Opens the journal file name of the folder for reading and writing (for reading only in a
    // read-only folder), locked against every other opener for as long as it stays open, and
    // made first when create. Only a regular
    // file of ours with one name is taken. -1 when there is none and create is false. Throws
    // CJournalException.
    int OpenJournalFile(const QByteArray& name, bool create) const;
    // Makes the folder's entries (a journal made or renamed) durable.
    void Sync() const;

    // Removes every journal whose file is gone: the folder of the path its newest record names
    // is there, on the file's device, and holds the file under no name. A folder that is missing
    // or on another device (a file system not mounted now) keeps the journal. Journals of one
    // run that ended without removing them go too. Journals in use by another instance are
    // skipped; files that are not journals, and anything that is not a regular file of ours, are
    // neither opened nor removed. Returns how many were removed.
    int RemoveOrphans() const;

private:
    int m_fd = -1;
    QByteArray m_strPath;
    bool m_bReadOnly = false;
};
