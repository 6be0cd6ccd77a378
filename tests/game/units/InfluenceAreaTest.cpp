// The ground areas of fire, acid and smoke: their auras on the units inside, their lifetime, the
// particles and sounds that show them, and their saved form with its repairs.

#include "game/units/sight/CInfluenceAreaSolver.h"
#include "tests/game/units/SquadTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>

using namespace squadtest;

namespace {

// Records what the areas show: the fields round a centre are a given count of fields along the
// floor's rows; particles and sounds get handles and are kept until stopped.
class Shown : public IInfluenceAreaVisuals
{
public:
    // The radius is ignored, as are the centre's x and y: the answer is fieldCount fields on the
    // centre's floor, laid out in rows of FLOOR. A test can thus fix the number of fields exactly,
    // whatever radius its area has.
    void FieldsInRadius(const SFieldId& centre, float, std::vector<SFieldId>& out) override
    {
        out.clear();
        for (int i = 0; i < fieldCount; ++i)
            out.push_back(SFieldId{centre.pId, i % FLOOR, i / FLOOR});
    }
    Vector3 FieldPosition(const SFieldId& field) override
    {
        // Fields lie 50 units apart here, so a recorded position gives its field back: x of 100 is
        // column 2. The particle test relies on this spacing.
        return Vector3(float(field.x) * 50.0f, float(field.y) * 50.0f, 0.0f);
    }
    int AddParticles(const char* file, const Vector3& position) override
    {
        // The handle comes from the counter that sounds use too, so a particle group and a sound
        // never share a number. The record stays in the list after the group is stopped, which
        // lets a test compare groups started with groups stopped.
        particles.push_back({next, file, position});
        return next++;
    }
    void StopParticles(int handle) override { stoppedParticles.push_back(handle); }
    int PlaySound(int kind, const Vector3&) override
    {
        playing.push_back({next, kind});
        return next++;
    }
    // Unlike particles, a stopped sound leaves its list, so an empty list means that nothing is
    // still heard. Handles are unique, hence at most one entry matches.
    void StopSound(int handle) override
    {
        for (size_t i = 0; i < playing.size(); ++i)
            if (playing[i].first == handle)
                playing.erase(playing.begin() + long(i));
    }
    struct Particle
    {
        int handle;
        std::string file;
        Vector3 at;
    };
    int fieldCount = 10;
    int next = 1;
    std::vector<Particle> particles;
    std::vector<int> stoppedParticles;
    std::vector<std::pair<int, int>> playing;
};

} // namespace

class Areas : public SquadWorld
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the solver is handed the units and the map it
        // creates.
        SquadWorld::SetUp();
        solver.SetServices(units.get(), map.get());
        // The solver keeps working with this one object, so a test that wants a fresh record
        // assigns a new value to shown instead of replacing the object.
        solver.SetVisuals(&shown);
    }
    // A soldier placed on floor 0 at the field.
    CTactUnit& At(int x, int y)
    {
        CTactSquad& s = SpawnedSquad("S", 2, 1);
        CTactUnit& u = *s.GetUnit(0);
        // A refused placement is reported here, since the checks on auras would otherwise fail
        // with no hint that the unit was not on its field.
        EXPECT_TRUE(u.Place(Field(0, x, y), 2));
        return u;
    }
    // What the unit holds of an area under its id: the burning's damages per tick, the blindness's
    // or the cloak's strength and the cloak's sensing kind; null when it holds nothing of it.
    struct SAreaAura
    {
        enum Kind
        {
            // The values 2 and 14 are also the effect numbers that give a fire and a smoke area in
            // the item effect tests.
            BURNING = 2,
            BLINDED = 7,
            CLOAKED = 14
        };
        float permDamage = 0.0f, tempDamage = 0.0f, stunDamage = 0.0f, strength = 0.0f;
        int detection = 0;
    };
    // The result points to the fixture's own view, which the next call overwrites. Read all the
    // values of one unit before asking about another, or about the same unit after a tick.
    const SAreaAura* Aura(const CTactUnit& u, int kind, int id)
    {
        const CAuraManager& a = u.auraManager;
        // Clearing the view first leaves zero in the figures that the asked kind does not fill,
        // such as the strength of a burning.
        view = SAreaAura();
        if (kind == SAreaAura::BURNING)
            for (const Burning& e : a.burning.subauras)
                if (e.id == id) {
                    view.permDamage = e.permDamage, view.tempDamage = e.tempDamage, view.stunDamage = e.stunDamage;
                    return &view;
                }
        if (kind == SAreaAura::BLINDED)
            for (const Blinded& e : a.blinded.subauras)
                if (e.id == id) {
                    view.strength = e.strength;
                    return &view;
                }
        if (kind == SAreaAura::CLOAKED)
            for (const Cloak& e : a.cloaked.subauras)
                if (e.id == id) {
                    view.strength = e.strength, view.detection = e.type;
                    return &view;
                }
        return nullptr;
    }
    SAreaAura view;

    // Declared before the solver and so destroyed after it: the solver's pointer to the visuals
    // stays valid for the solver's whole life.
    Shown shown;
    CInfluenceAreaSolver solver;
};

// The count goes down before auras are given: 1 becomes 0 and the area is gone, so even a unit at
// its centre gets nothing. The first id handed out is 1000.
TEST_F(Areas, AnAreaOfOneTickAppliesNothingAndGoesInTheFirstTick)
{
    CTactUnit& u = At(2, 2);
    const int id = solver.AddFire(Field(0, 2, 2), 200.0f, false, 1, 10, 10, 10);
    EXPECT_EQ(id, 1000);
    solver.Tick();
    EXPECT_TRUE(solver.GetEffects().empty());
    EXPECT_EQ(Aura(u, SAreaAura::BURNING, id), nullptr);
    EXPECT_TRUE(shown.playing.empty());
}

TEST_F(Areas, AUnitInsideBurnsAShareOfTheDamageEachTickAndLosesItOutside)
{
    CTactUnit& inside = At(2, 2);
    CTactUnit& outside = At(5, 5);
    const Vector3 centre = map->GetFieldPosition(Field(0, 2, 2));
    const int id = solver.AddFire(Field(0, 2, 2), 100.0f, false, 10, 20, 30, 40);
    solver.Tick();
    const SAreaAura* a = Aura(inside, SAreaAura::BURNING, id);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->permDamage, 2.0f);   // a tenth per tick of a 10-tick fire
    EXPECT_FLOAT_EQ(a->tempDamage, 3.0f);
    EXPECT_FLOAT_EQ(a->stunDamage, 4.0f);
    // This call reuses the view that a points to, so it has to follow the three checks on the
    // damages.
    EXPECT_EQ(Aura(outside, SAreaAura::BURNING, id), nullptr);
    EXPECT_GT(outside.GetWorldPosition().Distance(centre), 90.0f);
    // Removing the areas takes the aura back at once, with no further tick.
    solver.RemoveAll();
    EXPECT_EQ(Aura(inside, SAreaAura::BURNING, id), nullptr);
}

TEST_F(Areas, StrengthFallsOffTowardsTheRimAndTheRimIsOutside)
{
    CTactUnit& u = At(2, 2);
    const Vector3 p = u.GetWorldPosition();
    // The area's centre is put at a distance of half its radius from the unit, then 0.95 of it.
    const int id = solver.AddFire(Field(0, 2, 2), 100.0f, true, 10, 10, 0, 0);
    // The area is moved, not the unit, because a unit stands on whole fields and could not be put
    // at an exact fraction of the radius.
    solver.effects[0].position = Vector3(p.x + 50.0f, p.y, p.z);
    solver.Tick();
    ASSERT_NE(Aura(u, SAreaAura::BURNING, id), nullptr);
    EXPECT_NEAR(Aura(u, SAreaAura::BURNING, id)->permDamage, 0.5f, 1e-4);   // half of a tenth of 10
    solver.effects[0].position = Vector3(p.x + 95.0f, p.y, p.z);
    // The first tick must take back the aura given at half the radius; the second shows that it is
    // not given again while the unit stays at the rim.
    for (int i = 0; i < 2; ++i) {
        solver.Tick();
        EXPECT_EQ(Aura(u, SAreaAura::BURNING, id), nullptr);
    }
}

TEST_F(Areas, SmokeCloaksWithItsStrengthAndDetection)
{
    CTactUnit& u = At(2, 2);
    // The strength of smoke is passed on whole: 0.7 stays 0.7 over 5 ticks, where a fire's damage
    // is divided by its number of ticks.
    const int id = solver.AddSmoke(Field(0, 2, 2), 150.0f, false, 5, 0.7f, 3);
    solver.Tick();
    const SAreaAura* a = Aura(u, SAreaAura::CLOAKED, id);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->strength, 0.7f);
    EXPECT_EQ(a->detection, 3);
    ASSERT_EQ(shown.playing.size(), 1u);
    // Sound kind 2 belongs to smoke; the fire test expects kind 0.
    EXPECT_EQ(shown.playing[0].second, 2);
}

TEST_F(Areas, AnExpiredAreaWithdrawsItsAuraEvenFromTheDeadAndTheUnplaced)
{
    CTactUnit& u = At(2, 2);
    const int id = solver.AddAcid(Field(0, 2, 2), 200.0f, false, 3, 5, 5, 5);
    solver.Tick();
    ASSERT_NE(Aura(u, SAreaAura::BURNING, id), nullptr);
    // The unit leaves the map with the aura still on it. The count runs from 3 through 2 and 1 to
    // 0 in three ticks, and the last one must reach the unit although no search by place would
    // find it.
    u.Unplace();
    solver.Tick();
    solver.Tick();
    EXPECT_TRUE(solver.GetEffects().empty());
    EXPECT_EQ(Aura(u, SAreaAura::BURNING, id), nullptr);
}

TEST_F(Areas, ParticlesGoOnEveryKthFieldAndStopWithTheArea)
{
    struct Case
    {
        int fields;
        int step;
    };
    for (const Case c : {Case{40, 2}, Case{60, 4}, Case{10, 2}}) {
        SCOPED_TRACE(c.fields);
        // Assigned in place, so the solver's pointer stays good while handles, lists and field
        // count start afresh for each case.
        shown = Shown();
        shown.fieldCount = c.fields;
        solver.AddAcid(Field(0, 0, 0), 1000.0f, false, 5, 1, 1, 1);
        // Division rounded up, as field 0 always gets a group: 40 fields by 2 give 20, 60 by 4
        // give (60 + 3) / 4 = 15, and 10 by 2 give 5. The radius is the same in each case, so the
        // step follows from the number of fields.
        const int expected = (c.fields + c.step - 1) / c.step;
        ASSERT_EQ(int(shown.particles.size()), expected);
        for (int i = 0; i < expected; ++i) {
            const int field = i * c.step;   // 0-based: fields 1, 3, 5, ... counted from 1
            EXPECT_EQ(shown.particles[size_t(i)].at.x, float(field % FLOOR) * 50.0f);
            EXPECT_EQ(shown.particles[size_t(i)].file, CInfluenceAreaSolver::ACID);
        }
        solver.RemoveAll();
        EXPECT_EQ(int(shown.stoppedParticles.size()), expected);
        EXPECT_TRUE(shown.playing.empty());
    }
}

TEST_F(Areas, AFireHasACentreGroupAndNearAndFarGroups)
{
    shown.fieldCount = 36;
    solver.AddFire(Field(0, 0, 0), 120.0f, false, 5, 1, 1, 1);
    ASSERT_GE(shown.particles.size(), 2u);
    EXPECT_EQ(shown.particles[0].file, CInfluenceAreaSolver::FIRE_CENTRE);
    bool near = false, far = false;
    // Starts at 1 because group 0 is the centre's. Only the presence of both outer kinds is
    // checked, not how many there are of each or in what order.
    for (size_t i = 1; i < shown.particles.size(); ++i) {
        near |= shown.particles[i].file == CInfluenceAreaSolver::FIRE_NEAR;
        far |= shown.particles[i].file == CInfluenceAreaSolver::FIRE_FAR;
    }
    EXPECT_TRUE(near);
    EXPECT_TRUE(far);
    ASSERT_EQ(shown.playing.size(), 1u);
    EXPECT_EQ(shown.playing[0].second, 0);
}

TEST_F(Areas, IsInAnyAreaMeasuresFromTheFootprintPoint)
{
    // A radius of 80 takes in the centre field and its neighbour but not the field two along. No
    // tick is needed before asking: the area counts from the moment it is added.
    solver.AddSmoke(Field(0, 2, 2), 80.0f, false, 5, 1.0f, 0);
    EXPECT_TRUE(solver.IsInAnyArea(Field(0, 2, 2), 0));
    EXPECT_TRUE(solver.IsInAnyArea(Field(0, 3, 2), 0));
    EXPECT_FALSE(solver.IsInAnyArea(Field(0, 4, 2), 0));
}

// --- saved form ---------------------------------------------------------------------------------

namespace {

std::string Save(CInfluenceAreaSolver& s)
{
    // LoadSave both reads and writes, chosen by the flags, which is why the solver is taken as
    // non-const. It returns 0 on success, and the section name must be the one Load asks for.
    return mdstest::WriteText([&](CMDSStream* stream) {
        EXPECT_EQ(s.LoadSave(lsSave | lsOpen | lsClose, stream, "influenceAreaSolver", lsmState), 0);
    });
}

int Load(CInfluenceAreaSolver& s, const std::string& text)
{
    mdstest::Reading in(text, true);
    // The result is handed back unchecked, so that callers can also expect a failure from damaged
    // text.
    return s.LoadSave(lsLoad | lsOpen | lsClose, &in.stream, "influenceAreaSolver", lsmState);
}

} // namespace

TEST_F(Areas, TwoAreasSaveLoadAndSaveAlikeAndShowAgain)
{
    solver.AddFire(Field(0, 2, 2), 100.0f, true, 10, 1, 2, 3);
    solver.AddSmoke(Field(0, 4, 4), 150.0f, false, 20, 0.5f, 1);
    solver.Tick();
    const std::string text = Save(solver);
    Shown again;
    CInfluenceAreaSolver loaded;
    loaded.SetServices(units.get(), map.get());
    // Set before loading, because the load itself starts the particles and sounds: no tick runs
    // between it and the checks below.
    loaded.SetVisuals(&again);
    ASSERT_EQ(Load(loaded, text), 0);
    // Comparing the second text with the first covers every saved field at once, including ones
    // that have no check of their own.
    EXPECT_EQ(Save(loaded), text);
    ASSERT_EQ(loaded.GetEffects().size(), 2u);
    // One tick ran before the save, so 9 of 10 are left. The two areas took ids 1000 and 1001, and
    // the counter goes on at 1002 so that a new area cannot share an id with a loaded one.
    EXPECT_EQ(loaded.GetEffects()[0].ticksLeft, 9);
    EXPECT_EQ(loaded.idData, 1002);
    EXPECT_EQ(again.playing.size(), 2u);
    EXPECT_FALSE(again.particles.empty());
    loaded.RemoveAll();
}

TEST_F(Areas, CraftedSavesFallBack)
{
    solver.AddFire(Field(0, 2, 2), 100.0f, false, 10, 1, 2, 3);
    solver.AddSmoke(Field(0, 4, 4), 150.0f, false, 20, 0.5f, 1);
    std::string text = Save(solver);
    auto replace = [&](const std::string& from, const std::string& to) {
        // Replaces the first match only, which is the fire's entry for the tick count. The check
        // on the position stops a renamed field from turning the test into a plain load.
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("tickCount INT 10", "tickCount INT -4");
    // An effect number that is no area's makes the load drop that area and keep the other, so one
    // of the two is left and the load still succeeds.
    replace("(int&)effect INT 14", "(int&)effect INT 5");
    CInfluenceAreaSolver loaded;
    loaded.SetServices(units.get(), map.get());
    ASSERT_EQ(Load(loaded, text), 0);
    ASSERT_EQ(loaded.GetEffects().size(), 1u);
    EXPECT_EQ(loaded.GetEffects()[0].tickCount, 1);
    CTactUnit& u = At(2, 2);
    loaded.Tick();   // f / tickCount with the repaired count: no division by zero
    EXPECT_NE(Aura(u, SAreaAura::BURNING, loaded.GetEffects()[0].id), nullptr);
    // Text cut near the start, in the middle or three characters before the end must give an error
    // code, not a partial success.
    for (size_t cut : {size_t(5), text.size() / 2, text.size() - 3}) {
        CInfluenceAreaSolver broken;
        EXPECT_NE(Load(broken, text.substr(0, cut)), 0) << cut;
    }
}
