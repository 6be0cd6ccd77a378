/*
 * Packs folders of a source tree, and of overlay trees laid out like it, into one archive file.
 * Pack first counts the names that will land in the archive's root, then measures the source
 * files, since the archive is created with a fixed number of clusters. It fills a temporary file
 * through AddTree, which walks one folder recursively, and renames that file to the target only
 * when no step failed. The hidden-entry rule must stay the same in counting, measuring and
 * packing, or the limits checked beforehand would not match what is written.
 */
#include "tools/vfspack/VfsPack.h"

#include "olk/CFatVirtualFileSystem.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace vfspack {

namespace {

namespace fs = std::filesystem;

constexpr int CLUSTER_SIZE = 1024;
// Used both for the check in Pack and for creating the archive, so the two cannot disagree.
constexpr int ROOT_ENTRIES = 128;

bool IsHidden(const fs::path& path)
{
    std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// Files, folders and bytes below a folder; hidden entries (".keep") are left out of the archive.
void Measure(const fs::path& folder, int& files, int& folders, long long& bytes)
{
    std::error_code error;
    // Uses the error_code forms, so a folder that cannot be opened or advanced ends the walk with
    // the totals reached so far instead of throwing.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (IsHidden(it->path())) {
            // Without this the walk would still descend into a hidden folder and count its visible
            // files, which AddTree never reaches.
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            ++folders;
        } else if (it->is_regular_file()) {
            ++files;
            bytes += (long long)it->file_size();
        }
    }
}

std::string Lower(std::string text)
{
    // Changes only ASCII letters ('A' is 65, 'a' is 97); other bytes, such as those of UTF-8
    // sequences, stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

// The names that the folders put into the archive's root, which has a fixed number of entries:
// a folder of the list is one entry there (its first component), "." adds each visible entry of
// the data folder.
std::set<std::string> RootNames(const fs::path& dataDir, const std::vector<std::string>& folders)
{
    // The set merges names that differ only in case or share a first component: "Data/a" and
    // "data/b" together count as the one entry "data".
    std::set<std::string> names;
    for (const std::string& folder : folders) {
        if (folder != ".") {
            std::string first = fs::path(folder).begin()->string();
            names.insert(Lower(first));
            continue;
        }
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataDir, error))
            if (!IsHidden(entry.path()) && (entry.is_directory() || entry.is_regular_file()))
                names.insert(Lower(entry.path().filename().string()));
    }
    return names;
}

// Copies the visible files of srcRoot/subdir (recursively) into the archive under subdir; failed
// names the first file or folder that could not be packed.
// With refuseExisting, a file that the archive holds already is refused (failed tells which).
int AddTree(olk::CFatVirtualFileSystem& archive, const fs::path& srcRoot, const std::string& subdir, bool compress,
            int& files, std::string& failed, bool refuseExisting = false)
{
    fs::path folder = subdir.empty() ? srcRoot : srcRoot / subdir;
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (!IsHidden(entry.path()))
            entries.push_back(entry);
    if (error)
        return -1;
    // Directory iteration has no specified order, so sorting is what makes the archive repeatable.
    // The comparison is by character value and puts "Zoo" before "apple".
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    // Runs before the entries are looked at, so a folder without visible files still appears in
    // the archive.
    if (!subdir.empty() && archive.ForceDir(subdir.c_str()) != 0) {
        failed = folder.string();
        return -1;
    }
    // A failure does not stop the loop: failed keeps the first culprit, while result holds the
    // latest non-zero code. Callers only test it against zero.
    int result = 0;
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        std::string inner = subdir.empty() ? name : subdir + "/" + name;
        int step = 0;
        if (entry.is_directory()) {
            step = AddTree(archive, srcRoot, inner, compress, files, failed, refuseExisting);
        } else if (entry.is_regular_file()) {
            // Catches a file that came from the data folder or from an earlier overlay.
            if (refuseExisting && archive.FileExists(inner.c_str()) == 1) {
                if (failed.empty())
                    failed = entry.path().string() + " (the data holds that file already)";
                result = -1;
                continue;
            }
            // The source root and the subfolder are passed separately, with a null subfolder for
            // the archive's root.
            step = archive.AddFile(srcRoot.string().c_str(), name.c_str(), compress,
                                   subdir.empty() ? nullptr : subdir.c_str(), true);
            if (step == 0)
                ++files;
            else if (failed.empty())
                failed = entry.path().string();
        }
        if (step != 0)
            result = step;
    }
    return result;
}

} // namespace

PackResult Pack(const std::string& dataDir, const std::string& archivePath, const std::vector<std::string>& folders,
                bool compress, const std::vector<std::string>& overlays)
{
    PackResult result;
    // Done before any file is created. A name found in both the data folder and an overlay takes
    // one entry, so the sets are merged rather than their sizes added.
    std::set<std::string> rootNames = RootNames(dataDir, folders);
    for (const std::string& overlay : overlays) {
        const std::set<std::string> more = RootNames(overlay, folders);
        rootNames.insert(more.begin(), more.end());
    }
    const size_t rootEntries = rootNames.size();
    if (rootEntries > size_t(ROOT_ENTRIES)) {
        // True when "." is not among the folders, in which case the message blames the list
        // instead of the data folder's content.
        bool listed = std::find(folders.begin(), folders.end(), ".") == folders.end();
        result.error = (listed ? std::string("the folders listed for ") : std::string("the folder ")) + dataDir
                       + " put " + std::to_string(rootEntries)
                       + " entries into the archive's root directory, which holds at most "
                       + std::to_string(ROOT_ENTRIES) + " (move some of them into a subfolder)";
        return result;
    }
    int files = 0, dirs = 0;
    long long bytes = 0;
    std::vector<std::string> roots{dataDir};
    roots.insert(roots.end(), overlays.begin(), overlays.end());
    for (const std::string& root : roots)
        for (const std::string& folder : folders) {
            fs::path path = folder == "." ? fs::path(root) : fs::path(root) / folder;
            if (fs::is_directory(path))
                Measure(path, files, dirs, bytes);
        }
    // Every file gets its own clusters (and the block lengths of compression); every folder at
    // least one cluster of entries.
    long long clusters = bytes / CLUSTER_SIZE + 2LL * files + 2LL * dirs + 2LL * long(folders.size()) + 64;
    clusters += bytes / 50000 / CLUSTER_SIZE + 1;
    // Also keeps the conversion to int below within range.
    if (clusters > 1000000000LL) {
        result.error = "the data is too large for one archive";
        return result;
    }

    fs::path target(archivePath);
    std::error_code error;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    fs::path temporary = target;
    // Appends to the file name without a separator, "a.vfs" becoming "a.vfs.part", so the file
    // lies beside its target and the rename stays within one directory.
    temporary += ".part";
    fs::remove(temporary, error);
    int packed = 0;
    int status = 0;
    {
        // The enclosing block destroys the archive object before the temporary file is removed or
        // renamed.
        olk::CFatVirtualFileSystem archive(temporary.string().c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE,
                                           int(clusters), CLUSTER_SIZE, ROOT_ENTRIES);
        if (!archive.IsValid()) {
            result.error = "cannot create " + temporary.string();
            return result;
        }
        // The data folder must go in before the overlays, because their duplicate check looks at
        // what the archive already holds.
        for (const std::string& folder : folders) {
            fs::path path = folder == "." ? fs::path(dataDir) : fs::path(dataDir) / folder;
            int step;
            std::string failed;
            if (folder == ".")
                step = AddTree(archive, path, "", compress, packed, failed);
            else if (fs::is_directory(path))
                step = AddTree(archive, fs::path(dataDir), folder, compress, packed, failed);
            else
                step = archive.ForceDir(folder.c_str());
            // Only the first failure is reported; if AddTree named no culprit, the listed folder's
            // path stands in.
            if (step != 0 && status == 0) {
                status = step;
                result.error = "cannot pack " + (failed.empty() ? path.string() : failed);
            }
        }
        for (const std::string& overlay : overlays)
            for (const std::string& folder : folders) {
                fs::path path = folder == "." ? fs::path(overlay) : fs::path(overlay) / folder;
                // Nothing to create here, as the first pass has already made the archive folder.
                if (!fs::is_directory(path))
                    continue;
                std::string failed;
                const int step = folder == "." ? AddTree(archive, path, "", compress, packed, failed, true)
                                               : AddTree(archive, fs::path(overlay), folder, compress, packed, failed, true);
                if (step != 0 && status == 0) {
                    status = step;
                    result.error = "cannot pack " + (failed.empty() ? path.string() : failed);
                }
            }
    }
    if (status != 0) {
        fs::remove(temporary, error);
        return result;
    }
    // Replaces an archive already at the target, which stays untouched until this point.
    fs::rename(temporary, target, error);
    if (error) {
        result.error = "cannot move the archive to " + target.string();
        fs::remove(temporary, error);
        return result;
    }
    result.ok = true;
    result.files = packed;
    // The size measured before packing, so compression does not affect it.
    result.bytes = bytes;
    return result;
}

} // namespace vfspack
