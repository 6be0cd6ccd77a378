/*
 * Registers scene objects in a cube's tree and checks which node holds their records, how the
 * root's box grows for an object outside it, and how records are taken out again. A record is a
 * surface with mesh -1 whose owner is the object. RecordsOf counts them at one node and
 * RecordsBelow in a whole subtree, so a count of 1 from both shows that the object sits at that
 * node and nowhere else below the root.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"

#include <gtest/gtest.h>

#include <variant>

using namespace bsptest;

namespace {

AABBox BoxAround(const Vector3& c, float half)
{
    AABBox box;
    box.min.Set(c.x - half, c.y - half, c.z - half);
    box.max.Set(c.x + half, c.y + half, c.z + half);
    return box;
}

int RecordsOf(const BSPNode* node, SceneNode* object)
{
    int count = 0;
    for (const BSPSurface& s : node->surfaces) {
        // The owner is a variant, so get_if gives null when a surface holds another alternative,
        // and that surface is not counted.
        const auto* owner = std::get_if<SceneNode*>(&s.owner);
        if (s.mesh == -1 && owner && *owner == object)
            ++count;
    }
    return count;
}

int RecordsBelow(const BSPNode* node, SceneNode* object)
{
    if (!node)
        return 0;
    return RecordsOf(node, object) + RecordsBelow(node->children[0].get(), object) +
           RecordsBelow(node->children[1].get(), object);
}

// The solid cube's leaf: six back children down from the root.
BSPNode* InnerLeaf(BSPTree& tree)
{
    BSPNode* node = tree.root.get();
    while (!node->IsLeaf())
        node = node->children[1].get();
    return node;
}

}  // namespace

TEST(BSPTreeObjects, AnObjectGoesToTheDeepestNodeWhoseBoxHoldsIt)
{
    auto tree = CubeTree();
    SceneNode inside;
    SceneNode straddling;
    tree->RegisterObject(&inside, BoxAround(Vector3(0, 0, 0), 1));
    // The centre lies in front of x = 100, whose front leaf's box (+-100) does not hold the object.
    tree->RegisterObject(&straddling, BoxAround(Vector3(150, 0, 0), 1));
    EXPECT_EQ(RecordsOf(InnerLeaf(*tree), &inside), 1);
    EXPECT_EQ(RecordsOf(tree->root.get(), &straddling), 1);
    EXPECT_EQ(RecordsBelow(tree->root.get(), &inside), 1);
    EXPECT_EQ(RecordsBelow(tree->root.get(), &straddling), 1);
    const BSPSurface& record = InnerLeaf(*tree)->surfaces[0];
    EXPECT_EQ(record.firstIndex, 0u);
    EXPECT_EQ(record.indexCount, 0);
    EXPECT_EQ(record.ownIndices, nullptr);
}

TEST(BSPTreeObjects, ANodeKeepingItsSurfacesKeepsObjectsThatWouldFitDeeper)
{
    auto tree = CubeTree();
    BSPNode* second = tree->root->children[1].get();
    // Set on the root's back child, the flag ends the descent there; without it the same box goes
    // on down to the inner leaf.
    second->flags |= BSP_NODE_SURFACES_HERE;
    SceneNode object;
    tree->RegisterObject(&object, BoxAround(Vector3(0, 0, 0), 1));
    EXPECT_EQ(RecordsOf(second, &object), 1);
    EXPECT_EQ(RecordsBelow(tree->root.get(), &object), 1);
}

TEST(BSPTreeObjects, AnObjectOutsideTheRootGrowsItsBoxButNotItsClipBits)
{
    auto tree = CubeTree();
    const uint32_t clipBits = tree->root->flags;
    const float radius = tree->root->radius;
    SceneNode object;
    tree->RegisterObject(&object, BoxAround(Vector3(300, 0, 0), 1));
    EXPECT_EQ(RecordsOf(tree->root.get(), &object), 1);
    // The object spans 299..301 on x, so the root's box becomes -200..301, with centre 50.5 and
    // half size 250.5. The y extent is checked too, because growth on x must not move it.
    EXPECT_FLOAT_EQ(tree->root->center.x - tree->root->halfDiag.x, -200.0f);
    EXPECT_FLOAT_EQ(tree->root->center.x + tree->root->halfDiag.x, 301.0f);
    EXPECT_FLOAT_EQ(tree->root->center.y + tree->root->halfDiag.y, 200.0f);
    EXPECT_EQ(tree->root->flags, clipBits);
    // The radius is not recomputed from the grown halfDiag.
    EXPECT_FLOAT_EQ(tree->root->radius, radius);
    EXPECT_FLOAT_EQ(tree->box.max.x, 301.0f);
    // The tree's own box grows separately from its own bounds: its minimum stays at -100 where the
    // root's is -200.
    EXPECT_FLOAT_EQ(tree->box.min.x, -100.0f);
    EXPECT_TRUE(tree->root->BoxContains(BoxAround(Vector3(300, 0, 0), 1)));
}

// Registering does not look for an existing record, so three calls leave three. UnregisterObjectAt
// takes out one of them, UnregisterObject takes out the rest, and both answer false once none is
// left. Records of another object in the same leaf stay.
TEST(BSPTreeObjects, RecordsAreRemovedOneAtATimeOrAllAtOnce)
{
    auto tree = CubeTree();
    SceneNode object;
    SceneNode other;
    for (int i = 0; i < 3; ++i)
        tree->RegisterObject(&object, BoxAround(Vector3(0, 0, 0), 1));
    tree->RegisterObject(&other, BoxAround(Vector3(0, 0, 0), 1));
    BSPNode* leaf = InnerLeaf(*tree);
    ASSERT_EQ(RecordsOf(leaf, &object), 3);

    EXPECT_TRUE(tree->UnregisterObjectAt(tree->root.get(), &object, Vector3(0, 0, 0)));
    EXPECT_EQ(RecordsOf(leaf, &object), 2);
    EXPECT_TRUE(tree->UnregisterObject(tree->root.get(), &object));
    EXPECT_EQ(RecordsOf(leaf, &object), 0);
    EXPECT_EQ(RecordsOf(leaf, &other), 1);
    EXPECT_FALSE(tree->UnregisterObject(tree->root.get(), &object));
    EXPECT_FALSE(tree->UnregisterObjectAt(tree->root.get(), &object, Vector3(0, 0, 0)));
}

// UnregisterObjectAt goes by the centre it is given, so it needs the one used at registration.
// UnregisterObject takes no position and still finds the record after the object has moved.
TEST(BSPTreeObjects, AMovedObjectIsMissedAtItsNewCentreAndFoundByTheFullRemoval)
{
    auto tree = CubeTree();
    SceneNode object;
    tree->RegisterObject(&object, BoxAround(Vector3(0, 0, 0), 1));
    // At x = 150 the walk takes the front side of x = 100 and never meets the inner leaf.
    EXPECT_FALSE(tree->UnregisterObjectAt(tree->root.get(), &object, Vector3(150, 0, 0)));
    EXPECT_EQ(RecordsBelow(tree->root.get(), &object), 1);
    EXPECT_TRUE(tree->UnregisterObject(tree->root.get(), &object));
    EXPECT_EQ(RecordsBelow(tree->root.get(), &object), 0);
}
