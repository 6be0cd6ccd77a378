// The hand-over of model leaves to a lightmap calculator and back: each taking-part leaf lends the
// calculator a private copy of its mesh, and takes the rebuilt mesh back with a material that shows
// its lightmap texture.

#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/uscene/UScene.h"

namespace {

constexpr unsigned FLAG_FLIP_WINDING = 0x10;
constexpr int LIGHTMAP_TEXCOORD_SET = 1;

bool TakesPartInLightmap(const SceneNode& node)
{
    return !node.HasFlag(0x20) && !node.HasFlag(0x80) && !node.IsEffectivelyDisabled() && node.IsModelLeaf();
}

}  // namespace

void SceneNode::AddLeavesToLightmap(LightMapBase* calculator, bool recursive, int index)
{
    if (!calculator)
        return;
    if (TakesPartInLightmap(*this)) {
        auto* leaf = static_cast<SceneDummyModelLeaf*>(this);
        MeshManager* meshes = SceneResources::Get().meshes;
        MeshBase* copy = leaf->GetMesh() && meshes ? meshes->ShareOrCopy(leaf->GetMesh(), true) : nullptr;
        calculator->AddMesh(copy, m_interName, index, leaf->GetMaterialId(), m_world, 0,
                            HasFlag(FLAG_FLIP_WINDING) ? 1 : 0);
        calculator->shadowScene = m_scene;
    }
    if (recursive)
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->AddLeavesToLightmap(calculator, true, static_cast<int>(i));
}

void SceneNode::ApplyLightmapMeshes(LightMapBase* calculator, int& record, bool recursive, bool mergeGroups)
{
    if (!calculator)
        return;
    if (TakesPartInLightmap(*this)) {
        auto* leaf = static_cast<SceneDummyModelLeaf*>(this);
        const bool inRange = record >= 0 && static_cast<size_t>(record) < calculator->meshes.size();
        if (inRange && calculator->meshes[static_cast<size_t>(record)].mesh) {
            MeshBase* mesh = calculator->meshes[static_cast<size_t>(record)].mesh;
            calculator->meshes[static_cast<size_t>(record)].mesh = nullptr;
            if (mergeGroups)
                mesh->MergeGroupsToTriangleList();
            leaf->SetMesh(mesh, SceneResources::Get().meshes);
            m_flags &= ~FLAG_FLIP_WINDING;
            m_meshReplaced = true;
            // Scene nodes add no caster-only entries, so entry and record indexes agree; the map
            // keeps them apart for a calculator that has some.
            const size_t r = static_cast<size_t>(record);
            const int lightmapRecord = r < calculator->meshToLightmap.size() ? calculator->meshToLightmap[r] : record;
            const int texture = calculator->GetTextureId(lightmapRecord);
            auto* manager = dynamic_cast<MaterialManager*>(leaf->GetMaterialSource());
            if (texture != -1 && manager && manager->GetTextureManager()) {
                const int managerTexture = calculator->GetManagerTexture(texture, *manager->GetTextureManager());
                if (managerTexture >= 0)
                    leaf->SetMaterial(manager->AddLightmap(leaf->GetMaterialId(), managerTexture, LIGHTMAP_TEXCOORD_SET));
            }
        }
        ++record;
    }
    if (recursive)
        for (SceneNode* child : m_children)
            child->ApplyLightmapMeshes(calculator, record, true, mergeGroups);
}

// The calculator reads its shadow scene's trees and optimized meshes; the walk over the scene's BSP
// nodes belongs to the scene.
void LightMapBase::TakeSceneOccluders()
{
    if (!shadowScene || !shadowTrees.empty() || occluderMeshes)
        return;
    for (SceneNode* node : shadowScene->GetBSPNodes())
        if (node && node->GetBSPTree())
            shadowTrees.push_back(node->GetBSPTree());
    occluderMeshes = &shadowScene->GetOptimizedMeshes();
}
