#pragma once

// What the harnesses share: a scratch working directory of the process's own (readers of files open
// them by name from the working directory, as the program does) and writing an input into it.
// No log facility is ever made here: a report without one returns, as it does inside the returning
// scope that the program opens around outside data, so a harness sees the reader's failure value.

#include "olk/CFatVirtualFileSystem.h"
#include "olk/CVirtualFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fuzzsupport {

// Moves the process into a fresh folder under the system's temporary folder, removed at exit.
inline void EnterScratchFolder()
{
    static std::filesystem::path folder;
    if (!folder.empty())
        return;
    std::random_device seed;
    folder = std::filesystem::temp_directory_path() / ("tessarine-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    });
}

inline void WriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void WriteFile(const char* name, const std::string& bytes)
{
    WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::string ReadFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The global archive that file readers of the render resources open their files in (the program
// mounts GameData.vfs there), made once in the scratch folder.
inline olk::CFatVirtualFileSystem* GlobalArchive()
{
    static olk::CFatVirtualFileSystem* archive = [] {
        auto* made = new olk::CFatVirtualFileSystem("fuzz.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE |
                                                                    olk::VFS_NO_CHECK);
        olk::g_vfs = made;
        return made;
    }();
    return archive;
}

// Replaces the file name inside the global archive with the bytes.
inline void PutArchiveFile(const char* name, const uint8_t* data, size_t size)
{
    olk::CFatVirtualFileSystem* archive = GlobalArchive();
    int handle = archive->Open(name, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    if (handle < 0)
        return;
    archive->Write(handle, data, static_cast<int>(size));
    archive->Close(handle);
}

inline void PutArchiveFile(const char* name, const std::string& bytes)
{
    PutArchiveFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Set up before the first input (GL contexts, managers, engines), so that the time it takes does not
// count against the first input's time limit.
inline void (*g_prepare)() = nullptr;
struct PrepareHook
{
    explicit PrepareHook(void (*prepare)()) { g_prepare = prepare; }
};

} // namespace fuzzsupport

// Names the harness's set-up, run once after the harness has moved into its scratch folder.
#define FUZZ_HARNESS_PREPARE(prepare) static fuzzsupport::PrepareHook fuzzPrepareHook(prepare);

// The harness's start: with TESSARINE_FUZZ_SEEDS naming a folder, the harness writes its seed files
// there (WriteSeeds, defined by the harness, may be empty) and ends; otherwise it moves into a scratch
// folder of its own.
#define FUZZ_HARNESS_START()                                                \
    static void WriteSeeds();                                               \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                      \
    {                                                                       \
        if (const char* seeds = std::getenv("TESSARINE_FUZZ_SEEDS")) {      \
            std::filesystem::create_directories(seeds);                     \
            std::filesystem::current_path(seeds);                           \
            WriteSeeds();                                                   \
            std::exit(0);                                                   \
        }                                                                   \
        fuzzsupport::EnterScratchFolder();                                  \
        if (fuzzsupport::g_prepare)                                         \
            fuzzsupport::g_prepare();                                       \
        return 0;                                                           \
    }
