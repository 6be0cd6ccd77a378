// The mission briefing on a desktop that is never created, with a strategic game of its own (an empty
// globe, the test's configuration tables and translations) and a small definition of the test's:
// the text it builds, the buttons it offers for a mission, and the decisions the buttons post.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/items/ItemServices.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CBriefingCmdTerm.h"
#include "game/stratgui/geosphere/CBriefingWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/BriefingTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the command codes in the order they were posted and drops the pointer argument. The tests
// compare the whole vector, so an extra or repeated command fails them just as a missing one does.
class RecordingDesktop : public ControlTestDesktop
{
public:
    int PostCommand(int code, void*) override
    {
        posted.push_back(code);
        return 0;
    }
    std::vector<int> posted;
};

// The application console's lines.
class RecordingConsole : public IGUIConsole
{
public:
    // No window is given out; the tests look at nothing but the printed lines.
    CGUIWnd* GetConsoleWindow() override { return nullptr; }
    void Print(const olk::CWString& text, bool) override { lines.emplace_back(text.c_str()); }
    olk::CWString GetLastLine() override { return olk::CWString(lines.empty() ? u"" : lines.back().c_str()); }
    std::vector<std::u16string> lines;
};

// Tests that need a different layout edit a copy of this text and pass it to MakeWindow.
const char* const DEFINITION = BRIEFING_DEFINITION;

// SetUp leaves a mission that can be launched: an objective with a text, a squad with one soldier
// and one free slot, and a Laputa at the zero point. Each test changes the one condition it is
// about and calls Open, then reads the buttons, the posted commands and the mission itself.
class Briefing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the window is made, because the window decides at its making whether it gets
        // a console. A test that changes the setting later has to call MakeWindow again.
        services.config = &config;
        // The first number is the record's own, which the text keys use; the second is the value a
        // mission carries in missionOrigin. A mission of origin 4 thus finds record 7 and reads
        // the texts under MissionOrigin/007.
        AddOrigin(7, 4);    // "Under mutant attack"
        AddOrigin(2, 0);    // "Help from mutants"
        AddOrigin(9, 21);   // "Reckon"
        AddOrigin(11, 24);  // "Wargots on Laputa"
        AddObjective(3, MISSION_OBJECTIVE_CAPTURE);
        AddObjective(5, MISSION_OBJECTIVE_RESCUE);
        AddObjective(1, MISSION_OBJECTIVE_ELIM);
        // Each text holds its paragraphs separated by <BR>, and the mission's briefingOption
        // counts them from 0: option 1 of this one is "one-b".
        texts.texts["MissionOrigin/007::BRIEFING1"] = u"one-a<BR>one-b";
        texts.texts["MissionOrigin/007::BRIEFING2"] = u"two-a<BR>two-b";
        texts.texts["Briefing/753::BRIEFING"] = u"objective 753";
        texts.texts["Briefing/703::BRIEFING"] = u"objective 703";

        game = std::make_unique<CStratGame>(nullptr);
        auto globe = std::make_unique<CGeosphere>();
        globe->game = game.get();
        // The local pointer hides the member of the same name, hence this->. The raw address has
        // to be taken before the move below, which leaves the local pointer empty.
        this->globe = globe.get();
        game->geosphere = std::move(globe);
        // With the Laputa at longitude and latitude 0, the longitude given to PlaceAt is also the
        // distance in degrees, which the range tests rely on.
        this->globe->laputaController.gpPos = GeoPoint(0.0f, 0.0f);
        MakeWindow();

        mission.id = 40;
        mission.missionOrigin = 4;
        mission.missionObjective = MISSION_OBJECTIVE_ELIM;
        mission.briefingOption = 0;
        // Two slots and one soldier satisfy both launch rules: the squad is not empty, and a slot
        // is free for a rescued or captured person.
        SetSquad(2, 1);
    }
    void TearDown() override
    {
        // The manager has to drop the window before it is deleted, or it would keep a pointer to a
        // dead one.
        if (window)
            desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
        // The squad was given the addresses of `units`. Members are destroyed in reverse order of
        // declaration, so the units go before the game does; emptying the slots here keeps the
        // game from being left with pointers to them.
        game->GetSquad().ClearAllSlots();
    }
    // Replaces the window, so pointers to the previous one or to its controls are dead after the
    // call. A test uses it after changing the configuration or the definition.
    void MakeWindow(const char* definition = DEFINITION)
    {
        if (window) {
            desktop.GetGUIWndManager()->ForgetWindow(window);
            delete window;
        }
        window = new CBriefingWnd(&desktop);
        window->LoadDefinitionFromString(definition);
        desktop.GetGUIWndManager()->OpenWindow(window);
    }
    // The active squad: that many slots, the first `soldiers` of them taken.
    void SetSquad(int slots, int soldiers)
    {
        // `soldiers` may not exceed `slots`, nor `slots` the CSquad::SLOT_COUNT units the fixture
        // owns. Old units are taken out before the slot count changes, so that none stays behind
        // in a slot that goes away.
        CSquad& squad = game->GetSquad();
        squad.ClearAllSlots();
        squad.SetSlotCount(slots);
        for (int k = 0; k < soldiers; ++k)
            squad.SetUnit(&units[size_t(k)], k);
    }
    // The mission at a globe point that far east of the Laputa.
    void PlaceAt(float longitude)
    {
        // The mission stores the id of the point in the globe's list, not the coordinates.
        // Latitude 0 keeps the point on the equator, where the distance to the Laputa's start
        // equals the longitude.
        mission.geoPointId = globe->geoGameStruct.geoPointsList.AddUnique(longitude, 0.0f);
    }
    void Open(int mode = 0)
    {
        // Forgetting earlier commands first means a test sees just what this opening and the
        // clicks after it post. Mode and mission are set before Show, so the window knows both
        // when it appears. The mission goes in by address, which lets a test read a decision's
        // effect from the fixture's own `mission`.
        desktop.posted.clear();
        window->SetMode(mode);
        window->SetMission(&mission, game.get());
        window->Show();
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    // A control that does not exist counts as not shown, so a false result alone does not prove
    // that it is there but hidden. Enabled treats a missing control the same way.
    bool Shown(const char* name) const { return Control(name) && !Control(name)->IsHidden(); }
    bool Enabled(const char* name) const { return Control(name) && !Control(name)->IsDisabled(); }
    // Unlike Shown and Enabled, this needs the control to exist.
    std::string TooltipKey(const char* name) const { return Control(name)->GetTooltip().GetKey().c_str(); }
    // The event goes straight to the window, past the button's own state. A click on a disabled or
    // hidden button therefore reaches the handler, and the tests can check that the window itself
    // turns it down.
    void Click(const char* name) { window->HandleEvent(name, CBriefingWnd::EV_CLICKED, Control(name)); }
    std::u16string Text() const { return window->GetBriefingText().GetText().c_str(); }

    // The declaration order matters: the services and the configuration come before the desktop
    // and the game, so they outlive both.
    strattest::TestServices services;
    unittest::Services texts;
    unittest::Database database;
    ConfigFile config;
    RecordingDesktop desktop;
    std::unique_ptr<CStratGame> game;
    // Owned by the game; this is just a shortcut to it.
    CGeosphere* globe = nullptr;
    // Owned by the fixture, which deletes it in TearDown or when MakeWindow replaces it.
    CBriefingWnd* window = nullptr;
    CMission mission;
    CStratUnit units[CSquad::SLOT_COUNT];
};

// ---- the text ----------------------------------------------------------------------------------

TEST_F(Briefing, TheTextJoinsTheOriginParagraphAndTheObjective)
{
    struct Case
    {
        bool foe2;
        int envirType;
        int option;
        int objective;
        const char16_t* text;
    };
    // BRIEFING2 and objective text 753 come up when the foe is the second one and envirType is 1;
    // with either condition missing, BRIEFING1 and 703 are used. For {true, 1, 1, CAPTURE}, option
    // 1 picks "two-b" from "two-a<BR>two-b", and <BR> joins it to "objective 753". The joining
    // <BR> stays even when the paragraph or the objective is empty.
    const Case cases[] = {
        {true, 1, 1, MISSION_OBJECTIVE_CAPTURE, u"two-b<BR>objective 753"},
        {true, 5, 0, MISSION_OBJECTIVE_CAPTURE, u"one-a<BR>objective 703"},
        {false, 1, 0, MISSION_OBJECTIVE_CAPTURE, u"one-a<BR>objective 703"},
        {true, 1, -1, MISSION_OBJECTIVE_CAPTURE, u"<BR>objective 753"},
        // Past the paragraphs (a save may hold anything): no paragraph, logged.
        {true, 1, 9, MISSION_OBJECTIVE_CAPTURE, u"<BR>objective 753"},
        {true, 1, 1000000000, MISSION_OBJECTIVE_CAPTURE, u"<BR>objective 753"},
        {true, 1, -7, MISSION_OBJECTIVE_CAPTURE, u"<BR>objective 753"},
        // No Objective record for the kind: the origin's paragraph alone.
        {true, 1, 0, MISSION_OBJECTIVE_PROTECT, u"two-a<BR>"},
    };
    mission.missionOrigin = 4;
    for (const Case& c : cases) {
        mission.powerBalance.isFoe2 = c.foe2;
        mission.envirType = c.envirType;
        mission.briefingOption = c.option;
        mission.missionObjective = c.objective;
        olk::CLocString text;
        CBriefingWnd::BuildBriefingText(mission, text);
        EXPECT_EQ(std::u16string(text.GetText().c_str()), c.text) << c.option << " " << c.envirType;
    }
    // An origin without a MissionOrigin record: no text at all.
    mission.missionOrigin = 13;
    // A string that was already in use is passed in here, as a caller might do: the result must be
    // empty all the same.
    olk::CLocString text("x");
    CBriefingWnd::BuildBriefingText(mission, text);
    EXPECT_TRUE(text.GetText().IsEmpty());
}

// Checks the text twice, in the window and as the caption of its text control, since a built text
// that never reached the control would not be seen. An ordinary opening also posts no command.
TEST_F(Briefing, OpeningGivesTheTextToTheTextControl)
{
    mission.powerBalance.isFoe2 = true;
    mission.envirType = 1;
    mission.briefingOption = 1;
    mission.missionObjective = MISSION_OBJECTIVE_CAPTURE;
    Open();
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(Text(), u"two-b<BR>objective 753");
    ASSERT_NE(window->GetTextControl(), nullptr);
    EXPECT_EQ(std::u16string(window->GetTextControl()->GetCaption().GetText().c_str()), u"two-b<BR>objective 753");
    EXPECT_TRUE(desktop.posted.empty());
}

// ---- the range ---------------------------------------------------------------------------------

TEST_F(Briefing, TheLaputaRangeDecidesBetweenLaunchAndMove)
{
    // Exactly 14 degrees still counts as in range; 14.1 below is the first value past the limit.
    PlaceAt(14.0f);
    Open();
    EXPECT_TRUE(Shown("ButtonLaunch"));
    EXPECT_TRUE(Shown("ButtonEquipSquad"));
    EXPECT_FALSE(Shown("ButtonMoveLaputa"));

    PlaceAt(14.1f);
    Open();
    EXPECT_FALSE(Shown("ButtonLaunch"));
    EXPECT_FALSE(Shown("ButtonEquipSquad"));
    EXPECT_TRUE(Shown("ButtonMoveLaputa"));
    EXPECT_EQ(TooltipKey("ButtonMoveLaputa"), "ID_TOOLTIP_OUT_OF_LAPUTA_RANGE");
    // The hidden Launch button gets the tooltip too, so the later return into range has to clear
    // it, as the last check of this test confirms.
    EXPECT_EQ(TooltipKey("ButtonLaunch"), "ID_TOOLTIP_OUT_OF_LAPUTA_RANGE");

    // Back in range the move button goes again.
    PlaceAt(3.0f);
    // The same window is opened again on purpose: visibility and tooltips left by the out-of-range
    // opening must not carry over.
    Open();
    EXPECT_FALSE(Shown("ButtonMoveLaputa"));
    EXPECT_TRUE(Shown("ButtonLaunch"));
    EXPECT_EQ(TooltipKey("ButtonLaunch"), "");
}

TEST_F(Briefing, AMissionWithoutOrOutsideTheGlobePointsCountsAsNear)
{
    // The Laputa is moved away from the zero point so that a missing point wrongly read as (0, 0)
    // would give a large distance instead of 0.
    globe->laputaController.gpPos = GeoPoint(120.0f, 40.0f);
    // Two negative ids and one far past the end of the list; none may be used as an index. Their
    // distance is exactly 0, which is within the 14 degrees, so Launch is offered.
    for (int point : {-1, -7, 5000}) {
        mission.geoPointId = point;
        EXPECT_EQ(CBriefingWnd::LaputaDistance(mission, *game), 0.0f) << point;
        Open();
        EXPECT_TRUE(Shown("ButtonLaunch")) << point;
        EXPECT_FALSE(Shown("ButtonMoveLaputa")) << point;
    }
}

// ---- the buttons -------------------------------------------------------------------------------

TEST_F(Briefing, TheSquadEnablesLaunch)
{
    struct Case
    {
        int slots, soldiers, objective;
        bool enabled;
        const char* tooltip;
    };
    // An empty squad cannot launch. Rescue and capture also need a free slot for the person
    // brought back: with 1 slot and 1 soldier they are refused as full, while an elimination with
    // the same squad may go, and a second slot makes the rescue possible.
    const Case cases[] = {
        {2, 0, MISSION_OBJECTIVE_ELIM, false, "ID_TOOLTIP_EMPTY_SQUAD"},
        {2, 1, MISSION_OBJECTIVE_ELIM, true, ""},
        {1, 1, MISSION_OBJECTIVE_ELIM, true, ""},
        {1, 1, MISSION_OBJECTIVE_RESCUE, false, "ID_TOOLTIP_SQUAD_FULL"},
        {1, 1, MISSION_OBJECTIVE_CAPTURE, false, "ID_TOOLTIP_SQUAD_FULL"},
        {2, 1, MISSION_OBJECTIVE_RESCUE, true, ""},
    };
    for (const Case& c : cases) {
        SetSquad(c.slots, c.soldiers);
        mission.missionObjective = c.objective;
        Open();
        EXPECT_TRUE(Shown("ButtonLaunch"));
        EXPECT_EQ(Enabled("ButtonLaunch"), c.enabled) << c.slots << c.soldiers << c.objective;
        EXPECT_EQ(TooltipKey("ButtonLaunch"), c.tooltip) << c.slots << c.soldiers << c.objective;
    }
    // A disabled launch ignores the click and Enter.
    SetSquad(2, 0);
    // The loop ended on a rescue; going back to an elimination leaves the empty squad as the sole
    // reason for the refusal.
    mission.missionObjective = MISSION_OBJECTIVE_ELIM;
    Open();
    Click("ButtonLaunch");
    window->OnKeyDown(CBriefingWnd::KEY_ENTER, 0, 0);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(Briefing, ALaputaStoryMissionCannotBeCancelled)
{
    mission.missionOrigin = 24;
    mission.isStoryMission = true;
    // An empty squad and a distance of 90 degrees would each rule out Launch for an ordinary
    // mission. This one overrides both, since the player has no way to cancel it.
    SetSquad(2, 0);
    PlaceAt(90.0f);
    Open();
    EXPECT_FALSE(Shown("ButtonCancel"));
    EXPECT_TRUE(Shown("ButtonLaunch"));
    EXPECT_TRUE(Enabled("ButtonLaunch"));
    // Escape returns 0, the value of a key the window has dealt with, although it neither closes
    // the briefing nor posts anything.
    EXPECT_EQ(window->OnKeyDown(CBriefingWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_FALSE(window->IsHidden());
    window->OnKeyDown(CBriefingWnd::KEY_ENTER, 0, 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_LAUNCH});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(Briefing, TheAssaultBriefingOnlyEquips)
{
    // In this mode Enter and Escape are swallowed without effect, and E is the way on. It posts
    // its own command, CMD_ASSAULT_EQUIP, where the normal mode posts CMD_EQUIP.
    Open(CBriefingWnd::MODE_MYRMECOL_ASSAULT);
    EXPECT_FALSE(Shown("ButtonCancel"));
    EXPECT_FALSE(Shown("ButtonLaunch"));
    EXPECT_EQ(window->OnKeyDown(CBriefingWnd::KEY_ENTER, 0, 0), 0);
    EXPECT_EQ(window->OnKeyDown(CBriefingWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_EQ(window->OnKeyDown(CBriefingWnd::KEY_E, 0, 0), 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_ASSAULT_EQUIP});
    EXPECT_TRUE(window->IsHidden());
    // A key the briefing has no use for returns 1, in contrast to the 0 of the swallowed keys
    // above.
    EXPECT_EQ(window->OnKeyDown('X', 0, 0), 1);

    // Mode 0 again shows Cancel and Launch; E now opens the pre-mission equipment.
    Open(CBriefingWnd::MODE_NORMAL);
    EXPECT_TRUE(Shown("ButtonCancel"));
    EXPECT_TRUE(Shown("ButtonLaunch"));
    window->OnKeyDown(CBriefingWnd::KEY_E, 0, 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_EQUIP});
}

TEST_F(Briefing, AReckonMissionIsNotBriefedAndNeverShows)
{
    // Origin 21 has a record, so it is the kind of mission, not a missing text, that sends the
    // player back to the globe.
    mission.missionOrigin = 21;
    Open();
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());
    // The next mission opens normally.
    mission.missionOrigin = 4;
    Open();
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(Briefing, NoStrategicMissionClosesTheBriefing)
{
    // The steps of Open are written out because Open always passes the fixture's mission.
    desktop.posted.clear();
    window->SetMode(0);
    window->SetMission(nullptr, game.get());
    window->Show();
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());

    // A mission object that is not a CMission is treated like none at all: one CMD_GLOBE, and the
    // window stays hidden.
    CShellMission other;
    desktop.posted.clear();
    window->SetMission(&other, game.get());
    window->Show();
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(Briefing, ADefinitionWithoutARequiredControlClosesTheBriefing)
{
    std::string definition = DEFINITION;
    // This has to match the shared definition character for character, the indent and line end
    // included. If the definition changes, the assertion below stops the test before it could run
    // with the button still in place.
    const std::string refuse =
        R"(    BUTTON "ButtonRefuse" PROPERTIES POSX 10 POSY 160 WIDTH 90 HEIGHT 24 END_OF_PROPERTIES END_OF_GUI_COMPONENT "ButtonRefuse")"
        "\n";
    const size_t at = definition.find(refuse);
    ASSERT_NE(at, std::string::npos);
    definition.erase(at, refuse.size());
    // Replaces the window SetUp made from the full definition.
    MakeWindow(definition.c_str());
    Open();
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(Briefing, RefuseAndAutoresolveAreOfferedByOrigin)
{
    struct Case
    {
        int origin;
        int location;
        bool story;
        bool refuse;
    };
    // Refuse needs three things together: an origin that allows it (0, 3, 18 and 20 here), a
    // location, and a mission outside the story. The second row fails these one at a time:
    // location -1, then a story mission, then origins 4 and 17.
    const Case cases[] = {
        {0, 3, false, true}, {3, 3, false, true}, {18, 3, false, true}, {20, 3, false, true},
        {0, -1, false, false}, {0, 3, true, false}, {4, 3, false, false}, {17, 3, false, false},
    };
    for (const Case& c : cases) {
        mission.missionOrigin = c.origin;
        mission.locationId = c.location;
        mission.isStoryMission = c.story;
        Open();
        EXPECT_EQ(Shown("ButtonRefuse"), c.refuse) << c.origin << " " << c.location << " " << c.story;
        // The empty globe has no defended bases: nothing to leave to the defenders.
        EXPECT_FALSE(Shown("ButtonAutoresolve"));
    }
}

// ---- the decisions -----------------------------------------------------------------------------

TEST_F(Briefing, TheDecisionsPostTheirCommands)
{
    Open();
    Click("ButtonLaunch");
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_LAUNCH});
    EXPECT_TRUE(window->IsHidden());

    // Each decision hides the window, so it is opened anew for the next one; that also empties the
    // list of commands.
    Open();
    Click("ButtonCancel");
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());

    Open();
    EXPECT_EQ(window->OnKeyDown(CBriefingWnd::KEY_ESCAPE, 0, 0), 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});

    Open();
    Click("ButtonEquipSquad");
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_EQUIP});
}

TEST_F(Briefing, RefuseEndsTheMissionUnplayed)
{
    mission.missionOrigin = 0;
    mission.locationId = 3;
    // A lifetime above 0 makes the change visible. Refusing runs the mission's time out but does
    // not mark it as done, unlike Autoresolve and Resolve, which set missionDone.
    mission.lifeTime = 300;
    mission.missionDone = false;
    Open();
    ASSERT_TRUE(Shown("ButtonRefuse"));
    Click("ButtonRefuse");
    EXPECT_EQ(mission.lifeTime, 0);
    EXPECT_FALSE(mission.missionDone);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(Briefing, AutoresolveLeavesTheMissionToTheDefenders)
{
    // Click bypasses the button's visibility, so the effect can be checked without setting up a
    // defended base, which the button needs to be offered.
    Open();
    Click("ButtonAutoresolve");
    EXPECT_TRUE(mission.forceExpiry);
    EXPECT_TRUE(mission.missionDone);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
}

TEST_F(Briefing, MoveLaputaFliesToTheMission)
{
    // 40 degrees is beyond the 14 of the range, so the move button is offered. The click just
    // starts the flight: the check is on the desired position, and the player returns to the globe
    // meanwhile.
    PlaceAt(40.0f);
    Open();
    ASSERT_TRUE(Shown("ButtonMoveLaputa"));
    Click("ButtonMoveLaputa");
    EXPECT_TRUE(globe->laputaController.isFlying);
    EXPECT_NEAR(globe->laputaController.gpDesiredPos.longitude, 40.0f, 0.001f);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});
    EXPECT_TRUE(window->IsHidden());
}

TEST_F(Briefing, ResolveNeedsTheDebugControlsAndTakesTheVictoryBox)
{
    Open();
    EXPECT_FALSE(Shown("ContainerDebugResolve"));
    // Hidden with its container, the button does nothing.
    Click("ButtonResolve");
    EXPECT_TRUE(desktop.posted.empty());

    // The flag belongs to the window, not to one opening, so it can be switched while the briefing
    // is up and takes effect at once.
    window->ToggleDebugResolveControls();
    EXPECT_TRUE(Shown("ContainerDebugResolve"));
    auto* victory = dynamic_cast<CGUICheckBox*>(window->FindChild("CheckboxVictory"));
    ASSERT_NE(victory, nullptr);
    victory->SetChecked(true, false);
    Click("ButtonResolve");
    EXPECT_TRUE(mission.playerVictory);
    EXPECT_TRUE(mission.missionDone);
    EXPECT_EQ(desktop.posted, std::vector<int>{CBriefingWnd::CMD_GLOBE});

    // The debug flag survives the next opening.
    Open();
    EXPECT_TRUE(Shown("ContainerDebugResolve"));
}

// ---- the console -------------------------------------------------------------------------------

TEST_F(Briefing, TheConsoleExistsOnlyWithTheSystemConsole)
{
    EXPECT_EQ(window->GetConsoleInterpreter(), nullptr);
    // Changing the setting does nothing to the existing window; the new one made below picks it
    // up. The cast then also proves that the interpreter is the briefing's own type.
    config.SetBool("enable_system_console", true);
    MakeWindow();
    EXPECT_NE(dynamic_cast<CBriefingCmdTerm*>(window->GetConsoleInterpreter()), nullptr);
}

TEST_F(Briefing, TheConsoleCommandFlipsTheDebugControls)
{
    config.SetBool("enable_system_console", true);
    MakeWindow();
    auto* terminal = dynamic_cast<CBriefingCmdTerm*>(window->GetConsoleInterpreter());
    ASSERT_NE(terminal, nullptr);
    RecordingConsole console;
    desktop.GetGUIWndManager()->SetConsole(&console);
    Open();
    // Compared whole, so the padding between the name and the bracket counts.
    const std::u16string help = u"> show_debug_resolve_controls              [ Flips visibility of debug resolve controls ]";
    struct Case
    {
        const char* line;
        int result;
        bool shown;
        std::vector<std::u16string> output;
    };
    const Case cases[] = {
        {"show_debug_resolve_controls", 0, true, {}},
        {"show_debug_resolve_controls", 0, false, {}},
        {"show_debug_resolve_controls extra", 0, true, {}},
        {"\"show_debug_resolve_controls\"", 0, false, {}},
        {"'show_debug_resolve_controls'", 0, true, {}},
        {"Show_debug_resolve_controls", -1, true, {u"???"}},
        {"", -1, true, {u"???"}},
        {"?", 0, true, {help}},
        {"?show", 0, true, {help}},
        {"?x", 0, true, {}},
    };
    for (const Case& c : cases) {
        console.lines.clear();
        EXPECT_EQ(terminal->Execute(c.line), c.result) << c.line;
        EXPECT_EQ(Shown("ContainerDebugResolve"), c.shown) << c.line;
        EXPECT_EQ(console.lines, c.output) << c.line;
    }
    // The console is a local of this test, while the manager lives on into TearDown, so it is
    // detached before it goes out of scope.
    desktop.GetGUIWndManager()->SetConsole(nullptr);
    ASSERT_EQ(terminal->GetCommandCount(), 1);
    EXPECT_STREQ(terminal->GetCommand(0).name, "show_debug_resolve_controls");
    EXPECT_STREQ(terminal->GetCommand(0).help.c_str(), "Flips visibility of debug resolve controls");
}

} // namespace
