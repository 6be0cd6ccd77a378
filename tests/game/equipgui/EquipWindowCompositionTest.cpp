// The equipment window's compositions, read from its generated definition: a store rifle fitted
// with a scope and named, a composition cancelled by Escape leaving the store as it was, a
// soldier's rifle taken apart in his hand, a drone's body composed while the drone is the active
// soldier, and the soldier's model following him into the inventory panel's scene.
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CInventoryPanel.h"
#include "game/items/CInventory.h"
#include "game/items/CItemModifier.h"
#include "game/items/SEquipTransaction.h"
#include "tests/game/equipgui/SoldierPagesSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pagestest;

namespace {

// Slot kinds of the store and of a rifle's places.
constexpr int SLOT_STORE = 0;
constexpr int SLOT_MUZZLE = 17;
constexpr int SLOT_VISOR = 18;

class TestWindow : public CEquipWnd
{
public:
    TestWindow() : CEquipWnd(nullptr) {}
    void PostLeave(int code) override { posted.push_back(code); }
    std::vector<int> posted;
};

class EquipWindowComposition : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        store.countKind = 1;
        CEquipmentManager::SetItemIdCounter(100);
        equip = std::make_unique<TestWindow>();
        ASSERT_EQ(equip->LoadDefinitionFromString(TeamManagementLayout().c_str()), 0);
        equip->RefreshLook();
        equip->SetEquipment(&rules);
        soldier = Soldier(1, 1);
        for (const CInventory& record : db().inventoryTable.Records())
            if (record.name == "Human")
                soldier->SetInventory(std::make_unique<CInventory>(record));
        barracks.RemoveFromCrew(soldier->id);
        ASSERT_TRUE(barracks.AddUnitToSquad(soldier->id, 0, true, false));
    }
    void TearDown() override
    {
        equip.reset();
        Pages::TearDown();
    }

    void Click(const char* name)
    {
        CGUIWnd* button = equip->FindButton(name);
        ASSERT_NE(button, nullptr) << name;
        equip->HandleEvent(name, 5, button);
    }
    // The store item of the id is dragged into the composition's place of the slot kind.
    bool DropFromStore(int storeId, int kind)
    {
        const int tag = rules.TakeToMouseBag(storeId, SLOT_STORE, nullptr);
        SEquipTransaction t;
        t.ResetSimple();
        t.simple[0].itemId = tag;
        t.simple[0].sourceLocation = SLOT_MOUSE_BAG;
        t.simple[0].targetLocation = kind;
        return rules.ExecuteTransaction(t);
    }
    std::u16string NameBoxText() { return TextOf(CGUIWnd::AsWnd(equip->FindChild("EditboxSetName"))); }
    CStoreItem* Entry(int storeId)
    {
        int index = 0;
        return store.FindById(storeId, index);
    }
    // A rifle with a compensator at its muzzle, tagged.
    std::unique_ptr<CItem> FittedRifle()
    {
        std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
        rifle->attachments.ReplaceAt(0, table.Make("Compensator"));
        rifle->tagId = CEquipmentManager::NextItemId();
        return rifle;
    }

    std::unique_ptr<TestWindow> equip;
    CStratUnit* soldier = nullptr;
};

}   // namespace

TEST_F(EquipWindowComposition, AStoreRifleIsFittedWithAScopeAndNamed)
{
    const int rifleId = store.AddItem(table.Make("Assault rifle"), 3);
    const int scopeId = store.AddItem(table.Make("Long scope"), 2);
    equip->Refresh();
    equip->SelectItem(rules.GetItemAt(SLOT_STORE, rifleId), SLOT_STORE, rifleId, true);
    Click("ButtonCompose");

    ASSERT_TRUE(equip->IsComposing());
    EXPECT_FALSE(equip->IsDroneComposing());
    EXPECT_EQ(NameBoxText(), u"Assault rifle 01");
    EXPECT_TRUE(equip->IsButtonUsable("ButtonCancelCompose"));
    // The store offers what fits the frame: the scope, not another rifle.
    ASSERT_EQ(store.visible.size(), 1u);
    EXPECT_EQ(store.items[size_t(store.visible[0])]->storeItemId, scopeId);

    ASSERT_TRUE(DropFromStore(scopeId, SLOT_VISOR));
    olk::CLocString name;
    name.SetText(olk::CWString(u"Marksman"));
    equip->FindButton("EditboxSetName")->SetCaption(name, false);
    Click("ButtonSetName");

    EXPECT_FALSE(equip->IsComposing());
    EXPECT_FALSE(equip->IsButtonUsable("ButtonCancelCompose"));
    EXPECT_EQ(Entry(rifleId)->count, 2);
    EXPECT_EQ(Entry(scopeId)->count, 1);
    // The fitted rifle is an entry of its own, named, and the selection.
    ASSERT_EQ(rules.GetPrimaryKind(), int(SLOT_STORE));
    CStoreItem* composed = Entry(rules.lastPrimarySelection.tagInt);
    ASSERT_NE(composed, nullptr);
    EXPECT_NE(composed->storeItemId, rifleId);
    EXPECT_EQ(composed->count, 1);
    EXPECT_EQ(std::u16string(composed->GetName().GetText().c_str()), u"Marksman");
    ASSERT_NE(composed->attachments.GetAt(1), nullptr);
    EXPECT_STREQ(composed->attachments.GetAt(1)->definitionName.c_str(), "Long scope");
    // Composing it again offers its own name.
    Click("ButtonCompose");
    EXPECT_EQ(NameBoxText(), u"Marksman");
}

TEST_F(EquipWindowComposition, EscapeCancelsTheCompositionAndStaysOnTheScreen)
{
    const int rifleId = store.AddItem(table.Make("Assault rifle"), 3);
    const int scopeId = store.AddItem(table.Make("Long scope"), 2);
    equip->SetMode(0);
    equip->Refresh();
    equip->SelectItem(rules.GetItemAt(SLOT_STORE, rifleId), SLOT_STORE, rifleId, true);
    Click("ButtonCompose");
    ASSERT_TRUE(DropFromStore(scopeId, SLOT_VISOR));
    EXPECT_EQ(Entry(scopeId)->count, 1);

    EXPECT_EQ(equip->OnKeyDown(27, 0, 0), 0);
    EXPECT_FALSE(equip->IsComposing());
    EXPECT_TRUE(equip->posted.empty());
    EXPECT_EQ(Entry(rifleId)->count, 3);
    EXPECT_EQ(Entry(scopeId)->count, 2);
    EXPECT_EQ(store.items.size(), 2u);
    EXPECT_FALSE(Entry(rifleId)->attachments.HasAny());
    EXPECT_EQ(rules.GetPrimaryKind(), int(SLOT_STORE));
    EXPECT_EQ(rules.lastPrimarySelection.tagInt, rifleId);
    // Escape now leaves.
    equip->OnKeyDown(27, 0, 0);
    EXPECT_EQ(equip->posted, std::vector<int>{47});
}

TEST_F(EquipWindowComposition, ASoldiersRifleIsTakenApartInHisHand)
{
    std::unique_ptr<CItem> rifle = FittedRifle();
    CItem* held = rifle.get();
    const int tag = held->tagId;
    ASSERT_TRUE(soldier->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
    equip->Refresh();
    equip->SelectItem(held, SLOT_RIGHT_HAND, tag, true);
    Click("ButtonDecompose");

    EXPECT_FALSE(equip->IsComposing());
    ASSERT_EQ(soldier->GetRightHandItem(), held);
    EXPECT_FALSE(held->attachments.HasAny());
    CStoreItem* compensator = store.FindByTemplateName("Compensator");
    ASSERT_NE(compensator, nullptr);
    EXPECT_EQ(compensator->count, 1);
    EXPECT_EQ(rules.GetPrimaryKind(), int(SLOT_RIGHT_HAND));
    EXPECT_EQ(rules.lastPrimarySelection.tagInt, tag);
}

TEST_F(EquipWindowComposition, ASoldiersItemInTheFrameGoesBackWhenAnotherSoldierIsChosen)
{
    std::unique_ptr<CItem> rifle = FittedRifle();
    CItem* held = rifle.get();
    ASSERT_TRUE(soldier->PlaceItem(std::move(rifle), SLOT_RIGHT_HAND));
    CStratUnit* other = Soldier(1, 1);
    equip->Refresh();
    equip->SelectUnit(soldier->id, true, true);
    equip->SelectItem(held, SLOT_RIGHT_HAND, held->tagId, true);
    Click("ButtonCompose");
    ASSERT_TRUE(equip->IsComposing());
    EXPECT_EQ(NameBoxText(), u"Assault rifle");   // it carries an add-on: its own name
    // The frame stands for his hands now: what it holds is what the lookups find.
    EXPECT_EQ(rules.GetItemAt(SLOT_MUZZLE, -1), equip->GetEquipment()->modifier->GetAttached("Muzzle"));

    equip->SelectUnit(other->id, false, true);
    EXPECT_FALSE(equip->IsComposing());
    EXPECT_EQ(soldier->GetRightHandItem(), held);
    EXPECT_NE(held->attachments.GetAt(0), nullptr);
    // Its compensator went to the store with the working copy and came out again.
    const CStoreItem* compensator = store.FindByTemplateName("Compensator");
    EXPECT_TRUE(!compensator || compensator->count == 0);
}

TEST_F(EquipWindowComposition, ADronesBodyIsComposedWhileTheDroneIsChosen)
{
    // A drone carries its body in the right hand and a copy of it as armour.
    CStratUnit* drone = Soldier(11, 28);
    for (const CInventory& record : db().inventoryTable.Records())
        if (record.name == "Human")
            drone->SetInventory(std::make_unique<CInventory>(record));
    std::unique_ptr<CItem> body = table.Make("Scout drone");
    body->tagId = CEquipmentManager::NextItemId();
    drone->EquipDroneBody(std::move(body), true);
    ASSERT_TRUE(drone->IsDrone());
    ASSERT_NE(drone->GetDroneBody(), nullptr);
    equip->Refresh();

    equip->SelectUnit(drone->id, true, true);
    ASSERT_TRUE(equip->IsDroneComposing());
    EXPECT_EQ(rules.compositionOwner, drone);
    EXPECT_EQ(rules.modifier->sourceLocation, int(SLOT_UNDEFINED));
    EXPECT_FALSE(equip->IsButtonUsable("ButtonCancelCompose"));
    EXPECT_TRUE(NameBoxText().empty());
    // Choosing him again keeps the composition; another soldier ends it.
    equip->SelectUnit(drone->id, true, true);
    EXPECT_TRUE(equip->IsDroneComposing());
    equip->SelectUnit(soldier->id, false, true);
    EXPECT_FALSE(equip->IsComposing());
    EXPECT_EQ(rules.compositionOwner, nullptr);
    ASSERT_NE(drone->GetDroneBody(), nullptr);
    EXPECT_STREQ(drone->GetDroneBody()->definitionName.c_str(), "Scout drone");
    // Leaving the screen from the drone finishes its composition first.
    equip->SelectUnit(drone->id, false, true);
    ASSERT_TRUE(equip->IsDroneComposing());
    equip->SetMode(0);
    Click("ButtonReturn");
    EXPECT_FALSE(equip->IsComposing());
    EXPECT_EQ(equip->posted, std::vector<int>{47});
}
