// A new game's first mission in the running game application, won by its objectives: the enemies
// fall, the objectives decide the win on their own, and the tactical window asks; answered Yes the
// squad stays in the mission with the abort button turned into the finish button, whose click ends
// the mission without another question. The debriefing tells the win, and the mission's result was
// recorded once. Pictures go to pictures/won-mission-*.png for a person to look at.

#include "game/strat/missions/CMission.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CDebriefingWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WonMission : public tacttest::RunningMissionFixture
{
protected:
    void Picture(const char* name) { RunningGlobe::Picture(std::string("won-mission-") + name, "won.tga"); }

    // The game's message dialogs answer Yes at once; their captions are kept.
    void AnswerYes()
    {
        auto* dialog = dynamic_cast<CGUIDialogWnd*>(shell.game->GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog] {
            if (!dialog->IsRunning())
                return;
            CGUIWnd* caption = CGUIWnd::AsWnd(dialog->FindChild("_Caption"));
            captions.push_back(caption ? std::u16string(caption->GetCaption().GetText().c_str()) : u"");
            dialog->Yes();
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }

    std::vector<std::u16string> captions;
};

TEST_F(WonMission, TheObjectivesWinShowsInTheWindowAndTheDebriefing)
{
    ASSERT_NO_FATAL_FAILURE(LaunchFirstMission());
    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    ASSERT_NO_FATAL_FAILURE(CurrentMission(game, units));
    auto* window = dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd());
    ASSERT_NE(window, nullptr);
    Objectives& goals = game->GetObjectives();
    // The first mission of a new game is mostly an elimination, but which mission comes first depends
    // on when the running clock reaches it; another kind is not won by its enemies' fall.
    if (goals.missionObjective != MISSION_OBJECTIVE_ELIM)
        GTEST_SKIP() << "the first mission came up with objective " << goals.missionObjective;
    ASSERT_FALSE(goals.enemyUnitsIds.empty());
    Frames(3);
    EXPECT_FALSE(first->playerVictory) << "nothing decided the mission yet";

    // Every enemy of the mission falls; the game's own checks decide the win within seconds of the
    // running clock once the landing's story scene has played out and the player lets the clock run.
    AnswerYes();
    for (int32_t id : goals.enemyUnitsIds) {
        CTactUnit* enemy = units->GetUnit(id);
        ASSERT_NE(enemy, nullptr);
        ASSERT_NE(enemy->GetStratUnit(), nullptr);
        enemy->GetStratUnit()->GetCharacter()->health.Kill();
    }
    auto cutscene = [game] { return game->GetCutscenePerformer() && game->GetCutscenePerformer()->IsRunning(); };
    for (int frame = 0; frame < 4000 && cutscene(); ++frame)
        shell.App().Idle();
    ASSERT_FALSE(cutscene());
    // The mission waits paused for the player: the fastest speed's tab lets the clock run.
    auto* fastest = CGUICheckBox::AsCheckBox(window->Control("TabTime03"));
    ASSERT_NE(fastest, nullptr);
    fastest->Check(true);
    EXPECT_EQ(game->GetGameSpeed(), 3);
    for (int frame = 0; frame < 2000 && captions.empty(); ++frame)
        shell.App().Idle();
    ASSERT_TRUE(first->playerVictory) << "the objectives did not decide the win";
    ASSERT_EQ(captions.size(), 1u) << "the window asks once";
    EXPECT_FALSE(captions.front().empty());
    Frames(3);

    // Yes: the squad stays, the clock paused, the abort button now finishing the mission.
    EXPECT_EQ(shell.game->GetState(), CGameApp::asTacticalGame);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_FALSE(game->IsEndOfMission());
    EXPECT_TRUE(window->IsFinishTextSet());
    CGUIWnd* finish = window->Control("ButtonAbortMission");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(std::u16string(finish->GetCaption().GetText().c_str()), u"Finish");
    const size_t survivors = goals.tactStats.missionSurvivedList.size();
    EXPECT_GT(survivors, 0u) << "the result was recorded when the mission ended";
    Picture("finish");

    // The finish button ends the mission without a question; the debriefing tells the win.
    window->HandleEvent("ButtonAbortMission", CTactGameWnd::EV_CLICK, finish);
    EXPECT_EQ(captions.size(), 1u) << "no second question";
    for (int frame = 0; frame < 200 && shell.game->GetState() != CGameApp::asDebriefing; ++frame)
        shell.Frame();
    ASSERT_EQ(shell.game->GetState(), CGameApp::asDebriefing);
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(goals.tactStats.missionSurvivedList.size(), survivors) << "the result is recorded once";
    auto* debriefing = dynamic_cast<CDebriefingWnd*>(shell.game->GetDebriefingWnd());
    ASSERT_NE(debriefing, nullptr);
    EXPECT_FALSE(debriefing->IsHidden());
    EXPECT_EQ(std::u16string(debriefing->Control("LabelCaption")->GetCaption().GetText().c_str()),
              u"Mission accomplished");
    Frames(2);
    Picture("debriefing");

    // Done: the globe runs again with the mission closed.
    debriefing->HandleEvent("ButtonDone", CDebriefingWnd::EV_CLICK, debriefing->Control("ButtonDone"));
    for (int frame = 0; frame < 60 && shell.game->GetState() != CGameApp::asGeosphere; ++frame)
        shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
}

}   // namespace
