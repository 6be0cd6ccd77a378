// The globe model's part of a save game, which a player can edit: the record "Geosphere" alone
// (selection, both cameras, the flying base, the resource pool, the areas, bases, building types,
// tracks, segments and points, the Myrmecol masks) read strictly into a real globe model laid over
// the globe tests' small world, inside the returning scope, as a load reads it; then written again
// when it loaded.
#include "fuzz/RecordFuzzSupport.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"
#include "tests/game/globe/GlobeTestWorld.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

// The globe tests' small world: three areas in a row with a land track between each pair and a
// point at each; a country whose base type has a terminal, a small port and three laboratory slots;
// the building types Terminal, Port and Laboratory; one laid-out, operational base in area 0.
void BuildWorld(CGeosphere& globe)
{
    globetest::AddThreeAreas(globe.geoGameStruct);
    globetest::AddCoastBase(globe.geoGameStruct, 0);
}

std::string Save(CGeosphere& globe)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    globe.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

} // namespace

static void WriteSeeds()
{
    // A fresh world, and one in play: a selection, a camera mid-move, resources, a track being
    // built, a laboratory under construction and Myrmecol marks.
    CGeosphere fresh;
    BuildWorld(fresh);
    fuzzsupport::WriteFile("fresh.txt", Save(fresh));

    CGeosphere played;
    BuildWorld(played);
    played.selectedAreaId = 1;
    played.focusedAreaId = 2;
    played.selectedBaseId = 0;
    played.geosphereController.GoTo(60, -20, 0);
    played.geosphereController.Update(300);
    played.resourcePool.human = 120;
    played.resourcePool.cyborg = 80;
    played.resourcePool.psionic = 45;
    GeoGameStructItems& store = played.geoGameStruct;
    store.geoTracksList[0].StartTrackWork(0, store.geoTracksSegmentsList);
    store.geoTracksList[0].Advance();
    CBase& base = *store.basesList.Get(0);
    base.selectedSlot = 0;
    base.PlaceBuilding(2);
    played.myrmecolA = 0x5;
    played.myrmecolR = 0x1;
    fuzzsupport::WriteFile("played.txt", Save(played));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    auto globe = std::make_unique<CGeosphere>();
    BuildWorld(*globe);
    TextLoader reader(reinterpret_cast<const char*>(data), size);
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    if (globe->LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState) == 0)
        Save(*globe);
    return 0;
}
