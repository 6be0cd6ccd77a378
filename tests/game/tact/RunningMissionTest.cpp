// The main road in the running game application on the shipped packs under the display: a new
// game, its first story mission on the globe, the briefing's Launch, the loading with the
// deployment stage, and the tactical window showing the generated map with the squad set down by
// its landing capsule; a soldier is selected and walks where he is sent. The frames are kept as
// build/sanitize/pictures/running-mission-*.png for a person to look at. A new game begun with the
// tutorial loads its opening mission the same way.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/equipgui/CGroundPanel.h"
#include "game/equipgui/CTactEquipWnd.h"
#include "game/equipgui/CTactInventoryPanel.h"
#include "game/items/CGroundInventory.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/grids/CGroundMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class RunningMission : public tacttest::RunningMissionFixture
{
protected:
    void Picture(const char* name) { RunningGlobe::Picture(std::string("running-mission-") + name, "mission.tga"); }
};

TEST_F(RunningMission, TheFirstMissionLoadsWithTheSquadByItsCapsuleAndASoldierWalks)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->IsSceneReady());
    ASSERT_NE(game->GetOwnMainScene(), nullptr);
    EXPECT_NE(game->GetOwnMainScene()->GetMainNode(), nullptr);
    EXPECT_FALSE(game->IsMinimapShown());
    // The capsule went down on a landing point of the map.
    EXPECT_GE(first->deploymentAreaId, 0);
    EXPECT_GE(first->deploymentPointIndex, 0);

    CUnitMng* units = MissionUnits();
    ASSERT_NE(units, nullptr);
    EXPECT_GT(PlacedSlots(*units), 0);
    CTactUnitSeam* seam = game->GetUnitSeam();
    ASSERT_NE(seam, nullptr);
    ASSERT_EQ(seam->GetSelectedCount(), 1);
    Frames(3);
    Picture("landed");

    // A soldier who has a field four steps away over fields he can stand on is selected (a click on
    // his slot) and sent there.
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(platforms, nullptr);
    CTactUnit* soldier = nullptr;
    SFieldId target;
    bool found = false;
    for (int slot = 0; slot < CUnitMng::SLOTS && !found; ++slot) {
        CTactUnit* candidate = units->GetSlotUnit(slot);
        if (!candidate || !candidate->IsPlaced())
            continue;
        SFieldId standing;
        int shape = 0;
        units->GetStandingPlace(candidate->id, standing, shape);
        std::vector<std::pair<SFieldId, int>> open = {{standing, 0}};
        std::set<std::tuple<int, int, int>> seen = {{standing.pId, standing.x, standing.y}};
        int tries = 0;
        for (size_t k = 0; k < open.size() && !found && k < 4000 && tries < 12; ++k)
            for (int d = 0; d < 8 && !found && tries < 12; d += 2) {
                SFieldId next;
                if (!platforms->GetNeighbourField(open[k].first, d, next) ||
                    !seen.insert({next.pId, next.x, next.y}).second || !candidate->CanStandAt(next, false))
                    continue;
                open.emplace_back(next, open[k].second + 1);
                if (open[k].second + 1 < 4 || !candidate->CanStandAt(next, true))
                    continue;
                // The order as the player gives it: his slot clicked, the field ordered.
                ++tries;
                game->SelectSlot(slot, false, true);
                seam->MoveTo(next, 0);
                if (candidate->GetLastPlannedField() == next) {
                    target = next;
                    soldier = candidate;
                    found = true;
                }
            }
    }
    ASSERT_TRUE(found) << "no soldier could be sent four fields away";
    ASSERT_TRUE(seam->IsSelected(soldier->id));
    // The map has no enemies yet (the squads that bring them are not made): as an elimination the
    // mission would be won after four seconds of play and the window would leave for the
    // debriefing before the walk ends. A goal no unit stands in keeps it going.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    const Vector3 start = soldier->GetWorldPosition();
    Vector3 goal;
    ASSERT_TRUE(platforms->GetFieldPosition(target, goal));
    game->ResumeGame();
    for (int frame = 0; frame < 2000; ++frame) {
        shell.App().Idle();
        const Vector3 now = soldier->GetWorldPosition();
        if ((now.x - goal.x) * (now.x - goal.x) + (now.y - goal.y) * (now.y - goal.y) < 40.0f * 40.0f)
            break;
    }
    const Vector3 end = soldier->GetWorldPosition();
    EXPECT_NEAR(end.x, goal.x, 40.0f);
    EXPECT_NEAR(end.y, goal.y, 40.0f);
    EXPECT_GT((end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y), 100.0f * 100.0f);
    Picture("walked");
}

}   // namespace

// A new game begun with the tutorial goes straight into the opening mission: the strategic game makes
// the story mission on the tutorial template and the tactical game loads it with the squad placed.
TEST_F(RunningMission, ANewGameWithTheTutorialLoadsTheOpeningMission)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;

    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_EQ(std::string(mission->GetTemplate()->name.c_str()), "Tutorial1");
    EXPECT_TRUE(game->IsSceneReady());
    CUnitMng* units = MissionUnits();
    ASSERT_NE(units, nullptr);
    EXPECT_GT(PlacedSlots(*units), 0);
    // The items are tested against the strategic game's research.
    auto* strat = dynamic_cast<CStratGame*>(game->GetStratGame());
    ASSERT_NE(strat, nullptr);
    EXPECT_EQ(units->GetEquipment().GetResearch(), strat->GetResearch());
    Frames(3);
    Picture("tutorial");
}

TEST_F(RunningMission, TheDebugWinEndsTheMissionInTheDebriefingAndTheSquadComesHome)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    // The objectives of the running mission see its squad.
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(game->GetObjectives().playerUnitsIds.empty());
    EXPECT_EQ(game->GetObjectives().playerUnitsIds.front(), units->GetSlotUnitId(0));
    Frames(3);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame) << "nothing decided the mission yet";

    // The console's win: the whole mission is won; the tactical window asks whether the squad stays,
    // and answered No it opens the debriefing.
    AnswerDialogs(false);
    ASSERT_TRUE(game->GetObjectives().CheckMissionEnd(true));
    EXPECT_TRUE(first->playerVictory);
    // The first landing's story scene (begun at the start) and the won mission's scene play out
    // first, their fades timed by the window on the running clock: whole application frames.
    for (int frame = 0; frame < 8000 && shell.game->GetState() != CGameApp::asDebriefing; ++frame)
        shell.App().Idle();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asDebriefing);
    EXPECT_TRUE(shell.game->GetTactGameWnd()->IsHidden());
    EXPECT_FALSE(game->IsEndOfMission()) << "the end was taken once";
    EXPECT_FALSE(game->GetObjectives().tactStats.missionSurvivedList.empty()) << "the statistics were recorded";
    Picture("debriefing");

    // The debriefing tells the won mission; its ButtonDone (74) sends the results home and the
    // globe runs again.
    auto* debriefing = dynamic_cast<CDebriefingWnd*>(shell.game->GetDebriefingWnd());
    ASSERT_NE(debriefing, nullptr);
    EXPECT_EQ(std::u16string(debriefing->Control("LabelCaption")->GetCaption().GetText().c_str()),
              u"Mission accomplished");
    debriefing->HandleEvent("ButtonDone", CDebriefingWnd::EV_CLICK, debriefing->Control("ButtonDone"));
    EXPECT_TRUE(debriefing->IsHidden());
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
        shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    Picture("home");
}

// The tutorial's first phase won: the tactical window sends the squad on, the shell loads the next
// area of the same mission and play goes on there with the units the game kept.
TEST_F(RunningMission, AWonPhaseLoadsTheNextAreaWithTheSquadKept)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_EQ(mission->missionPhase, 0);
    ASSERT_GT(mission->GetPhaseCount(), 1);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    Frames(3);
    EXPECT_FALSE(game->TakeNextArea()) << "nothing was won yet";

    // What the objectives do when a phase that is not the last is won.
    game->SetEndOfMission(true);
    for (int frame = 0; frame < 3000; ++frame) {
        shell.App().Idle();
        if (mission->missionPhase == 1 && shell.game->GetState() == CGameApp::asTacticalGame &&
            game->IsSceneReady() && !shell.game->GetTactGameWnd()->IsHidden())
            break;
    }
    ASSERT_EQ(mission->missionPhase, 1);
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    EXPECT_EQ(CTactGame::GetCurrent(), game) << "the same mission object plays on";
    EXPECT_EQ(game->GetManager(TMS_UNIT), units) << "the units were kept for the next area";
    EXPECT_FALSE(game->IsNextMissionPhase()) << "the loading finished the move";
    EXPECT_FALSE(game->IsEndOfMission());
    EXPECT_TRUE(game->IsSceneReady());
    EXPECT_GT(PlacedSlots(*units), 0) << "the squad stands in the new area";
    Frames(3);
    Picture("tutorial-next-area");
}

// A soldier in panic in the first mission: the running game's own steps take him over, he runs off
// on his own while the clock runs, and the player's orders no longer reach him.
TEST_F(RunningMission, APanickedSoldierRunsOffOnHisOwnWhileTheClockRuns)
{
    LaunchFirstMission();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    // A soldier with room to run: one beside a field nobody else stands on (those packed in the
    // capsule's middle can only try for a far field, which may lie out of reach).
    auto* platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(platforms, nullptr);
    CTactUnit* soldier = nullptr;
    for (int slot = 0; slot < CUnitMng::SLOTS && !soldier; ++slot) {
        CTactUnit* candidate = units->GetSlotUnit(slot);
        if (!candidate || !candidate->IsPlaced())
            continue;
        const SFieldId at = candidate->GetLastPlannedField();
        for (int d = 0; d < 8 && !soldier; ++d) {
            SFieldId next;
            if (platforms->GetNeighbourField(at, d, next) && candidate->CanStandAt(next, true))
                soldier = candidate;
        }
    }
    ASSERT_NE(soldier, nullptr) << "every soldier is hemmed in";
    // Nothing decides the mission while he runs.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    // An enemy in the hide that carries a vivid image.
    CTactUnit* wearer = nullptr;
    for (const auto& u : units->GetUnits())
        if (u && u->IsPlaced() && !u->IsPlayerControlled() && u->GetStratUnit() && u->GetStratUnit()->GetInventory()) {
            wearer = u.get();
            break;
        }
    ASSERT_NE(wearer, nullptr);
    std::unique_ptr<CItem> hide = CItem::CreateItemByName("Kelvor hide");
    ASSERT_NE(hide, nullptr);
    CInventory* inventory = wearer->GetStratUnit()->GetInventory();
    inventory->DeleteItemsInSlot(SLOT_ARMOR);
    int x = 0, y = 0, kind = SLOT_ARMOR;
    ASSERT_TRUE(inventory->CanPlaceItem(hide.get(), x, y, kind, false));
    inventory->PlaceItem(hide, kind);
    wearer->auraCaster.Init(wearer);
    EXPECT_FALSE(wearer->GetAuras().vividImaged.subauras.empty()) << "the hide's wearer holds a vivid image";
    soldier->GetAuras().panicked.Start(100.0f, true, 0);
    EXPECT_FALSE(soldier->CanTakeOrders());
    const SFieldId start = soldier->GetLastPlannedField();
    game->ResumeGame();
    const Vector3 from = soldier->GetWorldPosition();
    bool ran = false;
    for (int frame = 0; frame < 600 && !ran; ++frame) {
        shell.App().Idle();
        const Vector3 now = soldier->GetWorldPosition();
        ran = soldier->GetLastPlannedField() != start &&
              (now.x - from.x) * (now.x - from.x) + (now.y - from.y) * (now.y - from.y) > 30.0f * 30.0f;
    }
    EXPECT_TRUE(ran) << "the panicked soldier never ran";
    for (int frame = 0; frame < 30; ++frame)
        shell.App().Idle();
    Picture("panicked");
}

// A soldier standing in a fire in the first mission: the area burns him every ten ticks, his status
// shows burning with its translated text, and he stops burning once the area has burnt out.
TEST_F(RunningMission, ASoldierInAFireBurnsEveryTenTicksUntilItGoesOut)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFirstMission());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    const int slot = FirstPlacedSlot(*units);
    ASSERT_GE(slot, 0);
    CTactUnit* soldier = units->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    // Nothing decides the mission while he burns.
    game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
    CUnitHealth& health = soldier->GetStratUnit()->GetCharacter()->health;
    health.SetMaxHitPoints(100000);
    health.HealAll();
    const int permanentBefore = health.GetDamage(CUnitHealth::PERMANENT);
    // A fire of 200 ticks on his field, its permanent damage spread over its ticks: 10 a tick.
    const int fire = game->GetInfluenceAreaSolver().AddFire(soldier->GetLastPlannedField(), 100.0f, false, 200,
                                                            2000.0f, 0.0f, 0.0f);
    ASSERT_GE(fire, 0);
    auto burningShown = [&] {
        const CAuraManagerGUI& gui = soldier->GetAuras().gui;
        for (int i = 0; i < gui.GetSlotCount(); ++i)
            if (gui.GetSlotType(i) == 2)
                return i;
        return -1;
    };
    // Every ten ticks his damage grows, and only then.
    std::vector<int> damages;
    for (int tick = 0; tick < 60; ++tick) {
        game->Tick();
        damages.push_back(health.GetDamage(CUnitHealth::PERMANENT));
    }
    int steps = 0;
    for (size_t k = 1; k < damages.size(); ++k)
        steps += damages[k] != damages[k - 1];
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 6) << "burning hurts once per ten ticks";
    EXPECT_GT(damages.back(), permanentBefore);
    const int shown = burningShown();
    ASSERT_GE(shown, 0) << "the burning icon is shown";
    std::string text;
    for (const char16_t* c = soldier->GetAuras().gui.GetSlotText(shown).c_str(); *c; ++c)
        text += char(*c);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("ID_TOOLTIP"), std::string::npos) << text << ": the tooltip is translated";

    // The area burns out; the next update of his burning ends it.
    for (int tick = 0; tick < 200; ++tick)
        game->Tick();
    EXPECT_TRUE(soldier->GetAuras().burning.subauras.empty());
    EXPECT_LT(burningShown(), 0);
    const int after = health.GetDamage(CUnitHealth::PERMANENT);
    for (int tick = 0; tick < 30; ++tick)
        game->Tick();
    EXPECT_EQ(health.GetDamage(CUnitHealth::PERMANENT), after) << "no longer burning";
}

// A mission whose objective is Kill, on the shipped tables: its phase makes the target, a hostile
// obelisk warden of the Starghosts with its body from the tables, set down on the map.
TEST_F(RunningMission, AKillMissionSpawnsItsTargetFromTheShippedTables)
{
    LaunchFirstMission(0, [](CMission& mission) {
        mission.missionObjective = MISSION_OBJECTIVE_KILL;
        mission.isStoryMission = false;
        mission.missionStoryOrigin = 0;
    });
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    const Objectives& objectives = game->GetObjectives();
    EXPECT_EQ(objectives.missionObjective, MISSION_OBJECTIVE_KILL);
    ASSERT_EQ(objectives.objUnitsIds.size(), 1u) << "the target was made";
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    CTactUnit* target = units->GetUnit(objectives.objUnitsIds[0]);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->IsPlaced());
    EXPECT_TRUE(target->IsHostileToPlayer());
    ASSERT_NE(target->GetStratUnit(), nullptr);
    const CCharacter* character = target->GetStratUnit()->GetCharacter();
    EXPECT_EQ(character->race, 6);
    EXPECT_EQ(character->subRace, 16);
    const CSubRaceRecord* body = character->GetSubRaceRecord();
    ASSERT_NE(body, nullptr) << "the tables have the Obelisk";
    EXPECT_STREQ(body->name.c_str(), "Obelisk");
    ASSERT_NE(g_GameConfigDB, nullptr);
    EXPECT_GE(g_GameConfigDB->raceTable.FindById(6), 0) << "the tables have the Starghosts";
    EXPECT_NE(std::find(objectives.enemyUnitsIds.begin(), objectives.enemyUnitsIds.end(), target->id),
              objectives.enemyUnitsIds.end());
    // The camera over the warden for the picture.
    ASSERT_NE(game->GetCameraMng(), nullptr);
    const Vector3 at = target->GetWorldPosition();
    game->GetCameraMng()->JumpToUnit(&at);
    Frames(3);
    Picture("kill-target");
}

// The Myrmecol assault from the spaceship's order to the landing: the assault makes its story mission
// on our "MyrmecolStart" template, its briefing and the squad's equipment lead to the loading, and the
// squad lands at the keep against the enemy squad the mission names, to be cleared.
TEST_F(RunningMission, TheMyrmecolAssaultLandsTheSquadAtTheKeepAgainstItsEnemies)
{
    ASSERT_TRUE(StartNewGame());
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    // The spaceship's window, the assault it orders (its video), the assault's briefing and the
    // squad's equipment, where the player takes soldiers of the barracks into the squad; then the
    // launch.
    for (const int code : {120, 116, 121, 126}) {
        shell.game->DispatchCommand(code, nullptr, 0);
        shell.Frame();
    }
    ASSERT_EQ(shell.game->GetState(), CGameApp::asMyrmecolAssaultEquipment);
    auto* strat = dynamic_cast<CStratGame*>(shell.game->GetStratGame());
    ASSERT_NE(strat, nullptr);
    // A new game's barracks are empty until its first story mission: the crew is recruited here.
    if (strat->barracks.GetUnitCount() == 0)
        strat->AddUnits(4, "Humans", "Male", "Friend");
    int taken = 0;
    for (int id = 0; id < strat->barracks.GetUnitCount() && taken < 4; ++id)
        if (CStratUnit* soldier = strat->barracks.GetUnit(id); soldier && strat->GetSquad().SetUnit(soldier, -1))
            ++taken;
    ASSERT_GT(taken, 0) << "the barracks have no soldier for the assault";
    shell.game->DispatchCommand(125, nullptr, 0);
    shell.Frame();
    const auto landed = [this] {
        const int state = shell.game->GetState();
        return state == CGameApp::asDeployment || state == CGameApp::asTacticalGame;
    };
    for (int frame = 0; frame < 60 && !landed(); ++frame)
        shell.Frame();
    if (shell.game->GetState() == CGameApp::asDeployment)
        ASSERT_NO_FATAL_FAILURE(tacttest::ConfirmDeployment(*shell.game));
    ASSERT_NO_FATAL_FAILURE(AwaitTacticalGame());

    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->missionStoryOrigin, 25);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "MyrmecolStart");
    EXPECT_EQ(game->GetObjectives().missionObjective, MISSION_OBJECTIVE_ELIM);
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    int soldiers = 0, enemies = 0;
    for (const auto& unit : units->GetUnits()) {
        if (!unit || !unit->IsPlaced() || !unit->IsAlive())
            continue;
        soldiers += unit->IsPlayerControlled() ? 1 : 0;
        enemies += unit->IsHostileToPlayer() ? 1 : 0;
    }
    EXPECT_GT(soldiers, 0) << "the squad landed";
    EXPECT_GT(enemies, 0) << "the keep is held";
    EXPECT_FALSE(game->GetObjectives().enemyUnitsIds.empty());
    Frames(3);
    Picture("myrmecol-assault");
}

// The tutorial's opening mission from end to end: the squad set down by its capsule, the console's
// win deciding the whole mission on its first area, the debriefing, and the squad home again.
// The equipment window opened in the tutorial's running mission by its command (81): a Bastion plate,
// whose "Plate forging" is not researched at a new game's start, laid under the selected soldier is
// listed on the ground; dragged onto the armour it is not worn (in a mission only the hands, the belt
// and the backpack take moves) and is listed on the ground again. Cancel leaves for the tactical
// window, and the window's faces let go of the soldiers, who end with the mission.
TEST_F(RunningMission, AnUnresearchedPlateDroppedOnTheArmourInTheOpenedWindowIsNotWornAndStaysListed)
{
    // The mission's own equipment window, made for this test alone.
    struct TactEquipWindowMade
    {
        TactEquipWindowMade() { SetGameWindowMaker(GW_TACT_EQUIP, &CTactEquipWnd::Make); }
        ~TactEquipWindowMade() { SetGameWindowMaker(GW_TACT_EQUIP, nullptr); }
    } made;
    ASSERT_NO_FATAL_FAILURE(EnterTutorial());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    const int slot = FirstPlacedSlot(*units);
    CTactUnit* soldier = units->GetSlotUnit(slot);
    ASSERT_NE(soldier, nullptr);
    auto* ground = dynamic_cast<CGroundMng*>(game->GetManager(TMS_GROUND));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->GetInventory(), nullptr);
    std::unique_ptr<CItem> plate = CItem::CreateItemByName("Bastion plate");
    ASSERT_NE(plate, nullptr);
    const int plateId = plate->tagId;
    ASSERT_FALSE(units->GetEquipment().IsItemResearched(plate.get()));
    ground->GetInventory()->DropItem(plate, soldier->currentData->field, false);

    AnswerDialogs(false);

    units->SelectSlot(slot, false);
    game->ExecuteCommand(81, 0, 0, 0, 0);
    Frames(3);
    ASSERT_EQ(shell.game->GetState(), CGameApp::asTacticalEquipment);
    auto* window = dynamic_cast<CTactEquipWnd*>(shell.game->GetTactEquipWnd());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetGroundSheet(), nullptr);
    ASSERT_NE(window->GetTactInventoryPanel(), nullptr);
    auto* list = dynamic_cast<CGUIListBox*>(window->GetGroundSheet()->FindChild("Store"));
    ASSERT_NE(list, nullptr);
    const auto listed = [list, plateId]() -> CGUIWnd* {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i)->GetTag() == plateId)
                return CGUIWnd::AsWnd(list->GetItem(i)->FindChild("ControlItem"));
        return nullptr;
    };
    CGUIWnd* control = listed();
    ASSERT_NE(control, nullptr) << "the plate is listed on the ground";
    CGUIWnd* armour = window->GetTactInventoryPanel()->FindSquare(0, 0, SLOT_ARMOR);
    ASSERT_NE(armour, nullptr);

    window->HandleEvent("ControlItem", 24, control);
    window->StartDrag(control);
    ASSERT_NE(units->GetEquipment().GetMouseItem(), nullptr);
    window->GetTactInventoryPanel()->OnDrop(armour);
    Frames(1);
    CInventory* working = units->GetEquipment().GetActiveUnitInventory();
    ASSERT_NE(working, nullptr);
    EXPECT_EQ(units->GetEquipment().GetMouseItem(), nullptr);
    EXPECT_FALSE(working->HasItem(plateId, SLOT_ARMOR));
    EXPECT_NE(listed(), nullptr) << "the plate is back in the ground list";

    window->HandleEvent("ButtonCancel", 5, nullptr);
    Frames(3);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    EXPECT_NE(ground->GetInventory()->FindItem(plateId), nullptr);
}

TEST_F(RunningMission, TheTutorialWonByTheConsoleEndsInTheDebriefingAndTheSquadComesHome)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    auto* mission = dynamic_cast<CMission*>(game->GetMission());
    ASSERT_NE(mission, nullptr);
    ASSERT_GT(mission->GetPhaseCount(), 1) << "the opening mission has more than one area";
    EXPECT_EQ(mission->missionPhase, 0);
    // The squad stands in the capsule's entry area, or around it.
    const int entry = game->FindSquadEntryArea();
    ASSERT_GE(entry, 0);
    auto* areas = dynamic_cast<CAreaMng*>(game->GetManager(TMS_AREA));
    ASSERT_NE(areas, nullptr);
    olk::CAString component;
    ASSERT_TRUE(areas->GetComponentName(entry, component));
    EXPECT_STREQ(component.c_str(), "capsule_inn");
    Vector3 centre;
    ASSERT_TRUE(areas->GetAreaCentre(entry, centre));
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(units->GetSlotUnit(0), nullptr);
    const Vector3 at = units->GetSlotUnit(0)->GetWorldPosition();
    EXPECT_LT(std::hypot(at.x - centre.x, at.y - centre.y), 400.0f);
    Frames(3);

    // The console's win ends the whole mission, not only its first area; the tactical window asks
    // whether the squad stays, and answered No it opens the debriefing.
    AnswerDialogs(false);
    CGUIConsoleInterpreter* console = shell.game->GetTactGameWnd()->GetConsoleInterpreter();
    ASSERT_NE(console, nullptr) << "the tactical window made its console with the mission";
    EXPECT_EQ(console->ExecuteLine(olk::CWString(u"win_mission")), 0);
    EXPECT_TRUE(game->IsEndOfMission());
    EXPECT_TRUE(mission->playerVictory);
    for (int frame = 0; frame < 2000 && shell.game->GetState() != CGameApp::asDebriefing; ++frame)
        shell.App().Idle();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asDebriefing);
    Picture("tutorial-debriefing");
    ASSERT_EQ(shell.game->GetDebriefingWnd()->OnKeyDown(CDebriefingWnd::KEY_SPACE, 1, 0), 0);
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
        shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    Picture("tutorial-home");
}

// The tutorial's soldier left standing while the clock runs: his idle moments (a look about, a
// shift of weight) play where he stands. His body once went off to the map's corner a few seconds
// in, while his marker stayed on his field.
TEST_F(RunningMission, AnIdleSoldiersBodyStaysOnHisFieldWhileTheClockRuns)
{
    ASSERT_NO_FATAL_FAILURE(EnterTutorial());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    CTactUnit* soldier = units->GetSlotUnit(FirstPlacedSlot(*units));
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->GetStratUnit(), nullptr);
    // The fastest speed: the same ticks and animation time in half as many frames.
    game->SetGameSpeed(3);
    const int64_t begun = game->GetGameTimeMs();
    float farthest = 0.0f;
    int64_t farthestAt = 0;
    for (int frame = 0; frame < 20000 && game->GetGameTimeMs() - begun < 20000; ++frame) {
        shell.App().Idle();
        const IAnimSubject* body = soldier->GetStratUnit()->animSubject.get();
        ASSERT_NE(body, nullptr);
        const Vector3 field = soldier->GetWorldPosition();
        const Vector3 at = body->GetPosition();
        const float off = std::hypot(at.x - field.x, at.y - field.y);
        if (off > farthest) {
            farthest = off;
            farthestAt = game->GetGameTimeMs() - begun;
        }
    }
    EXPECT_GE(game->GetGameTimeMs() - begun, 20000);
    // Half a field at most: his feet shift, his root stays over his field.
    EXPECT_LT(farthest, 40.0f) << "the body stood " << farthest << " away from his field " << farthestAt
                               << " ms into the run";
    Picture("tutorial-idle");
}
