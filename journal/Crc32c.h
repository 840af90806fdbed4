#pragma once

// CRC-32C (Castagnoli), the checksum of every journal record. It finds every flipped bit and
// every burst of up to 32 bits, which is what a torn or decayed record looks like.

#include <cstddef>
#include <cstdint>

// The checksum of size bytes at data, continued from crc (0 for a first block). Computed by the
// processor's own instruction where it has one (SSE 4.2), else by Crc32cPortable.
std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc = 0);

// The same checksum by tables alone, on any processor: what the instruction must agree with.
std::uint32_t Crc32cPortable(const void* data, std::size_t size, std::uint32_t crc = 0);

// Whether Crc32c uses the processor's instruction here.
bool Crc32cInHardware();
