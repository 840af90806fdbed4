/*
 * Ties each algorithm's identifier to its display name and settings key, and to the object that
 * computes it. The names come from one constant table and the objects from a switch that builds a
 * new one on each call, so a new algorithm needs an entry in both. Custom parameters matter only
 * to the parametrised CRC, where they extend the name and configure the engine; other identifiers
 * ignore them.
 */
#include "checksum/ChecksumCatalog.h"

#include "checksum/EvpDigest.h"
#include "checksum/LibraryCrcs.h"
#include "checksum/TableCrc.h"
#include "checksum/WordSum.h"
#include "checksum/XxHash.h"

#include <stdexcept>

namespace {

constexpr ChecksumInfo kCatalog[] = {
    {ChecksumId::Crc32, "CRC-32", "crc32"},
    {ChecksumId::Crc32c, "CRC-32C", "crc32c"},
    {ChecksumId::Crc16CcittFalse, "CRC-16/CCITT-FALSE", "crc16ccittfalse"},
    {ChecksumId::Crc16Modbus, "CRC-16/MODBUS", "crc16modbus"},
    {ChecksumId::Crc64Xz, "CRC-64/XZ", "crc64xz"},
    {ChecksumId::Adler32, "Adler-32", "adler32"},
    {ChecksumId::CrcCustom, "CRC", "crccustom"},
    {ChecksumId::Sum8, "SUM-8", "sum8"},
    {ChecksumId::Sum16Le, "SUM-16/LE", "sum16le"},
    {ChecksumId::Sum16Be, "SUM-16/BE", "sum16be"},
    {ChecksumId::Sum32Le, "SUM-32/LE", "sum32le"},
    {ChecksumId::Sum32Be, "SUM-32/BE", "sum32be"},
    {ChecksumId::Md5, "MD5", "md5"},
    {ChecksumId::Sha1, "SHA-1", "sha1"},
    {ChecksumId::Sha224, "SHA-224", "sha224"},
    {ChecksumId::Sha256, "SHA-256", "sha256"},
    {ChecksumId::Sha384, "SHA-384", "sha384"},
    {ChecksumId::Sha512, "SHA-512", "sha512"},
    {ChecksumId::Sha3_256, "SHA3-256", "sha3_256"},
    {ChecksumId::Sha3_512, "SHA3-512", "sha3_512"},
    {ChecksumId::Blake2b512, "BLAKE2b-512", "blake2b512"},
    {ChecksumId::Xxh64, "XXH64", "xxh64"},
    {ChecksumId::Xxh3_64, "XXH3-64", "xxh3_64"},
};

}  // namespace

std::span<const ChecksumInfo> ChecksumCatalog()
{
    return kCatalog;
}

const ChecksumInfo& ChecksumInfoOf(ChecksumId id)
{
    // Searching by id lets the table follow display order without matching the enumeration's
    // values. The returned reference stays good for the whole run, since the table is static.
    for (const ChecksumInfo& info : kCatalog) {
        if (info.id == id)
            return info;
    }
    throw std::logic_error("an algorithm missing from the catalogue");
}

std::string ChecksumName(ChecksumId id, const CrcParameters& custom)
{
    // The table's plain CRC would not tell two parameter sets apart, so the parameters' text goes
    // into the name.
    if (id == ChecksumId::CrcCustom)
        return "CRC " + custom.Text();
    return ChecksumInfoOf(id).name;
}

CrcParameters Crc16CcittFalseParameters()
{
    return {16, 0x1021, 0xFFFF, false, false, 0x0000};
}

CrcParameters Crc16ModbusParameters()
{
    return {16, 0x8005, 0xFFFF, true, true, 0x0000};
}

CrcParameters Crc64XzParameters()
{
    // The polynomial is written highest power first even though this CRC is reflected; the initial
    // value and the final XOR are both 64 one bits.
    return {64, 0x42F0E1EBA9EA3693, ~std::uint64_t(0), true, true, ~std::uint64_t(0)};
}

std::unique_ptr<Checksum> MakeChecksum(ChecksumId id, const CrcParameters& custom)
{
    switch (id) {
    case ChecksumId::Crc32: return std::make_unique<ZlibCrc32>();
    case ChecksumId::Crc32c: return std::make_unique<CastagnoliCrc32>();
    case ChecksumId::Crc16CcittFalse: return std::make_unique<TableCrc>(Crc16CcittFalseParameters());
    case ChecksumId::Crc16Modbus: return std::make_unique<TableCrc>(Crc16ModbusParameters());
    case ChecksumId::Crc64Xz: return std::make_unique<TableCrc>(Crc64XzParameters());
    case ChecksumId::Adler32: return std::make_unique<ZlibAdler32>();
    case ChecksumId::CrcCustom:
        // Only the parametrised CRC needs this check, as the fixed ones bring their own constants;
        // a bad set throws before an engine is built.
        if (!custom.IsValid())
            throw std::invalid_argument("CRC parameters out of range");
        return std::make_unique<TableCrc>(custom);
    // The first argument is the word size in bytes and the second picks big-endian words, which
    // makes no difference to single bytes.
    case ChecksumId::Sum8: return std::make_unique<WordSum>(1, false);
    case ChecksumId::Sum16Le: return std::make_unique<WordSum>(2, false);
    case ChecksumId::Sum16Be: return std::make_unique<WordSum>(2, true);
    case ChecksumId::Sum32Le: return std::make_unique<WordSum>(4, false);
    case ChecksumId::Sum32Be: return std::make_unique<WordSum>(4, true);
    case ChecksumId::Md5: return std::make_unique<EvpDigest>("MD5");
    case ChecksumId::Sha1: return std::make_unique<EvpDigest>("SHA1");
    case ChecksumId::Sha224: return std::make_unique<EvpDigest>("SHA224");
    case ChecksumId::Sha256: return std::make_unique<EvpDigest>("SHA256");
    case ChecksumId::Sha384: return std::make_unique<EvpDigest>("SHA384");
    case ChecksumId::Sha512: return std::make_unique<EvpDigest>("SHA512");
    case ChecksumId::Sha3_256: return std::make_unique<EvpDigest>("SHA3-256");
    case ChecksumId::Sha3_512: return std::make_unique<EvpDigest>("SHA3-512");
    case ChecksumId::Blake2b512: return std::make_unique<EvpDigest>("BLAKE2B-512");
    case ChecksumId::Xxh64: return std::make_unique<Xxh64>();
    case ChecksumId::Xxh3_64: return std::make_unique<Xxh3>();
    }
    // Every case returns or throws, so only a value with no case gets here; without a default
    // label, compilers can warn of an unhandled enumerator.
    throw std::logic_error("an algorithm missing from the catalogue");
}
