/*
 * Reads WAV files in two ways: ParseHeader walks the chunks of an open file with seeks and leaves
 * it at the first sample for streaming, while LoadWhole reads the file into memory and has
 * ParseMemory copy the samples into the object. Both walks take the format from the "fmt " chunk
 * through TakeFormat and the size from the "data" chunk, and fail when either is absent or the
 * format has no OpenAL equivalent here. They follow the same chunk rules, so a change to one
 * usually belongs in the other.
 */
#include "libvorrel/multimedia/WAVFile.h"

#include "libvorrel/multimedia/SoundReport.h"
#include "olk/ByteIO.h"
#include "olk/CVirtualFileSystem.h"

#include <AL/al.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t FMT_FIELDS_SIZE = 16;
// Seven 32-bit fields come before the loop count in a "smpl" chunk, 7 * 4 = 28 bytes.
constexpr size_t SMPL_LOOP_COUNT_OFFSET = 28;

bool IsChunk(const uint8_t* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

// The bytes the chunks may use after the RIFF header: the RIFF size rounded down to even, less the
// form type. Zero or less means the header announces nothing.
int64_t ChunkBytesAfterHeader(uint32_t riffSize)
{
    // An odd size goes up to the next even number: 37 becomes 38 and leaves 34. The 64-bit sum
    // keeps the largest 32-bit size from wrapping to 0.
    return int64_t((uint64_t(riffSize) + 1) & ~uint64_t(1)) - 4;
}

int64_t PaddedChunkSize(uint32_t size)
{
    // The 8 bytes are the chunk's id and size fields: a size of 5 takes 5 + 1 + 8 = 14 bytes.
    return int64_t(size) + (size & 1) + 8;
}

} // namespace

WAVFile::WAVFile(olk::CVirtualFileSystem* fs, const char* fileName) : MusicFile(fs, fileName)
{
}

// False only tells of a chunk with fewer than 16 bytes. An unsupported format returns true with
// m_format at 0, which the callers reject after the walk.
bool WAVFile::TakeFormat(olk::ByteReader& chunk)
{
    uint16_t tag = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t samplesPerSecond = 0, bytesPerSecond = 0;
    chunk.ReadU16(tag);
    chunk.ReadU16(channels);
    chunk.ReadU32(samplesPerSecond);
    chunk.ReadU32(bytesPerSecond);
    chunk.ReadU16(blockAlign);
    chunk.ReadU16(bits);
    if (!chunk.Ok())
        return false;
    // Dropping the top bit keeps the frequency from turning negative as an int.
    const int frequency = int(samplesPerSecond & 0x7FFFFFFF);
    if (tag == KIND_PCM) {
        m_formatKind = KIND_PCM;
        m_frequency = frequency;
        // Other sample widths, such as 24 bits, give 0 and make the file unplayable.
        if (channels == 1)
            m_format = bits == 8 ? SOUND_FORMAT_MONO8 : bits == 16 ? SOUND_FORMAT_MONO16 : 0;
        else if (channels == 2)
            m_format = bits == 8 ? SOUND_FORMAT_STEREO8 : bits == 16 ? SOUND_FORMAT_STEREO16 : 0;
        else
            m_format = 0;
    } else if (tag == KIND_EXTENSIBLE) {
        m_formatKind = KIND_EXTENSIBLE;
        m_frequency = frequency;
        // This kind is accepted only as 4-bit IMA4, and only when OpenAL knows the format by name;
        // 16-bit samples under this tag leave the format at 0.
        m_format = 0;
        if (channels == 1 && alGetEnumValue("AL_FORMAT_MONO_IMA4") != 0)
            m_format = bits == 4 ? SOUND_FORMAT_MONO_IMA4 : 0;
        else if (channels == 2 && alGetEnumValue("AL_FORMAT_STEREO_IMA4") != 0)
            m_format = bits == 4 ? SOUND_FORMAT_STEREO_IMA4 : 0;
    } else {
        m_format = 0;
        m_formatKind = 0;
    }
    return true;
}

// Whole seconds, from bytes divided by frequency, channels and sample width: 1,764,000 bytes at
// 44,100 Hz in 16-bit stereo give 40, then 20, then 10. IMA4 packs two samples into a byte, hence
// the doubling. A zero frequency gives 0.
void WAVFile::ComputeLength()
{
    unsigned length = m_frequency != 0 ? m_dataSize / unsigned(m_frequency) : 0;
    if (IsStereo())
        length /= 2;
    if (Is16Bit())
        length /= 2;
    if (IsIMA4())
        length *= 2;
    m_length = int(length);
}

bool WAVFile::ParseHeader()
{
    const char* name = m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "";
    if (m_handle == -1) {
        SOUND_REPORT("trying to read unopend file\n");
        return false;
    }
    const int fileSize = m_fs->Length(m_handle);
    uint8_t header[12];
    m_fs->Seek(m_handle, 0, 0);
    if (fileSize < 12 || m_fs->Read(m_handle, header, 12) != 12)
        return false;
    int64_t remaining = ChunkBytesAfterHeader(olk::LoadU32LE(header + 4));
    if (remaining <= 0)
        return false;

    bool seenFormat = false, seenData = false;
    int64_t position = 12;
    // Two limits apply: the bytes the RIFF header announces and the bytes the file really has.
    // Fewer than 8 left cannot hold another chunk header.
    while (remaining > 0 && position + 8 <= fileSize) {
        uint8_t chunkHeader[8];
        if (m_fs->Read(m_handle, chunkHeader, 8) != 8)
            break;
        const uint32_t size = olk::LoadU32LE(chunkHeader + 4);
        const int64_t bodyStart = position + 8;
        // Checked before the allocation below, so a false size cannot ask for gigabytes. Past this
        // point the size and offsets are within the file length and fit in an int.
        if (int64_t(size) > fileSize - bodyStart) {
            SOUND_REPORT("\"%s\": chunk at %d runs past the end of the wav file\n", name, int(position));
            return false;
        }
        if (IsChunk(chunkHeader, "fmt ") || IsChunk(chunkHeader, "smpl")) {
            std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[size ? size : 1]);
            if (!body || m_fs->Read(m_handle, body.get(), int(size)) != int(size))
                return false;
            olk::ByteReader chunk(body.get(), size);
            if (IsChunk(chunkHeader, "fmt ")) {
                if (!TakeFormat(chunk)) {
                    SOUND_REPORT("\"%s\": format chunk too short\n", name);
                    return false;
                }
                seenFormat = true;
            } else if (chunk.Skip(SMPL_LOOP_COUNT_OFFSET)) {
                // A chunk too short to reach the loop count leaves m_looped as it was.
                uint32_t loops = 0;
                chunk.ReadU32(loops);
                m_looped = loops != 0;
            }
        } else if (IsChunk(chunkHeader, "data")) {
            // Only the place is noted; the samples stay in the file for streaming.
            m_dataOffset = int(bodyStart);
            m_dataSize = size;
            seenData = true;
        }
        position = bodyStart + size + (size & 1);
        if (position > fileSize)
            position = fileSize;   // a missing pad byte after the last chunk
        // Seeking to a computed position works the same whether the body was read or passed over,
        // and steps over the pad byte.
        m_fs->Seek(m_handle, int(position), 0);
        remaining -= PaddedChunkSize(size);
    }
    if (!seenFormat || !seenData || m_format == 0) {
        SOUND_REPORT("\"%s\": not a playable wav file\n", name);
        return false;
    }
    ComputeLength();
    // Chunks after the samples have moved the file position, so it is set back to match
    // m_readPosition.
    m_fs->Seek(m_handle, m_dataOffset, 0);
    m_readPosition = 0;
    return true;
}

bool WAVFile::ParseMemory(const uint8_t* bytes, size_t size, bool copy)
{
    const char* name = m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "";
    if (!bytes) {
        SOUND_REPORT("trying to read from NULL buffer\n");
        return false;
    }
    olk::ByteReader in(bytes, size);
    uint32_t riffSize = 0;
    if (!in.Skip(4) || !in.ReadU32(riffSize) || !in.Skip(4))
        return false;
    // Both sizes leave exactly 0 bytes for chunks and fail without a report. Sizes 0 to 2 give a
    // negative count, skip the loop and end in the report below.
    if (riffSize == 3 || riffSize == 4)
        return false;
    int64_t remaining = ChunkBytesAfterHeader(riffSize);

    bool seenFormat = false, seenData = false;
    size_t dataStart = 0;
    uint32_t dataSize = 0;
    while (remaining > 0 && in.BytesLeft() >= 8) {
        const size_t position = in.Offset();
        const uint8_t* id = in.Take(4);
        uint32_t chunkSize = 0;
        in.ReadU32(chunkSize);
        if (!in.Fits(chunkSize)) {
            SOUND_REPORT("\"%s\": chunk at %d runs past the end of the wav file\n", name, int(position));
            return false;
        }
        // A reader of its own keeps a short chunk from being read on into the next one.
        olk::ByteReader chunk = in.Sub(chunkSize);
        if (IsChunk(id, "fmt ")) {
            if (!TakeFormat(chunk)) {
                SOUND_REPORT("\"%s\": format chunk too short\n", name);
                return false;
            }
            seenFormat = true;
        } else if (IsChunk(id, "data")) {
            // With a 16-byte "fmt " chunk first, the data chunk starts at 12 + 8 + 16 = 36 and its
            // samples at 44.
            dataStart = position + 8;
            dataSize = chunkSize;
            seenData = true;
        } else if (IsChunk(id, "smpl") && chunk.Skip(SMPL_LOOP_COUNT_OFFSET)) {
            uint32_t loops = 0;
            chunk.ReadU32(loops);
            m_looped = loops != 0;
        }
        // The pad byte may be absent after the last chunk.
        if ((chunkSize & 1) && !in.AtEnd())
            in.Skip(1);
        remaining -= PaddedChunkSize(chunkSize);
    }
    if (!seenFormat || !seenData || m_format == 0) {
        SOUND_REPORT("\"%s\": not a playable wav file\n", name);
        return false;
    }
    m_dataSize = dataSize;
    ComputeLength();
    // Without copy, only the format, size and length are set and m_data is left alone.
    if ((m_formatKind == KIND_PCM || m_formatKind == KIND_EXTENSIBLE) && copy) {
        m_data.reset(new (std::nothrow) uint8_t[dataSize ? dataSize : 1]);
        if (!m_data) {
            SOUND_REPORT("\"%s\": can't allocate %i bytes of memmory for wav file data\n", name, int(dataSize));
            return false;
        }
        std::memcpy(m_data.get(), bytes + dataStart, dataSize);
    }
    return true;
}

bool WAVFile::LoadWhole()
{
    const char* name = m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "";
    if (!Open(false)) {
        SOUND_REPORT("\"%s\": can't open wav file\n", name);
        return false;
    }
    const int n = m_fs->Length(m_handle);
    if (n <= 0) {
        SOUND_REPORT("\"%s\": can't allocate zero wav file\n", name);
        Close();
        return false;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(n)]);
    if (!bytes) {
        SOUND_REPORT("\"%s\": can't allocate %i bytes of memory for wav file\n", name, n);
        Close();
        return false;
    }
    if (m_fs->Read(m_handle, bytes.get(), n) != n) {
        SOUND_REPORT("\"%s\": error reading wav file\n", name);
        Close();
        return false;
    }
    // The copy is needed because bytes is freed on return; the file can be closed for the same
    // reason, as the samples are then in m_data.
    const bool parsed = ParseMemory(bytes.get(), size_t(n), true);
    Close();
    return parsed;
}

int WAVFile::GetRemainingSeconds()
{
    if (m_frequency == 0)
        return 0;
    // The min keeps the unsigned subtraction from wrapping when the read position is beyond the
    // data size.
    unsigned seconds = (m_dataSize - std::min(m_readPosition, m_dataSize)) / unsigned(m_frequency);
    if (IsStereo())
        seconds /= 2;
    if (Is16Bit())
        seconds /= 2;
    // Multiplies by 1.75 and rounds down: 10 becomes 17.
    if (IsIMA4())
        seconds = (seconds * 7) >> 2;
    return int(seconds);
}
