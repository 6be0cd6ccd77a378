// A unit's perception record of a tactical save ("CVisibilityManager" with its "SModeTable",
// "SSeenByUnit" and "SSeenByGroup" records) and the view manager ("CViewManager"), read from the
// input through the record file reader inside the returning scope, as the program reads a save.
// What reads is fitted to the mission's three units on a small floor, recomputed, asked every
// query and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

// Loads a saved perception record for one unit of a small fixed mission, then exercises and saves
// it. The mission is built once on first use and shared by all inputs, while the record is a fresh
// object each time, tied to the mission's third unit. A record that fails to load ends the input
// early; otherwise its tables are fitted to the mission before anything queries them.
FUZZ_HARNESS_START()

namespace {

struct World
{
    // The units come first because the platforms take their shapes from them; the paths need both,
    // and the units get the finished map last, before any unit is created and placed.
    World()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        units = std::make_unique<CUnitMng>(nullptr);
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        platforms->SetShapes(units.get());
        platforms->ComputeAllFieldFlags();
        paths = std::make_unique<CPathMng>(nullptr, platforms.get());
        paths->SetUnits(units.get());
        units->SetMap(platforms.get(), paths.get());
        units->GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
        units->SetRelation(0, 2, 2);
        for (int i = 0; i < 3; ++i) {
            CTactUnit* u = units->CreateUnit(nullptr);
            u->actSquad = i == 2 ? 1 : 0;
            // Puts the units on fields (2, 2), (5, 4) and (8, 6), all inside the 12 by 12 floor.
            u->Place(SFieldId{0, 2 + 3 * i, 2 + 2 * i}, 0);
        }
        // A second loop, so that each unit's tables are set up with all three units already in
        // place.
        for (const auto& u : units->GetUnits()) {
            u->visibility.ResetTables();
            u->visibility.UpdateCache();
        }
    }
    // Members are destroyed in reverse order: paths, platforms, then units, so that neither the
    // paths nor the platforms outlive the units they were given.
    std::unique_ptr<CUnitMng> units;
    std::unique_ptr<CPlatformMng> platforms;
    std::unique_ptr<CPathMng> paths;
};

World& TheWorld()
{
    static World world;
    return world;
}

struct SavedPerception
{
    CVisibilityManager visibility{TheWorld().units->GetUnit(2)};
    CViewManager views;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        // The first error ends the record; the views follow the visibility part in both
        // directions, so the order is part of the format.
        if (int r = visibility.LoadSave(flags, stream, "visibility", mask); r != 0)
            return r;
        return views.LoadSave(flags, stream, "viewMng", mask);
    }
};

void Use(SavedPerception& p)
{
    CVisibilityManager& v = p.visibility;
    // Must come first: the loaded tables can have sizes that do not match the three units.
    v.FitTablesAfterLoad();
    v.UpdateAllTables();
    v.UpdateMarker();
    // Both ranges go past the valid values on purpose: the units are 0 to 2, yet ids from -1 to 8
    // are asked.
    for (int mode = -1; mode <= 10; ++mode)
        for (int i = -1; i <= 8; ++i) {
            v.IsSeenByUnit(i, mode);
            v.IsSeenBySquad(i, mode);
            v.IsSeenBySide(i, mode);
            v.LastSeenBySquad(i, mode);
        }
    v.LatestSightingBySquad(0);
    v.CountSeenLivingUnits(2);
    v.NextSeenEnemy();
    v.PrevSeenEnemy();
    v.GetPointVisibility(Vector3(100.0f, 100.0f, 0.0f));
    p.views.SetUnits(TheWorld().units.get());
    p.views.Refresh();
}

}   // namespace

static void WriteSeeds()
{
    SavedPerception saved;
    saved.visibility.ResetTables();
    saved.visibility.UpdateAllTables();
    saved.views.SetInfraView();
    fuzzsupport::SaveRecord("visibility.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    // Declared before the load so that it covers reading, queries and saving alike.
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedPerception saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    Use(saved);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
