#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files for the image tests: a folder of the test's own, ImageMagick's convert to make images that no
// one here wrote and to decode them as a second opinion, and small byte-level helpers.
namespace fixtures {

std::string TempDir();                                   // a fresh folder for the calling test
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
bool Convert(const std::string& arguments);              // runs convert; true on success

// An RGBA test picture whose every pixel differs: w x h x 4 bytes, rows from the top.
std::vector<uint8_t> Pattern(int width, int height, bool opaque = false);
// Writes pixels (RGBA, rows from the top) as the raw input convert reads with -size WxH rgba:path.
std::string WriteRgba(const std::string& dir, const std::string& name, int width, int height,
                      const std::vector<uint8_t>& rgba);
// convert's own reading of an image file as RGBA, rows in the file's order.
std::vector<uint8_t> DecodeRgba(const std::string& path);

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);
void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);

struct DDSHeader
{
    uint32_t flags = 0x1007;   // caps, height, width, pixel format
    uint32_t height = 4;
    uint32_t width = 4;
    uint32_t pitch = 0;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t pfFlags = 0x4;   // FourCC
    const char* fourCC = "DXT1";
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps = 0x1000;
    uint32_t caps2 = 0;
};
// "DDS ", the 124-byte header, then the payload.
std::vector<uint8_t> MakeDDS(const DDSHeader& header, const std::vector<uint8_t>& payload);

// The global archive for one test: a fresh ".vfs" in a folder, installed as olk::g_vfs while the
// object lives (the one before comes back afterwards). Names inside are lower-cased by the archive.
class TestArchive
{
public:
    explicit TestArchive(const std::string& dir);
    ~TestArchive();
    TestArchive(const TestArchive&) = delete;
    TestArchive& operator=(const TestArchive&) = delete;

    bool IsValid() const;
    // Writes the bytes as the archive file name (replacing it); returns the name.
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes);
    // Copies a file of the host into the archive under its base name; returns that name.
    std::string PutHostFile(const std::string& hostPath);
    std::vector<uint8_t> Get(const std::string& name);

private:
    void* m_previous;
    void* m_archive;
};

} // namespace fixtures
