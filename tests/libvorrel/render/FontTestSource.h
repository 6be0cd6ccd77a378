#pragma once

// Font bytes for the tests: the DejaVu Sans file of the system's fonts-dejavu-core package (the
// same face as our data's default font), held in memory.

#include "libvorrel/render/Font.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

inline const char* const TEST_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class MemoryFontSource : public FontSource
{
public:
    explicit MemoryFontSource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint32_t Size() const override { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Read(uint32_t offset, uint8_t* buffer, uint32_t count) override
    {
        if (offset >= m_bytes.size())
            return 0;
        uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_bytes.size() - offset));
        std::memcpy(buffer, m_bytes.data() + offset, n);
        return n;
    }

private:
    std::vector<uint8_t> m_bytes;
};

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
