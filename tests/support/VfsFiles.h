#pragma once

// Whole files and listings of a file system (the working directory's or an archive), for tests that
// set up or check what a file system holds.

#include "olk/CVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The whole of a file, or missing when it cannot be opened for reading.
inline std::string ReadVfsFile(olk::CVirtualFileSystem& fs, const char* path, bool useHash = true,
                               const char* missing = "<none>")
{
    const int handle = fs.Open(path, 1, useHash);
    if (handle < 0)
        return missing;
    std::string bytes(size_t(std::max(fs.Length(handle), 0)), '\0');
    fs.Read(handle, bytes.data(), int(bytes.size()));
    fs.Close(handle);
    return bytes;
}

// Writes the bytes as the whole of a file, made or emptied first (mode 22); a failure fails the test.
inline void WriteVfsFile(olk::CVirtualFileSystem& fs, const char* path, const std::string& bytes,
                         bool useHash = false)
{
    const int handle = fs.Open(path, 22, useHash);
    ASSERT_GE(handle, 0) << path;
    EXPECT_EQ(fs.Write(handle, bytes.data(), int(bytes.size())), int(bytes.size()));
    fs.Close(handle);
}

// The names a listing of the folder gives, in its order, folders with a '/' after them; {"<none>"}
// when the folder cannot be listed.
inline std::vector<std::string> ListVfsFolder(olk::CVirtualFileSystem& fs, const char* path,
                                              const char* mask = "*")
{
    std::vector<std::string> names;
    olk::CVirtualFileSystem::SDirectory dir;
    if (!fs.OpenDir(path, mask, dir))
        return {"<none>"};
    while (olk::CVirtualFileSystem::SFileInfo* info = fs.ReadDir(dir))
        names.push_back(std::string(info->name) + (info->isDirectory ? "/" : ""));
    fs.CloseDir(dir);
    return names;
}
