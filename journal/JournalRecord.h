#pragma once

// One record of an undo journal and its bytes on disk. A record is self-contained: it names the
// file it belongs to, says what it is (an edit, or the undo or redo of one), where, and the bytes
// before and after, and carries its length at both ends and a checksum over all of it, so that a
// record cut short by a crash, or damaged since, is recognised and never taken for a valid one.
//
// Layout, little-endian, offsets in bytes:
//    0  4  "TVJR"                    44  8  birth time, seconds (0: none)
//    4  4  length L of the record    52  4  birth time, nanoseconds
//    8  1  kind (1 edit, 2 undo,     56  8  offset in the file
//          3 redo, 4 extension,      64  4  count n of bytes
//          5 join)
//    9  1  1: the identity serves one run only, else 0; then 2 zeros
//   12  8  the edit's number         68  4  length p of the path
//   20  8  inode generation or disk  72  p  the path, then n bytes before, n bytes after
//          sequence (0: none)
//   28  8  device                    L-12 4 CRC-32C of bytes 0 .. L-13
//   36  8  inode                     L-8  4 L again, then "TVJE"

#include "journal/FileIdentity.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct JournalRecord {
    // An extension is more bytes of the newest edit, written just after its last ones by a
    // write that goes on where the edit ended (typing): it joins that edit and its undo step.
    // A join is an edit anywhere in the file that joins the newest edit's undo step: one piece
    // of a step whose bytes lie far apart (a replace of every hit), undone and redone as one.
    enum class Kind : std::uint8_t { Edit = 1, Undo = 2, Redo = 3, Extend = 4, Join = 5 };

    Kind kind = Kind::Edit;
    // The edit's number, which grows from one edit to the next; an undo or redo carries the
    // number of the edit it takes back or brings back, an extension the number of the edit
    // it extends.
    std::uint64_t sequence = 0;
    FileIdentity identity;
    QByteArray path;
    std::int64_t offset = 0;
    // What the file held at offset before this record's write, and what the write put there.
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
};

// The largest run of bytes one record holds, and the longest path: anything larger in a length
// field is damage, not a record.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(1) << 24;
inline constexpr std::size_t kMaxRecordPath = std::size_t(1) << 16;
inline constexpr std::size_t kRecordOverhead = 84;  // every field but the path and the bytes

// A record's own bytes, around the path and the bytes it holds, which stay where they are: an
// append gathers the five pieces into one write instead of copying megabytes into one buffer.
struct RecordFrame {
    std::array<unsigned char, 72> head;  // every field up to the path
    std::array<unsigned char, 12> tail;  // the checksum, the length again, "TVJE"
};

// Whether the n bytes from p are all zeros: a record's unused fields, and the room a journal
// keeps at its end.
bool IsAllZero(const unsigned char* p, std::size_t n);

// The frame of record. before and after must be of one length, 1 to kMaxRecordBytes, and the
// path at most kMaxRecordPath bytes.
RecordFrame FrameRecord(const JournalRecord& record);
// Appends the record's bytes, the same ones, to out.
void EncodeRecord(const JournalRecord& record, std::vector<unsigned char>& out);
std::size_t EncodedSize(const JournalRecord& record);

struct DecodedRecord {
    enum class Status {
        Valid,
        Cut,      // the bytes end inside the record: a torn append, or the journal's end
        Damaged,  // not a record, or one whose fields or checksum do not hold
    };
    Status status = Status::Damaged;
    std::size_t size = 0;  // of the valid record
};

// Reads the record at the start of bytes into record.
DecodedRecord DecodeRecord(std::span<const unsigned char> bytes, JournalRecord& record);
