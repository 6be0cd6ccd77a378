// modelgen <data folder>: writes the models and cameras of the Myrmecol scene and the base view, a
// soldier's shadow and marks, the spaceship's parts, the tactical cursor, markers, hole shapes and
// cameras, and the units' skinned bodies, heads and the creature, below the data folder (data/ of
// the source tree).
// Exit code 1 when a file cannot be written.
#include "tools/modelgen/SceneModels.h"
#include "tools/modelgen/ShipModels.h"
#include "tools/modelgen/TacticalModels.h"
#include "tools/modelgen/UnitModels.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelgen <data folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<modelgen::ModelFile> files = modelgen::MakeSceneModelFiles();
    for (auto make : {modelgen::MakeShipModelFiles, modelgen::MakeTacticalModelFiles, modelgen::MakeUnitModelFiles})
        for (modelgen::ModelFile& file : make())
            files.push_back(std::move(file));
    for (const modelgen::ModelFile& file : files) {
        const fs::path path = fs::path(argv[1]) / file.path;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "modelgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
