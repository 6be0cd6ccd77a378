#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <memory>

namespace olk { class CVirtualFileSystem; }

// Sound files read through a virtual file system: the base of WAVFile and OGGFile. A file object is
// made on a file system and a name, reads nothing until asked, and is used once. Failures are
// logged reports that return (outside data): the operations answer false or 0.
// Sample formats are OpenAL's enumeration values.
constexpr int SOUND_FORMAT_MONO8 = 0x1100;
constexpr int SOUND_FORMAT_MONO16 = 0x1101;
constexpr int SOUND_FORMAT_STEREO8 = 0x1102;
constexpr int SOUND_FORMAT_STEREO16 = 0x1103;
constexpr int SOUND_FORMAT_MONO_IMA4 = 0x1300;
constexpr int SOUND_FORMAT_STEREO_IMA4 = 0x1301;

class MusicFile
{
public:
    MusicFile(olk::CVirtualFileSystem* fs, const char* fileName);
    virtual ~MusicFile();
    MusicFile(const MusicFile&) = delete;
    MusicFile& operator=(const MusicFile&) = delete;

    virtual bool Exists();
    virtual bool LoadWhole();                  // false: this kind of file is only streamed
    virtual bool Open(bool parseHeader);       // false only when the file cannot be opened
    virtual void Close();
    virtual const uint8_t* GetData() const;    // the whole sample data after LoadWhole, else nullptr
    virtual int GetFormat() const;             // 0 while unknown or unsupported
    virtual unsigned GetDataSize() const;      // bytes
    virtual int GetFrequency() const;          // Hz
    virtual bool IsMono() const;
    virtual bool IsStereo() const;
    virtual bool Is16Bit() const;
    virtual bool Is8Bit() const;
    virtual bool IsIMA4() const;
    virtual void Rewind();
    virtual unsigned Read(void* buffer, unsigned max);   // bytes delivered; 0 at the end or closed
    virtual int GetLengthSeconds() const;
    virtual int GetLengthMs() const;
    virtual int GetRemainingSeconds();
    virtual void GetInfo(olk::CAString& out) const;
    virtual bool ParseHeader();

    const olk::CAString& GetFileName() const { return m_fileName; }
    bool IsLooped() const { return m_looped; }
    bool IsOpen() const { return m_handle != -1; }

protected:
    olk::CVirtualFileSystem* m_fs;
    olk::CAString m_fileName;
    int m_format = 0;
    unsigned m_dataSize = 0;
    int m_frequency = 0;
    int m_length = 0;
    bool m_looped = false;
    int m_handle = -1;
    int m_dataOffset = 0;
    unsigned m_readPosition = 0;
    std::unique_ptr<uint8_t[]> m_data;
};
