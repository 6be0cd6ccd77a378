// What the enemies of a new game's first mission do in the running application when they cannot or
// will not fight: a squad made to retreat falls back to fields farther from the soldiers (a larger
// sum of the square roots of the distances), an enemy left without a usable weapon takes cover on
// a field of its own choosing, and the raiding party's watcher, his rifle gone, treats a wounded mate with the
// mender kit from his backpack. The frames are kept as pictures/running-enemies-*.png for a person
// to look at.

#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/map/paths/CPathMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/ai/CUnitAI.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/game/tact/RunningEnemiesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class RunningEnemyTasks : public tacttest::RunningEnemies
{
protected:
    // The player's soldiers standing on the map.
    std::vector<CTactUnit*> Soldiers() const
    {
        std::vector<CTactUnit*> out;
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            if (CTactUnit* u = units->GetSlotUnit(slot); u && u->IsPlaced() && u->IsAlive())
                out.push_back(u);
        return out;
    }

    // How far a field lies from the soldiers, as a withdrawing unit weighs it: the sum of the square
    // roots of its distances to them.
    float Farness(const SFieldId& field, const std::vector<CTactUnit*>& soldiers) const
    {
        const Vector3 at = map->GetFieldPosition(field);
        float sum = 0.0f;
        for (CTactUnit* s : soldiers)
            sum += std::sqrt(at.Distance(s->GetWorldPosition()));
        return sum;
    }

    // The game runs until every hostile squad's AI is in combat (at most the ticks).
    void RunUntilCombat(int ticks)
    {
        Run(ticks, [&] {
            for (CTactUnit* e : enemies)
                if (CTactSquad* squad = squads->GetSquad(e->actSquad); !squad || !squad->AI || squad->AI->AlertLevel != 3)
                    return false;
            return true;
        });
    }

    // Whether the unit took a move of its own under a withdrawal and where it ended; run for the ticks.
    struct SWithdrawal
    {
        bool tasked = false;
        bool moved = false;
        SFieldId from;
    };
    std::map<CTactUnit*, SWithdrawal> RunWatchingWithdrawals(const std::vector<CTactUnit*>& watched, int ticks)
    {
        std::map<CTactUnit*, SWithdrawal> seen;
        for (CTactUnit* u : watched)
            seen[u].from = u->currentData->field;
        Run(ticks, [&] {
            for (CTactUnit* u : watched) {
                if (!u->AI || !u->IsPlaced())
                    continue;
                SWithdrawal& w = seen[u];
                if (u->AI->squadTask.type == SUT_WITHDRAW) {
                    if (!w.tasked)
                        w.from = u->currentData->field;
                    w.tasked = true;
                    w.moved = w.moved || u->AI->unitTask.type == UT_MOVE;
                }
            }
            return false;
        });
        return seen;
    }
};

}   // namespace

TEST_F(RunningEnemyTasks, ASquadMadeToRetreatWithdrawsFromTheSoldiers)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    RunUntilCombat(300);
    std::set<SquadAI*> brains;
    for (CTactUnit* e : enemies)
        if (CTactSquad* squad = squads->GetSquad(e->actSquad); squad && squad->AI)
            brains.insert(squad->AI.get());
    ASSERT_FALSE(brains.empty());
    for (SquadAI* brain : brains) {
        ASSERT_EQ(brain->AlertLevel, 3) << "the squad never saw the soldiers";
        brain->Retreat(true);
    }
    const std::vector<CTactUnit*> soldiers = Soldiers();
    ASSERT_FALSE(soldiers.empty());
    const auto seen = RunWatchingWithdrawals(enemies, 450);
    Frames(3);
    Picture("withdrawn");

    int tasked = 0, farther = 0, nearer = 0;
    for (const auto& [unit, w] : seen) {
        if (!w.tasked || !unit->IsPlaced() || !unit->IsAlive())
            continue;
        ++tasked;
        if (unit->currentData->field == w.from)
            continue;
        (Farness(unit->currentData->field, soldiers) > Farness(w.from, soldiers) ? farther : nearer) += 1;
    }
    EXPECT_GT(tasked, 0) << "no enemy was told to withdraw";
    EXPECT_GT(farther, nearer) << "the withdrawing enemies did not fall back from the soldiers";
}

TEST_F(RunningEnemyTasks, AnEnemyWithoutAUsableWeaponTakesCoverFromTheSoldiers)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight());
    const std::vector<CTactUnit*> soldiers = Soldiers();
    ASSERT_FALSE(soldiers.empty());
    // The enemy nearest to the soldiers has room to fall back (one in a far corner may already
    // stand as far from them as it can get).
    CTactUnit* nearest = nullptr;
    for (CTactUnit* e : enemies)
        if (!nearest || Farness(e->currentData->field, soldiers) < Farness(nearest->currentData->field, soldiers))
            nearest = e;
    CTactUnit& unarmed = *nearest;
    Disarm(unarmed);
    const auto seen = RunWatchingWithdrawals({&unarmed}, 600);
    Frames(3);
    Picture("took-cover");

    const SWithdrawal& w = seen.at(&unarmed);
    ASSERT_TRUE(w.tasked) << "the unarmed enemy was never told to take cover";
    EXPECT_TRUE(w.moved) << "the unarmed enemy took no move of its own";
    EXPECT_FALSE(unarmed.currentData->field == w.from) << "the unarmed enemy did not move";
    EXPECT_GT(Farness(unarmed.currentData->field, soldiers), Farness(w.from, soldiers))
        << "the unarmed enemy did not fall back from the soldiers";
}

TEST_F(RunningEnemyTasks, TheWatcherTreatsAWoundedMateWithTheKitFromHisBackpack)
{
    ASSERT_NO_FATAL_FAILURE(BringEnemiesIntoSight(&OnlyRaiders));
    // The raiding party's watcher carries the kit in his backpack; his rifle is taken from him, so
    // he has nothing to fight with and looks to his mates.
    CTactUnit* healer = nullptr;
    std::string packs;
    for (CTactUnit* e : enemies) {
        CInventory* pack = e->GetStratUnit()->GetInventory();
        packs += " |";
        for (int i = 0; i < pack->CountItemsInSlot(SLOT_BACKPACK); ++i) {
            const std::string name = itemeffects::EquipmentName(pack->GetSlotItem(i, SLOT_BACKPACK));
            packs += " " + name;
            if (!healer && name == "Mender kit")
                healer = e;
        }
    }
    // The party's draw may leave the watcher at home: a raider then packs the kit.
    auto hasMate = [&](const CTactUnit* u) {
        return std::any_of(enemies.begin(), enemies.end(),
                           [u](const CTactUnit* e) { return e != u && e->actSquad == u->actSquad; });
    };
    if (healer && !hasMate(healer))
        healer = nullptr;
    for (CTactUnit* e : enemies)
        if (!healer && hasMate(e) && e->GetStratUnit()->PlaceItem(CItem::CreateItemByName("Mender kit"), SLOT_BACKPACK))
            healer = e;
    ASSERT_NE(healer, nullptr) << "no enemy carries or can pack a mender kit:" << packs;
    CInventory* inventory = healer->GetStratUnit()->GetInventory();
    for (int kind : {SLOT_RIGHT_HAND, SLOT_LEFT_HAND})
        if (CEquipSlot* slot = inventory->SlotOfKind(kind))
            slot->DeleteAll();
    CTactUnit* patient = nullptr;
    for (CTactUnit* e : enemies)
        if (e != healer && e->actSquad == healer->actSquad && e->GetStratUnit()->GetCharacter())
            patient = e;
    ASSERT_NE(patient, nullptr) << "the watcher has no mate on the map";
    // The mate is set down on a field the watcher can walk to, beyond the kit's reach from where
    // he stands (a hand's reach: 180 between the nearest fields of the two), so that the treatment
    // needs the walk.
    CPathMng* paths = units->GetPaths();
    ASSERT_NE(paths, nullptr);
    SPathRequest explore;
    explore.noTarget = 1;
    explore.maxCost = uint32_t(game->GetGameTick() + 600);
    std::vector<SPathStep> steps;
    ASSERT_TRUE(paths->FindPath(healer->currentData->field, explore, uint32_t(game->GetGameTick()), steps, healer->id, 2));
    const Vector3 from = healer->GetWorldPosition();
    SFieldId beside;
    for (const SFieldId& field : paths->GetStandableFields()) {
        const float d = map->GetFieldPosition(field).Distance(from);
        if (d > 350.0f && d < 500.0f && units->RelocateUnit(patient->id, field)) {
            beside = field;
            break;
        }
    }
    ASSERT_TRUE(beside.IsSet()) << "the watcher can walk to no free field a few fields away";
    Frames(1);
    const float apart = patient->GetWorldPosition().Distance(from);
    CUnitHealth& health = patient->GetStratUnit()->GetCharacter()->health;
    health.AddDamage(0, 15, 0);
    const int wound = health.GetDamage(CUnitHealth::TEMPORARY);
    ASSERT_GT(wound, 0);

    // The squad looks to its wounded from the mission's 150th tick on; then the kit comes to hand,
    // the watcher walks the few fields and applies it: some 400 ticks in all.
    bool chosen = false;
    float closest = apart;
    Run(600, [&] {
        chosen = chosen || (healer->AI && healer->AI->myBestHealTarget == patient);
        closest = std::min(closest, healer->GetWorldPosition().Distance(patient->GetWorldPosition()));
        return health.GetDamage(CUnitHealth::TEMPORARY) < wound;
    });
    Frames(3);
    Picture("treated");
    EXPECT_TRUE(chosen) << "the watcher never chose his wounded mate";
    EXPECT_LT(closest, apart - 150.0f) << "the watcher did not walk up to his mate, " << apart << " away";
    EXPECT_LT(health.GetDamage(CUnitHealth::TEMPORARY), wound) << "the wound was never treated";
}
