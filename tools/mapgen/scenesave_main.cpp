// scenesave <GameData.vfs> <data folder>: generates every phase that ships as a saved scene from
// its layout in the packed game data (seed 1, the models loaded by a model manager of its own) and
// writes the saved files and the scene configuration below the data folder. Run by hand after
// mapgen and a repack; the data test keeps the committed files equal to its output.
// Exit code 1 when a phase does not generate or a file cannot be written.
#include "game/strat/core/StratServices.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tools/mapgen/TacticalWorld.h"

#include <cstdio>
#include <filesystem>

namespace {

// The generator's seed: the same map at every run.
class FixedSeed : public IStratServices
{
public:
    explicit FixedSeed(int32_t seed) : m_seed(seed) { IStratServices::Install(this); }
    ~FixedSeed() override { IStratServices::Install(nullptr); }
    int32_t NewRandomSeed() override { return m_seed; }

private:
    int32_t m_seed;
};

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenesave <GameData.vfs> <data folder>\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[2]).string();
    olk::CFatVirtualFileSystem pack(argv[1], olk::VFS_READ);
    if (!pack.IsValid()) {
        std::fprintf(stderr, "scenesave: %s is no game data archive\n", argv[1]);
        return 1;
    }
    SceneWorld world;   // its own archive becomes the global one: the pack replaces it
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = &pack;
    int result = 0;
    for (const mapgen::SavedScenePhase& phase : mapgen::SavedScenes()) {
        FixedSeed seed(phase.seed);
        std::string why;
        if (!mapgen::SaveGeneratedScene(phase, data, why)) {
            std::fprintf(stderr, "scenesave: %s\n", why.c_str());
            result = 1;
        }
    }
    olk::g_vfs = previous;
    return result;
}
