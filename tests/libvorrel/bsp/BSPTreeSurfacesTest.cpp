/*
 * Checks how a BSP tree stores, cuts, renumbers and commits the surfaces in its nodes. A polygon
 * enters as a list of vertex indices into an optimized mesh, is pushed down the tree and cut where
 * needed, which appends vertices to that mesh, and ends as triangles in an index buffer owned by a
 * surface of a node. CommitSurfaces later moves these buffers into the mesh's index group and
 * leaves ranges behind. MeshWorld supplies the mesh, its entry and an owner, and FloorTree a tree
 * with one plane. Tests that depend on materials install SceneResources first and uninstall them
 * afterwards.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace bsptest;

namespace {

// One optimized mesh of bare positions with an empty 16-bit triangle list, as the scene keeps them.
struct MeshWorld
{
    // The entry keeps a raw pointer to the mesh member, so a MeshWorld must stay where it was
    // built: in a copy or a moved object the entry would still point at the old mesh.
    explicit MeshWorld(const std::vector<Vector3>& positions)
    {
        const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
        mesh.SetVertexType(layout);
        for (const Vector3& p : positions) {
            const float v[3] = {p.x, p.y, p.z};
            mesh.AppendVertex(v);
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.indexSize = 2;
        mesh.SetGroupMove(group, 0);
        OptimizedMeshEntry entry;
        entry.mesh = &mesh;
        meshes.push_back(std::move(entry));
    }

    BSPSurfaceRequest Request(std::vector<int32_t> polygon)
    {
        BSPSurfaceRequest request;
        request.polygon = std::move(polygon);
        request.meshIndex = 0;
        // This points into the meshes vector, so a request is good only until that vector grows or
        // is reordered.
        request.mesh = &meshes[0];
        request.owner = &owner;
        return request;
    }

    Vector3 Position(uint32_t vertex) const
    {
        const float* v = mesh.GetVertex(int(vertex));
        return Vector3(v[0], v[1], v[2]);
    }

    MeshBase mesh;
    std::vector<OptimizedMeshEntry> meshes;
    SceneNode owner;
};

// Builds a surface that still owns its indices, the state before CommitSurfaces. The count is
// taken from the list so that it agrees with the buffer; the owner is left unset. An element size
// of 2 means 16-bit indices.
BSPSurface SurfaceWithBuffer(int mesh, std::vector<uint32_t> indices, int elementSize = 2)
{
    BSPSurface surface;
    surface.mesh = mesh;
    surface.indexCount = int32_t(indices.size());
    surface.ownIndices = std::make_unique<BSPIndexBuffer>(elementSize, indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        surface.ownIndices->Set(i, indices[i]);
    return surface;
}

std::vector<uint32_t> IndicesOf(const BSPSurface& surface)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < surface.ownIndices->GetCount(); ++i)
        out.push_back(surface.ownIndices->Get(i));
    return out;
}

// A tree of one plane z = 0 with two empty leaves.
std::unique_ptr<BSPTree> FloorTree()
{
    auto tree = std::make_unique<BSPTree>();
    const int floor = tree->FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    // Child 0 is the side above the floor and child 1 the side below. Both leaves have type 0, so
    // a test that needs a solid below sets the type of child 1 itself.
    tree->root = Split(floor, Leaf(0), Leaf(0));
    return tree;
}

}  // namespace

// --- surface walks -----------------------------------------------------------------------------------

TEST(BSPTreeSurfaceWalks, RenumberMeshesCountsRemovedIndicesBelow)
{
    BSPNode node;
    for (int mesh : {6, 3, 1, -1})
        node.surfaces.push_back(SurfaceWithBuffer(mesh, {}));
    // Each index drops by the number of removed indices below it: 6 has 2 and 5 below and becomes
    // 4, 3 has only 2 below and becomes 2, and 1 stays. The -1 of a surface without a mesh is no
    // index and must survive both the renumbering and the offset that follows.
    BSPTree::RenumberMeshes(&node, {2, 5});
    EXPECT_EQ(node.surfaces[0].mesh, 4);
    EXPECT_EQ(node.surfaces[1].mesh, 2);
    EXPECT_EQ(node.surfaces[2].mesh, 1);
    EXPECT_EQ(node.surfaces[3].mesh, -1);
    BSPTree::OffsetMeshIndices(&node, 10);
    EXPECT_EQ(node.surfaces[0].mesh, 14);
    EXPECT_EQ(node.surfaces[3].mesh, -1);
}

TEST(BSPTreeSurfaceWalks, CountTrianglesStopsBelowANodeKeepingSurfaces)
{
    auto tree = FloorTree();
    tree->root->children[0] = Split(0, Leaf(0), Leaf(0));
    tree->root->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    tree->root->children[0]->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2, 0, 2, 3}));
    tree->root->children[0]->children[1]->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    tree->root->children[1]->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    // One triangle at the root, two in child 0, one below that and one in child 1 make 5. Once
    // child 0 is flagged as keeping its surfaces, its own two still count but the one below it
    // does not, which gives 4.
    EXPECT_EQ(BSPTree::CountTriangles(tree->root.get()), 5);
    tree->root->children[0]->flags |= BSP_NODE_SURFACES_HERE;
    EXPECT_EQ(BSPTree::CountTriangles(tree->root.get()), 4);
}

TEST(BSPTreeSurfaceWalks, ClassFlagIsClearedInNodesMeetingTheBox)
{
    auto tree = FloorTree();
    SetNodeBox(*tree->root, Vector3(-10, -10, -10), Vector3(10, 10, 10));
    SetNodeBox(*tree->root->children[0], Vector3(-10, -10, 0), Vector3(10, 10, 10));
    SetNodeBox(*tree->root->children[1], Vector3(-10, -10, -10), Vector3(10, 10, 0));
    for (BSPNode* node : {tree->root.get(), tree->root->children[0].get(), tree->root->children[1].get()}) {
        node->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
        // The class flag is the top bit of firstIndex and shares the field with the start of the
        // range. Clearing it must leave the low bits alone, hence the 3 that is expected back.
        node->surfaces.back().firstIndex = BSPSurface::CLASS_FLAG | 3;
    }
    AABBox box;
    box.max.Set(1, 1, 8);
    box.min.Set(0, 0, 0);   // touches the back child's top
    BSPTree::ClearClassFlagInBox(tree->root.get(), box);
    EXPECT_EQ(tree->root->surfaces[0].firstIndex, 3u);
    EXPECT_EQ(tree->root->children[0]->surfaces[0].firstIndex, 3u);
    EXPECT_EQ(tree->root->children[1]->surfaces[0].firstIndex, 3u);
    // The box now spans z = 5 to 8 and no longer reaches the back child, which ends at z = 0, so
    // the flag set again on the next line has to stay. Before this, merely touching at z = 0 was
    // enough to clear it.
    box.min.z = 5.0f;
    tree->root->children[1]->surfaces[0].firstIndex = BSPSurface::CLASS_FLAG | 3;
    BSPTree::ClearClassFlagInBox(tree->root.get(), box);
    EXPECT_EQ(tree->root->children[1]->surfaces[0].firstIndex, BSPSurface::CLASS_FLAG | 3);
}

TEST(BSPTreeSurfaceWalks, CommitMovesOwnBuffersIntoTheMesh)
{
    MeshWorld world({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    PrimitiveGroup& group = world.mesh.GetGroup(0);
    group.Resize(3);
    for (int i = 0; i < 3; ++i)
        group.SetIndex(i, uint32_t(i));
    BSPNode node;
    node.surfaces.push_back(SurfaceWithBuffer(0, {0, 2, 3}));
    node.surfaces.back().firstIndex = BSPSurface::CLASS_FLAG;
    node.surfaces.push_back(SurfaceWithBuffer(0, {3, 2, 1, 1, 0, 3}));
    // The group already holds 3 indices. The first surface is appended at 3 and the second, after
    // its three indices, at 6, for a total of 12. The class flag is carried over into the new
    // start, and the surfaces give up their own buffers.
    BSPTree::CommitSurfaces(&node, nullptr, world.meshes);
    EXPECT_EQ(group.count, 12);
    EXPECT_EQ(node.surfaces[0].firstIndex, BSPSurface::CLASS_FLAG | 3u);
    EXPECT_EQ(node.surfaces[1].firstIndex, 6u);
    EXPECT_FALSE(node.surfaces[0].ownIndices);
    EXPECT_FALSE(node.surfaces[1].ownIndices);
    const uint32_t expected[12] = {0, 1, 2, 0, 2, 3, 3, 2, 1, 1, 0, 3};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(group.GetIndex(i), expected[i]);
    EXPECT_EQ(world.meshes[0].flags & OptimizedMeshEntry::FLAG_CHANGED, OptimizedMeshEntry::FLAG_CHANGED);
}

TEST(BSPTreeSurfaceWalks, CommitRemapsMeshesAndOffsetsTheirIndices)
{
    MeshWorld world({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    world.meshes.insert(world.meshes.begin(), OptimizedMeshEntry());   // the remapped mesh lives at 1
    world.meshes[1].mesh = &world.mesh;
    BSPNode node;
    BSPSurface ranged;
    ranged.mesh = 0;
    // This surface has no buffer of its own, as if it were committed already. Its indices are not
    // copied again; only its start moves, from 4 to 14, with the flag kept.
    ranged.firstIndex = BSPSurface::CLASS_FLAG | 4;
    ranged.indexCount = 3;
    node.surfaces.push_back(std::move(ranged));
    node.surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    // Mesh 0 becomes mesh 1 with an offset of 10. The offset is added to the start of a finished
    // range and to each index in an own buffer, so 0, 1, 2 arrive in the group as 10, 11, 12.
    const OptimizedMeshRemap remap[1] = {{1, 10}};
    BSPTree::CommitSurfaces(&node, remap, world.meshes);
    EXPECT_EQ(node.surfaces[0].mesh, 1);
    EXPECT_EQ(node.surfaces[0].firstIndex, BSPSurface::CLASS_FLAG | 14u);
    EXPECT_EQ(node.surfaces[1].mesh, 1);
    const PrimitiveGroup& group = world.mesh.GetGroup(0);
    ASSERT_EQ(group.count, 3);
    EXPECT_EQ(group.GetIndex(0), 10u);
    EXPECT_EQ(group.GetIndex(2), 12u);
}

TEST(BSPTreeSurfaceWalks, OwnersWithoutAScenePlaceBecomeAbsent)
{
    BSPNode node;
    node.surfaces.push_back(SurfaceWithBuffer(0, {}));
    // An owner is a variant, and a number in it is a reference still to be resolved against the
    // scene. The node passed in has no place in a scene, so neither 17 nor 0 finds an object, and
    // both must end as "no owner" instead of staying numbers.
    node.surfaces.back().owner = int32_t(17);
    node.surfaces.push_back(SurfaceWithBuffer(0, {}));
    node.surfaces.back().owner = int32_t(0);
    SceneNode unattached;
    BSPTree::ResolveSurfaceOwners(&node, &unattached);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(node.surfaces[0].owner));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(node.surfaces[1].owner));
}

// --- cutting mesh polygons ----------------------------------------------------------------------------

TEST(BSPTreeSurfaces, CutsOnAnAxisPlaneLieExactlyOnIt)
{
    for (float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        // The edges cross x = 2 at fractions that floats cannot hold exactly, so plain
        // interpolation could miss the plane by a rounding error. The checks below therefore
        // compare for exact equality, and for both directions of the normal, since -x + 2 = 0 is
        // the same plane as x - 2 = 0.
        MeshWorld world({{0.1f, 0, 0}, {4.3f, 0.7f, 0}, {4.1f, 4, 1}, {0.3f, 3.3f, 1}});
        std::vector<int32_t> front;
        std::vector<int32_t> back;
        BSPTree::SplitMeshPolygon(Vector3(sign, 0, 0), -2.0f * sign, 0, world.meshes[0], 0, {0, 1, 2, 3}, front, back,
                                  nullptr);
        ASSERT_EQ(world.mesh.GetVertexCount(), 6);
        EXPECT_EQ(world.Position(4).x, 2.0f);
        EXPECT_EQ(world.Position(5).x, 2.0f);
        EXPECT_EQ(front.size(), 4u);
        EXPECT_EQ(back.size(), 4u);
        EXPECT_EQ(world.meshes[0].flags & OptimizedMeshEntry::FLAG_CHANGED, OptimizedMeshEntry::FLAG_CHANGED);
    }
}

TEST(BSPTreeSurfaces, SlantedCutsInterpolateEveryPartOfTheNewVertices)
{
    // The plane 2x + 3y + 6z = 14 cuts the quad A B C D on B-C (1/22 of the way from B) and on D-A
    // (5/12 of the way from D). Vertices carry position, texture coordinates (x / 10, z / 10) and a
    // normal: (0, 0, 1) at A and B, (0, 1, 0) at C and D.
    MeshBase mesh;
    const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(5, 1, 0), Vector3(1, 3, 4), Vector3(0, 0, 4)};
    for (int k = 0; k < 4; ++k) {
        const Vector3& p = corners[k];
        const float v[8] = {p.x, p.y, p.z, p.x / 10.0f, p.z / 10.0f, 0.0f, k < 2 ? 0.0f : 1.0f, k < 2 ? 1.0f : 0.0f};
        mesh.AppendVertex(v);
    }
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.indexSize = 2;
    mesh.SetGroupMove(group, 0);
    std::vector<OptimizedMeshEntry> meshes(1);
    meshes[0].mesh = &mesh;

    std::vector<int32_t> front;
    std::vector<int32_t> back;
    // Scaled by 7, the signed distances are -14 at A, -1 at B, 21 at C and 10 at D. B-C is
    // therefore cut at 1 / (1 + 21) and D-A at 10 / (10 + 14) = 5/12. Sharing starts at vertex 4,
    // past the four corners.
    BSPTree::SplitMeshPolygon(Vector3(2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f), -2.0f, 0, meshes[0], 4, {0, 1, 2, 3},
                              front, back, nullptr);
    ASSERT_EQ(mesh.GetVertexCount(), 6);
    // Both pieces keep the winding of the quad. Walking A, B, C, D, the cut on B-C makes vertex 4
    // and the one on D-A makes vertex 5, and each goes into both pieces.
    EXPECT_EQ(front, (std::vector<int32_t>{4, 2, 3, 5}));
    EXPECT_EQ(back, (std::vector<int32_t>{0, 1, 4, 5}));

    // Interpolated normals are made unit length again. At 1/22 from B the blend is (0, 1, 21) /
    // 22, whose direction has length sqrt(442); at 5/12 from D it is (0, 7, 5) / 12, with
    // sqrt(74).
    const float bcLength = std::sqrt(21.0f * 21.0f + 1.0f);
    const float daLength = std::sqrt(74.0f);
    struct Case
    {
        int vertex;
        float expected[8];
    };
    const Case cases[] = {
        {4, {5.0f - 4.0f / 22.0f, 1.0f + 2.0f / 22.0f, 4.0f / 22.0f, (5.0f - 4.0f / 22.0f) / 10.0f, 0.4f / 22.0f, 0.0f,
             1.0f / bcLength, 21.0f / bcLength}},
        {5, {0.0f, 0.0f, 4.0f - 20.0f / 12.0f, 0.0f, (4.0f - 20.0f / 12.0f) / 10.0f, 0.0f, 7.0f / daLength,
             5.0f / daLength}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertex);
        const float* v = mesh.GetVertex(c.vertex);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(v[k], c.expected[k], 1e-5f) << "component " << k;
    }
}

namespace {

// The tangent ("tangent", one float per vertex attribute) of vertex v of a mesh; false when the
// mesh has no such attribute.
bool TangentOf(const MeshBase& mesh, int v, Vector3& out, int& id)
{
    for (const MeshGenericAttrib& attribute : mesh.GetGenericAttribs()) {
        // An attribute that is state only or has no storage index has no values in the per-vertex
        // data, so reading at its index would be wrong.
        if (attribute.name != "tangent" || attribute.stateOnly || attribute.storageIndex < 0)
            continue;
        // Each attribute takes a slot of four floats, and the slots of one vertex lie together.
        // With 2 attributes per vertex, storage index 1 of vertex 3 starts at float (3 * 2 + 1) *
        // 4 = 28.
        const size_t at = (size_t(v) * size_t(mesh.GetPerVertexCount()) + size_t(attribute.storageIndex)) * 4;
        const float* value = mesh.GetPerVertexData().data() + at;
        out.Set(value[0], value[1], value[2]);
        id = attribute.id;
        return true;
    }
    return false;
}

}  // namespace

TEST(BSPTreeSurfaces, NormalMappedMeshesBringTheirTangentsIntoTheOptimizedMesh)
{
    ModelMaterials materials;
    const int normalMap = materials.programs.RegisterEffect("normalMap", nullptr);
    // The attribute as a program declares it: a per-vertex tangent of one float.
    const int tangentId = materials.programs.RegisterParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT, 1);
    ASSERT_GE(tangentId, 0);
    SceneResources resources;
    resources.materials = &materials.materials;
    resources.programs = &materials.programs;
    SceneResources::Install(&resources);
    // Effects take hold on textured materials: each gets a texture of one texel.
    auto makeMaterial = [&](const char* name, bool mapped) {
        Material m(&materials.textures);
        m.name = name;
        TextureDesc& stage = m.Stage(0);
        stage.fileName = name;
        stage.image = std::make_unique<RawImageBase>();
        stage.image->Create(1, 1, 4, 4, false, 0x1401, 255, 0x1908, 0x8058, false, false, false);   // RGBA8
        m.stageCount = 1;
        if (mapped)
            m.AddEffect(normalMap);
        const int id = materials.materials.CreateMaterial(m, true);
        // The reference taken here is given back by the Release calls at the end of the test,
        // before the resources are uninstalled.
        materials.materials.AddRef(id);
        return id;
    };
    const int plain = makeMaterial("plain", false);
    const int bumpy = makeMaterial("bumpy", true);
    // A precondition for the cases below: if the effect had not taken hold, the bumpy material
    // would behave like the plain one and the tangent checks would fail for an unrelated reason.
    ASSERT_TRUE(materials.materials.HasEffect(bumpy, normalMap, true));

    // A floor plane at z = 0; the quads above it are stored in its empty front leaf.
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces = {
        MakePolygon(tree, {Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0), Vector3(-100, 100, 0)})};
    tree.BuildFromPolygons(faces.data(), 1, 0);
    BSPTree::ComputeNodeBoxes(tree.root.get());
    BSPTree::MarkSurfaceNodes(tree.root.get(), nullptr);

    // A quad at z = 10 facing up whose first texture coordinate runs along y: its tangent is +y.
    auto makeQuad = [] {
        auto mesh = std::make_unique<MeshBase>();
        const int layout[VC_COUNT] = {3, 2, 3, 0, 0, 0, 0};
        mesh->SetVertexType(layout);
        const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (const auto& c : corners) {
            // The first texture coordinate is y / 10 and the second x / 10, swapped against the
            // usual layout. The tangent follows the growth of the first one, so it is +y here and
            // cannot be mistaken for a default along x.
            const float v[8] = {c[0], c[1], 10.0f, c[1] / 10.0f, c[0] / 10.0f, 0.0f, 0.0f, 1.0f};
            mesh->AppendVertex(v);
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.Resize(6);
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            group.SetIndex(i, indices[i]);
        mesh->SetGroupMove(group, 0);
        return mesh;
    };
    Matrix4 turn;   // a quarter turn about z: +y becomes -x
    turn.MakeRotationDeg(90.0f, Vector3(0, 0, 1));

    struct Case
    {
        const char* what;
        int material;
        const Matrix4* transform;
        bool tangents;
        Vector3 tangent;
    };
    const Case cases[] = {
        {"plain material", plain, nullptr, false, Vector3(0, 0, 0)},
        {"normal-mapped", bumpy, nullptr, true, Vector3(0, 1, 0)},
        {"normal-mapped, turned", bumpy, &turn, true, Vector3(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OptimizedMeshEntry> entries;
        std::vector<int> buckets[4];
        SceneNode owner;
        std::unique_ptr<MeshBase> source = makeQuad();
        BSPSurfaceRequest settings;
        // The result of 2 matches the quad's two triangles. They share corners 0 and 2, and the
        // output must keep that sharing: four vertices, not six.
        EXPECT_EQ(tree.AddMesh(*source, c.material, &owner, c.transform, entries, buckets, 4, false, settings, nullptr,
                               nullptr),
                  2);
        ASSERT_EQ(entries.size(), 1u);
        const MeshBase& out = *entries[0].mesh;
        ASSERT_EQ(out.GetVertexCount(), 4);
        // The attribute must be absent for the plain material, so meshes that have no use for
        // tangents do not carry them.
        EXPECT_EQ(out.HasGenericAttrib("tangent"), c.tangents);
        for (int v = 0; c.tangents && v < 4; ++v) {
            SCOPED_TRACE(v);
            Vector3 tangent;
            int id = -1;
            ASSERT_TRUE(TangentOf(out, v, tangent, id));
            EXPECT_EQ(id, tangentId);   // bound to the programs' tangent attribute
            EXPECT_NEAR(tangent.x, c.tangent.x, 1e-5f);
            EXPECT_NEAR(tangent.y, c.tangent.y, 1e-5f);
            EXPECT_NEAR(tangent.z, c.tangent.z, 1e-5f);
        }
        for (OptimizedMeshEntry& entry : entries)
            entry.Destroy();
    }
    materials.materials.Release(plain, false);
    materials.materials.Release(bumpy, false);
    SceneResources::Install(nullptr);
}

TEST(BSPTreeSurfaces, SquareCutThroughTwoCornersGivesTwoTrianglesSharingThem)
{
    MeshWorld world({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // The plane is x = y and runs through corners 0 and 2. Corners on the plane belong to both
    // pieces as they are, so no vertex is added and the entry is not marked as changed.
    Vector3 n(1, -1, 0);
    n.Normalize();
    std::vector<int32_t> front;
    std::vector<int32_t> back;
    BSPTree::SplitMeshPolygon(n, 0.0f, 0, world.meshes[0], 0, {0, 1, 2, 3}, front, back, nullptr);
    EXPECT_EQ(world.mesh.GetVertexCount(), 4);
    EXPECT_EQ(front, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(back, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(world.meshes[0].flags, 0);
}

TEST(BSPTreeSurfaces, EqualCutVerticesAreSharedFromTheFirstShareableOn)
{
    MeshWorld world({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    std::vector<int32_t> front;
    std::vector<int32_t> back;
    BSPTree::SplitMeshPolygon(Vector3(1, 0, 0), -2.0f, 0, world.meshes[0], 0, {0, 1, 2, 3}, front, back, nullptr);
    ASSERT_EQ(world.mesh.GetVertexCount(), 6);
    // The same cut again reuses both new vertices; with shareable vertices starting past them it
    // makes new ones.
    std::vector<int32_t> front2;
    std::vector<int32_t> back2;
    // The number before the polygon is the first vertex that may be shared. With 4, the vertices 4
    // and 5 from the first cut are found again; with 6, as in the last call, they lie below the
    // limit and two copies are made.
    BSPTree::SplitMeshPolygon(Vector3(1, 0, 0), -2.0f, 0, world.meshes[0], 4, {0, 1, 2, 3}, front2, back2, nullptr);
    EXPECT_EQ(world.mesh.GetVertexCount(), 6);
    EXPECT_EQ(front2, front);
    BSPTree::SplitMeshPolygon(Vector3(1, 0, 0), -2.0f, 0, world.meshes[0], 6, {0, 1, 2, 3}, front2, back2, nullptr);
    EXPECT_EQ(world.mesh.GetVertexCount(), 8);
}

TEST(BSPTreeSurfaces, OneMoreVertexPast65535WidensTheSurfacesOfThatMesh)
{
    // 65535 vertices have indices 0 to 65534, which fit in 16 bits. The cut at x = 0 crosses two
    // edges of the triangle and adds 65535 and 65536, and the last one no longer fits.
    std::vector<Vector3> positions(65535, Vector3(0, 0, 5));
    positions[0].Set(-1, 0, 0);
    positions[1].Set(1, 0, 0);
    positions[2].Set(1, 1, 0);
    MeshWorld world(positions);
    auto tree = FloorTree();
    tree->root->children[0]->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 65534}));
    tree->root->children[1]->surfaces.push_back(SurfaceWithBuffer(1, {0, 1, 2}));
    std::vector<int32_t> front;
    std::vector<int32_t> back;
    // The root is passed so that the surfaces already in the tree can be found when the mesh
    // changes its index size. Surfaces of mesh 0 must follow with their values unchanged; those of
    // other meshes keep 16 bits.
    BSPTree::SplitMeshPolygon(Vector3(1, 0, 0), 0.0f, 0, world.meshes[0], 0, {0, 1, 2}, front, back,
                              tree->root.get());
    EXPECT_EQ(world.mesh.GetVertexCount(), 65537);
    EXPECT_EQ(world.mesh.GetIndexSize(), 4);
    const BSPSurface& widened = tree->root->children[0]->surfaces[0];
    EXPECT_EQ(widened.ownIndices->GetElementSize(), 4);
    EXPECT_EQ(IndicesOf(widened), (std::vector<uint32_t>{0, 1, 65534}));
    EXPECT_EQ(tree->root->children[1]->surfaces[0].ownIndices->GetElementSize(), 2);   // another mesh
}

// --- insertion -------------------------------------------------------------------------------------

TEST(BSPTreeSurfaces, InnerNodesKeepPolygonsOnlyBelowTheSizeLimit)
{
    struct Case { float size; bool atRoot; };
    // The limit itself is excluded: a box 5000 wide sends the polygon on to the leaf, while one
    // 4999 wide keeps it at the root.
    const Case cases[] = {{5000.0f, false}, {4999.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        MeshWorld world({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
        auto tree = FloorTree();
        const float h = c.size * 0.5f;
        SetNodeBox(*tree->root, Vector3(-h, -h, -h), Vector3(h, h, h));
        EXPECT_TRUE(tree->InsertSurfacePolygon(tree->root.get(), world.Request({0, 1, 2})));
        EXPECT_EQ(tree->root->surfaces.size(), c.atRoot ? 1u : 0u);
        EXPECT_EQ(tree->root->children[0]->surfaces.size(), c.atRoot ? 0u : 1u);
    }
}

TEST(BSPTreeSurfaces, PolygonOnANodesPlaneGoesBySideOfItsOrientation)
{
    MeshWorld world({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto tree = FloorTree();
    BSPSurfaceRequest request = world.Request({0, 1, 2});
    // The corners have distance 0 to the plane and cannot decide the side, so the reference does:
    // the plain index leads to the back child and the index with the back bit to the front child.
    request.planeRef = tree->root->plane;
    tree->InsertSurfacePolygon(tree->root.get(), request);
    EXPECT_EQ(tree->root->children[1]->surfaces.size(), 1u);
    request.planeRef = int32_t(uint32_t(tree->root->plane) | BSP_PLANE_BACK);
    tree->InsertSurfacePolygon(tree->root.get(), request);
    EXPECT_EQ(tree->root->children[0]->surfaces.size(), 1u);
    // Without a known plane a polygon on the plane goes behind.
    request.planeRef = -1;
    tree->InsertSurfacePolygon(tree->root.get(), request);
    // The back child now has two triangles in one surface, 3 + 3 indices: mesh, owner and class
    // agree with the first insertion, so no second surface was made.
    EXPECT_EQ(IndicesOf(tree->root->children[1]->surfaces[0]).size(), 6u);
}

TEST(BSPTreeSurfaces, PolygonsOfOneMeshAndOwnerShareASurfacePerClass)
{
    MeshWorld world({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    BSPTree tree;
    tree.root = Leaf(0);
    BSPSurfaceRequest request = world.Request({0, 1, 2, 3});
    request.growBox = true;
    EXPECT_TRUE(tree.InsertSurfacePolygon(tree.root.get(), request));
    request.polygon = {0, 2, 3};
    EXPECT_TRUE(tree.InsertSurfacePolygon(tree.root.get(), request));
    request.classFlag = true;
    EXPECT_TRUE(tree.InsertSurfacePolygon(tree.root.get(), request));
    ASSERT_EQ(tree.root->surfaces.size(), 2u);
    const BSPSurface& plain = tree.root->surfaces[0];
    EXPECT_EQ(plain.firstIndex, 0u);
    EXPECT_EQ(plain.indexCount, 9);
    // The quad 0, 1, 2, 3 is stored as a fan around its first vertex, 0 1 2 and 0 2 3. The later
    // triangle is appended to the same buffer even though it repeats one already there; duplicates
    // are not filtered.
    EXPECT_EQ(IndicesOf(plain), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 2, 3}));
    EXPECT_EQ(std::get<SceneNode*>(plain.owner), &world.owner);
    // With the class flag set, the same mesh and owner need a separate surface, because the flag
    // applies to a surface as a whole. Its start is 0 with only the top bit set.
    EXPECT_EQ(tree.root->surfaces[1].firstIndex, 0x80000000u);
    EXPECT_EQ(tree.root->surfaces[1].indexCount, 3);
    // The leaf's box grew to the polygons and is small enough to be drawn untested.
    EXPECT_EQ(tree.root->flags, BSP_NODE_CLIP_NONE);
    EXPECT_FLOAT_EQ(tree.root->center.x, 0.5f);
    EXPECT_FLOAT_EQ(tree.root->halfDiag.z, 0.0f);
}

TEST(BSPTreeSurfaces, MaterialFacesNeedASolidOfTheRequiredKind)
{
    MeshWorld world({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto tree = FloorTree();
    tree->root->children[1]->type = 1;
    SceneNode solidOwner;
    BSPConversionEntry table[1] = {{&solidOwner, 2}};
    BSPSurfaceRequest request = world.Request({0, 1, 2});
    // The plain plane index sends the polygon into the back child, which is solid. Its type 1
    // refers to table entry 0, of kind 2, so the request for kind 1 is refused and the one for
    // kind 2 accepted.
    request.planeRef = tree->root->plane;
    request.material = 5;
    request.table = table;
    request.kind = 1;
    EXPECT_FALSE(tree->InsertSurfacePolygon(tree->root.get(), request));
    request.kind = 2;
    request.ownerFromTable = true;
    EXPECT_TRUE(tree->InsertSurfacePolygon(tree->root.get(), request));
    const BSPNode& solid = *tree->root->children[1];
    ASSERT_EQ(solid.planeMaterials.size(), 1u);
    EXPECT_EQ(solid.planeMaterials[0].material, 5);
    // With ownerFromTable set, the surface gets the owner of the solid it lies on instead of the
    // one named in the request.
    EXPECT_EQ(std::get<SceneNode*>(solid.surfaces[0].owner), &solidOwner);
    // An empty leaf takes no material face.
    request.planeRef = int32_t(uint32_t(tree->root->plane) | BSP_PLANE_BACK);
    EXPECT_FALSE(tree->InsertSurfacePolygon(tree->root.get(), request));
}

TEST(BSPTreeSurfaces, SecondMaterialsOnAPlaneBecomeOutlines)
{
    BSPNode leaf;
    const std::vector<Vector3> a = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector3> b = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
    // The back bit is dropped before planes are stored or compared, so both sides of plane 4 are
    // one entry. The first material becomes the plane's material, and repeating it on the next
    // line adds nothing.
    BSPTree::AddPlaneMaterial(&leaf, a, 4 | BSP_PLANE_BACK, 1);
    BSPTree::AddPlaneMaterial(&leaf, a, 4, 1);
    BSPTree::AddPlaneMaterial(&leaf, b, 4, 2);
    // This is the plane's second material again, but for another polygon. It gets an outline of
    // its own and is not merged with the previous one, since an outline holds the points of a
    // single polygon.
    BSPTree::AddPlaneMaterial(&leaf, a, 4 | BSP_PLANE_BACK, 2);
    ASSERT_EQ(leaf.planeMaterials.size(), 1u);
    EXPECT_EQ(leaf.planeMaterials[0].plane, 4u);
    ASSERT_EQ(leaf.outlines.size(), 2u);
    EXPECT_EQ(leaf.outlines[0].material, 2);
    EXPECT_EQ(leaf.outlines[0].points[0].x, 2.0f);
    EXPECT_EQ(leaf.outlines[1].plane, 4u);
    EXPECT_EQ(leaf.outlines[1].points[0].x, 0.0f);
}

TEST(BSPTreeSurfaces, LevelsCutOnlyPolygonsThatStraddleThem)
{
    MeshWorld world({{0, 0, 3}, {1, 0, 4}, {0, 1, 5}});
    BSPTree tree;
    tree.root = Leaf(0);
    // The lowest corner lies exactly on level 3, which does not count as straddling, so the
    // triangle stays whole and no vertex is made.
    const std::vector<float> touching = {3.0f};
    EXPECT_TRUE(tree.InsertSurfacePolygonByLevels(tree.root.get(), world.Request({0, 1, 2}), touching, 0));
    EXPECT_EQ(world.mesh.GetVertexCount(), 3);
    EXPECT_EQ(tree.root->surfaces[0].indexCount, 3);
    const std::vector<float> levels = {1.0f, 4.0f, 4.5f};
    EXPECT_TRUE(tree.InsertSurfacePolygonByLevels(tree.root.get(), world.Request({0, 1, 2}), levels, 2));
    // Cut at 4.5 only: two new vertices on that level.
    ASSERT_EQ(world.mesh.GetVertexCount(), 5);
    EXPECT_EQ(world.Position(3).z, 4.5f);
    EXPECT_EQ(world.Position(4).z, 4.5f);
    // Three indices are left from the first insertion. The cut at 4.5 adds the tip above as one
    // triangle (3) and the quad below as two (6).
    EXPECT_EQ(tree.root->surfaces[0].indexCount, 3 + 3 + 6);
    // Cut at 4 (vertex 1 lies on it), then the upper piece at 4.5 reusing the vertices made there.
    EXPECT_TRUE(tree.InsertSurfacePolygonByLevels(tree.root.get(), world.Request({0, 1, 2}), levels, 0));
    // Level 1 lies below the triangle and cuts nothing. Level 4 passes through vertex 1 and needs
    // one new vertex, (0, 0.5, 4). The cut of the upper piece at 4.5 then meets the edges at the
    // places of vertices 3 and 4, so the count rises by only one.
    ASSERT_EQ(world.mesh.GetVertexCount(), 6);
    EXPECT_EQ(world.Position(5).z, 4.0f);
}

TEST(BSPTreeSurfaces, BlendedPolygonsPushTheKeepBitDown)
{
    ModelMaterials materials;
    Material glass(&materials.textures);
    glass.name = "glass";
    glass.blendMode = 1;
    const int glassId = materials.materials.CreateMaterial(glass, true);
    SceneResources resources;
    resources.materials = &materials.materials;
    SceneResources::Install(&resources);

    MeshWorld world({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    world.meshes[0].materialId = glassId;
    auto tree = FloorTree();
    // This flag would normally keep the polygon at the root. Because the mesh's material blends,
    // the insertion clears the flag here, sets it on both children and stores the polygon one
    // level further down.
    tree->root->flags = BSP_NODE_SURFACES_HERE;
    EXPECT_TRUE(tree->InsertSurfacePolygon(tree->root.get(), world.Request({0, 1, 2})));
    SceneResources::Install(nullptr);
    EXPECT_EQ(tree->root->flags & BSP_NODE_SURFACES_HERE, 0u);
    EXPECT_EQ(tree->root->children[0]->flags & BSP_NODE_SURFACES_HERE, BSP_NODE_SURFACES_HERE);
    EXPECT_EQ(tree->root->children[1]->flags & BSP_NODE_SURFACES_HERE, BSP_NODE_SURFACES_HERE);
    EXPECT_TRUE(tree->root->surfaces.empty());
    EXPECT_EQ(tree->root->children[0]->surfaces.size(), 1u);
}

TEST(BSPTreeSurfaces, CheckedInsertionCutsPolygonsReachingOtherSolids)
{
    // z = 0 with a kind-2 solid below: a checked polygon across it is cut, each part kept on its side.
    MeshWorld world({{0, 0, 1}, {1, 0, -1}, {0, 1, 1}});
    auto tree = FloorTree();
    tree->root->children[1]->type = 1;
    SceneNode other;
    BSPConversionEntry table[1] = {{&other, 2}};
    BSPSurfaceRequest request = world.Request({0, 1, 2});
    request.table = table;
    request.checkMode = 1;
    // The corner at z = -1 reaches into the solid, so the polygon as a whole does not count as
    // visible. The insertion still succeeds, because with this check mode it cuts the polygon and
    // does not reject it.
    EXPECT_FALSE(tree->IsPolygonVisible(tree->root.get(), world.mesh, request.polygon, -1, table));
    EXPECT_TRUE(tree->InsertSurfacePolygon(tree->root.get(), request));
    ASSERT_EQ(tree->root->children[0]->surfaces.size(), 1u);
    ASSERT_EQ(tree->root->children[1]->surfaces.size(), 1u);
    for (uint32_t vertex : IndicesOf(tree->root->children[0]->surfaces[0]))
        EXPECT_GE(world.Position(vertex).z, 0.0f);
    // Without checking, the whole polygon goes to the front side.
    MeshWorld plain({{0, 0, 1}, {1, 0, -1}, {0, 1, 1}});
    auto unchecked = FloorTree();
    EXPECT_TRUE(unchecked->InsertSurfacePolygon(unchecked->root.get(), plain.Request({0, 1, 2})));
    EXPECT_EQ(IndicesOf(unchecked->root->children[0]->surfaces[0]), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(plain.mesh.GetVertexCount(), 3);
}

TEST(BSPTreeSurfaces, SplitSurfacesSortsCutsAndDropsTriangles)
{
    MeshWorld world({{-1, 0, 0}, {-2, 0, 0}, {-1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0},
                     {0, 0, 1}});
    BSPTree tree;
    const int plane = tree.FindOrAddPlane(Vector3(1, 0, 0), 0.0f);
    BSPNode node;
    // Behind, in front, across (vertex 0 behind), and lying on the plane.
    node.surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2, 3, 4, 5, 0, 3, 5, 6, 7, 8}));
    node.surfaces[0].firstIndex = BSPSurface::CLASS_FLAG;
    std::vector<BSPSurface> front;
    std::vector<BSPSurface> back;
    tree.SplitSurfaces(&node, plane, front, back, world.meshes);
    ASSERT_EQ(front.size(), 1u);
    ASSERT_EQ(back.size(), 1u);
    // The triangle lying in the plane goes to neither side. If it were kept, one of the two counts
    // would be 3 higher: in front there are 3 + 6 indices and behind 3 + 3.
    EXPECT_EQ(front[0].indexCount, 9);   // one whole triangle and the cut quad as two
    EXPECT_EQ(back[0].indexCount, 6);
    EXPECT_EQ(front[0].firstIndex, BSPSurface::CLASS_FLAG);
    for (uint32_t vertex : IndicesOf(front[0]))
        EXPECT_GE(world.Position(vertex).x, 0.0f);
    for (uint32_t vertex : IndicesOf(back[0]))
        EXPECT_LE(world.Position(vertex).x, 0.0f);
    EXPECT_EQ(node.surfaces.size(), 1u);   // the node's own surfaces stay
}

TEST(BSPTreeSurfaces, ClearAndRemoveMeshes)
{
    auto tree = FloorTree();
    tree->root->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    tree->root->children[1]->surfaces.push_back(SurfaceWithBuffer(0, {0, 1, 2}));
    BSPTree::ClearSurfaces(tree->root.get());
    EXPECT_TRUE(tree->root->surfaces.empty());
    EXPECT_TRUE(tree->root->children[1]->surfaces.empty());

    std::vector<OptimizedMeshEntry> meshes(6);
    for (int i = 0; i < 6; ++i)
        meshes[size_t(i)].materialId = i;
    std::vector<int> passes[2] = {{0, 1, 2, 4, 5}, {4}};
    std::vector<std::pair<int, int>> pairs = {{5, 7}, {1, 8}, {0, 9}};
    // The indices to remove need not be sorted. Entries 0, 2, 3 and 5 remain and move to 0, 1, 2
    // and 3, so the first pass list loses 1 and 4 and becomes 0, 1, 3, and the second one ends up
    // empty.
    BSPTree::RemoveOptimizedMeshes(meshes, passes, 2, {4, 1}, &pairs);
    ASSERT_EQ(meshes.size(), 4u);
    EXPECT_EQ(meshes[1].materialId, 2);
    EXPECT_EQ(meshes[3].materialId, 5);
    EXPECT_EQ(passes[0], (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(passes[1].empty());
    // The first half of each pair is lowered by the number of removed indices below it: 5 becomes
    // 3, while 1 and 0 have none below and stay.
    EXPECT_EQ(pairs[0].first, 3);
    EXPECT_EQ(pairs[1].first, 1);
    EXPECT_EQ(pairs[2].first, 0);
}
