/*
 * Builds shader combinations in a real GL context through ProgramManager, draws a textured quad
 * with them and reads pixels back, so the GLSL and the ARB path are judged by what they draw. The
 * Fixture writes shader sources and an effect list; a test loads a list, sets up material effects,
 * binds, unbinds and releases the combination. The MaterialEffect vector is state shared by these
 * calls: binding stores looked-up locations in its parameters and uses them again at the next
 * draw. Further tests cover attribute requests, refused programs, lazy building and the game's
 * packed lists.
 */
#include "libvorrel/render/materials/ProgramManager.h"

#include "libvorrel/render/mesh/MeshBase.h"

#include "tests/libvorrel/render/LogCapture.h"
#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"


#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr TexAnimRef DIFFUSE_TEXTURE = 100;   // stands for the texture animation on unit 0

const char* const VERTEX = "void main()\n{\n gl_Position = ftransform();\n gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                           " gl_FrontColor = gl_Color;\n}\n";
// step(2.0, pulse) is 1 only from 2.0 up. With a period of 1000 the time value stays below 1, so
// the term adds 0 to the picture, yet it keeps pulse in use; a linker may drop a uniform that is
// not used.
const char* const TINT_FRAGMENT = "uniform sampler2D diffuseTex;\nuniform vec4 tintColor;\nuniform float pulse;\n"
                                  "void main()\n{\n gl_FragColor = texture2D(diffuseTex, gl_TexCoord[0].st) * "
                                  "gl_Color * tintColor + vec4(step(2.0, pulse));\n}\n";

// Two by two texels: red, green / blue, white (top row first).
const std::vector<uint8_t> TEXELS = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Members are destroyed in reverse order of declaration, so the manager goes first, while the GL
// context and the files it was given still exist. The constructor loads no list, which leaves a
// test free to call SetLazy before.
struct Fixture
{
    GLTestScreen gl;
    ShaderTestFiles files;
    ProgramManager manager;

    Fixture()
    {
        manager.SetEnabledKinds(gl.Extensions(), true, true, true, true);
        manager.SetFileSystem(files.Fs());
        files.Write("v.vert", VERTEX);
        files.Write("tint.frag", TINT_FRAGMENT);
        // The program reads the tint from local parameter 2, and the .desc file below ties the
        // name tintColor to that index. pulse gets index 5 although the program text does not use
        // it, so its location can come only from the description.
        files.Write("tint.fp", "!!ARBfp1.0\nPARAM tint = program.local[2];\nTEMP texel;\n"
                               "TEX texel, fragment.texcoord[0], texture[0], 2D;\nMUL texel, texel, fragment.color;\n"
                               "MUL result.color, texel, tint;\nEND\n");
        files.Write("tint.fp.desc", "PARAMETERS_BEGIN\n PARAMETER \"pulse\" 5\n PARAMETER \"tintColor\" 2\n"
                                    "END_OF_PARAMETERS\n");
        // Effects get ids in the order of this list: diffuseMap 0, tint 1, arbTint 2. arbTint has
        // no parameters and only makes the second set differ from the first, so {0, 1} selects the
        // GLSL pair and {0, 1, 2} the ARB program.
        files.Write("list.txt",
                    "EFFECT_LIST\n EFFECT NAME \"diffuseMap\" PARAMETERS_BEGIN\n"
                    "  PARAMETER NAME \"diffuseTex\" SEMANTIC VALUE TYPE SAMPLER_2D SIZE 1 DATA 0 END_OF_PARAMETER\n"
                    " END_OF_PARAMETERS EFFECT_DESC_END\n"
                    " EFFECT NAME \"tint\" PARAMETERS_BEGIN\n"
                    "  PARAMETER NAME \"tintColor\" SEMANTIC COLOR TYPE FLOAT_VEC4 SIZE 1 DATA 1 1 1 1 END_OF_PARAMETER\n"
                    "  PARAMETER NAME \"pulse\" SEMANTIC TIME TYPE INT SIZE 1 DATA 1000 END_OF_PARAMETER\n"
                    "  PARAMETER NAME \"tangent\" SEMANTIC VERT_ATTRIB_TANGENT END_OF_PARAMETER\n"
                    " END_OF_PARAMETERS EFFECT_DESC_END\n"
                    " EFFECT NAME \"arbTint\" EFFECT_DESC_END\n"
                    "EFFECT_LIST_END\nEFFECT_COMBINATIONS\n"
                    " EFFECT_COMBINATION EFFECTS EFFECT \"diffuseMap\" EFFECT \"tint\" EFFECTS_END\n"
                    "  SHADERS VERTEX_SHADER \"v.vert\" FRAGMENT_SHADER \"tint.frag\" SHADERS_END\n"
                    " EFFECT_COMBINATION_END\n"
                    " EFFECT_COMBINATION EFFECTS EFFECT \"arbTint\" EFFECT \"tint\" EFFECT \"diffuseMap\" EFFECTS_END\n"
                    "  SHADERS FRAGMENT_PROGRAM \"tint.fp\" SHADERS_END\n"
                    " EFFECT_COMBINATION_END\n"
                    "EFFECT_COMBINATIONS_END\n");
    }

    // The material's values: tint (0.5, 1, 0.25, 1).
    std::vector<ProgramParameter> TintValues()
    {
        std::vector<ProgramParameter> values(1);
        const float tint[] = {0.5f, 1.0f, 0.25f, 1.0f};
        values[0].Assign("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1, tint);
        // Registering the same name, semantic, type and count again returns the existing id, so
        // this value shares the id of the list's white default.
        manager.RegisterParameterOf(values[0]);
        return values;
    }

    // Draws the quad with the combination bound and the texture on unit 0.
    void Draw(int combination, std::vector<MaterialEffect>& effects, std::vector<VertexAttribRequest>& requests,
              GLuint texture)
    {
        gl.Clear();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The last argument lists the texture animations by unit, so DIFFUSE_TEXTURE at index 0
        // means unit 0. A sampler parameter that holds the same reference is resolved to that
        // unit, where the GL texture has to be bound.
        EXPECT_TRUE(manager.BindCombination(combination, requests, effects, {DIFFUSE_TEXTURE}));
        gl.DrawQuad();
        EXPECT_TRUE(manager.UnbindCombination(combination));
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
};

// Each pixel lies in another quarter of the quad and shows texel times tint (0.5, 1, 0.25, 1). Red
// gives 255 * 0.5 = 127.5, read as 128; green stays 255; blue gives 255 * 0.25 = 63.75, read as
// 64; white shows the three factors together as 128, 255, 64.
void ExpectTintedTexels(const GLTestScreen& gl)
{
    EXPECT_TRUE(gl.PixelNear(1, 1, {128, 0, 0, 255}));
    EXPECT_TRUE(gl.PixelNear(6, 1, {0, 255, 0, 255}));
    EXPECT_TRUE(gl.PixelNear(1, 6, {0, 0, 64, 255}));
    EXPECT_TRUE(gl.PixelNear(6, 6, {128, 255, 64, 255}));
}

// Every call of one uniform entry point is counted before it reaches GL.
int s_uniform4fv = 0;
int s_uniform1f = 0;
int s_uniform1iv = 0;
// Kept at file scope because the replacements are plain function pointers: a lambda without
// captures has no object to store them in.
PFNGLUNIFORM4FVARBPROC s_realUniform4fv = nullptr;
PFNGLUNIFORM1FARBPROC s_realUniform1f = nullptr;
PFNGLUNIFORM1IVARBPROC s_realUniform1iv = nullptr;

// Counts the calls of three uniform entry points while it lives; GL still gets every call.
class UniformCounter
{
public:
    // Saves the real pointers before replacing them and starts the counts at zero. Only one
    // counter may live at a time: a second would save the first one's lambda as the real function,
    // and that lambda would then call itself without end.
    UniformCounter()
    {
        s_uniform4fv = s_uniform1f = s_uniform1iv = 0;
        s_realUniform4fv = glext::glUniform4fvARB;
        s_realUniform1f = glext::glUniform1fARB;
        s_realUniform1iv = glext::glUniform1ivARB;
        glext::glUniform4fvARB = [](GLint location, GLsizei count, const GLfloat* value) {
            ++s_uniform4fv;
            s_realUniform4fv(location, count, value);
        };
        glext::glUniform1fARB = [](GLint location, GLfloat value) {
            ++s_uniform1f;
            s_realUniform1f(location, value);
        };
        glext::glUniform1ivARB = [](GLint location, GLsizei count, const GLint* value) {
            ++s_uniform1iv;
            s_realUniform1iv(location, count, value);
        };
    }

    // The test declares its counter after the fixture, so this runs first and the manager is torn
    // down with the real entry points.
    ~UniformCounter()
    {
        glext::glUniform4fvARB = s_realUniform4fv;
        glext::glUniform1fARB = s_realUniform1f;
        glext::glUniform1ivARB = s_realUniform1iv;
    }
};
}

TEST(ProgramBinding, GlslCombinationDrawsTheTintedTexture)
{
    Fixture f;
    ASSERT_TRUE(f.gl.IsReady());
    ASSERT_TRUE(f.gl.Extensions()->Has(GLExtensions::ARB_vertex_shader));
    LogCapture log;
    ASSERT_EQ(f.manager.LoadEffectList("list.txt"), 0);
    const int diffuse = f.manager.GetEffectId("diffuseMap");
    const int tint = f.manager.GetEffectId("tint");
    std::vector<MaterialEffect> effects;
    // The order of the ids is the order of effects, so effects[0] is diffuseMap, whose only
    // parameter is the sampler. The combination comes with a reference that ReleaseCombination
    // gives back at the end.
    const int combination = f.manager.SetupMaterialEffects({diffuse, tint}, f.TintValues(), {}, effects);
    ASSERT_TRUE(f.manager.CombinationUsesPrograms(combination));
    EXPECT_EQ(f.manager.GetCombination(combination)->mode, ProgramCombination::MODE_GLSL);
    EXPECT_NE(f.manager.GetCombination(combination)->glProgram, 0u);
    // The sampler's stage 0 is turned into the texture that the material puts on unit 0.
    effects[0].parameters[0].SetSamplerTexture(DIFFUSE_TEXTURE);

    const GLuint texture = GLTestScreen::MakeTexture(2, 2, TEXELS);
    std::vector<VertexAttribRequest> requests;
    // Created after the setup, so uniform calls made while programs are built are not counted.
    UniformCounter counter;
    f.Draw(combination, effects, requests, texture);
    ExpectTintedTexels(f.gl);
    EXPECT_EQ(s_uniform4fv, 1);
    EXPECT_EQ(s_uniform1f, 1);
    EXPECT_EQ(s_uniform1iv, 0);   // unit 0 is what a new program's sampler holds already
    // The tangent attribute is asked of the mesh renderer; GLSL dropped the unused uniform.
    EXPECT_TRUE(requests.empty());

    // Unchanged values are not sent again; time values always are.
    f.Draw(combination, effects, requests, texture);
    EXPECT_EQ(s_uniform4fv, 1);
    EXPECT_EQ(s_uniform1f, 2);
    ExpectTintedTexels(f.gl);
    f.manager.ReleaseCombination(combination);
    glDeleteTextures(1, &texture);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
}

// Vertex attributes come from the mesh, so binding cannot set them itself. It adds a request for
// an attribute parameter that the program has, naming its location and parameter id, and the test
// inspects that list without drawing.
TEST(ProgramBinding, AttributeParametersBecomeRequests)
{
    Fixture f;
    ASSERT_TRUE(f.gl.IsReady());
    // tangent feeds the colour, so the linker keeps it active. Nothing here is called missing,
    // which provokes the failed lookup.
    f.files.Write("attr.vert", "attribute vec3 tangent;\nvoid main()\n{\n gl_Position = ftransform();\n"
                               " gl_FrontColor = vec4(tangent, 1.0);\n}\n");
    f.files.Write("plain.frag", "void main()\n{\n gl_FragColor = gl_Color;\n}\n");
    f.files.Write("attr.txt", "EFFECT_LIST EFFECT NAME \"bump\" PARAMETERS_BEGIN\n"
                              " PARAMETER NAME \"tangent\" SEMANTIC VERT_ATTRIB_TANGENT END_OF_PARAMETER\n"
                              " PARAMETER NAME \"missing\" SEMANTIC VERT_ATTRIB_GENERIC END_OF_PARAMETER\n"
                              "END_OF_PARAMETERS EFFECT_DESC_END EFFECT_LIST_END EFFECT_COMBINATIONS\n"
                              "EFFECT_COMBINATION EFFECTS EFFECT \"bump\" EFFECTS_END SHADERS\n"
                              " VERTEX_SHADER \"attr.vert\" FRAGMENT_SHADER \"plain.frag\" SHADERS_END\n"
                              "EFFECT_COMBINATION_END EFFECT_COMBINATIONS_END\n");
    ASSERT_EQ(f.manager.LoadEffectList("attr.txt"), 0);
    std::vector<MaterialEffect> effects;
    const int combination = f.manager.SetupMaterialEffects({0}, {}, {}, effects);
    std::vector<VertexAttribRequest> requests;
    EXPECT_TRUE(f.manager.BindCombination(combination, requests, effects, {}));
    f.manager.UnbindCombination(combination);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].parameterId, f.manager.FindParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT, 1));
    // Meshes find the same id for their tangent attribute.
    EXPECT_EQ(MeshBase::FindParameter("tangent", PS_VERT_ATTRIB_TANGENT, PT_FLOAT, 1), requests[0].parameterId);
    EXPECT_GE(requests[0].location, 0);
    EXPECT_EQ(requests[0].value, 2);
    // The missing attribute was looked up once and is skipped from now on.
    const ProgramParameter& missing = effects[0].parameters[0];
    // Defaults are sorted by name: missing comes before tangent although the list names it second,
    // hence index 0.
    EXPECT_EQ(missing.name, "missing");
    // -2 means looked up and absent, unlike -1, which asks for a lookup at the next bind.
    EXPECT_EQ(missing.location, -2);
    f.manager.ReleaseCombination(combination);
}

// Expects the same picture from an ARB fragment program. No sampler is set here, because the
// program text names texture[0] itself, and the tint reaches it as a local parameter.
TEST(ProgramBinding, ArbCombinationDrawsTheTintedTexture)
{
    Fixture f;
    ASSERT_TRUE(f.gl.IsReady());
    ASSERT_TRUE(f.gl.Extensions()->Has(GLExtensions::ARB_fragment_program));
    LogCapture log;
    ASSERT_EQ(f.manager.LoadEffectList("list.txt"), 0);
    std::vector<MaterialEffect> effects;
    // Without arbTint the set would be that of the GLSL combination.
    const int combination = f.manager.SetupMaterialEffects(
        {f.manager.GetEffectId("arbTint"), f.manager.GetEffectId("tint"), f.manager.GetEffectId("diffuseMap")},
        f.TintValues(), {}, effects);
    ASSERT_TRUE(f.manager.CombinationUsesPrograms(combination));
    EXPECT_EQ(f.manager.GetCombination(combination)->mode, ProgramCombination::MODE_ARB);
    const GLuint texture = GLTestScreen::MakeTexture(2, 2, TEXELS);
    std::vector<VertexAttribRequest> requests;
    f.Draw(combination, effects, requests, texture);
    ExpectTintedTexels(f.gl);
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    // Local parameters found by name; a name no program declares is marked absent.
    for (const MaterialEffect& effect : effects)
        for (const ProgramParameter& parameter : effect.parameters) {
            const int expected = parameter.name == "tintColor" ? 2 : parameter.name == "pulse" ? 5 : -2;
            EXPECT_EQ(parameter.location, expected) << parameter.name;
        }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    f.manager.ReleaseCombination(combination);
    glDeleteTextures(1, &texture);
    EXPECT_TRUE(log.Lines().empty());
}

// A program that GL refuses does not fail the list: its entry and its combination stay, with a GL
// name of 0. Binding still returns true but leaves fixed-function drawing in force, so the trouble
// shows in the log and not in the return values.
TEST(ProgramBinding, BrokenProgramsAreLoggedAndBindNothing)
{
    Fixture f;
    ASSERT_TRUE(f.gl.IsReady());
    f.files.Write("broken.frag", "void main()\n{\n gl_FragColor = nosuch;\n}\n");
    f.files.Write("broken.fp", "!!ARBfp1.0\nNOSUCH result.color, fragment.color;\nEND\n");
    // The description is valid though empty, so loading gets as far as GL and the unknown
    // instruction causes the refusal.
    f.files.Write("broken.fp.desc", "PARAMETERS_BEGIN END_OF_PARAMETERS\n");
    f.files.Write("broken.txt", "EFFECT_LIST EFFECT NAME \"a\" EFFECT_DESC_END EFFECT NAME \"b\" EFFECT_DESC_END\n"
                                "EFFECT_LIST_END EFFECT_COMBINATIONS\n"
                                "EFFECT_COMBINATION EFFECTS EFFECT \"a\" EFFECTS_END SHADERS\n"
                                " VERTEX_SHADER \"v.vert\" FRAGMENT_SHADER \"broken.frag\" SHADERS_END\n"
                                "EFFECT_COMBINATION_END\n"
                                "EFFECT_COMBINATION EFFECTS EFFECT \"b\" EFFECTS_END SHADERS\n"
                                " FRAGMENT_PROGRAM \"broken.fp\" SHADERS_END\n"
                                "EFFECT_COMBINATION_END EFFECT_COMBINATIONS_END\n");
    LogCapture log;
    ASSERT_EQ(f.manager.LoadEffectList("broken.txt"), 0);
    EXPECT_TRUE(log.Contains("broken.frag does not compile"));
    EXPECT_TRUE(log.Contains("nosuch"));   // GL's own info log
    EXPECT_TRUE(log.Contains("does not link"));
    EXPECT_TRUE(log.Contains("ARB program broken.fp refused"));

    std::vector<MaterialEffect> effects;
    const int glsl = f.manager.SetupMaterialEffects({0}, {}, {}, effects);
    EXPECT_EQ(f.manager.GetCombination(glsl)->glProgram, 0u);
    std::vector<VertexAttribRequest> requests;
    EXPECT_TRUE(f.manager.BindCombination(glsl, requests, effects, {}));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    f.manager.UnbindCombination(glsl);

    const int arb = f.manager.SetupMaterialEffects({1}, {}, {}, effects);
    EXPECT_EQ(f.manager.GetProgram(f.manager.GetCombination(arb)->programIds[0])->handle, 0u);
    EXPECT_TRUE(f.manager.BindCombination(arb, requests, effects, {}));
    EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB));
    f.manager.UnbindCombination(arb);
    // glGetError returns one recorded error per call, so the loop runs until those left by the
    // refused program are taken out.
    while (glGetError() != GL_NO_ERROR) {
    }
    f.manager.ReleaseCombination(glsl);
    f.manager.ReleaseCombination(arb);
}

// In lazy mode the list only records what belongs together: combination and programs stay pending,
// without GL objects, until SetupMaterialEffects selects them. FindCombination completes nothing,
// so the pending flags can be checked after it.
TEST(ProgramBinding, LazyCombinationsCompleteOnSelection)
{
    Fixture f;
    ASSERT_TRUE(f.gl.IsReady());
    // Has to come before LoadEffectList, which would otherwise build the programs while it reads
    // the list.
    f.manager.SetLazy(true);
    ASSERT_EQ(f.manager.LoadEffectList("list.txt"), 0);
    const int combination = f.manager.FindCombination({0, 1});
    ASSERT_GE(combination, 0);
    EXPECT_EQ(f.manager.GetCombination(combination)->pending, 1);
    EXPECT_EQ(f.manager.GetCombination(combination)->glProgram, 0u);
    for (int32_t id : f.manager.GetCombination(combination)->programIds)
        EXPECT_EQ(f.manager.GetProgram(id)->pending, 1);

    std::vector<MaterialEffect> effects;
    EXPECT_EQ(f.manager.SetupMaterialEffects({0, 1}, f.TintValues(), {}, effects), combination);
    EXPECT_EQ(f.manager.GetCombination(combination)->pending, 0);
    EXPECT_NE(f.manager.GetCombination(combination)->glProgram, 0u);
    for (int32_t id : f.manager.GetCombination(combination)->programIds) {
        EXPECT_EQ(f.manager.GetProgram(id)->pending, 0);
        EXPECT_NE(f.manager.GetProgram(id)->handle, 0u);
    }
    effects[0].parameters[0].SetSamplerTexture(DIFFUSE_TEXTURE);
    const GLuint texture = GLTestScreen::MakeTexture(2, 2, TEXELS);
    std::vector<VertexAttribRequest> requests;
    f.Draw(combination, effects, requests, texture);
    ExpectTintedTexels(f.gl);

    // Re-creating everything keeps ids and still draws the same.
    f.manager.RecreateAll();
    // The stored locations belong to the program object that was replaced. Setting them to -1
    // makes the next bind look them up in the new one, where an old number might name another
    // uniform.
    for (MaterialEffect& effect : effects)
        for (ProgramParameter& parameter : effect.parameters)
            parameter.location = -1;
    f.Draw(combination, effects, requests, texture);
    ExpectTintedTexels(f.gl);
    f.manager.ReleaseCombination(combination);
    glDeleteTextures(1, &texture);
}

// The game's own shader data as packed into GameData.vfs: every quality list loads, and every program
// compiles and links.
TEST(ProgramBinding, GameDataQualitiesBuildEveryCombination)
{
    GLTestScreen gl;
    ASSERT_TRUE(gl.IsReady());
    ASSERT_TRUE(std::filesystem::exists(TESSARINE_GAME_DATA));
    olk::CFatVirtualFileSystem archive(TESSARINE_GAME_DATA, olk::VFS_READ | olk::VFS_NO_CHECK);
    LogCapture log;
    for (int level = 0; level < 5; ++level) {
        const char* quality = ProgramManager::GetQualityName(level);
        SCOPED_TRACE(quality);
        // A new manager per level starts with an empty registry, so an effect found below was
        // registered by this quality and not by the one before.
        ProgramManager manager;
        manager.SetEnabledKinds(gl.Extensions(), true, true, true, true);
        manager.SetFileSystem(&archive);
        ASSERT_EQ(manager.LoadQuality(quality, nullptr), 0);
        for (const char* effect : {"diffuseMap", "lightmap", "tint", "shadowmap", "ground_blend3_ga", "scroll"})
            EXPECT_GE(manager.GetEffectId(effect), 0) << effect;
        int withPrograms = 0;
        // Ids are slot numbers, and a slot can be empty; GetCombination then returns null.
        for (uint32_t id = 0; id < manager.GetCombinationSlotCount(); ++id) {
            const ProgramCombination* combination = manager.GetCombination(int(id));
            if (!combination)
                continue;
            withPrograms += manager.CombinationUsesPrograms(int(id));
            if (combination->mode == ProgramCombination::MODE_GLSL) {
                EXPECT_NE(combination->glProgram, 0u);
            }
            for (int32_t program : combination->programIds)
                EXPECT_NE(manager.GetProgram(program)->handle, 0u) << manager.GetProgram(program)->fileName;
        }
        // Level 4, very_low, must have no combination that uses programs, while levels 0 to 3 must
        // each have at least one.
        EXPECT_EQ(withPrograms > 0, level < 4);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
}
