// datacheck [--data] [<folder> | <patch.vfs>]...: reads every file of the patch archives
// ("mod*.vfs") of the folders (default: the working directory) and of the patches named, each laid
// over the GameData.vfs beside it as the game lays it, with the readers of the game. --data checks
// GameData.vfs and Localization/LocalizationPack.vfs of the folders too. Each file a reader refused
// is named with its reason; the exit code is 1 when there is one, 2 when there was nothing to check.
#include "tools/datacheck/DataCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Job
{
    std::string archive;
    datacheck::ArchiveKind kind;
    std::string base;   // empty: references resolve in the archive itself
};

bool IsPatchName(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return lower.size() >= 7 && lower.rfind("mod", 0) == 0 && lower.compare(lower.size() - 4, 4, ".vfs") == 0;
}

std::string BaseBeside(const fs::path& patch)
{
    std::error_code error;
    const fs::path base = patch.parent_path() / "GameData.vfs";
    return fs::is_regular_file(base, error) ? base.string() : std::string();
}

void AddFolder(const fs::path& folder, bool data, std::vector<Job>& jobs)
{
    std::error_code error;
    if (data) {
        jobs.push_back({(folder / "GameData.vfs").string(), datacheck::ArchiveKind::GAME_DATA, ""});
        jobs.push_back({(folder / "Localization" / "LocalizationPack.vfs").string(), datacheck::ArchiveKind::LOCALIZATION, ""});
    }
    std::vector<fs::path> patches;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && IsPatchName(entry.path().filename().string()))
            patches.push_back(entry.path());
    std::sort(patches.begin(), patches.end());
    for (const fs::path& patch : patches)
        jobs.push_back({patch.string(), datacheck::ArchiveKind::GAME_DATA, BaseBeside(patch)});
}

} // namespace

int main(int argc, char** argv)
{
    bool data = false;
    std::vector<std::string> targets;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0) {
            data = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: datacheck [--data] [<folder> | <patch.vfs>]...\n");
            return 2;
        } else {
            targets.push_back(argv[i]);
        }
    }
    if (targets.empty())
        targets.push_back(".");

    std::vector<Job> jobs;
    for (const std::string& target : targets) {
        std::error_code error;
        if (fs::is_directory(target, error))
            AddFolder(fs::path(target), data, jobs);
        else
            jobs.push_back({target, datacheck::ArchiveKind::GAME_DATA, BaseBeside(fs::absolute(target, error))});
    }
    if (jobs.empty()) {
        std::fprintf(stderr, "datacheck: no mod*.vfs to check (--data checks the game data)\n");
        return 2;
    }

    datacheck::DataChecker checker;
    if (!checker.HasGL())
        std::fprintf(stderr, "datacheck: no OpenGL context: shader programs, models and textures are not checked\n");
    int findings = 0;
    for (const Job& job : jobs) {
        datacheck::Report report = checker.CheckArchive(job.archive, job.kind, job.base);
        const auto failed = report.Findings();
        const auto unchecked = report.WithStatus(datacheck::Status::UNCHECKED);
        std::printf("datacheck: %s: %zu files, %zu checked, %zu unchecked, %zu findings\n", job.archive.c_str(),
                    report.files.size(), report.WithStatus(datacheck::Status::CHECKED).size(), unchecked.size(),
                    failed.size());
        for (const datacheck::FileResult* file : failed)
            std::printf("  %s: %s: %s: %s\n", file->path.c_str(), file->kind.c_str(), datacheck::StatusName(file->status),
                        file->reason.c_str());
        for (const datacheck::FileResult* file : unchecked)
            std::printf("  %s: %s: unchecked\n", file->path.c_str(), file->kind.c_str());
        findings += int(failed.size());
    }
    return findings > 0 ? 1 : 0;
}
