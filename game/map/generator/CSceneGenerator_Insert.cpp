// Extra structures placed into a built mission scene: a component tree hung into the main tree, or
// a complete sub-scene (the landing capsule) built by a generator of its own and merged with its
// node information, platforms and areas.

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cmath>
#include <memory>

bool CSceneGenerator::InsertComponentTree(UScene* scene, UScene* minimap, const char* path, const char* anchorName,
                                          const Matrix4& placement)
{
    if (primaryTrees.empty())
        primaryTrees.push_back(int(trees.size()) - 1);
    const int main = primaryTrees.front();
    if (main < 0 || main >= int(trees.size()) || !trees[size_t(main)].root)
        return false;
    CComponentNode* mainRoot = trees[size_t(main)].root.get();
    ReadComponentsConfig(path, 1, false);
    if (trees.empty() || !trees.back().root || int(trees.size()) - 1 == main)
        return false;
    CComponentNode* inserted = trees.back().root.get();

    CComponentNode* anchor = mainRoot;
    if (CComponent* component = FindComponent(components, anchorName ? anchorName : "")) {
        anchor = FindNodeOfComponent(mainRoot, component);
        // A component that no node of the main tree uses leaves nothing to hang the tree on.
        if (!anchor)
            return false;
    }
    int offset = 0;
    while (anchor->parent && anchor->parent != anchor && anchor->component && anchor->component->levels <= 1) {
        offset += SlotOfNode(anchor).startlevel;
        anchor = anchor->parent;
    }
    const int needed = (inserted->component ? inserted->component->levels : 1) + offset;
    for (CComponentNode* n = anchor; n; n = (n->parent == n ? nullptr : n->parent))
        if (n->component && n->component->levels < needed)
            n->component->levels = needed;

    Matrix4 local = placement;
    if (anchor->sceneNode && anchor->sceneNode->GetWorldMatrix()) {
        Matrix4 inverse;
        anchor->sceneNode->GetWorldMatrix()->GetInverse(inverse);
        local.PostMultiply(inverse);
    }
    CComponent* holder = anchor->component ? anchor->component : mainRoot->component;
    if (holder) {
        SSubcomponentSlot slot;
        slot.desc = inserted->component ? inserted->component->name : olk::CAString();
        slot.posx = int(std::trunc(local[12]));
        slot.posy = int(std::trunc(local[13]));
        slot.posz = int(std::trunc(local[14]));
        if (inserted->component) {
            slot.xsize = inserted->component->sizeX;
            slot.ysize = inserted->component->sizeY;
            slot.zsize = inserted->component->sizeZ;
            slot.levels = inserted->component->levels;
        }
        slot.startlevel = offset;
        holder->slots.push_back(slot);
    }
    auto copy = std::make_unique<CComponentNode>();
    copy->Copy(*inserted);
    copy->parent = anchor;
    copy->BuildSceneNodes(scene, anchor->sceneNode, &local, offset, false, false);
    copy->BuildMinimapNodes(minimap, anchor->minimapNode, &local, offset, false);
    areaSet->DeleteAll();
    CreateAreas(mainRoot, *areaSet, minimap);
    anchor->slotChildren.emplace_back();
    anchor->slotChildren.back().push_back(std::move(copy));
    anchor->slotChoice.push_back(0);
    return true;
}

bool CSceneGenerator::InsertSubConfig(UScene* scene, UScene* minimap, CNodeInfo* root, PlatformCreator& platforms,
                                      const char* anchorName, const char* path, const Matrix4& placement)
{
    CNodeInfo* anchor = FindNodeInfo(root, anchorName ? anchorName : "");
    if (!anchor)
        return false;
    return InsertSubScene(scene, minimap, anchor, platforms, path, placement);
}

bool CSceneGenerator::InsertSubScene(UScene* scene, UScene* minimap, CNodeInfo* anchor, PlatformCreator& platforms,
                                     const char* path, const Matrix4& placement)
{
    (void)minimap;
    if (!scene || !anchor || !anchor->nodeId)
        return false;
    CSceneGenerator sub;
    sub.LoadConfig(path, configType);
    auto subScene = std::make_unique<UScene>();
    SceneNode* top = sub.BuildScene(subScene.get(), false);
    if (!top)
        return false;
    Matrix4 snapped;
    for (int k = 0; k < 16; ++k)
        snapped[k] = SnapMatrixValue(placement[k]);

    // The sub-scene's platforms and collision are read in its own space, before it is placed: the
    // merge below moves the collision trees by the placement and places the platforms by it once.
    std::unique_ptr<PlatformCreator> subPlatforms;
    sub.BuildPlatforms(subScene.get(), subPlatforms, true, false);

    top->SetLocalMatrix(&snapped);
    CNodeInfo* topmost = anchor;
    while (topmost->parent)
        topmost = topmost->parent;
    SceneNode* moved = scene->MergeScene(topmost->nodeId, subScene.get(), &snapped);
    if (moved)
        moved->UnhideRecursive();

    if (CNodeInfo* info = sub.BuildNodeInfoTree(scene)) {
        topmost->AddChild(info);
        info->SetLevel(anchor->level);
    }
    AABBox box = subScene->GetBoundingBox();
    if (moved) {
        scene->UpdateBoundingBox();
        box = moved->GetBoundingBox();
        if (SceneNode::IsBoxValid(box) && moved->GetWorldMatrix())
            box.Transform(*moved->GetWorldMatrix());
    }
    const AABBox* boxArg = SceneNode::IsBoxValid(box) ? &box : nullptr;
    if (subPlatforms && subPlatforms->Count() > 0) {
        platforms.Build(scene, 0, boxArg);
        platforms.Merge(scene, subPlatforms->platforms.data(), subPlatforms->Count(), &snapped, boxArg);
    }
    platforms.Build(scene, 0, boxArg);

    // A generated sub-scene has no minimap build that would make its areas: they are made here, in
    // its own space, and placed with it below. A saved one brought its set with its configuration.
    if (!sub.savedMode) {
        sub.areaSet->DeleteAll();
        sub.CreateAreas(sub.GetSelectedRoot(), *sub.areaSet, nullptr);
    }
    std::unique_ptr<CAreasMng> areas = sub.TakeAreaSet();
    areas->TransformAll(snapped);
    const bool linked = sub.ForceConnectAreas(*areas, platforms, scene);
    CAreasMng::AreaList taken = areas->TakeAll();
    areaSet->Append(taken);
    return linked;
}

bool CSceneGenerator::AddCapsuleScene(UScene* scene, UScene* minimap, CNodeInfo* parent, PlatformCreator& platforms,
                                      const char* name, const char* path, const Matrix4& placement)
{
    if (!parent)
        return false;
    CNodeInfo* anchor = FindNodeInfo(parent, name ? name : "");
    return InsertSubScene(scene, minimap, anchor ? anchor : parent, platforms, path, placement);
}

bool CSceneGenerator::AddCapsuleComponent(UScene* scene, UScene* minimap, const char* path, const Matrix4& placement,
                                          const char* name, PlatformCreator& platforms)
{
    if (!scene || !InsertComponentTree(scene, minimap, path, name, placement))
        return false;
    // The tree's areas were collected before its node joined the main tree: they are collected
    // again with it, so that the capsule's entry area is among them.
    areaSet->DeleteAll();
    CreateAreas(trees[size_t(primaryTrees.front())].root.get(), *areaSet, minimap);
    // The tree's nodes now stand in the scene; its walkable decks come from a generator of its own,
    // read in the configuration's space and placed like the nodes.
    CSceneGenerator own;
    own.LoadConfig(path, configType);
    auto ownScene = std::make_unique<UScene>();
    SceneNode* top = own.BuildScene(ownScene.get(), false);
    if (!top)
        return false;
    Matrix4 snapped;
    for (int k = 0; k < 16; ++k)
        snapped[k] = SnapMatrixValue(placement[k]);
    std::unique_ptr<PlatformCreator> ownPlatforms;
    own.BuildPlatforms(ownScene.get(), ownPlatforms, false, false);
    ownScene->UpdateBoundingBox();
    AABBox box = ownScene->GetBoundingBox();
    if (SceneNode::IsBoxValid(box))
        box.Transform(snapped);
    const AABBox* boxArg = SceneNode::IsBoxValid(box) ? &box : nullptr;
    if (ownPlatforms && ownPlatforms->Count() > 0) {
        platforms.Build(scene, 0, boxArg);
        platforms.Merge(scene, ownPlatforms->platforms.data(), ownPlatforms->Count(), &snapped, boxArg);
    }
    platforms.Build(scene, 0, boxArg);
    // The forced links of the capsule's own areas; the areas themselves are already in this
    // generator's set, made from the main tree with the capsule in it.
    if (!own.savedMode) {
        own.areaSet->DeleteAll();
        own.CreateAreas(own.GetSelectedRoot(), *own.areaSet, nullptr);
    }
    std::unique_ptr<CAreasMng> areas = own.TakeAreaSet();
    areas->TransformAll(snapped);
    return own.ForceConnectAreas(*areas, platforms, scene);
}
