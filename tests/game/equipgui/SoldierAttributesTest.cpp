// The attributes panel of the soldier pages: the labels of a soldier and of a drone, the colours
// of the skill bars during a point distribution, levels beyond the bar, the training icons and
// the quiet of a panel that is not live.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"

#include <fstream>
#include <sstream>

using namespace pagestest;

namespace {

std::string AttrsDefinition()
{
    std::string children = Labelled("LABEL", "LabelSoldierName") +
                           Labelled("LABEL", "LabelSoldierLevel", 0, 0, 60, 20, Labelled("LABEL", "SoldierLevel")) +
                           Labelled("LABEL", "LabelSoldierExp", 0, 0, 60, 20, Labelled("LABEL", "SoldierExp")) +
                           Labelled("LABEL", "LabelSoldierHealth", 0, 0, 60, 20, Labelled("LABEL", "SoldierHealth"));
    for (int i = 1; i <= 14; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "ProgressLevel%02d", i);
        children += Component("CONTAINER", "Skill" + std::to_string(i), Props(0, 20 * i, 200, 20),
                              Component("PROGRESS", name, Props(0, 0, 100, 10)) + Labelled("LABEL", "LabelLevel"));
    }
    for (const char* icon : {"ControlProf01", "ControlProf02", "ControlProf03"})
        children += Labelled("CONTROL", icon);
    children += Component("CONTAINER", "ContainerAuras", Props(0, 0, 10, 10));
    return Window(Component("UNIT_ATTRS_PANEL", "PanelAttrs", Props(0, 0, 300, 400), children));
}

class AttrsPage : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        Load(AttrsDefinition());
        panel = Panel<CUnitAttrsPanel>("PanelAttrs", "CUnitAttrsPanel");
        ASSERT_NE(panel, nullptr);
        panel->BindControls();
        panel->SetLinks(&rules, nullptr, nullptr);
    }
    CGUIWnd* Bar(int skill)
    {
        char name[24];
        std::snprintf(name, sizeof name, "ProgressLevel%02d", skill + 1);
        return Find(name);
    }
    // The fill model the bar takes, as Refresh chose it.
    std::string Model(int skill) { return CUnitAttrsPanel::SkillBarModel(*rules.currentSoldier, skill); }
    std::u16string LevelText(int skill)
    {
        CGUIWnd* bar = Bar(skill);
        return TextOf(bar ? CGUIWnd::AsWnd(bar->GetParent()->FindDirectChild("LabelLevel")) : nullptr);
    }

    CUnitAttrsPanel* panel = nullptr;
};

}   // namespace

TEST_F(AttrsPage, ASoldierShowsHisFiguresAndADroneItsHitPointsOnly)
{
    db().expLevelTable.Records().clear();
    CExpLevelRecord next;
    next.level = 3;
    next.experience = 125000;
    db().expLevelTable.Records().push_back(next);
    CStratUnit* soldier = Soldier(1, 1);
    soldier->name.SetText(olk::CWString(u"Kestrel"));
    soldier->GetCharacter()->currentLevel = 2;
    soldier->GetCharacter()->experience = 112300;
    panel->Refresh(soldier);
    EXPECT_EQ(TextOf(Find("LabelSoldierName")), u"Kestrel");
    EXPECT_FALSE(Find("LabelSoldierLevel")->IsHidden());
    EXPECT_EQ(TextOf(Find("SoldierLevel")), u"2");
    EXPECT_EQ(TextOf(Find("SoldierExp")), u"123 / 250");
    EXPECT_TRUE(Find("ContainerAuras")->IsHidden());

    CStratUnit* drone = Soldier(11, 28);
    drone->GetCharacter()->health.SetMaxHitPoints(45);
    drone->GetCharacter()->health.healthVec[CUnitHealth::CURRENT] = -15;   // as a save may hold
    panel->Refresh(drone);
    EXPECT_TRUE(Find("LabelSoldierLevel")->IsHidden());
    EXPECT_TRUE(Find("LabelSoldierExp")->IsHidden());
    EXPECT_FALSE(Find("LabelSoldierHealth")->IsHidden());
    EXPECT_EQ(TextOf(Find("SoldierHealth")), u"0 / 45");
    for (const char* icon : {"ControlProf01", "ControlProf02", "ControlProf03"})
        EXPECT_TRUE(Find(icon)->IsHidden()) << icon;
}

// The shipped experience ladder counts on the soldiers' own scale (100000 is none, a hundred to the
// shown point): a new soldier shows none of the 120 points that make his second level, stays at
// level one when his level is worked out, and reaches level two with them.
TEST_F(AttrsPage, ANewSoldierClimbsTheShippedLadderFromItsFirstRung)
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/Strategic/Configs/StratGame/Character/ExpLevel.txt",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    db().expLevelTable.Records().clear();
    ASSERT_EQ(db().expLevelTable.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", 1), 0);
    ASSERT_GT(db().expLevelTable.Count(), 1);

    CStratUnit* soldier = Soldier(1, 1);
    CCharacter& c = *soldier->GetCharacter();
    EXPECT_EQ(c.UpdateLevel(), 1);
    EXPECT_EQ(c.pointToDistributeCount, 0);
    panel->Refresh(soldier);
    EXPECT_EQ(TextOf(Find("SoldierLevel")), u"1");
    EXPECT_EQ(TextOf(Find("SoldierExp")), u"0 / 120");

    c.AddExperience(11900);
    EXPECT_EQ(c.UpdateLevel(), 1);
    c.AddExperience(100);
    EXPECT_EQ(c.UpdateLevel(), 2);
    EXPECT_EQ(c.pointToDistributeCount, 1);
    panel->Refresh(soldier);
    EXPECT_EQ(TextOf(Find("SoldierLevel")), u"2");
    EXPECT_EQ(TextOf(Find("SoldierExp")), u"120 / 300");
}

TEST_F(AttrsPage, ABarTurnsGreenForARisenLevelAndTiledForARisenValue)
{
    CStratUnit* soldier = Soldier(1, 1, 3);
    CCharacter& c = *soldier->GetCharacter();
    panel->Refresh(soldier);
    for (int skill = 0; skill < SKILL_COUNT; ++skill)
        EXPECT_EQ(Model(skill), CUnitAttrsPanel::RED_BAR) << skill;

    // Strength carries skills 0, 6 and 12, one level each; skill 1 rises by a quarter, within its
    // level.
    c.pointToDistributeCount = c.pointToDistributeCountTotal = 2;
    panel->Refresh(soldier);   // the snapshot: no point spent yet
    ASSERT_TRUE(c.RaiseAttribute(0));
    c.skills[1].value += 0.25f;   // a value that rose within its level
    c.skills[1].RefreshLevel();
    panel->Refresh(soldier);
    EXPECT_EQ(Model(0), CUnitAttrsPanel::GREEN_BAR);
    EXPECT_EQ(Model(6), CUnitAttrsPanel::GREEN_BAR);
    EXPECT_EQ(Model(1), CUnitAttrsPanel::TILE_BAR);
    EXPECT_EQ(Model(2), CUnitAttrsPanel::RED_BAR);
    EXPECT_EQ(GetBarPercent(Bar(0)), 4 * 100 / 7);
}

TEST_F(AttrsPage, ALevelBeyondSevenFillsTheBarAndCountsOnInItsName)
{
    CStratUnit* soldier = Soldier(1, 1, 8);
    panel->Refresh(soldier);
    ASSERT_EQ(soldier->GetCharacter()->GetSkillLevel(0), 8);
    EXPECT_EQ(GetBarPercent(Bar(0)), 100);
    EXPECT_EQ(LevelText(0), u"ID_LEVEL_SUPER_HEROIC + 1");
    soldier->GetCharacter()->GetAttribute(1).SetDistLevel(-2);
    soldier->GetCharacter()->RecomputeSkills();
    panel->Refresh(soldier);
    EXPECT_EQ(GetBarPercent(Bar(1)), 0);
}

TEST_F(AttrsPage, TheIconsShowTheFirstThreeStartedTrainings)
{
    CStratUnit* soldier = Soldier(1, 1);
    std::vector<CUnitTraining>& list = soldier->GetCharacter()->trainings.trainings;
    list[1].level = 2;
    list[4].level = 1;
    list[6].level = 3;
    list[9].level = 1;
    panel->Refresh(soldier);
    EXPECT_FALSE(Find("ControlProf01")->IsHidden());
    EXPECT_FALSE(Find("ControlProf03")->IsHidden());
    list[4].level = list[6].level = list[9].level = 0;
    panel->Refresh(soldier);
    EXPECT_FALSE(Find("ControlProf01")->IsHidden());
    EXPECT_TRUE(Find("ControlProf02")->IsHidden());
    EXPECT_TRUE(Find("ControlProf03")->IsHidden());
}

TEST_F(AttrsPage, APanelThatIsNotLiveNeitherHandlesNorPassesAnEvent)
{
    // A panel made outside a tree has never been refreshed into it.
    CUnitAttrsPanel loose(nullptr);
    EXPECT_FALSE(loose.HandleEvent("ButtonX", 5, nullptr));
    CUnitCareerPanel career(nullptr);
    EXPECT_FALSE(career.HandleEvent("ButtonDismiss", 5, nullptr));
    EXPECT_TRUE(dialogs.dialogs.empty());
}
