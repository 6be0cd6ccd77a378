/*
 * Draws small trees of drawables into a GL test screen and judges them mainly by the pixels read
 * back. A scene owns the root and the children; a frame clears the screen, updates the geometry in
 * the canvas pass and then renders, so a changed property is checked after the next frame. Child
 * positions are relative to the parent, which makes an expected screen position the sum of the
 * offsets along the tree. Models are written to the archive before an object loads them by name.
 * The root exists only if GL came up, so readiness is asserted before anything else.
 */
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using drawabletest::SkinModel;

namespace {

struct DrawScene
{
    // Without GL the constructor stops early and root stays null, which is why tests assert
    // Ready() before they touch it.
    DrawScene()
    {
        if (!gl.IsReady())
            return;
        root = std::make_unique<CGUIDrawable>(gl.desktop.get());
        root->SetRect(0, 0, 128, 96);
        // Without a dummy style the root paints nothing of its own, so the pixels counted come
        // from the objects under test.
        root->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    }
    // The scene's vector keeps ownership and the parent gets a plain pointer. Growing the vector
    // moves the unique pointers but not the objects, so pointers returned earlier stay valid.
    CGUIDrawable* Add(CGUIDrawable* parent, int x, int y, int w, int h)
    {
        objects.push_back(std::make_unique<CGUIDrawable>(gl.desktop.get()));
        CGUIDrawable* object = objects.back().get();
        object->SetRect(x, y, w, h);
        object->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
        parent->AddChild(object, false);
        return object;
    }
    // One frame as the window manager runs it: the canvas pass with the geometry update, then Render.
    void Frame()
    {
        // Clearing first keeps pixels of the previous frame out of the counts.
        gl.screen.Clear();
        root->RunCanvasPass();
        root->Render();
    }
    bool Ready() const { return gl.IsReady(); }
    // Pixels of the screen whose colour is near the given one.
    int CountNear(int r, int g, int b, int tolerance = 2) const
    {
        // Alpha is not compared, so a search for black would also count cleared pixels, which read
        // back as 0, 0, 0, 0.
        int count = 0;
        for (int y = 0; y < gl.screen.Height(); ++y)
            for (int x = 0; x < gl.screen.Width(); ++x) {
                const std::vector<uint8_t> p = gl.screen.Pixel(x, y);
                if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
                    ++count;
            }
        return count;
    }

    // Members are destroyed in reverse order: the objects and the root go first, while the GL
    // scene and the desktop they were created with still exist.
    DrawableScene gl;
    ResourceArchive archive;
    std::unique_ptr<CGUIDrawable> root;
    std::vector<std::unique_ptr<CGUIDrawable>> objects;
};

// Unpacks a system colour with red in the lowest byte, then green, then blue, and sets alpha to
// opaque. For example 0x00C08040 gives 64, 128, 192, 255.
std::array<int, 4> SystemRgba(int index)
{
    const uint32_t value = GUISystemColour(index);
    return {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), 255};
}

}

TEST(CGUIDrawableDraw, CaptionStyleShowsOnlyTheBarAndItsLine)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    CGUIDrawable* object = scene.Add(scene.root.get(), 0, 0, 100, 50);
    object->SetDummyStyle(CGUIDrawable::DS_CAPTION);
    scene.Frame();
    const GLTestScreen& screen = scene.gl.screen;
    // The probes enclose the bar closely: x 4 is painted and 3 is not, and the line at y 24
    // reaches x 95 but not 96. The points at y 30 and 45 lie inside the object's 100 by 50
    // rectangle and show that its body stays unpainted.
    EXPECT_TRUE(screen.PixelNear(4, 10, SystemRgba(SC_INACTIVECAPTION)));
    EXPECT_TRUE(screen.PixelNear(50, 24, SystemRgba(SC_INACTIVEBORDER)));
    EXPECT_TRUE(screen.PixelNear(95, 24, SystemRgba(SC_INACTIVEBORDER)));
    for (auto [x, y] : {std::pair{50, 30}, {2, 2}, {3, 10}, {96, 10}, {50, 3}, {50, 25}, {96, 24}, {50, 45}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(screen.PixelNear(x, y, {0, 0, 0, 0}));
    }
    // The gradient runs from the caption colour to its gradient colour along x.
    EXPECT_GT(screen.Pixel(90, 10)[0], screen.Pixel(10, 10)[0]);
    // Drawing the untextured bar must not leave texturing switched on for whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(CGUIDrawableDraw, AChildOutsideItsParentsClipLeavesNoPixelAndComesBackWithoutARebuild)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 10}}));
    CGUIDrawable* panel = scene.Add(scene.root.get(), 10, 10, 60, 40);
    panel->SetClipRect(0, 0, 60, 40);
    panel->SetClippingEnabled(true);
    // Width and height are passed as 0; the size that appears on screen, 20 by 10, comes from the
    // model.
    CGUIDrawable* child = scene.Add(panel, 50, 5, 0, 0);
    child->SetModel("box.mdl");
    scene.Frame();
    // Cut at the clip rectangle's right edge: columns 60..69 of the screen, ten pixels of the box.
    EXPECT_EQ(scene.CountNear(255, 255, 255), 10 * 10);
    EXPECT_TRUE(scene.gl.screen.PixelNear(69, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(scene.gl.screen.PixelNear(70, 20, {0, 0, 0, 0}));

    // At x 80 the child starts beyond the 60 pixel wide clip rectangle, so no part of it is left.
    child->SetPos(80, 5);
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 0);

    // Taken while the child is clipped away entirely. The same geometry object with the same
    // vertex count after its return shows that its vertices kept their place in the arrays all
    // along.
    const GUICombinedGeometry* before = scene.root->GetCombinedGeometry();
    const int vertices = before->arrays.at(0).VertexCount();
    child->SetPos(5, 5);
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 20 * 10);
    EXPECT_EQ(scene.root->GetCombinedGeometry(), before);
    EXPECT_EQ(before->arrays.at(0).VertexCount(), vertices);

    // Never clipped: drawn whole although it sticks out.
    child->SetPos(50, 5);
    child->SetNeverClip(true);
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 20 * 10);
}

TEST(CGUIDrawableDraw, AHiddenObjectDrawsNothingAndAHiddenRootNothingAtAll)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 10}}));
    CGUIDrawable* child = scene.Add(scene.root.get(), 0, 0, 0, 0);
    child->SetModel("box.mdl");
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 200);
    child->Hide();
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 0);
    // The child is shown again first, so the empty screen below is due to the hidden root alone.
    child->Show();
    scene.root->Hide();
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 0);
}

TEST(CGUIDrawableDraw, ADisabledObjectShowsItsDisabledTextColour)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    CGUIDrawable* button = scene.Add(scene.root.get(), 10, 10, 80, 20);
    button->SetTextColorAll(255, 0, 0);
    // Has to follow SetTextColorAll, which would otherwise overwrite the disabled colour with red.
    button->SetTextColor(CGUIDrawable::TS_DISABLED, 0, 255, 0);
    olk::CLocString caption("");
    caption.SetText(u"MMMM");
    button->SetCaption(caption, false);
    scene.Frame();
    // The exact number of glyph pixels depends on the font, so the test asks for more than ten of
    // one colour and none of the other.
    EXPECT_GT(scene.CountNear(255, 0, 0, 8), 10);
    EXPECT_EQ(scene.CountNear(0, 255, 0, 8), 0);
    button->Disable();
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 0, 0, 8), 0);
    EXPECT_GT(scene.CountNear(0, 255, 0, 8), 10);
    int r = 0, g = 0, b = 0;
    button->GetStateTextColor(CGUIDrawable::TS_DISABLED, r, g, b);
    EXPECT_EQ(g, 255);
}

TEST(CGUIDrawableDraw, ACentredCaptionIsDrawnInTheMiddleAndFollowsItsOwnersWidth)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    CGUIDrawable* button = scene.Add(scene.root.get(), 4, 10, 120, 20);
    button->SetTextColorAll(255, 0, 0);
    button->GetTextModel()->SetCentred();
    olk::CLocString caption("");
    caption.SetText(u"MMMM");
    button->SetCaption(caption, false);
    // The columns that hold red caption pixels.
    auto redColumns = [&](int& first, int& last) {
        // Each column is scanned down to its first red pixel. Both results stay -1 if there is
        // none, which the assertion after the first call catches before a width is computed from
        // them.
        first = -1, last = -1;
        for (int x = 0; x < scene.gl.screen.Width(); ++x)
            for (int y = 0; y < scene.gl.screen.Height(); ++y) {
                const std::vector<uint8_t> p = scene.gl.screen.Pixel(x, y);
                if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
    };
    scene.Frame();
    int first = 0, last = 0;
    redColumns(first, last);
    ASSERT_GE(first, 0);
    const int width = last - first + 1;
    EXPECT_GT(first, 4 + 10);   // not at the left edge
    // The button covers x 4 to 123, so its middle is at 4 + 60; the tolerance allows for uneven
    // space around the glyphs.
    EXPECT_NEAR((first + last) / 2.0, 4 + 60, 3.0);

    // Narrower, the caption moves with the middle; the text is not built again for that.
    button->SetWidth(80);
    scene.Frame();
    redColumns(first, last);
    // An unchanged width means the same text was moved, not squeezed or cut, to the new middle at
    // 4 + 40.
    EXPECT_EQ(last - first + 1, width);
    EXPECT_NEAR((first + last) / 2.0, 4 + 40, 3.0);
}

TEST(CGUIDrawableDraw, AGraphicsRootIsDrawnWhereItStands)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 10}}));
    CGUIDrawable* panel = scene.Add(scene.root.get(), 30, 20, 60, 40);
    panel->SetGraphicsRoot(true);
    CGUIDrawable* child = scene.Add(panel, 5, 5, 0, 0);
    child->SetModel("box.mdl");
    scene.Frame();
    EXPECT_EQ(scene.CountNear(255, 255, 255), 200);
    // The panel at 30, 20 plus the child at 5, 5 puts the box's first pixel at 35, 25, and x 34 is
    // still empty. Moving the panel by 10 shifts both probes by 10.
    EXPECT_TRUE(scene.gl.screen.PixelNear(35, 25, {255, 255, 255, 255}));
    EXPECT_TRUE(scene.gl.screen.PixelNear(34, 25, {0, 0, 0, 0}));
    panel->SetPos(40, 20);   // a graphics root moves without touching its arrays
    scene.Frame();
    EXPECT_TRUE(scene.gl.screen.PixelNear(45, 25, {255, 255, 255, 255}));
    EXPECT_TRUE(scene.gl.screen.PixelNear(44, 25, {0, 0, 0, 0}));
}

namespace {

// Records its name on every custom draw call, so the log gives the order of the calls and their
// number. The log pointer has to be set before the first frame because it is used unchecked.
class CustomDrawn : public CGUIDrawable
{
public:
    using CGUIDrawable::CGUIDrawable;
    void OnCustomDraw() override { log->push_back(GetNameText()); }
    std::vector<std::string>* log = nullptr;
};

}

TEST(CGUIDrawableDraw, CustomDrawingOfPassOneFollowsTheGraphicsRoots)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    std::vector<std::string> log;
    auto late = std::make_unique<CustomDrawn>(scene.gl.desktop.get());
    late->SetName("late");
    late->log = &log;
    late->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    scene.root->AddChild(late.get(), false);
    // Custom drawing is set on the parent before the child is attached, so the child is already a
    // graphics root when it is checked below. The child keeps its default pass, while this object
    // draws in pass 1.
    late->SetCustomDraw(1);
    auto early = std::make_unique<CustomDrawn>(scene.gl.desktop.get());
    early->SetName("early");
    early->log = &log;
    early->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    late->AddChild(early.get(), false);
    EXPECT_TRUE(early->IsGraphicsRoot());   // a child of a custom-drawn object gets arrays of its own
    scene.Frame();
    // Pass 0 over the root's tree, the graphics root's own render (its pass 0), then pass 1.
    EXPECT_EQ(log, (std::vector<std::string>{"early", "early", "late"}));
}

TEST(CGUIDrawableDraw, DeeperBlendedSkinsAreDrawnOverShallowerOnes)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("glass.mdl", SkinModel({{"D_glass", 20, 20}}, true));
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 20}}));
    const float red[3] = {1, 0, 0};
    const float green[3] = {0, 1, 0};
    const float blue[3] = {0, 0, 1};
    // The object with the higher layer is added first, so drawing in order of creation would put
    // the green glass on top and fail the test.
    CGUIDrawable* high = scene.Add(scene.root.get(), 10, 10, 0, 0);
    high->SetModel("glass.mdl");
    high->SetModelColor(red, false, false);
    high->SetLayer(3);
    CGUIDrawable* low = scene.Add(scene.root.get(), 20, 10, 0, 0);
    low->SetModel("glass.mdl");
    low->SetModelColor(green, false, false);
    // Opaque arrays come first whatever their depth: the blended ones cover this one.
    CGUIDrawable* opaque = scene.Add(scene.root.get(), 15, 25, 0, 0);
    opaque->SetModel("box.mdl");
    opaque->SetModelColor(blue, false, false);
    opaque->SetLayer(9);
    scene.Frame();
    const GLTestScreen& screen = scene.gl.screen;
    // The red glass covers x 10 to 29 and the green one 20 to 39, so x 25 lies in both and x 35 in
    // green alone. The blue box starts at y 25: at 25, 27 the glasses cover it in spite of its
    // layer 9, and at y 40 it stands alone.
    EXPECT_TRUE(screen.PixelNear(25, 15, {255, 0, 0, 255}));   // where the two glasses overlap
    EXPECT_TRUE(screen.PixelNear(35, 15, {0, 255, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(25, 27, {255, 0, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(20, 40, {0, 0, 255, 255}));
}

namespace {

// A file that can't be opened gives an empty string and no error, so the caller has to check for
// that. Binary mode keeps the bytes as they are on disk.
std::string ReadFixture(const char* name)
{
    std::ifstream in(std::string(TESSARINE_GUI_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

// The scene of fixtures/drawables.txt built in code, property by property as the definition gives
// them, and the picture it draws.
TEST(CGUIDrawableDraw, TheFixtureSceneBuiltInCode)
{
    DrawScene scene;
    ASSERT_TRUE(scene.Ready());
    // The parts go into the archive first, since the SetModel calls below load them by these
    // names.
    for (const char* name : {"drawable_left.txt", "drawable_middle.txt", "drawable_right.txt"}) {
        const std::string text = ReadFixture(name);
        ASSERT_FALSE(text.empty()) << name;
        scene.archive.Write(name, text);
    }
    scene.root->SetClearColor(0, 0, 0);
    scene.root->SetClearColorGiven(true);

    CGUIDrawable* panel = scene.Add(scene.root.get(), 10, 10, 100, 70);
    panel->SetLayer(1);
    // Relative to the panel at 10, 10 this leaves screen columns 10 to 69 and rows 10 to 59.
    panel->SetClipRect(0, 0, 60, 50);
    panel->SetClippingEnabled(true);
    panel->SetGraphicsRoot(true);
    // The loop runs to COLOR_COUNT, so the table needs at least that many rows.
    const uint8_t colours[7][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}};
    for (int i = 0; i < CGUIDrawable::COLOR_COUNT; ++i) {
        panel->SetColor(i, colours[i][0], colours[i][1], colours[i][2]);
        panel->SetColorGiven(i, true);
    }
    // The count says how often the middle slice is repeated. Orientation 1 lays the slices out
    // along x and 0 along y, as the width of "Bar" and the height of "Column" show below.
    struct Skin { const char* name; int x, y, count, orientation; bool middle, neverClip; };
    const Skin skins[] = {
        {"Bar", 5, 5, 5, 1, true, false},
        {"Column", 50, 5, 2, 0, true, false},
        {"Ends", 80, 5, 0, 1, false, true},
    };
    for (const Skin& s : skins) {
        CGUIDrawable* object = scene.Add(panel, s.x, s.y, 0, 0);
        object->SetName(s.name);
        if (s.neverClip)
            object->SetNeverClip(true);
        object->SetModel("drawable_left.txt");
        // The skin exists once the first model is set, and the component count is stored on it, so
        // this order matters.
        ASSERT_NE(object->GetSkin(), nullptr);
        object->GetSkin()->SetComponentCount(s.count);
        object->SetModelOrientation(s.orientation);
        if (s.middle)
            object->SetModel1("drawable_middle.txt");
        object->SetModel2("drawable_right.txt");
        // Applies the slices at once, so the sizes can be checked below before any frame has run.
        object->RefreshLook();
    }
    EXPECT_EQ(CGUIDrawable::AsDrawable(panel->FindChild("Bar"))->GetWidth(), 40);
    EXPECT_EQ(CGUIDrawable::AsDrawable(panel->FindChild("Column"))->GetHeight(), 72);
    // The value 7 is the red of the table's third row, which was set on the panel; the column was
    // given no colours and takes it from its parent.
    EXPECT_EQ(CGUIDrawable::AsDrawable(panel->FindChild("Column"))->GetInterfaceColor(CGUIDrawable::CI_BTNFACE).r, 7);

    // A child of the root and not of the panel, so the panel's clip rectangle does not touch it.
    CGUIDrawable* off = scene.Add(scene.root.get(), 0, 84, 100, 10);
    off->Disable(false);
    off->SetDummyStyle(CGUIDrawable::DS_FULL);
    off->SetClearColor(0.5f, 0.5f, 0.5f);
    off->SetClearColorGiven(true);
    off->SetScale(1.0f, CGUIDrawable::SCALE_CENTER);

    scene.Frame();
    const GLTestScreen& screen = scene.gl.screen;
    struct Expected { int x, y; std::array<int, 4> rgba; };
    // The bar starts at 10 + 5 and is 40 long, so x 54 is its last column and 56 is empty. The
    // column runs from y 15 for 72 rows, but the clip ends it after row 59. The unclipped ends
    // start at x 90, beyond the clip's right edge at 70.
    const Expected pixels[] = {
        {40, 20, {255, 255, 255, 255}},   // the bar: 10 + 5 × 4 + 10 pixels long
        {54, 34, {255, 255, 255, 255}},
        {56, 20, {0, 0, 0, 0}},
        {61, 58, {255, 255, 255, 255}},   // the column (its middle four pixels wide), cut by the clip at y 60
        {61, 62, {0, 0, 0, 0}},
        {95, 20, {255, 255, 255, 255}},   // never clipped, although outside the clip rectangle
        {12, 12, {255, 255, 255, 255}},   // its end slice: without a middle slice it stays untransformed
        {5, 5, {0, 0, 0, 0}},
        {50, 88, {128, 128, 128, 255}},   // the disabled fill
    };
    for (const Expected& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_TRUE(screen.PixelNear(p.x, p.y, p.rgba));
    }
}
