// The radial display over real units of the unit manager: the action bar follows the step in hand
// between ticks, and an attacker's chance without a target raises its tutorial topic.

#include "game/configdb/tables/TutorialList.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CRadialInfo.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace unittest;

namespace {

std::string RadialLayout()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "RadiaInfoWnd")
            return screengen::WindowText(file, true);
    return "";
}

class RadialUnits : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        seam.SetPlatforms(map.get());
        seam.SetUnits(mng.get());
        game.SetUnitSeam(&seam);
        tutorials.Topics().resize(14);
        tutorials.SetEnabled(true);
        game.SetTutorialList(&tutorials);
        info = std::make_unique<CRadialInfo>(&root);
        ASSERT_EQ(info->LoadDefinitionFromString(RadialLayout().c_str()), 0);
        info->SetGame(&game);
    }
    void TearDown() override
    {
        info.reset();
        game.SetMission(nullptr);
        game.SetTutorialList(nullptr);
        game.SetUnitSeam(nullptr);
        UnitWorld::TearDown();
    }

    ControlTestDesktop desktop;
    ControlTestWindow root{&desktop};
    CUnitMngSeam seam;
    CTactGame game;
    CTutorialList tutorials;
    std::unique_ptr<CRadialInfo> info;
};

TEST_F(RadialUnits, TheActionBarCountsTheClocksFractionOfTheTick)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CAtomicPlan* entry = a.GetCurrentEntry();
    ASSERT_NE(entry, nullptr);
    entry->action = PA_EQUIP;
    entry->timeStart = a.currentData->tick - 2;
    entry->timeLength = 10;
    game.RestoreClock(a.currentData->tick, 1, 1, 0.5f, 1);
    info->SetUnit(a.id, false);
    ASSERT_NE(info->GetActionBar(), nullptr);
    EXPECT_FALSE(info->GetActionBar()->IsHidden());
    EXPECT_EQ(info->GetActionBar()->GetPercent(), 25);   // 2.5 of 10 ticks
    entry->action = PA_MOVE;
    info->Refresh();
    EXPECT_EQ(info->GetActionBar()->GetPercent(), 0);
}

TEST_F(RadialUnits, AnUntargetedChanceRaisesItsTutorialTopicOutsideTheTutorialMission)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(6, 6));
    CAttackInfo attack;
    attack.fromUnitId = a.id;
    attack.show = true;
    attack.chanceToHitWithOcclusion = 40;
    struct Case
    {
        bool target;
        int missionKind;   // -1: no mission
        bool raised;
    };
    for (const Case& c : {Case{true, -1, false}, Case{false, CRadialInfo::TUTORIAL_MISSION_KIND, false},
                          Case{false, 3, true}, Case{false, -1, true}}) {
        tutorials.Topics().clear();
        tutorials.Topics().resize(14);
        tutorials.ProcessQueue().clear();
        CMission mission;
        mission.missionOrigin = c.missionKind;
        game.SetMission(c.missionKind >= 0 ? &mission : nullptr);
        attack.target = c.target;
        foe.attackInfos = {attack};
        info->SetUnit(foe.id, false);
        info->Refresh();
        EXPECT_EQ(info->GetShownChanceCount(), 1) << c.target << " " << c.missionKind;
        EXPECT_EQ(tutorials.IsProcessed(CRadialInfo::CHANCE_TUTORIAL_TOPIC), c.raised)
            << c.target << " " << c.missionKind;
        // Raised once, however often the display refreshes.
        info->Refresh();
        EXPECT_EQ(tutorials.ProcessQueue(),
                  c.raised ? std::vector<int>{CRadialInfo::CHANCE_TUTORIAL_TOPIC} : std::vector<int>{});
        info->SetUnit(-1, false);
        game.SetMission(nullptr);
    }
}

// The status ring: the unit pointed at, when the player sees it and it is not one of his placed
// soldiers, shows its status effects' icons in order; the rest of the nine stay hidden.
TEST_F(RadialUnits, TheStatusRingShowsTheEffectsOfTheSeenUnitPointedAt)
{
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& foe = Soldier(ENEMY_SQUAD, u"Foe", F(6, 6));
    for (int type : {2, 4, 16})
        foe.GetAuras().gui.AddSlot(type);
    a.GetAuras().gui.AddSlot(2);
    auto shown = [&] {
        int count = 0;
        for (int k = 0; k < CRadialInfo::STATUS_ICONS; ++k) {
            CGUIWnd* icon = info->GetStatusIcon(k);
            EXPECT_NE(icon, nullptr) << k;
            if (icon && !icon->IsHidden()) {
                EXPECT_EQ(k, count) << "the shown icons come first";
                ++count;
            }
        }
        return count;
    };
    // Unseen: nothing, even when pointed at.
    info->SetUnit(foe.id, true);
    EXPECT_EQ(shown(), 0);
    foe.visibility.ResetTables();
    foe.visibility.RevealTo(a);
    foe.visibility.UpdateCache();
    ASSERT_TRUE(seam.IsSeenByPlayer(foe.id));
    info->Refresh();
    EXPECT_EQ(shown(), 3);
    CGUIWnd* ring = info->FindChild("ContainerViewAura") ? dynamic_cast<CGUIWnd*>(info->FindChild("ContainerViewAura"))
                                                          : nullptr;
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->IsHidden());
    // Effects that end leave their icons hidden, and the ring with them.
    foe.GetAuras().gui.slots.clear();
    info->Refresh();
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(ring->IsHidden());
    // A placed soldier of the player keeps his effects to his panel.
    info->SetUnit(a.id, true);
    EXPECT_EQ(shown(), 0);
}

// The name plate: a name wider than 42 pixels widens the plate by the excess about its centre; a
// name that fits leaves (or puts back) the plate as defined, also when the display showed a longer
// name before.
TEST_F(RadialUnits, ANameOver42PixelsWidensItsPlateAboutItsCentre)
{
    // A desktop with a font, so that a text has a width.
    DrawableScene screen(1024, 768);
    if (!screen.IsReady())
        GTEST_SKIP() << "no GL context with the test font";
    CGUIWnd window(screen.desktop.get());
    window.SetRect(0, 0, 1024, 768);
    info = std::make_unique<CRadialInfo>(&window);
    ASSERT_EQ(info->LoadDefinitionFromString(RadialLayout().c_str()), 0);
    info->SetGame(&game);
    CTactUnit& shortName = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    CTactUnit& longName = Soldier(PLAYER_SQUAD, u"Maximilian Oberhauser-Wendt", F(4, 4));
    ASSERT_NE(info->GetTop(), nullptr);
    CGUIWnd* plate = CGUIWnd::AsWnd(info->GetTop()->FindChild("NameContainer"));
    ASSERT_NE(plate, nullptr);
    CGUIWnd* name = CGUIWnd::AsWnd(plate->FindChild("ControlName"));
    ASSERT_NE(name, nullptr);
    const int left = plate->GetPosX(), width = plate->GetWidth();
    for (CTactUnit* unit : {&shortName, &longName, &shortName, &longName}) {
        SCOPED_TRACE(unit == &longName ? "long" : "short");
        info->SetUnit(unit->id, false);
        EXPECT_EQ(std::u16string(name->GetCaption().GetText().c_str()), unit->GetName());
        const int excess = name->GetTextWidth() - CRadialInfo::NAME_WIDTH;
        if (unit == &longName) {
            ASSERT_GT(excess, 0) << "the long name is wider than the plate";
        } else {
            ASSERT_LE(excess, 0) << "the short name fits the plate";
        }
        EXPECT_EQ(plate->GetWidth(), width + std::max(excess, 0));
        EXPECT_EQ(plate->GetPosX(), left - std::max(excess, 0) / 2);
    }
    info.reset();
}

}   // namespace

namespace {

std::string WindowLayout()
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "TactGameWnd")
            return screengen::WindowText(file, true);
    return "";
}

// The soldier panels' frame over a real soldier: once he is wounded, the tutorial's topic on health
// comes up, once, and never in the tutorial's own mission.
TEST_F(RadialUnits, AWoundedSoldierRaisesTheHealthTopicOnceOutsideTheTutorialMission)
{
    tutorials.Topics().resize(CTactGameWnd::HEALTH_TUTORIAL_TOPIC + 1);
    CTactUnit& a = Soldier(PLAYER_SQUAD, u"Ada", F(2, 2));
    mng->AssignSquadSlot(0, a.id);
    CTactGameWnd window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(WindowLayout().c_str()), 0);
    window.SetGame(&game);
    CUnitHealth& health = a.GetStratUnit()->GetCharacter()->health;
    struct Case
    {
        bool wounded;
        int missionKind;   // -1: no mission
        bool raised;
    };
    for (const Case& c : {Case{false, -1, false}, Case{true, CTactGameWnd::TUTORIAL_MISSION_KIND, false},
                          Case{true, 3, true}, Case{true, -1, true}}) {
        SCOPED_TRACE(std::to_string(c.wounded) + " " + std::to_string(c.missionKind));
        tutorials.Topics().clear();
        tutorials.Topics().resize(CTactGameWnd::HEALTH_TUTORIAL_TOPIC + 1);
        tutorials.ProcessQueue().clear();
        health.HealAll();
        if (c.wounded)
            health.AddDamage(0, 1, 0);
        ASSERT_EQ(health.GetHitPoints() < health.GetMaxHitPoints(), c.wounded);
        CMission mission;
        mission.missionOrigin = c.missionKind;
        game.SetMission(c.missionKind >= 0 ? &mission : nullptr);
        window.UpdateSoldierPanels();
        window.UpdateSoldierPanels();
        EXPECT_EQ(tutorials.ProcessQueue(),
                  c.raised ? std::vector<int>{CTactGameWnd::HEALTH_TUTORIAL_TOPIC} : std::vector<int>{});
        game.SetMission(nullptr);
    }
    window.SetGame(nullptr);
    desktop.GetGUIWndManager()->ForgetWindow(&window);
}

}   // namespace
