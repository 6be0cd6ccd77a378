// The encyclopaedia's item pages on the shipped packs under the display, reached from a new game's
// globe as a player reaches them: every item a page lists shows its own picture (the screens'
// generator's flat drawing for the item's name) in the page's model view, and that picture draws
// in colours: inside the view's box it lays its backdrop over the page drawn without it, and on the
// backdrop a drawing of several colours that are neither the backdrop's nor white. The units' page
// shows its sub-races the same way. The frames are kept as build/.../pictures/running-item-*.png for a
// person to look at.

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/KeptPicture.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"
#include "tests/game/stratgui/RunningReportLog.h"
#include "tests/game/stratgui/StrategicWindowClasses.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class RunningItemPictures : public RunningGlobe
{
protected:
    // The strategic windows are made by their own classes, which read their definitions' custom
    // blocks.
    void SetUp() override
    {
        UseStrategicWindowClasses(true);
        ASSERT_TRUE(RunningReportLog::Open()) << "another log facility is current";
        RunningReportLog::Start([this] { RunningGlobe::SetUp(); });
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        UseStrategicWindowClasses(false);
        const std::vector<std::string> reports = RunningReportLog::Take();
        EXPECT_TRUE(reports.empty()) << reports.size() << " reports:\n" << RunningReportLog::Text(reports);
    }
    static void TearDownTestSuite() { RunningReportLog::Close(); }

    // The frame now up, kept as running-item-<name>.png.
    KeptPicture Take(const std::string& name)
    {
        shell.game->GetTutorialWnd()->Hide();
        Frames(2);
        Picture("running-item-" + name, "items.tga");
        return KeptPicture("running-item-" + name);
    }
    // The encyclopaedia opened from the globe of a new game. With everyKind, every kind of the
    // equipment table then has one piece in the store, as if the game had made or found it, so that
    // the pages list every kind of theirs.
    void OpenTheEncyclopaedia(bool everyKind)
    {
        ASSERT_NO_FATAL_FAILURE(StartOnTheGlobe());
        Frames(2);
        globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
        CGUIHierarchyObject* button = globeWindow->FindChild("ButtonGlossary");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(WaitForTheGlobe(*globeWindow, CGUIWnd::AsWnd(button)));
        globeWindow->HandleEvent("ButtonGlossary", 5, button);
        ASSERT_TRUE(IdleUntil(CGameApp::asGlossaryGeosphere));
        zunopedia = dynamic_cast<CZunopediaWnd*>(shell.game->GetZunopediaWnd());
        ASSERT_NE(zunopedia, nullptr);
        ASSERT_NE(zunopedia->GetTabSheet(), nullptr);
        if (everyKind) {
            ASSERT_NE(g_GameConfigDB, nullptr);
            for (const Equipment& record : g_GameConfigDB->equipmentTable.Records())
                game->AddItemToStore(record, 1);
        }
    }
    // The rows of a page's list that show an entry, by their row number.
    std::vector<int> Entries(const char* page) const
    {
        std::vector<int> rows;
        CGUIListBox* list = zunopedia->GetItemList(page);
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            CGUIWnd* item = list->GetItem(i);
            if (!item->IsHidden() && !(item->GetName() == CZunopediaWnd::HEADER))
                rows.push_back(i);
        }
        return rows;
    }
    // The picture the view shows draws in colours: the frame with it against the frame with the
    // view emptied, inside the view's box. The picture's backdrop is the colour most of its pixels
    // have; its drawing is what is neither the backdrop nor white.
    void ExpectColouredPicture(CGUIWnd* view, const std::string& shot)
    {
        const std::string model = view->GetModelName().c_str();
        const KeptPicture with = Take(shot);
        ASSERT_TRUE(with.Loaded()) << shot;
        view->SetModel("");
        const KeptPicture without = Take(shot + "-bare");
        ASSERT_TRUE(without.Loaded()) << shot;
        view->SetModel(model.c_str());
        const int x0 = view->GetAbsPosX(), y0 = view->GetAbsPosY(), w = view->GetWidth(), h = view->GetHeight();
        ASSERT_GT(w * h, 0);
        std::map<uint32_t, int> counts;   // the changed pixels by colour
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (with.At(x, y) != without.At(x, y))
                    ++counts[with.At(x, y)];
        ASSERT_FALSE(counts.empty()) << shot << ": the picture draws nothing";
        uint32_t backdrop = counts.begin()->first;
        int changed = 0, white = 0, drawing = 0;
        std::set<uint32_t> colours;
        for (const auto& [colour, count] : counts) {
            changed += count;
            if (count > counts[backdrop])
                backdrop = colour;
        }
        for (const auto& [colour, count] : counts) {
            const int low = std::min({int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)});
            if (low >= 225) {
                white += count;
            } else if (KeptPicture::Distance(colour, backdrop) > 60 && count >= 100) {
                drawing += count;
                colours.insert(colour);
            }
        }
        const double area = double(w) * h;
        // The picture fills its view with its backdrop, is not mostly white, and its drawing has
        // parts of several colours of their own.
        EXPECT_GT(changed / area, 0.5) << shot << ": the picture does not fill its view";
        EXPECT_GT(counts[backdrop] / area, 0.3) << shot << ": the picture has no backdrop";
        EXPECT_LT(white / area, 0.4) << shot << ": the picture is mostly white";
        EXPECT_GT(drawing / area, 0.03) << shot << ": the picture's drawing shows no colours";
        EXPECT_GE(colours.size(), 2u) << shot << ": the picture's drawing has one colour";
    }

    CZunopediaWnd* zunopedia = nullptr;
};

// Weapons, devices and armours, with every kind of item in the store: every listed item shows the
// picture drawn for its name, each item a picture of its own, in colours.
TEST_F(RunningItemPictures, EveryListedItemShowsItsOwnColouredPicture)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheEncyclopaedia(true));
    CGUITabSheet* sheets = zunopedia->GetTabSheet();
    std::set<std::string> shown;
    std::set<int> categories;   // the categories of the listed items
    for (const char* page : {"Weapons", "Devices", "Armours"}) {
        SCOPED_TRACE(page);
        sheets->SelectSheetByName(page);
        zunopedia->RefreshActivePage(true);
        CGUIListBox* list = zunopedia->GetItemList(page);
        ASSERT_NE(list, nullptr);
        CGUIWnd* view = CZunopediaWnd::FindControl(zunopedia->GetPage(page), "ViewModel");
        ASSERT_NE(view, nullptr);
        const std::vector<int> rows = Entries(page);
        EXPECT_FALSE(rows.empty()) << "the page lists no item";
        for (int row : rows) {
            zunopedia->SelectListItem(list, row);
            const int storeIndex = list->GetItem(row)->GetTag();
            ASSERT_GE(storeIndex, 0);
            ASSERT_LT(size_t(storeIndex), game->store.items.size());
            const Equipment* record = game->store.items[size_t(storeIndex)]->GetRecord();
            ASSERT_NE(record, nullptr);
            const std::string name = record->name.c_str();
            SCOPED_TRACE(name);
            const std::string expected = screengen::ItemModelFile(name).empty() ? screengen::ModuleModelFile(name)
                                                                                : screengen::ItemModelFile(name);
            EXPECT_FALSE(expected.empty()) << "no picture is drawn for it";
            EXPECT_EQ(std::string(view->GetModelName().c_str()), expected);
            EXPECT_FALSE(view->IsHidden());
            EXPECT_TRUE(shown.insert(expected).second) << expected << " shown twice";
            categories.insert(record->category);
            std::string file = name;
            for (char& c : file)
                c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
            ExpectColouredPicture(view, std::string(page) + "-" + file);
        }
    }
    // Every soldier's item the generator draws whose category a page lists was listed (the pages
    // list no packs and no Wargot hides).
    ASSERT_FALSE(shown.empty());
    for (const std::string& item : screengen::PictureNames(screengen::PictureKind::Item)) {
        const int row = g_GameConfigDB->equipmentTable.FindByName(item.c_str());
        ASSERT_GE(row, 0) << item;
        if (categories.count(g_GameConfigDB->equipmentTable.Records()[size_t(row)].category))
            EXPECT_EQ(shown.count(screengen::ItemModelFile(item)), 1u) << item << " is on no item page";
    }
    zunopedia->OnReturn();
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
}

// The units' page shows the first listed sub-race's picture in colours as well.
TEST_F(RunningItemPictures, TheUnitsPageShowsASubRacesColouredPicture)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheEncyclopaedia(false));
    zunopedia->GetTabSheet()->SelectSheetByName("Units");
    zunopedia->RefreshActivePage(false);
    CGUIListBox* list = zunopedia->GetItemList("Units");
    ASSERT_NE(list, nullptr);
    const std::vector<int> rows = Entries("Units");
    ASSERT_FALSE(rows.empty());
    zunopedia->SelectListItem(list, rows.front());
    CGUIWnd* view = CZunopediaWnd::FindControl(zunopedia->GetPage("Units"), "ViewModel");
    ASSERT_NE(view, nullptr);
    const std::string model = view->GetModelName().c_str();
    EXPECT_NE(model.find("SubRaces/"), std::string::npos) << model;
    ExpectColouredPicture(view, "units");
    zunopedia->OnReturn();
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
}

} // namespace
