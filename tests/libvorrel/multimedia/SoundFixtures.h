#pragma once

// Sound files made by the tests themselves: WAV images from our own writer, Ogg Vorbis from
// libvorbisenc, and a global archive to put them in.

#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace olk { class CFatVirtualFileSystem; }

struct WavSpec
{
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t dataBytes = 176400;
    std::string chunkBeforeData;   // raw chunk body of an "LIST" chunk written before "data" (pad added)
    uint32_t loops = 0;            // > 0 writes an "smpl" chunk
};

std::string MakeWav(const WavSpec& spec);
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
