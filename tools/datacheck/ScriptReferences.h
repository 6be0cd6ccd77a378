#pragma once

// The strategic event scenes of the game data read as the game reads them: the event and ambient
// script lists with the script files they name, and the event cameras of the globe. Every name a
// scene uses must exist: a list's event in the Event table and its script file in the data; each
// ACTOR in the Actor table, each CAMERA in the Camera table (whose file must be in the data), each
// SAY and TALK line in the EventWav table. Each name that leads nowhere is told as one line that
// names the script, the thread and action, the keyword and the text.

#include "game/globe/world/GeoConfigTables.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/story/CTactEvents.h"
#include "tools/datacheck/ShippedTables.h"

#include <memory>
#include <string>
#include <vector>

namespace olk { class CVirtualFileSystem; }

namespace datacheck {

struct ShippedScripts
{
    CCameraTable cameras;
    std::unique_ptr<CEventScriptManager> events;
    std::unique_ptr<CAmbientScriptManager> ambient;
    // The mission's named events and the cutscenes they start.
    TactEvent tactEvents;
    std::unique_ptr<CCutscenePerformer> cutscenes;
};

// The mission's cutscenes are held to the same rules, and besides: each list entry's event is one of
// the mission's named events, its script file reads as a script with at least one action, and each
// of its threads either ends with END or leaves the END to another thread (one END at least).

// The files of the scenes: the camera table and the two script lists.
extern const char* const CAMERA_TABLE;

// Reads the camera table, both script lists, the mission's events and its cutscene list with their
// script files from the file system (null: the global archive). One line per list or table that failed: "path: record error N".
std::vector<std::string> LoadShippedScripts(olk::CVirtualFileSystem* fs, ShippedScripts& scripts);

// Every name of the scenes that leads nowhere, and every script or camera file that the file
// system lacks (null: no file is looked for), one line each.
std::vector<std::string> DanglingScriptReferences(const ShippedTables& tables, ShippedScripts& scripts,
                                                  olk::CVirtualFileSystem* fs);

} // namespace datacheck
