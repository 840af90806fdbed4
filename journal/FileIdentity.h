#pragma once

// Which file a journal belongs to: its device and inode, and its birth time where the file
// system keeps one. Device and inode alone are not enough over time: a file deleted frees its
// inode number, and the next file made on that device may get it, with another file's edits.

#include <QByteArray>

#include <cstdint>
#include <optional>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Zero where the file system records no birth time.
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;

    // The identity of the file open on fd; throws CJournalException.
    static FileIdentity OfDescriptor(int fd, const QByteArray& pathForErrors);
    // The identity of the file path names now, following symbolic links; nothing when path
    // names no file (ENOENT, ENOTDIR). Any other failure (a folder that may not be searched)
    // throws CJournalException, since it says nothing about whether the file is there.
    static std::optional<FileIdentity> OfPath(const QByteArray& path);
};
