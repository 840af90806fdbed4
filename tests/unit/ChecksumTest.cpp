// The checksum algorithms against known answers (the CRC catalogue's check of "123456789", the
// empty input, one byte), the table engine against the catalogue's entries of several widths,
// and the one pass over a real sparse file against the same bytes hashed in memory.

#include "checksum/ChecksumCatalog.h"
#include "checksum/ChecksumJob.h"
#include "checksum/CrcEngine.h"
#include "checksum/RangeChecksums.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Expected results are the text that Final() returns, compared as strings, so lower-case digits
// and leading zeros count: Adler-32 of nothing has to be "00000001", not "1".
struct KnownAnswer {
    ChecksumId id;
    // The word sums show how an odd tail is handled. The nine bytes 0x31 to 0x39 have 0x109 as the
    // sum of the 1st, 3rd, 5th, 7th and 9th and 0xd4 as the sum of the rest. Little-endian words
    // give 0xd400 + 0x109 = 0xd509; big-endian ones give 0x10900 + 0xd4 = 0x109d4, which wraps to
    // 0x09d4.
    const char* check;  // of "123456789"
    const char* empty;
    // A lone byte fills the first half of its word: the low one in Sum16Le ("00a5"), the high one
    // in Sum16Be ("a500").
    const char* oneByte;  // of the byte 0xA5
};

// The CRCs from a bit-at-a-time model of the catalogue's, the sums added by hand, the hashes from
// Python's hashlib, the XXH values from xxhsum.
const KnownAnswer kKnownAnswers[] = {
    {ChecksumId::Crc32, "cbf43926", "00000000", "74beb8ea"},
    {ChecksumId::Crc32c, "e3069283", "00000000", "c5c7f2eb"},
    {ChecksumId::Crc16CcittFalse, "29b1", "ffff", "04bf"},
    {ChecksumId::Crc16Modbus, "4b37", "ffff", "3b7f"},
    {ChecksumId::Crc64Xz, "995dc9bbdf1939fa", "0000000000000000", "e5083bacedaefdd5"},
    {ChecksumId::Adler32, "091e01de", "00000001", "00a600a6"},
    {ChecksumId::Sum8, "dd", "00", "a5"},
    {ChecksumId::Sum16Le, "d509", "0000", "00a5"},
    {ChecksumId::Sum16Be, "09d4", "0000", "a500"},
    {ChecksumId::Sum32Le, "6c6a689f", "00000000", "000000a5"},
    {ChecksumId::Sum32Be, "9f686a6c", "00000000", "a5000000"},
    {ChecksumId::Md5, "25f9e794323b453885f5181f1b624d0b", "d41d8cd98f00b204e9800998ecf8427e", "ab3af8566ddd20d7efc9b314abe90755"},
    {ChecksumId::Sha1, "f7c3bc1d808e04732adf679965ccc34ca7ae3441", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "4fb8cfeaaac80a1c829b22a43089ef470bcfe5b8"},
    {ChecksumId::Sha224, "9b3e61bf29f17c75572fae2e86e17809a4513d07c8a18152acf34521", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f", "f66c54d62b6197b4a5370cff385777de0ea2e7b473e17e1f0bb0db96"},
    {ChecksumId::Sha256, "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "6922e93e3827642ce4b883c756b31abf80036649d3614bf5fcb3adda43b8ea32"},
    {ChecksumId::Sha384, "eb455d56d2c1a69de64e832011f3393d45f3fa31d6842f21af92d2fe469c499da5e3179847334a18479c8d1dedea1be3", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b", "40ef3c4b0d02858235a0729625340aa4bb1313cff78a067882fc8aac5dbb4354c1a1601938d23d3bc90c4157d62bab40"},
    {ChecksumId::Sha512, "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274ad27fcd5811b313d681f7e55ec02d73d499c95455b6b5bb503acf574fba8ffe85", "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e", "8915716048452f1d1c7d8e0793bc8dca944a6f0b921f4ae3efbeda31b5e505a93feef21875d8bc1f14a6d92d2706b48307af949c3f5fb05cef07ed636a613937"},
    {ChecksumId::Sha3_256, "87cd084d190e436f147322b90e7384f6a8e0676c99d21ef519ea718e51d45f9c", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a", "74de7857b59356c2ab4c796005cff2cc4ad414eb56f7e49ddaf080faed480c46"},
    {ChecksumId::Sha3_512, "e1e44d20556e97a180b6dd3ed7ae5c465cafd553fa8747dca038fb95635b77a37318f7ddf7aec1f6c3c14bb160ba2497007decf38dd361cab199e3b8c8fe1f5c", "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26", "d78ae8cf1be7903316bca9879cd5415ac1beec136d0a0ca8b4dbcec047eeed84a449362f8d2bf416ca3370a4e409955830e1ed7c3aa5d4d8f11f1e5439a4c9bc"},
    {ChecksumId::Blake2b512, "f5ab8bafa6f2f72b431188ac38ae2de7bb618fb3d38b6cbf639defcdd5e10a86b22fccff571da37e42b23b80b657ee4d936478f582280a87d6dbb1da73f5c47d", "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce", "e886876a9c1d5ddfc2dc1a7b0cee541462b43d590b0d895c47cabaa65758b43b726ee240d6ef4d7b96b142defa5eb192eea5cc1a75544284026b8f5801264682"},
    {ChecksumId::Xxh64, "8cb841db40e6ae83", "ef46db3751d8e999", "95dd145118f0703a"},
    {ChecksumId::Xxh3_64, "72dcb18b67a17dff", "2d06800538d394c2", "40f22ce7ca17bd07"},
};

// Feeds the whole string in a single Update, even when it is empty, so the empty answers also
// cover an Update of length 0. The default custom parameters are meant for the fixed algorithms;
// CrcCustom needs a valid set from the caller, as MakeChecksum throws on one that does not fit.
std::string Of(ChecksumId id, const std::string& bytes, const CrcParameters& custom = {})
{
    auto sum = MakeChecksum(id, custom);
    sum->Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return sum->Final();
}

TEST(ChecksumTest, EveryAlgorithmGivesItsKnownAnswers)
{
    for (const KnownAnswer& k : kKnownAnswers) {
        const char* name = ChecksumInfoOf(k.id).name;
        EXPECT_EQ(Of(k.id, "123456789"), k.check) << name;
        EXPECT_EQ(Of(k.id, ""), k.empty) << name;
        EXPECT_EQ(Of(k.id, "\xA5"), k.oneByte) << name;
    }
    // An algorithm added to the catalogue comes with its answers (the parametrised CRC has its
    // own table below).
    for (const ChecksumInfo& info : ChecksumCatalog()) {
        // Starts out true for the parametrised CRC, which has no single answer of its own, and
        // false for all others, which must then be found in the table.
        bool listed = info.id == ChecksumId::CrcCustom;
        for (const KnownAnswer& k : kKnownAnswers)
            listed = listed || k.id == info.id;
        EXPECT_TRUE(listed) << info.name << " has no known answers";
    }
}

// Unlike KnownAnswer, this holds the check value as a number, because CrcEngine::Final gives the
// register's value and not hex text.
struct CatalogueCrc {
    const char* name;
    // In the order width, poly, init, refin, refout, xorout.
    CrcParameters p;
    std::uint64_t check;
};

// The widths run from 3 to 64 bits and include ones below a byte and ones that are no whole number
// of bytes. Reflected, unreflected and mixed (CRC-12/UMTS) entries are all present, since each
// combination shifts or turns the register differently. The entries that call a parameter function
// also check the constants that function returns.
const CatalogueCrc kCatalogueCrcs[] = {
    {"CRC-32", {32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xCBF43926},
    {"CRC-32/BZIP2", {32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF}, 0xFC891918},
    {"CRC-32C", {32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF}, 0xE3069283},
    {"CRC-16/CCITT-FALSE", Crc16CcittFalseParameters(), 0x29B1},
    {"CRC-16/MODBUS", Crc16ModbusParameters(), 0x4B37},
    {"CRC-64/XZ", Crc64XzParameters(), 0x995DC9BBDF1939FA},
    {"CRC-64/ECMA-182", {64, 0x42F0E1EBA9EA3693, 0, false, false, 0}, 0x6C40DF5F0B497347},
    {"CRC-12/UMTS", {12, 0x80F, 0, false, true, 0}, 0xDAF},
    {"CRC-7/MMC", {7, 0x09, 0, false, false, 0}, 0x75},
    {"CRC-5/USB", {5, 0x05, 0x1F, true, true, 0x1F}, 0x19},
    {"CRC-3/GSM", {3, 0x3, 0, false, false, 0x7}, 0x4},
};

TEST(ChecksumTest, TableEngineMatchesTheCatalogue)
{
    for (const CatalogueCrc& c : kCatalogueCrcs) {
        // The engine is const and keeps no running state: the register goes from Start through
        // Update to Final by value. That is why one engine can serve both runs below.
        const CrcEngine engine(c.p);
        const std::string data = "123456789";
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        EXPECT_EQ(engine.Final(engine.Update(engine.Start(), bytes, data.size())), c.check) << c.name;
        // A byte at a time takes the other loop of the engine.
        std::uint64_t reg = engine.Start();
        // Splitting the input must not change the result, so nine updates of one byte have to
        // reach the same check value as one update of nine.
        for (unsigned char b : data)
            reg = engine.Update(reg, &b, 1);
        EXPECT_EQ(engine.Final(reg), c.check) << c.name;
    }
}

TEST(ChecksumTest, ParametrisedCrcNamesItsParametersAndRefusesWhatDoesNotFit)
{
    const CrcParameters usb{5, 0x05, 0x1F, true, true, 0x1F};
    EXPECT_EQ(ChecksumName(ChecksumId::CrcCustom, usb),
              "CRC width=5 poly=0x05 init=0x1f refin=true refout=true xorout=0x1f");
    // Goes through MakeChecksum rather than the engine, so it also covers the formatting: a 5-bit
    // value is written with two hex digits.
    EXPECT_EQ(Of(ChecksumId::CrcCustom, "123456789", usb), "19");
    // Each entry breaks one rule: width 0, width 65, then a polynomial, an initial value and a
    // final XOR that need more than 5 bits. The largest 5-bit value is 0x1F, so 0x20, 0x25 and
    // 0x3F are all too big.
    const CrcParameters bad[] = {
        {0, 0x1, 0, false, false, 0}, {65, 0x1, 0, false, false, 0}, {5, 0x25, 0, true, true, 0},
        {5, 0x05, 0x20, true, true, 0}, {5, 0x05, 0, true, true, 0x3F},
    };
    // IsValid and MakeChecksum must agree: a caller can ask first, and one that does not gets an
    // exception instead of a checksum made from cut-off parameters.
    for (const CrcParameters& p : bad) {
        EXPECT_FALSE(p.IsValid()) << p.Text();
        EXPECT_THROW(MakeChecksum(ChecksumId::CrcCustom, p), std::invalid_argument) << p.Text();
    }
    // The upper limit itself is allowed. A width of 64 with all bits set is the case where a mask
    // computed as (1 << width) - 1 would be undefined in C++. The extra parentheses keep the
    // commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE((CrcParameters{64, ~0ull, ~0ull, false, false, ~0ull}.IsValid()));
}

TEST(ChecksumTest, ParsesHexAsTheCatalogueWritesIt)
{
    // The prefix is optional, digits and prefix may be in either case, and blanks around the
    // number are dropped. Sixteen f's still fit in 64 bits; one more leading digit does not and
    // must be refused, not wrapped. An empty optional marks failure, which keeps it apart from a
    // valid 0.
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0x1021", 0x1021}, {"1021", 0x1021}, {"0XfFfF", 0xFFFF}, {" 0x05 ", 0x05},
        {"ffffffffffffffff", ~0ull}, {"0x1ffffffffffffffff", std::nullopt}, {"", std::nullopt},
        {"0x", std::nullopt}, {"12g4", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCrcHex(c.text), c.value) << c.text;
}

// Every algorithm, with the parametrised CRC as an odd-width catalogue entry.
std::vector<ChecksumId> AllAlgorithms()
{
    // Taken from the catalogue at run time, so an algorithm added there is covered by the zero-run
    // and file tests without a change here. Callers also have to supply valid custom parameters
    // for the CrcCustom entry.
    std::vector<ChecksumId> ids;
    for (const ChecksumInfo& info : ChecksumCatalog())
        ids.push_back(info.id);
    return ids;
}

// The fixture uses these parameters both in the request and in InMemory; the two must stay the
// same or the CrcCustom values will differ.
const CrcParameters kUmts{12, 0x80F, 0, false, true, 0};

// A run of zeros taken from its length must give what the zeros themselves give, after any
// start and for lengths whose bits exercise every step of the squaring.
TEST(ChecksumTest, ZeroRunsEqualTheZerosThemselves)
{
    // The bytes before the run matter: a CRC that starts at 0, such as kUmts, stays at 0 over any
    // number of zeros, so on a fresh register an UpdateZeros that did nothing would still pass.
    const std::string head = "\x01\xFF\x7E zeros follow";
    for (const ChecksumId id : AllAlgorithms()) {
        // As binary numbers, 255 has eight set bits in a row, 65537 only its first and last of 17,
        // and 8 a single one. The odd lengths also leave block and word algorithms in the middle
        // of a unit.
        for (const std::uint64_t n : {1ull, 3ull, 8ull, 255ull, 65537ull, 1000003ull}) {
            for (const CrcParameters& custom : {kUmts, CrcParameters{3, 0x3, 0, false, false, 0x7},
                                                CrcParameters{5, 0x05, 0x1F, true, true, 0x1F}}) {
                auto combined = MakeChecksum(id, custom);
                auto fed = MakeChecksum(id, custom);
                const auto* h = reinterpret_cast<const unsigned char*>(head.data());
                combined->Update(h, head.size());
                fed->Update(h, head.size());
                combined->UpdateZeros(n);
                const std::vector<unsigned char> zeros(n, 0);
                fed->Update(zeros.data(), zeros.size());
                // One more byte after the run shows that the position was carried on as well as
                // the value. The head is 16 bytes, so after one zero this 0x01 sits at offset 17,
                // the high half of a little-endian 16-bit word, and must add 0x0100.
                combined->Update(h, 1);
                fed->Update(h, 1);
                EXPECT_EQ(combined->Final(), fed->Final()) << ChecksumName(id, custom) << " after " << n << " zeros";
                // Only the parametrised CRC depends on custom, so the other algorithms need a
                // single round.
                if (id != ChecksumId::CrcCustom)
                    break;
            }
        }
    }
}

// Keeps a real file and an in-memory copy of what it should read as. Put and Resize change both; a
// test that writes to or truncates the file directly leaves image behind, and InMemory then no
// longer describes the file.
class RangeChecksumsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.File("sparse");
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override
    {
        // A test that closes the descriptor itself sets fd to -1, so that its number, perhaps
        // reused by then, is not closed a second time.
        if (fd >= 0)
            ::close(fd);
    }
    // Random bytes at offset, in the file and in its image.
    void Put(std::int64_t offset, std::size_t n)
    {
        // The seed depends only on the offset and the length, so the same call writes the same
        // bytes on every run, and repeating it restores what was there before.
        std::mt19937 random(unsigned(offset + std::int64_t(n)));
        std::vector<unsigned char> bytes(n);
        for (auto& b : bytes)
            b = static_cast<unsigned char>(random());
        ASSERT_EQ(::pwrite(fd, bytes.data(), n, off_t(offset)), ssize_t(n));
        // Writing past the end leaves a gap that the file reads as zeros; resize fills the image's
        // gap with zeros too, so both still match.
        if (image.size() < size_t(offset) + n)
            image.resize(size_t(offset) + n);
        std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
    }
    void Resize(std::int64_t size)
    {
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        image.resize(size_t(size));
    }
    // The reference value: one Update over contiguous bytes, with no blocks, holes or UpdateZeros
    // involved. The range must lie within image, as it is not checked here.
    std::string InMemory(ChecksumId id, std::int64_t start, std::int64_t length)
    {
        auto sum = MakeChecksum(id, kUmts);
        sum->Update(image.data() + start, size_t(length));
        return sum->Final();
    }

    CTempDir dir;
    QByteArray path;
    int fd = -1;
    std::vector<unsigned char> image;
};

TEST_F(RangeChecksumsTest, OnePassOverBlocksAndHolesEqualsTheBytesInMemory)
{
    // Data that spans several blocks, a hole of a MiB or so, a short run of data that starts
    // where the file system's hole ends, a hole to the end.
    Put(0, 70001);
    // 3 << 19 is 1572864, or 1.5 MiB, so the hole runs from byte 70001 for 1502863 bytes.
    Put(3 << 19, 777);
    Resize((2 << 20) + 13);
    // The range starts 3 bytes into the file and ends 2 bytes before its end, so neither edge
    // falls on a block or page boundary, and offsets in the range differ from offsets in the file.
    const std::int64_t start = 3, length = std::int64_t(image.size()) - 5;

    ChecksumRequest request;
    request.algorithms = AllAlgorithms();
    request.custom = kUmts;
    request.start = start;
    request.length = length;
    ChecksumControl control;
    // An odd block size keeps block edges from lining up with pages and with the hashes' own block
    // sizes, and the first run of data is over 17 times as long. Blocks handled out of order or at
    // a wrong offset would change the order-dependent hashes.
    control.blockSize = 4099;
    control.blocksInFlight = 3;
    std::int64_t last = -1;
    // Progress must count towards the range's length, not the file's size, and must not go
    // backwards. The last report has to reach the full length, which the check after the pass
    // relies on.
    control.progress = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, length);
        EXPECT_GE(done, last);
        last = done;
    };
    const ChecksumResult r = ComputeChecksums(fd, request, control);
    ASSERT_EQ(r.outcome, ChecksumResult::Done);
    EXPECT_EQ(last, length);
    // Stops here on a wrong count, since the loop below indexes both vectors together. Results
    // come back in the order of the request.
    ASSERT_EQ(r.values.size(), request.algorithms.size());
    for (std::size_t i = 0; i < r.values.size(); ++i) {
        EXPECT_EQ(r.values[i].id, request.algorithms[i]);
        EXPECT_EQ(r.values[i].name, ChecksumName(request.algorithms[i], kUmts));
        EXPECT_EQ(r.values[i].value, InMemory(request.algorithms[i], start, length)) << r.values[i].name;
    }
}

TEST_F(RangeChecksumsTest, EmptyRangeAndOneByteAreTheirOwnValues)
{
    Put(0, 10);
    // Length 0 is a valid request: it ends as Done with each algorithm's value for empty input,
    // not as an error. No control is passed, so this also runs with the defaults.
    for (const std::int64_t length : {0, 1}) {
        ChecksumRequest request;
        request.algorithms = {ChecksumId::Crc32, ChecksumId::Sha256, ChecksumId::Sum16Be};
        request.start = 4;
        request.length = length;
        const ChecksumResult r = ComputeChecksums(fd, request);
        ASSERT_EQ(r.outcome, ChecksumResult::Done);
        for (const ChecksumValue& v : r.values)
            EXPECT_EQ(v.value, InMemory(v.id, 4, length)) << v.name << " of " << length;
    }
}

// A large hole, so that a hash is still hashing its zeros when it is told.
TEST_F(RangeChecksumsTest, StopsWhenCancelledEvenInsideAHole)
{
    // 16 GiB that exist only as a hole: ftruncate sets the size without writing data. It bypasses
    // Resize because the image would need that much memory.
    const std::int64_t size = std::int64_t(16) << 30;
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ChecksumRequest request;
    request.algorithms = {ChecksumId::Crc32, ChecksumId::Sha256};
    request.length = size;
    std::atomic<bool> cancel{false};
    ChecksumControl control;
    control.cancel = &cancel;
    std::int64_t last = 0;
    // Told once the hash has started on the hole's zeros.
    control.progress = [&](std::int64_t done, std::int64_t) {
        // The flag is latched: once set, later reports leave it set. It is raised from inside the
        // progress callback, while the pass is still running.
        cancel = cancel || done > 0;
        last = done;
    };
    EXPECT_EQ(ComputeChecksums(fd, request, control).outcome, ChecksumResult::Cancelled);
    // The outcome alone would not show when the pass stopped. Less than half the range reported
    // means that cancellation took effect within the hole and not after it.
    EXPECT_LT(last, size / 2) << "the hash went on through the hole";
}

TEST_F(RangeChecksumsTest, AFileChangedDuringThePassGivesNoValue)
{
    Put(0, 1 << 20);
    const std::int64_t size = std::int64_t(image.size());
    // A second descriptor on the same file stands in for another program. Changes made through it
    // do not touch the changed flag, so ComputeChecksums has to notice them itself.
    const int other = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct Case {
        const char* what;
        bool atEnd;  // once every byte is in, else after the first block
        std::function<void(std::atomic<bool>&)> change;
    };
    // The second case raises the flag when all bytes have been counted; even then the values must
    // be withheld. The third writes byte 5, which may already have been read, so the data still to
    // come cannot be relied on to reveal the change.
    const Case cases[] = {
        {"the owner saw it change", false, [](std::atomic<bool>& flag) { flag = true; }},
        {"the owner saw it change after the last read", true, [](std::atomic<bool>& flag) { flag = true; }},
        {"another program wrote a byte", false, [&](std::atomic<bool>&) { ASSERT_EQ(::pwrite(other, "x", 1, 5), 1); }},
        {"another program cut it short", false, [&](std::atomic<bool>&) { ASSERT_EQ(::ftruncate(other, size / 2), 0); }},
    };
    for (const Case& c : cases) {
        // Gives each case the same full-length contents again, undoing the byte or the cut of an
        // earlier one.
        Put(0, size_t(size));
        ChecksumRequest request;
        request.algorithms = {ChecksumId::Crc32, ChecksumId::Md5};
        request.length = size;
        std::atomic<bool> changed{false};
        ChecksumControl control;
        control.changed = &changed;
        // 1 MiB makes 256 blocks of this size, and with two in flight most of the file is still
        // unread when an early change is made.
        control.blockSize = 4096;
        control.blocksInFlight = 2;
        bool once = false;
        control.progress = [&](std::int64_t done, std::int64_t total) {
            // Makes the change once: at the first report, or for atEnd at the report where done
            // equals total. The next statement latches once under the same condition.
            if (!once && (!c.atEnd || done == total))
                c.change(changed);
            once = once || !c.atEnd || done == total;
        };
        EXPECT_EQ(ComputeChecksums(fd, request, control).outcome, ChecksumResult::Changed) << c.what;
    }
    ::close(other);
    // A range the file no longer holds when the pass starts.
    Resize(100);
    // Bytes 50 to 100 are asked for, but the file now ends after byte 99. A range even one byte
    // too long must give Changed, not a checksum of the 50 bytes that remain.
    ChecksumRequest request;
    request.algorithms = {ChecksumId::Crc32};
    request.start = 50;
    request.length = 51;
    EXPECT_EQ(ComputeChecksums(fd, request).outcome, ChecksumResult::Changed);
}

TEST_F(RangeChecksumsTest, AFailingReadEndsWithItsError)
{
    Put(0, 100);
    // Reading from a write-only descriptor fails with EBADF whatever the user's permissions, so
    // the error is certain even when the tests run as root.
    const int writeOnly = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    ChecksumRequest request;
    request.algorithms = {ChecksumId::Sha1};
    request.length = 100;
    const ChecksumResult r = ComputeChecksums(writeOnly, request);
    ::close(writeOnly);
    EXPECT_EQ(r.outcome, ChecksumResult::ReadError);
    EXPECT_EQ(r.osError, EBADF);
}

TEST_F(RangeChecksumsTest, JobRunsThroughItsOwnDescriptorAndHearsOfAChange)
{
    Put(0, 300000);
    // Atomic because the callback may come from the job's own thread, and declared outside the
    // block so that it outlives the job that refers to it.
    std::atomic<int> finished{0};
    {
        ChecksumJob job([&] { ++finished; });
        ChecksumRequest request;
        request.algorithms = {ChecksumId::Sha512, ChecksumId::Crc32c};
        request.length = std::int64_t(image.size());
        // Start has to come before the close: it is given fd, and the job must carry on after the
        // caller's descriptor is gone.
        ASSERT_TRUE(job.Start(fd, request));
        ::close(fd);  // the document may close its own meanwhile
        fd = -1;
        // The time limit turns a hang into a failure. The result is read only after the wait has
        // succeeded.
        ASSERT_TRUE(job.WaitFor(std::chrono::seconds(30)));
        ASSERT_EQ(job.Result().outcome, ChecksumResult::Done);
        EXPECT_EQ(job.Result().values[0].value, InMemory(ChecksumId::Sha512, 0, std::int64_t(image.size())));
        EXPECT_EQ(job.Result().values[1].value, InMemory(ChecksumId::Crc32c, 0, std::int64_t(image.size())));
        EXPECT_DOUBLE_EQ(job.Progress(), 1.0);
    }
    // Read after the block has destroyed the job; the callback must have run exactly once.
    EXPECT_EQ(finished, 1);

    // Told of a change before it ends, it gives no value; destroyed while it runs, it stops.
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Grows the file to 64 GiB of mostly hole before the job starts, so this is not the change
    // being tested. SHA3-512 cannot get through that much before the next call arrives.
    ASSERT_EQ(::truncate(path.constData(), off_t(1) << 36), 0);
    ChecksumJob changed;
    ChecksumRequest request;
    request.algorithms = {ChecksumId::Sha3_512};
    request.length = std::int64_t(1) << 36;
    ASSERT_TRUE(changed.Start(fd, request));
    // The file itself is left alone; the call alone must end the job with Changed, well before the
    // hash could finish.
    changed.FileChanged();
    ASSERT_TRUE(changed.WaitFor(std::chrono::seconds(30)));
    EXPECT_EQ(changed.Result().outcome, ChecksumResult::Changed);
    ChecksumJob abandoned;
    // Nothing is checked after the start: the destructor runs at the end of the test and must stop
    // the work. If it waited for all 64 GiB instead, the test would hang here.
    ASSERT_TRUE(abandoned.Start(fd, request));
}

}  // namespace

namespace {

TEST(ChecksumTest, ParametersReadBackWhatTheirTextSays)
{
    // Text and FromText must be inverses for every entry, including 64-bit polynomials and mixed
    // reflection flags.
    for (const CatalogueCrc& c : kCatalogueCrcs)
        EXPECT_EQ(CrcParameters::FromText(c.p.Text()), c.p) << c.name;
    // The keys may come in any order, and the "CRC" word that ChecksumName puts in front is not
    // needed.
    EXPECT_EQ(CrcParameters::FromText("xorout=0x1f refout=true refin=true init=0x1f poly=0x05 width=5"),
              (CrcParameters{5, 0x05, 0x1F, true, true, 0x1F}));
    // Refused in turn: empty text, a missing xorout, a flag other than true or false, a repeated
    // key, a polynomial too wide for 5 bits, and an unknown key. A refusal is an empty optional,
    // with no default filled in for what is missing.
    for (const char* bad : {"", "width=5 poly=0x05 init=0x1f refin=true refout=true",
                            "width=5 poly=0x05 init=0x1f refin=yes refout=true xorout=0x1f",
                            "width=5 poly=0x05 init=0x1f refin=true refout=true xorout=0x1f width=5",
                            "width=5 poly=0x25 init=0x1f refin=true refout=true xorout=0x1f",
                            "width=5 poly=0x05 init=0x1f refin=true refout=true xorout=0x1f check=0x19"})
        EXPECT_EQ(CrcParameters::FromText(bad), std::nullopt) << bad;
}

}  // namespace
