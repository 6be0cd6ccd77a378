/*
 * Draws a small quad through meshes and checks the pixels that come back, once with buffer objects
 * and once with client memory. The fixture installs the tangent lookup and makes its own array
 * manager the current one before a test builds a mesh, since the mesh code reaches both through
 * static state. Each fixture test then builds a quad, draws it and reads the frame back. The last
 * test covers reference counting alone and needs no GL context.
 */
#include "libvorrel/render/mesh/DrawMeshArrays.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/QuadMesh.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
constexpr int TANGENT_ID = 9;
constexpr int ATTRIB_LOCATION = 6;

int LookupParameter(const char* name, int semantic, int, int)
{
    return (std::strcmp(name, "tangent") == 0 && semantic == 6) ? TANGENT_ID : -1;
}

// The left half of the view, (-1, -1)..(0, 1), as one quad in the xy plane facing +z whose texture
// coordinate s runs along +x; coloured red.
void BuildQuad(MeshBase& mesh, int groupType = PT_QUADS)
{
    ::BuildQuad(mesh, 0.0f, {1, 0, 0, 1}, groupType);
}

// A GLSL program whose colour is the generic attribute at ATTRIB_LOCATION, made through the engine's
// entry points, which the test context has loaded.
class AttribProgram
{
public:
    // Without the extensions m_program stays 0, which the destructor takes to mean that there is
    // nothing to undo.
    AttribProgram()
    {
        if (!gltest::Extensions().Has(GLExtensions::ARB_shader_objects)
            || !gltest::Extensions().Has(GLExtensions::ARB_vertex_shader)) {
            ADD_FAILURE() << "the context has no vertex shaders";
            return;
        }
        const GLcharARB* source =
            "#version 120\n"
            "attribute vec4 extra;\n"
            "void main() { gl_Position = ftransform(); gl_FrontColor = vec4(extra.xyz, 1.0); }\n";
        m_shader = glext::glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
        glext::glShaderSourceARB(m_shader, 1, &source, nullptr);
        glext::glCompileShaderARB(m_shader);
        m_program = glext::glCreateProgramObjectARB();
        glext::glAttachObjectARB(m_program, m_shader);
        // A binding takes effect at the next link, so this has to come before glLinkProgramARB.
        glext::glBindAttribLocationARB(m_program, ATTRIB_LOCATION, "extra");
        glext::glLinkProgramARB(m_program);
        // The program stays in use until this object is destroyed, so a test declares it before
        // drawing. There is no fragment shader: the fixed-function stage passes the colour on.
        glext::glUseProgramObjectARB(m_program);
    }
    ~AttribProgram()
    {
        if (!m_program)
            return;
        // A program that is still in use is merely marked for deletion, so it is taken out of use
        // first.
        glext::glUseProgramObjectARB(0);
        glext::glDeleteObjectARB(m_program);
        glext::glDeleteObjectARB(m_shader);
    }

private:
    GLhandleARB m_shader = 0;
    GLhandleARB m_program = 0;
};

class MeshRender : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        MeshBase::SetParameterLookup(LookupParameter);
        // True forces client memory even where the context offers buffer objects.
        m_arrays.SetModeFromExtensionString(gltest::ExtensionString(), GetParam());
        VertexArrayManager::SetCurrent(&m_arrays);
        for (int& unit : m_unitMap)
            unit = -1;
        gltest::BeginFrame();
    }
    void TearDown() override
    {
        // The lookup is static and would otherwise stay in force for tests outside this fixture.
        MeshBase::SetParameterLookup(nullptr);
    }

    VertexArrayManager m_arrays;
    int m_unitMap[16];
};
}

TEST_P(MeshRender, DrawsTheMeshWithItsColours)
{
    MeshBase mesh;
    BuildQuad(mesh);
    DrawMeshArrays(&mesh, -1, 3, m_unitMap, nullptr, nullptr);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    // Pixel values read as RGBA from the top byte down, so 0xFF0000FF is opaque red. x = 16 falls
    // in the left half that the quad covers, x = 48 in the cleared right half.
    EXPECT_EQ(gltest::PixelAt(pixels, 16, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::PixelAt(pixels, 48, 32), 0x000000FFu);
    EXPECT_NE(mesh.GetVertexBufferId(), -1);
    EXPECT_NE(mesh.GetIndexBufferId(), -1);
    GLboolean colourArray = GL_TRUE;
    glGetBooleanv(GL_COLOR_ARRAY, &colourArray);
    EXPECT_EQ(colourArray, GL_FALSE);   // what was enabled is disabled again
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

TEST_P(MeshRender, WithoutColourBitsDrawsInTheCurrentColour)
{
    MeshBase mesh;
    BuildQuad(mesh, PT_LIST);
    glColor4f(0, 0, 1, 1);
    // The mask is 0 instead of 3, so the red stored in the vertices is ignored and the blue set
    // above shows.
    DrawMeshArrays(&mesh, 0, 0, m_unitMap, nullptr, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0x0000FFFFu);
}

TEST_P(MeshRender, DrawsOnlyTheIndexRangesGiven)
{
    MeshBase mesh;
    BuildQuad(mesh, PT_LIST);
    const std::vector<MeshIndexRange> ranges = {{0, 3}};   // the lower-right triangle only
    DrawMeshArrays(&mesh, 0, 3, m_unitMap, &ranges, nullptr);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(pixels, 28, 4), 0xFF0000FFu);
    EXPECT_EQ(gltest::PixelAt(pixels, 4, 60), 0x000000FFu);
    // A range is a first index and a count: 3 + 6 = 9 runs past the six indices of the two
    // triangles. Cutting it short instead of dropping it would draw the upper-left triangle and
    // turn pixel (4, 60) red.
    const std::vector<MeshIndexRange> outside = {{3, 6}};   // past the group: never drawn
    gltest::BeginFrame();
    DrawMeshArrays(&mesh, 0, 3, m_unitMap, &outside, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 4, 60), 0x000000FFu);
}

TEST_P(MeshRender, ComputesTangentsWhenARequestNamesThem)
{
    MeshBase mesh;
    BuildQuad(mesh);
    ASSERT_EQ(mesh.GetTangentAttribId(), TANGENT_ID);
    // The mesh knows the tangent id already but holds no tangent data, so data found after the
    // draw must come from the draw.
    ASSERT_EQ(mesh.FindGenericAttrib(TANGENT_ID), nullptr);
    AttribProgram program;
    std::vector<VertexAttribRequest> requests(1);
    requests[0].parameterId = TANGENT_ID;
    requests[0].location = ATTRIB_LOCATION;
    DrawMeshArrays(&mesh, -1, 3, m_unitMap, nullptr, &requests);
    ASSERT_NE(mesh.FindGenericAttrib(TANGENT_ID), nullptr);
    EXPECT_NE(mesh.GetGenericBufferId(), -1);
    // The shader shows the tangent (1, 0, 0) as red.
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);

    // The next draw finds them and computes nothing more.
    const float* before = mesh.GetGenericAttribPtr(0, TANGENT_ID);
    // An unchanged pointer and a count still at 1 show that the stored array is reused, neither
    // rebuilt nor added twice.
    DrawMeshArrays(&mesh, -1, 3, m_unitMap, nullptr, &requests);
    EXPECT_EQ(mesh.GetGenericAttribPtr(0, TANGENT_ID), before);
    EXPECT_EQ(mesh.GetPerVertexCount(), 1);
}

TEST_P(MeshRender, StateOnlyAttributesSetAConstantValue)
{
    MeshBase mesh;
    BuildQuad(mesh);
    MeshGenericAttrib light;
    light.id = 4;
    light.name = "light";
    const float green[4] = {0, 1, 0, 0};
    // True makes this a state-only attribute: the one value of four floats serves every vertex
    // instead of an array with one entry per vertex.
    mesh.AddGenericAttrib(light, true, green);
    AttribProgram program;
    std::vector<VertexAttribRequest> requests(1);
    requests[0].parameterId = 4;
    requests[0].location = ATTRIB_LOCATION;
    mesh.Render(0, true, 3, m_unitMap, &requests);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0x00FF00FFu);
}

TEST_P(MeshRender, NotFullDrawsBlackAndPassBitsSkipUncolouredMeshes)
{
    MeshBase mesh;
    BuildQuad(mesh);
    // BeginFrame clears to black, which would hide a black quad, so the background is white here.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    mesh.Render(0, false, 3, m_unitMap, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0x000000FFu);

    const int positionOnly[7] = {3, 0, 0, 0, 0, 0, 0};
    mesh.SetVertexType(positionOnly);
    glClear(GL_COLOR_BUFFER_BIT);
    // Bits 1 and 7 give a mask of 0x82. With it a mesh without colours is skipped, and the white
    // background remains.
    mesh.Render((1 << 1) | (1 << 7), true, 3, m_unitMap, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0xFFFFFFFFu);
}

TEST_P(MeshRender, ManagerReleasesAndReuploads)
{
    MeshManager manager;
    MeshBase* mesh = manager.CreateNamedMesh(0, 0, "quad", 3);
    ASSERT_NE(mesh, nullptr);
    BuildQuad(*mesh);
    mesh->UploadBuffers();
    EXPECT_EQ(m_arrays.GetBlockCount(), 2);
    manager.ReleaseAllGLBuffers();
    EXPECT_EQ(m_arrays.GetBlockCount(), 0);
    // The mesh outlives its buffers: drawing after the release uploads them again from the data it
    // kept.
    DrawMeshArrays(mesh, -1, 3, m_unitMap, nullptr, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0xFF0000FFu);
    EXPECT_TRUE(manager.ReleaseMesh(mesh, true));
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(m_arrays.GetBlockCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Storage, MeshRender, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ClientMemory") : std::string("BufferObjects");
                         });

TEST(MeshManager, CountsReferencesAndSharesByNameAndKey)
{
    MeshManager manager;
    MeshBase* mesh = manager.CreateNamedMesh(0, 0, "hull", 2);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(manager.CreateNamedMesh(5, 0, "x", 0), nullptr);
    // Both name and key must match; a miss adds no reference, so the count below goes from 1 to 2
    // for the one hit.
    EXPECT_EQ(manager.FindMesh("hull", 3), nullptr);
    MeshBase* again = manager.FindMesh("hull", 2);
    EXPECT_EQ(again, mesh);
    EXPECT_EQ(mesh->GetRefCount(), 2);

    EXPECT_TRUE(manager.ReleaseMesh(again, true));   // count 2 -> 1: alive, pointer cleared
    EXPECT_EQ(again, nullptr);
    EXPECT_TRUE(manager.Contains(mesh));
    EXPECT_EQ(mesh->GetRefCount(), 1);

    MeshBase* copy = manager.ShareOrCopy(mesh, true);
    ASSERT_NE(copy, mesh);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetKind(), 0);
    MeshBase stranger;
    MeshBase* strangerPtr = &stranger;
    EXPECT_FALSE(manager.ReleaseMesh(strangerPtr, true));
    EXPECT_EQ(strangerPtr, &stranger);
    MeshBase* none = nullptr;
    EXPECT_TRUE(manager.ReleaseMesh(none, true));

    EXPECT_TRUE(manager.ReleaseMesh(copy, false));   // count 0, kept until the purge
    // The mesh at count 0 is still held here beside the original, hence 2; the purge drops just
    // that one.
    EXPECT_EQ(manager.GetMeshCount(), 2);
    manager.PurgeUnused();
    EXPECT_EQ(manager.GetMeshCount(), 1);
    EXPECT_TRUE(manager.ReleaseMesh(mesh, true));
    EXPECT_EQ(manager.GetMeshCount(), 0);
}
