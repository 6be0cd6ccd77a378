/*
 * Checks tactical map files in two passes: the game's own reader must accept the file, then its
 * plain tokens are scanned again for things judged here, such as included files, block words,
 * counts and links. Each check stops at its first fault, returns false and leaves the explanation
 * in why. CheckTemplatePhases leads into CheckSceneConfig, which first makes sure that the named
 * files exist and then hands most of them to the saved-scene checks. Platform lists, whether
 * inside a level model's file or on their own, end up in RecountPlatformList.
 */
#include "tools/datacheck/MapRules.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/map/generator/SSceneConfig.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/Loader.h"
#include "olk/CVirtualFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace maprules {

namespace {

// An empty path counts as absent, so a required file that is left unnamed fails like one that is
// not there. Callers for which the name is optional test IsEmpty() first.
bool Exists(olk::CVirtualFileSystem* fs, const olk::CAString& path)
{
    return !path.IsEmpty() && fs->FileExists(path.c_str()) == 1;
}

// Always returns false, so that a caller can report and fail in one return statement. A null
// c_str() is shown as an empty name, because a std::string must not be built from a null pointer.
bool Missing(const char* what, const olk::CAString& path, std::string& why)
{
    why = std::string(what) + " \"" + (path.c_str() ? path.c_str() : "") + "\" is not in the data";
    return false;
}

// A file that cannot be opened gives an empty list. The callers that look for an opening word or a
// block then fail on its absence, with no separate test for opening.
std::vector<std::string> ReadTokens(olk::CVirtualFileSystem* fs, const std::string& path)
{
    std::vector<std::string> tokens;
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    if (loader)
        while (const char* token = loader->ReadToken())
            tokens.emplace_back(token);
    return tokens;
}

bool IsNumber(const std::string& token)
{
    // Without this test an empty token would pass: strtod converts nothing and leaves end on the
    // terminator. RecountPlatformList relies on the refusal, since it sees an empty token wherever
    // the file has run out.
    if (token.empty())
        return false;
    char* end = nullptr;
    std::strtod(token.c_str(), &end);
    // The whole token must be consumed: "-1" and "0.5" pass, while "12x" stops at the x and is
    // refused.
    return end && *end == '\0';
}

bool IsBool(const std::string& token)
{
    return token == "TRUE" || token == "FALSE" || token == "0" || token == "1";
}

// Every node names a component and has as many candidate lists as its component has slots.
bool CheckNode(const CComponentNode* node, const std::string& tree, std::string& why)
{
    // This comes first because the slot count and both messages below go through the component
    // pointer.
    if (!node->component) {
        why = "a node of tree \"" + tree + "\" names no component";
        return false;
    }
    // The lists are matched to slots by number only: a node with 2 lists for a component of 3
    // slots is refused as filling 2 of its 3 slots. A list that is present but empty still counts
    // as one.
    if (node->SlotCount() != int(node->component->slots.size())) {
        why = "a node of component \"" + std::string(node->component->name.c_str()) + "\" in tree \"" + tree +
              "\" fills " + std::to_string(node->SlotCount()) + " of its " +
              std::to_string(node->component->slots.size()) + " slots";
        return false;
    }
    // Descends into every candidate of every slot, not just one choice per slot, so a fault in a
    // seldom chosen branch is found too. The first fault ends the whole recursion and keeps its
    // why.
    for (const auto& candidates : node->slotChildren)
        for (const auto& child : candidates)
            if (!CheckNode(child.get(), tree, why))
                return false;
    return true;
}

}   // namespace

bool CheckComponentsConfig(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    CSceneGenerator gen;
    if (gen.ReadComponentsConfig(path.c_str(), 0, true) != 0) {
        why = "the components configuration reader refused it";
        return false;
    }
    // The file is read a second time as bare words to find its INCLUDE lines. The bound i + 1 <
    // size keeps the look at the following token inside the list, also when the list is empty.
    const std::vector<std::string> tokens = ReadTokens(fs, path);
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i] == "INCLUDE" && !Exists(fs, tokens[i + 1].c_str()))
            return Missing("included file", tokens[i + 1].c_str(), why);
    for (const auto& component : gen.components) {
        for (const SModelVariant& v : component->variants) {
            if (!Exists(fs, v.modelPath))
                return Missing(v.particle ? "particle" : "model", v.modelPath, why);
            // A particle variant needs only its own file; the companion files below are asked of
            // models alone.
            if (v.particle)
                continue;
            if (v.pltbspPath.IsEmpty()) {
                why = "a model variant of \"" + std::string(component->name.c_str()) + "\" names no PLTBSP_MDL";
                return false;
            }
            // Only the first of these is mandatory, as tested above. The others may stay empty,
            // but a name that is given must lead to a file.
            const olk::CAString* const named[] = {&v.pltbspPath, &v.dummyPath, &v.minimapPath, &v.lightmapPath,
                                                  &v.lightsPath, &v.lightsDayPath, &v.lightsNightPath,
                                                  &v.lightsTwilightPath};
            for (const olk::CAString* file : named)
                if (!file->IsEmpty() && !Exists(fs, *file))
                    return Missing("companion", *file, why);
        }
        // Only properties of type CPT_FILE hold paths, and each string of such a property must
        // exist, so an empty entry fails as well. The label is a temporary string that lives until
        // Missing has returned, which is long enough because Missing copies it.
        for (const SComponentProperty& p : component->properties)
            if (p.type == CPT_FILE)
                for (const olk::CAString& file : p.strings)
                    if (!Exists(fs, file))
                        return Missing(("file of property \"" + std::string(p.name.c_str()) + "\"").c_str(), file, why);
    }
    for (const STreeEntry& tree : gen.trees)
        if (!CheckNode(tree.root.get(), tree.name.c_str(), why))
            return false;
    // Primary trees are indices into gen.trees, so with 3 trees the values 0 to 2 are accepted.
    for (int index : gen.primaryTrees)
        if (index < 0 || index >= int(gen.trees.size())) {
            why = "PRIMARY_TREES names a tree that is not there";
            return false;
        }
    for (const olk::CAString* lights : {&gen.mainLightsDay, &gen.mainLightsNight, &gen.mainLightsTwilight})
        if (!lights->IsEmpty() && !Exists(fs, *lights))
            return Missing("main light file", *lights, why);
    // The empty test stands first so that the selected root is asked for only when there are
    // trees.
    if (gen.trees.empty() || gen.GetSelectedRoot() == nullptr) {
        why = "no tree to build";
        return false;
    }
    return true;
}

// Walks the tokens with i always on the next unread one. Each keyword consumes exactly its own
// values, so a missing or surplus value shows up as a wrong number or an unknown word. Links are
// gathered on the way and judged at the end, because a platform may link to one that comes later
// in the list.
bool RecountPlatformList(const std::vector<std::string>& tokens, size_t i, std::string& why)
{
    // Reading past the end yields an empty string, which is neither a number, a boolean nor a
    // keyword. A truncated file therefore fails the ordinary value tests without a bounds check at
    // each of them. The string is static because the lambda returns a reference.
    auto at = [&](size_t k) -> const std::string& {
        static const std::string none;
        return k < tokens.size() ? tokens[k] : none;
    };
    if (at(i) != "LIST_OF_PLATFORMS" || !IsNumber(at(i + 1))) {
        why = "LIST_OF_PLATFORMS with its count expected";
        return false;
    }
    const int declared = std::atoi(at(i + 1).c_str());
    i += 2;
    struct Link
    {
        int from, platform, field;
    };
    std::vector<std::pair<int, int>> sizes;
    std::vector<Link> links;
    while (at(i) == "PLATFORM") {
        // Platforms are numbered from 0 in file order, the numbering that links use; the size is
        // pushed only once the block has closed, so this is the current platform's own index.
        const int index = int(sizes.size());
        const std::string which = "platform " + std::to_string(index) + ": ";
        int w = 0, h = 0;
        ++i;
        for (;;) {
            // The loop leaves only through END_OF_PLATFORM or a fault, and the next line indexes
            // tokens directly, so the end must be caught here.
            if (i >= tokens.size()) {
                why = which + "the file ends inside it";
                return false;
            }
            const std::string word = tokens[i++];
            if (word == "END_OF_PLATFORM")
                break;
            // Consumes count numbers and advances i past them. At a bad value k equals the number
            // of good ones before it: 12 expected and 10 found reports "holds 10 values, not 12".
            auto numbers = [&](size_t count, const char* what) {
                for (size_t k = 0; k < count; ++k, ++i)
                    if (!IsNumber(at(i))) {
                        why = which + what + " holds " + std::to_string(k) + " values, not " + std::to_string(count);
                        return false;
                    }
                return true;
            };
            if (word == "WIDTH" || word == "HEIGHT") {
                if (!IsNumber(at(i)) || std::atoi(at(i).c_str()) < 1) {
                    why = which + word + " is not a positive number";
                    return false;
                }
                (word == "WIDTH" ? w : h) = std::atoi(at(i++).c_str());
            } else if (word == "PASSABLE" || word == "LADDER" || word == "STAIRS" || word == "PLANE_MINUS") {
                if (!IsBool(at(i++))) {
                    why = which + word + " is not a boolean";
                    return false;
                }
            } else if (word == "PROJECT_INTO_AXIS") {
                const std::string& axis = at(i++);
                if (axis != "0" && axis != "1" && axis != "2") {
                    why = which + "PROJECT_INTO_AXIS " + axis + " is not 0, 1 or 2";
                    return false;
                }
            } else if (word == "START") {
                if (!numbers(3, "START"))
                    return false;
            } else if (word == "CEILING" || word == "NODE_ID") {
                if (!numbers(1, word.c_str()))
                    return false;
            } else if (word == "HEIGHTMAP" || word == "CEILMAP" || word == "EDGES") {
                // The number of values in these blocks follows from the size, so WIDTH and HEIGHT
                // must already have been read; both start at 0 for every platform.
                if (w < 1 || h < 1) {
                    why = which + word + " comes before WIDTH and HEIGHT";
                    return false;
                }
                if (word != "EDGES") {
                    // One value per field: a platform of width 4 and height 3 needs 12. The
                    // continue below skips the edge handling that follows.
                    if (!numbers(size_t(w * h), word.c_str()))
                        return false;
                    continue;
                }
                const std::string& side = at(i++);
                if (side != "0" && side != "1" && side != "2" && side != "3") {
                    why = which + "EDGES side " + side + " is not 0 to 3";
                    return false;
                }
                // Sides 1 and 3 run along the height, 0 and 2 along the width. With width 4 and
                // height 3, side 1 holds 3 links, and as each takes three tokens (platform, field,
                // boolean) it spans 9 tokens.
                const int count = (side == "1" || side == "3") ? h : w;
                for (int k = 0; k < count; ++k, i += 3) {
                    if (!IsNumber(at(i)) || !IsNumber(at(i + 1)) || !IsBool(at(i + 2))) {
                        why = which + "EDGES " + side + " holds " + std::to_string(k) + " links, not " +
                              std::to_string(count);
                        return false;
                    }
                    links.push_back({index, std::atoi(at(i).c_str()), std::atoi(at(i + 1).c_str())});
                }
            } else {
                why = which + "unknown word \"" + word + "\"";
                return false;
            }
        }
        sizes.push_back({w, h});
    }
    if (at(i) != "END_OF_LIST_OF_PLATFORMS") {
        why = "END_OF_LIST_OF_PLATFORMS expected after " + std::to_string(sizes.size()) + " platforms";
        return false;
    }
    // Must precede the link check, which uses declared as the bound for indexing sizes.
    if (int(sizes.size()) != declared) {
        why = "the list declares " + std::to_string(declared) + " platforms and holds " + std::to_string(sizes.size());
        return false;
    }
    for (const Link& link : links) {
        // The pair -1 and -1 marks an edge field without a link; a single -1 is a fault.
        const bool none = link.platform == -1 && link.field == -1;
        // The range test on the platform has to come first, since it guards the lookup in sizes.
        // Fields count from 0 up to width times height: a target of 4 by 3 accepts 0 to 11 and
        // refuses 12.
        const bool valid = link.platform >= 0 && link.platform < declared && link.field >= 0 &&
                           link.field < sizes[size_t(link.platform)].first * sizes[size_t(link.platform)].second;
        if (!none && !valid) {
            why = "platform " + std::to_string(link.from) + " links to field " + std::to_string(link.field) +
                  " of platform " + std::to_string(link.platform) + ", which is not there";
            return false;
        }
    }
    return true;
}

bool CheckPlatformFile(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    if (!loader)
        return false;
    // The tree, the MATS block and the platform list are read from one loader, each continuing
    // where the previous one stopped, so this order follows the file's layout.
    BSPTreeWithEdges tree;
    if (tree.Load(*loader) != 0) {
        why = "the collision tree was refused";
        return false;
    }
    std::unique_ptr<BSPConversionEntry[]> table;
    int count = 0;
    if (ReadMaterialTable(*loader, table, nullptr, count) != 0) {
        why = "the MATS block was refused";
        return false;
    }
    // Every kind of solid in the tree needs a surface type, so 3 names for 4 kinds fail; surplus
    // names are accepted.
    if (count < tree.leafTypeCount) {
        why = "MATS names " + std::to_string(count) + " surface types for " + std::to_string(tree.leafTypeCount) +
              " kinds of solid";
        return false;
    }
    PlatformCreator platforms;
    if (platforms.Read(*loader) != 0) {
        why = "the platform list was refused";
        return false;
    }
    // The recount starts from a fresh token list and skips to just after END_OF_MATS. If that word
    // is absent the start lies beyond the end, and the recount reports that LIST_OF_PLATFORMS was
    // expected.
    const std::vector<std::string> tokens = ReadTokens(fs, path);
    size_t first = 0;
    while (first < tokens.size() && tokens[first] != "END_OF_MATS")
        ++first;
    return RecountPlatformList(tokens, first + 1, why);
}

bool CheckSavedPlatformList(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    PlatformCreator platforms;
    if (!loader || platforms.Read(*loader) != 0) {
        why = "the platform list \"" + path + "\" was refused";
        return false;
    }
    // Here the list opens the file, so the recount starts at token 0. Its messages carry no file
    // name, hence the prefix added below.
    if (!RecountPlatformList(ReadTokens(fs, path), 0, why)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

bool CheckNodeInfo(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    CNodeInfo info;
    if (info.LoadFile(fs, path.c_str(), 1) != 0) {
        why = "the node information \"" + path + "\" was refused";
        return false;
    }
    return true;
}

bool CheckAreaSet(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    CAreasMng areas;
    if (areas.LoadFile(fs, path.c_str(), 1) != 0) {
        why = "the area set \"" + path + "\" was refused";
        return false;
    }
    return true;
}

bool CheckLimitsAndAreas(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    SCameraLimits limits;
    if (!loader || limits.Read(*loader) != 0) {
        why = "the camera limits \"" + path + "\" were refused";
        return false;
    }
    // The area-model block follows: AREAS, its entries, END_OF_AREAS.
    const std::vector<std::string> tokens = ReadTokens(fs, path);
    const auto at = std::find(tokens.begin(), tokens.end(), "AREAS");
    // END_OF_AREAS is searched from AREAS onwards, so one that stands earlier does not close the
    // block. The entries between the two words are not examined.
    if (at == tokens.end() || std::find(at, tokens.end(), "END_OF_AREAS") == tokens.end()) {
        why = "\"" + path + "\" has no AREAS block closed by END_OF_AREAS";
        return false;
    }
    return true;
}

bool CheckSavedScene(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    const std::vector<std::string> tokens = ReadTokens(fs, path);
    if (tokens.empty() || tokens.front() != "SCENE") {
        why = "\"" + path + "\" is no scene file";
        return false;
    }
    const auto at = std::find(tokens.begin(), tokens.end(), "MATERIALS_FILENAME");
    // The path is the token right after the keyword, so a keyword that ends the file names
    // nothing.
    if (at == tokens.end() || at + 1 == tokens.end()) {
        why = "\"" + path + "\" names no material list";
        return false;
    }
    if (!Exists(fs, olk::CAString((at + 1)->c_str())))
        return Missing("the material list", olk::CAString((at + 1)->c_str()), why);
    return true;
}

bool CheckSavedTree(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, path.c_str()));
    BSPTree tree;
    if (!loader || tree.Load(*loader) != 0) {
        why = "the collision tree was refused";
        return false;
    }
    return true;
}

bool CheckSceneMaterials(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    const std::vector<std::string> tokens = ReadTokens(fs, path);
    // Only the first and last words are compared, which catches a list cut short; the materials
    // between them are not examined.
    if (tokens.empty() || tokens.front() != "MATERIAL_LIST" || tokens.back() != "END_OF_ALL_MATERIALS") {
        why = "MATERIAL_LIST ... END_OF_ALL_MATERIALS expected";
        return false;
    }
    return true;
}

bool CheckSceneConfig(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)
{
    SSceneConfig config;
    if (const int result = config.LoadFile(fs, path.c_str(), 1); result != 0) {
        why = "the SCENE_CONFIG_FILE record stops with " + std::to_string(result);
        return false;
    }
    for (const auto& slot : config.slots)
        if (!slot.empty()) {
            why = "sub-configurations are not shipped";
            return false;
        }
    // Saved-scene mode takes the text scene files when they are named, the binary ones otherwise.
    const olk::CAString& scene = config.sceneFile.IsEmpty() ? config.sceneBinFile : config.sceneFile;
    const olk::CAString& minimap = config.minimapFile.IsEmpty() ? config.minimapBinFile : config.minimapFile;
    // All of these are required: an empty name fails in Exists. The pointers refer into config,
    // which outlives the loop.
    const std::pair<const char*, const olk::CAString*> named[] = {
        {"the scene", &scene},
        {"the scene of type 2", &config.sceneFileMode2},
        {"the scene of type 4", &config.sceneFileMode4},
        {"the minimap scene", &minimap},
        {"the platform list", &config.platformsFile},
        {"the node information", &config.nodeInfoFile},
        {"the area set", &config.areaSetFile},
        {"the camera limits", &config.limitsAndAreasFile}};
    for (const auto& [what, file] : named)
        if (!Exists(fs, *file))
            return Missing(what, *file, why);
    // Only the presence of these files is tested here, not their contents.
    for (const olk::CAString& file : config.bspOptFiles)
        if (!Exists(fs, file))
            return Missing("the collision or mesh file", file, why);
    const olk::CAString* scenes[] = {&scene, &config.sceneFileMode2, &config.sceneFileMode4, &minimap};
    for (const olk::CAString* file : scenes)
        if (!CheckSavedScene(fs, file->c_str(), why))
            return false;
    return CheckSavedPlatformList(fs, config.platformsFile.c_str(), why) &&
           CheckNodeInfo(fs, config.nodeInfoFile.c_str(), why) && CheckAreaSet(fs, config.areaSetFile.c_str(), why) &&
           CheckLimitsAndAreas(fs, config.limitsAndAreasFile.c_str(), why);
}

bool CheckTemplatePhases(olk::CVirtualFileSystem* fs, const std::string& templateTable, std::string& why)
{
    CMissionTemplateTable templates;
    if (templates.LoadFile(fs, templateTable.c_str(), 1) != 0) {
        why = "the configuration table reader refused it";
        return false;
    }
    for (const CMissionTemplateRecord& t : templates.Records()) {
        // Records whose use is not 1 are skipped, so their phase files may be absent.
        if (t.use != 1)
            continue;
        // The second bound keeps the index below PHASE_COUNT even when the record claims more
        // phases. Messages count from 1, so index 0 is reported as phase 1.
        for (int phase = 0; phase < t.phases && phase < CMissionTemplateRecord::PHASE_COUNT; ++phase) {
            const olk::CAString& file = t.phaseList[size_t(phase)].templatePhase;
            const std::string which = "phase " + std::to_string(phase + 1) + " of \"" + t.name.c_str() + "\"";
            if (!Exists(fs, file)) {
                why = which + ": \"" + (file.c_str() ? file.c_str() : "") + "\" is not in the data";
                return false;
            }
            const std::vector<std::string> tokens = ReadTokens(fs, file.c_str());
            const std::string first = tokens.empty() ? "" : tokens.front();
            if (first != "CONFIG_VERSION" && first != "COMPONENTS_CONFIG" && first != "SCENE_CONFIG_FILE") {
                why = which + ": \"" + file.c_str() + "\" starts with \"" + first + "\"";
                return false;
            }
            // Only this kind of phase file is followed further; for the other two the opening word
            // is enough.
            if (first == "SCENE_CONFIG_FILE" && !CheckSceneConfig(fs, file.c_str(), why)) {
                why = which + ": " + why;
                return false;
            }
        }
    }
    return true;
}

}   // namespace maprules
