#pragma once

// The CRCs and the Adler sum whose bytes a library computes at its best speed: zlib's CRC-32 and
// Adler-32, and the journal's CRC-32C (the processor's instruction where it has one). Runs of
// zeros never reach the libraries: zlib combines Adler-32 with a run's sum, and the CRC
// registers go through the table engine's zero operator.

#include "checksum/Checksum.h"

class ZlibCrc32 final : public Checksum
{
public:
    void Update(const unsigned char* data, std::size_t size) override;
    void UpdateZeros(std::uint64_t count) override;
    std::string Final() override;
    bool CombinesZeros() const override { return true; }

private:
    std::uint32_t m_crc = 0;
};

class CastagnoliCrc32 final : public Checksum
{
public:
    void Update(const unsigned char* data, std::size_t size) override;
    void UpdateZeros(std::uint64_t count) override;
    std::string Final() override;
    bool CombinesZeros() const override { return true; }

private:
    std::uint32_t m_crc = 0;
};

class ZlibAdler32 final : public Checksum
{
public:
    void Update(const unsigned char* data, std::size_t size) override;
    void UpdateZeros(std::uint64_t count) override;
    std::string Final() override;
    bool CombinesZeros() const override { return true; }

private:
    unsigned long m_adler = 1;
};
