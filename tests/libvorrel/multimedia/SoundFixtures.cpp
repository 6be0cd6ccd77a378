#include "SoundFixtures.h"

#include "olk/ByteIO.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/VfsFiles.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

namespace {

void Put32(std::string& s, uint32_t v)
{
    uint8_t b[4];
    olk::StoreU32LE(b, v);
    s.append(reinterpret_cast<char*>(b), 4);
}

void Put16(std::string& s, uint16_t v)
{
    uint8_t b[2];
    olk::StoreU16LE(b, v);
    s.append(reinterpret_cast<char*>(b), 2);
}

void PutChunk(std::string& s, const char* id, const std::string& body)
{
    s.append(id, 4);
    Put32(s, uint32_t(body.size()));
    s += body;
    if (body.size() & 1)
        s += '\0';
}

std::string WavImage(const WavFormat& format, const std::string& data)
{
    std::string fmt;
    Put16(fmt, format.tag);
    Put16(fmt, format.channels);
    Put32(fmt, format.rate);
    Put32(fmt, format.rate * format.channels * std::max<uint32_t>(format.bits / 8, 1));
    Put16(fmt, uint16_t(format.channels * std::max(format.bits / 8, 1)));
    Put16(fmt, format.bits);
    std::string body = "WAVE";
    PutChunk(body, "fmt ", fmt);
    if (!format.chunkBeforeData.empty())
        PutChunk(body, "LIST", format.chunkBeforeData);
    if (format.loops) {
        std::string smpl(28, '\0');
        Put32(smpl, format.loops);
        Put32(smpl, 0);
        PutChunk(body, "smpl", smpl);
    }
    PutChunk(body, "data", data);
    std::string file = "RIFF";
    Put32(file, uint32_t(body.size()));
    return file + body;
}

} // namespace

std::string MakeWav(const WavFormat& format)
{
    std::string data(format.dataBytes, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    return WavImage(format, data);
}

std::string MakeSineWav(int channels, uint32_t rate, double hz, double seconds)
{
    WavFormat format;
    format.channels = uint16_t(channels);
    format.rate = rate;
    const size_t frames = size_t(seconds * rate);
    std::string data;
    for (size_t f = 0; f < frames; ++f) {
        const int16_t v = int16_t(std::lround(16383 * std::sin(2 * M_PI * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            Put16(data, uint16_t(v));
    }
    format.dataBytes = uint32_t(data.size());
    return WavImage(format, data);
}

std::string MakeSineOgg(int channels, long rate, double hz, double seconds)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.3f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);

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
    while (true) {
        const long chunk = std::min<long>(4096, frames - done);
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (long i = 0; i < chunk; ++i) {
                const float v = float(0.5 * std::sin(2 * M_PI * hz * double(done + i) / double(rate)));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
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

SoundArchive::SoundArchive()
{
    m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7, 32768, 1024, 256);   // 32 MB
    olk::g_vfs = m_archive.get();
}

SoundArchive::~SoundArchive()
{
    olk::g_vfs = nullptr;
    m_archive.reset();
}

void SoundArchive::Write(const char* name, const std::string& bytes)
{
    WriteVfsFile(*m_archive, name, bytes);
}
