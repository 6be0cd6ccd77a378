#pragma once

// Scenes for the map tests: solid boxes of BSP trees in world coordinates, each in a node of its
// own with the material type of its solid (or without a material block), listed as the scene's
// collision nodes. No GL is needed: only the scene's point and segment queries are asked.

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"

#include <memory>
#include <vector>

namespace maptest {

class MapScene
{
public:
    static constexpr int NO_MATERIALS = -1;

    MapScene() = default;
    ~MapScene()
    {
        scene.GetBSPNodes().clear();
        for (auto& box : m_boxes)
            box->node.SetBSPTree(nullptr, nullptr, false, 0);
    }
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    // A solid box lo..hi of a material type (NO_MATERIALS: a tree without a material block).
    SceneNode* AddBox(const Vector3& lo, const Vector3& hi, int type)
    {
        auto box = std::make_unique<Box>();
        std::vector<BSPBuildPolygon> faces;
        bsptest::AddBoxFaces(*box->tree, lo, hi, true, faces);
        box->tree->BuildFromPolygons(faces.data(), int(faces.size()), 0);
        BSPNode* inner = box->tree->root.get();
        while (!inner->IsLeaf())
            inner = inner->children[1].get();
        inner->type = 1;
        for (const BSPBuildPolygon& face : faces)
            inner->planeMaterials.push_back({face.plane & ~BSP_PLANE_BACK, 3});
        box->table[0].object = &box->node;   // a hit names the node that owns the solid
        box->table[0].kind = type;
        box->node.SetBSPTree(box->tree.get(), type == NO_MATERIALS ? nullptr : box->table, true, 1);
        scene.GetBSPNodes().push_back(&box->node);
        m_boxes.push_back(std::move(box));
        return &m_boxes.back()->node;
    }

    UScene scene;

private:
    struct Box
    {
        std::unique_ptr<BSPTree> tree = std::make_unique<BSPTree>();
        BSPConversionEntry table[1] = {};
        SceneNode node;
    };
    std::vector<std::unique_ptr<Box>> m_boxes;
};

} // namespace maptest
