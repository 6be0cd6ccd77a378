// Scene nodes: defaults, attaching and bounds, the local-matrix tolerance and the snapping of world
// matrices, hiding and disabling over the ancestors, copies, opaque marks, and the scene's list of
// tree owners when a subtree leaves.

#include "libvorrel/scene/graph/SceneNode.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

namespace {

// The corners are stored as given and not sorted, so a caller has to pass the smaller values
// first. With them swapped the box would be inverted like that of a new node, which IsBoxValid
// rejects.
AABBox Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    AABBox box;
    box.min.Set(x0, y0, z0);
    box.max.Set(x1, y1, z1);
    return box;
}

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.MakeTranslation(x, y, z);
    return m;
}

void ExpectBox(const AABBox& box, float x0, float y0, float z0, float x1, float y1, float z1)
{
    EXPECT_FLOAT_EQ(box.min.x, x0);
    EXPECT_FLOAT_EQ(box.min.y, y0);
    EXPECT_FLOAT_EQ(box.min.z, z0);
    EXPECT_FLOAT_EQ(box.max.x, x1);
    EXPECT_FLOAT_EQ(box.max.y, y1);
    EXPECT_FLOAT_EQ(box.max.z, z1);
}

}

TEST(SceneNode, NewNodeDefaults)
{
    SceneNode node;
    EXPECT_EQ(node.GetType(), SceneNode::TYPE_NODE);
    EXPECT_EQ(node.GetFlags(), 0x18000u);
    EXPECT_EQ(node.GetRecullMask(), 0xffffffffu);
    EXPECT_EQ(node.GetVisibilityMask(), 0xffffffffu);
    EXPECT_EQ(node.GetHelperIndex(), -1);
    EXPECT_EQ(node.GetLocalMatrix(), nullptr);
    EXPECT_EQ(node.GetWorldMatrix(), nullptr);
    EXPECT_FALSE(SceneNode::IsBoxValid(node.GetBoundingBox()));
    // An inverted box is the neutral start for a union by minimum and maximum: the first finite
    // corner lies below FLT_MAX and above -FLT_MAX, so it replaces both limits.
    EXPECT_EQ(node.GetBoundingBox().max.x, -FLT_MAX);
    EXPECT_EQ(node.GetBoundingBox().min.x, FLT_MAX);
    EXPECT_STREQ(node.GetName(), "");
}

TEST(SceneNode, ChildrenShareOrOwnWorldMatricesAndBoundsGrowUpward)
{
    SceneNode root;
    const Matrix4 up = Translation(0, 0, 10);
    SceneNode* moved = root.AddChild(new SceneNode, &up);
    SceneNode* plain = moved->AddChild(new SceneNode, nullptr);
    ASSERT_NE(moved->GetWorldMatrix(), nullptr);
    EXPECT_EQ(plain->GetWorldMatrix(), moved->GetWorldMatrix());   // shared, not copied
    EXPECT_FLOAT_EQ(moved->GetWorldMatrix()->m[14], 10.0f);

    plain->SetBoundingBox(Box(-1, -2, -3, 1, 2, 3));
    ExpectBox(moved->GetBoundingBox(), -1, -2, -3, 1, 2, 3);
    // The z range -3 to 3 raised by 10 gives 7 to 13, while x and y pass through unchanged.
    ExpectBox(root.GetBoundingBox(), -1, -2, 7, 1, 2, 13);   // through the child's local matrix

    EXPECT_EQ(root.RemoveDescendant(plain), plain);
    EXPECT_EQ(plain->GetParent(), nullptr);
    // The moved node is still attached, but nothing under the root has a box any more, so the
    // bounds fall back to the invalid state instead of keeping their largest extent.
    EXPECT_FALSE(SceneNode::IsBoxValid(root.GetBoundingBox()));
    EXPECT_EQ(root.RemoveDescendant(plain), nullptr);
    // A removed node belongs to the caller again, so the test has to delete it.
    delete plain;
}

TEST(SceneNode, LocalMatrixWithinToleranceChangesNothing)
{
    SceneNode root;
    const Matrix4 start = Translation(1, 2, 3);
    SceneNode* child = root.AddChild(new SceneNode, &start);
    const Matrix4* world = child->GetWorldMatrix();

    Matrix4 near = start;
    for (float& v : near.m)
        v += 0.00001f * 0.5f;   // below the tolerance after rounding
    // The mask serves as a probe: a real matrix change sets it back to all ones, as the larger
    // change further down does. A 0 that survives the call shows that the call stopped early.
    child->SetRecullMask(0);
    child->SetLocalMatrix(&near);
    EXPECT_EQ(child->GetRecullMask(), 0u);   // nothing recomputed
    EXPECT_FLOAT_EQ(child->GetLocalMatrix()->m[12], 1.0f);
    EXPECT_EQ(child->GetWorldMatrix(), world);

    Matrix4 off = start;
    // One element beyond the tolerance is enough to replace the matrix. The exact comparison below
    // shows that the given value itself is stored.
    off.m[13] += 0.00002f;
    child->SetLocalMatrix(&off);
    EXPECT_EQ(child->GetRecullMask(), 0xffffffffu);
    EXPECT_EQ(child->GetLocalMatrix()->m[13], off.m[13]);

    child->SetLocalMatrix(nullptr);
    EXPECT_EQ(child->GetLocalMatrix(), nullptr);
    EXPECT_EQ(child->GetWorldMatrix(), nullptr);   // the root has none to share
}

TEST(SceneNode, WorldRotationSnapsNearlyExactValues)
{
    SceneNode root;
    Matrix4 rotation = MATRIX4_IDENTITY;
    // This is the largest float below 1. Only the exact EXPECT_EQ tells it from a snapped 1, since
    // EXPECT_FLOAT_EQ would accept either.
    rotation.m[0] = 0.99999994f;
    rotation.m[5] = -0.99999994f;
    rotation.m[1] = -1.0e-8f;
    rotation.m[4] = 1.0e-7f;
    rotation.m[8] = 0.5f;
    rotation.m[12] = 1.0e-8f;   // translations are kept as they are
    SceneNode* child = root.AddChild(new SceneNode, &rotation);
    const Matrix4& w = *child->GetWorldMatrix();
    EXPECT_EQ(w.m[0], 1.0f);
    EXPECT_EQ(w.m[5], -1.0f);
    EXPECT_EQ(w.m[1], 0.0f);
    EXPECT_EQ(w.m[4], 0.0f);
    EXPECT_EQ(w.m[8], 0.5f);
    EXPECT_EQ(w.m[12], 1.0e-8f);
}

TEST(SceneNode, HidingAndDisablingFollowTheAncestors)
{
    SceneNode root;
    SceneNode* parent = root.AddChild(new SceneNode, nullptr);
    SceneNode* child = parent->AddChild(new SceneNode, nullptr);
    SceneNode* hiddenChild = parent->AddChild(new SceneNode, nullptr);
    // Its own mark is set before the parent's, to show that Unhide and Enable on the parent lift
    // only what came from the parent.
    hiddenChild->Hide();

    parent->Hide();
    EXPECT_TRUE(child->IsEffectivelyHidden());
    child->Unhide();   // not hidden itself: nothing to undo
    EXPECT_TRUE(child->IsEffectivelyHidden());
    parent->Unhide();
    EXPECT_FALSE(child->IsEffectivelyHidden());
    EXPECT_TRUE(hiddenChild->IsEffectivelyHidden());

    // Disabling a parent also hides what is below it. The reverse does not hold: the child with
    // its own hide mark ends up hidden but not disabled.
    parent->Disable();
    EXPECT_TRUE(child->IsEffectivelyHidden());
    EXPECT_TRUE(child->IsEffectivelyDisabled());
    parent->Enable();
    EXPECT_FALSE(child->IsEffectivelyHidden());
    EXPECT_FALSE(child->IsEffectivelyDisabled());
    EXPECT_TRUE(hiddenChild->IsEffectivelyHidden());
    EXPECT_FALSE(hiddenChild->IsEffectivelyDisabled());

    // A node attached under a hidden parent starts hidden.
    parent->Hide();
    SceneNode* late = parent->AddChild(new SceneNode, nullptr);
    EXPECT_TRUE(late->IsEffectivelyHidden());
}

TEST(SceneNode, CopiesNeverCarryTheInTreeMark)
{
    SceneNode root;
    root.SetName("top", false);
    // The layer flag is the control: it has to survive the copy, which shows that Clone drops the
    // in-tree mark alone and does not reset the flags as a whole.
    root.SetFlags(SceneNode::FLAG_IN_BSP | SceneNode::FLAG_LAYER, true, false);
    SceneNode* child = root.AddChild(new SceneNode, nullptr);
    child->SetFlags(SceneNode::FLAG_IN_BSP, true, false);
    child->SetName("leaf", false);
    std::unique_ptr<SceneNode> copy(root.Clone());
    EXPECT_FALSE(copy->HasFlag(SceneNode::FLAG_IN_BSP));
    EXPECT_TRUE(copy->HasFlag(SceneNode::FLAG_LAYER));
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    EXPECT_FALSE(copy->GetChildren()[0]->HasFlag(SceneNode::FLAG_IN_BSP));
    // The copied child has to point at the copy; a parent link taken over from the original would
    // lead back into the old tree.
    EXPECT_EQ(copy->GetChildren()[0]->GetParent(), copy.get());
    EXPECT_STREQ(copy->FindByName("leaf")->GetName(), "leaf");
    EXPECT_EQ(copy->GetParent(), nullptr);
}

TEST(SceneNode, OpaqueMarksSkipScreenBlendedLeaves)
{
    // The world is declared before the node and so destroyed after it: leaves give their material
    // references back when they go, and need the manager to be there still.
    SceneWorld world;
    const int plain = world.MakeMaterial("plain", 1, 1, 1, 1);
    const int screen = world.MakeMaterial("screen", 1, 1, 1, 1, BM_SCREEN);
    SceneModelNode node;
    auto* a = new SceneModelLeaf;
    a->SetMaterial(plain);
    auto* b = new SceneModelLeaf;
    b->SetMaterial(screen);
    node.AddChild(a, nullptr);
    node.AddChild(b, nullptr);

    node.SetOpaque(true, true);
    EXPECT_TRUE(a->HasFlag(SceneNode::FLAG_OPAQUE));
    EXPECT_TRUE(a->HasFlag(SceneNode::FLAG_MARK_10000));
    EXPECT_FALSE(b->HasFlag(SceneNode::FLAG_OPAQUE));
    EXPECT_FALSE(b->HasFlag(SceneNode::FLAG_MARK_10000));
    node.SetOpaque(false, true);
    EXPECT_FALSE(a->HasFlag(SceneNode::FLAG_OPAQUE));

    // The leaves hold references: the material of a leaf goes back when the leaf goes.
    EXPECT_EQ(world.materials.GetRefCount(plain), 2);
    node.RemoveDescendant(a);
    delete a;
    EXPECT_EQ(world.materials.GetRefCount(plain), 1);
}

TEST(SceneNode, DetachedSubtreeLeavesTheTreeOwnerList)
{
    UScene scene;
    SceneNode* group = scene.GetSceneRoot()->AddChild(new SceneNode, nullptr);
    SceneNode* owner = group->AddChild(new SceneNode, nullptr);
    auto* tree = reinterpret_cast<BSPTree*>(owner);   // never dereferenced: only the links are tested
    owner->SetBSPTree(tree, nullptr, false, 0);
    ASSERT_EQ(scene.GetBSPNodes().size(), 1u);

    // The owner is a descendant of the detached node: it leaves the list with it.
    group->Detach();
    EXPECT_TRUE(scene.GetBSPNodes().empty());
    EXPECT_EQ(owner->GetScene(), nullptr);
    // The pointer that is no real tree is taken back before the delete, so that the node is
    // destroyed without one.
    owner->SetBSPTree(nullptr, nullptr, false, 0);
    delete group;
}

TEST(SceneNode, ConversionTableMarksKindTwo)
{
    SceneNode node;
    auto* table = new BSPConversionEntry[3];
    table[0] = {nullptr, 1};
    table[1] = {&node, 2};
    table[2] = {nullptr, 0};
    auto* tree = reinterpret_cast<BSPTree*>(&node);
    // The last argument is the number of entries looked at. With 3 the scan reaches entry 1, whose
    // kind is 2; with 1, as below, it sees only entry 0 of kind 1, and the mark has to go again.
    node.SetBSPTree(tree, table, true, 3);
    EXPECT_TRUE(node.HasKind2());
    EXPECT_TRUE(node.IsWorldSpaceTree());
    // What comes back is the tree pointer, not the node that holds it.
    EXPECT_EQ(node.FindBSPOwner(), tree);
    node.SetBSPTree(tree, table, true, 1);
    EXPECT_FALSE(node.HasKind2());
    node.SetBSPTree(nullptr, table, false, 0);
}
