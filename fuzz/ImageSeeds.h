#pragma once

// Small image files for the image harnesses' seed folders, written byte by byte.
#include <cstdint>
#include <string>

namespace fuzzsupport {

inline void AppendU32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
}

// A DDS file: the magic and a 124-byte header (FourCC pixel format when fourCC is given, else 32-bit
// RGBA masks), then the bytes of the levels.
inline std::string DdsFile(uint32_t width, uint32_t height, uint32_t mipCount, const char* fourCC, size_t dataBytes)
{
    std::string bytes = "DDS ";
    AppendU32(bytes, 124);
    AppendU32(bytes, 0x1007 | (mipCount > 1 ? 0x20000 : 0));
    AppendU32(bytes, height);
    AppendU32(bytes, width);
    AppendU32(bytes, 0);
    AppendU32(bytes, 0);
    AppendU32(bytes, mipCount);
    for (int i = 0; i < 11; ++i)
        AppendU32(bytes, 0);
    AppendU32(bytes, 32);
    if (fourCC) {
        AppendU32(bytes, 0x4);
        bytes.append(fourCC, 4);
        for (int i = 0; i < 5; ++i)
            AppendU32(bytes, 0);
    } else {
        AppendU32(bytes, 0x41);
        AppendU32(bytes, 0);
        AppendU32(bytes, 32);
        AppendU32(bytes, 0x00FF0000);
        AppendU32(bytes, 0x0000FF00);
        AppendU32(bytes, 0x000000FF);
        AppendU32(bytes, 0xFF000000);
    }
    AppendU32(bytes, 0x1000 | (mipCount > 1 ? 0x400008 : 0));
    for (int i = 0; i < 4; ++i)
        AppendU32(bytes, 0);
    for (size_t i = 0; i < dataBytes; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

// A TGA file of the given type (2 true colour, 10 run-length true colour, 3 grey) with 2 x 2 pixels.
inline std::string TgaFile(uint8_t type, uint8_t bits)
{
    std::string bytes(18, '\0');
    bytes[2] = static_cast<char>(type);
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = static_cast<char>(bits);
    bytes[17] = bits == 32 ? 8 : 0;
    const int pixelBytes = bits / 8;
    if (type == 10) {
        bytes += static_cast<char>(0x81);   // a run of two
        bytes.append(static_cast<size_t>(pixelBytes), '\x40');
        bytes += '\x01';                      // two raw pixels
        bytes.append(static_cast<size_t>(pixelBytes) * 2, '\x90');
    } else {
        for (int i = 0; i < 4 * pixelBytes; ++i)
            bytes += static_cast<char>(i * 29 + 3);
    }
    return bytes;
}

} // namespace fuzzsupport
