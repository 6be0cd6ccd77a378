// The base management window in the running game on the shipped packs under the display: the home
// base with three buildings opens on its page from the globe, the base view shows the base inside
// its round mask with a label and a line for every building, a click on a building picks its slot,
// and the overview lists one row per building. The frames are kept as build/.../pictures/
// running-management-base.png, running-management-bases.png and running-management-globe.png (the
// globe window's small view of the same base afterwards) for a person to look at.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/core/math/Vector2.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class RunningManagement : public RunningManagementGlobe
{
protected:
    // The colour of the desktop pixel (x, y from the top) of the last frame.
    void Pixel(int x, int y, unsigned char rgb[3])
    {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glReadBuffer(GL_BACK);
        glReadPixels(x, shell.window->GetClientHeight() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
};

TEST_F(RunningManagement, TheBasePageShowsTheBaseWithItsLabelsAndPicksASlot)
{
    // The player holds the home area.
    ASSERT_NO_FATAL_FAILURE(StartHoldingHome());
    ASSERT_NE(base, nullptr);
    if (base->state != BASE_OPERATIONAL)
        base->MakeOperational(true);
    ASSERT_GE(base->GetSlotCount(), 3);
    const char* buildings[3] = {"Archive", "Mine", "Watchtower"};
    for (int slot = 0; slot < 3; ++slot) {
        base->selectedSlot = slot;
        ASSERT_TRUE(base->PlaceBuilding(globe->geoGameStruct.buildingDataList.FindByName(buildings[slot]))) << slot;
        base->CompleteBuilding(slot);
    }
    base->selectedSlot = -1;
    globe->SelectBase(baseIndex, true);

    // The globe's base button: the window opens on the base page.
    shell.window->PostCommand(28, nullptr);
    for (int frame = 0; frame < 10 && shell.game->GetState() != CGameApp::asManagements; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asManagements);
    auto* window = dynamic_cast<CBaseManagementWnd*>(shell.game->GetManagementWnd());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_STREQ(window->MainSheet()->GetActiveSheet()->GetNameText(), "SheetBaseManagement");
    Frames(5);
    CBaseViewPanel* panel = window->GetBaseViewPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetScene(), nullptr);

    // A label for each building, each line aimed at its building and ending near it.
    int labels = 0;
    for (const BaseLabelEntry& entry : panel->GetLabels()) {
        if (!entry.label)
            continue;
        ++labels;
        const CBuilding* slot = base->GetSlot(entry.slot);
        ASSERT_TRUE(slot && slot->buildingNode);
        Vector2 screen(0.0f, 0.0f);
        ASSERT_TRUE(slot->buildingNode->ProjectToScreen(screen));
        const float bx = screen.x, by = float(shell.window->GetClientHeight()) - screen.y;
        ASSERT_NE(entry.line, nullptr);
        const float sx = float(entry.line->GetAbsPosX()), sy = float(entry.line->GetAbsPosY());
        // The line points from the label towards the building: heading rotation + half a turn.
        const float towards = HeadingAngle(bx - sx, sy - by);
        const float pointing = WrapAngle(entry.line->GetRotation() / 57.295826f + 3.1415927f);
        EXPECT_LT(std::fabs(AngleDifference(towards, pointing)), 0.05f) << entry.slot;
        // Its length stops 16 pixels short of the building.
        const float reach = std::hypot(bx - sx, by - sy);
        EXPECT_NEAR(entry.lineLength, std::max(0.0f, reach - 16.0f), 20.0f) << entry.slot;
        EXPECT_GE(entry.label->GetPosY(), CBaseViewPanel::LABEL_TOP);
    }
    EXPECT_EQ(labels, 3);

    // The mask keeps the corner free of the scene; the centre shows the base. The tutorial's topic
    // that the opening raised is put away for the picture.
    shell.game->GetTutorialWnd()->Hide();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-management-base", "management-base.tga"));
    unsigned char corner[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
    Pixel(panel->GetAbsPosX() + 3, panel->GetAbsPosY() + 3, corner);
    Pixel(panel->GetAbsPosX() + panel->GetWidth() / 2, panel->GetAbsPosY() + panel->GetHeight() / 2 + 40, centre);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 60);
    EXPECT_GT(std::abs(int(centre[0]) - corner[0]) + std::abs(int(centre[1]) - corner[1]) +
                  std::abs(int(centre[2]) - corner[2]),
              30);

    // A click on a building's projected centre picks its slot.
    const CBuilding* picked = base->GetSlot(1);
    Vector2 screen(0.0f, 0.0f);
    ASSERT_TRUE(picked->buildingNode->ProjectToScreen(screen));
    panel->OnLeftDown(int(screen.x), shell.window->GetClientHeight() - int(screen.y));
    EXPECT_NE(panel->GetPickedNode(), nullptr);
    EXPECT_TRUE(picked->HasNode(panel->GetPickedNode()));
    EXPECT_EQ(base->selectedSlot, 1);
    EXPECT_TRUE(window->GetSlotSelection().buildingSelected);
    EXPECT_EQ(window->GetSlotSelection().slot, 1);

    // The overview: one row per building of the player's bases.
    window->SelectSheet(CBaseManagementWnd::PAGE_BASES);
    Frames(2);
    auto* rows = window->FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetItemCount(), int(window->GetBuildingInfos().size()));
    EXPECT_GE(rows->GetItemCount(), 3);
    ASSERT_NO_FATAL_FAILURE(Picture("running-management-bases", "management-bases.tga"));

    // Escape returns to the globe.
    window->OnKeyDown(CBaseManagementWnd::KEY_ESCAPE, 0, 0);
    Frames(3);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    // The globe window's small view shows the same base, without labels.
    CBaseViewPanel* small = globeWindow->GetBaseViewPanel();
    ASSERT_NE(small, nullptr);
    // The interface fades back in while the camera returns.
    for (int frame = 0; frame < 300; ++frame)
        shell.App().Idle();
    EXPECT_TRUE(small->IsSmall());
    EXPECT_TRUE(small->GetLabels().empty());
    EXPECT_FALSE(small->IsHidden());
    EXPECT_NE(small->GetScene(), nullptr);
    shell.game->GetTutorialWnd()->Hide();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-management-globe", "management-globe.tga"));
}

} // namespace
