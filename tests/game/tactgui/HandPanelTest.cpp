// The hand view of a soldier panel's weapon control: an item shown again or replaced keeps one model
// in the view's scene, its name is the enclosing control's tooltip, and an empty hand takes the
// picture away but leaves that tooltip; without an enclosing control nothing gets a tooltip.

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/tactgui/CHandPanel.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/items/ItemSceneFixture.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace itemtest;

namespace {

class HandPanel : public ItemSceneTest
{
protected:
    static std::u16string Tooltip(const CGUIWnd& control) { return control.GetTooltip().GetText().c_str(); }
    static std::u16string Name(const CItem& item) { return item.GetName().GetText().c_str(); }
};

TEST_F(HandPanel, AnItemShownTwiceKeepsOneModelAndAnEmptyHandKeepsTheTooltip)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> scope = table.Make("Long scope");
    ControlTestWindow weapon;
    auto* hand = new CHandPanel(&weapon);
    weapon.AddChild(hand, false);
    ASSERT_EQ(hand->GetParent(), &weapon);

    hand->SetItem(rifle.get());
    ASSERT_NE(hand->GetModelNode(), nullptr);
    const int meshesOfOne = hand->GetSceneObject().CountMeshNodes();
    EXPECT_GT(meshesOfOne, 0);
    EXPECT_EQ(hand->GetItemId(), rifle->tagId);
    EXPECT_STREQ(hand->GetNameText(), "ControlItem");
    EXPECT_EQ(Tooltip(weapon), Name(*rifle));

    // The same item again, then another: still one model and one camera.
    hand->SetItem(rifle.get());
    EXPECT_EQ(hand->GetSceneObject().CountMeshNodes(), meshesOfOne);
    EXPECT_EQ(hand->GetSceneObject().GetCameraCount(), 1);
    hand->SetItem(scope.get());
    EXPECT_EQ(hand->GetSceneObject().CountMeshNodes(), meshesOfOne);
    EXPECT_EQ(hand->GetSceneObject().GetCameraCount(), 1);
    EXPECT_EQ(hand->GetItemId(), scope->tagId);
    EXPECT_EQ(Tooltip(weapon), Name(*scope));

    // None: no model, no id, and the weapon control keeps its tooltip.
    hand->SetItem(nullptr);
    EXPECT_EQ(hand->GetModelNode(), nullptr);
    EXPECT_EQ(hand->GetSceneObject().CountMeshNodes(), 0);
    EXPECT_EQ(hand->GetItemId(), -1);
    EXPECT_FALSE(hand->HasItem());
    EXPECT_EQ(Tooltip(weapon), Name(*scope));
}

TEST_F(HandPanel, WithoutAnEnclosingControlNothingTakesTheTooltip)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    CHandPanel hand(nullptr);
    ASSERT_EQ(hand.GetParent(), nullptr);
    hand.SetItem(rifle.get());
    EXPECT_EQ(hand.GetItemId(), rifle->tagId);
    EXPECT_EQ(hand.GetSceneObject().GetCameraCount(), 1);
    hand.SetParentTooltip(rifle->GetName());
    hand.SetItem(nullptr);
    EXPECT_EQ(hand.GetItemId(), -1);
}

}   // namespace
