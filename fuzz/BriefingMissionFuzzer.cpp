// A mission as a save game holds it (record "Mission"), read from the input through the record file
// reader inside the returning scope, and then briefed: the briefing window reads a small definition,
// takes the mission with a strategic game of an empty globe and a configuration with a few origins
// and objectives, builds its buttons and text, and answers its keys. Whatever the record holds
// (paragraph choices, globe points, origin and objective kinds), the briefing opens or closes.
#include "fuzz/RecordFuzzSupport.h"
#include "game/configdb/GameConfigDB.h"
#include "game/configdb/MissionRecords.h"
#include "game/globe/CGeosphere.h"
#include "game/strat/CMission.h"
#include "game/strat/CStratGame.h"
#include "game/stratgui/CBriefingWnd.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <memory>

FUZZ_HARNESS_START()

namespace {

const char* const DEFINITION = R"(WINDOW "BriefingWnd"
  PROPERTIES POSX 100 POSY 100 WIDTH 400 HEIGHT 240 END_OF_PROPERTIES
  CONTROLS
    LABEL "LabelWndName" PROPERTIES POSX 0 POSY 0 WIDTH 400 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT "LabelWndName"
    CONTROL "ControlBaz" PROPERTIES POSX 0 POSY 20 WIDTH 400 HEIGHT 2 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ControlBaz"
    LISTBOX "Listbox text" PROPERTIES POSX 10 POSY 30 WIDTH 380 HEIGHT 120 VERTICAL END_OF_PROPERTIES
      CONTROLS
        SCROLLPANEL "Panel" PROPERTIES POSX 0 POSY 0 WIDTH 364 HEIGHT 120 END_OF_PROPERTIES
          CONTROLS
            LABEL "text" PROPERTIES POSX 0 POSY 0 WIDTH 364 HEIGHT 100 TEXT "" POSX 4 POSY 4 WIDTH 356 FONT "normal" HYPERTEXT END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT "text"
          END_OF_CONTROLS
        END_OF_GUI_COMPONENT "Panel"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "Listbox text"
    BUTTON "ButtonRefuse" PROPERTIES POSX 10 POSY 160 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonRefuse"
    BUTTON "ButtonAutoresolve" PROPERTIES POSX 110 POSY 160 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonAutoresolve"
    BUTTON "ButtonMoveLaputa" PROPERTIES POSX 210 POSY 160 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonMoveLaputa"
    BUTTON "ButtonCancel" PROPERTIES POSX 10 POSY 200 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonCancel"
    BUTTON "ButtonEquipSquad" PROPERTIES POSX 110 POSY 200 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonEquipSquad"
    BUTTON "ButtonLaunch" PROPERTIES POSX 300 POSY 200 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonLaunch"
    CONTAINER "ContainerDebugResolve" PROPERTIES POSX 300 POSY 160 WIDTH 90 HEIGHT 36 END_OF_PROPERTIES
      CONTROLS
        CHECKBOX "CheckboxVictory" PROPERTIES POSX 0 POSY 0 WIDTH 90 HEIGHT 14 END_OF_PROPERTIES END_OF_GUI_COMPONENT "CheckboxVictory"
        BUTTON "ButtonResolve" PROPERTIES POSX 0 POSY 18 WIDTH 90 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonResolve"
      END_OF_CONTROLS
    END_OF_GUI_COMPONENT "ContainerDebugResolve"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "BriefingWnd")";

struct SavedMission
{
    CMission mission;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return mission.LoadSave(flags, stream, "mission", mask);
    }
};

void AddOrigin(int id, int kind)
{
    CMissionOriginRecord row;
    row.id = id;
    row.originCode = kind;
    g_GameConfigDB->missionOriginTable.Records().push_back(row);
}

void AddObjective(int id, int kind)
{
    CObjectiveRecord row;
    row.id = id;
    row.objectiveCode = kind;
    g_GameConfigDB->objectiveTable.Records().push_back(row);
}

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
        window.LoadDefinitionFromString(DEFINITION);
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
