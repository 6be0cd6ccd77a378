#pragma once

// Small sound files for the sound harnesses' seeds: WAV images written field by field and Ogg Vorbis
// streams from libvorbisenc.
#include "olk/ByteIO.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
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

// An Ogg Vorbis stream of a sine at hz.
inline std::string Ogg(int channels, long rate, double hz, double seconds)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);

    std::string out;
    auto flushPages = [&](bool force) {
        ogg_page page;
        while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<char*>(page.body), size_t(page.body_len));
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    flushPages(true);

    const long frames = long(seconds * double(rate));
    long done = 0;
    for (;;) {
        const long chunk = std::min<long>(1024, frames - done);
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (long i = 0; i < chunk; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(0.5 * std::sin(2 * M_PI * hz * double(done + i) / double(rate)));
            vorbis_analysis_wrote(&dsp, int(chunk));
            done += chunk;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                flushPages(false);
            }
        }
        if (ogg_stream_eos(&stream) || chunk <= 0)
            break;
    }
    flushPages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace soundseeds
