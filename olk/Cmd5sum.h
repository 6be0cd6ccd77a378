#pragma once

#include "olk/CObject.h"

#include <cstddef>
#include <cstdint>

// The MD5 message digest (RFC 1321) that guards archive metadata.
namespace olk {

class Cmd5sum : public CObject
{
    OLK_DECLARE_CLASS()

public:
    Cmd5sum();

    void Init();
    void Update(const void* bytes, size_t count);
    // Writes the digest in RFC 1321 byte order, then clears every word, the length and the block
    // buffer: the next digest needs Init first.
    void Final(unsigned char digest[16]);

private:
    void Transform(const unsigned char* block);

    uint32_t m_state[4];
    uint32_t m_bitCount[2];   // message length in bits, low word first
    unsigned char m_block[64];
};

} // namespace olk
