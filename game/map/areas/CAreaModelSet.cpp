/*
 * Reads a set of placed models from an area file and turns it into scene nodes. LoadFromFile fills
 * the rules and instances, Attach supplies the scene and a group node, and Instantiate then
 * creates one node per usable instance under that group, so it does nothing before Attach has
 * produced a group. Rules hold a model reference each, taken in LoadModel and given back on reload
 * or destruction. Show may come at any time, since its last value is applied again at the end of
 * Instantiate.
 */
#include "game/map/areas/CAreaModelSet.h"

#include "game/map/generator/GeneratorHelpers.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/TextUtils.h"

#include <cstring>

namespace {

// Takes the pointer by reference and nulls it, so releasing twice gives back only one reference.
void Release(BasicModelBase*& model)
{
    if (ModelManager* models = SceneResources::Get().models; models && model)
        models->ReleaseModel(model, false);
    model = nullptr;
}

} // namespace

// Loading by path gives the copy its own reference, so both destructors can release. Growth of a
// rule vector also comes through here, because the type declares no move constructor.
ModelInArea::ModelInArea(const ModelInArea& other)
    : density(other.density), vertDensity(other.vertDensity), rotFrom(other.rotFrom), rotTo(other.rotTo),
      step(other.step), scaleFrom(other.scaleFrom), scaleTo(other.scaleTo)
{
    LoadModel(other.modelPath.c_str());
}

ModelInArea& ModelInArea::operator=(const ModelInArea& other)
{
    // Without this check, assigning a rule to itself would drop its platform path and reload its
    // model.
    if (this == &other)
        return *this;
    density = other.density;
    vertDensity = other.vertDensity;
    rotFrom = other.rotFrom;
    rotTo = other.rotTo;
    step = other.step;
    scaleFrom = other.scaleFrom;
    scaleTo = other.scaleTo;
    platformPath.Clear();
    LoadModel(other.modelPath.c_str());
    return *this;
}

ModelInArea::~ModelInArea()
{
    Release(model);
}

void ModelInArea::LoadModel(const char* path)
{
    // The path may point into modelPath itself, as it does when called from Instantiate, so the
    // text is copied before modelPath is replaced. For example, "U:\WorkData\Maps\Grass.mdl"
    // becomes "maps\grass.mdl".
    olk::CAString lowered;
    for (const char* p = path ? path : ""; *p; ++p)
        lowered.Append(olk::AsciiToLower(*p));
    const char* text = lowered.c_str();
    static constexpr char PREFIX[] = "u:\\workdata\\";
    if (std::strncmp(text, PREFIX, sizeof PREFIX - 1) == 0) {
        text += sizeof PREFIX - 1;
        while (*text == '\\' || *text == '/')
            ++text;
    }
    modelPath = olk::CAString(text);
    Release(model);
    if (modelPath.IsEmpty())
        return;
    if (ModelManager* models = SceneResources::Get().models)
        model = reinterpret_cast<BasicModelBase*>(models->LoadModel(modelPath.c_str(), true));
}

CAreaModelSet::CAreaModelSet()
    : names(3)
{
}

CAreaModelSet::~CAreaModelSet() = default;

bool CAreaModelSet::LoadFromFile(const char* path)
{
    // A filled path marks the set as read, so a later call with a different path changes nothing.
    if (!filePath.IsEmpty())
        return true;
    if (!ArchiveFileExists(path))
        return false;
    filePath = path;
    LoadFile(nullptr, path, 2);
    return true;
}

int CAreaModelSet::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options)
{
    return ReadRecordFile(fs, path, "Area model file",
                          [&](int flags, CMDSStream* in) { return LoadSave(flags, in, "", options); });
}

void CAreaModelSet::Attach(SceneNode* parent, UScene* inScene, bool newGroup)
{
    // The set counts as attached even when no group could be made for lack of a scene or parent.
    attached = true;
    scene = inScene;
    if ((!group || newGroup) && scene && parent)
        group = scene->CreateModelNode(parent, nullptr, nullptr, -1, false);
}

void CAreaModelSet::Show(bool on)
{
    if (scene && group) {
        if (on)
            group->Unhide();
        else
            group->Hide();
    }
    shown = on;
}

bool CAreaModelSet::IsPlaced() const
{
    return scene && group && group->GetParent();
}

void CAreaModelSet::Instantiate()
{
    ConfigFile* config = IStratServices::Get().GetConfig();
    const bool noMerge = config && config->GetBool("no_merge", false);
    if (!scene || !group)
        return;
    // The test comes before the decrement, so the unsigned index runs from the last rule down to 0
    // without wrapping: three rules give 2, 1, 0.
    for (size_t r = rules.size(); r-- > 0;)
        if (!rules[r].model)
            rules[r].LoadModel(rules[r].modelPath.c_str());
    for (size_t r = rules.size(); r-- > 0;) {
        if (!rules[r].platformPath.IsEmpty())
            continue;
        olk::CAString candidate = MakeCompanionFileName(rules[r].modelPath, CK_PLTBSP);
        if (!candidate.IsEmpty() && ArchiveFileExists(candidate.c_str()))
            rules[r].platformPath = candidate;
    }
    for (size_t k = instances.size(); k-- > 0;) {
        SPlacedModel& instance = instances[k];
        // An instance whose rule index names no rule is left out.
        if (instance.i < 0 || instance.i >= int(rules.size())) {
            GEN_LOG("Area model file \"%s\": instance %d names rule %d of %d", filePath.c_str(), int(k), instance.i,
                    int(rules.size()));
            continue;
        }
        const ModelInArea& rule = rules[size_t(instance.i)];
        instance.node = scene->CreateModelNode(group, rule.model, &instance.matrix, -1, false);
        if (!instance.node || rule.platformPath.IsEmpty())
            continue;
        olk::CAssertReturnScope returning;
        std::unique_ptr<Loader> loader(OpenLoader(nullptr, rule.platformPath.c_str()));
        if (!loader)
            continue;
        auto tree = std::make_unique<BSPTreeWithEdges>();
        if (tree->Load(*loader) != 0)
            continue;
        std::unique_ptr<BSPConversionEntry[]> table;
        int count = 0;
        // The material table follows the tree in the same loader, so it must be read second. Its
        // count has to equal the tree's leaf types, otherwise the instance keeps its node but gets
        // no collision tree.
        if (ReadMaterialTable(*loader, table, instance.node, count) != 0 || !table || count != tree->leafTypeCount)
            continue;
        // The tree is brought into world space by the node's matrix, and the plane hash is rebuilt
        // after that because the planes have changed. Tree and table are then handed over; without
        // the option both are freed at the end of this round.
        if (noMerge && instance.node->GetWorldMatrix()) {
            tree->Transform(instance.node->GetWorldMatrix());
            tree->RebuildPlaneHash();
            AttachCollisionTree(scene, instance.node, std::move(tree), std::move(table), count);
        }
    }
    if (shown)
        group->Unhide();
    else
        group->Hide();
}

void CAreaModelSet::CollectInstanceNodes(std::vector<SceneNode*>& out) const
{
    // Instances that Instantiate left out have no node and are skipped.
    for (const SPlacedModel& instance : instances)
        if (instance.node)
            out.push_back(instance.node);
}
