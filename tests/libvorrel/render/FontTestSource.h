#pragma once

// Font bytes for the tests: the DejaVu Sans file of the system's fonts-dejavu-core package (the
// same face as our data's default font), held in memory.

#include "libvorrel/render/text/Font.h"

#include <fstream>
#include <memory>
#include <vector>

inline const char* const TEST_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<uint8_t> ReadTestFile(const char* path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline std::unique_ptr<FontSource> TestFontSource()
{
    return std::make_unique<MemoryFontSource>(ReadTestFile(TEST_FONT_FILE));
}
