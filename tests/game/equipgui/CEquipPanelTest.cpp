// The equipment panel's item sheet: the weapon characteristics plain and against a soldier's skill,
// rates and damage only with fitting ammunition, the fire-mode buttons, armour rows, the detail
// controls hidden without an item, and the solver of the range curve.
#include "game/equipgui/CEquipPanel.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "tests/game/items/ItemTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace itemtest;

namespace {

CGUIWnd* Add(CGUIWnd* parent, const char* name, CGUIWnd* control = nullptr)
{
    if (!control)
        control = new CGUIControl(parent);
    control->SetName(name);
    parent->AddChild(control, false);
    return control;
}

std::string TextOf(const CGUIWnd* control)
{
    return control ? Narrow(control->GetCaption().GetText()) : "(missing)";
}

// A sheet with every control the panel fills, as a definition lays them out.
class Sheet : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        Equipment& rifle = table.Row("Assault rifle");
        rifle.ranged->range = 40.0f;
        rifle.ranged->accuracy = 0.75f;
        rifle.ranged->time = 1.5f;
        rifle.ranged->longshot = 2.0f;
        rifle.ranged->recoil = 0.2f;
        for (SubMode& mode : rifle.mode->entries)
            if (mode.influencer) {
                mode.influencer->rounds = 1;
                mode.influencer->strength = 25.0f;
                mode.influencer->weaponClass = 2;   // the rifles skill (1)
            }
        CGUIWnd* chars = Add(&panel, "ContainerWeaponChars");
        for (const char* row : {"Range", "Accuracy", "Stopping", "WeaponStealth", "Dmg-Sec", "Dmg-Rnd", "Rnd-Sec"})
            Add(Add(chars, (std::string("Label") + row).c_str()), row);
        CGUIWnd* armour = Add(&panel, "ContainerArmor");
        for (const char* row : CEquipPanel::ARMOUR_LABELS)
            Add(Add(armour, row), "Protection");
        auto* modes = static_cast<CGUIRadioButton*>(Add(&panel, "RadiobuttonModes", new CGUIRadioButton(&panel)));
        for (int i = 0; i < 5; ++i) {
            const std::string name = "Mod0" + std::to_string(i);
            Add(Add(modes, name.c_str(), new CGUICheckBox(modes)), "Label");
        }
        CGUIWnd* capacity = Add(&panel, "LabelCapacity");
        Add(capacity, "Capacity");
        Add(capacity, "ButtonUnloadAmmo");
        for (const char* name : {"LabelItemName", "ButtonCompose", "ButtonDecompose", "PanelItemInfo", "ContainerAmmo",
                                 "ContainerOtherEffects"})
            Add(&panel, name);
        Add(Add(&panel, "LabelRequirements"), "Requirements");
        Add(Add(&panel, "LabelUsedSkill"), "UsedSkill");
        panel.SetEquipment(&equipment, true);
    }

    CGUIWnd* Control(const char* name) { return CGUIWnd::AsWnd(panel.FindChild(name)); }
    std::string Value(const char* name) { return TextOf(Control(name)); }
    bool RowShown(const char* name) { return Control(name) && !Control(name)->IsHidden(); }

    EquipmentFixture table;
    CEquipmentManager equipment;
    CEquipPanel panel{nullptr};
};

TEST_F(Sheet, WeaponCharacteristicsFollowTheRecordAndTheAmmunition)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> clip = table.Make("Rifle magazine");
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_EQ(Value("Rnd-Sec"), "0.29");   // 30 / (45 + 60)
    EXPECT_EQ(Value("Dmg-Sec"), "7");
    EXPECT_EQ(Value("Dmg-Rnd"), "25");
    EXPECT_EQ(Value("Range"), "40.00");     // with Q = 1 the curve gives the range back
    EXPECT_EQ(Value("Accuracy"), "2%");     // 100 x 0.75 / 40
    EXPECT_EQ(Value("Stopping"), "0.20");
    EXPECT_FALSE(RowShown("LabelWeaponStealth"));
    for (const char* row : {"LabelRange", "LabelAccuracy", "LabelStopping", "LabelDmg-Sec", "LabelDmg-Rnd", "LabelRnd-Sec"})
        EXPECT_TRUE(RowShown(row)) << row;

    // Three rounds a use, a tenth of a second each and half a second to aim: 90 / (9 + 15).
    Equipment& record = table.Row("Assault rifle");
    record.ranged->time = 0.1f;
    record.ranged->longshot = 0.5f;
    for (SubMode& mode : record.mode->entries)
        if (mode.influencer)
            mode.influencer->rounds = 3;
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_EQ(Value("Rnd-Sec"), "3.75");

    // Uses that take no time have no rate and no damage per second.
    record.ranged->time = 0.0f;
    record.ranged->longshot = 0.0f;
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_FALSE(RowShown("LabelRnd-Sec"));
    EXPECT_FALSE(RowShown("LabelDmg-Sec"));
    EXPECT_EQ(Value("Dmg-Rnd"), "25");
}

TEST_F(Sheet, AmmunitionTheWeaponCannotTakeHidesDamageAndRateButKeepsRangeAndStopping)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> foreign = table.Make("Rifle magazine");
    table.Row("Rifle magazine").ammo->caliber = 99;
    panel.ShowWeaponChars(foreign.get(), rifle.get());
    for (const char* row : {"LabelDmg-Sec", "LabelDmg-Rnd", "LabelRnd-Sec"})
        EXPECT_FALSE(RowShown(row)) << row;
    for (const char* row : {"LabelRange", "LabelAccuracy", "LabelStopping"})
        EXPECT_TRUE(RowShown(row)) << row;
    // No ammunition at all (no store to find one in): the same.
    panel.ShowWeaponChars(rifle.get(), nullptr);
    EXPECT_FALSE(RowShown("LabelDmg-Rnd"));
    EXPECT_TRUE(RowShown("LabelRange"));
}

TEST_F(Sheet, AUsedSkillOfTwoChangesNothingAgainstThePlainValues)
{
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    std::unique_ptr<CItem> clip = table.Make("Rifle magazine");
    CStratUnit soldier;
    for (CUnitSkill& skill : soldier.GetCharacter()->skills)
        skill.level = 2;
    equipment.currentSoldier = &soldier;
    panel.SetEquipment(&equipment, false);
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_EQ(Value("Range"), "40.00 <COLOR #DCDC78>+0.00</COLOR>");
    EXPECT_EQ(Value("Accuracy"), "2% <COLOR #DCDC78>+0%</COLOR>");
    EXPECT_EQ(Value("Dmg-Rnd"), "25 <COLOR #DCDC78>+0</COLOR>");

    // A better soldier reaches further and hits harder.
    for (CUnitSkill& skill : soldier.GetCharacter()->skills)
        skill.level = 4;
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_EQ(Value("Range"), "40.00 <COLOR #DCDC78>+4.10</COLOR>");   // 40 x 1.05^2 - 40
    EXPECT_EQ(Value("Dmg-Rnd"), "25 <COLOR #DCDC78>+6</COLOR>");       // 25 x 1.125^2 - 25
    for (CUnitSkill& skill : soldier.GetCharacter()->skills)
        skill.level = 0;
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_EQ(Value("Range"), "40.00 <COLOR #FF0000>-3.72</COLOR>");

    // Without a soldier and without plain values the range row shows, its value untouched.
    equipment.currentSoldier = nullptr;
    Control("Range")->SetCaption(olk::CLocString(), false);
    panel.ShowWeaponChars(clip.get(), rifle.get());
    EXPECT_TRUE(RowShown("LabelRange"));
    EXPECT_EQ(Value("Range"), "");
    EXPECT_FALSE(RowShown("LabelDmg-Rnd"));
}

TEST_F(Sheet, ModeButtonsShowUpToFiveModesAndHideForOne)
{
    Equipment& record = table.Row("Assault rifle");
    auto shown = [&]() {
        int count = 0;
        for (int i = 0; i < 5; ++i)
            count += !Control(("Mod0" + std::to_string(i)).c_str())->IsHidden();
        return count;
    };
    std::unique_ptr<CItem> rifle = table.Make("Assault rifle");
    const int own = rifle->GetModes().GetCount();
    ASSERT_GE(own, 1);
    // Six modes: five buttons.
    while (int(record.mode->entries.size()) < 6)
        record.mode->entries.push_back(record.mode->entries.front());
    std::unique_ptr<CItem> six = table.Make("Assault rifle");
    ASSERT_EQ(six->GetModes().GetCount(), 6);
    panel.ShowModes(six.get());
    EXPECT_TRUE(RowShown("RadiobuttonModes"));
    EXPECT_EQ(shown(), 5);
    // One mode: no buttons at all.
    record.mode->entries.resize(1);
    std::unique_ptr<CItem> one = table.Make("Assault rifle");
    ASSERT_EQ(one->GetModes().GetCount(), 1);
    panel.ShowModes(one.get());
    EXPECT_FALSE(RowShown("RadiobuttonModes"));
    // A current mode past the buttons checks none and changes nothing else.
    six->GetModes().currentMode = 5;
    panel.ShowModes(six.get());
    EXPECT_EQ(shown(), 5);
}

TEST_F(Sheet, WithoutAnItemEveryDetailIsHiddenAndAnArmourShowsItsProtection)
{
    panel.ShowItems(nullptr, nullptr, false);
    for (const char* name : {"LabelItemName", "ButtonCompose", "ButtonDecompose", "RadiobuttonModes", "PanelItemInfo",
                             "ContainerAmmo", "ContainerWeaponChars", "ContainerArmor", "ContainerOtherEffects",
                             "LabelCapacity", "LabelRequirements", "LabelUsedSkill"})
        EXPECT_FALSE(RowShown(name)) << name;

    std::unique_ptr<CItem> armour = table.Make("Heavy armour");
    ASSERT_TRUE(armour->IsArmour());
    table.Row("Heavy armour").armour->protection.assign(20, 0.75f);
    panel.ShowItems(armour.get(), nullptr, false);
    EXPECT_TRUE(RowShown("ContainerArmor"));
    EXPECT_FALSE(RowShown("ContainerWeaponChars"));
    EXPECT_FALSE(RowShown("ContainerAmmo"));
    EXPECT_TRUE(RowShown("LabelItemName"));
    EXPECT_EQ(Value("LabelItemName"), Narrow(armour->GetName().GetText()));
    // Damage classes 1 and 2 exist in the fixture's services: a factor of 0.75 protects 25 %.
    const CGUIWnd* projectile = CGUIWnd::AsWnd(Control("LabelProjectile")->FindChild("Protection"));
    EXPECT_EQ(TextOf(projectile), "25%");
}

TEST(CEquipPanelSolver, SolvesTheRangeCurveAndKeepsItsStartWhereNewtonCannotMove)
{
    // With Q = 1 the two solutions are the accuracy and the range themselves.
    const double A = 0.75, R = 40.0;
    const double k = std::log((R * 0.05) / (A * 0.45)) / (A - R);
    const double P = A * std::exp(k * A);
    int steps = -1;
    EXPECT_NEAR(CEquipPanel::SolveRange(A, k, P, &steps), A, 1e-6);
    EXPECT_EQ(steps, 0);
    EXPECT_NEAR(CEquipPanel::SolveRange(R, k, 9 * P, &steps), R, 1e-3);
    // From elsewhere it walks to the root within the step limit.
    const double root = CEquipPanel::SolveRange(10.0, k, 9 * P, &steps);
    EXPECT_LE(steps, CEquipPanel::SOLVE_ITERATIONS);
    EXPECT_LE(std::pow(root * std::exp(k * root) - 9 * P, 2), 0.0001);
    // A zero derivative (b x = -1) and values that are not finite keep the start.
    EXPECT_EQ(CEquipPanel::SolveRange(1.0, -1.0, 5.0, &steps), 1.0);
    EXPECT_EQ(CEquipPanel::SolveRange(1.0, 1000.0, 5.0, &steps), 1.0);
}

}   // namespace
