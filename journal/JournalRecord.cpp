#include "journal/JournalRecord.h"

#include "journal/Crc32c.h"

#include <cstring>
#include <limits>

namespace {

constexpr unsigned char kHead[4] = {'T', 'V', 'J', 'R'};
constexpr unsigned char kTail[4] = {'T', 'V', 'J', 'E'};
constexpr std::size_t kFixedHead = 72;
static_assert(sizeof(RecordFrame::head) == kFixedHead && sizeof(RecordFrame::tail) + kFixedHead == kRecordOverhead);

void Put(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t Get(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(p[i]) << (8 * i);
    return value;
}

}  // namespace

bool IsAllZero(const unsigned char* p, std::size_t n)
{
    // The room is most of a full journal: it is read a word at a time, with no branch per byte.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= p[i];
    return any == 0;
}

std::size_t EncodedSize(const JournalRecord& record)
{
    return kRecordOverhead + std::size_t(record.path.size()) + 2 * record.before.size();
}

RecordFrame FrameRecord(const JournalRecord& record)
{
    const std::size_t length = EncodedSize(record);
    RecordFrame f{};
    unsigned char* h = f.head.data();
    std::memcpy(h, kHead, 4);
    Put(h + 4, length, 4);
    Put(h + 8, std::uint64_t(record.kind), 1);
    Put(h + 12, record.sequence, 8);
    Put(h + 9, record.identity.lasting ? 0 : 1, 1);
    Put(h + 20, record.identity.generation, 8);
    Put(h + 28, record.identity.device, 8);
    Put(h + 36, record.identity.inode, 8);
    Put(h + 44, std::uint64_t(record.identity.birthSeconds), 8);
    Put(h + 52, record.identity.birthNanoseconds, 4);
    Put(h + 56, std::uint64_t(record.offset), 8);
    Put(h + 64, record.before.size(), 4);
    Put(h + 68, std::uint64_t(record.path.size()), 4);
    std::uint32_t crc = Crc32c(h, kFixedHead);
    crc = Crc32c(record.path.constData(), std::size_t(record.path.size()), crc);
    crc = Crc32c(record.before.data(), record.before.size(), crc);
    crc = Crc32c(record.after.data(), record.after.size(), crc);
    Put(f.tail.data(), crc, 4);
    Put(f.tail.data() + 4, length, 4);
    std::memcpy(f.tail.data() + 8, kTail, 4);
    return f;
}

void EncodeRecord(const JournalRecord& record, std::vector<unsigned char>& out)
{
    const RecordFrame f = FrameRecord(record);
    // Growth left to the vector: a compaction encodes ten thousand records into one buffer, and
    // reserving each one's exact end made every record copy all the ones before it.
    out.insert(out.end(), f.head.begin(), f.head.end());
    out.insert(out.end(), record.path.begin(), record.path.end());
    out.insert(out.end(), record.before.begin(), record.before.end());
    out.insert(out.end(), record.after.begin(), record.after.end());
    out.insert(out.end(), f.tail.begin(), f.tail.end());
}

DecodedRecord DecodeRecord(std::span<const unsigned char> bytes, JournalRecord& record)
{
    using Status = DecodedRecord::Status;
    const unsigned char* p = bytes.data();
    const std::size_t have = bytes.size();
    if (have < 8) {
        // A start of the head that the bytes end in is a record cut short; anything else is not one.
        const std::size_t n = std::min<std::size_t>(have, 4);
        return {have != 0 && std::memcmp(p, kHead, n) == 0 ? Status::Cut : Status::Damaged, 0};
    }
    if (std::memcmp(p, kHead, 4) != 0)
        return {Status::Damaged, 0};
    const std::size_t length = std::size_t(Get(p + 4, 4));
    if (length < kRecordOverhead + 2 || length > kRecordOverhead + kMaxRecordPath + 2 * kMaxRecordBytes)
        return {Status::Damaged, 0};
    if (have < length)
        return {Status::Cut, 0};
    const unsigned char* tail = p + length - 12;
    if (std::memcmp(tail + 8, kTail, 4) != 0 || Get(tail + 4, 4) != length
        || Get(tail, 4) != Crc32c(p, length - 12))
        return {Status::Damaged, 0};

    const unsigned kind = unsigned(p[8]);
    const std::size_t count = std::size_t(Get(p + 64, 4));
    const std::size_t pathLength = std::size_t(Get(p + 68, 4));
    const std::uint64_t offset = Get(p + 56, 8);
    // A checksum that holds over fields that do not fit together is a record this program never
    // wrote: refused as well.
    if (kind < 1 || kind > 5 || p[9] > 1 || !IsAllZero(p + 10, 2) || count == 0 || count > kMaxRecordBytes
        || pathLength > kMaxRecordPath || kRecordOverhead + pathLength + 2 * count != length
        || offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) - count)
        return {Status::Damaged, 0};

    record.kind = JournalRecord::Kind(kind);
    record.sequence = Get(p + 12, 8);
    record.identity.lasting = p[9] == 0;
    record.identity.generation = Get(p + 20, 8);
    record.identity.device = Get(p + 28, 8);
    record.identity.inode = Get(p + 36, 8);
    record.identity.birthSeconds = std::int64_t(Get(p + 44, 8));
    record.identity.birthNanoseconds = std::uint32_t(Get(p + 52, 4));
    record.offset = std::int64_t(offset);
    const unsigned char* data = p + kFixedHead;
    // A journal's records name one path: a reader that decodes into one record again and again
    // keeps the path it has instead of making it anew for each.
    if (record.path.size() != qsizetype(pathLength) || std::memcmp(record.path.constData(), data, pathLength) != 0)
        record.path = QByteArray(reinterpret_cast<const char*>(data), qsizetype(pathLength));
    data += pathLength;
    record.before.assign(data, data + count);
    record.after.assign(data + count, data + 2 * count);
    return {Status::Valid, length};
}
