/*
 * Builds sound files in memory and gives tests a global archive to hold them. The WAV makers
 * produce sample bytes, and WavImage wraps these in RIFF chunks written little-endian; Ogg data
 * comes from EncodeSineOgg. A SoundArchive must exist before code that reads through olk::g_vfs
 * runs, and two must not overlap, since each sets that one pointer and clears it when destroyed.
 */
#include "SoundFixtures.h"

#include "olk/ByteIO.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/SineOgg.h"
#include "tests/support/VfsFiles.h"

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
    // RIFF chunks start at even offsets: a body of 5 bytes gets a pad byte, while the size field
    // written above still says 5.
    if (body.size() & 1)
        s += '\0';
}

std::string WavImage(const WavFormat& format, const std::string& data)
{
    std::string fmt;
    Put16(fmt, format.tag);
    Put16(fmt, format.channels);
    Put32(fmt, format.rate);
    // The width is kept at one byte or more: 4 bits would otherwise give 4 / 8 = 0 and a byte rate
    // of zero.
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
        // 16383 is half the 16-bit peak, so the rounded value always fits int16_t.
        const int16_t v = int16_t(std::lround(16383 * std::sin(2 * M_PI * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            Put16(data, uint16_t(v));
    }
    format.dataBytes = uint32_t(data.size());
    return WavImage(format, data);
}

std::string MakeSineOgg(int channels, long rate, double hz, double seconds)
{
    return EncodeSineOgg(channels, rate, hz, seconds);
}

SoundArchive::SoundArchive()
{
    m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7, 32768, 1024, 256);   // 32 MB
    olk::g_vfs = m_archive.get();
}

SoundArchive::~SoundArchive()
{
    // The global pointer is cleared first, so that it never points at a destroyed archive.
    olk::g_vfs = nullptr;
    m_archive.reset();
}

void SoundArchive::Write(const char* name, const std::string& bytes)
{
    WriteVfsFile(*m_archive, name, bytes);
}
