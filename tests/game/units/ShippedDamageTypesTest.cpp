// The shipped damage-type table against the shipped items: every damage kind an item's mode deals
// (and every kind the rules know) reads a row of its own with a damage class, and the mender kit
// heals a wounded soldier of the new game by the medic row's shares.
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/EffectResolution.h"
#include "game/units/combat/HitChance.h"
#include "game/units/unit/CTactUnit.h"
#include "tests/data/ShippedFloorUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The damage kinds the items' templates name, "Ammo" 1 to "Hard" 15, and the medic row's index.
constexpr int DAMAGE_KINDS = 16;
constexpr int MEDIC_ROW = 12;
constexpr int MEDICAL_SKILL = 13;

class ShippedDamageTypes : public ShippedFloorUnits
{
protected:
    const CDmgTypeTable& Types() const { return g_GameConfigDB->dmgTypeTable; }

    // A soldier of the new game's squad (its slot) standing on the floor, its statistics computed.
    CTactUnit& Soldier(int index, SFieldId at)
    {
        CStratUnit* soldier = game->barracks.GetSquadUnit(index);
        EXPECT_NE(soldier, nullptr);
        CTactUnit* unit = mng->CreateUnit(soldier);
        unit->actSquad = unit->origSquad = 0;
        EXPECT_TRUE(unit->Place(at, 0));
        unit->GetCharacter().RecomputeAll();
        return *unit;
    }
};

}   // namespace

TEST_F(ShippedDamageTypes, EveryKindTheRulesKnowReadsARowWithAClass)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    ASSERT_GE(Types().Count(), 13);
    for (int kind = 0; kind < DAMAGE_KINDS; ++kind) {
        const int row = itemeffects::DamageTypeIndex(kind);
        ASSERT_LT(row, Types().Count()) << "kind " << kind;
        EXPECT_NE(Types().GetClass(row), DAMAGE_GROUP_UNSET) << "kind " << kind << " row " << row;
    }
    // Each row of the rules is its own: the kinds that name a row never fall back to the first.
    for (int kind : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15})
        EXPECT_NE(itemeffects::DamageTypeIndex(kind), 0) << "kind " << kind;
}

TEST_F(ShippedDamageTypes, EveryModeOfEveryItemDealsADamageTypeOfTheTable)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    int modes = 0;
    for (const Equipment& row : g_GameConfigDB->equipmentTable.Records()) {
        std::unique_ptr<CItem> item = CItem::CreateItemByName(row.name.c_str());
        ASSERT_NE(item, nullptr) << row.name.c_str();
        if (!item->HasModes())
            continue;
        for (int m = 0; m < item->GetModes().GetCount(); ++m) {
            item->GetModes().SelectMode(m);
            const int kind = itemeffects::GetEffectStats(item.get()).GetDamageKind();
            ASSERT_GE(kind, 0) << row.name.c_str();
            ASSERT_LT(kind, DAMAGE_KINDS) << row.name.c_str();
            const int type = itemeffects::GetEffectDamageType(item.get());
            EXPECT_LT(type, Types().Count()) << row.name.c_str() << " mode " << m;
            EXPECT_NE(Types().GetClass(type), DAMAGE_GROUP_UNSET) << row.name.c_str() << " mode " << m;
            ++modes;
        }
    }
    EXPECT_GT(modes, 0);
    // The armours name a factor for every type of the table.
    for (const Equipment& row : g_GameConfigDB->equipmentTable.Records())
        if (row.armour)
            EXPECT_EQ(int(row.armour->protection.size()), Types().Count()) << row.name.c_str();
}

TEST_F(ShippedDamageTypes, TheMenderKitHealsAWoundedSoldier)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    root->InitNewGame();
    game->PlaceInitialSquad();
    ASSERT_NE(game->barracks.GetSquadUnit(1), nullptr);
    CTactUnit& medic = Soldier(0, SFieldId{0, 4, 4});
    CTactUnit& patient = Soldier(1, SFieldId{0, 6, 4});
    std::unique_ptr<CItem> kit = CItem::CreateItemByName("Mender kit");
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(itemeffects::GetEffectDamageType(kit.get()), MEDIC_ROW);
    const float heals = Types().GetTemporaryDamage(MEDIC_ROW);
    EXPECT_GT(heals, 0.0f) << "the medic row heals temporary damage";
    EXPECT_FLOAT_EQ(patient.GetCharacter().GetArmourCoeff(MEDIC_ROW), 1.0f) << "no armour keeps a heal out";

    CUnitHealth& health = patient.GetStratUnit()->GetCharacter()->health;
    health.AddDamage(0, 10, 0);
    ASSERT_EQ(health.GetDamage(CUnitHealth::TEMPORARY), 10);
    SActionPrediction p;
    AddEffectOutcomes(*kit, -1, 1.0f, false, 0, &medic, &patient, 1.0f, p, 4, 1);
    const auto heal = std::find_if(p.entries.begin(), p.entries.end(),
                                   [](const SEffectEntry& e) { return e.kind == SEffectEntry::HEAL; });
    ASSERT_NE(heal, p.entries.end()) << "no heal entry";
    const float strength = 20.0f * medic.GetCharacter().GetSkillFactor(MEDICAL_SKILL, 0);
    EXPECT_FLOAT_EQ(heal->tempPart, std::min(10.0f, strength * heals));
    RollEffectEntries(p);
    EXPECT_LT(health.GetDamage(CUnitHealth::TEMPORARY), 10) << "the heal left the wound as it was";
}

// The new game's rifle in a soldier's hands, aimed at a mate of the squad standing on the open floor:
// a man four fields away is hit more often than not, one ten fields away less often but still well
// above the tenth below which a shot is not worth firing.
TEST_F(ShippedDamageTypes, TheRifleHitsAManFourFieldsAwayMoreOftenThanNot)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    root->InitNewGame();
    game->PlaceInitialSquad();
    CTactUnit& shooter = Soldier(0, SFieldId{0, 1, 1});
    CItem* rifle = shooter.GetHandItem(2, 0, true);
    ASSERT_NE(rifle, nullptr);
    ASSERT_STREQ(itemeffects::EquipmentName(rifle), "Vessel rifle");
    SAccuracyData accuracy;
    GetModeAccuracyData(*rifle, accuracy);
    auto chanceAt = [&](CTactUnit& target) {
        std::vector<SHitChance> list;
        const float size = target.GetCharacter().GetEffectiveSize() / target.GetCharacter().GetSkillFactor(5, 2);
        return mng->ComputeHitChances(shooter.GetId(), shooter.GetFirePoint(), target.GetId(), target.GetFirePoint(),
                                      size, accuracy, GetItemUsedSkill(*rifle, -1), 4, 0, 1.0f, false, true, list)
            .chanceToHit;
    };
    const float near = chanceAt(Soldier(1, SFieldId{0, 1, 5}));
    const float far = chanceAt(Soldier(3, SFieldId{0, 7, 9}));
    EXPECT_GT(near, 0.5f);
    EXPECT_GT(far, 0.15f);
    EXPECT_LT(far, near);
}

