/*
 * Builds and frees the resource references of a component's variants and walks the tree of nodes
 * that place components. A reader appends a variant with AddVariant, and the SetVariant calls that
 * follow refine that last entry, so their order matters. Models and particles come from the
 * managers in SceneResources and go back to them through two small release helpers, which Clear
 * and the setters share. Nodes only point at components, while they own their candidate children,
 * so copying a node duplicates the subtree but not the components.
 */
#include "game/map/areas/CComponent.h"

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"

#include <cstring>

namespace {

BasicModelBase* LoadSharedModel(const char* path)
{
    ModelManager* models = SceneResources::Get().models;
    return models ? reinterpret_cast<BasicModelBase*>(models->LoadModel(path, true)) : nullptr;
}

// Takes the pointer by reference and nulls it, so a second release of the same field does nothing.
// Without a model manager the pointer is still dropped.
void ReleaseModelRef(BasicModelBase*& model)
{
    if (!model)
        return;
    if (ModelManager* models = SceneResources::Get().models)
        models->ReleaseModel(model, false);
    model = nullptr;
}

void ReleaseParticleRef(BasicModelBase*& system)
{
    if (!system)
        return;
    if (ParticleManager* particles = SceneResources::Get().particles)
        particles->ReleaseParticle(system);
    system = nullptr;
}

// The path without its last `cut` characters, then `tail`; empty when the path is too short.
olk::CAString ReplaceTail(const olk::CAString& path, int cut, const char* tail)
{
    olk::CAString out;
    const int length = path.GetLength();
    if (length < cut)
        return out;
    // With cut 4 and tail "_minimap.txt", "house.txt" keeps its first 5 characters and becomes
    // "house_minimap.txt". A path of exactly `cut` characters yields the tail alone.
    out.Assign(path.c_str(), length - cut);
    out.Append(tail);
    return out;
}

} // namespace

CComponent::CComponent() = default;

CComponent::~CComponent()
{
    // Needed because a variant holds raw pointers and has no destructor that would give its
    // references back.
    Destroy();
}

void CComponent::Clear()
{
    name.Clear();
    sizeX = sizeY = sizeZ = 0;
    levels = 0;
    slots.clear();
    properties.clear();
    included = false;
    // A particle must go back to the particle manager, not the model manager. It has no further
    // models to release, since the setters refuse particle variants.
    for (SModelVariant& v : variants) {
        if (v.particle) {
            ReleaseParticleRef(v.model);
            continue;
        }
        ReleaseModelRef(v.model);
        ReleaseModelRef(v.dummyModel);
        ReleaseModelRef(v.minimapModel);
        ReleaseModelRef(v.lightmapModel);
    }
    areaModelSets.clear();
}

void CComponent::Destroy()
{
    // Must run before the variants are erased, because erasing them would lose the pointers
    // without releasing them.
    Clear();
    variants.clear();
    variants.shrink_to_fit();
    slots.shrink_to_fit();
    properties.shrink_to_fit();
}

int CComponent::FindProperty(const char* propertyName) const
{
    for (size_t i = 0; i < properties.size(); ++i)
        if (properties[i].name == propertyName)
            return static_cast<int>(i);
    return -1;
}

bool CComponent::GetIntProperty(const char* propertyName, int& out) const
{
    const int index = FindProperty(propertyName);
    if (index < 0)
        return false;
    const SComponentProperty& p = properties[static_cast<size_t>(index)];
    // The count and the value list are stored separately, so both are tested before the first
    // value is read. On failure `out` keeps its old value.
    if (p.type != CPT_INT || p.count < 1 || p.ints.empty())
        return false;
    out = p.ints[0];
    return true;
}

bool CComponent::GetFileListProperty(const char* propertyName, std::vector<olk::CAString>& list, bool keep) const
{
    if (!keep)
        list.clear();
    const int index = FindProperty(propertyName);
    if (index < 0)
        return false;
    const SComponentProperty& p = properties[static_cast<size_t>(index)];
    if (p.type != CPT_FILE || p.count == 0)
        return false;
    list.insert(list.end(), p.strings.begin(), p.strings.end());
    return true;
}

SModelVariant* CComponent::LastVariant()
{
    // Points into the vector, so the pointer is valid only until the next AddVariant, which may
    // move the entries.
    return variants.empty() ? nullptr : &variants.back();
}

void CComponent::AddVariant(const char* path, float rotation, int mirror, bool particle, bool skipLoading)
{
    SModelVariant v;
    v.modelPath = path;
    v.rotation = rotation;
    v.mirror = mirror;
    v.particle = particle;
    // A skipped or absent file still gives a variant, with its path and a null model, so the
    // setters that follow reach the right entry.
    if (!skipLoading && ArchiveFileExists(v.modelPath.c_str())) {
        if (particle) {
            if (ParticleManager* particles = SceneResources::Get().particles)
                v.model = particles->LoadParticle(v.modelPath.c_str(), false, false);
        } else {
            v.model = LoadSharedModel(v.modelPath.c_str());
        }
    }
    // The copy takes over the single reference held by the local variant, which therefore must not
    // be released here.
    variants.push_back(v);
}

void CComponent::SetVariantDummyModel(const char* path, bool skipLoading)
{
    SModelVariant* v = LastVariant();
    if (!v || v->particle)
        return;
    v->dummyPath = path;
    if (!skipLoading && !v->dummyPath.IsEmpty() && ArchiveFileExists(v->dummyPath.c_str())) {
        // The old reference is given back before the new one overwrites it. The other branch drops
        // it too, so a model never stays behind under a path it was not loaded from.
        ReleaseModelRef(v->dummyModel);
        v->dummyModel = LoadSharedModel(v->dummyPath.c_str());
        // A name shorter than the cut-off gives no derived platform path.
        olk::CAString derived = ReplaceTail(v->dummyPath, 9, "pltbsp.txt");
        // "wall_dummy.txt" loses 9 characters and gives "wall_pltbsp.txt". This overwrites an
        // earlier platform path, so an explicit one has to be set after the dummy model.
        if (!derived.IsEmpty())
            v->pltbspPath = derived;
        else
            GEN_LOG("component: dummy model name \"%s\" too short for its platform file\n", v->dummyPath.c_str());
    } else {
        ReleaseModelRef(v->dummyModel);
    }
}

void CComponent::SetVariantMinimapModel(const char* path, bool skipLoading)
{
    SModelVariant* v = LastVariant();
    // The first minimap model that loads wins. A call that loaded nothing can be followed by
    // another.
    if (!v || v->particle || v->minimapModel)
        return;
    olk::CAString minimap(path);
    // An empty path asks for the name derived from the model path, but only when loading;
    // otherwise it stays empty. The resulting path is recorded even when its file does not exist.
    if (minimap.IsEmpty() && !skipLoading) {
        minimap = ReplaceTail(v->modelPath, 4, "_minimap.txt");
        if (minimap.IsEmpty())
            GEN_LOG("component: model name \"%s\" too short for its minimap file\n", v->modelPath.c_str());
    }
    if (!skipLoading && !minimap.IsEmpty() && ArchiveFileExists(minimap.c_str()))
        v->minimapModel = LoadSharedModel(minimap.c_str());
    v->minimapPath = minimap;
}

void CComponent::SetVariantPlatformModel(const char* path)
{
    SModelVariant* v = LastVariant();
    if (!v || v->particle)
        return;
    // A null or one-character path counts as not given and keeps the path derived from the dummy
    // model.
    if (path && std::strlen(path) >= 2)
        v->pltbspPath = path;
}

void CComponent::SetVariantLightmapModel(const char* path)
{
    SModelVariant* v = LastVariant();
    if (!v || v->particle)
        return;
    v->lightmapPath = path;
    // Only the path is stored here; the old model is released so that it cannot be used under the
    // new path.
    ReleaseModelRef(v->lightmapModel);
}

void CComponent::SetVariantLights(const char* path, int dayTimeFlag)
{
    SModelVariant* v = LastVariant();
    if (!v || v->particle)
        return;
    switch (dayTimeFlag) {
    case LIGHTS_DAY_KIND: v->lightsDayPath = path; break;
    case LIGHTS_NIGHT_KIND: v->lightsNightPath = path; break;
    case LIGHTS_TWILIGHT_KIND: v->lightsTwilightPath = path; break;
    default: v->lightsPath = path; break;
    }
}

// --- component nodes --------------------------------------------------------------------------

void CComponentNode::Copy(const CComponentNode& source)
{
    component = source.component;
    mirrorFlags = source.mirrorFlags;
    rotation = source.rotation;
    variantIndex = source.variantIndex;
    inner = source.inner;
    building = source.building;
    ownCollision = source.ownCollision;
    logicalType = source.logicalType;
    treeIndex = source.treeIndex;
    sceneSaves = source.sceneSaves;
    // Scene nodes belong to the source's own built scene, so the copy starts without them. The
    // area ids are not taken over either.
    sceneNode = nullptr;
    minimapNode = nullptr;
    parent = nullptr;
    // Frees this node's old children, so `source` must be neither this node nor one of its
    // descendants.
    slotChildren.clear();
    slotChildren.reserve(source.slotChildren.size());
    for (const Candidates& list : source.slotChildren) {
        Candidates copies;
        copies.reserve(list.size());
        for (const std::unique_ptr<CComponentNode>& child : list) {
            auto copy = std::make_unique<CComponentNode>();
            copy->Copy(*child);
            // Has to follow the recursive Copy, which sets the parent to null.
            copy->parent = this;
            copies.push_back(std::move(copy));
        }
        slotChildren.push_back(std::move(copies));
    }
    slotChoice = source.slotChoice;
}

void CComponentNode::Destroy()
{
    slotChildren.clear();
    slotChoice.clear();
    sceneSaves.clear();
    areaIds.clear();
}

CComponentNode* CComponentNode::ChosenChild(int slot) const
{
    if (slot < 0 || slot >= SlotCount())
        return nullptr;
    const Candidates& list = slotChildren[static_cast<size_t>(slot)];
    // A slot without a recorded choice uses candidate 0: with three slots and choices {2}, slot 0
    // takes candidate 2 and slots 1 and 2 take candidate 0.
    const int choice = slot < static_cast<int>(slotChoice.size()) ? slotChoice[static_cast<size_t>(slot)] : 0;
    if (choice < 0 || choice >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(choice)].get();
}

const SModelVariant* CComponentNode::ChosenVariant() const
{
    if (!component || variantIndex < 0 || variantIndex >= static_cast<int>(component->variants.size()))
        return nullptr;
    return &component->variants[static_cast<size_t>(variantIndex)];
}

// --- logical types -----------------------------------------------------------------------------

namespace {
// The position is the stored number, for example "Building" is 6 and "Ignore" is 14, so reordering
// the names would change the meaning of existing values.
const char* const LOGICAL_TYPE_NAMES[LOGICAL_TYPE_COUNT] = {
    "None", "Main ground", "Underground", "Ground", "Pavement", "Open space", "Building", "Outer",
    "Roof", "Corridor", "Room", "Container", "Part", "Capsule", "Ignore"};
}

int LogicalTypeFromName(const olk::CAString& typeName)
{
    for (int i = 0; i < LOGICAL_TYPE_COUNT; ++i)
        if (typeName == LOGICAL_TYPE_NAMES[i])
            return i;
    return 0;
}

olk::CAString LogicalTypeName(int type)
{
    if (type < 0 || type >= LOGICAL_TYPE_COUNT)
        return olk::CAString();
    return olk::CAString(LOGICAL_TYPE_NAMES[type]);
}
