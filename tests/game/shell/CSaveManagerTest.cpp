// The save games of a profile: file names and numbers, the parts of an archive, the index and its
// reconciliation with the archives on disk, and writes that fail.

#include "game/shell/saves/CSaveManager.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/saves/SSaveInfo.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/shell/ProfileTestSupport.h"

#include <csignal>
#include <ctime>
#include <optional>
#include <sys/resource.h>

namespace {

using profiletest::Lines;
using profiletest::Name;
using profiletest::ReadFile;
using profiletest::WriteFile;

class SaveGames : public profiletest::ProfileFixture
{
protected:
    void SetUp() override
    {
        Start();
        ASSERT_TRUE(profiles->CreateProfile(Name(u"Ann"), 1, nullptr));
        Shell().game->CreateGameRoot();
        ASSERT_EQ(profiles->GetGameRoot(), Shell().game->GetGameRoot());
        saves = profiles->GetSaveManager();
        ASSERT_NE(saves, nullptr);
    }

    // The names of the parts of an archive that read, in the order asked.
    static std::vector<std::string> Parts(const std::string& path)
    {
        std::vector<std::string> found;
        olk::CAssertReturnScope returning;
        olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ);
        if (!archive.IsValid())
            return found;
        for (const char* part : {"info", "strat_game", "zun_game", "tact_game"})
            if (archive.FileExists(part) == 1)
                found.emplace_back(part);
        return found;
    }

    // An archive as another program might leave it: the parts given, with the texts given.
    static void WriteArchive(const std::string& path, const std::vector<std::pair<const char*, std::string>>& parts)
    {
        olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 16, 4096, 64);
        ASSERT_TRUE(archive.IsValid());
        for (const auto& [name, text] : parts) {
            const int handle = archive.Open(name, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_COMPRESSED);
            ASSERT_GE(handle, 0);
            archive.Write(handle, text.data(), static_cast<int>(text.size()));
            archive.Close(handle);
        }
    }

    static std::string InfoText(const char* base64, const char* fileName, int realTime, int type)
    {
        return Lines({"SAVE_INFO", (std::string("  NAME \"") + base64 + "\"").c_str(),
                      ("  REAL_TIME " + std::to_string(realTime)).c_str(), "  GAME_TIME 7",
                      (std::string("  FILENAME \"") + fileName + "\"").c_str(), "  FILENAME_NUMBER 0",
                      ("  SAVE_TYPE " + std::to_string(type)).c_str(), "END_OF_SAVE_INFO"});
    }

    std::vector<std::string> ListedFiles()
    {
        std::vector<std::string> files;
        for (const SSaveInfo& save : saves->GetSaveList()) {
            olk::CAString name;
            saves->GetArchiveName(save, name);
            files.emplace_back(name.c_str());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The bytes of a part of an archive; empty when it does not read.
    static std::string PartBytes(const std::string& path, const char* part)
    {
        std::string bytes;
        olk::CAssertReturnScope returning;
        olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ);
        if (!archive.IsValid())
            return bytes;
        const int handle = archive.Open(part, olk::VFS_READ);
        if (handle < 0)
            return bytes;
        char buffer[4096];
        for (int count; (count = archive.Read(handle, buffer, int(sizeof buffer))) > 0;)
            bytes.append(buffer, size_t(count));
        archive.Close(handle);
        return bytes;
    }

    // The bytes of a file of the global archive, patches laid over.
    static std::string DataBytes(const char* path)
    {
        std::string bytes;
        const int handle = olk::g_vfs->Open(path, olk::VFS_READ);
        if (handle < 0)
            return bytes;
        char buffer[4096];
        for (int count; (count = olk::g_vfs->Read(handle, buffer, int(sizeof buffer))) > 0;)
            bytes.append(buffer, size_t(count));
        olk::g_vfs->Close(handle);
        return bytes;
    }

    // Lays a patch with the files given over the data (none: no patch) and starts a new game root,
    // whose database reads the tables again.
    void PatchTablesAndRestart(std::initializer_list<std::pair<const char*, std::string>> files)
    {
        std::filesystem::remove("mod_tables.vfs");
        if (files.size() > 0) {
            olk::CFatVirtualFileSystem patch("mod_tables.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
            ASSERT_TRUE(patch.IsValid());
            for (const auto& [path, bytes] : files) {
                std::string dir = path;
                dir.erase(dir.rfind('/'));
                patch.ForceDir(dir.c_str());
                const int handle = patch.Open(path, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
                ASSERT_GE(handle, 0);
                patch.Write(handle, bytes.data(), int(bytes.size()));
                patch.Close(handle);
            }
        }
        ASSERT_EQ(static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false), 0);
        Shell().game->CreateGameRoot();
        ASSERT_NE(g_GameConfigDB, nullptr);
    }

    // Replaces the "info" part of a save archive.
    static void ReplaceInfo(const std::string& path, const std::string& text)
    {
        olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ | olk::VFS_WRITE);
        ASSERT_TRUE(archive.IsValid());
        const int handle = archive.Open("info", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        ASSERT_GE(handle, 0);
        archive.Write(handle, text.data(), int(text.size()));
        archive.Close(handle);
    }

    CSaveManager* saves = nullptr;
    const std::string folder = "Profiles/Ann/Saves/";
};

TEST_F(SaveGames, NamesGiveFilesAndTheTypeGivesTheParts)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Base_One"), nullptr, 1, false, ""));
    const std::vector<std::string> strategic = {"info", "strat_game", "zun_game"};
    const std::vector<std::string> tactical = {"info", "strat_game", "zun_game", "tact_game"};
    EXPECT_EQ(Parts(folder + "Base_One.vfs"), strategic);
    EXPECT_EQ(Parts(folder + "Base_One#1.vfs"), tactical);
    EXPECT_FALSE(std::filesystem::exists(folder + "Base_One.vfs.tmp"));
    ASSERT_EQ(saves->GetSaveCount(), 2);
    EXPECT_EQ(saves->GetSave(1)->fileNumber, 1);
    EXPECT_EQ(saves->GetSave(1)->saveType, 1);

    // The index lists both; the next reading of it gives them back, with their names.
    const std::string index = ReadFile(folder + "savenfo.txt");
    EXPECT_EQ(index.rfind("#!TXT##\r\nSAVE_INFOS 2\r\n  SAVE_INFO\r\n", 0), 0u) << index;
    EXPECT_NE(index.find("    FILENAME \"Base_One\"\r\n    FILENAME_NUMBER 1\r\n"), std::string::npos) << index;
    EXPECT_NE(index.find("NAME \"QgBhAHMAZQAgAE8AbgBlAA==\""), std::string::npos) << index;
    saves->LoadIndex();
    ASSERT_EQ(saves->GetSaveCount(), 2);
    EXPECT_EQ(ListedFiles(), (std::vector<std::string>{folder + "Base_One#1.vfs", folder + "Base_One.vfs"}));

    // Both load through the game root; the tactical part only from the save that has it.
    for (int i = 0; i < saves->GetSaveCount(); ++i) {
        saves->SelectSave(i);
        EXPECT_TRUE(saves->LoadSelected());
        EXPECT_EQ(saves->LoadSelectedTactical(), saves->GetSave(i)->saveType == 1);
    }
    // The profile remembers its last save.
    int type = -1;
    EXPECT_TRUE(profiles->HasLastSave());
    EXPECT_TRUE(profiles->SelectLastSave(type));
    EXPECT_EQ(saves->GetSave(saves->GetSelectedSave())->realTime, profiles->GetCurrentProfile()->lastModified);
}

// A save's real time is read from the clock installed: two saves of one strategic game under one
// fixed clock write the same archive, and the profile remembers that time as its last save.
TEST_F(SaveGames, TheRealTimeComesFromTheInstalledClock)
{
    CSaveManager::SetRealTimeSource([] { return int32_t(1234567); });
    const bool first = saves->SaveGame(Name(u"Same"), nullptr, 0, false, "");
    const std::string once = ReadFile(folder + "Same.vfs");
    const bool second = saves->SaveGame(Name(u"Same"), nullptr, 0, true, "");
    const std::string twice = ReadFile(folder + "Same.vfs");
    CSaveManager::SetRealTimeSource(nullptr);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_FALSE(once.empty());
    EXPECT_TRUE(once == twice);
    ASSERT_EQ(saves->GetSaveCount(), 1);
    EXPECT_EQ(saves->GetSave(0)->realTime, 1234567);
    EXPECT_EQ(profiles->GetCurrentProfile()->lastModified, 1234567);
    // Without it, the C library's clock.
    const int32_t before = int32_t(std::time(nullptr));
    ASSERT_TRUE(saves->SaveGame(Name(u"Now"), nullptr, 0, false, ""));
    EXPECT_GE(profiles->GetCurrentProfile()->lastModified, before);
}

TEST_F(SaveGames, AnExistingNameIsReplacedOnlyWhenAllowed)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    const std::string before = ReadFile(folder + "Base_One.vfs");
    // Without a window for the question, and without overwrite, nothing changes.
    EXPECT_FALSE(saves->SaveGame(Name(u"Base One"), nullptr, 1, false, ""));
    EXPECT_EQ(ReadFile(folder + "Base_One.vfs"), before);
    EXPECT_EQ(saves->GetSaveCount(), 1);
    EXPECT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 1, true, ""));
    ASSERT_EQ(saves->GetSaveCount(), 1);
    EXPECT_EQ(saves->GetSave(0)->saveType, 1);
    EXPECT_EQ(Parts(folder + "Base_One.vfs").size(), 4u);
}

TEST_F(SaveGames, QuickSaveIsTheArchiveOfThatName)
{
    EXPECT_FALSE(saves->QuickSaveExists());
    // A save of another name took the file name first: the quick save is numbered and not found.
    ASSERT_TRUE(saves->SaveGame(Name(u"Other"), nullptr, 0, true, "quicksave"));
    ASSERT_TRUE(saves->SaveGame(Name(u"Quick"), nullptr, 1, true, "quicksave"));
    EXPECT_TRUE(std::filesystem::exists(folder + "quicksave#1.vfs"));
    ASSERT_TRUE(saves->QuickSaveExists());
    EXPECT_EQ(saves->GetQuickSave().saveType, 0);
    EXPECT_TRUE(saves->LoadQuickSave());
    std::filesystem::remove(folder + "quicksave.vfs");
    EXPECT_FALSE(saves->QuickSaveExists());
}

TEST_F(SaveGames, TheIndexFollowsTheArchivesOnDisk)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Gone"), nullptr, 0, false, ""));
    std::filesystem::remove(folder + "Gone.vfs");
    WriteArchive(folder + "Found.vfs", {{"info", InfoText("RgBvAHUAbgBkAA==", "Elsewhere", 5, 1)}});
    WriteArchive(folder + "Junk.vfs", {{"info", "SAVE_INFO\r\n  NAME"}});
    WriteFile(folder + "Plain.vfs", "not an archive");
    saves->LoadIndex();
    // The vanished save is dropped, the stray one added as the archive it was found as; the bad
    // ones are left out.
    EXPECT_EQ(ListedFiles(), (std::vector<std::string>{folder + "Base_One.vfs", folder + "Found.vfs"}));
    const int found = saves->FindByFileName("Found.vfs");
    ASSERT_GE(found, 0);
    EXPECT_EQ(std::u16string(saves->GetSave(found)->name.GetText().c_str()), u"Found");
    EXPECT_EQ(saves->GetSave(found)->saveType, 1);

    // Deleting a save whose archive is already gone drops its record and rewrites the index.
    saves->SaveIndex();
    std::filesystem::remove(folder + "Found.vfs");
    saves->DeleteSave(saves->FindByFileName("Found.vfs"));
    EXPECT_EQ(ListedFiles(), (std::vector<std::string>{folder + "Base_One.vfs"}));
    EXPECT_EQ(ReadFile(folder + "savenfo.txt").find("Found"), std::string::npos);
}

TEST_F(SaveGames, ABlockWithoutAKeywordInheritsItAndBadIndexesCountAsAbsent)
{
    WriteArchive(folder + "A.vfs", {{"info", InfoText("QQA=", "A", 1, 0)}});
    WriteArchive(folder + "B.vfs", {{"info", InfoText("QgA=", "B", 2, 0)}});
    WriteFile(folder + "savenfo.txt",
              Lines({"#!TXT##", "SAVE_INFOS 2", "SAVE_INFO", "NAME \"QQA=\"", "REAL_TIME 1", "GAME_TIME 99",
                     "FILENAME \"A\"", "FILENAME_NUMBER 0", "SAVE_TYPE 0", "END_OF_SAVE_INFO", "SAVE_INFO",
                     "NAME \"QgA=\"", "REAL_TIME 2", "FILENAME \"B\"", "END_OF_SAVE_INFO", "END_OF_SAVE_INFOS"}));
    saves->LoadIndex();
    ASSERT_EQ(saves->GetSaveCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(saves->GetSave(i)->gameTime, 99);

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        {"parent folder", Lines({"SAVE_INFOS 1", "SAVE_INFO", "FILENAME \"../../x\"", "END_OF_SAVE_INFO", "END_OF_SAVE_INFOS"})},
        {"absolute", Lines({"SAVE_INFOS 1", "SAVE_INFO", "FILENAME \"/tmp/x\"", "END_OF_SAVE_INFO", "END_OF_SAVE_INFOS"})},
        {"negative number", Lines({"SAVE_INFOS 1", "SAVE_INFO", "FILENAME \"A\"", "FILENAME_NUMBER -3", "END_OF_SAVE_INFO", "END_OF_SAVE_INFOS"})},
        {"negative count", Lines({"SAVE_INFOS -1", "END_OF_SAVE_INFOS"})},
        {"count past the input", Lines({"SAVE_INFOS 99999999", "SAVE_INFO", "FILENAME \"A\"", "END_OF_SAVE_INFO"})},
        {"unknown keyword", Lines({"SAVES 1"})},
        {"no end", Lines({"SAVE_INFOS 0"})},
        {"empty", ""},
    };
    WriteFile("outside.vfs", "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder + "savenfo.txt", c.text);
        saves->LoadIndex();
        EXPECT_EQ(ListedFiles(), (std::vector<std::string>{folder + "A.vfs", folder + "B.vfs"}));
    }
    // Deleting every listed save touches only the archives of the folder.
    while (saves->GetSaveCount() > 0)
        saves->DeleteSave(0);
    EXPECT_EQ(ReadFile("outside.vfs"), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder + "A.vfs"));
}

TEST_F(SaveGames, CraftedArchivesFailTheLoad)
{
    const std::string info = InfoText("QQA=", "Bad", 1, 1);
    struct Case { const char* what; std::vector<std::pair<const char*, std::string>> parts; };
    const Case cases[] = {
        {"no strategic part", {{"info", info}, {"zun_game", "ZUNGame RECORD\r\n"}}},
        {"wrong strategic record", {{"info", info}, {"strat_game", "Other RECORD\r\nEND_OF_Other\r\n"}, {"zun_game", ""}}},
        {"wrong closer", {{"info", info}, {"strat_game", "StratGame RECORD\r\nEND_OF_Other\r\n"}, {"zun_game", ""}}},
        {"1 MB name", {{"info", info}, {"strat_game", std::string(1 << 20, 'S') + " RECORD\r\n"}, {"zun_game", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteArchive(folder + "Bad.vfs", c.parts);
        saves->LoadIndex();
        ASSERT_EQ(saves->GetSaveCount(), 1);
        saves->SelectSave(0);
        EXPECT_FALSE(saves->LoadSelected());
        EXPECT_FALSE(saves->LoadSelectedTactical());
    }
    WriteFile(folder + "Bad.vfs", "truncated");
    EXPECT_FALSE(saves->LoadGameAt(0));
    EXPECT_FALSE(saves->LoadGameAt(5));
    saves->SelectSave(-1);
    std::filesystem::remove(folder + "Bad.vfs");
    saves->LoadIndex();
    EXPECT_EQ(saves->GetSelectedSaveType(), 0);
    EXPECT_FALSE(saves->LoadSelected());
}

// The disk takes only a few bytes more: the write fails part-way, and the old save stays as it was.
TEST_F(SaveGames, AFullDiskLeavesTheOldSave)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    const std::string before = ReadFile(folder + "Base_One.vfs");
    const std::string index = ReadFile(folder + "savenfo.txt");
    ASSERT_FALSE(before.empty());

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = saves->SaveGame(Name(u"Base One"), nullptr, 1, true, "");
    const bool other = saves->SaveGame(Name(u"New One"), nullptr, 0, true, "");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_FALSE(other);
    EXPECT_EQ(ReadFile(folder + "Base_One.vfs"), before);
    EXPECT_EQ(ReadFile(folder + "savenfo.txt"), index);
    EXPECT_FALSE(std::filesystem::exists(folder + "Base_One.vfs.tmp"));
    EXPECT_FALSE(std::filesystem::exists(folder + "New_One.vfs"));
    ASSERT_EQ(saves->GetSaveCount(), 1);
    EXPECT_EQ(saves->GetSave(0)->saveType, 0);
    saves->SelectSave(0);
    EXPECT_TRUE(saves->LoadSelected());
}

// A layer whose record fails part-way through writing, as a strategic or tactical game in a broken
// state would: the record is opened, then the write fails. Loads are the layer's own.
template <class Layer>
struct FailingLayer : Layer
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask) override
    {
        if (!(flags & MDS_SAVE))
            return Layer::LoadSave(flags, stream, fieldName, passMask);
        Layer::LoadSave(flags & ~MDS_CLOSE, stream, fieldName, passMask);
        return MDS_NAME_MISMATCH;
    }
    static std::unique_ptr<Layer> Create(CGameRoot&) { return std::make_unique<FailingLayer>(); }
};
using FailingStrat = FailingLayer<CStratGameSeam>;
using FailingTact = FailingLayer<CTactGameSeam>;

// A save without a game root, or one of whose parts does not write, fails: the old archive, the
// index and the list stay as they were, and the old save still loads. Saving the same name again
// with every part in order replaces it.
TEST_F(SaveGames, ASaveWhosePartsDoNotAllWriteFailsAndKeepsTheOldSave)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    const std::string path = folder + "Base_One.vfs";
    const std::string before = ReadFile(path);
    const std::string index = ReadFile(folder + "savenfo.txt");
    ASSERT_EQ(Parts(path), (std::vector<std::string>{"info", "strat_game", "zun_game"}));

    struct Case { const char* what; CGameRoot::StratGameFactory strat; CGameRoot::TactGameFactory tact; bool root; };
    const Case cases[] = {{"no game root", nullptr, nullptr, false},
                          {"the strategic record fails", &FailingStrat::Create, nullptr, true},
                          {"the tactical record fails", nullptr, &FailingTact::Create, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameRoot::SetStratGameFactory(c.strat);
        CGameRoot::SetTactGameFactory(c.tact);
        Shell().game->CreateGameRoot();
        CGameRoot::SetStratGameFactory(nullptr);
        CGameRoot::SetTactGameFactory(nullptr);
        if (!c.root)
            profiles->SetGameRoot(nullptr);
        for (const bool overwrite : {true, false}) {
            EXPECT_FALSE(saves->SaveGame(Name(u"Base One"), nullptr, 1, overwrite, ""));
            EXPECT_FALSE(saves->SaveGame(Name(u"Other One"), nullptr, 1, overwrite, ""));
        }
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(ReadFile(folder + "savenfo.txt"), index);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        EXPECT_FALSE(std::filesystem::exists(folder + "Other_One.vfs"));
        ASSERT_EQ(saves->GetSaveCount(), 1);
        EXPECT_EQ(saves->GetSave(0)->saveType, 0);
        Shell().game->CreateGameRoot();
        profiles->SetGameRoot(Shell().game->GetGameRoot());
        EXPECT_TRUE(saves->LoadGameAt(0));
    }
    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 1, true, ""));
    EXPECT_EQ(Parts(path), (std::vector<std::string>{"info", "strat_game", "zun_game", "tact_game"}));
}

TEST_F(SaveGames, SortKinds)
{
    auto make = [](const char16_t* name, int type, int gameTime, int realTime) {
        SSaveInfo info;
        info.name.SetText(olk::CWString(name));
        info.saveType = type;
        info.gameTime = gameTime;
        info.realTime = realTime;
        info.fileName = "f";
        return info;
    };
    ASSERT_TRUE(saves->SaveGame(Name(u"Zed"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Amy"), nullptr, 1, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Bo"), nullptr, 0, false, ""));
    *saves->GetSave(0) = make(u"Zed", 0, 5, 30);
    *saves->GetSave(1) = make(u"Amy", 1, 9, 10);
    *saves->GetSave(2) = make(u"Bo", 0, 5, 20);
    struct Case { int kind; const char16_t* order[3]; };
    const Case cases[] = {{0, {u"Bo", u"Zed", u"Amy"}}, {1, {u"Amy", u"Bo", u"Zed"}},
                          {2, {u"Amy", u"Bo", u"Zed"}}, {3, {u"Zed", u"Bo", u"Amy"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        saves->SetSortKind(c.kind);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::u16string(saves->GetSave(i)->name.GetText().c_str()), c.order[i]);
    }
    EXPECT_EQ(saves->FindByRealTime(20), 1);
    EXPECT_EQ(saves->FindByRealTime(21), -1);
    // A new save sorts as the list does.
    saves->SetSortKind(1);
    ASSERT_TRUE(saves->SaveGame(Name(u"Ada"), nullptr, 0, false, ""));
    EXPECT_EQ(std::u16string(saves->GetSave(3)->name.GetText().c_str()), u"Ada");   // last until sorted
    saves->Sort();
    EXPECT_EQ(std::u16string(saves->GetSave(0)->name.GetText().c_str()), u"Ada");
}

} // namespace

namespace {

// The strategic game of the program for the roots a test makes, as long as it lives.
struct ProgramStratGame
{
    ProgramStratGame()
    {
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CStratGame::SetGeosphereFactory(&MakeGeosphere);
    }
    ~ProgramStratGame()
    {
        CStratGame::SetGeosphereFactory(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
    }
};

// A save loaded and saved again under the same name gives the same strategic and game-root parts,
// byte for byte: on the tests' plain strategic game and on the program's after a new game.
TEST_F(SaveGames, ASaveLoadedAndSavedAgainKeepsItsParts)
{
    for (const bool program : {false, true}) {
        SCOPED_TRACE(program ? "program's strategic game" : "plain strategic game");
        std::optional<ProgramStratGame> stratGame;
        if (program) {
            stratGame.emplace();
            Shell().game->CreateGameRoot();
            CGameRoot* root = Shell().game->GetGameRoot();
            auto* game = dynamic_cast<CStratGame*>(root->GetStratGame());
            ASSERT_NE(game, nullptr);
            root->InitNewGame();
            // A load rebuilds the neighbour lists and recomputes the mutant influence from the
            // areas' owners; a new game does both when its world is dealt, at its first minute,
            // which this save comes before.
            game->strategicAI.AfterLoad(2);
        }
        ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, true, ""));
        const std::string path = folder + "Base_One.vfs";
        const std::string strat = PartBytes(path, "strat_game");
        const std::string zun = PartBytes(path, "zun_game");
        ASSERT_FALSE(strat.empty());
        ASSERT_FALSE(zun.empty());
        ASSERT_EQ(saves->GetSaveCount(), 1);
        ASSERT_TRUE(saves->LoadGameAt(0));
        ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, true, ""));
        EXPECT_EQ(PartBytes(path, "strat_game"), strat);
        EXPECT_EQ(PartBytes(path, "zun_game"), zun);
        stratGame.reset();
        Shell().game->CreateGameRoot();   // the next root has the plain game again
    }
}

// The database lists the table files it read in their order and fingerprints their bytes; a save
// carries the fingerprint as the last key of its "info" and loads into a game with the same tables.
TEST_F(SaveGames, TheTablesFingerprintIsWrittenLastAndTheSameTablesLoadTheSave)
{
    ASSERT_NE(g_GameConfigDB, nullptr);
    const std::vector<std::string>& files = g_GameConfigDB->TableFiles();
    ASSERT_EQ(files.size(), 52u);
    EXPECT_EQ(files.front(), "Share/Configs/Units/Race.txt");
    EXPECT_EQ(files.back(), "Share/Configs/Units/Det_Const.txt");
    const std::string fingerprint = g_GameConfigDB->TablesFingerprint().c_str();
    ASSERT_EQ(fingerprint.size(), 32u);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(CGameConfigDB::FingerprintFiles(olk::g_vfs, files).c_str(), fingerprint);
    // The order of the files and the border between them count.
    std::vector<std::string> swapped = files;
    std::swap(swapped[0], swapped[1]);
    EXPECT_NE(CGameConfigDB::FingerprintFiles(olk::g_vfs, swapped).c_str(), fingerprint);
    EXPECT_NE(CGameConfigDB::FingerprintFiles(olk::g_vfs, {"Share/Configs/Units/Race.txt"}),
              CGameConfigDB::FingerprintFiles(olk::g_vfs, {"Share/Configs/Units/Race.txt", "Missing.txt"}));

    ASSERT_TRUE(saves->SaveGame(Name(u"Base One"), nullptr, 0, false, ""));
    const std::string info = PartBytes(folder + "Base_One.vfs", "info");
    EXPECT_NE(info.find("  SAVE_TYPE 0\r\n  CONFIG_MD5 \"" + fingerprint + "\"\r\nEND_OF_SAVE_INFO\r\n"), std::string::npos)
        << info;
    EXPECT_EQ(saves->GetSave(0)->tablesFingerprint.c_str(), fingerprint);

    // The same tables read again by a new game root give the same fingerprint: the save loads.
    Shell().game->CreateGameRoot();
    EXPECT_EQ(g_GameConfigDB->TablesFingerprint().c_str(), fingerprint);
    EXPECT_TRUE(saves->LoadGameAt(0));
    EXPECT_FALSE(saves->WasRefusedForTables());
    saves->LoadIndex();
    ASSERT_EQ(saves->GetSaveCount(), 1);
    EXPECT_EQ(saves->GetSave(0)->tablesFingerprint.c_str(), fingerprint);
}

// A save written with other tables is refused, strategic and tactical side alike, and the refusal
// is told apart from other failures; a save from before the fingerprint loads whatever the tables.
TEST_F(SaveGames, ASaveOfOtherTablesIsRefused)
{
    ASSERT_TRUE(saves->SaveGame(Name(u"Globe"), nullptr, 0, false, ""));
    ASSERT_TRUE(saves->SaveGame(Name(u"Mission"), nullptr, 1, false, ""));
    const std::string before = g_GameConfigDB->TablesFingerprint().c_str();
    const char* constants = "Share/Configs/Constant.txt";
    const std::string original = DataBytes(constants);
    ASSERT_FALSE(original.empty());

    PatchTablesAndRestart({{constants, original + "\r\n"}});
    ASSERT_EQ(DataBytes(constants), original + "\r\n");
    EXPECT_NE(g_GameConfigDB->TablesFingerprint().c_str(), before);
    for (int i = 0; i < saves->GetSaveCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(saves->LoadGameAt(i));
        EXPECT_TRUE(saves->WasRefusedForTables());
        EXPECT_FALSE(saves->LoadTacticalGame(*saves->GetSave(i)));
        EXPECT_TRUE(saves->WasRefusedForTables());
    }

    // Another failure is no refusal for the tables.
    EXPECT_FALSE(saves->LoadGameAt(7));
    EXPECT_FALSE(saves->WasRefusedForTables());
    saves->SelectSave(0);
    EXPECT_FALSE(saves->LoadSelected());
    EXPECT_TRUE(saves->WasRefusedForTables());
    EXPECT_FALSE(saves->LoadQuickSave());   // there is none
    EXPECT_FALSE(saves->WasRefusedForTables());

    // The save written before the key existed: the same block without it.
    olk::CAString path;
    saves->GetArchiveName(*saves->GetSave(0), path);
    std::string info = PartBytes(path.c_str(), "info");
    const size_t key = info.find("  CONFIG_MD5 ");
    ASSERT_NE(key, std::string::npos);
    info.erase(key, info.find("\r\n", key) + 2 - key);
    ReplaceInfo(path.c_str(), info);
    EXPECT_TRUE(saves->LoadGameAt(0));
    EXPECT_FALSE(saves->WasRefusedForTables());

    // An "info" that does not read tells nothing of the tables: no load, and no refusal for them.
    ReplaceInfo(path.c_str(), "SAVE_INFO\r\n  CONFIG_MD5 \"xyz\"\r\nEND_OF_SAVE_INFO\r\n");
    EXPECT_FALSE(saves->LoadGameAt(0));
    EXPECT_FALSE(saves->WasRefusedForTables());

    // The original tables again: the fingerprint is the first one and the mission save loads.
    PatchTablesAndRestart({});
    EXPECT_EQ(g_GameConfigDB->TablesFingerprint().c_str(), before);
    const int mission = saves->GetSave(1)->saveType == 1 ? 1 : 0;
    EXPECT_TRUE(saves->LoadGameAt(mission));
    EXPECT_TRUE(saves->LoadTacticalGame(*saves->GetSave(mission)));
    EXPECT_FALSE(saves->WasRefusedForTables());
}

} // namespace
