#pragma once

#include "olk/CVirtualFileSystem.h"
#include "olk/FatNameHash.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

// A ".vfs" archive: one file of the working directory holding a tree of directories and files in
// clusters, with a root directory of fixed-size entries, files stored plain or compressed in
// independent zlib blocks, and an MD5 digest over everything after the digest field. The archive
// answers the file-system interface on its content; it is read and written through a handle of the
// working-directory file system it derives from.
//
// Archives are untrusted input (save games, patches): every count, offset, chain and block length
// is checked against the file before it is used. An archive whose opening failed (the report
// returned because no log facility exists yet) stays failed and refuses every operation.
//
// Paths are lower-cased (A to Z) when files are opened or created. Open and Close hold the lock, as
// do cluster input and output and (de)compression; one handle belongs to one thread at a time.
// Blocks are written with zlib; whole blocks are read back with a faster inflater, and a block that
// it refuses is handed to zlib, whose verdict and result code stand.
namespace olk {

class VFSPatchManager;

class CFatVirtualFileSystem : public CVirtualFileSystem
{
    OLK_DECLARE_CLASS()

public:
    static constexpr int DEFAULT_CLUSTER_SIZE = 1024;
    static constexpr int DEFAULT_CLUSTER_COUNT = 1024;
    static constexpr int DEFAULT_ROOT_ENTRIES = 128;
    static constexpr int NAME_LENGTH = 64;
    static constexpr int ENTRY_SIZE = 88;
    static constexpr int WINDOW_SIZE = 50000;
    static constexpr int BLOCK_BUFFER_SIZE = 100012;
    static constexpr int ID_SIZE = 256;
    static constexpr int HEADER_SIZE = 48;   // up to the id area

    // Directory-entry flags.
    enum : int {
        ENTRY_FILE = 1,
        ENTRY_DIRECTORY = 2,
        ENTRY_READ_ONLY = 4,
        ENTRY_COMPRESSED = 8,
    };

    // One open archive file; the archive owns it through its open-file table.
    struct FileInfo
    {
        bool AllocateBuffers(int clusterSize);

        std::unique_ptr<uint8_t[]> clusterBuffer;
        std::unique_ptr<uint8_t[]> blockBuffer;    // compressed files only
        std::unique_ptr<uint8_t[]> windowBuffer;   // compressed files only
        int windowStart = -1;
        int windowEnd = -1;
        int32_t uncompressedLength = 0;
        int32_t uncompressedPosition = 0;
        int32_t currentCluster = -1;
        bool clusterLoaded = false;   // the cluster buffer holds the current cluster's bytes
        int32_t position = 0;
        int32_t storedLength = 0;
        int mode = 0;
        int flags = 0;
        int32_t firstCluster = -1;
        int rootIndex = -1;
        std::string name;
        std::string directory;        // "!" for the root
        CFatVirtualFileSystem* patch = nullptr;
        int patchHandle = -1;
    };

    // Opens (or, with create and write, makes) the archive name in the working directory.
    CFatVirtualFileSystem(const char* name, int mode);
    // The same with the geometry of a new archive; a stale name-hash side file is deleted.
    CFatVirtualFileSystem(const char* name, int mode, int clusterCount, int clusterSize, int dirEntries);
    ~CFatVirtualFileSystem() override;

    bool IsValid() const { return !m_failed; }

    int Open(const char* path, int mode, bool useHash = true) override;
    int Close(int handle) override;
    int Read(int handle, void* buffer, int count) override;
    int Write(int handle, const void* buffer, int count) override;
    int Flush(int handle) override;
    int Eof(int handle) override;
    int Seek(int handle, int offset, int whence) override;   // 0 or -1
    int Tell(int handle) override;
    int Length(int handle) override;
    int Getc(int handle) override;
    int Putc(int ch, int handle) override;                   // Write's result
    int Gets(char* buffer, int size, int handle) override;   // Read of size bytes, no terminator
    int Puts(const char* text, int handle) override;
    int Ungetc(int handle) override;                         // not supported: reports, 0
    int Peek(int handle) override;                           // not supported: reports, 0
    int MakeDir(const char* path, bool okIfExists) override;
    int FileExists(const char* path) override;               // -1 for an empty path
    int ForceDir(const char* path) override;
    bool OpenDir(const char* path, const char* mask, SDirectory& dir) override;
    SFileInfo* ReadDir(SDirectory& dir) override;
    void CloseDir(SDirectory& dir) override;
    int GetDirectory(const char* dir, const char* destRoot, bool overwrite) override;
    int GetSize(const char* path, int* fileCount) override;
    int AddDirectory(const char* srcRoot, bool compress, const char* subdir, bool overwrite) override;
    int Add(const char* path, bool compress, bool contentToRoot, bool overwrite) override;
    int Get(const char* path, const char* destRoot, bool overwrite) override;
    void ComputeMD5(uint8_t digest[16], void* context, ProgressCallback onStart,
                    ProgressCallback onStep) override;
    void SetMD5(const uint8_t digest[16]) override;
    void GetMD5(uint8_t digest[16]) override;
    bool CheckMD5(const uint8_t digest[16]) override;
    bool DirectoryExists(const char* path) override;
    int InitPatchManager(const char* mask, bool includeSelf) override;
    bool HasPatches() override;
    const char* GetName() override;
    bool GetHandleInfo(int handle, SFileStat& stat) override;   // the archive file's own
    bool GetPathInfo(const char* path, SFileStat& stat) override;
    bool RenameDir(const char* path, const char* newName) override;
    bool RenameFile(const char* path, const char* newName) override;
    bool Move(const char* from, const char* to) override;
    WinHandle OpenWinHandle(const char* path, bool counted) override;
    int GetDirectorySize(const char* path, SDirectory& dir, int* fileCount) override;

    // Copies the whole file path into handle of dest, in pieces of 100,000 bytes; 0 or -1.
    virtual int GetFile(const char* path, int handle, CVirtualFileSystem* dest, bool flag);
    // Imports srcRoot/[destDir/]fileName of the working directory as [destDir/]fileName.
    virtual int AddFile(const char* srcRoot, const char* fileName, bool compress, const char* destDir,
                        bool overwrite);
    virtual int CreateDir(const char* path);                        // -1 when the path exists
    virtual int Link(const char* existing, const char* newPath);    // 0 or -1
    virtual int GetFilePosInVFS(const char* path);   // offset of the file's first byte, -1
    virtual int GetFilePosInVFS(int handle);

    // Archive paths are lower-cased in A to Z only, whatever the locale.
    static void LowerCasePath(std::string& path);

    int AddIdString(const char* text);   // 0; written when a writable archive is closed
    int IsFragmented(const char* path);  // 1, 0, or -1 when it cannot be opened or is empty
    int IsCompressed(const char* path);  // 8, 0, or -1 when it cannot be opened

    // Header values, for tools and tests.
    int GetClusterSize() const { return m_clusterSize; }
    int GetClusterCount() const { return m_clusterCount; }
    int GetClustersInUse() const { return m_clustersInUse; }
    int GetRootCapacity() const { return m_rootCapacity; }
    // Reference count and next link of cluster k (1..N); false outside the table.
    bool GetClusterLinks(int cluster, int& refCount, int& next) const;
    // The first cluster of path's chain, -1 when empty or absent.
    int GetFirstCluster(const char* path);

private:
    struct ClusterEntry
    {
        int32_t refCount = 0;
        int32_t next = 0;   // 0 free, -1 last of its chain
    };
    struct DirEntry
    {
        char name[NAME_LENGTH + 1] = {};
        int32_t flags = 0;
        int32_t firstCluster = -1;
        int32_t storedLength = 0;
        int32_t uncompressedLength = 0;
    };
    enum class Kind { File, Directory };
    friend class FatNameHash;

    void Construct(const char* name, int mode, int clusterCount, int clusterSize, int dirEntries,
                   bool fromName);
    bool Fail();   // enters the failed state; false
    bool ReadHeader();
    bool CreateArchive();
    bool WriteMetadata();
    bool ReadArchiveBytes(void* buffer, int count);
    bool WriteArchiveBytes(const void* buffer, int count);
    bool PositionArchive(int64_t offset);
    void BuildDescription();

    static void EncodeEntry(const DirEntry& entry, uint8_t out[ENTRY_SIZE]);
    static bool DecodeEntry(const uint8_t in[ENTRY_SIZE], DirEntry& entry);

    // Open-file table.
    FileInfo* GetInfo(int handle) const;
    // -1 for a handle that is not open; for one redirected to a patch archive, patched(patch,
    // patchHandle); otherwise local(record).
    template <class Patched, class Local>
    int OnOpenFile(int handle, Patched patched, Local local);
    int GetFreeSlot() const;
    int OpenInternal(const char* path, int mode, Kind kind, bool useHash);
    int CloseInternal(int handle);
    bool LookUp(const std::string& directory, const std::string& name, Kind kind, bool useHash,
                DirEntry& entry, int& rootIndex, bool& found);
    bool CreateEntry(FileInfo& info, const std::string& directory, int flags);
    bool FindFreePlace(int dirHandle);
    // Rewrites the entry of an open file: its values, under newName when given, or erased.
    bool UpdateDirectoryEntry(FileInfo& info, const char* newName, bool erase);
    int ChainLength(int32_t first) const;   // links, -1 for a broken chain or a cycle
    bool ChainFits(const DirEntry& entry) const;

    // Clusters.
    int GetFreeCluster();
    bool AddClusterToFile(FileInfo& info);
    void FreeClusters(int32_t first);
    bool ReadCluster(int32_t cluster, uint8_t* buffer);
    // The first bytes (at most count clusters' worth) of the clusters cluster .. cluster + count - 1.
    bool ReadClusterRun(int32_t cluster, int count, int bytes, uint8_t* buffer);
    bool WriteCluster(int32_t cluster, const uint8_t* data);
    bool LoadCurrent(FileInfo& info);
    bool NextCluster(FileInfo& info);
    bool SetActCluster(FileInfo& info, int32_t position);

    int ReadPlain(FileInfo& info, uint8_t* out, int count);
    int WritePlain(FileInfo& info, const uint8_t* in, int count);
    int ReadCompressed(FileInfo& info, uint8_t* out, int count);
    int WriteCompressed(FileInfo& info, const uint8_t* in, int count);
    int SeekCompressed(FileInfo& info, int offset, int whence);
    void Rewind(FileInfo& info);
    // Inflates one whole block into out (room for WINDOW_SIZE bytes) under the lock: zlib's result
    // code, and the bytes produced.
    int InflateBlock(const uint8_t* block, int blockLength, uint8_t* out, size_t& produced);

    // Directory walk used by the name hash's check and the patch overlay.
    using FileVisitor = std::function<void(const std::string& directory, const DirEntry& entry)>;
    // Visits every file of the subdirectories; budget bounds the directories read, so that damaged
    // archives whose directories share chains cannot make the walk endless.
    void WalkFiles(const std::string& directory, const FileVisitor& visit, int& budget);
    int ExtractDirectory(const std::string& dir, const std::string& destRoot, bool overwrite, int& budget);

    bool m_failed = false;
    std::string m_name;
    int m_mode = 0;
    int m_fileHandle = -1;
    std::unique_ptr<VFSPatchManager> m_patches;
    FatNameHash m_hash;

    int m_clusterSize = 0;
    int m_clusterCount = 0;
    int m_rootCapacity = 0;
    int m_clustersInUse = 0;
    int m_rootHighWater = 0;
    uint8_t m_digest[16] = {};
    int m_idLength = ID_SIZE;
    uint8_t m_id[ID_SIZE] = {};
    int64_t m_dataStart = 0;
    std::vector<ClusterEntry> m_clusters;   // N + 1 entries; entry 0 unused
    int m_freeHint = 1;                     // no cluster below it is free
    std::vector<DirEntry> m_root;
    std::unique_ptr<uint8_t[]> m_scratch;
    struct InflaterDeleter
    {
        void operator()(libdeflate_decompressor* inflater) const;
    };
    std::unique_ptr<libdeflate_decompressor, InflaterDeleter> m_inflater;   // made at the first block read
    SFileStat m_stat;

    std::unique_ptr<FileInfo> m_files[100];
    int m_openFiles = 0;
};

// The program's archive file system (the data archive with its patches), set at start-up.
extern CFatVirtualFileSystem* g_vfs;

} // namespace olk
