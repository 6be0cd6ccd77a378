#pragma once

// The tactical world's map data: three component libraries (salt marsh, walled keep, hamlet) with
// their level models and light files, the phase files of the mission templates, each a small
// components configuration that includes one library and names the areas of its map, the landing
// capsule's configurations and models, all as files below the data folder.

#include "tools/mapgen/LevelModel.h"
#include "tools/mapgen/SavedScene.h"

#include <string>
#include <vector>

namespace mapgen {

struct PhaseInfo
{
    std::string templateName;
    int phase = 1;                    // 1, 2, 3
    bool deployment = false;          // a capsule lands: "Deployment_area" with points
    std::vector<std::string> areas;   // the named areas of the map
    std::string library;              // the components configuration it includes
    std::string path;                 // the phase file
    std::string layout;               // the components configuration of the map: the phase file
                                      // itself, or the layout a saved scene is generated from
    bool saved = false;               // the phase file is a saved scene's configuration
};

// Every phase file shipped, by template and phase.
const std::vector<PhaseInfo>& Phases();

// The phases shipped as saved scenes: generated from their layout and saved by scenesave.
std::vector<SavedScenePhase> SavedScenes();

// The component libraries.
std::vector<std::string> Libraries();

// The capsule configurations, the first the components configuration added without capsule scenes.
std::vector<std::string> CapsuleConfigs();

// Every file, in a fixed order.
std::vector<DataFile> MakeTacticalMapFiles();

}   // namespace mapgen
