/*
 * Reads a binary file forwards and knows its size from Open, so that ReadExact and Skip can refuse
 * a count larger than what is left. Read and Skip move m_position together with the stdio
 * position, and Remaining depends on the two agreeing.
 */
#include "libvorrel/render/ImageFile.h"

#include <cstdio>

ImageFile::~ImageFile()
{
    Close();
}

bool ImageFile::Open(const char* name)
{
    Close();
    if (!name || !*name)
        return false;
    std::FILE* file = std::fopen(name, "rb");
    if (!file)
        return false;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    // Set only after the size is known, so a failed Open leaves the object closed.
    m_file = file;
    m_size = size;
    m_position = 0;
    return true;
}

void ImageFile::Close()
{
    if (m_file)
        std::fclose(static_cast<std::FILE*>(m_file));
    m_file = nullptr;
    m_size = 0;
    m_position = 0;
}

bool ImageFile::IsOpen() const
{
    return m_file != nullptr;
}

int64_t ImageFile::Read(void* buffer, int64_t count)
{
    if (!m_file || count <= 0)
        return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(m_file));
    m_position += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
}

bool ImageFile::ReadExact(void* buffer, int64_t count)
{
    // A count that is too large fails before anything is consumed.
    if (count < 0 || count > Remaining())
        return false;
    return Read(buffer, count) == count;
}

bool ImageFile::Skip(int64_t count)
{
    // fseek accepts positions beyond the end, so the limit has to be checked here.
    if (!m_file || count < 0 || count > Remaining())
        return false;
    if (std::fseek(static_cast<std::FILE*>(m_file), static_cast<long>(m_position + count), SEEK_SET) != 0)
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
    // Low byte first: 0x34 0x12 gives 0x1234.
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ImageFile::ReadU32(uint32_t& value)
{
    uint8_t b[4];
    if (!ReadExact(b, 4))
        return false;
    // The casts come before the shifts because a high byte of 0x80 or more would overflow a signed
    // int.
    value = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

int64_t ImageFile::Remaining() const
{
    return m_file ? m_size - m_position : 0;
}
