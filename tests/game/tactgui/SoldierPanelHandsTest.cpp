// A soldier panel's weapon views over a new game's soldier holding the shipped items: a two-handed
// weapon fills the one weapon view with the panel's ammunition bar; two one-handed items fill the two
// hand views with a bar each; shift shows what he holds once his plan has run, alt what he holds now.

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CHandPanel.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "platform/PlatKeys.h"
#include "tests/data/ShippedFloorUnits.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string WindowLayout()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "TactGameWnd")
            return screengen::WindowText(file, true);
    return "";
}

class SoldierPanelHands : public ShippedFloorUnits
{
protected:
    SoldierPanelHands() : ShippedFloorUnits(true) {}

    void SetUp() override
    {
        ShippedFloorUnits::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        root->InitNewGame();
        game->PlaceInitialSquad();
        CStratUnit* recruit = game->barracks.GetSquadUnit(0);
        ASSERT_NE(recruit, nullptr);
        soldier = mng->CreateUnit(recruit);
        ASSERT_NE(soldier, nullptr);
        soldier->actSquad = soldier->origSquad = 0;
        ASSERT_TRUE(soldier->Place(SFieldId{0, 4, 4}, 0));
        mng->AssignSquadSlot(0, soldier->id);
        seam.SetPlatforms(map.get());
        seam.SetUnits(mng.get());
        tact.SetUnitSeam(&seam);
        window = std::make_unique<CTactGameWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(WindowLayout().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        window->SetGame(&tact);
    }
    void TearDown() override
    {
        if (window) {
            window->SetGame(nullptr);
            desktop.GetGUIWndManager()->ForgetWindow(window.get());
            window.reset();
        }
        tact.SetUnitSeam(nullptr);
        soldier = nullptr;
        ShippedFloorUnits::TearDown();
    }

    // The soldier's hands emptied, then the named items put in them (none for an empty name); the
    // items' ids come back.
    void Hold(const char* right, const char* left, int& rightId, int& leftId)
    {
        CInventory* inventory = soldier->currentData->inventory;
        ASSERT_NE(inventory, nullptr);
        while (inventory->TakeFirstItem(SLOT_RIGHT_HAND)) {
        }
        while (inventory->TakeFirstItem(SLOT_LEFT_HAND)) {
        }
        rightId = leftId = -1;
        struct Hand
        {
            const char* name;
            int slot;
            int& id;
        };
        for (const Hand& hand : {Hand{right, SLOT_RIGHT_HAND, rightId}, Hand{left, SLOT_LEFT_HAND, leftId}}) {
            if (!*hand.name)
                continue;
            std::unique_ptr<CItem> item = CItem::CreateItemByName(hand.name);
            ASSERT_NE(item, nullptr) << hand.name;
            hand.id = item->tagId;
            ASSERT_TRUE(soldier->GetStratUnit()->PlaceItem(std::move(item), hand.slot)) << hand.name;
        }
        ASSERT_EQ(soldier->GetHandItem(2, 0, false) ? soldier->GetHandItem(2, 0, false)->tagId : -1, rightId);
        ASSERT_EQ(soldier->GetHandItem(1, 0, false) ? soldier->GetHandItem(1, 0, false)->tagId : -1, leftId);
    }
    void Key(int key, bool down)
    {
        desktop.GetGUIWndManager()->HandleEvent(down ? GUIWndManager::EV_KEY_DOWN : GUIWndManager::EV_KEY_UP, key,
                                                0, 0, false, true);
    }
    static bool Shown(const CGUIWnd* control) { return control && !control->IsHidden(); }

    // What the panel shows: the one weapon view's item (-1: the two hand views instead) or the two
    // hand views' items (-1 for an empty hand), and which of the three bars stand.
    void ExpectPanel(int weaponId, int rightId, int leftId)
    {
        const CTactGameWnd::SoldierSlot& slot = window->GetSoldierSlot(0);
        ASSERT_NE(slot.weapon, nullptr);
        ASSERT_NE(slot.rightWeapon, nullptr);
        ASSERT_NE(slot.leftWeapon, nullptr);
        ASSERT_NE(slot.weaponModel, nullptr);
        ASSERT_NE(slot.rightModel, nullptr);
        ASSERT_NE(slot.leftModel, nullptr);
        ASSERT_NE(slot.ammoBar, nullptr);
        ASSERT_NE(slot.ammoBarRight, nullptr);
        ASSERT_NE(slot.ammoBarLeft, nullptr);
        EXPECT_STREQ(slot.ammoBar->GetNameText(), "Ammobar1");
        const bool one = weaponId >= 0;
        EXPECT_EQ(Shown(slot.weapon), one);
        EXPECT_EQ(Shown(slot.rightWeapon), !one);
        EXPECT_EQ(Shown(slot.leftWeapon), !one);
        // The views shown hold their items (a hidden view's item is not the player's to see).
        if (one) {
            EXPECT_EQ(slot.weaponModel->GetItemId(), weaponId);
        } else {
            EXPECT_EQ(slot.rightModel->GetItemId(), rightId);
            EXPECT_EQ(slot.leftModel->GetItemId(), leftId);
        }
        EXPECT_EQ(Shown(slot.ammoBar), one);
        EXPECT_EQ(Shown(slot.ammoBarRight), !one && rightId >= 0);
        EXPECT_EQ(Shown(slot.ammoBarLeft), !one && leftId >= 0);
    }

    CTactUnit* soldier = nullptr;
    CUnitMngSeam seam;
    CTactGame tact;
    ControlTestDesktop desktop;
    std::unique_ptr<CTactGameWnd> window;
};

TEST_F(SoldierPanelHands, TwoHandedFillsTheWeaponViewAndTwoItemsTheHandViews)
{
    int knife = -1, scanner = -1, rifle = -1, none = -1;
    // Knife and scanner, as his plan will leave him.
    ASSERT_NO_FATAL_FAILURE(Hold("Tallow knife", "Pulse scanner", knife, scanner));
    window->UpdateSoldierPanels();
    ExpectPanel(-1, knife, scanner);
    soldier->CopyPlannedData();
    // Now the two-handed rifle.
    ASSERT_NO_FATAL_FAILURE(Hold("Vessel rifle", "", rifle, none));
    ASSERT_TRUE(soldier->GetHandItem(2, 0, false)->IsTwoHanded());
    ASSERT_FALSE(soldier->UsesPlannedState(0));
    window->UpdateSoldierPanels();
    ExpectPanel(rifle, -1, -1);

    // Shift: the planned hands; alt, and no key: the present ones.
    struct Case
    {
        const char* what;
        int key;   // 0: none
        int weapon, right, left;
    };
    for (const Case& c : {Case{"shift", plat::VK_SHIFT, -1, knife, scanner}, Case{"no key", 0, rifle, -1, -1},
                          Case{"alt", plat::VK_MENU, rifle, -1, -1}, Case{"shift again", plat::VK_SHIFT, -1, knife, scanner}}) {
        SCOPED_TRACE(c.what);
        if (c.key)
            Key(c.key, true);
        window->UpdateSoldierPanels();
        ExpectPanel(c.weapon, c.right, c.left);
        if (c.key)
            Key(c.key, false);
    }
}

}   // namespace
