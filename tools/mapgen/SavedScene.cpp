/*
 * Generates a scene from a components layout and saves it as a folder of text files, with a
 * configuration record that lists them. SaveGeneratedScene builds everything in memory first: the
 * main scene, the minimap, the node information and the platforms. Only then does it replace the
 * output folder and write into it, with the data folder as working directory. The order of writing
 * matters, because saving a scene numbers its nodes and leaves extra files that the configuration
 * must list. The helpers report success as a bool, and the first failure ends the run with a
 * reason in `why`.
 */
#include "tools/mapgen/SavedScene.h"

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CVirtualFileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace mapgen {

namespace {

namespace fs = std::filesystem;

// Whole numbers without a fraction, others with six significant digits; -0 is written as 0.
std::string Number(float value)
{
    // Negative zero compares equal to zero, so this also catches it before a sign could be
    // printed.
    if (value == 0.0f)
        return "0";
    char text[32];
    // The bound keeps the conversion to int in range. Below it whole numbers keep all their
    // digits, so 1234567 stays as it is; 12345678 is past it and becomes 1.23457e+07.
    if (std::fabs(value) < 1e7f && value == std::round(value))
        std::snprintf(text, sizeof text, "%d", int(value));
    else
        std::snprintf(text, sizeof text, "%.6g", double(value));
    return text;
}

// The platform list as the platform reader takes it: per platform its sizes and kind, the start,
// the height and ceiling grids, the links of its four sides and the stream identity of its node.
std::string PlatformListText(const PlatformCreator& list)
{
    std::string text = "LIST_OF_PLATFORMS " + std::to_string(list.Count()) + "\r\n";
    for (const SPlatformDef& p : list.platforms) {
        text += "  PLATFORM\r\n";
        text += "    WIDTH " + std::to_string(p.width) + "\r\n";
        text += "    HEIGHT " + std::to_string(p.height) + "\r\n";
        text += std::string("    PASSABLE ") + (p.passable ? "TRUE" : "FALSE") + "\r\n";
        text += std::string("    LADDER ") + (p.ladder ? "TRUE" : "FALSE") + "\r\n";
        text += std::string("    STAIRS ") + (p.stairs ? "TRUE" : "FALSE") + "\r\n";
        text += "    PROJECT_INTO_AXIS " + std::to_string(p.axis) + "\r\n";
        text += std::string("    PLANE_MINUS ") + (p.planeMinus ? "TRUE" : "FALSE") + "\r\n";
        text += "    START " + Number(p.start.x) + " " + Number(p.start.y) + " " + Number(p.start.z) + "\r\n";
        // The grids are optional: an empty one leaves out its keyword altogether, and a side
        // without links likewise gets no EDGES line.
        if (!p.heights.empty()) {
            text += "    HEIGHTMAP";
            for (float h : p.heights)
                text += " " + Number(h);
            text += "\r\n";
        }
        text += "    CEILING " + std::to_string(p.ceiling) + "\r\n";
        if (!p.ceilings.empty()) {
            text += "    CEILMAP";
            for (int c : p.ceilings)
                text += " " + std::to_string(c);
            text += "\r\n";
        }
        for (int side = 0; side < 4; ++side) {
            if (p.sideLinks[side].empty())
                continue;
            text += "    EDGES " + std::to_string(side);
            for (const SFieldLink& link : p.sideLinks[side])
                text += " " + std::to_string(link.platform) + " " + std::to_string(link.field) +
                        (link.passable ? " TRUE" : " FALSE");
            text += "\r\n";
        }
        // Valid only once the scene has been saved, since that is when nodes get their numbers. A
        // platform without a node writes 0.
        text += "    NODE_ID " + std::to_string(p.node ? p.node->GetStreamId() : 0) + "\r\n";
        text += "  END_OF_PLATFORM\r\n";
    }
    text += "END_OF_LIST_OF_PLATFORMS\r\n";
    return text;
}

// Binary mode keeps the "\r\n" in the text as it is on platforms that would translate line ends.
// An existing file is replaced, but a missing folder is not created. If the file cannot be opened
// the write does nothing and the result is false.
bool WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    return bool(out);
}

// One record through its writer into a text file of the working directory.
template <class Write>
bool WriteRecord(const std::string& path, Write&& write)
{
    // Relative paths start at the working directory, so callers must already be in the data
    // folder. It is declared before the stream that uses it and is therefore destroyed after it.
    olk::CVirtualFileSystem workingDirectory;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, path.c_str(), false, false));
    if (!out || !out->IsOpen())
        return false;
    out->WriteHeader("");
    CMDSStream stream(out.get());
    // The callback does the saving and returns 0 for success. Stream errors are asked for
    // separately, after the last newline, so a record counts as written only when both agree.
    const int result = write(lsSave | lsOpen | lsClose, &stream);
    out->NewLine();
    return result == 0 && !out->WriteFailed();
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Goes to the folder while it lives, back to the previous working directory after.
class InFolder
{
public:
    // Remembers the old directory before changing it, and throws if the folder cannot be entered.
    // The working directory belongs to the whole process, so other threads see the change too.
    explicit InFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder()
    {
        // Takes the error code instead of an exception, because a destructor that throws would end
        // the program.
        std::error_code ignored;
        fs::current_path(m_previous, ignored);
    }

private:
    fs::path m_previous;
};

}   // namespace

// Returns true when every file is written. On false, `why` names the layout, folder or file at
// fault, and files written before the failure stay on disk.
bool SaveGeneratedScene(const SavedScenePhase& phase, const std::string& dataFolder, std::string& why)
{
    CSceneGenerator::FreeRandomState();
    CSceneGenerator generator;
    // A configuration that loads but holds no trees is refused as well, since there would be
    // nothing to generate.
    if (!generator.LoadConfig(phase.layout.c_str(), 1) || generator.trees.empty()) {
        why = phase.layout + ": no components configuration to generate";
        return false;
    }
    // The variant is settled once, before either scene is built, so the minimap and the main scene
    // come from the same choice.
    generator.ApplyVariantString(generator.MakeVariantString());

    UScene minimap;
    UScene scene;
    if (!generator.BuildMinimapScene(&minimap, false) || !generator.BuildScene(&scene, false)) {
        why = phase.layout + ": the scenes were not built";
        return false;
    }
    // Matrices are brought up to date before node information and platforms are derived from the
    // scene.
    scene.GetSceneRoot()->UpdateMatrices();
    minimap.GetSceneRoot()->UpdateMatrices();
    // Declared after the scenes, so both results are destroyed before them; the platforms hold
    // pointers to nodes.
    std::unique_ptr<CNodeInfo> info(generator.BuildNodeInfoTree(&scene));
    std::unique_ptr<PlatformCreator> platforms;
    // BuildPlatforms reports success as 0, unlike the scene builders above, which return true.
    if (generator.BuildPlatforms(&scene, platforms, true, false) != 0 || !platforms || !info) {
        why = phase.layout + ": no platforms or node information";
        return false;
    }

    // These paths are relative to the data folder and go into the configuration as they stand, so
    // they must not be made absolute.
    const std::string dir = phase.directory + "/";
    const std::string sceneFile = dir + "scene.txt";
    const std::string minimapFile = dir + "minimap.txt";
    const std::string platformsFile = dir + "platforms.txt";
    const std::string nodeInfoFile = dir + "nodeinfo.txt";
    const std::string areaSetFile = dir + "areas.txt";
    const std::string limitsFile = dir + "limits.txt";

    std::error_code error;
    // Old output is removed only after generation has succeeded, so a failed build leaves it in
    // place. Clearing the folder also keeps .bspt and .optm files of an earlier run out of the
    // scan further down.
    fs::remove_all(fs::path(dataFolder) / phase.directory, error);
    fs::create_directories(fs::path(dataFolder) / phase.directory, error);
    if (error) {
        why = phase.directory + ": the folder cannot be made";
        return false;
    }
    // From here on relative paths resolve inside the data folder; every return below restores the
    // previous directory.
    InFolder in(dataFolder);
    // The scenes first: saving numbers their nodes, and the other files name nodes by those numbers.
    if (minimap.Save(minimapFile.c_str(), false, nullptr) != 0 || scene.Save(sceneFile.c_str(), false, nullptr) != 0) {
        why = phase.directory + ": a scene was not written";
        return false;
    }
    if (!WriteText(platformsFile, PlatformListText(*platforms))) {
        why = platformsFile + " was not written";
        return false;
    }
    if (!WriteRecord(nodeInfoFile, [&](int flags, CMDSStream* s) { return info->LoadSave(flags, s, "", lsmTemplate); })) {
        why = nodeInfoFile + " was not written";
        return false;
    }
    if (!WriteRecord(areaSetFile,
                     [&](int flags, CMDSStream* s) { return generator.GetAreaSet().LoadSave(flags, s, "", lsmTemplate); })) {
        why = areaSetFile + " was not written";
        return false;
    }
    {
        // The limits go to memory first, so the areas block can be added and the file written in
        // one go.
        MDSTextOutStream limits(false);
        generator.GetCameraLimits().Write(limits);
        std::string text = limits.MemoryText();
        // No component of the layout has area models: the block is empty.
        text += "AREAS\r\nEND_OF_AREAS\r\n";
        if (!WriteText(limitsFile, text)) {
            why = limitsFile + " was not written";
            return false;
        }
    }

    // The collision trees, then the optimized meshes the scene save left in the folder.
    std::vector<std::string> trees, meshes;
    // Must run after the scenes are saved. The size check asks for at least one character before
    // the five of the extension.
    for (const auto& entry : fs::directory_iterator(phase.directory)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".bspt") == 0)
            trees.push_back(dir + name);
        else if (name.size() > 5 && name.compare(name.size() - 5, 5, ".optm") == 0)
            meshes.push_back(dir + name);
    }
    // Directory order is unspecified, so sorting keeps the configuration the same from run to run.
    // The two lists are sorted apart and then joined: b.bspt still comes before a.optm.
    std::sort(trees.begin(), trees.end());
    std::sort(meshes.begin(), meshes.end());
    trees.insert(trees.end(), meshes.begin(), meshes.end());

    std::string text = "SCENE_CONFIG_FILE RECORD\r\n";
    text += "  PATH_ONLY STR " + Quoted(phase.directory) + "\r\n";
    text += "  BIN_FILE STR \"\"\r\n  BIN_FILE STR \"\"\r\n";
    // These entries share one keyword, so only their position tells them apart. Keep the order and
    // the repeated scene file.
    for (const std::string& file : {platformsFile, nodeInfoFile, areaSetFile, limitsFile, sceneFile, sceneFile,
                                    sceneFile, minimapFile})
        text += "  NORMAL_FILE STR " + Quoted(file) + "\r\n";
    // Counts trees and meshes together and must equal the number of BIN_FILE lines that follow:
    // three .bspt and two .optm files give 5.
    text += "  bspOptCount INT " + std::to_string(trees.size()) + "\r\n";
    for (const std::string& file : trees)
        text += "  BIN_FILE STR " + Quoted(file) + "\r\n";
    text += "  slotCount INT 0\r\n";
    text += "END_OF_SCENE_CONFIG_FILE\r\n";
    // Written last, when all the files it names are in place. Its path is also relative to the
    // data folder, and its own folder must already exist.
    if (!WriteText(phase.config, text)) {
        why = phase.config + " was not written";
        return false;
    }
    return true;
}

}   // namespace mapgen
