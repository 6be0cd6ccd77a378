// Archives as saves and patches supply them. The first byte picks the use, the rest is the file:
//   0  opened for reading: every folder listed, every file read whole, sought and read again;
//   1  opened for writing: a file added and overwritten, a folder made, a file renamed and erased;
//   2  the name-hash side file of a good archive, whose files are then opened through the hash;
//   3  a patch archive mounted over a good one, whose files are then read through the patches.
// Archives are outside data: everything runs inside the returning scope.
#include "fuzz/FuzzSupport.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <string>
#include <vector>

// Drives the virtual file system with input bytes used as an archive, as a hash side file or as a
// patch. Each use writes the bytes to a fixed name in the working directory and opens them through
// CFatVirtualFileSystem. ReadWhole is the common step that opens, reads and seeks in one file;
// Walk applies it to whatever an unknown archive lists, and ReadGoodFiles to paths known in
// advance. MakeArchive builds the intact archives that the last two uses and the seeds need.
FUZZ_HARNESS_START()

namespace {

using olk::CFatVirtualFileSystem;
using olk::CVirtualFileSystem;

// The set covers a file at the root, two in one folder, one in a sibling folder, and a 3000-byte
// file among very short ones.
const std::vector<std::pair<std::string, std::string>>& GoodFiles()
{
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"top.txt", "top"},
        {"share/configs/a.txt", "main a"},
        {"share/configs/b.txt", std::string(3000, 'b')},
        {"share/fonts/table.txt", "FONT_TABLE END_OF_FONT_TABLE"},
    };
    return files;
}

void MakeArchive(const char* name, const std::vector<std::pair<std::string, std::string>>& files, bool compress)
{
    // An archive left by an earlier run is deleted first, so the new one holds nothing but the
    // given files.
    std::remove(name);
    CFatVirtualFileSystem archive(name, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    for (const auto& [path, text] : files) {
        // The folder must exist before the file is opened in it: "share/configs/a.txt" has its
        // last slash at 13, giving "share/configs". A name without a slash, such as "top.txt",
        // needs no folder.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            archive.ForceDir(path.substr(0, slash).c_str());
        int handle = archive.Open(path.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE |
                                                    olk::VFS_TRUNCATE | (compress ? olk::VFS_COMPRESSED : 0));
        if (handle < 0)
            continue;
        archive.Write(handle, text.data(), static_cast<int>(text.size()));
        archive.Close(handle);
    }
}

// A path that does not open is simply skipped, so callers may pass names that might not exist.
void ReadWhole(CVirtualFileSystem& fs, const char* path)
{
    int handle = fs.Open(path, olk::VFS_READ);
    if (handle < 0)
        return;
    char buffer[4096];
    // The content is dropped; the loop ends on 0 as well as on a negative error result.
    while (fs.Read(handle, buffer, sizeof(buffer)) > 0) {
    }
    const int length = fs.Length(handle);
    // Seeks to the middle from the start, so a 3000-byte file is read again from 1500 for up to
    // 100 bytes.
    if (fs.Seek(handle, length / 2, 0) == 0) {
        fs.Read(handle, buffer, 100);
        fs.Tell(handle);
    }
    // Moves to one byte before the end, so that Getc takes the last byte and Eof is asked right
    // after it. On an empty file this aims before the start, and the result is not checked.
    fs.Seek(handle, -1, 2);
    fs.Getc(handle);
    fs.Eof(handle);
    fs.Close(handle);
}

// Every file under folder, read; folders are followed to a fixed depth.
void Walk(CVirtualFileSystem& fs, const std::string& folder, int depth, std::vector<std::string>* files)
{
    // The first call has depth 0, so nine levels are visited at most. The limit ends the recursion
    // if a damaged archive has a folder that contains itself.
    if (depth > 8)
        return;
    CVirtualFileSystem::SDirectory dir;
    if (!fs.OpenDir(folder.c_str(), "*", dir))
        return;
    // Subfolders are collected and entered only after CloseDir, so no listing stays open during
    // the recursion.
    std::vector<std::string> folders;
    while (CVirtualFileSystem::SFileInfo* info = fs.ReadDir(dir)) {
        const std::string name = info->name;
        // Following these two would lead back into folders already visited.
        if (name == "." || name == "..")
            continue;
        // At the root the name stands alone, giving "top.txt" rather than "/top.txt".
        const std::string path = folder.empty() ? name : folder + "/" + name;
        if (info->isDirectory)
            folders.push_back(path);
        else {
            ReadWhole(fs, path.c_str());
            if (files)
                files->push_back(path);
        }
    }
    fs.CloseDir(dir);
    for (const std::string& sub : folders)
        Walk(fs, sub, depth + 1, files);
}

void ReadGoodFiles(CVirtualFileSystem& fs)
{
    for (const auto& file : GoodFiles())
        ReadWhole(fs, file.first.c_str());
    // This path is not among the good files, so it can open only if a patch or a side file brings
    // it in.
    ReadWhole(fs, "share/only.txt");
}

} // namespace

static void WriteSeeds()
{
    MakeArchive("plain.vfs", GoodFiles(), false);
    MakeArchive("packed.vfs", GoodFiles(), true);
    for (const char* name : {"plain.vfs", "packed.vfs"}) {
        const std::string bytes = fuzzsupport::ReadFile(name);
        std::remove(name);
        // The use byte goes in front of the archive's bytes, and the name shows it as a digit, as
        // in "3-plain.vfs". Use 2 is left out because it takes a side file instead.
        for (char use : {'\0', '\1', '\3'})
            fuzzsupport::WriteFile((std::string(1, char('0' + use)) + "-" + name).c_str(), std::string(1, use) + bytes);
    }
    // A side file as the archive writes it for its own folders.
    MakeArchive("hashed.vfs", GoodFiles(), false);
    {
        // The inner block closes the archive before hashed.ht is read back below.
        CFatVirtualFileSystem archive("hashed.vfs", olk::VFS_READ);
        ReadGoodFiles(archive);
    }
    const std::string hash = fuzzsupport::ReadFile("hashed.ht");
    if (!hash.empty())
        fuzzsupport::WriteFile("2-hashed.ht", std::string(1, '\2') + hash);
    std::remove("hashed.vfs");
    std::remove("hashed.ht");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    olk::CAssertReturnScope returning;
    // The mask keeps 0 to 3, so every byte value lands in one of the cases: 7, for example, gives
    // 3.
    const uint8_t use = data[0] & 3;
    ++data;
    --size;
    switch (use) {
    case 0: {
        fuzzsupport::WriteFile("input.vfs", data, size);
        CFatVirtualFileSystem archive("input.vfs", olk::VFS_READ | olk::VFS_NO_CHECK);
        if (archive.IsValid())
            Walk(archive, "", 0, nullptr);
        break;
    }
    case 1: {
        fuzzsupport::WriteFile("input.vfs", data, size);
        CFatVirtualFileSystem archive("input.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_NO_CHECK);
        if (!archive.IsValid())
            break;
        // The names are gathered before anything is written, so the rename and removal below aim
        // at files the input itself listed.
        std::vector<std::string> files;
        Walk(archive, "", 0, &files);
        const std::string text(2500, 'w');
        // The first pass writes 2500 plain bytes, the second overwrites them with 1250 compressed
        // ones. If the first open fails, the folder is made and the second pass tries again, so
        // then only the compressed write may happen.
        for (int pass = 0; pass < 2; ++pass) {
            int handle = archive.Open("written/new.txt", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE |
                                                             olk::VFS_TRUNCATE | (pass ? olk::VFS_COMPRESSED : 0));
            if (handle < 0) {
                archive.ForceDir("written");
                continue;
            }
            archive.Write(handle, text.data(), static_cast<int>(text.size()) / (pass + 1));
            archive.Close(handle);
        }
        archive.MakeDir("made", true);
        if (!files.empty()) {
            // With a single listed file, front and back are the same name, and Remove is then
            // asked for a path that has just been renamed. Both results are ignored.
            archive.RenameFile(files.front().c_str(), "renamed.txt");
            archive.Remove(files.back().c_str());
        }
        ReadWhole(archive, "written/new.txt");
        break;
    }
    case 2: {
        MakeArchive("good.vfs", GoodFiles(), false);
        // The side file shares the archive's stem and must be on disk before good.vfs is opened.
        fuzzsupport::WriteFile("good.ht", data, size);
        CFatVirtualFileSystem archive("good.vfs", olk::VFS_READ);
        if (archive.IsValid())
            ReadGoodFiles(archive);
        std::remove("good.ht");
        break;
    }
    case 3: {
        MakeArchive("gamedata.vfs", GoodFiles(), false);
        // The name has to match the "mod*.vfs" pattern given to InitPatchManager.
        fuzzsupport::WriteFile("mod1.vfs", data, size);
        CFatVirtualFileSystem archive("gamedata.vfs", olk::VFS_READ | olk::VFS_NO_CHECK);
        // Patches are mounted only on a valid archive, and the files are read only if mounting
        // returns 0.
        if (archive.IsValid() && archive.InitPatchManager("mod*.vfs", false) == 0)
            ReadGoodFiles(archive);
        break;
    }
    }
    return 0;
}
