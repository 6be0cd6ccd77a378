#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPContact.h"
#include "libvorrel/core/math/Matrix4.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bsptest;

namespace {

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

}  // namespace

TEST(BSPTreeContacts, AddContactMergesNearContactsKeepingTheSmallerDepth)
{
    std::vector<BSPContact> contacts;
    AddContact(contacts, {0.5f, {0, 0, 1}, {1, 2, 3}});
    AddContact(contacts, {0.2f, {0, 0, 1}, {1.01f, 2, 3}});      // same place and normal: keeps 0.2
    AddContact(contacts, {0.7f, {0, 0, 1.01f}, {1, 2, 3.01f}});  // still the same: 0.2 stays
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_FLOAT_EQ(contacts[0].depth, 0.2f);
    ExpectVector(contacts[0].position, 1, 2, 3);

    AddContact(contacts, {0.1f, {0, 1, 0}, {1, 2, 3}});          // another normal
    AddContact(contacts, {0.1f, {0, 0, 1}, {1, 2, 3.1f}});       // another place (0.01 apart squared)
    EXPECT_EQ(contacts.size(), 3u);
}

TEST(BSPTreeContacts, BoxSunkIntoTheFloorTouchesWithItsBottomFace)
{
    auto tree = TwoLeafTree(1);
    std::vector<BSPContact> contacts;
    // Half sizes 2 x 2 x 1 around z = 0: the bottom face lies 1 below the floor.
    ASSERT_TRUE(tree->CollideBox(Vector3(1, 1, 0), Vector3(2, 2, 1), MATRIX4_IDENTITY, contacts, 40));
    ASSERT_EQ(contacts.size(), 4u);
    for (const BSPContact& c : contacts) {
        // The contact normal points from the box into the solid: against the floor's outward normal.
        ExpectVector(c.normal, 0, 0, -1);
        EXPECT_NEAR(c.depth, 1.0f, 1e-5f);
        EXPECT_NEAR(c.position.z, -1.0f, 1e-5f);
    }
    ExpectVector(contacts[0].position, 3, -1, -1);
    ExpectVector(contacts[1].position, -1, -1, -1);
    ExpectVector(contacts[2].position, -1, 3, -1);
    ExpectVector(contacts[3].position, 3, 3, -1);

    // A maximum of one stops after the first contact; a list already full tests no polygon at all.
    std::vector<BSPContact> one;
    EXPECT_TRUE(tree->CollideBox(Vector3(1, 1, 0), Vector3(2, 2, 1), MATRIX4_IDENTITY, one, 1));
    EXPECT_EQ(one.size(), 1u);
    EXPECT_FALSE(tree->CollideBox(Vector3(1, 1, 0), Vector3(2, 2, 1), MATRIX4_IDENTITY, one, 1));
    EXPECT_EQ(one.size(), 1u);
}

TEST(BSPTreeContacts, BoxContactsAreClippedToThePolygon)
{
    auto tree = TwoLeafTree(1);
    std::vector<BSPContact> contacts;
    // Half of the box hangs over the floor's edge at x = 10: its outer corners are cut off there.
    ASSERT_TRUE(tree->CollideBox(Vector3(10, 0, 0.5f), Vector3(1, 1, 1), MATRIX4_IDENTITY, contacts, 40));
    ASSERT_EQ(contacts.size(), 4u);
    for (const BSPContact& c : contacts) {
        EXPECT_NEAR(c.depth, 0.5f, 1e-5f);
        EXPECT_GE(c.position.x, 9.0f - 1e-5f);
        EXPECT_LE(c.position.x, 10.0f + 1e-5f);
    }
}

TEST(BSPTreeContacts, BoxesThatDoNotReachARealFaceGiveNothing)
{
    struct Case { const char* name; Vector3 centre; Vector3 half; };
    const Case cases[] = {
        {"above the floor", {0, 0, 2}, {1, 1, 1}},
        {"flat on the plane", {0, 0, 0}, {1, 1, 0}},     // every corner at distance 0: no child is walked
        {"beside the floor's face", {30, 0, -5}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = TwoLeafTree(1);
        std::vector<BSPContact> contacts;
        EXPECT_FALSE(tree->CollideBox(c.centre, c.half, MATRIX4_IDENTITY, contacts, 40));
        EXPECT_TRUE(contacts.empty());
    }
}

TEST(BSPTreeContacts, CutsAndFacesOfTheInitialBoxNeverTouch)
{
    for (uint32_t word : {BSP_PLANE_NOT_REAL, BSP_NO_PLANE}) {
        auto tree = TwoLeafTree(1);
        BSPPolygon& top = tree->root->children[1]->polyhedron[0];
        top.plane = word == BSP_NO_PLANE ? BSP_NO_PLANE : (top.plane | word);
        std::vector<BSPContact> contacts;
        EXPECT_FALSE(tree->CollideBox(Vector3(0, 0, 0), Vector3(1, 1, 1), MATRIX4_IDENTITY, contacts, 40));
        EXPECT_FALSE(tree->CollideCapsule(Vector3(0, 0, 0.5f), Vector3(0, 0, 3), 1.0f, contacts, 40));
        EXPECT_TRUE(contacts.empty());
    }
}

TEST(BSPTreeContacts, RotatedBoxOnTheCubeTouchesWithItsLowestPoints)
{
    auto tree = CubeTree();
    Matrix4 orientation;
    orientation.MakeRotationDeg(45.0f, Vector3(1, 0, 0));
    // Rotated about x, the box stands on an edge whose lowest line lies 0.1 inside the cube's top.
    const float lowest = 1.41421356f;
    std::vector<BSPContact> contacts;
    ASSERT_TRUE(tree->CollideBox(Vector3(0, 0, 100 + lowest - 0.1f), Vector3(1, 1, 1), orientation, contacts, 40));
    // The two faces meeting at the lowest edge tie; the face of axis 2 is clipped to the sliver inside
    // the cube: its two corners on the edge at depth 0.1 and two points on the top face at depth 0.
    ASSERT_EQ(contacts.size(), 4u);
    int deepest = 0;
    for (const BSPContact& c : contacts) {
        ExpectVector(c.normal, 0, 0, -1);
        EXPECT_GE(c.position.z, 99.9f - 1e-4f);
        EXPECT_LE(c.position.z, 100.0f + 1e-4f);
        EXPECT_NEAR(c.depth, 100.0f - c.position.z, 1e-4f);
        if (c.depth > 0.099f) {
            ++deepest;
            EXPECT_NEAR(c.position.y, 0.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(c.position.x), 1.0f, 1e-4f);
        }
    }
    EXPECT_EQ(deepest, 2);
}

TEST(BSPTreeContacts, CapsuleStandingOnTheFloorTouchesAtItsLowerEnd)
{
    auto tree = TwoLeafTree(1);
    std::vector<BSPContact> contacts;
    ASSERT_TRUE(tree->CollideCapsule(Vector3(0, 0, 0.5f), Vector3(0, 0, 3), 1.0f, contacts, 40));
    ASSERT_EQ(contacts.size(), 2u);
    // A'' (the moved A, inside the solid) first, then B'' clipped back to the floor.
    EXPECT_NEAR(contacts[0].depth, 0.5f, 1e-5f);
    ExpectVector(contacts[0].normal, 0, 0, -1);
    ExpectVector(contacts[0].position, 0, 0, -0.5f);
    EXPECT_NEAR(contacts[1].depth, 0.0f, 1e-5f);
    ExpectVector(contacts[1].position, 0, 0, 0);

    std::vector<BSPContact> one;
    ASSERT_TRUE(tree->CollideCapsule(Vector3(0, 0, 0.5f), Vector3(0, 0, 3), 1.0f, one, 1));
    ASSERT_EQ(one.size(), 1u);
    ExpectVector(one[0].position, 0, 0, -0.5f);
}

TEST(BSPTreeContacts, CapsuleGrazingWithinTheToleranceWalksBothSides)
{
    struct Case { float lowZ; size_t count; };
    // 0.0003 above r - 0.0005 stays in front; below it both sides are walked and the polygon reached.
    // The two ends lie 0.0006 apart with one normal: they merge into one contact at A'' that keeps
    // the smaller depth, B'''s 0.
    const Case cases[] = {{1.0003f, 0}, {0.9994f, 1}, {1.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowZ);
        auto tree = TwoLeafTree(1);
        std::vector<BSPContact> contacts;
        EXPECT_EQ(tree->CollideCapsule(Vector3(0, 0, c.lowZ), Vector3(0, 0, c.lowZ + 2), 1.0f, contacts, 40),
                  c.count > 0);
        ASSERT_EQ(contacts.size(), c.count);
        if (c.count > 0) {
            EXPECT_FLOAT_EQ(contacts[0].depth, 0.0f);
            EXPECT_NEAR(contacts[0].position.z, c.lowZ - 1.0f, 1e-5f);
        }
    }
}

TEST(BSPTreeContacts, CapsuleWhoseMiddleLiesInsideTheSolidSkipsThePolygon)
{
    auto tree = TwoLeafTree(1);
    std::vector<BSPContact> contacts;
    EXPECT_FALSE(tree->CollideCapsule(Vector3(0, 0, -3), Vector3(0, 0, 1), 0.5f, contacts, 40));
    EXPECT_TRUE(contacts.empty());
}
