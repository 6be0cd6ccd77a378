// Faces and items moved with the pointer through the window manager's input, as the player moves
// them: a face of the soldiers' list taken onto an occupied squad place swaps the two soldiers, a
// squad face taken onto the list leaves the squad, and a composed store item picked up by a click
// and let go on its own entry goes back to the store.
#include "game/equipgui/CEquipWnd.h"

#include "game/equipgui/CSoldierPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/items/CItem.h"
#include "game/strat/economy/CStore.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/game/equipgui/SoldierPagesSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace pagestest;

namespace {

class FaceDrag : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            startedHere = true;
        }
        store.countKind = 1;
        app = new BasicApp(nullptr, "");
        manager = new GUIWndManager;
        desktop = new MainDesktopWnd(manager, "", nullptr, 0, 0, 1024, 768);
        desktop->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        app->AddWindow(desktop);
        app->SetMainWnd(desktop);
        app->SetActiveWnd(desktop);
        desktop->Show();
        manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
        equip = new CEquipWnd(desktop);
        ASSERT_EQ(equip->LoadDefinitionFromString(TeamManagementLayout().c_str()), 0);
        equip->RefreshLook();
        equip->SetEquipment(&rules);
        manager->OpenWindow(equip);
        manager->SetActiveWindow(equip);
        manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
    }
    void TearDown() override
    {
        delete app;   // the desktop, its manager and the window with it
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        if (startedHere)
            plat::Shutdown();
        Pages::TearDown();
    }
    CGUIWnd* Place(int place)
    {
        char name[16];
        std::snprintf(name, sizeof name, "UnitSlot%d", place);
        return CGUIWnd::AsWnd(equip->FindChild(name));
    }
    CXichtPanel* SquadFace(int place)
    {
        return dynamic_cast<CXichtPanel*>(CSoldierPanel::GetFaceControl(Place(place)));
    }
    CGUIListBox* Available() { return dynamic_cast<CGUIListBox*>(equip->FindChild("ListboxAvailable")); }
    CXichtPanel* ListFace(int entry)
    {
        return dynamic_cast<CXichtPanel*>(Available()->GetItem(entry)->FindChild("ControlFace"));
    }
    void MoveTo(int x, int y, int buttons)
    {
        const GUIWndManager::InputState& state = manager->GetInputState();
        manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - state.x, y - state.y, buttons, false, true);
        equip->OnUpdate();
    }
    // A press and a release on the control's centre.
    void Click(CGUIWnd* control)
    {
        ASSERT_NE(control, nullptr);
        const int x = control->GetAbsoluteX() + control->GetWidth() / 2, y = control->GetAbsoluteY() + control->GetHeight() / 2;
        MoveTo(x, y, 0);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x, y, 1, false, true);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x, y, 0, false, true);
        equip->OnUpdate();
    }
    // A press on the control's centre, held moves to the target's centre and the release there.
    void Drag(CGUIWnd* from, CGUIWnd* to)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        const int x0 = from->GetAbsoluteX() + from->GetWidth() / 2, y0 = from->GetAbsoluteY() + from->GetHeight() / 2;
        const int x1 = to->GetAbsoluteX() + to->GetWidth() / 2, y1 = to->GetAbsoluteY() + to->GetHeight() / 2;
        MoveTo(x0, y0, 0);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x0, y0, 1, false, true);
        for (int step = 1; step <= 10; ++step)
            MoveTo(x0 + (x1 - x0) * step / 10, y0 + (y1 - y0) * step / 10, 1);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x1, y1, 0, false, true);
        equip->OnUpdate();
    }

    BasicApp* app = nullptr;
    GUIWndManager* manager = nullptr;
    MainDesktopWnd* desktop = nullptr;
    CEquipWnd* equip = nullptr;
    bool startedHere = false;
};

}   // namespace

TEST_F(FaceDrag, AListFaceDraggedOntoAnOccupiedPlaceSwapsTheSoldiers)
{
    CStratUnit* member = Recruit(0);
    CStratUnit* spare = Recruit(-1);
    equip->SetMode(0);
    equip->Refresh();
    ASSERT_EQ(Available()->GetItemCount(), 1);
    ASSERT_NO_FATAL_FAILURE(Drag(ListFace(0), Place(0)));
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    EXPECT_EQ(barracks.GetSquadUnit(0), spare);
    EXPECT_TRUE(barracks.IsCrewMember(member->id));
    ASSERT_NE(SquadFace(0), nullptr);
    EXPECT_EQ(SquadFace(0)->GetUnit(), spare);
    ASSERT_EQ(Available()->GetItemCount(), 1);
    EXPECT_EQ(ListFace(0)->GetUnit(), member);
}

TEST_F(FaceDrag, ASquadFaceDraggedOntoTheListLeavesTheSquad)
{
    CStratUnit* member = Recruit(0);
    CStratUnit* other = Recruit(1);
    equip->SetMode(0);
    equip->Refresh();
    ASSERT_NO_FATAL_FAILURE(Drag(SquadFace(1), Available()));
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    EXPECT_FALSE(barracks.IsInSquad(other->id));
    EXPECT_TRUE(barracks.IsInSquad(member->id));
    ASSERT_EQ(Available()->GetItemCount(), 1);
    EXPECT_EQ(ListFace(0)->GetUnit(), other);
}

// The composed rifle taken up comes back as an entry of its own; the entry it was let go on leaves
// the list while the drop is still being delivered to it.
TEST_F(FaceDrag, AComposedStoreItemLetGoOnItsOwnEntryGoesBackToTheStore)
{
    Recruit(0);
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    rifle->attachments.ReplaceAt(0, table.Make("Compensator"));
    const int id = store.AddItem(std::move(rifle), 1);
    equip->SetMode(0);
    equip->Refresh();
    CGUIWnd* control = CGUIWnd::AsWnd(equip->FindItemControl(0, id));
    ASSERT_NE(control, nullptr);
    const int x = control->GetAbsoluteX() + control->GetWidth() / 2, y = control->GetAbsoluteY() + control->GetHeight() / 2;
    Click(control);   // taken up: it follows the pointer
    ASSERT_NE(rules.GetMouseItem(), nullptr);
    MoveTo(x, y, 0);
    manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x, y, 1, false, true);
    manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x, y, 0, false, true);
    equip->OnUpdate();
    EXPECT_EQ(rules.GetMouseItem(), nullptr);
    EXPECT_EQ(equip->GetDraggedObject(), nullptr);
    int fitted = 0;
    for (const auto& item : store.items)
        if (item->GetCount(1) > 0 && item->attachments.HasAny())
            ++fitted;
    EXPECT_EQ(fitted, 1);
    CGUIListBox* list = dynamic_cast<CGUIListBox*>(equip->FindChild("Store"));
    ASSERT_NE(list, nullptr);
    int listed = 0;
    int index = 0;
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (const CStoreItem* entry = store.FindById(list->GetItem(i)->GetTag(), index))
            listed += entry->attachments.HasAny() ? 1 : 0;
    EXPECT_EQ(listed, 1);
}
