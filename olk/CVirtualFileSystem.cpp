/*
 * Gives numbered handles to disk files and adds buffered reading and writing, directory listings
 * with masks, and whole-path operations such as copy, move and remove. Open puts a Record into a
 * free slot of the handle table, the calls on a handle look it up through GetRecord, and Close
 * writes out what is pending and frees the slot. Reading and writing share one buffer per Record,
 * so switching between them goes through WriteOut or a seek. Only Open and Close take the lock
 * themselves. Path queries are built on these handles or on the plat::file calls, and the free
 * functions at the end split and normalize path text.
 */
#include "olk/CVirtualFileSystem.h"

#include "olk/CAString.h"
#include "olk/CCriticalSection.h"
#include "olk/Cmd5sum.h"
#include "olk/LogFacility.h"
#include "olk/TextUtils.h"
#include "platform/PlatFile.h"
#include "platform/PlatRegex.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace olk {

namespace {

CObject* CreateFileSystem()
{
    return new CVirtualFileSystem();
}

constexpr int BUFFER_SIZE = 2048;
// Slot 0 is not given out, so at most 99 files can be open at once.
constexpr int MAX_HANDLES = 100;
constexpr int DIGEST_PIECE = 262144;

// Copies at most max - 1 characters and always terminates, cutting longer text. text must not be
// nullptr; a max of 0 or less leaves out untouched.
void CopyText(char* out, const char* text, int max)
{
    if (max <= 0)
        return;
    int n = 0;
    while (text[n] && n < max - 1) {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// Adds a '/' only if dir is not empty and does not already end in a separator: "a" and "b" give
// "a/b", while "" and "b" give "b", which stays relative to the current directory.
std::string JoinPath(const char* dir, const char* name)
{
    std::string path = dir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + name;
}

bool IsDots(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Times are narrowed to 32 bits, while a size above INT32_MAX is reported as INT32_MAX.
void FillStat(const plat::file::FileStatus& status, SFileStat& stat)
{
    stat.isCharDevice = status.isCharDevice;
    stat.isRegularFile = status.isRegular;
    stat.creationTime = int32_t(status.createTime);
    stat.accessTime = int32_t(status.accessTime);
    stat.modificationTime = int32_t(status.modifyTime);
    stat.size = int32_t(std::min<int64_t>(status.size, INT32_MAX));
}

} // namespace

// One open file of the working directory: a 2,048-byte buffer over the descriptor. While the buffer
// is dirty the cursor stands at the fill mark and the descriptor at the buffer's first byte;
// otherwise the descriptor stands just after the buffered bytes.
OLK_IMPLEMENT_CLASS(CVirtualFileSystem, CObject, &CreateFileSystem)

struct CVirtualFileSystem::Record
{
    uint8_t buffer[BUFFER_SIZE];
    // 0 <= cursor <= fill <= BUFFER_SIZE must hold, since Read passes fill - cursor to memcpy as a
    // size.
    int cursor = 0;
    int fill = 0;
    int fd = -1;
    bool dirty = false;
    uint8_t mode = 0;
    // Offset of the caller's next byte, which is not always the descriptor's offset: after one
    // Getc on a large file it is 1, while the descriptor already stands at 2,048.
    int32_t position = 0;
    // Taken from the file at opening and raised by this handle's own writes, including bytes still
    // in the buffer. Growth caused by others does not show here.
    int32_t size = 0;
};

struct CVirtualFileSystem::SDirectory::State
{
    std::vector<plat::file::ListEntry> entries;
    plat::Regex patterns[2];

    void FreePatterns()
    {
        for (plat::Regex& pattern : patterns)
            pattern.Free();
    }
};

CVirtualFileSystem::SDirectory::SDirectory() = default;
CVirtualFileSystem::SDirectory::~SDirectory() = default;

CVirtualFileSystem::CVirtualFileSystem()
    : m_lock(std::make_unique<CCriticalSection>())
{
    m_lock->Init();
    CopyText(m_description, "Virtual file system\n", sizeof(m_description));
}

// Files left open are still written out and closed, with a single report however many there are.
// The lock is deleted last.
CVirtualFileSystem::~CVirtualFileSystem()
{
    bool reported = false;
    for (int handle = 1; handle < MAX_HANDLES; ++handle) {
        if (!m_records[handle])
            continue;
        if (!reported) {
            OLK_REPORT("not all filehandles are closed");
            reported = true;
        }
        Record& record = *m_records[handle];
        WriteOut(record);
        plat::file::CloseFile(record.fd);
        m_records[handle].reset();
    }
    if (m_winHandleCount != 0)
        OLK_REPORT("there is some windows handle opened");
    m_lock->Delete();
}

void CVirtualFileSystem::Lock()
{
    m_lock->Enter();
}

void CVirtualFileSystem::Unlock()
{
    m_lock->Leave();
}

const char* CVirtualFileSystem::GetDescription() const
{
    return m_description;
}

// Handle 0 passes the range test but finds an empty slot, because Open counts from 1, so it fails
// just like a closed handle.
CVirtualFileSystem::Record* CVirtualFileSystem::GetRecord(int handle) const
{
    if (handle < 0 || handle >= MAX_HANDLES)
        return nullptr;
    return m_records[handle].get();
}

// Writes the first fill bytes at the descriptor, which while dirty stands where the buffer's first
// byte belongs. Afterwards the descriptor is just past the buffered bytes, which is the state a
// clean buffer needs. position does not change, since it already counted these bytes when they
// were buffered.
int CVirtualFileSystem::WriteOut(Record& record)
{
    if (!record.dirty)
        return 0;
    if (plat::file::WriteAll(record.fd, record.buffer, record.fill) != record.fill)
        return -1;
    record.dirty = false;   // the buffer now mirrors the file and stays valid for reading
    return 0;
}

// Refills an exhausted buffer from the descriptor; the count of bytes now buffered, -1 on error.
int CVirtualFileSystem::FillBuffer(Record& record)
{
    if (WriteOut(record) != 0)
        return -1;
    int64_t got = plat::file::ReadAll(record.fd, record.buffer, BUFFER_SIZE);
    if (got < 0)
        return -1;
    record.cursor = 0;
    record.fill = int(got);
    return record.fill;
}

// Returns a handle from 1 to 99, or -1 if the mode asks for neither reading nor writing, the table
// is full, or the file cannot be used. Directories are refused, and so are files above INT32_MAX
// bytes, because positions and sizes are kept in 32 bits.
int CVirtualFileSystem::Open(const char* path, int mode, bool /*useHash*/)
{
    if (!path || !path[0])
        return -1;
    bool read = (mode & VFS_READ) != 0;
    bool write = (mode & VFS_WRITE) != 0;
    if (!read && !write)
        return -1;
    Lock();
    int result = -1;
    if (m_openCount < MAX_HANDLES - 1) {
        int fd = plat::file::OpenFile(path, read, write, (mode & VFS_CREATE) != 0,
                                 (mode & VFS_TRUNCATE) != 0, (mode & VFS_APPEND) != 0);
        if (fd >= 0) {
            // Seeking to the end yields the size. With VFS_APPEND the descriptor stays there and
            // position starts at the size; otherwise the condition below must bring it back to 0
            // to match a position of 0.
            int64_t size = plat::file::SeekFile(fd, 0, 2);
            bool append = (mode & VFS_APPEND) != 0;
            if (plat::file::IsDirectoryDescriptor(fd) || size < 0 || size > INT32_MAX
                || (!append && plat::file::SeekFile(fd, 0, 0) != 0)) {
                plat::file::CloseFile(fd);
            } else {
                for (int handle = 1; handle < MAX_HANDLES; ++handle) {
                    if (m_records[handle])
                        continue;
                    auto record = std::make_unique<Record>();
                    record->fd = fd;
                    record->mode = uint8_t(mode);
                    record->size = int32_t(size);
                    record->position = append ? int32_t(size) : 0;
                    m_records[handle] = std::move(record);
                    ++m_openCount;
                    result = handle;
                    break;
                }
                // Without a slot nobody would own the descriptor, so it is closed here.
                if (result < 0)
                    plat::file::CloseFile(fd);
            }
        }
    }
    Unlock();
    return result;
}

// The record is released only after its pending bytes are written and the descriptor is closed. If
// the write fails, the handle stays valid and -1 tells the caller that data has not reached the
// file.
int CVirtualFileSystem::Close(int handle)
{
    Lock();
    int result = -1;
    if (Record* record = GetRecord(handle)) {
        if (WriteOut(*record) == 0 && plat::file::CloseFile(record->fd) == 0) {
            m_records[handle].reset();
            --m_openCount;
            result = 0;
        }
    }
    Unlock();
    return result;
}

// Serves the request from the buffer if it can. Otherwise it takes what is buffered, reads whole
// blocks directly and refills the buffer for the rest. Returns the number of bytes delivered,
// which is below count at the end of the file, or -1. No lock is taken, so one handle must not be
// used by two threads at once.
int CVirtualFileSystem::Read(int handle, void* buffer, int count)
{
    Record* record = GetRecord(handle);
    if (!record || !(record->mode & VFS_READ) || !buffer || count < 0)
        return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int available = record->fill - record->cursor;
    if (available >= count) {
        std::memcpy(out, record->buffer + record->cursor, size_t(count));
        record->cursor += count;
        record->position += count;
        return count;
    }
    std::memcpy(out, record->buffer + record->cursor, size_t(available));
    record->cursor = record->fill;
    record->position += available;
    int done = available;
    // While dirty, cursor equals fill, so nothing was available above. The pending bytes must go
    // out before the descriptor can be read from, and they must not be overwritten by the refill.
    if (WriteOut(*record) != 0)
        return -1;
    record->cursor = record->fill = 0;
    int remaining = count - done;
    if (remaining > BUFFER_SIZE) {
        // Whole blocks go straight into the caller's memory, in one call.
        int direct = ((remaining - 1) / BUFFER_SIZE) * BUFFER_SIZE;
        int64_t got = plat::file::ReadAll(record->fd, out + done, direct);
        if (got < 0)
            return -1;
        done += int(got);
        record->position += int32_t(got);
        // A short direct read means the end of the file, so no refill is tried. The buffer is
        // empty here and the descriptor stands at position, so the record is consistent.
        if (got < direct)
            return done;
        remaining -= direct;
    }
    int got = FillBuffer(*record);
    if (got < 0)
        return -1;
    int n = std::min(got, remaining);
    std::memcpy(out + done, record->buffer, size_t(n));
    record->cursor = n;
    record->position += n;
    return done + n;
}

// Collects small writes in the buffer. A larger one tops the buffer up, writes it out, sends whole
// blocks directly and buffers the remainder. Returns the count taken, which can be short if a
// direct write is, or -1. Bytes left in the buffer reach the file later, so an error in writing
// them shows up in a later call such as Flush or Close.
int CVirtualFileSystem::Write(int handle, const void* buffer, int count)
{
    Record* record = GetRecord(handle);
    if (!record || !(record->mode & VFS_WRITE) || !buffer || count < 0)
        return -1;
    if (!record->dirty) {
        // Read-ahead bytes are dropped: the descriptor goes back to the cursor's byte.
        if (record->cursor < record->fill && !(record->mode & VFS_APPEND)
            && plat::file::SeekFile(record->fd, record->position, 0) < 0)
            return -1;
        record->cursor = record->fill = 0;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    // With 2,000 bytes buffered there is room for 48. A write of 5,000 then fills those 48, sends
    // 4,952 / 2,048 = 2 blocks (4,096 bytes) directly and keeps 856 in the buffer.
    int space = BUFFER_SIZE - record->cursor;
    auto advance = [record](int n) {
        record->position += n;
        record->size = std::max(record->size, record->position);
    };
    if (count <= space) {
        std::memcpy(record->buffer + record->cursor, in, size_t(count));
        record->cursor += count;
        record->fill = std::max(record->fill, record->cursor);
        // A write of 0 bytes must not mark the buffer dirty, as there is nothing to write out.
        if (count > 0)
            record->dirty = true;
        advance(count);
        return count;
    }
    std::memcpy(record->buffer + record->cursor, in, size_t(space));
    record->cursor = record->fill = BUFFER_SIZE;
    record->dirty = true;
    // On failure the buffered bytes are discarded, so that a later call does not try to write them
    // again.
    if (WriteOut(*record) != 0) {
        record->cursor = record->fill = 0;
        record->dirty = false;
        return -1;
    }
    record->cursor = record->fill = 0;
    advance(space);
    int done = space;
    int direct = ((count - done) / BUFFER_SIZE) * BUFFER_SIZE;
    if (direct > 0) {
        int64_t put = plat::file::WriteAll(record->fd, in + done, direct);
        if (put < 0)
            return -1;
        advance(int(put));
        done += int(put);
        if (put < direct)
            return done;
    }
    int rest = count - done;
    std::memcpy(record->buffer, in + done, size_t(rest));
    record->cursor = record->fill = rest;
    // When the count ends exactly on a block boundary the buffer is empty and stays clean.
    record->dirty = rest > 0;
    advance(rest);
    return count;
}

// Moves the buffered bytes to the descriptor first, since CommitFile can only act on what the
// descriptor has been given.
int CVirtualFileSystem::Flush(int handle)
{
    Record* record = GetRecord(handle);
    if (!record || WriteOut(*record) != 0)
        return -1;
    return plat::file::CommitFile(record->fd);
}

// Compares the two tracked numbers without touching the file, so it is already 1 once the last
// byte has been read, not only after a read that failed. -1 means a bad handle.
int CVirtualFileSystem::Eof(int handle)
{
    Record* record = GetRecord(handle);
    if (!record)
        return -1;
    return record->position == record->size ? 1 : 0;
}

// whence is 0 for the start, 1 for the current position and 2 for the end. Returns the new
// position, or -1 with the old position kept.
int CVirtualFileSystem::Seek(int handle, int offset, int whence)
{
    Record* record = GetRecord(handle);
    if (!record || whence < 0 || whence > 2)
        return -1;
    // Pending bytes belong at the old place and must go out before the descriptor moves. They also
    // count towards the file's end when whence is 2.
    if (WriteOut(*record) != 0)
        return -1;
    record->cursor = record->fill = 0;
    int64_t target = offset;
    if (whence == 1) {
        // The descriptor may be ahead of the caller because of read-ahead, so a relative seek is
        // turned into an absolute one. After one Getc position is 1, and an offset of 10 must lead
        // to 11, not to 2,058.
        target += record->position;
        whence = 0;
    }
    int64_t result = plat::file::SeekFile(record->fd, target, whence);
    if (result < 0 || result > INT32_MAX) {
        // The descriptor must stand at the known position again.
        plat::file::SeekFile(record->fd, record->position, 0);
        return -1;
    }
    record->position = int32_t(result);
    return record->position;
}

int CVirtualFileSystem::Tell(int handle)
{
    Record* record = GetRecord(handle);
    return record ? record->position : -1;
}

int CVirtualFileSystem::Length(int handle)
{
    Record* record = GetRecord(handle);
    return record ? record->size : -1;
}

// Returns the byte as 0 to 255, so -1 stays distinct and covers both the end of the file and an
// error. A dirty buffer has its cursor at fill, so it always goes through FillBuffer, which writes
// it out before reading.
int CVirtualFileSystem::Getc(int handle)
{
    Record* record = GetRecord(handle);
    if (!record || !(record->mode & VFS_READ))
        return -1;
    if (record->cursor >= record->fill && FillBuffer(*record) <= 0)
        return -1;
    ++record->position;
    return record->buffer[record->cursor++];
}

int CVirtualFileSystem::Putc(int ch, int handle)
{
    uint8_t byte = uint8_t(ch);
    return Write(handle, &byte, 1) == 1 ? ch : -1;
}

// Stops after a line feed, which is kept, after size bytes, or at the end of the file. The
// terminator comes on top of size, so buffer must hold size + 1 bytes. A result of 0 means nothing
// was read.
int CVirtualFileSystem::Gets(char* buffer, int size, int handle)
{
    if (!buffer || size < 0)
        return 0;
    int stored = 0;
    while (stored < size) {
        int ch = Getc(handle);
        if (ch < 0)
            break;
        buffer[stored++] = char(ch);
        if (ch == '\n')
            break;
    }
    buffer[stored] = '\0';
    return stored;
}

int CVirtualFileSystem::Puts(const char* text, int handle)
{
    if (!text)
        return -1;
    return Write(handle, text, int(std::strlen(text)));
}

// Steps back one byte and returns it, which needs a readable handle that is not at the start. As
// long as the byte before the cursor is buffered, only the two counters move.
int CVirtualFileSystem::Ungetc(int handle)
{
    Record* record = GetRecord(handle);
    if (!record || !(record->mode & VFS_READ) || record->position <= 0)
        return -1;
    if (WriteOut(*record) != 0)
        return -1;
    if (record->cursor == 0) {
        // The byte is no longer buffered: reload up to 1,024 bytes before the position.
        int32_t start = std::max<int32_t>(0, record->position - 1024);
        // At position 4,096 this reloads 1,024 bytes from 3,072; at position 300 it reloads 300
        // from 0. Either way the read ends at position, so the descriptor is again just past the
        // buffered bytes and the cursor belongs at their end.
        int32_t want = record->position - start;
        if (plat::file::SeekFile(record->fd, start, 0) < 0)
            return -1;
        int64_t got = plat::file::ReadAll(record->fd, record->buffer, want);
        if (got != want) {
            plat::file::SeekFile(record->fd, record->position, 0);
            record->cursor = record->fill = 0;
            return -1;
        }
        record->fill = record->cursor = want;
    }
    --record->cursor;
    --record->position;
    return record->buffer[record->cursor];
}

// Works like Getc but leaves cursor and position alone, so the next read returns the same byte.
int CVirtualFileSystem::Peek(int handle)
{
    Record* record = GetRecord(handle);
    if (!record || !(record->mode & VFS_READ))
        return -1;
    if (record->cursor >= record->fill && FillBuffer(*record) <= 0)
        return -1;
    return record->buffer[record->cursor];
}

int CVirtualFileSystem::MakeDir(const char* path, bool okIfExists)
{
    if (!path)
        return -1;
    if (okIfExists && DirectoryExists(path))
        return 0;
    return plat::file::MakeFolder(path);
}

// Probes by opening for reading. A directory therefore gives 0, and so does a file that Open
// refuses for another reason, such as a full handle table.
int CVirtualFileSystem::FileExists(const char* path)
{
    if (!path || !path[0])
        return 0;
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return 0;
    Close(handle);
    return 1;
}

// Creates each missing directory along the path and returns 0 when all of them exist. Directories
// made before a failure are left in place. An empty path and "/" give -1.
int CVirtualFileSystem::ForceDir(const char* path)
{
    if (!path)
        return -1;
    char normal[256];
    // The buffer limits the path to 255 characters. Runs of separators are merged, so no empty
    // component can come up in the loop below.
    NormalizeSeparators(path, normal, '/', sizeof(normal));
    if (std::strcmp(normal, "/") == 0 || normal[0] == '\0')
        return -1;
    size_t length = std::strlen(normal);
    if (normal[length - 1] == '/')
        normal[--length] = '\0';
    if (!std::strchr(normal, '/'))
        return MakeDir(normal, true);
    // Every prefix that ends before a '/', then the whole path; a leading '/' is no component.
    for (size_t i = 1; i <= length; ++i) {
        // "a/b/c" stops at i = 1, 3 and 5 and so handles "a", "a/b" and "a/b/c". Starting at 1
        // skips the leading '/' of an absolute path.
        if (i < length && normal[i] != '/')
            continue;
        std::string prefix(normal, i);
        if (!DirectoryExists(prefix.c_str()) && MakeDir(prefix.c_str(), true) != 0)
            return -1;
    }
    return 0;
}

// Turns '*' into ".*" and '.' into "\.", passes other characters on unchanged and ends with '$':
// "*.txt" becomes ".*\.txt$". A missing or empty mask counts as "*".
void CVirtualFileSystem::MaskToPattern(const char* mask, char* pattern, int patternSize)
{
    if (!pattern || patternSize <= 0)
        return;
    if (!mask || !mask[0])
        mask = "*";
    int n = 0;
    auto put = [&](const char* text) {
        size_t length = std::strlen(text);
        // A piece goes in whole or not at all, so a cut pattern never ends in half an escape. With
        // a size of 256 the text takes at most 254 characters, followed by '$' and the terminator.
        if (n + int(length) >= patternSize - 1)   // keep room for the final "$"
            return false;
        std::memcpy(pattern + n, text, length);
        n += int(length);
        return true;
    };
    for (const char* c = mask; *c; ++c) {
        char single[2] = {*c, '\0'};
        const char* piece = *c == '*' ? ".*" : *c == '.' ? "\\." : single;
        if (!put(piece))
            break;
    }
    pattern[n++] = '$';
    pattern[n] = '\0';
}

// Compiles the lower-case and the upper-case form of the mask's pattern into the listing.
bool CVirtualFileSystem::CompileMasks(const char* mask, SDirectory& dir)
{
    if (!dir.state)
        dir.state = std::make_unique<SDirectory::State>();
    // The listing may be reused, so patterns from an earlier mask are freed before new ones are
    // compiled.
    dir.state->FreePatterns();
    char pattern[256];
    MaskToPattern(mask, pattern, sizeof(pattern));
    for (int i = 0; i < 2; ++i) {
        char* out = dir.masks[i];
        CopyText(out, pattern, sizeof(dir.masks[i]));
        for (char* c = out; *c; ++c) {
            // Only ASCII letters are changed, by the distance of 32 between the two cases. The
            // mask "*.Txt" yields ".*\.txt$" and ".*\.TXT$".
            if (i == 0 && *c >= 'A' && *c <= 'Z')
                *c = char(*c + 32);
            if (i == 1 && *c >= 'a' && *c <= 'z')
                *c = char(*c - 32);
        }
        if (!dir.state->patterns[i].Compile(out, plat::Regex::RX_NOSUB)) {
            // Both go, so a failure on the second form does not leave the first one compiled.
            dir.state->FreePatterns();
            return false;
        }
    }
    return true;
}

bool CVirtualFileSystem::MatchesMasks(const SDirectory& dir, const char* name)
{
    if (!dir.state)
        return false;
    for (int i = 0; i < 2; ++i)
        if (dir.state->patterns[i].Match(name, plat::Regex::RX_NOTBOL))
            return true;
    return false;
}

void CVirtualFileSystem::FreeMasks(SDirectory& dir)
{
    if (dir.state)
        dir.state->FreePatterns();
}

// Reads the whole listing at once; ReadDir then walks that snapshot. A folder with no entries
// counts as a failure. A false result needs no CloseDir, since the patterns are already freed.
bool CVirtualFileSystem::OpenDir(const char* path, const char* mask, SDirectory& dir)
{
    if (!path)
        return false;
    // Cleared first, so that after a failure further down ReadDir returns nullptr instead of going
    // on with an older listing.
    dir.open = false;
    if (dir.state)
        dir.state->FreePatterns();
    if (!CompileMasks(mask, dir))
        return false;
    // An empty path lists the current directory, but dir.path keeps the empty text, so joined
    // entry paths remain relative.
    if (!plat::file::ListFolder(path[0] ? path : ".", dir.state->entries)
        || dir.state->entries.empty()) {
        dir.state->FreePatterns();
        return false;
    }
    CopyText(dir.path, path, sizeof(dir.path));
    dir.cursor = 0;
    dir.open = true;
    return true;
}

// Returns the next entry, or nullptr when there are no more. The result points at dir.info, which
// the next call overwrites, so a caller must copy what it wants to keep.
CVirtualFileSystem::SFileInfo* CVirtualFileSystem::ReadDir(SDirectory& dir)
{
    if (!dir.open || !dir.state)
        return nullptr;
    std::vector<plat::file::ListEntry>& entries = dir.state->entries;
    while (dir.cursor >= 0 && dir.cursor < int(entries.size())) {
        const plat::file::ListEntry& entry = entries[size_t(dir.cursor++)];
        // The mask applies to files only. Directories always come through, which lets a caller
        // descend whatever the mask is.
        if (!entry.isDirectory && !MatchesMasks(dir, entry.name.c_str()))
            continue;
        SFileInfo& info = dir.info;
        info = SFileInfo();
        CopyText(info.name, entry.name.c_str(), sizeof(info.name));
        info.isDirectory = entry.isDirectory ? 1 : 0;
        info.isFile = entry.isDirectory ? 0 : 1;
        info.readOnly = entry.readOnly ? 1 : 0;
        info.size = int32_t(std::min<int64_t>(entry.size, INT32_MAX));
        return &info;
    }
    return nullptr;
}

// Empties the listing but keeps the state object, so the same SDirectory can be opened again.
void CVirtualFileSystem::CloseDir(SDirectory& dir)
{
    if (dir.state) {
        dir.state->FreePatterns();
        dir.state->entries.clear();
    }
    dir.open = false;
}

const char* CVirtualFileSystem::GetEntryName(const SFileInfo* info)
{
    return info ? info->name : "";
}

int CVirtualFileSystem::GetEntrySize(const SFileInfo* info)
{
    return info ? info->size : 0;
}

bool CVirtualFileSystem::IsEntryFile(const SFileInfo* info)
{
    return info && info->isFile;
}

bool CVirtualFileSystem::IsEntryDirectory(const SFileInfo* info)
{
    return info && info->isDirectory;
}

bool CVirtualFileSystem::IsEntryReadOnly(const SFileInfo* info)
{
    return info && info->readOnly;
}

int CVirtualFileSystem::GetDirectory(const char*, const char*, bool)
{
    return 0;
}

// Gives the length of a file, or the sum over all files below a directory. fileCount may be
// nullptr; otherwise it is added to and not reset, so the caller sets its starting value.
int CVirtualFileSystem::GetSize(const char* path, int* fileCount)
{
    if (!path)
        return 0;
    if (FileExists(path) == 1)
        return CountedLength(path, fileCount);
    if (!DirectoryExists(path))
        return 0;
    SDirectory dir;
    if (!OpenDir(path, "*", dir))
        return 0;
    int total = GetDirectorySize(path, dir, fileCount);
    CloseDir(dir);
    return total;
}

// dir must already be open and is read to its end, but closing it is left to the caller. The entry
// paths come from dir.path; path itself is only checked for nullptr.
int CVirtualFileSystem::GetDirectorySize(const char* path, SDirectory& dir, int* fileCount)
{
    if (!path)
        return 0;
    int budget = INT_MAX;
    // The sum is kept in 64 bits and clamped only here, so a large tree gives INT32_MAX instead of
    // wrapping round.
    return int(std::min<int64_t>(SumDirectory(dir, fileCount, budget), INT32_MAX));
}

// A file that cannot be opened adds neither to the length nor to the count.
int CVirtualFileSystem::CountedLength(const char* path, int* fileCount)
{
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return 0;
    int length = Length(handle);
    Close(handle);
    if (fileCount)
        ++*fileCount;
    return length;
}

// Walks the tree depth first. budget is shared by reference across the recursion and drops by one
// for each directory entered; once it is used up, further directories count as 0.
int64_t CVirtualFileSystem::SumDirectory(SDirectory& dir, int* fileCount, int& budget)
{
    if (--budget < 0)
        return 0;
    int64_t total = 0;
    while (SFileInfo* info = ReadDir(dir)) {
        std::string entryPath = JoinPath(dir.path, info->name);
        if (info->isDirectory) {
            // Following "." or ".." would walk the same directory or its parent again and again.
            if (IsDots(info->name))
                continue;
            // Each level has its own listing, so the recursion does not overwrite the info this
            // loop is using.
            SDirectory sub;
            if (OpenDir(entryPath.c_str(), "*", sub)) {
                total += SumDirectory(sub, fileCount, budget);
                CloseDir(sub);
            }
        } else if (info->isFile) {
            total += CountedLength(entryPath.c_str(), fileCount);
        }
    }
    return total;
}

int CVirtualFileSystem::AddDirectory(const char*, bool, const char*, bool)
{
    return 0;
}

int CVirtualFileSystem::Add(const char*, bool, bool, bool)
{
    return 0;
}

int CVirtualFileSystem::Get(const char*, const char*, bool)
{
    return 0;
}

void CVirtualFileSystem::ComputeMD5(uint8_t*, void*, ProgressCallback, ProgressCallback)
{
}

void CVirtualFileSystem::SetMD5(const uint8_t*)
{
}

void CVirtualFileSystem::GetMD5(uint8_t*)
{
}

bool CVirtualFileSystem::CheckMD5(const uint8_t*)
{
    return true;
}

bool CVirtualFileSystem::DirectoryExists(const char* path)
{
    if (!path || !path[0])
        return false;
    plat::file::FileStatus status;
    return plat::file::StatPath(path, status) && status.isDirectory;
}

int CVirtualFileSystem::InitPatchManager(const char*, bool)
{
    return 0;
}

bool CVirtualFileSystem::HasPatches()
{
    return false;
}

const char* CVirtualFileSystem::GetName()
{
    return "";
}

// Digests from the handle's current position to the end, so the caller must hand it over at the
// place to start from. onStep is called after each piece, and only if context is set too; steps is
// passed through to it unchanged. A read error returns false and leaves digest unwritten.
bool CVirtualFileSystem::DigestHandle(int handle, uint8_t digest[16], void* context, ProgressCallback onStep,
                                      int steps)
{
    std::vector<uint8_t> piece(DIGEST_PIECE);
    Cmd5sum md5;
    md5.Init();
    int step = 0;
    for (;;) {
        int got = Read(handle, piece.data(), DIGEST_PIECE);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        md5.Update(piece.data(), unsigned(got));
        ++step;
        if (context && onStep)
            onStep(context, step, steps);
        // A short piece is the last one, which saves a further read. 600,000 bytes come as
        // 262,144, 262,144 and 75,712, so three steps; exactly 262,144 bytes need a second read
        // that returns 0.
        if (got < DIGEST_PIECE)
            break;
    }
    md5.Final(digest);
    return true;
}

bool CVirtualFileSystem::GetFileMD5(const CAString& path, uint8_t digest[16])
{
    if (!digest)
        return false;
    int handle = Open(path.c_str(), VFS_READ, true);
    if (handle < 0)
        return false;
    bool ok = DigestHandle(handle, digest, nullptr, nullptr, 0);
    Close(handle);
    return ok;
}

bool CVirtualFileSystem::GetHandleInfo(int handle, SFileStat& stat)
{
    Record* record = GetRecord(handle);
    plat::file::FileStatus status;
    // Buffered bytes are written out first, otherwise the size reported by the descriptor would
    // leave them out.
    if (!record || WriteOut(*record) != 0 || !plat::file::StatDescriptor(record->fd, status))
        return false;
    FillStat(status, stat);
    return true;
}

bool CVirtualFileSystem::GetPathInfo(const char* path, SFileStat& stat)
{
    plat::file::FileStatus status;
    if (!plat::file::StatPath(path, status))
        return false;
    FillStat(status, stat);
    return true;
}

// newName replaces only the last component, so the directory keeps its parent. An existing
// directory with the new name makes it fail.
bool CVirtualFileSystem::RenameDir(const char* path, const char* newName)
{
    if (!path || !newName || !DirectoryExists(path))
        return false;
    char target[260];
    ReplaceFileName(path, newName, target);
    if (DirectoryExists(target))
        return false;
    return plat::file::RenamePath(path, target) == 0;
}

bool CVirtualFileSystem::RenameFile(const char* path, const char* newName)
{
    if (!path || !newName || FileExists(path) != 1)
        return false;
    // ReplaceFileName is not told the size of its output and may write up to 260 bytes, so this
    // buffer must not be smaller.
    char target[260];
    ReplaceFileName(path, newName, target);
    if (FileExists(target) != 0)
        return false;
    return plat::file::RenamePath(path, target) == 0;
}

// Takes a file or a directory. For a file the missing directories of the target are created first;
// for a directory they must already exist. An existing target is not replaced.
bool CVirtualFileSystem::Move(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    if (FileExists(from) == 1) {
        char dir[260];
        SplitPath(to, dir, nullptr, nullptr, sizeof(dir), 0, 0);
        // The result is not checked, because a missing directory makes the rename below fail
        // anyway.
        if (dir[0])
            ForceDir(dir);
    } else if (!DirectoryExists(from)) {
        return false;
    }
    if (FileExists(to) != 0 || DirectoryExists(to))
        return false;
    return plat::file::RenamePath(from, to) == 0;
}

bool CVirtualFileSystem::Copy(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    // The source is opened first, so a source that cannot be opened does not cost the destination
    // its contents.
    int source = Open(from, VFS_READ, true);
    if (source < 0) {
        OLK_REPORT("\"%s\": can't open source file\n", from);
        return false;
    }
    // The destination is truncated, so that a shorter source leaves no stale tail behind.
    int destination = Open(to, VFS_READ | VFS_WRITE | VFS_CREATE | VFS_TRUNCATE, true);
    if (destination < 0) {
        Close(source);
        OLK_REPORT("\"%s\": can't open destination file\n", to);
        return false;
    }
    uint8_t piece[BUFFER_SIZE];
    bool ok = true;
    while (Eof(source) == 0) {
        int got = Read(source, piece, sizeof(piece));
        if (got <= 0) {
            // 0 bytes before the expected end means the file has become shorter since it was
            // opened, and that still counts as success; a negative count is an error.
            ok = got == 0;
            break;
        }
        if (Write(destination, piece, got) != got) {
            ok = false;
            break;
        }
    }
    Close(source);
    // Closing writes the last buffered bytes, so a failure here means the copy is incomplete.
    if (Close(destination) != 0)
        ok = false;
    return ok;
}

// Returns the descriptor itself, outside the handle table. It belongs to CloseWinHandle and must
// not be passed to Close or Read. With counted set, it raises the number the destructor checks.
WinHandle CVirtualFileSystem::OpenWinHandle(const char* path, bool counted)
{
    if (!path)
        return NO_WIN_HANDLE;
    int fd = plat::file::OpenFile(path, true, false, false, false, false);
    if (fd < 0)
        return NO_WIN_HANDLE;
    if (plat::file::IsDirectoryDescriptor(fd)) {
        plat::file::CloseFile(fd);
        return NO_WIN_HANDLE;
    }
    if (counted)
        ++m_winHandleCount;
    return fd;
}

int CVirtualFileSystem::CloseWinHandle(WinHandle handle)
{
    if (handle == NO_WIN_HANDLE)
        return -1;
    if (m_winHandleCount > 0)
        --m_winHandleCount;
    return plat::file::CloseFile(handle);
}

// Returns -1 if the path cannot be opened as a file and -2 if it could be opened but not removed.
// The probe is closed first, as some platforms refuse to delete an open file.
int CVirtualFileSystem::Remove(const char* path)
{
    if (!path)
        return -1;
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return -1;
    Close(handle);
    return plat::file::RemoveFile(path) == 0 ? 0 : -2;
}

// Removes files directly inside dir and leaves subdirectories alone. A file that cannot be removed
// is passed over, and the result is still 0.
int CVirtualFileSystem::RemoveFiles(const char* dir)
{
    if (!dir)
        return -1;
    SDirectory listing;
    // This mask becomes ".*\..*$", so a file name must contain a dot to be picked.
    if (!OpenDir(dir, "*.*", listing))
        return -1;
    // The paths are gathered and the listing closed before the first removal, so the folder does
    // not change while it is being listed.
    std::vector<std::string> files;
    while (SFileInfo* info = ReadDir(listing))
        if (info->isFile)
            files.push_back(JoinPath(dir, info->name));
    CloseDir(listing);
    for (const std::string& file : files)
        plat::file::RemoveFile(file.c_str());
    return 0;
}

int CVirtualFileSystem::RemoveDir(const char* dir)
{
    if (!dir || !DirectoryExists(dir) || RemoveFiles(dir) != 0)
        return -1;
    return plat::file::RemoveFolder(dir);
}

// ---- path helpers ----

void SplitPath(const char* path, char* dir, char* name, char* ext, int dirMax, int nameMax, int extMax)
{
    if (!path)
        path = "";
    const char* separator = nullptr;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            separator = c;
    const char* nameStart = separator ? separator + 1 : path;
    const char* dot = std::strrchr(nameStart, '.');
    const char* nameEnd = dot ? dot : nameStart + std::strlen(nameStart);
    auto put = [](char* out, int max, const char* from, const char* to) {
        if (!out || max <= 0)
            return;
        int n = std::min(int(to - from), max - 1);
        std::memcpy(out, from, size_t(std::max(n, 0)));
        out[std::max(n, 0)] = '\0';
    };
    // For a path such as "/x" the separator is the first character, and dir becomes empty, the
    // same as for a plain "x".
    if (separator && separator != path)
        put(dir, dirMax, path, separator);
    else
        put(dir, dirMax, path, path);
    put(name, nameMax, nameStart, nameEnd);
    if (dot)
        put(ext, extMax, dot + 1, dot + 1 + std::strlen(dot + 1));
    else
        put(ext, extMax, nameEnd, nameEnd);
}

// Compares without regard to ASCII case and copies what follows the prefix. Without a match, or
// with an empty prefix, it copies the whole path and returns false.
bool StripPrefix(const char* path, const char* prefix, char* out, int max)
{
    if (!out || max <= 0)
        return false;
    if (!path)
        path = "";
    size_t length = prefix ? std::strlen(prefix) : 0;
    bool match = length > 0 && std::strlen(path) >= length;
    for (size_t i = 0; match && i < length; ++i) {
        match = AsciiToLower(path[i]) == AsciiToLower(prefix[i]);
    }
    if (!match) {
        CopyText(out, path, max);
        return false;
    }
    const char* rest = path + length;
    char last = prefix[length - 1];
    // A prefix without a final separator leaves one in front of the rest, so one more character is
    // skipped: "data" taken from "Data/x.txt" gives "x.txt". The test of *rest keeps it from
    // stepping over the terminator when path equals the prefix.
    if (last != '/' && last != '\\' && *rest)
        ++rest;
    CopyText(out, rest, max);
    return true;
}

// Turns both kinds of slash into sep and merges runs of them, so "a//b\c" with '/' becomes
// "a/b/c". The result is cut to max - 1 characters.
void NormalizeSeparators(const char* path, char* out, char sep, int max)
{
    if (!out || max <= 0)
        return;
    if (!path)
        path = "";
    int n = 0;
    for (const char* c = path; *c && n < max - 1; ++c) {
        bool isSeparator = *c == '/' || *c == '\\';
        if (isSeparator && n > 0 && out[n - 1] == sep)
            continue;
        out[n++] = isSeparator ? sep : *c;
    }
    out[n] = '\0';
}

// Also drops a final '/', of which only one can be left after merging. The root "/" therefore
// becomes the empty string.
void NormalizePath(const char* path, char* out, int max)
{
    NormalizeSeparators(path, out, '/', max);
    if (!out || max <= 0)
        return;
    size_t length = std::strlen(out);
    if (length > 0 && out[length - 1] == '/')
        out[length - 1] = '\0';
}

// Swaps the last component: "a/b/c.txt" with "d.txt" gives "a/b/d.txt", and a path without a
// separator gives just the new name. out must hold 260 bytes, and a longer result is cut.
void ReplaceFileName(const char* path, const char* newName, char* out)
{
    constexpr int MAX = 260;
    char normal[MAX];
    NormalizePath(path, normal, MAX);
    char* slash = std::strrchr(normal, '/');
    std::string result = slash ? std::string(normal, size_t(slash - normal + 1)) : std::string();
    result += newName ? newName : "";
    CopyText(out, result.c_str(), MAX);
}

} // namespace olk
