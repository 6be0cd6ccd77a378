// What the player sees in a soldier's face on a real Mesa context: the shipped man's head seen
// through the shipped head camera fills the middle of the face's view with lit pixels.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "game/equipgui/CFaceHeadModel.h"
#include "game/equipgui/CPanelSceneObject.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <fstream>
#include <sstream>

using namespace pagestest;

namespace {

std::string DataFile(const char* name)
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FacePicture : public Pages
{
};

}   // namespace

TEST_F(FacePicture, TheHeadCameraSeesTheMansHeadInTheMiddleOfTheFace)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SceneWorld world(&gltest::Extensions());
    world.arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Heads"), 0);
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Configs/Cameras"), 0);
    // The fixture's man wears the shipped plain head under his own file name.
    world.archive.Write("Tactical/Models/Heads/male.txt", DataFile("Tactical/Models/Units/Heads/male_plain.txt"));
    world.archive.Write(CXichtPanel::HEAD_CAMERAS[0], DataFile(CXichtPanel::HEAD_CAMERAS[0]));

    CStratUnit* man = Soldier(1, 1);
    ASSERT_FALSE(man->GetHeadModelFile().IsEmpty());
    CXichtPanel face(nullptr);
    face.Setup(false, man, false);
    ASSERT_NE(face.GetHeadModel(), nullptr);
    ASSERT_NE(face.GetHeadModel()->node, nullptr) << "the head model did not load";
    CPanelSceneObject* scene = &face.GetSceneObject();
    ASSERT_NE(scene, nullptr);
    SceneCamera* camera = scene->GetScene()->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);

    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    camera->SetViewport(0, 0, SceneTarget::SIZE, SceneTarget::SIZE);
    target.Clear();
    scene->Render();
    const std::vector<uint8_t> pixels = target.Read();
    int lit = 0;
    for (int y = SceneTarget::SIZE / 2 - 8; y < SceneTarget::SIZE / 2 + 8; ++y)
        for (int x = SceneTarget::SIZE / 2 - 8; x < SceneTarget::SIZE / 2 + 8; ++x) {
            const auto c = SceneTarget::At(pixels, x, y);
            lit += c[0] + c[1] + c[2] > 60 ? 1 : 0;
        }
    EXPECT_GT(lit, 200) << "of 256 pixels round the middle";
    // The corners stay the clear colour: the head is framed, not filling the view.
    const auto corner = SceneTarget::At(pixels, 2, 2);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30);
}

namespace {

// Lit pixels in a 16 x 16 square round (x, y) of the target.
int LitAround(const std::vector<uint8_t>& pixels, int x, int y)
{
    int lit = 0;
    for (int py = y - 8; py < y + 8; ++py)
        for (int px = x - 8; px < x + 8; ++px) {
            const auto c = SceneTarget::At(pixels, px, py);
            lit += c[0] + c[1] + c[2] > 60 ? 1 : 0;
        }
    return lit;
}

}   // namespace

TEST_F(FacePicture, TheFaceDrawsTheHeadInItsOwnRectangleAndASwappedHeadInTheOtherFace)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SceneWorld world(&gltest::Extensions());
    world.arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Models/Heads"), 0);
    ASSERT_EQ(olk::g_vfs->ForceDir("Tactical/Configs/Cameras"), 0);
    world.archive.Write("Tactical/Models/Heads/male.txt", DataFile("Tactical/Models/Units/Heads/male_plain.txt"));
    world.archive.Write(CXichtPanel::HEAD_CAMERAS[0], DataFile(CXichtPanel::HEAD_CAMERAS[0]));

    CStratUnit* man = Soldier(1, 1);
    CXichtPanel left(nullptr);
    CXichtPanel right(nullptr);
    left.SetRect(0, 64, 128, 128);
    right.SetRect(128, 64, 128, 128);
    left.Setup(false, man, false);
    ASSERT_NE(left.GetHeadModel(), nullptr);
    ASSERT_NE(left.GetHeadModel()->node, nullptr) << "the head model did not load";
    // The head's culling box holds the middle of the head that the head camera looks at (the head
    // stands at body height): a narrow camera would otherwise cull the whole head.
    const AABBox* box = left.GetSceneObject().GetNodeBox(left.GetHeadModel()->node);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Contains(Vector3(0.0f, 0.5f, 172.0f)));

    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    target.Clear();
    // The toolkit's custom-draw pass of the face (the scene panel's drawing).
    left.OnCustomDraw();
    right.OnCustomDraw();
    std::vector<uint8_t> pixels = target.Read();
    EXPECT_GT(LitAround(pixels, 64, 128), 200) << "the head in the middle of the left face";
    EXPECT_EQ(LitAround(pixels, 192, 128), 0) << "the right face shows nobody";

    // Swapped, the head (its nodes, its scene) draws in the right face, and the soldier's view
    // follows it there.
    left.SwapWith(right);
    EXPECT_EQ(right.GetUnit(), man);
    EXPECT_EQ(left.GetUnit(), nullptr);
    ASSERT_NE(right.GetHeadModel(), nullptr);
    EXPECT_EQ(right.GetHeadModel()->GetSceneObject(), &right.GetSceneObject());
    EXPECT_EQ(right.GetTag(), man->id);
    target.Clear();
    left.OnCustomDraw();
    right.OnCustomDraw();
    pixels = target.Read();
    EXPECT_EQ(LitAround(pixels, 64, 128), 0);
    EXPECT_GT(LitAround(pixels, 192, 128), 200);

    // A hidden face draws nothing.
    right.Hide();
    target.Clear();
    right.OnCustomDraw();
    EXPECT_EQ(LitAround(target.Read(), 192, 128), 0);
}
