// The shipped "fogOfWar" effect on Mesa: the quality lists of our data load it with its per-vertex
// "LOSKoef", its programs link, and a surface is drawn at full colour where the value is 1, three
// fifths of it at 0.5 and a fifth at 0 (the line-of-sight grid's seen, partly seen and unseen).

#include "libvorrel/render/materials/ProgramManager.h"
#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/libvorrel/render/ShaderTestFiles.h"

#include <gtest/gtest.h>

#include <vector>

TEST(FogOfWarShader, TheShippedEffectDarkensBySightValue)
{
    GLTestScreen gl(30, 10);
    if (!gl.IsReady())
        GTEST_SKIP() << "no GL context";
    ProgramManager manager;
    manager.SetEnabledKinds(gl.Extensions(), true, true, true, true);
    if (!manager.IsKindEnabled(PK_GLSL_FRAGMENT))
        GTEST_SKIP() << "no GLSL fragment programs";
    ShaderTestFiles data(TESSARINE_DATA_DIR);
    manager.SetFileSystem(data.Fs());
    ASSERT_EQ(manager.LoadQuality("high", nullptr), 0);
    const int fog = manager.GetEffectId("fogOfWar");
    const int diffuse = manager.GetEffectId("diffuseMap");
    ASSERT_GE(fog, 0);
    ASSERT_GE(diffuse, 0);
    EXPECT_GE(manager.FindParameter("LOSKoef", PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1), 0);

    // With a diffuse map the effect has programs of its own too.
    std::vector<MaterialEffect> mapped;
    const int withMap = manager.SetupMaterialEffects({std::min(fog, diffuse), std::max(fog, diffuse)}, {}, {}, mapped);
    ASSERT_GE(withMap, 0);
    std::vector<VertexAttribRequest> requests;
    ASSERT_TRUE(manager.BindCombination(withMap, requests, mapped, {}));
    EXPECT_NE(manager.GetCombination(withMap)->glProgram, 0u);
    EXPECT_EQ(requests.size(), 1u);   // the per-vertex value
    EXPECT_TRUE(manager.UnbindCombination(withMap));

    std::vector<MaterialEffect> effects;
    const int combination = manager.SetupMaterialEffects({fog}, {}, {}, effects);
    ASSERT_GE(combination, 0);
    requests.clear();
    gl.Clear();
    ASSERT_TRUE(manager.BindCombination(combination, requests, effects, {}));
    const unsigned program = manager.GetCombination(combination)->glProgram;
    ASSERT_NE(program, 0u);
    const GLint value = glGetAttribLocation(program, "LOSKoef");
    ASSERT_GE(value, 0);
    // Three white bands, ten pixels wide: seen, partly seen, unseen.
    const float sight[3] = {1.0f, 0.5f, 0.0f};
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int band = 0; band < 3; ++band) {
        const float x0 = float(band * 10), x1 = x0 + 10.0f;
        const float corners[4][2] = {{x0, 0.0f}, {x1, 0.0f}, {x1, 10.0f}, {x0, 10.0f}};
        for (const auto& corner : corners) {
            glVertexAttrib1f(GLuint(value), sight[band]);
            glVertex2f(corner[0], corner[1]);
        }
    }
    glEnd();
    EXPECT_TRUE(manager.UnbindCombination(combination));
    EXPECT_TRUE(gl.PixelNear(5, 5, {255, 255, 255, 255}));
    EXPECT_TRUE(gl.PixelNear(15, 5, {153, 153, 153, 255}));
    EXPECT_TRUE(gl.PixelNear(25, 5, {51, 51, 51, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
