/*
 * Gives derived sound files their shared reading on one virtual file system handle. Open takes the
 * handle and resets the positions, a derived ParseHeader is expected to fill in format, sizes and
 * data offset, and Read and Rewind then work only inside the sample data. Until a size is set,
 * Read delivers nothing.
 */
#include "libvorrel/multimedia/MusicFile.h"

#include "libvorrel/multimedia/SoundReport.h"
#include "olk/CVirtualFileSystem.h"

#include <algorithm>
#include <cstdio>

MusicFile::MusicFile(olk::CVirtualFileSystem* fs, const char* fileName)
    : m_fs(fs), m_fileName(fileName ? fileName : "")
{
}

MusicFile::~MusicFile()
{
    // Virtual dispatch no longer reaches a derived class here, so a derived class must free its
    // own extras in its own destructor.
    MusicFile::Close();
}

bool MusicFile::Exists()
{
    return m_fs && m_fs->FileExists(m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "") == 1;
}

bool MusicFile::LoadWhole()
{
    return false;
}

bool MusicFile::Open(bool parseHeader)
{
    const char* name = m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "";
    m_handle = m_fs ? m_fs->Open(name, olk::VFS_READ, true) : -1;
    if (m_handle < 0) {
        // Close and IsOpen compare with -1 exactly, so other negative results are folded into it.
        m_handle = -1;
        SOUND_REPORT("\"%s\": can't open wav file\n", name);
        return false;
    }
    m_dataOffset = 0;
    m_readPosition = 0;
    if (parseHeader)
        ParseHeader();   // callers that need the format check it
    return true;
}

void MusicFile::Close()
{
    if (m_handle != -1) {
        m_fs->Close(m_handle);
        m_handle = -1;
    }
}

const uint8_t* MusicFile::GetData() const { return m_data.get(); }
int MusicFile::GetFormat() const { return m_format; }
unsigned MusicFile::GetDataSize() const { return m_dataSize; }
int MusicFile::GetFrequency() const { return m_frequency; }

bool MusicFile::IsMono() const
{
    return m_format == SOUND_FORMAT_MONO8 || m_format == SOUND_FORMAT_MONO16 || m_format == SOUND_FORMAT_MONO_IMA4;
}

bool MusicFile::IsStereo() const
{
    return m_format == SOUND_FORMAT_STEREO8 || m_format == SOUND_FORMAT_STEREO16 ||
           m_format == SOUND_FORMAT_STEREO_IMA4;
}

bool MusicFile::Is16Bit() const { return m_format == SOUND_FORMAT_MONO16 || m_format == SOUND_FORMAT_STEREO16; }
bool MusicFile::Is8Bit() const { return m_format == SOUND_FORMAT_MONO8 || m_format == SOUND_FORMAT_STEREO8; }
bool MusicFile::IsIMA4() const { return m_format == SOUND_FORMAT_MONO_IMA4 || m_format == SOUND_FORMAT_STEREO_IMA4; }

void MusicFile::Rewind()
{
    if (m_handle == -1)
        return;
    m_readPosition = 0;
    // Goes to the first sample byte rather than the file start, so the header is never played as
    // sound.
    m_fs->Seek(m_handle, m_dataOffset, 0);
}

unsigned MusicFile::Read(void* buffer, unsigned max)
{
    if (m_handle == -1 || m_readPosition >= m_dataSize || !buffer)
        return 0;
    const unsigned want = std::min(max, m_dataSize - m_readPosition);
    const int got = m_fs->Read(m_handle, buffer, int(std::min<unsigned>(want, 0x7FFFFFFF)));
    if (got <= 0)
        return 0;
    // Advances by the bytes delivered, not those wanted, so a short read continues correctly.
    m_readPosition += unsigned(got);
    return unsigned(got);
}

int MusicFile::GetLengthSeconds() const { return m_length; }

int MusicFile::GetLengthMs() const
{
    // Bytes become time by dividing out rate, channels and sample width: 176,400 bytes of 16-bit
    // stereo at 44,100 Hz give 4.0, then 2.0, then 1.0, so 1000 ms. A frequency of 0 gives 0.
    float t = m_frequency != 0 ? float(m_dataSize) / float(m_frequency) : 0.0f;
    if (IsStereo())
        t /= 2;
    if (Is16Bit())
        t /= 2;
    if (IsIMA4())
        t *= 1.75f;
    return int(t * 1000);
}

int MusicFile::GetRemainingSeconds() { return 0; }

void MusicFile::GetInfo(olk::CAString& out) const
{
    char text[512];
    const int seconds = GetLengthSeconds();
    snprintf(text, sizeof text, "file name: %s\ndata size: %d B\nfrequency: %d Hz\ntime: %d:%d\n",
             m_fileName.GetBuffer() ? m_fileName.GetBuffer() : "", int(m_dataSize), m_frequency, seconds / 60,
             seconds % 60);
    out = text;
}

bool MusicFile::ParseHeader() { return false; }
