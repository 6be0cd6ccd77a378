// A story scene in the running game on the shipped packs: the tutorial's opening mission plays the
// elder's warning, whose actor is made for his Actor record, placed on the entry marker facing the
// squad, shown by the scene camera and set talking, and given back when the scene ends. The frame
// of the talking elder is kept as build/sanitize/pictures/cutscene-actor.png.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/core/RecordForm.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/story/CGameCutsceneSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "tests/data/ShippedPackTest.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

class CutsceneActors : public tacttest::RunningMissionFixture
{
protected:
    // Whole application frames: the window's clock runs, as the scene's lines are timed by it.
    void Play(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            shell.App().Idle();
    }
    void Picture(const char* name) { RunningGlobe::Picture(std::string("cutscene-") + name, "cutscene.tga"); }
};

TEST_F(CutsceneActors, TheEldersWarningPlacesHimTalkingBeforeTheCameraAndGivesHimBack)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    CCutscenePerformer* performer = game->GetCutscenePerformer();
    ASSERT_NE(performer, nullptr);
    auto* seam = dynamic_cast<CGameCutsceneSeam*>(performer->GetSeam());
    ASSERT_NE(seam, nullptr) << "the mission's performer has the game's actors";
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    auto* map = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
    ASSERT_NE(units, nullptr);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(g_GameConfigDB, nullptr);
    const int elder = g_GameConfigDB->actorTable.FindByName("Kelvor elder");
    ASSERT_GE(elder, 0);
    EXPECT_EQ(game->FindUnitByModelId(elder), nullptr) << "nobody acts the elder before his scene";

    // As the tutorial's check does: the entry marker chosen anew, then the event's scene.
    game->ChooseEntryMarker();
    performer->RunByEventName("Basics of combat");
    ASSERT_TRUE(performer->IsRunning());
    ASSERT_EQ(seam->GetActors().size(), 1u);
    const int id = seam->GetActors().front();
    CTactUnit* actor = units->GetUnit(id);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(game->FindUnitByModelId(elder), actor);
    CStratUnit* soldier = actor->GetStratUnit();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->animSubject, nullptr);
    EXPECT_EQ(soldier->animSubject->GetPlanner(), soldier->displayPlanner.get()) << "the scripted planner acts";
    EXPECT_EQ(soldier->modelMode, 1);
    // He is the story's, not a soldier of the squad: the event side's squad holds him, the AI steers
    // him, and he is no enemy of the player's side.
    auto* squads = dynamic_cast<CSquadMng*>(game->GetManager(TMS_SQUAD));
    ASSERT_NE(squads, nullptr);
    const CTactSquad* squad = squads->FindSquadOfUnit(id);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(squad->side, CSquadMng::EVENT_SIDE);
    EXPECT_NE(squad, squads->GetPlayerSquad());
    EXPECT_FALSE(actor->IsPlayerControlled());
    EXPECT_EQ(actor->GetSlot(), -1);
    EXPECT_TRUE(actor->isEventUnit);
    EXPECT_FALSE(actor->IsHostileToPlayer());
    EXPECT_EQ(units->GetRelation(squad->side, 0), 0);

    // PLACE, LOOKAT and the first frame of SAY, one step a frame.
    Play(4);
    ASSERT_TRUE(performer->IsRunning());
    ASSERT_TRUE(actor->IsPlaced());
    const Vector3 field = map->GetFieldPosition(actor->currentData->field);
    const Vector3 body = soldier->animSubject->GetPosition();
    EXPECT_LT(std::hypot(body.x - field.x, body.y - field.y), 100.0f)
        << "the body stands on his field: (" << body.x << ", " << body.y << ") against (" << field.x << ", "
        << field.y << ")";
    ASSERT_NE(game->GetCameraMng(), nullptr);
    EXPECT_EQ(game->GetCameraMng()->GetMode(), CCameraMng::CUTSCENE);
    ASSERT_NE(game->GetShownTitle(), nullptr) << "his line is shown";
    const std::u16string line = game->GetShownTitle();
    EXPECT_EQ(line.rfind(u"Hear me, strangers.", 0), 0u) << "his line's text, not its key";
    // He speaks with his animated face (the elder's body has no talking gestures of its own).
    ASSERT_NE(soldier->headSubject, nullptr);
    EXPECT_TRUE(soldier->headSubject->IsAnimating(int(seam->Now()), true)) << "he talks";
    Picture("actor");

    for (int frame = 0; frame < 3000 && performer->IsRunning(); ++frame)
        Play(1);
    EXPECT_FALSE(performer->IsRunning());
    EXPECT_TRUE(seam->GetActors().empty());
    EXPECT_NE(soldier->animSubject->GetPlanner(), soldier->displayPlanner.get())
        << "the unit's own planner has the body again";
    EXPECT_EQ(soldier->modelMode, 0);
    EXPECT_TRUE(actor->IsPlaced());
    // The mission goes on with the elder standing where he was put.
    Play(3);
    EXPECT_TRUE(actor->IsPlaced());
}

// Every line of the EventWav table has its subtitle text in each language of the packed
// localisation pack, under the key the cutscenes look up.
TEST_F(CutsceneActors, EveryEventWavLineHasItsSubtitleInBothLanguages)
{
    CEventWavTable table;
    EXPECT_EQ(table.LoadFile(nullptr, "Strategic/Configs/StratGame/Event/EventWav.txt", CONFIG_CONTENT), 0);
    ASSERT_GT(table.Count(), 0);
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    for (const auto& language : languages) {
        std::map<std::string, std::set<std::string>> keys = TextKeys(*language);
        for (int row = 0; row < table.Count(); ++row) {
            char key[32];
            std::snprintf(key, sizeof key, "%03d::TEXT", table.GetAt(row)->id);
            EXPECT_EQ(keys["EventWav"].count(key), 1u)
                << language->name.c_str() << ": EventWav/" << key << " (" << table.GetAt(row)->name.c_str() << ")";
        }
    }
}

}   // namespace

// A human actor (the harbour warden, after the tutorial's controls) talks with his body too: the
// scripted planner's talking gestures play on his animated body while his line is said. The frame
// is kept as build/sanitize/pictures/cutscene-warden.png.
TEST_F(CutsceneActors, TheWardenTalksWithHisBodyWhileHisLineIsSaid)
{
    EnterTutorial();
    if (HasFatalFailure())
        return;
    CTactGame* game = CTactGame::GetCurrent();
    ASSERT_NE(game, nullptr);
    CCutscenePerformer* performer = game->GetCutscenePerformer();
    ASSERT_NE(performer, nullptr);
    auto* seam = dynamic_cast<CGameCutsceneSeam*>(performer->GetSeam());
    auto* units = dynamic_cast<CUnitMng*>(game->GetManager(TMS_UNIT));
    ASSERT_NE(seam, nullptr);
    ASSERT_NE(units, nullptr);

    game->ChooseEntryMarker();
    performer->RunByEventName("Basics of controlling the game completed");
    ASSERT_TRUE(performer->IsRunning());
    ASSERT_EQ(seam->GetActors().size(), 1u);
    CTactUnit* actor = units->GetUnit(seam->GetActors().front());
    ASSERT_NE(actor, nullptr);
    CStratUnit* soldier = actor->GetStratUnit();
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(soldier->animSubject, nullptr);
    Play(4);
    ASSERT_TRUE(performer->IsRunning());
    EXPECT_TRUE(actor->IsPlaced());
    EXPECT_TRUE(soldier->animSubject->IsAnimating(int(seam->Now()), true)) << "his body talks";
    ASSERT_NE(game->GetShownTitle(), nullptr);
    EXPECT_EQ(std::u16string(game->GetShownTitle()),
              u"Welcome ashore. Keep to cover and move one field at a time.")
        << "his whole line";
    Picture("warden");

    for (int frame = 0; frame < 3000 && performer->IsRunning(); ++frame)
        Play(1);
    EXPECT_FALSE(performer->IsRunning());
    EXPECT_TRUE(seam->GetActors().empty());
}
