/*
 * Exercises the material manager through Google Test: creating, sharing, purging, listing, varying
 * and drawing materials. MaterialWorld builds the managers in dependency order and registers them
 * as the defaults of Material; Plain and Numbered supply simple inputs. Table and text tests can
 * run on a world without GL extensions, while MaterialManagerGL adds a screen and an archive, and
 * its DrawQuad wraps begin, draw and end so that ShowsStone can compare pixels afterwards. A new
 * entry starts with no references, so a test that deletes one through Release calls AddRef first,
 * and a test that wants an entry to outlive EndOfList references it beforehand.
 */
#include "libvorrel/render/materials/MaterialManager.h"

#include "tests/libvorrel/render/LogCapture.h"
#include "tests/libvorrel/render/MaterialTestTextures.h"
#include "tests/libvorrel/render/QuadMesh.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "tests/libvorrel/render/GLTestScreen.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// The managers of a GL window as far as materials need them.
struct MaterialWorld
{
    // Stays null until ReadGameShaders. The program manager gets a raw pointer to it, so it is
    // declared first and reset last: the file system has to outlive its reader.
    std::unique_ptr<olk::CFatVirtualFileSystem> gameData;
    std::unique_ptr<TextureManager> textures;
    std::unique_ptr<TexAnimManager> animations;
    std::unique_ptr<ProgramManager> programs;
    std::unique_ptr<MaterialManager> materials;

    // With null extensions the world serves tests that never touch GL. The order of construction
    // is fixed by the raw pointers passed along: textures go into animations, and animations and
    // programs go into materials.
    explicit MaterialWorld(const GLExtensions* extensions = nullptr)
    {
        textures = std::make_unique<TextureManager>(false, false, 1);
        textures->Init(extensions, 1);
        animations = std::make_unique<TexAnimManager>(textures.get());
        programs = std::make_unique<ProgramManager>();
        materials = std::make_unique<MaterialManager>(animations.get(), programs.get());
        // A Material built without naming a manager takes its managers from these defaults. Each
        // new world sets them again, which is why the test with two worlds hands the texture
        // manager to its Material explicitly.
        Material::SetDefaultManagers(textures.get(), animations.get(), programs.get());
    }

    // Takes the managers down against the order of construction, so that none is destroyed while
    // another still holds a raw pointer to it. Entries release their textures through the
    // animations, hence the materials go first.
    ~MaterialWorld()
    {
        // The defaults are static and would otherwise point at destroyed managers in the next
        // test. FirstManagerLendsMaterialsItsManagers asserts that they are null when it starts,
        // so it depends on this line.
        Material::SetDefaultManagers(nullptr, nullptr, nullptr);
        materials.reset();
        programs.reset();
        animations.reset();
        textures.reset();
        gameData.reset();
    }

    // Switches on the four kinds of program at once. The tests that look only at blend and alpha
    // state call SetEnabledKinds themselves with four false values, to keep programs out of the
    // picture.
    void EnableShaders(const GLExtensions* extensions)
    {
        programs->SetEnabledKinds(extensions, true, true, true, true);
    }

    // Programs and effect lists come from the game's packed data.
    void ReadGameShaders()
    {
        gameData = std::make_unique<olk::CFatVirtualFileSystem>(TESSARINE_GAME_DATA, olk::VFS_READ | olk::VFS_NO_CHECK);
        // Has to precede LoadQuality, which looks up its effect lists and programs by name.
        // Ownership stays with gameData; the program manager gets only the pointer.
        programs->SetFileSystem(gameData.get());
    }

    // The GL state the window sets at start-up and materials restore.
    static void SetGLDefaults()
    {
        // These values are the reference for the checks after EndMaterial. The blend and alpha
        // functions are set although both tests end up disabled: GL keeps a function apart from
        // its enable flag, so a test can still query GL_SRC_ALPHA or GL_GREATER while blending is
        // off.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glAlphaFunc(GL_GREATER, 0.5f);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
    }

    // Returns the manager's result: 0 for a list read to its end, -1 for a refused one. The ids of
    // the materials read come from GetLoadedIds, also after a refusal.
    int ReadList(const std::string& text)
    {
        TextLoader loader(text.c_str());
        return materials->ReadList(loader);
    }

    // Returns the written text and replaces the entries of ids in place with their numbers in that
    // text, so a caller that still needs the manager's ids must pass a copy.
    std::string WriteList(std::vector<int>& ids)
    {
        MDSTextOutStream out(false);
        // A non-fatal check, since Google Test's ASSERT macros return without a value and so do
        // not compile in a function returning a string. After a failure the caller goes on with
        // whatever text was written.
        EXPECT_EQ(materials->WriteList(out, ids), 0);
        return out.MemoryText();
    }
};

// Leaves everything but the name at its default. Names play no part in sharing, so two materials
// from here are equal until a test sets something else, and an untouched one is equal to the empty
// material at id 0.
Material Plain(const char* name)
{
    Material material;
    material.name = name;
    return material;
}

// A distinct material for each number: alpha-tested with its own reference.
Material Numbered(int number)
{
    Material material = Plain("numbered");
    material.alphaTest = 1;
    // The reference enters the key times 163,200,000, so neighbouring numbers lie about 1632
    // apart: number 1 gives 0.00001 and number 77 gives 0.00077. The numbers used in the tests end
    // at 20000, a reference of 0.2.
    material.alphaRef = float(number) / 100000.0f;
    return material;
}

// Four texels of four bytes: red, green, then blue, white. With a different colour in each corner,
// a flipped or mirrored picture cannot pass ShowsStone.
const std::vector<uint8_t> TEXELS = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Suited only to states with a single value, as GL would write past the one integer for the
// others; the blend colour is therefore read with glGetFloatv into four floats. If GL refuses the
// name, the result is 0 and the error stays for glGetError.
GLint GetInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// A screen of the GL context with the managers of a window on it, and an archive holding "stone.tga"
// (TEXELS).
class MaterialManagerGL : public testing::Test
{
protected:
    // The members, including the world, are built before this runs. A failed ASSERT here makes
    // Google Test skip the test body, so no test draws without a ready context.
    void SetUp() override
    {
        ASSERT_TRUE(gl.IsReady());
        archive.Write("stone.tga", TestTga(2, 2, TEXELS));
    }

    // The game's effect lists and programs at a quality; false when the quality does not load.
    bool UseGameShaders(const char* quality)
    {
        // The file system must be in place and the kinds enabled before the quality is loaded,
        // because loading reads the lists and makes the programs.
        world.ReadGameShaders();
        world.EnableShaders(gl.Extensions());
        return world.programs->LoadQuality(quality, nullptr) == 0;
    }

    // Clears the screen and draws its quad with the material; whileBound sees the vertex flags and the
    // unit map that BeginMaterial gave back, before the quad is drawn. The map starts at unitFill.
    void DrawQuad(int id, const std::function<void(int vertexFlags, const int* unitMap)>& whileBound = {},
                  int vertexFlags = 3, int unitFill = -1)
    {
        // Without clearing, a second draw in the same test could pass on the pixels of the first,
        // as in the test that recreates the programs.
        gl.Clear();
        int unitMap[MaterialSource::UNIT_COUNT];
        // A fill other than -1 reveals whether BeginMaterial writes the units the material does
        // not use: the lightmap test fills with 7 and expects -1 from unit 2 onwards.
        for (int& unit : unitMap)
            unit = unitFill;
        std::vector<VertexAttribRequest> requests;
        // BeginMaterial changes vertexFlags and unitMap in place. Both then go only to the
        // callback; the screen's quad is drawn without them.
        world.materials->BeginMaterial(id, 0, vertexFlags, unitMap, requests);
        if (whileBound)
            whileBound(vertexFlags, unitMap);
        // The callback has already run at this point, so it must leave the GL state as it found
        // it, the active texture unit included, or this draw and EndMaterial work on the wrong
        // state.
        gl.DrawQuad();
        world.materials->EndMaterial(id, 0);
    }

    // Whether the screen shows the stone texture, each texel's colour times shade / 255. The screen's
    // quad shows it upside down: the image's bottom row is at t = 0, which the quad puts at the top.
    testing::AssertionResult ShowsStone(bool upright = false, int shade = 255) const
    {
        // Probes one pixel for each texel, at 1 or 6 in both directions. With upright false, row 0
        // gives 1 - 0 = 1 and is looked for at y = 6, so red is expected at (1, 6); with upright
        // true it is expected at (1, 1).
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const uint8_t* texel = &TEXELS[size_t(row * 2 + column) * 4];
                // Shade scales the three colours but not alpha. For shade 128 red becomes 255 *
                // 128 / 255 = 128 and expects (128, 0, 0, 255); for 255 the texel is unchanged.
                std::array<int, 4> expected = {texel[0] * shade / 255, texel[1] * shade / 255,
                                               texel[2] * shade / 255, texel[3]};
                // Keeps the assertion result instead of a bool, so that the message of the first
                // pixel that differs reaches the test's output.
                const testing::AssertionResult near =
                    gl.PixelNear(column == 0 ? 1 : 6, (upright ? row : 1 - row) == 0 ? 1 : 6, expected);
                if (!near)
                    return near;
            }
        return testing::AssertionSuccess();
    }

    // The order of these members matters: the context exists before the world asks for its
    // extensions, and, as members are destroyed in reverse, the world gives back its textures and
    // programs while the context is still there.
    GLTestScreen gl;
    ResourceArchive archive;
    MaterialWorld world{gl.Extensions()};
};
}

// Id 0 is permanent and read-only: reference counting succeeds on it but never deletes it, colour
// changes are ignored and a purge passes it by. Ids that name no entry, such as -1 and 7, are
// refused and do not fall back to it.
TEST(MaterialManager, EmptyMaterialAtIdZero)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    const MaterialEntry* empty = materials.FindEntry(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->name, "empty material");
    EXPECT_EQ(materials.FindEntry(1), nullptr);
    EXPECT_EQ(materials.GetSlotCount(), 500u);
    EXPECT_TRUE(materials.AddRef(0));
    EXPECT_TRUE(materials.Release(0, true));
    EXPECT_TRUE(materials.Release(0, true));   // down to 0 and below: kept
    EXPECT_NE(materials.FindEntry(0), nullptr);
    // Asks for green 0. The check for colour[1] below still finds 1, which shows that the call
    // left the empty material white.
    materials.SetColour(0, 1, 0, 0, 1);
    float colour[4] = {};
    materials.GetColour(0, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 1.0f);
    materials.PurgeUnused();
    EXPECT_NE(materials.FindEntry(0), nullptr);
    EXPECT_FALSE(materials.Release(-1, true));
    EXPECT_FALSE(materials.AddRef(-1));
    Material back;
    EXPECT_FALSE(materials.GetMaterial(back, -1));
    EXPECT_FALSE(materials.GetMaterial(back, 7));
    EXPECT_TRUE(materials.GetMaterial(back, 0));
    EXPECT_EQ(back.name, "empty material");
}

// Pins the key as a number, because the key chooses the bucket in which an equal material is
// searched. A changed formula shows up here before it shows up as materials that no longer share.
TEST(MaterialManager, KeysFollowTheFormula)
{
    Material material;
    // Traced: GL_GREATER is 516, and 20 x 516 = 10,320; the default reference 0.5 gives
    // 81,600,000; together they make 81,610,320.
    EXPECT_EQ(material.Key(), 81610320u);   // 20 x GL_GREATER + 0.5 x 163,200,000
    material.enabledEffects = {1, 2};
    material.disabledEffects = {3};
    // Effects add to the alpha terms and do not replace them, and enabled and disabled ones both
    // count, so switching an effect moves a material to another key.
    EXPECT_EQ(material.Key(), 81610320u + 51u * 65536u + 21u);
    Material blended;
    blended.blendMode = BM_CUSTOM;
    blended.blendParams = std::make_unique<BlendParams>();
    blended.twoSided = 1;
    // 0x303 x 65536 + 0x302 x 65536 + 0x8006 x 32000 + 0x303 + 0x302 + (1 + 4), then the alpha terms.
    const double blend = 771.0 * 65536 + 770.0 * 65536 + 32774.0 * 32000 + 771 + 770 + 5;
    // The blend sum is 1,149,760,522 and the alpha terms raise it to 1,231,370,842, which still
    // fits in 32 bits. It goes through uint64_t because converting a double beyond the range of
    // the target type is undefined.
    EXPECT_EQ(blended.Key(), uint32_t(uint64_t(blend)) + 81610320u);
}

// Checks when CreateMaterial gives back an existing id. The unique flag works both ways: a unique
// material takes a slot of its own even if an equal one exists, and later shared requests still
// find the shared entry and not a unique one.
TEST(MaterialManager, EqualMaterialsShareAndUniqueOnesDoNot)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    Material first = Plain("first");
    first.twoSided = 1;
    Material second = Plain("second");
    second.twoSided = 1;
    const int id = materials.CreateMaterial(first, false);
    // The first free id is 1, since the empty material occupies 0.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(materials.CreateMaterial(second, false), id);
    EXPECT_EQ(materials.FindEntry(id)->name, "first");   // the first name is kept
    // Creating does not count as a use, not even the second time. The caller has to call AddRef,
    // or PurgeUnused may remove the entry.
    EXPECT_EQ(materials.FindEntry(id)->refCount, 0);

    const int unique1 = materials.CreateMaterial(first, true);
    const int unique2 = materials.CreateMaterial(first, true);
    EXPECT_NE(unique1, id);
    EXPECT_NE(unique2, unique1);
    EXPECT_EQ(materials.CreateMaterial(first, false), id);

    // Alpha function and reference count in the key even with the alpha test off: equal materials,
    // different buckets, two entries.
    Material less = Plain("less");
    // 0x0201 is GL_LESS, 3 below GL_GREATER, so the key is 3 x 20 = 60 smaller: 81,610,260 against
    // 81,610,320. The search stays in one bucket and so never meets the equal material in the
    // other.
    less.alphaFunc = 0x0201;
    Material greater = Plain("greater");
    EXPECT_NE(less.Key() % MaterialManager::BUCKET_COUNT, greater.Key() % MaterialManager::BUCKET_COUNT);
    const int a = materials.CreateMaterial(less, false);
    const int b = materials.CreateMaterial(greater, false);
    EXPECT_NE(a, b);
    // Compare ignores the alpha function while both alpha tests are off. Result 0 therefore means
    // equal in effect and does not promise equal ids.
    EXPECT_EQ(materials.Compare(a, b), 0);
}

// Follows the table from its first 500 slots through two growth steps of 100. Slot 0 is taken from
// the start, so 499 new materials fill the table, and ids are handed out in ascending order while
// nothing has been freed.
TEST(MaterialManager, TableGrowsAndReusesIdsFirstInFirstOut)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    for (int i = 1; i < 500; ++i) {
        Material material = Numbered(i);
        ASSERT_EQ(materials.CreateMaterial(material, false), i);
    }
    EXPECT_EQ(materials.GetSlotCount(), 500u);
    Material next = Numbered(500);
    // The table is full here, so this material forces it to grow: it gets id 500, the first of the
    // new slots, and the count goes from 500 to 600.
    EXPECT_EQ(materials.CreateMaterial(next, false), 500);
    EXPECT_EQ(materials.GetSlotCount(), 600u);
    // Takes the remaining new slots, 501 to 599. With no other free id left, the next part sees
    // just the order of the freed ones.
    for (int i = 501; i < 600; ++i) {
        Material material = Numbered(i);
        ASSERT_EQ(materials.CreateMaterial(material, false), i);
    }
    // Freed ids come back in the order they were freed, after the ids that were free before them.
    for (int id : {7, 3, 450}) {
        // The entries have no references yet. The count has to go up to 1 so that Release brings
        // it to 0 and deletes the entry.
        materials.AddRef(id);
        EXPECT_TRUE(materials.Release(id, true));
        EXPECT_EQ(materials.FindEntry(id), nullptr);
    }
    for (int expected : {7, 3, 450}) {
        // The numbers 1007, 1003 and 1450 match no living material; a number already in the table
        // would return the existing id and free slots would not be tested.
        Material material = Numbered(1000 + expected);
        EXPECT_EQ(materials.CreateMaterial(material, false), expected);
    }
    Material overflow = Numbered(5000);
    EXPECT_EQ(materials.CreateMaterial(overflow, false), 600);
    EXPECT_EQ(materials.GetSlotCount(), 700u);
    // Nothing referenced them: purging leaves the empty material alone.
    materials.PurgeUnused();
    for (uint32_t id = 1; id < materials.GetSlotCount(); ++id)
        EXPECT_EQ(materials.FindEntry(int(id)), nullptr);
}

// Walks through the queries and SetBlended. The class is 0 for opaque, 1 for alpha-tested and 2
// for blended materials, and blending outranks the alpha test: BM_DEFAULT with alpha test 1 gives
// 2.
TEST(MaterialManager, RenderClassesAndQueries)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    struct Case { int blendMode; int alphaTest; int renderClass; };
    const Case cases[] = {{BM_NONE, 0, 0}, {BM_NONE, 1, 1}, {BM_DEFAULT, 1, 2}, {BM_SCREEN, 0, 2}};
    for (const Case& c : cases) {
        Material material = Plain("m");
        material.blendMode = c.blendMode;
        material.alphaTest = uint8_t(c.alphaTest);
        const int id = materials.CreateMaterial(material, false);
        EXPECT_EQ(materials.GetRenderClass(id), c.renderClass);
        EXPECT_EQ(materials.GetBlendMode(id), c.blendMode);
        EXPECT_EQ(materials.GetAlphaTest(id), c.alphaTest != 0);
    }
    Material material = Plain("m");
    material.twoSided = 1;
    const int id = materials.CreateMaterial(material, false);
    EXPECT_NE(id, 0);
    // The material is not blended already, so the same id comes back and no entry is made.
    // Switching blending on yields a different id and leaves this one as it was.
    EXPECT_EQ(materials.SetBlended(id, false), id);
    const int blended = materials.SetBlended(id, true);
    EXPECT_NE(blended, id);
    EXPECT_EQ(materials.GetBlendMode(blended), BM_DEFAULT);
    // The unblended variant keeps the blend parameters, which count in its key: another entry.
    const int unblended = materials.SetBlended(blended, false);
    EXPECT_EQ(materials.GetBlendMode(unblended), BM_NONE);
    // Asking again on the unblended variant returns it unchanged, so repeated calls do not pile up
    // entries.
    EXPECT_EQ(materials.SetBlended(unblended, false), unblended);
    materials.SetColour(id, 0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(materials.GetColourPtr(id)[2], 0.75f);
    EXPECT_EQ(materials.GetAlphaFunc(id), 0x0204);
    EXPECT_EQ(materials.GetAlphaRef(id), 0.5f);
    EXPECT_EQ(materials.GetTextureCount(id), 0);
    EXPECT_FALSE(materials.SetTextureTime(-1, 0, 1.0f));
}

// Chooses a material in which each checked setting differs from SetGLDefaults, so a setting that
// EndMaterial forgets cannot look right by chance. With the four program kinds disabled, only
// fixed-pipeline state is involved.
TEST_F(MaterialManagerGL, EndMaterialRestoresTheGLState)
{
    world.programs->SetEnabledKinds(gl.Extensions(), false, false, false, false);
    MaterialWorld::SetGLDefaults();
    MaterialManager& materials = *world.materials;
    ASSERT_EQ(world.ReadList("MATERIAL 0 \"glass\"\n TWO_SIDED\n BLENDMODE BM_CUSTOM\n"
                             " BLEND_PARAMS_BEGIN BLENDEQUATION MAX SRCRGB ONE DSTRGB ONE SRCALPHA ZERO DSTALPHA ONE\n"
                             "  BLENDCOLOR 0.5 0.25 0 1 BLEND_PARAMS_END\n"
                             " ALPHATEST 1 ALPHAFUNC LEQUAL ALPHAREF 0.25\nEND_OF_MATERIAL\nEND_OF_MATERIAL_LIST\n"),
              0);
    const int id = materials.GetLoadedIds()[0];
    // Starts without flags, so the bit 2 found after BeginMaterial must have been added by it; the
    // list text does not ask for REQUIRES_COLOR.
    int vertexFlags = 0;
    int unitMap[MaterialSource::UNIT_COUNT];
    std::vector<VertexAttribRequest> requests;
    EXPECT_EQ(materials.BeginMaterial(id, 0, vertexFlags, unitMap, requests), 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));   // no textures
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_MAX);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(GetInt(GL_ALPHA_TEST_FUNC), GL_LEQUAL);
    EXPECT_EQ(vertexFlags & 2, 2);
    materials.EndMaterial(id, 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    // Colour and alpha factors are checked separately because the material set them separately:
    // ONE for colour and ZERO for alpha. Restoring must bring both pairs back to the common
    // function.
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_ALPHA_TEST_FUNC), GL_GREATER);
    GLfloat reference = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    EXPECT_FLOAT_EQ(reference, 0.5f);
    // Filled with ones so that the expected zeros can come only from GL. The material's blend
    // colour was 0.5 0.25 0 1, which makes the last component the telling one: it has to go from 1
    // to 0.
    GLfloat blendColour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_BLEND_COLOR, blendColour);
    EXPECT_EQ(blendColour[0], 0.0f);
    EXPECT_EQ(blendColour[3], 0.0f);
    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    // GL holds an error until it is asked for, so this one check covers the calls made earlier in
    // the test too.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The factors ONE_MINUS_DST_COLOR and ONE compute s * (1 - d) + d. For s = 0.5 and d = 0.5 that is
// 0.75: the result brightens but does not exceed 1.
TEST_F(MaterialManagerGL, ScreenBlendingUsesInverseDestination)
{
    world.programs->SetEnabledKinds(gl.Extensions(), false, false, false, false);
    MaterialWorld::SetGLDefaults();
    Material screen = Plain("screen");
    screen.blendMode = BM_SCREEN;
    const int id = world.materials->CreateMaterial(screen, false);
    int vertexFlags = 0;
    int unitMap[MaterialSource::UNIT_COUNT];
    std::vector<VertexAttribRequest> requests;
    world.materials->BeginMaterial(id, 0, vertexFlags, unitMap, requests);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE);
    world.materials->EndMaterial(id, 0);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
}

// Pins what the reader accepts, ignores and shares. The third material repeats the contents of the
// first with another name and another pass start, to show that neither keeps it from sharing the
// first one's id.
TEST(MaterialManager, ListsReadAsTheFormatSays)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    // A list without materials is valid and leaves nothing loaded; wholly empty text is refused,
    // as the test of malformed lists shows.
    EXPECT_EQ(world.ReadList("END_OF_MATERIAL_LIST"), 0);
    EXPECT_TRUE(materials.GetLoadedIds().empty());

    ASSERT_EQ(world.ReadList("MATERIAL 0 \"a\" DIFFUSE_COLOR 1 0 0 AMBIENT_COLOR 0 0 0 SPECULAR_LEVEL 3\n"
                             " FIXED_PASS 0 STARTS_AT 12 FIXED_PASS 1 STARTS_AT 40 REQUIRES_COLOR\n"
                             " REQUIRED_TEXCOORDS 2 0 1 LIGHTMAP 1\nEND_OF_MATERIAL\n"
                             "MATERIAL 1 \"b\" ALPHATEST 1 END_OF_MATERIAL\n"
                             "MATERIAL 2 \"c\" DIFFUSE_COLOR 1 0 0 FIXED_PASS 0 STARTS_AT 99 REQUIRES_COLOR\n"
                             " REQUIRED_TEXCOORDS 2 0 1 LIGHTMAP 1 END_OF_MATERIAL\n"
                             "END_OF_MATERIAL_LIST"),
              0);
    const std::vector<int>& loaded = materials.GetLoadedIds();
    ASSERT_EQ(loaded.size(), 3u);
    const MaterialEntry* a = materials.FindEntry(loaded[0]);
    EXPECT_EQ(a->colour.x, 1.0f);
    EXPECT_EQ(a->colour.y, 1.0f);   // DIFFUSE_COLOR changes nothing
    // The starts are stored in the order of the passes. As the third material shares this entry,
    // its start 99 is dropped and the passes of the first reader stay.
    EXPECT_EQ(a->fixedPasses, (std::vector<int32_t>{12, 40}));
    EXPECT_EQ(a->flags, 3);
    EXPECT_EQ(a->lightmapStage, 1);
    const MaterialEntry* b = materials.FindEntry(loaded[1]);
    EXPECT_TRUE(b->fixedPasses.empty());   // nothing carries over from the material before
    EXPECT_EQ(b->alphaTest, 1);
    EXPECT_EQ(loaded[2], loaded[0]);   // equal contents share an id (fixed passes are not compared)

    // Nobody referenced them: completing the list deletes them.
    materials.AddRef(loaded[1]);
    EXPECT_TRUE(materials.EndOfList());
    EXPECT_TRUE(materials.GetLoadedIds().empty());
    EXPECT_EQ(materials.FindEntry(loaded[0]), nullptr);
    EXPECT_NE(materials.FindEntry(loaded[1]), nullptr);
    // The return value tells whether anything was deleted. The list has been completed already, so
    // this call has nothing left to delete.
    EXPECT_FALSE(materials.EndOfList());
}

// Each text breaks one rule, and loaded is the number of materials finished before the break.
// Those stay in the table: a refused list is not rolled back.
TEST(MaterialManager, MalformedListsFailWithAReason)
{
    // The reason is a part of the logged message, not the whole of it, so the wording around it
    // may change without touching the table.
    struct Case { const char* text; const char* reason; size_t loaded; };
    const Case cases[] = {
        {"MATERIAL 0 \"a\" STARTS_AT 3 END_OF_MATERIAL END_OF_MATERIAL_LIST", "unexpected word", 0},
        {"MATERIAL 0 \"a\" FIXED_PASS 0 12 END_OF_MATERIAL END_OF_MATERIAL_LIST", "FIXED_PASS without STARTS_AT", 0},
        {"MATERIAL 0 \"a\" NONSENSE END_OF_MATERIAL END_OF_MATERIAL_LIST", "unexpected word", 0},
        {"MATERIAL 0 \"a\" BM_NONE END_OF_MATERIAL END_OF_MATERIAL_LIST", "unexpected word", 0},
        {"MATERIAL 0 \"a\" END_OF_MATERIAL MATERIAL 1 \"b\" MATERIAL 2 \"c\"", "unexpected word", 1},
        {"MATERIAL 0 \"a\" END_OF_MATERIAL TWO_SIDED", "where MATERIAL", 1},
        {"MATERIAL 0 \"a\" BLENDMODE BM_CUSTOM BLEND_PARAMS_BEGIN SRCRGB ONE", "inside BLEND_PARAMS_BEGIN", 0},
        {"MATERIAL 0 \"a\" TEXTURE 16 FILE_NAME \"x.tga\" END_OF_TEXTURE END_OF_MATERIAL", "outside 0 to 15", 0},
        {"MATERIAL 0 \"a\" TEXTURE -1 END_OF_TEXTURE END_OF_MATERIAL", "outside 0 to 15", 0},
        {"MATERIAL 0 \"a\" TEXTURE 0 NONSENSE END_OF_TEXTURE END_OF_MATERIAL", "texture description not read", 0},
        {"MATERIAL 0 \"a\" TEXTURE 0 FILE_NAME", "texture description not read", 0},
        {"MATERIAL 0 \"a\" REQUIRED_TEXCOORDS 1000000000 1 END_OF_MATERIAL", "REQUIRED_TEXCOORDS", 0},
        {"MATERIAL 0 \"a\" TWO_SIDED", "the input ends", 0},
        {"MATERIAL", "the input ends", 0},
        {"", "where MATERIAL", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A world for each case, so that ids loaded by one refused list cannot count towards the
        // next.
        MaterialWorld world;
        LogCapture log;
        EXPECT_EQ(world.ReadList(c.text), -1);
        EXPECT_EQ(world.materials->GetLoadedIds().size(), c.loaded);
        // The last logged line is printed when the reason is missing; the check for an empty log
        // is needed because back() on an empty vector is undefined.
        EXPECT_TRUE(log.Contains(c.reason)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains("file:MaterialManager_Lists.cpp line:"));   // where the list was refused
    }
}

// Numbers in the text start at 0 and follow the first appearance of each id. Traced for {a, 0, a,
// b}: a becomes 0, the empty material becomes -1 and is not written, the second a reuses 0, and b
// becomes 1.
TEST(MaterialManager, WritingRenumbersIds)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    Material five = Plain("five");
    five.twoSided = 1;
    Material seven = Plain("seven");
    seven.alphaTest = 1;
    const int a = materials.CreateMaterial(five, false);
    const int b = materials.CreateMaterial(seven, false);
    std::vector<int> ids = {a, 0, a, b};
    const std::string text = world.WriteList(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, -1, 0, 1}));
    EXPECT_NE(text.find("\"five\""), std::string::npos);
    EXPECT_NE(text.find("\"seven\""), std::string::npos);
    EXPECT_EQ(text.find("empty material"), std::string::npos);
    // The first and the last occurrence at the same position mean that there is only one.
    EXPECT_EQ(text.find("\"five\""), text.rfind("\"five\""));   // written once
}

// Reads a list, checks each stored value, writes it, reads it again and writes it again. Equal ids
// and equal text in the second round show that no value is lost or altered on either way.
TEST(MaterialManager, ListsRoundTrip)
{
    MaterialWorld world;
    const std::string list =
        "MATERIAL 0 \"wall\"\n FIXED_PASS 0 STARTS_AT 3\n FIXED_PASS 1 STARTS_AT 17\n TWO_SIDED\n REQUIRES_COLOR\n"
        " REQUIRED_TEXCOORDS 2 0 1\n LIGHTMAP 1\n"
        " BLENDMODE BM_CUSTOM BLEND_PARAMS_BEGIN BLENDEQUATION FUNC_SUBTRACT SRCRGB ONE DSTRGB ONE_MINUS_SRC_COLOR\n"
        "  SRCALPHA CONSTANT_ALPHA DSTALPHA ZERO BLENDCOLOR 0.25 0.5 0.75 1 BLEND_PARAMS_END\n"
        " ALPHATEST 1 ALPHAFUNC GEQUAL ALPHAREF 0.75\n"
        "END_OF_MATERIAL\n"
        "MATERIAL 1 \"screen\" BLENDMODE BM_SCREEN ALPHATEST 0 END_OF_MATERIAL\n"
        "MATERIAL 2 \"plain\" END_OF_MATERIAL\n"
        "END_OF_MATERIAL_LIST\n";
    ASSERT_EQ(world.ReadList(list), 0);
    std::vector<int> ids = world.materials->GetLoadedIds();
    ASSERT_EQ(ids.size(), 3u);
    // The references must be taken before EndOfList, which deletes the loaded materials nobody
    // uses. They also keep the entries alive, so that the second reading can meet them and return
    // the same ids.
    for (int id : ids)
        world.materials->AddRef(id);
    world.materials->EndOfList();
    const MaterialEntry* wall = world.materials->FindEntry(ids[0]);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->fixedPasses, (std::vector<int32_t>{3, 17}));
    EXPECT_EQ(wall->twoSided, 1);
    EXPECT_EQ(wall->flags, 3);
    EXPECT_EQ(wall->lightmapStage, 1);
    EXPECT_EQ(wall->blendMode, BM_CUSTOM);
    ASSERT_NE(wall->blendParams, nullptr);
    EXPECT_EQ(wall->blendParams->equation, GL_FUNC_SUBTRACT);
    EXPECT_EQ(wall->blendParams->sourceRGB, GL_ONE);
    EXPECT_EQ(wall->blendParams->destinationRGB, GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(wall->blendParams->sourceAlpha, GL_CONSTANT_ALPHA);
    EXPECT_EQ(wall->blendParams->destinationAlpha, GL_ZERO);
    EXPECT_EQ(wall->blendParams->colour[2], 0.75f);
    EXPECT_EQ(wall->alphaTest, 1);
    EXPECT_EQ(wall->alphaFunc, GL_GEQUAL);
    EXPECT_EQ(wall->alphaRef, 0.75f);
    EXPECT_TRUE(wall->texCoordSets.empty());   // one set for each texture, and there is none
    EXPECT_EQ(ids[2], 0);   // a material with nothing set is the empty material

    // Works on a copy, since WriteList overwrites the ids and ids is needed below for the
    // comparison.
    std::vector<int> written = ids;
    const std::string text = world.WriteList(written);
    // The empty material is written as -1 and has no block in the text, so the second reading
    // yields two ids where the first yielded three.
    EXPECT_EQ(written, (std::vector<int>{0, 1, -1}));
    // The list asked for two sets, but sets are kept for textures and this material has none, so
    // the writer has nothing to put there.
    EXPECT_EQ(text.find("REQUIRED_TEXCOORDS"), std::string::npos);
    TextLoader again(text.c_str());
    ASSERT_EQ(world.materials->ReadList(again), 0) << text;
    std::vector<int> reread = world.materials->GetLoadedIds();
    EXPECT_EQ(reread, (std::vector<int>{ids[0], ids[1]})) << text;   // the same materials again
    std::vector<int> rewritten = reread;
    EXPECT_EQ(world.WriteList(rewritten), text);   // and the same text
    world.materials->EndOfList();
}

// The PROGRAM entry of a material with a combination: its effects, enabled or not, and the
// parameter values that differ from the effects' defaults.
TEST_F(MaterialManagerGL, WritesTheProgramOfAMaterialWithACombination)
{
    archive.Write("light.tga", TestTga(2, 2, TEXELS));
    ASSERT_TRUE(UseGameShaders("very_high"));
    Material material = Plain("wall");
    material.AddTexture("diffuseTex", "stone.tga", true, true, false, false, false);
    material.AddTexture("lightMapTex", "light.tga", false, false, false, false, false);
    material.AddEffectByName("diffuseMap");
    material.AddEffectByName("lightmap");
    // The effect goes straight into the list of disabled ones, so the material knows the effect
    // and its parameter without drawing with it. Its colour, set below, must be written all the
    // same.
    material.disabledEffects.push_back(world.programs->GetEffectId("tint"));
    const float tint[4] = {0.5f, 0.25f, 1, 1};
    material.SetParameter("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1, tint);
    const int id = world.materials->CreateMaterial(material, false);
    // A negative combination would mean that there is no program entry to write, and the searches
    // below would fail for a less obvious reason.
    ASSERT_GE(world.materials->GetCombination(id), 0);
    std::vector<int> ids = {id};
    const std::string text = world.WriteList(ids);
    for (const char* expected : {"PROGRAM", "\"diffuseMap\" ENABLED", "\"lightmap\" ENABLED",
                                 "\"tint\" DISABLED", "\"tintColor\"", "END_OF_PROGRAM"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The program block belongs inside its material, so its end has to come before the end of the
    // material.
    EXPECT_LT(text.find("END_OF_PROGRAM"), text.find("END_OF_MATERIAL"));
}

// The game's shaders at a quality.
class MaterialManagerQualityGL : public MaterialManagerGL, public testing::WithParamInterface<const char*> {};

// The three qualities cover the three ways of drawing: very_high selects GLSL programs, low
// selects ARB programs and very_low uses none, as the test that changes the quality spells out.
INSTANTIATE_TEST_SUITE_P(Qualities, MaterialManagerQualityGL, testing::Values("very_high", "low", "very_low"));

TEST_P(MaterialManagerQualityGL, TexturedQuadReadsBackTheTexture)
{
    const std::string quality = GetParam();
    MaterialWorld::SetGLDefaults();
    glDisable(GL_CULL_FACE);   // the test's quad winds the other way round
    ASSERT_TRUE(UseGameShaders(quality.c_str()));
    // Starts after the shaders are loaded, so the empty log asked for below concerns making and
    // drawing the material, not loading the quality.
    LogCapture log;
    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", false, false, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = world.materials->CreateMaterial(material, false);
    world.materials->AddRef(id);
    // Guards the meaning of the parameter: without it, a quality that silently fell back to the
    // fixed pipeline would still show the right pixels.
    EXPECT_EQ(world.programs->CombinationUsesPrograms(world.materials->GetCombination(id)), quality != "very_low");
    DrawQuad(id, [](int vertexFlags, const int* unitMap) {
        EXPECT_EQ(unitMap[0], 0);
        EXPECT_EQ(vertexFlags & 1, 1);
    }, world.materials->FindEntry(id)->flags | 3);
    EXPECT_TRUE(ShowsStone());
    // EndMaterial has to leave no program and no texture bound, or the next drawing that knows
    // nothing of materials would pick them up.
    EXPECT_EQ(GetInt(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_TRUE(log.Lines().empty());
    world.materials->Release(id, true);
}

// Covers three ways of altering effects: switching one in place, which keeps the id; materials
// whose set of effects no list names; and the variants for lightmaps, which are entries of their
// own.
TEST_F(MaterialManagerGL, EffectsSwitchInPlaceAndShareTheFallback)
{
    const std::string stone = "stone.tga";
    const std::string light = "light.tga";
    archive.Write("light.tga", TestTga(2, 2, TEXELS));
    ASSERT_TRUE(UseGameShaders("very_high"));
    MaterialManager& materials = *world.materials;
    const int diffuse = world.programs->GetEffectId("diffuseMap");
    const int lightmap = world.programs->GetEffectId("lightmap");
    const int scroll = world.programs->GetEffectId("scroll");

    Material material = Plain("m");
    material.AddTextureStage(stone.c_str(), 0, true, false, false);
    material.AddTextureStage(light.c_str(), 0, false, false, false);
    material.AddEffect(diffuse);
    material.AddEffect(lightmap);
    // Before creation a sampler parameter holds a stage number. CreateMaterial replaces it with
    // the reference of the texture on that stage, which is what lightSampler finds.
    const int32_t stage1 = 1;
    material.SetParameter("lightMapTex", PS_VALUE, PT_SAMPLER_2D, 1, &stage1);
    const int id = materials.CreateMaterial(material, false);
    materials.AddRef(id);
    const MaterialEntry* entry = materials.FindEntry(id);
    ASSERT_EQ(entry->textures.size(), 2u);
    const int index = materials.FindEffectParameter(id, lightmap, "lightMapTex");
    ASSERT_GE(index, 0);
    // Looks the entry up anew at each call, so that it reads the present value. The lightmap was
    // the second effect added and therefore has index 1.
    auto lightSampler = [&] { return materials.FindEntry(id)->effects[1].parameters[size_t(index)].GetSamplerValue(); };
    EXPECT_EQ(lightSampler(), entry->textures[1]);
    const int both = materials.GetCombination(id);

    // Disabling puts the stage number back in the sampler and selects another combination;
    // enabling resolves the number again. The stage number is what makes the way back possible.
    EXPECT_TRUE(materials.SetEffectEnabled(id, lightmap, false));
    EXPECT_EQ(lightSampler(), 1);   // back to its stage number
    EXPECT_NE(materials.GetCombination(id), both);
    EXPECT_TRUE(materials.SetEffectEnabled(id, lightmap, true));
    EXPECT_EQ(lightSampler(), entry->textures[1]);   // the same texture again
    EXPECT_EQ(materials.GetCombination(id), both);
    EXPECT_FALSE(materials.SetEffectEnabled(id, scroll, true));   // not an effect of the material
    EXPECT_TRUE(materials.HasEffect(id, lightmap, true));
    EXPECT_FALSE(materials.HasEffectByName(id, "scroll", false));

    // Sets that no effect list names share one fallback combination.
    Material odd = Plain("odd");
    odd.AddTextureStage(stone.c_str(), 0, true, false, false);
    odd.AddEffect(lightmap);
    odd.AddEffect(scroll);
    Material odder = odd;
    // Two-sidedness makes this a separate entry with the same effects. Two ids with one
    // combination show that the fallback belongs to the set of effects and not to the material.
    odder.twoSided = 1;
    const int first = materials.CreateMaterial(odd, false);
    const int second = materials.CreateMaterial(odder, false);
    ASSERT_NE(first, second);
    EXPECT_TRUE(world.programs->IsFallbackCombination(materials.GetCombination(first)));
    EXPECT_EQ(materials.GetCombination(first), materials.GetCombination(second));
    EXPECT_FALSE(world.programs->CombinationUsesPrograms(materials.GetCombination(first)));

    // Lightmap variants: a new stage once, then the stage's texture is replaced.
    Material single = Plain("single");
    single.AddTextureStage(stone.c_str(), 0, true, false, false);
    const int base = materials.CreateMaterial(single, false);
    const int stoneTexture = materials.GetTextureIndex(base, 0);
    // AddLightmap takes the index of a texture, not a stage or a file name, so the indices are
    // fetched from existing entries: the light image from stage 1 of the first material.
    const int lightTexture = materials.GetTextureIndex(id, 1);
    ASSERT_GE(stoneTexture, 0);
    const int lit = materials.AddLightmap(base, lightTexture, 1);
    EXPECT_NE(lit, base);
    EXPECT_TRUE(materials.HasEffect(lit, lightmap, true));
    EXPECT_EQ(materials.FindEntry(lit)->lightmapStage, 1);
    // This entry has a lightmap already. A second one exchanges the texture and adds no further
    // effect, so the number of effects stays the same while the id still changes.
    const int relit = materials.AddLightmap(lit, stoneTexture, 1);
    EXPECT_NE(relit, lit);
    EXPECT_EQ(materials.FindEntry(relit)->effects.size(), materials.FindEntry(lit)->effects.size());
    // Removing takes the effect out of the variant, so it is found neither enabled nor disabled.
    // SetEffectEnabled with false, by contrast, keeps it in the list.
    const int unlit = materials.RemoveEffect(lit, lightmap);
    EXPECT_FALSE(materials.HasEffect(unlit, lightmap, false));
}

// A quality decides which programs an entry draws with, so a change has to select the combination
// again for the entries in use. The id stays valid throughout, and users need not fetch another.
TEST_F(MaterialManagerGL, ChangingTheQualityReselectsCombinations)
{
    world.ReadGameShaders();
    world.EnableShaders(gl.Extensions());
    MaterialManager& materials = *world.materials;
    materials.ChangeQuality("very_high");
    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", true, true, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = materials.CreateMaterial(material, false);
    // Unique, so it gets an entry of its own despite the equal contents, and it is deliberately
    // left without a reference to serve as the counterpart to id.
    const int unused = materials.CreateMaterial(material, true);
    materials.AddRef(id);
    // The parameter is an id and hides the Material of the same name. The combination is looked up
    // at each call because its number may change with the quality.
    auto mode = [&](int material) {
        return world.programs->GetCombination(materials.GetCombination(material))->mode;
    };
    EXPECT_EQ(mode(id), ProgramCombination::MODE_GLSL);
    materials.ChangeQuality("low");
    EXPECT_EQ(mode(id), ProgramCombination::MODE_ARB);
    EXPECT_EQ(mode(unused), ProgramCombination::MODE_GLSL);   // nobody uses it: left alone
    materials.ChangeQuality("very_low");
    EXPECT_EQ(mode(id), ProgramCombination::MODE_NONE);
    // An unknown quality must not disturb what is selected: the mode stays MODE_NONE, as very_low
    // left it, and a later valid name still works.
    materials.ChangeQuality("nonsense");
    EXPECT_EQ(mode(id), ProgramCombination::MODE_NONE);
    materials.ChangeQuality("high");
    EXPECT_EQ(mode(id), ProgramCombination::MODE_GLSL);
    materials.Release(id, true);
}

// Takes the path through a mesh instead of the screen's own quad, so the flags and the unit map of
// the material also have to lead to the right vertex arrays, in each of the qualities.
TEST_P(MaterialManagerQualityGL, DrawMeshDrawsThroughTheVertexArrays)
{
    VertexArrayManager arrays;
    arrays.SetModeFromExtensionString(gl.Extensions()->GetExtensionString(), false);
    // The manager is a local made current by address. It is taken out again at the end of the
    // test, before the object goes out of scope.
    VertexArrayManager::SetCurrent(&arrays);
    ASSERT_TRUE(UseGameShaders(GetParam()));
    // Culling stays on here: the quad of BuildQuad has to face the viewer, unlike the screen's
    // quad, for which other tests switch culling off.
    MaterialWorld::SetGLDefaults();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // With an identity projection a quad of size 1 covers the whole view, so the pixels at 1 and 6
    // that ShowsStone probes lie on it.
    glLoadIdentity();
    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", false, false, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = world.materials->CreateMaterial(material, false);
    world.materials->AddRef(id);
    MeshBase mesh;
    BuildQuad(mesh, 1.0f, {1, 1, 1, 1});   // the whole view, white
    gl.Clear();
    world.materials->DrawMesh(&mesh, id, 0, -1, nullptr);
    // Selected again so that the pop takes from the projection stack whichever matrix mode
    // DrawMesh has left; popping another stack would leave the identity in place.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(ShowsStone(true));   // t grows upwards with the view: the image stands upright
    // Cleared first, so that the black pixel expected below proves that nothing was drawn and does
    // not depend on the picture before.
    gl.Clear();
    world.materials->DrawMesh(&mesh, 0, 0, -1, nullptr);   // the empty material draws nothing
    EXPECT_TRUE(gl.PixelNear(1, 1, {0, 0, 0, 0}));
    world.materials->Release(id, true);
    VertexArrayManager::SetCurrent(nullptr);
}

// Without programs the first texture goes on unit 0 and the lightmap on unit 1; afterwards both units
// are empty again, unit 1 has texturing off and unit 0 is the active one.
TEST_F(MaterialManagerGL, FixedPipelineLightmapUnitsAreRestored)
{
    // A uniform grey makes the result independent of the lightmap's coordinates: each texel is
    // multiplied by 128 / 255, so red 255 ends up as 128.
    const std::vector<uint8_t> grey = {128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255};
    archive.Write("light.tga", TestTga(2, 2, grey));
    ASSERT_TRUE(UseGameShaders("very_low"));
    MaterialWorld::SetGLDefaults();
    glDisable(GL_CULL_FACE);
    Material material = Plain("lit");
    material.AddTexture("diffuseTex", "stone.tga", false, false, false, false, false);
    material.AddTexture("lightMapTex", "light.tga", false, false, false, false, false);
    material.texCoordSets = {0, 1};
    material.AddEffectByName("diffuseMap");
    material.AddEffectByName("lightmap");
    const int id = world.materials->CreateMaterial(material, false);
    ASSERT_EQ(world.materials->GetTextureCount(id), 2);
    EXPECT_FALSE(world.programs->CombinationUsesPrograms(world.materials->GetCombination(id)));

    // The quad's flags start at 3 and the map at 7. Bit 4 must therefore come from BeginMaterial,
    // on account of the second texture, and the -1 in the unused units too.
    DrawQuad(id, [](int vertexFlags, const int* unitMap) {
        EXPECT_EQ(unitMap[0], 0);
        EXPECT_EQ(unitMap[1], 1);
        for (int unit = 2; unit < MaterialSource::UNIT_COUNT; ++unit)
            EXPECT_EQ(unitMap[unit], -1) << unit;
        EXPECT_EQ(vertexFlags & (1 | 2 | 4), 1 | 2 | 4);
        EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_NE(GetInt(GL_TEXTURE_BINDING_2D), 0);
        glActiveTexture(GL_TEXTURE1);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_NE(GetInt(GL_TEXTURE_BINDING_2D), 0);
        // Back to unit 0, as BeginMaterial left it; the quad and EndMaterial follow after this
        // callback.
        glActiveTexture(GL_TEXTURE0);
    }, 3, 7);
    EXPECT_TRUE(ShowsStone(false, 128));   // darkened by the grey lightmap

    EXPECT_EQ(GetInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Both the enable flag and the binding belong to the active unit, so unit 1 has to be selected
    // to inspect it, and unit 0 is selected again afterwards.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A GLSL combination that does not compile binds nothing: its reason is in the log and the material
// draws its texture with the fixed pipeline.
TEST_F(MaterialManagerGL, BrokenShaderFallsBackToTheFixedPipeline)
{
    // The vertex shader is valid and only the fragment shader names an undeclared variable, so the
    // logged reason can be tied to broken.frag.
    archive.Write("v.vert", "void main()\r\n{\r\n gl_Position = ftransform();\r\n}\r\n");
    archive.Write("broken.frag", "void main()\r\n{\r\n gl_FragColor = nosuch;\r\n}\r\n");
    archive.Write("list.txt", "EFFECT_LIST EFFECT NAME \"diffuseMap\" PARAMETERS_BEGIN\r\n"
                              " PARAMETER NAME \"diffuseTex\" TYPE SAMPLER_2D SIZE 1 DATA 0 END_OF_PARAMETER\r\n"
                              " END_OF_PARAMETERS EFFECT_DESC_END EFFECT_LIST_END\r\n"
                              "EFFECT_COMBINATIONS EFFECT_COMBINATION EFFECTS EFFECT \"diffuseMap\" EFFECTS_END\r\n"
                              " SHADERS VERTEX_SHADER \"v.vert\" FRAGMENT_SHADER \"broken.frag\" SHADERS_END\r\n"
                              "EFFECT_COMBINATION_END EFFECT_COMBINATIONS_END\r\n");
    world.EnableShaders(gl.Extensions());
    MaterialWorld::SetGLDefaults();
    glDisable(GL_CULL_FACE);
    LogCapture log;
    // Loads the list from the archive, for which reason the game's packed data is not opened in
    // this test. The result is 0 although a program failed: one broken shader does not make the
    // list unreadable.
    ASSERT_EQ(world.programs->LoadEffectList("list.txt"), 0);
    EXPECT_TRUE(log.Contains("broken.frag"));
    EXPECT_TRUE(log.Contains("nosuch"));   // GL's own reason

    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", false, false, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = world.materials->CreateMaterial(material, false);
    world.materials->AddRef(id);
    const ProgramCombination* combination = world.programs->GetCombination(world.materials->GetCombination(id));
    ASSERT_NE(combination, nullptr);
    // The combination exists and is found by its effects, but its program is 0. That is the mark
    // by which drawing has to turn to the fixed pipeline.
    EXPECT_EQ(combination->glProgram, 0u);
    DrawQuad(id, [](int, const int*) { EXPECT_EQ(GetInt(GL_CURRENT_PROGRAM), 0); });
    EXPECT_TRUE(ShowsStone());
    EXPECT_EQ(GetInt(GL_TEXTURE_BINDING_2D), 0);
    world.materials->Release(id, true);
}

// A texture that cannot be made leaves the material without textures, effects and combination.
// Stopping, resuming and setting the clock reach every texture of a material; a stage that is not
// there, id -1 and a material without textures refuse.
TEST_F(MaterialManagerGL, TextureControlsReachTheStagesThatExist)
{
    MaterialManager& materials = *world.materials;
    Material material = Plain("stone");
    material.AddTextureStage("stone.tga", 0, false, false, false);
    const int id = materials.CreateMaterial(material, false);
    materials.AddRef(id);
    ASSERT_EQ(materials.GetTextureCount(id), 1);
    // The entry stores references as handle numbers; the animation manager turns one back into the
    // object, which lets the test see the effect of the controls directly.
    TexAnimBasic* animation = world.animations->FindByHandle(uint32_t(materials.FindEntry(id)->textures.at(0)));
    ASSERT_NE(animation, nullptr);

    materials.ResumeTextures(id);
    EXPECT_TRUE(materials.AreTexturesPlaying(id));
    materials.StopTextures(id);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(materials.AreTexturesPlaying(id));
    materials.ResumeTextures(id);
    EXPECT_TRUE(animation->IsPlaying());

    EXPECT_TRUE(materials.SetTextureLength(id, 0, 40.0f));
    EXPECT_EQ(animation->GetLength(), 40.0f);
    // With one texture, only stage 0 exists, so these are the nearest stages outside on either
    // side. The length checked afterwards must still be 40.
    for (int stage : {-1, 1}) {
        EXPECT_FALSE(materials.SetTextureLength(id, stage, 10.0f)) << stage;
        EXPECT_FALSE(materials.SetTextureTime(id, stage, 1.0f)) << stage;
    }
    EXPECT_EQ(animation->GetLength(), 40.0f);
    EXPECT_TRUE(materials.SetTextureTime(id, 0, 1.0f));
    EXPECT_FALSE(materials.SetTextureTime(-1, 0, 1.0f));
    EXPECT_FALSE(materials.SetTextureLength(-1, 0, 1.0f));

    Material plain = Plain("plain");
    // Makes it differ from the empty material, so that the refusals below come from an ordinary
    // entry without textures and not from id 0.
    plain.twoSided = 1;
    const int bare = materials.CreateMaterial(plain, false);
    EXPECT_FALSE(materials.SetTextureTime(bare, 0, 1.0f));
    EXPECT_FALSE(materials.SetTextureLength(bare, 0, 1.0f));
    EXPECT_FALSE(materials.AreTexturesPlaying(bare));
    // Neither call returns a result to check; with no texture to act on, they only have to come
    // back without harm.
    materials.StopTextures(bare);
    materials.ResumeTextures(bare);
    materials.Release(id, true);
}

// One missing file discards the good texture of stage 0 as well, and the effects with it. The
// entry itself is still created, so the caller gets a usable id that draws untextured.
TEST_F(MaterialManagerGL, MissingTextureLeavesAPlainMaterial)
{
    ASSERT_TRUE(UseGameShaders("very_high"));
    MaterialWorld::SetGLDefaults();
    Material material = Plain("half");
    material.AddTextureStage("stone.tga", 0, false, false, false);
    material.AddTextureStage("missing.tga", 0, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = world.materials->CreateMaterial(material, false);
    const MaterialEntry* entry = world.materials->FindEntry(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->textureCount, 0);
    EXPECT_EQ(entry->combination, -1);
    EXPECT_TRUE(entry->effects.empty());
    int vertexFlags = 3;
    int unitMap[MaterialSource::UNIT_COUNT];
    std::vector<VertexAttribRequest> requests;
    world.materials->BeginMaterial(id, 0, vertexFlags, unitMap, requests);
    // The material has no textures left, so BeginMaterial turns texturing off, and EndMaterial has
    // to turn it on again for the next user.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    world.materials->EndMaterial(id, 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

// A material read back from an entry makes the same entry again; its variants leave it unchanged.
TEST_F(MaterialManagerGL, MaterialsComeBackFromEntriesAndMakeVariants)
{
    archive.Write("other.tga", TestTga(1, 1, {9, 9, 9, 255}));
    ASSERT_TRUE(UseGameShaders("very_high"));
    MaterialManager& materials = *world.materials;
    const int tint = world.programs->GetEffectId("tint");
    const int shadow = world.programs->GetEffectId("shadowmap");

    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", true, true, false, false, false);
    material.AddEffectByName("diffuseMap");
    material.AddEffectByName("tint");
    const float red[4] = {1, 0, 0, 1};
    material.SetParameter("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1, red);
    material.alphaTest = 1;
    material.alphaFunc = GL_LESS;
    const int id = materials.CreateMaterial(material, false);
    materials.AddRef(id);

    Material back;
    ASSERT_TRUE(materials.GetMaterial(back, id));
    EXPECT_EQ(back.stageCount, 1);
    EXPECT_EQ(back.Stage(0).fileName, "stone.tga");
    EXPECT_EQ(back.alphaFunc, GL_LESS);
    ASSERT_EQ(back.enabledEffects.size(), 2u);
    // Equal ids prove that nothing was lost on the way back, since any difference in textures,
    // effects, parameters or alpha state would have made a new entry.
    EXPECT_EQ(materials.CreateMaterial(back, false), id);

    // In-place parameter changes are seen by every user of the id.
    const int index = materials.FindEffectParameter(id, tint, "tintColor");
    ASSERT_GE(index, 0);
    // A null name is accepted in place of a parameter's name and leads to the same parameter of
    // the tint effect.
    EXPECT_EQ(materials.FindEffectParameter(id, tint, nullptr), index);
    EXPECT_EQ(materials.FindEffectParameter(id, shadow, "tintColor"), -1);
    const float green[4] = {0, 1, 0, 1};
    materials.SetEffectParameterByName(id, "tint", "tintColor", green);
    const float* data = static_cast<const float*>(materials.GetEffectParameterData(id, tint, index));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[1], 1.0f);
    EXPECT_EQ(materials.GetEffectParameterData(id, shadow, 0), nullptr);

    // Two entries that differ only in a parameter value order by its bytes.
    Material blue = material;
    const float blueTint[4] = {0, 0, 1, 1};
    blue.SetParameter("tintColor", PS_COLOR, PT_FLOAT_VEC4, 1, blueTint);
    const int other = materials.CreateMaterial(blue, false);
    ASSERT_NE(other, id);
    EXPECT_EQ(materials.GetCombination(other), materials.GetCombination(id));
    // Green (0, 1, 0, 1) against blue (0, 0, 1, 1): the first differing byte is the 0x80 of green's 1.0.
    EXPECT_EQ(materials.Compare(id, other), -1);
    EXPECT_EQ(materials.Compare(other, id), -materials.Compare(id, other));
    EXPECT_EQ(materials.Compare(id, id), 0);

    // The shadow variant: a new entry with the shadow map as its last texture, on the sampler.
    TexAnimBasic* shadowMap = world.animations->CreateShadowMap(4, 4, GL_DEPTH_COMPONENT24, false);
    ASSERT_NE(shadowMap, nullptr);
    const int refsBefore = shadowMap->GetRefCount();
    // Makes a new entry because the source may have other users, who must not suddenly get a
    // shadow map.
    const int shadowed = materials.CreateShadowVariant(id, shadowMap);
    ASSERT_NE(shadowed, id);
    const MaterialEntry* entry = materials.FindEntry(shadowed);
    ASSERT_EQ(entry->textures.size(), 2u);
    EXPECT_EQ(entry->textureCount, 2);
    EXPECT_EQ(entry->shadowMapStage, 1);
    EXPECT_EQ(entry->textures[1], TexAnimRef(shadowMap->GetHandle()));
    EXPECT_TRUE(materials.HasEffect(shadowed, shadow, true));
    const int sampler = materials.FindEffectParameter(shadowed, shadow, "shadowMapTex");
    ASSERT_GE(sampler, 0);
    EXPECT_EQ(*static_cast<const int32_t*>(materials.GetEffectParameterData(shadowed, shadow, sampler)),
              int32_t(shadowMap->GetHandle()));
    EXPECT_EQ(shadowMap->GetRefCount(), refsBefore + 2);   // the entry's texture and the sampler
    // Calling it again for a variant is harmless: it returns the same id and does not add the map
    // a second time.
    EXPECT_EQ(materials.CreateShadowVariant(shadowed, shadowMap), shadowed);   // has one already
    EXPECT_EQ(materials.FindEntry(id)->textures.size(), 1u);   // the source is unchanged

    // Deleting the variant gives both references back.
    materials.AddRef(shadowed);
    materials.Release(shadowed, true);
    EXPECT_EQ(shadowMap->GetRefCount(), refsBefore);
    // Gives up the test's own reference, the one obtained from CreateShadowMap.
    world.animations->ReleaseTexAnim(shadowMap);

    // A texture added to an entry in place.
    TexAnimBasic* extra = world.animations->GetTexAnimByName("other.tga", false, false, false, false, false);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(materials.AddTextureToEntry(-1, extra, 0));
    // Unlike the variants, this alters the entry itself, so each user of the id sees the
    // additional texture. The last argument becomes its set of texture coordinates.
    EXPECT_TRUE(materials.AddTextureToEntry(other, extra, 2));
    EXPECT_EQ(materials.GetTextureCount(other), 2);
    EXPECT_EQ(materials.FindEntry(other)->texCoordSets.back(), 2);
    EXPECT_EQ(materials.GetTextureIndex(other, 1), extra->GetTextureIndex());
    materials.Release(id, true);
}

// Two windows with managers of their own: their handles meet, yet each material manager counts the
// references of its own animations.
TEST(MaterialManager, ManagersOfTwoWindowsKeepTheirOwnReferences)
{
    GLTestScreen gl;
    ASSERT_TRUE(gl.IsReady());
    ResourceArchive archive;
    archive.Write("stone.tga", TestTga(2, 2, TEXELS));
    MaterialWorld first(gl.Extensions());
    MaterialWorld second(gl.Extensions());
    auto make = [](MaterialWorld& world) {
        // The texture manager is named explicitly because the defaults belong to the world built
        // last, and the first world has to load through its own.
        Material material(world.textures.get());
        material.AddTextureStage("stone.tga", 0, true, false, false);
        const int id = world.materials->CreateMaterial(material, false);
        world.materials->AddRef(id);
        return id;
    };
    const int firstId = make(first);
    const int secondId = make(second);
    const TexAnimRef firstRef = first.materials->FindEntry(firstId)->textures.at(0);
    const TexAnimRef secondRef = second.materials->FindEntry(secondId)->textures.at(0);
    // Equal numbers are what give the test its force: a reference released in the wrong manager
    // would hit a living animation there instead of failing.
    EXPECT_EQ(firstRef, secondRef);   // both managers start their handles at the same number
    TexAnimBasic* firstAnim = first.animations->FindByHandle(uint32_t(firstRef));
    ASSERT_NE(firstAnim, nullptr);
    EXPECT_EQ(firstAnim->GetRefCount(), 1);
    // Deletes the second window's entry and, with it, the animation. The first window's animation
    // with the same handle must remain, with its count still at 1.
    EXPECT_TRUE(second.materials->Release(secondId, true));
    EXPECT_EQ(second.animations->FindByHandle(uint32_t(secondRef)), nullptr);
    ASSERT_EQ(first.animations->FindByHandle(uint32_t(firstRef)), firstAnim);
    EXPECT_EQ(firstAnim->GetRefCount(), 1);
    EXPECT_EQ(first.materials->GetTextureIndex(firstId, 0), firstAnim->GetTextureIndex());
    EXPECT_TRUE(first.materials->Release(firstId, true));
    EXPECT_EQ(first.animations->FindByHandle(uint32_t(firstRef)), nullptr);
}

// A list with textures and programs reads back into the same materials and writes the same text again;
// one TEXTURE and no PROGRAM makes a diffuse-mapped material, two textures do not.
TEST_F(MaterialManagerGL, TexturedListsWithProgramsRoundTrip)
{
    archive.Write("light.tga", TestTga(2, 2, TEXELS));
    ASSERT_TRUE(UseGameShaders("very_high"));
    const std::string list =
        "MATERIAL 0 \"wall\"\n FIXED_PASS 0 STARTS_AT 3\n TWO_SIDED\n REQUIRES_COLOR\n REQUIRED_TEXCOORDS 2 0 1\n"
        " LIGHTMAP 1\n TEXTURE 0 FILE_NAME \"stone.tga\" U_WRAP END_OF_TEXTURE\n"
        " TEXTURE 1 FILE_NAME \"light.tga\" END_OF_TEXTURE\n"
        " BLENDMODE BM_CUSTOM BLEND_PARAMS_BEGIN BLENDEQUATION FUNC_SUBTRACT SRCRGB ONE DSTRGB ONE_MINUS_SRC_COLOR\n"
        "  SRCALPHA ONE DSTALPHA ZERO BLENDCOLOR 0.25 0.5 0.75 1 BLEND_PARAMS_END\n"
        " ALPHATEST 1 ALPHAFUNC GEQUAL ALPHAREF 0.75\n"
        " PROGRAM EFFECT \"diffuseMap\" ENABLED EFFECT \"lightmap\" ENABLED EFFECT \"tint\" DISABLED\n"
        "  PARAMETERS_BEGIN PARAMETER NAME \"lightMapTex\" SEMANTIC VALUE TYPE SAMPLER_2D SIZE 1 DATA 1 END_OF_PARAMETER\n"
        "   PARAMETER NAME \"tintColor\" SEMANTIC COLOR TYPE FLOAT_VEC4 SIZE 1 DATA 0.5 0.5 1 1 END_OF_PARAMETER\n"
        "  END_OF_PARAMETERS END_OF_PROGRAM\n"
        "END_OF_MATERIAL\n"
        "MATERIAL 1 \"plain\" TEXTURE 0 FILE_NAME \"stone.tga\" END_OF_TEXTURE END_OF_MATERIAL\n"
        "MATERIAL 2 \"pair\" TEXTURE 0 FILE_NAME \"stone.tga\" END_OF_TEXTURE\n"
        " TEXTURE 1 FILE_NAME \"light.tga\" END_OF_TEXTURE END_OF_MATERIAL\n"
        "END_OF_MATERIAL_LIST\n";
    ASSERT_EQ(world.ReadList(list), 0);
    std::vector<int> ids = world.materials->GetLoadedIds();
    ASSERT_EQ(ids.size(), 3u);
    // All three are in use before the list is completed, so EndOfList has nothing to delete and
    // returns false.
    for (int id : ids)
        world.materials->AddRef(id);
    EXPECT_FALSE(world.materials->EndOfList());
    const MaterialEntry* wall = world.materials->FindEntry(ids[0]);
    ASSERT_EQ(wall->textureCount, 2);
    EXPECT_EQ(wall->texCoordSets, (std::vector<int32_t>{0, 1}));
    // The disabled tint does not hinder the choice: the combination is selected by the enabled
    // effects, diffuseMap and lightmap.
    EXPECT_TRUE(world.programs->CombinationUsesPrograms(wall->combination));
    ASSERT_EQ(wall->effects.size(), 3u);
    EXPECT_TRUE(world.materials->HasEffectByName(ids[0], "lightmap", true));
    EXPECT_TRUE(world.materials->HasEffectByName(ids[0], "tint", false));
    // The last argument asks for enabled effects only. The tint is found without it and not found
    // with it.
    EXPECT_FALSE(world.materials->HasEffectByName(ids[0], "tint", true));
    const MaterialEntry* plain = world.materials->FindEntry(ids[1]);
    ASSERT_EQ(plain->effects.size(), 1u);   // a single texture gets the diffuse map on stage 0
    EXPECT_EQ(plain->effects[0].effectId, world.programs->GetEffectId("diffuseMap"));
    const int diffuseTex = world.materials->FindEffectParameter(ids[1], plain->effects[0].effectId, "diffuseTex");
    ASSERT_GE(diffuseTex, 0);
    // The sampler that was added automatically must hold the reference of the material's own
    // texture, not the bare stage number.
    EXPECT_EQ(plain->effects[0].parameters[size_t(diffuseTex)].GetSamplerValue(), plain->textures.at(0));
    const MaterialEntry* pair = world.materials->FindEntry(ids[2]);
    EXPECT_TRUE(pair->effects.empty());
    EXPECT_EQ(pair->combination, -1);

    // A copy again, as writing turns ids into numbers of the text. All three materials differ from
    // the empty one, so they become 0, 1 and 2.
    std::vector<int> written = ids;
    const std::string text = world.WriteList(written);
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2}));
    EXPECT_NE(text.find("PROGRAM"), std::string::npos) << text;
    TextLoader again(text.c_str());
    ASSERT_EQ(world.materials->ReadList(again), 0) << text;
    EXPECT_EQ(world.materials->GetLoadedIds(), ids) << text;   // the same materials again
    std::vector<int> rewritten = world.materials->GetLoadedIds();
    EXPECT_EQ(world.WriteList(rewritten), text);
    EXPECT_FALSE(world.materials->EndOfList());
    for (int id : ids)
        world.materials->Release(id, true);
}

// A textured material read from a list draws its texture, read back through glReadPixels.
TEST_F(MaterialManagerGL, ListMaterialDrawsItsTexture)
{
    ASSERT_TRUE(UseGameShaders("high"));
    MaterialWorld::SetGLDefaults();
    glDisable(GL_CULL_FACE);
    // With NEAREST filtering the four texels do not mix at their borders, so the probed pixels
    // carry pure texel colours.
    ASSERT_EQ(world.ReadList("MATERIAL 0 \"stone\" TEXTURE 0 FILE_NAME \"stone.tga\" MIN_FILTER NEAREST "
                             "MAG_FILTER NEAREST END_OF_TEXTURE END_OF_MATERIAL END_OF_MATERIAL_LIST"),
              0);
    const int id = world.materials->GetLoadedIds().at(0);
    // Referenced before the list is completed, since EndOfList would otherwise delete the material
    // that is about to be drawn.
    world.materials->AddRef(id);
    world.materials->EndOfList();
    EXPECT_TRUE(world.programs->CombinationUsesPrograms(world.materials->GetCombination(id)));
    DrawQuad(id);
    EXPECT_TRUE(ShowsStone());
    EXPECT_EQ(GetInt(GL_CURRENT_PROGRAM), 0);
    world.materials->Release(id, true);
}

// The table stops at 10,000 slots: one more material is refused with -1 and a logged reason, and the
// table is left as it was.
TEST(MaterialManager, FullTableRefusesAMaterial)
{
    MaterialWorld world;
    MaterialManager& materials = *world.materials;
    // Ids 1 to 9,999 join the empty material at 0 and fill the last slot. The ids stay consecutive
    // across all the growth steps.
    for (int i = 1; i < int(MaterialManager::MAX_SLOTS); ++i) {
        Material material = Numbered(i);
        ASSERT_EQ(materials.CreateMaterial(material, false), i);
    }
    EXPECT_EQ(materials.GetSlotCount(), MaterialManager::MAX_SLOTS);
    LogCapture log;
    // Its reference of 0.2 lies above the highest one in the table, 0.09999, so no equal entry is
    // found and a free slot would be needed.
    Material one = Numbered(20000);
    EXPECT_EQ(materials.CreateMaterial(one, false), -1);
    EXPECT_EQ(materials.CreateMaterial(one, true), -1);
    EXPECT_TRUE(log.Contains("material table full"));
    EXPECT_EQ(materials.GetSlotCount(), MaterialManager::MAX_SLOTS);
    Material again = Numbered(77);
    EXPECT_EQ(materials.CreateMaterial(again, false), 77);   // equal ones are still found
    materials.AddRef(77);
    // Frees exactly one slot. The material refused before gets this id, which shows that the
    // refusals left the list of free ids intact.
    EXPECT_TRUE(materials.Release(77, true));
    EXPECT_EQ(materials.CreateMaterial(one, false), 77);     // and a freed slot takes the new one
}

// After the programs are made anew (a lost context), the cached locations are forgotten and the
// material draws as before.
TEST_F(MaterialManagerGL, RecreatedProgramsDrawAsBefore)
{
    ASSERT_TRUE(UseGameShaders("very_high"));
    MaterialWorld::SetGLDefaults();
    glDisable(GL_CULL_FACE);
    Material material = Plain("stone");
    material.AddTexture("diffuseTex", "stone.tga", false, false, false, false, false);
    material.AddEffectByName("diffuseMap");
    const int id = world.materials->CreateMaterial(material, false);
    world.materials->AddRef(id);
    DrawQuad(id);
    EXPECT_TRUE(ShowsStone());
    // Refers to the parameter inside the entry, so the checks below see the same object before and
    // after RecreateAll, which must not replace the parameters.
    const ProgramParameter& sampler = world.materials->FindEntry(id)->effects.at(0).parameters.at(0);
    // The first drawing looks the location up, stores it and clears the dirty mark once the value
    // has been passed to the program.
    EXPECT_GE(sampler.location, 0);
    EXPECT_EQ(sampler.dirty, 0);
    world.materials->RecreateAll();
    // A location is valid only for the program it was asked from, and a new program has received
    // no values yet. Hence it is forgotten and the value marked for sending again.
    EXPECT_EQ(sampler.location, -1);
    EXPECT_EQ(sampler.dirty, 1);
    DrawQuad(id);
    EXPECT_TRUE(ShowsStone());
    EXPECT_GE(sampler.location, 0);
    world.materials->Release(id, true);
}

// Materials made without naming managers use those of the first material manager.
TEST(MaterialManager, FirstManagerLendsMaterialsItsManagers)
{
    TextureManager textures(false, false, 1);
    TexAnimManager animations(&textures);
    ProgramManager programs;
    const int effect = programs.RegisterEffect("glow", nullptr);
    // A precondition: with defaults left over from elsewhere, the manager below would not be the
    // first and would not lend its own.
    ASSERT_EQ(Material::GetDefaultProgramManager(), nullptr);
    {
        MaterialManager materials(&animations, &programs);
        EXPECT_EQ(Material::GetDefaultProgramManager(), &programs);
        EXPECT_EQ(Material::GetDefaultTexAnimManager(), &animations);
        Material material;
        EXPECT_EQ(material.GetTextureManager(), &textures);
        material.AddEffectByName("glow");
        EXPECT_EQ(material.enabledEffects, (std::vector<int32_t>{effect}));
        {
            // Declared before the manager that points to it, so it is destroyed after that
            // manager.
            ProgramManager otherPrograms;
            MaterialManager second(&animations, &otherPrograms);
            EXPECT_EQ(Material::GetDefaultProgramManager(), &programs);   // the first one's stay
        }
        EXPECT_EQ(Material::GetDefaultProgramManager(), &programs);
        {
            MaterialManager sharing(&animations, &programs);   // a second window on the same managers
        }
        // The manager that just ended used the same pointers as the first one. Its destructor must
        // therefore not clear the defaults merely because they match its own.
        EXPECT_EQ(Material::GetDefaultProgramManager(), &programs);
        EXPECT_EQ(GetTexAnimRefManager(), &animations);
    }
    // With the first manager gone, the defaults and the manager for references are null again, so
    // nothing points at objects that are about to be destroyed.
    EXPECT_EQ(GetTexAnimRefManager(), nullptr);
    EXPECT_EQ(Material::GetDefaultProgramManager(), nullptr);
    EXPECT_EQ(Material::GetDefaultTexAnimManager(), nullptr);
}

TEST(MaterialManager, ReportsTheTableAndTheNames)
{
    MaterialWorld world;
    Material material = Plain("brick");
    material.twoSided = 1;
    world.materials->CreateMaterial(material, false);
    MemoryUsageReport report;
    world.materials->ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 1u);
    const MemoryUsageReport::Entry* entry = report.Find("MaterialManager");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 1u);
    // The table counts in full, 500 slots, although two are in use. The names add their characters
    // without the terminating zero: 14 for "empty material" and 5 for "brick".
    EXPECT_EQ(entry->bytes, uint32_t(sizeof(MaterialManager) + 500 * sizeof(MaterialEntry) +
                                     std::strlen("empty material") + std::strlen("brick")));
}
