// The deployment window on a desktop that is never created, read from its shipped layout and bound
// to a mission object that records the commands it is given: the mouse buttons matched against the
// key map, the keys through it, the pointer's landing query, Enter and Esc, the buttons, and the
// tutorial topic of the first deployment.

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CDeploymentWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "platform/PlatKeys.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Layout(const char* window)
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == window)
            return screengen::WindowText(file, true);
    return "";
}

class RecordingDesktop : public ControlTestDesktop
{
public:
    int PostCommand(int code, void* sender) override
    {
        (void)sender;
        posted.push_back(code);
        return 0;
    }
    std::vector<int> posted;
};

// The mission object with its presses, releases and pointer queries recorded ("+139 3,4,1024,768",
// "-8", "?140 3,4,1024,768") and not carried out; whether its deployment is prepared is the test's.
class RecordingGame : public CTactGame
{
public:
    void ExecuteCommand(int id, int a, int b, int c, int d) override { Log("+", id, a, b, c, d); }
    void ExecuteCommandRelease(int id, int a, int b, int c, int d) override { Log("-", id, a, b, c, d); }
    void ExecutePointerCommand(int id, int x, int y, int width, int height) override
    {
        Log("?", id, x, y, width, height);
    }
    bool IsDeploymentPrepared() const override { return prepared; }
    void Log(const char* what, int id, int a, int b, int c, int d)
    {
        log.push_back(what + std::to_string(id) + " " + std::to_string(a) + "," + std::to_string(b) + "," +
                      std::to_string(c) + "," + std::to_string(d));
    }
    std::vector<std::string> log;
    bool prepared = true;
};

class Deployment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<CDeploymentWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("DeploymentWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        window->SetKeyBindings(&bindings);
        window->SetGame(&game);
        window->Show();
        window->Enable();
    }
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    // The pointer's place and the window's size as the commands carry them.
    std::string At() const
    {
        return std::to_string(window->GetMouseX() - window->GetAbsPosX()) + "," +
               std::to_string(window->GetMouseY() - window->GetAbsPosY()) + "," + std::to_string(window->GetWidth()) +
               "," + std::to_string(window->GetHeight());
    }

    RecordingDesktop desktop;
    CKeyBindings bindings;
    RecordingGame game;
    std::unique_ptr<CDeploymentWnd> window;
};

TEST_F(Deployment, ReadsItsLayoutAsALoadingWindowWithItsButtons)
{
    EXPECT_STREQ(window->GetClassName(), "CDeploymentWnd");
    EXPECT_TRUE(window->IsDerivedFrom("CAbstractLoadingWnd"));
    EXPECT_TRUE(window->IsDerivedFrom("CGUIWnd"));
    EXPECT_EQ(window->GetBindingCount(), 2);
    EXPECT_EQ(window->GetListenedCommands(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 139}));
    ASSERT_NE(Control("ButtonDone"), nullptr);
    ASSERT_NE(Control("ButtonCancel"), nullptr);
    window->SetLoadingKind(CDeploymentScreen::LOADING_KIND);
    EXPECT_EQ(window->GetLoadingKind(), 10);
}

// The buttons against the key map: left down with exactly the bits held, right and middle only
// bindings without modifiers (whatever is held), and any release lets go of every listened code
// bound to that button. Presses and releases carry the pointer and the window's size.
TEST_F(Deployment, MouseButtonsMatchTheirBindingsDirectly)
{
    ASSERT_TRUE(bindings.SetBinding("ID_SET_DEPLOYMENT_POS", "Left Mouse Button", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_ROTATE_CAMERA_UP", "Shift+Left Mouse Button", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_ROTATE_CAMERA_DOWN", "Right Mouse Button", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_ELEVATE_CAMERA_UP", "Shift+Right Mouse Button", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_CAMERA_FREE_ROTATE", "Middle Mouse Button", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_ELEVATE_CAMERA_DOWN", "Alt+Middle Mouse Button", nullptr));
    const std::string at = " " + At();
    struct Case
    {
        const char* what;
        int button;
        int modifiers;
        bool pressed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"left", CDeploymentWnd::VK_LEFT_BUTTON, 0, true, {"+139" + at}},
        {"shift + left", CDeploymentWnd::VK_LEFT_BUTTON, CDeploymentWnd::MOD_SHIFT, true, {"+8" + at}},
        {"ctrl + shift + left", CDeploymentWnd::VK_LEFT_BUTTON, CDeploymentWnd::MOD_SHIFT | CDeploymentWnd::MOD_CTRL,
         true, {}},
        {"right", CDeploymentWnd::VK_RIGHT_BUTTON, 0, true, {"+9" + at}},
        {"shift + right", CDeploymentWnd::VK_RIGHT_BUTTON, CDeploymentWnd::MOD_SHIFT, true, {"+9" + at}},
        {"alt + middle", CDeploymentWnd::VK_MIDDLE_BUTTON, CDeploymentWnd::MOD_ALT, true, {"+12" + at}},
        {"left up", CDeploymentWnd::VK_LEFT_BUTTON, 0, false, {"-8" + at, "-139" + at}},
        {"right up with shift", CDeploymentWnd::VK_RIGHT_BUTTON, CDeploymentWnd::MOD_SHIFT, false,
         {"-9" + at, "-10" + at}},
        {"middle up", CDeploymentWnd::VK_MIDDLE_BUTTON, 0, false, {"-11" + at, "-12" + at}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.log.clear();
        window->OnButton(c.button, c.modifiers, c.pressed);
        EXPECT_EQ(game.log, c.expected);
    }
    // The hooks read the held modifiers from the window manager's key table.
    game.log.clear();
    desktop.GetGUIWndManager()->HandleEvent(GUIWndManager::EV_KEY_DOWN, plat::VK_SHIFT, 0, 0, false, true);
    window->OnLeftDownHook(0, 0);
    window->OnRightDownHook(0, 0);
    desktop.GetGUIWndManager()->HandleEvent(GUIWndManager::EV_KEY_UP, plat::VK_SHIFT, 0, 0, false, true);
    EXPECT_EQ(game.log, (std::vector<std::string>{"+8" + at, "+9" + at}));
}

// Keys press the listened codes their binding matches exactly and release every code bound to the
// key, with four zeros; codes the window does not listen to are not sent. The pointer's moves ask
// the game for the landing point under it.
TEST_F(Deployment, KeysAndThePointerReachTheGame)
{
    ASSERT_TRUE(bindings.SetBinding("ID_ROTATE_CAMERA_LEFT", "E", "Shift+E"));
    ASSERT_TRUE(bindings.SetBinding("ID_RESET_CAMERA", "E", nullptr));   // 15: not listened to
    window->OnInput('E', 0, true);
    window->OnInput('E', CDeploymentWnd::MOD_SHIFT, true);
    window->OnInput('E', CDeploymentWnd::MOD_CTRL, true);
    window->OnInput('E', CDeploymentWnd::MOD_CTRL, false);
    window->OnMouseDelta(3, 4);
    EXPECT_EQ(game.log, (std::vector<std::string>{"+6 0,0,0,0", "+6 0,0,0,0", "-6 0,0,0,0", "?140 " + At()}));
}

// Enter confirms and Esc cancels only while their button is shown and enabled; otherwise the key
// goes on. Confirming hides the window and posts 63, cancelling 64.
TEST_F(Deployment, EnterAndEscapeActOnlyThroughUsableButtons)
{
    enum State { USABLE, HIDDEN, DISABLED };
    struct Case
    {
        int key;
        const char* button;
        State state;
        std::vector<int> posted;
    };
    const Case cases[] = {
        {CDeploymentWnd::KEY_ENTER, "ButtonDone", USABLE, {63}}, {CDeploymentWnd::KEY_ENTER, "ButtonDone", HIDDEN, {}},
        {CDeploymentWnd::KEY_ENTER, "ButtonDone", DISABLED, {}}, {CDeploymentWnd::KEY_ESCAPE, "ButtonCancel", USABLE, {64}},
        {CDeploymentWnd::KEY_ESCAPE, "ButtonCancel", HIDDEN, {}},
        {CDeploymentWnd::KEY_ESCAPE, "ButtonCancel", DISABLED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.state));
        desktop.posted.clear();
        window->Show();
        CGUIWnd* button = Control(c.button);
        button->Show();
        button->Enable();
        if (c.state == HIDDEN)
            button->Hide();
        if (c.state == DISABLED)
            button->Disable();
        EXPECT_EQ(window->OnKeyDown(c.key, 1, 0), c.posted.empty() ? 1 : 0);
        EXPECT_EQ(desktop.posted, c.posted);
        EXPECT_EQ(window->IsHidden(), !c.posted.empty());
        button->Show();
        button->Enable();
    }
    for (const auto& [name, code] : {std::pair{"ButtonDone", 63}, std::pair{"ButtonCancel", 64}}) {
        desktop.posted.clear();
        window->Show();
        window->HandleEvent(name, CDeploymentWnd::EV_CLICK, Control(name));
        EXPECT_EQ(desktop.posted, std::vector<int>{code}) << name;
        EXPECT_TRUE(window->IsHidden()) << name;
    }
}

// A game whose deployment map did not build cannot be confirmed: ButtonDone is disabled and Enter
// goes on; the way back stays open.
TEST_F(Deployment, WithoutAPreparedDeploymentOnlyCancelIsOffered)
{
    game.prepared = false;
    window->SetGame(&game);
    window->Show();
    EXPECT_TRUE(Control("ButtonDone")->IsDisabled());
    EXPECT_EQ(window->OnKeyDown(CDeploymentWnd::KEY_ENTER, 1, 0), 1);
    EXPECT_TRUE(desktop.posted.empty());
    EXPECT_EQ(window->OnKeyDown(CDeploymentWnd::KEY_ESCAPE, 1, 0), 0);
    EXPECT_EQ(desktop.posted, std::vector<int>{64});
    game.prepared = true;
    window->SetGame(&game);
    EXPECT_FALSE(Control("ButtonDone")->IsDisabled());
}

// Tutorial topic 11 is raised on the first deployment and not again once processed.
TEST_F(Deployment, TheFirstDeploymentRaisesItsTutorialTopicOnce)
{
    CTutorialList tutorials;
    tutorials.Topics().resize(12);
    tutorials.SetEnabled(true);
    game.SetTutorialList(&tutorials);
    window->Start();
    EXPECT_TRUE(tutorials.IsProcessed(11));
    EXPECT_EQ(tutorials.ProcessQueue(), std::vector<int>{11});
    window->Start();
    EXPECT_EQ(tutorials.ProcessQueue(), std::vector<int>{11});
    game.SetTutorialList(nullptr);
}

// A definition without the buttons leaves Enter and Esc to go on.
TEST(DeploymentDefinition, ADefinitionWithoutButtonsLeavesTheKeysAlone)
{
    RecordingDesktop desktop;
    CDeploymentWnd window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString("WINDOW \"DeploymentWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 100 HEIGHT 100 "
                                              "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"DeploymentWnd\""),
              0);
    window.Show();
    EXPECT_EQ(window.OnKeyDown(CDeploymentWnd::KEY_ENTER, 1, 0), 1);
    EXPECT_EQ(window.OnKeyDown(CDeploymentWnd::KEY_ESCAPE, 1, 0), 1);
    EXPECT_TRUE(desktop.posted.empty());
}

}   // namespace
