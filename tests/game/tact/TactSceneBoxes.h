#pragma once

// Boxes of triangle lists for the tactical tests that build a scene on a Mesa context.

#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <vector>

namespace tacttest {

// A box a..b of triangle lists in a material, as a leaf under a new model node of parent; the mesh
// goes to meshes, whose owner releases them.
inline SceneNode* AddBox(UScene& scene, SceneWorld& world, std::vector<MeshBase*>& meshes, SceneNode* parent,
                         const Vector3& a, const Vector3& b, int material)
{
    SceneNode* model = scene.CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
    parent->AddChild(model, nullptr);
    MeshBase* mesh = world.MakeBox(a.x, a.y, a.z, b.x, b.y, b.z);
    PrimitiveGroup triangles;
    triangles.type = PT_LIST;
    triangles.Resize(36);
    int at = 0;
    for (uint32_t q = 0; q < 24; q += 4)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            triangles.SetIndex(at++, q + k);
    mesh->SetGroupMove(triangles, 0);
    meshes.push_back(mesh);
    scene.CreateLeaf(model, mesh, material, nullptr, -1);
    return model;
}

}   // namespace tacttest
