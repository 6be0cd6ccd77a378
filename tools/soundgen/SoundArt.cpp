#include "tools/soundgen/SoundArt.h"

#include "tools/datacheck/ShippedTables.h"

#include <algorithm>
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

// The head of an 8-bit mono PCM file of the given samples at the rate.
std::vector<uint8_t> WavHead(uint32_t rate, uint32_t samples)
{
    std::vector<uint8_t> bytes;
    PutText(bytes, "RIFF");
    Put32(bytes, 36 + samples);
    PutText(bytes, "WAVEfmt ");
    Put32(bytes, 16);
    Put16(bytes, 1);      // PCM
    Put16(bytes, 1);      // mono
    Put32(bytes, rate);
    Put32(bytes, rate);   // bytes a second
    Put16(bytes, 1);      // block size
    Put16(bytes, 8);      // bits a sample
    PutText(bytes, "data");
    Put32(bytes, samples);
    return bytes;
}

// The sound effects the game opens by a fixed name, with what they sound like.
enum class Effect
{
    Explosion,   // a burst of low rumbling noise dying away
    DoorOpen,    // a sliding hiss rising in pitch
    DoorClose    // the slide falling, ending in a thud
};

const struct
{
    const char* path;
    Effect effect;
} EFFECTS[] = {
    {"Share/Sound/Wavs/Equip/Explosions/fg101.wav", Effect::Explosion},
    {"Share/Sound/Wavs/FX/door_auto_open.wav", Effect::DoorOpen},
    {"Share/Sound/Wavs/FX/door_auto_close.wav", Effect::DoorClose},
};

constexpr uint32_t EFFECT_RATE = 11025;

// Noise shaped by a one-pole low pass (the higher smooth, the darker) under a linear attack and a
// decay that falls with the square of the time left, mixed with a triangle whose pitch glides from
// fromHz to toHz. Integer arithmetic only.
std::vector<uint8_t> EffectWav(uint32_t samples, uint32_t attack, int smooth, int noiseShare, uint32_t fromHz,
                               uint32_t toHz, uint32_t seed)
{
    std::vector<uint8_t> bytes = WavHead(EFFECT_RATE, samples);
    uint32_t random = seed, phase = 0;
    int64_t filtered = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        random = random * 1664525u + 1013904223u;
        const int64_t white = int64_t(random >> 24) - 128;
        filtered += (white * 4 - filtered) / smooth;
        const int64_t hz = int64_t(fromHz) + (int64_t(toHz) - int64_t(fromHz)) * int64_t(i) / int64_t(samples);
        phase += uint32_t((uint64_t(hz) << 32) / EFFECT_RATE);
        const int64_t tone = Triangle(phase);
        int64_t mixed = (filtered * noiseShare + tone * (100 - noiseShare)) / 100;
        mixed = mixed > 127 ? 127 : mixed < -127 ? -127 : mixed;
        const int64_t left = int64_t(samples - i);
        const int64_t envelope = i < attack ? int64_t(i) * 1024 / attack
                                            : left * left * 1024 / (int64_t(samples - attack) * int64_t(samples - attack));
        bytes.push_back(uint8_t(128 + int(mixed * envelope / 1024)));
    }
    return bytes;
}

std::vector<uint8_t> MakeEffectWav(Effect effect)
{
    switch (effect) {
    case Effect::Explosion:
        return EffectWav(EFFECT_RATE * 9 / 10, 60, 6, 90, 70, 35, 101);
    case Effect::DoorOpen:
        return EffectWav(EFFECT_RATE / 2, 400, 2, 60, 140, 260, 7);
    case Effect::DoorClose:
        return EffectWav(EFFECT_RATE / 2, 200, 3, 60, 260, 90, 11);
    }
    return {};
}

} // namespace

std::vector<uint8_t> MakeWav(const std::string& name)
{
    const uint32_t hash = Hash(name);
    // Start pitch 220 .. 757 Hz, gliding up or down by up to a third of it.
    const uint32_t startHz = 220 + (hash & 0x1FF);
    const int glide = int((hash >> 9) & 0xFF) - 128;
    std::vector<uint8_t> bytes = WavHead(RATE, SAMPLES);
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
                                                     "Share/Sound/Wavs/Event", "Share/Sound/Wavs/Equip/Explosions",
                                                     "Share/Sound/Wavs/FX"};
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
    for (const auto& e : EFFECTS)
        files.push_back({e.path, MakeEffectWav(e.effect)});
    std::sort(files.begin(), files.end(), [](const SoundFile& a, const SoundFile& b) { return a.path < b.path; });
    return files;
}

} // namespace soundgen
