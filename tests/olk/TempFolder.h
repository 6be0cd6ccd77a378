/*
 * Gives a test a fresh working directory, plus helpers that write and read host files and make
 * repeatable bytes. Relative paths land in the folder while a TempFolder lives. The working
 * directory belongs to the whole process, so nested objects must end in reverse order.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Makes a fresh folder, makes it the working directory for the test's lifetime, and removes it.
class TempFolder
{
public:
    TempFolder()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/olk-test-XXXXXX";
        m_path = mkdtemp(pattern);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~TempFolder()
    {
        // Leaves the folder before deleting it.
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::filesystem::path m_previous;
};

inline void WriteHostFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    // A bare file name has no parent to create.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadHostFile(const std::string& path)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic bytes: a fixed linear congruential sequence.
inline std::string PatternBytes(size_t count, uint32_t seed = 1)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits. Seed 1 becomes 0x41C67EA6, and bits 16 to 23 give
        // the first byte, 0xC6.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = char(seed >> 16);
    }
    return bytes;
}
