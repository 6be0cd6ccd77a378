// Hit chances: the two formulas, the accuracy curve, the shot skill level, a shot's chances with
// the occlusion by nearer units, and an explosion's chances with walls and shadows.

#include "game/units/combat/HitChance.h"
#include "tests/game/units/SightTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace unittest;

namespace {

class HitChances : public SightWorld
{
protected:
    // A curve used as it stands (range below 0.1): a = 2, c = 0.5.
    static SAccuracyData Plain2() { return SAccuracyData{2.0f, 0.5f, 0.0f, 0.0f}; }

    SHitChance Shoot(CTactUnit& shooter, CTactUnit& target, std::vector<SHitChance>& results, int bodyPart = 4)
    {
        return mng->ComputeHitChances(shooter.id, shooter.GetWorldPosition(), target.id, target.GetWorldPosition(),
                                      100.0f, Plain2(), 15, bodyPart, 0, 1.0f, false, true, results);
    }

    static const SHitChance* Find(const std::vector<SHitChance>& results, int id)
    {
        for (const SHitChance& h : results)
            if (h.unitId == id)
                return &h;
        return nullptr;
    }
};

}   // namespace

TEST(HitChanceFormula, OnTheLineOfFire)
{
    EXPECT_NEAR(hitchance::OnLine(1.0f, 0.5f, 0.5f, 2.0f), 1.0f - 1.0f / (1.0f + 2.0f * std::exp(-0.5f) * 0.25f), 1e-6f);
    EXPECT_NEAR(hitchance::OnLine(1.0f, 0.5f, 0.5f, 2.0f), 0.233f, 1e-3f);
    EXPECT_EQ(hitchance::OnLine(0.0f, 0.5f, 0.5f, 2.0f), 0.0f);
    EXPECT_EQ(hitchance::OnLine(1.0f, 0.5f, 0.5f, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_LE(hitchance::OnLine(0.01f, 100.0f, 0.0f, 1e30f), 1.0f);
}

TEST(HitChanceFormula, OffTheLine)
{
    // Outside its own width: the difference of the two edges.
    const float d = 2.0f, s = 0.5f, theta = 0.5f, w = s / d, c = 0.5f, a = 2.0f;
    const float g = a * std::exp(-c * d), m = d * std::sin(theta), h = w / 2;
    const auto q = [g](float x) { return 1.0f - 1.0f / (1.0f + g * x); };
    EXPECT_NEAR(hitchance::OffLine(d, s, theta, w, c, a), (q(theta + h) - q(theta - h)) * s / (8 * m), 1e-6f);
    // Within it.
    const float t2 = 0.05f, m2 = d * std::sin(t2);
    EXPECT_NEAR(hitchance::OffLine(d, s, t2, w, c, a), q(t2 + h) * s * s / (s * s + 4 * m2 * (m2 + s)), 1e-6f);
    // Straight on (m = 0): the near edge alone; straight behind: no chance instead of a division by 0.
    EXPECT_NEAR(hitchance::OffLine(d, s, 0.0f, w, c, a), q(h), 1e-6f);
    EXPECT_EQ(hitchance::OffLine(d, s, 3.14159265f, w, c, a), 0.0f);
}

TEST(HitChanceFormula, TheAccuracyCurve)
{
    const SAccuracyData low{1.0f, 2.0f, 0.05f, 70.0f};
    EXPECT_EQ(hitchance::AccuracyCurve(5.0f, low, 0.8f), low) << "range below 0.1 is copied";

    const SAccuracyData data{0.0f, 0.0f, 50.0f, 90.0f};
    const float p = 0.5f, q = 0.9f;
    const float k = std::log((0.05f * p) / (0.45f * q)) / (q - p);
    const SAccuracyData at2 = hitchance::AccuracyCurve(2.0f, data, 1.0f);
    EXPECT_NEAR(at2.range, 50.0f, 1e-3f);
    EXPECT_NEAR(at2.accuracy, 90.0f, 1e-3f);
    EXPECT_NEAR(at2._k, k, 1e-4f);
    EXPECT_NEAR(at2._A, q * std::exp(k * q), 1e-6f);
    const SAccuracyData recoiled = hitchance::AccuracyCurve(2.0f, data, 0.8f);
    EXPECT_NEAR(recoiled._A, at2._A * 0.8f, 1e-6f);
    EXPECT_NEAR(recoiled._k, at2._k / 0.8f, 1e-4f);
    // Higher skill stretches the range by 1.05 a level.
    EXPECT_NEAR(hitchance::AccuracyCurve(4.0f, data, 1.0f).range, 50.0f * 1.05f * 1.05f, 1e-3f);

    // Where the curve has no value the data stays: no spread (u = s), a recoil factor of 0 or less.
    const SAccuracyData flat{0.0f, 0.0f, 50.0f, 50.0f};
    EXPECT_EQ(hitchance::AccuracyCurve(2.0f, flat, 1.0f), flat);
    EXPECT_EQ(hitchance::AccuracyCurve(2.0f, data, 0.0f), data);
    EXPECT_EQ(hitchance::AccuracyCurve(2.0f, data, -0.5f), data);
}

TEST_F(HitChances, TheShotSkillLevel)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    SetSkill(eve, 0, 1);
    SetSkill(eve, 1, 6);
    struct Case
    {
        int skill, bodyPart, aimMode;
        bool burst;
        float expected;
    } cases[] = {
        {15, 4, 0, false, 3.0f}, {15, 3, 0, false, 4.0f}, {1, 4, 0, false, 6.0f}, {1, 4, 1, true, 2.0f},
        {0, 4, 1, true, 0.0f},   {0, 4, 0, true, 0.0f},  {0, 3, 0, false, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUnitMng::ShotSkillLevel(&eve, c.skill, c.bodyPart, c.aimMode, c.burst), c.expected) << c.skill;
}

TEST_F(HitChances, TheTargetGetsTheOnLineChance)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    std::vector<SHitChance> results;
    const SHitChance h = Shoot(eve, tom, results);
    EXPECT_NEAR(h.chanceToHit, hitchance::OnLine(2.0f, 1.0f, 0.5f, 2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(h.chanceToHitWithOcclusion, h.chanceToHit);
    EXPECT_NEAR(h.third, h.chanceToHit * 0.1f, 1e-6f) << "critical factor 1, a player shooter";
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].target);
    EXPECT_EQ(results[0].unitId, tom.id);

    // An enemy shooter's criticals are halved; a hurt target is harder to dodge... a smaller disc.
    std::vector<SHitChance> back;
    const SHitChance r = Shoot(tom, eve, back);
    EXPECT_NEAR(r.third, r.chanceToHit * 0.05f, 1e-6f);
    // Aimed at the head (body part 0): the disc is 0.15 of the size, the third is the chance.
    const SHitChance head = Shoot(eve, tom, results, 0);
    EXPECT_NEAR(head.chanceToHit, hitchance::OnLine(2.0f, 0.15f, 0.5f, 2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(head.third, head.chanceToHitWithOcclusion);
    EXPECT_EQ(Shoot(eve, tom, results, 1).third, 0.0f);
}

TEST_F(HitChances, ABlindedShooterHitsNothingButTheTargetKeepsItsElement)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 6));
    eve.GetAuras().blinded.Add(1, 1.0f, true, 0);
    std::vector<SHitChance> results;
    const SHitChance h = Shoot(eve, tom, results);
    EXPECT_EQ(h.chanceToHit, 0.0f);
    EXPECT_EQ(h.third, 0.0f);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].target);
    // A marked target is easier to hit by the sum of its active effects.
    eve.GetAuras().blinded.Cure();
    const float plain = Shoot(eve, tom, results).chanceToHit;
    tom.GetAuras().hitBonused.Add(1, 1.5f, true, 0);
    tom.GetAuras().hitBonused.Add(2, 0.5f, true, 0);
    EXPECT_NEAR(Shoot(eve, tom, results).chanceToHit, std::min(1.0f, plain * 2.0f), 1e-5f);
}

TEST_F(HitChances, BystandersOffTheLineAndTheirOcclusion)
{
    CTactUnit& eve = Plain(PLAYER_SQUAD, u"Eve", F(2, 2));
    CTactUnit& tom = Plain(ENEMY_SQUAD, u"Tom", F(2, 8));
    CTactUnit& nearOne = Plain(PLAYER_SQUAD, u"Near", F(2, 4));
    CTactUnit& farOne = Plain(PLAYER_SQUAD, u"Far", F(2, 6));
    CTactUnit& aside = Plain(PLAYER_SQUAD, u"Aside", F(17, 2));
    SetBodySize(nearOne, 10.0f);
    SetBodySize(farOne, 10.0f);
    std::vector<SHitChance> results;
    const SHitChance h = Shoot(eve, tom, results);
    // Target disc v = 1 / 3; each bystander straight on the line covers (ratio + v) / (2v) of it.
    const float v = 1.0f / 3.0f;
    const float l1 = std::min(1.0f, (0.1f / 1.0f + v) / (2 * v));
    const float l2 = std::min(1.0f, (0.1f / 2.0f + v) / (2 * v));
    EXPECT_NEAR(h.chanceToHitWithOcclusion, h.chanceToHit * (1 - l1) * (1 - l2), 1e-5f);
    EXPECT_EQ(Find(results, aside.id), nullptr) << "far off the line: below 0.01, no element";
    // Ascending by unit id.
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_LT(results[i - 1].unitId, results[i].unitId);
}

TEST_F(HitChances, AnExplosionCatchesWhatItsLinesReach)
{
    CTactUnit& a = Plain(PLAYER_SQUAD, u"A", F(2, 4));
    CTactUnit& a2 = Plain(PLAYER_SQUAD, u"A2", F(2, 6));
    CTactUnit& b = Plain(PLAYER_SQUAD, u"B", F(2, 8));
    CTactUnit& c = Plain(PLAYER_SQUAD, u"C", F(2, 10));
    SetBodySize(b, 20.0f);
    const Vector3 pa = a.GetWorldPosition();
    const Vector3 centre(pa.x, pa.y - 40.0f, pa.z);   // 40 units from a
    std::vector<SHitChance> results;
    const SAccuracyData data{20.0f, 0.5f, 0.0f, 0.0f};
    mng->ComputeExplosionChances(centre, data, results);
    const SHitChance* ha = Find(results, a.id);
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(ha->chanceToHit, 1.0f);
    // c stands behind a2 and b, of which only the farther (b) counts; a2 alone would hide it fully,
    // and a (nearer than 0.5) shades nothing.
    const SHitChance* hc = Find(results, c.id);
    ASSERT_NE(hc, nullptr);
    const float dc = centre.Distance(c.GetWorldPosition()) * 0.01f;
    const float db = centre.Distance(b.GetWorldPosition()) * 0.01f;
    const float chance = hitchance::OnLine(dc, 1.0f, data._k, data._A);
    EXPECT_NEAR(hc->chanceToHit, chance, 1e-5f);
    const float own = std::atan2(1.0f, dc), theirs = std::atan2(0.2f, db);
    EXPECT_NEAR(hc->chanceToHitWithOcclusion, (1 - std::min(1.0f, (own + theirs) / (2 * own))) * chance, 1e-4f);
    EXPECT_NEAR(hc->third, hitchance::OnLine(dc, 0.02f, data._k, data._A), 1e-5f);
    ASSERT_NE(Find(results, a2.id), nullptr);

    // Behind a wall no line is free: no chance, no element.
    const float wallY = (b.GetWorldPosition().y + c.GetWorldPosition().y) / 2;
    scene.boxes.push_back({Vector3(-1000, wallY - 5, -100), Vector3(3000, wallY + 5, 1000)});
    mng->ComputeExplosionChances(centre, data, results);
    EXPECT_EQ(Find(results, c.id), nullptr);
    ASSERT_NE(Find(results, a.id), nullptr);
    // A low wall lets the raised lines over it.
    scene.boxes.back().max.z = 100.0f;
    mng->ComputeExplosionChances(centre, data, results);
    EXPECT_NE(Find(results, c.id), nullptr);
}
