// PARTICLE and PARTICLE_CURRENT records of a particle system, PARTICLEGR and PARTICLEGR_CURRENT of a
// group: defaults, stored forms, round trips in text and binary, and malformed records.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/ParticleFactory.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Several expectations below rest on these numbers: the attractor runs over half the system time,
// which doubles its rates, the distribution codes are one less than the stored kinds, and eight
// particles make 0 to 7 the valid indices in the state tests. The colour has no maximum and the
// sphere no RESILIENCE, so completing a block here changes what those tests check.
const char* const SMOKE = R"(PARTICLE "smoke"
  END_TIME_MS 2000
  NUM_OF_PARTICLES 8
  LIFE_TIME 1500
  LIFE_SIGMA 0
  BLEND_TYPE 1
  EXT_NAMES
    PNAME "WINDFORCE"
    PNAME "EXTCOL"
  END_OF_EXT_NAMES
  START_POSITION 1 0 0 0 10 10 10
  START_VELOCITY 8 0 0 0 100 0 0 5 2 0.5
  START_ANGVELOCITY 4 1 2 3 4 5
  ALWAYS_RECOMPUTE_BBOX TRUE
  ATTRACTOR
    START_TIME 0.25
    END_TIME 0.75
    START_POS 0 0 0
    END_POS 10 20 30
    START_INTENSITY 1
    END_INTENSITY 3
  END_OF_ATTRACTOR
  FORCE
    START_VECTOR 0 0 -2
    END_VECTOR 0 0 2
  END_OF_FORCE
  COLOR
    MIN_START_COLORA 1 0 0 1
    MIN_END_COLORA 1 0 0 0
  END_OF_COLOR
  SIZE
    MIN_START_SIZE 2
    MIN_END_SIZE 4
    MAX_START_SIZE 3
    MAX_END_SIZE 6
  END_OF_SIZE
  COLPLANE
    NORMAL 0 0 2
    DISTANCE 5
    FRICTION 0.25
    RESILIENCE 0.5
    CUTOFF 3
  END_OF_COLPLANE
  COLSPHERE
    POSITION 1 2 3
    RADIUS 4
    FRICTION 0.5
  END_OF_COLSPHERE
END_OF_PARTICLE
)";

// A text loader over the text, with reports turned into return values.
int LoadText(ParticleInterface& system, const std::string& text)
{
    // Declared first so that it is in force while the loader is built and the record is read; the
    // malformed cases depend on getting -1 back.
    olk::CAssertReturnScope scope;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    return system.Load(*loader);
}

// A state is read over a definition, so callers load that first; NPARTICLES and the particle
// indices in the text are checked against its particle count.
int LoadStateText(ParticleInterface& system, const std::string& text)
{
    olk::CAssertReturnScope scope;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    return system.LoadState(*loader);
}

// The flag picks the record: the definition by default, the matching _CURRENT record when it is
// set. Taking a ParticleInterface lets the same helper serve single systems and groups.
std::string SaveText(ParticleInterface& system, bool state = false)
{
    MDSTextOutStream out(false);
    if (state)
        system.SaveState(out);
    else
        system.Save(out);
    // The text is copied by length while the stream still exists, so the result does not depend on
    // the stream's memory after the return.
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

std::string SaveBinary(ParticleInterface& system, bool state = false)
{
    MDSBinOutStream out;
    if (state)
        system.SaveState(out);
    else
        system.Save(out);
    // The string serves as a byte buffer: with the length given, zero bytes inside the record do
    // not cut it short, and two records can be compared with EXPECT_EQ.
    return std::string(reinterpret_cast<const char*>(out.MemoryData()), out.MemoryDataLength());
}

// The flag has to match the one given to SaveBinary, since it alone chooses between Load and
// LoadState. The loader gets a pointer into the caller's string, which outlives the call.
int LoadBinary(ParticleInterface& system, const std::string& bytes, bool state = false)
{
    olk::CAssertReturnScope scope;
    BinLoader loader(bytes.data(), bytes.size());
    return state ? system.LoadState(loader) : system.Load(loader);
}

// Compares text values with the forms kept after loading: codes become kinds, end values become
// rates, friction becomes the share that is kept, and two lengths are squared. Save has to undo
// these conversions, which the round trip test further down checks.
TEST(ParticleRecord, ReadsTheSmokeDefinitionIntoItsStoredForms)
{
    ParticleBase system(nullptr);
    ASSERT_EQ(LoadText(system, SMOKE), 0);
    // Without CYCLE and RESPAWN the system cycles and respawns.
    EXPECT_TRUE(system.IsCycling());
    EXPECT_TRUE(system.IsRespawning());
    EXPECT_EQ(system.GetParticleCount(), 8);
    EXPECT_EQ(system.GetAllocatedCount(), 8);
    EXPECT_EQ(system.GetEndTime(), 2000);
    EXPECT_EQ(system.GetLifeTime(), 1500);
    EXPECT_EQ(system.GetBlendType(), 1);
    EXPECT_TRUE(system.IsAlwaysRecomputingBox());

    ASSERT_EQ(system.GetExternalNameCount(), 2);
    EXPECT_STREQ(system.GetExternalName(0), "WINDFOR");   // seven characters kept
    EXPECT_STREQ(system.GetExternalName(1), "EXTCOL");
    // Switched on by the second name, EXTCOL, which is short enough to be kept whole.
    EXPECT_TRUE(system.HasSceneCollision());

    int kind = 0;
    // Nine floats hold the longest form used here, the path of START_VELOCITY with its nine
    // values.
    float p[9];
    system.GetStartPosition(kind, p);
    // The kind is the code in the text plus 1, so code 1 gives kind 2, a box that takes six
    // values; p[5] is the last of them.
    EXPECT_EQ(kind, 2);
    EXPECT_FLOAT_EQ(p[5], 10.0f);
    system.GetStartVelocity(kind, p);
    EXPECT_EQ(kind, 9);   // path code 8
    EXPECT_FLOAT_EQ(p[3], 100.0f);
    EXPECT_FLOAT_EQ(p[6], 5.0f);
    EXPECT_FLOAT_EQ(p[8], 0.5f);
    // Code 4 gives kind 5, which reads five values: a centre and two radii.
    EXPECT_EQ(system.GetStartAngularVelocity().kind, 5);
    EXPECT_FLOAT_EQ(system.GetStartAngularVelocity().p[4], 5.0f);

    ASSERT_EQ(system.GetAttractors().size(), 1u);
    const ParticleAttractor& a = system.GetAttractors()[0];
    EXPECT_FLOAT_EQ(a.positionRate.y, 40.0f);   // 20 over half the system time
    // The intensity rises from 1 to 3 within 0.75 - 0.25 = 0.5 of the system time: 2 / 0.5 = 4.
    EXPECT_FLOAT_EQ(a.intensityRate, 4.0f);
    ASSERT_EQ(system.GetForces().size(), 1u);
    // This FORCE block gives no times, so the change from -2 to 2 is spread over the whole system
    // time: 4 / 1 = 4.
    EXPECT_FLOAT_EQ(system.GetForces()[0].vectorRate.z, 4.0f);

    // One colour curve fading red to transparent: varying, not random.
    ASSERT_EQ(system.GetColorPhases().size(), 1u);
    EXPECT_TRUE(system.IsColorVarying());
    EXPECT_FALSE(system.IsColorRandom());
    // The alpha falls from 1 to 0 over the whole curve, again without times in the block, which
    // gives a rate of -1.
    EXPECT_FLOAT_EQ(system.GetColorPhases()[0].minAlphaRate, -1.0f);
    // SMOKE gives no maximum colour. Its green comes out as 0 like that of the minimum, in keeping
    // with a colour that is not random.
    EXPECT_FLOAT_EQ(system.GetColorPhases()[0].maxStartColor[1], 0.0f);
    // The size has separate limits, 2 to 3 at the start and 4 to 6 at the end, so there is a range
    // to choose from.
    EXPECT_TRUE(system.IsSizeRandom());

    ASSERT_EQ(system.GetPlanes().size(), 1u);
    const ParticlePlane& plane = system.GetPlanes()[0];
    EXPECT_FLOAT_EQ(plane.normal.z, 2.0f);   // not normalised
    // Friction is stored as the share of the speed that remains: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(plane.keptTangential, 0.75f);
    // CUTOFF 3 is kept as its square, 9, as the sphere's radius 4 is kept as 16 below.
    EXPECT_FLOAT_EQ(plane.cutoffSquared, 9.0f);
    EXPECT_FLOAT_EQ(plane.resilience, 0.5f);
    ASSERT_EQ(system.GetSpheres().size(), 1u);
    EXPECT_FLOAT_EQ(system.GetSpheres()[0].radiusSquared, 16.0f);
    EXPECT_FLOAT_EQ(system.GetSpheres()[0].keptTangential, 0.5f);
    // The COLSPHERE block has no RESILIENCE, so this is the default, while the plane above keeps
    // its own 0.5.
    EXPECT_FLOAT_EQ(system.GetSpheres()[0].resilience, 1.0f);
}

TEST(ParticleRecord, AbsentEntriesTakeTheirDefaults)
{
    ParticleBase system(nullptr);
    // Only CYCLE is given, and it is set against its default; the other values checked below come
    // from the system itself.
    ASSERT_EQ(LoadText(system, "PARTICLE \"\" CYCLE FALSE END_OF_PARTICLE"), 0);
    EXPECT_FALSE(system.IsCycling());
    EXPECT_TRUE(system.IsRespawning());
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetAllocatedCount(), 0);
    EXPECT_FALSE(system.HasSceneCollision());
    // Without BOUNDBOX the box reaches from -10 to 10. The group test relies on this for its
    // inline member.
    EXPECT_FLOAT_EQ(system.GetBoundingBox().max.x, 10.0f);
    EXPECT_FLOAT_EQ(system.GetBoundingBox().min.z, -10.0f);
    EXPECT_FLOAT_EQ(system.GetContactCoefficient(), 1.0f);
}

TEST(ParticleRecord, OnlyTheExactNameSwitchesSceneCollisionOn)
{
    ParticleBase system(nullptr);
    // EXTCOLX has exactly the seven characters that are kept, so it stays distinct from EXTCOL,
    // and the lower-case name shows that case counts.
    ASSERT_EQ(LoadText(system, "PARTICLE \"\" EXT_NAMES PNAME \"EXTCOLX\" PNAME \"extcol\" END_OF_EXT_NAMES "
                               "END_OF_PARTICLE"),
              0);
    EXPECT_STREQ(system.GetExternalName(0), "EXTCOLX");
    EXPECT_FALSE(system.HasSceneCollision());
}

// Saves once to get the system's own layout, then checks that reading that text and saving again
// changes nothing. SMOKE itself cannot be the reference, because the written record has an empty
// name.
TEST(ParticleRecord, SaveWritesPlainFormsAndReloadsToTheSameBytes)
{
    ParticleBase system(nullptr);
    ASSERT_EQ(LoadText(system, SMOKE), 0);
    const std::string text = SaveText(system);
    // Written from the stored forms: 1 - 0.75 gives friction 0.25 again, and the root of 9 gives
    // the cutoff 3.
    EXPECT_NE(text.find("FRICTION 0.25"), std::string::npos) << text;
    EXPECT_NE(text.find("CUTOFF 3"), std::string::npos) << text;
    EXPECT_NE(text.find("ALWAYS_RECOMPUTE_BBOX TRUE"), std::string::npos);
    // The stored kind 9 goes back to code 8, and the nine path values follow in the order they
    // were read.
    EXPECT_NE(text.find("START_VELOCITY 8 0 0 0 100 0 0 5 2 0.5"), std::string::npos) << text;
    // SMOKE sets none of the next three entries, and the writer leaves them out rather than
    // spelling out their defaults.
    EXPECT_EQ(text.find("CANT_SLOW_DOWN"), std::string::npos);
    EXPECT_EQ(text.find("GRAVITY"), std::string::npos);
    EXPECT_EQ(text.find("SHAPE"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The name "smoke" from the source is not written back.
    EXPECT_EQ(text.rfind("PARTICLE \"\"", 0), 0u);

    ParticleBase again(nullptr);
    ASSERT_EQ(LoadText(again, text), 0);
    EXPECT_EQ(SaveText(again), text);
    EXPECT_TRUE(again.IsAlwaysRecomputingBox());

    const std::string binary = SaveBinary(system);
    ParticleBase fromBinary(nullptr);
    ASSERT_EQ(LoadBinary(fromBinary, binary), 0);
    EXPECT_EQ(SaveBinary(fromBinary), binary);
    // Saving the system read from binary as text ties the two formats together: equal bytes alone
    // would not show that the binary form holds everything the text form does.
    EXPECT_EQ(SaveText(fromBinary), text);
}

// A distribution code the system does not know is kept and written back as it came, the largest
// and smallest codes too (the kind is the code + 1 and must not overflow).
TEST(ParticleRecord, UnknownDistributionCodesWriteBackUnchanged)
{
    // The first two codes are the limits of a 32-bit int and the third an ordinary number outside
    // the known codes.
    for (const char* code : {"2147483647", "-2147483648", "57"}) {
        SCOPED_TRACE(code);
        std::string text = SMOKE;
        // An unknown code reads three values.
        const std::string from = "START_POSITION 1 0 0 0 10 10 10";
        // All six values of the box are replaced by three. If an unknown code read more or fewer,
        // the reader would lose its place among the entries that follow and the load would not
        // give 0.
        text.replace(text.find(from), from.size(), std::string("START_POSITION ") + code + " 0 0 0");
        ParticleBase system(nullptr);
        ASSERT_EQ(LoadText(system, text), 0);
        EXPECT_NE(SaveText(system).find(std::string("START_POSITION ") + code + " 0 0 0"), std::string::npos);
    }
}

// Each shape must write the entry that belongs to it and leave out a size that belongs to another.
// The written text is then read and saved again to show that the shorter record is complete.
TEST(ParticleRecord, ShapesWriteTheirOwnSizes)
{
    struct Case
    {
        const char* entries;
        const char* written;
        const char* absent;
    } cases[] = {
        {"SHAPE 1 RADIUS 2 GRAVITY TRUE", "SHAPE 1", "ASIZE"},
        {"SHAPE 2 ASIZE 1 2 3", "ASIZE 1 2 3", "LENGTH"},
        {"SHAPE 3 RADIUS 2 LENGTH 7", "LENGTH 7", "ASIZE"},
    };
    for (const Case& c : cases) {
        ParticleBase system(nullptr);
        // The entries are placed inside an otherwise empty record, so a word found in the saved
        // text can only come from the shape or from the writer's defaults.
        ASSERT_EQ(LoadText(system, std::string("PARTICLE \"\" ") + c.entries + " END_OF_PARTICLE"), 0) << c.entries;
        const std::string text = SaveText(system);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        ParticleBase again(nullptr);
        ASSERT_EQ(LoadText(again, text), 0);
        EXPECT_EQ(SaveText(again), text);
    }
}

// Covers the ways a definition can be wrong: another record type, entries outside their block or
// in the wrong one, an end word without its block, an unknown word, a particle count below 0 or
// far too large, and text that stops before the closing word. Each must give -1.
TEST(ParticleRecord, MalformedDefinitionsFail)
{
    const std::string longName(1024, 'a');
    const char* cases[] = {
        "PARTICLEGR \"\" END_OF_PARTICLEGR",
        "PARTICLE \"\" PNAME \"x\" END_OF_PARTICLE",
        "PARTICLE \"\" END_OF_COLOR END_OF_PARTICLE",
        "PARTICLE \"\" NORMAL 0 0 1 END_OF_PARTICLE",
        "PARTICLE \"\" WHATEVER 1 END_OF_PARTICLE",
        "PARTICLE \"\" NUM_OF_PARTICLES 4",
        "PARTICLE \"\" NUM_OF_PARTICLES -3 END_OF_PARTICLE",
        "PARTICLE \"\" NUM_OF_PARTICLES 2000000000 END_OF_PARTICLE",
        "PARTICLE \"\" PART_MODELS LIFE_TIME 3 END_OF_PART_MODELS END_OF_PARTICLE",
        "PARTICLE \"\" COLPLANE RADIUS 3 END_OF_COLPLANE END_OF_PARTICLE",
        "PARTICLE \"\" COLOR START_POS 0 0 0 END_OF_COLOR END_OF_PARTICLE",
        "PARTICLE \"\" ATTRACTOR",
        "",
    };
    for (const char* text : cases) {
        // A fresh system for each text keeps what a failed load has already read from affecting
        // the next case.
        ParticleBase system(nullptr);
        EXPECT_EQ(LoadText(system, text), -1) << text;
    }
    ParticleBase system(nullptr);
    // The block and the entry are correct here, so the length of 1024 characters is what makes the
    // load fail.
    EXPECT_EQ(LoadText(system, "PARTICLE \"\" PART_TEXTURES PNAME \"" + longName + "\" END_OF_PART_TEXTURES "
                               "END_OF_PARTICLE"),
              -1);
}

// --- state ----------------------------------------------------------------------------------------

TEST(ParticleState, RoundTripsTheRunningParticles)
{
    ParticleBase system(nullptr);
    ASSERT_EQ(LoadText(system, SMOKE), 0);
    // Running the system before saving puts a time other than 0 and started particles into the
    // state.
    system.Advance(250);
    system.SetDuration(4000);
    // Particle 1 gets values that are easy to recognise after the reload and that the definition
    // would not give it.
    Particle& p = system.EditParticle(1);
    p.velocity.Set(1.0f, 2.0f, 3.0f);
    p.angle = 0.5f;
    p.contact = true;
    // Stored as an inverse but written as a mass: 1 / 0.25 gives the MASS 4 looked for below.
    p.inverseMass = 0.25f;
    const std::string text = SaveText(system, true);
    EXPECT_EQ(text.rfind("PARTICLE_CURRENT", 0), 0u);
    // The time has to stand before the particle blocks, since a block without an age takes the
    // TIME read so far, as the next test shows.
    EXPECT_LT(text.find("TIME 250"), text.find("PARTICLE 0"));
    EXPECT_NE(text.find("DURATION_TIME 4000"), std::string::npos);
    EXPECT_NE(text.find("MASS 4"), std::string::npos) << text;
    EXPECT_NE(text.find("CONTACT TRUE"), std::string::npos);

    ParticleBase again(nullptr);
    ASSERT_EQ(LoadText(again, SMOKE), 0);
    // The definition must be loaded into the second system first; the state supplies the running
    // values but not the curves, forces or particle count.
    ASSERT_EQ(LoadStateText(again, text), 0);
    EXPECT_EQ(again.GetTime(), 250);
    EXPECT_EQ(again.GetActiveCount(), system.GetActiveCount());
    EXPECT_FLOAT_EQ(again.GetParticle(1).velocity.z, 3.0f);
    EXPECT_TRUE(again.GetParticle(1).contact);
    EXPECT_FLOAT_EQ(again.GetParticle(1).inverseMass, 0.25f);
    EXPECT_FLOAT_EQ(again.GetParticleColor(1)[3], system.GetParticleColor(1)[3]);
    EXPECT_TRUE(again.AreColorsChanged());
    // Equal text covers the fields not compared one by one above.
    EXPECT_EQ(SaveText(again, true), text);

    const std::string binary = SaveBinary(system, true);
    ParticleBase fromBinary(nullptr);
    ASSERT_EQ(LoadText(fromBinary, SMOKE), 0);
    // The last argument selects LoadState. The definition before it may come from text, as the
    // state does not depend on the format the definition was read from.
    ASSERT_EQ(LoadBinary(fromBinary, binary, true), 0);
    EXPECT_EQ(SaveBinary(fromBinary, true), binary);
}

TEST(ParticleState, MissingEntriesTakeTheirResetValues)
{
    ParticleBase system(nullptr);
    ASSERT_EQ(LoadText(system, SMOKE), 0);
    // Two particles are announced but only particle 1 has a block, and that block gives nothing
    // but a size.
    ASSERT_EQ(LoadStateText(system, "PARTICLE_CURRENT TIME 300 DURATION_TIME 0 NPARTICLES 2 "
                                    "PARTICLE 1 SIZE 3 END_OF_PARTICLE END_OF_PARTICLE_CURRENT"),
              0);
    const Particle& p = system.GetParticle(1);
    EXPECT_EQ(p.age, 300);            // the TIME read before the block
    EXPECT_EQ(p.life, 1500);          // the definition's
    EXPECT_FLOAT_EQ(p.size, 3.0f);
    // No MASS was given: the default mass of 1 has an inverse of 1.
    EXPECT_FLOAT_EQ(p.inverseMass, 1.0f);
    EXPECT_FLOAT_EQ(system.GetParticleColor(1)[0], 1.0f);
    EXPECT_FALSE(system.IsRespawning());   // a duration of 0 stops respawning
    // The count comes from NPARTICLES and not from the number of blocks, of which there is one.
    EXPECT_EQ(system.GetActiveCount(), 2);
}

// With eight particles defined, a count of 9 or an index of 8 is already out of range. The other
// cases are a wrong record name, negative numbers, a model number although SMOKE lists no models,
// an entry foreign to a particle block, and a missing end.
TEST(ParticleState, MalformedStatesFail)
{
    struct Case
    {
        const char* text;
        // The active count expected after the failure; -1 stands for the count from before the
        // load. A bad NPARTICLES leaves 0 active particles, while the other errors leave the count
        // as it was.
        int activeAfter;
    } cases[] = {
        {"PARTICLE TIME 3 END_OF_PARTICLE", -1},
        {"PARTICLE_CURRENT NPARTICLES 9 END_OF_PARTICLE_CURRENT", 0},
        {"PARTICLE_CURRENT NPARTICLES -1 END_OF_PARTICLE_CURRENT", 0},
        {"PARTICLE_CURRENT PARTICLE 8 END_OF_PARTICLE END_OF_PARTICLE_CURRENT", -1},
        {"PARTICLE_CURRENT PARTICLE -1 END_OF_PARTICLE END_OF_PARTICLE_CURRENT", -1},
        {"PARTICLE_CURRENT PARTICLE 0 MODEL_NUM 1 END_OF_PARTICLE END_OF_PARTICLE_CURRENT", -1},
        {"PARTICLE_CURRENT PARTICLE 0 RADIUS 1 END_OF_PARTICLE END_OF_PARTICLE_CURRENT", -1},
        {"PARTICLE_CURRENT TIME 5", -1},
    };
    for (const Case& c : cases) {
        ParticleBase system(nullptr);
        ASSERT_EQ(LoadText(system, SMOKE), 0);
        system.Advance(100);
        // Taken after the advance and before the failing load, as the reference for the cases
        // marked -1.
        const int before = system.GetActiveCount();
        EXPECT_EQ(LoadStateText(system, c.text), -1) << c.text;
        EXPECT_EQ(system.GetActiveCount(), c.activeAfter == -1 ? before : c.activeAfter) << c.text;
    }
}

// --- groups ---------------------------------------------------------------------------------------

class ParticleGroupRecord : public ::testing::Test
{
protected:
    // Puts the named members into the archive before a test asks for them. The particle system
    // fire.prt serves as an ordinary member, while self.prg and other.prg name each other and are
    // used by the cycle test.
    ParticleGroupRecord()
    {
        world.archive.Write("fire.prt", "PARTICLE \"\" NUM_OF_PARTICLES 3 END_TIME_MS 100 "
                                        "BOUNDBOX 20 1 1 -1 -1 -1 END_OF_PARTICLE");
        world.archive.Write("self.prg", "PARTICLEGR \"\" PARTICLE_GROUP NAME \"other.prg\" END_OF_PARTICLE_GROUP "
                                        "END_OF_PARTICLEGR");
        world.archive.Write("other.prg", "PARTICLEGR \"\" PARTICLE_GROUP NAME \"self.prg\" END_OF_PARTICLE_GROUP "
                                         "END_OF_PARTICLEGR");
    }

    // Makes an empty group that can look up its members through the fixture's manager. The group
    // is handed to that manager as unshared, so tests use the pointer without deleting it.
    ParticleGrBase* NewGroup()
    {
        auto* group = static_cast<ParticleGrBase*>(GetParticleFactory().CreateGroup(&world.models, particles));
        particles.AddUnshared(group);
        return group;
    }

    // The order of these two matters: the manager is built with the address of world.models, and
    // as the later member it is destroyed first, while the world still exists.
    SceneWorld world;
    ParticleManager particles{&world.models, &GetParticleFactory()};
};

// Three members for three cases: a named system without a transform, an inline system with a move
// of 100 along x and a late start, and the same named system with an identity transform. The
// matrices are written row by row with the translation in the fourth column.
const char* const GROUP = R"(PARTICLEGR "fx"
  MAXIMAL_STEP 40
  PARTICLE_GROUP
    NAME "fire.prt"
  END_OF_PARTICLE_GROUP
  PARTICLE_GROUP
    PARTICLE ""
      NUM_OF_PARTICLES 2
      END_TIME_MS 1000
    END_OF_PARTICLE
    TRANSF_MATRIX 1 0 0 100 0 1 0 0 0 0 1 0 0 0 0 1
    START_TIME 500
  END_OF_PARTICLE_GROUP
  PARTICLE_GROUP
    NAME "fire.prt"
    TRANSF_MATRIX 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
  END_OF_PARTICLE_GROUP
END_OF_PARTICLEGR
)";

TEST_F(ParticleGroupRecord, ReadsNamedAndInlineMembers)
{
    ParticleGrBase* group = NewGroup();
    ASSERT_EQ(LoadText(*group, GROUP), 0);
    EXPECT_EQ(group->GetMaximalStep(), 40);
    ASSERT_EQ(group->GetMemberCount(), 3);
    const ParticleMember& named = group->GetMember(0);
    EXPECT_STREQ(named.system->GetName(), "fire.prt");
    EXPECT_FALSE(named.hasTransform);
    EXPECT_EQ(group->GetMember(2).system, named.system);   // shared
    const ParticleMember& inlined = group->GetMember(1);
    // A member given as a record inside the group is marked as such, which lets Save write the
    // record again instead of a name.
    EXPECT_TRUE(static_cast<ParticleBase*>(inlined.system)->IsInlineDefinition());
    EXPECT_EQ(static_cast<ParticleBase*>(inlined.system)->GetParticleCount(), 2);
    EXPECT_EQ(inlined.startTime, 500);
    ASSERT_TRUE(inlined.hasTransform);
    // The member's box moved by its transform widens the group's box: 10 + 100.
    EXPECT_FLOAT_EQ(group->GetBoundingBox().max.x, 110.0f);
    // The moved box begins at 100 - 10 = 90 and that of fire.prt at -1, so neither member sets
    // this limit.
    EXPECT_FLOAT_EQ(group->GetBoundingBox().min.x, -10.0f);
    const Matrix4* world = static_cast<ParticleBase*>(inlined.system)->GetWorldMatrix();
    ASSERT_NE(world, nullptr);
    // The 100 is the fourth number in the text but lands at index 12: the matrix is turned over on
    // reading, and its translation is kept in elements 12 to 14.
    EXPECT_FLOAT_EQ(world->m[12], 100.0f);
}

TEST_F(ParticleGroupRecord, SaveWritesNamesInlineRecordsAndNonIdentityTransforms)
{
    ParticleGrBase* group = NewGroup();
    ASSERT_EQ(LoadText(*group, GROUP), 0);
    const std::string text = SaveText(*group);
    EXPECT_NE(text.find("NAME \"fire.prt\""), std::string::npos) << text;
    EXPECT_NE(text.find("NUM_OF_PARTICLES 2"), std::string::npos);
    EXPECT_NE(text.find("START_TIME 500"), std::string::npos);
    // One transform is written: the identity of the third member is left out.
    EXPECT_NE(text.find("TRANSF_MATRIX"), std::string::npos);
    // The first and the last place found are the same only if the word occurs once.
    EXPECT_EQ(text.find("TRANSF_MATRIX"), text.rfind("TRANSF_MATRIX"));

    // The stream header first, as a group file has it; a file's loader reads past it.
    ASSERT_EQ(text.rfind("#!TXT#PARTICLEGR#", 0), 0u);
    ParticleGrBase* again = NewGroup();
    // The header is the first line, so the text after the first line break starts with the
    // PARTICLEGR record that this loader expects.
    std::unique_ptr<Loader> loader(NewTextLoader(text.substr(text.find('\n') + 1)));
    ASSERT_EQ(again->Load(*loader), 0) << text;
    EXPECT_EQ(SaveText(*again), text);
}

TEST_F(ParticleGroupRecord, StateRoundTripsTheGroupTimeAndEveryMember)
{
    ParticleGrBase* group = NewGroup();
    ASSERT_EQ(LoadText(*group, GROUP), 0);
    // Two steps of 40, the group's MAXIMAL_STEP, add up to the time of 80 checked after the
    // reload.
    group->Advance(40);
    group->Advance(40);
    const std::string text = SaveText(*group, true);
    EXPECT_EQ(text.rfind("PARTICLEGR_CURRENT", 0), 0u);

    ParticleGrBase* again = NewGroup();
    ASSERT_EQ(LoadText(*again, GROUP), 0);
    ASSERT_EQ(LoadStateText(*again, text), 0);
    EXPECT_EQ(again->GetTime(), 80);
    // Compared before the failing loads below, which work on this same group and may leave it
    // partly changed.
    EXPECT_EQ(SaveText(*again, true), text);

    // Three states that do not fit: an entry of a single system instead of a group, the record
    // name of a single system, and one member state for a group of three.
    EXPECT_EQ(LoadStateText(*again, "PARTICLEGR_CURRENT NPARTICLES 3"), -1);
    EXPECT_EQ(LoadStateText(*again, "PARTICLE_CURRENT TIME 3"), -1);
    EXPECT_EQ(LoadStateText(*again, "PARTICLEGR_CURRENT TIME 3 PARTICLE_CURRENT END_OF_PARTICLE_CURRENT "
                                    "END_OF_PARTICLEGR_CURRENT"),
              -1);
}

TEST_F(ParticleGroupRecord, MalformedGroupsFail)
{
    // A member needs a system, from a name that can be found or from a valid inline record, and
    // START_TIME belongs inside the member's block. The third name is not in the archive; the last
    // text ends within a member.
    const char* cases[] = {
        "PARTICLE \"\" END_OF_PARTICLE",
        "PARTICLEGR \"\" PARTICLE_GROUP START_TIME 3 END_OF_PARTICLE_GROUP END_OF_PARTICLEGR",
        "PARTICLEGR \"\" PARTICLE_GROUP NAME \"missing.prt\" END_OF_PARTICLE_GROUP END_OF_PARTICLEGR",
        "PARTICLEGR \"\" PARTICLE_GROUP NAME \"fire.prt\" LIFE_TIME 3 END_OF_PARTICLE_GROUP END_OF_PARTICLEGR",
        "PARTICLEGR \"\" START_TIME 3 END_OF_PARTICLEGR",
        "PARTICLEGR \"\" PARTICLE_GROUP PARTICLE \"\" WHAT END_OF_PARTICLE END_OF_PARTICLE_GROUP END_OF_PARTICLEGR",
        "PARTICLEGR \"\" PARTICLE_GROUP NAME \"fire.prt\"",
    };
    for (const char* text : cases) {
        ParticleGrBase* group = NewGroup();
        EXPECT_EQ(LoadText(*group, text), -1) << text;
    }
}

TEST_F(ParticleGroupRecord, GroupsNamingEachOtherFail)
{
    // Needed here because LoadParticle is called directly and not through the helpers that set up
    // this scope.
    olk::CAssertReturnScope scope;
    // The member that closes the cycle is not read: every group of the cycle fails, and none of them
    // is kept for a later request.
    EXPECT_EQ(particles.LoadParticle("self.prg", false, false), nullptr);
    EXPECT_EQ(particles.GetSharedCount(), 0);
    EXPECT_EQ(particles.GetUnsharedCount(), 0);
    // Asking again gives the same failure, so the first attempt has left nothing behind that could
    // be taken for a loaded group.
    EXPECT_EQ(particles.LoadParticle("self.prg", false, false), nullptr);
}

}
