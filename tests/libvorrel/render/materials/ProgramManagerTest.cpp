/*
 * Checks ProgramManager and ProgramParameter without a GL context: no program kind is enabled, so
 * programs fill slots and count references while their handles stay 0. Helpers compose effect
 * lists as text, ShaderTestFiles serves them as files, and the tests follow the data from text to
 * registered parameters and effects, to combinations in the decision tree, and to a material's
 * effect block read and written back. Ids depend on the order of registration and counts on
 * earlier loads and selections, so statements within a test cannot be reordered freely.
 */
#include "libvorrel/render/materials/ProgramManager.h"

#include "tests/libvorrel/render/LogCapture.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/Timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// One parameter block as an effect list writes it.
std::string Parameter(const char* name, const char* semantic, const char* type, int size, const char* data)
{
    return std::string("PARAMETER\n NAME \"") + name + "\"\n SEMANTIC " + semantic + "\n TYPE " + type +
           "\n SIZE " + std::to_string(size) + "\n DATA " + data + "\nEND_OF_PARAMETER\n";
}

std::string Effect(const char* name, const std::string& parameters = "")
{
    return std::string("EFFECT\n NAME \"") + name + "\"\n PARAMETERS_BEGIN\n" + parameters +
           " END_OF_PARAMETERS\nEFFECT_DESC_END\n";
}

std::string Combination(const std::vector<const char*>& effects, const std::string& shaders)
{
    std::string text = "EFFECT_COMBINATION\n EFFECTS\n";
    for (const char* effect : effects)
        text += std::string("  EFFECT \"") + effect + "\"\n";
    return text + " EFFECTS_END\n SHADERS\n" + shaders + " SHADERS_END\nEFFECT_COMBINATION_END\n";
}

std::string EffectList(const std::string& effects, const std::string& combinations)
{
    return "EFFECT_LIST\n" + effects + "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n" + combinations +
           "EFFECT_COMBINATIONS_END\n";
}

// The block begins after the word PARAMETER, where Read expects to start. A failure is reported
// with EXPECT because ASSERT returns without a value and works only in void functions.
ProgramParameter ReadParameter(const std::string& block)
{
    TextLoader loader(block.c_str());
    ProgramParameter parameter;
    EXPECT_EQ(parameter.Read(loader), 0);
    return parameter;
}

// Needed inside EXPECT_EQ: the preprocessor splits macro arguments at commas in braces but not at
// those in parentheses, so {0, 1} written directly would break the call.
std::vector<int32_t> Ids(std::initializer_list<int32_t> ids)
{
    return std::vector<int32_t>(ids);
}
}

TEST(ProgramManager, QualityNames)
{
    const char* expected[] = {"very_high", "high", "medium", "low", "very_low"};
    for (int level = 0; level < 5; ++level)
        EXPECT_STREQ(ProgramManager::GetQualityName(level), expected[level]);
    EXPECT_EQ(ProgramManager::GetQualityName(5), nullptr);
    EXPECT_EQ(ProgramManager::GetQualityName(-1), nullptr);
}

// Name, semantic and type all belong to a parameter's identity: alpha as FLOAT and as FLOAT_VEC2
// get the ids 1 and 2, and alpha as COLOR is not found. Registering a known one returns its id,
// and searching adds nothing.
TEST(ProgramManager, ParameterRegistryKeepsIdsInRegistrationOrder)
{
    ProgramManager manager;
    EXPECT_EQ(manager.RegisterParameter("zeta", PS_VALUE, PT_FLOAT, 1), 0);
    EXPECT_EQ(manager.RegisterParameter("alpha", PS_VALUE, PT_FLOAT, 1), 1);
    EXPECT_EQ(manager.RegisterParameter("alpha", PS_VALUE, PT_FLOAT_VEC2, 1), 2);
    EXPECT_EQ(manager.RegisterParameter("alpha", PS_VALUE, PT_FLOAT, 1), 1);
    EXPECT_EQ(manager.FindParameter("alpha", PS_VALUE, PT_FLOAT_VEC2, 1), 2);
    EXPECT_EQ(manager.FindParameter("alpha", PS_COLOR, PT_FLOAT_VEC2, 1), -1);
    EXPECT_EQ(manager.FindParameter("beta", PS_VALUE, PT_FLOAT, 1), -1);
    EXPECT_EQ(manager.GetParameterCount(), 3);

    // Attribute semantics always register as one float.
    const int tangent = manager.RegisterParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT_VEC3, 4);
    EXPECT_EQ(manager.FindParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT, 1), tangent);
    // FindParameter does not reduce type and count as registration does, so callers have to ask
    // for one float to find an attribute.
    EXPECT_EQ(manager.FindParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT_VEC3, 4), -1);

    ProgramParameter parameter;
    parameter.Assign("alpha", PS_VALUE, PT_FLOAT, 1, nullptr);
    EXPECT_TRUE(manager.RegisterParameterOf(parameter));
    EXPECT_EQ(parameter.id, 1);
}

// The names are registered against the alphabet, so sorting has to move entries: bump, diffuseMap,
// lightmap carry the ids 2, 1, 0. GetEffect must find an entry by its id, whatever its place.
TEST(ProgramManager, EffectsAreSortedByNameAndKeepTheirIds)
{
    ProgramManager manager;
    EXPECT_EQ(manager.RegisterEffect("lightmap", nullptr), 0);
    EXPECT_EQ(manager.RegisterEffect("diffuseMap", nullptr), 1);
    // Handed over in reverse order, the defaults come back as aTex, zColour; code that addresses
    // them by index has to count on the sorted order.
    std::vector<ProgramParameter> defaults(2);
    defaults[0].Assign("zColour", PS_COLOR, PT_FLOAT_VEC4, 1, nullptr);
    defaults[1].Assign("aTex", PS_VALUE, PT_SAMPLER_2D, 1, nullptr);
    EXPECT_EQ(manager.RegisterEffect("bump", &defaults), 2);
    EXPECT_EQ(manager.RegisterEffect("lightmap", &defaults), 0);   // the first description stays

    EXPECT_EQ(manager.GetEffectId("bump"), 2);
    EXPECT_EQ(manager.GetEffectId("diffuseMap"), 1);
    EXPECT_EQ(manager.GetEffectId("lightmap"), 0);
    EXPECT_EQ(manager.GetEffectId("Lightmap"), -1);
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(manager.GetEffect(id)->id, id);
    EXPECT_TRUE(manager.GetEffect(0)->defaults.empty());
    const EffectEntry* bump = manager.GetEffect(2);
    ASSERT_EQ(bump->defaults.size(), 2u);
    EXPECT_EQ(bump->defaults[0].name, "aTex");
    EXPECT_EQ(bump->defaults[1].name, "zColour");
    EXPECT_EQ(bump->defaults[0].id, manager.FindParameter("aTex", PS_VALUE, PT_SAMPLER_2D, 1));
    EXPECT_EQ(manager.GetEffect(3), nullptr);
}

// The real-time clock advances in steps of 10 and returns to 0 at 10,000,000. An update of 31
// gives 3 steps, so 30; the total of 31 + 9,999,970 = 10,000,001 gives 1,000,000 steps, exactly
// the wrap. Game time does not wrap there: 2500 + 20,000,000 is kept whole.
TEST(ProgramManager, RealTimeClockWrapsAndTimeValues)
{
    Timer timer;
    {
        // The inner block ends the manager's life before the timer's. The update after it would
        // call into a dead object if the destructor had left the manager's entry in the timer.
        ProgramManager manager(&timer);
        timer.Update(31);   // a period fires once the time passed exceeds it
        EXPECT_EQ(manager.GetRealTime(), 30u);
        timer.Update(10000000 - 30);   // 1,000,000 ticks in all
        EXPECT_EQ(manager.GetRealTime(), 0u);
        manager.AdvanceGameTime(2500);
        manager.AdvanceGameTime(20000000);
        EXPECT_EQ(manager.GetGameTime(), 20002500u);
    }
    timer.Update(100);   // the entry left with the manager

    // A period above 0 gives the elapsed fraction of the current period: 1500 with period 1000
    // leaves 500, so 0.5, and 12000 with 4000 leaves 0. Period 0 cannot be divided by and returns
    // the clock itself, 1234.
    struct Case { uint32_t period; uint32_t clock; float value; };
    const Case cases[] = {{1000, 250, 0.25f}, {1000, 1500, 0.5f}, {0, 1234, 1234.0f}, {4000, 12000, 0.0f}};
    for (const Case& c : cases) {
        ProgramParameter time;
        const int32_t period = int32_t(c.period);
        time.Assign("t", PS_TIME, PT_INT, 1, &period);
        EXPECT_FLOAT_EQ(ProgramManager::TimeValue(c.clock, time), c.value) << c.period << " " << c.clock;
    }
}

// A program's key is its file name, compared without case. Loading it again adds a reference to
// the same entry, and the slot empties only with the last release. An ARB program also needs a
// readable .desc file beside it, or it is not loaded at all.
TEST(ProgramManager, ProgramsAreSharedByNameWithoutCase)
{
    ShaderTestFiles files;
    files.Write("shaders/a.vert", "void main() { gl_Position = ftransform(); }\n");
    files.Write("shaders/a.vp", "!!ARBvp1.0\nEND\n");
    // The order of the file is kept. The indices 3, 0, 7 and the names would both end up elsewhere
    // if the entries were sorted.
    files.Write("shaders/a.vp.desc", "PARAMETERS_BEGIN\n PARAMETER \"one\" 3\n PARAMETER \"two\" 0\n"
                                     " PARAMETER \"three\" 7\nEND_OF_PARAMETERS\n");
    files.Write("shaders/nodesc.vp", "!!ARBvp1.0\nEND\n");
    files.Write("shaders/baddesc.vp", "!!ARBvp1.0\nEND\n");
    files.Write("shaders/baddesc.vp.desc", "PARAMETERS_BEGIN\n PARAMETER \"one\" 3\n NAME\nEND_OF_PARAMETERS\n");
    files.Write("shaders/empty.vert", "");
    ProgramManager manager;   // no kind enabled: entries without GL objects
    manager.SetFileSystem(files.Fs());

    const int id = manager.LoadProgram(PK_GLSL_VERTEX, "shaders/a.vert");
    ASSERT_GE(id, 0);
    // The backslash makes this a different key, so a second entry appears and has to be released
    // on its own.
    const int otherSpelling = manager.LoadProgram(PK_GLSL_VERTEX, "SHADERS\\A.VERT");   // another name
    EXPECT_NE(otherSpelling, id);
    EXPECT_TRUE(manager.ReleaseProgram(otherSpelling));
    EXPECT_EQ(manager.LoadProgram(PK_GLSL_VERTEX, "Shaders/A.Vert"), id);
    EXPECT_EQ(manager.GetProgram(id)->refCount, 2);
    EXPECT_EQ(manager.GetProgram(id)->handle, 0u);
    EXPECT_TRUE(manager.ReleaseProgram(id));
    EXPECT_NE(manager.GetProgram(id), nullptr);
    EXPECT_TRUE(manager.ReleaseProgram(id));
    EXPECT_EQ(manager.GetProgram(id), nullptr);
    EXPECT_FALSE(manager.ReleaseProgram(id));
    EXPECT_FALSE(manager.ReleaseProgram(-1));

    const int arb = manager.LoadProgram(PK_ARB_VERTEX, "shaders/a.vp");
    ASSERT_GE(arb, 0);
    const std::vector<ProgramLocalParameter>& locals = *manager.GetProgram(arb)->localParameters;
    ASSERT_EQ(locals.size(), 3u);
    EXPECT_EQ(locals[0].name, "one");
    EXPECT_EQ(locals[0].index, 3);
    EXPECT_EQ(locals[1].name, "two");
    EXPECT_EQ(locals[2].name, "three");
    EXPECT_EQ(locals[2].index, 7);

    // In turn: no description, a description with a stray word, no source file, an empty source
    // and a kind that does not exist. a.vert was fully released above, so the last call cannot be
    // answered from the table.
    EXPECT_EQ(manager.LoadProgram(PK_ARB_VERTEX, "shaders/nodesc.vp"), -1);
    EXPECT_EQ(manager.LoadProgram(PK_ARB_VERTEX, "shaders/baddesc.vp"), -1);
    EXPECT_EQ(manager.LoadProgram(PK_GLSL_VERTEX, "shaders/missing.vert"), -1);
    EXPECT_EQ(manager.LoadProgram(PK_GLSL_VERTEX, "shaders/empty.vert"), -1);
    EXPECT_EQ(manager.LoadProgram(7, "shaders/a.vert"), -1);
}

// Ids are slot numbers. Ten programs fill the slots 0 to 9, and the eleventh makes the table grow
// from 10 to 20.
TEST(ProgramManager, ProgramTableGrowsByTen)
{
    ShaderTestFiles files;
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    for (int i = 0; i < 11; ++i)
        files.Write("p" + std::to_string(i) + ".vert", "void main() {}\n");
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(manager.LoadProgram(PK_GLSL_VERTEX, ("p" + std::to_string(i) + ".vert").c_str()), i);
    EXPECT_EQ(manager.GetProgramSlotCount(), 20u);
    manager.ReleaseProgram(3);
    // The kind is not part of the key: p0.vert was loaded as a vertex program, and asking for a
    // fragment program returns that entry.
    EXPECT_EQ(manager.LoadProgram(PK_GLSL_FRAGMENT, "p0.vert"), 0);   // shared by name
    files.Write("again.vert", "void main() {}\n");
    EXPECT_EQ(manager.LoadProgram(PK_GLSL_VERTEX, "again.vert"), 3);   // the lowest free slot
}

// A lazy LoadProgram only records the request, so a missing file goes unnoticed and
// localParameters stays null. Code that reads the local parameters has to allow for a pending
// entry.
TEST(ProgramManager, LazyProgramsAreRegisteredWithoutFiles)
{
    ShaderTestFiles files;
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    manager.SetLazy(true);
    const int id = manager.LoadProgram(PK_ARB_FRAGMENT, "shaders/missing.fp");
    ASSERT_GE(id, 0);
    EXPECT_EQ(manager.GetProgram(id)->pending, 1);
    EXPECT_EQ(manager.GetProgram(id)->localParameters, nullptr);
    // Reloading in place reads even in lazy mode: the missing file fails and the entry stays.
    EXPECT_EQ(manager.ReloadProgram(PK_ARB_FRAGMENT, "shaders/missing.fp", id), -1);
    EXPECT_EQ(manager.GetProgram(id)->pending, 1);
}

// The list loads although its program file is missing, and the error comes up at selection.
// Selection still returns the combination and clears its pending flag, so from then on it counts
// as completed, with a program whose handle is 0.
TEST(ProgramManager, LazyFailuresShowAtSelection)
{
    ShaderTestFiles files;
    files.Write("list.txt", EffectList(Effect("a"), Combination({"a"}, " VERTEX_PROGRAM \"missing.vp\"\n")));
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    manager.SetLazy(true);
    ASSERT_EQ(manager.LoadEffectList("list.txt"), 0);
    const int combination = manager.FindCombination({0});
    ASSERT_EQ(manager.GetCombination(combination)->programIds.size(), 1u);
    const int program = manager.GetCombination(combination)->programIds[0];
    EXPECT_EQ(manager.GetProgram(program)->pending, 1);
    LogCapture log;
    std::vector<MaterialEffect> effects(1);
    effects[0].effectId = 0;
    effects[0].enabled = 1;
    EXPECT_EQ(manager.SelectCombination(effects), combination);
    EXPECT_TRUE(log.Contains("missing.vp"));
    EXPECT_EQ(manager.GetProgram(program)->handle, 0u);
    EXPECT_EQ(manager.GetCombination(combination)->pending, 0);
    manager.ReleaseCombination(combination);
}

// The words of a block take effect as they come, so TYPE and SIZE belong before DATA. The byte
// size is count times type: one FLOAT_VEC4 takes 16, two BOOL_VEC3 take 6 with one byte per bool.
TEST(ProgramParameter, ReadsBlocksAsTheFormatSays)
{
    ProgramParameter plain = ReadParameter("NAME \"tint\" SEMANTIC COLOR TYPE FLOAT_VEC4 SIZE 1 DATA 0.5 1 0 0.25 "
                                           "END_OF_PARAMETER");
    EXPECT_EQ(plain.name, "tint");
    EXPECT_EQ(plain.semantic, PS_COLOR);
    EXPECT_EQ(plain.type, PT_FLOAT_VEC4);
    EXPECT_EQ(plain.count, 1);
    ASSERT_EQ(plain.size, 16);
    EXPECT_FLOAT_EQ(plain.Floats()[0], 0.5f);
    EXPECT_FLOAT_EQ(plain.Floats()[3], 0.25f);
    EXPECT_EQ(plain.dirty, 1);
    EXPECT_EQ(plain.isDefault, 0);
    EXPECT_EQ(plain.id, -1);

    // The type is still unknown when DATA comes, so 1 and 2 are passed over and the value becomes
    // a zero once TYPE and SIZE follow.
    ProgramParameter early = ReadParameter("NAME \"x\" DATA 1 2 TYPE FLOAT SIZE 1 END_OF_PARAMETER");
    EXPECT_EQ(early.type, PT_FLOAT);
    ASSERT_EQ(early.size, 4);
    EXPECT_FLOAT_EQ(early.Floats()[0], 0.0f);   // DATA before TYPE read no values

    // FLOAT_VEC4 and 3 give way to one float, the same reduction the registry makes, so both agree
    // on an attribute's identity.
    ProgramParameter tangent = ReadParameter("NAME \"tangent\" SEMANTIC VERT_ATTRIB_TANGENT TYPE FLOAT_VEC4 SIZE 3 "
                                             "END_OF_PARAMETER");
    EXPECT_EQ(tangent.type, PT_FLOAT);
    EXPECT_EQ(tangent.count, 1);
    EXPECT_EQ(tangent.size, 4);
    EXPECT_EQ(tangent.semantic, PS_VERT_ATTRIB_TANGENT);

    ProgramParameter flags = ReadParameter("NAME \"f\" SEMANTIC NONSENSE TYPE BOOL_VEC3 SIZE 2 DATA 1 0 TRUE 0 0 1 "
                                           "END_OF_PARAMETER");
    EXPECT_EQ(flags.semantic, PS_VALUE);
    ASSERT_EQ(flags.size, 6);
    const uint8_t bools[] = {1, 0, 1, 0, 0, 1};
    EXPECT_EQ(std::memcmp(flags.data.data(), bools, 6), 0);

    ProgramParameter sampler = ReadParameter("NAME \"diffuseTex\" TYPE SAMPLER_2D SIZE 1 DATA 2 END_OF_PARAMETER");
    EXPECT_TRUE(sampler.IsSampler());
    EXPECT_EQ(sampler.GetSamplerValue(), 2);

    // A count raised after DATA far beyond the values keeps only the elements read; a DATA that
    // wants more values than the input holds runs into its end, which fails the block.
    ProgramParameter raised = ReadParameter("NAME \"m\" TYPE FLOAT_VEC2 SIZE 1 DATA 1 2 SIZE 1000000000 "
                                            "END_OF_PARAMETER");
    EXPECT_EQ(raised.count, 1);
    EXPECT_EQ(raised.size, 8);
    // END_OF_PARAMETER itself is used up in the search for more values, so the block never finds
    // its closing word.
    TextLoader lying("NAME \"m\" TYPE FLOAT_VEC4 SIZE 1000000000 DATA 1 2 3 END_OF_PARAMETER");
    ProgramParameter eaten;
    EXPECT_EQ(eaten.Read(lying), -1);
    TextLoader cut("NAME \"m\" TYPE FLOAT SIZE 4 DATA 1 2");
    ProgramParameter unfinished;
    EXPECT_EQ(unfinished.Read(cut), -1);
}

// A sampler holds either a stage number or a counted texture animation reference: 3 and 1 cause no
// hook calls, while 104, 200 and 300 are counted. The hooks record their calls with a sign, and
// the exact order is compared.
TEST(ProgramParameter, SetDataAndSamplerReferences)
{
    // Static because the hooks' lambdas cannot capture anything. It is cleared because it would
    // keep its entries if the test were repeated in one process.
    static std::vector<std::pair<char, int32_t>> s_calls;
    s_calls.clear();
    TexAnimRefHooks hooks;
    hooks.addRef = [](void*, TexAnimRef ref) { s_calls.push_back({'+', ref}); };
    hooks.release = [](void*, TexAnimRef ref) { s_calls.push_back({'-', ref}); };
    SetTexAnimRefHooks(&hooks);
    {
        ProgramParameter sampler;
        int32_t value = 3;   // a stage number: no reference
        sampler.Assign("s", PS_VALUE, PT_SAMPLER_2D, 1, &value);
        EXPECT_TRUE(s_calls.empty());
        sampler.ResolveSamplerStage({101, 102, 103, 104});
        EXPECT_EQ(sampler.GetSamplerValue(), 104);
        value = 200;
        // Counts the new reference before releasing the old one, +200 then -104, so a value
        // replaced by itself cannot drop to zero in between.
        sampler.SetData(1, 0, &value);
        {
            ProgramParameter copy(sampler);
            EXPECT_EQ(copy.GetSamplerValue(), 200);
        }
        // Unlike SetData, SetSamplerTexture adds no reference but takes over the caller's. Here it
        // only releases 200, because 1 is a stage.
        sampler.SetSamplerTexture(1);
        sampler.ResolveSamplerStage({17});   // stage 1 is beyond the list: unchanged
        EXPECT_EQ(sampler.GetSamplerValue(), 1);
        sampler.SetSamplerTexture(300);   // already counted by the caller
    }
    // Removed only after the sampler's block, so that the destructor's -300 is still recorded.
    SetTexAnimRefHooks(nullptr);
    const std::vector<std::pair<char, int32_t>> expected = {
        {'+', 104}, {'+', 200}, {'-', 104}, {'+', 200}, {'-', 200}, {'-', 200}, {'-', 300}};
    EXPECT_EQ(s_calls, expected);

    ProgramParameter vector;
    const float values[] = {1, 2, 3, 4, 5, 6};
    vector.Assign("v", PS_VALUE, PT_FLOAT_VEC2, 3, values);
    vector.dirty = 0;
    // SetData takes a count, a first element and the data: one FLOAT_VEC2 at element 1 covers the
    // floats 2 and 3, which already hold 3 and 4.
    const float same[] = {3, 4};
    vector.SetData(1, 1, same);
    EXPECT_EQ(vector.dirty, 0);   // equal bytes change nothing
    const float other[] = {7, 8, 9, 10};
    vector.SetData(2, 1, other);
    EXPECT_EQ(vector.dirty, 1);
    EXPECT_FLOAT_EQ(vector.Floats()[2], 7);
    EXPECT_FLOAT_EQ(vector.Floats()[5], 10);
}

// First element 1 and count 2 reach up to 3, but the parameter has 2 elements. gtest runs the
// block in a child process, so the exit does not end the test run, and the log facility is created
// there too.
TEST(ProgramParameterDeathTest, SetDataBeyondTheCountIsReported)
{
    ProgramParameter vector;
    vector.Assign("v", PS_VALUE, PT_FLOAT, 2, nullptr);
    const float values[] = {1, 2};
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, nullptr, "test");
            vector.SetData(2, 1, values);
        },
        testing::ExitedWithCode(66), "");
}

// One list holds irregular input that does not fail the load: stray words between effects, an
// effect described twice, an unknown effect in a combination and a missing shader file.
TEST(ProgramManager, EffectListsRegisterEffectsAndCombinations)
{
    ShaderTestFiles files;
    files.Write("v.vert", "void main() {}\n");
    files.Write("f.frag", "void main() {}\n");
    files.Write("list.txt",
                EffectList(Effect("diffuseMap", Parameter("diffuseTex", "VALUE", "SAMPLER_2D", 1, "0")) +
                               "JUNK 12 " + Effect("lightmap") + Effect("diffuseMap"),
                           Combination({"diffuseMap", "nosuch"}, " VERTEX_SHADER \"v.vert\"\n"
                                                                 " FRAGMENT_SHADER \"missing.frag\"\n") +
                               Combination({"lightmap", "diffuseMap"}, " VERTEX_SHADER \"v.vert\"\n"
                                                                       " FRAGMENT_SHADER \"f.frag\"\n")));
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    ASSERT_EQ(manager.LoadEffectList("list.txt"), 0);
    EXPECT_EQ(manager.GetEffectCount(), 2);
    const int diffuse = manager.GetEffectId("diffuseMap");
    const int lightmap = manager.GetEffectId("lightmap");
    ASSERT_EQ(manager.GetEffect(diffuse)->defaults.size(), 1u);
    EXPECT_EQ(manager.GetEffect(diffuse)->defaults[0].isDefault, 1);

    // nosuch was dropped from the set, so the combination is found under diffuseMap alone.
    const int single = manager.FindCombination({diffuse});
    ASSERT_GE(single, 0);
    EXPECT_FALSE(manager.IsFallbackCombination(single));
    EXPECT_EQ(manager.GetCombination(single)->programIds.size(), 1u);   // the missing file is left out
    const int both = manager.FindCombination({lightmap, diffuse});
    ASSERT_GE(both, 0);
    EXPECT_EQ(manager.GetCombination(both)->programIds.size(), 2u);
    EXPECT_EQ(*manager.GetCombinationEffects(both), Ids({0, 1}));
    // GLSL programs are not enabled: the combination binds nothing.
    EXPECT_EQ(manager.GetCombination(both)->mode, ProgramCombination::MODE_NONE);
    EXPECT_FALSE(manager.CombinationUsesPrograms(both));
    // The programs are held once, by their combination.
    EXPECT_EQ(manager.GetProgram(manager.GetCombination(both)->programIds[1])->refCount, 1);
    // v.vert serves both combinations and has one reference from each; f.frag belongs to the
    // second only.
    EXPECT_EQ(manager.GetProgram(manager.GetCombination(both)->programIds[0])->refCount, 2);
}

// LoadEffectList undoes nothing: on an error it returns -1, but the effects and combinations
// completed up to that point remain. The manager is shared by all the cases, so later checks see
// what earlier lists left.
TEST(ProgramManager, EffectListFailures)
{
    ShaderTestFiles files;
    files.Write("noheader.txt", "EFFECT_LIST_END\n");
    files.Write("nocombinations.txt", "EFFECT_LIST\n" + Effect("a") + "EFFECT_LIST_END\nEFFECT_COMBINATION\n" +
                                          Combination({"a"}, "") + "EFFECT_COMBINATIONS_END\n");
    files.Write("badend.txt", "EFFECT_LIST\n" + Effect("b") + "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n" +
                                  Combination({"b"}, "") + "EFFECT_LIST_END\n");
    files.Write("cut.txt", "EFFECT_LIST\n" + Effect("c") + "EFFECT\n NAME \"d\"\n PARAMETERS_BEGIN\n PARAMETER\n"
                                                            " NAME \"x\" TYPE FLOAT SIZE 1 DATA");
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    EXPECT_EQ(manager.LoadEffectList("missing.txt"), -1);
    EXPECT_EQ(manager.LoadEffectList("noheader.txt"), -1);
    EXPECT_EQ(manager.LoadEffectList("nocombinations.txt"), -1);
    EXPECT_GE(manager.GetEffectId("a"), 0);   // what was read stays registered
    // The result is -1 and not a fallback because the tree is still empty. badend.txt adds the
    // first combination, so this check must come before it.
    EXPECT_EQ(manager.FindCombination({manager.GetEffectId("a")}), -1);   // no combination was added
    EXPECT_EQ(manager.LoadEffectList("badend.txt"), -1);
    EXPECT_GE(manager.FindCombination({manager.GetEffectId("b")}), 0);
    EXPECT_EQ(manager.LoadEffectList("cut.txt"), -1);
    // The input ends inside a parameter of d. c was complete and stays, while d would be
    // registered only after its whole block.
    EXPECT_GE(manager.GetEffectId("c"), 0);
    EXPECT_EQ(manager.GetEffectId("d"), -1);
}

// A quality is a file that names effect lists. Its path is a prefix, the quality's name and .list;
// a null prefix stands for share/configs/shaders/configs_. Loading the current quality again
// returns -1, just as a missing file does.
TEST(ProgramManager, QualityListsLoadOnce)
{
    ShaderTestFiles files;
    files.Write("share/configs/shaders/configs_high.list", "; the high quality\n\"one.txt\" \"two.txt\"\n");
    files.Write("one.txt", EffectList(Effect("first"), Combination({"first"}, "")));
    files.Write("two.txt", EffectList(Effect("second") + Effect("first"), Combination({"first"}, "")));
    files.Write("mine/configs_low.list", "\"two.txt\"\n");
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    EXPECT_EQ(manager.LoadQuality("medium", nullptr), -1);   // no such list
    EXPECT_EQ(manager.GetCurrentQuality(), "");
    EXPECT_EQ(manager.LoadQuality("high", nullptr), 0);
    EXPECT_EQ(manager.GetCurrentQuality(), "high");
    EXPECT_EQ(manager.GetEffectCount(), 2);
    EXPECT_EQ(manager.GetEffectId("first"), 0);
    EXPECT_EQ(manager.GetEffectId("second"), 1);
    // The second list named the set {first} again: the tree holds its combination now.
    const int combination = manager.FindCombination({0});
    // Naming the set twice must not leave a second reference that nobody would release.
    EXPECT_EQ(manager.GetCombination(combination)->refCount, 1);
    EXPECT_EQ(manager.LoadQuality("high", nullptr), -1);
    EXPECT_EQ(manager.GetEffectCount(), 2);
    EXPECT_EQ(manager.LoadQuality("low", "mine/configs_"), 0);
    EXPECT_EQ(manager.GetCurrentQuality(), "low");
}

// A search must match the whole set of effects: neither a subset nor a superset will do, the order
// of the ids is irrelevant and -1 entries are ignored. Once the tree has content, a set it lacks
// gets a fallback combination without programs, which is kept, so the next search returns the same
// id.
TEST(ProgramManager, DecisionTreeMatchesSetsExactly)
{
    ProgramManager manager;
    for (const char* name : {"e0", "e1", "e2", "e3", "e4", "e5"})
        manager.RegisterEffect(name, nullptr);
    EXPECT_EQ(manager.FindCombination({3}), -1);   // nothing was ever added
    manager.AddCombination({"e3", "e5"}, {});
    const int both = manager.FindCombination({3, 5});
    ASSERT_GE(both, 0);
    EXPECT_EQ(manager.FindCombination({5, 3}), both);
    EXPECT_EQ(manager.FindCombination({5, -1, 3}), both);

    // {3} has no combination: a fallback is made once.
    const int fallback = manager.FindCombination({3});
    ASSERT_GE(fallback, 0);
    EXPECT_NE(fallback, both);
    EXPECT_TRUE(manager.IsFallbackCombination(fallback));
    EXPECT_FALSE(manager.CombinationUsesPrograms(fallback));
    EXPECT_EQ(manager.FindCombination({3}), fallback);
    EXPECT_EQ(manager.FindCombination({3, 5}), both);

    manager.AddCombination({"e1"}, {});
    manager.AddCombination({"e1", "e3", "e5"}, {});
    const int three = manager.FindCombination({5, 1, 3});
    EXPECT_NE(three, both);
    EXPECT_FALSE(manager.IsFallbackCombination(three));
    EXPECT_EQ(manager.FindCombination({3, 5}), both);
    EXPECT_FALSE(manager.IsFallbackCombination(manager.FindCombination({1})));

    // The same set and programs again share the combination; the tree keeps one reference.
    manager.AddCombination({"e5", "e3", "nosuch"}, {});
    EXPECT_EQ(manager.FindCombination({3, 5}), both);
    EXPECT_EQ(manager.GetCombination(both)->refCount, 1);

    // Other programs for {3, 5} replace the combination in the tree, and the old one goes.
    ShaderTestFiles files;
    manager.SetFileSystem(files.Fs());
    files.Write("v.vert", "void main() {}\n");
    // LoadProgram gives this test one reference, and AddCombination hands it on to the
    // combination. The count is therefore 1 at the end, and the test must not release the program
    // itself.
    const int program = manager.LoadProgram(PK_GLSL_VERTEX, "v.vert");
    manager.AddCombination({"e3", "e5"}, {program});
    const int replaced = manager.FindCombination({3, 5});
    EXPECT_NE(replaced, both);
    // The tree held the only reference, so an id that was merely found, not selected, can become
    // invalid when the list changes.
    EXPECT_FALSE(manager.IsCombinationValid(both));
    EXPECT_EQ(manager.GetCombination(replaced)->refCount, 1);
    EXPECT_EQ(manager.GetProgram(program)->refCount, 1);
}

// Selecting adds a reference for the caller on top of the tree's, which FindCombination does not.
// The caller gives it back through ReleaseCombination, and the tree's own then keeps the
// combination alive.
TEST(ProgramManager, SelectionCountsReferences)
{
    ProgramManager manager;
    manager.RegisterEffect("a", nullptr);
    manager.RegisterEffect("b", nullptr);
    manager.AddCombination({"a"}, {});
    std::vector<MaterialEffect> effects(2);
    effects[0].effectId = 0;
    effects[1].effectId = 1;
    EXPECT_EQ(manager.SelectCombination(effects), -1);   // nothing enabled
    effects[0].enabled = 1;
    const int selected = manager.SelectCombination(effects);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(manager.GetCombination(selected)->refCount, 2);   // the tree's and ours
    EXPECT_TRUE(manager.ReleaseCombination(selected));
    EXPECT_EQ(manager.GetCombination(selected)->refCount, 1);
    // {a, b} was never added, so selection makes a fallback and counts it the same way, once for
    // the tree and once for the caller.
    effects[1].enabled = 1;
    const int fallback = manager.SelectCombination(effects);
    EXPECT_TRUE(manager.IsFallbackCombination(fallback));
    EXPECT_EQ(manager.GetCombination(fallback)->refCount, 2);
    EXPECT_FALSE(manager.ReleaseCombination(99));
    EXPECT_FALSE(manager.IsCombinationValid(-1));
    EXPECT_EQ(manager.GetCombinationEffects(77), nullptr);
}

// The mode follows the kinds of the programs given: ARB alone gives MODE_ARB, a mix with GLSL or
// no program gives MODE_NONE. No kind is enabled here, so MODE_ARB does not mean that a GL object
// exists.
TEST(ProgramManager, CombinationModesFollowTheProgramKinds)
{
    ShaderTestFiles files;
    files.Write("a.vp", "!!ARBvp1.0\nEND\n");
    files.Write("a.vp.desc", "PARAMETERS_BEGIN END_OF_PARAMETERS\n");
    files.Write("a.frag", "void main() {}\n");
    ProgramManager manager;
    manager.SetFileSystem(files.Fs());
    const int arb = manager.LoadProgram(PK_ARB_VERTEX, "a.vp");
    const int glsl = manager.LoadProgram(PK_GLSL_FRAGMENT, "a.frag");
    ASSERT_GE(arb, 0);
    ASSERT_GE(glsl, 0);
    const int mixed = manager.CreateCombination({arb, glsl}, {0}, -1, false);
    EXPECT_EQ(manager.GetCombination(mixed)->mode, ProgramCombination::MODE_NONE);
    // A mixed list is emptied and keeps no references, which is why arb counts only 2 further
    // down.
    EXPECT_TRUE(manager.GetCombination(mixed)->programIds.empty());
    const int arbOnly = manager.CreateCombination({arb}, {1}, -1, false);
    EXPECT_EQ(manager.GetCombination(arbOnly)->mode, ProgramCombination::MODE_ARB);
    // One reference is from LoadProgram and one from arbOnly: unlike AddCombination,
    // CreateCombination leaves the caller's reference with the caller.
    EXPECT_EQ(manager.GetProgram(arb)->refCount, 2);
    EXPECT_EQ(manager.CreateCombination({arb}, {1}, -1, false), arbOnly);   // shared
    EXPECT_EQ(manager.GetCombination(arbOnly)->refCount, 2);
    const int none = manager.CreateCombination({}, {2}, -1, false);
    EXPECT_EQ(manager.GetCombination(none)->mode, ProgramCombination::MODE_NONE);
    // In place: the slot keeps its number and its reference count.
    EXPECT_EQ(manager.CreateCombination({}, {1}, arbOnly, true), arbOnly);
    EXPECT_TRUE(manager.IsFallbackCombination(arbOnly));
    // Holders of the id are not told of the rebuild, so their 2 references must carry over. The
    // old program list is released, which takes arb back to 1.
    EXPECT_EQ(manager.GetCombination(arbOnly)->refCount, 2);
    EXPECT_EQ(manager.GetProgram(arb)->refCount, 1);
}

// Follows a material's effect block from text to effects and back. Reading yields loose values and
// the ids of enabled and disabled effects; building copies the effects' defaults and puts matching
// values over them; writing leaves out what is still marked as default.
TEST(ProgramManager, MaterialEffectsReadAndWriteBack)
{
    ProgramManager manager;
    std::vector<ProgramParameter> defaults(2);
    defaults[0].Assign("diffuseTex", PS_VALUE, PT_SAMPLER_2D, 1, nullptr);
    const float white[] = {1, 1, 1, 1};
    defaults[1].Assign("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1, white);
    for (ProgramParameter& parameter : defaults)
        parameter.isDefault = 1;
    manager.RegisterEffect("tint", &defaults);
    manager.RegisterEffect("glow", nullptr);
    manager.RegisterEffect("other", nullptr);

    TextLoader loader("EFFECT \"tint\" PARAMETERS_BEGIN\n"
                      " PARAMETER NAME \"tintColor\" SEMANTIC COLOR TYPE FLOAT_VEC4 SIZE 1 DATA 1 0 0 1 END_OF_PARAMETER\n"
                      " PARAMETER NAME \"unknown\" TYPE FLOAT SIZE 1 DATA 5 END_OF_PARAMETER\n"
                      "END_OF_PARAMETERS\n"
                      "EFFECT \"glow\" DISABLED EFFECT \"glow\" ENABLED EFFECT \"tint\" ENABLED EFFECT \"nosuch\"\n"
                      "END_OF_PROGRAM\nAFTER");
    std::vector<ProgramParameter> values;
    std::vector<int32_t> enabled;
    std::vector<int32_t> disabled;
    manager.ReadMaterialEffects(loader, values, enabled, disabled);
    // tint is named twice but listed once, and nosuch is dropped. glow is given as DISABLED and
    // then as ENABLED, so it stands in both lists.
    EXPECT_EQ(enabled, Ids({0, 1}));
    EXPECT_EQ(disabled, Ids({1}));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].id, manager.FindParameter("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1));
    EXPECT_GE(values[0].id, 0);
    // Reading a material registers no parameters, so a value without a known identity keeps -1.
    EXPECT_EQ(values[1].id, -1);
    EXPECT_STREQ(loader.ReadToken(), "AFTER");

    std::vector<MaterialEffect> effects;
    manager.BuildMaterialEffects({0}, values, {2}, effects);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].effectId, 0);
    EXPECT_EQ(effects[0].enabled, 1);
    EXPECT_EQ(effects[1].effectId, 2);
    EXPECT_EQ(effects[1].enabled, 0);
    // Still 2: the value called unknown matches no default and is not added.
    ASSERT_EQ(effects[0].parameters.size(), 2u);
    EXPECT_FLOAT_EQ(effects[0].parameters[1].Floats()[1], 0.0f);   // the material's value
    EXPECT_EQ(effects[0].parameters[1].isDefault, 0);
    EXPECT_EQ(effects[0].parameters[0].isDefault, 1);

    MDSTextOutStream out(false);
    manager.WriteMaterialEffects(out, effects, {});
    const std::string text = out.MemoryText();
    EXPECT_NE(text.find("tintColor"), std::string::npos);
    EXPECT_EQ(text.find("diffuseTex"), std::string::npos);   // defaults are not written

    TextLoader again(text.c_str());
    std::vector<ProgramParameter> valuesBack;
    std::vector<int32_t> enabledBack;
    std::vector<int32_t> disabledBack;
    manager.ReadMaterialEffects(again, valuesBack, enabledBack, disabledBack);
    EXPECT_EQ(enabledBack, Ids({0}));
    EXPECT_EQ(disabledBack, Ids({2}));
    ASSERT_EQ(valuesBack.size(), 1u);
    EXPECT_EQ(valuesBack[0].name, "tintColor");
    EXPECT_EQ(valuesBack[0].data, effects[0].parameters[1].data);

    // Only defaults: PARAMETERS_BEGIN is followed at once by END_OF_PARAMETERS.
    std::vector<MaterialEffect> plain;
    // No value of the material is given, so both parameters stay defaults and the block has
    // nothing to hold.
    manager.BuildMaterialEffects({0}, {}, {}, plain);
    MDSTextOutStream defaultsOnly(false);
    manager.WriteMaterialEffects(defaultsOnly, plain, {});
    const std::string plainText = defaultsOnly.MemoryText();
    const size_t begin = plainText.find("PARAMETERS_BEGIN");
    ASSERT_NE(begin, std::string::npos);
    const size_t next = plainText.find_first_not_of(" \r\n", begin + std::strlen("PARAMETERS_BEGIN"));
    EXPECT_EQ(plainText.compare(next, std::strlen("END_OF_PARAMETERS"), "END_OF_PARAMETERS"), 0);
}

// An effect without ENABLED or DISABLED counts as enabled. PARAMETERS_BEGIN directly after the
// name has to be taken as the start of its block and not as a state word.
TEST(ProgramManager, EffectNamedBeforeParametersIsEnabled)
{
    ProgramManager manager;
    manager.RegisterEffect("a", nullptr);
    TextLoader loader("EFFECT \"a\" PARAMETERS_BEGIN END_OF_PARAMETERS END_OF_PROGRAM");
    std::vector<ProgramParameter> values;
    std::vector<int32_t> enabled;
    std::vector<int32_t> disabled;
    manager.ReadMaterialEffects(loader, values, enabled, disabled);
    EXPECT_EQ(enabled, Ids({0}));
    EXPECT_TRUE(disabled.empty());
    EXPECT_EQ(loader.ReadToken(), nullptr);   // END_OF_PROGRAM ended the block, nothing is left
}
