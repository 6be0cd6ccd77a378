#pragma once

// The data checker's rules for the tactical map data: components configurations (read by the
// scene generator's reader, with every file, include, tree and primary tree they name resolved),
// the collision-and-platform files of level models (the collision tree, its surface types and a
// recount of the platform list: the blocks against the declared count, the values against the
// sizes, every link against its target) and the phase files that the mission templates name.

#include <string>
#include <vector>

namespace olk {
class CVirtualFileSystem;
}

namespace maprules {

bool CheckComponentsConfig(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckPlatformFile(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
// The files of a saved scene, each by its reader: the platform list (read and recounted), the node
// information and area set records, the camera limits followed by the area-model block, and a scene
// file (opening with SCENE, its material list in the data).
bool CheckSavedPlatformList(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckNodeInfo(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckAreaSet(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckLimitsAndAreas(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckSavedScene(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
// A scene's collision tree file (".bspt") by the tree reader; a scene's material list by its words.
bool CheckSavedTree(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
bool CheckSceneMaterials(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
// A saved scene's configuration: the record read by its reader, every file it names in the data,
// the scenes opening with SCENE, the platform list read and recounted, the node information, area
// set and camera limits read by theirs.
bool CheckSceneConfig(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why);
// Every phase of every usable template in the table is a file that opens with CONFIG_VERSION,
// COMPONENTS_CONFIG or SCENE_CONFIG_FILE (then checked as a scene configuration).
bool CheckTemplatePhases(olk::CVirtualFileSystem* fs, const std::string& templateTable, std::string& why);

// The platform list at the start of the tokens, recounted; false with why at the first fault.
bool RecountPlatformList(const std::vector<std::string>& tokens, size_t first, std::string& why);

}   // namespace maprules
