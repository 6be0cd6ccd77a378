// The scene, item and dummy-item panels: one model per shown item, the drag flags of selectable and
// fixed controls, two panels swapping what they show, the slot kind a control stands for by where
// it lies, the flat picture of an item without a camera, and the model drawn in the control's
// rectangle on a real context, also the shipped rifle through the shipped item camera.
#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CItemPanel.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/items/ItemSceneFixture.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <memory>
#include <string>

using namespace itemtest;

namespace {

using ItemPanels = ItemSceneTest;

// Puts a plain named control under a parent and returns it, so calls can nest:
// AddNamed(AddNamed(holder, "_Items"), "AmmoItem") builds a path two levels deep. The name is set
// before the control is added.
CGUIControl* AddNamed(CGUIWnd* parent, const char* name)
{
    auto* control = new CGUIControl(parent);
    control->SetName(name);
    parent->AddChild(control, false);
    return control;
}

TEST_F(ItemPanels, ShowingAnotherItemRebuildsTheSceneWithOneModel)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> scope = table.Make("Long scope");
    // The panel gets raw item pointers and is declared after the items. Locals are destroyed in
    // reverse order, so both items outlive it.
    CDummyItemPanel panel(nullptr);
    panel.SetItem(rifle.get(), true);
    ASSERT_NE(panel.GetModelNode(), nullptr);
    // The count is kept as a yardstick instead of a fixed number. If the rifle's meshes stayed
    // behind when the scope is shown, the later count would be larger than this one. The
    // comparison relies on both fixture items having equally many meshes.
    const int meshesOfOne = panel.GetSceneObject().CountMeshNodes();
    EXPECT_GT(meshesOfOne, 0);
    EXPECT_EQ(panel.GetSceneObject().GetCameraCount(), 1);
    EXPECT_STREQ(panel.GetNameText(), "ControlItem");
    EXPECT_EQ(panel.GetTag(), rifle->tagId);

    panel.SetItem(scope.get(), true);
    EXPECT_EQ(panel.GetSceneObject().CountMeshNodes(), meshesOfOne);
    EXPECT_EQ(panel.GetSceneObject().GetCameraCount(), 1);
    EXPECT_EQ(panel.GetTag(), scope->tagId);

    panel.ClearModel();
    // Clearing must remove the meshes from the scene as well as forget the node, so both are
    // checked.
    EXPECT_EQ(panel.GetModelNode(), nullptr);
    EXPECT_EQ(panel.GetSceneObject().CountMeshNodes(), 0);
    panel.ClearModel();   // nothing shown: nothing to delete

    // No item: an empty scene, no id.
    panel.SetItem(nullptr, true);
    EXPECT_EQ(panel.GetModelNode(), nullptr);
    // A tag of -1 means that no item is shown.
    EXPECT_EQ(panel.GetTag(), -1);
    EXPECT_FALSE(panel.HasItem());
}

TEST_F(ItemPanels, AnItemWithoutACameraShowsTheFlatPictureAndNoModel)
{
    std::unique_ptr<CItem> kit = table.Make("Medikit");
    CDummyItemPanel panel(nullptr);
    panel.SetItem(kit.get(), false);
    EXPECT_EQ(panel.GetModelNode(), nullptr);
    EXPECT_EQ(panel.GetSceneObject().GetCameraCount(), 0);
    // The item still counts as held though its model node is null, so a null node must not be read
    // as an empty control.
    EXPECT_TRUE(panel.HasItem());
    EXPECT_EQ(panel.GetTag(), kit->tagId);
}

TEST_F(ItemPanels, AFixedControlStaysPutWhileASelectableOneMovesWithTheLeftButton)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CGUIControl root(nullptr);
    auto* fixed = new CDummyItemPanel(&root);
    root.AddChild(fixed, false);
    fixed->SetPos(10, 20);
    // The second argument decides whether the control can be moved. With false, TryBeginMove
    // returns null, the root gets no dragged object and the position stays at 10, 20.
    fixed->SetItem(rifle.get(), false);
    EXPECT_FALSE(fixed->IsMoveEnabled());
    EXPECT_EQ(fixed->TryBeginMove(false), nullptr);
    EXPECT_EQ(root.GetDraggedObject(), nullptr);
    EXPECT_EQ(fixed->GetPosX(), 10);
    EXPECT_EQ(fixed->GetPosY(), 20);

    // The same item is set again with only the flag changed, so the flags must be applied even
    // when the item is not new.
    fixed->SetItem(rifle.get(), true);
    EXPECT_TRUE(fixed->IsMoveEnabled());
    EXPECT_TRUE(fixed->IsDragEnabled());

    // A drag panel moves from the start, and its clones keep the flags.
    CItemPanel dragged(nullptr);
    EXPECT_TRUE(dragged.IsMoveEnabled());
    EXPECT_TRUE(dragged.IsDragEnabled());
    // Clone hands back a raw pointer that the caller owns. SetItem was not called on the source,
    // so the flags seen here do not come from showing an item.
    std::unique_ptr<CGUIControl> clone(dragged.Clone());
    EXPECT_TRUE(clone->IsClass("CItemPanel"));
    EXPECT_TRUE(clone->IsMoveEnabled());
    EXPECT_TRUE(clone->IsDragEnabled());
}

TEST_F(ItemPanels, ExchangingTwoControlsSwapsTheirScenesIdsAndTexts)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> scope = table.Make("Long scope");
    CDummyItemPanel a(nullptr), b(nullptr);
    a.SetItem(rifle.get(), true);
    b.SetItem(scope.get(), true);
    olk::CLocString text;
    text.SetText(olk::CWString(u"left"));
    a.SetCaption(text, false);
    // The scene pointers are taken before the exchange. Comparing them afterwards proves that the
    // scenes themselves change hands and are not rebuilt from the items.
    UScene* sceneOfA = a.GetSceneObject().GetScene();
    UScene* sceneOfB = b.GetSceneObject().GetScene();
    a.Exchange(&b);
    EXPECT_EQ(a.GetTag(), scope->tagId);
    EXPECT_EQ(b.GetTag(), rifle->tagId);
    EXPECT_EQ(a.GetSceneObject().GetScene(), sceneOfB);
    EXPECT_EQ(b.GetSceneObject().GetScene(), sceneOfA);
    // Only the first panel had a caption, so after the swap the second reads "left" and the first
    // is empty.
    EXPECT_EQ(Narrow(b.GetCaption().GetText()), "left");
    EXPECT_EQ(Narrow(a.GetCaption().GetText()), "");
    // Exchanging with null or with itself must change nothing: the first panel still carries the
    // scope's tag.
    a.Exchange(nullptr);
    a.Exchange(&a);
    EXPECT_EQ(a.GetTag(), scope->tagId);
}

TEST_F(ItemPanels, ClassNamesAndAncestorsFollowTheFamily)
{
    // The ancestor lists are padded with null to three entries, and the loop below skips the
    // padding.
    struct Case { std::unique_ptr<CGUIControl> control; const char* name; const char* ancestors[3]; };
    Case cases[3];
    cases[0] = {std::make_unique<CScenePanel>(nullptr, 0), "CScenePanel", {"CGUIControl", nullptr, nullptr}};
    cases[1] = {std::make_unique<CDummyItemPanel>(nullptr), "CDummyItemPanel", {"CScenePanel", "CGUIControl", nullptr}};
    cases[2] = {std::make_unique<CItemPanel>(nullptr), "CItemPanel", {"CDummyItemPanel", "CScenePanel", "CGUIControl"}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.control->GetClassName(), c.name);
        EXPECT_TRUE(c.control->IsClass(c.name));
        for (const char* ancestor : c.ancestors) {
            if (ancestor) {
                EXPECT_TRUE(c.control->IsDerivedFrom(ancestor)) << ancestor;
            }
        }
        // A class outside the family must be refused, otherwise an IsDerivedFrom that agreed to
        // everything would pass.
        EXPECT_FALSE(c.control->IsDerivedFrom("CEquipPanel"));
        std::unique_ptr<CGUIControl> clone(c.control->Clone());
        EXPECT_STREQ(clone->GetClassName(), c.name);
        // A clone draws a scene of its own.
        if (auto* panel = dynamic_cast<CScenePanel*>(c.control.get())) {
            // The static cast relies on the clone having its source's class, which the name check
            // above has just compared.
            EXPECT_NE(static_cast<CScenePanel*>(clone.get())->GetSceneObject().GetScene(),
                      panel->GetSceneObject().GetScene());
        }
    }
}

TEST(CDummyItemPanelKind, AnItemControlStandsForTheSlotItLiesIn)
{
    CGUIControl root(nullptr);
    // The holder is the outer control, and inner is the list inside it, or null when the item
    // control lies directly in the holder. The Store row builds Store, _Items, ListboxPanel and
    // then the item control, and expects kind 0.
    struct Case { const char* holder; const char* inner; int kind; };
    const Case cases[] = {
        {"Store", "ListboxPanel", 0}, {"ListboxAmmo", "AmmoItem", 1}, {"RightHand", nullptr, 4},
        {"Backpack", nullptr, 6},     {"Square12", nullptr, 39},      {"Undefined", nullptr, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        CGUIControl* holder = AddNamed(&root, c.holder);
        CGUIWnd* parent = c.inner ? AddNamed(AddNamed(holder, "_Items"), c.inner) : holder;
        auto* control = new CDummyItemPanel(parent);
        parent->AddChild(control, false);
        EXPECT_EQ(CDummyItemPanel::GetListKind(control), c.kind);
    }
    // In a soldier's grid: a square of the slot's control.
    CGUIControl* square = AddNamed(AddNamed(&root, "Belt"), "Square01");
    auto* inGrid = new CDummyItemPanel(square);
    square->AddChild(inGrid, false);
    // The same sort of square gives 39 directly under the root but 5 inside Belt, so the kind
    // comes from the control around the square. A null control also gives 39, the answer when no
    // slot is found.
    EXPECT_EQ(CDummyItemPanel::GetListKind(inGrid), 5);
    EXPECT_EQ(CDummyItemPanel::GetListKind(nullptr), 39);
}

TEST_F(ItemPanels, AnItemControlDrawsTheModelInItsRectangle)
{
    // This check comes before the render target is made, so a machine without a context skips the
    // test instead of failing it.
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    target.Clear();
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CDummyItemPanel panel(nullptr);
    // The rectangle is position and size: it covers 64 to 192 both ways, which puts its centre at
    // 128, 128 and leaves x = 20 outside.
    panel.SetRect(64, 64, 128, 128);
    panel.SetItem(rifle.get(), true);
    panel.Draw();
    const std::vector<uint8_t> pixels = target.Read();
    // The centre of the control is lit; outside the control nothing is drawn.
    const std::array<int, 3> centre = SceneTarget::At(pixels, 128, 128);
    // The three channels are summed against a low threshold, so the test asks whether something
    // was drawn and not for an exact shade.
    EXPECT_GT(centre[0] + centre[1] + centre[2], 30);
    const std::array<int, 3> outside = SceneTarget::At(pixels, 20, 128);
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);

    // Hidden, the scene draws nothing.
    target.Clear();
    panel.HideScene();
    panel.Draw();
    // Without the clearing above, the lit pixel of the first drawing would still be read here.
    const std::array<int, 3> hidden = SceneTarget::At(target.Read(), 128, 128);
    EXPECT_EQ(hidden[0] + hidden[1] + hidden[2], 0);
}

TEST_F(ItemPanels, TheShippedItemCameraSeesTheShippedRifle)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    // The items are modelled where the right hand holds them: the camera must look there.
    const auto shipped = [](const char* path) {
        // A file that cannot be opened yields an empty string, which the assertions below turn
        // into a clear failure before anything is drawn.
        std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string camera = shipped("Tactical/Configs/Cameras/ItemCamera.txt");
    const std::string model = shipped("Tactical/Models/Items/vessel_rifle.txt");
    ASSERT_FALSE(camera.empty());
    ASSERT_FALSE(model.empty());
    world->archive.Write("shippedcamera.txt", camera);
    world->archive.Write("vessel_rifle.txt", model);
    // The row is pointed at the copies in the test archive before the rifle is made from it.
    table.Row("Assault rifle").ifaceModel = "vessel_rifle.txt";
    table.Row("Assault rifle").camera = "shippedcamera.txt";
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    target.Clear();
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CDummyItemPanel panel(nullptr);
    // This spans 32 to 224 across and 96 to 160 down, so the centre is again 128, 128.
    panel.SetRect(32, 96, 192, 64);   // a store entry's wide picture
    panel.SetItem(rifle.get(), true);
    panel.Draw();
    const std::vector<uint8_t> pixels = target.Read();
    const std::array<int, 3> centre = SceneTarget::At(pixels, 128, 128);
    EXPECT_GT(centre[0] + centre[1] + centre[2], 30);
}

}   // namespace
