// The team management window in the running game on the shipped packs under the display: from the
// globe's squad button it shows the initial squad's faces and the store's Vessel rifles, a rifle
// dragged with the pointer onto the right hand's squares goes into the soldier's hand and the store
// reads one fewer, and Return goes back to the globe. The frames are kept as build/.../pictures/
// running-team-squad.png and running-team-rifle.png for a person to look at.

#include "game/equipgui/CEquipWnd.h"
#include "game/equipgui/CInventoryPanel.h"
#include "game/equipgui/CSoldierPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class RunningTeam : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_TEAM_MANAGEMENT, &CEquipWnd::Make);
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        SetGameWindowMaker(GW_TEAM_MANAGEMENT, nullptr);
    }
    // The pointer's path through the window manager's input: a press on from, held moves to to, the
    // release there, a frame of the game after each step.
    void MouseDrag(CGUIWnd* from, CGUIWnd* to)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        GUIWndManager* manager = shell.window->GetGUIWndManager();
        ASSERT_NE(manager, nullptr);
        const int x0 = from->GetAbsoluteX() + from->GetWidth() / 2, y0 = from->GetAbsoluteY() + from->GetHeight() / 2;
        const int x1 = to->GetAbsoluteX() + to->GetWidth() / 2, y1 = to->GetAbsoluteY() + to->GetHeight() / 2;
        auto moveTo = [&](int x, int y, int buttons) {
            const GUIWndManager::InputState& state = manager->GetInputState();
            manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - state.x, y - state.y, buttons, false, true);
            shell.Frame();
        };
        manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
        moveTo(x0, y0, 0);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x0, y0, 1, false, true);
        for (int step = 1; step <= 8; ++step)
            moveTo(x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8, 1);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x1, y1, 0, false, true);
        Frames(2);
    }
};

TEST_F(RunningTeam, TheSquadScreenShowsTheSquadAndARifleDraggedIntoAHandStaysThere)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
    game->PlaceInitialSquad();
    CBarracks& barracks = game->barracks;
    CSquad& squad = barracks.GetActiveSquad();
    ASSERT_NE(squad.GetUnit(0), nullptr);

    // The globe's squad button.
    shell.window->PostCommand(46, nullptr);
    ASSERT_TRUE(IdleUntil(CGameApp::asSquadManagement));
    auto* team = dynamic_cast<CEquipWnd*>(shell.game->GetTeamManagementWnd());
    ASSERT_NE(team, nullptr);
    EXPECT_FALSE(team->IsHidden());
    Frames(3);
    for (int place = 0; place < squad.GetSlotCount(); ++place) {
        SCOPED_TRACE(place);
        char name[16];
        std::snprintf(name, sizeof name, "UnitSlot%d", place);
        auto* face = dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(CGUIWnd::AsWnd(team->FindChild(name))));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetUnit(), squad.GetUnit(place));
        EXPECT_EQ(face->IsHidden(), squad.GetUnit(place) == nullptr);
    }
    // The active soldier's hands are emptied into the store first: the initial squad comes armed.
    CStratUnit* soldier = barracks.GetActiveUnit();
    ASSERT_NE(soldier, nullptr);
    for (int slot : {SLOT_RIGHT_HAND, SLOT_LEFT_HAND})
        game->equipment.ReturnActiveUnitSlotItems(slot);
    ASSERT_EQ(soldier->GetRightHandItem(), nullptr);
    team->RefreshUnitViews();
    team->FillStoreList();
    Frames(2);
    CStore& store = game->store;
    CStoreItem* rifles = store.FindByTemplateName("Vessel rifle");
    ASSERT_NE(rifles, nullptr);
    const int before = rifles->count;
    ASSERT_GT(before, 0);
    CGUIControl* rifle = team->FindItemControl(0, rifles->storeItemId);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NO_FATAL_FAILURE(Picture("running-team-squad", "team-squad.tga"));

    // The rifle onto the right hand of the active soldier.
    CGUIWnd* hand = CGUIWnd::AsWnd(team->GetInventoryPanel()->FindChild("RightHand"));
    ASSERT_NE(hand, nullptr);
    CGUIWnd* square = CGUIWnd::AsWnd(hand->FindChild("Square00"));
    ASSERT_NO_FATAL_FAILURE(MouseDrag(rifle, square));
    const CItem* held = soldier->GetRightHandItem();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(std::string(held->GetRecord() ? held->GetRecord()->name.c_str() : ""), "Vessel rifle");
    EXPECT_EQ(rifles->count, before - 1);
    EXPECT_EQ(game->equipment.GetMouseItem(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Picture("running-team-rifle", "team-rifle.tga"));

    // Return: back to the globe.
    team->HandleEvent("ButtonReturn", 5, team->FindChild("ButtonReturn"));
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
    EXPECT_TRUE(team->IsHidden());
}

}   // namespace
