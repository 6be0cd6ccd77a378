// The item and equipment panel controls the strategic screens read from their definitions: what an
// item control shows and carries, that list templates clone them, and the armour protection labels.
#include "game/equipgui/CDummyItemPanel.h"
#include "game/equipgui/CEquipPanel.h"
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"
#include "tests/game/stratgui/SpaceshipFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string TextOf(const CGUIWnd* control)
{
    std::string out;
    for (const char16_t* c = control ? control->GetCaption().GetText().c_str() : nullptr; c && *c; ++c)
        out += char(*c);
    return out;
}

} // namespace

TEST(ItemPanels, AShipItemControlShowsTheItemAndCarriesItsId)
{
    shiptest::ShipWorld world;
    ASSERT_EQ(world.loadResult, 0);
    std::unique_ptr<CItem> item = CItem::CreateItem(world.Row("NMS Stores"));
    CDummyItemPanel panel(nullptr);
    panel.SetName("DummyItem");
    SetUpShipItemControl(&panel, item.get(), 42, true);
    EXPECT_STREQ(panel.GetNameText(), "ControlItem");
    EXPECT_EQ(panel.GetTag(), 42);
    EXPECT_EQ(TextOf(&panel), "NMS Stores");
    EXPECT_TRUE(panel.IsDragEnabled());
    EXPECT_TRUE(panel.HasItem());
    // No configuration here: the shape has no picture, and the record names no camera.
    EXPECT_TRUE(panel.GetPictureName().IsEqual(""));
    EXPECT_EQ(panel.GetModelNode(), nullptr);

    std::unique_ptr<CGUIControl> copy(panel.Clone());
    ASSERT_TRUE(copy->IsClass("CDummyItemPanel"));
    EXPECT_EQ(copy->GetTag(), 42);
    EXPECT_TRUE(static_cast<CDummyItemPanel*>(copy.get())->HasItem());

    // Shown without an item it is empty and cannot be dragged.
    SetUpShipItemControl(&panel, nullptr, 42, true);
    EXPECT_EQ(panel.GetTag(), -1);
    EXPECT_EQ(TextOf(&panel), "");
    EXPECT_FALSE(panel.IsDragEnabled());
    EXPECT_FALSE(panel.HasItem());
    SetUpShipItemControl(&panel, item.get(), 7, false);
    EXPECT_FALSE(panel.IsDragEnabled());
    EXPECT_EQ(panel.GetTag(), 7);

    // A plain control of a template takes the name, the id and the flag.
    CGUIControl plain(nullptr);
    SetUpShipItemControl(&plain, item.get(), 9, true);
    EXPECT_STREQ(plain.GetNameText(), "ControlItem");
    EXPECT_EQ(plain.GetTag(), 9);
    EXPECT_TRUE(plain.IsDragEnabled());
    SetUpShipItemControl(nullptr, item.get(), 9, true);
}

TEST(ItemPanels, TheEquipmentPanelShowsAnArmourRecordsProtectionByDamageClass)
{
    itemtest::ItemServicesTable services;   // damage types 0..3 of classes 1, 1, 2, 3
    CEquipPanel panel(nullptr);
    auto* container = new CGUIControl(&panel);
    container->SetName("ContainerArmor");
    panel.AddChild(container, false);
    for (const char* name : {"LabelProjectile", "LabelEnergy", "LabelMechanical", "LabelBurn"}) {
        auto* label = new CGUIControl(container);
        label->SetName(name);
        container->AddChild(label, false);
    }
    Equipment record;
    record.armour = std::make_shared<Armours>();
    record.armour->protection = {0.5f, 0.75f, 0.25f, 1.0f};
    panel.ShowRecordArmour(&record);
    auto label = [&](const char* name) { return TextOf(CGUIWnd::AsWnd(container->FindChild(name))); };
    // A row without a "Protection" child takes the value itself.
    EXPECT_EQ(label("LabelProjectile"), "37%");   // class 1: 1 - (0.5 + 0.75) / 2, truncated
    EXPECT_EQ(label("LabelEnergy"), "75%");
    EXPECT_EQ(label("LabelMechanical"), "0%");
    EXPECT_EQ(label("LabelBurn"), "100%");        // no damage type of class 4
    // Without an armour part the labels stay; a panel without "LabelPsi" is no fault.
    record.armour.reset();
    panel.ShowRecordArmour(&record);
    EXPECT_EQ(label("LabelProjectile"), "37%");
    panel.ShowRecordArmour(nullptr);
    EXPECT_EQ(label("LabelEnergy"), "75%");
}
