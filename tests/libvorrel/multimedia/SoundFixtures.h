#pragma once

// Sound files made by the tests themselves: WAV images from our own writer, Ogg Vorbis from
// libvorbisenc, and a global archive to put them in.

#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace olk { class CFatVirtualFileSystem; }

struct WavFormat
{
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t dataBytes = 176400;
    std::string chunkBeforeData;   // raw chunk body of an "LIST" chunk written before "data" (pad added)
    uint32_t loops = 0;            // > 0 writes an "smpl" chunk
};

std::string MakeWav(const WavFormat& format);
// 16-bit PCM samples of a sine at hz, amplitude 0.5.
std::string MakeSineWav(int channels, uint32_t rate, double hz, double seconds);
// An Ogg Vorbis file of a sine at hz, from libvorbisenc.
std::string MakeSineOgg(int channels, long rate, double hz, double seconds);

// A fresh scratch folder as working directory and a new archive in it as the global file system.
class SoundArchive
{
public:
    SoundArchive();
    ~SoundArchive();
    void Write(const char* name, const std::string& bytes);
    olk::CFatVirtualFileSystem& Archive() { return *m_archive; }

private:
    ScratchFolder m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};

#include "libvorrel/multimedia/SoundHost.h"
#include "olk/LogFacility.h"

#include <mutex>

// The program's log facility for one test; the sound workers write to it from their threads.
class SoundLog
{
public:
    SoundLog() : m_facility(this, &SoundLog::Record, "test") {}
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Record(uint32_t, const char* text, void* context)
    {
        auto* self = static_cast<SoundLog*>(context);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_lines.emplace_back(text ? text : "");
        return 0;
    }

    olk::LogFacility m_facility;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The window manager's side for tests: records sound names, draws seeds from a master generator
// (state * 214013 + 2531011, bits 16 to 30), and lends an engine. Installed while it lives.
class TestSoundHost : public ISoundHost
{
public:
    explicit TestSoundHost(NewSoundEngine* engine = nullptr, uint32_t masterSeed = 0)
        : m_engine(engine), m_state(masterSeed)
    {
        SetSoundHost(this);
    }
    ~TestSoundHost() override { SetSoundHost(nullptr); }
    void RecordSoundEvent(const char* fileName) override { recorded.emplace_back(fileName); }
    uint32_t NewRandomSeed() override
    {
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & 0x7FFF;
    }
    NewSoundEngine* GetSoundEngine() override { return m_engine; }

    std::vector<std::string> recorded;

private:
    NewSoundEngine* m_engine;
    uint32_t m_state;
};
