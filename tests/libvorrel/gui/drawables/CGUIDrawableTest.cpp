/*
 * Checks the state and look of a drawable: positions, depths, visibility, colours, copying, the
 * drawn canvas and the sizes taken from skins. Tests of plain state use objects without a desktop,
 * while those that need models, fonts or a canvas begin with a DrawableScene and stop if it is not
 * ready. Where dirty marks matter, UpdateGeometryTree on the root clears them first, so that a
 * later mark can come only from the call being tested.
 */
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/Canvas.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using drawabletest::SkinModel;

namespace {

// A root with children added in order; every object is owned here (the tree does not delete).
struct Tree
{
    // With no desktop given, the children have none either, because Add passes on the root's.
    explicit Tree(DesktopWnd* desktop = nullptr) : root(std::make_unique<CGUIDrawable>(desktop)) {}
    // The rectangle defaults to zero for tests that look only at flags, counts or colours. The
    // Tree keeps ownership of the returned object.
    CGUIDrawable* Add(CGUIDrawable* parent, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        objects.push_back(std::make_unique<CGUIDrawable>(root->GetDesktop()));
        CGUIDrawable* object = objects.back().get();
        object->SetRect(x, y, w, h);
        parent->AddChild(object, false);
        return object;
    }
    // Declared before the objects, so the root is destroyed after its children.
    std::unique_ptr<CGUIDrawable> root;
    std::vector<std::unique_ptr<CGUIDrawable>> objects;
};

}

TEST(CGUIDrawable, StartsWithItsDefaultsAndNamesItsClass)
{
    CGUIDrawable object(nullptr);
    EXPECT_STREQ(object.GetClassName(), "CGUIDrawable");
    EXPECT_TRUE(object.IsClass("CGUIDrawable"));
    EXPECT_TRUE(object.IsDerivedFrom("CGUICmdTarget"));
    EXPECT_TRUE(object.IsDerivedFrom("CGUIHierarchyObject"));
    // A class does not count as derived from itself; IsClass answers for the exact class.
    EXPECT_FALSE(object.IsDerivedFrom("CGUIDrawable"));
    EXPECT_EQ(CGUIDrawable::AsDrawable(&object), &object);
    EXPECT_EQ(object.GetDummyStyle(), 7);
    EXPECT_EQ(object.GetTextColorState(), 0);
    EXPECT_TRUE(object.IsRebuildAllPending());
    EXPECT_TRUE(object.GetButtonFaceFill());
    EXPECT_TRUE(object.GetButtonOutline());
    EXPECT_EQ(object.GetScalePercent(), 100000);
    EXPECT_EQ(object.GetModelOrientation(), 1);
    EXPECT_EQ(object.GetModelName(), "");
    ASSERT_NE(object.GetTextModel(), nullptr);
    // Colours from the system palette: button face 212, 208, 200; window white.
    const CGUIDrawable::InterfaceColor& face = object.GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
    EXPECT_EQ(face.r, 212);
    EXPECT_EQ(face.g, 208);
    EXPECT_EQ(face.b, 200);
    // A colour from the palette is not marked as given, which leaves it open to being replaced by
    // the parent's.
    EXPECT_FALSE(face.set);
    EXPECT_EQ(object.GetInterfaceColor(CGUIDrawable::CI_3DDKSHADOW).r, 64);
    EXPECT_FLOAT_EQ(object.GetClearColor()[0], 1.0f);
    // Red sits in the lowest byte, then green, then blue: 212 + 208 x 256 + 200 x 65536 =
    // 13160660.
    EXPECT_EQ(GUISystemColour(SC_BTNFACE), 212u | (208u << 8) | (200u << 16));
    // An index outside the palette answers 0 and reads no entry.
    EXPECT_EQ(GUISystemColour(99), 0u);
}

TEST(CGUIDrawable, PositionChangesMarkOnlyWhenTheyChangeSomething)
{
    Tree tree;
    CGUIDrawable* child = tree.Add(tree.root.get(), 10, 20, 30, 40);
    // New objects start out marked. This pass clears the marks, and the assertion below makes sure
    // of it before the setters are tried.
    tree.root->UpdateGeometryTree();
    ASSERT_FALSE(child->IsMatrixDirty());
    child->SetPosX(10);
    child->SetPos(10, 20);
    child->MoveBy(0, 0, 0);
    EXPECT_FALSE(child->IsMatrixDirty());
    // A change of depth alone is enough to mark the matrix, even with x and y left as they were.
    child->MoveBy(0, 0, 3);
    EXPECT_EQ(child->GetZOffset(), 3);
    EXPECT_TRUE(child->IsMatrixDirty());
    tree.root->UpdateGeometryTree();
    child->SetPosY(21);
    EXPECT_TRUE(child->IsMatrixDirty());
    EXPECT_EQ(child->GetPosY(), 21);
    // The root's own position is applied when it is drawn, not in its arrays.
    tree.root->UpdateGeometryTree();
    tree.root->SetPosX(5);
    EXPECT_FALSE(tree.root->IsMatrixDirty());
    // A new size marks the canvas, since the drawn look depends on the width, and the setter
    // answers with the width now in force.
    EXPECT_EQ(child->SetWidth(31), 31);
    EXPECT_TRUE(child->IsCanvasDirty());
}

// Positions come from definition files: a chain of huge offsets stays a far-off position, not an overflow.
TEST(CGUIDrawable, HugeOffsetsStayFarOffAndMissEveryHit)
{
    Tree tree;
    tree.root->SetPos(2000000000, -2000000000);
    // The plain sum would be 4000000000, beyond the 2147483647 that a 32-bit int can hold. The
    // absolute position is held at 1 << 30 in either direction.
    CGUIDrawable* child = tree.Add(tree.root.get(), 2000000000, -2000000000);
    // Even from the limited position, the right edge would be 1073741824 + 2000000000 and overflow
    // again, so the hit test has to cope with the size as well.
    child->SetWidth(2000000000);
    child->SetHeight(100);
    EXPECT_EQ(child->GetAbsPosX(), 1 << 30);
    EXPECT_EQ(child->GetAbsPosY(), -(1 << 30));
    EXPECT_FALSE(child->HitTest(10, 10, false));
}

TEST(CGUIDrawable, AbsolutePositionsDepthsAndGraphicsRoots)
{
    Tree tree;
    tree.root->SetPos(100, 50);
    CGUIDrawable* child = tree.Add(tree.root.get(), 10, 5);
    // Offsets add up along the chain: 100 + 10 + 1 = 111 for x and 50 + 5 + 2 = 57 for y.
    CGUIDrawable* grandchild = tree.Add(child, 1, 2);
    EXPECT_EQ(tree.root->GetAbsPosX(), 100);
    EXPECT_EQ(child->GetAbsPosX(), 110);
    EXPECT_EQ(grandchild->GetAbsPosY(), 57);
    EXPECT_EQ(grandchild->GetAbsoluteX(), 111);

    child->SetLayer(2);
    grandchild->SetLayer(3);
    tree.root->SetZOffset(7);
    // Depth counts layers, 2 + 3 = 5, and leaves out the root's Z offset of 7. GetAbsZ does the
    // opposite: it reports the 7 and ignores the layers.
    EXPECT_EQ(tree.root->GetSubtreeDepth(), 5);
    EXPECT_EQ(grandchild->GetGraphicsDepth(), 5);
    EXPECT_EQ(grandchild->GetAbsZ(), 7);
    EXPECT_EQ(grandchild->GetGraphicsRoot(), tree.root.get());

    // A graphics root starts the count anew. The child's own layer drops out and leaves 0, and the
    // grandchild keeps only its own 3.
    child->SetGraphicsRoot(true);
    EXPECT_EQ(child->GetGraphicsRoot(), child);
    EXPECT_EQ(grandchild->GetGraphicsRoot(), child);
    EXPECT_EQ(child->GetGraphicsDepth(), 0);
    EXPECT_EQ(grandchild->GetGraphicsDepth(), 3);
}

TEST(CGUIDrawable, HideShowDisableAndEnableActOnlyOnAChange)
{
    Tree tree;
    CGUIDrawable* child = tree.Add(tree.root.get());
    child->Hide();
    EXPECT_TRUE(child->IsHidden());
    child->SetHidden(true);
    // Show answers whether it changed anything: true for the hidden object, false when called
    // again.
    EXPECT_TRUE(child->Show());
    EXPECT_FALSE(child->Show());
    EXPECT_FALSE(child->IsHidden());

    child->Disable(true);
    child->Disable(false);   // already disabled: the first call's choice stays
    EXPECT_TRUE(child->AreChildrenShownWhenDisabled());
    EXPECT_EQ(child->GetTextColorState(), CGUIDrawable::TS_DISABLED);
    // While the object is disabled, only the two disabled text states are accepted, so a pressed
    // colour cannot make it look usable.
    child->SetTextColorState(CGUIDrawable::TS_PRESSED);
    EXPECT_EQ(child->GetTextColorState(), CGUIDrawable::TS_DISABLED);
    child->SetTextColorState(CGUIDrawable::TS_CHECKED_DISABLED);
    EXPECT_EQ(child->GetTextColorState(), CGUIDrawable::TS_CHECKED_DISABLED);
    // Enabling also clears the checked and disabled text state set just before and returns to the
    // default one.
    child->SetDisabled(false);
    EXPECT_FALSE(child->IsDisabled());
    EXPECT_EQ(child->GetTextColorState(), CGUIDrawable::TS_DEFAULT);
}

TEST(CGUIDrawable, ModalCountsRiseUpToTheRoot)
{
    Tree tree;
    CGUIDrawable* child = tree.Add(tree.root.get());
    CGUIDrawable* grandchild = tree.Add(child);
    CGUIDrawable* sibling = tree.Add(tree.root.get());
    // Each object from this one up to the root counts the modal object, so a parent can tell that
    // one lies below it without searching. Branches beside the path are left alone.
    grandchild->ChangeModalCount(true);
    EXPECT_EQ(grandchild->GetModalCount(), 1);
    EXPECT_EQ(child->GetModalCount(), 1);
    EXPECT_EQ(tree.root->GetModalCount(), 1);
    EXPECT_EQ(sibling->GetModalCount(), 0);
    grandchild->ChangeModalCount(false);
    EXPECT_EQ(tree.root->GetModalCount(), 0);
}

TEST(CGUIDrawable, ClippedAwayOnlyWhenWhollyOutsideTheParentsClipRectangle)
{
    Tree tree;
    tree.root->SetClipRect(10, 10, 50, 30);
    CGUIDrawable* child = tree.Add(tree.root.get(), 0, 0, 20, 20);
    EXPECT_FALSE(child->IsClippedAway());   // the parent does not clip
    tree.root->SetClippingEnabled(true);
    struct Case { int x, y; bool away; };
    // The clip rectangle runs from 10 to 60 in x and from 10 to 40 in y, and the child is 20 by
    // 20. At x = -10 its right edge just reaches 10, which still counts as inside, while at -11 it
    // ends at 9 and is gone. On the far side 60 stays and 61 goes.
    const Case cases[] = {
        {0, 0, false}, {-11, 0, true}, {-10, 0, false}, {60, 0, false}, {61, 0, true},
        {0, -11, true}, {0, 40, false}, {0, 41, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        child->SetPos(c.x, c.y);
        EXPECT_EQ(child->IsClippedAway(), c.away);
    }
    // The child still stands at the last case, (0, 41), which was clipped away, so only the flag
    // can change the answer.
    child->SetNeverClip(true);
    EXPECT_FALSE(child->IsClippedAway());
}

TEST(CGUIDrawable, ACopyTakesTheLookButNotTheStacking)
{
    Tree tree;
    CGUIDrawable* source = tree.Add(tree.root.get(), 3, 4, 50, 60);
    source->SetLayer(2);
    source->SetDummyStyle(5);
    source->SetColor(CGUIDrawable::CI_HIGHLIGHT, 1, 2, 3);
    // The colour and its given mark are set separately, and the copy has to take over both.
    source->SetColorGiven(CGUIDrawable::CI_HIGHLIGHT, true);
    source->SetClearColor(0.5f, 0.25f, 0.0f);
    source->SetClipRect(1, 2, 3, 4);
    source->SetClippingEnabled(true);
    source->SetGraphicsRoot(true);
    source->SetRotation(30.0f);
    source->SetScalePercent(50000);
    source->ChangeModalCount(true);

    CGUIDrawable copy(*source);
    EXPECT_EQ(copy.GetPosX(), 3);
    EXPECT_EQ(copy.GetHeight(), 60);
    // The reference size is not set by hand here: the copy takes it from the source's 50 by 60.
    EXPECT_EQ(copy.GetReferenceWidth(), 50);
    EXPECT_EQ(copy.GetReferenceHeight(), 60);
    EXPECT_EQ(copy.GetLayer(), 2);
    EXPECT_EQ(copy.GetDummyStyle(), 5);
    EXPECT_EQ(copy.GetInterfaceColor(CGUIDrawable::CI_HIGHLIGHT).g, 2);
    EXPECT_TRUE(copy.GetInterfaceColor(CGUIDrawable::CI_HIGHLIGHT).set);
    EXPECT_FLOAT_EQ(copy.GetClearColor()[1], 0.25f);
    EXPECT_EQ(copy.GetClipHeight(), 4);
    EXPECT_TRUE(copy.IsClippingEnabled());
    EXPECT_FLOAT_EQ(copy.GetRotation(), 30.0f);
    EXPECT_EQ(copy.GetScalePercent(), 50000);
    // The graphics root flag and the modal count describe the source's place in its own tree, so a
    // copy, which stands in no tree yet, starts without them.
    EXPECT_FALSE(copy.IsGraphicsRoot());
    EXPECT_EQ(copy.GetModalCount(), 0);
    // Each object owns its text model; a shared one would let a change to the copy alter the
    // source.
    EXPECT_NE(copy.GetTextModel(), source->GetTextModel());
    EXPECT_EQ(copy.GetCanvas(), nullptr);   // the source's canvas waited for a redraw
}

TEST(CGUIDrawable, ChoosesTheTextColorStateFromItsFlags)
{
    CGUIDrawable object(nullptr);
    struct Case { bool over, active, checked; int state; };
    // Unchecked states are over + 2 x active, giving 0 to 3. Checked ones are 7 when neither
    // applies, and otherwise 8 + over + 2 x active: 9, 10 and 11.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2}, {true, true, false, 3},
        {false, false, true, 7}, {true, false, true, 9}, {false, true, true, 10}, {true, true, true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        object.SetSelectedState(c.checked);
        if (c.active)
            object.Activate(false);
        else
            object.Deactivate(false);
        // One object serves all cases, so each flag is set or cleared explicitly in every round
        // and nothing carries over from the round before.
        object.OnMouseOverChanged(c.over ? 17 : 18);
        object.RefreshState();
        EXPECT_EQ(object.GetTextColorState(), c.state);
    }
}

TEST(CGUIDrawable, ColoursAreInheritedUnlessGiven)
{
    Tree tree;
    // Set without the given mark. The children still inherit the colour, because the mark protects
    // an object's own colour and says nothing about passing it on.
    tree.root->SetColor(CGUIDrawable::CI_BTNFACE, 10, 20, 30);
    tree.root->SetColor(CGUIDrawable::CI_WINDOW, 1, 1, 1);
    CGUIDrawable* plain = tree.Add(tree.root.get());
    CGUIDrawable* given = tree.Add(tree.root.get());
    given->SetColor(CGUIDrawable::CI_BTNFACE, 200, 0, 0);
    given->SetColorGiven(CGUIDrawable::CI_BTNFACE, true);
    // Colours are taken over from the parent in this call, so the checks have to come after it.
    plain->RefreshLook();
    given->RefreshLook();
    EXPECT_EQ(plain->GetInterfaceColor(CGUIDrawable::CI_BTNFACE).g, 20);
    EXPECT_EQ(given->GetInterfaceColor(CGUIDrawable::CI_BTNFACE).r, 200);
    // Inheritance works colour by colour: the child keeps its own button face but still takes the
    // window colour from the root.
    EXPECT_EQ(given->GetInterfaceColor(CGUIDrawable::CI_WINDOW).r, 1);
    float r = 0, g = 0, b = 0;
    plain->GetColor(CGUIDrawable::CI_BTNFACE, r, g, b);
    EXPECT_FLOAT_EQ(b, 30.0f / 255.0f);
}

TEST(CGUIDrawable, DummyStyleTwoDrawsOnlyTheCaptionBarAndItsLine)
{
    DrawableScene scene;
    ASSERT_TRUE(scene.IsReady());
    CGUIDrawable object(scene.desktop.get());
    object.SetRect(0, 0, 100, 50);
    object.SetDummyStyle(CGUIDrawable::DS_CAPTION);
    object.UpdateCanvas();
    const Canvas* canvas = object.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(object.IsCanvasDirty());
    // The gradient bar (4, 4)-(96, 24) and one line from (4, 24) to (95, 24): one quad each.
    EXPECT_EQ(canvas->GetGradientVertexCount(), 4);
    const std::vector<float>& bar = canvas->GetGradientPositions();
    // Only the extent of the four corners is compared, so the order in which the quad lists them
    // does not matter. Each vertex takes three floats.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int v = 0; v < 4; ++v) {
        minX = std::min(minX, bar[3 * v]), maxX = std::max(maxX, bar[3 * v]);
        minY = std::min(minY, bar[3 * v + 1]), maxY = std::max(maxY, bar[3 * v + 1]);
    }
    EXPECT_EQ(minX, 4.0f);
    EXPECT_EQ(maxX, 96.0f);
    EXPECT_EQ(minY, 4.0f);
    EXPECT_EQ(maxY, 24.0f);
    // Summed over all batches, so the result does not depend on how the canvas groups its lines.
    // Four vertices are one quad, hence a single line.
    int lineVertices = 0;
    for (int i = 0; i < canvas->GetBatchCount(); ++i)
        lineVertices += canvas->GetBatch(i).vertexCount;
    EXPECT_EQ(lineVertices, 4);

    object.SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    // The changed width marks the canvas as dirty, so the next update has to draw it again.
    object.SetWidth(101);
    object.UpdateCanvas();
    EXPECT_EQ(object.GetCanvas()->GetGradientVertexCount(), 0);
}

TEST(CGUIDrawable, CenterAtMousePutsTheCentreUnderThePointer)
{
    DrawableScene scene;
    ASSERT_TRUE(scene.IsReady());
    Tree tree(scene.desktop.get());
    tree.root->SetPos(100, 100);
    CGUIDrawable* child = tree.Add(tree.root.get(), 0, 0, 21, 10);
    scene.desktop->SetMouse(150, 130);
    // Half the width is 21 / 2 = 10 in whole numbers, and the root's offset is subtracted because
    // positions are relative to the parent. For y this gives 130 - 5 - 100 = 25.
    child->CenterAtMouse();
    EXPECT_EQ(child->GetPosX(), 40);   // 150 - 10 - 100
    EXPECT_EQ(child->GetPosY(), 25);
}

// ---- skins and captions ---------------------------------------------------------------------

namespace {

struct SkinScene
{
    // The slice sizes are chosen for easy sums: n middles make 10 + 4n + 10 from left to right and
    // 20 + 16n + 20 from top to bottom.
    SkinScene()
    {
        archive.Write("start.mdl", SkinModel({{"DX_face", 10, 20}}));
        archive.Write("middle.mdl", SkinModel({{"D_mid", 4, 16}}));
        archive.Write("end.mdl", SkinModel({{"D_end", 10, 20}}));
        archive.Write("parts.mdl", SkinModel({{"DX_face", 30, 12}, {"DF_frame", 30, 12}, {"_hit", 30, 12}}));
    }
    // Declared first, so the scene exists before the archive and is destroyed after it.
    DrawableScene scene;
    ResourceArchive archive;
};

}

TEST(CGUIDrawable, ALeftRightSkinSizesTheObjectFromItsSlices)
{
    SkinScene skins;
    ASSERT_TRUE(skins.scene.IsReady());
    CGUIDrawable object(skins.scene.desktop.get());
    object.SetModel("start.mdl");
    ASSERT_NE(object.GetSkin(), nullptr);
    ASSERT_NE(object.GetSkin()->GetSliceModel(0), nullptr);
    // With only the start slice loaded, the object is exactly as large as that slice.
    EXPECT_EQ(object.GetWidth(), 10);
    EXPECT_EQ(object.GetHeight(), 20);
    object.SetModel1("middle.mdl");
    object.SetModel2("end.mdl");
    // Five middles give 10 + 20 + 10 = 40, while the height stays that of the tallest slice.
    EXPECT_EQ(object.SetModelSize(5), 5);
    EXPECT_EQ(object.GetWidth(), 40);
    EXPECT_EQ(object.GetHeight(), 20);
    EXPECT_EQ(object.GetModelName1(), "middle.mdl");

    // The ends take 20 of the 37, and four whole middles of 4 fit into the remaining 17, so the
    // length is rounded down to 20 + 16 = 36.
    EXPECT_EQ(object.SnapModelLength(37), 36);
    EXPECT_EQ(object.GetModelSize(), 5);   // snapping changes nothing
    EXPECT_EQ(object.SetModelSizeClamped(37, 1), 36);
    EXPECT_EQ(object.GetModelSize(), 4);
    EXPECT_EQ(object.GetWidth(), 36);
    // The two ends cannot be shortened, so a request for 15 gives 20 with no middle at all.
    EXPECT_EQ(object.SetModelSizeClamped(15, 1), 20);
    EXPECT_EQ(object.GetModelSize(), 0);

    object.SetModelOrientation(0);   // top-down: the ends lie along y now
    // Along y the ends take 40 and one middle of 16 fits into the remaining 30.
    EXPECT_EQ(object.SetModelSizeClamped(70, 0), 40 + 16);
}

TEST(CGUIDrawable, WithoutASkinClampingSetsTheSizeAndSnappingKeepsTheLength)
{
    CGUIDrawable object(nullptr);
    // With no slices to fit, the requested length is used unchanged. The second argument chooses
    // the side: 1 is the width, 0 the height.
    EXPECT_EQ(object.SetModelSizeClamped(37, 1), 37);
    EXPECT_EQ(object.GetWidth(), 37);
    EXPECT_EQ(object.SetModelSizeClamped(12, 0), 12);
    EXPECT_EQ(object.GetHeight(), 12);
    EXPECT_EQ(object.SnapModelLength(99), 99);
    // There is no middle to repeat, so the count stays 0 whatever is asked for.
    EXPECT_EQ(object.SetModelSize(3), 0);
}

TEST(CGUIDrawable, ASkinThatLosesItsLastSliceGivesWayToTheDummyLook)
{
    SkinScene skins;
    ASSERT_TRUE(skins.scene.IsReady());
    CGUIDrawable object(skins.scene.desktop.get());
    object.SetModel("start.mdl");
    object.SetModel("start.mdl");   // the same name: nothing
    ASSERT_NE(object.GetSkin(), nullptr);
    // The only slice is replaced by a model that does not load. The skin goes with it, and the
    // canvas is marked so that the dummy look gets drawn.
    object.SetModel("missing.mdl");
    EXPECT_EQ(object.GetSkin(), nullptr);
    EXPECT_TRUE(object.IsCanvasDirty());
    object.SetModel("nothing.mdl");   // a model that does not load makes no skin
    EXPECT_EQ(object.GetSkin(), nullptr);
}

TEST(CGUIDrawable, ScaleAndRotationMarkTheMatrixOnlyWhenChanged)
{
    Tree tree;
    CGUIDrawable* child = tree.Add(tree.root.get());
    tree.root->UpdateGeometryTree();
    // These are the values a new object already has, so none of the three calls may leave a mark.
    child->SetScalePercent(100000);
    child->SetRotation(0.0f);
    child->SetScaleType(CGUIDrawable::SCALE_NORMAL);
    EXPECT_FALSE(child->IsMatrixDirty());
    child->SetScalePercent(50000);
    EXPECT_TRUE(child->IsMatrixDirty());
    EXPECT_FLOAT_EQ(child->GetScale(), 0.5f);
    EXPECT_EQ(child->GetScalePercent(), 50000);
}

TEST(CGUIDrawable, CaptionAndTextPosition)
{
    // The text needs a font to be measured, so this test cannot use objects without a desktop.
    DrawableScene scene;
    ASSERT_TRUE(scene.IsReady());
    Tree tree(scene.desktop.get());
    CGUIDrawable* child = tree.Add(tree.root.get(), 0, 0, 80, 20);
    // The key and the shown text are separate, and the caption has to carry both into the
    // drawable.
    olk::CLocString caption("key");
    caption.SetText(u"ab");
    child->SetCaption(caption, false);
    EXPECT_EQ(child->GetCaption().GetKey(), "key");
    EXPECT_TRUE(child->GetCaption().GetText() == u"ab");
    EXPECT_GT(child->GetTextWidth(), 0);
    // The text model's margin follows the x position: it becomes 3 here and 5 with SetTextX, while
    // SetTextY leaves it as it is.
    child->SetTextPos(3, 4);
    EXPECT_EQ(child->GetTextX(), 3);
    EXPECT_EQ(child->GetTextY(), 4);
    EXPECT_EQ(child->GetTextModel()->GetMargin(), 3);
    child->SetTextX(5);
    EXPECT_EQ(child->GetTextModel()->GetMargin(), 5);
    child->SetTextY(9);
    EXPECT_EQ(child->GetTextModel()->GetMargin(), 5);
    EXPECT_EQ(child->GetValidFontIndex(), 0);
}
