#pragma once

// A CRC as the CRC catalogue describes one: width in bits (1 to 64), the polynomial without its
// top term, the register's initial value, whether input bytes and the output are reflected, and
// the value XORed into the output. Every value in the catalogue's normal (unreflected) form.

#include <cstdint>
#include <optional>
#include <string>

struct CrcParameters {
    int width = 32;
    std::uint64_t poly = 0x04C11DB7;
    std::uint64_t init = 0xFFFFFFFF;
    bool refin = true;
    bool refout = true;
    std::uint64_t xorout = 0xFFFFFFFF;

    // The parameters in the catalogue's own words: "width=16 poly=0x1021 init=0xffff ...".
    std::string Text() const;
    // Reads what Text writes (fields in any order, each once); nothing for a text that lacks a
    // field, has another, or gives parameters that are not valid.
    static std::optional<CrcParameters> FromText(const std::string& text);
    // Whether width is 1..64 and every value fits in it.
    bool IsValid() const;
    bool operator==(const CrcParameters&) const = default;
};

// A value as the catalogue writes it, hexadecimal with or without "0x", at most 16 digits;
// nothing for anything else (an empty text, a stray character).
std::optional<std::uint64_t> ParseCrcHex(const std::string& text);
