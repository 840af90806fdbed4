#pragma once

// CRC-32C (Castagnoli), the checksum of every journal record. It finds every flipped bit and
// every burst of up to 32 bits, which is what a torn or decayed record looks like.

#include <cstddef>
#include <cstdint>

// The checksum of size bytes at data, continued from crc (0 for a first block).
std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc = 0);
