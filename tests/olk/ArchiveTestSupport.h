/*
 * Gives the archive tests a way to collect error reports, patch files on the host, convert 32-bit
 * values to and from little-endian bytes and produce repeatable data. A ReportCatcher has to be
 * alive before the call that is expected to report, since it collects texts only during its own
 * lifetime.
 */
#pragma once

#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Catches the reports made while it lives: they reach its callback and return instead of ending
// the process.
class ReportCatcher
{
public:
    ReportCatcher() : m_facility(this, &ReportCatcher::Receive, "test") {}
    bool Saw(const std::string& needle) const
    {
        for (const std::string& text : m_texts)
            if (text.find(needle) != std::string::npos)
                return true;
        return false;
    }
    const std::vector<std::string>& Texts() const { return m_texts; }
    void Clear() { m_texts.clear(); }

private:
    // Static because the facility takes a plain callback; the context pointer leads back to the
    // catcher. A null text is stored as an empty string, as std::string must not be built from
    // null.
    static int Receive(uint32_t, const char* text, void* context)
    {
        static_cast<ReportCatcher*>(context)->m_texts.push_back(text ? text : "");
        return 0;
    }
    olk::LogFacility m_facility;
    olk::CAssertReturnScope m_scope;
    std::vector<std::string> m_texts;
};

inline void PatchHostFile(const std::string& path, long offset, const std::string& bytes)
{
    // Opening with in and out together keeps the existing content, so only the bytes at offset
    // change. The file must already exist.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string LittleEndian(int32_t value)
{
    // Unsigned shifts avoid the sign: 0x01020304 becomes the bytes 04 03 02 01.
    uint32_t v = uint32_t(value);
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

inline int32_t ReadLittleEndian(const std::string& bytes, size_t offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    // Each byte is widened to uint32_t first, so a top byte of 0x80 or more does not shift into
    // the sign bit of an int. The caller must ensure four bytes from offset.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Deterministic bytes: a fixed linear congruential sequence.
inline std::string PatternBytes(size_t count, uint32_t seed = 1)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a sequence repeat quickly. Seed 1
        // gives 1103527590, so the first byte is 0xC6.
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}

// Open modes of archives and of their files, as the archive tests use them.
constexpr int MODE_READ = olk::VFS_READ;
constexpr int MODE_READ_WRITE = olk::VFS_READ | olk::VFS_WRITE;
constexpr int MODE_CREATE = olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE;
constexpr int MODE_NEW_FILE = MODE_CREATE | olk::VFS_TRUNCATE;
constexpr int MODE_NEW_COMPRESSED = olk::VFS_READ | olk::VFS_WRITE | olk::VFS_TRUNCATE | olk::VFS_COMPRESSED;
constexpr int MODE_READ_UNCHECKED = olk::VFS_READ | olk::VFS_NO_CHECK;
