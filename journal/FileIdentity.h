#pragma once

// Which file a journal belongs to: its device and inode, and what tells one file at that inode
// from the next. Device and inode alone are not enough over time: a file deleted frees its inode
// number, and the next file made on that device may get it, with another file's edits. Where the
// file system keeps birth times, the birth time tells them apart; where it keeps none (ext2 with
// small inodes, and others), the inode's generation, which the file system gives anew each time
// it hands out the number. A block device's node stays while the medium behind it changes (a
// loop device attached to another image, a card swapped): its disk sequence number, which the
// kernel gives anew to each medium, tells them apart.

#include <QByteArray>

#include <cstdint>
#include <optional>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Zero where the file system records no birth time.
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;
    // The inode's generation where there is no birth time; a block device's disk sequence
    // number; zero otherwise.
    std::uint64_t generation = 0;
    // Whether the identity holds over time: false where nothing tells this file from the next
    // one at its inode (vfat: no birth time, no generation; a device whose kernel gives no disk
    // sequence). Such a file's journal serves one run only.
    bool lasting = true;

    bool operator==(const FileIdentity&) const = default;

    // The identity of the file open on fd; throws CJournalException.
    static FileIdentity OfDescriptor(int fd, const QByteArray& pathForErrors);
    // The identity of the file path names now, following symbolic links; nothing when path
    // names no file (ENOENT, ENOTDIR). Any other failure (a folder that may not be searched, a
    // file whose generation cannot be read) throws CJournalException, since it says nothing about
    // whether the file is there. Nothing but a regular file is ever opened for it.
    static std::optional<FileIdentity> OfPath(const QByteArray& path);
    // A block device's disk sequence number, by its device number, from the system's own
    // description of its disks; 0 where it gives none.
    static std::uint64_t DiskSequenceOf(unsigned major, unsigned minor);
};
