// The manufacture page in the running game on the shipped packs under the display: the player holds
// the home area and has researched "Plate forging", opens the base management window on the page
// from the globe, picks the workshop and the plate it makes and adds one. The queue shows the plate
// and the stocks panel the pool after its price. The frame is kept as build/.../pictures/
// running-sheets-manufacture.png for a person to look at; the research page's frame as
// running-sheets-research.png.

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/economy/CResearch.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RunningSheets : public RunningManagementGlobe
{
protected:
    static std::u16string Text(const CGUIHierarchyObject* parent, const char* name)
    {
        const CGUIWnd* control = parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr;
        return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
    }
    static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
    static int RowOf(CGUIListBox* list, const std::u16string& name)
    {
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (Text(list->GetItem(i), "LabelName") == name)
                return i;
        return -1;
    }
};

TEST_F(RunningSheets, OneAddQueuesThePlateAndLowersTheStocks)
{
    // A new game gives the home area to the humans; here the player holds it.
    ASSERT_NO_FATAL_FAILURE(StartHoldingHome());
    ASSERT_NE(g_GameConfigDB, nullptr);
    // The research that makes the plate.
    CResearch* research = game->GetResearch();
    const int forging = research->researchTemplates.FindByName("Plate forging");
    ASSERT_GE(forging, 0);
    research->MakeKnown(forging);
    const int plateIndex = g_GameConfigDB->equipmentTable.FindByName("Bastion plate");
    ASSERT_GE(plateIndex, 0);
    Equipment& plate = g_GameConfigDB->equipmentTable.Records()[size_t(plateIndex)];
    CResourcePool& pool = globe->GetResourcePool();
    pool.human = 1000, pool.cyborg = 500, pool.psionic = 200;

    // The globe's manufacture button: the window opens on the manufacture page.
    shell.window->PostCommand(32, nullptr);
    for (int frame = 0; frame < 10 && shell.game->GetState() != CGameApp::asManagements; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asManagements);
    auto* window = dynamic_cast<CBaseManagementWnd*>(shell.game->GetManagementWnd());
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->MainSheet()->GetActiveSheet()->GetNameText(), "SheetManufacture");
    Frames(2);

    auto* factories = window->FindChildOfClass<CGUIListBox>("ListboxFacts", "CGUIListBox");
    auto* products = window->FindChildOfClass<CGUIListBox>("ListboxProducts", "CGUIListBox");
    auto* queue = window->FindChildOfClass<CGUIListBox>("ListboxQueueM", "CGUIListBox");
    ASSERT_TRUE(factories && products && queue);
    const CBuildingType* workshop = globe->geoGameStruct.buildingDataList.GetAt(plate.factoryIndex);
    ASSERT_NE(workshop, nullptr);
    const int factoryRow = RowOf(factories, std::u16string(workshop->localisedName.GetText().c_str()));
    ASSERT_GE(factoryRow, 0);
    factories->SelectItem(factoryRow, true);
    const std::u16string plateName = plate.nameText.GetText().c_str();
    const int productRow = RowOf(products, plateName);
    ASSERT_GE(productRow, 0);
    products->SelectItem(productRow, true);
    window->HandleEvent("ButtonProdQueueAdd", CBaseManagementWnd::EV_CLICKED, window->FindChild("ButtonProdQueueAdd"));
    Frames(2);

    ASSERT_EQ(queue->GetItemCount(), 1);
    EXPECT_EQ(Text(queue->GetItem(0), "LabelName"), plateName);
    EXPECT_TRUE(plate.queued);
    EXPECT_EQ(pool.human, 1000 - plate.costHum);
    EXPECT_EQ(pool.cyborg, 500 - plate.costCyb);
    EXPECT_EQ(pool.psionic, 200 - plate.costPsi);
    const CGUIHierarchyObject* remain =
        window->FindSheetControl("SheetManufacture")->FindChild("ContainerCost")->FindChild("PanelRemain");
    EXPECT_EQ(Text(remain, "LabelHuman"), Wide(std::to_string(pool.human)));
    EXPECT_EQ(Text(remain, "LabelCyber"), Wide(std::to_string(pool.cyborg)));
    // The opening raised the page's tutorial topic: put away for the picture.
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-sheets-manufacture", "sheets-manufacture.tga"));

    // The research page of the same window. A new game links the technologies to their
    // laboratory types before the globe has read its types: that link is made here.
    for (CTechnology& technology : research->technologies)
        technology.buildingTypeIndex = globe->geoGameStruct.buildingDataList.FindByName(technology.buildingName.c_str());
    window->Refresh();
    window->SelectSheet(CBaseManagementWnd::PAGE_RESEARCH);
    Frames(2);
    auto* labs = window->FindChildOfClass<CGUIListBox>("ListboxLabs", "CGUIListBox");
    auto* technologies = window->FindChildOfClass<CGUIListBox>("ListboxResearches", "CGUIListBox");
    ASSERT_TRUE(labs && technologies);
    EXPECT_GE(labs->GetItemCount(), 1);
    ASSERT_GE(technologies->GetItemCount(), 1);
    technologies->SelectItem(technologies->GetItemCount() - 1, true);
    window->HandleEvent("ButtonResQueueAdd", CBaseManagementWnd::EV_CLICKED, window->FindChild("ButtonResQueueAdd"));
    Frames(2);
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-sheets-research", "sheets-research.tga"));
}

} // namespace
