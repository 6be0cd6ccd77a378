#include "olk/CFatVirtualFileSystem.h"

#include "olk/ByteIO.h"
#include "olk/Cmd5sum.h"
#include "olk/LogFacility.h"
#include "olk/TextUtils.h"
#include "olk/VFSPatchManager.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>

namespace olk {

CFatVirtualFileSystem* g_vfs = nullptr;

void CFatVirtualFileSystem::LowerCasePath(std::string& path)
{
    for (char& c : path)
        c = AsciiToLower(c);
}

OLK_IMPLEMENT_CLASS(CFatVirtualFileSystem, CObject, nullptr)

namespace {

constexpr int MAX_FILES = 100;
constexpr int MAX_ID_LENGTH = CFatVirtualFileSystem::ID_SIZE + 2048;
constexpr int MAX_CLUSTER_SIZE = 1 << 20;
constexpr int DIGEST_PIECE = 262144;
constexpr int PATH_MAX_LENGTH = 1024;

// An archive cannot step back in a file or look ahead without reading: such a call is reported and
// answered with 0.
int ReportUnsupported(const std::string& archive, const char* function)
{
    OLK_REPORT("\"%s\": unexpected behavior in %s function", archive.c_str(), function);
    return 0;
}

// Runs a call when the scope ends (used to leave the lock on every path).
template <class F>
class ScopeExit
{
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

} // namespace

#define OLK_FS_LOCKED_SCOPE() \
    Lock();                   \
    ScopeExit unlock_([this] { Unlock(); })

bool CFatVirtualFileSystem::FileInfo::AllocateBuffers(int clusterSize)
{
    clusterBuffer = std::make_unique<uint8_t[]>(size_t(clusterSize));   // zeroed
    if (flags & ENTRY_COMPRESSED) {
        blockBuffer.reset(new uint8_t[BLOCK_BUFFER_SIZE]);
        windowBuffer.reset(new uint8_t[WINDOW_SIZE]);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Opening, creating and closing the archive
// ---------------------------------------------------------------------------------------------

CFatVirtualFileSystem::CFatVirtualFileSystem(const char* name, int mode)
{
    Construct(name, mode, DEFAULT_CLUSTER_COUNT, DEFAULT_CLUSTER_SIZE, DEFAULT_ROOT_ENTRIES, true);
}

CFatVirtualFileSystem::CFatVirtualFileSystem(const char* name, int mode, int clusterCount, int clusterSize,
                                             int dirEntries)
{
    Construct(name, mode, clusterCount, clusterSize, dirEntries, false);
}

bool CFatVirtualFileSystem::Fail()
{
    m_failed = true;
    if (m_fileHandle >= 0) {
        CVirtualFileSystem::Close(m_fileHandle);
        m_fileHandle = -1;
    }
    m_clusters.clear();
    m_root.clear();
    return false;
}

void CFatVirtualFileSystem::Construct(const char* name, int mode, int clusterCount, int clusterSize,
                                      int dirEntries, bool fromName)
{
    if (!name) {
        OLK_REPORT("null filesystem file name\n");
        Fail();
        return;
    }
    m_name.assign(name, std::min<size_t>(std::strlen(name), 255));
    m_mode = mode;
    // The archive file itself is always readable: lookups read directories even when writing.
    int fileMode = mode | VFS_READ;
    if (fileMode & VFS_CREATE)
        fileMode |= VFS_TRUNCATE;
    if (fromName && (fileMode & VFS_APPEND))
        fileMode = (fileMode & ~VFS_APPEND) | VFS_WRITE;
    fileMode &= ~(VFS_APPEND | VFS_COMPRESSED | VFS_NO_CHECK);
    if (mode & VFS_APPEND)
        m_mode |= VFS_WRITE;
    m_fileHandle = CVirtualFileSystem::Open(m_name.c_str(), fileMode, false);
    if (m_fileHandle < 0) {
        OLK_REPORT("\"%s\": can't open file", m_name.c_str());
        Fail();
        return;
    }
    if (CVirtualFileSystem::Length(m_fileHandle) > 0) {
        if (!ReadHeader()) {
            Fail();
            return;
        }
        if (!(mode & VFS_NO_CHECK)) {
            uint8_t digest[16];
            ComputeMD5(digest, nullptr, nullptr, nullptr);
            if (std::memcmp(digest, m_digest, 16) != 0) {
                OLK_REPORT("\"%s\": bad CRC", m_name.c_str());
                Fail();
                return;
            }
        }
    } else {
        if (!(mode & VFS_WRITE)) {
            OLK_REPORT("\"%s\": non existing filesystem opened for read-only", m_name.c_str());
            Fail();
            return;
        }
        m_clusterSize = clusterSize;
        m_clusterCount = clusterCount;
        m_rootCapacity = dirEntries;
        m_idLength = ID_SIZE;
        m_rootHighWater = 0;
        if (!CreateArchive()) {
            Fail();
            return;
        }
    }
    m_scratch = std::make_unique<uint8_t[]>(size_t(m_clusterSize));
    BuildDescription();
    if (fromName) {
        CVirtualFileSystem::GetHandleInfo(m_fileHandle, m_stat);
        if (m_hash.Load(m_name.c_str())) {
            // Every record is confirmed against the directories before a lookup may use it.
            m_hash.BeginConfirm();
            int budget = m_clustersInUse + m_rootCapacity + 1;
            WalkFiles("", [this](const std::string& directory, const DirEntry& entry) {
                FatNameHash::Values values{entry.flags, entry.storedLength, entry.uncompressedLength,
                                           entry.firstCluster};
                m_hash.Confirm(FatNameHash::MakeKey(directory, entry.name), values);
            }, budget);
            m_hash.EndConfirm();
        }
    } else {
        FatNameHash::Discard(m_name.c_str());
    }
}

CFatVirtualFileSystem::~CFatVirtualFileSystem()
{
    for (int handle = 1; handle < MAX_FILES; ++handle)
        if (m_files[handle])
            CloseInternal(handle);
    m_patches.reset();
    m_hash.Clear();
    if (!m_failed && (m_mode & VFS_WRITE))
        WriteMetadata();
    if (m_fileHandle >= 0)
        CVirtualFileSystem::Close(m_fileHandle);
}

bool CFatVirtualFileSystem::ReadArchiveBytes(void* buffer, int count)
{
    return CVirtualFileSystem::Read(m_fileHandle, buffer, count) == count;
}

bool CFatVirtualFileSystem::WriteArchiveBytes(const void* buffer, int count)
{
    return CVirtualFileSystem::Write(m_fileHandle, buffer, count) == count;
}

bool CFatVirtualFileSystem::PositionArchive(int64_t offset)
{
    if (offset < 0 || offset > INT32_MAX)
        return false;
    if (CVirtualFileSystem::Tell(m_fileHandle) == offset)
        return true;
    return CVirtualFileSystem::Seek(m_fileHandle, int(offset), 0) == offset;
}

void CFatVirtualFileSystem::EncodeEntry(const DirEntry& entry, uint8_t out[ENTRY_SIZE])
{
    // name, its zero word, flags, a zero word, first cluster, stored and uncompressed lengths
    std::memset(out, 0, ENTRY_SIZE);
    std::memcpy(out, entry.name, strnlen(entry.name, NAME_LENGTH));
    StoreI32LE(out + NAME_LENGTH + 4, entry.flags);
    StoreI32LE(out + NAME_LENGTH + 12, entry.firstCluster);
    StoreI32LE(out + NAME_LENGTH + 16, entry.storedLength);
    StoreI32LE(out + NAME_LENGTH + 20, entry.uncompressedLength);
}

bool CFatVirtualFileSystem::DecodeEntry(const uint8_t in[ENTRY_SIZE], DirEntry& entry)
{
    entry = DirEntry();
    ByteReader fields(in, ENTRY_SIZE);
    int32_t nameEnd = 0, unused = 0;
    fields.ReadBytes(entry.name, NAME_LENGTH);
    entry.name[NAME_LENGTH] = '\0';
    fields.ReadI32(nameEnd);
    fields.ReadI32(entry.flags);
    fields.ReadI32(unused);
    fields.ReadI32(entry.firstCluster);
    fields.ReadI32(entry.storedLength);
    fields.ReadI32(entry.uncompressedLength);
    // A name of 64 characters is ended by the zero word that follows it; without one it has no end.
    return fields.Ok() && !(strnlen(entry.name, NAME_LENGTH) == NAME_LENGTH && nameEnd != 0);
}

bool CFatVirtualFileSystem::ReadHeader()
{
    int64_t fileLength = CVirtualFileSystem::Length(m_fileHandle);
    uint8_t field[4];
    if (!ReadArchiveBytes(field, 4)) {
        OLK_REPORT("Can't read version of the filesystem");
        return false;
    }
    const float version = LoadF32LE(field);
    if (version != 1.0f) {
        OLK_REPORT("Bad version (%f) of filesystem. Should be %f.\n", double(version), 1.0);
        return false;
    }
    uint8_t head[HEADER_SIZE - 4];
    if (!ReadArchiveBytes(head, sizeof(head))) {
        OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
        return false;
    }
    // The high-water mark stored at creation is not used: it is recomputed from the root below.
    ByteReader fields(head, sizeof(head));
    int32_t storedHighWater = 0, maxName = 0, window = 0;
    fields.ReadI32(m_clusterSize);
    fields.ReadI32(m_clusterCount);
    fields.ReadI32(m_rootCapacity);
    fields.ReadI32(storedHighWater);
    fields.ReadI32(maxName);
    fields.ReadI32(window);
    fields.ReadBytes(m_digest, sizeof(m_digest));
    fields.ReadI32(m_idLength);
    if (maxName != NAME_LENGTH) {
        OLK_REPORT("\"%s\":bad max file length", m_name.c_str());
        return false;
    }
    if (window != WINDOW_SIZE) {
        OLK_REPORT("\"%s\":bad compress windw size", m_name.c_str());
        return false;
    }
    // Every count must fit the file before anything is allocated for it.
    bool sane = m_clusterSize > 0 && m_clusterSize <= MAX_CLUSTER_SIZE && m_clusterCount >= 0
                && m_rootCapacity >= 0 && m_idLength >= ID_SIZE && m_idLength <= MAX_ID_LENGTH;
    int64_t tableStart = int64_t(HEADER_SIZE) + m_idLength + 4;
    if (sane)
        sane = tableStart + 8 * int64_t(m_clusterCount) + int64_t(ENTRY_SIZE) * m_rootCapacity <= fileLength;
    // An id area of another length cannot be written back in place.
    if (sane && m_idLength != ID_SIZE && (m_mode & VFS_WRITE))
        sane = false;
    uint8_t id[MAX_ID_LENGTH];
    if (!sane || !ReadArchiveBytes(id, m_idLength) || !ReadArchiveBytes(field, 4)) {
        OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
        return false;
    }
    std::memcpy(m_id, id, ID_SIZE);
    m_clustersInUse = LoadI32LE(field);
    m_dataStart = tableStart + 8 * int64_t(m_clusterCount) + int64_t(ENTRY_SIZE) * m_rootCapacity;
    if (m_clustersInUse < 0 || m_clustersInUse > m_clusterCount
        || m_dataStart + int64_t(m_clustersInUse) * m_clusterSize > fileLength) {
        OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
        return false;
    }
    std::vector<uint8_t> table(size_t(m_clusterCount) * 8);
    std::vector<uint8_t> root(size_t(m_rootCapacity) * ENTRY_SIZE);
    if ((!table.empty() && !ReadArchiveBytes(table.data(), int(table.size())))
        || (!root.empty() && !ReadArchiveBytes(root.data(), int(root.size())))) {
        OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
        return false;
    }
    std::vector<ClusterEntry> clusters(size_t(m_clusterCount) + 1);
    ByteReader links(table.data(), table.size());
    for (int k = 1; k <= m_clusterCount; ++k) {
        ClusterEntry& entry = clusters[size_t(k)];
        links.ReadI32(entry.refCount);
        links.ReadI32(entry.next);
        // A link must name a cluster that exists (or end the chain, or mark the cluster free).
        bool linkOk = entry.next == 0 || entry.next == -1 || (entry.next >= 1 && entry.next <= m_clustersInUse);
        if (!linkOk || entry.refCount < 0 || (k > m_clustersInUse && entry.next != 0)) {
            OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
            return false;
        }
    }
    std::vector<DirEntry> entries(static_cast<size_t>(m_rootCapacity));
    ByteReader rootBytes(root.data(), root.size());
    m_rootHighWater = 0;
    for (int i = 0; i < m_rootCapacity; ++i) {
        const uint8_t* raw = rootBytes.Take(ENTRY_SIZE);
        if (!raw || !DecodeEntry(raw, entries[size_t(i)])) {
            OLK_REPORT("\"%s\": error reading filesystem", m_name.c_str());
            return false;
        }
        if (entries[size_t(i)].name[0])
            m_rootHighWater = i + 1;
    }
    m_clusters.swap(clusters);
    m_root.swap(entries);
    return true;
}

bool CFatVirtualFileSystem::CreateArchive()
{
    if (m_clusterSize <= 0 || m_clusterSize > MAX_CLUSTER_SIZE || m_clusterCount < 0 || m_rootCapacity < 0
        || int64_t(m_clusterCount) * 8 + int64_t(m_rootCapacity) * ENTRY_SIZE > INT32_MAX / 2) {
        OLK_REPORT("\"%s\": bad size of created filesystem", m_name.c_str());
        return false;
    }
    m_clustersInUse = 0;
    std::memset(m_digest, 0, sizeof(m_digest));
    std::memset(m_id, 0, sizeof(m_id));
    m_clusters.assign(size_t(m_clusterCount) + 1, ClusterEntry());
    m_root.assign(size_t(m_rootCapacity), DirEntry());
    m_dataStart = int64_t(HEADER_SIZE) + ID_SIZE + 4 + 8 * int64_t(m_clusterCount)
                  + int64_t(ENTRY_SIZE) * m_rootCapacity;
    std::vector<uint8_t> head;
    ByteWriter fields(head);
    fields.WriteF32(1.0f);   // the version
    fields.WriteI32(m_clusterSize);
    fields.WriteI32(m_clusterCount);
    fields.WriteI32(m_rootCapacity);
    fields.WriteI32(0);   // root high-water mark
    fields.WriteI32(NAME_LENGTH);
    fields.WriteI32(WINDOW_SIZE);
    fields.WriteBytes(m_digest, sizeof(m_digest));   // zero until the archive is closed
    fields.WriteI32(ID_SIZE);
    std::vector<uint8_t> rest(size_t(m_dataStart - HEADER_SIZE), 0);   // id, U, table, root: all zero
    if (!PositionArchive(0) || !WriteArchiveBytes(head.data(), int(head.size()))
        || !WriteArchiveBytes(rest.data(), int(rest.size()))
        || CVirtualFileSystem::Length(m_fileHandle) != m_dataStart) {
        OLK_REPORT("\"%s\": bad size of created filesystem", m_name.c_str());
        return false;
    }
    return true;
}

bool CFatVirtualFileSystem::WriteMetadata()
{
    std::vector<uint8_t> meta;
    meta.reserve(size_t(16 + 4 + ID_SIZE + 4) + size_t(m_clusterCount) * 8 + size_t(m_rootCapacity) * ENTRY_SIZE);
    ByteWriter fields(meta);
    fields.WriteBytes(m_digest, sizeof(m_digest));
    fields.WriteI32(m_idLength);
    fields.WriteBytes(m_id, ID_SIZE);
    fields.WriteI32(m_clustersInUse);
    for (int k = 1; k <= m_clusterCount; ++k) {
        fields.WriteI32(m_clusters[size_t(k)].refCount);
        fields.WriteI32(m_clusters[size_t(k)].next);
    }
    uint8_t raw[ENTRY_SIZE];
    for (int i = 0; i < m_rootCapacity; ++i) {
        EncodeEntry(m_root[size_t(i)], raw);
        fields.WriteBytes(raw, ENTRY_SIZE);
    }
    if (!PositionArchive(28)) {
        OLK_REPORT("\"%s\": error while seeking", m_name.c_str());
        return false;
    }
    if (!WriteArchiveBytes(meta.data(), int(meta.size()))) {
        OLK_REPORT("\"%s\": error while writing the metadata", m_name.c_str());
        return false;
    }
    if (!(m_mode & VFS_NO_CHECK))
        ComputeMD5(m_digest, nullptr, nullptr, nullptr);
    if (!PositionArchive(28) || !WriteArchiveBytes(m_digest, 16)) {
        OLK_REPORT("\"%s\": error while writing the MD5 sum", m_name.c_str());
        return false;
    }
    return true;
}

void CFatVirtualFileSystem::ComputeMD5(uint8_t digest[16], void* context, ProgressCallback onStart,
                                       ProgressCallback onStep)
{
    if (!digest)
        return;
    std::memset(digest, 0, 16);
    if (m_fileHandle < 0)
        return;
    int remembered = CVirtualFileSystem::Tell(m_fileHandle);
    int length = CVirtualFileSystem::Length(m_fileHandle);
    int steps = length / DIGEST_PIECE + 1;
    if (context && onStart)
        onStart(context, 0, steps);
    if (CVirtualFileSystem::Seek(m_fileHandle, 44, 0) == 44) {
        std::vector<uint8_t> piece(DIGEST_PIECE);
        Cmd5sum md5;
        md5.Init();
        for (int step = 1;; ++step) {
            int got = CVirtualFileSystem::Read(m_fileHandle, piece.data(), DIGEST_PIECE);
            if (got <= 0)
                break;
            md5.Update(piece.data(), unsigned(got));
            if (context && onStep)
                onStep(context, step, steps);
        }
        md5.Final(digest);
    }
    CVirtualFileSystem::Seek(m_fileHandle, remembered, 0);
}

void CFatVirtualFileSystem::SetMD5(const uint8_t digest[16])
{
    if (digest)
        std::memcpy(m_digest, digest, 16);
}

void CFatVirtualFileSystem::GetMD5(uint8_t digest[16])
{
    if (digest)
        std::memcpy(digest, m_digest, 16);
}

bool CFatVirtualFileSystem::CheckMD5(const uint8_t digest[16])
{
    return digest && std::memcmp(digest, m_digest, 16) == 0;
}

int CFatVirtualFileSystem::AddIdString(const char* text)
{
    if (!text) {
        OLK_REPORT("\"%s\": null id string (AddIdString)\n", m_name.c_str());
        return 0;
    }
    std::memset(m_id, 0, sizeof(m_id));
    std::memcpy(m_id, text, std::min<size_t>(std::strlen(text), ID_SIZE - 1));
    return 0;
}

const char* CFatVirtualFileSystem::GetName()
{
    return m_name.c_str();
}

void CFatVirtualFileSystem::BuildDescription()
{
    std::string patches = "no patches\n";
    if (m_patches)
        m_patches->Describe(patches);
    std::snprintf(m_description, sizeof(m_description), "Fat virtual file system \"%s\" (cs: %d, nc: %d)\n%s",
                  m_name.c_str(), m_clusterSize, m_clusterCount, patches.c_str());
}

bool CFatVirtualFileSystem::GetHandleInfo(int, SFileStat& stat)
{
    stat = m_stat;
    return true;
}

bool CFatVirtualFileSystem::GetPathInfo(const char*, SFileStat& stat)
{
    stat = m_stat;
    return true;
}

bool CFatVirtualFileSystem::GetClusterLinks(int cluster, int& refCount, int& next) const
{
    if (cluster < 1 || cluster > m_clusterCount || size_t(cluster) >= m_clusters.size())
        return false;
    refCount = m_clusters[size_t(cluster)].refCount;
    next = m_clusters[size_t(cluster)].next;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clusters
// ---------------------------------------------------------------------------------------------

int CFatVirtualFileSystem::ChainLength(int32_t first) const
{
    int links = 0;
    for (int32_t k = first; k != -1; k = m_clusters[size_t(k)].next) {
        if (k < 1 || k > m_clustersInUse || links >= m_clusterCount)
            return -1;   // out of range, freed, or a cycle
        ++links;
    }
    return links;
}

bool CFatVirtualFileSystem::ChainFits(const DirEntry& entry) const
{
    if (entry.storedLength < 0 || entry.uncompressedLength < 0)
        return false;
    if (entry.storedLength == 0)
        return entry.firstCluster == -1 || ChainLength(entry.firstCluster) >= 0;
    if (entry.firstCluster < 1)
        return false;
    int links = ChainLength(entry.firstCluster);
    int64_t needed = (int64_t(entry.storedLength) + m_clusterSize - 1) / m_clusterSize;
    return links >= 0 && links == needed;
}

int CFatVirtualFileSystem::GetFreeCluster()
{
    // Every cluster below the hint is in use, so the lowest free one is found without rescanning.
    for (int k = std::max(1, m_freeHint); k <= m_clusterCount; ++k) {
        if (m_clusters[size_t(k)].next != 0)
            continue;
        if (k <= m_clustersInUse) {
            m_freeHint = k + 1;
            return k;
        }
        if (k != m_clustersInUse + 1) {
            OLK_REPORT("\"%s\": actual cluster is not free", m_name.c_str());
            return -1;
        }
        // The archive grows by one cluster at its end.
        int64_t end = m_dataStart + int64_t(m_clustersInUse) * m_clusterSize;
        if (CVirtualFileSystem::Length(m_fileHandle) != end) {
            OLK_REPORT("\"%s\": error in add_cluster, bad size", m_name.c_str());
            return -1;
        }
        if (end + m_clusterSize > INT32_MAX) {
            OLK_REPORT("\"%s\", Disk full\n", m_name.c_str());
            return -1;
        }
        std::memset(m_scratch.get(), 0, size_t(m_clusterSize));
        Lock();
        bool ok = PositionArchive(end) && WriteArchiveBytes(m_scratch.get(), m_clusterSize);
        Unlock();
        if (!ok) {
            OLK_REPORT("\"%s\": error writing cluster", m_name.c_str());
            return -1;
        }
        ++m_clustersInUse;
        m_freeHint = k + 1;
        return k;
    }
    OLK_REPORT("\"%s\", Disk full\n", m_name.c_str());
    return -1;
}

bool CFatVirtualFileSystem::AddClusterToFile(FileInfo& info)
{
    if (info.position != info.storedLength) {
        OLK_REPORT("\"%s\": bad file position", m_name.c_str());
        return false;
    }
    if (info.currentCluster != -1 && m_clusters[size_t(info.currentCluster)].next != -1) {
        OLK_REPORT("\"%s\": bad cluster", m_name.c_str());
        return false;
    }
    int cluster = GetFreeCluster();
    if (cluster < 0) {
        OLK_REPORT("\"%s\": disk full", m_name.c_str());
        return false;
    }
    m_clusters[size_t(cluster)].refCount = 1;
    m_clusters[size_t(cluster)].next = -1;
    if (info.currentCluster == -1)
        info.firstCluster = cluster;
    else
        m_clusters[size_t(info.currentCluster)].next = cluster;
    info.currentCluster = cluster;
    std::memset(info.clusterBuffer.get(), 0, size_t(m_clusterSize));
    info.clusterLoaded = true;
    return true;
}

void CFatVirtualFileSystem::FreeClusters(int32_t first)
{
    // Bounded by the table size, so a damaged chain cannot loop.
    int steps = 0;
    for (int32_t k = first; k >= 1 && k <= m_clusterCount && steps <= m_clusterCount; ++steps) {
        ClusterEntry& entry = m_clusters[size_t(k)];
        int32_t next = entry.next;
        if (entry.refCount > 0)
            --entry.refCount;
        if (entry.refCount == 0) {
            entry.next = 0;
            m_freeHint = std::min(m_freeHint, k);
        }
        k = next;
    }
}

bool CFatVirtualFileSystem::ReadCluster(int32_t cluster, uint8_t* buffer)
{
    return ReadClusterRun(cluster, 1, m_clusterSize, buffer);
}

bool CFatVirtualFileSystem::ReadClusterRun(int32_t cluster, int count, int bytes, uint8_t* buffer)
{
    if (cluster == -1) {
        OLK_REPORT("eof cluster");
        return false;
    }
    if (cluster < 1 || count < 1 || cluster > m_clustersInUse || count > m_clustersInUse - cluster + 1
        || bytes < 1 || bytes > int64_t(count) * m_clusterSize) {
        OLK_REPORT("\"%s\": bad cluster", m_name.c_str());
        return false;
    }
    OLK_FS_LOCKED_SCOPE();
    if (!PositionArchive(m_dataStart + int64_t(cluster - 1) * m_clusterSize)) {
        OLK_REPORT("\"%s\": error while seeking", m_name.c_str());
        return false;
    }
    if (!ReadArchiveBytes(buffer, bytes)) {
        OLK_REPORT("\"%s\": error reading cluster", m_name.c_str());
        return false;
    }
    return true;
}

bool CFatVirtualFileSystem::WriteCluster(int32_t cluster, const uint8_t* data)
{
    if (cluster < 1 || cluster > m_clustersInUse) {
        OLK_REPORT("\"%s\": bad cluster", m_name.c_str());
        return false;
    }
    OLK_FS_LOCKED_SCOPE();
    if (!PositionArchive(m_dataStart + int64_t(cluster - 1) * m_clusterSize)) {
        OLK_REPORT("\"%s\": error while seeking", m_name.c_str());
        return false;
    }
    if (data != m_scratch.get())
        std::memcpy(m_scratch.get(), data, size_t(m_clusterSize));
    if (!WriteArchiveBytes(m_scratch.get(), m_clusterSize)) {
        OLK_REPORT("\"%s\": error writing cluster", m_name.c_str());
        return false;
    }
    return true;
}

bool CFatVirtualFileSystem::LoadCurrent(FileInfo& info)
{
    if (info.clusterLoaded)
        return true;
    if (!ReadCluster(info.currentCluster, info.clusterBuffer.get()))
        return false;
    info.clusterLoaded = true;
    return true;
}

// Moves the current cluster to the next of the chain (the position has reached its start).
bool CFatVirtualFileSystem::NextCluster(FileInfo& info)
{
    int32_t next = info.currentCluster >= 1 && info.currentCluster <= m_clusterCount
                       ? m_clusters[size_t(info.currentCluster)].next
                       : -1;
    if (next < 1 || next > m_clustersInUse) {
        OLK_REPORT("\"%s\": bad cluster", m_name.c_str());
        return false;
    }
    info.currentCluster = next;
    info.clusterLoaded = false;
    return true;
}

bool CFatVirtualFileSystem::SetActCluster(FileInfo& info, int32_t position)
{
    int64_t index = position / m_clusterSize;
    if (position == info.storedLength && position > 0 && position % m_clusterSize == 0)
        --index;   // the very end: the last cluster of the chain
    int32_t cluster = info.firstCluster;
    for (int64_t i = 0; i < index && cluster >= 1 && cluster <= m_clustersInUse; ++i)
        cluster = m_clusters[size_t(cluster)].next;
    if (cluster < 1 || cluster > m_clustersInUse) {
        OLK_REPORT("\"%s\": unexpected end of file", m_name.c_str());
        return false;
    }
    if (cluster != info.currentCluster) {
        info.currentCluster = cluster;
        info.clusterLoaded = false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Plain and compressed content
// ---------------------------------------------------------------------------------------------

int CFatVirtualFileSystem::ReadPlain(FileInfo& info, uint8_t* out, int count)
{
    if (info.position > info.storedLength) {
        OLK_REPORT("\"%s\": bad position in file", m_name.c_str());
        return 0;
    }
    count = std::min(count, info.storedLength - info.position);
    const int size = m_clusterSize;
    int done = 0;
    while (done < count) {
        int offset = info.position % size;
        int remaining = count - done;
        if (offset == 0 && remaining >= size && !info.clusterLoaded && info.currentCluster >= 1
            && info.currentCluster <= m_clustersInUse) {
            // Whole clusters go straight into the caller's memory: a run of neighbours in one
            // read, including the part of the last one that is asked for. Every link of the run
            // is the table's own, so the run stays inside the chain.
            int run = 1;
            while (int64_t(run) * size < remaining && info.currentCluster + run <= m_clustersInUse
                   && m_clusters[size_t(info.currentCluster + run - 1)].next == info.currentCluster + run)
                ++run;
            int bytes = int(std::min<int64_t>(remaining, int64_t(run) * size));
            if (!ReadClusterRun(info.currentCluster, run, bytes, out + done))
                break;
            info.currentCluster += run - 1;
            done += bytes;
            info.position += bytes;
        } else {
            if (!LoadCurrent(info))
                break;
            int n = std::min(remaining, size - offset);
            std::memcpy(out + done, info.clusterBuffer.get() + offset, size_t(n));
            done += n;
            info.position += n;
        }
        if (info.position % size == 0 && info.position < info.storedLength && !NextCluster(info))
            break;
    }
    return done;
}

int CFatVirtualFileSystem::WritePlain(FileInfo& info, const uint8_t* in, int count)
{
    const int size = m_clusterSize;
    int done = 0;
    while (done < count) {
        int offset = info.position % size;
        int remaining = count - done;
        bool atEnd = info.position == info.storedLength;
        if (offset == 0 && atEnd && !AddClusterToFile(info))
            break;
        if (offset == 0 && remaining >= size) {
            if (!WriteCluster(info.currentCluster, in + done))
                break;
            info.clusterLoaded = false;
            done += size;
            info.position += size;
        } else {
            if (!LoadCurrent(info))
                break;
            int n = std::min(remaining, size - offset);
            std::memcpy(info.clusterBuffer.get() + offset, in + done, size_t(n));
            if (!WriteCluster(info.currentCluster, info.clusterBuffer.get()))
                break;
            info.clusterLoaded = true;
            done += n;
            info.position += n;
        }
        info.storedLength = std::max(info.storedLength, info.position);
        if (info.position % size == 0 && info.position < info.storedLength && !NextCluster(info))
            break;
    }
    return done;
}

void CFatVirtualFileSystem::Rewind(FileInfo& info)
{
    info.windowStart = info.windowEnd = -1;
    info.position = 0;
    info.uncompressedPosition = 0;
    if (info.currentCluster != info.firstCluster) {
        info.currentCluster = info.firstCluster;
        info.clusterLoaded = false;
    }
}

int CFatVirtualFileSystem::ReadCompressed(FileInfo& info, uint8_t* out, int count)
{
    int done = 0;
    while (done < count) {
        if (info.windowStart >= 0 && info.windowStart < info.windowEnd) {
            int n = std::min(count - done, info.windowEnd - info.windowStart);
            std::memcpy(out + done, info.windowBuffer.get() + info.windowStart, size_t(n));
            info.windowStart += n;
            done += n;
            info.uncompressedPosition += n;
            continue;
        }
        info.windowStart = info.windowEnd = -1;
        if (info.position >= info.storedLength)
            break;
        uint8_t field[4];
        if (ReadPlain(info, field, 4) != 4) {
            OLK_REPORT("\"%s\": can't read size of the compressed block\n", m_name.c_str());
            break;
        }
        const int32_t blockLength = LoadI32LE(field);
        if (blockLength < 0 || blockLength > BLOCK_BUFFER_SIZE
            || blockLength > info.storedLength - info.position
            || ReadPlain(info, info.blockBuffer.get(), blockLength) != blockLength) {
            OLK_REPORT("\"%s\", can't read compressed block\n", m_name.c_str());
            break;
        }
        // A block never holds more than a window, so a caller asking for a whole window or more
        // gets the block unpacked straight into its memory.
        bool direct = count - done >= WINDOW_SIZE;
        uint8_t* target = direct ? out + done : info.windowBuffer.get();
        size_t produced = 0;
        const int result = InflateBlock(info.blockBuffer.get(), blockLength, target, produced);
        if (result == Z_BUF_ERROR) {
            OLK_REPORT("\"%s\": uncompressed data > window\n", m_name.c_str());
            break;
        }
        if (result != Z_OK) {
            OLK_REPORT("\"%s\": uncompress error (%i) in file %s (pos: %i)\n", m_name.c_str(), result,
                          info.name.c_str(), info.uncompressedPosition);
            break;
        }
        if (direct) {
            done += int(produced);
            info.uncompressedPosition += int(produced);
            continue;
        }
        info.windowStart = 0;
        info.windowEnd = int(produced);
    }
    return done;
}

void CFatVirtualFileSystem::InflaterDeleter::operator()(libdeflate_decompressor* inflater) const
{
    libdeflate_free_decompressor(inflater);
}

int CFatVirtualFileSystem::InflateBlock(const uint8_t* block, int blockLength, uint8_t* out, size_t& produced)
{
    OLK_FS_LOCKED_SCOPE();
    if (!m_inflater)
        m_inflater.reset(libdeflate_alloc_decompressor());
    if (m_inflater
        && libdeflate_zlib_decompress(m_inflater.get(), block, size_t(blockLength), out, WINDOW_SIZE, &produced)
               == LIBDEFLATE_SUCCESS)
        return Z_OK;
    // Refused (damaged, or larger than the window): zlib decides, so that the failure and its code are
    // the ones a reader has always seen, and any stream zlib accepts still reads.
    uLongf zlibProduced = WINDOW_SIZE;
    const int result = uncompress(out, &zlibProduced, block, uLong(blockLength));
    produced = size_t(zlibProduced);
    return result;
}

int CFatVirtualFileSystem::WriteCompressed(FileInfo& info, const uint8_t* in, int count)
{
    int pieces = count / WINDOW_SIZE;
    int done = 0;
    for (int i = 0; i <= pieces; ++i) {
        int pieceLength = i < pieces ? WINDOW_SIZE : count % WINDOW_SIZE;
        uLongf blockLength = BLOCK_BUFFER_SIZE;
        int result;
        {
            OLK_FS_LOCKED_SCOPE();
            result = compress(info.blockBuffer.get(), &blockLength, in + done, uLong(pieceLength));
        }
        if (result != Z_OK) {
            OLK_REPORT("\"%s\": compression failed (%i)", m_name.c_str(), result);
            return done;
        }
        uint8_t field[4];
        StoreU32LE(field, uint32_t(blockLength));
        int written = WritePlain(info, field, 4);
        if (written == 0)
            return done;
        if (written != 4 || WritePlain(info, info.blockBuffer.get(), int(blockLength)) != int(blockLength)) {
            OLK_REPORT("\"%s\": compressed file is not consistent", m_name.c_str());
            return done;
        }
        done += pieceLength;
        info.uncompressedLength += pieceLength;
        info.uncompressedPosition += pieceLength;
    }
    return done;
}

int CFatVirtualFileSystem::SeekCompressed(FileInfo& info, int offset, int whence)
{
    if (offset < 0 || whence == 2 || whence < 0 || whence > 2)
        return -1;
    std::vector<uint8_t> sink(65536);
    if (whence == 0) {
        if (info.mode & VFS_WRITE)
            return -1;
        Rewind(info);
        while (offset > 0) {
            int got = ReadCompressed(info, sink.data(), std::min(offset, int(sink.size())));
            if (got <= 0)
                break;
            offset -= got;
        }
        return 0;
    }
    while (offset > 0) {
        int got = ReadCompressed(info, sink.data(), std::min(offset, int(sink.size())));
        if (got <= 0)
            return -1;
        offset -= got;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Open and close
// ---------------------------------------------------------------------------------------------

CFatVirtualFileSystem::FileInfo* CFatVirtualFileSystem::GetInfo(int handle) const
{
    if (handle < 1 || handle >= MAX_FILES)
        return nullptr;
    return m_files[handle].get();
}

int CFatVirtualFileSystem::GetFreeSlot() const
{
    for (int handle = 1; handle < MAX_FILES; ++handle)
        if (!m_files[handle])
            return handle;
    return -1;
}

int CFatVirtualFileSystem::Open(const char* path, int mode, bool useHash)
{
    if (m_failed)
        return -1;
    if (!path) {
        OLK_REPORT("\"%s\": null file name (Open)", m_name.c_str());
        return -1;
    }
    if (!path[0])
        return -1;
    char normal[PATH_MAX_LENGTH];
    NormalizeSeparators(path, normal, '/', sizeof(normal));
    return OpenInternal(normal, mode, Kind::File, useHash);
}

bool CFatVirtualFileSystem::LookUp(const std::string& directory, const std::string& name, Kind kind,
                                   bool useHash, DirEntry& entry, int& rootIndex, bool& found)
{
    found = false;
    rootIndex = -1;
    if (directory == "!") {
        for (int i = 0; i < m_rootHighWater; ++i) {
            if (name == m_root[size_t(i)].name) {
                entry = m_root[size_t(i)];
                rootIndex = i;
                found = true;
                break;
            }
        }
        return true;
    }
    if (kind == Kind::File && useHash && m_hash.IsLoaded()) {
        int index = m_hash.Lookup(directory, name);
        if (index >= 0) {
            const FatNameHash::Entry* hit = m_hash.GetEntry(index);
            entry = DirEntry();
            std::memcpy(entry.name, name.c_str(), std::min<size_t>(name.size(), NAME_LENGTH));
            entry.flags = hit->values.flags;
            entry.firstCluster = hit->values.firstCluster;
            entry.storedLength = hit->values.storedLength;
            entry.uncompressedLength = hit->values.uncompressedLength;
            found = true;
            return true;
        }
    }
    int dirHandle = OpenInternal(directory.c_str(), VFS_READ, Kind::Directory, useHash);
    if (dirHandle < 0)
        return false;
    FileInfo& dir = *m_files[dirHandle];
    bool ok = true;
    uint8_t raw[ENTRY_SIZE];
    while (dir.position < dir.storedLength) {
        if (ReadPlain(dir, raw, ENTRY_SIZE) != ENTRY_SIZE) {
            OLK_REPORT("\"%s\": error reading directory for file", m_name.c_str());
            ok = false;
            break;
        }
        DirEntry candidate;
        if (!DecodeEntry(raw, candidate)) {
            OLK_REPORT("\"%s\": error reading directory for file", m_name.c_str());
            ok = false;
            break;
        }
        if (candidate.name[0] && name == candidate.name) {
            entry = candidate;
            found = true;
            break;
        }
    }
    CloseInternal(dirHandle);
    return ok;
}

bool CFatVirtualFileSystem::FindFreePlace(int dirHandle)
{
    FileInfo& dir = *m_files[dirHandle];
    uint8_t raw[ENTRY_SIZE];
    while (dir.position < dir.storedLength) {
        int32_t start = dir.position;
        if (ReadPlain(dir, raw, ENTRY_SIZE) != ENTRY_SIZE) {
            OLK_REPORT("\"%s\": error seeking directory for empty place", m_name.c_str());
            return false;
        }
        if (raw[0] == 0) {
            if (Seek(dirHandle, start, 0) != 0) {
                OLK_REPORT("\"%s\": error seeking in directory", m_name.c_str());
                return false;
            }
            return true;
        }
    }
    return true;
}

bool CFatVirtualFileSystem::CreateEntry(FileInfo& info, const std::string& directory, int flags)
{
    DirEntry entry;
    std::memcpy(entry.name, info.name.c_str(), std::min<size_t>(info.name.size(), NAME_LENGTH));
    entry.flags = flags;
    if (directory == "!") {
        int index = -1;
        for (int i = 0; i < m_rootHighWater; ++i)
            if (!m_root[size_t(i)].name[0]) {
                index = i;
                break;
            }
        if (index < 0) {
            if (m_rootHighWater >= m_rootCapacity) {
                OLK_REPORT("\"%s\": root directory full\n", m_name.c_str());
                return false;
            }
            index = m_rootHighWater++;
        }
        m_root[size_t(index)] = entry;
        info.rootIndex = index;
    } else {
        int dirHandle = OpenInternal(directory.c_str(), VFS_READ | VFS_WRITE, Kind::Directory, true);
        if (dirHandle < 0)
            return false;
        uint8_t raw[ENTRY_SIZE];
        EncodeEntry(entry, raw);
        bool ok = FindFreePlace(dirHandle);
        if (ok && WritePlain(*m_files[dirHandle], raw, ENTRY_SIZE) != ENTRY_SIZE) {
            OLK_REPORT("\"%s\": error writing directory for file", m_name.c_str());
            ok = false;
        }
        if (CloseInternal(dirHandle) != 0)
            ok = false;
        if (!ok)
            return false;
        info.rootIndex = -1;
    }
    info.flags = flags;
    info.firstCluster = info.currentCluster = -1;
    info.storedLength = info.uncompressedLength = 0;
    return true;
}

int CFatVirtualFileSystem::OpenInternal(const char* path, int mode, Kind kind, bool useHash)
{
    OLK_FS_LOCKED_SCOPE();
    if (m_openFiles >= MAX_FILES - 1)
        return -1;
    if (m_patches && kind == Kind::File) {
        if (CFatVirtualFileSystem* patch = m_patches->PatchFor(path)) {
            int patchHandle = patch->Open(path, mode, true);
            int slot = GetFreeSlot();
            if (patchHandle < 0 || slot < 0) {
                if (patchHandle >= 0)
                    patch->Close(patchHandle);
                return -1;
            }
            auto info = std::make_unique<FileInfo>();
            info->patch = patch;
            info->patchHandle = patchHandle;
            info->mode = mode;
            m_files[slot] = std::move(info);
            ++m_openFiles;
            return slot;
        }
    }
    if (mode & VFS_APPEND)
        mode = (mode & ~VFS_APPEND) | VFS_WRITE;
    if ((mode & VFS_WRITE) && !(m_mode & VFS_WRITE))
        return -1;
    size_t length = std::strlen(path);
    if (length == 0 || length >= PATH_MAX_LENGTH || path[length - 1] == '/' || path[length - 1] == '\\')
        return -1;
    int slot = GetFreeSlot();
    if (slot < 0)
        return -1;
    char dir[PATH_MAX_LENGTH], name[PATH_MAX_LENGTH], ext[PATH_MAX_LENGTH];
    SplitPath(path, dir, name, ext, sizeof(dir), sizeof(name), sizeof(ext));
    auto info = std::make_unique<FileInfo>();
    info->name = ext[0] ? std::string(name) + "." + ext : std::string(name);
    info->directory = dir[0] ? dir : "!";
    LowerCasePath(info->name);
    LowerCasePath(info->directory);
    info->mode = mode;
    if (info->name.empty() || info->name.size() > size_t(NAME_LENGTH))
        return -1;
    // The slot is reserved while parent directories are opened below it.
    m_files[slot] = std::make_unique<FileInfo>();
    ++m_openFiles;
    auto release = [this, slot] {
        m_files[slot].reset();
        --m_openFiles;
        return -1;
    };

    DirEntry entry;
    int rootIndex = -1;
    bool found = false;
    if (!LookUp(info->directory, info->name, kind, useHash, entry, rootIndex, found))
        return release();
    bool write = (mode & VFS_WRITE) != 0;
    bool truncate = (mode & VFS_TRUNCATE) != 0;
    if (found) {
        bool isDirectory = (entry.flags & ENTRY_DIRECTORY) != 0;
        bool isFile = (entry.flags & ENTRY_FILE) != 0;
        if ((kind == Kind::File && isDirectory) || (kind == Kind::Directory && isFile) || (!isFile && !isDirectory))
            return release();
        if ((entry.flags & ENTRY_READ_ONLY) && (write || truncate))
            return release();
        if ((entry.flags & ENTRY_COMPRESSED) && write && !truncate)
            return release();
        if (!ChainFits(entry))
            return release();   // a damaged entry: its chain does not hold its length
        info->flags = entry.flags;
        info->firstCluster = info->currentCluster = entry.firstCluster;
        info->storedLength = entry.storedLength;
        info->uncompressedLength = (entry.flags & ENTRY_COMPRESSED) ? entry.uncompressedLength : 0;
        info->rootIndex = rootIndex;
        if (write && truncate) {
            FreeClusters(entry.firstCluster);
            info->firstCluster = info->currentCluster = -1;
            info->storedLength = info->uncompressedLength = 0;
        } else if (write && entry.storedLength > 0 && m_clusters[size_t(entry.firstCluster)].refCount > 1) {
            return release();   // a linked file shares its clusters
        }
        if (info->storedLength == 0)
            info->currentCluster = -1;
        info->AllocateBuffers(m_clusterSize);
    } else {
        bool create = (mode & (VFS_CREATE | VFS_COMPRESSED)) != 0;
        if (!create || !write)
            return release();
        int flags = kind == Kind::Directory ? ENTRY_DIRECTORY : ENTRY_FILE;
        if (kind == Kind::File && (mode & VFS_COMPRESSED))
            flags |= ENTRY_COMPRESSED;
        if (!CreateEntry(*info, info->directory, flags))
            return release();
        info->AllocateBuffers(m_clusterSize);
    }
    m_files[slot] = std::move(info);
    return slot;
}

int CFatVirtualFileSystem::CloseInternal(int handle)
{
    OLK_FS_LOCKED_SCOPE();
    FileInfo* info = GetInfo(handle);
    if (!info)
        return -1;
    int result = 0;
    if (info->patch)
        result = info->patch->Close(info->patchHandle);
    else if (info->mode & VFS_WRITE)
        result = UpdateDirectoryEntry(*info, nullptr, false) ? 0 : -1;
    m_files[handle].reset();
    --m_openFiles;
    return result;
}

bool CFatVirtualFileSystem::UpdateDirectoryEntry(FileInfo& info, const char* newName, bool erase)
{
    DirEntry entry;
    std::string name = newName ? newName : info.name;
    LowerCasePath(name);
    if (!erase) {
        std::memcpy(entry.name, name.c_str(), std::min<size_t>(name.size(), NAME_LENGTH));
        entry.flags = info.flags;
        entry.firstCluster = info.firstCluster;
        entry.storedLength = info.storedLength;
        entry.uncompressedLength = (info.flags & ENTRY_COMPRESSED) ? info.uncompressedLength : 0;
    } else {
        entry.firstCluster = 0;   // an erased entry is 88 zero bytes
    }
    // Files below a renamed, moved or erased directory have new paths: their hash entries go.
    if ((erase || newName) && (info.flags & ENTRY_DIRECTORY) && m_hash.IsLoaded())
        m_hash.InvalidatePrefix(FatNameHash::MakeKey(info.directory == "!" ? "" : info.directory, info.name) + "/");
    if (info.rootIndex >= 0) {
        m_root[size_t(info.rootIndex)] = entry;
        return true;
    }
    int dirHandle = OpenInternal(info.directory.c_str(), VFS_READ | VFS_WRITE, Kind::Directory, true);
    if (dirHandle < 0)
        return false;
    FileInfo& dir = *m_files[dirHandle];
    uint8_t raw[ENTRY_SIZE];
    bool located = false, ok = true;
    while (dir.position < dir.storedLength) {
        int32_t start = dir.position;
        DirEntry candidate;
        if (ReadPlain(dir, raw, ENTRY_SIZE) != ENTRY_SIZE || !DecodeEntry(raw, candidate)) {
            OLK_REPORT("\"%s\": error reading directory for file", m_name.c_str());
            ok = false;
            break;
        }
        if (candidate.name[0] && info.name == candidate.name) {
            if (Seek(dirHandle, start, 0) != 0) {
                OLK_REPORT("\"%s\": error seeking in directory", m_name.c_str());
                ok = false;
            }
            located = true;
            break;
        }
    }
    if (ok && located) {
        if (erase)
            std::memset(raw, 0, sizeof(raw));
        else
            EncodeEntry(entry, raw);
        ok = WritePlain(dir, raw, ENTRY_SIZE) == ENTRY_SIZE;
        if (ok && m_hash.IsLoaded() && !(info.flags & ENTRY_DIRECTORY)) {
            if (erase || newName)
                m_hash.Invalidate(info.directory, info.name);
            else
                m_hash.Update(info.directory, info.name,
                              {entry.flags, entry.storedLength, entry.uncompressedLength, entry.firstCluster});
        }
    }
    if (CloseInternal(dirHandle) != 0)
        ok = false;
    return ok && located;
}

int CFatVirtualFileSystem::Close(int handle)
{
    if (m_failed || !GetInfo(handle))
        return -1;
    return CloseInternal(handle);
}

// ---------------------------------------------------------------------------------------------
// Handle operations
// ---------------------------------------------------------------------------------------------

template <class Patched, class Local>
int CFatVirtualFileSystem::OnOpenFile(int handle, Patched patched, Local local)
{
    FileInfo* info = GetInfo(handle);
    if (!info)
        return -1;
    if (info->patch)
        return patched(*info->patch, info->patchHandle);
    return local(*info);
}

int CFatVirtualFileSystem::Read(int handle, void* buffer, int count)
{
    return OnOpenFile(
        handle, [&](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Read(patchHandle, buffer, count); },
        [&](FileInfo& info) {
            if (!buffer) {
                OLK_REPORT("\"%s\": null buffer (Read)", m_name.c_str());
                return -1;
            }
            if (!(info.mode & VFS_READ) || count < 0)
                return -1;
            if (count == 0)
                return 0;
            uint8_t* out = static_cast<uint8_t*>(buffer);
            if (info.flags & ENTRY_COMPRESSED)
                return ReadCompressed(info, out, count);
            return ReadPlain(info, out, count);
        });
}

int CFatVirtualFileSystem::Write(int handle, const void* buffer, int count)
{
    // Files of a patch archive are never written through the archive they are laid over.
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem&, int) { return -1; },
        [&](FileInfo& info) {
            if (!buffer) {
                OLK_REPORT("\"%s\": null buffer (Write)", m_name.c_str());
                return -1;
            }
            if (!(info.mode & VFS_WRITE) || count < 0)
                return -1;
            if (count == 0)
                return 0;
            const uint8_t* in = static_cast<const uint8_t*>(buffer);
            if (info.flags & ENTRY_COMPRESSED)
                return WriteCompressed(info, in, count);
            return WritePlain(info, in, count);
        });
}

int CFatVirtualFileSystem::Flush(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Flush(patchHandle); },
        [](FileInfo&) { return 0; });
}

int CFatVirtualFileSystem::Eof(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Eof(patchHandle); },
        [](FileInfo& info) {
            if (info.flags & ENTRY_COMPRESSED)
                return info.uncompressedPosition == info.uncompressedLength ? 1 : 0;
            return info.position == info.storedLength ? 1 : 0;
        });
}

int CFatVirtualFileSystem::Seek(int handle, int offset, int whence)
{
    return OnOpenFile(
        handle,
        [&](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Seek(patchHandle, offset, whence); },
        [&](FileInfo& info) {
            if (info.flags & ENTRY_COMPRESSED)
                return SeekCompressed(info, offset, whence);
            if (info.storedLength == 0)
                return offset == 0 && whence >= 0 && whence <= 2 ? 0 : -1;
            int64_t target;
            switch (whence) {
            case 0:
                target = offset;
                break;
            case 1:
                target = int64_t(info.position) + offset;
                break;
            case 2:
                target = int64_t(info.storedLength) - offset;
                if (offset < 0)
                    return -1;   // never past the stored length
                break;
            default:
                return -1;
            }
            if (target < 0 || target > info.storedLength)
                return -1;
            if (!SetActCluster(info, int32_t(target)))
                return -1;
            info.position = int32_t(target);
            return 0;
        });
}

int CFatVirtualFileSystem::Tell(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Tell(patchHandle); },
        [](FileInfo& info) { return (info.flags & ENTRY_COMPRESSED) ? info.uncompressedPosition : info.position; });
}

int CFatVirtualFileSystem::Length(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Length(patchHandle); },
        [](FileInfo& info) { return (info.flags & ENTRY_COMPRESSED) ? info.uncompressedLength : info.storedLength; });
}

int CFatVirtualFileSystem::Getc(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Getc(patchHandle); },
        [&](FileInfo&) {
            uint8_t byte;
            return Read(handle, &byte, 1) == 1 ? int(byte) : -1;
        });
}

int CFatVirtualFileSystem::Putc(int ch, int handle)
{
    return OnOpenFile(
        handle, [&](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Putc(ch, patchHandle); },
        [&](FileInfo&) {
            uint8_t byte = uint8_t(ch);
            return Write(handle, &byte, 1);
        });
}

int CFatVirtualFileSystem::Gets(char* buffer, int size, int handle)
{
    return OnOpenFile(
        handle, [&](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Gets(buffer, size, patchHandle); },
        [&](FileInfo&) { return Read(handle, buffer, size); });
}

int CFatVirtualFileSystem::Puts(const char* text, int handle)
{
    return OnOpenFile(
        handle, [&](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Puts(text, patchHandle); },
        [&](FileInfo&) { return text ? Write(handle, text, int(std::strlen(text))) : -1; });
}

int CFatVirtualFileSystem::Ungetc(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Ungetc(patchHandle); },
        [this](FileInfo&) { return ReportUnsupported(m_name, "Ungetc"); });
}

int CFatVirtualFileSystem::Peek(int handle)
{
    return OnOpenFile(
        handle, [](CFatVirtualFileSystem& patch, int patchHandle) { return patch.Peek(patchHandle); },
        [this](FileInfo&) { return ReportUnsupported(m_name, "Peek"); });
}

int CFatVirtualFileSystem::GetFilePosInVFS(int handle)
{
    FileInfo* info = GetInfo(handle);
    if (!info || info->patch || info->storedLength == 0)
        return -1;
    if (info->firstCluster == 0) {
        OLK_REPORT("\"%s\": bad number of cluster", m_name.c_str());
        return -1;
    }
    int64_t offset = m_dataStart + int64_t(info->firstCluster - 1) * m_clusterSize;
    return offset > INT32_MAX ? -1 : int(offset);
}

int CFatVirtualFileSystem::GetFilePosInVFS(const char* path)
{
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return -1;
    int offset = GetFilePosInVFS(handle);
    Close(handle);
    return offset;
}

int CFatVirtualFileSystem::GetFirstCluster(const char* path)
{
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return -1;
    FileInfo* info = GetInfo(handle);
    int first = info->patch ? -1 : info->firstCluster;
    Close(handle);
    return first;
}

} // namespace olk
