/*
 * Wraps the POSIX file calls so that paths written with backslashes or in another case still reach
 * the files on disk. Paths go through ResolvePath before the system sees them, while descriptor
 * calls go to it directly. ResolvePath works one component at a time and lets FindNoCase search a
 * single folder; LessNoCase decides both which match wins there and the order of ListFolder.
 * Nothing is cached, so each call reads the disk again.
 */
#include "platform/PlatFile.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::file {

namespace {

// Folds ASCII letters only, so the sort order does not depend on the locale.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up sort after ASCII whether or not char is signed.
        unsigned char x = (unsigned char)FoldCase(a[i]);
        unsigned char y = (unsigned char)FoldCase(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;   // names that differ only in case keep a fixed order
}

bool Exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links: a symbolic link counts as existing even when its target is
    // gone.
    return lstat(path.c_str(), &st) == 0;
}

// The name in folder that equals name without regard to case; the first in name order.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) != 0)
            continue;
        // readdir promises no order, so the least name is kept. If README and Readme both match,
        // they fold alike and the byte order picks README.
        if (!any || LessNoCase(entry->d_name, found))
            found = entry->d_name;
        any = true;
    }
    closedir(dir);
    return any;
}

void Fill(const struct stat& st, FileStatus& out)
{
    out.isCharDevice = S_ISCHR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.isDirectory = S_ISDIR(st.st_mode);
    // Looks at the owner's write bit alone, not at whether this process may write.
    out.readOnly = (st.st_mode & S_IWUSR) == 0;
    out.size = st.st_size;
    out.createTime = st.st_ctime;
    out.accessTime = st.st_atime;
    out.modifyTime = st.st_mtime;
}

} // namespace

std::string ResolvePath(const char* path)
{
    std::string wanted = path ? path : "";
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    // An exact spelling is taken without a search and so wins over names that differ in case. Null
    // has become an empty path and comes back empty.
    if (wanted.empty() || Exists(wanted))
        return wanted;

    std::string result;
    size_t i = 0;
    // Leading slashes shrink to one. A relative path starts with an empty result, which FindNoCase
    // takes as the working directory.
    if (wanted[0] == '/') {
        result = "/";
        while (i < wanted.size() && wanted[i] == '/')
            ++i;
    }
    bool searching = true;
    while (i < wanted.size()) {
        size_t end = wanted.find('/', i);
        if (end == std::string::npos)
            end = wanted.size();
        std::string part = wanted.substr(i, end - i);
        i = end;
        while (i < wanted.size() && wanted[i] == '/')
            ++i;
        if (part.empty())
            continue;
        std::string folder = result;
        if (!result.empty() && result.back() != '/')
            result += '/';
        // With only a folder "data" on disk, "Data/New.txt" finds "data" first and then nothing
        // for the last part, which gives "data/New.txt".
        if (searching && part != "." && part != ".." && !Exists(result + part)) {
            std::string found;
            if (FindNoCase(folder, part, found))
                part = found;
            else
                searching = false;   // nothing below a missing folder exists either
        }
        result += part;
    }
    // Splitting into components dropped a trailing slash; it is put back here.
    if (wanted.back() == '/' && !result.empty() && result.back() != '/')
        result += '/';
    return result;
}

int OpenFile(const char* path, bool read, bool write, bool create, bool truncate, bool append)
{
    // Asking for neither reading nor writing fails before the path is resolved or a file is
    // created.
    int flags = 0;
    if (read && write)
        flags = O_RDWR;
    else if (read)
        flags = O_RDONLY;
    else if (write)
        flags = O_WRONLY;
    else
        return -1;
    if (create)
        flags |= O_CREAT;
    if (truncate)
        flags |= O_TRUNC;
    if (append)
        flags |= O_APPEND;
    // The descriptor closes on exec, so programs started by this one do not inherit it.
    flags |= O_CLOEXEC;
    std::string real = ResolvePath(path);
    int fd;
    // A signal can interrupt open before it finishes; only that failure is tried again.
    do {
        fd = open(real.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t ReadAll(int fd, void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t got = read(fd, static_cast<char*>(buffer) + done, size_t(count - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // An error discards the count of bytes read so far, although the file position has
            // already moved past them.
            return -1;
        }
        // End of file is no error: the result is then smaller than count.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t WriteAll(int fd, const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t put = write(fd, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already written count more than the error, so the caller has to compare the
            // result with count: a failure after 4096 of 10000 bytes returns 4096, and -1 comes
            // only when nothing was written.
            return done > 0 ? done : -1;
        }
        if (put == 0)
            break;
        done += put;
    }
    return done;
}

int64_t SeekFile(int fd, int64_t offset, int whence)
{
    // Any other whence becomes -1 and is turned away before lseek.
    int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (how < 0)
        return -1;
    off_t result = lseek(fd, off_t(offset), how);
    return result < 0 ? -1 : int64_t(result);
}

int CommitFile(int fd)
{
    return fsync(fd) == 0 ? 0 : -1;
}

int CloseFile(int fd)
{
    return close(fd) == 0 ? 0 : -1;
}

bool IsDirectoryDescriptor(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool StatPath(const char* path, FileStatus& out)
{
    struct stat st;
    // stat follows links, so the status describes the target of a link.
    if (!path || stat(ResolvePath(path).c_str(), &st) != 0)
        return false;
    Fill(st, out);
    return true;
}

bool StatDescriptor(int fd, FileStatus& out)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    Fill(st, out);
    return true;
}

bool ListFolder(const char* path, std::vector<ListEntry>& out)
{
    out.clear();
    std::string folder = path && path[0] ? ResolvePath(path) : std::string(1, '.');
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<ListEntry> entries;
    ListEntry dot, dotdot;
    bool haveDot = false, haveDotDot = false;
    while (dirent* found = readdir(dir)) {
        ListEntry entry;
        entry.name = found->d_name;
        struct stat st;
        std::string full = folder;
        if (full.back() != '/')
            full += '/';
        full += entry.name;
        // An entry that stat cannot reach, such as a link without its target, is still listed with
        // the default values: no directory, not read-only, size 0.
        if (stat(full.c_str(), &st) == 0) {
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.readOnly = (st.st_mode & S_IWUSR) == 0;
            entry.size = entry.isDirectory ? 0 : st.st_size;
        }
        // Held apart from the sort, as a name like "!a" would otherwise come before the dot
        // entries.
        if (entry.name == ".") {
            dot = entry;
            haveDot = true;
        } else if (entry.name == "..") {
            dotdot = entry;
            haveDotDot = true;
        } else {
            entries.push_back(std::move(entry));
        }
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const ListEntry& a, const ListEntry& b) { return LessNoCase(a.name, b.name); });
    if (haveDot)
        out.push_back(dot);
    if (haveDotDot)
        out.push_back(dotdot);
    out.insert(out.end(), entries.begin(), entries.end());
    return true;
}

int MakeFolder(const char* path)
{
    return mkdir(ResolvePath(path).c_str(), 0777) == 0 ? 0 : -1;
}

int RemoveFolder(const char* path)
{
    return rmdir(ResolvePath(path).c_str()) == 0 ? 0 : -1;
}

int RemoveFile(const char* path)
{
    return unlink(ResolvePath(path).c_str()) == 0 ? 0 : -1;
}

int RenamePath(const char* from, const char* to)
{
    // The target is resolved too, so a new name that matches an existing file in another case
    // replaces that file instead of adding a second one beside it.
    return rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0 ? 0 : -1;
}

} // namespace plat::file
