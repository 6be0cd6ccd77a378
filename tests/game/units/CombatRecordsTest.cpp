// The records of perception and of the attacks under way: "CVisibilityManager", "CViewManager" and
// "CProjectileMng" are written, read back and written again byte for byte; after the load the
// registrations find their parameters and projectiles again; damaged saves fall back with a report.

#include "game/units/combat/CProjectileMng.h"
#include "game/units/combat/CSlowProjectile.h"
#include "olk/LogFacility.h"
#include "tests/game/units/SightTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <regex>

using namespace unittest;

namespace {

// Objects are checked by text round trips: Save renders one to text, Load reads that text into a
// fresh object, and Damage alters one field in between. A test then compares either the two texts
// or the repaired state with a known value. The last three tests save the projectile manager that
// the fixture's Attacks has filled. A copied manager is given the same unit manager through
// SetUnits before it loads, so original and copy share units, plans and clock, and its links are
// compared after FixUpAfterLoad.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

template <class T>
std::string Save(T& object, const char* key)
{
    return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(object.LoadSave(SAVE, s, key, lsmState), 0); });
}

// Returns the load's code instead of expecting zero, because some damaged texts must fail. The
// scope object lives until the return and so covers the whole load.
template <class T>
int Load(T& object, const std::string& text, const char* key)
{
    olk::CAssertReturnScope returning;
    mdstest::Reading in(text, true);
    return object.LoadSave(LOAD, &in.stream, key, lsmState);
}

// Changes the first match only. The pattern is an ECMAScript regex, so literal parentheses need
// escaping, and a pattern that matches nothing returns the text unchanged.
std::string Damage(const std::string& text, const char* pattern, const char* replacement)
{
    return std::regex_replace(text, std::regex(pattern), replacement, std::regex_constants::format_first_only);
}

class CombatRecords : public ProjectileWorld
{
protected:

    // Eve aims at Tom with an attack in her plan (registered on the plan's parameter) and has a
    // grenade in flight (its registration owns a copy of its parameter).
    void Attacks()
    {
        // Eve has to be created first, as later checks look her up with GetUnit(0).
        CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
        CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 9));
        auto shot = std::make_unique<CAttackParam>();
        shot->id = CActionParam::NextId();
        shot->toDo = 3;
        shot->targetUnitId = tom.id;
        shot->targetUnit = &tom;
        shot->shooter = &eve;
        shot->shooterId = eve.id;
        // The id is kept now because moving the pointer into the plan below leaves shot null.
        shotId = shot->id;
        // A failing ASSERT returns from Attacks alone; the calling test goes on.
        ASSERT_TRUE(eve.AppendEntry(PA_AIM, 20, std::move(shot), eve.currentData->stance));
        CAttackParam* inPlan = eve.GetPlan().Back()->GetAttackParam();
        ASSERT_NE(inPlan, nullptr);
        projectiles->RegisterAttack(inPlan->id, inPlan, eve.id, CProjectileMng::AimPointOnUnit(eve),
                                    eve.currentData->field, 4, SAccuracyData{2, 0.5f, 0, 0}, 15, 0, 1, 2, false, 4,
                                    false);

        CAttackParam throwParam;
        throwParam.id = CActionParam::NextId();
        throwParam.toDo = 3;
        throwParam.targetUnitId = tom.id;
        throwParam.targetUnit = &tom;
        throwParam.shooter = &eve;
        throwParam.shooterId = eve.id;
        CAtomicPlan plan(PA_USE, 0, 10, throwParam.Clone(), SStance(), SStance(), SFieldId(), SFieldId(), 0, 0, false,
                         true);
        // The projectile id has to be set before the registration copies the parameter. The clone
        // inside the plan was taken earlier and does not carry it.
        throwParam.slowProjId = projectiles->CreateSlowProjectile(nullptr, plan)->id;
        projectiles->RegisterAttack(throwParam.id, &throwParam, eve.id, CProjectileMng::AimPointOnUnit(eve),
                                    eve.currentData->field, 6, SAccuracyData{2, 0.5f, 40, 40}, 15, 0, 1, 2, true, 4,
                                    false);
        projectiles->LaunchRegisteredSlowProjectile(throwParam.id, nullptr);
        projectiles->Tick();
    }

    int shotId = 0;
};

}   // namespace

TEST_F(CombatRecords, VisibilityAndViewsReadBackByteForByte)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 9));
    Ready();
    mng->SetStandaloneTick(700);
    tom.visibility.UpdateAllTables();
    tom.visibility.markerType = 1;
    // -2.5 is exact in binary, so writing it as text loses nothing to rounding.
    tom.visibility.markerRot = -2.5f;
    const std::string text = Save(tom.visibility, "visibility");
    EXPECT_NE(text.find("fromTick.i"), std::string::npos);
    EXPECT_NE(text.find("(int&)markerType"), std::string::npos);

    CVisibilityManager copy(&tom);
    ASSERT_EQ(Load(copy, text, "visibility"), 0);
    EXPECT_EQ(Save(copy, "visibility"), text);
    // Equal texts alone would also result if both sides lost the same data, so the sighting and a
    // whole table are checked directly.
    EXPECT_TRUE(copy.IsSeenByUnit(eve.id, 0));
    EXPECT_EQ(copy.GetTable(0), tom.visibility.GetTable(0));

    CViewManager views;
    views.debugMode = true;
    views.buttonInfra = true;
    views.SetPsiView();
    const std::string viewText = Save(views, "viewMng");
    CViewManager viewCopy;
    ASSERT_EQ(Load(viewCopy, viewText, "viewMng"), 0);
    EXPECT_EQ(Save(viewCopy, "viewMng"), viewText);
    EXPECT_EQ(viewCopy.actualMode, 5);
}

TEST_F(CombatRecords, DamagedVisibilityFallsBackWithAReport)
{
    Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 9));
    Ready();
    tom.visibility.UpdateAllTables();
    const std::string text = Save(tom.visibility, "visibility");
    {
        CVisibilityManager copy(&tom);
        // The text announces six tables while seven follow. This mismatch fails the load, unlike
        // the bad marker value below, which is replaced.
        EXPECT_NE(Load(copy, Damage(text, "modeTables ARRAY 7", "modeTables ARRAY 6"), "visibility"), 0);
    }
    {
        CVisibilityManager copy(&tom);
        Load(copy, Damage(text, "\\(int&\\)markerType [0-9]+", "(int&)markerType 9"), "visibility");
        EXPECT_EQ(copy.markerType, 2);
    }
    {
        // Tables of another unit count and a sighting by a unit that does not exist.
        CVisibilityManager copy(&tom);
        // With two units the valid ids are 0 and 1. The load itself accepts 77; FitTablesAfterLoad
        // has to remove it.
        ASSERT_EQ(Load(copy, Damage(text, "byUnit [0-9-]+", "byUnit 77"), "visibility"), 0);
        copy.Table(3).seenByUnits.resize(9);
        olk::CAssertReturnScope returning;
        copy.FitTablesAfterLoad();
        // Table 3 was stretched to nine entries and must shrink to two. Index 9 lies past the
        // seven saved tables, yet must still yield a table for two units.
        for (int m : {0, 3, 9}) {
            EXPECT_EQ(copy.GetTable(m).seenByUnits.size(), 2u);
            for (const SSeenByGroup& g : copy.GetTable(m).seenBySides)
                EXPECT_LT(g.byUnit, 2);
        }
    }
    {
        CViewManager views;
        // Mode 2 falls back to 0 although the higher mode 5 survives a load in the test above, so
        // the check is more than an upper limit.
        Load(views, Damage(Save(views, "v"), "actualMode 0", "actualMode 2"), "v");
        EXPECT_EQ(views.actualMode, 0);
    }
}

TEST_F(CombatRecords, TheProjectileManagerReadsBackAndFindsItsLinks)
{
    Attacks();
    ASSERT_EQ(projectiles->GetRegistrations().size(), 2u);
    ASSERT_EQ(projectiles->GetLaunched().size(), 1u);
    const std::string text = Save(*projectiles, "projMng");

    CProjectileMng copy;
    copy.SetUnits(mng.get());
    ASSERT_EQ(Load(copy, text, "projMng"), 0);
    EXPECT_EQ(Save(copy, "projMng"), text);
    copy.FixUpAfterLoad();
    const CAttackReg* onPlan = nullptr;
    const CAttackReg* flying = nullptr;
    // A non-zero fromAttackParamId names a parameter in a unit's plan; zero marks the registration
    // that owns its copy.
    for (const CAttackReg& r : copy.GetRegistrations())
        (r.fromAttackParamId != 0 ? onPlan : flying) = &r;
    ASSERT_NE(onPlan, nullptr);
    ASSERT_NE(flying, nullptr);
    // Compares addresses: the link must lead to the very object in Eve's plan, not to an equal
    // one.
    EXPECT_EQ(onPlan->GetParam(), mng->GetUnit(0)->GetPlan().Back()->GetAttackParam());
    EXPECT_EQ(onPlan->GetParam()->id, shotId);
    ASSERT_NE(flying->slowProj, nullptr);
    EXPECT_EQ(flying->slowProj, copy.GetLaunched()[0].val.get());
    EXPECT_TRUE(flying->OwnsParam());
    EXPECT_EQ(flying->GetParam()->shooter, mng->GetUnit(0));
    // Saving again after the fix-up shows that restoring the pointers changes nothing that is
    // saved.
    EXPECT_EQ(Save(copy, "projMng"), text);
    // Both go on alike: the grenade arrives in the same tick.
    const int32_t start = mng->GetGameTick();
    int ticks = 0, ticksCopy = 0;
    while (!projectiles->GetLaunched().empty() && ticks < 300) {
        mng->SetStandaloneTick(start + ++ticks);
        projectiles->Tick();
    }
    while (!copy.GetLaunched().empty() && ticksCopy < 300) {
        mng->SetStandaloneTick(start + ++ticksCopy);
        copy.Tick();
    }
    EXPECT_EQ(ticks, ticksCopy);
    EXPECT_GT(ticks, 0);
    EXPECT_LT(ticks, 300) << "the grenade went";
}

TEST_F(CombatRecords, DamagedProjectileSavesAreRepairedWithAReport)
{
    Attacks();
    const std::string text = Save(*projectiles, "projMng");
    const int id = projectiles->GetLaunched()[0].key;
    {
        // A key unlike its projectile's id is re-keyed; the id counter rises above it.
        CSlowProjectile::lastId = 100;
        CProjectileMng copy;
        copy.SetUnits(mng.get());
        const std::string keyed = Damage(text, "key [0-9]+", "key 5");
        ASSERT_EQ(Load(copy, keyed, "projMng"), 0);
        ASSERT_EQ(copy.GetLaunched().size(), 1u);
        EXPECT_EQ(copy.GetLaunched()[0].key, id);
        EXPECT_GE(CSlowProjectile::lastId, id);
    }
    {
        // The launched projectile twice: one is dropped.
        const std::regex list("caredSlowProjectiles ARRAY 1([\\s\\S]*?)(END_OF_caredSlowProjectiles)");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, list));
        const std::string doubled = std::regex_replace(text, list, "caredSlowProjectiles ARRAY 2$1$1$2",
                                                       std::regex_constants::format_first_only);
        CProjectileMng copy;
        copy.SetUnits(mng.get());
        ASSERT_EQ(Load(copy, doubled, "projMng"), 0);
        EXPECT_EQ(copy.GetLaunched().size(), 1u);
    }
    {
        // A registration whose parameter is in no plan evaluates nothing.
        CProjectileMng copy;
        copy.SetUnits(mng.get());
        // The pattern needs a non-zero first digit, so it skips the registration that owns its
        // parameter and hits the one linked to the plan.
        const std::string lost = Damage(text, "fromAttackParamId [1-9][0-9]*", "fromAttackParamId 987654");
        ASSERT_EQ(Load(copy, lost, "projMng"), 0);
        olk::CAssertReturnScope returning;
        copy.FixUpAfterLoad();
        std::vector<SHitChance> results;
        for (const CAttackReg& r : copy.GetRegistrations())
            if (r.fromAttackParamId == 987654) {
                EXPECT_EQ(r.GetParam(), nullptr);
                copy.EvaluateRegistration(r, results);
            }
        EXPECT_TRUE(results.empty());
        copy.UpdateAttackInfos();
    }
}

TEST_F(CombatRecords, ALoadedFlightThatCannotFlyIsDroppedWithAReport)
{
    Attacks();
    const std::string text = Save(*projectiles, "projMng");
    ASSERT_EQ(projectiles->GetLaunched().size(), 1u);
    struct Case
    {
        const char* what;
        const char* pattern;
        const char* replacement;
        size_t kept;
    };
    // The first row replaces text with itself and must keep its flight, which shows that the zeros
    // below come from the damage. NaN compares false with every limit, so a plain test for too
    // small or too large would let it pass.
    const Case cases[] = {
        {"as saved", "flightType INT", "flightType INT", 1},
        {"a flight kind of none", "flightType INT [0-9]+", "flightType INT 7", 0},
        {"a trigger kind of none", "triggerType INT [0-9]+", "triggerType INT 1", 0},
        {"a flight time that is no number", "flightTime FLT [^\\n]+", "flightTime FLT nan", 0},
        {"an endless launch speed", "launchVelocity FLT [^\\n]+", "launchVelocity FLT inf", 0},
    };
    for (const Case& c : cases) {
        CProjectileMng copy;
        copy.SetUnits(mng.get());
        olk::CAssertReturnScope reporting;
        const std::string damaged = Damage(text, c.pattern, c.replacement);
        // The load still succeeds: a bad flight costs only itself, not the whole manager.
        ASSERT_EQ(Load(copy, damaged, "projMng"), 0) << c.what;
        EXPECT_EQ(copy.GetLaunched().size(), c.kept) << c.what;
        copy.FixUpAfterLoad();
        // Fix-up and ticks must also run through when the flight is gone but the rest of the save
        // was loaded.
        for (int t = 1; t <= 5; ++t) {
            mng->SetStandaloneTick(t);
            copy.Tick();
        }
    }
}
