/*
 * Wraps one libcrypto digest context, set up in the constructor, fed by Update and turned into hex
 * text by Final.
 */
#include "checksum/EvpDigest.h"

#include <openssl/evp.h>

EvpDigest::EvpDigest(const char* evpName) : m_ctx(EVP_MD_CTX_new())
{
    EVP_MD* md = EVP_MD_fetch(nullptr, evpName, nullptr);
    const bool ok = m_ctx && md && EVP_DigestInit_ex(m_ctx, md, nullptr) == 1;
    // The context holds its own reference to the digest after a successful init.
    EVP_MD_free(md);
    if (!ok) {
        // The destructor does not run when a constructor throws.
        EVP_MD_CTX_free(m_ctx);
        throw std::runtime_error(std::string("libcrypto offers no ") + evpName);
    }
}

EvpDigest::~EvpDigest()
{
    EVP_MD_CTX_free(m_ctx);
}

void EvpDigest::Update(const unsigned char* data, std::size_t size)
{
    EVP_DigestUpdate(m_ctx, data, size);
}

std::string EvpDigest::Final()
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_ctx, md, &size);
    return HexBytes(md, size);
}
