#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The operating-system file calls under the working-directory file system, over POSIX.
//
// Paths may use '\' or '/' and need not match the case of the names on disk: data written for a
// case-insensitive system still finds its files. Each component that does not exist as written is
// looked up case-insensitively in its parent folder (the first match in name order wins). A path
// to be created keeps its last component as written when nothing matches it.
//
// Every call returns -1 (or false) on failure and sets no global state besides errno.
namespace plat::file {

// The path as it exists on disk (or as it would be created); '\' becomes '/'.
std::string ResolvePath(const char* path);

int OpenFile(const char* path, bool read, bool write, bool create, bool truncate, bool append);
int64_t ReadAll(int fd, void* buffer, int64_t count);          // loops over short reads; -1 on error
int64_t WriteAll(int fd, const void* buffer, int64_t count);   // loops over short writes; -1 on error
int64_t SeekFile(int fd, int64_t offset, int whence);          // whence 0, 1, 2 as SEEK_SET/CUR/END
int CommitFile(int fd);
int CloseFile(int fd);
bool IsDirectoryDescriptor(int fd);

struct FileStatus
{
    bool isCharDevice = false;
    bool isRegular = false;
    bool isDirectory = false;
    bool readOnly = false;
    int64_t size = 0;
    int64_t createTime = 0;   // the status-change time: POSIX keeps no creation time
    int64_t accessTime = 0;
    int64_t modifyTime = 0;
};
bool StatPath(const char* path, FileStatus& out);
bool StatDescriptor(int fd, FileStatus& out);

struct ListEntry
{
    std::string name;
    bool isDirectory = false;
    bool readOnly = false;
    int64_t size = 0;
};
// Every entry of a folder, "." and ".." first, then sorted by name without regard to case (ties by
// bytes), so that a listing gives the same order on every machine. False when it cannot be read.
bool ListFolder(const char* path, std::vector<ListEntry>& out);

int MakeFolder(const char* path);     // 0 or -1
int RemoveFolder(const char* path);   // 0 or -1
int RemoveFile(const char* path);     // 0 or -1
int RenamePath(const char* from, const char* to);   // 0 or -1

} // namespace plat::file
