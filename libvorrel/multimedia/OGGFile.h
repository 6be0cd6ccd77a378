#pragma once

#include "libvorrel/multimedia/MusicFile.h"

#include <cstdint>
#include <memory>

struct OggVorbis_File;

// Ogg Vorbis files decoded by vorbisfile through the virtual file system, delivered as 16-bit signed
// little-endian PCM. Only streamed: LoadWhole is false. The data size is the compressed size of the
// file; the end of the stream is where the decoder says so, and the remaining time comes from the
// decoder's own clock. A hole or a broken link ends a read with what was decoded before it.
class OGGFile : public MusicFile
{
public:
    OGGFile(olk::CVirtualFileSystem* fs, const char* fileName);
    ~OGGFile() override;

    void Close() override;
    void Rewind() override;
    unsigned Read(void* buffer, unsigned max) override;
    int GetRemainingSeconds() override;
    bool ParseHeader() override;

private:
    void ClearDecoder();

    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, int64_t offset, int origin);
    static int CloseCallback(void* source);
    static long TellCallback(void* source);

    std::unique_ptr<OggVorbis_File> m_decoder;
    bool m_decoderOpen = false;
    bool m_ended = false;
};
