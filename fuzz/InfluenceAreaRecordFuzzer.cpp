// The ground areas of a tactical save ("CInfluenceAreaSolver" with its "SEffect" records), read
// from the input through the record file reader inside the returning scope, as the program reads a
// save. Areas that read are ticked until they expire over a small floor and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedAreas
{
    CInfluenceAreaSolver solver;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return solver.LoadSave(flags, stream, "influenceAreaSolver", mask);
    }
};

CPlatformMng& TheFloor()
{
    static std::unique_ptr<CPlatformMng> platforms = [] {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        return std::make_unique<CPlatformMng>(nullptr, std::move(creator));
    }();
    return *platforms;
}

}   // namespace

static void WriteSeeds()
{
    SavedAreas saved;
    saved.solver.SetServices(nullptr, &TheFloor());
    saved.solver.AddFire(SFieldId{0, 3, 3}, 150.0f, true, 40, 10, 5, 2);
    saved.solver.AddAcid(SFieldId{0, 6, 3}, 100.0f, false, 20, 4, 4, 4);
    saved.solver.AddSmoke(SFieldId{0, 8, 8}, 300.0f, false, 90, 0.6f, 2);
    fuzzsupport::SaveRecord("areas.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedAreas saved;
    saved.solver.SetServices(nullptr, &TheFloor());
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    saved.solver.IsInAnyArea(SFieldId{0, 2, 2}, 0);
    for (int t = 0; t < 100 && !saved.solver.GetEffects().empty(); ++t)
        saved.solver.Tick();
    saved.solver.AddSmoke(SFieldId{0, 1, 1}, 50.0f, true, 2, 1.0f, 0);
    saved.solver.RemoveAll();
    return 0;
}
