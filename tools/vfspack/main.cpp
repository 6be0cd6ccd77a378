// vfspack <data folder> <archive> <folder>...: packs the folders of a data tree into a ".vfs" archive.
#include "tools/vfspack/VfsPack.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: vfspack <data folder> <archive.vfs> <folder>... (\".\" packs the data folder's content)\n");
        return 2;
    }
    std::vector<std::string> folders(argv + 3, argv + argc);
    vfspack::PackResult result = vfspack::Pack(argv[1], argv[2], folders);
    if (!result.ok) {
        std::fprintf(stderr, "vfspack: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("vfspack: %d files, %lld bytes into %s\n", result.files, result.bytes, argv[2]);
    return 0;
}
