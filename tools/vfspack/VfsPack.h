#pragma once

#include <string>
#include <vector>

// Packs folders of a data tree into a ".vfs" archive with the archive code of the base library:
// every file compressed (or every file stored as it is, for data that is compressed already),
// paths lower-cased, files in name order so that the same tree always gives
// the same bytes. The archive is made under a temporary name and renamed into place, so a failed
// run never leaves a half-written archive behind.
namespace vfspack {

struct PackResult
{
    bool ok = false;
    int files = 0;
    long long bytes = 0;   // of the source files
    std::string error;
};

// Each folder is a path below dataDir that keeps its path in the archive; "." packs the content of
// dataDir itself at the archive's root. A missing folder becomes an empty archive folder. The root
// directory holds at most 128 entries; more are refused before anything is written, with an error
// that names the folder and the limit. Each overlay is a second tree laid out like dataDir (files
// that the build makes, such as encoded videos and music): the same folders are packed from it too.
// A file that is in dataDir and in an overlay is refused, so a made file never hides a source file.
PackResult Pack(const std::string& dataDir, const std::string& archive, const std::vector<std::string>& folders,
                bool compress = true, const std::vector<std::string>& overlays = {});

} // namespace vfspack
