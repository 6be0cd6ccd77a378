// soundgen <data folder>: reads the configuration tables of the data folder (data/ of the source
// tree) and the subtitles of its spoken lines (Localization/) and writes the WAV files they name or
// compose below it. Exit code 1 when a table cannot be
// read or a file cannot be written.
#include "tools/datacheck/ShippedTables.h"
#include "tools/soundgen/SoundArt.h"

#include "olk/CVirtualFileSystem.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <data folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    fs::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "soundgen: cannot enter %s\n", argv[1]);
        return 1;
    }
    // The working directory's file system reads the tables as the archive would hold them.
    olk::CVirtualFileSystem workingDirectory;
    datacheck::ShippedTables tables;
    const std::vector<std::string> failed = datacheck::LoadShippedTables(&workingDirectory, tables);
    if (!failed.empty()) {
        for (const std::string& line : failed)
            std::fprintf(stderr, "soundgen: %s\n", line.c_str());
        return 1;
    }
    for (const std::string& folder : soundgen::SoundFolders()) {
        fs::create_directories(folder, error);
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".wav")
                fs::remove(entry.path(), error);
    }
    const std::map<int, size_t> subtitles = soundgen::SubtitleLengths("Localization");
    for (const soundgen::SoundFile& file : soundgen::MakeSoundFiles(tables, subtitles)) {
        fs::create_directories(fs::path(file.path).parent_path(), error);
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", file.path.c_str());
            return 1;
        }
    }
    return 0;
}
