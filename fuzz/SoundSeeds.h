#pragma once

// Small sound files for the sound harnesses' seeds: WAV images written field by field and Ogg Vorbis
// streams from the tests' sine encoder.
#include "olk/ByteIO.h"
#include "tests/support/SineOgg.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace soundseeds {

inline void Put16(std::string& s, uint16_t v)
{
    uint8_t b[2];
    olk::StoreU16LE(b, v);
    s.append(reinterpret_cast<char*>(b), 2);
}

inline void Put32(std::string& s, uint32_t v)
{
    uint8_t b[4];
    olk::StoreU32LE(b, v);
    s.append(reinterpret_cast<char*>(b), 4);
}

inline void PutChunk(std::string& s, const char* id, const std::string& body)
{
    s.append(id, 4);
    Put32(s, uint32_t(body.size()));
    s += body;
    if (body.size() & 1)
        s += '\0';
}

// A RIFF WAVE image: "fmt " with the tag, channels, rate and bits, an optional "LIST" chunk and a
// "smpl" chunk with loops > 0, then "data" with dataBytes of a ramp.
inline std::string Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes,
                       const std::string& list = {}, uint32_t loops = 0)
{
    const uint16_t frameBytes = uint16_t(channels * std::max(bits / 8, 1));
    std::string fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * frameBytes);
    Put16(fmt, frameBytes);
    Put16(fmt, bits);
    std::string body = "WAVE";
    PutChunk(body, "fmt ", fmt);
    if (!list.empty())
        PutChunk(body, "LIST", list);
    if (loops) {
        std::string smpl(28, '\0');
        Put32(smpl, loops);
        Put32(smpl, 0);
        PutChunk(body, "smpl", smpl);
    }
    std::string data(dataBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    PutChunk(body, "data", data);
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

// An Ogg Vorbis stream of a sine at hz, small: seeds want few bytes more than fidelity.
inline std::string Ogg(int channels, long rate, double hz, double seconds)
{
    return EncodeSineOgg(channels, rate, hz, seconds, 0.1f);
}

} // namespace soundseeds
