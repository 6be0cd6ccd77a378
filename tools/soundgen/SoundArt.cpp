#include "tools/soundgen/SoundArt.h"

#include "tools/datacheck/ShippedTables.h"

#include <set>

namespace soundgen {

namespace {

constexpr uint32_t RATE = 8000;
constexpr uint32_t SAMPLES = 1200;   // 0.15 seconds

void Put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(uint8_t(value & 0xFF));
    bytes.push_back(uint8_t((value >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

void PutText(std::vector<uint8_t>& bytes, const char* text)
{
    for (; *text; ++text)
        bytes.push_back(uint8_t(*text));
}

uint32_t Hash(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
}

// A triangle wave of the 32-bit phase, -127 .. 127.
int Triangle(uint32_t phase)
{
    const int ramp = int(phase >> 23);   // 0 .. 511
    return ramp < 256 ? ramp - 128 : 383 - ramp;
}

} // namespace

std::vector<uint8_t> MakeWav(const std::string& name)
{
    const uint32_t hash = Hash(name);
    // Start pitch 220 .. 757 Hz, gliding up or down by up to a third of it.
    const uint32_t startHz = 220 + (hash & 0x1FF);
    const int glide = int((hash >> 9) & 0xFF) - 128;
    std::vector<uint8_t> bytes;
    PutText(bytes, "RIFF");
    Put32(bytes, 36 + SAMPLES);
    PutText(bytes, "WAVEfmt ");
    Put32(bytes, 16);
    Put16(bytes, 1);      // PCM
    Put16(bytes, 1);      // mono
    Put32(bytes, RATE);
    Put32(bytes, RATE);   // bytes a second
    Put16(bytes, 1);      // block size
    Put16(bytes, 8);      // bits a sample
    PutText(bytes, "data");
    Put32(bytes, SAMPLES);
    uint32_t phase = 0;
    for (uint32_t i = 0; i < SAMPLES; ++i) {
        const int64_t hz = int64_t(startHz) + int64_t(glide) * int64_t(startHz) * int64_t(i) / (3 * 128 * int64_t(SAMPLES));
        phase += uint32_t((uint64_t(hz) << 32) / RATE);
        // Quick attack, linear decay; 3/4 of full scale at the peak.
        const int64_t attack = 80;
        const int64_t envelope = i < attack ? int64_t(i) * 96 / attack : 96 - int64_t(i - attack) * 96 / (SAMPLES - attack);
        const int sample = int(Triangle(phase) * envelope / 128);
        bytes.push_back(uint8_t(128 + sample));
    }
    return bytes;
}

const std::vector<std::string>& SoundFolders()
{
    static const std::vector<std::string> folders = {"Share/Sound/Wavs/Exclamation", "Share/Sound/Wavs/ExclamEnemy",
                                                     "Share/Sound/Wavs/Event"};
    return folders;
}

std::vector<SoundFile> MakeSoundFiles(const datacheck::ShippedTables& tables)
{
    std::set<std::string> paths;
    for (const std::string& path : datacheck::ExclamationFiles(tables))
        paths.insert(path);
    for (const CEventWavRecord& row : tables.eventWav.Records())
        if (row.file.c_str() && row.file.c_str()[0])
            paths.insert(row.file.c_str());
    std::vector<SoundFile> files;
    for (const std::string& path : paths)
        files.push_back({path, MakeWav(path)});
    return files;
}

} // namespace soundgen
