// Saving and loading the running strategic game through the shell: the save manager writes the
// whole strategic record into "strat_game", a load from the globe reads it into the games of a new
// root, and a save that fails part-way ends the game at the main menu with the player told.

#include "game/shell/app/CGameApp.h"

#include "game/configdb/tables/MissionRecords.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/missions/CMission.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ProfileTestSupport.h"

#include <string>

namespace {

using profiletest::Name;

class StratGameLoad : public profiletest::ProfileFixture
{
protected:
    void SetUp() override
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        Start();
        ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
        saves = profiles->GetSaveManager();
        Game().CreateGameRoot();
        Game().GetGameRoot()->InitNewGame();
    }
    void TearDown() override
    {
        Game().EndGame();
        CGameRoot::SetStratGameFactory(nullptr);
    }

    CGameApp& Game() { return *Shell().game; }
    CStratGame* Strat() { return Game().GetGameRoot() ? dynamic_cast<CStratGame*>(Game().GetGameRoot()->GetStratGame()) : nullptr; }

    void Frames(int count = 3)
    {
        for (int i = 0; i < count; ++i)
            Shell().Frame();
    }

    void AnswerDialogs()
    {
        auto* dialog = dynamic_cast<CGUIDialogWnd*>(Game().GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog] {
            ++dialogRuns;
            dialog->EndModal();
        });
    }

    static std::string ReadPart(const char* archiveName, const char* part)
    {
        olk::CFatVirtualFileSystem archive(archiveName, olk::VFS_READ);
        EXPECT_TRUE(archive.IsValid());
        const int handle = archive.Open(part, olk::VFS_READ);
        EXPECT_GE(handle, 0);
        std::string text;
        char buffer[4096];
        for (int count; handle >= 0 && (count = archive.Read(handle, buffer, int(sizeof buffer))) > 0;)
            text.append(buffer, size_t(count));
        if (handle >= 0)
            archive.Close(handle);
        return text;
    }

    static void WritePart(const char* archiveName, const char* part, const std::string& text)
    {
        olk::CFatVirtualFileSystem archive(archiveName, olk::VFS_READ | olk::VFS_WRITE);
        ASSERT_TRUE(archive.IsValid());
        const int handle = archive.Open(part, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        ASSERT_GE(handle, 0);
        archive.Write(handle, text.data(), int(text.size()));
        archive.Close(handle);
    }

    CSaveManager* saves = nullptr;
    int dialogRuns = 0;
};

}   // namespace

TEST_F(StratGameLoad, TheSaveHoldsTheStrategicGameAndALoadFromTheGlobeReadsItIntoANewGame)
{
    CStratGame* before = Strat();
    ASSERT_NE(before, nullptr);
    before->time.time += 7200;
    before->wasFirstCultistMission = 2;
    before->gameOver = true;   // not saved: a game loaded into fresh objects does not have it
    ASSERT_TRUE(saves->SaveGame(Name(u"Globe"), nullptr, 0, false, ""));
    const std::string part = ReadPart("Profiles/Ann/Saves/Globe.vfs", "strat_game");
    EXPECT_EQ(part.rfind("StratGame RECORD\r\n  lastGameSimShortTick INT ", 0), 0u) << part.substr(0, 60);
    EXPECT_EQ(part.find("gameSpeedStep"), std::string::npos);

    Game().SetState(CGameApp::asGeosphere);
    saves->SelectSave(0);
    Game().DispatchCommand(104, nullptr, 0);
    Frames();
    EXPECT_EQ(Game().GetState(), CGameApp::asGeosphere);
    EXPECT_FALSE(Game().HasLoadFailed());
    CStratGame* after = Strat();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->time.time, 8078400 + 7200);
    EXPECT_EQ(after->wasFirstCultistMission, 2);
    EXPECT_FALSE(after->gameOver);

    // Saved again, the part is the same bytes.
    ASSERT_TRUE(saves->SaveGame(Name(u"Again"), nullptr, 0, false, ""));
    EXPECT_EQ(ReadPart("Profiles/Ann/Saves/Again.vfs", "strat_game"), part);
}

// The shell's steps reach the strategic game: the return to the globe at the end of a loading
// sequence starts the stopped clock again at its remembered speed; the Myrmecol assault enters the
// Myrmecol phase with the story mission of origin 25 as the game's mission.
TEST_F(StratGameLoad, TheReturnToTheGlobeAndTheAssaultReachTheStrategicGame)
{
    CStratGame* strat = Strat();
    ASSERT_NE(strat, nullptr);
    strat->SetGameSpeed(3);
    strat->PauseGameStep();
    ASSERT_EQ(strat->gameSpeedStep, 0);
    Game().DispatchCommand(115, nullptr, 0);
    EXPECT_EQ(Game().GetState(), CGameApp::asGeosphere);
    EXPECT_EQ(strat->gameSpeedStep, 3);

    // The assault's mission is made on our "MyrmecolStart" template: a keep to land at and clear of
    // the enemy squad its opponents' table names.
    const int missions = strat->missionManager.GetMissionCount();
    Game().DispatchCommand(116, nullptr, 0);
    EXPECT_TRUE(strat->IsMyrmecolPhase());
    auto* mission = dynamic_cast<CMission*>(Game().GetGameRoot()->GetMission());
    ASSERT_NE(mission, nullptr) << "the assault has no mission to play";
    EXPECT_EQ(mission->missionStoryOrigin, 25);
    EXPECT_EQ(strat->missionManager.GetMissionCount(), missions + 1);
    ASSERT_NE(mission->GetTemplate(), nullptr);
    EXPECT_EQ(std::string(mission->GetTemplate()->name.c_str()), "MyrmecolStart");
    ASSERT_NE(mission->GetPhaseFileName(), nullptr);
    EXPECT_EQ(std::string(mission->GetPhaseFileName()), "Tactical/Maps/myrmecol_a/phase1.txt");
    EXPECT_TRUE(mission->HasDeployment());
    EXPECT_EQ(mission->missionObjective, MISSION_OBJECTIVE_ELIM);
    EXPECT_FALSE(mission->aiSquadsInfo.foe1Squad.empty()) << "no enemy squad to fight";
    EXPECT_TRUE(mission->aiSquadsInfo.foe2Squad.empty());
}

TEST_F(StratGameLoad, ASaveCutInsideTheStoreEndsTheGameAtTheMainMenu)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Cut"), nullptr, 0, false, ""));
    const char* archive = "Profiles/Ann/Saves/Cut.vfs";
    const std::string part = ReadPart(archive, "strat_game");
    const size_t store = part.find("\n  store Store RECORD");
    ASSERT_NE(store, std::string::npos);
    WritePart(archive, "strat_game", part.substr(0, store + 40));
    AnswerDialogs();

    struct Case
    {
        const char* what;
        int state;
        int code;
    };
    const Case cases[] = {
        {"from the globe", CGameApp::asGeosphere, 104},
        {"from the menu", CGameApp::asMainMenu, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Game().GetGameRoot()) {
            Game().CreateGameRoot();
            Game().GetGameRoot()->InitNewGame();
        }
        Game().SetState(c.state);
        saves->SelectSave(0);
        const int before = dialogRuns;
        Game().DispatchCommand(c.code, nullptr, 0);
        // No game stays, neither the one left nor the half-read one.
        EXPECT_EQ(Game().GetGameRoot(), nullptr);
        Frames();
        EXPECT_EQ(Game().GetState(), CGameApp::asMainMenu);
        EXPECT_FALSE(Game().GetMainMenuWnd()->IsHidden());
        EXPECT_GT(dialogRuns, before);
        EXPECT_EQ(Game().GetGameRoot(), nullptr);
    }
}
