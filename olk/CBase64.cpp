#include "olk/CBase64.h"

namespace olk {

namespace {

struct DecodeTable
{
    unsigned char value[256] = {};
    constexpr DecodeTable()
    {
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(CBase64::ALPHABET[i])] = static_cast<unsigned char>(i);
    }
};

constexpr DecodeTable DECODE_TABLE;

} // namespace

int CBase64::Encode(const unsigned char* src, char* dest, int srcCount, int destRoom) const
{
    int written = 0;
    auto put = [&](char c) {
        if (written < destRoom)
            dest[written++] = c;
    };
    for (int i = 0; i < srcCount && written < destRoom; i += 3) {
        int left = srcCount - i;
        unsigned b0 = src[i];
        unsigned b1 = left > 1 ? src[i + 1] : 0;
        unsigned b2 = left > 2 ? src[i + 2] : 0;
        put(ALPHABET[b0 >> 2]);
        put(ALPHABET[((b0 & 3) << 4) | (b1 >> 4)]);
        put(left > 1 ? ALPHABET[((b1 & 15) << 2) | (b2 >> 6)] : PAD);
        put(left > 2 ? ALPHABET[b2 & 63] : PAD);
    }
    return written;
}

int CBase64::Decode(const char* src, unsigned char* dest, int srcCount, int destRoom) const
{
    int written = 0;
    auto full = [&] { return destRoom >= 0 && written >= destRoom; };
    for (int i = 0; i < srcCount && !full(); i += 4) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned c = i + k < srcCount ? DECODE_TABLE.value[static_cast<unsigned char>(src[i + k])] : 0;
            v = (v << 6) | c;
        }
        const unsigned char bytes[3] = {static_cast<unsigned char>(v >> 16),
                                         static_cast<unsigned char>(v >> 8),
                                         static_cast<unsigned char>(v)};
        for (int k = 0; k < 3 && !full(); ++k)
            dest[written++] = bytes[k];
    }
    return written;
}

} // namespace olk
