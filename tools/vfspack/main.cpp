// vfspack [--store] <data folder> <archive> <folder>...: packs the folders of a data tree into a
// ".vfs" archive, every file compressed, or with --store every file as it is.
#include "tools/vfspack/VfsPack.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool compress = true;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--store") == 0) {
        compress = false;
        first = 2;
    }
    if (argc - first < 3) {
        std::fprintf(stderr, "usage: vfspack [--store] <data folder> <archive.vfs> <folder>... (\".\" packs the data "
                             "folder's content; --store keeps files uncompressed)\n");
        return 2;
    }
    std::vector<std::string> folders(argv + first + 2, argv + argc);
    vfspack::PackResult result = vfspack::Pack(argv[first], argv[first + 1], folders, compress);
    if (!result.ok) {
        std::fprintf(stderr, "vfspack: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("vfspack: %d files, %lld bytes into %s\n", result.files, result.bytes, argv[first + 1]);
    return 0;
}
