// Particle systems on a clock driven by hand: sub-steps, emission over the system time, ageing,
// respawn, death, cycles and durations, the colour and size curves, and the operations game code
// calls.

#include "libvorrel/scene/particles/ParticleBase.h"

#include "libvorrel/core/Loader.h"

#include "tests/libvorrel/render/ModelMaterials.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using StepCall = std::pair<int, bool>;

// Records the steps and particle moves the core asks for; can leave out the steps themselves and
// can count every moved particle as hidden, as the hide-outside-the-scene clip mode does.
class RecordingSystem : public ParticleBase
{
public:
    // The null pointer stands for the model manager, so these systems work without models or
    // materials.
    RecordingSystem() : ParticleBase(nullptr) {}

    // Every call is recorded before the base class runs. With recordOnly the base step is left
    // out, so no particle is created and no time passes, and a test sees only how Advance cuts the
    // frame.
    void Step(int ms, bool last) override
    {
        steps.emplace_back(ms, last);
        if (!recordOnly)
            ParticleBase::Step(ms, last);
    }

    std::vector<StepCall> steps;
    std::vector<std::pair<int, int>> moves;   // particle, ms
    bool recordOnly = false;
    bool hideMoved = false;

protected:
    // The base move is not called, so particles stay where they were born. Age is not kept here,
    // so a test can still check ages next to the recorded moves.
    void MoveParticle(int i, int ms) override
    {
        moves.emplace_back(i, ms);
        if (hideMoved)
            ++m_clippedCount;
    }
};

// Times are in milliseconds, the creation limits are fractions of the end time. The defaults
// create four particles at once, each living longer than the system runs, so a test names only the
// values it is about.
struct Definition
{
    int count = 4;
    int endTime = 1000;
    int life = 10000;
    float startCreation = 0.0f;
    float endCreation = 0.0f;
    bool cycle = false;
    bool respawn = false;
};

// The spread is 0, which makes every life exactly d.life. Reallocate comes last because it sizes
// the pool from the particle count set before it; it also puts the clock back to 0.
void Define(ParticleBase& system, const Definition& d)
{
    system.SetParticleCount(d.count);
    system.SetEndTime(d.endTime);
    system.SetLifeSpread(d.life, 0.0f);
    system.SetCreationSpan(d.startCreation, d.endCreation);
    system.SetCycle(d.cycle);
    system.SetRespawn(d.respawn);
    system.Reallocate();
}

// Reads the first corner only; ExpectColor is the one that checks all four.
std::vector<float> ColorOf(const ParticleBase& system, int i)
{
    const float* c = system.GetParticleColor(i);
    return {c[0], c[1], c[2], c[3]};
}

// A particle has sixteen floats, four corners of red, green, blue and alpha, and all corners have
// to carry the same colour.
void ExpectColor(const ParticleBase& system, int i, float r, float g, float b, float a)
{
    const float* c = system.GetParticleColor(i);
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        EXPECT_NEAR(c[corner * 4 + 0], r, 1e-5f);
        EXPECT_NEAR(c[corner * 4 + 1], g, 1e-5f);
        EXPECT_NEAR(c[corner * 4 + 2], b, 1e-5f);
        EXPECT_NEAR(c[corner * 4 + 3], a, 1e-5f);
    }
}

} // namespace

TEST(ParticleBase, StartsEmptyWithTheDefaultsOfTheDefinition)
{
    ParticleBase system(nullptr);
    EXPECT_EQ(system.GetKind(), BasicModelBase::KIND_PARTICLE);
    EXPECT_EQ(system.GetBoundingBox().max.x, 10.0f);
    EXPECT_EQ(system.GetBoundingBox().min.y, -10.0f);
    EXPECT_TRUE(system.IsTextured());
    EXPECT_TRUE(system.IsEmitting());
    EXPECT_TRUE(system.AreColorsChanged());
    EXPECT_FALSE(system.CantSlowDown());
    EXPECT_FALSE(system.IsCycling());
    EXPECT_FALSE(system.IsRespawning());
    // A duration of -1 means that no limit is set; 0, by contrast, is what a limited system
    // reaches when its time is used up.
    EXPECT_EQ(system.GetDuration(), -1);
    EXPECT_EQ(system.GetAllocatedCount(), 0);
    EXPECT_EQ(system.GetWorldMatrix(), nullptr);
    EXPECT_EQ(system.GetEmitterMatrix(), nullptr);
    EXPECT_FALSE(system.IsPhysical());
    EXPECT_FALSE(system.IsStarted());
    int kind = 0;
    float p[9];
    system.GetStartPosition(kind, p);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(system.GetTriangleCount(), 0);
}

TEST(ParticleBase, AdvanceCutsTheFrameIntoSubStepsOfAtMostSixtyMilliseconds)
{
    struct Case
    {
        int maximalStep;
        int ms;
        std::vector<StepCall> steps;
    };
    // The number of steps is ms / 60 rounded up, at least one, and the last step takes the
    // remainder of the division. 130 ms give three steps, 130 / 3 = 43, and the last is 130 - 2 x
    // 43 = 44. A positive maximal step cuts in two ways: it caps the time simulated and the length
    // of a step, so 200 ms with a maximum of 50 become one step of 50. With 0 or -1 there is no
    // cap.
    const Case cases[] = {
        {0, 130, {{43, false}, {43, false}, {44, true}}},
        {0, 120, {{60, false}, {60, true}}},
        {0, 60, {{60, true}}},
        {0, 59, {{59, true}}},
        {0, 61, {{30, false}, {31, true}}},
        {0, 250, {{50, false}, {50, false}, {50, false}, {50, false}, {50, true}}},
        {0, 0, {{0, true}}},
        {50, 200, {{50, true}}},       // the rest of the frame is dropped
        {300, 200, {{50, false}, {50, false}, {50, false}, {50, true}}},
        {-1, 60, {{60, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maximalStep << ", ms " << c.ms);
        RecordingSystem system;
        // Only the cutting is under test, and the system was never given any particles.
        system.recordOnly = true;
        system.SetMaximalStep(c.maximalStep);
        system.Advance(c.ms);
        EXPECT_EQ(system.steps, c.steps);
    }
}

TEST(ParticleBase, AMaximalStepSimulatesOnlyThatMuch)
{
    ParticleBase system(nullptr);
    Define(system, {.endTime = 1000});
    system.SetMaximalStep(50);
    system.Advance(200);
    EXPECT_EQ(system.GetTime(), 50);
    // The particle is created at the start of the step and lives through all of it, so its age
    // equals the system time.
    EXPECT_EQ(system.GetParticle(0).age, 50);
}

TEST(ParticleBase, EmitsOverTheCreationSpanCountingFromTimeZero)
{
    // o runs in exact binary fractions so that the ceiling is not disturbed by rounding.
    struct Case
    {
        int time;
        int active;
    };
    // With o as time over end time, the target is ceil(o x 100 / 0.5), held at the pool size, and
    // nothing is created before o reaches 0.25. At 256 ms o is 0.25 and the target 50, at 384 ms
    // it is 75, and at 768 ms the formula would give 150 but the pool ends at 100. The first 50
    // therefore arrive together when the span opens.
    const Case cases[] = {{128, 0}, {256, 50}, {384, 75}, {512, 100}, {768, 100}};
    ParticleBase system(nullptr);
    Define(system, {.count = 100, .endTime = 1024, .startCreation = 0.25f, .endCreation = 0.75f});
    int time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Advance takes a length, not a point in time, so each case adds only the difference to
        // the one before.
        system.Advance(c.time - time);
        time = c.time;
        ASSERT_EQ(system.GetTime(), c.time);
        EXPECT_EQ(system.GetActiveCount(), c.active);
    }
}

TEST(ParticleBase, EmissionTargetAtAQuarterOfTheTimeIsHalfThePool)
{
    // Creation 0.25 to 0.75 and o = 0.25: ceil(0.25 x 100 / 0.5) = 50.
    ParticleBase system(nullptr);
    Define(system, {.count = 100, .endTime = 400, .startCreation = 0.25f, .endCreation = 0.75f});
    // This frame ends at o = 60 / 400 = 0.15, before the span opens, so all 50 particles come with
    // the next one.
    system.Advance(60);
    system.Advance(40);
    EXPECT_EQ(system.GetTime(), 100);
    EXPECT_EQ(system.GetActiveCount(), 50);
}

TEST(ParticleBase, EmptyCreationSpanCreatesTheWholePoolAtTheFirstStep)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 7});
    EXPECT_EQ(system.GetActiveCount(), 0);
    // Even a step of no length starts the system and creates what is due at time 0, which other
    // tests use to get living particles of age 0.
    system.Step(0, true);   // starts, then stops: no time passes
    EXPECT_TRUE(system.IsStarted());
    EXPECT_EQ(system.GetActiveCount(), 7);
    EXPECT_EQ(system.GetTime(), 0);
    EXPECT_EQ(system.GetTriangleCount(), 7);
}

TEST(ParticleBase, StopEmissionHoldsBackEmissionUntilResumed)
{
    ParticleBase system(nullptr);
    // One particle falls due every 128 ms: at o = 0.125 the target is ceil(0.125 x 8) = 1.
    Define(system, {.count = 8, .endTime = 1024, .endCreation = 1.0f});
    system.Advance(128);
    EXPECT_EQ(system.GetActiveCount(), 1);
    system.StopEmission();
    EXPECT_FALSE(system.IsEmitting());
    system.Advance(128);
    EXPECT_EQ(system.GetActiveCount(), 1);
    EXPECT_EQ(system.GetParticle(0).age, 256);   // what lives keeps running
    system.ResumeEmission();
    system.Advance(128);
    // The target depends on the time alone and the clock kept running, so the birth missed while
    // stopped is made up: at 384 ms it is ceil(0.375 x 8) = 3.
    EXPECT_EQ(system.GetActiveCount(), 3);
}

TEST(ParticleBase, RespawnsAParticleWithTheTimeLeftOverFromItsLife)
{
    RecordingSystem system;
    Define(system, {.count = 2, .life = 100, .cycle = true, .respawn = true});
    system.Advance(130);   // 43, 43, 44: the third step ends the first life at 130
    ASSERT_EQ(system.GetActiveCount(), 2);
    EXPECT_EQ(system.GetParticle(0).age, 30);
    EXPECT_EQ(system.GetParticle(1).age, 30);
    // The last pair has 30 and not 44 ms: the old particle is not moved to its end, and the new
    // one gets only the 130 - 100 = 30 ms left over.
    const std::vector<std::pair<int, int>> moves = {{0, 43}, {1, 43}, {0, 43}, {1, 43}, {0, 30}, {1, 30}};
    EXPECT_EQ(system.moves, moves);

    // A step that ends exactly on a life's end gives the new particle no time: it does not move.
    system.moves.clear();
    system.Advance(60);
    system.Advance(10);
    // The age goes from 30 to 90 and then to exactly 100. With respawn a life is over as soon as
    // the age reaches it, whereas without respawn a particle of that age is still alive.
    EXPECT_EQ(system.GetParticle(0).age, 0);
    const std::vector<std::pair<int, int>> exact = {{0, 60}, {1, 60}};
    EXPECT_EQ(system.moves, exact);
}

TEST(ParticleBase, RespawningParticlesOfNoLifeNeverMove)
{
    RecordingSystem system;
    // A life of 0 ends as it begins, so a reborn particle is given none of the step's time. The
    // age stays 0 and no move is asked for, however long the frame.
    Define(system, {.count = 3, .life = 0, .cycle = true, .respawn = true});
    system.Advance(100);
    EXPECT_TRUE(system.moves.empty());
    EXPECT_EQ(system.GetParticle(2).age, 0);
}

TEST(ParticleBase, ALifeSpreadBeyondAnyTimeGivesLivesWithinTheRangeOfATime)
{
    // A file may give any sigma; a drawn life beyond the range of a time is held to its ends (a
    // life is at least 1 ms).
    RecordingSystem system;
    Define(system, {.count = 16, .life = 500});
    // This sigma is still a valid float but far beyond the range of int. The mean of 500 no longer
    // matters: a draw lands below 1 or above INT_MAX unless it is all but exactly zero, so only
    // the two limits can appear. Converting a float outside the range of int is undefined in C++,
    // which is why the limits matter before the conversion.
    system.SetLifeSpread(500, 3.4e37f);
    system.Reallocate();
    system.Advance(10);
    ASSERT_EQ(system.GetActiveCount(), 16);
    for (int i = 0; i < system.GetActiveCount(); ++i) {
        const int life = system.GetParticle(i).life;
        EXPECT_TRUE(life == 1 || life == INT_MAX) << life;
    }
}

TEST(ParticleBase, ParticlesAgeAndDieAtTheEndOfTheirLife)
{
    RecordingSystem system;
    Define(system, {.count = 1, .life = 100});
    system.Advance(100);
    EXPECT_EQ(system.GetParticle(0).age, 100);   // alive while age <= life
    ExpectColor(system, 0, 1, 1, 1, 1);
    // One more millisecond makes the age 101, greater than the life of 100. The particle is not
    // removed from the pool; its colour goes to zero and its age stays at this value.
    system.Advance(1);
    EXPECT_EQ(system.GetParticle(0).age, 101);
    ExpectColor(system, 0, 0, 0, 0, 0);
    system.moves.clear();
    system.Advance(50);
    EXPECT_EQ(system.GetParticle(0).age, 101);   // dead particles no longer age or move
    EXPECT_TRUE(system.moves.empty());
}

TEST(ParticleBase, ADyingParticleTurnsTransparentWhiteOnlyForTexturedMultiply)
{
    struct Case
    {
        bool textured;
        int blendType;
        float grey;
    };
    // Multiplying by white leaves the picture behind as it is, while black would darken it, so a
    // dead textured quad with blend type 2 has to turn white. The other combinations go to black,
    // each with alpha 0.
    const Case cases[] = {{true, 0, 0.0f}, {true, 1, 0.0f}, {true, 2, 1.0f}, {false, 2, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "textured " << c.textured << ", blend " << c.blendType);
        ParticleBase system(nullptr);
        Define(system, {.count = 1, .life = 10});
        system.SetTextured(c.textured);
        system.SetBlendType(c.blendType);
        system.Advance(5);
        // The age goes from 5 to 15, past the life of 10, so the death happens in this frame and
        // has to report changed colours.
        system.Advance(10);
        ExpectColor(system, 0, c.grey, c.grey, c.grey, 0.0f);
        EXPECT_TRUE(system.AreColorsChanged());
    }
}

TEST(ParticleBase, CycleWithADurationWrapsTwiceThenStopsRespawningAndFinishes)
{
    // Duration 1000, end time 400, frames of 100 ms; particles live 150 ms and respawn.
    ParticleBase system(nullptr);
    Define(system, {.count = 4, .endTime = 400, .life = 150, .cycle = true, .respawn = true});
    system.SetDuration(1000);
    EXPECT_TRUE(system.IsFinite());

    int wraps = 0;
    int frames = 0;
    int respawnEnded = 0;
    int previous = system.GetTime();
    // The frame limit only ends the loop if the system fails to finish; the checks on the counts
    // then report it.
    while (!system.IsFinished() && frames < 100) {
        system.Advance(100);
        ++frames;
        // A clock that goes backwards is the only outside sign of a wrap. 1000 ms hold two full
        // spans of 400 ms with 200 ms over, hence two wraps.
        if (system.GetTime() < previous)
            ++wraps;
        previous = system.GetTime();
        if (!system.IsRespawning() && respawnEnded == 0)
            respawnEnded = frames;
    }
    EXPECT_EQ(wraps, 2);
    EXPECT_EQ(respawnEnded, 10);   // the duration reaches 0 with the tenth frame
    EXPECT_EQ(frames, 13);         // the particles are dead by then, so time goes to the end time
    EXPECT_EQ(system.GetDuration(), 0);
    EXPECT_FALSE(system.IsCycling());
    EXPECT_EQ(system.GetTime(), 400);
    // An age above the life is how a dead particle is told from a living one; the pool itself
    // keeps all four.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(system.GetParticle(i).age, system.GetParticle(i).life);

    system.Advance(100);   // a finished system does not run
    EXPECT_EQ(system.GetTime(), 400);
}

TEST(ParticleBase, AnUnlimitedCycleWrapsForEverAndIsNotFinite)
{
    ParticleBase system(nullptr);
    Define(system, {.endTime = 300, .life = 100, .cycle = true, .respawn = true});
    // Cycling without a duration has no end, so such a system does not count as finite.
    EXPECT_FALSE(system.IsFinite());
    for (int frame = 0; frame < 40; ++frame)
        system.Advance(50);
    EXPECT_FALSE(system.IsFinished());
    // 40 frames of 50 ms make 2000 ms, which is six spans of 300 and 200 ms more.
    EXPECT_EQ(system.GetTime(), 2000 % 300);
    system.SetShape(1);
    EXPECT_TRUE(system.IsFinite());   // physical systems always count as finite
}

TEST(ParticleBase, WithoutCycleTimeStopsAtTheEndTimeAndTheSystemFinishes)
{
    ParticleBase system(nullptr);
    Define(system, {.endTime = 200});
    system.Advance(150);
    EXPECT_FALSE(system.IsFinished());
    system.Advance(100);
    // 150 + 100 would be 250; the clock is held at the end time, and reaching it is what finishes
    // the system.
    EXPECT_EQ(system.GetTime(), 200);
    EXPECT_TRUE(system.IsFinished());
}

TEST(ParticleBase, AnEndTimeOfZeroDoesNothingAfterStart)
{
    for (bool cycle : {false, true}) {
        SCOPED_TRACE(cycle);
        RecordingSystem system;
        // The creation span is empty, so both particles are created at the start even though the
        // system has no time to run. Afterwards nothing ages or moves, and only the system without
        // cycle counts as finished.
        Define(system, {.count = 2, .endTime = 0, .cycle = cycle});
        system.Advance(100);
        EXPECT_EQ(system.GetActiveCount(), 2);
        EXPECT_EQ(system.GetParticle(0).age, 0);
        EXPECT_TRUE(system.moves.empty());
        EXPECT_EQ(system.IsFinished(), !cycle);
    }
}

TEST(ParticleBase, HidingEveryParticleFinishesEvenACyclingSystem)
{
    RecordingSystem system;
    Define(system, {.count = 3, .cycle = true, .respawn = true});
    // Only this clip mode lets hidden particles end a system. A cycling system without a duration
    // would otherwise run on for ever.
    system.SetClip(2);
    system.Advance(10);
    EXPECT_FALSE(system.IsFinished());   // nothing was hidden yet
    system.hideMoved = true;
    system.Advance(10);
    // One move is asked for each of the three particles in this step, and the recording class
    // counts each as hidden, so the count reaches the number of particles.
    EXPECT_EQ(system.GetClippedCount(), 3);
    EXPECT_TRUE(system.IsFinished());

    // Under another clip mode the hidden particles no longer decide, and the system counts as
    // running again.
    system.SetClip(1);
    EXPECT_FALSE(system.IsFinished());
}

TEST(ParticleBase, ColourPhasesSetTheVaryingAndRandomFlags)
{
    const Vector4 red(1, 0, 0, 1);
    const Vector4 clear(1, 0, 0, 0);
    const Vector4 blue(0, 0, 1, 1);
    struct Case
    {
        const char* name;
        int phases;   // how many times the phase is added
        Vector4 minStart, minEnd;
        const Vector4* maxStart;
        const Vector4* maxEnd;
        bool varies, random;
    };
    // A colour varies when the minimum or the maximum curve changes between its ends, or when
    // there is more than one phase, even if both hold the same colour. It is random when a maximum
    // curve is given that differs from the minimum; an equal one leaves nothing to choose between.
    const Case cases[] = {
        {"constant", 1, red, red, nullptr, nullptr, false, false},
        {"fading", 1, red, clear, nullptr, nullptr, true, false},
        {"constant twice", 2, red, red, nullptr, nullptr, true, false},
        {"equal curves", 1, red, red, &red, &red, false, false},
        {"curves apart", 1, red, red, &blue, &blue, false, true},
        {"maximum changes", 1, red, red, &red, &clear, true, true},
        // The missing maximum end is white, so the maximum curve changes.
        {"only a maximum start", 1, Vector4(1, 1, 1, 1), Vector4(1, 1, 1, 1), &blue, nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleBase system(nullptr);
        for (int k = 0; k < c.phases; ++k)
            system.AddColorPhase(0.0f, 1.0f, c.minStart, c.minEnd, c.maxStart, c.maxEnd);
        EXPECT_EQ(system.IsColorVarying(), c.varies);
        EXPECT_EQ(system.IsColorRandom(), c.random);
    }
}

TEST(ParticleBase, SizePhasesSetTheVaryingAndRandomFlags)
{
    // Maxima are passed by pointer, where null means that there is no maximum curve, so these
    // values need variables of their own.
    const float two = 2.0f;
    const float one = 1.0f;
    struct Case
    {
        const char* name;
        int phases;
        float minStart, minEnd;
        const float* maxStart;
        const float* maxEnd;
        bool varies, random;
    };
    // The same rules as for colours: a second phase counts as varying even with equal values, and
    // a maximum curve makes the size random only where it differs from the minimum.
    const Case cases[] = {
        {"constant", 1, 1.0f, 1.0f, nullptr, nullptr, false, false},
        {"growing", 1, 1.0f, 3.0f, nullptr, nullptr, true, false},
        {"constant twice", 2, 1.0f, 1.0f, nullptr, nullptr, true, false},
        {"curves apart", 1, 1.0f, 1.0f, &two, &two, false, true},
        {"maximum grows", 1, 1.0f, 1.0f, &one, &two, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleBase system(nullptr);
        for (int k = 0; k < c.phases; ++k)
            system.AddSizePhase(0.0f, 1.0f, c.minStart, c.minEnd, c.maxStart, c.maxEnd);
        EXPECT_EQ(system.IsSizeVarying(), c.varies);
        EXPECT_EQ(system.IsSizeRandom(), c.random);
    }
}

TEST(ParticleBase, ColourAndSizeFollowTheirCurvesOverEachParticlesLife)
{
    // One particle born with the system (it shares the system's age) and one born at 500 ms.
    ParticleBase system(nullptr);
    Define(system, {.count = 2, .endTime = 1000, .life = 1000, .endCreation = 0.5f});
    system.AddColorPhase(0.0f, 1.0f, Vector4(1, 0, 0, 1), Vector4(1, 0, 0, 0));
    system.AddSizePhase(0.0f, 1.0f, 1.0f, 3.0f);

    system.Advance(50);
    system.Advance(200);   // time 250: the first particle is born in the first step
    ASSERT_EQ(system.GetActiveCount(), 1);
    // At an age of 250 out of 1000 a quarter of each curve has passed: alpha is 1 - 0.25 = 0.75
    // and the size is 1 + 0.25 x (3 - 1) = 1.5.
    ExpectColor(system, 0, 1, 0, 0, 0.75f);
    EXPECT_FLOAT_EQ(system.GetParticle(0).size, 1.5f);

    system.Advance(250);   // time 500: the second is born and lives its first 250 ms
    ASSERT_EQ(system.GetActiveCount(), 2);
    // The frame runs in five steps of 50 ms. At 250 ms the target was ceil(0.25 x 2 / 0.5) = 1;
    // the first of these steps ends at 300 ms, where it is ceil(1.2) = 2. The particle born there
    // lives through all five steps, which makes 250 ms.
    EXPECT_EQ(system.GetParticle(1).age, 250);
    ExpectColor(system, 0, 1, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(system.GetParticle(0).size, 2.0f);
    ExpectColor(system, 1, 1, 0, 0, 0.75f);
    EXPECT_FLOAT_EQ(system.GetParticle(1).size, 1.5f);

    // The age equals the life, which still counts as alive, so the values are the very ends of the
    // curves and not those of a dead particle.
    system.Advance(500);   // time 1000: the end of the first life
    ExpectColor(system, 0, 1, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ(system.GetParticle(0).size, 3.0f);
}

TEST(ParticleBase, ABirthTakesTheColourAndSizeOfThePhasesStartingAtZero)
{
    ParticleBase system(nullptr);
    Definition d;
    d.count = 1;
    Define(system, d);
    // This phase is added first but starts at 0.5. A birth that simply took the first phase in the
    // list would come out green instead of red.
    system.AddColorPhase(0.5f, 1.0f, Vector4(0, 1, 0, 1), Vector4(0, 1, 0, 1));
    system.AddColorPhase(0.0f, 0.5f, Vector4(1, 0, 0, 0.5f), Vector4(0, 0, 1, 0.5f));
    system.AddSizePhase(0.0f, 1.0f, 4.0f, 2.0f);
    system.Step(0, true);
    ExpectColor(system, 0, 1, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(system.GetParticle(0).size, 4.0f);
    EXPECT_TRUE(system.AreColorsChanged());

    // Screen blending draws the colour premultiplied by its alpha.
    ParticleBase screened(nullptr);
    Define(screened, d);
    screened.SetBlendType(1);
    screened.AddColorPhase(0.0f, 1.0f, Vector4(1, 0.5f, 0, 0.5f), Vector4(1, 0.5f, 0, 0.5f));
    screened.Step(0, true);
    // The colour (1, 0.5, 0) times its alpha of 0.5 gives (0.5, 0.25, 0), and alpha itself is
    // written as 1.
    ExpectColor(screened, 0, 0.5f, 0.25f, 0, 1);
}

TEST(ParticleBase, ColoursAndSizesChangeOnlyOnTheLastSubStep)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 1, .life = 1000});
    system.AddColorPhase(0.0f, 1.0f, Vector4(1, 1, 1, 1), Vector4(1, 1, 1, 0));
    // The age still grows here although the colour stays as it was at birth. The next step
    // therefore shows the sum of both: 200 of 1000 ms, so alpha is 1 - 0.2 = 0.8.
    system.Step(100, false);
    ExpectColor(system, 0, 1, 1, 1, 1);
    system.Step(100, true);
    ExpectColor(system, 0, 1, 1, 1, 0.8f);
}

TEST(ParticleBase, RandomCurvesBlendBetweenMinimumAndMaximumByEachParticlesOwnValue)
{
    olk::SRand(7);
    ParticleBase system(nullptr);
    Definition d;
    d.count = 4;
    d.life = 1000;
    d.endCreation = 1.0f;   // one a frame: only the first shares the system's age
    d.endTime = 64;
    Define(system, d);
    const Vector4 red(1, 0, 0, 1);
    const Vector4 blue(0, 0, 1, 1);
    const Vector4 blueClear(0, 0, 1, 0);
    system.AddColorPhase(0.0f, 1.0f, red, red, &blue, &blueClear);
    const float small = 1.0f;
    const float large = 5.0f;
    system.AddSizePhase(0.0f, 1.0f, 1.0f, 1.0f, &small, &large);
    ASSERT_TRUE(system.IsColorRandom());
    ASSERT_TRUE(system.IsSizeRandom());
    // Each frame is a quarter of the end time, so o x 4 rises by exactly one a frame and the
    // particles end with different ages.
    for (int frame = 0; frame < 4; ++frame)
        system.Advance(16);
    ASSERT_EQ(system.GetActiveCount(), 4);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Particle& particle = system.GetParticle(i);
        const float b = particle.colorBlend;
        // The lives have no spread, so every life is 1000 ms and the age alone gives the position
        // on the curves.
        const float t = static_cast<float>(particle.age) / 1000.0f;
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 1.0f);
        // The minimum stays red and the maximum is blue with alpha 1 - t. Blending by b gives red
        // 1 - b, blue b and alpha (1 - b) + b x (1 - t) = 1 - b x t.
        ExpectColor(system, i, 1 - b, 0, b, 1 - b * t);
        // The minimum size is 1 and the maximum 1 + 4t, so a blend of s gives 1 + 4 x t x s. Size
        // has a random value of its own, separate from the colour's.
        EXPECT_NEAR(particle.size, 1.0f + 4.0f * t * particle.sizeBlend, 1e-5f);
    }
}

TEST(ParticleBase, EmptySpansGiveNoInfinities)
{
    ParticleBase system(nullptr);
    // Life, creation span, both phases and, below, the mass are all zero, and each is a natural
    // divisor. A plain division by any of them would give an infinity or a NaN, which would then
    // spread into colours and sizes.
    Define(system, {.count = 3, .endTime = 100, .life = 0, .startCreation = 0.5f, .endCreation = 0.5f});
    system.AddColorPhase(0.5f, 0.5f, Vector4(1, 1, 1, 1), Vector4(0, 0, 0, 0));
    system.AddSizePhase(0.2f, 0.2f, 1.0f, 9.0f);
    system.SetMass(0.0f, 0.0f);
    // The frame ends at o = 0.4, before the creation point of 0.5, so nothing may be created yet.
    system.Advance(40);
    EXPECT_EQ(system.GetActiveCount(), 0);
    system.Advance(10);   // o = 0.5: the empty span emits everything at once
    EXPECT_EQ(system.GetActiveCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Particle& particle = system.GetParticle(i);
        EXPECT_TRUE(std::isfinite(particle.size));
        EXPECT_TRUE(std::isfinite(particle.inverseMass));
        for (float value : ColorOf(system, i))
            EXPECT_TRUE(std::isfinite(value));
    }
}

TEST(ParticleBase, SetLifeTimeMovesEveryLifeAndKeepsEachDeviation)
{
    ParticleBase plain(nullptr);
    Definition d;
    d.count = 3;
    d.life = 1000;
    Define(plain, d);
    plain.Step(0, true);
    plain.SetLifeTime(2000);
    EXPECT_EQ(plain.GetLifeTime(), 2000);
    // The difference between the new and the old mean, 2000 - 1000, is added to living particles
    // too, not only to later births.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain.GetParticle(i).life, 2000);

    olk::SRand(11);
    ParticleBase spread(nullptr);
    Define(spread, d);
    // Lives are drawn at birth, so it is enough to set the spread before the first step.
    spread.SetLifeSpread(1000, 100.0f);
    spread.Step(0, true);
    std::vector<int> before;
    bool anyDeviates = false;
    for (int i = 0; i < 3; ++i) {
        before.push_back(spread.GetParticle(i).life);
        // Without a life that differs from the mean, the comparison below could not tell a shifted
        // life from one simply set to 2000.
        anyDeviates = anyDeviates || before.back() != 1000;
    }
    EXPECT_TRUE(anyDeviates);
    spread.SetLifeTime(2000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(spread.GetParticle(i).life, before[i] + 1000);
}

TEST(ParticleBase, ParticlesAreBornAtTheStartPositionCarriedByTheEmitter)
{
    olk::SRand(3);
    ParticleBase system(nullptr);
    Define(system, {.count = 1});
    // Start positions and velocities take nine floats, read as three vectors. Here the second and
    // third are zero, so the results are exact and not random.
    const float at[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    const float moving[9] = {0, 0, 5, 0, 0, 0, 0, 0, 0};
    system.SetStartPosition(1, at);
    system.SetStartVelocity(1, moving);
    Matrix4 first;
    first.MakeTranslation(10, 0, 0);
    system.SetEmitterMatrix(&first);
    // The particle is created directly, without a step, so it has no age and has not moved from
    // its place of birth.
    system.CreateParticle(0);
    const Particle& born = system.GetParticle(0);
    // The start position is carried by the emitter: 1 + 10 = 11. The home position is taken from
    // the same placed point, while a pure translation leaves the velocity alone.
    EXPECT_EQ(born.transform.m[12], 11.0f);
    EXPECT_EQ(born.transform.m[13], 2.0f);
    EXPECT_EQ(born.transform.m[14], 3.0f);
    EXPECT_EQ(born.home.x, 11.0f);
    EXPECT_EQ(born.velocity.z, 5.0f);
    EXPECT_EQ(born.life, 10000);
    EXPECT_EQ(born.inverseMass, 1.0f);

    // With a previous placement the particle lies between the two.
    Matrix4 second;
    second.MakeTranslation(20, 0, 0);
    system.SetEmitterMatrix(&second);
    system.CreateParticle(0);
    // The emitter went from x = 10 to x = 20, so a start at 1 may lie anywhere from 11 to 21. This
    // keeps births from bunching at the emitter's place in each frame.
    EXPECT_GE(system.GetParticle(0).transform.m[12], 11.0f);
    EXPECT_LE(system.GetParticle(0).transform.m[12], 21.0f);
    EXPECT_EQ(system.GetParticle(0).transform.m[13], 2.0f);

    system.SetEmitterMatrix(nullptr);
    EXPECT_EQ(system.GetEmitterMatrix(), nullptr);
    // After two null calls there is neither a current nor a previous placement left to blend with,
    // and the birth is at the bare start position, x = 1.
    system.SetEmitterMatrix(nullptr);
    system.CreateParticle(0);
    EXPECT_EQ(system.GetParticle(0).transform.m[12], 1.0f);
}

TEST(ParticleBase, WorldMatrixIsCopiedMultipliedAndCleared)
{
    ParticleBase system(nullptr);
    Matrix4 move;
    move.MakeTranslation(1, 2, 3);
    system.MultiplyWorldMatrix(nullptr);
    EXPECT_EQ(system.GetWorldMatrix(), nullptr);
    // Multiplying when there is no matrix yet acts as if it were the identity, so the result is
    // the given matrix itself.
    system.MultiplyWorldMatrix(&move);
    ASSERT_NE(system.GetWorldMatrix(), nullptr);
    EXPECT_EQ(system.GetWorldMatrix()->m[12], 1.0f);
    system.MultiplyWorldMatrix(&move);
    // The second translation is added to the first: 2 + 2 = 4.
    EXPECT_EQ(system.GetWorldMatrix()->m[13], 4.0f);
    system.SetWorldMatrix(&move);
    EXPECT_EQ(system.GetWorldMatrix()->m[14], 3.0f);
    // The system keeps its own copy, so the caller's matrix may change or go out of scope
    // afterwards.
    EXPECT_NE(system.GetWorldMatrix(), &move);
    system.SetWorldMatrix(nullptr);
    EXPECT_EQ(system.GetWorldMatrix(), nullptr);

    system.MultiplyEmitterMatrix(&move);
    system.MultiplyEmitterMatrix(&move);
    ASSERT_NE(system.GetEmitterMatrix(), nullptr);
    EXPECT_EQ(system.GetEmitterMatrix()->m[12], 2.0f);
}

TEST(ParticleBase, TimedForcesAndAttractorsActBetweenTheirTimes)
{
    ParticleBase system(nullptr);
    Define(system, {.endTime = 1000});
    ParticleForce wind;
    wind.startTime = 0.25f;
    wind.endTime = 0.75f;
    wind.startVector = Vector3(10, 0, 0);
    wind.vectorRate = Vector3(20, 0, 0);   // 10 at a quarter, 20 at three quarters
    system.AddForce(wind);
    // The same force is added twice to show that forces acting at one time are summed.
    system.AddForce(wind);
    ParticleAttractor pull;
    pull.startTime = 0.0f;
    pull.endTime = 0.5f;
    pull.startPosition = Vector3(0, 0, 0);
    pull.positionRate = Vector3(0, 100, 0);
    pull.startIntensity = 5.0f;
    pull.intensityRate = -2.0f;
    system.AddAttractor(pull);

    system.Advance(250);   // o = 0.25: a force does not act at its start
    EXPECT_EQ(system.GetStepForce().x, 0.0f);
    ASSERT_EQ(system.GetActiveAttractors().size(), 1u);
    EXPECT_FLOAT_EQ(system.GetActiveAttractors()[0].position.y, 25.0f);
    // The attractor began at time 0, so a quarter of the time has passed for it: y is 0.25 x 100 =
    // 25 and the intensity 5 - 0.25 x 2 = 4.5.
    EXPECT_FLOAT_EQ(system.GetActiveAttractors()[0].intensity, 4.5f);
    system.Advance(250);   // o = 0.5
    // Halfway, each wind is 10 + 0.25 x 20 = 15, since its rate counts from its own start at 0.25,
    // and two of them make 30. The attractor ends at exactly this time and still acts.
    EXPECT_FLOAT_EQ(system.GetStepForce().x, 30.0f);
    EXPECT_EQ(system.GetActiveAttractors().size(), 1u);
    system.Advance(250);   // o = 0.75
    // The end of a force is included, unlike its start: 10 + 0.5 x 20 = 20, twice.
    EXPECT_FLOAT_EQ(system.GetStepForce().x, 40.0f);
    EXPECT_TRUE(system.GetActiveAttractors().empty());
    // Resetting turns cycling on as its argument asks, and the force of the last step must not be
    // left over from before.
    system.ResetEmission(true);
    EXPECT_TRUE(system.IsCycling());
    EXPECT_EQ(system.GetStepForce().x, 0.0f);
}

TEST(ParticleBase, PreRunRunsAheadByTheStartTimeAndItsRandomExtra)
{
    ParticleBase fixed(nullptr);
    Definition d;
    d.endTime = 5000;
    Define(fixed, d);
    fixed.SetStartTime(500, 0);
    // Reset also runs the system ahead, so its clock stands at the start time and not at 0.
    fixed.Reset();
    EXPECT_EQ(fixed.GetTime(), 500);
    fixed.PreRun();   // only from time 0
    EXPECT_EQ(fixed.GetTime(), 500);

    olk::SRand(5);
    // The expected time is worked out from the first number after the seed, and seeding again
    // makes the system draw the same one. This holds only as long as PreRun draws its extra time
    // before anything else uses the generator.
    const int draw = olk::Rand();
    const int expected = static_cast<int>(300.0f + static_cast<float>(draw) * 1000.0f / 32767.0f);
    olk::SRand(5);
    ParticleBase varied(nullptr);
    Define(varied, d);
    varied.SetStartTime(300, 1000);
    varied.PreRun();
    // One millisecond of tolerance covers rounding in the float arithmetic.
    EXPECT_NEAR(varied.GetTime(), expected, 1);

    ParticleBase none(nullptr);
    Define(none, d);
    // With no start time there is nothing to run ahead, and the call does not even start the
    // system.
    none.PreRun();
    EXPECT_EQ(none.GetTime(), 0);
    EXPECT_FALSE(none.IsStarted());
}

TEST(ParticleBase, ResetAndReallocateStartAgainFromTimeZero)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 5, .endTime = 1000, .endCreation = 1.0f});
    system.Advance(500);
    EXPECT_GT(system.GetActiveCount(), 0);
    system.Reallocate();
    EXPECT_EQ(system.GetTime(), 0);
    EXPECT_EQ(system.GetActiveCount(), 0);
    EXPECT_FALSE(system.IsStarted());
    // A new count has no effect on the pool until it is reallocated or a particle beyond it is
    // created.
    system.SetParticleCount(8);
    system.Reallocate();
    EXPECT_EQ(system.GetAllocatedCount(), 8);
    system.Advance(500);
    system.Reset();
    EXPECT_EQ(system.GetTime(), 0);
    // Both calls clear the clock and the living particles, but after Reset the system counts as
    // started, while after Reallocate it does not.
    EXPECT_TRUE(system.IsStarted());
    EXPECT_EQ(system.GetActiveCount(), 0);
}

TEST(ParticleBase, CreatingBeyondTheAllocationGrowsThePoolAndKeepsItsParticles)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 2});
    system.Step(10, true);
    system.SetParticleCount(4);
    // The count allows four but only two are allocated, so the pool has to grow here. Particle 0
    // must still have its age of 10 afterwards, which shows that the old particles are carried
    // over.
    system.CreateParticle(3);
    EXPECT_EQ(system.GetAllocatedCount(), 4);
    EXPECT_EQ(system.GetParticle(0).age, 10);
    system.CreateParticle(9);   // beyond the particle count: ignored
    EXPECT_EQ(system.GetAllocatedCount(), 4);
}

TEST(ParticleBase, TheBoxFollowsTheParticlesOnlyWhenAskedToAlways)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 2, .endTime = 100});
    const float at[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    system.SetStartPosition(1, at);
    system.AddSizePhase(0.0f, 1.0f, 2.0f, 2.0f);
    system.Step(0, true);
    // Unless asked to always recompute, the call changes nothing and says so by returning false;
    // the default box of 10 in each direction stays.
    EXPECT_FALSE(system.RecomputeBoundingBox());
    EXPECT_EQ(system.GetBoundingBox().max.x, 10.0f);

    system.SetHugeBoundingBox();
    EXPECT_EQ(system.GetBoundingBox().max.y, 1e6f);
    EXPECT_EQ(system.GetBoundingBox().min.z, -1e6f);

    system.SetAlwaysRecomputeBox(true);
    EXPECT_TRUE(system.RecomputeBoundingBox());
    // The new box replaces the huge one instead of growing it. It reaches one particle size of 2
    // around the position (1, 2, 3): x from -1 to 3, y from 0 and z up to 5.
    EXPECT_EQ(system.GetBoundingBox().max.x, 3.0f);
    EXPECT_EQ(system.GetBoundingBox().min.x, -1.0f);
    EXPECT_EQ(system.GetBoundingBox().max.z, 5.0f);
    EXPECT_EQ(system.GetBoundingBox().min.y, 0.0f);
}

TEST(ParticleBase, TheLifetimeBoxGrowsByEveryStateAndLeavesTheSystemReset)
{
    ParticleBase system(nullptr);
    Define(system, {.count = 1, .endTime = 100});
    const float far[9] = {100, 0, 0, 0, 0, 0, 0, 0, 0};
    system.SetStartPosition(1, far);
    system.ComputeLifetimeBoundingBox();
    // The start at x = 100 plus a size of 1 gives 101. The lower side stays at -10 because the box
    // grows from the default one, which is not dropped first.
    EXPECT_EQ(system.GetBoundingBox().max.x, 101.0f);
    EXPECT_EQ(system.GetBoundingBox().min.x, -10.0f);
    EXPECT_EQ(system.GetTime(), 0);
}

TEST(ParticleBase, TypicalStartSpeedDependsOnTheVelocityKind)
{
    struct Case
    {
        int kind;
        float speed;
    };
    // a = (3, 0, 0), b = (0, 8, 0), c = (0, 0, 6)
    const Case cases[] = {{1, 3.0f},  {2, std::sqrt(18.25f)}, {3, 5.0f},  {4, std::sqrt(34.0f)}, {5, 3.0f},
                          {8, 3.0f},  {10, 3.0f},             {9, 0.0f},  {0, 0.0f},             {11, 0.0f}};
    const float p[9] = {3, 0, 0, 0, 8, 0, 0, 0, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ParticleBase system(nullptr);
        system.SetStartVelocity(c.kind, p);
        int kind = 0;
        float back[9];
        system.GetStartVelocity(kind, back);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(back[4], 8.0f);
        EXPECT_NEAR(system.GetTypicalStartSpeed(), c.speed, 1e-5f);
    }
}

TEST(ParticleBase, ReportsItsOwnSizeAndItsAllocation)
{
    ParticleBase system(nullptr);
    // A quad has four corners: 16 floats are four colour components for each, 12 floats are three
    // coordinates for each, and there is one index a corner. The pool is reported apart from the
    // object itself.
    Define(system, {.count = 10});
    MemoryUsageReport report;
    system.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 3u);
    EXPECT_EQ(report.GetEntries()[0].name, "BasicModelBase");
    EXPECT_EQ(report.GetEntries()[1].name, "ParticleBase");
    EXPECT_GE(report.GetEntries()[1].bytes, sizeof(ParticleBase));
    EXPECT_EQ(report.GetEntries()[2].name, "ParticleAlloc");
    // The particle, its corner colours, its quad's corners and indices.
    EXPECT_EQ(report.GetEntries()[2].bytes,
              10 * (sizeof(Particle) + 16 * sizeof(float) + 12 * sizeof(float) + 4 * sizeof(unsigned)));
}

class ParticleSharingTest : public testing::Test
{
protected:
    // The managers hold pointers to those declared above them. Members are built in this order and
    // destroyed in reverse, so each one finds the others alive; changing the order would break
    // that.
    ModelMaterials m_materials;
    MeshManager m_meshes;
    ModelManager m_models{&m_materials.materials, &m_materials.simple, &m_meshes, 1.0f};
    ParticleManager m_particles{&m_models, &GetParticleFactory()};
};

TEST_F(ParticleSharingTest, DuplicateSharesOrCopiesThroughTheParticleManager)
{
    auto* system = static_cast<ParticleBase*>(GetParticleFactory().CreateSystem(&m_models, &m_particles));
    // Registering the system brings the manager's count of unshared systems to 1, which the counts
    // below build on.
    m_particles.AddUnshared(system);
    system->SetParticleCount(6);
    system->SetLifeSpread(700, 0.0f);
    system->Reallocate();

    // Sharing gives back the same object with one more reference, and no new system is made.
    EXPECT_EQ(system->Duplicate(false), system);
    EXPECT_EQ(system->GetRefCount(), 2);
    // Nothing in the test holds the second reference, so the count is put back by hand.
    system->SetRefCount(1);

    ParticleInterface* copy = system->Duplicate(true);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, system);
    // The cast below is unchecked, so the kind has to be right before it is made.
    ASSERT_EQ(copy->GetKind(), BasicModelBase::KIND_PARTICLE);
    auto* copied = static_cast<ParticleBase*>(copy);
    EXPECT_EQ(copied->GetAllocatedCount(), 6);
    EXPECT_EQ(copied->GetLifeTime(), 700);
    EXPECT_EQ(m_particles.GetUnsharedCount(), 2);
    EXPECT_NE(copied->Duplicate(true), nullptr);   // a copy can be copied again
    EXPECT_EQ(m_particles.GetUnsharedCount(), 3);

    // This system was built without a particle manager.
    ParticleBase loose(&m_models);
    EXPECT_EQ(loose.Duplicate(true), nullptr);   // no manager to copy through
}

TEST_F(ParticleSharingTest, CopyDefinitionTakesTheDefinitionButNotTheState)
{
    ParticleBase source(&m_models);
    BasicModelBase* crate = m_models.Create(BasicModelBase::KIND_DUMMY_MODEL, true);
    source.AddModel(crate);
    source.AddMaterial(0);
    Define(source, {.count = 4, .endTime = 800, .life = 300, .endCreation = 0.5f, .cycle = true, .respawn = true});
    source.SetBlendType(2);
    source.SetMaximalStep(40);
    source.SetDuration(5000);
    source.AddColorPhase(0.0f, 1.0f, Vector4(1, 0, 0, 1), Vector4(1, 0, 0, 0));
    // The source is run first, so that it has a time and living particles which the copy must not
    // take over.
    source.Advance(100);

    ParticleBase copy(&m_models);
    copy.CopyDefinition(source);
    EXPECT_EQ(copy.GetParticleCount(), 4);
    EXPECT_EQ(copy.GetAllocatedCount(), 4);
    EXPECT_EQ(copy.GetEndTime(), 800);
    EXPECT_EQ(copy.GetLifeTime(), 300);
    EXPECT_TRUE(copy.IsCycling());
    EXPECT_TRUE(copy.IsRespawning());
    EXPECT_TRUE(copy.IsColorVarying());
    EXPECT_EQ(copy.GetModel(0), crate);
    // The references are the test's own from Create, the source's and the copy's. Material 0 has
    // two, as the test holds none itself.
    EXPECT_EQ(crate->GetRefCount(), 3);
    EXPECT_EQ(m_materials.GetRefCount(0), 2);
    EXPECT_EQ(copy.GetTime(), 0);
    EXPECT_EQ(copy.GetActiveCount(), 0);
    // The maximal step of 40 and the duration of 5000 set on the source are not part of the
    // definition, so the copy has the defaults.
    EXPECT_EQ(copy.GetMaximalStep(), 0);
    EXPECT_EQ(copy.GetDuration(), -1);

    copy.Clear();   // gives its references back and returns to the defaults
    EXPECT_EQ(crate->GetRefCount(), 2);
    EXPECT_EQ(m_materials.GetRefCount(0), 1);
    EXPECT_EQ(copy.GetModelCount(), 0);
    EXPECT_EQ(copy.GetParticleCount(), 0);
    EXPECT_FALSE(copy.IsCycling());
    EXPECT_EQ(copy.GetDuration(), -1);
    // This gives back the reference the test got from Create; the source still has its own until
    // it is destroyed.
    m_models.ReleaseModel(crate, false);
}

TEST_F(ParticleSharingTest, TrianglesOfModelParticlesComeFromTheirModels)
{
    ParticleBase system(&m_models);
    BasicModelBase* empty = m_models.Create(BasicModelBase::KIND_DUMMY_MODEL, true);
    system.AddModel(empty);
    // The texture flag decides how triangles are counted: untextured systems add up those of their
    // models, textured ones count one for each living particle even if a model is set.
    system.SetTextured(false);
    Define(system, {.count = 3});
    system.Step(0, true);
    EXPECT_EQ(system.GetTriangleCount(), 0);   // a model without meshes has no triangles
    system.SetTextured(true);
    EXPECT_EQ(system.GetTriangleCount(), 3);   // one a quad
    m_models.ReleaseModel(empty, false);
}

TEST(ParticleInterface, AGroupAnswersTheInterfaceWithItsDefaults)
{
    ParticleGrBase group(nullptr);
    ParticleInterface& particles = group;
    EXPECT_EQ(group.GetKind(), BasicModelBase::KIND_PARTICLE_GROUP);
    particles.StopEmission();
    EXPECT_FALSE(particles.IsEmitting());
    particles.ResumeEmission();
    EXPECT_TRUE(particles.IsEmitting());
    // A known count is set first, so that the shared duplicate below can be seen to add exactly
    // one.
    group.SetRefCount(1);
    EXPECT_EQ(particles.Duplicate(false), &particles);
    EXPECT_EQ(group.GetRefCount(), 2);
    EXPECT_EQ(particles.Duplicate(true), nullptr);
    EXPECT_FALSE(particles.IsCycling());
    EXPECT_TRUE(particles.IsFinished());   // a group without members has nothing left to run
    EXPECT_FALSE(particles.RecomputeBoundingBox());
    EXPECT_FALSE(particles.WantsFullFrameTime());
    EXPECT_EQ(particles.GetWorldMatrix(), nullptr);
    std::vector<int> materials;
    EXPECT_EQ(particles.CollectMaterials(materials), 0);
}

namespace {

// Moves its particles with one MoveParticle call each, where a plain system moves its quads together.
class OneByOneSystem : public ParticleBase
{
public:
    OneByOneSystem() : ParticleBase(nullptr) {}

protected:
    // The call is passed on unchanged, so any difference between the two traces comes from moving
    // quads together and not from this class.
    void MoveParticle(int i, int ms) override { ParticleBase::MoveParticle(i, ms); }
};

// Position, velocity, angle and rest flag of every particle after each frame of a fixed run.
std::vector<float> MotionTrace(ParticleBase& system, const std::string& definition, int& resting)
{
    // Seeding here gives both systems the same random numbers. The traces can match only if both
    // also draw them in the same order.
    olk::SRand(21);
    TextLoader loader(definition.c_str());
    EXPECT_EQ(system.Load(loader), 0);
    std::vector<float> trace;
    // The lengths mix frames taken in one step with 130 and 250 ms, which are cut into three and
    // five. A round lasts 705 ms, so four rounds span about four mean lives and bring in many
    // respawns, far from the end time of 100000.
    const int frames[] = {16, 16, 16, 130, 7, 16, 33, 16, 1, 16, 60, 16, 16, 250, 16, 16, 16, 16, 16, 16};
    for (int round = 0; round < 4; ++round)
        for (int ms : frames) {
            system.Advance(ms);
            for (int i = 0; i < system.GetActiveCount(); ++i) {
                const Particle& p = system.GetParticle(i);
                // Each entry is eight floats, which the failure message further down relies on to
                // name the value and the entry.
                trace.insert(trace.end(), {p.transform.m[12], p.transform.m[13], p.transform.m[14], p.velocity.x,
                                           p.velocity.y, p.velocity.z, p.angle, p.contact ? 1.0f : 0.0f});
            }
        }
    resting = 0;
    for (int i = 0; i < system.GetActiveCount(); ++i)
        resting += system.GetParticle(i).contact ? 1 : 0;
    return trace;
}

}  // namespace

TEST(ParticleBase, QuadsMovedTogetherMatchMovingThemOneByOne)
{
    // 37 respawning particles of varied life, mass, start, turning speed and step lengths, with two
    // moving attractors, a home spring, damping, gravity and two planes, one with a cutoff.
    const std::string common =
        "PARTICLE \"\" NUM_OF_PARTICLES 37 END_TIME_MS 100000 LIFE_TIME 700 LIFE_SIGMA 200 GRAVITY TRUE "
        "DAMPING 0.5 MASS 2 MASS_SIGMA 0.5 BILLBOARD_ANGLE 0.5 BILLBOARD_SIGMA 1 HOME_INTENSITY 0.3 "
        "START_POSITION 1 -50 -50 10 50 50 200 START_VELOCITY 1 -100 -100 -300 100 100 300 "
        "ATTRACTOR START_TIME 0 END_TIME 1 START_POS 0 0 100 END_POS 50 0 100 "
        "START_INTENSITY 50000 END_INTENSITY 20000 END_OF_ATTRACTOR "
        "ATTRACTOR START_TIME 0 END_TIME 0.5 START_POS -30 20 10 END_POS -30 20 10 "
        "START_INTENSITY 8000 END_INTENSITY 8000 END_OF_ATTRACTOR "
        "COLPLANE NORMAL 0 0 1 DISTANCE 0 FRICTION 0.25 RESILIENCE 0.5 CUTOFF 30 END_OF_COLPLANE "
        "COLPLANE NORMAL -1 0 0 DISTANCE 60 RESILIENCE 0.8 END_OF_COLPLANE ";
    struct Case
    {
        const char* extra;
        bool someAtRest;   // some particles end at rest (else not checked)
    } cases[] = {
        {"CONTACT_COEF 1", false},
        {"CONTACT_COEF 0.5", false},
        {"CONTACT_COEF 0", true},
        // Spheres and random drift take the other roads of the integrator.
        {"CONTACT_COEF 0.5 COLSPHERE POSITION 0 0 0 RADIUS 40 RESILIENCE 0.3 END_OF_COLSPHERE", true},
        {"CONTACT_COEF 0.9 DRIFT 400", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extra);
        const std::string definition = common + k.extra + " END_OF_PARTICLE";
        ParticleBase together(nullptr);
        OneByOneSystem oneByOne;
        int restingTogether = 0;
        int restingOneByOne = 0;
        const std::vector<float> a = MotionTrace(together, definition, restingTogether);
        const std::vector<float> b = MotionTrace(oneByOne, definition, restingOneByOne);
        // The loop indexes both traces by the length of the first, so unequal lengths have to end
        // the test here.
        ASSERT_EQ(a.size(), b.size());
        // The comparison is exact and without tolerance: a last-bit difference would grow over
        // bounces and respawns. Both ways of moving therefore have to do the same arithmetic in
        // the same order.
        for (size_t j = 0; j < a.size(); ++j)
            ASSERT_EQ(a[j], b[j]) << "value " << j % 8 << " of entry " << j / 8;
        EXPECT_EQ(restingTogether, restingOneByOne);
        // Particles at rest are handled apart from moving ones, so these cases make sure that some
        // actually came to rest and the match was not reached without them.
        if (k.someAtRest) {
            EXPECT_GT(restingTogether, 0);
        }
    }
}
