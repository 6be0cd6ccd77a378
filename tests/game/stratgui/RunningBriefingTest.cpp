// The briefing in the running game application on the shipped packs under the display: a new game,
// a mission at the home area, a click on its marker opens the briefing with the mission's texts;
// Refuse takes the game back to the globe and Launch starts the tactical loading. The frames are kept
// as build/test/pictures/running-briefing-*.png for a person to look at.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <filesystem>
#include <string>

namespace {

class RunningBriefing : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_BRIEFING, &CBriefingWnd::Make);
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        SetGameWindowMaker(GW_BRIEFING, nullptr);
        RunningGlobe::TearDown();
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-briefing-") + name, "briefing.tga"); }
    // A mission of the origin at the home area, shown on the globe with the objective and the
    // paragraph of its briefing as the strategic AI gives them to the missions of a known area.
    CMission* MakeMission(int origin, int objective)
    {
        CStratGame* game = globeWindow->GetStratGame();
        const int id = game->strategicAI.CreateAreaMission(game->FindHomeArea(), origin, 0, false, false);
        CMission* mission = id >= 0 ? game->missionManager.FindMission(id) : nullptr;
        if (!mission)
            return nullptr;
        mission->missionObjective = objective;
        mission->briefingOption = 0;
        mission->shown = true;
        globeWindow->GetGeosphere()->UpdateMissionMarker(id);
        return mission;
    }
    // The click on the mission's marker, as the globe window takes it.
    void ClickOn(const CMission& mission)
    {
        const GeoPoint* point = globeWindow->GetGeosphere()->geoGameStruct.geoPointsList.Get(mission.geoPointId);
        ASSERT_NE(point, nullptr);
        globeWindow->ClickGlobeAt(point->longitude, point->latitude, false);
        Frames(2);
    }
    CGUIWnd* Control(CGUIWnd* window, const char* name) { return CGUIWnd::AsWnd(window->FindChild(name)); }

    CGeosphereWnd* globeWindow = nullptr;
};

TEST_F(RunningBriefing, AClickedMissionIsBriefedAndRefusedOrLaunched)
{
    ASSERT_TRUE(StartNewGame());
    globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
    ASSERT_NE(globeWindow, nullptr);
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    CStratGame* game = globeWindow->GetStratGame();
    ASSERT_NE(game, nullptr);
    // The story's first event sets the world up around the home area in the first game minutes.
    PlaySeconds(*globeWindow, 3 * 3600);
    globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
    Frames(3);
    // The story's first mission stands at the home area as well: it is put aside, so that the
    // clicks below find the missions made here.
    for (int m = 0; m < game->missionManager.GetMissionCount(); ++m)
        if (CMission* mission = game->missionManager.GetMission(m)) {
            mission->shown = false;
            globeWindow->GetGeosphere()->UpdateMissionMarker(mission->id);
        }

    // "Help from Wargots" (kind 2) may be refused.
    CMission* help = MakeMission(2, MISSION_OBJECTIVE_RESCUE);
    ASSERT_NE(help, nullptr);
    ClickOn(*help);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asBriefing);
    auto* briefing = dynamic_cast<CBriefingWnd*>(shell.game->GetBriefingWnd());
    ASSERT_NE(briefing, nullptr);
    EXPECT_FALSE(briefing->IsHidden());
    EXPECT_EQ(briefing->GetMission(), help);
    EXPECT_FALSE(briefing->GetBriefingText().GetText().IsEmpty());
    // The translated texts of the shipped packs: no key shows.
    const std::u16string text = briefing->GetBriefingText().GetText().c_str();
    EXPECT_EQ(text.find(u"::BRIEFING"), std::u16string::npos) << std::string(text.begin(), text.end());
    // The short text keeps the window at its defined height.
    const int definedHeight = briefing->GetMinHeight();
    EXPECT_EQ(briefing->GetHeight(), definedHeight);
    Frames(2);
    Picture("help");

    // A long text grows the window up to 400 pixels; the rest scrolls.
    olk::CWString longText;
    for (int line = 0; line < 40; ++line)
        longText.Append(u"A long briefing line that the list box has to scroll.<BR>");
    olk::CLocString text40;
    text40.SetText(longText);
    briefing->ShowText(text40);
    EXPECT_EQ(briefing->GetHeight(), CBriefingWnd::MAX_HEIGHT);
    EXPECT_GT(briefing->GetTextControl()->GetHeight(), CBriefingWnd::MAX_HEIGHT);
    const int listHeight = Control(briefing, "Listbox text")->GetHeight();
    EXPECT_EQ(listHeight - 150, CBriefingWnd::MAX_HEIGHT - definedHeight);
    Frames(2);
    Picture("long");
    olk::CLocString shortText;
    shortText.SetText(olk::CWString(u"Short."));
    briefing->ShowText(shortText);
    EXPECT_EQ(briefing->GetHeight(), definedHeight);

    ASSERT_FALSE(Control(briefing, "ButtonRefuse")->IsHidden());
    briefing->HandleEvent("ButtonRefuse", CBriefingWnd::EV_CLICKED, Control(briefing, "ButtonRefuse"));
    Frames(2);
    EXPECT_EQ(help->lifeTime, 0);
    EXPECT_TRUE(briefing->IsHidden());
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    EXPECT_FALSE(globeWindow->IsHidden());

    // "Under Wargot attack" (kind 6) with a soldier in the squad: Launch starts the tactical loading.
    CMission* attack = MakeMission(6, MISSION_OBJECTIVE_PROTECT);
    ASSERT_NE(attack, nullptr);
    if (game->GetSquad().IsEmpty()) {
        CStratUnit* soldier = nullptr;
        for (const auto& unit : game->barracks.unitList)
            if (unit && !soldier)
                soldier = unit.get();
        ASSERT_NE(soldier, nullptr);
        game->GetSquad().SetUnit(soldier, -1);
    }
    ClickOn(*attack);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asBriefing);
    EXPECT_FALSE(briefing->IsHidden());
    EXPECT_EQ(briefing->GetMission(), attack);
    Frames(2);
    Picture("attack");
    CGUIWnd* launch = Control(briefing, "ButtonLaunch");
    ASSERT_FALSE(launch->IsHidden());
    ASSERT_FALSE(launch->IsDisabled());
    briefing->HandleEvent("ButtonLaunch", CBriefingWnd::EV_CLICKED, launch);
    shell.Frame();
    EXPECT_TRUE(briefing->IsHidden());
    EXPECT_NE(shell.game->GetState(), CGameApp::asBriefing);
    EXPECT_NE(shell.game->GetState(), CGameApp::asGeosphere);
}

// A new game reaches its first mission: the story's "First Human" makes it at the home area in the
// first game minutes, its marker shows on the globe and a click on it opens its briefing.
TEST_F(RunningBriefing, ANewGameReachesItsFirstMission)
{
    ASSERT_TRUE(StartNewGame());
    globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
    ASSERT_NE(globeWindow, nullptr);
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    CStratGame* game = globeWindow->GetStratGame();
    ASSERT_NE(game, nullptr);
    PlaySeconds(*globeWindow, 3 * 3600);
    globeWindow->HandleEvent("ButtonStop", 5, globeWindow->FindChild("ButtonStop"));
    Frames(3);

    CMission* first = nullptr;
    for (int m = 0; m < game->missionManager.GetMissionCount() && !first; ++m)
        if (CMission* mission = game->missionManager.GetMission(m); mission && mission->shown)
            first = mission;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isStoryMission);
    EXPECT_EQ(first->locationId, game->FindHomeArea());
    EXPECT_NE(first->marker, nullptr);
    ClickOn(*first);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asBriefing);
    auto* briefing = dynamic_cast<CBriefingWnd*>(shell.game->GetBriefingWnd());
    ASSERT_NE(briefing, nullptr);
    EXPECT_FALSE(briefing->IsHidden());
    EXPECT_EQ(briefing->GetMission(), first);
    Frames(2);
    Picture("first-mission");
}

} // namespace
