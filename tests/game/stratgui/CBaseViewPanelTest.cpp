// The base view panel's camera and the spreading of its building labels, on a desktop that is never
// created.

#include "game/stratgui/base/CBaseViewPanel.h"
#include "game/globe/bases/CBase.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "libvorrel/core/math/PlanarGeometry.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/ManagementTestSupport.h"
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

// Directions mirrored about the vertical give mirrored places: the two corners that meet the circle
// first lie at equal distances on either side, whichever of them is taken.
TEST(BaseViewLabels, MirroredDirectionsGiveMirroredPlaces)
{
    for (const float a : {0.4f, 1.0f, 1.5707964f, 2.3f, 2.9f}) {
        int rightX = 0, rightY = 0, leftX = 0, leftY = 0;
        CBaseViewPanel::PlaceLabel(a, 300, 300, 100, 30, rightX, rightY);
        CBaseViewPanel::PlaceLabel(-a, 300, 300, 100, 30, leftX, leftY);
        EXPECT_NEAR(float(rightX + 50 - 150), -float(leftX + 50 - 150), 1.0f) << a;
        EXPECT_EQ(rightY, leftY) << a;
        EXPECT_GT(rightX + 50, 150) << a;
    }
}

TEST(BaseViewLabels, NearTheBuildingPreviewALabelSitsAboveItsCircle)
{
    // The preview's circle lies on the lower right; a label laid out there that would reach past
    // its centre sits on top of it.
    const CBaseViewPanel::Circle preview{260.0f, 250.0f, 40.0f};
    int x = 0, y = 0;
    CBaseViewPanel::PlaceLabel(2.2f, 300, 300, 100, 30, &preview, x, y);
    EXPECT_EQ(y, 250 - 40 - 30);
    // Outside the angles of the preview the circle plays no part.
    int plainX = 0, plainY = 0;
    CBaseViewPanel::PlaceLabel(0.5f, 300, 300, 100, 30, &preview, x, y);
    CBaseViewPanel::PlaceLabel(0.5f, 300, 300, 100, 30, plainX, plainY);
    EXPECT_EQ(x, plainX);
    EXPECT_EQ(y, plainY);
}

// A panel on a page named as the window's parent page, over the small base world.
class BaseViewOnAWorld : public ::testing::Test
{
protected:
    void MakePanel(const char* pageName)
    {
        window = new CGUIWnd(&desktop);
        window->SetName("ManagementWnd");
        auto* page = new CGUIControl(window);
        page->SetName(pageName);
        window->AddChild(page, true);
        panel = new CBaseViewPanel(page, false);
        panel->SetName("VisWndBase");
        page->AddChild(panel, true);
        panel->SetRect(0, 0, 400, 400);
        auto* icons = new CGUIControl(window);
        icons->SetName("ContainerIcons");
        window->AddChild(icons, true);
        auto* figure = new CGUIControl(icons);
        figure->SetName("DefenseFigure");
        figure->SetRect(0, 0, 12, 16);
        icons->AddChild(figure, true);
        panel->SetGlobe(world.globe);
    }
    void TearDown() override { delete window; }
    int LabelCount() const
    {
        int count = 0;
        for (const BaseLabelEntry& entry : panel->GetLabels())
            count += entry.label != nullptr;
        return count;
    }

    strattest::TestServices services;
    ControlTestDesktop desktop;
    mgmttest::BaseWorld world;
    CGUIWnd* window = nullptr;
    CBaseViewPanel* panel = nullptr;
};

TEST_F(BaseViewOnAWorld, TheManagementPageLabelsEveryBuildingWithFiguresForDefence)
{
    MakePanel("SheetBaseManagement");
    CBase& base = world.AddBase(0);
    world.Build(base, 0, minibases::LABORATORY, true);
    CBuilding& barracks = world.Build(base, 2, minibases::BARRACKS, true);
    barracks.currentUnitsCount = 2;
    world.globe->SelectBase(0, true);
    panel->UpdateSelectedBase();
    ASSERT_EQ(panel->GetLabels().size(), 3u);
    EXPECT_EQ(LabelCount(), 2);
    const BaseLabelEntry* defence = nullptr;
    for (const BaseLabelEntry& entry : panel->GetLabels())
        if (entry.building == minibases::BARRACKS)
            defence = &entry;
    ASSERT_NE(defence, nullptr);
    // One figure per possible unit, the present ones shown selected.
    for (int k = 1; k <= 5; ++k) {
        auto* figure = CGUICmdTarget::FromObject(defence->label->FindDirectChild(("Icon" + std::to_string(k)).c_str()));
        ASSERT_NE(figure, nullptr) << k;
        EXPECT_EQ(figure->IsCheckedLook(), k <= 2) << k;
    }
    EXPECT_EQ(defence->label->FindDirectChild("Icon6"), nullptr);
    EXPECT_GE(defence->label->GetPosY(), CBaseViewPanel::LABEL_TOP);

    // A demolished building loses its label; another base drops them all.
    base.selectedSlot = 0;
    base.DemolishSelectedBuilding();
    panel->UpdateSelectedBase();
    EXPECT_EQ(LabelCount(), 1);
    world.AddBase(1);
    world.globe->SelectBase(1, true);
    panel->UpdateSelectedBase();
    EXPECT_EQ(LabelCount(), 0);
    EXPECT_EQ(panel->GetSelectedBase(), 1);
}

TEST_F(BaseViewOnAWorld, AtMostSixteenFiguresWhateverTheConfigurationSays)
{
    MakePanel("SheetBaseManagement");
    world.Type(minibases::BARRACKS).unit_max = 40;
    CBase& base = world.AddBase(0);
    world.Build(base, 1, minibases::BARRACKS, true);
    world.globe->SelectBase(0, true);
    panel->UpdateSelectedBase();
    ASSERT_EQ(LabelCount(), 1);
    const BaseLabelEntry& entry = panel->GetLabels()[0].label ? panel->GetLabels()[0] : panel->GetLabels()[1];
    EXPECT_NE(entry.label->FindDirectChild("Icon16"), nullptr);
    EXPECT_EQ(entry.label->FindDirectChild("Icon17"), nullptr);
}

TEST_F(BaseViewOnAWorld, TheGlobeWindowsPanelHasNoLabels)
{
    MakePanel("ControlView");
    CBase& base = world.AddBase(0);
    world.Build(base, 0, minibases::LABORATORY, true);
    world.globe->SelectBase(0, true);
    panel->UpdateSelectedBase();
    EXPECT_TRUE(panel->GetLabels().empty());
}

TEST_F(BaseViewOnAWorld, WithoutASceneTheViewIsEmptyAndPicksNothing)
{
    MakePanel("SheetBaseManagement");
    CBase& base = world.AddBase(0);
    world.Build(base, 0, minibases::LABORATORY, true);
    world.globe->SelectBase(0, true);
    panel->UpdateSelectedBase();
    EXPECT_EQ(LabelCount(), 1);
    // The base has no view (the globe's scenes are gone): the labels go with it.
    panel->Update();
    EXPECT_EQ(panel->GetScene(), nullptr);
    EXPECT_EQ(LabelCount(), 0);
    EXPECT_EQ(panel->GetSelectedBase(), -1);
    EXPECT_EQ(panel->PickBuilding(200, 200), nullptr);
    EXPECT_TRUE(panel->OnLeftDown(200, 200));
    EXPECT_EQ(panel->GetPickedNode(), nullptr);
    // A panel of no size picks nothing either.
    panel->SetRect(0, 0, 0, 0);
    EXPECT_EQ(panel->PickBuilding(0, 0), nullptr);
}

// The scene's viewport is the panel's desktop rectangle: it follows a move of the panel, of an
// ancestor, and a move of the panel's page into another container.
TEST_F(BaseViewOnAWorld, TheViewportFollowsThePanelAndItsAncestors)
{
    MakePanel("SheetBaseManagement");
    CBase& base = world.AddBase(0);
    world.Build(base, 0, minibases::LABORATORY, true);
    world.globe->geoGameStruct.basesList.InitBaseScene(0);
    world.globe->SelectBase(0, true);
    CGUIControl* page = CGUIControl::AsControl(panel->GetParent());
    ASSERT_NE(page, nullptr);
    const int desktopHeight = desktop.GetClientHeight();
    auto expectViewportAt = [&](int x, int y, const char* what) {
        panel->Update();
        ASSERT_NE(panel->GetScene(), nullptr) << what;
        const int* viewport = panel->GetScene()->GetCurrentCamera()->GetViewport();
        EXPECT_EQ(viewport[0], x) << what;
        EXPECT_EQ(viewport[1], desktopHeight - 400 - y) << what;
        EXPECT_EQ(x, panel->GetAbsPosX()) << what;
        EXPECT_EQ(y, panel->GetAbsPosY()) << what;
    };
    window->SetPos(30, 40);
    panel->SetPos(10, 20);
    expectViewportAt(40, 60, "first frame");
    expectViewportAt(40, 60, "unchanged");
    page->SetPos(5, 7);
    expectViewportAt(45, 67, "page moved");
    window->SetPos(0, 0);
    expectViewportAt(15, 27, "window moved");
    auto* container = new CGUIControl(window);
    container->SetName("Container");
    container->SetPos(100, 50);
    window->AddChild(container, true);
    window->RemoveChild(page);
    container->AddChild(page, true);
    expectViewportAt(115, 77, "page in another container");
    container->RemoveChild(page);
    window->AddChild(page, true);
    expectViewportAt(15, 27, "page back");
}

} // namespace
