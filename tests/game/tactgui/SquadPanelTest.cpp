// The squad panel of the tactical window, read from the window's shipped layout, over a unit
// manager whose squad fills two of the seven slots: the faces, names and colours of the soldiers,
// the panels of empty slots hidden, and the marks of the selection.

#include "game/equipgui/CSquadPanel.h"
#include "game/equipgui/CTactXichtPanel.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/game/units/UnitWorld.h"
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

std::vector<int> TextColour(const CGUIWnd* control)
{
    int r = -1, g = -1, b = -1;
    control->GetStateTextColor(0, r, g, b);
    return {r, g, b};
}

class SquadPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unittest::MakeUnitWorld({maptest::Floor(4, 4, Vector3(0, 0, 0))}, map, units, paths);
        window = std::make_unique<CTactGameWnd>(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("TactGameWnd").c_str()), 0);
        panel = window->GetSquadPanel();
        ASSERT_NE(panel, nullptr);
        for (const auto& [slot, name] : std::vector<std::pair<int, const char16_t*>>{{0, u"Ada"}, {2, u"Bram"}}) {
            soldiers.push_back(std::make_unique<CStratUnit>());
            CStratUnit& soldier = *soldiers.back();
            soldier.id = 40 + slot;
            soldier.name.SetText(name);
            soldier.SetNick(soldier.name);
            CTactUnit* unit = units->CreateUnit(&soldier);
            ASSERT_NE(unit, nullptr);
            units->AssignSquadSlot(slot, unit->GetId());
        }
        panel->SetUnits(units.get());
    }
    void TearDown() override
    {
        window.reset();
        units.reset();
        paths.reset();
        map.reset();
    }
    CGUIWnd* In(int slot, const char* name) const
    {
        CGUIWnd* soldierPanel = panel->GetSoldierPanel(slot);
        return soldierPanel ? CGUIWnd::AsWnd(soldierPanel->FindChild(name)) : nullptr;
    }

    // The soldiers outlive the unit manager, whose units point at them.
    std::vector<std::unique_ptr<CStratUnit>> soldiers;
    std::unique_ptr<CPlatformMng> map;
    std::unique_ptr<CPathMng> paths;
    std::unique_ptr<CUnitMng> units;
    ControlTestDesktop desktop;
    std::unique_ptr<CTactGameWnd> window;
    CSquadPanel* panel = nullptr;
};

TEST_F(SquadPanel, ShowsEachSlotsSoldierWithHisFaceAndNameInHisColour)
{
    panel->Refresh();
    for (int slot = 0; slot < CSquadPanel::SLOTS; ++slot)
        EXPECT_EQ(panel->GetSoldierPanel(slot)->IsHidden(), slot != 0 && slot != 2) << slot;
    for (const auto& [slot, name] : std::vector<std::pair<int, std::u16string>>{{0, u"Ada"}, {2, u"Bram"}}) {
        SCOPED_TRACE(slot);
        CTactXichtPanel* face = panel->GetFace(slot);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetUnit(), soldiers[size_t(slot / 2)].get());
        EXPECT_EQ(face->GetTag(), 40 + slot);
        CGUIWnd* label = In(slot, "LabelName");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(std::u16string(label->GetCaption().GetText().c_str()), name);
        float rgb[3];
        ASSERT_TRUE(CSquadPanel::GetSlotColour(slot, rgb));
        EXPECT_EQ(TextColour(label), (std::vector<int>{int(rgb[0] * 255), int(rgb[1] * 255), int(rgb[2] * 255)}));
        ASSERT_NE(In(slot, "LabelSelection"), nullptr);
        EXPECT_TRUE(In(slot, "LabelSelection")->IsHidden());
    }
    // The slots' colours differ from each other; there is none outside the seven.
    float first[3], third[3], none[3];
    ASSERT_TRUE(CSquadPanel::GetSlotColour(0, first));
    ASSERT_TRUE(CSquadPanel::GetSlotColour(2, third));
    EXPECT_NE(std::vector<float>(first, first + 3), std::vector<float>(third, third + 3));
    EXPECT_FALSE(CSquadPanel::GetSlotColour(7, none));
    EXPECT_FALSE(CSquadPanel::GetSlotColour(-1, none));
    // A soldier who leaves his slot takes his face along.
    units->AssignSquadSlot(2, -1);
    panel->Refresh();
    EXPECT_TRUE(panel->GetSoldierPanel(2)->IsHidden());
    EXPECT_EQ(panel->GetFace(2)->GetUnit(), nullptr);
}

TEST_F(SquadPanel, TheSelectionFramesTheFaceAndDarkensTheName)
{
    panel->Refresh();
    CGUIWnd* label = In(2, "LabelName");
    ASSERT_NE(label, nullptr);
    const std::vector<int> unselected = TextColour(label);
    panel->MarkSelected(2);
    EXPECT_TRUE(panel->IsMarkedSelected(2));
    EXPECT_FALSE(In(2, "LabelSelection")->IsHidden());
    EXPECT_EQ(TextColour(label), (std::vector<int>{0, 0, 0}));
    panel->MarkUnselected(2);
    EXPECT_TRUE(In(2, "LabelSelection")->IsHidden());
    EXPECT_EQ(TextColour(label), unselected);
    // A slot outside the seven marks nothing.
    panel->MarkSelected(9);
    EXPECT_FALSE(panel->IsMarkedSelected(9));
}

// The faces write their soldiers' call signs into the name labels; the window's panels show the full
// names again after every refresh of the faces (the return from the equipment screen among them).
TEST_F(SquadPanel, TheWindowsPanelsKeepTheFullNamesWhenTheFacesRefresh)
{
    for (auto& soldier : soldiers)
        soldier->nick.SetText(std::u16string(soldier->name.GetText().c_str()).substr(0, 1).c_str());
    for (int slot : {0, 2})
        units->PlaceUnit(units->GetSlotUnitId(slot), SFieldId{0, slot, 1}, 0);
    CUnitMngSeam seam;
    seam.SetUnits(units.get());
    CTactGame game;
    game.SetUnitSeam(&seam);
    window->SetGame(&game);
    for (int refresh = 0; refresh < 2; ++refresh) {
        window->Refresh();
        EXPECT_EQ(std::u16string(In(0, "LabelName")->GetCaption().GetText().c_str()), u"Ada") << refresh;
        EXPECT_EQ(std::u16string(In(2, "LabelName")->GetCaption().GetText().c_str()), u"Bram") << refresh;
    }
    window->SetGame(nullptr);
}

}   // namespace
