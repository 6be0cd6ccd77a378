/*
 * Makes the input files of image tests and reads results back. Bytes built in memory, as raw
 * pixels or a DDS file, go to a folder on the host or into an archive that stands in for the
 * global one. The folders are noted in one list that lives as long as the process and are removed
 * when it ends.
 */
#include "ImageFixtures.h"

#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fixtures {

namespace {

// The folders made for tests go when the process ends, death-test children's with their own process.
struct MadeFolders
{
    ~MadeFolders()
    {
        // The overload with an error code reports a failed removal there instead of throwing out
        // of a destructor.
        std::error_code ignored;
        for (const std::string& dir : dirs)
            std::filesystem::remove_all(dir, ignored);
    }
    std::vector<std::string> dirs;
};

MadeFolders& Made()
{
    static MadeFolders made;
    return made;
}

} // namespace

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart. Characters such as the slash in a parameterised test's name become underscores,
// so that the name stays a single folder.
std::string TempDir()
{
    static std::atomic<int> counter{0};
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "test";
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
        ("tex_" + name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    // A folder left by an earlier process with the same id would otherwise bring its old files
    // along.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Made().dirs.push_back(dir.string());
    return dir.string();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments pass through the shell, so the caller quotes paths, as DecodeRgba does.
bool Convert(const std::string& arguments)
{
    const std::string command = "convert " + arguments + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> Pattern(int width, int height, bool opaque)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Width 4 gives 0, 85, 170 and 255; the max avoids a division by zero for a single
            // column.
            rgba.push_back(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)));
            rgba.push_back(static_cast<uint8_t>(y * 255 / std::max(1, height - 1)));
            rgba.push_back(static_cast<uint8_t>((x * 37 + y * 91) & 0xFF));
            // Alpha stays within 128 to 255: the texel with index 10 gives 130 & 0x7F = 2, so 253.
            rgba.push_back(opaque ? 255 : static_cast<uint8_t>(255 - ((x + y * width) * 13 & 0x7F)));
        }
    return rgba;
}

std::string WriteRgba(const std::string& dir, const std::string& name, int, int, const std::vector<uint8_t>& rgba)
{
    const std::string path = dir + "/" + name + ".rgba";
    WriteFile(path, rgba);
    return path;
}

std::vector<uint8_t> DecodeRgba(const std::string& path)
{
    const std::string out = path + ".decoded.rgba";
    if (!Convert("\"" + path + "\" -depth 8 \"rgba:" + out + "\""))
        return {};
    return ReadFile(out);
}

// Lowest byte first, so 0x1007 is stored as 07 10 00 00. The vector must already reach past offset
// + 3.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> MakeDDS(const DDSHeader& h, const std::vector<uint8_t>& payload)
{
    // 4 bytes of magic and 124 of header; whatever is not set below stays zero, the code at 84 too
    // when fourCC is null.
    std::vector<uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, h.flags);
    PutU32(bytes, 12, h.height);
    PutU32(bytes, 16, h.width);
    PutU32(bytes, 20, h.pitch);
    PutU32(bytes, 24, h.depth);
    PutU32(bytes, 28, h.mipCount);
    PutU32(bytes, 76, 32);
    PutU32(bytes, 80, h.pfFlags);
    if (h.fourCC)
        std::memcpy(bytes.data() + 84, h.fourCC, 4);
    PutU32(bytes, 88, h.bits);
    for (int i = 0; i < 4; ++i)
        PutU32(bytes, 92 + 4 * i, h.masks[i]);
    PutU32(bytes, 108, h.caps);
    PutU32(bytes, 112, h.caps2);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// Archives that overlap must be destroyed in the reverse order of their making, since each one
// puts back the pointer it found.
TestArchive::TestArchive(const std::string& dir)
    : m_previous(olk::g_vfs)
{
    auto* archive = new olk::CFatVirtualFileSystem((dir + "/data.vfs").c_str(), 7, 8192, 1024, 128);
    m_archive = archive;
    olk::g_vfs = archive;
}

TestArchive::~TestArchive()
{
    // Put back before the delete, so that g_vfs does not point at a destroyed archive.
    olk::g_vfs = static_cast<olk::CFatVirtualFileSystem*>(m_previous);
    delete static_cast<olk::CFatVirtualFileSystem*>(m_archive);
}

bool TestArchive::IsValid() const
{
    return static_cast<olk::CFatVirtualFileSystem*>(m_archive)->IsValid();
}

std::string TestArchive::Put(const std::string& name, const std::vector<uint8_t>& bytes)
{
    auto* archive = static_cast<olk::CFatVirtualFileSystem*>(m_archive);
    const int handle = archive->Open(name.c_str(), 23, true);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the return follows by hand.
    EXPECT_GE(handle, 0) << name;
    if (handle < 0)
        return name;
    if (!bytes.empty()) {
        EXPECT_EQ(archive->Write(handle, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    }
    archive->Close(handle);
    return name;
}

std::string TestArchive::PutHostFile(const std::string& hostPath)
{
    return Put(std::filesystem::path(hostPath).filename().string(), ReadFile(hostPath));
}

std::vector<uint8_t> TestArchive::Get(const std::string& name)
{
    auto* archive = static_cast<olk::CFatVirtualFileSystem*>(m_archive);
    const int handle = archive->Open(name.c_str(), 1, true);
    if (handle < 0)
        return {};
    // A negative length would turn into a huge size; the second max does the same for a failed
    // read, which ends as an empty result.
    std::vector<uint8_t> bytes(std::max(0, archive->Length(handle)));
    if (!bytes.empty())
        bytes.resize(std::max(0, archive->Read(handle, bytes.data(), static_cast<int>(bytes.size()))));
    archive->Close(handle);
    return bytes;
}

} // namespace fixtures
