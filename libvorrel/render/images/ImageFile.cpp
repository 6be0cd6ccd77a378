/*
 * Reads image files from front to back through the data archive, or through the working directory
 * when there is none. Open fixes the length, and the class then tracks the position itself:
 * ReadExact and Skip check a request against Remaining before touching the file, and the integer
 * readers build on ReadExact.
 */
#include "libvorrel/render/images/ImageFile.h"

#include "olk/ByteIO.h"
#include "olk/CFatVirtualFileSystem.h"

#include <algorithm>

ImageFile::~ImageFile()
{
    Close();
}

bool ImageFile::Open(const char* name)
{
    // Closing first lets one object be used for several files; after a failed Open it stays
    // closed.
    Close();
    if (!name || !*name)
        return false;
    // Without a data archive (tools, and tests that do not make one) names are paths of the working
    // directory.
    static olk::CVirtualFileSystem workingDirectory;
    olk::CVirtualFileSystem* fs = olk::g_vfs ? static_cast<olk::CVirtualFileSystem*>(olk::g_vfs) : &workingDirectory;
    const int handle = fs->Open(name, 1, true);
    if (handle < 0)
        return false;
    const int length = fs->Length(handle);
    // The handle is not yet stored in the object, so Close would miss it and it has to be given
    // back here.
    if (length < 0) {
        fs->Close(handle);
        return false;
    }
    m_fs = fs;
    m_handle = handle;
    m_size = length;
    m_position = 0;
    return true;
}

void ImageFile::Close()
{
    if (m_fs && m_handle >= 0)
        m_fs->Close(m_handle);
    m_fs = nullptr;
    m_handle = -1;
    m_size = 0;
    m_position = 0;
}

bool ImageFile::IsOpen() const
{
    return m_fs != nullptr;
}

int64_t ImageFile::Read(void* buffer, int64_t count)
{
    if (!m_fs || count <= 0)
        return 0;
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < count) {
        // The file system takes the count as an int, so long reads are split into pieces of at
        // most 2^30 bytes.
        const int piece = static_cast<int>(std::min<int64_t>(count - total, 1 << 30));
        const int got = m_fs->Read(m_handle, out + total, piece);
        if (got <= 0)
            break;
        total += got;
        // A short piece ends the loop, and the caller gets the smaller total.
        if (got < piece)
            break;
    }
    m_position += total;
    return total;
}

bool ImageFile::ReadExact(void* buffer, int64_t count)
{
    // A request past the end fails before anything is read, leaving the position where it was.
    if (count < 0 || count > Remaining())
        return false;
    return Read(buffer, count) == count;
}

bool ImageFile::Skip(int64_t count)
{
    if (!m_fs || count < 0 || count > Remaining())
        return false;
    if (count == 0)
        return true;
    // The seek is absolute. Its target cannot exceed the size, which came from an int, so the cast
    // loses nothing.
    if (m_fs->Seek(m_handle, static_cast<int>(m_position + count), 0) < 0)
        return false;
    m_position += count;
    return true;
}

bool ImageFile::ReadU8(uint8_t& value)
{
    return ReadExact(&value, 1);
}

bool ImageFile::ReadU16(uint16_t& value)
{
    uint8_t b[2];
    if (!ReadExact(b, 2))
        return false;
    value = olk::LoadU16LE(b);
    return true;
}

bool ImageFile::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadExact(b, 4))
        return false;
    value = olk::LoadU32LE(b);
    return true;
}

int64_t ImageFile::Remaining() const
{
    return m_fs ? m_size - m_position : 0;
}
