#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace bsptest;

namespace {

// A scene node carrying the two-leaf tree (solid below its z = 0), placed 100 units up and turned a
// quarter about z.
struct TreeNode
{
    explicit TreeNode(bool worldSpace = false)
    {
        Matrix4 place;
        place.SetIdentity();
        place.RotateDeg(90.0f, Vector3(0, 0, 1));
        place[14] = 100.0f;
        node.SetLocalMatrix(&place);
        node.SetBSPTree(tree.get(), nullptr, worldSpace, 1);
    }
    ~TreeNode() { node.SetBSPTree(nullptr, nullptr, false, 0); }

    std::unique_ptr<BSPTree> tree = TwoLeafTree(1);
    SceneNode node;
};

}  // namespace

TEST(BSPSceneNodeQuery, ClassifyPointWorksInTreeSpace)
{
    TreeNode placed;
    struct Case { Vector3 p; int answer; };
    const Case cases[] = {{{0, 0, 95}, 1}, {{0, 0, 105}, 0}, {{0, 0, 50}, 0}, {{9, 0, 99}, 1}, {{0, 11, 99}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.z);
        EXPECT_EQ(placed.node.ClassifyPoint(c.p), c.answer);
    }
    SceneNode owner;
    BSPConversionEntry table[1] = {{&owner, 2}};
    placed.node.SetBSPTree(placed.tree.get(), table, false, 1);
    EXPECT_EQ(placed.node.ClassifyPoint(Vector3(0, 0, 95)), 3);
    placed.node.Disable();
    EXPECT_EQ(placed.node.ClassifyPoint(Vector3(0, 0, 95)), 0);

    // A tree kept in world coordinates is asked as it stands.
    TreeNode world(true);
    EXPECT_EQ(world.node.ClassifyPoint(Vector3(0, 0, -5)), 1);
    EXPECT_EQ(world.node.ClassifyPoint(Vector3(0, 0, 95)), 0);
    SceneNode bare;
    EXPECT_EQ(bare.ClassifyPoint(Vector3(0, 0, 0)), 0);
}

TEST(BSPSceneNodeQuery, IntersectRayKeepsTheCloserHit)
{
    TreeNode placed;
    const Vector3 from(1, 2, 200);
    const Vector3 to(1, 2, 0);
    Vector3 hit(0, 0, 0);
    Vector3 normal(0, 0, 0);
    int best = -1;
    SceneRayQuery query{&from, &to, &hit, &normal, &best, 0, nullptr};
    EXPECT_EQ(placed.node.IntersectRay(query), &placed.node);
    EXPECT_NEAR(hit.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.y, 2.0f, 1e-4f);
    EXPECT_NEAR(hit.z, 100.0f, 1e-4f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(best, 0);
    // The same hit again is no closer: the stored one stands.
    EXPECT_EQ(placed.node.IntersectRay(query), nullptr);
    // A hit nearer to the start replaces it.
    hit.Set(1, 2, 50);
    EXPECT_EQ(placed.node.IntersectRay(query), &placed.node);
    EXPECT_NEAR(hit.z, 100.0f, 1e-4f);

    // Misses: the segment stays above, or passes beside the tree's box.
    best = -1;
    const Vector3 high(1, 2, 150);
    query.to = &high;
    EXPECT_EQ(placed.node.IntersectRay(query), nullptr);
    const Vector3 beside0(50, 0, 200);
    const Vector3 beside1(50, 0, 0);
    query.from = &beside0;
    query.to = &beside1;
    EXPECT_EQ(placed.node.IntersectRay(query), nullptr);
}

// A scaled node: tree-space distances are a tenth of world ones, and the stored hit is compared in
// world space, where it lies closer than this tree's hit.
TEST(BSPSceneNodeQuery, IntersectRayComparesHitsInWorldSpace)
{
    std::unique_ptr<BSPTree> tree = TwoLeafTree(1);
    SceneNode node;
    Matrix4 place;
    place.SetIdentity();
    place.Scale(10.0f);
    place[14] = 100.0f;
    node.SetLocalMatrix(&place);
    node.SetBSPTree(tree.get(), nullptr, false, 1);

    const Vector3 from(1, 2, 200);
    const Vector3 to(1, 2, 0);
    Vector3 hit(1, 2, 150);
    Vector3 normal(0, 0, 0);
    int best = 0;
    SceneRayQuery query{&from, &to, &hit, &normal, &best, 0, nullptr};
    EXPECT_EQ(node.IntersectRay(query), nullptr);
    EXPECT_NEAR(hit.z, 150.0f, 1e-4f);

    hit.Set(1, 2, 20);   // farther than the tree's surface at z 100
    EXPECT_EQ(node.IntersectRay(query), &node);
    EXPECT_NEAR(hit.z, 100.0f, 1e-3f);
    node.SetBSPTree(nullptr, nullptr, false, 0);
}

TEST(BSPSceneNodeQuery, IntersectRayAnswersTheEntryObjectAndSkipsHiddenNodes)
{
    TreeNode placed;
    SceneNode wall;
    BSPConversionEntry table[1] = {{&wall, 1}};
    placed.node.SetBSPTree(placed.tree.get(), table, false, 1);
    placed.tree->root->children[1]->planeMaterials.push_back({0, 33});
    const Vector3 from(0, 0, 200);
    const Vector3 to(0, 0, 0);
    Vector3 hit;
    Vector3 normal;
    int best = -1;
    SceneRayQuery query{&from, &to, &hit, &normal, &best, 0, nullptr};
    EXPECT_EQ(placed.node.IntersectRay(query), &wall);
    EXPECT_EQ(best, 33);
    EXPECT_EQ(query.mode, 33);

    placed.node.Hide();
    best = -1;
    query.mode = 0;
    EXPECT_EQ(placed.node.IntersectRay(query), nullptr);
    query.mode = 1;
    EXPECT_EQ(placed.node.IntersectRay(query), &wall);

    // The filtered form passes the excluded material.
    const std::vector<int> excluded = {33};
    best = -1;
    query.mode = 1;
    query.exclusions = &excluded;
    EXPECT_EQ(placed.node.IntersectRayFiltered(query), nullptr);
    EXPECT_EQ(placed.node.IntersectRay(query), &wall);   // the plain form excludes nothing
}

TEST(BSPSceneNodeQuery, TestSegmentAsksForAKind)
{
    TreeNode placed;
    SceneNode wall;
    BSPConversionEntry table[1] = {{&wall, 2}};
    placed.node.SetBSPTree(placed.tree.get(), table, false, 1);
    const Vector3 a(0, 0, 200);
    const Vector3 b(0, 0, 0);
    EXPECT_TRUE(placed.node.TestSegment(a, b, 2, false));
    EXPECT_FALSE(placed.node.TestSegment(a, b, 1, false));
    EXPECT_FALSE(placed.node.TestSegment(a, Vector3(0, 0, 150), 2, false));
    placed.node.Hide();
    EXPECT_FALSE(placed.node.TestSegment(a, b, 2, false));
    EXPECT_TRUE(placed.node.TestSegment(a, b, 2, true));
}

TEST(BSPSceneNodeQuery, SphereContactsComeBackInWorldSpace)
{
    TreeNode placed;
    std::vector<BSPSphereContact> contacts(1);   // a record of an earlier node stays as it is
    EXPECT_TRUE(placed.node.SphereQuery(Vector3(1, 1, 100.5f), 1.0f, contacts));
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].planeD, 0.0f);
    const BSPSphereContact& contact = contacts[1];
    EXPECT_NEAR(contact.point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(contact.point.y, 1.0f, 1e-4f);
    EXPECT_NEAR(contact.point.z, 100.0f, 1e-4f);
    EXPECT_NEAR(contact.normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(contact.planeD, 100.0f, 1e-4f);
    EXPECT_NEAR(contact.distanceSq, 0.25f, 1e-5f);
    placed.node.Disable();
    EXPECT_FALSE(placed.node.SphereQuery(Vector3(1, 1, 100.5f), 1.0f, contacts));
}
