#pragma once

#include <cstdint>

// A data file of the global archive (of the working directory while there is none) opened for reading
// by the image loaders, closed when the object goes. Every read says how many bytes it got, and the bytes left are known before anything is
// allocated for them.
namespace olk {
class CVirtualFileSystem;
}

class ImageFile
{
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    bool Open(const char* name);
    void Close();
    bool IsOpen() const;

    int64_t Read(void* buffer, int64_t count);      // bytes read; fewer at the end, 0 on failure
    bool ReadExact(void* buffer, int64_t count);    // false on a short read
    bool Skip(int64_t count);                       // false when fewer bytes are left
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);                   // little-endian
    bool ReadU32(uint32_t& value);                   // little-endian
    int64_t Remaining() const;

private:
    olk::CVirtualFileSystem* m_fs = nullptr;
    int m_handle = -1;
    int64_t m_size = 0;
    int64_t m_position = 0;
};
