#pragma once

// Texture files for material tests: small 32-bit TGA images as bytes, to be put into a test archive.

#include <cstdint>
#include <string>
#include <vector>

// An uncompressed 32-bit TGA with its origin at the top left; rgba holds width x height texels.
inline std::string TestTga(int width, int height, const std::vector<uint8_t>& rgba)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        bytes.push_back(char(rgba[i + 2]));
        bytes.push_back(char(rgba[i + 1]));
        bytes.push_back(char(rgba[i]));
        bytes.push_back(char(rgba[i + 3]));
    }
    return bytes;
}
