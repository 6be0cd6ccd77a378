// A mission as a save game holds it (record "Mission"), read from the input through the record file
// reader inside the returning scope, and then briefed: the briefing window reads a small definition,
// takes the mission with a strategic game of an empty globe and a configuration with a few origins
// and objectives, builds its buttons and text, and answers its keys. Whatever the record holds
// (paragraph choices, globe points, origin and objective kinds), the briefing opens or closes.
#include "fuzz/PlainGlobeFuzzSupport.h"
#include "fuzz/RecordFuzzSupport.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"
#include "tests/game/stratgui/BriefingTestSupport.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

struct SavedMission
{
    CMission mission;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return mission.LoadSave(flags, stream, "mission", mask);
    }
};

void Brief(CMission& mission)
{
    CGameConfigDB::Create();
    AddOrigin(7, 4);
    AddOrigin(2, 0);
    AddOrigin(11, 24);
    AddObjective(3, MISSION_OBJECTIVE_CAPTURE);
    AddObjective(1, MISSION_OBJECTIVE_ELIM);
    {
        CStratGame game(nullptr);
        auto globe = std::make_unique<CGeosphere>();
        globe->game = &game;
        globe->geoGameStruct.geoPointsList.AddUnique(10.0f, 20.0f);
        game.geosphere = std::move(globe);
        CBriefingWnd window(nullptr);
        window.LoadDefinitionFromString(BRIEFING_DEFINITION);
        for (int mode : {0, 1}) {
            window.SetMode(mode);
            window.SetMission(&mission, &game);
            window.Show();
            window.OnKeyDown(CBriefingWnd::KEY_E, 0, 0);
        }
    }
    CGameConfigDB::Destroy();
}

}   // namespace

static void WriteSeeds()
{
    SavedMission saved;
    saved.mission.id = 3;
    saved.mission.missionOrigin = 4;
    saved.mission.missionObjective = MISSION_OBJECTIVE_CAPTURE;
    saved.mission.briefingOption = 1;
    saved.mission.geoPointId = 0;
    saved.mission.locationId = 2;
    saved.mission.powerBalance.isFoe2 = true;
    fuzzsupport::SaveRecord("mission.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedMission saved;
    // A record the reader refuses may leave the mission half read: the briefing takes that as well.
    LoadRecordFile(&workingDirectory, path, saved, lsmState);
    Brief(saved.mission);
    return 0;
}
