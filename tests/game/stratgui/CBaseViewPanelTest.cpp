// The base view panel's camera and the spreading of its building labels, on a desktop that is never
// created.

#include "game/stratgui/CBaseViewPanel.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class BaseViewPanel : public ::testing::Test
{
protected:
    // A shown window on the stack: the panel takes its buttons' events.
    void SetUp() override
    {
        window = new CGUIWnd(&desktop);
        panel = new CBaseViewPanel(window);
        window->AddChild(panel, true);
        panel->RefreshLook();   // as after reading its definition
        desktop.GetGUIWndManager()->OpenWindow(window);
        window->Show();
    }
    void TearDown() override
    {
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    ControlTestDesktop desktop;
    CGUIWnd* window = nullptr;
    CBaseViewPanel* panel = nullptr;   // the window's child
};

TEST_F(BaseViewPanel, PitchStopsAtTwentyFromButtonsAndKeys)
{
    for (int k = 0; k < 100; ++k)
        panel->HandleEvent("ButtonBaseSceneCameraUp", CBaseViewPanel::EV_CLICKED, nullptr);
    EXPECT_FLOAT_EQ(panel->GetPitch(), 20.0f);
    for (int k = 0; k < 200; ++k)
        panel->TiltDown();
    EXPECT_FLOAT_EQ(panel->GetPitch(), -20.0f);
    // Yaw has no bound.
    for (int k = 0; k < 1000; ++k)
        panel->HandleEvent("ButtonBaseSceneRotateRight", CBaseViewPanel::EV_CLICKED, nullptr);
    EXPECT_NEAR(panel->GetYaw(), 800.0f, 0.01f);
    panel->RotateLeft();
    EXPECT_NEAR(panel->GetYaw(), 799.2f, 0.01f);
}

TEST_F(BaseViewPanel, PitchStopsAtTwentyFromDrags)
{
    panel->SetRotateDrag(true);
    panel->DragTo(40, -300);   // up: the pitch grows
    EXPECT_FLOAT_EQ(panel->GetViewPitch(), 20.0f);
    EXPECT_FLOAT_EQ(panel->GetViewYaw(), 20.0f);
    panel->DragTo(0, 300);
    EXPECT_FLOAT_EQ(panel->GetViewPitch(), -20.0f);
    panel->DragTo(0, 30);
    EXPECT_FLOAT_EQ(panel->GetViewPitch(), -10.0f);
    EXPECT_FLOAT_EQ(panel->GetPitch(), 0.0f);
    // A drag that is not running turns nothing.
    panel->SetRotateDrag(false);
    panel->DragTo(500, 500);
    EXPECT_FLOAT_EQ(panel->GetViewYaw(), panel->GetYaw());
}

TEST_F(BaseViewPanel, TheWheelZoomsBetweenThirtyAndSixty)
{
    EXPECT_FLOAT_EQ(panel->GetFieldOfView(), 55.0f);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(panel->OnWheel(1), 0);
    EXPECT_FLOAT_EQ(panel->GetFieldOfView(), 35.0f);
    for (int k = 0; k < 10; ++k)
        panel->OnWheel(1);
    EXPECT_FLOAT_EQ(panel->GetFieldOfView(), 30.0f);
    for (int k = 0; k < 40; ++k)
        panel->OnWheel(-1);
    EXPECT_FLOAT_EQ(panel->GetFieldOfView(), 60.0f);
    // The wheel's count is a signed 16-bit value.
    panel->OnWheel(0x10005);
    EXPECT_FLOAT_EQ(panel->GetFieldOfView(), 50.0f);
}

std::vector<BaseLabelEntry> Entries(const std::vector<float>& targets)
{
    std::vector<BaseLabelEntry> entries;
    for (size_t k = 0; k < targets.size(); ++k) {
        BaseLabelEntry entry;
        entry.slot = int(k);
        entry.building = 1;
        entry.target = entry.layout = targets[k];
        entries.push_back(entry);
    }
    return entries;
}

float Apart(const BaseLabelEntry& a, const BaseLabelEntry& b)
{
    return std::fabs(AngleDifference(a.layout, b.layout));
}

TEST(BaseViewLabels, TwoLabelsInOneDirectionEndAboutAFifthOfATurnApart)
{
    for (float second : {0.001f, 0.0f}) {
        std::vector<BaseLabelEntry> entries = Entries({0.0f, second});
        CBaseViewPanel::SortEntries(entries);
        CBaseViewPanel::SpreadLabels(entries, 2);
        EXPECT_GT(Apart(entries[0], entries[1]), 0.9f) << second;
        EXPECT_LT(Apart(entries[0], entries[1]), 1.3f) << second;
    }
}

TEST(BaseViewLabels, OneLabelIsNotSpread)
{
    std::vector<BaseLabelEntry> entries = Entries({2.0f});
    entries[0].layout = 1.5f;
    CBaseViewPanel::SpreadLabels(entries, 1);
    EXPECT_FLOAT_EQ(entries[0].layout, 1.5f);
}

TEST(BaseViewLabels, EmptySlotsSortLastAndOnlyLabelsAreSpread)
{
    std::vector<BaseLabelEntry> entries = Entries({3.0f, 1.0f, 2.0f});
    entries[0].building = -1;
    CBaseViewPanel::SortEntries(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].slot, 1);
    EXPECT_EQ(entries[1].slot, 2);
    EXPECT_EQ(entries[2].slot, 0);
    CBaseViewPanel::SpreadLabels(entries, 2);
    EXPECT_FLOAT_EQ(entries[2].layout, 3.0f);
    EXPECT_GT(Apart(entries[0], entries[1]), 1.0f);
}

TEST(BaseViewLabels, ALabelMovesOutToTheCircleAndStaysBelowTheTop)
{
    int x = 0, y = 0;
    // Straight up it would leave the panel's top: held at 38.
    CBaseViewPanel::PlaceLabel(0.0f, 300, 300, 100, 30, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 38);
    // To the right (a quarter turn clockwise) its right corners meet the circle of radius 145.
    CBaseViewPanel::PlaceLabel(1.5707964f, 300, 300, 100, 30, x, y);
    EXPECT_EQ(y, 135);
    const float cornerX = float(x + 100 - 150), cornerY = 15.0f;
    EXPECT_NEAR(std::sqrt(cornerX * cornerX + cornerY * cornerY), 145.0f, 1.0f);
    // Straight down: the bottom corners meet it below the centre.
    CBaseViewPanel::PlaceLabel(3.1415927f, 300, 300, 100, 30, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_NEAR(float(y + 30 - 150), std::sqrt(145.0f * 145.0f - 50.0f * 50.0f), 1.0f);
}

} // namespace
