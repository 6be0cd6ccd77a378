#pragma once

// A phase shipped as a saved scene: its layout (a components configuration) is generated once
// with a fixed seed through the mission's own steps (minimap, 3D scene, node information,
// platforms) and the result is written as the files the scene configuration names: the two scenes
// with their material lists, the platform list, the node information and area set records, the
// camera limits with the area-model block, and the "SCENE_CONFIG_FILE" record itself.

#include <string>
#include <vector>

namespace mapgen {

struct SavedScenePhase
{
    std::string layout;      // the components configuration that is generated
    std::string config;      // the scene configuration file written
    std::string directory;   // the folder of the saved files
    int seed = 1;
};

// Generates the layout from the global archive (the packed game data with the layout and the
// models it names) and writes the files below the data folder. Paths written into the files are
// archive paths. False, with the reason, when the layout does not generate or a file cannot be
// written.
bool SaveGeneratedScene(const SavedScenePhase& phase, const std::string& dataFolder, std::string& why);

}   // namespace mapgen
