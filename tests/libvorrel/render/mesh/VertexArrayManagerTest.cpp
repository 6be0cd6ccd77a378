/*
 * Checks how the manager hands out block ids, guards their bounds, picks a storage mode and draws.
 * Most tests run without a GL context, because a manager that has not been told otherwise keeps
 * its blocks in client memory. Those that draw are run for both storages and follow one path: set
 * the mode, create a vertex and an index block, start a frame, draw the quad, then look at pixels
 * and bindings. The mode comes first, since it decides where a new block is stored.
 */
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Drops the record. It exists so that a LogFacility can be installed, whose presence turns misuse
// from a -1 result into the end of the program.
int IgnoreRecord(uint32_t, const char*, void*)
{
    return 0;
}

// A square from (-1, -1) to (0, 1) in positions and colours, drawn as two triangles.
struct ColouredQuad
{
    float vertices[4][7] = {
        {-1, -1, 0, 1, 0, 0, 1},
        {0, -1, 0, 1, 0, 0, 1},
        {0, 1, 0, 1, 0, 0, 1},
        {-1, 1, 0, 1, 0, 0, 1},
    };
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
};

void DrawQuad(VertexArrayManager& arrays, int vertexId, int indexId)
{
    arrays.BindVertexBuffer(vertexId);
    // The stride of 28 is seven floats of 4 bytes; the colour starts after three of them, at byte
    // 12.
    arrays.SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, 28, vertexId, 0, 0);
    arrays.SetArrayPointer(GL_COLOR_ARRAY, 4, GL_FLOAT, 28, vertexId, 12, 0);
    arrays.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indexId, 0);
    // Enabled arrays are state of the context, not of the manager, and would leak into the next
    // draw.
    arrays.DisableArray(GL_COLOR_ARRAY, 0);
    arrays.DisableArray(GL_VERTEX_ARRAY, 0);
}
}

TEST(VertexArrayManager, SizeZeroCreatesNothing)
{
    VertexArrayManager arrays;
    EXPECT_EQ(arrays.CreateBuffer(0, nullptr, 3), -1);
    EXPECT_EQ(arrays.CreateIndexBuffer(0, nullptr, 3), -1);
    EXPECT_EQ(arrays.GetBlockCount(), 0);
    EXPECT_EQ(arrays.GetPoolCount(), 0);
}

TEST(VertexArrayManager, FreedIdsAreHandedOutAgain)
{
    VertexArrayManager arrays;
    const uint8_t bytes[16] = {};
    const int a = arrays.CreateBuffer(8, bytes, 3);
    // Vertex and index blocks share one sequence of ids, hence 1 and not 0.
    const int b = arrays.CreateIndexBuffer(4, bytes, 3);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(arrays.FreeBuffer(a), 0);
    EXPECT_EQ(arrays.GetPoolCount(), 1);
    // The freed id comes back although the new block is larger: an id names a slot, not a size.
    EXPECT_EQ(arrays.CreateBuffer(16, bytes, 3), a);
    EXPECT_EQ(arrays.FreeBuffer(-1), -1);
    EXPECT_EQ(arrays.FreeBuffer(5), -1);
    EXPECT_EQ(arrays.FreeBuffer(1000), -1);
}

TEST(VertexArrayManager, ClientMemoryKeepsItsOwnCopy)
{
    VertexArrayManager arrays;
    uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int id = arrays.CreateBuffer(8, data, 3);
    data[0] = 99;   // the caller's memory changes or goes away: the block keeps what it was given
    ASSERT_NE(arrays.GetClientData(id), nullptr);
    EXPECT_EQ(arrays.GetClientData(id)[0], 1);

    const uint8_t patch[2] = {42, 43};
    EXPECT_EQ(arrays.UpdateBufferRange(id, 6, 2, patch), 0);   // ends exactly at the block end
    EXPECT_EQ(arrays.GetClientData(id)[6], 42);
    EXPECT_EQ(arrays.GetClientData(id)[7], 43);
    EXPECT_EQ(arrays.UpdateBufferRange(id, 0, 2, patch), 0);
    EXPECT_EQ(arrays.GetClientData(id)[0], 42);
}

TEST(VertexArrayManager, ReallocIndexBufferKeepsTheIdOnlyForTheSameSize)
{
    VertexArrayManager arrays;
    const uint8_t bytes[12] = {};
    const int id = arrays.CreateIndexBuffer(12, bytes, 3);
    EXPECT_EQ(arrays.ReallocIndexBuffer(id, 12, bytes, 3), id);
    const int other = arrays.CreateBuffer(4, bytes, 3);
    const int moved = arrays.ReallocIndexBuffer(id, 6, bytes, 3);
    EXPECT_NE(moved, -1);
    EXPECT_EQ(arrays.GetBlockSize(moved), 6);
    EXPECT_EQ(arrays.GetBlockCount(), 2);
    // Getting 2 shows that the resized block did not take that id itself: the old block's slot was
    // free again before the new one was placed.
    EXPECT_EQ(arrays.ReallocIndexBuffer(-1, 4, bytes, 3), 2);   // -1 only creates
    EXPECT_EQ(arrays.ReallocIndexBuffer(77, 4, bytes, 3), -1);
    (void)other;
}

TEST(VertexArrayManager, MisuseReturnsWithoutAFacility)
{
    VertexArrayManager arrays;
    const uint8_t bytes[16] = {};
    const int id = arrays.CreateBuffer(8, bytes, 3);
    // 16 bytes don't fit a block of 8; further down, a range of 4 + 8 = 12 overruns it in the same
    // way.
    EXPECT_EQ(arrays.UpdateBuffer(id, 16, bytes), -1);
    EXPECT_EQ(arrays.UpdateBuffer(3, 4, bytes), -1);
    EXPECT_EQ(arrays.UpdateBufferRange(id, 4, 8, bytes), -1);
    EXPECT_EQ(arrays.UpdateBufferRange(id, 0, 4, nullptr), -1);
    EXPECT_EQ(arrays.BindVertexBuffer(9), -1);
    EXPECT_EQ(arrays.DrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, id, 0), -1);   // not an index block
}

TEST(VertexArrayManager, OversizedUpdateEndsTheProgram)
{
    // The statement runs in a child process, so the exit doesn't end the test run itself. With a
    // facility installed, the same call that returned -1 in the test above is fatal.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, IgnoreRecord, "test");
            VertexArrayManager arrays;
            const uint8_t bytes[16] = {};
            const int id = arrays.CreateBuffer(8, bytes, 3);
            arrays.UpdateBuffer(id, 16, bytes);
        },
        testing::ExitedWithCode(66), "");
}

TEST(VertexArrayManager, ChoosesTheModeFromTheExtensions)
{
    struct Case { const char* extensions; bool force; int before; int mode; };
    // Force wins over a mode already set, as 1 becomes 0 in the second case. The _extra name must
    // not count as the buffer object extension, so names are compared whole and not by prefix.
    const Case cases[] = {
        {"GL_ARB_multitexture GL_ARB_vertex_buffer_object", false, 0, 1},
        {"GL_ARB_vertex_buffer_object", true, 1, 0},
        {"GL_ATI_vertex_array_object GL_EXT_bgra", false, 0, 2},
        {"GL_ARB_vertex_buffer_object_extra", false, 0, 0},
        {"", false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        VertexArrayManager arrays;
        arrays.SetMode(c.before == 1, c.before == 2, false);
        arrays.SetModeFromExtensionString(c.extensions, c.force);
        EXPECT_EQ(arrays.GetMode(), c.mode);
    }
}

TEST(VertexArrayManager, ReportsItsMemory)
{
    VertexArrayManager arrays;
    const uint8_t bytes[8] = {};
    arrays.CreateBuffer(8, bytes, 3);
    MemoryUsageReport report;
    arrays.ReportMemory(report);
    const MemoryUsageReport::Entry* entry = report.Find("VertexArrayManager");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 1u);
    EXPECT_GT(entry->bytes, sizeof(VertexArrayManager) + 45 * sizeof(void*));
}

class VertexArrayManagerGL : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
    }
};

// Drawing from both storages Mesa supports: buffer objects and the client-memory copy.
TEST_P(VertexArrayManagerGL, DrawsFromEitherStorage)
{
    const bool clientMemory = GetParam();
    VertexArrayManager arrays;
    arrays.SetModeFromExtensionString(gltest::ExtensionString(), clientMemory);
    // Stops here if the context did not give the storage this case is meant for, since the checks
    // below would then say nothing about it.
    ASSERT_EQ(arrays.GetMode(), clientMemory ? 0 : 1);
    auto quad = std::make_unique<ColouredQuad>();
    const int vertexId = arrays.CreateBuffer(sizeof(quad->vertices), quad->vertices, 3);
    const int indexId = arrays.CreateIndexBuffer(sizeof(quad->indices), quad->indices, 3);
    quad.reset();   // the blocks hold everything they draw
    EXPECT_EQ(arrays.GetBufferName(vertexId) != 0, !clientMemory);

    gltest::BeginFrame();
    DrawQuad(arrays, vertexId, indexId);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(pixels, 10, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::PixelAt(pixels, 50, 32), 0x000000FFu);

    // Starts at -1 so that an unanswered query fails; 0 means the draw left no index buffer bound.
    GLint element = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &element);
    EXPECT_EQ(element, 0);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    arrays.FreeBuffer(vertexId);
    arrays.FreeBuffer(indexId);
    EXPECT_EQ(arrays.GetPoolCount(), 0);
}

TEST_P(VertexArrayManagerGL, DrawSwitchOffDrawsNothingButKeepsBindings)
{
    VertexArrayManager arrays;
    arrays.SetModeFromExtensionString(gltest::ExtensionString(), GetParam());
    ColouredQuad quad;
    const int vertexId = arrays.CreateBuffer(sizeof(quad.vertices), quad.vertices, 3);
    const int indexId = arrays.CreateIndexBuffer(sizeof(quad.indices), quad.indices, 3);
    // Turns off the draw call alone; binding and array pointers still take effect, as the binding
    // check shows.
    arrays.SetDrawEnabled(false);
    gltest::BeginFrame();
    DrawQuad(arrays, vertexId, indexId);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 10, 32), 0x000000FFu);
    GLint array = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &array);
    // In client memory both sides are 0, as no buffer is bound.
    EXPECT_EQ(static_cast<unsigned>(array), arrays.GetBufferName(vertexId));
    // An index range beyond the block is refused rather than read.
    arrays.SetDrawEnabled(true);
    // Six shorts fill the 12-byte block exactly, so a start past 0 overruns it; four 32-bit
    // indices need 16 bytes and are refused too.
    EXPECT_EQ(arrays.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indexId, 2), -1);
    EXPECT_EQ(arrays.DrawElements(GL_TRIANGLES, 4, GL_UNSIGNED_INT, indexId, 0), -1);
}

INSTANTIATE_TEST_SUITE_P(Storage, VertexArrayManagerGL, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ClientMemory") : std::string("BufferObjects");
                         });
