// squadgen <data folder>: reads the configuration tables of the data folder (data/ of the source
// tree) with the game's own database and writes the unit definitions below it, replacing every file
// of the definitions folder, and the Unit_Phase table that names them for every phase of the Phase
// table. Exit code 1 when the tables cannot be read or a definition cannot be
// made or written.
#include "tools/squadgen/SquadDefinitions.h"

#include "game/configdb/core/GameConfigDB.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tools/vfspack/VfsPack.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

int s_reports = 0;

// A report of the database while it reads the tables: told, and the run fails.
int Report(uint32_t, const char* text, void*)
{
    std::fprintf(stderr, "squadgen: %s\n", text ? text : "");
    ++s_reports;
    return 0;
}

// Writes the Unit_Phase table for the phases of the loaded Phase table; 1 when it cannot be written.
int WriteUnitPhaseTable()
{
    std::vector<squadgen::PhaseName> phases;
    for (const CPhaseRecord& phase : g_GameConfigDB->phaseTable.Records())
        phases.push_back({phase.name.c_str(), phase.phaseCode});
    const std::string text = squadgen::UnitPhaseTableText(phases);
    std::ofstream out(squadgen::UNIT_PHASE_TABLE, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "squadgen: cannot write %s\n", squadgen::UNIT_PHASE_TABLE);
        return 1;
    }
    return 0;
}

// Replaces the definitions folder's files with those the definitions make; 1 when one fails.
int WriteAll()
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(squadgen::DEFINITION_FOLDER, error);
    for (const auto& entry : fs::directory_iterator(squadgen::DEFINITION_FOLDER, error))
        if (entry.path().extension() == ".txt")
            fs::remove(entry.path(), error);
    int result = 0;
    for (const squadgen::Definition& definition : squadgen::Definitions()) {
        const std::string failure = squadgen::WriteDefinition(definition);
        if (!failure.empty()) {
            std::fprintf(stderr, "squadgen: %s\n", failure.c_str());
            result = 1;
        }
    }
    return result == 0 ? WriteUnitPhaseTable() : result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: squadgen <data folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    fs::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "squadgen: cannot enter %s\n", argv[1]);
        return 1;
    }
    // The database reads its tables from an archive, as the game does: the configuration folders
    // are packed into a scratch archive for the run.
    const fs::path archive = fs::temp_directory_path() / ("squadgen-" + std::to_string(getpid()) + ".vfs");
    const vfspack::PackResult packed =
        vfspack::Pack(".", archive.string(), {"Share/Configs", "Strategic/Configs", "Tactical/Configs"}, false);
    if (!packed.ok) {
        std::fprintf(stderr, "squadgen: cannot pack the tables: %s\n", packed.error.c_str());
        return 1;
    }
    olk::LogFacility facility(nullptr, Report, "squadgen");
    int result = 0;
    {
        olk::CFatVirtualFileSystem tables(archive.string().c_str(), olk::VFS_READ);
        if (!tables.IsValid()) {
            std::fprintf(stderr, "squadgen: cannot open %s\n", archive.string().c_str());
            result = 1;
        } else {
            olk::g_vfs = &tables;
            CGameConfigDB::Create();
            g_GameConfigDB->LoadAll();
            result = s_reports == 0 ? 0 : 1;
            if (result == 0)
                result = WriteAll();
            CGameConfigDB::DestroyRandomState();
            CGameConfigDB::Destroy();
            olk::g_vfs = nullptr;
        }
    }
    fs::remove(archive, error);
    return result;
}
