#include "tools/soundgen/SoundArt.h"

#include "tools/datacheck/ShippedTables.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "olk/CVirtualFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

uint32_t LineMilliseconds(size_t characters)
{
    const uint64_t reading = uint64_t(characters) * READING_MS_PER_CHARACTER;
    return reading < MIN_LINE_MS ? MIN_LINE_MS : uint32_t(std::min<uint64_t>(reading, 600000));
}

std::vector<uint8_t> MakeLineWav(const std::string& name, size_t characters)
{
    const uint32_t samples = LineMilliseconds(characters) * (RATE / 1000);
    const uint32_t hash = Hash(name);
    // The speaker's voice: a base pitch of 140 .. 267 Hz; each syllable of 120 .. 247 ms (a fifth of
    // it a pause) takes a pitch of up to half the base above it, drawn from the name's generator.
    const uint32_t baseHz = 140 + (hash & 0x7F);
    uint32_t random = hash;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 16;
    };
    std::vector<uint8_t> bytes = WavHead(RATE, samples);
    uint32_t phase = 0;
    uint32_t syllableStart = 0;
    uint32_t syllableLength = 0;
    uint32_t syllableHz = baseHz;
    for (uint32_t i = 0; i < samples; ++i) {
        if (i >= syllableStart + syllableLength) {
            syllableStart = i;
            syllableLength = (120 + next() % 128) * (RATE / 1000);
            syllableHz = baseHz + next() % (baseHz / 2 + 1);
        }
        const uint32_t at = i - syllableStart;
        const uint32_t voiced = syllableLength * 4 / 5;
        int sample = 0;
        if (at < voiced) {
            phase += uint32_t((uint64_t(syllableHz) << 32) / RATE);
            // Rising over the first quarter, falling over the rest; half of full scale at the peak.
            const int64_t quarter = voiced / 4;
            const int64_t envelope = int64_t(at) < quarter ? int64_t(at) * 64 / quarter
                                                           : (int64_t(voiced) - int64_t(at)) * 64 / (int64_t(voiced) - quarter);
            sample = int(Triangle(phase) * envelope / 128);
        }
        bytes.push_back(uint8_t(128 + sample));
    }
    return bytes;
}

std::map<int, size_t> SubtitleLengths(const std::string& localizationFolder)
{
    namespace fs = std::filesystem;
    std::map<int, size_t> lengths;
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& language : fs::directory_iterator(localizationFolder, error))
        if (language.is_directory())
            for (const auto& file : fs::directory_iterator(language.path(), error))
                if (file.path().extension() == ".str")
                    files.push_back(file.path());
    std::sort(files.begin(), files.end());
    olk::CVirtualFileSystem host;
    for (const fs::path& file : files) {
        std::unique_ptr<Loader> loader(OpenLoader(&host, file.string().c_str()));
        LocalizationLanguage language;
        if (!loader || LocalizationPack::ReadStringFile(*loader, language) != 0)
            continue;
        for (const auto& package : language.packages) {
            if (!package || std::strcmp(package->name.c_str(), "EventWav") != 0)
                continue;
            for (const LocalizationString& entry : package->entries) {
                // "%03d::TEXT": the line's id before the colons.
                const char* key = entry.key.c_str();
                char* end = nullptr;
                const long id = std::strtol(key, &end, 10);
                if (end == key || std::strcmp(end, "::TEXT") != 0)
                    continue;
                size_t& length = lengths[int(id)];
                length = std::max(length, size_t(entry.text.GetLength()));
            }
        }
    }
    return lengths;
}

const std::vector<std::string>& SoundFolders()
{
    static const std::vector<std::string> folders = {"Share/Sound/Wavs/Exclamation", "Share/Sound/Wavs/ExclamEnemy",
                                                     "Share/Sound/Wavs/Event", "Share/Sound/Wavs/Equip/Explosions",
                                                     "Share/Sound/Wavs/FX"};
    return folders;
}

std::vector<SoundFile> MakeSoundFiles(const datacheck::ShippedTables& tables,
                                      const std::map<int, size_t>& subtitleLengths)
{
    std::set<std::string> paths;
    for (const std::string& path : datacheck::ExclamationFiles(tables))
        paths.insert(path);
    // A file that several lines share lasts as the longest of them takes to read.
    std::map<std::string, size_t> lines;
    for (const CEventWavRecord& row : tables.eventWav.Records())
        if (row.file.c_str() && row.file.c_str()[0]) {
            const auto length = subtitleLengths.find(row.id);
            size_t& characters = lines[row.file.c_str()];
            characters = std::max(characters, length == subtitleLengths.end() ? size_t(0) : length->second);
        }
    std::vector<SoundFile> files;
    for (const std::string& path : paths)
        if (!lines.count(path))
            files.push_back({path, MakeWav(path)});
    for (const auto& [path, characters] : lines)
        files.push_back({path, MakeLineWav(path, characters)});
    for (const auto& e : EFFECTS)
        files.push_back({e.path, MakeEffectWav(e.effect)});
    std::sort(files.begin(), files.end(), [](const SoundFile& a, const SoundFile& b) { return a.path < b.path; });
    return files;
}

} // namespace soundgen
