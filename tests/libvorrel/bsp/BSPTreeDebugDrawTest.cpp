#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/scene/graph/SceneNode.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

using namespace bsptest;

namespace {

// The solid cube -0.5..0.5 built from its faces, every face of the solid with material 0 or the
// given one.
struct CubeScene
{
    explicit CubeScene(int material)
    {
        std::vector<BSPBuildPolygon> faces;
        AddBoxFaces(tree, Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f), true, faces);
        tree.BuildFromPolygons(faces.data(), int(faces.size()), 0);
        BSPNode* node = tree.root.get();
        while (!node->IsLeaf())
            node = node->children[1].get();
        node->type = 1;
        if (material >= 0)
            for (const BSPBuildPolygon& face : faces)
                node->planeMaterials.push_back({face.plane & ~BSP_PLANE_BACK, material});
    }

    // The colour at the middle of the window as 0xRRGGBB, green rounded to 0, 0x80 or 0xff.
    uint32_t Draw(int mode, const BSPConversionEntry* table = nullptr)
    {
        gltest::BeginFrame();
        tree.debugDrawMode = mode;
        tree.DebugDraw(Vector3(0, 0, 10), table);
        const uint32_t rgb = gltest::PixelAt(gltest::ReadPixels(), gltest::WIDTH / 2, gltest::HEIGHT / 2) >> 8;
        uint32_t green = (rgb >> 8) & 0xff;
        green = green < 0x40 ? 0 : (green < 0xc0 ? 0x80 : 0xff);
        return (rgb & 0xff00ff) | (green << 8);
    }

    BSPTree tree;
};

}  // namespace

TEST(BSPTreeDebugDraw, SolidCellsAreFilledInTheirMaterialColour)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    CubeScene plain(0);
    EXPECT_EQ(plain.Draw(1), 0xff0000u);                 // red: no 0x20 bit, kind unknown
    EXPECT_EQ(plain.Draw(2), 0xff0000u);
    CubeScene marked(0x20);
    EXPECT_EQ(marked.Draw(1), 0x00ff00u);                // green
    SceneNode owner;
    BSPConversionEntry table[1] = {{&owner, 3}};
    EXPECT_EQ(plain.Draw(1, table), 0xff8000u);          // kind 3: half green
    owner.Hide();
    EXPECT_EQ(plain.Draw(1, table), 0x000000u);          // a hidden owner's solid is not drawn
    EXPECT_EQ(plain.Draw(4, table), 0xff8000u);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST(BSPTreeDebugDraw, FacesWithoutMaterialAreWhiteOrSkipped)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    CubeScene bare(-1);
    EXPECT_EQ(bare.Draw(1), 0xffffffu);
    EXPECT_EQ(bare.Draw(3), 0x000000u);
    // Stale cells are computed before drawing.
    bare.tree.root->ClearPolyhedra();
    bare.tree.cellsStale = true;
    EXPECT_EQ(bare.Draw(1), 0xffffffu);
    EXPECT_FALSE(bare.tree.cellsStale);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}
