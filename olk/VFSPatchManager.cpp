/*
 * Mounts patch archives and keeps a table that tells which of them supplies a given path. Init
 * mounts the optional first archive and then the working directory's files that match the mask.
 * Mount opens one archive, and Walk goes through its directories and hands the files to Register,
 * which points each path at the patch mounted last. PatchFor answers lookups from that table. The
 * table stores positions in m_patches, so a slot must keep its place once added.
 */
#include "olk/VFSPatchManager.h"

#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <cstring>

namespace olk {

bool VFSPatchManager::KeyLess::operator()(const std::string& a, const std::string& b) const
{
    // Bytes compare as signed values, so 0xE9 (-23) sorts before 'a' (97), unlike in std::string's
    // own order. When one key begins the other, the shorter comes first.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        signed char x = static_cast<signed char>(a[i]);
        signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

VFSPatchManager::VFSPatchManager() = default;
VFSPatchManager::~VFSPatchManager() = default;

int VFSPatchManager::Init(const char* mask, const char* firstArchive)
{
    m_mask = mask ? mask : "";
    // Ends up as the last failure, not the first; a patch that fails does not keep later ones from
    // being mounted.
    int result = 0;
    if (firstArchive) {
        int mounted = Mount(firstArchive);
        if (mounted != 0)
            result = mounted;
    }
    // The working-directory listing is sorted by name without regard to case: later names win.
    CVirtualFileSystem wd;
    CVirtualFileSystem::SDirectory listing;
    if (!wd.OpenDir(".", m_mask.c_str(), listing)) {
        OLK_REPORT("can't open actual directory for reading");
        return -1;
    }
    // The names are copied out first, so the listing is closed again before Mount opens the files.
    std::vector<std::string> names;
    while (CVirtualFileSystem::SFileInfo* info = wd.ReadDir(listing))
        if (info->isFile)
            names.push_back(info->name);
    wd.CloseDir(listing);
    for (const std::string& name : names) {
        int mounted = Mount(name.c_str());
        if (mounted != 0)
            result = mounted;
    }
    // Releases archives whose files were all replaced by later patches, or that had none. The
    // empty slot stays, because erasing it would shift the positions stored in m_paths.
    for (Slot& slot : m_patches)
        if (slot.archive && slot.provided == 0)
            slot.archive.reset();
    return result;
}

int VFSPatchManager::Mount(const char* path)
{
    if (!path)
        return -1;
    auto archive = std::make_unique<CFatVirtualFileSystem>(path, VFS_READ | VFS_NO_CHECK);
    if (!archive->IsValid()) {
        // The report comes back only without a facility or inside a CAssertReturnScope; the patch
        // is then left out without a slot.
        OLK_REPORT("\"%s\": can't open patch filesystem\n", path);
        return -1;
    }
    // The slot must exist before the walk, since Walk and Register find the archive and its count
    // by position. It stays even when the walk fails partway, with the files registered so far.
    m_patches.push_back(Slot{std::move(archive), 0});
    return Walk(int(m_patches.size()) - 1, "/", 0);
}

int VFSPatchManager::Walk(int patch, const std::string& directory, int depth)
{
    if (patch < 0 || patch >= int(m_patches.size()) || !m_patches[size_t(patch)].archive)
        return -1;
    CFatVirtualFileSystem& archive = *m_patches[size_t(patch)].archive;
    // A damaged patch whose directories loop is cut off where its paths stop fitting.
    if (depth > 64)
        return -1;
    CVirtualFileSystem::SDirectory listing;
    if (!archive.OpenDir(directory.c_str(), "*.*", listing))
        return -1;
    // Entries are collected and the listing closed before descending, so nested calls do not pile
    // up open listings. Following "." or ".." would lead the walk back into directories it has
    // already entered.
    std::vector<std::pair<std::string, bool>> entries;
    while (CVirtualFileSystem::SFileInfo* info = archive.ReadDir(listing))
        if (std::strcmp(info->name, ".") != 0 && std::strcmp(info->name, "..") != 0)
            entries.emplace_back(info->name, info->isDirectory != 0);
    archive.CloseDir(listing);
    int result = 0;
    for (const auto& [name, isDirectory] : entries) {
        int step;
        if (isDirectory) {
            // The root "/" already ends in a separator and gives "/data"; one level down a
            // separator is added, giving "/data/maps".
            std::string inner = directory;
            if (inner.empty() || (inner.back() != '/' && inner.back() != '\\'))
                inner += '/';
            step = Walk(patch, inner + name, depth + 1);
        } else {
            step = Register(patch, directory, name.c_str());
        }
        // A failed entry is remembered, but its siblings are still registered.
        if (step != 0)
            result = step;
    }
    return result;
}

std::string VFSPatchManager::MakeKey(const std::string& directory, const char* name)
{
    // Directory "/data" and name "map.bin" give "data/map.bin". PatchFor has to build its key by
    // the same rules, or its lookups would miss.
    std::string dir = directory;
    if (!dir.empty() && dir[0] == '/')
        dir.erase(0, 1);
    // A file at the root of a patch is keyed by its name alone, so that it replaces the main
    // archive's root file of that name.
    std::string key = dir.empty() ? std::string(name) : dir + "/" + name;
    CFatVirtualFileSystem::LowerCasePath(key);
    return key;
}

int VFSPatchManager::Register(int patch, const std::string& directory, const char* name)
{
    if (patch < 0 || patch >= int(m_patches.size()) || !m_patches[size_t(patch)].archive || !name)
        return -1;
    std::string key = MakeKey(directory, name);
    auto found = m_paths.find(key);
    if (found != m_paths.end()) {
        // provided counts the paths that currently lead to a patch. If patch 0 holds a and b and
        // patch 1 then brings b, the counts go from 2 and 0 to 1 and 1. A path met twice in one
        // patch is taken off and added again, so its count stays right.
        int previous = found->second;
        if (previous >= 0 && previous < int(m_patches.size()))
            --m_patches[size_t(previous)].provided;
        found->second = patch;
    } else {
        m_paths.emplace(key, patch);
    }
    ++m_patches[size_t(patch)].provided;
    return 0;
}

CFatVirtualFileSystem* VFSPatchManager::PatchFor(const char* path) const
{
    if (!path)
        return nullptr;
    if (*path == '/')
        ++path;
    char normal[260];
    NormalizeSeparators(path, normal, '/', sizeof(normal));
    std::string key = normal;
    CFatVirtualFileSystem::LowerCasePath(key);
    auto found = m_paths.find(key);
    if (found == m_paths.end() || found->second < 0 || found->second >= int(m_patches.size()))
        return nullptr;
    // The slot keeps ownership of the archive; callers only borrow the pointer.
    return m_patches[size_t(found->second)].archive.get();
}

void VFSPatchManager::Describe(std::string& text) const
{
    text = "VFS patches:\n";
    for (const Slot& slot : m_patches) {
        // Slots that Init emptied have no archive left to name.
        if (!slot.archive)
            continue;
        char line[400];
        // A line is cut at 399 characters, so a very long name can push out the count and the line
        // feed.
        std::snprintf(line, sizeof(line), "%s (%d)\n", slot.archive->GetName(), slot.provided);
        text += line;
    }
}

} // namespace olk
