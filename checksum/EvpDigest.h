#pragma once

// A hash of the system's libcrypto through its EVP interface (MD5, the SHA-1, SHA-2 and SHA-3
// families, BLAKE2b): the library picks the processor's fastest code (SHA extensions, AVX2), as
// `openssl dgst` does. The zeros of a hole are hashed like any other bytes.

#include "checksum/Checksum.h"

#include <stdexcept>

struct evp_md_ctx_st;

class EvpDigest final : public Checksum
{
public:
    // evpName is libcrypto's name ("SHA256", "BLAKE2B-512"); throws std::runtime_error when the
    // library has no such digest here.
    explicit EvpDigest(const char* evpName);
    ~EvpDigest() override;
    EvpDigest(const EvpDigest&) = delete;
    EvpDigest& operator=(const EvpDigest&) = delete;

    void Update(const unsigned char* data, std::size_t size) override;
    std::string Final() override;

private:
    evp_md_ctx_st* m_ctx;
};
