// The tactical debug console on a loaded mission of our own (a yard of 20 x 20 fields, two soldiers)
// on a real Mesa context: the cheats, damage and kills on the target unit and the squad, the status
// effects each command starts, the items it hands out, unit creation by clicks, the mission won, and
// the scene's debug drawing, levels and cameras.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/map/grids/CGroundMng.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CBarracks.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/auras/AuraCaster.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/auras/CAuraManager.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"
#include "tests/game/tact/MissionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test types console commands at a freshly loaded two-soldier mission and reads the effect
// back from the units, the game or the scene, since the command's return code says little. SetUp
// builds mission, scene and console in that order and makes the first soldier the debug unit, the
// one that target commands act on; a test moves the target with SetDebugUnit. The second soldier
// serves as the control: a target command must leave him alone, while a squad command must reach
// him too. Effects that last are checked by running the game's ticks past their end.
constexpr const char* PHASE_FILE = "Fixture/Maps/console/phase1.txt";

// The leading 13 matches the number of values after it: a 4 and four x y z triples, 1 + 4 * 3.
// Keep them in step when a corner is added. The triples span a square from 125 to 175 on both
// axes.
std::string PhaseText()
{
    return tacttest::YardPhaseText({"PROPERTY \"Entry_area\" CPT_INT 13 4 125 125 0 175 125 0 125 175 0 175 175 0"});
}

class TactConsoleMission : public tacttest::MissionFixture
{
protected:
    // A skip or a failed assertion leaves this method early, and the test body is then not run,
    // but TearDown still is. It therefore has to cope with a console that was never made.
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        // The factories go in before the mission is set up, so that the game can be built with the
        // camera manager the camera test asks for.
        CCameraMng::RegisterFactories();
        SetUpMission(PHASE_FILE, PhaseText(), [](int, const char*) {});
        Enlist(2);
        game->GenerateDeployment(&mission, false);
        ASSERT_TRUE(game->LoadScene(&mission, &squad, nullptr, 1000, false));
        // The units exist once the scene has loaded, so the slots are read after LoadScene; slots
        // 0 and 1 hold the two soldiers enlisted above.
        first = Units()->GetSlotUnit(0);
        second = Units()->GetSlotUnit(1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        console = std::make_unique<CTactCmdTerm>(nullptr, game.get());
        // Commands on a single unit find it through this id. Without it they would return 0 and do
        // nothing, as the test with id -1 shows.
        game->SetDebugUnit(first->id);
    }
    void TearDown() override
    {
        // The console was given a plain pointer to the game, so it goes before the base class
        // takes the mission down.
        console.reset();
        MissionFixture::TearDown();
        // Manager factories belong to the class and not to one game, so they would stay registered
        // for later tests in the same process.
        for (int slot : {TMS_CAMERA, TMS_SCENE_INTERFACE})
            CTactGame::SetManagerFactory(slot, nullptr);
    }
    // Returns the console's own code: -1 for a command with too few arguments, 0 for one that was
    // accepted. An accepted command may still have done nothing, for example with an unknown item
    // name, so tests check the state as well.
    int Run(const std::string& line) { return console->Dispatch(line.c_str()); }
    static CUnitHealth& Health(CTactUnit& unit) { return unit.GetStratUnit()->GetCharacter()->health; }
    // The order here is permanent, temporary, stun, while hurt_unit takes stun first: "hurt_unit 1
    // 2 3" reads back as {2, 3, 1}.
    static std::vector<int> Damages(CTactUnit& unit)
    {
        CUnitHealth& health = Health(unit);
        return {health.GetDamage(CUnitHealth::PERMANENT), health.GetDamage(CUnitHealth::TEMPORARY),
                health.GetDamage(CUnitHealth::STUN)};
    }
    // Searches the slots of the unit's status display for an icon type, so it tells what the
    // player would be shown and not whether the aura itself is running.
    static bool ShowsStatus(CTactUnit& unit, int type)
    {
        const CAuraManagerGUI& gui = unit.GetAuras().gui;
        for (int i = 0; i < gui.GetSlotCount(); ++i)
            if (gui.GetSlotType(i) == type)
                return true;
        return false;
    }
    // The names of the items the unit carries in its slots and, loaded, in them.
    static std::vector<std::string> Carried(CTactUnit& unit)
    {
        // A unit without an inventory gives an empty list, the same as one with empty slots.
        std::vector<std::string> names;
        CInventory* inventory = unit.GetStratUnit()->GetInventory();
        if (!inventory)
            return names;
        // The entries of a slot are walked until GetEntry returns null. A loaded item gets the
        // prefix "loaded ", which keeps a clip inside a rifle apart from a loose clip when names
        // are counted.
        for (CEquipSlot& slot : inventory->slots)
            for (int i = 0; InventoryItem* entry = slot.GetEntry(i); ++i) {
                names.push_back(entry->item->GetRecord()->name.c_str());
                if (const CItem* loaded = entry->item->GetLoadedItem())
                    names.push_back(std::string("loaded ") + loaded->GetRecord()->name.c_str());
            }
        return names;
    }
    void Ticks(int n)
    {
        for (int t = 0; t < n; ++t)
            game->Tick();
    }

    // Both pointers are borrowed from the unit manager and are valid while the mission is loaded.
    CTactUnit* first = nullptr;
    CTactUnit* second = nullptr;
    std::unique_ptr<CTactCmdTerm> console;
};

TEST_F(TactConsoleMission, DamageGoesToTheTargetUnitInItsOrder)
{
    // One argument short: the command is refused as a whole, and the two numbers given are not
    // applied.
    EXPECT_EQ(Run("hurt_unit 1 2"), -1);
    EXPECT_EQ(Damages(*first), (std::vector<int>{0, 0, 0}));
    // The fourth number is ignored; three are enough.
    EXPECT_EQ(Run("hurt_unit 1 2 3 4"), 0);
    EXPECT_EQ(Damages(*first), (std::vector<int>{2, 3, 1})) << "permanent, temporary, stun";
    EXPECT_EQ(Damages(*second), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Run("hurt_unit -5 -5 -5"), 0);
    EXPECT_EQ(Damages(*first), (std::vector<int>{2, 3, 1})) << "no damage below none";
    // The unit already carries 2, 3 and 1. A plain int sum such as 2 + 2147483647 would wrap to
    // -2147483647, which the check for negative damage below would catch.
    EXPECT_EQ(Run("hurt_unit 2147483647 2147483647 2147483647"), 0);
    EXPECT_EQ(first->GetHealthState(), CUnitHealth::STATE_DEAD);
    for (int damage : Damages(*first))
        EXPECT_GE(damage, 0) << "the sums do not overflow";
}

TEST_F(TactConsoleMission, MassHitPointsThenFullHealLeaveTheSquadWholeAndStrong)
{
    Run("hurt_unit 5 6 7");
    // The target moves to the second soldier, so both are hurt before the squad commands run and
    // neither can pass merely by being untouched.
    game->SetDebugUnit(second->id);
    Run("hurt_unit 1 1 1");
    EXPECT_EQ(Run("mass_hp"), 0);
    // Damage taken after the hit points were raised must be healed as well.
    Run("hurt_unit 1 1 1");
    EXPECT_EQ(Run("full_heal"), 0);
    for (CTactUnit* unit : {first, second}) {
        EXPECT_EQ(Health(*unit).GetHitPoints(), 10000000);
        EXPECT_EQ(Damages(*unit), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(unit->GetHealthState(), CUnitHealth::STATE_CONSCIOUS);
    }
    EXPECT_EQ(Run("untouch"), 0);
    EXPECT_TRUE(first->untouchable);
    EXPECT_TRUE(second->untouchable);
}

TEST_F(TactConsoleMission, AKilledUnitStaysAsItWasKilled)
{
    EXPECT_EQ(Run("kill_unit"), 0);
    EXPECT_EQ(first->GetHealthState(), CUnitHealth::STATE_DEAD);
    // The damage of the first kill is kept to show that a second kill adds nothing to a dead unit.
    const std::vector<int> dead = Damages(*first);
    EXPECT_EQ(Run("kill_unit"), 0);
    EXPECT_EQ(Damages(*first), dead);
    EXPECT_EQ(second->GetHealthState(), CUnitHealth::STATE_CONSCIOUS);
    // The soldiers count as player units: this command spares the second one, and
    // kill_player_units below takes him.
    EXPECT_EQ(Run("kill_nonplayer_units"), 0);
    EXPECT_EQ(second->GetHealthState(), CUnitHealth::STATE_CONSCIOUS);
    EXPECT_EQ(Run("kill_player_units"), 0);
    EXPECT_EQ(second->GetHealthState(), CUnitHealth::STATE_DEAD);
    // Without a target unit nothing happens.
    game->SetDebugUnit(-1);
    EXPECT_EQ(Run("hurt_unit 1 1 1"), 0);
    EXPECT_EQ(Run("aura_burn_unit"), 0);
}

// A soldier killed from the console falls dead on the map, once: his dying is planned and he is
// marked dead, and a second kill changes nothing.
TEST_F(TactConsoleMission, AKilledSoldierFallsDeadOnTheMap)
{
    EXPECT_EQ(Run("kill_unit"), 0);
    EXPECT_TRUE(first->dead);
    ASSERT_NE(first->GetLastEntry(), nullptr);
    EXPECT_EQ(first->GetLastEntry()->action, PA_DEAD);
    // The index of the last planned action. A second death would append an entry and raise it,
    // even if that entry were PA_DEAD again.
    const int last = first->plan->Last();
    EXPECT_EQ(Run("kill_unit"), 0);
    // The ticks give a death planned late by the second kill time to show up.
    Ticks(40);
    EXPECT_TRUE(first->dead);
    EXPECT_EQ(first->GetLastEntry()->action, PA_DEAD);
    EXPECT_EQ(first->plan->Last(), last) << "no second death";
    EXPECT_FALSE(second->dead);
    // Damage past the hit points is a death too.
    game->SetDebugUnit(second->id);
    // The middle argument is the permanent damage, so this death comes from permanent damage
    // alone.
    EXPECT_EQ(Run("hurt_unit 0 2147483647 0"), 0);
    EXPECT_TRUE(second->dead);
}

// The fall a command plans: its source and strength; false when the unit plans none.
bool PlannedFall(CTactUnit& unit, Vector3& source, float& strength)
{
    // Looks at the newest plan entry alone, so a fall followed by another action is not found.
    // When it returns false, source and strength keep their old values, and callers must test the
    // result before reading them.
    const CAtomicPlan* last = unit.GetLastEntry();
    const CFallParam* fall = last && last->action == PA_FALL ? last->GetParam<CFallParam>(CActionParam::FALL) : nullptr;
    if (!fall)
        return false;
    source = fall->sourceOfImpulse;
    strength = fall->strengthOfImpulse;
    return true;
}

TEST_F(TactConsoleMission, BlowsKnockUnitsDownFromWhereTheyCame)
{
    const Vector3 at = first->GetWorldPosition();
    // The random direction's parts are drawn z, y, x, then the impulse, from the process-wide
    // generator: the same seed gives the same fall.
    uint32_t state = 7;
    // Repeats the command's draws on a local state. The order of the declarations matters, because
    // each draw advances the state: swapping dz and dx would predict a different fall. An impulse
    // draw ending in 37 gives a strength of 0.37.
    const float dz = float(olk::NextRand(state) % 200 - 100), dy = float(olk::NextRand(state) % 200 - 100);
    const float dx = float(olk::NextRand(state) % 200 - 100), impulse = float(olk::NextRand(state) % 100) * 0.01f;
    // Seeded directly before the command, so that no other draw from the shared generator comes in
    // between.
    olk::SRand(7);
    EXPECT_EQ(Run("fall_down"), 0);
    Vector3 source;
    float strength = 0.0f;
    ASSERT_TRUE(PlannedFall(*first, source, strength));
    EXPECT_TRUE(first->falling);
    // The blow comes from the opposite side of its direction: the source is the unit's position
    // minus the direction drawn.
    EXPECT_FLOAT_EQ(source.x, at.x - dx);
    EXPECT_FLOAT_EQ(source.y, at.y - dy);
    EXPECT_FLOAT_EQ(source.z, at.z - dz);
    EXPECT_FLOAT_EQ(strength, impulse);
    EXPECT_FALSE(PlannedFall(*second, source, strength));

    game->SetDebugUnit(second->id);
    const Vector3 there = second->GetWorldPosition();
    // The same rule with given numbers: direction (10, -20, 5) puts the source at x - 10, y + 20,
    // z - 5, and the last number is the strength.
    EXPECT_EQ(Run("strike_down 10 -20 5 1.5"), 0);
    ASSERT_TRUE(PlannedFall(*second, source, strength));
    EXPECT_FLOAT_EQ(source.x, there.x - 10.0f);
    EXPECT_FLOAT_EQ(source.y, there.y + 20.0f);
    EXPECT_FLOAT_EQ(source.z, there.z - 5.0f);
    EXPECT_FLOAT_EQ(strength, 1.5f);

    // Here the numbers are a point in the world and not a direction, and both units are hit. Each
    // already had a fall planned from the earlier commands, so the new source proves that this one
    // took its place as the newest entry.
    EXPECT_EQ(Run("explode 500 400 0 3"), 0);
    for (CTactUnit* unit : {first, second}) {
        ASSERT_TRUE(PlannedFall(*unit, source, strength));
        EXPECT_FLOAT_EQ(source.x, 500.0f);
        EXPECT_FLOAT_EQ(source.y, 400.0f);
        EXPECT_FLOAT_EQ(strength, 3.0f);
    }
}

TEST_F(TactConsoleMission, StatusEffectsStartOnTheTargetUnit)
{
    struct Case
    {
        const char* line;
        std::function<bool(CAuraManager&)> started;
    };
    // Each row pairs a command with the exact state it must leave. The float comparisons are exact
    // on purpose: with one effect the sum or product is the given value itself, whereas a second
    // copy would turn 1.2 into 2.4 or 1.44.
    const Case cases[] = {
        {"aura_burn_unit",
         [](CAuraManager& a) {
             return a.burning.subauras.size() == 1 && a.burning.subauras[0].ticksLeft == 450 &&
                    !a.burning.subauras[0].infinite;
         }},
        {"aura_poison_unit", [](CAuraManager& a) { return a.poisoned.IsActive() && a.poisoned.poisonTicksLeft == 450; }},
        {"aura_confuse_unit",
         [](CAuraManager& a) {
             return a.confused.confused && a.confused.confuseTicksTotal == 450 &&
                    a.confused.confuseStrength == 200.0f && a.confused.confuseProbability == 0.8f;
         }},
        {"aura_paralyze_unit", [](CAuraManager& a) { return a.paralyzed.IsActive() && a.paralyzed.paralyzeTicksTotal == 450; }},
        {"aura_willforce_unit",
         [](CAuraManager& a) { return a.willForced.subauras.size() == 1 && a.willForced.subauras[0].ticksLeft == 900; }},
        {"aura_psiprotect_unit",
         [](CAuraManager& a) { return a.psiProtected.subauras.size() == 1 && a.psiProtected.Sum() == 1.33f; }},
        {"aura_hitbonus_unit", [](CAuraManager& a) { return a.hitBonused.Sum() == 1.2f; }},
        {"aura_dmgbonus_unit", [](CAuraManager& a) { return a.dmgBonused.SumStrength() == 1.2f; }},
        {"aura_healbonus_unit",
         [](CAuraManager& a) {
             return a.healBonused.subauras.size() == 1 && !a.healBonused.subauras[0].idValid &&
                    a.healBonused.Product() == 1.2f;
         }},
        {"aura_blind_unit", [](CAuraManager& a) { return a.blinded.subauras.size() == 1 && a.blinded.Sum() == 100.0f; }},
        {"aura_panick_unit",
         [](CAuraManager& a) {
             return a.panicked.panickeds.size() == 1 && a.panicked.panickeds[0].ticksLeft == 300 &&
                    !a.panicked.panickeds[0].infinite && a.panicked.panickeds[0].strength == 10.0f;
         }},
    };
    // The effects pile up on the first soldier from row to row. Each row must be false before its
    // own command, so a command that also started the effect of a later row would fail there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(c.started(first->GetAuras()));
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_TRUE(c.started(first->GetAuras()));
        EXPECT_FALSE(c.started(second->GetAuras()));
    }
}

TEST_F(TactConsoleMission, BurningShowsItsIconAndRunsItsTicks)
{
    EXPECT_EQ(Run("aura_burn_unit"), 0);
    EXPECT_TRUE(ShowsStatus(*first, 2));
    // 440 ticks stop ten short of the burn's 450, and the 20 below end ten past it, so the test
    // does not depend on the exact tick of the change.
    Ticks(440);
    EXPECT_FALSE(first->GetAuras().burning.subauras.empty()) << "still burning after 440 ticks";
    EXPECT_GT(Damages(*first)[0], 0);
    Ticks(20);
    EXPECT_TRUE(first->GetAuras().burning.subauras.empty()) << "burnt out after 450 ticks";
    EXPECT_FALSE(ShowsStatus(*first, 2));
}

TEST_F(TactConsoleMission, PanicShowsItsIconForThreeHundredTicks)
{
    EXPECT_EQ(Run("aura_panick_unit"), 0);
    EXPECT_TRUE(ShowsStatus(*first, 16));
    // The same margins around 300 ticks: 290, then 310.
    Ticks(290);
    EXPECT_TRUE(first->GetAuras().panicked.IsActive());
    Ticks(20);
    EXPECT_FALSE(first->GetAuras().panicked.IsActive());
    EXPECT_FALSE(ShowsStatus(*first, 16));
}

TEST_F(TactConsoleMission, AuraCommandsMakeTheUnitCastOnItsFriends)
{
    EXPECT_EQ(Run("aura_leadership_unit"), 0);
    ASSERT_EQ(first->auraCaster.GetEffects().size(), 1u);
    // This reference is read before the next command adds an effect to the same list.
    const AuraCaster::Effect& leadership = first->auraCaster.GetEffects()[0];
    EXPECT_EQ(leadership.influencer.effect, AuraCaster::EFFECT_LEADERSHIP);
    EXPECT_EQ(leadership.influencer.areaKind, AuraCaster::AREA_VIS_FRIEND);
    EXPECT_FLOAT_EQ(leadership.influencer.strength, 1.0f);
    EXPECT_EQ(Run("aura_enemybonus_unit"), 0);
    // The second aura joins the first instead of replacing it, so it is found at index 1.
    ASSERT_EQ(first->auraCaster.GetEffects().size(), 2u);
    EXPECT_EQ(first->auraCaster.GetEffects()[1].influencer.effect, AuraCaster::EFFECT_ENEMY_BONUS);
    EXPECT_EQ(first->auraCaster.GetEffects()[1].influencer.areaKind, AuraCaster::AREA_VIS_FRIEND);
}

TEST_F(TactConsoleMission, AWeaponIsEquippedWithItsAmmunitionAndLeftoversAreDeleted)
{
    // The item fixture's rifle and magazine under the names the test types.
    std::vector<Equipment>& rows = soldiers.EquipmentRows();
    // Copies a row under a new name. The index is taken before the push, so it is the place where
    // the row lands: with 12 rows the copy gets index 12. The row is copied by value first,
    // because growing the vector may move what FindEquipment pointed to.
    auto copy = [&](const char* from, const char* name) {
        Equipment row = *itemsvc::FindEquipment(from);
        row.name = name;
        row.tableIndex = int(rows.size());
        rows.push_back(row);
        return row.tableIndex;
    };
    copy("Assault rifle", "Vessel rifle");
    const int clip = copy("Rifle magazine", "Vessel clip");
    const int caliber = itemsvc::FindEquipment("Vessel rifle")->firearm->caliber;
    ASSERT_GE(caliber, 0);
    // The caliber is used as an index, so the table must hold at least caliber + 1 records:
    // caliber 3 needs four.
    g_GameConfigDB->caliberTable.Records().resize(size_t(caliber) + 1);
    // Links the rifle to its clip through the caliber; this is how the command can find ammunition
    // that its line doesn't name.
    g_GameConfigDB->caliberTable.Records()[size_t(caliber)].defaultAmmo = clip;

    // Hands, a belt and a backpack of one square each.
    auto inventory = std::make_unique<CInventory>();
    // Four slots of one square each keep the room small, so the loop further down is certain to
    // fill it.
    for (int kind : {SLOT_RIGHT_HAND, SLOT_LEFT_HAND, SLOT_BELT, SLOT_BACKPACK}) {
        CEquipSlot slot(kind);
        slot.grid.resize(1);
        slot.grid[0].squares.resize(1);
        slot.grid[0].squares[0].valid = true;
        inventory->slots.push_back(slot);
    }
    first->GetStratUnit()->SetInventory(std::move(inventory));

    EXPECT_EQ(Run("equip_item \"Vessel rifle\""), 0);
    std::vector<std::string> carried = Carried(*first);
    // One rifle, one clip loaded in it and two loose ones: three items, but four names in the
    // list.
    EXPECT_EQ(std::count(carried.begin(), carried.end(), "Vessel rifle"), 1);
    EXPECT_EQ(std::count(carried.begin(), carried.end(), "loaded Vessel clip"), 1);
    EXPECT_EQ(std::count(carried.begin(), carried.end(), "Vessel clip"), 2);
    EXPECT_TRUE(Carried(*second).empty());

    // Every slot full: what no slot takes is deleted, nothing piles up anywhere.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(Run("equip_item \"Vessel rifle\""), 0);
    // The count after 61 rifles is the limit; one more command must leave it unchanged.
    const size_t full = Carried(*first).size();
    EXPECT_EQ(Run("equip_item \"Vessel rifle\""), 0);
    EXPECT_EQ(Carried(*first).size(), full);
    EXPECT_EQ(Run("equip_item \"No such thing\""), 0);
    EXPECT_EQ(Carried(*first).size(), full);
}

TEST_F(TactConsoleMission, AnItemIsPutOnTheGroundUnderTheTargetUnit)
{
    // The mission's piles: the ground manager's when it has one, else the unit manager's.
    CGroundInventory own;
    // The cast gives null both for a missing manager and for one of another type, and either way
    // the test falls back to its own inventory.
    auto* grounds = dynamic_cast<CGroundMng*>(game->GetManager(TMS_GROUND));
    CGroundInventory* ground = grounds ? grounds->GetInventory() : nullptr;
    if (!ground) {
        Units()->SetGroundInventory(&own);
        ground = &own;
    }
    const SFieldId field = first->currentData->field;
    // Counted relative to the start, since the field may already hold items.
    const int before = ground->CountItemsOnField(field);
    EXPECT_EQ(Run("add_item \"Rifle magazine\""), 0);
    EXPECT_EQ(ground->CountItemsOnField(field), before + 1);
    EXPECT_EQ(Run("add_item \"No such thing\""), 0);
    EXPECT_EQ(ground->CountItemsOnField(field), before + 1);
    // The local inventory dies at the end of this test, so the unit manager must let go of it
    // first.
    Units()->SetGroundInventory(nullptr);
}

TEST_F(TactConsoleMission, UnitCreationIsArmedWithTheKindAndSideNamed)
{
    struct Case
    {
        const char* line;
        int side;
        bool repeat;
    };
    const Case cases[] = {
        {"add_unit Humans Male foo", 2, false},
        {"add_unit Humans Male friend", 1, false},
        {"add_player_unit Humans Male", 0, false},
        {"begin_add_units Humans Male foe2", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Set to another mode before each command, so that mode 3 afterwards is the command's
        // doing and not left over from the previous row.
        game->SetMouseActionMode(4);
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_EQ(game->GetMouseActionMode(), 3);
        EXPECT_EQ(game->GetDebugSpawnDefinition().side, c.side);
    }
    // A race the command would not choose is planted first; reading 1 afterwards shows that an
    // unknown race name writes the fallback and does not keep the old value.
    game->GetDebugSpawnDefinition().race = 7;
    EXPECT_EQ(Run("add_unit NoSuchRace Male foo"), 0);
    EXPECT_EQ(game->GetDebugSpawnDefinition().race, 1);
    EXPECT_EQ(game->GetDebugSpawnDefinition().unitType, 1);
    EXPECT_EQ(Run("end_add_units"), 0);
    EXPECT_EQ(game->GetMouseActionMode(), 4);
    EXPECT_EQ(Run("unplace"), 0);
    EXPECT_EQ(game->GetMouseActionMode(), 5);
}

TEST_F(TactConsoleMission, WinningEndsTheMissionAsWon)
{
    EXPECT_FALSE(game->IsEndOfMission());
    EXPECT_EQ(Run("win_mission"), 0);
    EXPECT_TRUE(game->IsEndOfMission());
    // The win is also recorded in the mission itself, apart from the game's end flag.
    EXPECT_TRUE(mission.playerVictory);
}

TEST_F(TactConsoleMission, DrawingSwitchesReachEveryLayerOfTheScene)
{
    UScene* engine = game->GetOwnMainScene()->GetScene();
    ASSERT_NE(engine, nullptr);
    // With no layers at all, both helpers below would return true and the checks would prove
    // nothing.
    ASSERT_GE(engine->GetColorModifierCount(), 1);
    auto allHave = [&](int bit) {
        for (int i = 0; i < engine->GetColorModifierCount(); ++i)
            if (!(engine->GetColorModifier(i)->flags & bit))
                return false;
        return true;
    };
    // Not the opposite of allHave: when some layers carry the bit and others don't, both return
    // false, so a switch that reaches half the layers fails either way.
    auto noneHas = [&](int bit) {
        for (int i = 0; i < engine->GetColorModifierCount(); ++i)
            if (engine->GetColorModifier(i)->flags & bit)
                return false;
        return true;
    };
    // Each command is a toggle: the first call sets its bit on every layer, the second clears it
    // again.
    for (const auto& [line, bit] : {std::pair{"wireframe", 1}, {"normals", 8}, {"boundbox", 256}}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line), 0);
        EXPECT_TRUE(allHave(bit));
        EXPECT_EQ(Run(line), 0);
        EXPECT_TRUE(noneHas(bit));
    }
    EXPECT_EQ(Run("transparent"), 0);
    EXPECT_TRUE(engine->GetColorModifier(0)->flags & 2);
    // Index 3 is the alpha, halved, while the red at index 0 stays full: the layer fades without a
    // change of tint.
    EXPECT_FLOAT_EQ(engine->GetColorModifier(0)->rgba[3], 0.5f);
    EXPECT_FLOAT_EQ(engine->GetColorModifier(0)->rgba[0], 1.0f);
    if (engine->GetColorModifierCount() > 1)
        EXPECT_FALSE(engine->GetColorModifier(1)->flags & 2) << "only the first layer";
    EXPECT_EQ(Run("transparent"), 0);
    EXPECT_FALSE(engine->GetColorModifier(0)->flags & 2);
}

TEST_F(TactConsoleMission, LevelsAreHiddenAboveAndShownBelowTheirNumber)
{
    CTactScene* scene = game->GetOwnMainScene();
    SceneNode* root = scene->GetScene()->GetSceneRoot();
    std::vector<SceneNode*> levels;
    // level_10 is there to prove that levels compare as numbers: as text "10" sorts before "2" and
    // would stay visible.
    for (const char* name : {"level_1", "level_2", "level_10"}) {
        levels.push_back(root->AddChild(new SceneNode, nullptr));
        levels.back()->SetName(name, false);
    }
    EXPECT_EQ(Run("hide_level 2"), 0);
    EXPECT_FALSE(levels[0]->IsHidden());
    EXPECT_TRUE(levels[1]->IsHidden());
    EXPECT_TRUE(levels[2]->IsHidden());
    EXPECT_EQ(Run("unhide_level 2"), 0);
    EXPECT_FALSE(levels[1]->IsHidden());
    // Level 10 lies above 2, so it stays hidden: unhide_level works downwards from its number,
    // hide_level upwards.
    EXPECT_TRUE(levels[2]->IsHidden());
}

TEST_F(TactConsoleMission, CamerasAreSelectedByNumberFromTheGameCamera)
{
    CCameraMng* cameras = game->GetCameraMng();
    ASSERT_NE(cameras, nullptr);
    // A known starting mode, so that each change below can be put down to its command.
    cameras->SetMode(0);
    EXPECT_EQ(Run("switch_to_camera 1"), 0);
    // The mode is the camera number plus 5: camera 1 gives 6, and camera 0 further down gives 5.
    EXPECT_EQ(cameras->GetMode(), 6);
    EXPECT_EQ(Run("game_camera"), 0);
    EXPECT_EQ(cameras->GetMode(), 0) << "from camera 6 the game camera is camera 0";
    EXPECT_EQ(Run("switch_to_camera 0"), 0);
    EXPECT_EQ(cameras->GetMode(), 5);
    // Adding 5 to this number does not fit an int, so it tests the range check as well as the
    // fallback to mode 0. The mode was 5 before, so the change is visible.
    EXPECT_EQ(Run("switch_to_camera 2147483647"), 0);
    EXPECT_EQ(cameras->GetMode(), 0) << "no such camera: camera 0";
    // A number below the range ends in mode 0 too.
    EXPECT_EQ(Run("switch_to_camera -100"), 0);
    EXPECT_EQ(cameras->GetMode(), 0);
}

}   // namespace
