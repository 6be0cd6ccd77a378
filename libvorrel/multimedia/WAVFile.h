#pragma once

#include "libvorrel/multimedia/MusicFile.h"

namespace olk { class ByteReader; }

// RIFF WAV files, little-endian: a 12-byte header, then chunks {4-character id, 32-bit size, data,
// a pad byte after odd sizes}. "fmt " gives the format, "data" the samples, "smpl" the loop count;
// other chunks are skipped. Sizes are trusted only as far as the bytes present: a chunk that claims
// more than the file holds ends the parse as a failure.
class WAVFile : public MusicFile
{
public:
    static constexpr int KIND_PCM = 1;
    static constexpr int KIND_EXTENSIBLE = 0xFFFE;

    WAVFile(olk::CVirtualFileSystem* fs, const char* fileName);

    bool LoadWhole() override;
    int GetRemainingSeconds() override;
    bool ParseHeader() override;

    // Parses a whole file image; with copy the sample data is kept in the object.
    bool ParseMemory(const uint8_t* bytes, size_t size, bool copy);

    int GetFormatKind() const { return m_formatKind; }

private:
    bool TakeFormat(olk::ByteReader& chunk);   // false when the chunk is too short
    void ComputeLength();

    int m_formatKind = 0;
};
