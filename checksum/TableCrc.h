#pragma once

// A CRC of any parameters through the table engine: the parametrised CRC, and the catalogue's
// CRC-16/CCITT-FALSE, CRC-16/MODBUS and CRC-64/XZ, which no library on the machine offers.

#include "checksum/Checksum.h"
#include "checksum/CrcEngine.h"

class TableCrc final : public Checksum
{
public:
    explicit TableCrc(const CrcParameters& p) : m_engine(p), m_reg(m_engine.Start()) {}
    void Update(const unsigned char* data, std::size_t size) override { m_reg = m_engine.Update(m_reg, data, size); }
    void UpdateZeros(std::uint64_t count) override { m_reg = m_engine.Zeros(m_reg, count); }
    std::string Final() override { return HexDigits(m_engine.Final(m_reg), m_engine.Digits()); }
    bool CombinesZeros() const override { return true; }

private:
    CrcEngine m_engine;
    std::uint64_t m_reg;
};
