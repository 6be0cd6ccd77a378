#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatInput.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// A window that logs the notifications reaching it as "sender:type".
class EventWnd : public CGUIWnd
{
public:
    explicit EventWnd(DesktopWnd* desktop) : CGUIWnd(desktop) {}
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        (void)sender;
        events.push_back(std::string(senderName ? senderName : "") + ":" + std::to_string(type));
        return true;
    }
    std::vector<std::string> events;
};

// Controls of a settings page, driven through the window manager as the desktop window drives them:
// pointer moves as relative steps, button presses and releases at the pointer. The page (fixture
// SettingsWnd.txt) lies in a tab sheet at (20, 50); its select box "sbLevel" covers (320, 70)-(560, 92)
// and opens its list below; its scroll bar "sbVolume" covers (320, 250)-(560, 270), defined with its
// slider alone, as the options window defines its volume bars.
class ControlInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
        m_app = new BasicApp(nullptr, "");
        m_manager = new GUIWndManager;
        m_desktop = new MainDesktopWnd(m_manager, "", nullptr, 0, 0, 1024, 768);
        m_desktop->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_desktop);
        m_app->SetMainWnd(m_desktop);
        m_app->SetActiveWnd(m_desktop);
        m_desktop->Show();
        m_manager->HandleEvent(GUIWndManager::EV_FOCUS, 0, 0, 0, false, true);
    }
    void TearDown() override
    {
        delete m_app;
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        }
        if (m_startedHere)
            plat::Shutdown();
    }
    EventWnd* Open()
    {
        const std::string text = Fixture("SettingsWnd.txt");
        EXPECT_FALSE(text.empty());
        auto* window = new EventWnd(m_desktop);
        EXPECT_EQ(window->LoadDefinitionFromString(text.c_str()), 0);
        m_manager->OpenWindow(window);
        m_manager->SetActiveWindow(window);
        PassBarrier();
        return window;
    }
    void PassBarrier() { m_manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true); }
    // The manager keeps the pointer from relative moves; buttons 1 while the left button is held.
    void MoveTo(int x, int y, int buttons = 0)
    {
        const int cx = m_manager->GetInputState().x, cy = m_manager->GetInputState().y;
        m_manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - cx, y - cy, buttons, false, true);
    }
    void Press(int type, int x, int y)
    {
        MoveTo(x, y);
        m_manager->HandleEvent(type, x, y, 0, false, true);
    }
    void Down(int x, int y) { Press(GUIWndManager::EV_LBUTTON_DOWN, x, y); }
    void Up(int x, int y) { Press(GUIWndManager::EV_LBUTTON_UP, x, y); }
    void Click(int x, int y)
    {
        Down(x, y);
        Up(x, y);
    }
    // A left drag from (x, y) by dx pixels, one pixel at a time.
    void Drag(int x, int y, int dx)
    {
        Down(x, y);
        const int step = dx < 0 ? -1 : 1;
        for (int moved = step; moved != dx + step; moved += step)
            MoveTo(x + moved, y, 1);
        Up(x + dx, y);
    }

    BasicApp* m_app = nullptr;
    GUIWndManager* m_manager = nullptr;
    MainDesktopWnd* m_desktop = nullptr;
    bool m_startedHere = false;
};

TEST_F(ControlInputTest, DraggingTheSliderMovesFromWhereItIsShown)
{
    EventWnd* window = Open();
    auto* bar = static_cast<CGUIScrollBar*>(window->FindChild("sbVolume"));
    ASSERT_NE(bar, nullptr);
    // The owner shows a stored volume the way the options window does: length and position only.
    bar->SetSliderLength(0.2f);
    bar->SetPosition(0.75f);
    ASSERT_EQ(bar->GetSliderLength(), 48);
    ASSERT_EQ(bar->GetSliderOffset(), 144);
    ASSERT_FLOAT_EQ(bar->GetDragAnchor(), 0.0f);
    CGUISlider* knob = bar->GetSlider();
    const int y = 260;
    int x = 320 + 144 + 20;

    // 30 pixels to the right of 144 of the 192 free pixels.
    window->events.clear();
    Drag(x, y, 30);
    EXPECT_FALSE(knob->IsDragging());
    EXPECT_NEAR(bar->GetPosition(), 0.75f + 30.0f / 192.0f, 1e-5f);
    EXPECT_EQ(bar->GetSliderOffset(), 174);
    EXPECT_FLOAT_EQ(bar->GetDragAnchor(), bar->GetPosition());
    EXPECT_NE(std::find(window->events.begin(), window->events.end(), "sbVolume:3"), window->events.end());
    bar->Layout();
    EXPECT_EQ(knob->GetParent(), bar);
    EXPECT_EQ(knob->GetPosX(), 174);

    // Back by 60 from there, then past the start: the position follows the pointer and stops at 0.
    x += 30;
    Drag(x, y, -60);
    EXPECT_NEAR(bar->GetPosition(), 0.75f - 30.0f / 192.0f, 1e-5f);
    x -= 60;
    Drag(x, y, -200);
    EXPECT_FLOAT_EQ(bar->GetPosition(), 0.0f);

    // A position set again by the owner is where the next drag starts.
    bar->SetPosition(0.5f);
    Drag(320 + 96 + 10, y, 24);
    EXPECT_NEAR(bar->GetPosition(), 0.5f + 24.0f / 192.0f, 1e-5f);
}

TEST_F(ControlInputTest, AClickOnTheTrackPagesTowardThePointer)
{
    EventWnd* window = Open();
    auto* bar = static_cast<CGUIScrollBar*>(window->FindChild("sbVolume"));
    ASSERT_NE(bar, nullptr);
    bar->SetSliderLength(0.2f);
    bar->SetPosition(0.5f);
    // The parts the definition left out span the bar across; the scroll buttons have no length.
    for (CGUIDrawable* part : {static_cast<CGUIDrawable*>(bar->GetPageButton0()),
                               static_cast<CGUIDrawable*>(bar->GetPageButton1()),
                               static_cast<CGUIDrawable*>(bar->GetScrollButton0()),
                               static_cast<CGUIDrawable*>(bar->GetScrollButton1())}) {
        EXPECT_EQ(part->GetPosY(), 0) << part->GetNameText();
        EXPECT_EQ(part->GetHeight(), 20) << part->GetNameText();
    }
    EXPECT_EQ(bar->GetScrollButton0()->GetWidth(), 0);
    EXPECT_EQ(bar->GetPageButton0()->GetWidth(), 96);
    EXPECT_EQ(bar->GetPageButton1()->GetPosX(), 144);
    EXPECT_EQ(bar->GetPageButton1()->GetWidth(), 96);

    window->events.clear();
    Click(320 + 200, 260);   // right of the knob
    EXPECT_NEAR(bar->GetPosition(), 0.6f, 1e-5f);
    EXPECT_EQ(std::count(window->events.begin(), window->events.end(), "sbVolume:3"), 1);
    EXPECT_FALSE(bar->GetPageButton1()->IsPressed());
    Click(320 + 10, 260);    // left of it
    Click(320 + 10, 260);
    EXPECT_NEAR(bar->GetPosition(), 0.4f, 1e-5f);
    // A drag after paging starts from the paged position.
    const int knobX = 320 + bar->GetSliderOffset() + 10;
    Drag(knobX, 260, 12);
    EXPECT_NEAR(bar->GetPosition(), 0.4f + 12.0f / 192.0f, 1e-5f);
}

TEST_F(ControlInputTest, ASelectBoxFilledAtRunTimeOpensChoosesAndReports)
{
    EventWnd* window = Open();
    auto* box = static_cast<CGUISelectBox*>(window->FindChild("sbLevel"));
    ASSERT_NE(box, nullptr);
    // Filled as a settings window fills it: cleared, one item per choice, the stored one selected.
    box->Clear();
    for (const char* caption : {"1", "2", "4"}) {
        CGUIControl* item = box->AddItem("01", false);
        ASSERT_NE(item, nullptr);
        item->SetCaption(olk::CLocString(caption), false);
    }
    box->SelectByIndex(1);
    box->Arrange();
    CGUIControlPanel* list = box->GetList();
    ASSERT_EQ(list->GetChildCount(), 3);

    // The right button and the wheel leave it closed.
    Press(GUIWndManager::EV_RBUTTON_DOWN, 400, 80);
    Press(GUIWndManager::EV_RBUTTON_UP, 400, 80);
    m_manager->HandleEvent(GUIWndManager::EV_WHEEL, -1, 0, 0, false, true);
    EXPECT_FALSE(box->IsListOpen());

    window->events.clear();
    Click(400, 80);
    ASSERT_TRUE(box->IsListOpen());
    EXPECT_EQ(window->GetCaptureHolder(), box);
    // Items stack below the shown choice: the third covers y 136..157.
    Click(400, 146);
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(window->GetCaptureHolder(), nullptr);
    EXPECT_EQ(box->GetSelectedItem(), list->GetChild(2));
    EXPECT_EQ(std::count(window->events.begin(), window->events.end(), "sbLevel:3"), 1);

    // A press beside the open list closes it and keeps the choice.
    Click(400, 80);
    ASSERT_TRUE(box->IsListOpen());
    Click(100, 400);
    EXPECT_FALSE(box->IsListOpen());
    EXPECT_EQ(box->GetSelectedItem(), list->GetChild(2));
}

}
