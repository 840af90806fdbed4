#pragma once

// XXH64 and XXH3-64 (seed 0) of the system's libxxhash, printed in the canonical big-endian form
// that xxhsum prints.

#include "checksum/Checksum.h"

#include <memory>

class Xxh64 final : public Checksum
{
public:
    Xxh64();
    ~Xxh64() override;
    void Update(const unsigned char* data, std::size_t size) override;
    std::string Final() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class Xxh3 final : public Checksum
{
public:
    Xxh3();
    ~Xxh3() override;
    void Update(const unsigned char* data, std::size_t size) override;
    std::string Final() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
