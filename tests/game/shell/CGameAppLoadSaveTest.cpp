// The loading sequences that read a save game: from the main menu, the globe and a mission, quick
// loads, the way back to the main menu when a save does not load, and the autosave before missions.

#include "game/shell/app/CGameApp.h"

#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/CLoadingScreenWnd.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "game/shell/app/GameLayerSeams.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ProfileTestSupport.h"

namespace {

using profiletest::Name;

// Each test gets a fresh application with one profile, Ann, and a game root. The tests drive it by
// dispatching a command code, checking what changed at once, then running frames and checking
// where the application ended up.
class LoadSequences : public profiletest::ProfileFixture
{
protected:
    // The profile has to exist before its save manager is fetched, and the root comes last. If an
    // assertion fails here, gtest does not run the test body, so no test sees a null saves
    // pointer.
    void SetUp() override
    {
        Start();
        ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
        saves = profiles->GetSaveManager();
        Game().CreateGameRoot();
    }

    CGameApp& Game() { return *Shell().game; }

    // Frames until the posted codes have run.
    void Frames(int count = 3)
    {
        // A test that checks the loading state must do so between the dispatch and this call,
        // because the frames carry the application on to its final state.
        for (int i = 0; i < count; ++i)
            Shell().Frame();
    }

    // The message dialog answers at once; counts its runs.
    void AnswerDialogs()
    {
        // Kind 4 is the ZUNDialogWnd slot. The base type is enough here, since only the modal run
        // is replaced and not the text read.
        auto* dialog = dynamic_cast<CGUIDialogWnd*>(Game().GetDialogWnd(4));
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        // The pump ends the modal run on its first turn, as no player is there to press a button.
        // It holds raw pointers to the fixture and the dialog, so it must not run after either is
        // gone.
        dialog->SetPump([this, dialog] {
            ++dialogRuns;
            dialog->EndModal();
        });
    }

    // As AnswerDialogs, keeping the body text of the last message shown in dialogBody.
    void AnswerDialogsKeepingTheirText()
    {
        auto* dialog = dynamic_cast<CZUNDialogWnd*>(Game().GetDialogWnd(4));
        // An assertion in a helper leaves only the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the whole test.
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        dialog->SetPump([this, dialog] {
            ++dialogRuns;
            // The caption is copied into the fixture's own string before the run ends, so it can
            // be compared after the dialog has closed. A dialog without a body control gives an
            // empty text.
            dialogBody = dialog->GetBodyControl() ? dialog->GetBodyControl()->GetCaption().GetText().c_str() : u"";
            dialog->EndModal();
        });
    }

    // Finds a save by its displayed name, so that tests do not depend on the order of the list.
    // The first match wins, and -1 means that no save has that name.
    int SaveIndexOf(const char16_t* name)
    {
        for (int i = 0; i < saves->GetSaveCount(); ++i)
            if (saves->GetSave(i)->name.GetText().Compare(name) == 0)
                return i;
        return -1;
    }

    // Borrowed from the profiles object in SetUp; the fixture does not delete it.
    CSaveManager* saves = nullptr;
    // Counts over the whole test, so a test with several cases compares it with the value taken
    // before each case.
    int dialogRuns = 0;
    std::u16string dialogBody;
};

// Saves one game for each layer and loads each by three different codes. All cases run in one
// application, so each command after the first starts in the state where the previous load ended.
TEST_F(LoadSequences, SavesLoadIntoTheirLayer)
{
    // The third argument is the layer: the save written with 0 is loaded into the globe, the one
    // written with 1 into a tactical game.
    ASSERT_TRUE(saves->SaveGame(Name(u"Globe"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Mission"), nullptr, 1, false, ""));
    // The loadingState is expected straight after the dispatch, the finalState only after the
    // frames.
    struct Case { const char* what; const char16_t* save; int code; int loadingState; int finalState; };
    const Case cases[] = {
        {"strategic from the menu", u"Globe", 91, CGameApp::asStrategicLoading, CGameApp::asGeosphere},
        {"tactical from the menu", u"Mission", 95, CGameApp::asLoading, CGameApp::asTacticalGame},
        {"strategic from the globe", u"Globe", 104, CGameApp::asStrategicLoading, CGameApp::asGeosphere},
        {"tactical from the globe", u"Mission", 105, CGameApp::asLoading, CGameApp::asTacticalGame},
        {"strategic from a mission", u"Globe", 110, CGameApp::asStrategicLoading, CGameApp::asGeosphere},
        {"tactical from a mission", u"Mission", 111, CGameApp::asLoading, CGameApp::asTacticalGame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Game().GetGameRoot())
            Game().CreateGameRoot();
        saves->SelectSave(SaveIndexOf(c.save));
        // A missing name would have selected -1, so this stops the test before a load without a
        // valid selection.
        ASSERT_GE(saves->GetSelectedSave(), 0);
        Game().DispatchCommand(c.code, nullptr, 0);
        // No frame has run yet: the dispatch itself must switch to the loading state.
        EXPECT_EQ(Game().GetState(), c.loadingState);
        // The root must be there after a good load; the failing loads further down leave none at
        // this point.
        ASSERT_NE(Game().GetGameRoot(), nullptr);
        Frames();
        EXPECT_EQ(Game().GetState(), c.finalState);
        EXPECT_FALSE(Game().HasLoadFailed());
    }
}

// One quick save serves all four codes, and the code decides the final state: 97 and 99 end in the
// tactical game, 96 and 98 on the globe. No save is selected first, as quick loads find their file
// themselves.
TEST_F(LoadSequences, QuickLoadsReadTheQuickSave)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Quick"), nullptr, 1, true, CSaveManager::QUICK_SAVE_FILE));
    ASSERT_TRUE(saves->QuickSaveExists());
    for (const int code : {97, 99}) {
        SCOPED_TRACE(code);
        Game().DispatchCommand(code, nullptr, 0);
        EXPECT_EQ(Game().GetState(), CGameApp::asLoading);
        Frames();
        EXPECT_EQ(Game().GetState(), CGameApp::asTacticalGame);
    }
    for (const int code : {96, 98}) {
        SCOPED_TRACE(code);
        Game().DispatchCommand(code, nullptr, 0);
        Frames();
        EXPECT_EQ(Game().GetState(), CGameApp::asGeosphere);
    }
}

// Both failures must take the same way out: the root goes during the dispatch, a message is shown,
// and the main menu appears once the frames have run.
TEST_F(LoadSequences, ASaveThatDoesNotLoadEndsTheGameAtTheMainMenu)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Broken"), nullptr, 0, false, ""));
    {
        // The block closes the archive before the game opens the same file to load it.
        olk::CFatVirtualFileSystem archive("Profiles/Ann/Saves/Broken.vfs", olk::VFS_READ | olk::VFS_WRITE);
        ASSERT_TRUE(archive.IsValid());
        // Truncating drops the old record, so nothing of the valid strategic part is left behind
        // the new text.
        const int handle = archive.Open("strat_game", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        ASSERT_GE(handle, 0);
        // The 14 bytes are the 12 visible characters and spaces plus the line break pair; the
        // terminating zero is not written.
        archive.Write(handle, "Other RECORD\r\n", 14);
        archive.Close(handle);
    }
    AnswerDialogs();
    // First a save whose strategic part is another record, then a selection outside the list.
    for (const char* what : {"bad part", "no selection"}) {
        SCOPED_TRACE(what);
        if (!Game().GetGameRoot())
            Game().CreateGameRoot();
        saves->SelectSave(0);
        // The only save is deleted after it was selected, which leaves index 0 pointing into an
        // empty list. This case has to come second, because it removes the file that the first one
        // needs.
        if (std::string(what) == "no selection")
            saves->DeleteSave(0);
        const int before = dialogRuns;
        Game().DispatchCommand(91, nullptr, 0);
        EXPECT_EQ(Game().GetState(), CGameApp::asStrategicLoading);
        // The load has already failed inside the dispatch and the root is gone, while the state
        // changes only in the later frames.
        EXPECT_EQ(Game().GetGameRoot(), nullptr);
        EXPECT_TRUE(Game().GetLoadingScreenWnd()->IsHidden());
        Frames();
        EXPECT_EQ(Game().GetState(), CGameApp::asMainMenu);
        EXPECT_FALSE(Game().GetMainMenuWnd()->IsHidden());
        EXPECT_GT(dialogRuns, before);
        // The failure mark must be cleared by the time the menu is up, or it would carry over into
        // the next load.
        EXPECT_FALSE(Game().HasLoadFailed());
    }
}

// Two codes that start a mission, 53 and 125, must both leave exactly one autosave.
TEST_F(LoadSequences, MissionsStartAfterAnAutosave)
{
    Game().SetState(CGameApp::asGeosphere);
    Game().DispatchCommand(53, nullptr, 0);
    EXPECT_EQ(Game().GetState(), CGameApp::asTacticalGameCreate);
    ASSERT_TRUE(std::filesystem::exists("Profiles/Ann/Saves/autosave.vfs"));
    // The index is read again so that the count includes the file the game has just written.
    saves->LoadIndex();
    ASSERT_EQ(saves->GetSaveCount(), 1);
    EXPECT_EQ(saves->GetSave(0)->saveType, 0);
    EXPECT_STREQ(saves->GetSave(0)->fileName.c_str(), "autosave");
    // The next one replaces it.
    Game().CreateGameRoot();
    Game().DispatchCommand(125, nullptr, 0);
    saves->LoadIndex();
    EXPECT_EQ(saves->GetSaveCount(), 1);
    // A second autosave stored beside the first would be a new file, so the disk is checked as
    // well as the list.
    EXPECT_FALSE(std::filesystem::exists("Profiles/Ann/Saves/autosave#1.vfs"));
}

// A tactical game whose mission map cannot be built: every load fails, and the saved records it
// is asked to read are counted.
class MaplessTactGame : public CTactGameSeam
{
public:
    // Has the signature that SetTactGameFactory takes; the root it is given is not used.
    static std::unique_ptr<CTactGameSeam> Make(CGameRoot&) { return std::make_unique<MaplessTactGame>(); }
    // Notes the call and fails without calling the base class, so no map is ever built.
    bool Load(CShellMission*, unsigned, bool fromSave) override
    {
        ++loads;
        loadedFromSave = fromSave;
        return false;
    }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask) override
    {
        // Only reading is counted. Other passes go straight to the base class, which does the work
        // in both cases.
        if (flags & MDS_LOAD)
            ++recordsRead;
        return CTactGameSeam::LoadSave(flags, stream, fieldName, passMask);
    }
    // Static because the game makes the object through the factory and the test never holds it.
    // They keep their values between objects, so each case resets them.
    static inline int loads = 0, recordsRead = 0;
    static inline bool loadedFromSave = false;
};

// A saved mission whose map cannot be built is not read onto a missing map: the load fails before
// the mission's record, the game ends and the main menu tells the player, from every road into a
// saved mission.
TEST_F(LoadSequences, ASavedMissionWhoseMapCannotBeBuiltEndsAtTheMainMenu)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Mission"), nullptr, 1, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Quick"), nullptr, 1, true, CSaveManager::QUICK_SAVE_FILE));
    ASSERT_TRUE(saves->QuickSaveExists());
    ASSERT_NO_FATAL_FAILURE(AnswerDialogsKeepingTheirText());
    // Installed only after both saves were written, so the saves come from the ordinary tactical
    // game and only the loading meets the failing one.
    CGameRoot::SetTactGameFactory(&MaplessTactGame::Make);
    struct Case { const char* what; int code; };
    // Codes 95, 105 and 111 read the selected save, while 97 and 99 read the quick save whatever
    // is selected.
    const Case cases[] = {{"from the menu", 95}, {"from the globe", 105}, {"from a mission", 111},
                          {"quick from the globe", 97}, {"quick from a mission", 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Game().GetGameRoot())
            Game().CreateGameRoot();
        saves->SelectSave(SaveIndexOf(u"Mission"));
        MaplessTactGame::loads = MaplessTactGame::recordsRead = 0;
        MaplessTactGame::loadedFromSave = false;
        const int before = dialogRuns;
        dialogBody.clear();
        Game().DispatchCommand(c.code, nullptr, 0);
        EXPECT_EQ(Game().GetGameRoot(), nullptr);
        Frames();
        EXPECT_EQ(MaplessTactGame::loads, 1);
        EXPECT_TRUE(MaplessTactGame::loadedFromSave);
        EXPECT_EQ(MaplessTactGame::recordsRead, 0) << "the mission's record is not read onto no map";
        EXPECT_EQ(Game().GetState(), CGameApp::asMainMenu);
        EXPECT_FALSE(Game().GetMainMenuWnd()->IsHidden());
        // Exactly one more run: the player must be told once for each failed load, not once for
        // each step that noticed it.
        EXPECT_EQ(dialogRuns, before + 1);
        EXPECT_EQ(dialogBody, u"The saved game could not be loaded.");
        EXPECT_FALSE(Game().HasLoadFailed());
    }
    // The factory is shared by the whole process, so the default is put back for the tests that
    // run later.
    CGameRoot::SetTactGameFactory(nullptr);
}

// A save written with other configuration tables is refused before any of it loads, and the player
// is told why at the main menu; any other failure keeps the general text.
TEST_F(LoadSequences, ASaveOfOtherTablesIsRefusedWithItsOwnMessage)
{
    // Written while the original tables are in use; the patch comes afterwards, so save and game
    // disagree.
    ASSERT_TRUE(saves->SaveGame(Name(u"Globe"), nullptr, 0, false, ""));
    const char* constants = "Share/Configs/Constant.txt";
    std::string original;
    {
        const int handle = olk::g_vfs->Open(constants, olk::VFS_READ);
        ASSERT_GE(handle, 0);
        char buffer[4096];
        // Reads in pieces of up to 4096 bytes and stops when a read returns zero or less, so the
        // size of the table does not matter.
        for (int count; (count = olk::g_vfs->Read(handle, buffer, int(sizeof buffer))) > 0;)
            original.append(buffer, size_t(count));
        olk::g_vfs->Close(handle);
    }
    {
        olk::CFatVirtualFileSystem patch("mod_tables.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
        ASSERT_TRUE(patch.IsValid());
        patch.ForceDir("Share/Configs");
        const int handle = patch.Open(constants, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        ASSERT_GE(handle, 0);
        // An extra line break at the end is enough to make the table text differ while its entries
        // stay as they were.
        const std::string changed = original + "\r\n";
        patch.Write(handle, changed.data(), int(changed.size()));
        patch.Close(handle);
    }
    // The name mod_tables.vfs fits the pattern, so the patched table now takes the place of the
    // original. The patch archive was closed by the end of its block before this call.
    ASSERT_EQ(static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false), 0);

    ASSERT_NO_FATAL_FAILURE(AnswerDialogsKeepingTheirText());
    Game().CreateGameRoot();   // reads the changed tables
    saves->SelectSave(0);
    Game().DispatchCommand(91, nullptr, 0);
    EXPECT_EQ(Game().GetGameRoot(), nullptr);
    Frames();
    EXPECT_EQ(Game().GetState(), CGameApp::asMainMenu);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_TRUE(saves->WasRefusedForTables());
    EXPECT_EQ(dialogBody, u"This saved game was made with other game data and cannot be loaded.");

    // A save that fails for another reason is told with the general text.
    Game().CreateGameRoot();
    saves->SelectSave(0);
    saves->DeleteSave(0);
    Game().DispatchCommand(91, nullptr, 0);
    Frames();
    EXPECT_EQ(Game().GetState(), CGameApp::asMainMenu);
    EXPECT_EQ(dialogRuns, 2);
    // The refusal mark belongs to the last load only; if it stayed set, this failure would be
    // explained with the wrong message.
    EXPECT_FALSE(saves->WasRefusedForTables());
    EXPECT_EQ(dialogBody, u"The saved game could not be loaded.");
}

} // namespace
