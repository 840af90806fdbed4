#pragma once

// Every algorithm Tolvane computes, in the order the dialog lists them: its name as the results
// and copied lines show it, a key for the settings store, and the object that computes it.

#include "checksum/Checksum.h"
#include "checksum/CrcParameters.h"

#include <memory>
#include <span>
#include <string>

enum class ChecksumId {
    Crc32,
    Crc32c,
    Crc16CcittFalse,
    Crc16Modbus,
    Crc64Xz,
    Adler32,
    CrcCustom,
    Sum8,
    Sum16Le,
    Sum16Be,
    Sum32Le,
    Sum32Be,
    Md5,
    Sha1,
    Sha224,
    Sha256,
    Sha384,
    Sha512,
    Sha3_256,
    Sha3_512,
    Blake2b512,
    Xxh64,
    Xxh3_64,
};

struct ChecksumInfo {
    ChecksumId id;
    const char* name;  // "CRC-32", "SHA-256"; the parametrised CRC's is "CRC"
    const char* key;   // "crc32", "sha256": a settings key, stable across versions
};

std::span<const ChecksumInfo> ChecksumCatalog();
const ChecksumInfo& ChecksumInfoOf(ChecksumId id);

// The name a result carries: the catalogue's, and for the parametrised CRC its parameters
// ("CRC width=5 poly=0x05 ...").
std::string ChecksumName(ChecksumId id, const CrcParameters& custom = {});

// A fresh computation of id; custom gives the parametrised CRC's parameters and must be valid
// for it. Throws std::runtime_error when the system's library lacks the algorithm.
std::unique_ptr<Checksum> MakeChecksum(ChecksumId id, const CrcParameters& custom = {});

// The catalogue's entries for the fixed CRCs, which the table engine computes.
CrcParameters Crc16CcittFalseParameters();
CrcParameters Crc16ModbusParameters();
CrcParameters Crc64XzParameters();
