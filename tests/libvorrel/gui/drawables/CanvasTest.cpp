/*
 * Checks the batches that Canvas builds from lines, triangles, quads and frames, first as plain
 * arrays and then as pixels. SetColour picks the batch that the next primitive goes to, and each
 * primitive appends positions and indices there. The last test needs a GL context and follows the
 * batches through Upload, a later change, a second Upload and a copy.
 */
#include "libvorrel/gui/drawables/Canvas.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/libvorrel/render/TextTestScreen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The x and y extent of a batch's vertices: {min x, max x, min y, max y}.
std::vector<float> Extent(const Canvas::Batch& batch)
{
    // The bounds start inverted, so the first vertex replaces all four of them.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Positions are packed as x, y, z, hence the step of three; z is ignored.
    for (size_t i = 0; i < batch.positions.size(); i += 3) {
        minX = std::min(minX, batch.positions[i]), maxX = std::max(maxX, batch.positions[i]);
        minY = std::min(minY, batch.positions[i + 1]), maxY = std::max(maxY, batch.positions[i + 1]);
    }
    return {minX, maxX, minY, maxY};
}

}

TEST(Canvas, LinesCoverBothEndPixels)
{
    struct Case { Canvas::Point a, b; std::vector<float> extent; };
    // Extents are pixel edges, so the end pixel adds one: x from 2 to 10 gives 2 to 11, and the
    // single row y = 5 gives 5 to 6. Swapping the end points must not change the result.
    const Case cases[] = {
        {{10, 5, 0}, {2, 5, 0}, {2, 11, 5, 6}},     // horizontal, drawn right to left
        {{2, 5, 0}, {10, 5, 0}, {2, 11, 5, 6}},
        {{4, 9, 0}, {4, 1, 0}, {4, 5, 1, 10}},      // vertical, bottom to top
        {{0, 0, 0}, {3, 3, 0}, {0, 4, 0, 4}},       // diagonal counts as vertical
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.AddLine(c.a, c.b);
        ASSERT_EQ(canvas.GetBatchCount(), 1);
        EXPECT_EQ(Extent(canvas.GetBatch(0)), c.extent);
        // Two triangles sharing the corners 0 and 2 make up the line's quad.
        EXPECT_EQ(canvas.GetBatch(0).indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    }
}

TEST(Canvas, AColourUsedBeforeReturnsToItsBatch)
{
    Canvas canvas;
    canvas.SetColour(1, 0, 0);
    canvas.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    canvas.SetColour(0, 1, 0);
    canvas.AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    canvas.SetColour(1, 0, 0);
    EXPECT_EQ(canvas.GetCurrentBatch(), 0);
    canvas.AddTriangle({5, 5, 0}, {6, 5, 0}, {5, 6, 0});
    ASSERT_EQ(canvas.GetBatchCount(), 2);
    EXPECT_EQ(canvas.GetBatch(0).vertexCount, 6);
    // The second triangle's indices start at 3, after the vertices already in the batch.
    EXPECT_EQ(canvas.GetBatch(0).indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(canvas.GetBatch(1).indexCount, 6);
    canvas.SetColour(0, 0, 1);
    EXPECT_EQ(canvas.GetCurrentBatch(), 2);   // a new batch comes with the next primitive

    // Blue was selected but never drawn with, so it left no batch. The frame's two colours are
    // both new and become batches 2 and 3.
    canvas.AddFrame(0, 10, 0, 10, 0, {1, 1, 1}, {0, 0, 0});
    EXPECT_EQ(canvas.GetBatchCount(), 4);
    EXPECT_EQ(canvas.GetBatch(2).vertexCount, 8);
    EXPECT_EQ(canvas.GetBatch(3).vertexCount, 8);
    canvas.Clear();
    EXPECT_EQ(canvas.GetBatchCount(), 0);
    EXPECT_EQ(canvas.GetCurrentBatch(), 0);
}

TEST(Canvas, ArraysGrowInStepsOfAHundred)
{
    // The arguments are the present size and the number to add, and the sum is rounded up to a
    // full hundred: 100 + 4 gives 200, 0 + 250 gives 300.
    EXPECT_EQ(Canvas::Grown(0, 4), 100);
    EXPECT_EQ(Canvas::Grown(100, 4), 200);
    EXPECT_EQ(Canvas::Grown(0, 250), 300);
    Canvas canvas;
    // 25 quads of four vertices fill the capacity of 100 exactly, so it must not grow yet; the
    // 26th quad makes it 200.
    for (int i = 0; i < 25; ++i)
        canvas.AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_EQ(canvas.GetBatch(0).vertexCapacity, 100);
    canvas.AddQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_EQ(canvas.GetBatch(0).vertexCapacity, 200);
    // 26 quads need 156 indices, which also rounds up to 200.
    EXPECT_EQ(canvas.GetBatch(0).indexCapacity, 200);

    MemoryUsageReport report;
    canvas.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 1u);
    EXPECT_EQ(report.GetEntries()[0].name, "Canvas");
    // The report counts capacity rather than use: 200 vertices of three floats and 200 indices of
    // 32 bits, although 104 and 156 are filled.
    EXPECT_EQ(report.GetEntries()[0].bytes, sizeof(Canvas) + sizeof(Canvas::Batch) + 200 * 12 + 200 * 4);
}

TEST(Canvas, DrawsBatchesAndGradientsAndLeavesTexturingAsItWas)
{
    TextTestScreen screen(32, 32);
    if (!screen.IsReady())
        GTEST_SKIP() << "no GL context";
    // Pixel coordinates: x right, y down, as the GUI draws.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 32 and top is 0, which turns the y axis downwards.
    glOrtho(0, 32, 32, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    // Texturing is switched on so that the checks after each Draw can tell whether it was
    // restored.
    glEnable(GL_TEXTURE_2D);
    screen.Clear();

    Canvas empty;
    empty.Draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    Canvas canvas;
    canvas.SetColour(1, 0, 0);
    canvas.AddQuad({0, 0, 0}, {0, 8, 0}, {8, 8, 0}, {8, 0, 0});
    canvas.SetColour(0, 0, 1);
    canvas.AddLine({20, 2, 0}, {10, 2, 0});
    const Canvas::Colour green{0, 1, 0};
    // With the same green at all four corners the gradient is flat, so the pixel inside has a
    // known colour.
    canvas.AddGradientQuad({0, 16, 0}, green, {0, 24, 0}, green, {8, 24, 0}, green, {8, 16, 0}, green);
    canvas.Upload();
    canvas.Draw();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(screen.PixelNear(4, 4, {255, 0, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(15, 2, {0, 0, 255, 255}));
    EXPECT_TRUE(screen.PixelNear(4, 20, {0, 255, 0, 255}));
    // No primitive covers this pixel, so it still has the cleared value.
    EXPECT_TRUE(screen.PixelNear(15, 10, {0, 0, 0, 0}));

    // A quad added after the upload frees the batch's buffers; the next upload makes them again.
    canvas.SetColour(1, 0, 0);
    canvas.AddQuad({24, 24, 0}, {24, 30, 0}, {30, 30, 0}, {30, 24, 0});
    // -1 stands for a batch without a buffer.
    EXPECT_EQ(canvas.GetBatch(0).vertexBuffer, -1);
    canvas.Upload();
    EXPECT_NE(canvas.GetBatch(0).vertexBuffer, -1);
    Canvas copy(canvas);
    EXPECT_NE(copy.GetBatch(0).vertexBuffer, -1);
    // The copy has a buffer of its own, so changing or freeing one canvas's buffers does not touch
    // the other's.
    EXPECT_NE(copy.GetBatch(0).vertexBuffer, canvas.GetBatch(0).vertexBuffer);
    screen.Clear();
    // The copy is drawn without an Upload call of its own.
    copy.Draw();
    EXPECT_TRUE(screen.PixelNear(27, 27, {255, 0, 0, 255}));
    glDisable(GL_TEXTURE_2D);
}
