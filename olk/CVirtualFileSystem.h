#pragma once

#include "olk/CObject.h"

#include <cstdint>
#include <memory>

// The one file-system interface of the program and its plain implementation over the files of the
// process's working directory. Every loader, stream and save routine works through a
// CVirtualFileSystem* and small integer handles (1 to 99; -1 is the failure value). The archive
// CFatVirtualFileSystem derives from this class and answers the same operations inside a ".vfs"
// file.
//
// Paths may use '/' or '\'; in the working directory a path in another case than the name on disk
// still finds it. Open and Close hold the object's lock while they change the handle table; the
// other handle operations are unlocked, so one handle belongs to one thread at a time.
// Failures are return values; the few reports go through the base library's assertion pair.
namespace olk {

class CAString;
class CCriticalSection;

// Open modes: the same bits for the working directory and for archives.
enum : int {
    VFS_READ = 1,
    VFS_WRITE = 2,
    VFS_CREATE = 4,
    VFS_APPEND = 8,
    VFS_TRUNCATE = 16,
    VFS_COMPRESSED = 32,   // archives: a file created by this Open is stored compressed
    VFS_NO_CHECK = 64,     // opening an archive: no digest check, no digest update on closing
};

// What GetHandleInfo and GetPathInfo return. Times are seconds of the platform clock.
struct SFileStat
{
    bool isCharDevice = false;
    bool isRegularFile = false;
    int32_t creationTime = 0;
    int32_t accessTime = 0;
    int32_t modificationTime = 0;
    int32_t size = 0;
};

// An operating-system file handle given out by OpenWinHandle: a descriptor, NO_WIN_HANDLE for none.
using WinHandle = int;
constexpr WinHandle NO_WIN_HANDLE = -1;

class CVirtualFileSystem : public CObject
{
    OLK_DECLARE_CLASS()

public:
    struct SFileInfo
    {
        char name[256] = {};
        uint8_t isDirectory = 0;
        uint8_t isFile = 0;
        uint8_t readOnly = 0;
        int32_t size = 0;
    };

    // An open listing; the caller owns it (usually on the stack). The masks and the listing state
    // are freed by CloseDir or by the destructor.
    struct SDirectory
    {
        SDirectory();
        ~SDirectory();
        SDirectory(const SDirectory&) = delete;
        SDirectory& operator=(const SDirectory&) = delete;

        struct State;
        int handle = -1;          // archives: the directory file's handle in the handle form
        char path[512] = {};
        SFileInfo info;
        int cursor = 0;           // working directory: next entry; archive root: entry index; -1: handle form
        bool open = false;
        char masks[2][256] = {};  // the lower-case and the upper-case pattern
        std::unique_ptr<State> state;
    };

    // Progress of ComputeMD5: (context, step, steps).
    using ProgressCallback = void (*)(void* context, int step, int steps);

    CVirtualFileSystem();
    virtual ~CVirtualFileSystem();
    CVirtualFileSystem(const CVirtualFileSystem&) = delete;
    CVirtualFileSystem& operator=(const CVirtualFileSystem&) = delete;

    virtual int Open(const char* path, int mode, bool useHash = true);   // handle or -1
    virtual int Close(int handle);                                       // 0 or -1
    virtual int Read(int handle, void* buffer, int count);               // bytes, 0 at the end, -1
    virtual int Write(int handle, const void* buffer, int count);        // bytes or -1
    virtual int Flush(int handle);
    virtual int Eof(int handle);                                         // 1, 0, or -1
    virtual int Seek(int handle, int offset, int whence);                // new position or -1
    virtual int Tell(int handle);
    virtual int Length(int handle);
    virtual int Getc(int handle);                                        // 0..255 or -1
    virtual int Putc(int ch, int handle);
    virtual int Gets(char* buffer, int size, int handle);                // buffer holds size + 1
    virtual int Puts(const char* text, int handle);
    virtual int Ungetc(int handle);
    virtual int Peek(int handle);
    virtual int MakeDir(const char* path, bool okIfExists);
    virtual int FileExists(const char* path);                            // 0 none, 1 file (2 dir in archives)
    virtual int ForceDir(const char* path);                              // 0 or -1
    virtual bool OpenDir(const char* path, const char* mask, SDirectory& dir);
    // Turns a file mask into a regular expression: '*' gives ".*", '.' gives "\.", then "$".
    // The pattern holds at most patternSize - 1 characters.
    virtual void MaskToPattern(const char* mask, char* pattern, int patternSize);
    virtual SFileInfo* ReadDir(SDirectory& dir);                         // nullptr at the end
    virtual void CloseDir(SDirectory& dir);
    virtual const char* GetEntryName(const SFileInfo* info);
    virtual int GetEntrySize(const SFileInfo* info);
    virtual bool IsEntryFile(const SFileInfo* info);
    virtual bool IsEntryDirectory(const SFileInfo* info);
    virtual bool IsEntryReadOnly(const SFileInfo* info);
    virtual int GetDirectory(const char* dir, const char* destRoot, bool overwrite);
    virtual int GetSize(const char* path, int* fileCount);              // bytes; 0 when absent
    virtual int AddDirectory(const char* srcRoot, bool compress, const char* subdir, bool overwrite);
    virtual int Add(const char* path, bool compress, bool contentToRoot, bool overwrite);
    virtual int Get(const char* path, const char* destRoot, bool overwrite);
    virtual void ComputeMD5(uint8_t digest[16], void* context, ProgressCallback onStart,
                            ProgressCallback onStep);
    virtual void SetMD5(const uint8_t digest[16]);
    virtual void GetMD5(uint8_t digest[16]);
    virtual bool CheckMD5(const uint8_t digest[16]);
    virtual bool DirectoryExists(const char* path);
    virtual int InitPatchManager(const char* mask, bool includeSelf);
    virtual bool HasPatches();
    virtual const char* GetName();
    virtual bool GetFileMD5(const CAString& path, uint8_t digest[16]);  // false when it cannot be opened
    virtual bool GetHandleInfo(int handle, SFileStat& stat);
    virtual bool GetPathInfo(const char* path, SFileStat& stat);
    virtual bool RenameDir(const char* path, const char* newName);
    virtual bool RenameFile(const char* path, const char* newName);
    virtual bool Move(const char* from, const char* to);
    virtual bool Copy(const char* from, const char* to);
    virtual WinHandle OpenWinHandle(const char* path, bool counted);   // NO_WIN_HANDLE on failure
    virtual int CloseWinHandle(WinHandle handle);
    virtual int GetDirectorySize(const char* path, SDirectory& dir, int* fileCount);

    int Remove(const char* path);       // 0 deleted, -1 cannot be opened, -2 deleting failed
    int RemoveFiles(const char* dir);   // 0, or -1 when dir is null or cannot be listed
    int RemoveDir(const char* dir);     // rmdir's result; -1 when not a directory or not emptied

    // The object's description ("Virtual file system\n"; archives give their own).
    const char* GetDescription() const;

protected:
    // The lock guarding the handle tables; re-entrant.
    void Lock();
    void Unlock();

    // MD5 of the bytes of an open handle from its current position to its end, in pieces of
    // 262,144 bytes, calling onStep (context, piece number from 1, steps) after each piece.
    bool DigestHandle(int handle, uint8_t digest[16], void* context, ProgressCallback onStep, int steps);

    // Compiles the lower-case and the upper-case pattern of mask into the listing; false when
    // either does not compile. MatchesMasks tests a name against them.
    bool CompileMasks(const char* mask, SDirectory& dir);
    static bool MatchesMasks(const SDirectory& dir, const char* name);
    static void FreeMasks(SDirectory& dir);

    // The bytes of the files below an open listing, its folders opened with "*" and read in turn;
    // counts the files into fileCount when given. Each folder read takes one from budget, and none is
    // read once it is spent, so that an archive whose folders share chains ends.
    int64_t SumDirectory(SDirectory& dir, int* fileCount, int& budget);
    // The length of a file, counted into fileCount when given; 0 when it cannot be opened.
    int CountedLength(const char* path, int* fileCount);

    char m_description[512] = {};

private:
    struct Record;
    Record* GetRecord(int handle) const;
    int WriteOut(Record& record);
    int FillBuffer(Record& record);

    std::unique_ptr<CCriticalSection> m_lock;
    std::unique_ptr<Record> m_records[100];
    int m_openCount = 0;
    int m_winHandleCount = 0;
};

// Path helpers shared by both file systems.

// Splits at the last '/' or '\' and, after it, at the last '.'; any output may be null and is cut
// to its maximum (counting the terminator).
void SplitPath(const char* path, char* dir, char* name, char* ext, int dirMax, int nameMax, int extMax);
// True when path begins with prefix (without regard to case); out then holds the rest, without the
// separator that follows a prefix not ending in one. Otherwise out holds the whole path.
bool StripPrefix(const char* path, const char* prefix, char* out, int max);
// Every '/' and '\' becomes sep and runs of them collapse; at most max - 1 characters are kept.
void NormalizeSeparators(const char* path, char* out, char sep, int max);
// Separators become '/', runs collapse and one trailing '/' is removed.
void NormalizePath(const char* path, char* out, int max);
// NormalizePath, then the last component is replaced by newName; out holds 260 bytes.
void ReplaceFileName(const char* path, const char* newName, char* out);

} // namespace olk
