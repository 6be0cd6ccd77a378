// Directories of an archive, and the transfers between an archive and the working directory.
#include "olk/CFatVirtualFileSystem.h"

#include "olk/LogFacility.h"
#include "olk/VFSPatchManager.h"
#include "platform/PlatFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace olk {

namespace {

constexpr int PATH_MAX_LENGTH = 1024;
constexpr int TRANSFER_PIECE = 100000;

// An empty dir yields the bare name, with no leading slash that would turn a relative path into an
// absolute one. A dir that already ends in a separator gets no second one, so "out/" and "a.txt"
// give "out/a.txt".
std::string Join(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/' || dir.back() == '\\')
        return dir + name;
    return dir + "/" + name;
}

// Brings a path to '/' separators, so callers test and cut the last character against '/' alone.
// The work goes through a buffer of PATH_MAX_LENGTH bytes, which bounds the result.
std::string Normal(const char* path)
{
    char out[PATH_MAX_LENGTH];
    NormalizeSeparators(path, out, '/', sizeof(out));
    return out;
}

// A name taken from an archive entry that is safe as one component of a working-directory path.
bool IsSafeName(const char* name)
{
    return name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !std::strchr(name, '/')
           && !std::strchr(name, '\\');
}

// A relative path without "." or ".." components, safe below a target folder.
bool IsSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    // Cuts the path at either separator. For "a/.." the parts are "a" (start 0, end 1) and ".."
    // (start 2, end 4), which is refused. The last part sets start to size + 1, and that ends the
    // loop. A trailing slash leaves start equal to size, which substr accepts and answers with an
    // empty part.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Listings
// ---------------------------------------------------------------------------------------------

bool CFatVirtualFileSystem::OpenDir(const char* path, const char* mask, SDirectory& dir)
{
    if (m_failed || !path)
        return false;
    // A listing may be reused without closing it first: its masks and directory handle are
    // released here, before the fields are overwritten.
    CloseDir(dir);
    std::string listed = path;
    if (listed.empty() || (listed.back() != '/' && listed.back() != '\\'))
        listed += '/';
    // A separator has been appended by now, so "", "." and "!" arrive as "/", "./" and "!/". The
    // root needs its own case because its entries sit in m_root and not in a cluster chain.
    bool root = listed == "/" || listed == "./" || listed == "!/" || listed == "\\" || listed == ".\\";
    std::string stored = Normal(listed.c_str());
    if (!stored.empty() && stored.back() == '/')
        stored.pop_back();
    // The cursor tells ReadDir and CloseDir which kind of listing this is: 0 or more is an index
    // into m_root and no handle is held, while -1 means the entries are read through dir.handle.
    dir.handle = -1;
    if (root) {
        dir.cursor = 0;
        stored.clear();
    } else {
        // The directory is opened like a file and keeps its place in the open-file table until
        // CloseDir.
        dir.handle = OpenInternal(stored.c_str(), VFS_READ, Kind::Directory, true);
        if (dir.handle < 0)
            return false;
        dir.cursor = -1;
    }
    // dir.open is still unset here, so CloseDir would not release the handle; it has to be closed
    // on this path.
    if (!CompileMasks(mask ? mask : "*", dir)) {
        if (dir.handle >= 0)
            CloseInternal(dir.handle);
        dir.handle = -1;
        return false;
    }
    // The stored path has no trailing slash and is empty for the root. ExtractDirectory joins
    // child names onto it.
    std::snprintf(dir.path, sizeof(dir.path), "%s", stored.c_str());
    dir.open = true;
    return true;
}

// Returns a pointer to dir.info, which the next call on the same listing overwrites, so a caller
// that needs the name longer must copy it. Null means the end, a failed read or a listing that is
// not open.
CVirtualFileSystem::SFileInfo* CFatVirtualFileSystem::ReadDir(SDirectory& dir)
{
    if (m_failed || !dir.open)
        return nullptr;
    for (;;) {
        DirEntry entry;
        if (dir.cursor >= 0) {
            // Entries erased below the high-water mark are passed over, not taken as the end.
            if (dir.cursor >= m_rootHighWater)
                return nullptr;
            entry = m_root[size_t(dir.cursor++)];
        } else {
            FileInfo* info = GetInfo(dir.handle);
            // A directory is a sequence of ENTRY_SIZE records, and its stored length marks the
            // end. Reading moves info->position, so the open handle itself remembers where the
            // listing stands.
            if (!info || info->position >= info->storedLength)
                return nullptr;
            uint8_t raw[ENTRY_SIZE];
            if (ReadPlain(*info, raw, ENTRY_SIZE) != ENTRY_SIZE || !DecodeEntry(raw, entry))
                return nullptr;
        }
        if (!entry.name[0])
            continue;   // a free entry
        bool isDirectory = (entry.flags & ENTRY_DIRECTORY) != 0;
        // The masks filter files and nothing else. Directories come through whatever the mask, so
        // a caller can still descend into them.
        if (!isDirectory && !MatchesMasks(dir, entry.name))
            continue;
        SFileInfo& info = dir.info;
        info = SFileInfo();
        // Copies 65 bytes, the 64 of a full-length name and its terminator; info.name must have
        // room for them.
        std::memcpy(info.name, entry.name, sizeof(entry.name));
        info.isDirectory = isDirectory ? 1 : 0;
        info.isFile = (entry.flags & ENTRY_FILE) ? 1 : 0;
        info.readOnly = (entry.flags & ENTRY_READ_ONLY) ? 1 : 0;
        info.size = 0;
        return &info;
    }
}

// May be called twice, or after a failed OpenDir, because both the handle and the open flag are
// reset. A root listing has a cursor of 0 or more and owns no handle to close.
void CFatVirtualFileSystem::CloseDir(SDirectory& dir)
{
    FreeMasks(dir);
    if (dir.open && dir.cursor < 0 && dir.handle >= 0)
        CloseInternal(dir.handle);
    dir.handle = -1;
    dir.open = false;
}

// ---------------------------------------------------------------------------------------------
// Existence and directories
// ---------------------------------------------------------------------------------------------

int CFatVirtualFileSystem::FileExists(const char* path)
{
    // The results are 1 for a file, 2 for a directory, 0 for absent and -1 for a null or empty
    // path. Callers that need a free name test for "!= 0", which turns down the invalid path as
    // well.
    if (!path) {
        OLK_REPORT("\"%s\": null file name (FileExists)\n", m_name.c_str());
        return -1;
    }
    if (!path[0])
        return -1;
    if (m_failed)
        return 0;
    std::string normal = Normal(path);
    // When a patch is named for the path, its answer stands and the archive's own entries are not
    // looked at.
    if (m_patches)
        if (CFatVirtualFileSystem* patch = m_patches->PatchFor(normal.c_str()))
            return patch->FileExists(normal.c_str());
    if (normal.back() == '/')
        normal.pop_back();
    // "/" becomes empty after the cut and gives 0, so the root is not reported as a directory.
    // GetSize tests for the root itself for this reason.
    if (normal.empty())
        return 0;
    char dirPart[PATH_MAX_LENGTH], name[PATH_MAX_LENGTH], ext[PATH_MAX_LENGTH];
    SplitPath(normal.c_str(), dirPart, name, ext, sizeof(dirPart), sizeof(name), sizeof(ext));
    // The split drops the dot between base name and extension, while entries store the whole name,
    // so "a" and "txt" are put together as "a.txt" again.
    std::string file = ext[0] ? std::string(name) + "." + ext : std::string(name);
    // "!" stands for the root directory in lookups and in FileInfo::directory.
    std::string directory = dirPart[0] ? dirPart : "!";
    LowerCasePath(file);
    LowerCasePath(directory);
    // An entry has 64 bytes for its name, so a longer name cannot be in the archive and no lookup
    // is needed.
    if (file.empty() || file.size() > size_t(NAME_LENGTH))
        return 0;
    DirEntry entry;
    int rootIndex;
    bool found;
    // The lookup runs under the lock and fills a local copy of the entry, which can be examined
    // after Unlock. With 99 or more of the 100 file slots taken, no lookup is made and the path
    // counts as absent.
    Lock();
    bool ok = m_openFiles < 99 && LookUp(directory, file, Kind::File, true, entry, rootIndex, found);
    Unlock();
    if (!ok || !found)
        return 0;
    if (entry.flags & ENTRY_DIRECTORY)
        return 2;
    return (entry.flags & ENTRY_FILE) ? 1 : 0;
}

bool CFatVirtualFileSystem::DirectoryExists(const char* path)
{
    return path && FileExists(path) == 2;
}

// With okIfExists an existing directory is a success. An existing file of that name is not: it
// falls through to CreateDir, which returns -1.
int CFatVirtualFileSystem::MakeDir(const char* path, bool okIfExists)
{
    if (okIfExists && DirectoryExists(path))
        return 0;
    return CreateDir(path);
}

int CFatVirtualFileSystem::CreateDir(const char* path)
{
    if (m_failed || !path || FileExists(path) != 0)
        return -1;
    std::string normal = Normal(path);
    if (!normal.empty() && normal.back() == '/')
        normal.pop_back();
    if (normal.empty())
        return -1;
    // Opening with VFS_CREATE makes the directory, and nothing is written to it here. The result
    // is that of the close, so a failure there is a failure to create.
    int handle = OpenInternal(normal.c_str(), VFS_READ | VFS_WRITE | VFS_CREATE, Kind::Directory, true);
    if (handle < 0)
        return -1;
    return CloseInternal(handle);
}

int CFatVirtualFileSystem::ForceDir(const char* path)
{
    // The walk over the components is the working directory's; MakeDir and DirectoryExists are ours.
    return m_failed ? -1 : CVirtualFileSystem::ForceDir(path);
}

// ---------------------------------------------------------------------------------------------
// Renaming, moving and linking
// ---------------------------------------------------------------------------------------------

bool CFatVirtualFileSystem::RenameFile(const char* path, const char* newName)
{
    // The new name must fit the 64-byte name field and be a single component. A separator in it
    // would suggest a change of directory, which is the job of Move.
    if (m_failed || !path || !newName || std::strlen(newName) >= 65 || !IsSafeName(newName))
        return false;
    if (FileExists(path) != 1)
        return false;
    char target[260];
    ReplaceFileName(path, newName, target);
    // Nothing of either kind may exist under the new name. This also refuses a change of case
    // alone: lookups use lower case, so "a.txt" renamed to "A.TXT" finds itself.
    if (FileExists(target) != 0)
        return false;
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return false;
    FileInfo* info = GetInfo(handle);
    // Only the directory entry is rewritten; the file's clusters stay where they are. A file
    // redirected to a patch is refused, since its entry belongs to another archive.
    bool ok = !info->patch && UpdateDirectoryEntry(*info, newName, false);
    CloseInternal(handle);
    return ok;
}

// Changes one entry, that of the directory itself. Entries below it hold bare names without a
// path, so the whole subtree follows without being touched.
bool CFatVirtualFileSystem::RenameDir(const char* path, const char* newName)
{
    if (m_failed || !path || !newName || std::strlen(newName) >= 65 || !IsSafeName(newName))
        return false;
    if (FileExists(path) != 2)
        return false;
    char target[260];
    ReplaceFileName(path, newName, target);
    if (FileExists(target) != 0)
        return false;
    std::string normal = Normal(path);
    if (!normal.empty() && normal.back() == '/')
        normal.pop_back();
    int handle = OpenInternal(normal.c_str(), VFS_READ, Kind::Directory, true);
    if (handle < 0)
        return false;
    bool ok = UpdateDirectoryEntry(*GetInfo(handle), newName, false);
    CloseInternal(handle);
    return ok;
}

// Moves without copying file data: an empty entry is made at the target, and then the source's
// cluster chain, lengths and flags are written into it while the source entry is erased.
bool CFatVirtualFileSystem::Move(const char* from, const char* to)
{
    if (m_failed || !from || !to)
        return false;
    int kind = FileExists(from);
    std::string source = Normal(from), target = Normal(to);
    // Both paths get the same form, without outer slashes and in lower case, so that the
    // comparisons below work on text: "/Data/A/" and "data/a" are the same path.
    for (std::string* p : {&source, &target}) {
        if (!p->empty() && p->back() == '/')
            p->pop_back();
        if (!p->empty() && p->front() == '/')
            p->erase(0, 1);
        LowerCasePath(*p);
    }
    if (target.empty() || source == target)
        return false;
    int fromHandle = -1, toHandle = -1;
    if (kind == 1) {
        if (FileExists(target.c_str()) != 0)
            return false;
        char dir[256];
        SplitPath(target.c_str(), dir, nullptr, nullptr, sizeof(dir), 0, 0);
        if (dir[0])
            ForceDir(dir);
        // The target is created empty and closed first. Opening it again gives a record with the
        // directory and root index of the new entry, which the takeover below reuses.
        int created = Open(target.c_str(), VFS_READ | VFS_WRITE | VFS_CREATE, true);
        if (created < 0 || CloseInternal(created) != 0)
            return false;
        fromHandle = Open(source.c_str(), VFS_READ, true);
        toHandle = Open(target.c_str(), VFS_READ, true);
    } else if (kind == 2) {
        // A directory cannot move below itself: its chain would contain its own entry.
        if (target.compare(0, source.size() + 1, source + "/") == 0 || FileExists(target.c_str()) != 0)
            return false;
        // Creates the target directory itself along with missing parents. It starts empty, and its
        // entry then receives the source's chain.
        if (ForceDir(target.c_str()) != 0)
            return false;
        fromHandle = OpenInternal(source.c_str(), VFS_READ, Kind::Directory, true);
        toHandle = OpenInternal(target.c_str(), VFS_READ, Kind::Directory, true);
    } else {
        return false;
    }
    bool ok = false;
    FileInfo* fromInfo = GetInfo(fromHandle);
    FileInfo* toInfo = GetInfo(toHandle);
    if (fromInfo && toInfo && !fromInfo->patch && !toInfo->patch) {
        // Combines the two records: name, directory and root index say where the entry is written
        // and come from the target, while the flags, chain and lengths come from the source.
        FileInfo takeover;
        takeover.name = toInfo->name;
        takeover.directory = toInfo->directory;
        takeover.rootIndex = toInfo->rootIndex;
        takeover.flags = fromInfo->flags;
        takeover.firstCluster = fromInfo->firstCluster;
        takeover.storedLength = fromInfo->storedLength;
        takeover.uncompressedLength = fromInfo->uncompressedLength;
        // The erase goes first, and its failure leaves the target entry alone. In the other order,
        // a failed erase would leave two entries on one chain whose reference counts had not been
        // raised, as Link raises them.
        ok = UpdateDirectoryEntry(*fromInfo, nullptr, true) && UpdateDirectoryEntry(takeover, nullptr, false);
    }
    if (fromHandle >= 0)
        CloseInternal(fromHandle);
    if (toHandle >= 0)
        CloseInternal(toHandle);
    return ok;
}

// Gives a file a second directory entry that shares its cluster chain. Each cluster of the chain
// counts its owners, so the counts must rise with the new entry.
int CFatVirtualFileSystem::Link(const char* existing, const char* newPath)
{
    if (m_failed || !existing || !newPath)
        return -1;
    int source = Open(existing, VFS_READ, true);
    if (source < 0)
        return -1;
    FileInfo* from = GetInfo(source);
    // An empty file has no clusters to share, and a patched file's chain lies in another archive;
    // neither can be linked.
    if (from->patch || from->storedLength == 0 || FileExists(newPath) != 0) {
        CloseInternal(source);
        return -1;
    }
    int created = Open(newPath, VFS_READ | VFS_WRITE | VFS_CREATE, true);
    if (created < 0) {
        CloseInternal(source);
        return -1;
    }
    from = GetInfo(source);
    FileInfo* to = GetInfo(created);
    // The record of the new file takes over the source's content fields, the compressed flag
    // included, since the shared bytes can be read correctly only in the same form. No entry is
    // written in this function, so the values depend on CloseInternal(created) to be stored.
    to->flags = from->flags;
    to->firstCluster = to->currentCluster = from->firstCluster;
    to->storedLength = from->storedLength;
    to->uncompressedLength = from->uncompressedLength;
    int steps = 0;
    // For the chain 3, 4, -1 the counts of clusters 3 and 4 go up by one and the -1 ends the walk.
    // The range test keeps a damaged link from indexing outside the table, and the step limit ends
    // a chain that runs in a circle.
    for (int32_t k = from->firstCluster; k >= 1 && k <= m_clustersInUse && steps < m_clusterCount; ++steps) {
        ++m_clusters[size_t(k)].refCount;
        k = m_clusters[size_t(k)].next;
    }
    int first = CloseInternal(created);
    int second = CloseInternal(source);
    return first == 0 && second == 0 ? 0 : -1;
}

int CFatVirtualFileSystem::IsFragmented(const char* path)
{
    if (!path) {
        OLK_REPORT("\"%s\": null file name (IsFragmented)\n", m_name.c_str());
        return -1;
    }
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return -1;
    FileInfo* info = GetInfo(handle);
    int result = -1;
    // Patched and empty files keep the result -1. OpenWinHandle accepts nothing but 0, so both are
    // turned down there.
    if (!info->patch && info->storedLength > 0 && info->firstCluster >= 1) {
        result = 0;
        int steps = 0;
        for (int32_t k = info->firstCluster; k >= 1 && k <= m_clustersInUse && steps < m_clusterCount; ++steps) {
            int32_t next = m_clusters[size_t(k)].next;
            // A chain is contiguous when each link points to the next cluster number: 5, 6, 7
            // gives 0, while 5, 6, 9 gives 1 at the step from 6 to 9.
            if (next != -1 && next != k + 1)
                result = 1;
            k = next;
        }
    }
    CloseInternal(handle);
    return result;
}

int CFatVirtualFileSystem::IsCompressed(const char* path)
{
    if (!path) {
        OLK_REPORT("\"%s\": null file name (IsCompressed)\n", m_name.c_str());
        return -1;
    }
    int handle = Open(path, VFS_READ, true);
    if (handle < 0)
        return -1;
    FileInfo* info = GetInfo(handle);
    // A redirected file is judged by the patch that holds it, as the flags of the local record do
    // not describe it.
    int result = info->patch ? info->patch->IsCompressed(path) : (info->flags & ENTRY_COMPRESSED) ? 8 : 0;
    CloseInternal(handle);
    return result;
}

WinHandle CFatVirtualFileSystem::OpenWinHandle(const char* path, bool counted)
{
    if (!path) {
        OLK_REPORT("\"%s\": null file name (OpenWinHandle)\n", m_name.c_str());
        return NO_WIN_HANDLE;
    }
    if (m_failed)
        return NO_WIN_HANDLE;
    if (m_patches)
        if (CFatVirtualFileSystem* patch = m_patches->PatchFor(Normal(path).c_str()))
            return patch->OpenWinHandle(path, false);
    // The caller will read raw bytes straight from the archive file, so the content must be plain
    // and lie in consecutive clusters. An empty file fails here too, because IsFragmented returns
    // -1 for it.
    if (FileExists(path) != 1 || IsFragmented(path) != 0 || IsCompressed(path) != 0)
        return NO_WIN_HANDLE;
    int offset = GetFilePosInVFS(path);
    if (offset < 0)
        return NO_WIN_HANDLE;
    // The qualified call opens the archive file itself in the working directory; an unqualified
    // one would come back to this override. The handle does not stop at the end of the inner file,
    // so the caller must keep to its length.
    WinHandle handle = CVirtualFileSystem::OpenWinHandle(m_name.c_str(), counted);
    if (handle == NO_WIN_HANDLE)
        return NO_WIN_HANDLE;
    if (plat::file::SeekFile(handle, offset, 0) != offset) {
        CVirtualFileSystem::CloseWinHandle(handle);
        return NO_WIN_HANDLE;
    }
    return handle;
}

// ---------------------------------------------------------------------------------------------
// Transfers
// ---------------------------------------------------------------------------------------------

int CFatVirtualFileSystem::GetFile(const char* path, int handle, CVirtualFileSystem* dest, bool)
{
    if (!dest) {
        OLK_REPORT("null file system(GetFile)\n");
        return -1;
    }
    if (!path) {
        OLK_REPORT("\"%s\": null file name (GetFile)\n", m_name.c_str());
        return -1;
    }
    // The public Open, Length and Read follow a redirection, so a patched file is copied from its
    // patch.
    int source = Open(path, VFS_READ, true);
    if (source < 0)
        return -1;
    std::vector<uint8_t> piece(TRANSFER_PIECE);
    // The length is fixed before the loop and counts down: 250,000 bytes go over in pieces of
    // 100,000, 100,000 and 50,000. An empty file copies nothing and returns 0.
    int left = Length(source);
    int result = 0;
    while (left > 0) {
        int got = Read(source, piece.data(), std::min(left, TRANSFER_PIECE));
        if (got <= 0) {
            result = -1;   // the archive holds less than its entry promises
            break;
        }
        if (dest->Write(handle, piece.data(), got) != got)
            OLK_REPORT("\"%s\": error while writing to file (GetFile)\n", m_name.c_str());
        left -= got;
    }
    Close(source);
    return result;
}

int CFatVirtualFileSystem::GetDirectory(const char* dir, const char* destRoot, bool overwrite)
{
    if (!dir) {
        OLK_REPORT("\"%s\": null dir name (GetDirectory)\n", m_name.c_str());
        return -1;
    }
    // Each non-empty directory owns at least one cluster, so a sound archive never lists more
    // directories than that; a damaged one whose directories share chains stops here.
    int budget = m_clustersInUse + m_rootCapacity + 1;
    return ExtractDirectory(dir, destRoot ? destRoot : "./", overwrite, budget);
}

// Extracts depth first. dir grows with each level while destRoot stays the same, and the output
// folder is made from the two. Unsafe names, failed copies and failed subdirectories are
// remembered in the result and the listing goes on; an output file that exists without overwrite,
// or cannot be opened, ends this level.
int CFatVirtualFileSystem::ExtractDirectory(const std::string& dir, const std::string& destRoot, bool overwrite,
                                            int& budget)
{
    // The counter is shared by the whole recursion. With 40 clusters in use and 128 root entries
    // it starts at 169, so the 170th directory is refused.
    if (--budget < 0)
        return -1;
    SDirectory listing;
    if (!OpenDir(dir.c_str(), "*", listing))
        return -1;
    CVirtualFileSystem wd;
    std::string folder = dir.empty() ? destRoot : Join(destRoot, dir);
    // For the archive root, destRoot is used as it is; it is not created here.
    if (!dir.empty() && wd.ForceDir(folder.c_str()) != 0) {
        CloseDir(listing);
        return -1;
    }
    int result = 0;
    while (SFileInfo* info = ReadDir(listing)) {
        // The name is copied because the next ReadDir overwrites the record that info points to.
        std::string name = info->name;
        if (!IsSafeName(name.c_str())) {
            result = -1;   // never write outside the target folder
            continue;
        }
        std::string inner = dir.empty() ? name : Join(listing.path, name);
        if (info->isDirectory) {
            // This level's listing stays open during the recursion, so every level below the root
            // occupies one slot of the open-file table.
            int nested = ExtractDirectory(inner, destRoot, overwrite, budget);
            if (nested != 0)
                result = nested;
        } else if (info->isFile) {
            std::string out = Join(folder, name);
            if (wd.FileExists(out.c_str()) && !overwrite) {
                CloseDir(listing);
                return -1;
            }
            // Truncation matters when overwriting: a longer old file would otherwise keep its tail
            // behind the new content.
            int handle = wd.Open(out.c_str(), VFS_WRITE | VFS_CREATE | VFS_TRUNCATE, true);
            if (handle < 0) {
                CloseDir(listing);
                return -1;
            }
            int copied = GetFile(inner.c_str(), handle, &wd, false);
            // The close stands first in the condition so that it runs even when the copy has
            // failed.
            if (wd.Close(handle) != 0 || copied != 0)
                result = -1;
        }
    }
    CloseDir(listing);
    return result;
}

int CFatVirtualFileSystem::Get(const char* path, const char* destRoot, bool overwrite)
{
    if (m_failed)
        return -1;
    // A null path asks for the whole archive.
    if (!path)
        return GetDirectory("", destRoot, overwrite);
    int kind = FileExists(path);
    if (kind == 2)
        return GetDirectory(path, destRoot ? destRoot : "./", overwrite);
    if (kind != 1)
        return -1;
    std::string relative = Normal(path);
    // The path is joined to destRoot as given, so a leading slash or a ".." component could lead
    // the output outside that folder.
    if (!IsSafeRelativePath(relative))
        return -1;
    std::string target = destRoot ? Join(destRoot, relative) : relative;
    CVirtualFileSystem wd;
    char dir[PATH_MAX_LENGTH];
    SplitPath(target.c_str(), dir, nullptr, nullptr, sizeof(dir), 0, 0);
    if (dir[0])
        wd.ForceDir(dir);
    // An existing file without overwrite is an error here, whereas AddFile skips it and returns 0.
    if (wd.FileExists(target.c_str()) && !overwrite)
        return -1;
    int handle = wd.Open(target.c_str(), VFS_READ | VFS_WRITE | VFS_CREATE | VFS_TRUNCATE, true);
    if (handle < 0)
        return -1;
    int result = GetFile(path, handle, &wd, false);
    if (wd.Close(handle) != 0)
        result = -1;
    return result;
}

int CFatVirtualFileSystem::AddFile(const char* srcRoot, const char* fileName, bool compress, const char* destDir,
                                   bool overwrite)
{
    if (!srcRoot) {
        OLK_REPORT("\"%s\": null dir name (AddFile)\n", m_name.c_str());
        return -1;
    }
    if (!fileName) {
        OLK_REPORT("\"%s\": null fileName name (AddFile)\n", m_name.c_str());
        return -1;
    }
    if (m_failed)
        return -1;
    // The path below srcRoot is kept in the archive: srcRoot ".", destDir "maps" and fileName
    // "a.dat" read "./maps/a.dat" and store "maps/a.dat".
    std::string source = destDir ? Join(Join(srcRoot, destDir), fileName) : Join(srcRoot, fileName);
    std::string target = destDir ? Join(destDir, fileName) : std::string(fileName);
    CVirtualFileSystem wd;
    // The source is opened before the archive is changed, so a missing source leaves no empty
    // entry or new directory behind.
    int input = wd.Open(source.c_str(), VFS_READ, false);
    if (input < 0)
        return -1;
    if (destDir && destDir[0] && !DirectoryExists(destDir))
        ForceDir(destDir);
    // Without overwrite, an existing target is passed over and counts as success. AddDirectory can
    // therefore be repeated over a partly filled archive.
    if (FileExists(target.c_str()) != 0 && !overwrite) {
        wd.Close(input);
        return 0;
    }
    int mode = compress ? (VFS_READ | VFS_WRITE | VFS_TRUNCATE | VFS_COMPRESSED)
                        : (VFS_READ | VFS_WRITE | VFS_CREATE | VFS_TRUNCATE);
    int output = Open(target.c_str(), mode, true);
    if (output < 0) {
        wd.Close(input);
        return -1;
    }
    std::vector<uint8_t> piece(TRANSFER_PIECE);
    int left = wd.Length(input);
    int result = 0;
    while (left > 0) {
        int got = wd.Read(input, piece.data(), std::min(left, TRANSFER_PIECE));
        // A short read or a short write ends the import with -1. The input length was taken
        // beforehand, so a source that shrinks meanwhile is noticed as well.
        if (got <= 0 || Write(output, piece.data(), got) != got) {
            result = -1;
            break;
        }
        left -= got;
    }
    wd.Close(input);
    if (Close(output) != 0)
        result = -1;
    return result;
}

int CFatVirtualFileSystem::AddDirectory(const char* srcRoot, bool compress, const char* subdir, bool overwrite)
{
    if (!srcRoot) {
        OLK_REPORT("\"%s\": null dir name (AddDirectory)\n", m_name.c_str());
        return -1;
    }
    if (m_failed)
        return -1;
    std::string folder = subdir ? Join(srcRoot, subdir) : std::string(srcRoot);
    CVirtualFileSystem wd;
    SDirectory listing;
    if (!wd.OpenDir(folder.c_str(), "*", listing))
        return -1;
    // A failed ForceDir is not final: if the directory can be listed, it is there and the import
    // goes on.
    if (subdir && subdir[0] && ForceDir(subdir) != 0) {
        SDirectory probe;
        if (!OpenDir(subdir, "*", probe)) {
            wd.CloseDir(listing);
            return -1;
        }
        CloseDir(probe);
    }
    // The names are collected and the listing is closed before any import starts, so no directory
    // search stays open through the recursion. Leaving out "." and ".." keeps the recursion from
    // returning to the same folder or climbing above it.
    std::vector<std::pair<std::string, bool>> entries;
    while (SFileInfo* info = wd.ReadDir(listing))
        if (!(info->isDirectory && (std::strcmp(info->name, ".") == 0 || std::strcmp(info->name, "..") == 0)))
            entries.emplace_back(info->name, info->isDirectory != 0);
    wd.CloseDir(listing);
    int result = 0;
    for (const auto& [name, isDirectory] : entries) {
        int nested;
        if (isDirectory) {
            // srcRoot stays fixed and only the subdirectory grows, because AddFile uses that part
            // for both the source and the archive path.
            std::string inner = subdir ? Join(subdir, name) : name;
            nested = AddDirectory(srcRoot, compress, inner.c_str(), overwrite);
        } else {
            nested = AddFile(srcRoot, name.c_str(), compress, subdir, overwrite);
        }
        // One failure does not stop the rest; the last non-zero result is returned.
        if (nested != 0)
            result = nested;
    }
    return result;
}

int CFatVirtualFileSystem::Add(const char* path, bool compress, bool contentToRoot, bool overwrite)
{
    if (m_failed || !path)
        return -1;
    CVirtualFileSystem wd;
    if (wd.DirectoryExists(path)) {
        // The choice of source root decides the stored path. For the folder "maps" holding
        // "a.dat", contentToRoot stores "a.dat"; otherwise "." is the root, "maps" the
        // subdirectory, and "maps/a.dat" is stored.
        if (contentToRoot)
            return AddDirectory(path, compress, nullptr, overwrite);
        return AddDirectory(".", compress, path, overwrite);
    }
    if (wd.FileExists(path)) {
        char dir[PATH_MAX_LENGTH], name[PATH_MAX_LENGTH], ext[PATH_MAX_LENGTH];
        SplitPath(path, dir, name, ext, sizeof(dir), sizeof(name), sizeof(ext));
        std::string file = ext[0] ? std::string(name) + "." + ext : std::string(name);
        return AddFile(".", file.c_str(), compress, dir[0] ? dir : nullptr, overwrite);
    }
    // A path that is neither a directory nor a file adds nothing and returns 0.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------------

int CFatVirtualFileSystem::GetSize(const char* path, int* fileCount)
{
    if (!path) {
        OLK_REPORT("\"%s\": null file name (GetSize)\n", m_name.c_str());
        return 0;
    }
    std::string normal = Normal(path);
    // The root's spellings are recognised here because FileExists does not answer 2 for them.
    // Every failure returns 0, which a caller cannot tell from an empty file or directory.
    bool root = normal.empty() || normal == "/" || normal == "./" || normal == "!/" || normal == "." || normal == "!";
    int kind = root ? 2 : FileExists(path);
    if (kind == 1)
        return CountedLength(path, fileCount);
    if (kind != 2)
        return 0;
    SDirectory listing;
    if (!OpenDir(root ? "/" : path, "*", listing))
        return 0;
    int total = GetDirectorySize(path, listing, fileCount);
    CloseDir(listing);
    return total;
}

// The listing in dir decides what is summed; path is merely checked for null. The caller opens the
// listing and closes it afterwards.
int CFatVirtualFileSystem::GetDirectorySize(const char* path, SDirectory& dir, int* fileCount)
{
    if (!path) {
        OLK_REPORT("\"%s\": null directory name (GetDirectorySize)\n", m_name.c_str());
        return 0;
    }
    int budget = m_clustersInUse + m_rootCapacity + 1;
    int64_t total = SumDirectory(dir, fileCount, budget);
    // The sum is kept in 64 bits and capped for the int result: 3,000,000,000 bytes are returned
    // as 2,147,483,647 and not as a negative number.
    return int(std::min<int64_t>(total, INT32_MAX));
}

// ---------------------------------------------------------------------------------------------
// Walking every file (name-hash confirmation) and the patch overlay
// ---------------------------------------------------------------------------------------------

void CFatVirtualFileSystem::WalkFiles(const std::string& directory, const FileVisitor& visit, int& budget)
{
    // When the budget is used up the walk just stops, so a visitor may have seen only part of a
    // damaged archive.
    if (--budget < 0)
        return;
    // The entries are copied and the directory closed before going deeper, so nested levels hold
    // no slots of the open-file table.
    std::vector<DirEntry> entries;
    if (directory.empty()) {
        // Root entries are in memory already; nothing at or above the high-water mark needs a
        // look.
        entries.assign(m_root.begin(), m_root.begin() + m_rootHighWater);
    } else {
        // The walk serves to check the name hash, so it finds directories without using that hash.
        int handle = OpenInternal(directory.c_str(), VFS_READ, Kind::Directory, false);
        if (handle < 0)
            return;
        FileInfo& info = *m_files[handle];
        uint8_t raw[ENTRY_SIZE];
        DirEntry entry;
        while (info.position < info.storedLength && ReadPlain(info, raw, ENTRY_SIZE) == ENTRY_SIZE
               && DecodeEntry(raw, entry))
            entries.push_back(entry);
        CloseInternal(handle);
    }
    for (const DirEntry& entry : entries) {
        if (!entry.name[0])
            continue;
        // The empty directory string marks the root. Its subdirectories are walked, but files
        // lying directly in it are not passed to the visitor.
        if (entry.flags & ENTRY_DIRECTORY)
            WalkFiles(directory.empty() ? entry.name : directory + "/" + entry.name, visit, budget);
        else if (!directory.empty())
            visit(directory, entry);
    }
}

int CFatVirtualFileSystem::InitPatchManager(const char* mask, bool includeSelf)
{
    if (!mask) {
        OLK_REPORT("\"%s\": null patch mask (InitPatchManager)\n", m_name.c_str());
        return -1;
    }
    if (m_failed)
        return -1;
    // From here on FileExists and OpenWinHandle ask the patches first. The manager stays in place
    // even when Init reports a failure.
    m_patches = std::make_unique<VFSPatchManager>();
    int result = m_patches->Init(mask, includeSelf ? m_name.c_str() : nullptr);
    BuildDescription();
    return result;
}

bool CFatVirtualFileSystem::HasPatches()
{
    // A manager that found no patch counts as having none, so the existence of m_patches alone is
    // not enough.
    return m_patches && m_patches->GetPatchCount() > 0;
}

} // namespace olk
