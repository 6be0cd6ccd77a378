// A BSPTREE file in text or binary form, read from the global archive into an edge tree as a map
// tile's tree is read; a tree that loads answers a point, a collision query over its cells and is
// saved again in both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/bsp/PhysicsQuery.h"
#include "libvorrel/core/MDSStream.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

// A solid cube of two planes' worth of cells, with its leaf polyhedra, surfaces and boxes.
std::unique_ptr<BSPTreeWithEdges> SeedTree()
{
    auto tree = std::make_unique<BSPTreeWithEdges>();
    const int top = tree->FindOrAddPlane(Vector3(0, 0, 1), -10.0f);
    tree->points = {{-10, -10, 10}, {10, -10, 10}, {10, 10, 10}, {-10, 10, 10}};
    BSPPolygon face;
    face.plane = uint32_t(top) | BSP_PLANE_BACK;
    for (int32_t i = 0; i < 4; ++i)
        face.edges.push_back(uint32_t(tree->AddEdge(i, (i + 1) % 4)));
    tree->root = tree->CreateNode();
    tree->root->plane = top;
    tree->root->children[0] = tree->CreateNode();
    tree->root->children[1] = tree->CreateNode();
    BSPNode& solid = *tree->root->children[1];
    solid.type = 1;
    solid.polyhedron.push_back(face);
    solid.planeMaterials.push_back({uint32_t(top), 3});
    solid.outlines.push_back({uint32_t(top), 4, {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}}});
    BSPSurface surface;
    surface.mesh = 0;
    surface.owner = int32_t(5);
    surface.indexCount = 6;
    solid.surfaces.push_back(std::move(surface));
    AABBox box;
    box.min.Set(-10, -10, -10);
    box.max.Set(10, 10, 10);
    solid.SetBox(box);
    tree->box = box;
    return tree;
}

class CountingQuery : public PhysicsQuery
{
public:
    std::unique_ptr<FaceContact> MakeFaceContact(const BSPPolygon&, const BSPTree&) const override { return nullptr; }
    bool AddFaceContact(std::unique_ptr<FaceContact>, float) override { return true; }
    bool AddEdgeContact(std::unique_ptr<SceneEdge>, float) override { return true; }
};

} // namespace

static void WriteSeeds()
{
    auto tree = SeedTree();
    olk::CVirtualFileSystem workingDirectory;
    for (int mode : {0, 1, 2}) {
        const std::string name = "cube" + std::to_string(mode);
        MDSTextOutStream text((name + ".bspt").c_str(), &workingDirectory);
        text.WriteHeader("");
        tree->Save(text, mode);
        MDSBinOutStream binary((name + ".bin").c_str(), &workingDirectory);
        binary.WriteHeader("");
        tree->Save(binary, mode);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("tile.bspt", data, size);
    BSPTreeWithEdges tree;
    if (tree.LoadFile("tile.bspt") != 0)
        return 0;
    tree.RebuildPlaneHash();
    tree.PointType(tree.root.get(), Vector3(0, 0, 0), nullptr);
    for (int mode : {0, 1}) {
        CountingQuery query;
        query.mode = mode;
        query.radius = 20.0f;
        tree.Query(query);
    }
    std::unique_ptr<BSPTree> clone = tree.Clone();
    MDSTextOutStream text(false);
    clone->Save(text, 2);
    MDSBinOutStream binary;
    tree.Save(binary, 2);
    return 0;
}
