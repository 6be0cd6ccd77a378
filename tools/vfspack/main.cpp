// vfspack [--store] [--overlay <folder>]... <data folder> <archive> <folder>...: packs the folders of a
// data tree into a ".vfs" archive, every file compressed, or with --store every file as it is. Each
// overlay is a tree of made files laid out like the data folder; its folders of the same names are
// packed too.
#include "tools/vfspack/VfsPack.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool compress = true;
    std::vector<std::string> overlays;
    int first = 1;
    for (;;) {
        if (first < argc && std::strcmp(argv[first], "--store") == 0) {
            compress = false;
            ++first;
        } else if (first + 1 < argc && std::strcmp(argv[first], "--overlay") == 0) {
            overlays.emplace_back(argv[first + 1]);
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: vfspack [--store] [--overlay <folder>]... <data folder> <archive.vfs> <folder>... "
                             "(\".\" packs the data folder's content; --store keeps files uncompressed; an overlay "
                             "adds the same folders of another tree)\n");
        return 2;
    }
    std::vector<std::string> folders(argv + first + 2, argv + argc);
    vfspack::PackResult result = vfspack::Pack(argv[first], argv[first + 1], folders, compress, overlays);
    if (!result.ok) {
        std::fprintf(stderr, "vfspack: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("vfspack: %d files, %lld bytes into %s\n", result.files, result.bytes, argv[first + 1]);
    return 0;
}
