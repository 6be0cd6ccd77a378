// Every strategic screen reached in turn from a new game on the shipped packs under the display, the
// way a player reaches it: the globe, the briefing of the first mission, the mission won and its
// squad home; the five management pages from the globe's buttons once the player holds the home
// capital and the three diplomacy dialogs; the encyclopaedia's pages, the spaceship once the story
// offers it and the Myrmecol once its phase begins (the story's later steps are stood in for by the
// strategic model's own changes). Each frame differs from the bare background and from the screen
// before it, and the log holds no report when a test ends: neither one that would end the process
// nor one the engine answers with its own fallback. The frames are kept as
// build/.../pictures/running-screens-*.png for a person to look at.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/ItemServices.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/RunningReportLog.h"
#include "tests/game/stratgui/StrategicWindowClasses.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A kept picture's pixels, row 0 at the top.
struct Shot
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    static Shot Load(const std::string& png)
    {
        Shot shot;
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, png.c_str(), 0);
        if (!bitmap)
            return shot;
        shot.width = int(FreeImage_GetWidth(bitmap));
        shot.height = int(FreeImage_GetHeight(bitmap));
        shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                RGBQUAD c{};
                FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(shot.height - 1 - y), &c);
                shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] =
                    uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
            }
        FreeImage_Unload(bitmap);
        return shot;
    }
    // The share of the pixels of the box (all of the picture when w is 0) that differ from other's.
    double DifferingShare(const Shot& other, int x = 0, int y = 0, int w = 0, int h = 0) const
    {
        if (other.width != width || other.height != height || width == 0)
            return 0.0;
        if (w == 0)
            w = width, h = height;
        int differing = 0, all = 0;
        for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
                const size_t i = size_t(row) * size_t(width) + size_t(column);
                ++all;
                differing += pixels[i] != other.pixels[i] ? 1 : 0;
            }
        return all ? double(differing) / all : 0.0;
    }
    // Red + green + blue of a pixel; -1 outside the picture.
    int Brightness(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        const uint32_t c = pixels[size_t(y) * size_t(width) + size_t(x)];
        return int(c >> 16 & 0xff) + int(c >> 8 & 0xff) + int(c & 0xff);
    }
    // The pixels of the box brighter, and darker, than the given brightness.
    int CountBrighter(int x, int y, int w, int h, int than) const
    {
        int n = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                n += Brightness(column, row) > than ? 1 : 0;
        return n;
    }
    int CountDarker(int x, int y, int w, int h, int than) const
    {
        int n = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                n += Brightness(column, row) >= 0 && Brightness(column, row) < than ? 1 : 0;
        return n;
    }
    // The share of the picture that is near white.
    double WhiteShare() const { return width ? double(CountBrighter(0, 0, width, height, 3 * 245)) / (width * height) : 0.0; }
};

// The face of a window drawn dark: nearly none of it light, and its corner inside the frame dark.
void ExpectDarkWindow(const Shot& shot, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_LT(shot.WhiteShare(), 0.02);
    EXPECT_LT(double(shot.CountBrighter(0, 0, shot.width, shot.height, 3 * 190)) / (shot.width * shot.height), 0.25);
    EXPECT_LT(shot.Brightness(12, 40), 3 * 80);
}

class RunningScreens : public tacttest::RunningMissionFixture
{
protected:
    void SetUp() override
    {
        UseStrategicWindowClasses(true);
        ASSERT_TRUE(RunningReportLog::Open()) << "another log facility is current";
        RunningReportLog::Start([this] { RunningMissionFixture::SetUp(); });
    }
    void TearDown() override
    {
        RunningMissionFixture::TearDown();
        UseStrategicWindowClasses(false);
        // Every screen opened without a report, from the application's start on.
        const std::vector<std::string> reports = RunningReportLog::Take();
        EXPECT_TRUE(reports.empty()) << reports.size() << " reports:\n" << RunningReportLog::Text(reports);
    }
    static void TearDownTestSuite() { RunningReportLog::Close(); }
    // A click on a window's control, as the toolkit delivers it.
    void Press(CGUIWnd* window, const char* name)
    {
        CGUIHierarchyObject* control = window->FindChild(name);
        ASSERT_NE(control, nullptr) << name;
        window->HandleEvent(name, 5, control);
    }
    // The bare background: the desktop with no window shown.
    void TakeBackground()
    {
        shell.game->GetMainMenuWnd()->Hide();
        Frames(2);
        Picture("running-screens-background", "screens.tga");
        background = Shot::Load(std::string(TESSARINE_PICTURE_DIR) + "/running-screens-background.png");
        ASSERT_GT(background.width, 0);
    }
    // As a player, a button of the globe is pressed once the globe is back from the screen before and
    // shows it: the window and the button take input and the globe's camera is at rest. (The game's
    // flag of a pending screen change stays set on the globe: it is no sign of the return.)
    void PressOnTheGlobe(CGeosphereWnd& globe, const char* name)
    {
        CGUIWnd* button = CGUIWnd::AsWnd(globe.FindChild(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(WaitForTheGlobe(globe, button)) << name << ": the globe did not come back";
        Press(&globe, name);
    }
    // The frame of the screen now up, kept as running-screens-<name>.png: it differs from the bare
    // background over a tenth of the picture at least, and from the screen before it.
    Shot Take(const std::string& name)
    {
        // The tutorial's topics that a screen raises are put away for the picture, as a player would.
        shell.game->GetTutorialWnd()->Hide();
        Frames(2);
        Picture("running-screens-" + name, "screens.tga");
        Shot shot = Shot::Load(std::string(TESSARINE_PICTURE_DIR) + "/running-screens-" + name + ".png");
        EXPECT_GT(shot.width, 0) << name;
        if (background.width > 0) {
            EXPECT_GT(shot.DifferingShare(background), 0.1) << name << " looks like the bare background";
        }
        if (previous.width > 0) {
            EXPECT_GT(shot.DifferingShare(previous), 0.005) << name << " looks like the screen before it";
        }
        previous = shot;
        return shot;
    }

    // The bare background taken, then a new game on the globe with the tutorial put away: its
    // window and strategic game.
    void OpenNewGame(CGeosphereWnd*& globeWindow, CStratGame*& strat)
    {
        ASSERT_NO_FATAL_FAILURE(TakeBackground());
        ASSERT_TRUE(StartNewGame());
        shell.game->GetTutorialWnd()->Hide();
        shell.game->GetGameRoot()->SetCanShowTutorial(false);
        globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        ASSERT_NE(globeWindow, nullptr);
        strat = globeWindow->GetStratGame();
        ASSERT_NE(strat, nullptr);
        // The globe's first frames (its first drawing is long in a sanitizer build) pass with the
        // clock stopped, as a player sees the globe before starting its clock.
        for (int frame = 0; frame < 2; ++frame)
            shell.App().Idle();
    }

    Shot background, previous;
};

TEST_F(RunningScreens, TheGlobeAndTheFirstMissionsBriefingAreDrawnAndTheSquadComesHome)
{
    // The globe of the new game, its clock run until the first mission shows.
    CGeosphereWnd* globeWindow = nullptr;
    CStratGame* strat = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNewGame(globeWindow, strat));
    auto* globe = static_cast<CGeosphere*>(strat->GetGeosphere());
    PlaySeconds(*globeWindow, 3 * 3600, [strat] { return AnyMissionShown(*strat); });
    Press(globeWindow, "ButtonStop");
    const Shot globeShot = Take("globe");
    // "ButtonResearch" is drawn by its skin at its defined place (disabled until the player holds a
    // base, it is drawn all the same).
    CGUIDrawable* research = CGUIDrawable::AsDrawable(globeWindow->FindChild("ButtonResearch"));
    ASSERT_NE(research, nullptr);
    EXPECT_GT(globeShot.DifferingShare(background, research->GetAbsPosX(), research->GetAbsPosY(),
                                       research->GetWidth(), research->GetHeight()),
              0.8);

    // The first mission's briefing, from a click on its marker.
    for (int m = 0; m < strat->missionManager.GetMissionCount() && !first; ++m)
        if (CMission* mission = strat->missionManager.GetMission(m); mission && mission->shown)
            first = mission;
    ASSERT_NE(first, nullptr);
    const GeoPoint* point = globe->geoGameStruct.geoPointsList.Get(first->geoPointId);
    ASSERT_NE(point, nullptr);
    globeWindow->ClickGlobeAt(point->longitude, point->latitude, false);
    ASSERT_TRUE(IdleUntil(CGameApp::asBriefing));
    auto* briefing = dynamic_cast<CBriefingWnd*>(shell.game->GetBriefingWnd());
    ASSERT_NE(briefing, nullptr);
    Take("briefing");

    // Launched, won by the console, debriefed: the squad comes home to the globe.
    Press(briefing, "ButtonLaunch");
    ASSERT_TRUE(IdleUntil(CGameApp::asDeployment));
    Frames(3);
    Take("deployment");
    ASSERT_NO_FATAL_FAILURE(tacttest::ConfirmDeployment(*shell.game));
    ASSERT_TRUE(IdleUntil(CGameApp::asTacticalGame));
    CTactGame* tact = CTactGame::GetCurrent();
    ASSERT_NE(tact, nullptr);
    Frames(3);
    // The tactical window asks whether the squad stays in the won area: No leaves for the debriefing.
    AnswerDialogs(false);
    ASSERT_TRUE(tact->GetObjectives().CheckMissionEnd(true));
    // The decided mission waits for what its scene still plays before the debriefing.
    for (int frame = 0; frame < 8000 && shell.game->GetState() != CGameApp::asDebriefing; ++frame)
        shell.App().Idle();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asDebriefing);
    // The squad is re-equipped as it comes home from what it took along, which its soldiers may
    // all use: no message stops the way home (one would be closed here and counted).
    auto* message = dynamic_cast<CGUIDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(message, nullptr);
    int messages = 0;
    message->SetApp(nullptr);
    message->SetPump([message, &messages] {
        ++messages;
        message->EndModal();
    });
    // The debriefing tells the won mission; Enter leaves it.
    auto* debriefing = dynamic_cast<CDebriefingWnd*>(shell.game->GetDebriefingWnd());
    ASSERT_NE(debriefing, nullptr);
    EXPECT_FALSE(debriefing->IsHidden());
    EXPECT_EQ(std::u16string(debriefing->Control("LabelCaption")->GetCaption().GetText().c_str()),
              u"Mission accomplished");
    Frames(3);
    Take("debriefing");
    EXPECT_EQ(debriefing->OnKeyDown(CDebriefingWnd::KEY_ENTER, 1, 0), 0);
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
    EXPECT_EQ(messages, 0);
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    Frames(3);
    Take("globe-home");
    // The won mission is closed and its marker has left the globe.
    EXPECT_TRUE(first->missionDone);
    EXPECT_FALSE(first->shown);
    EXPECT_EQ(first->marker, nullptr);

    // It was the story's first mission, at the home capital: won, it made the home base the player's
    // main base. The management buttons open, the areas around the player's become known, a click
    // on one selects it, and "Seek a mission" may be ticked for it.
    EXPECT_EQ(first->missionStoryOrigin, 23);
    ASSERT_TRUE(strat->strategicAI.player.OwnsCapitalArea());
    // The panels follow the model once the way back to the globe has ended.
    CGUIWnd* bases = CGUIWnd::AsWnd(globeWindow->FindChild("ButtonBases"));
    ASSERT_NE(bases, nullptr);
    for (int frame = 0; frame < 300 && bases->IsDisabled(); ++frame)
        shell.App().Idle();
    for (const char* name : {"ButtonBases", "ButtonBaseManagement", "ButtonResearch", "ButtonManufacture",
                             "ButtonDiplomacy"}) {
        CGUIWnd* button = CGUIWnd::AsWnd(globeWindow->FindChild(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->IsDisabled()) << name;
    }
    const CGeoAreas& areas = globe->geoGameStruct.geoAreasList;
    const int home = strat->FindHomeArea();
    ASSERT_GE(home, 0);
    int neighbour = -1;
    for (const AreaNeighbour& next : areas[size_t(home)].neighbours)
        if (neighbour < 0 && next.area >= 0 && areas[size_t(next.area)].areaeOwner != AREA_PLAYER &&
            areas[size_t(next.area)].baseIndex >= 0 && !globe->HasVisibleAreaMission(next.area, true))
            neighbour = next.area;
    ASSERT_GE(neighbour, 0);
    const GeoPoint* near = globe->geoGameStruct.geoPointsList.Get(strat->strategicAI.AreaGeoPoint(neighbour));
    ASSERT_NE(near, nullptr);
    globeWindow->ClickGlobeAt(near->longitude, near->latitude, false);
    Frames(2);
    EXPECT_EQ(globe->selectedAreaId, neighbour);
    CGUIWnd* seek = CGUIWnd::AsWnd(globeWindow->FindChild("CheckboxInduceMission"));
    ASSERT_NE(seek, nullptr);
    EXPECT_FALSE(seek->IsDisabled());
}

// The five management pages from the globe's buttons once the player holds the home capital, and
// the diplomacy page's three dialogs.
TEST_F(RunningScreens, TheManagementPagesAndDiplomacyDialogsAreDrawnInTurn)
{
    CGeosphereWnd* globeWindow = nullptr;
    CStratGame* strat = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNewGame(globeWindow, strat));
    auto* globe = static_cast<CGeosphere*>(strat->GetGeosphere());
    Press(globeWindow, "ButtonStop");
    // The player holds the home capital once the story's first mission is won (the test above); this
    // one plays no mission, and the strategic model's own owner change gives it, with its base made
    // operational as it is once set up.
    if (!strat->strategicAI.player.OwnsCapitalArea()) {
        const int home = strat->FindHomeArea();
        ASSERT_GE(home, 0);
        strat->strategicAI.SetAreaOwner(home, AREA_PLAYER);
        SubTerritory* area = globe->geoGameStruct.geoAreasList.GetArea(home);
        ASSERT_NE(area, nullptr);
        area->conectivityMark = true;
        // As the player's main base is given: its terminal placed, the base made operational.
        globe->geoGameStruct.basesList.PlaceTerminal(area->baseIndex);
        if (CBase* base = globe->geoGameStruct.basesList.Get(area->baseIndex); base && base->state != BASE_OPERATIONAL)
            base->MakeOperational(true);
        globe->SelectBase(area->baseIndex, true);
    }
    Frames(3);
    ASSERT_TRUE(strat->strategicAI.player.OwnsCapitalArea());
    CGUIWnd* basesButton = CGUIWnd::AsWnd(globeWindow->FindChild("ButtonBases"));
    ASSERT_NE(basesButton, nullptr);
    EXPECT_FALSE(basesButton->IsDisabled());
    Take("globe-base");

    // The diplomacy page lists the races the player is in relation with; the story's first contact is
    // stood in for with the humans when the opening made none.
    bool related = false;
    for (const auto& state : strat->diplomacy.racesRelation)
        related = related || state.isRelation;
    if (!related) {
        strat->diplomacy.racesRelation[1].isRelation = true;
        strat->diplomacy.racesRelation[1].relationValue = 20;
        strat->diplomacy.racesRelation[1].relationHistory = {-30, -10, 0, 10, 20};
    }

    // The five management pages, each from its button on the globe and back with the page's return.
    struct Page
    {
        const char* button;
        const char* sheet;
        const char* picture;
    };
    const Page pages[] = {
        {"ButtonBases", "SheetBases", "bases"},
        {"ButtonBaseManagement", "SheetBaseManagement", "base-management"},
        {"ButtonResearch", "SheetResearch", "research"},
        {"ButtonManufacture", "SheetManufacture", "manufacture"},
        {"ButtonDiplomacy", "SheetDiplomacy", "diplomacy"},
    };
    auto* management = static_cast<CBaseManagementWnd*>(nullptr);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.picture);
        PressOnTheGlobe(*globeWindow, page.button);
        ASSERT_TRUE(IdleUntil(CGameApp::asManagements))
            << "state " << shell.game->GetState() << " script " << strat->globeScriptMode << " disabled "
            << globeWindow->IsDisabled() << " hidden " << globeWindow->IsHidden() << " pending "
            << strat->screenChangePending << " moving " << globe->geosphereController.moving;
        management = dynamic_cast<CBaseManagementWnd*>(shell.game->GetManagementWnd());
        ASSERT_NE(management, nullptr);
        EXPECT_STREQ(management->MainSheet()->GetActiveSheet()->GetNameText(), page.sheet);
        if (std::string(page.sheet) == "SheetBases") {
            // The home base is listed with its terminal, under the base's name.
            auto* rows = management->FindChildOfClass<CGUIListBox>("ListboxBasesB", "CGUIListBox");
            ASSERT_NE(rows, nullptr);
            ASSERT_GE(rows->GetItemCount(), 1);
            const CBase* base = globe->geoGameStruct.basesList.Get(
                globe->geoGameStruct.geoAreasList.GetArea(strat->FindHomeArea())->baseIndex);
            ASSERT_TRUE(base && base->GetAreaText());
            CGUIWnd* name = CGUIWnd::AsWnd(rows->GetItem(0)->FindChild("LabelBaseName"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::u16string(name->GetCaption().GetText().c_str()),
                      std::u16string(base->GetAreaText()->GetText().c_str()));
        }
        Take(page.picture);
        if (std::string(page.sheet) == "SheetDiplomacy")
            break;   // the dialogs open from this page
        Press(management, "ButtonReturn");
        ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
    }

    // The diplomacy page's three dialogs with the first race it lists.
    auto* races = management->FindChildOfClass<CGUIListBox>("ListboxDiplomacy", "CGUIListBox");
    ASSERT_NE(races, nullptr);
    ASSERT_GT(races->GetItemCount(), 0);
    races->SelectItem(0, true);
    Frames(1);
    struct Dialog
    {
        const char* button;
        int state;
        CGUIWnd* (*window)(CGameApp&);
        const char* picture;
    };
    const Dialog dialogs[] = {
        {"ButtonSendMat", CGameApp::asSendMaterial,
         [](CGameApp& g) -> CGUIWnd* { return g.GetSendMaterialWnd(); }, "send-material"},
        {"ButtonAskMat", CGameApp::asAskForMaterial,
         [](CGameApp& g) -> CGUIWnd* { return g.GetAskMaterialWnd(); }, "ask-material"},
        {"ButtonAskPeople", CGameApp::asAskForPeople,
         [](CGameApp& g) -> CGUIWnd* { return g.GetAskPeopleWnd(); }, "ask-people"},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.picture);
        Press(management, dialog.button);
        ASSERT_TRUE(IdleUntil(dialog.state));
        CGUIWnd* window = dialog.window(*shell.game);
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->IsHidden());
        Take(dialog.picture);
        window->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0);
        ASSERT_TRUE(IdleUntil(CGameApp::asManagements));
    }
    Press(management, "ButtonReturn");
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
}

// The screens a new game's globe opens without a base: the encyclopaedia's pages, the spaceship once
// the story offers its construction, and the Myrmecol once its phase begins.
TEST_F(RunningScreens, TheEncyclopaediaSpaceshipAndMyrmecolOfANewGameAreDrawnInTurn)
{
    CGeosphereWnd* globeWindow = nullptr;
    CStratGame* strat = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNewGame(globeWindow, strat));
    Press(globeWindow, "ButtonStop");
    Take("globe-new");

    // The encyclopaedia from the globe, each of its pages in turn.
    PressOnTheGlobe(*globeWindow, "ButtonGlossary");
    ASSERT_TRUE(IdleUntil(CGameApp::asGlossaryGeosphere));
    CGUIWnd* zunopedia = shell.game->GetZunopediaWnd();
    ASSERT_NE(zunopedia, nullptr);
    auto* categories = dynamic_cast<CGUITabSheet*>(zunopedia->FindChild("TabSheetCategories"));
    ASSERT_NE(categories, nullptr);
    for (const char* category :
         {"Technologies", "Buildings", "Weapons", "Devices", "Armours", "Units", "Trainings", "EventLog"}) {
        SCOPED_TRACE(category);
        categories->SelectSheetByName(category);
        ASSERT_STREQ(categories->GetActiveSheet()->GetNameText(), category);
        ExpectDarkWindow(Take(std::string("zunopedia-") + category), category);
    }
    Press(zunopedia, "ButtonReturn");
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));

    // The spaceship, once the story offers its construction, with both engines and the control
    // centre fitted: every slot container of the ship's inventory is open.
    strat->spaceshipConstructionWndEnabled = true;
    CInventory* ship = strat->spaceShip.GetInventory();
    ASSERT_NE(ship, nullptr);
    for (const auto& [module, kind] : {std::pair<const char*, int>{"NMS Engines", 33}, {"NMS Engines", 34},
                                       {"NMS Control centre", 35}}) {
        std::unique_ptr<CItem> item = CItem::CreateItem(itemsvc::FindEquipment(module));
        ASSERT_NE(item, nullptr) << module;
        int x = 0, y = 0, target = kind;
        ASSERT_TRUE(ship->CanPlaceItem(item.get(), x, y, target, false)) << module;
        ship->PlaceItem(item, target);
    }
    Frames(2);
    PressOnTheGlobe(*globeWindow, "ButtonSpaceshipConstruction");
    ASSERT_TRUE(IdleUntil(CGameApp::asSpaceshipConstruction));
    const Shot spaceshipShot = Take("spaceship");
    ExpectDarkWindow(spaceshipShot, "spaceship");
    CGUIWnd* spaceship = shell.game->GetSpaceshipConstructionWnd();
    ASSERT_NE(spaceship, nullptr);
    // Every square of every slot of the ship's inventory has its cell drawn: visible, on the screen
    // and not the panel's face.
    CGUIWnd* panel = CGUIWnd::AsWnd(spaceship->FindChild("InventoryPanel"));
    ASSERT_NE(panel, nullptr);
    int squares = 0, drawn = 0;
    for (const CEquipSlot& slot : ship->slots) {
        SCOPED_TRACE(slot.type);
        CGUIWnd* container = CGUIWnd::AsWnd(panel->FindDirectChild(GetSlotName(slot.type)));
        ASSERT_NE(container, nullptr);
        for (size_t row = 0; row < slot.grid.size(); ++row)
            for (size_t column = 0; column < slot.grid[row].squares.size(); ++column) {
                ++squares;
                const std::string name = "Square" + std::to_string(column) + std::to_string(row);
                CGUIDrawable* cell = CGUIDrawable::AsDrawable(container->FindDirectChild(name.c_str()));
                ASSERT_NE(cell, nullptr) << name;
                bool shown = true;
                for (CGUIWnd* up = CGUIWnd::AsWnd(cell); up && up != spaceship; up = CGUIWnd::AsWnd(up->GetParent()))
                    shown = shown && !up->IsHidden();
                const int x = cell->GetAbsPosX() + cell->GetWidth() / 2, y = cell->GetAbsPosY() + cell->GetHeight() / 2;
                // The fitted module's icon in it, or the cell's own face, lighter than the panel's
                // face around it.
                const bool fitted = CGUIWnd::AsWnd(cell)->FindDirectChild("ControlItem") != nullptr;
                const bool face = spaceshipShot.Brightness(x, y) > 3 * 40 && spaceshipShot.Brightness(x, y) < 3 * 120;
                EXPECT_TRUE(shown && (fitted || face)) << name << " at " << x << "," << y;
                drawn += shown && (fitted || face) ? 1 : 0;
            }
    }
    EXPECT_EQ(squares, 12);
    EXPECT_EQ(drawn, squares);
    Press(spaceship, "ButtonReturn");
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));

    // The Myrmecol, once its phase begins; a shipped soldier keeps the game going.
    strat->myrmecolPhase = true;
    if (strat->barracks.CountShippedHealthy() == 0)
        strat->barracks.GetUnit(strat->barracks.AddUnit(1, 1, 0))->isShipped = true;
    globeWindow->SwitchToMyrmecol();
    CGUIWnd* myrmecol = shell.game->GetMyrmecolWnd();
    ASSERT_NE(myrmecol, nullptr);
    for (int frame = 0; frame < 120 && (myrmecol->IsHidden() || shell.game->GetState() != CGameApp::asGeosphere);
         ++frame)
        shell.Frame();
    ASSERT_FALSE(myrmecol->IsHidden()) << shell.game->GetState();
    // The phase's two announcements play first; each is seen and closed (command 136) as the player
    // closes it, and the window comes back over the Myrmecol.
    auto* phaseGlobe = static_cast<CGeosphere*>(strat->GetGeosphere());
    for (int step = 1; step <= 2; ++step) {
        for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asMyrmecolVideo &&
                            !phaseGlobe->IsStepDone(step);
             ++frame)
            shell.Frame();
        shell.window->PostCommand(136, nullptr);
        Frames(2);
    }
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
    ASSERT_FALSE(myrmecol->IsHidden());
    Frames(3);
    Take("myrmecol");
}

// The encyclopaedia on the shipped packs shows a technology's own texts: an unfinished technology
// its "VISIBLE" text, a finished one its "COMPLETE" text, both translated; a building shows its icon
// and its thumbnail, each a model of its own that draws on the page.
TEST_F(RunningScreens, TheEncyclopaediaShowsTechnologyTextsAndBuildingPictures)
{
    CGeosphereWnd* globeWindow = nullptr;
    CStratGame* strat = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenNewGame(globeWindow, strat));
    CResearch* research = strat->GetResearch();
    ASSERT_NE(research, nullptr);
    Press(globeWindow, "ButtonStop");
    PressOnTheGlobe(*globeWindow, "ButtonGlossary");
    ASSERT_TRUE(IdleUntil(CGameApp::asGlossaryGeosphere));
    auto* zunopedia = dynamic_cast<CZunopediaWnd*>(shell.game->GetZunopediaWnd());
    ASSERT_NE(zunopedia, nullptr);
    CGUITabSheet* categories = zunopedia->GetTabSheet();
    ASSERT_NE(categories, nullptr);
    // The data of every entry the page's list shows, in list order.
    auto entries = [zunopedia](const char* page) {
        std::vector<int> data;
        CGUIListBox* list = zunopedia->GetItemList(page);
        for (int i = 0; list && i < list->GetItemCount(); ++i) {
            CGUIWnd* item = list->GetItem(i);
            if (!item->IsHidden() && !(item->GetName() == CZunopediaWnd::HEADER))
                data.push_back(item->GetTag());
        }
        return data;
    };
    auto picture = [this](const std::string& name) {
        shell.game->GetTutorialWnd()->Hide();
        Frames(2);
        Picture("running-screens-" + name, "screens.tga");
        return Shot::Load(std::string(TESSARINE_PICTURE_DIR) + "/running-screens-" + name + ".png");
    };

    // Technologies: one listed unfinished technology with its description, and one finished. A new
    // game has finished none that it lists, so the model finishes a second one as its laboratory
    // would.
    categories->SelectSheetByName("Technologies");
    zunopedia->RefreshActivePage(false);
    int unfinished = -1, finished = -1;
    for (int index : entries("Technologies")) {
        const CTechnology& technology = research->technologies.GetAt(index);
        if (technology.GetDescriptionId() < 0)
            continue;
        if (technology.IsResearched())
            finished = finished < 0 ? index : finished;
        else if (unfinished < 0)
            unfinished = index;
        else if (finished < 0)
            finished = index;
    }
    ASSERT_GE(unfinished, 0) << "no listed technology with a description";
    ASSERT_GE(finished, 0) << "only one listed technology with a description";
    if (!research->technologies.GetAt(finished).IsResearched())
        research->technologies.GetAt(finished).Complete();
    zunopedia->RefreshActivePage(true);
    CGUIWnd* technologies = zunopedia->GetPage("Technologies");
    CGUIListBox* technologyList = zunopedia->GetItemList("Technologies");
    ASSERT_NE(technologyList, nullptr);
    const struct
    {
        int index;
        const char* suffix;
        const char* picture;
    } shown[] = {{unfinished, "VISIBLE", "zunopedia-unfinished"}, {finished, "COMPLETE", "zunopedia-finished"}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.suffix);
        const int row = CZunopediaWnd::FindEntryByData(technologyList, c.index);
        ASSERT_GE(row, 0);
        zunopedia->SelectListItem(technologyList, row);
        CGUIListBox* description = zunopedia->GetDescriptionList(technologies);
        ASSERT_NE(description, nullptr);
        ASSERT_EQ(description->GetItemCount(), 1);
        const olk::CLocString& text = description->GetItem(0)->GetCaption();
        char key[32];
        std::snprintf(key, sizeof key, "%03d::%s", research->technologies.GetAt(c.index).GetDescriptionId(),
                      c.suffix);
        EXPECT_STREQ(text.GetKey().c_str(), key);
        // Translated: the shown text is the pack's, not the bare key.
        const std::u16string shownText = text.GetText().c_str();
        EXPECT_GT(shownText.size(), 20u) << key;
        EXPECT_NE(shownText, std::u16string(key, key + std::strlen(key)));
        const Shot shot = picture(c.picture);
        // The links to the technologies it builds on and leads to: each shown one's caption is light
        // on its blue face.
        int links = 0;
        for (const char* group : {"ContainerParents", "ContainerChilds"}) {
            CGUIWnd* container = CZunopediaWnd::FindControl(technologies, group);
            ASSERT_NE(container, nullptr) << group;
            for (int i = 0; i < container->GetChildCount(); ++i) {
                CGUIWnd* link = CGUIWnd::AsWnd(container->GetChild(i));
                for (int b = 0; link && !link->IsHidden() && b < link->GetChildCount(); ++b) {
                    CGUIDrawable* button = CGUIDrawable::AsDrawable(link->GetChild(b));
                    if (!button || CGUIWnd::AsWnd(button)->IsHidden())
                        continue;
                    ++links;
                    SCOPED_TRACE(CGUIWnd::AsWnd(button)->GetNameText());
                    const int x = button->GetAbsPosX() + 2, y = button->GetAbsPosY() + 2;
                    const int w = button->GetWidth() - 4, h = button->GetHeight() - 4;
                    EXPECT_GT(shot.CountBrighter(x, y, w, h, 3 * 190), 15) << "no light caption";
                    EXPECT_LT(shot.CountDarker(x, y, w, h, 3 * 40), 8) << "dark letters on the button";
                }
            }
        }
        EXPECT_GT(links, 0);
    }

    // Buildings: the first listed type shows its icon and its thumbnail. Each draws: the frame
    // differs inside its box from the same frame without that model.
    categories->SelectSheetByName("Buildings");
    zunopedia->RefreshActivePage(false);
    const std::vector<int> types = entries("Buildings");
    ASSERT_FALSE(types.empty());
    CGUIListBox* buildingList = zunopedia->GetItemList("Buildings");
    zunopedia->SelectListItem(buildingList, CZunopediaWnd::FindEntryByData(buildingList, types.front()));
    const CBuildingType* type = strat->GetBuildingTypes()->GetAt(types.front());
    ASSERT_NE(type, nullptr);
    CGUIWnd* page = zunopedia->GetPage("Buildings");
    CGUIWnd* parameters = CZunopediaWnd::FindControl(page, "PanelParameters");
    ASSERT_NE(parameters, nullptr);
    CGUIWnd* icon = CZunopediaWnd::FindControl(parameters, "Icon");
    CGUIWnd* thumbnail = CZunopediaWnd::FindControl(page, "Thumbnail");
    ASSERT_TRUE(icon && thumbnail);
    const Shot withModels = picture("zunopedia-building");
    const struct
    {
        CGUIWnd* control;
        const std::string file;
    } pictures[] = {{icon, type->icon.c_str()}, {thumbnail, type->thumbnail.c_str()}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        EXPECT_FALSE(p.file.empty());
        EXPECT_EQ(p.file.find("marker"), std::string::npos);
        EXPECT_FALSE(p.control->IsHidden());
        EXPECT_STREQ(p.control->GetModelName().c_str(), p.file.c_str());
        ASSERT_NE(p.control->GetSkin(), nullptr);
        EXPECT_NE(p.control->GetSkin()->GetSliceModel(0), nullptr);
        p.control->SetModel("");
        const Shot without = picture("zunopedia-building-bare");
        EXPECT_GT(withModels.DifferingShare(without, p.control->GetAbsPosX(), p.control->GetAbsPosY(),
                                            p.control->GetWidth(), p.control->GetHeight()),
                  0.05);
        p.control->SetModel(p.file.c_str());
    }
    Press(zunopedia, "ButtonReturn");
    ASSERT_TRUE(IdleUntil(CGameApp::asGeosphere));
}

} // namespace
