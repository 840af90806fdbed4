/*
 * Feeds blocks to libxxhash's streaming states, which the constructors allocate and reset; each
 * Final turns the 64-bit digest into canonical bytes before printing, so the text does not depend
 * on the machine's byte order.
 */
#include "checksum/XxHash.h"

#include <new>
#include <xxhash.h>

struct Xxh64::State {
    XXH64_state_t* s = XXH64_createState();
    ~State() { XXH64_freeState(s); }
};

Xxh64::Xxh64() : m_state(std::make_unique<State>())
{
    // Creating a state yields null when memory runs out, and the reset below needs a real one.
    if (!m_state->s)
        throw std::bad_alloc();
    XXH64_reset(m_state->s, 0);
}

// Defined here, where State is complete, as unique_ptr's deleter requires.
Xxh64::~Xxh64() = default;

void Xxh64::Update(const unsigned char* data, std::size_t size)
{
    XXH64_update(m_state->s, data, size);
}

std::string Xxh64::Final()
{
    XXH64_canonical_t c;
    XXH64_canonicalFromHash(&c, XXH64_digest(m_state->s));
    return HexBytes(c.digest, sizeof c.digest);
}

struct Xxh3::State {
    XXH3_state_t* s = XXH3_createState();
    ~State() { XXH3_freeState(s); }
};

Xxh3::Xxh3() : m_state(std::make_unique<State>())
{
    if (!m_state->s)
        throw std::bad_alloc();
    XXH3_64bits_reset(m_state->s);
}

Xxh3::~Xxh3() = default;

void Xxh3::Update(const unsigned char* data, std::size_t size)
{
    XXH3_64bits_update(m_state->s, data, size);
}

std::string Xxh3::Final()
{
    XXH64_canonical_t c;
    XXH64_canonicalFromHash(&c, XXH3_64bits_digest(m_state->s));
    return HexBytes(c.digest, sizeof c.digest);
}
