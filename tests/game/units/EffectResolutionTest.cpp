// Hits and heals as effect entries: the builders' figures (outcome threshold, critical and head
// shots, arm shots, pellets, heals, medic damage, difficulty), the roll against the process-wide
// draw, what each entry does to the unit, the combat messages, and a real hit through the item
// effects.

#include "game/strat/core/StratServices.h"
#include "game/units/combat/CItemEffects.h"
#include "game/units/combat/EffectResolution.h"
#include "olk/Random.h"
#include "tests/game/units/DamageTypeRows.h"
#include "tests/game/units/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace unittest;

namespace {

// Index, counted from 0, of the armour coefficient that the knife's damage is multiplied by; two
// tests below set it on the target to steer the size of a hit.
constexpr int BLADE = 6;
constexpr int MEDIC = 12;

// Acts as the process-wide services for as long as the object lives, so a test sets the difficulty
// by declaring one in a scope. The destructor installs null and not what was there before, so two
// of these must not overlap.
class Difficulty : public IStratServices
{
public:
    explicit Difficulty(int level) : m_level(level) { Install(this); }
    ~Difficulty() override { Install(nullptr); }
    int GetDifficulty() const override { return m_level; }

private:
    int m_level;
};

// A small world in which armour, skills and damage shares are levelled out, so that each test can
// work out its figures by hand. Tests build entries with the Add functions or fill them in
// themselves, then roll or report them.
class Resolution : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        unittest::GiveEvenDamageTypes(db().dmgTypeTable);
        knife = table.Make("Browning knife");
        medikit = table.Make("Medikit");
    }

    // A soldier with plain statistics: every armour coefficient 1, the effects' skills at factor 1.
    CTactUnit& Plain(int squad, const char16_t* name, SFieldId at)
    {
        CTactUnit& u = Soldier(squad, name, at);
        u.GetCharacter().armourCoeff.assign(13, 1.0f);
        // Level 2 is the neutral level of these skills; level 3 in skill 12 already gives a factor
        // of 1.125 below.
        for (int skill : {11, 12, 13})
            SetSkill(u, skill, 2.0f);
        return u;
    }

    // Gives the first entry of a kind, or null when there is none. The pointer goes into the
    // entries vector, so adding another entry can leave it dangling.
    static const SEffectEntry* Find(const SActionPrediction& p, int kind)
    {
        for (const SEffectEntry& e : p.entries)
            if (e.kind == kind)
                return &e;
        return nullptr;
    }

    CUnitHealth& Health(CTactUnit& u) { return u.GetStratUnit()->GetCharacter()->health; }

    std::unique_ptr<CItem> knife;
    std::unique_ptr<CItem> medikit;
};

TEST_F(Resolution, OutcomesBelowOneInAThousandAddNothing)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    struct Case
    {
        float chance;
        size_t entries;
    };
    // The bound belongs to the accepted side: 0.0009 adds nothing, 0.001 adds one entry.
    for (const Case& c : {Case{0.0009f, 0u}, Case{0.001f, 1u}, Case{0.5f, 1u}}) {
        SActionPrediction p;
        AddEffectOutcomes(*knife, -1, c.chance, false, 0, &ada, &eve, 1.0f, p, 4, 1);
        EXPECT_EQ(p.entries.size(), c.entries) << c.chance;
    }
    // The dead get nothing.
    Health(eve).Kill();
    SActionPrediction p;
    AddEffectOutcomes(*knife, -1, 1.0f, false, 0, &ada, &eve, 1.0f, p, 4, 1);
    EXPECT_TRUE(p.entries.empty());
}

TEST_F(Resolution, DamageFollowsStrengthSkillArmourCriticalHeadAndDifficulty)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    ASSERT_TRUE(eve.IsHostileToPlayer());
    const float base = 12.0f * 1.4f;   // the knife's strength on an enemy at difficulty 0
    struct Case
    {
        bool critical;
        int bodyPart;
        float factor;
    };
    // Critical and head shot do not multiply each other: both together still give 3, so 16.8
    // becomes 50.4 and not 151.2. Body parts 3 and 4 leave the amount as it is.
    const Case cases[] = {{false, 4, 1.0f}, {true, 4, 3.0f}, {false, 0, 3.0f}, {true, 0, 3.0f}, {false, 3, 1.0f}};
    for (const Case& c : cases) {
        SActionPrediction p;
        AddEffectOutcomes(*knife, -1, 0.75f, c.critical, 0, &ada, &eve, 1.0f, p, c.bodyPart, 2);
        const SEffectEntry* hit = Find(p, SEffectEntry::HIT);
        ASSERT_NE(hit, nullptr);
        EXPECT_FLOAT_EQ(hit->amount, base * c.factor) << c.critical << " " << c.bodyPart;
        EXPECT_FLOAT_EQ(hit->permPart, hit->amount * 0.5f);
        EXPECT_FLOAT_EQ(hit->outcomeChance, 0.75f);
        EXPECT_EQ(hit->repeats, 2);
        EXPECT_EQ(hit->critical, c.critical);
        EXPECT_EQ(hit->source, &ada);
        // A hit's utility is negative: the percentage of the target's current hit points it would
        // take. Adding an entry applies nothing, so Eve's health is the same in every case.
        EXPECT_FLOAT_EQ(hit->utility, -100.0f * hit->amount / float(Health(eve).GetHitPoints()));
    }
    // Weight, the attacker's "Enemy" skill, the target's armour and a damage bonus of the attacker.
    SetSkill(ada, 12, 3.0f);
    eve.GetCharacter().armourCoeff[BLADE] = 0.5f;
    eve.GetAuras().dmgBonused.Add(ada.id, 2.0f, true, 0);
    SActionPrediction p;
    AddEffectOutcomes(*knife, -1, 1.0f, false, 0, &ada, &eve, 0.25f, p, 4, 1);
    ASSERT_NE(Find(p, SEffectEntry::HIT), nullptr);
    // 16.8 * 0.25 = 4.2 for the weight, 4.725 with the skill, 2.3625 after armour and 4.725 again
    // with the bonus.
    EXPECT_FLOAT_EQ(Find(p, SEffectEntry::HIT)->amount, base * 0.25f * 1.125f * 0.5f * 2.0f);
}

TEST_F(Resolution, AnArmShotTurnsPermanentIntoTemporaryAndTemporaryIntoStun)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    // Dividing by the unarmoured 16.8 makes a coefficient of about 1.19, above 1, which raises the
    // hit to a round 20.
    eve.GetCharacter().armourCoeff[BLADE] = 20.0f / (12.0f * 1.4f);   // g = 20: parts (10, 6, 4)
    SActionPrediction p;
    AddEffectOutcomes(*knife, -1, 1.0f, false, 0, &ada, &eve, 1.0f, p, 1, 1);
    const SEffectEntry* hit = Find(p, SEffectEntry::HIT);
    ASSERT_NE(hit, nullptr);
    // The parts move down one step: the permanent 10 becomes temporary, and the temporary 6 joins
    // the 4 of stun to make 10. The total stays 20.
    EXPECT_NEAR(hit->permPart, 0.0f, 1e-4f);
    EXPECT_NEAR(hit->tempPart, 10.0f, 1e-4f);
    EXPECT_NEAR(hit->stunPart, 10.0f, 1e-4f);
}

TEST_F(Resolution, PelletsThatHitApplyTheirShare)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    SActionPrediction p;
    SEffectEntry e;
    e.target = &eve;
    e.source = &ada;
    e.kind = SEffectEntry::HIT;
    e.successChance = 1.0f;
    e.outcomeChance = 1.0f;
    // 3 of 8 pellets hit, so each figure is scaled by 3/8: 16 becomes 6 and the temporary 8
    // becomes 3.
    e.pellets = 8;
    e.repeats = 3;
    e.amount = 16.0f;
    e.permPart = 16.0f;
    e.tempPart = 8.0f;
    p.entries.push_back(e);
    RollEffectEntries(p);
    EXPECT_TRUE(p.entries[0].succeeded);
    EXPECT_FLOAT_EQ(p.entries[0].applied, 6.0f);
    EXPECT_EQ(Health(eve).GetDamage(CUnitHealth::PERMANENT), 6);
    EXPECT_EQ(Health(eve).GetDamage(CUnitHealth::TEMPORARY), 3);
}

TEST_F(Resolution, AHealAtFullHealthAddsOnlyTheConditionEntries)
{
    constexpr int CURE = 9, STABILIZATION = 11, HEAL_STUN = 5;
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& bob = Plain(PLAYER_SQUAD, u"Bob", F(6, 2));
    Grant(*ada.GetStratUnit(), CURE);
    Grant(*ada.GetStratUnit(), STABILIZATION);
    bob.GetAuras().confused.Start(100, 1.0f, 0.5f);
    {
        SActionPrediction p;
        AddEffectOutcomes(*medikit, -1, 1.0f, false, 0, &ada, &bob, 1.0f, p, 4, 1);
        ASSERT_EQ(p.entries.size(), 1u);
        EXPECT_EQ(p.entries[0].kind, SEffectEntry::END_CONFUSION);
        EXPECT_FLOAT_EQ(p.entries[0].utility, 50.0f);
    }
    // Knocked out by temporary damage: stabilised, and healed of the temporary damage only.
    bob.GetAuras().confused.End();
    // The arguments are permanent, temporary and stun damage; temporary damage equal to the
    // maximum knocks him out without killing him.
    Health(bob).AddDamage(0, Health(bob).GetMaxHitPoints(), 0);
    ASSERT_EQ(Health(bob).GetState(), CUnitHealth::STATE_UNCONSCIOUS);
    SActionPrediction p;
    AddEffectOutcomes(*medikit, -1, 1.0f, false, 0, &ada, &bob, 1.0f, p, 4, 1);
    ASSERT_EQ(p.entries.size(), 2u);
    EXPECT_EQ(p.entries[0].kind, SEffectEntry::STABILISATION);
    const SEffectEntry& heal = p.entries[1];
    EXPECT_EQ(heal.kind, SEffectEntry::HEAL);
    // There is no permanent damage, so the permanent half of the medikit's 20 is dropped, not
    // passed on to another part.
    EXPECT_FLOAT_EQ(heal.permPart, 0.0f);
    EXPECT_FLOAT_EQ(heal.tempPart, 20.0f * 0.3f);
    EXPECT_FLOAT_EQ(heal.stunPart, 0.0f);
    // Positive for a heal, and measured against the maximum hit points, where a hit is measured
    // against the current ones.
    EXPECT_FLOAT_EQ(heal.utility, 6.0f * 100.0f / float(Health(bob).GetMaxHitPoints()));
    RollEffectEntries(p);
    EXPECT_EQ(Health(bob).GetDamage(CUnitHealth::TEMPORARY), Health(bob).GetMaxHitPoints() - 6);
    EXPECT_TRUE(bob.GetAuras().stabilised.IsActive());
    // With "Heal stun" the stun damage heals too; a drone is healed by the repair kit alone.
    Grant(*ada.GetStratUnit(), HEAL_STUN);
    Health(bob).AddDamage(0, 0, 3);
    SActionPrediction q;
    AddEffectOutcomes(*medikit, -1, 1.0f, false, 0, &ada, &bob, 1.0f, q, 4, 1);
    ASSERT_NE(Find(q, SEffectEntry::HEAL), nullptr);
    // The stun share would be 20 * 0.2 = 4, but a part heals no more than the damage present, here
    // 3.
    EXPECT_FLOAT_EQ(Find(q, SEffectEntry::HEAL)->stunPart, 3.0f);
}

TEST_F(Resolution, MedicDamageGivesAtMostAPanicEntry)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    // The pass without vivid images goes first because the effect, once added, stays on Eve for
    // the rest of the test.
    for (bool vivid : {false, true}) {
        if (vivid)
            eve.GetAuras().vividImaged.Add(0, true, 0);
        SActionPrediction p;
        AddDamageOutcome(*medikit, -1, 1.0f, false, &ada, eve, 1.0f, p, 4, 1);
        EXPECT_EQ(Find(p, SEffectEntry::HIT), nullptr);
        EXPECT_EQ(p.entries.size(), vivid ? 1u : 0u);
        if (vivid) {
            EXPECT_EQ(p.entries[0].kind, SEffectEntry::PANIC);
            EXPECT_EQ(p.entries[0].duration, 300);
            // The panic names no source even though Ada was passed in, so code that reads an
            // entry's source must allow for null.
            EXPECT_EQ(p.entries[0].source, nullptr);
        }
    }
}

TEST_F(Resolution, PsiWithoutResistanceAlwaysTakesHoldAndNeverDividesByZero)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    eve.GetAuras().psiProtected.Add(0, 0.0f, true, 0);   // resistance 0
    ASSERT_FLOAT_EQ(PsiResistance(eve), 0.0f);
    eve.GetAuras().vividImaged.Add(0, true, 0);
    SActionPrediction p;
    AddParalyzeOutcome(*knife, -1, 1.0f, false, &ada, eve, 1.0f, p, 1);
    AddConfuseOutcome(*knife, -1, 1.0f, false, &ada, eve, 0.0f, p, 1);
    AddDamageOutcome(*knife, -1, 1.0f, false, &ada, eve, 1.0f, p, 4, 1);
    ASSERT_GE(p.entries.size(), 3u);
    // Full strength against a resistance of 0 counts as certain; strength 0 against it, in the
    // next entry, counts as no chance.
    EXPECT_FLOAT_EQ(p.entries[0].successChance, 1.0f);
    EXPECT_FLOAT_EQ(p.entries[1].successChance, 0.0f) << "no strength: no push";
    EXPECT_EQ(Find(p, SEffectEntry::PANIC), nullptr) << "no measure of fright without resistance";
    // A paralysis that takes hold keeps its own chance as the chance to stay.
    olk::SRand(1);
    SActionPrediction q;
    // A copy of the built entry keeps its kind and target. After seed 1 the first draw is one that
    // even a chance of 0.5 passes, as a later test shows, so 0.75 takes hold.
    q.entries.push_back(p.entries[0]);
    q.entries[0].successChance = 0.75f;
    q.entries[0].duration = 90;
    RollEffectEntries(q);
    ASSERT_TRUE(eve.GetAuras().paralyzed.paralyzed);
    EXPECT_FLOAT_EQ(eve.GetAuras().paralyzed.paralyzeProbability, 0.75f);
    EXPECT_EQ(eve.GetAuras().paralyzed.paralyzeTicksTotal, 90);
}

TEST_F(Resolution, TheDifficultyScalesEnemiesAndFriends)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    // The relation is set through the 3 in the new squad's first field, while Plain takes 2; the
    // assert on Ned confirms that he ends up with that relation.
    mng->GetSquads().push_back(SUnitSquad{3, false, true});
    mng->SetRelation(0, 3, 1);
    CTactUnit& ned = Plain(2, u"Ned", F(10, 2));
    ASSERT_TRUE(ned.HasRelation1ToPlayer());
    struct Case
    {
        int level;
        float enemy, own, neutral;
    };
    // As the level rises, the factor falls for enemies and grows for the player's own units, while
    // neutral ones stay at 1. Level 7 does not continue the trend: it gives 1 for enemies and 0.3
    // for own units.
    for (const Case& c : {Case{0, 1.4f, 0.3f, 1.0f}, Case{1, 1.2f, 0.5f, 1.0f}, Case{3, 0.8f, 1.5f, 1.0f},
                          Case{7, 1.0f, 0.3f, 1.0f}}) {
        Difficulty level(c.level);
        EXPECT_FLOAT_EQ(DifficultyDamageFactor(eve), c.enemy) << c.level;
        EXPECT_FLOAT_EQ(DifficultyDamageFactor(ada), c.own) << c.level;
        EXPECT_FLOAT_EQ(DifficultyDamageFactor(ned), c.neutral) << c.level;
    }
}

TEST_F(Resolution, EachEntryRollsOnceAgainstTheProcessDraw)
{
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    olk::SRand(1);
    EXPECT_EQ(olk::Rand(), 41);
    // The failing case must come first: the second leaves Eve blinded, and the check that she is
    // not would then fail.
    for (const auto& [chance, succeeds] : {std::pair{0.001f, false}, std::pair{0.5f, true}}) {
        // Seeding again gives both cases the same draw, so only the chance decides.
        olk::SRand(1);
        SActionPrediction p;
        SEffectEntry e;
        e.target = &eve;
        e.kind = SEffectEntry::BLINDNESS;
        e.successChance = chance;
        e.amount = 2.0f;
        e.duration = 60;
        p.entries.push_back(e);
        RollEffectEntries(p);
        EXPECT_EQ(p.entries[0].succeeded, succeeds) << chance;
        EXPECT_EQ(eve.GetAuras().blinded.IsActive(), succeeds) << chance;
        EXPECT_FLOAT_EQ(p.entries[0].applied, succeeds ? 2.0f : 0.0f);
    }
}

TEST_F(Resolution, MessagesNameBothUnitsWithTheAmountOrTheChance)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    SActionPrediction p;
    SEffectEntry hit;
    hit.target = &eve;
    hit.kind = SEffectEntry::HIT;
    hit.succeeded = true;
    // 7.9 is reported as 7: amounts are cut, not rounded, and so is a chance, 0.257 becoming 25
    // percent.
    hit.applied = 7.9f;
    // A failed hit and a marker produce no message, while a failed paralysis does; hence two
    // messages from four entries.
    SEffectEntry missed = hit;
    missed.succeeded = false;
    SEffectEntry paralysis = missed;
    paralysis.kind = SEffectEntry::PARALYSIS;
    paralysis.successChance = 0.257f;
    SEffectEntry marker = hit;
    marker.kind = SEffectEntry::MARKER;
    p.entries = {hit, missed, paralysis, marker};
    logger.events.clear();
    ReportEffectEntries(nullptr, p, false);
    EXPECT_TRUE(logger.events.empty()) << "no source, no messages";
    ReportEffectEntries(&ada, p, true);
    ASSERT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_HIT", "UNIT_NOT_PARALYZED"}));
    const auto& first = logger.events[0]->params;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(std::u16string(first[0].stringValue.c_str()), u"Ada");
    EXPECT_EQ(std::u16string(first[1].stringValue.c_str()), u"Eve");
    EXPECT_EQ(first[2].intValue, 7);
    EXPECT_EQ(logger.events[1]->params[2].intValue, 25);
    // Between two units of no player squad the player hears nothing.
    logger.events.clear();
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(14, 2));
    ReportEffectEntries(&tom, p, true);
    EXPECT_TRUE(logger.events.empty());
}

TEST_F(Resolution, AKnifeStrikeThroughTheItemEffectsWoundsAndIsLogged)
{
    CTactUnit& ada = Plain(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& eve = Plain(ENEMY_SQUAD, u"Eve", F(6, 2));
    CItemEffects effects;
    effects.SetServices(mng.get(), nullptr, nullptr);
    const int before = Health(eve).GetHitPoints();
    logger.events.clear();
    effects.ApplyToUnit(&ada, *knife, eve, 1.0f, 1, 1, 4);   // critical, one hit
    // 12 * 1.4 * 3 = 50.4, cut to 50. The parts 25.2, 15.12 and 10.08, cut one by one to 25, 15
    // and 10, come to the same sum.
    EXPECT_EQ(before - Health(eve).GetHitPoints(), int(12.0f * 1.4f * 3.0f));
    // A critical hit is logged under its own type in place of UNIT_HIT, and exactly once.
    ASSERT_EQ(LoggedTypes(), (std::vector<std::string>{"UNIT_HIT_CRITICAL"}));
    EXPECT_EQ(logger.events[0]->params[2].intValue, int(12.0f * 1.4f * 3.0f));
}

}   // namespace
