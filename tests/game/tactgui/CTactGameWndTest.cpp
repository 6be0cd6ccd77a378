// The tactical window on a desktop that is never created, read from its shipped layout and bound to
// a mission object that records the commands it is given, with a small unit side of its own: the
// key map's dispatch, the control table, the frame's display of the game's state and the mission's
// end.

#include "game/shell/app/CKeyBindings.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactCommandDispatcher.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/tactgui/CUnitsNavArrows.h"
#include "game/units/sight/CVisibilityManager.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/UnitData.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "platform/PlatKeys.h"
#include "tests/game/tact/TactUnitStandIn.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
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
    // The pointer where a test puts it (its corner otherwise).
    int GetMouseX() const override { return mouseX; }
    int GetMouseY() const override { return mouseY; }
    std::vector<int> posted;
    int mouseX = 0, mouseY = 0;
};

// The mission object with its presses and releases recorded ("+83", "-83") and not carried out.
class RecordingGame : public CTactGame
{
public:
    void ExecuteCommand(int id, int a, int b, int c, int d) override
    {
        (void)a, (void)b, (void)c, (void)d;
        log.push_back("+" + std::to_string(id));
    }
    void ExecuteCommandRelease(int id, int a, int b, int c, int d) override
    {
        (void)a, (void)b, (void)c, (void)d;
        log.push_back("-" + std::to_string(id));
    }
    void ExecutePointerCommand(int id, int x, int y, int width, int height) override
    {
        (void)x, (void)y, (void)width, (void)height;
        pointer.push_back(id);
    }
    std::vector<std::string> log;
    std::vector<int> pointer;
};

class TactWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<CTactGameWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("TactGameWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        window->SetKeyBindings(&bindings);
        game.SetUnitSeam(&units);
        window->SetGame(&game);
        window->Show();
        window->Enable();
    }
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window.get());
        window.reset();
    }
    CGUIWnd* Control(const char* name) const { return window->Control(name); }
    // A key of the key table held down or let go, as the window manager records it.
    void Hold(int key, bool down)
    {
        desktop.GetGUIWndManager()->HandleEvent(down ? GUIWndManager::EV_KEY_DOWN : GUIWndManager::EV_KEY_UP, key,
                                                0, 0, false, true);
    }
    // The log from now on.
    void Fresh() { game.log.clear(); }
    void Soldier(int slot)
    {
        tacttest::UnitStandIn::Unit unit;
        unit.id = slot;
        unit.slot = slot;
        units.Add(unit);
    }

    RecordingDesktop desktop;
    CKeyBindings bindings;
    tacttest::UnitStandIn units;
    RecordingGame game;
    std::unique_ptr<CTactGameWnd> window;
};

TEST_F(TactWindow, ReadsItsLayoutWithTheControlsItBinds)
{
    EXPECT_STREQ(window->GetClassName(), "CTactGameWnd");
    EXPECT_TRUE(window->IsDerivedFrom("CScrollableWnd"));
    EXPECT_NE(window->GetSquadPanel(), nullptr);
    EXPECT_NE(window->GetRadialInfoTemplate(), nullptr);
    EXPECT_TRUE(window->GetRadialInfoTemplate()->IsHidden());
    EXPECT_NE(window->GetNavArrows(), nullptr);
    EXPECT_NE(window->GetScreenLabelContainer(), nullptr);
    for (const char* hidden : {"ContainerMapView", "ControlMinimap", "ContainerDebug", "ContainerIcons", "LabelTitles"})
        EXPECT_TRUE(Control(hidden)->IsHidden()) << hidden;
    EXPECT_EQ(window->GetTimeFlowIndex(), -1);
    // The listened codes: 113 in their order, 13 and 14 twice.
    const std::vector<int>& codes = CTactGameWnd::ListenedCommands();
    ASSERT_EQ(codes.size(), 113u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 18),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 30, 31, 32, 83, 84}));
    EXPECT_EQ(std::vector<int>(codes.end() - 5, codes.end()), (std::vector<int>{13, 15, 14, 142, 126}));
}

// Keys and buttons through the key map: the shift and alt forms, exact matches of bindings that
// hold a modifier, quick save ending the dispatch and releases whatever the modifiers.
TEST_F(TactWindow, KeysAndButtonsBecomeTheirCommands)
{
    ASSERT_TRUE(bindings.SetBinding("ID_TACTICAL_PLAN_WAIT", "Shift+B", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_TACTICAL_PLAN_WATCH", "B", nullptr));
    ASSERT_TRUE(bindings.SetBinding("ID_TACTICAL_PLAN_SWAP", "F5", nullptr));
    struct Case
    {
        const char* what;
        int key;
        int modifiers;
        bool pressed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The right button is also the default key map's second key of the default action (110).
        {"right button", CTactGameWnd::VK_RIGHT_BUTTON, 0, true, {"+83", "+110"}},
        {"shift + right button", CTactGameWnd::VK_RIGHT_BUTTON, CTactGameWnd::MOD_SHIFT, true, {"+87"}},
        {"alt + right button", CTactGameWnd::VK_RIGHT_BUTTON, CTactGameWnd::MOD_ALT, true, {"+86"}},
        {"right button let go with shift", CTactGameWnd::VK_RIGHT_BUTTON, CTactGameWnd::MOD_SHIFT, false,
         {"-83", "-110"}},
        // B: the watch order in its plain form; the wait order is bound to Shift+B only.
        {"B", 'B', 0, true, {"+90"}},
        {"shift + B", 'B', CTactGameWnd::MOD_SHIFT, true, {"+91", "+93"}},
        {"B let go", 'B', 0, false, {"-90", "-93"}},
        // F5 is the quick save: the swap order later in the list never sees it.
        {"F5", plat::VK_F1 + 4, 0, true, {}},
        {"Enter", plat::VK_RETURN, 0, true, {"+30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const bool shift = (c.modifiers & CTactGameWnd::MOD_SHIFT) != 0;
        const bool alt = (c.modifiers & CTactGameWnd::MOD_ALT) != 0;
        if (shift)
            Hold(plat::VK_SHIFT, true);
        if (alt)
            Hold(plat::VK_MENU, true);
        game.log.clear();
        window->OnInput(c.key, c.modifiers, c.pressed);
        EXPECT_EQ(game.log, c.expected);
        if (shift)
            Hold(plat::VK_SHIFT, false);
        if (alt)
            Hold(plat::VK_MENU, false);
    }
}

// A key map that lacks a command (a patched one) matches nothing for it.
TEST_F(TactWindow, ACommandWithoutABindingMatchesNothing)
{
    CKeyBindings empty;
    ASSERT_TRUE(empty.SetBinding("ID_TACTICAL_DEFAULT_MOUSE_ACTION", nullptr, nullptr));
    window->SetKeyBindings(&empty);
    EXPECT_EQ(window->BindingPositionOf(141), -1);   // a code without a name
    Fresh();
    window->OnInput(CTactGameWnd::VK_RIGHT_BUTTON, 0, true);
    EXPECT_EQ(game.log, std::vector<std::string>{"+110"});
}

TEST_F(TactWindow, EscapeUpdatesTheModifierThenOpensTheSystemMenu)
{
    Hold(plat::VK_SHIFT, true);
    window->OnKeyDown(CTactGameWnd::KEY_ESCAPE, 1, 0);
    Hold(plat::VK_SHIFT, false);
    EXPECT_EQ(game.GetModifierWord(), 1);
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_FALSE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>{CTactGameWnd::APP_SYSTEM_MENU});
}

// The control table, row by row: each control's event, with the state its handler reads and the
// modifiers held, gives its command; a press on any control gives none.
TEST_F(TactWindow, EveryRowOfTheControlTableGivesItsCommand)
{
    Soldier(2);
    constexpr int SHIFT = CTactGameWnd::MOD_SHIFT, ALT = CTactGameWnd::MOD_ALT;
    struct Case
    {
        const char* control;
        int event;
        int checked;   // the check box's state the handler reads; -1 as it is
        int modifiers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"ButtonFloorUp", 5, -1, 0, {"+34"}},
        {"ButtonFloorDown", 5, -1, 0, {"+33"}},
        // Top and bottom move one level, as up and down do.
        {"ButtonFloorTop", 5, -1, 0, {"+34"}},
        {"ButtonFloorBottom", 5, -1, 0, {"+33"}},
        {"ButtonEquipment", 5, -1, 0, {"+81"}},
        {"ButtonMove", 8, 1, 0, {"+108"}},
        {"ButtonMove", 8, 0, 0, {"+110"}},
        {"ButtonAttack", 8, 1, 0, {"+107"}},
        {"ButtonAttack", 8, 0, 0, {"+110"}},
        {"ButtonUse", 8, 1, 0, {"+96"}},
        {"ButtonUse", 8, 1, SHIFT, {"+97"}},
        {"ButtonUse", 8, 1, ALT, {"+98"}},
        {"ButtonReload", 5, -1, 0, {"+99"}},
        {"ButtonReload", 5, -1, SHIFT, {"+100"}},
        {"ButtonReload", 5, -1, ALT, {"+101"}},
        {"ButtonWatch", 5, -1, 0, {"+90"}},
        {"ButtonWatch", 5, -1, SHIFT, {"+91"}},
        {"ButtonWatch", 5, -1, ALT, {"+92"}},
        {"ButtonWait", 5, -1, 0, {"+93"}},
        {"ButtonWait", 5, -1, SHIFT, {"+94"}},
        {"ButtonWait", 5, -1, ALT, {"+95"}},
        {"ButtonStandUp", 5, -1, 0, {"+111"}},
        {"ButtonStandUp", 5, -1, SHIFT, {"+112"}},
        {"ButtonStandUp", 5, -1, ALT, {"+113"}},
        {"ButtonKneelDown", 5, -1, 0, {"+114"}},
        {"ButtonKneelDown", 5, -1, SHIFT, {"+115"}},
        {"ButtonKneelDown", 5, -1, ALT, {"+116"}},
        {"ButtonLieDown", 5, -1, 0, {"+117"}},
        {"ButtonLieDown", 5, -1, SHIFT, {"+118"}},
        {"ButtonLieDown", 5, -1, ALT, {"+119"}},
        {"ButtonClearPlan", 5, -1, 0, {"+105"}},
        {"ButtonClearLast", 5, -1, 0, {"+106"}},
        // The minimap box toggles the map on both of its events.
        {"CheckboxMap", 10, -1, 0, {"+127"}},
        {"CheckboxMap", 11, -1, 0, {"+127"}},
        {"CheckboxLoS", 10, -1, 0, {"+134"}},
        {"CheckboxLoS", 11, -1, 0, {"+133"}},
        {"ButtonResetCamera", 5, -1, 0, {"+128"}},
        {"Checkbox2D", 8, 1, 0, {"+129"}},
        {"Checkbox2D", 8, 0, 0, {"+130"}},
        {"CheckboxLockCamera", 8, 1, 0, {"+131"}},
        {"CheckboxLockCamera", 8, 0, 0, {"+132"}},
        // The third soldier's ButtonAliens: his next enemy, with shift the previous one.
        {"ButtonAliens", 5, -1, 0, {"+69"}},
        {"ButtonAliens", 5, -1, SHIFT, {"+76"}},
        {"PanelSoldier3", 5, -1, 0, {"+48"}},
        {"PanelSoldier3", 5, -1, SHIFT, {"+55"}},
        // A left press on any control is consumed.
        {"ButtonMove", 26, -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.event) + " checked " +
                     std::to_string(c.checked) + " modifiers " + std::to_string(c.modifiers));
        CGUIWnd* control = Control(c.control);
        if (std::string(c.control) == "ButtonAliens")
            control = CGUIWnd::AsWnd(Control("PanelSoldier3")->FindChild("ButtonAliens"));
        // The stance buttons are not in our layout (its StanceMode stands for them): their rows
        // answer by the sender's name alone.
        if (c.checked >= 0 || std::string(c.control).find("Soldier") != std::string::npos)
            ASSERT_NE(control, nullptr);
        if (c.checked >= 0) {
            auto* box = CGUICheckBox::AsCheckBox(control);
            ASSERT_NE(box, nullptr);
            box->SetChecked(c.checked == 1, false);
        }
        if (c.modifiers & SHIFT)
            Hold(plat::VK_SHIFT, true);
        if (c.modifiers & ALT)
            Hold(plat::VK_MENU, true);
        Fresh();
        EXPECT_TRUE(window->HandleEvent(c.control, c.event, control));
        EXPECT_EQ(game.log, c.expected);
        Hold(plat::VK_SHIFT, false);
        Hold(plat::VK_MENU, false);
    }
    // ButtonUse is let go again at once.
    EXPECT_FALSE(CGUICheckBox::AsCheckBox(Control("ButtonUse"))->IsChecked());

    // The radio groups by the item chosen: stance, aim, and the levels with level 3 at the top.
    struct Item
    {
        const char* group;
        int item;
        std::vector<std::string> expected;
    };
    const Item items[] = {
        {"StanceMode", 0, {"+111"}},     {"StanceMode", 1, {"+114"}},     {"StanceMode", 2, {"+117"}},
        {"RadiobuttonAim", 0, {"+120"}}, {"RadiobuttonAim", 1, {"+121"}}, {"PanelLevels", 0, {"+38"}},
        {"PanelLevels", 1, {"+37"}},     {"PanelLevels", 2, {"+36"}},     {"PanelLevels", 3, {"+35"}},
    };
    for (const Item& c : items) {
        SCOPED_TRACE(std::string(c.group) + " " + std::to_string(c.item));
        auto* group = dynamic_cast<CGUIRadioButton*>(Control(c.group));
        ASSERT_NE(group, nullptr);
        group->UncheckAll();
        Fresh();
        group->SetItemChecked(c.item, true);
        EXPECT_EQ(game.log, c.expected);
    }
    // The time-flow tabs: a speed the game does not run at yet; the pause only when running.
    struct Tab
    {
        int tab, speed;
        std::vector<std::string> expected;
    };
    for (const Tab& c : {Tab{1, 0, {"+122"}}, Tab{2, 1, {"+123"}}, Tab{3, 1, {"+124"}}, Tab{0, 2, {"+31"}},
                         Tab{0, 0, {}}, Tab{2, 2, {}}}) {
        SCOPED_TRACE("TabTime0" + std::to_string(c.tab) + " at speed " + std::to_string(c.speed));
        game.SetGameSpeed(c.speed);
        for (int k = 0; k < 4; ++k)
            CGUICheckBox::AsCheckBox(Control(("TabTime0" + std::to_string(k)).c_str()))->SetChecked(k == c.tab, false);
        Fresh();
        window->HandleEvent("RadiobuttonTimeFlow", 3, Control("RadiobuttonTimeFlow"));
        EXPECT_EQ(game.log, c.expected);
        EXPECT_EQ(window->GetTimeFlowIndex(), c.tab);
    }
    // The view modes by the select box item's name; no item gives nothing.
    window->SetViewModeChoices(true, true, true, true, true);
    auto* views = dynamic_cast<CGUISelectBox*>(Control("Selectbox"));
    ASSERT_NE(views, nullptr);
    for (const auto& [item, code] : std::vector<std::pair<const char*, int>>{{"ButtonViewNormal", 133},
                                                                            {"ButtonViewEnemyLoS", 135},
                                                                            {"ButtonViewInfra", 136},
                                                                            {"ButtonViewNight", 138},
                                                                            {"ButtonViewPsi", 137}}) {
        SCOPED_TRACE(item);
        ASSERT_NE(views->GetList(), nullptr);
        auto* entry = CGUIControl::AsControl(views->GetList()->FindDirectChild(item));
        ASSERT_NE(entry, nullptr);
        views->Select(entry);
        Fresh();
        window->HandleEvent("Selectbox", 3, views);
        EXPECT_EQ(game.log, std::vector<std::string>{"+" + std::to_string(code)});
    }
}

// The buttons that leave the screen: each posts its application command once, the system menu
// disabling the window, the others hiding it.
TEST_F(TactWindow, ButtonsThatLeaveTheScreenPostTheirCommands)
{
    struct Case
    {
        const char* control;
        int command;
        bool hidden, disabled;
    };
    for (const Case& c : {Case{"ButtonSystemMenu", CTactGameWnd::APP_SYSTEM_MENU, false, true},
                          Case{"ButtonOptions", CTactGameWnd::APP_OPTIONS, true, false},
                          Case{"ButtonWinTheGame", CTactGameWnd::APP_WIN_GAME, true, false}}) {
        SCOPED_TRACE(c.control);
        window->Show();
        window->Enable();
        desktop.posted.clear();
        CGUIWnd* control = Control(c.control);
        ASSERT_NE(control, nullptr);
        window->HandleEvent(c.control, 5, control);
        EXPECT_EQ(desktop.posted, std::vector<int>{c.command});
        EXPECT_EQ(window->IsHidden(), c.hidden);
        EXPECT_EQ(window->IsDisabled(), c.disabled);
    }
}

// The pointer and the wheel: the wheel zooms the active scene's camera by its steps; a move while
// a drag selection is held sends the drag update with the point clamped into the clipping area, a
// move with the order button held the facing update.
TEST_F(TactWindow, ThePointerAndTheWheelReachTheGame)
{
    class ZoomCamera : public SceneCamera
    {
    public:
        void ZoomDistance(float amount) override { zoomed.push_back(amount); }
        std::vector<float> zoomed;
    };
    auto scene = std::make_unique<CTactScene>();
    scene->Init(&game, false);
    auto* camera = new ZoomCamera;
    scene->AddActiveCamera(camera);
    game.SetMainScene(std::move(scene));
    window->OnWheel(3);
    window->OnWheel(-2);
    EXPECT_EQ(camera->zoomed, (std::vector<float>{3.0f, -2.0f}));

    CGUIWnd* area = Control("ControlClippingArea");
    ASSERT_NE(area, nullptr);
    int x = -50, y = 100000;
    window->ClampToClippingArea(x, y);
    EXPECT_EQ(x, area->GetAbsPosX() - window->GetPosX());
    EXPECT_EQ(y, area->GetAbsPosY() - window->GetPosY() + area->GetHeight());
    game.pointer.clear();
    game.GetDispatcher().dragPressed = true;
    window->OnMouseDelta(1, 1);
    game.GetDispatcher().dragPressed = false;
    game.GetDispatcher().mousePressed = true;
    window->OnMouseDelta(1, 1);
    game.GetDispatcher().mousePressed = false;
    window->OnMouseDelta(1, 1);
    ASSERT_EQ(game.pointer.size(), 2u);
    EXPECT_EQ(game.pointer[0], 89);
    EXPECT_EQ(game.pointer[1], 142);
}

// The soldier panels: ButtonAliens of panel 3 is the third soldier's next enemy and does not select
// him; shift on the panel toggles him; a right click asks for his equipment.
TEST_F(TactWindow, SoldierPanelsSelectAndAskForTheirSoldiers)
{
    Soldier(2);
    CGUIWnd* panel = Control("PanelSoldier3");
    ASSERT_NE(panel, nullptr);
    CGUIWnd* aliens = CGUIWnd::AsWnd(panel->FindChild("ButtonAliens"));
    ASSERT_NE(aliens, nullptr);
    Fresh();
    window->HandleEvent("ButtonAliens", 5, aliens);
    EXPECT_EQ(game.log, std::vector<std::string>{"+69"});

    Fresh();
    Hold(plat::VK_SHIFT, true);
    window->HandleEvent("PanelSoldier3", 5, panel);
    Hold(plat::VK_SHIFT, false);
    EXPECT_EQ(game.log, std::vector<std::string>{"+55"});

    // The right click: command 82 for slot 2, which asks the game for the equipment window.
    window->HandleEvent("PanelSoldier3", 33, panel);
    EXPECT_TRUE(game.IsOpenEquipmentRequested());
    // The frame serves the request once: hidden, 68, cleared.
    window->OnUpdate();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(desktop.posted, std::vector<int>{CTactGameWnd::APP_EQUIPMENT});
    EXPECT_FALSE(game.IsOpenEquipmentRequested());
}

// Pressed and released over a soldier panel, the mouse buttons are the panel's clicks: the left one
// selects the soldier, the right one asks for his equipment; a press that leaves the panel is none.
TEST_F(TactWindow, ButtonsPressedAndReleasedOnASoldierPanelAreItsClicks)
{
    for (int slot : {0, 1, 2})
        Soldier(slot);
    window->Refresh();
    auto pointTo = [this](const char* name) {
        CGUIWnd* panel = Control(name);
        desktop.mouseX = panel->GetAbsPosX() + panel->GetWidth() - 4;
        desktop.mouseY = panel->GetAbsPosY() + panel->GetHeight() / 2;
    };
    auto input = [this](int type) { window->HandleInput(type, desktop.mouseX, desktop.mouseY, 0); };
    // The soldier commands in the log (the buttons also reach the key map as mouse keys).
    auto selections = [this] {
        std::vector<std::string> found;
        for (const std::string& entry : game.log)
            if (entry[0] == '+' && std::atoi(entry.c_str() + 1) >= 46 && std::atoi(entry.c_str() + 1) <= 59)
                found.push_back(entry);
        return found;
    };
    Fresh();
    pointTo("PanelSoldier2");
    input(CGUICmdTarget::IN_LEFT_DOWN);
    input(CGUICmdTarget::IN_LEFT_UP);
    EXPECT_EQ(selections(), std::vector<std::string>{"+47"});

    Fresh();
    input(CGUICmdTarget::IN_LEFT_DOWN);
    pointTo("PanelSoldier3");
    input(CGUICmdTarget::IN_LEFT_UP);
    EXPECT_TRUE(selections().empty()) << "pressed on one panel, released on another";

    input(CGUICmdTarget::IN_RIGHT_DOWN);
    input(CGUICmdTarget::IN_RIGHT_UP);
    EXPECT_TRUE(game.IsOpenEquipmentRequested());
}

// The panels show the squad: one panel per soldier of an n-soldier squad, the others hidden.
TEST_F(TactWindow, ASquadOfThreeShowsThreePanels)
{
    for (int slot : {0, 1, 2})
        Soldier(slot);
    window->Refresh();
    for (int n = 1; n <= 7; ++n) {
        const std::string name = "PanelSoldier" + std::to_string(n);
        EXPECT_EQ(Control(name.c_str())->IsHidden(), n > 3) << name;
    }
}

TEST_F(TactWindow, TheFrameShowsTheGamesState)
{
    auto scene = std::make_unique<CTactScene>();
    scene->Init(&game, false);
    CTactScene* view = scene.get();
    game.SetMainScene(std::move(scene));
    auto* selectbox = dynamic_cast<CGUISelectBox*>(Control("Selectbox"));
    auto* los = dynamic_cast<CGUICheckBox*>(Control("CheckboxLoS"));
    ASSERT_NE(selectbox, nullptr);
    ASSERT_NE(los, nullptr);
    // The visibility side offers every vision mode.
    CViewManager& modes = game.GetViewManager();
    modes.buttonLoS = modes.buttonEnemy = modes.buttonInfra = modes.buttonNight = modes.buttonPsi = true;
    modes.buttonVisibilityChanged = true;
    window->OnUpdate();
    EXPECT_FALSE(modes.buttonVisibilityChanged);
    EXPECT_FALSE(los->IsDisabled());
    struct ViewCase
    {
        int mode;
        const char* item;
        bool lineOfSight;
    };
    for (const ViewCase& c : {ViewCase{1, "ButtonViewNormal", true}, ViewCase{0, "ButtonViewNormal", false},
                              ViewCase{3, "ButtonViewInfra", false}, ViewCase{5, "ButtonViewPsi", false}}) {
        SCOPED_TRACE(c.mode);
        view->SetVisionMode(c.mode);
        window->OnUpdate();
        ASSERT_NE(selectbox->GetSelectedItem(), nullptr);
        EXPECT_STREQ(selectbox->GetSelectedItem()->GetNameText(), c.item);
        EXPECT_EQ(los->IsChecked(), c.lineOfSight);
    }
    // The game's speed checks its time-flow tab.
    game.SetGameSpeed(2);
    window->OnUpdate();
    auto* tab = dynamic_cast<CGUICheckBox*>(Control("TabTime02"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->IsChecked());
    EXPECT_EQ(window->GetTimeFlowIndex(), 2);
}

// The minimap hides the command panel; the map's check box stays within reach, so that a click
// closes the map again.
TEST_F(TactWindow, TheMapsCheckBoxStaysWhileTheMapIsShown)
{
    auto shownUpToTheWindow = [this](CGUIWnd* control) {
        for (CGUIWnd* w = control; w && w != window.get(); w = CGUIWnd::AsWnd(w->GetParent()))
            if (w->IsHidden())
                return false;
        return control != nullptr;
    };
    CGUIWnd* map = Control("CheckboxMap");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(game.ToggleMinimap());
    window->OnUpdate();
    EXPECT_FALSE(Control("ContainerMapView")->IsHidden());
    EXPECT_TRUE(Control("ControlCommandPanel")->IsHidden());
    EXPECT_TRUE(shownUpToTheWindow(map));
    Fresh();
    window->HandleEvent("CheckboxMap", CTactGameWnd::EV_UNCHECKED, map);
    EXPECT_EQ(game.log, (std::vector<std::string>{"+127"}));
}

// A screen label at x = -100 stands 100 units left of the right edge; one turned invisible hides.
TEST_F(TactWindow, ScreenLabelsFollowTheGamesRecords)
{
    STactScreenLabel label;
    label.text = "Hold the bridge";
    label.x = -100;
    label.y = -40;
    label.width = 90;
    label.height = 20;
    label.visible = true;
    game.GetScreenLabels() = {label, label};
    game.GetScreenLabels()[1].x = 10;
    window->UpdateScreenLabels();
    CGUIControl* labels = window->GetScreenLabelContainer();
    ASSERT_EQ(labels->GetChildCount(), 2);
    CGUIWnd* first = CGUIWnd::AsWnd(labels->GetChild(0));
    EXPECT_EQ(first->GetPosX(), window->GetWidth() - 100);
    EXPECT_EQ(first->GetPosY(), window->GetHeight() - 40);
    EXPECT_FALSE(first->IsHidden());
    game.GetScreenLabels().resize(1);
    game.GetScreenLabels()[0].visible = false;
    window->UpdateScreenLabels();
    ASSERT_EQ(labels->GetChildCount(), 1);
    EXPECT_TRUE(CGUIWnd::AsWnd(labels->GetChild(0))->IsHidden());
}

// The cursor: over a control "Tact Default" (1), elsewhere the game's kind; a kind without a name
// is only remembered.
TEST_F(TactWindow, TheCursorIsTheGamesKindAwayFromTheControls)
{
    EXPECT_STREQ(CTactGameWnd::TacticalCursorName(1), "Tact Default");
    EXPECT_STREQ(CTactGameWnd::TacticalCursorName(35), "Place item +");
    EXPECT_EQ(CTactGameWnd::TacticalCursorName(36), nullptr);
    EXPECT_EQ(CTactGameWnd::TacticalCursorName(0), nullptr);
}

// The level buttons: the count outside 0 ... 4 (a save) is clamped before buttons are hidden.
TEST_F(TactWindow, LevelButtonsShowTheMapsLevels)
{
    auto* levels = dynamic_cast<CGUIRadioButton*>(Control("PanelLevels"));
    ASSERT_NE(levels, nullptr);
    for (const auto& [count, shown] : std::vector<std::pair<int, int>>{{2, 2}, {4, 4}, {9, 4}, {-3, 0}}) {
        SCOPED_TRACE(count);
        units.levels = count;
        window->UpdateLevelButtons();
        int visible = 0;
        for (int k = 0; k < 4; ++k)
            visible += CGUIWnd::AsWnd(levels->GetChild(k))->IsHidden() ? 0 : 1;
        EXPECT_EQ(visible, shown);
    }
}

// The arrows over a scene seen from straight above: one per unit in play, the player's in their
// colour, a neutral's white, an unseen enemy's hidden until seen, a click moves the camera.
TEST_F(TactWindow, ArrowsFollowTheUnitsThePlayerShouldFind)
{
    auto scene = std::make_unique<CTactScene>();
    scene->Init(&game, false);
    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, window->GetWidth(), window->GetHeight());
    camera->LookAt(Vector3(0, 0, 2000), Vector3(0, 0, 0), Vector3(0, 1, 0));
    scene->AddActiveCamera(camera);
    game.SetMainScene(std::move(scene));
    tacttest::UnitStandIn::Unit soldier;
    soldier.slot = 0;
    soldier.position = Vector3(0, 100000, 0);   // far beyond the top of the view
    units.Add(soldier);
    tacttest::UnitStandIn::Unit enemy;
    enemy.id = 1;
    enemy.hostile = true;
    enemy.seen = false;
    enemy.position = Vector3(100000, 0, 0);     // far right
    units.Add(enemy);
    tacttest::UnitStandIn::Unit neutral;
    neutral.id = 2;
    neutral.neutral = true;
    neutral.seen = false;
    neutral.position = Vector3(-100000, 0, 0);  // far left
    units.Add(neutral);
    CUnitsNavArrows* arrows = window->GetNavArrows();
    ASSERT_NE(arrows, nullptr);
    arrows->Update();
    ASSERT_EQ(arrows->GetArrowCount(), 3);
    CGUIWnd* own = arrows->GetArrow(0);
    CGUIWnd* hostile = arrows->GetArrow(1);
    CGUIWnd* other = arrows->GetArrow(2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(hostile, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(own->GetNameText(), "ButtonArrowPlayer");
    EXPECT_STREQ(hostile->GetNameText(), "ButtonArrowEnemy");
    EXPECT_STREQ(other->GetNameText(), "ButtonArrowPlayer");
    EXPECT_TRUE(arrows->IsPlayerArrow(0));
    EXPECT_TRUE(arrows->IsNeutralArrow(2));
    // The soldier's arrow: centred on the top edge, pointing up, in the soldier's colour.
    EXPECT_FALSE(own->IsHidden());
    EXPECT_NEAR(own->GetPosX(), (arrows->GetWidth() - own->GetWidth()) / 2, 1);
    EXPECT_EQ(own->GetPosY(), 0);
    auto colour = [](CGUIWnd* arrow) {
        CGUIWnd* spot = CGUIWnd::AsWnd(arrow->FindChild("LabelColor"));
        if (!spot)
            return std::vector<int>{};
        const CGUIDrawable::InterfaceColor& face = spot->GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
        return std::vector<int>{face.r, face.g, face.b};
    };
    EXPECT_EQ(colour(own), (std::vector<int>{64, 128, 191}));
    // The neutral's: shown although unseen, white, on the left edge.
    EXPECT_FALSE(other->IsHidden());
    EXPECT_EQ(other->GetPosX(), 0);
    EXPECT_EQ(colour(other), (std::vector<int>{255, 255, 255}));
    // The unseen enemy's: hidden until the squad sees him, then on the right edge.
    EXPECT_TRUE(hostile->IsHidden());
    units.units[1].seen = true;
    arrows->Update();
    EXPECT_FALSE(hostile->IsHidden());
    EXPECT_EQ(hostile->GetPosX(), arrows->GetWidth() - hostile->GetWidth());
    // A soldier who dies loses his arrow; a shrinking unit list rebuilds the rest.
    units.units[0].dead = true;
    arrows->Update();
    EXPECT_EQ(arrows->GetArrow(0), nullptr);
    units.units.pop_back();
    arrows->Update();
    EXPECT_EQ(arrows->GetArrowCount(), 2);
    EXPECT_NE(arrows->GetArrow(1), nullptr);
}

// The status icons of a soldier panel: up to three a third of the State1 ... State4 column apart,
// more spread evenly down to its bottom, at most 30 of a longer list (a save's).
TEST_F(TactWindow, StatusIconsSpreadDownTheirColumn)
{
    CGUIWnd* panel = Control("PanelSoldier2");
    ASSERT_NE(panel, nullptr);
    CGUIWnd* first = CGUIWnd::AsWnd(panel->FindChild("State1"));
    CGUIWnd* last = CGUIWnd::AsWnd(panel->FindChild("State4"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(first->IsHidden());
    const int top = first->GetAbsPosY(), bottom = last->GetAbsPosY();
    ASSERT_GT(bottom - top, 6);
    const CTactGameWnd::SoldierSlot& slot = window->GetSoldierSlot(1);
    auto shown = [&slot](std::vector<int>& ys) {
        ys.clear();
        for (CGUIWnd* container : slot.effects) {
            if (!container || container->IsHidden())
                break;
            ys.push_back(container->GetAbsPosY());
        }
    };
    auto entries = [](int n) {
        std::vector<std::pair<int, std::u16string>> list;
        for (int k = 0; k < n; ++k)
            list.emplace_back(1 + k % 29, u"status");
        return list;
    };
    std::vector<int> ys;
    // Two: a third of the column apart, not down to its bottom.
    window->ShowEffectIcons(1, entries(2));
    shown(ys);
    EXPECT_EQ(ys, (std::vector<int>{top, top + (bottom - top) / 3}));
    // Seven: the first at the top, the last at the bottom, evenly within a pixel.
    window->ShowEffectIcons(1, entries(7));
    shown(ys);
    ASSERT_EQ(ys.size(), 7u);
    EXPECT_EQ(ys.front(), top);
    EXPECT_EQ(ys.back(), bottom);
    for (size_t k = 1; k < ys.size(); ++k)
        EXPECT_NEAR(ys[k] - ys[k - 1], (bottom - top) / 6.0, 1.0) << k;
    // Each container's own icon (not the next container of the chain) shows its entry, with the
    // entry's text as its tooltip.
    std::vector<std::pair<int, std::u16string>> texts = {{2, u"burning"}, {16, u"panicked"}};
    window->ShowEffectIcons(1, texts);
    for (size_t k = 0; k < texts.size(); ++k) {
        CGUIWnd* icon = CGUIWnd::AsWnd(slot.effects[k]->FindDirectChild("EffectIcon"));
        ASSERT_NE(icon, nullptr) << k;
        EXPECT_FALSE(icon->IsHidden()) << k;
        EXPECT_EQ(std::u16string(icon->GetTooltip().GetText().c_str()), texts[k].second) << k;
    }
    // Forty-five: the chain of 30 is full and nothing breaks.
    window->ShowEffectIcons(1, entries(45));
    shown(ys);
    EXPECT_EQ(ys.size(), 30u);
    EXPECT_EQ(ys.back(), bottom);
    // None: the first container hides the whole chain.
    window->ShowEffectIcons(1, entries(0));
    shown(ys);
    EXPECT_TRUE(ys.empty());
}

// The activity icon shows the look of its kind's template; a kind outside 0 ... 12 hides it.
TEST_F(TactWindow, TheActivityIconIsItsKindsTemplate)
{
    const CTactGameWnd::SoldierSlot& slot = window->GetSoldierSlot(0);
    ASSERT_NE(slot.activity, nullptr);
    for (int kind : {0, 8, 12}) {
        SCOPED_TRACE(kind);
        window->ShowActivity(0, kind);
        EXPECT_FALSE(slot.activity->IsHidden());
        EXPECT_EQ(slot.activityKind, kind);
        CGUIWnd* icon = window->GetActivityIcon(kind);
        ASSERT_NE(icon, nullptr);
        const auto& want = icon->GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
        const auto& got = slot.activity->GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
        EXPECT_EQ(std::vector<int>({got.r, got.g, got.b}), std::vector<int>({want.r, want.g, want.b}));
    }
    window->ShowActivity(0, CTactGameWnd::ACTIVITY_NONE);
    EXPECT_TRUE(slot.activity->IsHidden());
    // Every status type has its icon among the templates.
    for (const char* name : {"StatusIncapacitated", "StatusVividimaged", "StatusEnemybonused"})
        EXPECT_NE(Control(name), nullptr) << name;
}

// The focused radial info's body-part buttons: the pointer over one shows the first selected
// unit's chance at that part on the sniper panel, a click orders the attack there and lets go.
TEST_F(TactWindow, BodyPartButtonsShowTheChanceAndOrderTheAttack)
{
    Soldier(0);
    tacttest::UnitStandIn::Unit enemy;
    enemy.id = 5;
    enemy.hostile = true;
    const int index = units.Add(enemy);
    units.bodyPartChance = 37;
    // A display read from the shipped layout, as the window's template is read from its file.
    auto pattern = std::make_unique<CRadialInfo>(window.get());
    ASSERT_EQ(pattern->LoadDefinitionFromString(Layout("RadiaInfoWnd").c_str()), 0);
    std::unique_ptr<CRadialInfo> info(static_cast<CRadialInfo*>(pattern->Clone()));
    info->SetGame(&game);
    info->SetUnit(index, true);
    EXPECT_EQ(game.GetTargetUnit(), 5);
    ASSERT_NE(info->GetSniper(), nullptr);
    ASSERT_NE(info->GetSniperChance(), nullptr);
    EXPECT_FALSE(info->GetSniper()->IsHidden());
    EXPECT_TRUE(info->GetSniperChance()->IsHidden());
    // The buttons belong to the focused display: another unit's display shows none.
    ASSERT_NE(info->GetBodyParts(), nullptr);
    EXPECT_FALSE(info->GetBodyParts()->IsHidden());
    std::unique_ptr<CRadialInfo> other(static_cast<CRadialInfo*>(pattern->Clone()));
    other->SetGame(&game);
    other->SetUnit(index, false);
    ASSERT_NE(other->GetBodyParts(), nullptr);
    EXPECT_TRUE(other->GetBodyParts()->IsHidden());
    EXPECT_TRUE(other->GetSniper()->IsHidden());
    CGUIHierarchyObject* head = info->FindChild("ButtonHead");
    ASSERT_NE(head, nullptr);
    info->HandleEvent("ButtonHead", 20, head);
    EXPECT_FALSE(info->GetSniperChance()->IsHidden());
    EXPECT_EQ(std::u16string(info->GetSniperChance()->GetCaption().GetText().c_str()), u"37%");
    info->HandleEvent("ButtonHead", 19, head);
    EXPECT_TRUE(info->GetSniperChance()->IsHidden());
    info->HandleEvent("ButtonLeftLeg", 5, info->FindChild("ButtonLeftLeg"));
    EXPECT_EQ(units.Last(), "attack 5 at part 2");
    EXPECT_FALSE(info->IsFocused());
    EXPECT_TRUE(info->IsHidden());

    // The pointer pressed and released over the shipped head button: the button itself reports the
    // click (a plain label in the layout took none).
    info->SetUnit(index, true);
    info->CGUIWnd::Show();   // placed over its unit: the stand-in game has no camera to place it by
    ASSERT_FALSE(info->IsHidden());
    CGUIWnd* headButton = CGUIWnd::AsWnd(head);
    ASSERT_NE(headButton, nullptr);
    EXPECT_STREQ(headButton->GetClassName(), "CGUIButton");
    desktop.mouseX = headButton->GetAbsPosX() + headButton->GetWidth() / 2;
    desktop.mouseY = headButton->GetAbsPosY() + headButton->GetHeight() / 2;
    ASSERT_TRUE(info->HitTest(desktop.mouseX, desktop.mouseY, true));
    info->HandleInput(CGUICmdTarget::IN_LEFT_DOWN, desktop.mouseX, desktop.mouseY, 0);
    info->HandleInput(CGUICmdTarget::IN_LEFT_UP, desktop.mouseX, desktop.mouseY, 0);
    EXPECT_EQ(units.Last(), "attack 5 at part 0");
    EXPECT_TRUE(info->IsHidden());

    // One of the player's own soldiers pointed at offers no attack on himself.
    other->SetUnit(0, true);
    EXPECT_TRUE(other->IsFocused());
    EXPECT_TRUE(other->GetBodyParts()->IsHidden());
}

// A display follows its unit on screen: in front of the camera it stands with its ring centred on
// the unit's projection shifted down by half the radius; a unit behind the camera hides it, and it
// shows again once the unit is in front.
TEST_F(TactWindow, ARadialInfoBehindTheCameraIsHidden)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    auto scene = std::make_unique<CTactScene>();
    scene->Init(&game, false);
    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, window->GetWidth(), window->GetHeight());
    camera->LookAt(Vector3(0, 0, 2000), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The matrices of a frame drawn through it, as the scene's rendering takes them.
    camera->Apply();
    ASSERT_EQ(camera->CaptureFrustum(), 0);
    scene->AddActiveCamera(camera);
    game.SetMainScene(std::move(scene));
    tacttest::UnitStandIn::Unit enemy;
    enemy.id = 5;
    enemy.hostile = true;
    const int index = units.Add(enemy);
    auto pattern = std::make_unique<CRadialInfo>(window.get());
    ASSERT_EQ(pattern->LoadDefinitionFromString(Layout("RadiaInfoWnd").c_str()), 0);
    std::unique_ptr<CRadialInfo> info(static_cast<CRadialInfo*>(pattern->Clone()));
    info->SetGame(&game);
    struct Case
    {
        const char* what;
        Vector3 position;
        bool shown;
    };
    for (const Case& c : {Case{"below the camera", Vector3(0, 0, 0), true},
                          Case{"behind the camera", Vector3(0, 0, 3000), false},
                          Case{"far behind and aside", Vector3(500, -300, 40000), false},
                          Case{"in front again", Vector3(0, 0, 0), true}}) {
        SCOPED_TRACE(c.what);
        units.units[size_t(index)].position = c.position;
        info->SetUnit(index, false);
        info->UpdateFrame();
        EXPECT_EQ(!info->IsHidden(), c.shown);
        if (!c.shown)
            continue;
        EXPECT_GT(info->GetScale(), 0.0f);
        EXPECT_NEAR(info->GetCentreX(), window->GetWidth() / 2, 1);
        EXPECT_NEAR(info->GetCentreY(), window->GetHeight() / 2 + info->GetRadius() * 0.5f, 1);
    }
}

// The action bar's share of a step: the tick with the clock's fraction of the next, for the
// equipping, aiming and using steps only, clamped and never divided by a length of 0.
TEST(TactWindowFigures, ActionBarShareOfTheStepInHand)
{
    struct Case
    {
        int action;
        int32_t start, length, tick;
        float fraction;
        int percent;
    };
    const int32_t infinite = TICK_INFINITE;
    for (const Case& c : {Case{PA_EQUIP, 10, 10, 12, 0.5f, 25}, Case{PA_AIM, 10, 4, 10, 0.0f, 0},
                          Case{PA_USE, 10, 4, 13, 0.99f, 99}, Case{PA_USE, 10, 4, 20, 0.5f, 100},
                          Case{PA_AIM, 10, 4, 8, 0.5f, 0}, Case{PA_MOVE, 10, 10, 12, 0.5f, 0},
                          Case{PA_EQUIP, 10, infinite, 12, 0.5f, 0}, Case{PA_EQUIP, 10, 0, 12, 0.5f, 0},
                          Case{PA_EQUIP, 10, -5, 12, 0.5f, 0}, Case{PA_EQUIP, 10, 10, 12, NAN, 20},
                          Case{PA_EQUIP, -2147483647, 10, 2147483647, 0.5f, 100}}) {
        CAtomicPlan entry;
        entry.action = c.action;
        entry.timeStart = c.start;
        entry.timeLength = c.length;
        EXPECT_EQ(CRadialInfo::ActionPercent(&entry, c.tick, c.fraction), c.percent)
            << c.action << " " << c.start << " " << c.length << " " << c.tick;
    }
    EXPECT_EQ(CRadialInfo::ActionPercent(nullptr, 5, 0.5f), 0);
}

TEST(TactWindowFigures, RadialInfoPartsSensesAndChances)
{
    for (const auto& [name, group] : std::vector<std::pair<const char*, int>>{
             {"ButtonHead", 0}, {"ButtonLeftHand", 1}, {"ButtonRightHand", 1}, {"ButtonBody", 3},
             {"ButtonLeftLeg", 2}, {"ButtonRightLeg", 2}, {"Sniper", -1}, {nullptr, -1}})
        EXPECT_EQ(CRadialInfo::BodyPartGroupOf(name), group) << (name ? name : "null");
    // Six senses show the first five: psi, night, infra, normal, sound.
    const bool all[6] = {true, true, true, true, true, true};
    EXPECT_EQ(CRadialInfo::DetectionSenses(all), (std::vector<int>{0, 1, 2, 3, 4}));
    const bool heartbeat[6] = {false, false, false, false, false, true};
    EXPECT_EQ(CRadialInfo::DetectionSenses(heartbeat), (std::vector<int>{5}));
    EXPECT_EQ(CRadialInfo::ChanceText(40, 2, true), "40% (2)");
    EXPECT_EQ(CRadialInfo::ChanceText(35, 0, false), "<35%>");
    // A squad soldier's chance: his target's in brackets, another's in angles, none without a chance.
    struct Squad
    {
        int chance;
        bool target;
        const char* text;
    };
    for (const Squad& c : {Squad{40, true, "[40%]"}, Squad{0, true, "[0%]"}, Squad{35, false, "<35%>"},
                           Squad{0, false, ""}, Squad{-3, false, ""}}) {
        SUnitChanceInfo info;
        info.chanceWithOcclusion = c.chance;
        info.isTarget = c.target;
        EXPECT_EQ(CRadialInfo::SquadChanceText(info), c.text) << c.chance << " " << c.target;
    }
}

// The controls about the ring keep their place at the defined radius and move out with it: at an
// angle (kind 0), or on their row (kind 1), which stays on the ring's vertical when the ring is
// smaller than the row's height.
TEST(TactWindowFigures, RadialPointsMoveOutWithTheRing)
{
    struct Case
    {
        const char* what;
        int kind;
        float dx, dy, radius;
        float x, y;
    };
    const float base = 40.0f;
    const Case cases[] = {
        {"at an angle, as defined", 0, 30.0f, -40.0f, 40.0f, 30.0f, -40.0f},
        {"at an angle, the ring 50 larger", 0, 30.0f, -40.0f, 90.0f, 60.0f, -80.0f},
        {"straight below, 10 larger", 0, 0.0f, 45.0f, 50.0f, 0.0f, 55.0f},
        {"on a row, as defined", 1, 45.0f, -8.0f, 40.0f, 45.0f, -8.0f},
        // 40 further out than the defined 45.7 from the centre, 8 above its middle.
        {"on a row, the ring twice as large", 1, 45.0f, -8.0f, 80.0f, 85.332f, -8.0f},
        {"on a row beyond its reach", 1, 5.0f, -30.0f, 10.0f, 0.0f, -30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRadialInfo::RadialPoint point;
        point.kind = c.kind;
        point.dx = c.dx;
        point.dy = c.dy;
        point.distance = std::sqrt(c.dx * c.dx + c.dy * c.dy);
        point.angle = std::atan2(c.dx, c.dy);
        if (point.angle < 0.0f)
            point.angle += 6.2831853f;
        float x = NAN, y = NAN;
        CRadialInfo::RadialPointPlace(point, c.radius, base, x, y);
        EXPECT_NEAR(x, c.x, 0.01f);
        EXPECT_NEAR(y, c.y, 0.01f);
    }
}

// The shipped display finds its points: the status icons at their angle, the body-part buttons on
// their row; the markers themselves are hidden.
TEST_F(TactWindow, TheShippedRadialInfoHasItsPointsBarsAndKeeper)
{
    auto pattern = std::make_unique<CRadialInfo>(window.get());
    ASSERT_EQ(pattern->LoadDefinitionFromString(Layout("RadiaInfoWnd").c_str()), 0);
    std::vector<std::pair<std::string, int>> points;
    for (const CRadialInfo::RadialPoint& point : pattern->GetRadialPoints()) {
        points.emplace_back(point.control->GetNameText(), point.kind);
        EXPECT_TRUE(point.marker->IsHidden());
    }
    EXPECT_EQ(points, (std::vector<std::pair<std::string, int>>{{"ContainerBodyParts", 1}, {"ContainerViewAura", 0}}));
    EXPECT_NE(pattern->GetHealthBar(), nullptr);
    EXPECT_NE(pattern->GetActionBar(), nullptr);
    EXPECT_NE(pattern->GetState(), nullptr);
    EXPECT_NE(pattern->GetArmour(), nullptr);
    for (int k = 0; k < CRadialInfo::STATUS_ICONS; ++k)
        ASSERT_NE(pattern->GetStatusIcon(k), nullptr) << k;
}

// The shipped display lies over its unit: its ring, bars and texts let the pointer through to the
// view below, where a click on the unit (or on another unit within the ring) is the player's order.
// Its ring alone, as a control of a plain container, would take the click.
TEST_F(TactWindow, TheShippedRadialInfoLetsClicksThroughToTheUnitsBelow)
{
    auto pattern = std::make_unique<CRadialInfo>(window.get());
    ASSERT_EQ(pattern->LoadDefinitionFromString(Layout("RadiaInfoWnd").c_str()), 0);
    pattern->CGUIWnd::Show();
    ASSERT_FALSE(pattern->IsHidden());
    CGUIWnd* circle = CGUIWnd::AsWnd(pattern->FindChild("LabelCircle"));
    ASSERT_NE(circle, nullptr);
    ASSERT_FALSE(circle->IsHidden());
    const int cx = circle->GetAbsPosX() + circle->GetWidth() / 2;
    const int cy = circle->GetAbsPosY() + circle->GetHeight() / 2;
    EXPECT_TRUE(circle->HitTest(cx, cy, true));
    EXPECT_TRUE(pattern->CGUIControl::HitTest(cx, cy, true));
    EXPECT_FALSE(pattern->HitTest(cx, cy, true));
    for (const char* name : {"ProgressHealthbar", "ActionBar", "NameContainer"}) {
        CGUIWnd* part = CGUIWnd::AsWnd(pattern->FindChild(name));
        ASSERT_NE(part, nullptr) << name;
        part->Show();
        EXPECT_FALSE(pattern->HitTest(part->GetAbsPosX() + 1, part->GetAbsPosY() + 1, true)) << name;
    }
}

// The height of a generated skin piece: the highest y of its vertices (-1 for a file the generator
// does not make).
int PieceHeight(const std::string& path)
{
    for (const screengen::SkinFile& file : screengen::SkinFiles()) {
        if (file.path != path)
            continue;
        std::istringstream in(file.bytes);
        std::string word;
        while (in >> word && word != "VERTS") {
        }
        int count = 0, height = 0;
        in >> count;
        for (int v = 0; v < count; ++v) {
            float x = 0, y = 0, z = 0, u = 0, w = 0;
            in >> x >> y >> z >> u >> w;
            height = std::max(height, int(y));
        }
        return height;
    }
    return -1;
}

// A bar draws its pieces at the pieces' own height: the radial display's thin bars are made of a
// piece as thin as they are (a 14-pixel piece drew them as blocks over the ring). Read from the
// shipped definition: each bar's height and the pieces its parts name.
TEST_F(TactWindow, TheRadialBarsAreDrawnFromPiecesOfTheirOwnHeight)
{
    const std::string text = Layout("RadiaInfoWnd");
    for (const char* name : {"ProgressHealthbar", "ActionBar"}) {
        SCOPED_TRACE(name);
        const size_t begin = text.find(std::string("\"") + name + "\"");
        const size_t end = text.find(std::string("END_OF_GUI_COMPONENT \"") + name + "\"");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string block = text.substr(begin, end - begin);
        const size_t at = block.find("HEIGHT ");
        ASSERT_NE(at, std::string::npos);
        const int height = std::atoi(block.c_str() + at + 7);
        EXPECT_GT(height, 0);
        int pieces = 0;
        for (size_t model = block.find("MODEL1 \""); model != std::string::npos;
             model = block.find("MODEL1 \"", model + 1)) {
            const size_t first = model + 8;
            const std::string path = block.substr(first, block.find('"', first) - first);
            EXPECT_EQ(PieceHeight(path), height) << path;
            ++pieces;
        }
        EXPECT_EQ(pieces, std::string(name) == "ActionBar" ? 1 : 4);
    }
    // Both stand inside the top container, over the ring, and the display finds them.
    auto pattern = std::make_unique<CRadialInfo>(window.get());
    ASSERT_EQ(pattern->LoadDefinitionFromString(text.c_str()), 0);
    const CGUIWnd* top = CGUIWnd::AsWnd(pattern->FindChild("ContainerTop"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(pattern->GetHealthBar(), nullptr);
    ASSERT_NE(pattern->GetActionBar(), nullptr);
    EXPECT_LE(pattern->GetHealthBar()->GetPosY() + pattern->GetHealthBar()->GetHeight(), top->GetHeight());
    EXPECT_LE(pattern->GetActionBar()->GetPosY() + pattern->GetActionBar()->GetHeight(), top->GetHeight());
}

// In a mission of type 26 neutral units get no arrow.
TEST_F(TactWindow, NeutralsHaveNoArrowsInAType26Mission)
{
    CMission mission;
    mission.missionOrigin = CUnitsNavArrows::NO_NEUTRAL_ARROWS_MISSION;
    game.SetMission(&mission);
    tacttest::UnitStandIn::Unit neutral;
    neutral.neutral = true;
    units.Add(neutral);
    window->GetNavArrows()->Update();
    EXPECT_EQ(window->GetNavArrows()->GetArrow(0), nullptr);
    mission.missionOrigin = 3;
    window->GetNavArrows()->Update();
    EXPECT_NE(window->GetNavArrows()->GetArrow(0), nullptr);
    game.SetMission(nullptr);
}

}   // namespace

namespace {

// A patched definition without most controls: the missing ones are reported, and the window runs
// its frames, handlers and keys without them.
TEST(TactWindowDefinition, ADefinitionLackingItsControlsIsReportedAndTolerated)
{
    RecordingDesktop desktop;
    tacttest::UnitStandIn units;
    tacttest::UnitStandIn::Unit soldier;
    soldier.slot = 0;
    units.Add(soldier);
    RecordingGame game;
    game.SetUnitSeam(&units);
    CKeyBindings bindings;
    CTactGameWnd window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(
                  "WINDOW \"TactGameWnd\" PROPERTIES POSX 0 POSY 0 WIDTH 800 HEIGHT 600 END_OF_PROPERTIES CONTROLS "
                  "BUTTON \"ButtonAliens\" PROPERTIES POSX 0 POSY 0 WIDTH 10 HEIGHT 10 END_OF_PROPERTIES "
                  "END_OF_GUI_COMPONENT \"ButtonAliens\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"TactGameWnd\""),
              0);
    window.SetKeyBindings(&bindings);
    window.SetGame(&game);
    window.Show();
    window.Refresh();
    window.OnUpdate();
    EXPECT_EQ(window.GetSquadPanel(), nullptr);
    EXPECT_EQ(window.GetRadialInfoTemplate(), nullptr);
    // A ButtonAliens outside the soldier panels names no slot: reported, nothing sent.
    window.HandleEvent("ButtonAliens", 5, window.Control("ButtonAliens"));
    window.OnInput(CTactGameWnd::VK_RIGHT_BUTTON, 0, true);
    window.OnInput(CTactGameWnd::VK_RIGHT_BUTTON, 0, false);
    window.ToggleInterface();
    window.ToggleInterface();
    EXPECT_EQ(game.log, (std::vector<std::string>{"+83", "+110", "-83", "-110"}));
    desktop.GetGUIWndManager()->ForgetWindow(&window);
}

TEST(TactWindowFigures, AmmunitionBarsAreClampedShares)
{
    struct Case
    {
        int64_t count, capacity;
        int percent;
    };
    for (const Case& c : {Case{15, 30, 50}, Case{30, 30, 100}, Case{45, 30, 100}, Case{-5, 30, 0}, Case{7, 0, 0},
                          Case{7, -3, 0}, Case{int64_t(3000000000), int64_t(4000000000), 75}}) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.capacity));
        EXPECT_EQ(CTactGameWnd::AmmoPercent(c.count, c.capacity), c.percent);
    }
}

TEST(TactWindowFigures, RadialInfosScaleWithTheCameraDistance)
{
    struct Case
    {
        float distance, scale;
    };
    for (const Case& c : {Case{4000.0f, 1.0f}, Case{2000.0f, 1.0f}, Case{1000.0f, 2.0f}, Case{500.0f, 4.0f},
                          Case{0.0f, 0.0f}, Case{-10.0f, 0.0f}, Case{std::nanf(""), 0.0f},
                          Case{INFINITY, 0.0f}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(CRadialInfo::ScaleForDistance(c.distance), c.scale);
    }
}

// Where an arrow of 20 x 10 stands on the border of a 400 x 300 control for a unit point, and how
// it turns: against the first edge crossed from the centre, clamped into the control.
TEST(TactWindowFigures, ArrowsStandWhereTheUnitsDirectionLeavesTheControl)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool placed;
        int ax, ay;
        float rotation;   // degrees
    };
    const Case cases[] = {
        {"straight above", 200, -1000, true, 190, 0, 0.0f},
        {"straight right", 2000, 150, true, 380, 145, 90.0f},
        {"straight below", 200, 5000, true, 190, 290, 180.0f},
        {"straight left", -900, 150, true, 0, 145, 270.0f},
        {"up and left at 45 degrees: the top edge at x 50", -400, -450, true, 40, 0, 315.0f},
        {"at the centre", 200, 150, false, 0, 0, 0.0f},
        {"not a number", std::nanf(""), 5, false, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ax = -7, ay = -7;
        EXPECT_EQ(CUnitsNavArrows::PlaceOnBorder(400, 300, 20, 10, c.x, c.y, ax, ay), c.placed);
        if (!c.placed)
            continue;
        // The crossing is truncated: a float a hair below the edge's middle may give one less.
        EXPECT_NEAR(ax, c.ax, 1);
        EXPECT_NEAR(ay, c.ay, 1);
        EXPECT_NEAR(CUnitsNavArrows::Rotation(c.x, c.y, ax, ay), c.rotation, 1.0f);
    }
    // Straight above: exactly centred; the turn is taken from the arrow's corner, so a far unit
    // points up within a fraction of a degree.
    int ax = 0, ay = 0;
    ASSERT_TRUE(CUnitsNavArrows::PlaceOnBorder(400, 300, 20, 10, 200, -5000, ax, ay));
    EXPECT_EQ(ax, 190);
    EXPECT_EQ(ay, 0);
    EXPECT_NEAR(CUnitsNavArrows::Rotation(200, -5000, ax, ay), 0.0f, 0.2f);
    // An empty control places nothing.
    EXPECT_FALSE(CUnitsNavArrows::PlaceOnBorder(0, 300, 20, 10, 10, 10, ax, ay));
}

}   // namespace
