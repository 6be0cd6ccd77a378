// Light groups and lightmaps of a generated scene: the main light files and those of the chosen
// model variants are gathered per time of day into groups (the outside, and every interior node
// that has lights of its own), and the engine's lightmap calculator lights each group's geometry.

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/strat/core/StratServices.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/bsp/LightMap_Gpu.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/render/RenderSurface.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"

#include <cstdio>

namespace {

// Each time of day has a bit of its own, so several can be asked for at once: day with night is
// 384. The functions below that take a time expect exactly one of these bits, while a parameter
// named requested holds a mask of them.
constexpr int DAY = 128, NIGHT = 256, TWILIGHT = 512;

// Without a configuration every option reads as false.
bool Option(const char* name)
{
    ConfigFile* config = IStratServices::Get().GetConfig();
    return config && config->GetBool(name, false);
}

// The render resources a whole bake shares between its groups: two shadow render targets of 2048
// with their shadow maps, made in the GL context that bakes. Without such a context (a bake on the
// CPU, or no window) nothing is made and each bake goes without.
struct SBakeResources
{
    static constexpr int SIZE = 2048;

    // The early returns leave the four pointers null, which BakeGroup then hands to the
    // calculator. The window's context has to be made current before the test for a current
    // context, or a thread that had none yet would go without shadow targets.
    SBakeResources()
    {
        const SceneResources resources = SceneResources::Get();
        animations = resources.texAnims;
        if (!animations || !plat::HasGLLibrary())
            return;
        if (resources.glWindow)
            resources.glWindow->MakeCurrent();
        if (!plat::GetCurrentGLContext())
            return;
        LightMapBase::CreateShadowTargets(SIZE, shadow, map, shadow2, map2);
    }
    ~SBakeResources()
    {
        delete shadow;
        delete shadow2;
        if (animations) {
            animations->ReleaseTexAnim(map);
            animations->ReleaseTexAnim(map2);
        }
    }
    // The destructor deletes the targets, so a copy would delete them a second time.
    SBakeResources(const SBakeResources&) = delete;
    SBakeResources& operator=(const SBakeResources&) = delete;

    TexAnimManager* animations = nullptr;
    LightmapRenderTarget* shadow = nullptr;
    TexAnimBasic* map = nullptr;
    LightmapRenderTarget* shadow2 = nullptr;
    TexAnimBasic* map2 = nullptr;
};

// Sets the option and has the textures follow it, when it changes.
void ApplyMutableTextures(bool mutableTextures)
{
    // The comparison comes first because a refresh goes through the texture manager: with several
    // groups baked alike, only the first call can cause one. The option keeps its new value after
    // the bake, since nothing here sets it back.
    ConfigFile* config = IStratServices::Get().GetConfig();
    if (!config || config->GetBool("force_texs_mutable", false) == mutableTextures)
        return;
    config->SetBool("force_texs_mutable", mutableTextures);
    if (TexAnimManager* animations = SceneResources::Get().texAnims)
        if (TextureManager* textures = animations->GetTextureManager())
            textures->RefreshTextures();
}

// The names equal the suffixes MakeCompanionFileName gives the light files of the same time.
// Whatever is neither night nor twilight counts as day.
const char* LayerOf(int time)
{
    return time == NIGHT ? "_lights_nght" : time == TWILIGHT ? "_lights_twl" : "_lights_day";
}

// One of the bits 0x04 and 0x10 is enough, but bit 0x40 rules the node out: type 0x14 passes, type
// 0x44 does not. Nodes flagged as layers are left out as well.
bool IsLitModelNode(const SceneNode* node)
{
    const unsigned type = node->GetType();
    return (type & (0x04 | 0x10)) && !(type & 0x40) && !node->HasFlag(SceneNode::FLAG_LAYER);
}

// The result points into the variant and is valid only as long as that is. Null means no chosen
// variant or an unknown time; a variant without lights gives an empty path instead, so callers
// test for both.
const olk::CAString* LightFileOf(const CComponentNode& node, int time)
{
    const SModelVariant* variant = node.ChosenVariant();
    if (!variant)
        return nullptr;
    switch (time) {
    case DAY: return &variant->lightsDayPath;
    case NIGHT: return &variant->lightsNightPath;
    case TWILIGHT: return &variant->lightsTwilightPath;
    default: return nullptr;
    }
}

} // namespace

SLightGroup::SLightGroup(SceneNode* node, const olk::CAString& file, const Matrix4& matrix)
    : separate(true), nodes{node}
{
    AddLight(file, matrix);
}

// The two lists run in parallel: the matrix at an index places the file at the same index, and
// BakeGroup reads them that way. Lights added here keep them equally long.
void SLightGroup::AddLight(const olk::CAString& file, const Matrix4& matrix)
{
    lightFiles.push_back(file);
    lightMatrices.push_back(matrix);
}

// Files are taken from last to first, each with its matrix, so a group holding A and B is appended
// as B, A.
void SLightGroup::AppendLightsOf(const SLightGroup& other)
{
    for (size_t i = other.lightFiles.size(); i-- > 0;)
        AddLight(other.lightFiles[i], other.lightMatrices[i]);
}

// The main lights replace what group 0 holds instead of adding to it. They must therefore be set
// before CollectLightGroups appends the outside models' lights, which is the order
// BuildLightGroups keeps. A missing file leaves the group as it was.
void CSceneGenerator::AddMainLights(std::vector<SLightGroup>& groups, int time) const
{
    const olk::CAString* path = time == DAY ? &mainLightsDay
                                : time == NIGHT ? &mainLightsNight
                                : time == TWILIGHT ? &mainLightsTwilight
                                                   : nullptr;
    if (!path || path->IsEmpty() || !ArchiveFileExists(path->c_str()) || groups.empty())
        return;
    Matrix4 offset;
    offset.MakeTranslation(lightsOffset[0], lightsOffset[1], lightsOffset[2]);
    groups[0].lightFiles = {*path};
    groups[0].lightMatrices = {offset};
}

// Walks the chosen children depth first. Once the walk has entered an inner node, separate stays
// true for everything below it, so none of those models or lights reach group 0. A disabled scene
// node ends the walk for its whole subtree.
void CSceneGenerator::CollectLightGroups(UScene* scene, CComponentNode* node, std::vector<SLightGroup>& groups,
                                         bool separate, int time) const
{
    if (!node || !node->sceneNode || node->sceneNode->IsDisabled() || groups.empty())
        return;
    // Groups from this index on were added by this node or its subtree; the merge at the end
    // relies on it.
    const size_t before = groups.size();
    bool appended = false;
    const std::vector<SceneNode*>& children = node->sceneNode->GetChildren();
    SceneNode* model = nullptr;
    // The search runs from the back, so the last lit child is taken when there are several.
    for (size_t i = children.size(); i-- > 0 && !model;)
        if (IsLitModelNode(children[i]))
            model = children[i];
    if (model) {
        const olk::CAString* file = LightFileOf(*node, time);
        const Matrix4& world = model->GetWorldMatrix() ? *model->GetWorldMatrix() : MATRIX4_IDENTITY;
        if (file && !file->IsEmpty()) {
            if (!separate) {
                groups[0].AddLight(*file, world);
            } else {
                groups.emplace_back(node->sceneNode, *file, world);
                appended = true;
            }
        }
        // An outside model joins group 0 even without a light file, because the main lights and
        // its neighbours' lights fall on it too. A separate group needs no such list: it names its
        // scene node and the leaves are reached from there.
        if (!separate) {
            groups[0].nodes.push_back(model);
            if (!Option("no_grass") && node->component)
                for (const auto& set : node->component->areaModelSets)
                    set->CollectInstanceNodes(groups[0].nodes);
        }
    }
    for (int i = 0; i < node->SlotCount(); ++i)
        if (CComponentNode* child = node->ChosenChild(i))
            CollectLightGroups(scene, child, groups, separate || child->inner, time);
    // An inner node without lights of its own gathers those of its subtree into one group. With
    // before at 1 and two groups added below, the list shrinks from 3 to 1 and ends at 2 with the
    // merged one. If the node made its own group, the groups below it stay apart.
    if (node->inner && !appended && groups.size() > before) {
        SLightGroup merged(node->sceneNode);
        for (size_t g = before; g < groups.size(); ++g)
            merged.AppendLightsOf(groups[g]);
        groups.resize(before);
        groups.push_back(std::move(merged));
    }
}

void CSceneGenerator::BuildLightGroups(UScene* scene, std::vector<SLightGroup>& groups, int time) const
{
    if (trees.empty())
        return;
    // Group 0 is the outside and exists even when nothing is lit, which the functions called next
    // require. If the selected root is itself inner, the walk starts out separate and adds nothing
    // to it.
    groups.assign(1, SLightGroup());
    AddMainLights(groups, time);
    if (CComponentNode* root = GetSelectedRoot())
        CollectLightGroups(scene, root, groups, root->inner, time);
}

namespace {

// One group index lit for the requested times, with the bake's shared render resources (null: the
// calculator makes and frees its own).
void BakeGroup(const char* sceneName, int index, int value, const SLightGroup& day, const SLightGroup& night,
               const SLightGroup& twilight, int requested, bool mutableTextures, const SBakeResources* resources)
{
    ApplyMutableTextures(mutableTextures);
    LightMapBase calculator(100.0f, 3, 3, 6, 3, 2048, mutableTextures ? 1 : 0);
    const float black[3] = {0.0f, 0.0f, 0.0f};
    calculator.SetAmbient(black);
    // The choice follows the order of the times list below, so the first pass finds its profile
    // already selected. For day with twilight, 640, the twilight profile comes first and the loop
    // switches once, to day.
    const int first = (requested & NIGHT) ? NIGHT : (requested & TWILIGHT) ? TWILIGHT : DAY;
    const char* current = LayerOf(first);
    calculator.SelectProfile(current);
    // The geometry is added once, from the day group, and stays for all the times; only lights and
    // profile change between passes.
    CSceneGenerator::AddLightmapGeometry(calculator, day);
    char name[256];
    std::snprintf(name, sizeof name, "%s_%i", sceneName ? sceneName : "", index);
    calculator.Calculate(name, 1, 1, 0, 0);
    const bool attachOnly = Option("attach_lightmaps");
    const std::pair<int, const SLightGroup*> times[] = {{NIGHT, &night}, {TWILIGHT, &twilight}, {DAY, &day}};
    for (const auto& [time, group] : times) {
        if (!(requested & time))
            continue;
        if (std::string(current) != LayerOf(time)) {
            current = LayerOf(time);
            calculator.SelectProfile(current);
        }
        for (size_t i = 0; i < group->lightFiles.size(); ++i)
            LoadLightsIntoGroup(calculator, group->lightFiles[i].c_str(), &group->lightMatrices[i], 0);
        // With the option set nothing is computed or written, but the meshes are still taken over
        // below.
        if (!attachOnly) {
            calculator.Bake(0, resources ? resources->shadow : nullptr, resources ? resources->shadow2 : nullptr,
                            nullptr, nullptr);
            // BakeLightmaps passes 1 to save and 2 to bake without writing files.
            if (value < 2)
                calculator.WriteTextures();
        }
        // Without this the next time of day would be lit by this one's lights as well.
        calculator.ClearLights(1);
    }
    // It has to be the group whose geometry was added above, as the meshes are handed back by
    // walking the same nodes again.
    CSceneGenerator::TakeLightmappedMeshes(calculator, day);
    calculator.Finish(1);
}

}   // namespace

int CSceneGenerator::BakeLightmaps(UScene* scene, int requested, const char* sceneName, bool save,
                                   bool mutableTextures)
{
    if (savedMode || !scene)
        return 0;
    std::vector<SLightGroup> day, night, twilight;
    BuildLightGroups(scene, day, DAY);
    BuildLightGroups(scene, night, NIGHT);
    BuildLightGroups(scene, twilight, TWILIGHT);
    // The groups are baked by index across the three lists, and the day list sets their number:
    // shorter lists are filled up with empty groups, longer ones are cut.
    night.resize(day.size());
    twilight.resize(day.size());
    const int value = save ? 1 : 2;
    if (!day.empty()) {
        // The scene's render data (its models' triangles in the collision trees and the optimized
        // meshes made from them) is where a bake on the processor finds its shadow casters: it is
        // built for the bake and released after it. Made before the bake, it holds the leaves'
        // meshes as they were; a scene that drew through render data of its own has it built again
        // from the lightmapped meshes, so that the baked light shows.
        const bool ownRenderData = scene->HasFaceTree();
        scene->BuildOptimizedMeshes(0, nullptr, 0, false);
        {
            // Made before the first group and released after the last.
            const SBakeResources resources;
            // Only the outside group can lack lights at every time; a further day group is made
            // only from a light file.
            if (!day[0].lightFiles.empty() || !night[0].lightFiles.empty() || !twilight[0].lightFiles.empty())
                BakeGroup(sceneName, 0, value, day[0], night[0], twilight[0], requested, mutableTextures,
                          &resources);
            for (size_t j = 1; j < day.size(); ++j)
                BakeGroup(sceneName, int(j), value, day[j], night[j], twilight[j], requested, mutableTextures,
                          &resources);
        }
        scene->ClearFaceTree();
        if (ownRenderData)
            scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    }
    auto lit = [](const std::vector<SLightGroup>& list) {
        return list.size() > 1 || (list.size() == 1 && !list[0].lightFiles.empty());
    };
    int result = 0;
    if (lit(day))
        result |= DAY;
    if (lit(night))
        result |= NIGHT;
    if (lit(twilight))
        result |= TWILIGHT;
    // Times that have lights but were not asked for are masked out: a request of 384 with lights
    // for 640 returns 128.
    return requested & result;
}

// Bakes one group without shared shadow targets. The scene's render data is neither built nor
// released here, unlike in BakeLightmaps.
void CSceneGenerator::BakeLightmapGroup(UScene* scene, const char* sceneName, int index, int value,
                                        const SLightGroup& day, const SLightGroup& night, const SLightGroup& twilight,
                                        int requested, bool mutableTextures)
{
    (void)scene;
    BakeGroup(sceneName, index, value, day, night, twilight, requested, mutableTextures, nullptr);
}

// A separate group hands over each node whole, the outside group each node's children with their
// index. TakeLightmappedMeshes must visit the same nodes in the same order and skip the same
// nulls, so a change to one walk needs the same change in the other.
void CSceneGenerator::AddLightmapGeometry(LightMapBase& calculator, const SLightGroup& group)
{
    for (SceneNode* node : group.nodes) {
        if (!node)
            continue;
        if (group.separate) {
            node->AddLeavesToLightmap(&calculator, true, 0);
        } else {
            const std::vector<SceneNode*>& children = node->GetChildren();
            for (size_t i = 0; i < children.size(); ++i)
                children[i]->AddLeavesToLightmap(&calculator, false, int(i));
        }
    }
}

void CSceneGenerator::TakeLightmappedMeshes(LightMapBase& calculator, const SLightGroup& group)
{
    // One counter serves the whole group; starting it again for each node would break the match
    // with the order in which the leaves were added.
    int record = 0;
    for (SceneNode* node : group.nodes) {
        if (!node)
            continue;
        if (group.separate) {
            node->ApplyLightmapMeshes(&calculator, record, true, false);
        } else {
            for (SceneNode* child : node->GetChildren())
                child->ApplyLightmapMeshes(&calculator, record, false, false);
        }
    }
}
