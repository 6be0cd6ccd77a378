/*
 * Puts questions with known answers to small trees: which solid a point lies in, what a segment or
 * sphere touches, whether a box is in view, and what a transform changes. Two trees serve many of
 * the cases: TwoLeafTree, empty above z = 0 and solid below, and CubeTree, a solid cube of
 * -100..100. A leaf type of 0 is empty space, and a solid's type is a 1-based index into the
 * optional conversion table, so type 1 looks up table[0]. The entry's owner, hidden or disabled,
 * and its kind then decide whether the solid counts.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/ViewVolume.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bsptest;

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, so an expected 0 leaves practically no
// slack. Results that went through a rotation are compared with EXPECT_NEAR instead.
void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST(BSPTreeQuery, PointTypeLooksOnBothSidesOfAPlaneFrontFirst)
{
    auto tree = TwoLeafTree(3);
    struct Case { Vector3 p; int type; };
    // On the plane itself the empty front leaf does not settle the answer and the solid behind
    // gives 3. A height of 0.0001 is already enough to look in front alone.
    const Case cases[] = {{{0, 0, 5}, 0}, {{0, 0, -5}, 3}, {{0, 0, 0}, 3}, {{7, -2, 0.0001f}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.z);
        EXPECT_EQ(tree->PointType(tree->root.get(), c.p, nullptr), c.type);
    }
}

// Hiding the owner does not change the answer; disabling it makes its solid count as empty space.
// The owner is still hidden in the last step, since the states add up.
TEST(BSPTreeQuery, PointTypeLetsDisabledSolidsPass)
{
    auto tree = TwoLeafTree(1);
    SceneNode owner;
    BSPConversionEntry table[1] = {{&owner, 1}};
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, -1), table), 1);
    owner.Hide();
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, -1), table), 1);
    owner.Disable();
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, -1), table), 0);
}

TEST(BSPTreeQuery, SegmentHitFindsTheFirstSolidAndItsPlane)
{
    auto tree = TwoLeafTree(1);
    // Stored with BSP_PLANE_BACK here and without it in other tests; the material is found either
    // way, so the side bit takes no part in the match.
    tree->root->children[1]->planeMaterials.push_back({uint32_t(tree->root->plane) | BSP_PLANE_BACK, 42});
    Vector3 hit;
    Vector3 normal;
    // A start value that no material here uses, so the 42 below must have been written by the
    // query.
    int material = -7;
    EXPECT_EQ(tree->SegmentHit1(Vector3(0, 0, 10), Vector3(0, 0, -10), hit, normal, material, nullptr), 1);
    ExpectVector(hit, 0, 0, 0);
    ExpectVector(normal, 0, 0, 1);
    EXPECT_EQ(material, 42);

    // A start inside the solid: the hit is the start, with no normal.
    EXPECT_EQ(tree->SegmentHit1(Vector3(1, 2, -3), Vector3(1, 2, 10), hit, normal, material, nullptr), 1);
    ExpectVector(hit, 1, 2, -3);
    ExpectVector(normal, 0, 0, 0);

    // A segment that stays in empty space, and one grazing the plane within 0.0005 at both ends.
    EXPECT_EQ(tree->SegmentHit1(Vector3(0, 0, 10), Vector3(5, 0, 1), hit, normal, material, nullptr), 0);
    // On a miss the hit is set to the segment's start.
    ExpectVector(hit, 0, 0, 10);
    // Both ends lie 0.0004 behind the plane, on the solid's side, yet within the tolerance they
    // count as in front.
    EXPECT_EQ(tree->SegmentHit1(Vector3(0, 0, -0.0004f), Vector3(5, 0, -0.0004f), hit, normal, material, nullptr),
              0);
}

// A hidden owner's solid is passed by SegmentHit1 and stops SegmentHit2. Once the owner is
// disabled as well, SegmentHit2 passes it too, and so does SegmentHitFiltered with an empty
// exclusion list.
TEST(BSPTreeQuery, HiddenSolidsPassTheFirstFormAndStopTheSecond)
{
    auto tree = TwoLeafTree(1);
    SceneNode owner;
    owner.Hide();
    BSPConversionEntry table[1] = {{&owner, 1}};
    Vector3 hit;
    Vector3 normal;
    int material = 0;
    const Vector3 a(0, 0, 10);
    const Vector3 b(0, 0, -10);
    EXPECT_EQ(tree->SegmentHit1(a, b, hit, normal, material, table), 0);
    EXPECT_EQ(tree->SegmentHit2(a, b, hit, normal, material, table), 1);
    owner.Disable();
    EXPECT_EQ(tree->SegmentHit2(a, b, hit, normal, material, table), 0);
    const std::vector<int> none;
    EXPECT_EQ(tree->SegmentHitFiltered(a, b, hit, normal, material, table, none, true), 0);
}

TEST(BSPTreeQuery, FilteredSegmentPassesExcludedSurfacesToTheNextSolid)
{
    // Two floors: z = 0 (solid type 1 between) and z = -5 (solid type 2 below).
    BSPTree tree;
    const int upper = tree.FindOrAddPlane(Vector3(0, 0, 1), 0.0f);
    // A plane holds the points where normal.p + d = 0, so d = 5 with an upward normal lies at z =
    // -5.
    const int lower = tree.FindOrAddPlane(Vector3(0, 0, 1), 5.0f);
    // From top to bottom the leaves are empty space, the layer between the floors and the solid
    // below. The middle leaf starts as type 0 and is made solid two lines further on.
    tree.root = Split(upper, Leaf(0), Split(lower, Leaf(0), Leaf(2)));
    tree.root->children[1]->plane = lower;
    tree.root->children[1]->children[0]->type = 1;   // between the floors
    tree.root->children[1]->children[0]->planeMaterials.push_back({uint32_t(upper), 7});
    tree.root->children[1]->children[1]->planeMaterials.push_back({uint32_t(lower), 8});
    Vector3 hit;
    Vector3 normal;
    int material = 0;
    // The segment enters type 1 at z = 0 through material 7, which is on the list, so it goes on
    // to z = -5 and stops at type 2 with material 8. With 9 on the list instead, it already stops
    // at the upper floor.
    const std::vector<int> glass = {7};
    EXPECT_EQ(tree.SegmentHitFiltered(Vector3(0, 0, 10), Vector3(0, 0, -10), hit, normal, material, nullptr, glass,
                                      false),
              2);
    ExpectVector(hit, 0, 0, -5);
    EXPECT_EQ(material, 8);
    const std::vector<int> other = {9};
    EXPECT_EQ(tree.SegmentHitFiltered(Vector3(0, 0, 10), Vector3(0, 0, -10), hit, normal, material, nullptr, other,
                                      false),
              1);
    EXPECT_EQ(material, 7);
}

TEST(BSPTreeQuery, SegmentMaterialComesFromAnOutlineContainingTheHit)
{
    auto tree = TwoLeafTree(1);
    BSPNode& solid = *tree->root->children[1];
    const uint32_t plane = uint32_t(tree->root->plane);
    solid.planeMaterials.push_back({plane, 1});
    // The outline covers the square 0..5 of the floor and takes precedence over the plane's
    // material: the hit at (1, 1) gets 2, while (-1, 1) lies outside the square and falls back to
    // 1.
    solid.outlines.push_back({plane | BSP_PLANE_BACK, 2, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}, {0, 5, 0}}});
    Vector3 hit;
    Vector3 normal;
    int material = 0;
    tree->SegmentHit1(Vector3(1, 1, 5), Vector3(1, 1, -5), hit, normal, material, nullptr);
    EXPECT_EQ(material, 2);
    tree->SegmentHit1(Vector3(-1, 1, 5), Vector3(-1, 1, -5), hit, normal, material, nullptr);
    EXPECT_EQ(material, 1);
}

// The kind comes from the table entry and not from the leaf type: type 1 answers to kind 2 here.
// Without a table nothing matches. The last argument decides whether a hidden owner's solid still
// counts.
TEST(BSPTreeQuery, SegmentHitsKindAsksTheEntriesKind)
{
    auto tree = TwoLeafTree(1);
    SceneNode owner;
    BSPConversionEntry table[1] = {{&owner, 2}};
    const Vector3 a(0, 0, 10);
    const Vector3 b(0, 0, -10);
    EXPECT_TRUE(tree->SegmentHitsKind(tree->root.get(), a, b, 2, table, false));
    EXPECT_FALSE(tree->SegmentHitsKind(tree->root.get(), a, b, 1, table, false));
    EXPECT_FALSE(tree->SegmentHitsKind(tree->root.get(), a, b, 2, nullptr, false));
    EXPECT_FALSE(tree->SegmentHitsKind(tree->root.get(), a, Vector3(0, 0, 1), 2, table, false));
    owner.Hide();
    EXPECT_FALSE(tree->SegmentHitsKind(tree->root.get(), a, b, 2, table, false));
    EXPECT_TRUE(tree->SegmentHitsKind(tree->root.get(), a, b, 2, table, true));
}

TEST(BSPTreeQuery, SphereVisitsBothChildrenOnlyWithinTheRadiusLessTolerance)
{
    auto tree = TwoLeafTree(1);
    struct Case { float z; bool answer; size_t contacts; };
    // The limit is 1 - 0.0005 = 0.9995. At 0.9996 the sphere stays in the front leaf, at 0.9994 it
    // reaches the solid and its top face, and at -0.5 the centre is inside the solid, which
    // answers true without a contact.
    const Case cases[] = {{0.9996f, false, 0}, {0.9994f, true, 1}, {-0.5f, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        std::vector<BSPSphereContact> contacts;
        EXPECT_EQ(tree->SphereContacts(Vector3(1, 1, c.z), 1.0f, contacts), c.answer);
        ASSERT_EQ(contacts.size(), c.contacts);
        if (!contacts.empty()) {
            // The contact normal points into the solid, against the floor's outward normal.
            ExpectVector(contacts[0].normal, 0, 0, -1);
            EXPECT_FLOAT_EQ(contacts[0].distanceSq, c.z * c.z);
            ExpectVector(contacts[0].point, 1, 1, 0);
        }
    }
}

TEST(BSPTreeQuery, SphereNearACellEdgeTouchesTheEdge)
{
    auto tree = TwoLeafTree(1);
    std::vector<BSPSphereContact> contacts;
    // Above the plane and beyond the top face's edge x = 10: the nearest point is on that edge.
    EXPECT_TRUE(tree->SphereContacts(Vector3(10.5f, 0, 0.5f), 1.0f, contacts));
    ASSERT_EQ(contacts.size(), 1u);
    ExpectVector(contacts[0].point, 10, 0, 0);
    // The centre is 0.5 away from the edge on x and on z, so the squared distance is 0.25 + 0.25,
    // below the squared radius of 1.
    EXPECT_NEAR(contacts[0].distanceSq, 0.5f, 1e-5f);
}

TEST(BSPTreeQuery, SphereInsideACubeTouchesTheNearFacesOnly)
{
    auto tree = CubeTree();
    std::vector<BSPSphereContact> contacts;
    EXPECT_TRUE(tree->SphereContacts(Vector3(0, 0, 0), 5.0f, contacts));
    EXPECT_TRUE(contacts.empty());   // inside every real face, touching none
    // The centre lies 3 from the face x = 100 and 2 from z = 100, both within the radius of 5,
    // while the y faces are 100 away.
    EXPECT_TRUE(tree->SphereContacts(Vector3(97, 0, 98), 5.0f, contacts));
    ASSERT_EQ(contacts.size(), 2u);
    for (const BSPSphereContact& contact : contacts) {
        const bool onX = contact.point.x == 100.0f;
        EXPECT_TRUE(onX || contact.point.z == 100.0f);
        // planeD belongs to the contact's own inward normal: for the face x = 100 the normal is
        // (-1, 0, 0) and planeD is +100.
        EXPECT_FLOAT_EQ(contact.normal.Dot(contact.point) + contact.planeD, 0.0f);
    }
    contacts.clear();
    EXPECT_FALSE(tree->SphereContacts(Vector3(300, 0, 0), 5.0f, contacts));
}

TEST(BSPTreeQuery, BoxContainsNeedsABoxThatHoldsTheOther)
{
    BSPNode node;
    AABBox inner;
    inner.max.Set(1, 1, 1);
    inner.min.Set(-1, -1, -1);
    // A node without a box contains nothing, not even a small box around the origin.
    EXPECT_FALSE(node.BoxContains(inner));
    SetNodeBox(node, Vector3(-1, -1, -1), Vector3(1, 1, 1));
    // Equal boxes count as contained, so the bounds are inclusive; the next step shows that one
    // side sticking out is enough to fail.
    EXPECT_TRUE(node.BoxContains(inner));
    inner.max.x = 1.5f;
    EXPECT_FALSE(node.BoxContains(inner));
}

// Bit i of the mask stands for view plane i. TestAgainstView clears the bit of a plane that has
// the whole box on its inner side and keeps it where the box straddles the plane, so a smaller box
// inside this one need not be tested against cleared planes. The mask is left unchecked when the
// box is out of view.
TEST(BSPTreeQuery, ViewTestDropsPlanesTheBoxLiesInside)
{
    ViewVolume view;
    // Six planes of the box -10..10, inward.
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        view.planes[i].normal = normals[i];
        view.planes[i].d = 10.0f;
        // The absolute normals give the reach of a box along each plane normal from its half
        // sizes, so they have to match the planes.
        view.absNormals[i].Set(std::fabs(normals[i].x), std::fabs(normals[i].y), std::fabs(normals[i].z));
    }
    BSPNode node;
    struct Case { Vector3 lo, hi; bool visible; int mask; };
    const Case cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, true, 0},
        {{8, -1, -1}, {12, 1, 1}, true, 0x2},        // straddles x = 10 only
        {{11, -1, -1}, {12, 1, 1}, false, -1},
        {{-1, -1, -20}, {1, 1, 20}, true, 0x30},
    };
    for (const Case& c : cases) {
        SetNodeBox(node, c.lo, c.hi);
        int mask = 63;
        EXPECT_EQ(node.TestAgainstView(view, mask), c.visible);
        if (c.visible) {
            EXPECT_EQ(mask, c.mask);
        }
    }
    // Planes already dropped are not tested again.
    SetNodeBox(node, Vector3(11, -1, -1), Vector3(12, 1, 1));
    // Bits 0 and 1 are cleared, so the two x planes are skipped and a box wholly beyond x = 10
    // passes.
    int mask = 0x3c;
    EXPECT_TRUE(node.TestAgainstView(view, mask));
    view.unbounded = true;
    mask = 0;
    EXPECT_TRUE(node.TestAgainstView(view, mask));
    // An unbounded view accepts the box and sets all six bits again, although the mask came in
    // empty.
    EXPECT_EQ(mask, 63);
    view.unbounded = false;
    view.kind = ViewVolume::KIND_SPHERE;
    view.origin.Set(0, 0, 0);
    view.farDistance = 10.0f;
    mask = 0;
    // The limit is the far distance plus the node's radius. The centre is 11.5 away, so 10 + 1.5
    // just reaches it, while 5 + 1.5 below does not.
    EXPECT_TRUE(node.TestAgainstView(view, mask));   // radius ~1.5 reaches 11.5 away
    EXPECT_EQ(mask, 63);
    view.farDistance = 5.0f;
    EXPECT_FALSE(node.TestAgainstView(view, mask));
}

// The point has to lie on the same side of each edge, whichever side that is, so both windings
// work. A point on an edge gives a zero there, which does not count against it. Fewer than three
// points are no polygon, even for a point on the line between them.
TEST(BSPTreeQuery, PointInPolygonIgnoresZerosAndRejectsMixedSides)
{
    const std::vector<Vector3> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const Vector3 up(0, 0, 1);
    EXPECT_TRUE(BSPTree::IsPointInPolygon(square, Vector3(1, 1, 0), up));
    EXPECT_TRUE(BSPTree::IsPointInPolygon(square, Vector3(0, 1, 0), up));   // on an edge
    EXPECT_TRUE(BSPTree::IsPointInPolygon(square, Vector3(1, 1, 0), Vector3(0, 0, -1)));   // both windings
    EXPECT_FALSE(BSPTree::IsPointInPolygon(square, Vector3(3, 1, 0), up));
    EXPECT_FALSE(BSPTree::IsPointInPolygon({{0, 0, 0}, {1, 0, 0}}, Vector3(0.5f, 0, 0), up));
}

// The point is 3 above the face and still counts, because the test looks along the normal and
// ignores the height. Reversing the normal turns the inside of each edge round, so the same point
// fails; at x = 11 it is past the edge x = 10.
TEST(BSPTreeQuery, CellPolygonTestIsOneSided)
{
    auto tree = TwoLeafTree(1);
    const BSPNode& solid = *tree->root->children[1];
    // The face winds counter-clockwise about its outward normal (0, 0, 1).
    EXPECT_TRUE(solid.IsPointInCellPolygon(0, Vector3(1, 1, 3), Vector3(0, 0, 1), tree->points, tree->edges));
    EXPECT_FALSE(solid.IsPointInCellPolygon(0, Vector3(1, 1, 3), Vector3(0, 0, -1), tree->points, tree->edges));
    EXPECT_FALSE(solid.IsPointInCellPolygon(0, Vector3(11, 1, 3), Vector3(0, 0, 1), tree->points, tree->edges));
}

// When both ends lie behind the plane the answer is false and the ends stay as they were. When the
// ends lie on opposite sides, the one behind moves onto the plane: -2..2 becomes 0..2.
TEST(BSPTreeQuery, ClipSegmentKeepsTheFrontPart)
{
    const Vector3 n(1, 0, 0);
    struct Case { Vector3 a, b; bool answer; float ax, bx; };
    const Case cases[] = {
        {{-2, 0, 0}, {-1, 0, 0}, false, -2, -1},
        {{1, 0, 0}, {3, 0, 0}, true, 1, 3},
        {{0, 0, 0}, {-3, 0, 0}, true, 0, -3},      // one end on the plane: unchanged
        {{-2, 0, 0}, {2, 0, 0}, true, 0, 2},
        {{4, 0, 0}, {-4, 0, 0}, true, 4, 0},
    };
    for (const Case& c : cases) {
        Vector3 a = c.a;
        Vector3 b = c.b;
        EXPECT_EQ(BSPTree::ClipSegmentToPlane(a, b, n, 0.0f), c.answer);
        EXPECT_FLOAT_EQ(a.x, c.ax);
        EXPECT_FLOAT_EQ(b.x, c.bx);
    }
}

// The answer is false as soon as part of the polygon reaches a solid whose kind is not 1. The
// polygon across z = 0 is split there, and its lower part lands in the solid of kind 2. Without a
// table, or once the kind is 1, the same polygon passes.
TEST(BSPTreeQuery, KindOneTestsFollowTheirPlaneAndSplit)
{
    auto tree = TwoLeafTree(1);
    SceneNode owner;
    BSPConversionEntry table[1] = {{&owner, 2}};
    const uint32_t ground = uint32_t(tree->root->plane);
    const std::vector<Vector3> above = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const std::vector<Vector3> across = {{0, 0, 1}, {1, 0, -1}, {0, 1, 1}};
    const std::vector<Vector3> onPlane = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(tree->PointsInKindOne(tree->root.get(), above, -1, table));
    EXPECT_FALSE(tree->PointsInKindOne(tree->root.get(), across, -1, table));
    EXPECT_TRUE(tree->PointsInKindOne(tree->root.get(), across, -1, nullptr));
    // On its own plane: bit 31 clear goes behind (the solid), set goes in front.
    EXPECT_FALSE(tree->PointsInKindOne(tree->root.get(), onPlane, int(ground), table));
    EXPECT_TRUE(tree->PointsInKindOne(tree->root.get(), onPlane, int(ground | BSP_PLANE_BACK), table));
    table[0].kind = 1;
    EXPECT_TRUE(tree->PointsInKindOne(tree->root.get(), across, -1, table));
}

// Transform moves the planes and the box but not the points, so the cells no longer fit and are
// marked stale. A null matrix leaves the tree alone.
TEST(BSPTreeQuery, TransformMovesPlanesAndBoxAndMarksCellsStale)
{
    auto tree = TwoLeafTree(1);
    tree->cellsStale = false;
    Matrix4 move;
    move.SetIdentity();
    // Element 14 is the z translation. The floor moves to z = 5, which makes d = -5, and z = 4 now
    // lies in the solid.
    move[14] = 5.0f;
    tree->Transform(nullptr);
    EXPECT_FALSE(tree->cellsStale);
    tree->Transform(&move);
    EXPECT_TRUE(tree->cellsStale);
    EXPECT_FLOAT_EQ(tree->planes[0].d, -5.0f);
    ExpectVector(tree->box.max, 10, 10, 15);
    ExpectVector(tree->box.min, -10, -10, -5);
    ExpectVector(tree->points[0], -10, -10, 0);   // points stay
    EXPECT_EQ(tree->PointType(tree->root.get(), Vector3(0, 0, 4), nullptr), 1);
}

// Unlike Transform, TransformAll also moves points, node boxes and outlines, so the cells stay
// valid and the stale flag stays clear.
TEST(BSPTreeQuery, TransformAllMovesEveryNodeBoxAndOutline)
{
    auto tree = CubeTree();
    BSPNode* solid = tree->root.get();
    while (!solid->IsLeaf())
        solid = solid->children[1].get();
    solid->outlines.push_back({0, 5, {{100, 0, 0}, {100, 10, 0}, {100, 10, 10}}});
    tree->cellsStale = false;
    Matrix4 turn;
    turn.SetIdentity();
    turn.RotateDeg(90.0f, Vector3(0, 0, 1));
    // Set after the rotation, so a point is first turned about the origin and then shifted by 1000
    // on x.
    turn[12] = 1000.0f;
    // Points of the original tree and where they go: the tree answers the same there.
    const Vector3 probes[] = {{0, 0, 0}, {99, 50, -20}, {150, 0, 0}, {-50, 101, 3}};
    // The probes take in two points inside the cube and one beyond each of two faces, so both
    // answers have to survive the move.
    int before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = tree->PointType(tree->root.get(), probes[i], nullptr);
    tree->TransformAll(&turn);
    EXPECT_FALSE(tree->cellsStale);
    for (int i = 0; i < 4; ++i) {
        Vector3 moved;
        turn.TransformPoint(probes[i], moved);
        EXPECT_EQ(tree->PointType(tree->root.get(), moved, nullptr), before[i]);
    }
    // The innermost leaf's box, the root's box and the outline all moved.
    EXPECT_NEAR(solid->center.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(tree->root->center.x, 1000.0f, 1e-3f);
    // The outline point (100, 10, 0) turns to (-10, 100, 0) and then shifts to (990, 100, 0).
    EXPECT_NEAR(solid->outlines[0].points[1].x, 990.0f, 1e-3f);
    EXPECT_NEAR(solid->outlines[0].points[1].y, 100.0f, 1e-3f);
    for (const Vector3& p : tree->points) {
        // The tolerance serves as a range here: the points have to lie within 100 of the new
        // centre, with a little slack for rounding in the rotation.
        EXPECT_NEAR(p.x, 1000.0f, 100.001f);
        EXPECT_NEAR(p.y, 0.0f, 100.001f);
    }
}

TEST(BSPTreeQuery, BuiltCubeAnswersPointsSegmentsAndSpheres)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> faces;
    AddBoxFaces(tree, Vector3(-100, -100, -100), Vector3(100, 100, 100), true, faces);
    tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
    BSPNode* inner = tree.root.get();
    // The faces point outward, so the inside of the cube is behind each plane and the back
    // children lead to it.
    while (!inner->IsLeaf())
        inner = inner->children[1].get();
    // The solid's type and materials are put in by hand after the build, because the queries take
    // both from the leaf.
    inner->type = 1;
    for (const BSPBuildPolygon& face : faces)
        inner->planeMaterials.push_back({face.plane & ~BSP_PLANE_BACK, 3});
    EXPECT_EQ(tree.PointType(tree.root.get(), Vector3(99, -99, 0), nullptr), 1);
    EXPECT_EQ(tree.PointType(tree.root.get(), Vector3(101, 0, 0), nullptr), 0);
    Vector3 hit;
    Vector3 normal;
    int material = 0;
    EXPECT_EQ(tree.SegmentHit1(Vector3(30, 40, 300), Vector3(30, 40, 0), hit, normal, material, nullptr), 1);
    ExpectVector(hit, 30, 40, 100);
    ExpectVector(normal, 0, 0, 1);
    EXPECT_EQ(material, 3);
    // The built cell's faces wind about their outward normals: a sphere above the top face touches
    // it straight below its centre.
    std::vector<BSPSphereContact> contacts;
    EXPECT_TRUE(tree.SphereContacts(Vector3(10, 20, 100.5f), 1.0f, contacts));
    ASSERT_EQ(contacts.size(), 1u);
    ExpectVector(contacts[0].point, 10, 20, 100);
    ExpectVector(contacts[0].normal, 0, 0, -1);
    // With the inward normal (0, 0, -1) and the point at z = 100, the plane equation -100 + planeD
    // = 0 gives 100.
    EXPECT_FLOAT_EQ(contacts[0].planeD, 100.0f);
}
