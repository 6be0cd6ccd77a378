// The face tree of a room (a floor slab, a wall and a crate, each a model node with one triangle-list
// mesh whose material name carries a kind prefix), its optimized meshes drawn by Mesa into a 256 x 256
// framebuffer against the plain render of the same scene, and the edits of the optimized meshes.

#define GL_GLEXT_PROTOTYPES   // framebuffer objects through the GL 3.0 functions, linked directly
#include "libvorrel/scene/uscene/UScene.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneView.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/core/NullLogSink.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/rendering/ShadowMap.h"
#include "olk/CLocString.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns small rooms of closed boxes into a face tree with optimized meshes and checks the data,
// the picture and the saved files against the plain scene. BuildFaceTree comes first and sorts the
// geometry below a node into regions; BuildOptimizedMeshes then makes the meshes that drawing, the
// shadow pass and contact faces work on. Tests of the mesh bookkeeping skip the build and supply
// entries and buckets of their own, a bucket being the list of mesh indexes for one material id.
// Scene loads read from the archive, so saved files are copied there first.
constexpr int SIZE = 256;

// A closed box min..max of outward, counter-clockwise triangles with normals.
MeshBase* MakeTriangleBox(MeshManager& meshes, const Vector3& a, const Vector3& b)
{
    MeshBase* mesh = meshes.CreateMesh(0, 0);
    // Three floats of position and three of normal, six in all per vertex, in the order AddVertex
    // is given them below.
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    // Corners run counter-clockwise as seen from outside, so that 0-1-2 and 0-2-3 both face
    // outwards.
    struct Face { float n[3]; float c[4][3]; };
    const Face faces[6] = {
        {{0, -1, 0}, {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}}},
        {{0, 1, 0}, {{b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}}},
        {{-1, 0, 0}, {{a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}}},
        {{1, 0, 0}, {{b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}}},
        {{0, 0, -1}, {{a.x, b.y, a.z}, {b.x, b.y, a.z}, {b.x, a.y, a.z}, {a.x, a.y, a.z}}},
        {{0, 0, 1}, {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}}},
    };
    // Six sides of four vertices; the sides do not share corners, since their normals differ.
    mesh->ReserveVertices(24);
    for (const Face& face : faces)
        for (const auto& c : face.c) {
            const float vertex[6] = {c[0], c[1], c[2], face.n[0], face.n[1], face.n[2]};
            mesh->AddVertex(vertex);
        }
    PrimitiveGroup group;
    group.type = PT_LIST;
    // Six sides of two triangles with three indexes each.
    group.Resize(36);
    for (int f = 0; f < 6; ++f) {
        // Splits a side along the diagonal from corner 0 to corner 2; the second side, f = 1, gets
        // 4, 5, 6, 4, 6, 7.
        const int corner[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            group.SetIndex(f * 6 + k, uint32_t(f * 4 + corner[k]));
    }
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    // The one reference is the caller's, given back through ReleaseMesh.
    mesh->SetRefCount(1);
    return mesh;
}

// A mesh of n vertices (positions and normals) with one triangle over its first three.
MeshBase* MakeVertices(int n, float x)
{
    // Made outside the mesh manager, so it is freed by whoever holds it: a unique_ptr or the entry
    // it is put into.
    auto* mesh = new MeshBase;
    const int layout[VC_COUNT] = {3, 0, 3, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    std::vector<float> data(size_t(n) * 6, 0.0f);
    // Repeats the corners (x, 0, 0), (x + 10, 0, 0) and (x, 10, 0) with a normal along z, so
    // vertex 3 equals vertex 0.
    for (int i = 0; i < n; ++i) {
        data[size_t(i) * 6] = x + float(i % 3 == 1) * 10.0f;
        data[size_t(i) * 6 + 1] = float(i % 3 == 2) * 10.0f;
        data[size_t(i) * 6 + 5] = 1.0f;
    }
    mesh->AppendVertices(n, data.data(), nullptr);
    PrimitiveGroup group;
    group.type = PT_LIST;
    // One triangle whatever n is, so that a mesh can stand at the 16-bit limit while there is a
    // single triangle to insert.
    group.Resize(3);
    for (int k = 0; k < 3; ++k)
        group.SetIndex(k, uint32_t(k));
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);
    return mesh;
}

using Target = SceneTarget;

// The last number is the kind that the conversion table gives back. The prefixes differ in case
// from the material names, such as WALL_ against wall_brick.
const FaceTreeKind KINDS[] = {{"floor_", 0, 0, 1}, {"WALL_", 0, 0, 1}, {"crate_", 0, 0, 2}};

// SetUp does not skip when there is no GL context, so tests of plain data still run and those that
// draw check for the context themselves.
class FaceTree : public testing::Test
{
protected:
    void SetUp() override
    {
        world = MakeContextWorld();
        scene = std::make_unique<UScene>();
        camera = AddActiveCamera(*scene, SIZE, Vector3(60, -500, 320));
    }
    void TearDown() override
    {
        // The scene goes first, as its leaves may still refer to the meshes released next, and the
        // world that manages those goes last.
        scene.reset();
        for (MeshBase*& mesh : meshes)
            world->meshes.ReleaseMesh(mesh, true);
        world.reset();
    }

    // A model node under parent with one leaf of a closed box.
    SceneNode* AddModel(SceneNode* parent, const Vector3& a, const Vector3& b, int material)
    {
        SceneNode* model = scene->CreateNodeOfType(SceneNode::TYPE_MODEL_NODE);
        parent->AddChild(model, nullptr);
        MeshBase* mesh = MakeTriangleBox(world->meshes, a, b);
        // Kept for release in TearDown, even if the leaf gives the mesh up before that.
        meshes.push_back(mesh);
        scene->CreateLeaf(model, mesh, material, nullptr, -1);
        return model;
    }

    // Floor slab, back wall and crate below one room node of the scene root.
    SceneNode* BuildRoom()
    {
        floorMaterial = world->MakeMaterial("Floor_stone", 0.8f, 0.2f, 0.2f, 1);
        wallMaterial = world->MakeMaterial("wall_brick", 0.2f, 0.8f, 0.2f, 1);
        crateMaterial = world->MakeMaterial("crate_wood", 0.2f, 0.2f, 0.8f, 1);
        SceneNode* room = scene->CreateNodeOfType(SceneNode::TYPE_NODE);
        scene->AddNode(room, nullptr);
        floor = AddModel(room, Vector3(-200, -200, -20), Vector3(200, 200, 0), floorMaterial);
        wall = AddModel(room, Vector3(-200, 180, 0), Vector3(200, 200, 150), wallMaterial);
        crate = AddModel(room, Vector3(-40, -40, 0), Vector3(40, 40, 80), crateMaterial);
        return room;
    }

    std::vector<uint8_t> Draw(Target& target)
    {
        target.Clear();
        scene->RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target.Read();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<UScene> scene;
    SceneCamera* camera = nullptr;
    std::vector<MeshBase*> meshes;
    SceneNode* floor = nullptr;
    SceneNode* wall = nullptr;
    SceneNode* crate = nullptr;
    int floorMaterial = -1;
    int wallMaterial = -1;
    int crateMaterial = -1;
};

TEST_F(FaceTree, RegionsFollowTheKindTableAndAnswerTheirKind)
{
    SceneNode* room = BuildRoom();
    EXPECT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    ASSERT_NE(room->GetBSPTree(), nullptr);
    ASSERT_EQ(scene->GetBSPNodes().size(), 1u);
    const BSPConversionEntry* table = room->GetConversionTable();
    ASSERT_NE(table, nullptr);
    // Counts regions, one per model node, and not kinds, of which there are two here.
    EXPECT_EQ(room->GetBSPTree()->leafTypeCount, 3);
    // One region per model node in walk order; the prefixes match without regard to case.
    EXPECT_EQ(table[0].object, floor);
    EXPECT_EQ(table[0].kind, 1);
    EXPECT_EQ(table[1].object, wall);
    EXPECT_EQ(table[1].kind, 1);
    EXPECT_EQ(table[2].object, crate);
    EXPECT_EQ(table[2].kind, 2);

    EXPECT_EQ(scene->FindBSPRegion(Vector3(0, 0, 40)), 3);     // inside the crate: kind 2 + 1
    EXPECT_EQ(scene->FindBSPRegion(Vector3(100, 0, -10)), 2);  // inside the floor slab
    // 0 is left for space outside the solids, as a kind is answered raised by one.
    EXPECT_EQ(scene->FindBSPRegion(Vector3(100, 0, 40)), 0);   // open air

    // Building again replaces the tree and its table.
    EXPECT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 1, 0));
    EXPECT_EQ(room->GetConversionTable()[2].kind, 0);   // only the floor's entry was given
    // The crate matched no entry and has kind 0, so it answers 0 + 1 = 1 and is still told from
    // open air.
    EXPECT_EQ(scene->FindBSPRegion(Vector3(0, 0, 40)), 1);
    scene->RemoveBSPTrees();
    EXPECT_EQ(room->GetBSPTree(), nullptr);
    EXPECT_TRUE(scene->GetBSPNodes().empty());
}

// The build's progress ("Building face tree:", "Filling leaves:" and its percentages) goes to the log
// output, and nothing to standard output, with a log output and without one.
TEST_F(FaceTree, TheBuildsProgressGoesToTheLogAndNotToTheTerminal)
{
    // Collects the text and level of what is logged; the rest of the sink keeps doing what
    // NullLogSink does.
    class Recording : public NullLogSink
    {
    public:
        int Record(int level, uint32_t, const char* format, va_list args) override
        {
            char line[256];
            // A message longer than 255 characters is cut to fit the buffer.
            std::vsnprintf(line, sizeof line, format, args);
            text += line;
            levels.push_back(level);
            return 0;
        }
        std::string text;
        std::vector<int> levels;
    };
    Recording log;
    NullLogSink* previous = GetLogOutput();
    SetLogOutput(&log);
    SceneNode* room = BuildRoom();
    // Starts after the room is made, so that just the output of the build is caught.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(log.text.find("Building face tree:"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("Filling leaves:"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("%"), std::string::npos) << log.text;
    // all_of is also true for an empty list; the searches above have shown that something was
    // logged.
    EXPECT_TRUE(std::all_of(log.levels.begin(), log.levels.end(), [](int level) { return level == 7; }));

    // Takes the recorder out before it goes out of scope, and shows that a build works with no
    // sink at all.
    SetLogOutput(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The log output is global, so it is put back for the tests that follow.
    SetLogOutput(previous);
}

TEST_F(FaceTree, OptimizedMeshesDrawWhatThePlainMeshesDraw)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    Target target;
    ASSERT_TRUE(target.IsComplete());
    SceneNode* room = BuildRoom();
    // Taken before the build, while the leaves still draw themselves.
    const std::vector<uint8_t> plain = Draw(target);
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    ASSERT_TRUE(scene->HasFaceTree());

    // One optimized mesh per material and owner, each within 16-bit indices.
    const std::vector<OptimizedMeshEntry>& entries = scene->GetOptimizedMeshes();
    ASSERT_EQ(entries.size(), 3u);
    for (const OptimizedMeshEntry& entry : entries) {
        ASSERT_NE(entry.mesh, nullptr);
        EXPECT_LE(entry.mesh->GetVertexCount(), 65535);
        EXPECT_GT(entry.mesh->GetTriangleCount(), 0);
        // One list per view, for the single slot of a new scene.
        EXPECT_EQ(entry.drawLists.size(), size_t(UScene::VIEW_COUNT));
    }
    EXPECT_EQ(scene->GetBucketOrder().size(), 3u);
    // Set on a model whose leaf the face tree now draws, and on the room above it.
    EXPECT_TRUE(floor->IsOptimized());
    EXPECT_TRUE(room->IsOptimized());

    const std::vector<uint8_t> optimized = Draw(target);
    int different = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        different += plain[i] != optimized[i];
    EXPECT_EQ(different, 0);
    // The frame's draw lists are emptied at its end.
    for (const OptimizedMeshEntry& entry : entries)
        for (const auto& list : entry.drawLists)
            EXPECT_TRUE(list.empty());

    // Without the face tree the leaves draw again, the same picture.
    scene->ClearFaceTree();
    EXPECT_FALSE(scene->HasFaceTree());
    EXPECT_FALSE(floor->IsOptimized());
    const std::vector<uint8_t> again = Draw(target);
    EXPECT_EQ(again, plain);
}

TEST_F(FaceTree, OutputMeshesKeepWithinSixteenBitIndices)
{
    const int material = world->MakeMaterial("floor_a", 1, 1, 1, 1);
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    // One square in the plane z = 0 is enough of a tree, as the vertex counts are what matters
    // here.
    const Vector3 square[4] = {Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0),
                               Vector3(-100, 100, 0)};
    faces.push_back({uint32_t(tree.AddPlane(square)), {square, square + 4}});
    tree.BuildFromPolygons(faces.data(), 1, 0);
    // Boxes and surface marks are filled in after the build and before AddMesh sends triangles
    // through the tree.
    BSPTree::ComputeNodeBoxes(tree.root.get());
    BSPTree::MarkSurfaceNodes(tree.root.get(), nullptr);

    std::vector<OptimizedMeshEntry> entries;
    // Indexed by material id and holding indexes into entries, so ids from 0 to 7 fit.
    std::vector<int> buckets[8];
    SceneNode owner;
    SceneNode other;
    MeshBase* big = MakeVertices(60000, 0);
    entries.push_back({});
    entries[0].mesh = big;
    entries[0].owner = &owner;
    // Takes a reference to the material, which Destroy gives back; the last check counts on it.
    entries[0].SetMaterial(material);
    buckets[material].push_back(0);
    BSPSurfaceRequest settings;

    std::unique_ptr<MeshBase> fits(MakeVertices(5535, 0));
    // 60,000 + 5,535 = 65,535 vertices still fit in the existing mesh. The answer is the number of
    // triangles stored, 1, and not of vertices.
    EXPECT_EQ(tree.AddMesh(*fits, material, &owner, nullptr, entries, buckets, 8, false, settings, nullptr, nullptr), 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mesh->GetVertexCount(), 65535);

    // The same with a source of 5,536 vertices: a new output mesh takes it.
    std::unique_ptr<MeshBase> tooMany(MakeVertices(5536, 0));
    // The entry is refilled in place, so the index 0 in the bucket stays right.
    entries[0].Destroy();
    entries[0].mesh = MakeVertices(60000, 0);
    entries[0].owner = &owner;
    entries[0].SetMaterial(material);
    // One vertex more makes 65,536, so the source goes into a mesh of its own, under a new index
    // in the same bucket.
    EXPECT_EQ(tree.AddMesh(*tooMany, material, &owner, nullptr, entries, buckets, 8, false, settings, nullptr, nullptr), 1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].materialId, material);
    EXPECT_EQ(entries[1].mesh->GetVertexCount(), 5536);
    EXPECT_EQ(buckets[material], (std::vector<int>{0, 1}));

    // Another owner never shares an output mesh; a material outside the buckets stores nothing.
    std::unique_ptr<MeshBase> small(MakeVertices(3, 0));
    tree.AddMesh(*small, material, &other, nullptr, entries, buckets, 8, false, settings, nullptr, nullptr);
    EXPECT_EQ(entries.size(), 3u);
    // With 8 buckets the last valid id is 7.
    EXPECT_EQ(tree.AddMesh(*small, 8, &other, nullptr, entries, buckets, 8, false, settings, nullptr, nullptr), 0);
    EXPECT_EQ(entries.size(), 3u);
    for (OptimizedMeshEntry& entry : entries)
        entry.Destroy();
    EXPECT_EQ(world->materials.GetRefCount(material), 1);   // the caller's own reference
}

TEST_F(FaceTree, CentreOutputAveragesTheStoredTriangles)
{
    const int material = world->MakeMaterial("floor_a", 1, 1, 1, 1);
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    const Vector3 square[4] = {Vector3(-100, -100, 0), Vector3(100, -100, 0), Vector3(100, 100, 0),
                               Vector3(-100, 100, 0)};
    faces.push_back({uint32_t(tree.AddPlane(square)), {square, square + 4}});
    tree.BuildFromPolygons(faces.data(), 1, 0);
    BSPTree::ComputeNodeBoxes(tree.root.get());
    BSPTree::MarkSurfaceNodes(tree.root.get(), nullptr);
    std::vector<OptimizedMeshEntry> entries;
    std::vector<int> buckets[4];
    SceneNode owner;
    // The nine vertices come with one triangle; the group below replaces it with three.
    std::unique_ptr<MeshBase> source(MakeVertices(9, 0));
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.Resize(9);
    for (int k = 0; k < 9; ++k)
        group.SetIndex(k, uint32_t(k));
    const Matrix4 lift = [] { Matrix4 m; m.MakeTranslation(0, 0, 30); return m; }();
    source->SetGroupMove(group, 0);
    // v / 3 is 0, 1 or 2, so the second triangle moves by 30 and the third by 60 along x.
    for (int v = 0; v < 9; ++v)
        source->GetVertex(v)[0] += float(v / 3) * 30.0f;
    // FLT_MAX stands for no centre yet: it does not enter the average, and the first triangle sets
    // it.
    Vector3 centre(FLT_MAX, FLT_MAX, FLT_MAX);
    BSPSurfaceRequest settings;
    // The centre is a running half and not a mean: centroids at x = 3.33, 33.33 and 63.33 give
    // 18.33 and then 40.83, where the mean would be 33.33. The order of the triangles therefore
    // matters.
    EXPECT_EQ(tree.AddMesh(*source, material, &owner, &lift, entries, buckets, 4, false, settings, nullptr, &centre), 3);
    // Centroids at x = 10/3, 30 + 10/3 and 60 + 10/3: ((c1 + c2) / 2 + c3) / 2.
    EXPECT_NEAR(centre.x, ((10.0f / 3 + 30 + 10.0f / 3) / 2 + 60 + 10.0f / 3) / 2, 1e-3f);
    EXPECT_NEAR(centre.z, 30.0f, 1e-4f);   // placed by the matrix
    for (OptimizedMeshEntry& entry : entries)
        entry.Destroy();
}

TEST_F(FaceTree, MergingKeepsOwnersApartAndStopsBeforeSixteenBitsOverflow)
{
    const int material = world->MakeMaterial("floor_a", 1, 1, 1, 1);
    SceneNode a;
    SceneNode b;
    struct Case
    {
        int firstVertices;
        int secondVertices;
        bool sameOwner;
        size_t entriesAfter;
    };
    // The last two sit on both sides of the limit: 65,535 vertices merge, 65,536 do not.
    const Case cases[] = {
        {100, 200, true, 1},
        {100, 200, false, 2},
        {60000, 5535, true, 1},
        {60000, 5536, true, 2},
    };
    for (const Case& c : cases) {
        std::vector<OptimizedMeshEntry> entries(2);
        entries[0].mesh = MakeVertices(c.firstVertices, 0);
        entries[0].owner = &a;
        entries[0].SetMaterial(material);
        entries[1].mesh = MakeVertices(c.secondVertices, 0);
        entries[1].owner = c.sameOwner ? &a : &b;
        entries[1].SetMaterial(material);
        // Allocated with new[] because the scene takes the array over; nothing here deletes it.
        // Its last index is the material's id.
        auto* buckets = new std::vector<int>[size_t(material) + 1];
        buckets[material] = {0, 1};
        const int order[1] = {material};
        scene->SetOptimizedData(&entries, buckets, material + 1, order, 1);
        // Tells for each old mesh where it went and how far its indexes moved.
        std::vector<OptimizedMeshRemap> map;
        scene->MergeOptimizedMeshes(map);
        ASSERT_EQ(scene->GetOptimizedMeshes().size(), c.entriesAfter);
        ASSERT_EQ(map.size(), 2u);
        if (c.entriesAfter == 1) {
            EXPECT_EQ(scene->GetOptimizedMeshes()[0].mesh->GetVertexCount(), c.firstVertices + c.secondVertices);
            EXPECT_EQ(map[1].newIndex, 0);
            // The second mesh's vertices follow the first's, so its index 0 becomes 100 in the
            // first case and 60,000 in the third.
            EXPECT_EQ(map[1].indexOffset, c.firstVertices);
            EXPECT_EQ(scene->GetBuckets()[material], std::vector<int>{0});
        } else {
            EXPECT_EQ(map[1].newIndex, 1);
            EXPECT_EQ(map[1].indexOffset, 0);
        }
        // Gives up the entries and their material references, so that the next case starts from
        // nothing.
        scene->ClearOptimizedData(true);
    }
    EXPECT_EQ(world->materials.GetRefCount(material), 1);
}

TEST_F(FaceTree, MovingAMeshToItsOwnMaterialChangesNothing)
{
    const int first = world->MakeMaterial("floor_a", 1, 0, 0, 1);
    const int second = world->MakeMaterial("floor_b", 0, 1, 0, 1);
    std::vector<OptimizedMeshEntry> entries(1);
    entries[0].mesh = MakeVertices(3, 0);
    entries[0].SetMaterial(first);
    // Ends at the first id, so moving a mesh to a higher one makes the scene grow the array.
    auto* buckets = new std::vector<int>[size_t(first) + 1];
    buckets[first] = {0};
    scene->SetOptimizedData(&entries, buckets, first + 1, nullptr, 0);
    EXPECT_FALSE(scene->MoveMeshToBucket(first, 0, first));
    EXPECT_EQ(scene->GetBuckets()[first], std::vector<int>{0});
    // One reference from MakeMaterial and one from the entry; a move onto itself must leave both
    // alone.
    EXPECT_EQ(world->materials.GetRefCount(first), 2);

    // To another material: the buckets grow when needed and the references follow the mesh.
    EXPECT_TRUE(scene->MoveMeshToBucket(first, 0, second + 3));
    // Index second + 3 needs at least second + 4 buckets.
    EXPECT_GE(scene->GetBucketCount(), second + 4);
    EXPECT_TRUE(scene->GetBuckets()[first].empty());
    EXPECT_EQ(scene->GetBuckets()[second + 3], std::vector<int>{0});
    EXPECT_EQ(world->materials.GetRefCount(first), 1);
    EXPECT_TRUE(scene->MoveMeshToBucket(second + 3, 0, second));
    EXPECT_EQ(world->materials.GetRefCount(second), 2);
    // Returns the number of buckets in the order; the empty ones are left out.
    EXPECT_EQ(scene->RebuildBucketOrder(), 1);
    EXPECT_EQ(scene->GetBucketOrder(), std::vector<int>{second});
    scene->ClearOptimizedData(true);
    EXPECT_EQ(world->materials.GetRefCount(second), 1);
}

TEST_F(FaceTree, ARaisedSlotCountGivesTheOptimizedMeshesARowOfListsPerSlot)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    Target target;
    ASSERT_TRUE(target.IsComplete());
    SceneNode* room = BuildRoom();
    const std::vector<uint8_t> plain = Draw(target);
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    const std::vector<OptimizedMeshEntry>& entries = scene->GetOptimizedMeshes();
    ASSERT_EQ(entries.size(), 3u);

    // Three slots after the meshes exist; the crate is drawn under the last one.
    scene->SetColorModifierCount(3);
    // One row of view lists per slot, so three times VIEW_COUNT, even for meshes made before the
    // count was raised.
    for (const OptimizedMeshEntry& entry : entries)
        EXPECT_EQ(entry.drawLists.size(), size_t(3 * UScene::VIEW_COUNT));
    // Slots count from 0, so 2 is the last of three.
    crate->SetRenderMode(2, true);
    const std::vector<uint8_t> raised = Draw(target);
    const std::array<int, 2> centre{SIZE / 2, SIZE / 2};
    // Makes sure that the crate is in the picture at all; otherwise losing it in the new slot
    // would go unseen in the comparison.
    EXPECT_GT(Target::At(plain, centre[0], centre[1])[2], 100);   // the crate is blue
    int different = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        different += plain[i] != raised[i];
    EXPECT_EQ(different, 0);

    // Back to one slot: one row again, and the same picture.
    crate->SetRenderMode(0, true);
    // The crate left slot 2 first, so it does not point at a row that goes away.
    scene->SetColorModifierCount(1);
    for (const OptimizedMeshEntry& entry : entries)
        EXPECT_EQ(entry.drawLists.size(), size_t(UScene::VIEW_COUNT));
    EXPECT_EQ(Draw(target), plain);
    // No count at all still leaves the one row that every node without a slot draws through.
    scene->SetColorModifierCount(0);
    for (const OptimizedMeshEntry& entry : entries)
        EXPECT_EQ(entry.drawLists.size(), size_t(UScene::VIEW_COUNT));
}

namespace {

// -1 tells a number that was not read from one that is 0.
struct Statistics
{
    int faces = -1, bspFaces = -1, seen = -1;
    int solid[3] = {-1, -1, -1};
    int transparent[2] = {-1, -1};
    int meshes = -1, meshesSeen = -1;
};

Statistics ReadStatistics(const UScene& scene)
{
    olk::CLocString text;
    scene.DrawStatistics(text);
    Statistics s;
    // The text has to match this pattern word for word: sscanf stops at the first difference, and
    // fewer than ten values fail the check below.
    const int read = std::sscanf(text.c_str(),
                                 "Faces - not_opt: %d, opt: %d<BR>FacesSeen: not_opt: %d, opt_solid: (%d, %d, %d), "
                                 "opt_transp: (%d, %d)<BR>Meshes: %d, MeshesSeen: %d",
                                 &s.faces, &s.bspFaces, &s.seen, &s.solid[0], &s.solid[1], &s.solid[2],
                                 &s.transparent[0], &s.transparent[1], &s.meshes, &s.meshesSeen);
    EXPECT_EQ(read, 10) << text.c_str();
    return s;
}

}

TEST_F(FaceTree, StatisticsCountTheTreesTheListsOfEveryViewAndTheBatchesOfViewZero)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    Target target;
    ASSERT_TRUE(target.IsComplete());
    SceneNode* room = BuildRoom();
    // The name matches no prefix of the kind table, and the blending with alpha 0.5 sends its
    // faces to the batches instead of the solid lists.
    const int glass = world->MakeMaterial("glass", 0.2f, 0.2f, 0.9f, 0.5f, BM_DEFAULT);
    AddModel(room, Vector3(80, -120, 0), Vector3(140, -60, 60), glass);
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    const std::vector<OptimizedMeshEntry>& entries = scene->GetOptimizedMeshes();
    int stored = 0;
    for (const OptimizedMeshEntry& entry : entries)
        stored += entry.mesh->GetTriangleCount();
    ASSERT_GT(stored, 0);

    // One frame's culling of views 0 and 1 through the same camera.
    target.Clear();
    ASSERT_EQ(scene->ApplyCameraTransform(), 0);
    // The views are given as bits: 3 stands for views 0 and 1.
    scene->NotifyCameraChanged(0, 3u);
    const auto cull = [&] {
        scene->CullView(0, UScene::CullNode, UScene::SetNodeVisibility);
        scene->CullView(1, UScene::CullNode, UScene::SetNodeVisibility);
    };
    cull();
    // Fills view 0 alone, though both views were culled.
    scene->FillViewBatches(1u);
    const Statistics one = ReadStatistics(*scene);
    EXPECT_EQ(one.bspFaces, stored);   // every stored triangle sits in the tree once
    EXPECT_EQ(one.faces, 4 * 12);      // four closed boxes
    EXPECT_EQ(one.seen, 0);            // every leaf is drawn by the face tree
    EXPECT_EQ(one.meshes, 4);
    EXPECT_EQ(one.meshesSeen, 4);
    EXPECT_GT(one.solid[0], 0);
    EXPECT_GT(one.solid[1], 0);
    EXPECT_GT(one.solid[2], 0);
    EXPECT_LE(one.solid[2], 3);        // the lists of view 0: at most one per opaque mesh
    // The glass reaches view 0's batches; each batch of it belongs to an optimized mesh.
    EXPECT_GT(one.transparent[0], 0);
    EXPECT_GT(one.transparent[1], 0);
    int batchTriangles = 0;
    // Batches form a chain through link, with three indexes per triangle.
    for (const BSPSurface* batch = scene->GetBatchList(0); batch; batch = batch->link)
        batchTriangles += int(batch->indexCount) / 3;
    EXPECT_EQ(one.transparent[0], batchTriangles);

    // Views 0 and 1 together: the solid lists count twice, the batches of view 0 once.
    scene->ClearDirtyDrawLists();
    cull();
    // The culling was the same both times, so it is the wider mask that doubles the solid counts.
    scene->FillViewBatches(3u);
    const Statistics both = ReadStatistics(*scene);
    EXPECT_EQ(both.solid[0], 2 * one.solid[0]);
    EXPECT_EQ(both.solid[1], 2 * one.solid[1]);
    EXPECT_EQ(both.solid[2], 2 * one.solid[2]);
    EXPECT_EQ(both.transparent[0], one.transparent[0]);
    EXPECT_EQ(both.transparent[1], one.transparent[1]);
    scene->ClearDirtyDrawLists();
    EXPECT_EQ(ReadStatistics(*scene).solid[0], 0);
}

TEST_F(FaceTree, BucketOrderPutsBlendedLastAndLeavesPlainBlendingOut)
{
    const int opaque = world->MakeMaterial("a", 1, 0, 0, 1);
    const int tested = world->MakeMaterial("b", 0, 1, 0, 1, BM_DEFAULT, true);
    const int blended = world->MakeMaterial("c", 0, 0, 1, 0.5f, BM_DEFAULT);
    // Highest id plus one, so that all three ids are valid bucket indexes.
    const int count = std::max({opaque, tested, blended}) + 1;
    std::vector<OptimizedMeshEntry> entries(3);
    const int ids[3] = {tested, blended, opaque};
    auto* buckets = new std::vector<int>[size_t(count)];
    for (int i = 0; i < 3; ++i) {
        entries[size_t(i)].mesh = MakeVertices(3, 0);
        entries[size_t(i)].SetMaterial(ids[i]);
        buckets[ids[i]].push_back(i);
    }
    scene->SetOptimizedData(&entries, buckets, count, nullptr, 0);
    // Two of three: the blended material is left out, as its faces belong to the batches and not
    // to the solid lists.
    EXPECT_EQ(scene->RebuildBucketOrder(), 2);
    EXPECT_EQ(scene->GetBucketOrder(), (std::vector<int>{opaque, tested}));
}

TEST_F(FaceTree, ShadowPassDrawsTheOptimizedMeshes)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    Target target;
    ASSERT_TRUE(target.IsComplete());
    SceneNode* room = BuildRoom();
    scene->GetSceneRoot()->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, true, true);
    scene->GetSceneRoot()->SetMaterialOverride(true, true);
    LightSetup light;
    light.dirL0[0] = 0.1f;
    light.dirL0[1] = 0.05f;
    light.dirL0[2] = 1.0f;
    scene->SetLighting(&light);
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    // A mesh of material 0 takes no shadow variant.
    std::vector<OptimizedMeshEntry>& entries = scene->GetOptimizedMeshes();
    // Added by hand before the shadow resources are made, so that their pass over the meshes meets
    // it.
    entries.push_back({});
    entries.back().mesh = MakeVertices(3, 0);
    entries.back().SetMaterial(0);

    scene->CreateShadowResources();
    ASSERT_TRUE(scene->HasShadowResources());
    // A receiver without a leaf stands for an optimized mesh.
    int receivers = 0;
    for (const UScene::ShadowReceiver& receiver : scene->GetShadowReceivers())
        receivers += receiver.leaf == nullptr;
    EXPECT_EQ(receivers, 3);
    EXPECT_NE(entries[0].materialId, floorMaterial);
    EXPECT_EQ(entries.back().materialId, 0);
    // The buckets have to follow the meshes to the variant's id; one still under the old id would
    // show here.
    for (int b : scene->GetBucketOrder())
        EXPECT_NE(b, floorMaterial);

    target.Clear();
    scene->RenderScene();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Every leaf is optimized: only the face tree can have drawn into the depth texture.
    const SceneShadowMap& shadow = *scene->GetShadowMap();
    std::vector<float> depths(size_t(2048) * 2048);
    glBindTexture(GL_TEXTURE_2D, shadow.textureName);
    // Depth can be read directly because no path switch is on, which leaves the depth-texture
    // path.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto depthAt = [&](const Vector3& p, float& expected) {
        Matrix4 m = shadow.lightProjection;
        m.PreMultiply(shadow.lightView);
        Vector4 clip(p.x, p.y, p.z, 1.0f);
        m.Transform(clip);
        const int x = int((clip.x / clip.w * 0.5f + 0.5f) * 2048);
        const int y = int((clip.y / clip.w * 0.5f + 0.5f) * 2048);
        expected = clip.z / clip.w * 0.5f + 0.5f;
        // A point outside the map gives -1, so the comparison with the expected depth fails
        // instead of reading past the vector.
        return x >= 0 && x < 2048 && y >= 0 && y < 2048 ? depths[size_t(y) * 2048 + size_t(x)] : -1.0f;
    };
    float crateExpected = 0;
    float floorExpected = 0;
    const float crateDepth = depthAt(Vector3(0, 0, 0), crateExpected);
    const float floorDepth = depthAt(Vector3(120, -120, -20), floorExpected);
    EXPECT_NEAR(crateDepth, crateExpected, 0.02f);
    EXPECT_NEAR(floorDepth, floorExpected, 0.02f);
    // Undersides are compared, as front faces are culled in the depth pass: the crate's is at z =
    // 0 and the slab's at -20. With just 20 units between them a small margin is asked for.
    EXPECT_LT(crateDepth + 0.05f, floorDepth);
}

TEST_F(FaceTree, ContactFacesCoverWhereTheCrateStandsOnTheFloor)
{
    SceneNode* room = BuildRoom();
    const int mark = world->MakeMaterial("contact", 1, 1, 0, 1);
    ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
    scene->BuildOptimizedMeshes(0, nullptr, 0, false);
    const size_t before = scene->GetOptimizedMeshes().size();
    // Faces without a face material carry id -1.
    scene->BuildContactFaces({{{-1}, mark}});
    const std::vector<OptimizedMeshEntry>& entries = scene->GetOptimizedMeshes();
    ASSERT_GT(entries.size(), before);
    const OptimizedMeshEntry& contact = entries.back();
    EXPECT_EQ(contact.materialId, mark);
    EXPECT_EQ(contact.owner, floor);   // the kind-1 cell's entry
    EXPECT_FALSE(contact.drawLists.empty());
    ASSERT_NE(contact.mesh, nullptr);
    EXPECT_GT(contact.mesh->GetTriangleCount(), 0);
    for (int v = 0; v < contact.mesh->GetVertexCount(); ++v) {
        const float* p = contact.mesh->GetVertex(v);
        // The slab's top and the crate's bottom share the plane z = 0, so the check is exact.
        EXPECT_EQ(p[2], 0.0f);
        EXPECT_GE(p[0], -40.0f);
        // The wall stands on the slab too, but has the same kind as it; a contact there would
        // reach x = 200.
        EXPECT_LE(p[0], 40.0f);
        EXPECT_FLOAT_EQ(std::fabs(p[7]), 1.0f);   // the normal, along z
    }
    EXPECT_FALSE(scene->GetBucketOrder().empty());
    // Ids no entry names make nothing.
    const size_t count = entries.size();
    scene->BuildContactFaces({{{7}, mark}});
    EXPECT_EQ(scene->GetOptimizedMeshes().size(), count);
}

TEST_F(FaceTree, LaterModesReleaseTheLeavesAndPruneTheReplacedNodes)
{
    struct Case
    {
        int mode;
        bool meshesKept;
        bool disabled;
        bool deleted;
    };
    // From mode 1 on the leaves give up mesh and material, from 2 on the models are disabled, and
    // 3 removes them from the room altogether.
    const Case cases[] = {{0, true, false, false}, {1, false, false, false}, {2, false, true, false}, {3, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The previous scene is destroyed here, while its meshes stay listed until TearDown.
        scene = std::make_unique<UScene>();
        SceneNode* room = BuildRoom();
        // With this flag the models are merged upwards and the room becomes the owner. In the
        // saved-subtree test, which does not set it, the floor's mesh is owned by the leaf below
        // the floor.
        for (SceneNode* model : {floor, wall, crate})
            model->SetFlags(SceneNode::FLAG_OPTIMIZABLE, true, true);
        ASSERT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
        scene->BuildOptimizedMeshes(c.mode, nullptr, 0, false);
        // The owner of the merged geometry is the optimization root: the room, which stays.
        for (const OptimizedMeshEntry& entry : scene->GetOptimizedMeshes())
            EXPECT_EQ(entry.owner, room);
        EXPECT_EQ(room->GetChildren().empty(), c.deleted);
        EXPECT_FALSE(room->IsDisabled());
        if (c.deleted) {
            // The table's pointer to the floor is cleared, as the node itself is gone.
            EXPECT_EQ(room->GetConversionTable()[0].object, nullptr);
            EXPECT_EQ(scene->FindBSPRegion(Vector3(0, 0, 40)), 3);   // the tree still answers
            // The fixture's floor pointer no longer leads to a node, so the checks through it are
            // passed over.
            continue;
        }
        auto* leaf = static_cast<SceneDummyModelLeaf*>(floor->GetChildren()[0]);
        EXPECT_EQ(leaf->GetMesh() != nullptr, c.meshesKept);
        EXPECT_EQ(leaf->GetMaterialId() != -1, c.meshesKept);
        EXPECT_EQ(floor->IsDisabled(), c.disabled);
    }
}


// --- face trees in scene files ----------------------------------------------------------------------

std::string ReadDisk(const std::string& name)
{
    // Opened as binary, so the CRLF line ends searched for below arrive unchanged.
    std::ifstream in(name, std::ios::binary);
    // Tells a file that does not exist from an empty one.
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& word)
{
    size_t n = 0;
    // Goes on behind the word found, so matches do not overlap. The word must not be empty, or the
    // search would stay in place.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

// The file name of the node's tree in a save of "room.scn".
std::string TreeFile(const SceneNode* node)
{
    char name[64];
    // Eight hex digits, padded with zeros: id 0x2A gives room_0000002A.bspt.
    std::snprintf(name, sizeof name, "room_%08X.bspt", unsigned(node->GetStreamId()));
    return name;
}

// Saves a room with textured materials, copies the files from disk into the archive and loads them
// into a second scene for comparison. SaveRoom does the first two steps, and the tree member
// remembers the name of the tree file for later reads and edits.
class FaceTreeFiles : public FaceTree
{
protected:
    // A white material whose one texture is a single texel of that colour: material files keep the
    // textures of materials, not their colours.
    int TexelMaterial(const char* name, uint8_t r, uint8_t g, uint8_t b)
    {
        const std::string file = std::string(name) + ".tga";
        const char texel[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8,
                              char(b), char(g), char(r), char(255)};
        // The length is given because the bytes contain zeros, at which a plain C string would
        // end.
        world->archive.Write(file.c_str(), std::string(texel, sizeof(texel)));
        Material material(&world->materials.textures);
        material.name = name;
        material.AddTextureStage(file.c_str(), 0, true, false, false);
        const int id = world->materials.materials.CreateMaterial(material, true);
        // Holds a reference for the test itself, whichever leaf or mesh lets go of the material.
        world->materials.materials.AddRef(id);
        return id;
    }

    // The room of the face-tree tests with materials that a material file keeps.
    SceneNode* BuildTexturedRoom()
    {
        floorMaterial = TexelMaterial("floor_stone", 200, 50, 50);
        wallMaterial = TexelMaterial("wall_brick", 50, 200, 50);
        crateMaterial = TexelMaterial("crate_wood", 50, 50, 200);
        SceneNode* room = scene->CreateNodeOfType(SceneNode::TYPE_NODE);
        // Named so that the loaded scene's tree node can be compared with it.
        room->SetName("room", false);
        scene->AddNode(room, nullptr);
        floor = AddModel(room, Vector3(-200, -200, -20), Vector3(200, 200, 0), floorMaterial);
        wall = AddModel(room, Vector3(-200, 180, 0), Vector3(200, 200, 150), wallMaterial);
        crate = AddModel(room, Vector3(-40, -40, 0), Vector3(40, 40, 80), crateMaterial);
        return room;
    }

    // The room with its face tree and optimized meshes (the leaves give theirs up), saved as
    // "room.scn" in the given form and handed to the archive.
    SceneNode* SaveRoom(bool binary)
    {
        SceneNode* room = BuildTexturedRoom();
        EXPECT_TRUE(scene->BuildFaceTree(room, 0, KINDS, 3, 0));
        // Mode 1 takes the meshes away from the leaves, so what a loaded scene draws can come only
        // from the optimized ones.
        scene->BuildOptimizedMeshes(1, nullptr, 0, false);
        EXPECT_EQ(scene->Save("room.scn", binary, nullptr), 0);
        // Set before Publish, which copies the file of that name along with the others.
        tree = TreeFile(room);
        Publish();
        return room;
    }
    void Publish()
    {
        // Save writes to disk and Load reads from the archive, so without this copy a load would
        // meet old or absent files.
        for (const std::string& name : {std::string("room.scn"), std::string("room.mat"), std::string("room.optm"), tree})
            world->archive.Write(name.c_str(), ReadDisk(name));
    }
    // A scene looking through a camera like the fixture's, the saved cameras appended behind it.
    std::unique_ptr<UScene> NewScene()
    {
        auto made = std::make_unique<UScene>();
        auto* eye = new SceneCamera;
        eye->SetViewport(0, 0, SIZE, SIZE);
        eye->LookAt(Vector3(60, -500, 320), Vector3(0, 0, 0), Vector3(0, 0, 1));
        // Added before the load, so that the camera made active here keeps its place when the
        // saved ones are appended.
        made->SetActiveCamera(made->AddCamera(eye, nullptr));
        return made;
    }
    std::vector<uint8_t> DrawScene(UScene& drawn, Target& target)
    {
        target.Clear();
        drawn.RenderScene();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return target.Read();
    }

    std::string tree;
};

TEST_F(FaceTreeFiles, SavedFaceTreeLoadsBackWithItsMeshesAndDrawsTheSame)
{
    SceneNode* room = SaveRoom(false);
    const std::string text = ReadDisk("room.scn");
    EXPECT_NE(text.find("OPTIMIZED_MESHES_RELFILE \"room.optm\""), std::string::npos);
    const std::string meshes = ReadDisk("room.optm");
    EXPECT_EQ(meshes.rfind("#!TXT#", 0), 0u);
    EXPECT_EQ(Count(meshes, "END_OF_OPTIMIZED_MESH\r\n"), scene->GetOptimizedMeshes().size());
    EXPECT_NE(ReadDisk(tree), "<missing>");

    std::unique_ptr<UScene> loaded = NewScene();
    ASSERT_EQ(loaded->Load("room.scn", nullptr), 0);
    ASSERT_TRUE(loaded->HasFaceTree());
    const std::vector<OptimizedMeshEntry>& before = scene->GetOptimizedMeshes();
    const std::vector<OptimizedMeshEntry>& after = loaded->GetOptimizedMeshes();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(after[i].mesh, nullptr);
        EXPECT_EQ(after[i].owner, nullptr);   // meshes read from a file have no owner
        EXPECT_EQ(after[i].drawLists.size(), before[i].drawLists.size());
        const MeshBase& a = *before[i].mesh;
        const MeshBase& b = *after[i].mesh;
        ASSERT_EQ(b.GetVertexCount(), a.GetVertexCount());
        ASSERT_EQ(b.GetGroupCount(), a.GetGroupCount());
        EXPECT_EQ(b.GetGroup(0).count, a.GetGroup(0).count);
        // Fatal checks inside these loops, so a broken mesh does not print a failure per index.
        for (int k = 0; k < a.GetGroup(0).count; ++k)
            ASSERT_EQ(b.GetGroup(0).GetIndex(k), a.GetGroup(0).GetIndex(k));
        for (int v = 0; v < a.GetVertexCount(); ++v)
            for (int c = 0; c < 3; ++c)
                ASSERT_FLOAT_EQ(b.GetVertex(v)[c], a.GetVertex(v)[c]);
        // Ids may differ after a load, so the materials are compared by name.
        auto nameOf = [this](int id) {
            const auto* entry = static_cast<const MaterialEntry*>(world->materials.materials.GetEntry(id));
            return entry ? entry->name : std::string("<none>");
        };
        EXPECT_EQ(nameOf(after[i].materialId), nameOf(before[i].materialId));
        EXPECT_EQ(world->materials.materials.GetTextureCount(after[i].materialId), 1);
    }
    EXPECT_EQ(loaded->GetBucketOrder().size(), scene->GetBucketOrder().size());
    ASSERT_EQ(loaded->GetBSPNodes().size(), 1u);
    EXPECT_STREQ(loaded->GetBSPNodes()[0]->GetName(), room->GetName());
    // Points inside the crate, the slab, open air and the wall.
    for (const Vector3& p : {Vector3(0, 0, 40), Vector3(100, 0, -10), Vector3(100, 0, 40), Vector3(0, 190, 100)}) {
        SCOPED_TRACE(p.x + p.y + p.z);
        EXPECT_EQ(loaded->FindBSPRegion(p), scene->FindBSPRegion(p));
    }

    // What comes before needs no context; without one just the comparison of pictures is left out.
    if (gltest::Available()) {
        Target target;
        ASSERT_TRUE(target.IsComplete());
        const std::vector<uint8_t> saved = DrawScene(*scene, target);
        const std::vector<uint8_t> read = DrawScene(*loaded, target);
        int different = 0;
        for (size_t i = 0; i < saved.size(); ++i)
            different += saved[i] != read[i];
        EXPECT_EQ(different, 0);
        // The picture is not an empty one.
        EXPECT_NE(saved, std::vector<uint8_t>(saved.size(), saved[0]));
    }

    // Text, then binary, then text again gives the same mesh file.
    ASSERT_EQ(loaded->Save("room.scn", true, nullptr), 0);
    EXPECT_EQ(ReadDisk("room.optm").rfind("#!BIN#", 0), 0u);
    // Hands the binary files to the archive, so that the next load reads those.
    Publish();
    std::unique_ptr<UScene> fromBinary = NewScene();
    ASSERT_EQ(fromBinary->Load("room.scn", nullptr), 0);
    ASSERT_EQ(fromBinary->Save("room.scn", false, nullptr), 0);
    // Compared with the first text save, so the binary form must keep the numbers well enough to
    // print the same.
    EXPECT_EQ(ReadDisk("room.optm"), meshes);
}

TEST_F(FaceTreeFiles, ASavedSubtreeTakesOnlyTheMeshesItOwns)
{
    SaveRoom(false);
    // The owner of such a mesh is the leaf, whose parent is the floor's model node.
    size_t owned = 0;
    for (const OptimizedMeshEntry& entry : scene->GetOptimizedMeshes())
        owned += entry.owner && entry.owner->GetParent() == floor ? 1 : 0;
    ASSERT_GT(owned, 0u);
    // If the floor owned all the meshes, the count after the save would prove nothing.
    ASSERT_LT(owned, scene->GetOptimizedMeshes().size());
    ASSERT_EQ(scene->Save("room.scn", false, floor), 0);
    EXPECT_EQ(Count(ReadDisk("room.optm"), "END_OF_OPTIMIZED_MESH\r\n"), owned);
    // The material file lists only the floor's material, which the mesh refers to first.
    EXPECT_EQ(Count(ReadDisk("room.mat"), "END_OF_MATERIAL\r\n"), 1u);
    // The number is a position in the written material list, so the one material left is 0.
    EXPECT_NE(ReadDisk("room.optm").find("MAT_ID_REF 0"), std::string::npos);
}

TEST_F(FaceTreeFiles, BrokenFacesFailTheLoad)
{
    SaveRoom(false);
    struct Case { const char* what; std::string file; const char* from; const char* to; };
    // Each case replaces the first occurrence of a word in one good file. INDEX 9999 has no space
    // after it, so its digits run into the number already there: INDEX 12 becomes INDEX 999912.
    const Case cases[] = {
        {"material outside the list", "room.optm", "MAT_ID_REF 0", "MAT_ID_REF 40"},
        {"negative material position", "room.optm", "MAT_ID_REF 0", "MAT_ID_REF -5"},
        {"entry without its end", "room.optm", "END_OF_OPTIMIZED_MESH\r\n", ""},
        {"no array", "room.optm", "OPTIMIZED_MESHES_ARRAY", "OPTIMIZED_MESHES"},
        {"broken mesh", "room.optm", "VERTS", "VERTZ"},
        {"unknown word", "room.optm", "MAT_ID_REF", "MATERIAL"},
        {"surface past its mesh's indices", tree, "INDEX ", "INDEX 9999"},
        {"surface of a mesh the file lacks", tree, "OPTIMIZED_MESHES_ID 0", "OPTIMIZED_MESHES_ID 7"},
        {"mesh file outside the folder", "room.scn", "\"room.optm\"", "\"../room.optm\""},
        {"missing mesh file", "room.scn", "\"room.optm\"", "\"gone.optm\""},
        {"bucket order longer than the buckets", "room.scn", "END_OF_SCENE", "NMATS_ORDER 999 MATS_ORDER END_OF_SCENE"},
        {"bucket outside the buckets", "room.scn", "END_OF_SCENE", "NMATS_ORDER 1 MATS_ORDER 999 END_OF_SCENE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string good = ReadDisk(c.file);
        std::string broken = good;
        const size_t at = broken.find(c.from);
        // A word that is not in the file would leave it whole, and the case would check nothing.
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, std::strlen(c.from), c.to);
        world->archive.Write(c.file.c_str(), broken);
        UScene refused;
        EXPECT_EQ(refused.Load("room.scn", nullptr), -1);
        // Puts the good text back, so that the next case is broken in one place.
        world->archive.Write(c.file.c_str(), good);
    }
    // Shows that the files load once restored, so the refusals above came from the edits.
    UScene accepted;
    EXPECT_EQ(accepted.Load("room.scn", nullptr), 0);
    // A bucket order within the buckets is read, then replaced by the rebuilt one.
    std::string ordered = ReadDisk("room.scn");
    // 12 is the length of END_OF_SCENE, which the new text ends with again.
    ordered.replace(ordered.find("END_OF_SCENE"), 12, "NMATS_ORDER 2 MATS_ORDER 1 0 END_OF_SCENE");
    world->archive.Write("room.scn", ordered);
    UScene reordered;
    ASSERT_EQ(reordered.Load("room.scn", nullptr), 0);
    // The order 1 0 from the file does not survive: both scenes end with the one worked out from
    // their buckets.
    EXPECT_EQ(reordered.GetBucketOrder(), accepted.GetBucketOrder());
}

}
