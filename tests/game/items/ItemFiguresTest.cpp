// The figures of items: loading ammunition, rounds, improved strength and radius, accuracy,
// fall-off, skills, fire blocks and ammunition use.
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "libvorrel/render/model/DummyModel.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace itemtest;

namespace {

// Items are made from the records of one loaded table per test, and the tests set their state
// directly where a special count is needed. A failed load stops the test in SetUp.
class ItemFigures : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(table.loadResult, 0); }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    // An ammunition item of the kind with that many rounds (and pieces, for one-piece kinds).
    std::unique_ptr<CItem> Ammo(const char* name, int rounds, int pieces = 1)
    {
        std::unique_ptr<CItem> ammo = Make(name);
        // The counts are written straight into the state, without the limits of the record. This
        // is how a test gets a magazine with 40 rounds where 30 is full, or an empty one.
        ammo->ammoState.rounds = rounds;
        ammo->ammoState.pieceCount = pieces;
        return ammo;
    }

    EquipmentFixture table;
};

// One call of Load: what the weapon held before, what is offered, what the caller gets back and
// what the weapon holds afterwards.
struct LoadCase
{
    const char* weapon;
    const char* loadedKind;    // null: nothing loaded before
    int loadedRounds;
    int loadedPieces;
    const char* ammoKind;
    int ammoRounds;
    int ammoPieces;
    // What the caller gets back: 0 nothing, 1 the ammunition itself, 2 another item.
    int returned;
    // Checked only if something comes back, so the 0 in rows that return nothing has no meaning.
    int returnedRounds;
    // A negative value means that the weapon must hold nothing at all after the call, as opposed
    // to 0, which would be an empty magazine.
    int loadedAfterRounds;
    int loadedAfterPieces;
};

TEST_F(ItemFigures, LoadingMergesRefusesSwapsAndSplits)
{
    const LoadCase cases[] = {
        // 20 into 15 of 30: the weapon gets 30, the magazine keeps 5.
        {"Assault rifle", "Rifle magazine", 15, 1, "Rifle magazine", 20, 1, 1, 5, 30, 1},
        // Exactly enough: the magazine is used up.
        {"Assault rifle", "Rifle magazine", 15, 1, "Rifle magazine", 15, 1, 0, 0, 30, 1},
        // 40 into an empty weapon: 30 kept, a copy of 10 comes back.
        {"Assault rifle", nullptr, 0, 1, "Rifle magazine", 40, 1, 2, 10, 30, 1},
        // An empty magazine is replaced.
        {"Assault rifle", "Rifle magazine", 0, 1, "AP magazine", 25, 1, 0, 0, 25, 1},
        // 50 rounds of another kind do not fit a weapon of 30 that still has rounds.
        {"Assault rifle", "Rifle magazine", 15, 1, "AP magazine", 50, 1, 1, 50, 15, 1},
        // Another kind that fits is swapped in; the old magazine comes back.
        {"Assault rifle", "Rifle magazine", 15, 1, "AP magazine", 20, 1, 2, 15, 20, 1},
        // One-piece: a launcher of 6 with 5 grenades takes a sixth ...
        {"Grenade launcher", "Frag grenade", 5, 5, "Frag grenade", 1, 1, 0, 0, 6, 6},
        // ... and refuses a seventh.
        {"Grenade launcher", "Frag grenade", 6, 6, "Frag grenade", 1, 1, 1, 1, 6, 6},
        // Ammunition of another caliber is not taken.
        {"Grenade launcher", nullptr, 0, 1, "Rifle magazine", 30, 1, 1, 30, -1, -1},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + " with " + c.ammoKind + " " + std::to_string(c.ammoRounds));
        std::unique_ptr<CItem> weapon = Make(c.weapon);
        // The earlier load is put in place directly and not through Load, so the starting state
        // does not depend on the function under test.
        if (c.loadedKind)
            weapon->firearm.loadedAmmo = Ammo(c.loadedKind, c.loadedRounds, c.loadedPieces);
        std::unique_ptr<CItem> ammo = Ammo(c.ammoKind, c.ammoRounds, c.ammoPieces);
        // Load takes ownership, so the address is kept to tell whether the same object comes back.
        // It is only compared and never dereferenced, as the ammunition may have been used up and
        // destroyed by then.
        CItem* given = ammo.get();
        std::unique_ptr<CItem> back = weapon->Load(std::move(ammo));
        switch (c.returned) {
        case 0: EXPECT_EQ(back, nullptr); break;
        case 1: EXPECT_EQ(back.get(), given); break;
        default: ASSERT_TRUE(back); EXPECT_NE(back.get(), given); break;
        }
        if (back) {
            EXPECT_EQ(back->ammoState.rounds, c.returnedRounds);
        }
        CItem* loaded = weapon->firearm.loadedAmmo.get();
        // The pointer must be null here, and the loop goes on with the next case because there is
        // no state to compare.
        if (c.loadedAfterRounds < 0) {
            EXPECT_EQ(loaded, nullptr);
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->ammoState.rounds, c.loadedAfterRounds);
        EXPECT_EQ(loaded->ammoState.pieceCount, c.loadedAfterPieces);
    }
}

TEST_F(ItemFigures, OnePieceRoundsCountShotsByConsumption)
{
    std::unique_ptr<CItem> launcher = Make("Twin launcher");   // consumption 2
    EXPECT_EQ(launcher->firearm.GetRounds(), 0);
    // An empty launcher still reports a maximum of 1, and taking a round from it returns 0 instead
    // of failing.
    EXPECT_EQ(launcher->firearm.GetMaxRounds(), 1);
    EXPECT_EQ(launcher->firearm.TakeRounds(1), 0);
    launcher->firearm.loadedAmmo = Ammo("Frag grenade", 6, 6);
    // Rounds are counted in shots: 6 grenades at 2 a shot give 3.
    EXPECT_EQ(launcher->firearm.GetRounds(), 3);
    EXPECT_EQ(launcher->firearm.GetMaxRounds(), 3);
    // The argument is in shots but the result is in grenades: one shot removes 2 of the 6, which
    // leaves 4, enough for 2 more shots.
    EXPECT_EQ(launcher->firearm.TakeRounds(1), 2);
    EXPECT_EQ(launcher->firearm.loadedAmmo->ammoState.rounds, 4);
    EXPECT_EQ(launcher->firearm.GetRounds(), 2);
}

TEST_F(ItemFigures, LoadingFindsTheUnderbarrelLauncher)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    // Position 2 is where the launcher goes on this rifle. The rifle's own Firearm part refuses
    // the grenade, yet the item as a whole can load it, because CanLoad and Load also try the
    // attached weapon.
    rifle->attachments.ReplaceAt(2, Make("Grenade launcher"));
    std::unique_ptr<CItem> grenade = Make("Frag grenade");
    EXPECT_TRUE(rifle->CanLoad(*grenade));
    EXPECT_FALSE(rifle->firearm.Accepts(grenade.get(), true));
    EXPECT_EQ(rifle->Load(std::move(grenade)), nullptr);
    EXPECT_EQ(rifle->firearm.loadedAmmo, nullptr);
    ASSERT_TRUE(rifle->attachments.GetAt(2)->firearm.loadedAmmo);
    // With the rifle itself empty, the loaded item is found in the attachment, and the total of
    // loaded pieces counts it too.
    EXPECT_EQ(rifle->GetLoadedItem(), rifle->attachments.GetAt(2)->firearm.loadedAmmo.get());
    EXPECT_EQ(rifle->firearm.GetTotalLoadedPieces(), 1);
    // Unloading splits what was loaded, here and in the attached launcher, into single pieces.
    rifle->firearm.loadedAmmo = Ammo("Rifle magazine", 30);
    rifle->attachments.GetAt(2)->firearm.loadedAmmo = Ammo("Frag grenade", 3, 3);
    std::vector<std::unique_ptr<CItem>> pieces;
    EXPECT_TRUE(rifle->firearm.UnloadAllToList(pieces));
    // One magazine and three grenades make four items. The weapon's own load comes first in the
    // list. The magazine stays whole with its 30 rounds, while the stack of 3 grenades becomes
    // three items of one round each.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0]->ammoState.rounds, 30);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(pieces[i]->ammoState.rounds, 1);
        EXPECT_EQ(pieces[i]->ammoState.pieceCount, 1);
    }
    EXPECT_FALSE(rifle->firearm.loadedAmmo);
}

TEST_F(ItemFigures, ImprovingAttachmentsMultiplyTheStrength)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(1, Make("Long scope"));    // strength 1.5, "Improve"
    rifle->attachments.ReplaceAt(0, Make("Compensator"));   // strength 2.0, "Improve"
    // The rifle's own strength is 10, and the factors multiply: 10 * 1.5 * 2.0 = 30. Passing true
    // leaves the attachments out and gives the plain 10, and the noise follows the same pattern
    // with 0.5 against 2.0.
    EXPECT_FLOAT_EQ(rifle->weapon.GetStrength(false), 30.0f);
    EXPECT_FLOAT_EQ(rifle->weapon.GetStrength(true), 10.0f);
    EXPECT_FLOAT_EQ(rifle->weapon.GetNoise(false), 2.0f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(rifle->weapon.GetNoise(true), 2.0f);
}

TEST_F(ItemFigures, RadiusComesFromTheLoadedGrenade)
{
    std::unique_ptr<CItem> launcher = Make("Grenade launcher");   // own radius 0
    EXPECT_FLOAT_EQ(launcher->weapon.GetRadiusPercent(false), 0.0f);
    launcher->firearm.loadedAmmo = Make("Frag grenade");           // radius 4
    // The loaded grenade supplies the radius, 4 * 100 = 400. Passing true asks for the launcher's
    // own figure, which stays 0 even while it is loaded.
    EXPECT_FLOAT_EQ(launcher->weapon.GetRadiusPercent(false), 400.0f);
    EXPECT_FLOAT_EQ(launcher->weapon.GetRadiusPercent(true), 0.0f);
    EXPECT_EQ(launcher->weapon.GetPellets(), 3 * 2);
    EXPECT_EQ(launcher->weapon.GetEffect(false), 2);
    EXPECT_EQ(launcher->weapon.GetAreaKind(false), 3);   // "Fragment", from the grenade
    EXPECT_EQ(launcher->weapon.GetAreaKind(true), 1);
    // The flag changes the duration as well: 15 * 6 = 90 ticks with the load taken into account,
    // 15 for the launcher alone.
    EXPECT_EQ(launcher->weapon.GetUseTicks(false), 15 * 6);
    EXPECT_EQ(launcher->weapon.GetUseTicks(true), 15);
}

TEST_F(ItemFigures, ParticlesOfTheModeTheImpactFromTheLoadedGrenade)
{
    // Stand-ins for loaded particle groups; the records share them without owning.
    auto group = [] {
        // Every call creates a separate object, so comparing addresses tells exactly which record
        // a particle came from. The deleter runs when the last holder lets go.
        return SharedResource(new DummyModel(nullptr, nullptr, nullptr), [](BasicModelBase* m) { delete m; });
    };
    // These are references into the table, not copies: a group set here is what an item made from
    // the record returns.
    Influencer& launcherMode = *table.Row("Grenade launcher").mode->entries[0].influencer;
    Influencer& grenadeMode = *table.Row("Frag grenade").mode->entries[0].influencer;
    launcherMode.useParticle = group();
    launcherMode.aimParticle = group();
    launcherMode.impactParticle = group();
    grenadeMode.impactParticle = group();
    Ranged& ranged = *table.Row("Grenade launcher").ranged;
    ranged.flightParticle = group();
    ranged.trailParticle = group();

    std::unique_ptr<CItem> launcher = Make("Grenade launcher");
    EXPECT_EQ(launcher->weapon.GetUseParticle(), launcherMode.useParticle.get());
    EXPECT_EQ(launcher->weapon.GetAimParticle(), launcherMode.aimParticle.get());
    EXPECT_EQ(launcher->weapon.GetImpactParticle(false), launcherMode.impactParticle.get());
    launcher->firearm.loadedAmmo = Make("Frag grenade");
    // Only the impact changes when a grenade is loaded, since it is the grenade that goes off.
    // With true, and for the use and aim groups, the launcher's own record still answers.
    EXPECT_EQ(launcher->weapon.GetImpactParticle(false), grenadeMode.impactParticle.get());
    EXPECT_EQ(launcher->weapon.GetImpactParticle(true), launcherMode.impactParticle.get());
    EXPECT_EQ(launcher->weapon.GetUseParticle(), launcherMode.useParticle.get());   // not chained
    EXPECT_EQ(launcher->ranged.GetFlightParticle(), ranged.flightParticle.get());
    EXPECT_EQ(launcher->ranged.GetTrailParticle(), ranged.trailParticle.get());

    std::unique_ptr<CItem> medikit = Make("Medikit");
    // Null is a normal answer: for an item without a ranged part, for a mode that names no group,
    // and for an item without a record. Callers have to expect it.
    EXPECT_EQ(medikit->ranged.GetFlightParticle(), nullptr);
    EXPECT_EQ(medikit->weapon.GetUseParticle(), nullptr);   // its mode names none
    CItem none;
    EXPECT_EQ(none.weapon.GetImpactParticle(false), nullptr);
    EXPECT_EQ(none.ranged.GetTrailParticle(), nullptr);
}

TEST_F(ItemFigures, AccuracyStaysBelowTheRangeWithModifiers)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");   // range 40, accuracy 30
    EXPECT_FLOAT_EQ(rifle->ranged.GetRangePercent(false), 4000.0f);
    EXPECT_FLOAT_EQ(rifle->ranged.GetAccuracyPercent(false), 3000.0f);
    rifle->attachments.ReplaceAt(1, Make("Long scope"));   // range x 1.5, accuracy x 2.5
    EXPECT_FLOAT_EQ(rifle->ranged.GetRangePercent(false), 6000.0f);
    // The scope would raise accuracy to 30 * 2.5 = 75, or 7,500, beyond the range of 6,000. It is
    // held one below the range, at 5,999, because equal values would make the fall-off divide by
    // zero.
    EXPECT_FLOAT_EQ(rifle->ranged.GetAccuracyPercent(false), 5999.0f);
    EXPECT_FLOAT_EQ(rifle->ranged.GetAccuracyPercent(true), 3000.0f);
    EXPECT_FLOAT_EQ(rifle->ranged.GetRecoil(false), 0.25f);
}

TEST_F(ItemFigures, FalloffOfTheKnifeAndOfRangedWeapons)
{
    std::unique_ptr<CItem> knife = Make("Browning knife");
    SFalloff falloff;
    GetFalloff(*knife, 0, falloff);
    // For the knife the decay and the scale are only required to be finite. The distances are
    // pinned exactly.
    EXPECT_FLOAT_EQ(falloff.inner, 300.0f);
    EXPECT_FLOAT_EQ(falloff.outer, 375.0f);
    EXPECT_TRUE(std::isfinite(falloff.decay));
    EXPECT_TRUE(std::isfinite(falloff.scale));

    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    SFalloff ranged;
    GetCurrentFalloff(*rifle, ranged);
    EXPECT_FLOAT_EQ(ranged.outer, 4000.0f);
    EXPECT_FLOAT_EQ(ranged.inner, 3000.0f);
    // Range 40 and accuracy 30 give ln(2 / 13.5) / (30 - 40), which is about 0.191. Both the
    // logarithm and the divisor are negative, so the decay is positive.
    float decay = std::log((40.0f * 0.05f) / (30.0f * 0.45f)) / (30.0f - 40.0f);
    EXPECT_FLOAT_EQ(ranged.decay, decay);
    EXPECT_FLOAT_EQ(ranged.scale, 30.0f * std::exp(30.0f * decay));
}

TEST_F(ItemFigures, DecayWithoutAValueIsZero)
{
    // Range equal to accuracy would divide by zero, a negative range gives no logarithm.
    struct { float range, accuracy; } cases[] = {{10.0f, 10.0f}, {-10.0f, 5.0f}, {0.0f, 0.0f}};
    for (auto c : cases) {
        // A record with nothing but a Ranged part. It is declared before the item that points to
        // it and so is destroyed after it.
        Equipment record;
        record.ranged = std::make_shared<Ranged>();
        record.ranged->range = c.range;
        record.ranged->accuracy = c.accuracy;
        CItem item(&record, 1, 1);
        float decay = item.ranged.GetFalloffDecay();
        EXPECT_TRUE(std::isfinite(decay));
        EXPECT_TRUE(std::isfinite(item.ranged.GetFalloffScale(decay)));
        // Exactly zero is demanded only of the pair 10 and 10. For the other two pairs the test
        // asks no more than a finite decay and a finite scale.
        if (c.range == c.accuracy && c.range != 0.0f) {
            EXPECT_EQ(decay, 0.0f);
        }
    }
}

TEST_F(ItemFigures, UsedSkillFollowsTheWeaponClass)
{
    EXPECT_EQ(GetItemUsedSkill(*Make("Medikit"), 0), 6);
    EXPECT_EQ(GetItemUsedSkill(*Make("Browning knife"), -1), 2);
    EXPECT_EQ(GetItemUsedSkill(*Make("Assault rifle"), 1), 1);
    EXPECT_EQ(GetItemUsedSkill(*Make("Frag grenade"), 0), 3);
    // Armour has no modes, so there is no weapon class to follow, and 15 is the answer for that
    // case.
    EXPECT_EQ(GetItemUsedSkill(*Make("Heavy armour"), -1), 15);
}

TEST_F(ItemFigures, FireBlockAndAmmunitionOfModes)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    // The result is a reason, and 0 means that nothing blocks the attack. An empty rifle gives 1,
    // armour without modes gives 2, and a mode number the item lacks gives 3.
    EXPECT_EQ(GetFireBlock(*rifle, -1), 1);
    EXPECT_EQ(GetFireBlock(*rifle, 5), 3);
    EXPECT_EQ(GetFireBlock(*Make("Heavy armour"), -1), 2);
    rifle->Load(Make("Rifle magazine"));
    EXPECT_TRUE(CanFire(*rifle));
    rifle->modes.SelectMode(1);   // burst: 3 rounds a use
    // A burst uses 3 rounds, so 3 shots are available from a full magazine. With 2 rounds left the
    // burst shrinks to 2 instead of being refused.
    EXPECT_EQ(ShotsAvailable(*rifle, false), 3);
    EXPECT_EQ(ConsumeAmmo(*rifle, 3), 3);
    rifle->firearm.loadedAmmo->ammoState.rounds = 2;
    EXPECT_EQ(ShotsAvailable(*rifle, false), 2);
    EXPECT_EQ(ShotsAvailable(*rifle, true), 2);
    rifle->firearm.loadedAmmo->ammoState.rounds = 0;
    EXPECT_EQ(ShotsAvailable(*rifle, true), 0);

    std::unique_ptr<CItem> pistol = Make("Plasma pistol");   // charge 20, 2 a use
    // A weapon with its own charge follows the same path without a loaded item: 2 a use, and the
    // charge falls from 20 to 18. An item that uses no ammunition, such as the medikit, gives -1,
    // not 0.
    EXPECT_EQ(ShotsAvailable(*pistol, false), 2);
    EXPECT_EQ(ConsumeAmmo(*pistol, 2), 2);
    EXPECT_EQ(pistol->selfammo.charge, 18);
    EXPECT_EQ(ConsumeAmmo(*Make("Medikit"), 1), -1);
}

TEST_F(ItemFigures, AnItemCanAttackWithAModeThatHasAmmunition)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    std::unique_ptr<CItem> loaded = Make("Assault rifle");
    loaded->Load(Make("Rifle magazine"));
    std::unique_ptr<CItem> pistol = Make("Plasma pistol");
    std::unique_ptr<CItem> drained = Make("Plasma pistol");
    // Draining the charge is this weapon's counterpart of an empty magazine, and must block the
    // attack in the same way.
    drained->selfammo.charge = 0;
    std::unique_ptr<CItem> knife = Make("Browning knife");
    std::unique_ptr<CItem> armour = Make("Heavy armour");
    struct Case
    {
        const char* what;
        const CItem* item;
        // Only -1 stands for the current mode. Any other negative number is an invalid mode, which
        // is why -2 is refused even for a loaded rifle.
        int mode;
        bool can;
    } cases[] = {
        {"empty rifle", rifle.get(), -1, false},     {"loaded rifle", loaded.get(), -1, true},
        {"loaded rifle, mode 0", loaded.get(), 0, true}, {"loaded rifle, no mode 5", loaded.get(), 5, false},
        {"loaded rifle, mode -2", loaded.get(), -2, false}, {"charged pistol", pistol.get(), -1, true},
        {"drained pistol", drained.get(), -1, false}, {"knife", knife.get(), -1, true},
        {"armour: no modes", armour.get(), -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.item->CanAttack(c.mode), c.can) << c.what;
        // Both functions answer one question, so they must agree in every case. A new reason to
        // block an attack has to reach both.
        EXPECT_EQ(c.item->CanAttack(c.mode), GetFireBlock(*c.item, c.mode) == 0) << c.what;
    }
    // The current mode is the one asked for with -1: a burst with rounds left can still attack.
    loaded->modes.SelectMode(1);
    EXPECT_TRUE(loaded->CanAttack(-1));
    // The magazine stays in the weapon with 0 rounds. Having something loaded is not enough, so
    // the current mode and mode 0 are both refused.
    loaded->firearm.loadedAmmo->ammoState.rounds = 0;
    EXPECT_FALSE(loaded->CanAttack(-1));
    EXPECT_FALSE(loaded->CanAttack(0));
}

TEST_F(ItemFigures, EffectRadiusAndProjectilesOfTheUnderbarrelMode)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->attachments.ReplaceAt(2, Make("Grenade launcher"));
    // The rifle has modes 0 and 1, and the attached launcher adds its own as number 2. The test
    // stops if that is not so, because the calls below rely on the number.
    ASSERT_EQ(rifle->modes.GetCount(), 3);
    EXPECT_FALSE(UsesEffectRadius(*rifle, 0));
    EXPECT_TRUE(UsesEffectRadius(*rifle, 2));   // the launcher's Ranged type is "Grenade"
    rifle->modes.SelectMode(2);
    EXPECT_TRUE(CurrentUsesEffectRadius(*rifle));
    EXPECT_EQ(GetProjectileKind(*rifle), 2);
    EXPECT_EQ(GetItemShotTicks(*rifle, 0, 2), 60);
    EXPECT_EQ(GetItemAimTicks(*rifle, 0, 2), 30);
    EXPECT_EQ(GetItemShotTicks(*Make("Browning knife"), 0, 0), 1);
    // The second argument changes the sum: 30 + 15 = 45 ticks with 0, and 9 + 30 = 39 with 1.
    EXPECT_EQ(GetItemAimTicks(*Make("Browning knife"), 0, 0), 30 + 15);
    EXPECT_EQ(GetItemAimTicks(*Make("Browning knife"), 1, 0), 9 + 30);
    EXPECT_TRUE(UsesEffectRadius(*Make("Frag grenade"), 0));   // thrown, not "fling"
}

TEST_F(ItemFigures, EffectSetsAndFiringTogether)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");   // effect 1, area "Target"
    EXPECT_TRUE(ModeHasEffectSetA(*rifle, 0));
    EXPECT_FALSE(ModeHasEffectSetB(*rifle, 0));
    EXPECT_TRUE(ModeHasEffectSetC(*rifle, 0));
    // A mode the item does not have belongs to no set, so an invalid number gives false and reads
    // nothing.
    EXPECT_FALSE(ModeHasEffectSetA(*rifle, 9));
    EXPECT_TRUE(ModeHasEffectSetB(*Make("Medikit"), 0));   // effect 4

    std::unique_ptr<CItem> other = Make("Assault rifle");
    other->Load(Make("Rifle magazine"));
    // The check has a direction: the first weapon is empty and the pair still passes, because only
    // the second one is asked whether it can fire. Swapping the arguments therefore turns the
    // answer to false.
    EXPECT_TRUE(CanFireTogether(rifle.get(), other.get()));
    EXPECT_FALSE(CanFireTogether(other.get(), rifle.get()));   // the second one cannot fire
    EXPECT_FALSE(CanFireTogether(rifle.get(), nullptr));
    EXPECT_FALSE(CanFireTogether(rifle.get(), Make("Browning knife").get()));
}

TEST_F(ItemFigures, CountsFromASaveStayInsideTheIntRange)
{
    std::unique_ptr<CItem> grenades = Ammo("Frag grenade", 2147483647, 2147483647);
    // Rounds times pieces would overflow, and signed overflow is undefined in C++, so the result
    // stops at the largest int.
    EXPECT_EQ(grenades->ammoState.GetAllPiecesRounds(), 2147483647);
    EXPECT_EQ(grenades->ammoState.GetFullRounds(), 2147483647);
    // Merging a stack with itself doubles both counts, and each must stop at the limit instead of
    // turning negative. It also covers source and target being the same object.
    grenades->ammoState.MergeFrom(grenades->ammoState);
    EXPECT_EQ(grenades->ammoState.rounds, 2147483647);
    EXPECT_EQ(grenades->ammoState.pieceCount, 2147483647);
    std::unique_ptr<CItem> magazine = Ammo("Rifle magazine", 2147483647);
    // Pieces are rounded up: 71,582,788 full magazines of 30 leave 7 rounds over, which need one
    // more. Adding 29 before the division would overflow at this count.
    EXPECT_EQ(magazine->ammoState.GetPieceCount(), 2147483647 / 30 + 1);
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    rifle->firearm.loadedAmmo = std::move(magazine);
    EXPECT_EQ(rifle->firearm.TakeRounds(2147483647), 2147483647);
}

TEST_F(ItemFigures, ArmourProtectionMultipliesAttachedArmour)
{
    std::unique_ptr<CItem> armour = Make("Heavy armour");
    EXPECT_FLOAT_EQ(armour->armour.GetProtection(2), 0.75f);
    // Type 9 is not among the protected types, and the answer is 0 and not a read past the values.
    EXPECT_FLOAT_EQ(armour->armour.GetProtection(9), 0.0f);
    EXPECT_FLOAT_EQ(armour->armour.GetClassProtection(1), 0.375f);
    std::unique_ptr<CItem> drone = Make("Scout drone");
    // The helmet is an Armours item on the drone, but not one of the kind searched for, so the
    // search ends with null.
    drone->attachments.ReplaceAt(0, Make("Combat helmet"));
    EXPECT_EQ(drone->FindArmourOfSoundKind15(), nullptr);
}

}   // namespace
