// What the briefing's tests and its fuzzing harness share: a small definition of the briefing window
// with every control it finds by name, and rows of the configuration's mission tables.
#pragma once

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"

inline const char* const BRIEFING_DEFINITION = R"(WINDOW "BriefingWnd"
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

// A row of the mission origins: the origin id and the kind of origin it is.
inline void AddOrigin(int id, int kind)
{
    CMissionOriginRecord row;
    row.id = id;
    row.originCode = kind;
    g_GameConfigDB->missionOriginTable.Records().push_back(row);
}

// A row of the mission objectives: the objective id and the kind of objective it is.
inline void AddObjective(int id, int kind)
{
    CObjectiveRecord row;
    row.id = id;
    row.objectiveCode = kind;
    g_GameConfigDB->objectiveTable.Records().push_back(row);
}
