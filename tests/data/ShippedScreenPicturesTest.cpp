// The strategic screens of the shipped packs on the display: the game application makes each window
// from its definition, shows it alone and draws a frame; each frame differs from the bare screen,
// and the window's buttons are drawn where their definitions put them (a report about the data would
// end the test's process). The
// frames are kept under build/test/pictures/screen-*.png for a person to look at.

#include "game/shell/app/CGameApp.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/zunopedia/CZunopediaWnd.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

struct Frame
{
    std::vector<unsigned char> pixels;

    void Read()
    {
        pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Pixels of the box (from the top left) that are not the clear colour (black).
    int Drawn(int x, int y, int w, int h) const
    {
        int count = 0;
        for (int row = std::max(y, 0); row < std::min(y + h, HEIGHT); ++row)
            for (int column = std::max(x, 0); column < std::min(x + w, WIDTH); ++column) {
                const size_t i = (size_t(HEIGHT - 1 - row) * WIDTH + size_t(column)) * 4;
                count += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
            }
        return count;
    }
    // The colour at (x, y) from the top left.
    std::array<int, 3> At(int x, int y) const
    {
        const size_t i = (size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    void Save(const std::string& name) const
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        FIBITMAP* bitmap = FreeImage_Allocate(WIDTH, HEIGHT, 24);
        if (!bitmap)
            return;
        for (int y = 0; y < HEIGHT; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < WIDTH; ++x) {
                const size_t i = (size_t(y) * WIDTH + size_t(x)) * 4;
                line[x * 3 + FI_RGBA_RED] = pixels[i];
                line[x * 3 + FI_RGBA_GREEN] = pixels[i + 1];
                line[x * 3 + FI_RGBA_BLUE] = pixels[i + 2];
            }
        }
        FreeImage_Save(FIF_PNG, bitmap, (std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png").c_str(), PNG_DEFAULT);
        FreeImage_Unload(bitmap);
    }
};

struct Screen
{
    CGUIWnd* (*get)(CGameApp&);
    const char* picture;
    std::vector<const char*> buttons;   // drawn at their places
};

const Screen SCREENS[] = {
    {[](CGameApp& g) -> CGUIWnd* { return g.GetZunopediaWnd(); }, "zunopedia", {"ButtonReturn"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetSpaceshipConstructionWnd(); }, "spaceship", {"ButtonLoad", "ButtonUnload", "ButtonReturn", "ButtonMyrmecolAssault"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetAskMaterialWnd(); }, "ask-material", {"ButtonYes", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetSendMaterialWnd(); }, "send-material", {"ButtonYes", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetAskPeopleWnd(); }, "ask-people", {"ButtonOK", "ButtonCancel"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetMyrmecolWnd(); }, "myrmecol", {"ButtonSystemMenu", "ButtonZoomIn", "ButtonDestroyMyrmecol"}},
    {[](CGameApp& g) -> CGUIWnd* { return g.GetBriefingWnd(); }, "briefing", {"ButtonLaunch", "ButtonCancel"}},
};

// The push buttons of a window (not the check boxes or scroll buttons built on them), with their
// subtrees' (list templates included).
void CollectButtons(CGUIHierarchyObject* object, std::vector<CGUIButton*>& buttons)
{
    for (CGUIHierarchyObject* child : object->GetChildren()) {
        if (child->IsClass("CGUIButton"))
            buttons.push_back(static_cast<CGUIButton*>(child));
        CollectButtons(child, buttons);
    }
}

// Every button wears the button skin of its height, its middle slice stretched so that the skin
// covers the button's width.
void ExpectSkinnedButtons(CGUIWnd& window)
{
    std::vector<CGUIButton*> buttons;
    CollectButtons(&window, buttons);
    EXPECT_FALSE(buttons.empty());
    for (CGUIButton* button : buttons) {
        SCOPED_TRACE(button->GetNameText());
        const CGUIModel* skin = button->GetSkin();
        ASSERT_NE(skin, nullptr);
        for (int slice = 0; slice < 3; ++slice) {
            EXPECT_NE(skin->GetSliceModel(slice), nullptr) << slice;
            EXPECT_EQ(std::string(skin->GetSliceName(slice).c_str()),
                      "Strategic/Models/Interface/Skins/Button" + std::to_string(button->GetHeight()) + "_" +
                          std::to_string(slice) + ".TXT");
        }
        EXPECT_EQ(skin->GetComponentCount() + 4, button->GetWidth());
    }
}

// Shows the window alone, draws two frames and reads the second back.
Frame Shoot(ShellTestApp& shell, CGUIWnd& window, const std::string& picture)
{
    window.Show();
    window.Enable();
    shell.Frame();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    shell.Frame();
    Frame frame;
    frame.Read();
    frame.Save("screen-" + picture);
    return frame;
}

int DrawnOver(const Frame& frame, CGUIHierarchyObject* control)
{
    CGUIDrawable* drawable = CGUIDrawable::AsDrawable(control);
    if (!drawable)
        return -1;
    return frame.Drawn(drawable->GetAbsPosX(), drawable->GetAbsPosY(), drawable->GetWidth(), drawable->GetHeight());
}

TEST(ShippedScreenPictures, EachStrategicScreenIsDrawnWithItsButtonsInPlace)
{
    // The spaceship, encyclopaedia and people dialog definitions hold custom blocks only their own
    // window classes read.
    SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, &CSpaceshipConstructionWnd::Make);
    SetGameWindowMaker(GW_ZUNOPEDIA, &CZunopediaWnd::Make);
    SetGameWindowMaker(GW_ASK_PEOPLE, &CAskForPeopleWnd::Make);
    struct MakerReset
    {
        ~MakerReset()
        {
            SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, nullptr);
            SetGameWindowMaker(GW_ZUNOPEDIA, nullptr);
            SetGameWindowMaker(GW_ASK_PEOPLE, nullptr);
        }
    } reset;
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.game->CreateGameRoot();
    shell.game->GetMainMenuWnd()->Hide();
    for (const Screen& screen : SCREENS) {
        SCOPED_TRACE(screen.picture);
        CGUIWnd* window = screen.get(*shell.game);
        ASSERT_NE(window, nullptr);
        const Frame frame = Shoot(shell, *window, screen.picture);
        EXPECT_GT(frame.Drawn(0, 0, WIDTH, HEIGHT), WIDTH * HEIGHT / 50);
        ExpectSkinnedButtons(*window);
        for (const char* name : screen.buttons) {
            CGUIDrawable* button = CGUIDrawable::AsDrawable(window->FindChild(name));
            ASSERT_NE(button, nullptr) << name;
            const int x = button->GetAbsPosX(), y = button->GetAbsPosY(), w = button->GetWidth(), h = button->GetHeight();
            EXPECT_GT(frame.Drawn(x, y, w, h), w * h / 2) << name;
        }
        window->Hide();
    }
    // The encyclopaedia's trainings page: the six attribute icons are flat icons of their own, which
    // the window keeps hidden and lends to the requirement slots; the first training shown wears
    // them in its slots, drawn with the light frame and the dark tile.
    CGUIWnd* zunopedia = shell.game->GetZunopediaWnd();
    auto* tabs = dynamic_cast<CGUITabSheet*>(zunopedia->FindChild("TabSheetCategories"));
    ASSERT_NE(tabs, nullptr);
    tabs->SelectSheetByName("Trainings");
    const Frame trainings = Shoot(shell, *zunopedia, "zunopedia-trainings");
    std::set<std::string> iconModels;
    for (const char* attribute : {"Strength", "Agility", "Dexterity", "Willpower", "Intelligence", "Perception"}) {
        CGUIDrawable* icon = CGUIDrawable::AsDrawable(zunopedia->FindChild(attribute));
        ASSERT_NE(icon, nullptr) << attribute;
        ASSERT_NE(icon->GetSkin(), nullptr) << attribute;
        EXPECT_NE(icon->GetSkin()->GetSliceModel(0), nullptr) << attribute;
        iconModels.insert(icon->GetModelName().c_str());
    }
    auto* abilities = dynamic_cast<CGUIListBox*>(zunopedia->FindChild("ListboxAbilities"));
    ASSERT_NE(abilities, nullptr);
    int shownSlots = 0;
    for (int i = 0; i < abilities->GetItemCount(); ++i) {
        CGUIWnd* item = abilities->GetItem(i);
        if (item->IsHidden() || item->GetName() != "Requirement")
            continue;
        for (const char* slot : {"Attribute1", "Attribute2", "Attribute3"}) {
            CGUIWnd* control = CGUIWnd::AsWnd(item->FindChild(slot));
            CGUIDrawable* icon = control ? CGUIDrawable::AsDrawable(control->FindChild("Icon")) : nullptr;
            if (!icon || control->IsHidden() || icon->GetAbsPosY() + icon->GetHeight() > HEIGHT)
                continue;
            ++shownSlots;
            EXPECT_EQ(iconModels.count(icon->GetModelName().c_str()), 1u) << icon->GetModelName().c_str();
            const int x = icon->GetAbsPosX(), y = icon->GetAbsPosY();
            EXPECT_EQ(trainings.At(x, y), (std::array<int, 3>{150, 176, 214})) << slot;
            EXPECT_EQ(trainings.At(x + 2, y + 2), (std::array<int, 3>{30, 38, 52})) << slot;
        }
    }
    EXPECT_GT(shownSlots, 0);
    zunopedia->Hide();
}

// The globe window's buttons wear their skins; "ButtonResearch" is drawn by its skin at the place
// and size its definition gives it.
TEST(ShippedScreenPictures, TheGlobeWindowsButtonsAreDrawnByTheirSkins)
{
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.game->GetMainMenuWnd()->Hide();
    auto* globe = new CGeosphereWnd(shell.window);
    ASSERT_EQ(globe->LoadDefinition(GetGameWindowFile(GW_GEOSPHERE)), 0);
    shell.window->GetGUIWndManager()->OpenWindow(globe);   // the window stack owns it
    ExpectSkinnedButtons(*globe);
    CGUIDrawable* research = CGUIDrawable::AsDrawable(globe->FindChild("ButtonResearch"));
    ASSERT_NE(research, nullptr);
    EXPECT_EQ(research->GetWidth(), 98);
    EXPECT_EQ(research->GetHeight(), 26);
    const Frame frame = Shoot(shell, *globe, "globe-buttons");
    // The skin's raised edge: light along the top and left, dark along the bottom and right; its face
    // between them, under the caption.
    const int x = research->GetAbsPosX(), y = research->GetAbsPosY();
    const std::array<int, 3> light = {150, 176, 214}, dark = {20, 28, 40};
    EXPECT_EQ(frame.At(x, y), light);
    EXPECT_EQ(frame.At(x, y + 13), light);
    EXPECT_EQ(frame.At(x + 50, y), light);
    EXPECT_EQ(frame.At(x + 97, y + 25), dark);
    EXPECT_EQ(frame.At(x + 97, y + 13), dark);
    EXPECT_EQ(frame.At(x + 50, y + 25), dark);
    EXPECT_EQ(frame.At(x + 3, y + 3), frame.At(x + 94, y + 22));
    EXPECT_GT(DrawnOver(frame, research), 98 * 26 * 9 / 10);
    // A skinned button is hit over its whole face, and so is the panel that holds it; beside it the
    // panel is not.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {50, 13}, {97, 25}})
        EXPECT_TRUE(research->HitTest(x + dx, y + dy, true)) << dx << " " << dy;
    EXPECT_FALSE(research->HitTest(x + 98, y + 13, true));
    auto* panel = CGUIDrawable::AsDrawable(research->GetParent());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->HitTest(x + 50, y + 13, true));
    globe->Hide();
}

// Makes a graphics root build all its geometry anew at the next frame, as when it is first drawn.
struct FullRebuild : CGUIDrawable
{
    static void Of(CGUIDrawable& root) { (root.*(&FullRebuild::SetRebuildAll))(); }
};
void RebuildAll(CGUIDrawable& root)
{
    FullRebuild::Of(root);
}

// The encyclopaedia's trainings page refilled, with as many rows as before or fewer (one training
// after another, an ability after a training), draws what a full rebuild of the window draws: the
// texts that did not change stay, in both lists.
TEST(ShippedScreenPictures, ARefillOfTheTrainingsPageDrawsWhatAFullRebuildDraws)
{
    SetGameWindowMaker(GW_ZUNOPEDIA, &CZunopediaWnd::Make);
    struct MakerReset
    {
        ~MakerReset() { SetGameWindowMaker(GW_ZUNOPEDIA, nullptr); }
    } reset;
    ShellTestApp shell;
    if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
        !plat::HasGLLibrary())
        GTEST_SKIP() << "no display: " << shell.Failure();
    shell.game->CreateGameRoot();
    shell.game->GetMainMenuWnd()->Hide();
    auto* zunopedia = dynamic_cast<CZunopediaWnd*>(shell.game->GetZunopediaWnd());
    ASSERT_NE(zunopedia, nullptr);
    auto* tabs = dynamic_cast<CGUITabSheet*>(zunopedia->FindChild("TabSheetCategories"));
    ASSERT_NE(tabs, nullptr);
    tabs->SelectSheetByName("Trainings");
    auto* abilities = dynamic_cast<CGUIListBox*>(zunopedia->FindChild("ListboxAbilities"));
    ASSERT_NE(abilities, nullptr);
    auto shown = [&] {
        int rows = 0;
        for (int i = 0; i < abilities->GetItemCount(); ++i)
            rows += abilities->GetItem(i)->IsHidden() ? 0 : 1;
        return rows;
    };
    struct Step
    {
        const char* name;
        void (*show)(CZunopediaWnd&);
    };
    const Step steps[] = {
        {"training-1", [](CZunopediaWnd& w) { w.ShowTraining(1); }},
        {"training-2", [](CZunopediaWnd& w) { w.ShowTraining(2); }},
        {"training-5", [](CZunopediaWnd& w) { w.ShowTraining(5); }},
        {"ability", [](CZunopediaWnd& w) { w.ShowAbility(1); }},
        {"training-1-again", [](CZunopediaWnd& w) { w.ShowTraining(1); }},
    };
    Shoot(shell, *zunopedia, "zunopedia-refill-start");
    int previous = shown();
    bool shorter = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.show(*zunopedia);
        shorter = shorter || shown() < previous;
        previous = shown();
        const Frame refilled = Shoot(shell, *zunopedia, std::string("zunopedia-refill-") + step.name);
        CGUIDrawable* root = zunopedia->GetGraphicsRoot();
        ASSERT_NE(root, nullptr);
        RebuildAll(*root);
        const Frame rebuilt = Shoot(shell, *zunopedia, std::string("zunopedia-rebuilt-") + step.name);
        int differing = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                differing += refilled.At(x, y) != rebuilt.At(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
        EXPECT_GT(DrawnOver(rebuilt, abilities), 0);
    }
    EXPECT_TRUE(shorter);   // some step had fewer rows than the one before
    zunopedia->Hide();
}

} // namespace
