// The rows of the base management window's lists in the running game on the shipped packs under the
// display: the home base with a finished building and one under construction. Every part of an
// overview row lies inside the row, its texts fit their labels, and a building's icon is drawn no
// larger than the row; the base page's building list draws its icons the same. The frames are kept
// as build/.../pictures/running-management-rows-*.png for a person to look at.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/KeptPicture.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RunningManagementRows : public RunningManagementGlobe
{
protected:
    // A row's icon: the picture it shows is drawn at its scale, inside the row; just right of it,
    // where an unscaled picture would reach, the row shows the background it has just left of it.
    void ExpectIconInRow(CGUIControl* row, const char* iconName, const KeptPicture& picture)
    {
        CGUIWnd* icon = CGUIWnd::AsWnd(row->FindChild(iconName));
        ASSERT_NE(icon, nullptr);
        ASSERT_FALSE(icon->GetModelName() == "") << "the icon shows a building's picture";
        const float drawnWidth = float(icon->GetWidth()) * icon->GetScale();
        const float drawnHeight = float(icon->GetHeight()) * icon->GetScale();
        EXPECT_GT(drawnWidth, 8.0f);
        EXPECT_LE(float(icon->GetPosY()) + drawnHeight, float(row->GetHeight()));
        EXPECT_LE(float(icon->GetPosX()) + drawnWidth, float(row->GetWidth()));
        const int x = icon->GetAbsPosX(), y = icon->GetAbsPosY();
        const uint32_t background = picture.At(x - 1, row->GetAbsPosY() + row->GetHeight() / 2);
        // The picture's light frame and dark tile are inside its drawn square ...
        EXPECT_GT(picture.CountAwayFrom(x, y, int(drawnWidth), int(drawnHeight), background, 60), int(drawnWidth))
            << "the icon is drawn";
        // ... and the two columns after it are the row's background, from the row's top to its bottom.
        EXPECT_EQ(picture.CountAwayFrom(x + int(drawnWidth) + 1, row->GetAbsPosY() + 1, 2, row->GetHeight() - 2,
                                        background, 30),
                  0)
            << std::hex << background;
    }
};

TEST_F(RunningManagementRows, OverviewRowsKeepTheirPartsAndIconsInsideTheRow)
{
    // The player holds the home base: an archive built, a mine under construction.
    ASSERT_NO_FATAL_FAILURE(StartHoldingHome());
    ASSERT_NE(base, nullptr);
    if (base->state != BASE_OPERATIONAL)
        base->MakeOperational(true);
    ASSERT_GE(base->GetSlotCount(), 2);
    base->selectedSlot = 0;
    ASSERT_TRUE(base->PlaceBuilding(globe->geoGameStruct.buildingDataList.FindByName("Archive")));
    base->CompleteBuilding(0);
    base->selectedSlot = 1;
    ASSERT_TRUE(base->PlaceBuilding(globe->geoGameStruct.buildingDataList.FindByName("Mine")));
    CBuilding* mine = base->GetSlot(1);
    ASSERT_NE(mine, nullptr);
    mine->progress = mine->totalCost / 100 * 37;   // a good third of the way
    base->selectedSlot = -1;
    globe->SelectBase(baseIndex, true);

    // The globe's bases button: the overview.
    shell.window->PostCommand(24, nullptr);
    for (int frame = 0; frame < 10 && shell.game->GetState() != CGameApp::asManagements; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asManagements);
    auto* window = dynamic_cast<CBaseManagementWnd*>(shell.game->GetManagementWnd());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->MainSheet()->GetActiveSheet()->GetNameText(), "SheetBases");
    Frames(2);
    shell.game->GetTutorialWnd()->Hide();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-management-rows-bases", "management-rows-bases.tga"));
    const KeptPicture picture("running-management-rows-bases");
    ASSERT_TRUE(picture.Loaded());

    auto* list = window->FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->GetItemCount(), 2);
    bool constructing = false;   // a row with a percentage
    for (int i = 0; i < list->GetItemCount(); ++i) {
        CGUIControl* row = list->GetItem(i);
        SCOPED_TRACE(i);
        // Every part inside the row: labels and bar within its width, the icon's picture as drawn.
        for (const char* name : {"LabelBaseName", "LabelBuildingName", "LabelBuildingStatus", "Progress", "LabelProgress",
                                 "LabelBuildingETA"}) {
            SCOPED_TRACE(name);
            CGUIWnd* part = CGUIWnd::AsWnd(row->FindChild(name));
            ASSERT_NE(part, nullptr);
            EXPECT_GE(part->GetPosX(), 0);
            EXPECT_LE(part->GetPosX() + part->GetWidth(), row->GetWidth());
            EXPECT_LE(part->GetPosY() + part->GetHeight(), row->GetHeight());
            // Its text, as the window set it, fits the label.
            if (!part->GetCaption().GetText().IsEmpty())
                EXPECT_LE(part->GetTextX() + part->GetTextWidth(), part->GetWidth());
        }
        // The mine's row shows its percentage.
        constructing = constructing || !CGUIWnd::AsWnd(row->FindChild("LabelProgress"))->GetCaption().GetText().IsEmpty();
        ASSERT_NO_FATAL_FAILURE(ExpectIconInRow(row, "LabelIconBuildingType", picture));
    }
    EXPECT_TRUE(constructing);

    // The base page's list of the base's buildings draws its icons in its rows the same way.
    window->SelectSheet(CBaseManagementWnd::PAGE_BASE);
    Frames(2);
    shell.game->GetTutorialWnd()->Hide();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-management-rows-base", "management-rows-base.tga"));
    const KeptPicture basePicture("running-management-rows-base");
    ASSERT_TRUE(basePicture.Loaded());
    auto* buildings = window->FindChildOfClass<CGUIListBox>("ListboxBuildings", "CGUIListBox");
    ASSERT_NE(buildings, nullptr);
    ASSERT_GE(buildings->GetItemCount(), 2);
    for (int i = 0; i < buildings->GetItemCount(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(ExpectIconInRow(buildings->GetItem(i), "ControlIcon", basePicture));
    }
}

} // namespace
