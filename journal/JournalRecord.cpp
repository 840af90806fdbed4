#include "journal/JournalRecord.h"

#include "journal/Crc32c.h"

#include <cstring>
#include <limits>

namespace {

constexpr unsigned char kHead[4] = {'T', 'V', 'J', 'R'};
constexpr unsigned char kTail[4] = {'T', 'V', 'J', 'E'};
constexpr std::size_t kFixedHead = 72;

void Put(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t Get(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t(p[i]) << (8 * i);
    return value;
}

bool IsZero(const unsigned char* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

}  // namespace

std::size_t EncodedSize(const JournalRecord& record)
{
    return kRecordOverhead + std::size_t(record.path.size()) + 2 * record.before.size();
}

void EncodeRecord(const JournalRecord& record, std::vector<unsigned char>& out)
{
    const std::size_t start = out.size();
    const std::size_t length = EncodedSize(record);
    out.reserve(start + length);
    out.insert(out.end(), kHead, kHead + 4);
    Put(out, length, 4);
    Put(out, std::uint64_t(record.kind), 1);
    Put(out, 0, 3);
    Put(out, record.sequence, 8);
    Put(out, 0, 8);
    Put(out, record.identity.device, 8);
    Put(out, record.identity.inode, 8);
    Put(out, std::uint64_t(record.identity.birthSeconds), 8);
    Put(out, record.identity.birthNanoseconds, 4);
    Put(out, std::uint64_t(record.offset), 8);
    Put(out, record.before.size(), 4);
    Put(out, std::uint64_t(record.path.size()), 4);
    out.insert(out.end(), record.path.begin(), record.path.end());
    out.insert(out.end(), record.before.begin(), record.before.end());
    out.insert(out.end(), record.after.begin(), record.after.end());
    Put(out, Crc32c(out.data() + start, out.size() - start), 4);
    Put(out, length, 4);
    out.insert(out.end(), kTail, kTail + 4);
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
    if (kind < 1 || kind > 4 || !IsZero(p + 9, 3) || !IsZero(p + 20, 8) || count == 0 || count > kMaxRecordBytes
        || pathLength > kMaxRecordPath || kRecordOverhead + pathLength + 2 * count != length
        || offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) - count)
        return {Status::Damaged, 0};

    record.kind = JournalRecord::Kind(kind);
    record.sequence = Get(p + 12, 8);
    record.identity.device = Get(p + 28, 8);
    record.identity.inode = Get(p + 36, 8);
    record.identity.birthSeconds = std::int64_t(Get(p + 44, 8));
    record.identity.birthNanoseconds = std::uint32_t(Get(p + 52, 4));
    record.offset = std::int64_t(offset);
    const unsigned char* data = p + kFixedHead;
    record.path = QByteArray(reinterpret_cast<const char*>(data), qsizetype(pathLength));
    data += pathLength;
    record.before.assign(data, data + count);
    record.after.assign(data + count, data + 2 * count);
    return {Status::Valid, length};
}
