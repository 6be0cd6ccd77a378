#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// The patch overlay of an archive: archives of the working directory whose names match a mask are
// opened read-only and every file they hold is registered by path; opening, testing or handing out a
// registered path in the main archive then goes to the patch that holds it. Of two patches holding
// one path, the one mounted later wins; patches are mounted in name order (without regard to case),
// so the order is the same on every machine. Whole files only: listings of the main archive show
// its own entries. The manager owns its patch archives.
namespace olk {

class CFatVirtualFileSystem;

class VFSPatchManager
{
public:
    VFSPatchManager();
    ~VFSPatchManager();
    VFSPatchManager(const VFSPatchManager&) = delete;
    VFSPatchManager& operator=(const VFSPatchManager&) = delete;

    // Mounts firstArchive (when given), then every matching file of the working directory.
    // 0, -1 when the directory cannot be listed, or the last non-zero result of a mount.
    int Init(const char* mask, const char* firstArchive);
    int Mount(const char* path);                    // 0 or -1
    CFatVirtualFileSystem* PatchFor(const char* path) const;
    int GetPatchCount() const { return int(m_patches.size()); }   // dropped slots count too
    void Describe(std::string& text) const;

private:
    struct Slot
    {
        std::unique_ptr<CFatVirtualFileSystem> archive;   // null once dropped
        int provided = 0;
    };
    // Keys compare by signed bytes, a prefix first.
    struct KeyLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    int Walk(int patch, const std::string& directory, int depth);
    int Register(int patch, const std::string& directory, const char* name);
    static std::string MakeKey(const std::string& directory, const char* name);

    std::string m_mask;
    std::vector<Slot> m_patches;
    std::map<std::string, int, KeyLess> m_paths;
};

} // namespace olk
