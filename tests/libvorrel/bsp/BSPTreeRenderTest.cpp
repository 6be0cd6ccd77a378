/*
 * Checks which surfaces a BSP tree hands over for drawing, in what order, and by which route: draw
 * ranges per mesh, or linked chains per pass for blended geometry and particle objects.
 * RenderWorld holds the shared state, a one-plane tree with two mesh entries and the chains; a
 * test puts surfaces made by Range into nodes, walks the tree and reads the lists back. The walks
 * append, so a test that collects twice clears the list in between. RenderMaterials installs its
 * materials globally and has to live through the walk that uses them. The last two tests push
 * triangles and polygons down the tree and look at the boxes that grow.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/render/ModelMaterials.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace bsptest;

namespace {

// A scene node of a given type word, as object records and owners need them.
class TypedNode : public SceneNode
{
public:
    explicit TypedNode(unsigned type) { m_type = type; }
};

BSPSurface Range(int mesh, SceneNode* owner, uint32_t first, int count)
{
    BSPSurface surface;
    surface.mesh = mesh;
    // Without an owner the field keeps its default state, which gives an owner-less surface.
    // Collect leaves such a surface out, while the one-pass collection takes it.
    if (owner)
        surface.owner = owner;
    surface.firstIndex = first;
    surface.indexCount = count;
    return surface;
}

// A view that culls nothing but orders children by its origin.
ViewVolume BallView(const Vector3& eye)
{
    ViewVolume view;
    view.kind = ViewVolume::KIND_SPHERE;
    view.origin = eye;
    view.farDistance = 1e6f;
    return view;
}

// A frustum that is the box -10..10 (six inward planes).
ViewVolume BoxView()
{
    ViewVolume view;
    view.origin.Set(0, 0, 5);
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        view.planes[i].normal = normals[i];
        // A point is inside where normal · p + d is at least 0: with normal (1, 0, 0) and d = 10
        // that is x >= -10, and with (-1, 0, 0) it is x <= 10.
        view.planes[i].d = 10.0f;
        // Squaring yields the absolute value here because each component is 0, 1 or -1; a slanted
        // normal would need a real absolute value.
        view.absNormals[i].Set(normals[i].x * normals[i].x, normals[i].y * normals[i].y, normals[i].z * normals[i].z);
    }
    return view;
}

struct RenderWorld
{
    RenderWorld()
    {
        meshes.resize(2);
        // A row is 32 times the owner's render mode plus the pass, so 64 rows cover modes 0 and 1.
        // Mode 1 in pass 2, for example, is row 34.
        for (OptimizedMeshEntry& entry : meshes)
            entry.drawLists.resize(64);
        // Child 0 is the front side (z > 0) and child 1 the back side. The boxes below matter for
        // more than culling: SetNodeBox also gives a node with zero flags its clip type, and a
        // node without clip bits is skipped by the walk.
        tree.root = Split(tree.FindOrAddPlane(Vector3(0, 0, 1), 0.0f), Leaf(0), Leaf(0));
        SetNodeBox(*tree.root, Vector3(-100, -100, -100), Vector3(100, 100, 100));
        SetNodeBox(*tree.root->children[0], Vector3(-100, -100, 0), Vector3(100, 100, 100));
        SetNodeBox(*tree.root->children[1], Vector3(-100, -100, -100), Vector3(100, 100, 0));
        owner.SetVisibilityMask(0x5);   // passes 0 and 2
    }

    std::vector<BSPDrawRange>& List(int mesh, int row) { return meshes[size_t(mesh)].drawLists[size_t(row)]; }

    // The mask of 63 has one bit for each of the six view planes, so by default they are all
    // tested. The order of the passes matters for chained surfaces, which go to the first listed
    // pass that their owner belongs to.
    void Collect(const ViewVolume& view, std::vector<int> passes = {0, 1, 2}, int mask = 63)
    {
        tree.CollectSurfaces(tree.root.get(), view, passes, mask, meshes, chains);
    }

    BSPTree tree;
    std::vector<OptimizedMeshEntry> meshes;
    // Chain heads indexed by pass, null while nothing is chained there. New surfaces are put at
    // the head, so a chain reads in the reverse order of handling.
    BSPSurface* chains[32] = {};
    SceneNode owner;
};

// The materials of the walks: opaque, blended at alpha 1, blended at alpha 0.5, alpha-tested.
struct RenderMaterials
{
    RenderMaterials()
    {
        opaque = Make("opaque", 0, false, 1.0f);
        blended = Make("blended", 1, false, 1.0f);
        faded = Make("faded", 1, false, 0.5f);
        tested = Make("tested", 1, true, 1.0f);
        SceneResources resources;
        resources.materials = &materials.materials;
        SceneResources::Install(&resources);
    }
    // Uninstalling keeps later tests from reaching materials that are destroyed together with this
    // object.
    ~RenderMaterials() { SceneResources::Install(nullptr); }

    // The alpha goes into the fourth component of the colour. It decides more than the look: with
    // blend mode 1, the one-pass collection takes a material of alpha 0.5 but not one of alpha 1.
    int Make(const char* name, int blend, bool alphaTest, float alpha)
    {
        Material material(&materials.textures);
        material.name = name;
        material.blendMode = blend;
        material.alphaTest = alphaTest ? 1 : 0;
        material.colour = Vector4(1, 1, 1, alpha);
        return materials.materials.CreateMaterial(material, true);
    }

    ModelMaterials materials;
    int opaque, blended, faded, tested;
};

}  // namespace

TEST(BSPTreeRender, OpaqueRangesGoToTheOwnersRowForEachOfItsPasses)
{
    RenderWorld world;
    world.owner.SetRenderMode(1, false);
    // The owner is in passes 0 and 2 and has render mode 1, so this range lands in rows 32 and 34.
    // Row 33 stays empty although pass 1 is asked for as well.
    world.tree.root->children[0]->surfaces.push_back(Range(0, &world.owner, 6, 3));
    world.tree.root->children[0]->surfaces.push_back(Range(1, &world.owner, BSPSurface::CLASS_FLAG | 9, 3));
    world.Collect(BallView(Vector3(0, 0, 50)));
    for (int pass : {0, 2}) {
        ASSERT_EQ(world.List(0, 32 + pass).size(), 1u);
        EXPECT_EQ(world.List(0, 32 + pass)[0].first, 6);
        EXPECT_EQ(world.List(0, 32 + pass)[0].count, 3);
    }
    EXPECT_TRUE(world.List(0, 33).empty());
    EXPECT_EQ(world.meshes[0].flags & OptimizedMeshEntry::FLAG_DRAWN, OptimizedMeshEntry::FLAG_DRAWN);
    // A surface with the class flag is left out.
    EXPECT_EQ(world.meshes[1].flags, 0);
}

TEST(BSPTreeRender, NodesWithoutClipBitsAreSkippedWithTheirSubtree)
{
    RenderWorld world;
    // With its flags gone, child 0 and its range at 0 drop out, while the range at 3 in child 1 is
    // still found. Zeroing the root's flags further down stops the walk before it reaches either
    // child.
    world.tree.root->children[0]->flags = 0;
    world.tree.root->children[0]->surfaces.push_back(Range(0, &world.owner, 0, 3));
    world.tree.root->children[1]->surfaces.push_back(Range(0, &world.owner, 3, 3));
    world.Collect(BallView(Vector3(0, 0, 50)));
    ASSERT_EQ(world.List(0, 0).size(), 1u);
    EXPECT_EQ(world.List(0, 0)[0].first, 3);
    world.tree.root->flags = 0;
    world.List(0, 0).clear();
    world.Collect(BallView(Vector3(0, 0, 50)));
    EXPECT_TRUE(world.List(0, 0).empty());
}

TEST(BSPTreeRender, SmallBoxesAreNeverTestedAgainstTheView)
{
    RenderWorld world;
    // Both children lie outside the box view; the back one is small (clip type 2).
    SetNodeBox(*world.tree.root->children[0], Vector3(50, 50, 50), Vector3(60, 60, 60));
    // Zero flags let SetNodeBox choose the clip type afresh from the small box. Child 0 gets a box
    // of the same size, but its flags are not zeroed, so it is still tested against the view and
    // culled.
    world.tree.root->children[1]->flags = 0;
    SetNodeBox(*world.tree.root->children[1], Vector3(50, 50, -60), Vector3(60, 60, -50));
    ASSERT_EQ(world.tree.root->children[1]->flags, BSP_NODE_CLIP_NONE);
    world.tree.root->children[0]->surfaces.push_back(Range(0, &world.owner, 0, 3));
    world.tree.root->children[1]->surfaces.push_back(Range(0, &world.owner, 3, 3));
    world.Collect(BoxView());
    ASSERT_EQ(world.List(0, 0).size(), 1u);
    EXPECT_EQ(world.List(0, 0)[0].first, 3);
    // A view mask of 0 tests nothing.
    world.List(0, 0).clear();
    world.Collect(BoxView(), {0}, 0);
    EXPECT_EQ(world.List(0, 0).size(), 2u);
}

TEST(BSPTreeRender, TheCameraSideIsWalkedFirst)
{
    struct Case { float eyeZ; bool unordered; int firstRange; };
    // The front child holds the range at 0 and the back child the one at 3. An eye at z = 5 sees
    // the front first and one at -5 the back first; an eye exactly on the plane counts as behind.
    // An unbounded view ignores the eye and starts with child 0.
    const Case cases[] = {{5.0f, false, 0}, {-5.0f, false, 3}, {0.0f, false, 3}, {-5.0f, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eyeZ);
        RenderWorld world;
        world.tree.root->children[0]->surfaces.push_back(Range(0, &world.owner, 0, 3));
        world.tree.root->children[1]->surfaces.push_back(Range(0, &world.owner, 3, 3));
        ViewVolume view = BallView(Vector3(0, 0, c.eyeZ));
        view.unbounded = c.unordered;
        world.Collect(view, {0});
        ASSERT_EQ(world.List(0, 0).size(), 2u);
        EXPECT_EQ(world.List(0, 0)[0].first, c.firstRange);
        // The one-pass collection orders the same way; without a view child 0 comes first.
        world.List(0, 0).clear();
        world.tree.CollectPassSurfaces(world.tree.root.get(), &view, 0, 63, world.meshes, nullptr);
        EXPECT_EQ(world.List(0, 0)[0].first, c.firstRange);
        world.List(0, 0).clear();
        world.tree.CollectPassSurfaces(world.tree.root.get(), nullptr, 0, 63, world.meshes, nullptr);
        EXPECT_EQ(world.List(0, 0)[0].first, 0);
    }
}

TEST(BSPTreeRender, SurfacesOfANodeAreTakenFromTheLast)
{
    RenderWorld world;
    world.tree.root->surfaces.push_back(Range(0, &world.owner, 0, 3));
    world.tree.root->surfaces.push_back(Range(0, &world.owner, 3, 3));
    // This flag ends the walk at the root, so the range at 6 in the child is not collected. The
    // root's own two ranges come out as 3, then 0.
    world.tree.root->flags |= BSP_NODE_SURFACES_HERE;
    world.tree.root->children[0]->surfaces.push_back(Range(0, &world.owner, 6, 3));
    world.Collect(BallView(Vector3(0, 0, 5)), {0});
    ASSERT_EQ(world.List(0, 0).size(), 2u);   // nothing below a node that keeps the surfaces
    EXPECT_EQ(world.List(0, 0)[0].first, 3);
    EXPECT_EQ(world.List(0, 0)[1].first, 0);
}

TEST(BSPTreeRender, BlendedSurfacesAndObjectsAreChainedPerPass)
{
    RenderMaterials materials;
    RenderWorld world;
    world.meshes[1].materialId = materials.blended;
    world.meshes[0].materialId = materials.tested;
    TypedNode particles(SceneNode::TYPE_PARTICLE);
    particles.SetVisibilityMask(0x4);
    TypedNode plain(SceneNode::TYPE_NODE);
    BSPNode& leaf = *world.tree.root->children[0];
    leaf.surfaces.push_back(Range(1, &world.owner, 0, 3));
    leaf.surfaces.push_back(Range(1, &world.owner, 3, 3));
    // Mesh -1 marks an entry that stands for its owner object instead of a range of triangles. The
    // particle node is chained, but the plain node in the next entry ends up in no chain.
    leaf.surfaces.push_back(Range(-1, &particles, 0, 0));
    leaf.surfaces.push_back(Range(-1, &plain, 0, 0));
    leaf.surfaces.push_back(Range(0, &world.owner, 9, 3));
    leaf.surfaces.push_back(Range(0, nullptr, 12, 3));
    world.Collect(BallView(Vector3(0, 0, 5)), {1, 2, 0});
    // Alpha-tested geometry is drawn from the draw lists; owner-less surfaces are left out.
    EXPECT_EQ(world.List(0, 0).size(), 1u);
    EXPECT_EQ(world.List(0, 2).size(), 1u);
    // The owner's first pass of the list is 2: the blended surfaces and the particle object go there;
    // surfaces are handled from the last, so the first ends up at the head.
    ASSERT_NE(world.chains[2], nullptr);
    EXPECT_EQ(world.chains[2]->firstIndex, 0u);
    ASSERT_NE(world.chains[2]->link, nullptr);
    EXPECT_EQ(world.chains[2]->link->firstIndex, 3u);
    ASSERT_NE(world.chains[2]->link->link, nullptr);
    EXPECT_EQ(world.chains[2]->link->link->mesh, -1);
    EXPECT_EQ(world.chains[2]->link->link->link, nullptr);
    // The owner is also in pass 0, but 2 comes before 0 in the list {1, 2, 0}, and a chained
    // surface goes to one pass. Chaining does not set the mesh's drawn flag either, as the next
    // check shows.
    EXPECT_EQ(world.chains[0], nullptr);
    EXPECT_EQ(world.meshes[1].flags, 0);
}

TEST(BSPTreeRender, OnePassTakesTranslucentColoursButNotPlainBlending)
{
    RenderMaterials materials;
    RenderWorld world;
    world.meshes[0].materialId = materials.faded;
    world.meshes[1].materialId = materials.blended;
    SceneNode other;
    other.SetVisibilityMask(0x2);
    BSPNode& leaf = *world.tree.root->children[0];
    SetNodeBox(leaf, Vector3(1, 2, 3), Vector3(4, 5, 6));
    leaf.surfaces.push_back(Range(0, &world.owner, 0, 3));
    leaf.surfaces.push_back(Range(1, &world.owner, 3, 3));
    // This surface has the faded material too, but its owner is in pass 1 alone, so the collection
    // for pass 0 leaves it out.
    leaf.surfaces.push_back(Range(0, &other, 6, 3));
    leaf.surfaces.push_back(Range(0, nullptr, 9, 3));
    AABBox box;
    // The box starts inside out, with the largest float as minimum and its negative as maximum, so
    // the first box merged into it replaces both corners.
    box.max.Set(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    box.min.Set(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    world.tree.CollectPassSurfaces(world.tree.root.get(), nullptr, 0, 63, world.meshes, &box);
    // The faded material is taken for the owner and for the owner-less surface (render mode 0).
    ASSERT_EQ(world.List(0, 0).size(), 2u);
    EXPECT_EQ(world.List(0, 0)[0].first, 9);
    EXPECT_EQ(world.List(0, 0)[1].first, 0);
    EXPECT_TRUE(world.List(1, 0).empty());
    EXPECT_EQ(world.meshes[1].flags, 0);
    // The result is the box of the one leaf that gave surfaces, (1, 2, 3) to (4, 5, 6). The root
    // and the other child reach out to 100 and would show here if they were merged too.
    EXPECT_FLOAT_EQ(box.max.x, 4.0f);
    EXPECT_FLOAT_EQ(box.min.z, 3.0f);
}

TEST(BSPTreeRender, ModelTrianglesGrowTheLeavesTheyReach)
{
    BSPTree tree;
    tree.root = Split(tree.FindOrAddPlane(Vector3(1, 0, 0), 0.0f), Leaf(0), Leaf(0));
    MeshBase mesh;
    const int layout[VC_COUNT] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(layout);
    // The triangle uses the first three vertices. The fourth, at z = 7, is referenced by no index
    // and must not grow a box; it would raise the half height checked below from 1.5 to 3.5.
    const float corners[4][3] = {{-1, 0, 0}, {2, 0, 0}, {2, 0, 3}, {0, 1, 7}};
    for (const auto& c : corners)
        mesh.AppendVertex(c);
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.indexSize = 2;
    group.Resize(3);
    group.SetIndex(0, 0);
    group.SetIndex(1, 1);
    group.SetIndex(2, 2);
    mesh.SetGroupMove(group, 0);
    const int planesBefore = tree.planeCount;
    // Without checking a straddling triangle grows only the front side.
    tree.AddModelTriangles(mesh, false, nullptr, nullptr, false, true);
    EXPECT_EQ(tree.planeCount, planesBefore);   // the triangle's plane is looked up, not added
    EXPECT_TRUE(tree.root->children[0]->HasBox());
    EXPECT_FALSE(tree.root->children[1]->HasBox());
    // The whole triangle went to the front, including its corner at x = -1 behind the plane: x
    // runs from -1 to 2, which puts the center at 0.5.
    EXPECT_FLOAT_EQ(tree.root->children[0]->center.x, 0.5f);
    EXPECT_FLOAT_EQ(tree.root->children[0]->halfDiag.z, 1.5f);
    // Checked, against a kind-2 solid behind, the triangle is cut and both sides grow.
    tree.root->children[1]->type = 1;
    SceneNode solid;
    BSPConversionEntry table[1] = {{&solid, 2}};
    tree.AddModelTriangles(mesh, true, nullptr, table, true, true);
    ASSERT_TRUE(tree.root->children[1]->HasBox());
    // The cut at x = 0 leaves the back child the piece from -1 to 0, and its box spans exactly
    // that.
    EXPECT_FLOAT_EQ(tree.root->children[1]->center.x - tree.root->children[1]->halfDiag.x, -1.0f);
    EXPECT_FLOAT_EQ(tree.root->children[1]->center.x + tree.root->children[1]->halfDiag.x, 0.0f);
}

TEST(BSPTreeRender, PolygonsOnANodesPlaneTakeTheSideOfTheirOrientation)
{
    BSPTree tree;
    const int plane = tree.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    tree.root = Split(plane, Leaf(0), Leaf(0));
    const std::vector<Vector3> flat = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The polygon lies in the plane, so its corners cannot tell the side and the plane reference
    // decides: the plain index sends it behind, and the index with the back bit sends it in front.
    tree.PushPolygonToLeaves(tree.root.get(), flat, plane, nullptr, false, true);
    EXPECT_FALSE(tree.root->children[0]->HasBox());
    EXPECT_TRUE(tree.root->children[1]->HasBox());
    tree.PushPolygonToLeaves(tree.root.get(), flat, int(uint32_t(plane) | BSP_PLANE_BACK), nullptr, false, true);
    EXPECT_TRUE(tree.root->children[0]->HasBox());
}
