// A journal record's bytes: what goes in comes out, and no damage or cut is ever read as a record.

#include "journal/Crc32c.h"
#include "journal/JournalRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

JournalRecord Sample(JournalRecord::Kind kind, std::int64_t offset, std::size_t count, QByteArray path)
{
    JournalRecord r;
    r.kind = kind;
    r.sequence = 0x0102030405060708ull;
    r.identity = {0xFD01, 0x1234567890ull, 1700000000, 123456789};
    r.path = std::move(path);
    r.offset = offset;
    for (std::size_t i = 0; i < count; ++i) {
        r.before.push_back(static_cast<unsigned char>(i * 7 + 1));
        r.after.push_back(static_cast<unsigned char>(i * 13 + 200));
    }
    return r;
}

std::vector<unsigned char> Encoded(const JournalRecord& r)
{
    std::vector<unsigned char> bytes;
    EncodeRecord(r, bytes);
    return bytes;
}

void ExpectSame(const JournalRecord& a, const JournalRecord& b)
{
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.identity, b.identity);
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.before, b.before);
    EXPECT_EQ(a.after, b.after);
}

// Puts a little-endian value into bytes and makes the checksum hold again, as a record written
// by some other program with the same checksum would.
void Patch(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + std::size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
    const std::uint32_t crc = Crc32c(bytes.data(), bytes.size() - 12);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 12 + std::size_t(i)] = static_cast<unsigned char>(crc >> (8 * i));
}

}  // namespace

TEST(Crc32cTest, GivesThePublishedCheckValueAndContinuesAcrossBlocks)
{
    // The check value of CRC-32C (RFC 3720, and every CRC catalogue): the nine digits.
    const char digits[] = "123456789";
    EXPECT_EQ(Crc32c(digits, 9), 0xE3069283u);
    EXPECT_EQ(Crc32cPortable(digits, 9), 0xE3069283u);
    // In pieces of every split, including ones shorter than the eight-byte step.
    for (std::size_t split = 0; split <= 9; ++split)
        EXPECT_EQ(Crc32c(digits + split, 9 - split, Crc32c(digits, split)), 0xE3069283u) << split;
    EXPECT_EQ(Crc32c(digits, 0), 0u);
}

TEST(Crc32cTest, TheInstructionAgreesWithTheTablesAtEveryLengthAndAlignment)
{
    if (!Crc32cInHardware())
        GTEST_SKIP() << "this processor has no CRC-32C instruction: the tables are the only way";
    // Lengths around the eight-byte step and a record's usual sizes, from every alignment, and
    // continued from a checksum of earlier bytes; then a block as large as a paste's record.
    std::vector<unsigned char> bytes(4096 + 64);
    std::uint32_t state = 0x9E3779B9u;
    for (unsigned char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    for (std::size_t align = 0; align < 16; ++align) {
        for (std::size_t length = 0; length <= 300; ++length) {
            const unsigned char* p = bytes.data() + align;
            ASSERT_EQ(Crc32c(p, length), Crc32cPortable(p, length)) << align << " " << length;
            ASSERT_EQ(Crc32c(p, length, 0x12345678u), Crc32cPortable(p, length, 0x12345678u)) << align << " " << length;
        }
    }
    std::vector<unsigned char> large(std::size_t(2) << 20);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = bytes[i % bytes.size()] ^ static_cast<unsigned char>(i >> 12);
    EXPECT_EQ(Crc32c(large.data(), large.size()), Crc32cPortable(large.data(), large.size()));
}

TEST(JournalRecordTest, ManyRecordsInOneBufferGrowItGeometrically)
{
    // A compaction encodes a whole chain into one buffer: a buffer grown to each record's exact
    // end copies every record before it again, and ten thousand of them froze the editor.
    std::vector<unsigned char> out;
    int growths = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::size_t capacity = out.capacity();
        EncodeRecord(Sample(JournalRecord::Kind::Edit, i, 1 + i % 5, "/tmp/a.bin"), out);
        growths += out.capacity() != capacity;
    }
    EXPECT_LE(growths, 40);
    // And the records are all there, one after another.
    std::size_t at = 0;
    for (int i = 0; i < 10000; ++i) {
        JournalRecord r;
        const DecodedRecord d = DecodeRecord(std::span(out).subspan(at), r);
        ASSERT_EQ(d.status, DecodedRecord::Status::Valid) << i;
        ASSERT_EQ(r.offset, i);
        at += d.size;
    }
    EXPECT_EQ(at, out.size());
}

TEST(JournalRecordTest, EveryFieldComesBackAsItWent)
{
    JournalRecord cases[] = {
        Sample(JournalRecord::Kind::Edit, 0, 1, "/tmp/a.bin"),
        Sample(JournalRecord::Kind::Undo, 0x1A, 3, ""),
        Sample(JournalRecord::Kind::Redo, std::numeric_limits<std::int64_t>::max() - 1000, 1000,
               QByteArray(5000, 'p') + "\xD0\xB9\xFF"),  // not UTF-8: a path is bytes
        Sample(JournalRecord::Kind::Extend, 4, 2, "/mnt/card/a.bin"),
    };
    // A generation where no birth time is kept; an identity that serves one run only.
    cases[1].identity = {0xFD01, 12, 0, 0, 0xDEADBEEF, true};
    cases[3].identity = {0x0801, 12, 0, 0, 0, false};
    for (const JournalRecord& r : cases) {
        SCOPED_TRACE(r.path.size());
        std::vector<unsigned char> bytes = Encoded(r);
        EXPECT_EQ(bytes.size(), EncodedSize(r));
        // Followed by more bytes (the next record, or the room), it still reads as itself.
        bytes.resize(bytes.size() + 100, 0xEE);
        JournalRecord back;
        const DecodedRecord d = DecodeRecord(bytes, back);
        ASSERT_EQ(d.status, DecodedRecord::Status::Valid);
        EXPECT_EQ(d.size, EncodedSize(r));
        ExpectSame(back, r);
    }
}

TEST(JournalRecordTest, NoFlippedBitIsReadAsARecord)
{
    const std::vector<unsigned char> good = Encoded(Sample(JournalRecord::Kind::Edit, 77, 4, "/x/y"));
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        std::vector<unsigned char> bad = good;
        bad[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
        JournalRecord r;
        const DecodedRecord d = DecodeRecord(bad, r);
        // A flip in the length may make it read as cut short instead; never as valid.
        ASSERT_NE(d.status, DecodedRecord::Status::Valid) << "bit " << bit;
    }
}

TEST(JournalRecordTest, ARecordCutShortAnywhereIsCut)
{
    const std::vector<unsigned char> good = Encoded(Sample(JournalRecord::Kind::Edit, 5, 2, "/file"));
    for (std::size_t n = 1; n < good.size(); ++n) {
        JournalRecord r;
        const DecodedRecord d =
            DecodeRecord(std::span<const unsigned char>(good.data(), n), r);
        ASSERT_EQ(d.status, DecodedRecord::Status::Cut) << n << " of " << good.size() << " bytes";
    }
    JournalRecord r;
    EXPECT_EQ(DecodeRecord({}, r).status, DecodedRecord::Status::Damaged);
    // The zeros of a journal's room are no record, cut or otherwise.
    const std::vector<unsigned char> zeros(200, 0);
    EXPECT_EQ(DecodeRecord(zeros, r).status, DecodedRecord::Status::Damaged);
}

TEST(JournalRecordTest, FieldsThatDoNotFitAreRefusedEvenWithAGoodChecksum)
{
    struct Case {
        const char* what;
        std::size_t at;
        std::uint64_t value;
        int width;
    };
    const Case cases[] = {
        {"kind 0", 8, 0, 1},
        {"kind 6", 8, 6, 1},
        {"a mark of one run other than 0 or 1", 9, 2, 1},
        {"padding after the mark", 10, 1, 2},
        {"no bytes", 64, 0, 4},
        {"more bytes than the length holds", 64, 3, 4},
        {"a path longer than the record", 68, 10, 4},
        {"an offset whose end overflows", 56, std::uint64_t(std::numeric_limits<std::int64_t>::max()), 8},
    };
    const std::vector<unsigned char> good = Encoded(Sample(JournalRecord::Kind::Edit, 9, 2, "/ab"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bad = good;
        Patch(bad, c.at, c.value, c.width);
        JournalRecord r;
        EXPECT_EQ(DecodeRecord(bad, r).status, DecodedRecord::Status::Damaged);
    }
}
