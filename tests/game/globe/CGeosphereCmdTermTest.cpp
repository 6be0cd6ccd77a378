// The strategic debug console in the running game application on the packed data: the globe window
// gets it only with "enable_system_console", a line typed into the application console reaches it
// and its answers come back into the console's log. Transcripts are tables of a line in and the
// lines out; the effects are read back from the strategic game, the globe and the files written.

#include "game/globe/geosphere/CGeosphereCmdTerm.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/UnitRecords.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/items/CInventory.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/screens/ShellScreens.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/CUnitTraining.h"
#include "game/strat/people/CUnitTrainings.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/dialogs/CGUIApplicationConsoleWnd.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int GRAVE = 192;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game application on the packed data with the strategic layer entered, so that the globe window
// holds its console.
class ConsoleGame
{
public:
    bool Start(bool enabled, plat::Backend backend = plat::Backend::Headless)
    {
        SetGlobeConsoleMaker(&CGeosphereCmdTerm::MakeForWindow);
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        if (!shell.Start(
                [enabled](ConfigFile& config) {
                    config.SetBool("nointro", true);
                    config.SetBool("enable_system_console", enabled);
                },
                backend))
            return false;
        game().CreateGameRoot();
        shell.window->PostCommand(16, nullptr);   // into the strategic layer
        shell.Frame();
        return game().GetState() == CGameApp::asGeosphere;
    }
    ~ConsoleGame()
    {
        SetGlobeConsoleMaker(nullptr);
        CGameRoot::SetStratGameFactory(nullptr);
    }

    CGameApp& game() { return *shell.game; }
    CGlobeScreen* globeWindow() { return game().GetGeosphereWnd(); }
    CStratGame* strat() { return dynamic_cast<CStratGame*>(game().GetStratGame()); }
    CGeosphereCmdTerm* console() { return dynamic_cast<CGeosphereCmdTerm*>(globeWindow()->GetConsoleInterpreter()); }
    CGUIApplicationConsoleWnd* consoleWnd() { return game().GetConsoleWnd(); }

    // The lines of the application console's log, without their line feeds.
    std::vector<std::string> Log()
    {
        std::vector<std::string> lines;
        CGUIListBox* log = consoleWnd()->GetTerminal() ? consoleWnd()->GetTerminal()->GetMessageLog() : nullptr;
        if (!log)
            return lines;
        for (int i = 0; i < log->GetItemCount(); ++i) {
            olk::CAString text;
            log->GetItem(i)->GetCaption().GetTextAnsi(text);
            std::string line = text.c_str();
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    void ClearLog()
    {
        if (consoleWnd()->GetTerminal() && consoleWnd()->GetTerminal()->GetMessageLog())
            consoleWnd()->GetTerminal()->GetMessageLog()->Clear();
    }
    // Types the line into the console's input line and presses Enter; the next frame runs it.
    void Type(const std::string& line)
    {
        CGUIEdit* edit = consoleWnd()->GetTerminal()->GetEditLine();
        edit->Activate(false);
        for (char c : line)
            edit->OnChar(static_cast<unsigned char>(c), 0);
        edit->OnChar(13, 0);
        shell.Frame();
    }
    void PressGrave()
    {
        game().HandleEvent(GUIWndManager::EV_KEY_DOWN, GRAVE, 0, 0, false, true);
        game().HandleEvent(GUIWndManager::EV_KEY_UP, GRAVE, 0, 0, false, true);
    }

    ShellTestApp shell;
};

// The console bound to a globe model of the running strategic game, its answers read from the log.
class GeosphereCmdTermTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.Start(true)) << app.shell.Failure();
        console = app.console();
        ASSERT_NE(console, nullptr);
        strat = app.strat();
        ASSERT_NE(strat, nullptr);
        globe.game = strat;
        console->Rebind(app.globeWindow(), &globe);
        app.ClearLog();
    }

    // The line run on the console: its result and the log lines it printed.
    std::vector<std::string> Run(const std::string& line, int* result = nullptr)
    {
        app.ClearLog();
        const int answer = console->Execute(line.c_str());
        if (result)
            *result = answer;
        return app.Log();
    }

    // A soldier in each listed squad position.
    void FillSquad(const std::vector<int>& positions)
    {
        CSquad& squad = strat->barracks.GetActiveSquad();
        squad.slotCount = CSquad::SLOT_COUNT;
        for (int position : positions) {
            const int id = strat->barracks.AddUnit(1, 1, 0);
            ASSERT_GE(id, 0);
            ASSERT_TRUE(strat->barracks.AddUnitToSquad(id, position, true, false)) << position;
        }
    }

    ConsoleGame app;
    CGeosphere globe;
    CGeosphereCmdTerm* console = nullptr;
    CStratGame* strat = nullptr;
};

} // namespace

TEST_F(GeosphereCmdTermTest, RegistersTheCommandsInOrderWithTheirArguments)
{
    ASSERT_EQ(console->GetCommandCount(), CGeosphereCmdTerm::COMMAND_COUNT);
    struct Case { int index; const char* name; const char* args; };
    const Case cases[] = {
        {0, "wireframe", ""},          {18, "mission", "is"},        {19, "tmission", "si"},
        {21, "add_unit", "iss"},       {22, "create_ai_unit", "ss"}, {29, "set_texs_scale", "i"},
        {32, "fovx", "f"},             {38, "test_params", "ssss"},  {41, "add_experience", "ii"},
        {44, "saue", "ss"},            {48, "svaue", "ss"},          {56, "debug_areas", ""},
        {69, "show_areas_net_damage", ""}, {80, "add_resources", "iii"}, {81, "force_game_phase", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& command = console->GetCommand(c.index);
        EXPECT_STREQ(command.name, c.name);
        EXPECT_STREQ(command.argTypes, c.args);
        EXPECT_EQ(command.userArgCount, 0);
        EXPECT_EQ(command.valueCount, int(std::string(c.args).size()) + 1);
    }
}

TEST_F(GeosphereCmdTermTest, HelpListsEveryCommandOrTheFilteredOnes)
{
    int result = -1;
    const std::vector<std::string> all = Run("?", &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(all.size(), 82u);
    struct Case { size_t index; const char* line; };
    const Case cases[] = {
        {0, "> wireframe              [ Flips wireframe drawing mode ]"},
        {18, "> mission              [ Creates and launches mission of given otrs template and resource type "
             "(<int>otrsId, [None|Human|Cyber|Psi], <str>phaseName) ]"},
        {19, "> tmission              [ Creates and launches mission of given mission template, phase and "
             "daytime(<str>missionTemplate, <int>phase, <str>daytime [d|t|n] ]"},
        {20, "> tomission              [ As \"tmission\" with objective (<str>missionTemplate, <int>phase, "
             "<str>objective [Capture|Elim|Aid|Base|Destroy|Rescue|Recover|Protect|Kill|Reach] ]"},
        {25, "> save_barracks              [ Saves barracks (relative path to file, e.g "
             "tactical/configs/^work/tactbarracks.txt ]"},
        {50, "> add_training              [ unit number, training (COMMANDO, RUNNER apod.). unit num == -1 celej "
             "squad ]"},
        {66, "> show_areas_owner              [ areas debug owner on [0-mut, 1-play, 2-cult, 10-cyb, 11-hum, "
             "12-psi, 66-star] ]"},
        {71, "> reset_levels              [ Nastavi level jednotky(ek) na 1 ]"},
        {81, "> force_game_phase              [ forces game phase (name) ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(all[c.index], c.line) << c.index;

    const std::vector<std::string> areas = Run("?show_areas");
    ASSERT_EQ(areas.size(), 13u);
    EXPECT_EQ(areas.front(), "> show_areas_neighbours_count              [ areas debug neighbours count on ]");
    for (const std::string& line : areas)
        EXPECT_EQ(line.rfind("> show_areas_", 0), 0u) << line;
    EXPECT_EQ(Run("?s").size(), 32u);
    EXPECT_TRUE(Run("?nothing").empty());
}

TEST_F(GeosphereCmdTermTest, TranscriptsOfParsing)
{
    const std::string longToken(CGeosphereCmdTerm::MAX_TOKEN_LENGTH + 1, 'x');
    const std::string longestToken(CGeosphereCmdTerm::MAX_TOKEN_LENGTH, 'y');
    struct Case { std::string in; int result; std::vector<std::string> out; };
    const Case cases[] = {
        {"nonsense", -1, {"???"}},
        {"", -1, {"???"}},
        {"Wireframe", -1, {"???"}},                       // names match exactly
        {"wireframe x", 0, {}},                           // the trailing token is ignored
        {"add_unit 2 Human", -1, {"???"}},                // the sub-race is missing
        {"add_unit two Human Human", -1, {"???"}},        // not a number
        {"fovx wide", -1, {"???"}},
        {"test_params a", -1, {"???"}},
        {"test_params a 'b c' \"d e\" f", 0, {"NArgs: 5", "a", "b c", "d e", "f", ""}},
        {"test_params a b c d trailing more", 0, {"NArgs: 5", "a", "b", "c", "d", "trailing"}},
        {"test_params \"unterminated quote", -1, {"???"}},
        {"test_params " + longToken + " b c d", -1, {"???"}},
        {"test_params a b c d " + longToken, -1, {"???"}},
        {"test_params " + longestToken + " b c d", 0, {"NArgs: 5", longestToken, "b", "c", "d", ""}},
        {"add_unit 51 Human Human", 0, {"there could be maximaly 50 units created at one time"}},
        {"add_unit -1 Human Human", 0, {"there could be maximaly 50 units created at one time"}},
        {"tmission X 1 night", 0, {}},   // no such template: no mission, nothing said
        {"tmission X 1", 0, {}},         // the day time may be left out
        {"tmission X", -1, {"???"}},      // the phase may not
        {"show_areas_owner", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 60));
        int result = 1;
        EXPECT_EQ(Run(c.in, &result), c.out);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(strat->barracks.GetUnitCount(), 0);   // the refused add_unit lines made nobody
}

TEST_F(GeosphereCmdTermTest, TheLineFromTheApplicationConsoleReachesTheConsole)
{
    app.ClearLog();
    app.Type("test_params one two three four");
    const std::vector<std::string> log = app.Log();
    ASSERT_GE(log.size(), 6u);
    const std::vector<std::string> tail(log.end() - 6, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"NArgs: 5", "one", "two", "three", "four", ""}));
}

TEST_F(GeosphereCmdTermTest, SceneSwitchesFlipOnTheGlobeScene)
{
    globe.scene = std::make_unique<CGeoScene>();
    globe.scene->CreateScene();
    ASSERT_NE(globe.scene->GetScene(), nullptr);
    EXPECT_FALSE(globe.scene->GetWireframe());
    Run("wireframe x");
    EXPECT_TRUE(globe.scene->GetWireframe());
    Run("wireframe");
    EXPECT_FALSE(globe.scene->GetWireframe());
}

TEST_F(GeosphereCmdTermTest, UnitCommandsFollowTheUnitNumber)
{
    FillSquad({0, 1, 2, 4, 6});
    CSquad& squad = strat->barracks.GetActiveSquad();
    auto experience = [&squad]() {
        std::vector<int> values;
        for (CStratUnit* unit : squad.slots)
            values.push_back(unit ? unit->GetCharacter()->experience : -1);
        return values;
    };
    const std::vector<int> before = experience();
    struct Case { const char* in; std::vector<int> gained; };
    const Case cases[] = {
        {"add_experience -1 100", {100, 100, 100, -1, 100, -1, 100}},
        {"add_experience 9 100", {0, 0, 0, -1, 0, -1, 100}},
        {"add_experience -7 5", {5, 0, 0, -1, 0, -1, 0}},
        {"add_experience 3 100", {0, 0, 0, -1, 0, -1, 0}},   // an empty position is skipped
    };
    std::vector<int> last = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(Run(c.in).empty());
        const std::vector<int> now = experience();
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_EQ(now[i] == -1 ? -1 : now[i] - last[i], c.gained[i]) << i;
        last = now;
    }
}

TEST_F(GeosphereCmdTermTest, AddUnitCreatesTheCountWithTheSideOfTheRelation)
{
    Run("add_unit 2 NoSuchRace NoSuchSubRace Friend");
    EXPECT_EQ(strat->barracks.GetUnitCount(), 2);
    Run("add_unit 0 Human Human");
    EXPECT_EQ(strat->barracks.GetUnitCount(), 2);
    Run("clear_barracks");
    for (int id = 0; id < strat->barracks.GetUnitCount(); ++id)
        EXPECT_EQ(strat->barracks.GetUnit(id), nullptr);
}

TEST_F(GeosphereCmdTermTest, ResourcesAndTexturesScale)
{
    Run("add_resources 1 2 3");
    EXPECT_EQ(globe.resourcePool.cyborg, 1);
    EXPECT_EQ(globe.resourcePool.human, 2);
    EXPECT_EQ(globe.resourcePool.psionic, 3);

    TextureManager* textures = app.globeWindow()->GetDesktop()->GetTextureManager();
    if (!textures)
        GTEST_SKIP() << "the window has no texture manager";
    struct Case { const char* in; int scale; };
    const Case cases[] = {{"set_texs_scale 3", 8}, {"set_texs_scale 0", 1}, {"set_texs_scale 8", 256},
                          {"set_texs_scale 33", 256}, {"set_texs_scale -2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Run(c.in);
        EXPECT_EQ(textures->GetTextureScale(), c.scale);
    }
}

TEST_F(GeosphereCmdTermTest, SaveSquadWritesBelowTheDebugFolderAndReadsBackEqual)
{
    FillSquad({0, 2});
    EXPECT_TRUE(Run("save_squad debug/squad.txt").empty());
    const std::string written = ReadFile("debug/squad.txt");
    ASSERT_FALSE(written.empty());

    // Read back from the working directory with the squad's own record, then written again.
    olk::CVirtualFileSystem workingDirectory;
    CSquad copy;
    copy.ownUnits = true;
    olk::CAString path;
    path = "debug/squad.txt";
    ASSERT_EQ(LoadRecordFile(&workingDirectory, path, copy, lsmState), 0);
    ASSERT_NE(copy.GetUnit(0), nullptr);
    EXPECT_EQ(copy.GetUnit(1), nullptr);
    ASSERT_NE(copy.GetUnit(2), nullptr);
    for (int slot : {0, 2}) {
        SCOPED_TRACE(slot);
        const CCharacter* original = strat->barracks.GetActiveSquad().GetUnit(slot)->GetCharacter();
        const CCharacter* read = copy.GetUnit(slot)->GetCharacter();
        EXPECT_EQ(read->experience, original->experience);
        EXPECT_EQ(read->race, original->race);
        EXPECT_EQ(read->subRace, original->subRace);
    }
    copy.DeleteUnits();
}

TEST_F(GeosphereCmdTermTest, FilePathsOutsideTheDebugFolderAreRefused)
{
    FillSquad({0});
    const std::string absolute = (std::filesystem::current_path() / "debug" / "abs.txt").string();
    const char* paths[] = {"../x.txt", "debug/../x.txt", "C:x.txt", "debug/a\\\\b.txt", "squad.txt",
                           "debug/", "debug", "/tmp/tessarine-console-x.txt", "debug//x.txt"};
    std::vector<std::string> lines;
    for (const char* path : paths)
        lines.push_back(std::string("save_squad ") + path);
    lines.push_back("save_squad " + absolute);
    lines.push_back("save_au_inv ../inv.txt");
    lines.push_back("svaue NoSuchUnit NoSuchPhase");
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::vector<std::string> out = Run(line);
        if (line.rfind("svaue", 0) == 0) {
            EXPECT_TRUE(out.empty());   // no such row
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].rfind("Refused \"", 0), 0u) << out[0];
    }
    EXPECT_FALSE(std::filesystem::exists("../x.txt"));
    EXPECT_FALSE(std::filesystem::exists("x.txt"));
    EXPECT_FALSE(std::filesystem::exists("squad.txt"));
    EXPECT_FALSE(std::filesystem::exists("C:x.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/tessarine-console-x.txt"));
    EXPECT_FALSE(std::filesystem::exists(absolute));
}

// The active soldier's inventory goes to a file below the debug folder as a whole "Inventory"
// record; a name outside it is refused with a line and nothing is written.
TEST_F(GeosphereCmdTermTest, TheActiveInventoryIsWrittenBelowTheDebugFolderOnly)
{
    FillSquad({0});
    CStratUnit* active = strat->barracks.GetActiveUnit();
    ASSERT_NE(active, nullptr);
    // Without an inventory there is nothing to write: no file, no line.
    active->SetInventory(nullptr);
    EXPECT_TRUE(Run("save_au_inv debug/inv/active.txt").empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("debug") / "inv" / "active.txt"));
    // The active soldier wears a template's slots; the other soldier an empty inventory, so that
    // the file shows whose it is.
    std::unique_ptr<CInventory> worn;
    for (int kind = 0; kind < 12 && !worn; ++kind)
        worn = g_GameConfigDB->inventoryTable.CreateInventory(kind);
    ASSERT_NE(worn, nullptr);
    active->SetInventory(std::move(worn));
    const int otherId = strat->barracks.AddUnit(1, 1, 0);
    ASSERT_GE(otherId, 0);
    strat->barracks.GetUnit(otherId)->SetInventory(std::make_unique<CInventory>());
    ASSERT_EQ(strat->barracks.GetActiveUnit(), active);
    const std::filesystem::path file = std::filesystem::path("debug") / "inv" / "active.txt";
    std::filesystem::remove(file);
    EXPECT_TRUE(Run("save_au_inv debug/inv/active.txt").empty());
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("Inventory RECORD", 0), 0u) << text.substr(0, 80);
    // The same bytes as the active soldier's inventory written directly, not the other's.
    auto written = [](const char* name) {
        std::ifstream file(std::filesystem::path("debug") / "inv" / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(CStratUnit::SaveInventoryToFile(*active->GetInventory(), "debug/inv/direct.txt"), 0);
    EXPECT_EQ(written("direct.txt"), text);
    ASSERT_EQ(CStratUnit::SaveInventoryToFile(*strat->barracks.GetUnit(otherId)->GetInventory(), "debug/inv/other.txt"),
              0);
    EXPECT_NE(written("other.txt"), text);
    EXPECT_EQ(strat->SaveActiveInventory("debug/inv/again.txt"), 0);
    EXPECT_EQ(written("again.txt"), text);
    std::filesystem::remove_all(std::filesystem::path("debug") / "inv");

    for (const char* line : {"save_au_inv inv.txt", "save_au_inv debug/../inv.txt", "save_au_inv /tmp/inv.txt"}) {
        SCOPED_TRACE(line);
        const std::vector<std::string> out = Run(line);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].rfind("Refused \"", 0), 0u) << out[0];
    }
    EXPECT_FALSE(std::filesystem::exists("inv.txt"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/inv.txt"));

    // Without an active soldier there is nothing to write.
    strat->barracks.DeleteAllUnits();
    EXPECT_EQ(strat->SaveActiveInventory("debug/none.txt"), -1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("debug") / "none.txt"));
}

TEST(GeosphereCmdTermPath, DebugPathsAreRelativeAndBelowTheFolder)
{
    struct Case { const char* path; bool allowed; };
    const Case cases[] = {
        {"debug/squad.txt", true}, {"debug/sub/squad.txt", true}, {"debug/..x", true},
        {nullptr, false}, {"", false}, {"squad.txt", false}, {"../debug/x", false}, {"debug/../x", false},
        {"debug/./x", false}, {"/debug/x", false}, {"C:debug/x", false}, {"debug\\x", false},
        {"debug/a\\b", false}, {"Debug/x", false}, {"debugx/y", false}, {"debug/x/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGeosphereCmdTerm::IsDebugPath(c.path), c.allowed) << (c.path ? c.path : "(null)");
}

// With the option the grave key opens the application console over the globe window and "?" typed
// there lists the commands; without it the globe window has no console and the key opens nothing.
TEST(GeosphereCmdTermHook, OpensOverTheGlobeOnlyWithTheOption)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        ConsoleGame app;
        ASSERT_TRUE(app.Start(enabled)) << app.shell.Failure();
        EXPECT_FALSE(app.globeWindow()->IsHidden());
        EXPECT_EQ(app.console() != nullptr, enabled);
        EXPECT_TRUE(app.consoleWnd()->IsHidden());
        app.PressGrave();
        EXPECT_EQ(app.consoleWnd()->IsHidden(), !enabled);
        if (!enabled)
            continue;
        app.ClearLog();
        app.Type("?");
        const std::vector<std::string> log = app.Log();
        ASSERT_GE(log.size(), 82u);
        EXPECT_EQ(log[log.size() - 82], "> wireframe              [ Flips wireframe drawing mode ]");
        EXPECT_EQ(log.back(), "> force_game_phase              [ forces game phase (name) ]");
        // A new game for the window rebinds the same console.
        CGeosphereCmdTerm* before = app.console();
        app.globeWindow()->SetGame(app.game().GetStratGame(), nullptr);
        EXPECT_EQ(app.console(), before);
    }
}

// The console open over the globe window on the display, drawn: the picture is not one colour.
// GEO_CONSOLE_PICTURE names a file that keeps the screenshot (for looking at it).
TEST(GeosphereCmdTermHook, TheOpenConsoleIsDrawnOverTheGlobe)
{
    ConsoleGame app;
    if (!app.Start(true, plat::Backend::Sdl))
        GTEST_SKIP() << app.shell.Failure();
    app.PressGrave();
    ASSERT_FALSE(app.consoleWnd()->IsHidden());
    app.Type("?show_areas");
    app.shell.Frame();
    app.shell.Frame();
    ASSERT_EQ(app.shell.window->SaveScreenshot("console.tga"), 0);
    const std::string picture = ReadFile("console.tga");
    ASSERT_GT(picture.size(), 18u);
    bool varied = false;
    for (size_t i = 18 + 3; i < picture.size() && !varied; ++i)
        varied = picture[i] != picture[18 + (i - 18) % 3];
    EXPECT_TRUE(varied);
    if (const char* keep = std::getenv("GEO_CONSOLE_PICTURE"))
        app.shell.window->SaveScreenshot(keep);
}

// The commands that do nothing print nothing.
TEST_F(GeosphereCmdTermTest, QuietCommandsPrintNothing)
{
    for (const char* line : {"mat_man_hash_stats", "show_mutant_influence", "save_barracks x", "load_barracks x",
                             "mission 1 Human", "tomission X 1 Kill", "inverse_sel", "switch_dummy_base_scenes",
                             "debug_areas", "show_areas_pmd"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Run(line).empty());
    }
}

TEST_F(GeosphereCmdTermTest, StrategicSwitchesResearchAndStore)
{
    EXPECT_FALSE(strat->spaceshipConstructionWndEnabled);
    Run("spaceship");
    EXPECT_TRUE(strat->spaceshipConstructionWndEnabled);

    ASSERT_NE(strat->GetResearch(), nullptr);
    Run("research_all");
    for (const CTechnology& technology : strat->GetResearch()->technologies)
        EXPECT_TRUE(technology.IsResearched());

    const size_t before = strat->store.items.size();
    Run("add_item NoSuchItem");
    EXPECT_EQ(strat->store.items.size(), before);
    Run("full_store");
    EXPECT_GT(strat->store.items.size(), before);
}

// An AI unit's design: the barracks emptied, the store filled, a squad of the unit's race (its squad
// file is made missing here, so seven new soldiers), one more with add_ai_unit; the squad file is
// written only below the debug folder, so the data's own file names are refused and the design still
// ends.
TEST_F(GeosphereCmdTermTest, AIUnitDesignFillsTheSquadAndWritesOnlyBelowTheDebugFolder)
{
    FillSquad({0});
    const int unitRow = g_GameConfigDB ? g_GameConfigDB->unitTable.FindByName("Kelvor raider") : -1;
    if (unitRow < 0)
        GTEST_SKIP() << "the data has no unit \"Kelvor raider\"";
    const CUnitRecord* unit = g_GameConfigDB->unitTable.GetAt(unitRow);
    // The shipped unit has its definitions: for this test they name a file that is not there.
    struct RestorePhases
    {
        std::vector<CUnitPhaseRecord> saved = g_GameConfigDB->unitPhaseTable.Records();
        ~RestorePhases() { g_GameConfigDB->unitPhaseTable.Records() = saved; }
    } restore;
    for (CUnitPhaseRecord& row : g_GameConfigDB->unitPhaseTable.Records())
        if (row.unitIndex == unitRow)
            row.equipcfg = "Share/Configs/Units/Definitions/NoSuchDefinition.txt";

    EXPECT_TRUE(Run("saue \"Kelvor raider\" NoSuchPhase").empty());
    EXPECT_EQ(strat->aiUnitPhaseIndex, -1);
    EXPECT_EQ(strat->barracks.GetUnitCount(), 1);   // nothing started

    EXPECT_TRUE(Run("saue \"Kelvor raider\" intro").empty());
    EXPECT_GE(strat->aiUnitPhaseIndex, 0);
    EXPECT_EQ(strat->barracks.GetUnitCount(), CSquad::SLOT_COUNT);   // the player's soldier is gone
    CSquad& squad = strat->barracks.GetActiveSquad();
    int members = 0;
    for (CStratUnit* member : squad.slots)
        if (member) {
            ++members;
            EXPECT_EQ(member->GetCharacter()->race, unit->raceCode);
            EXPECT_EQ(member->GetCharacter()->subRace, unit->subraceClass);
        }
    EXPECT_EQ(members, CSquad::SLOT_COUNT);
    EXPECT_FALSE(strat->store.items.empty());
    // While editing, the store's category filter is off: every entry is visible.
    EXPECT_FALSE(strat->store.categoryFilterOn);
    EXPECT_EQ(strat->store.visible.size(), strat->store.items.size());

    const int units = strat->barracks.GetUnitCount();
    Run("add_ai_unit");
    EXPECT_EQ(strat->barracks.GetUnitCount(), units + 1);

    std::vector<std::string> out = Run("svaue \"Kelvor raider\" intro");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("Refused \"", 0), 0u);
    out = Run("staue");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("Refused \"", 0), 0u);
    EXPECT_EQ(strat->aiUnitPhaseIndex, -1);
    EXPECT_TRUE(strat->store.categoryFilterOn);   // the editing flag is set again
    EXPECT_TRUE(Run("staue").empty());   // no design runs
    Run("add_ai_unit");
    EXPECT_EQ(strat->barracks.GetUnitCount(), units + 1);
}

// With the strategic game's globe model the console is bound to it, and the end of the game leaves it
// bound to nothing rather than to the globe that goes.
TEST(GeosphereCmdTermHook, FollowsTheGlobeOfTheGameAndLetsItGoAtTheEnd)
{
    CStratGame::SetGeosphereFactory(
        [](CStratGame& game) -> std::unique_ptr<CGeosphereSeam> { return std::make_unique<CGeosphere>(game); });
    {
        ConsoleGame app;
        ASSERT_TRUE(app.Start(true)) << app.shell.Failure();
        CGeosphereCmdTerm* console = app.console();
        ASSERT_NE(console, nullptr);
        ASSERT_NE(app.strat(), nullptr);
        EXPECT_EQ(console->GetGlobe(), app.strat()->GetGeosphere());
        EXPECT_NE(console->GetGlobe(), nullptr);
        EXPECT_EQ(console->GetOwnerWindow(), app.globeWindow());
        app.game().EndGame();
        EXPECT_EQ(app.console(), console);
        EXPECT_EQ(console->GetGlobe(), nullptr);
    }
    CStratGame::SetGeosphereFactory(nullptr);
}

// The template missions become the game root's current mission, for a minute, with the day time or
// the objective the line names.
TEST_F(GeosphereCmdTermTest, TemplateMissionsBecomeTheCurrentMission)
{
    CStratGame* game = strat;
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->gameRoot, nullptr);
    struct Case
    {
        const char* line;
        int dayTime;
        int objective;
    };
    const Case cases[] = {{"tmission saltmarsh_a 1 night", 2, MISSION_OBJECTIVE_ELIM},
                          {"tmission saltmarsh_a 1", 1, MISSION_OBJECTIVE_ELIM},
                          {"tmission saltmarsh_a 1 \"\"", 1, MISSION_OBJECTIVE_ELIM},
                          {"tmission saltmarsh_a 0 twilight", 4, MISSION_OBJECTIVE_ELIM},
                          {"tomission saltmarsh_a 1 Rescue", -1, MISSION_OBJECTIVE_RESCUE},
                          {"tomission saltmarsh_a 1 rescue", -1, MISSION_OBJECTIVE_ELIM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int before = game->missionManager.GetMissionCount();
        EXPECT_TRUE(Run(c.line).empty());
        ASSERT_EQ(game->missionManager.GetMissionCount(), before + 1);
        auto* mission = dynamic_cast<CMission*>(game->gameRoot->GetMission());
        ASSERT_NE(mission, nullptr);
        EXPECT_STREQ(mission->GetTemplate()->name.c_str(), "saltmarsh_a");
        EXPECT_EQ(mission->lifeTime, 1);
        EXPECT_EQ(mission->missionObjective, c.objective);
        if (c.dayTime > 0)
            EXPECT_EQ(mission->dayTime, c.dayTime);
    }
    // A phase past the template's makes nothing and leaves the current mission.
    CShellMission* current = game->gameRoot->GetMission();
    const int count = game->missionManager.GetMissionCount();
    EXPECT_TRUE(Run("tmission saltmarsh_a 2 day").empty());
    EXPECT_EQ(game->missionManager.GetMissionCount(), count);
    EXPECT_EQ(game->gameRoot->GetMission(), current);
}

// The switches of the owner window and of the strategic game flip with each line and say nothing.
TEST_F(GeosphereCmdTermTest, SwitchesOfTheWindowAndTheGameFlip)
{
    struct Case { const char* in; std::function<bool()> value; bool initial; };
    const Case cases[] = {
        {"switch_draw_GUI", [this] { return app.globeWindow()->IsInterfaceDrawn(); }, true},
        {"equip_all", [this] { return strat->equipment.showNonPlayerUnits; }, false},
        {"show_potential_missions", [this] { return strat->strategicAI.candidateMarkers; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.value(), c.initial);
        int result = 1;
        EXPECT_TRUE(Run(c.in, &result).empty());
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c.value(), !c.initial);
        EXPECT_TRUE(Run(std::string(c.in) + " extra").empty());   // the trailing token is ignored
        EXPECT_EQ(c.value(), c.initial);
    }
    // The game's toggle answers the new value.
    EXPECT_TRUE(strat->ToggleEquipmentRulesFlag());
    EXPECT_FALSE(strat->ToggleEquipmentRulesFlag());

    // Without an owner window the interface switch stays; without a game the game's switches stay.
    console->Rebind(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_TRUE(Run(c.in).empty());
        EXPECT_EQ(c.value(), c.initial);
    }
}

// The window's interface switch as the player sees it: the console drawn over the globe window's
// interface with the switch on, the window's own look gone with it off.
TEST(GeosphereCmdTermHook, SwitchDrawGUIHidesTheGlobeWindowsInterfaceOnTheScreen)
{
    ConsoleGame app;
    if (!app.Start(true, plat::Backend::Sdl))
        GTEST_SKIP() << app.shell.Failure();
    CGlobeScreen* window = app.globeWindow();
    ASSERT_TRUE(window->IsInterfaceDrawn());
    auto capture = [&app](const char* name) {
        app.shell.Frame();
        app.shell.Frame();
        EXPECT_EQ(app.shell.window->SaveScreenshot(name), 0);
        return ReadFile(name);
    };
    const std::string shown = capture("interface.tga");
    app.console()->Execute("switch_draw_GUI");
    EXPECT_FALSE(window->IsInterfaceDrawn());
    const std::string hidden = capture("no-interface.tga");
    app.console()->Execute("switch_draw_GUI");
    EXPECT_TRUE(window->IsInterfaceDrawn());
    const std::string again = capture("interface-again.tga");
    ASSERT_GT(shown.size(), 18u);
    EXPECT_NE(shown, hidden);
    EXPECT_EQ(shown, again);
}

// finish_trainings: every started training of the barracks completes and one dialog message lists
// them; soldiers without a training stay as they are.
TEST_F(GeosphereCmdTermTest, FinishTrainingsCompletesEveryStartedTrainingInOneMessage)
{
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(strat->barracks.AddUnit(1, 1, 0), k);
    for (int k = 0; k < 2; ++k) {
        CUnitTraining& training = strat->barracks.GetUnit(k)->GetCharacter()->trainings.trainings.at(size_t(k));
        training.improving = true;
        training.timeToImprove = 500 + k;
    }
    CUnitTrainings& idle = strat->barracks.GetUnit(2)->GetCharacter()->trainings;
    ASSERT_FALSE(idle.IsTraining());
    std::vector<int> levels;
    for (const CUnitTraining& training : idle.trainings)
        levels.push_back(training.level);
    const size_t queued = strat->dialogMessagesQueue.size();
    int result = 1;
    EXPECT_TRUE(Run("finish_trainings", &result).empty());
    EXPECT_EQ(result, 0);
    ASSERT_EQ(strat->dialogMessagesQueue.size(), queued + 1);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CUnitTraining& training = strat->barracks.GetUnit(k)->GetCharacter()->trainings.trainings.at(size_t(k));
        EXPECT_EQ(training.level, 1);
        EXPECT_FALSE(training.IsImproving());
    }
    for (size_t i = 0; i < idle.trainings.size(); ++i)
        EXPECT_EQ(idle.trainings[i].level, levels[i]) << i;
    // Nothing is training now: another line queues no message.
    Run("finish_trainings");
    EXPECT_EQ(strat->dialogMessagesQueue.size(), queued + 1);
}

// reload_all_programs on the window's GL context: every loaded program is read and built anew in
// its slot and still links; without an owner window nothing changes.
TEST(GeosphereCmdTermHook, ReloadAllProgramsBuildsTheProgramsAnew)
{
    ConsoleGame app;
    if (!app.Start(true, plat::Backend::Sdl))
        GTEST_SKIP() << app.shell.Failure();
    MaterialManager* materials = app.globeWindow()->GetDesktop()->GetMaterialManager();
    ASSERT_NE(materials, nullptr);
    ProgramManager* programs = materials->GetProgramManager();
    ASSERT_NE(programs, nullptr);
    const int id = programs->LoadProgram(PK_GLSL_VERTEX, "Share/Shaders/GLSL/colour.vert");
    ASSERT_GE(id, 0);
    const ProgramEntry* before = programs->GetProgram(id);
    ASSERT_NE(before, nullptr);
    if (before->pending) {   // a lazy manager builds it on first use: build it now
        ASSERT_EQ(programs->ReloadProgram(before->kind, before->fileName.c_str(), id), id);
    }
    before = programs->GetProgram(id);
    ASSERT_NE(before->handle, 0u);

    app.console()->Rebind(nullptr, nullptr);
    EXPECT_EQ(app.console()->Execute("reload_all_programs"), 0);
    EXPECT_EQ(programs->GetProgram(id), before);

    app.console()->Rebind(app.globeWindow(), nullptr);
    EXPECT_EQ(app.console()->Execute("reload_all_programs"), 0);
    const ProgramEntry* after = programs->GetProgram(id);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);   // a new entry in the same slot
    EXPECT_EQ(after->pending, 0);
    EXPECT_NE(after->handle, 0u);
    EXPECT_EQ(after->fileName, "Share/Shaders/GLSL/colour.vert");
    programs->ReleaseProgram(id);
}

// An unknown line typed into the application console is answered once: the console's "???" and
// not the window manager's "> ???" after it.
TEST_F(GeosphereCmdTermTest, AnUnknownTypedLineIsAnsweredOnce)
{
    app.ClearLog();
    app.Type("no_such_command 1 2");
    const std::vector<std::string> log = app.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "???");
    EXPECT_EQ(std::count(log.begin(), log.end(), "???"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "> ???"), 0);
    // A known line gets no question marks at all.
    app.ClearLog();
    app.Type("spaceship");
    for (const std::string& line : app.Log())
        EXPECT_EQ(line.find("???"), std::string::npos) << line;
}

namespace {

// A 24-bit TGA screenshot as rows from the top of the screen, three bytes (BGR) a pixel.
struct Screenshot
{
    int width = 0;
    int height = 0;
    std::string pixels;

    bool Read(const std::string& file)
    {
        const std::string bytes = ReadFile(file);
        if (bytes.size() < 18)
            return false;
        auto byte = [&bytes](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
        width = byte(12) | byte(13) << 8;
        height = byte(14) | byte(15) << 8;
        const size_t start = 18 + size_t(byte(0));
        const size_t row = size_t(width) * 3;
        if (byte(16) != 24 || bytes.size() < start + row * size_t(height))
            return false;
        const bool topDown = (byte(17) & 0x20) != 0;
        pixels.clear();
        for (int y = 0; y < height; ++y)
            pixels += bytes.substr(start + row * size_t(topDown ? y : height - 1 - y), row);
        return true;
    }
    std::string At(int x, int y) const { return pixels.substr((size_t(y) * size_t(width) + size_t(x)) * 3, 3); }
};

} // namespace

// The console open over the globe with the whole help list in it (far more lines than its log
// shows): the frame outside the console's rectangle is the frame before the console opened, pixel
// for pixel, so no scrolled-out line is drawn above or below the console. GEO_CONSOLE_HELP_PICTURE
// names a file that keeps the screenshot (for looking at it).
TEST(GeosphereCmdTermHook, TheHelpListStaysInsideTheConsole)
{
    ConsoleGame app;
    if (!app.Start(true, plat::Backend::Sdl))
        GTEST_SKIP() << app.shell.Failure();
    app.shell.Frame();
    app.shell.Frame();
    ASSERT_EQ(app.shell.window->SaveScreenshot("closed.tga"), 0);
    app.PressGrave();
    ASSERT_FALSE(app.consoleWnd()->IsHidden());
    app.Type("?");
    ASSERT_GE(app.Log().size(), 82u);
    app.shell.Frame();
    app.shell.Frame();
    ASSERT_EQ(app.shell.window->SaveScreenshot("open.tga"), 0);
    if (const char* keep = std::getenv("GEO_CONSOLE_HELP_PICTURE"))
        app.shell.window->SaveScreenshot(keep);

    Screenshot closed;
    Screenshot open;
    ASSERT_TRUE(closed.Read("closed.tga"));
    ASSERT_TRUE(open.Read("open.tga"));
    ASSERT_EQ(open.width, closed.width);
    ASSERT_EQ(open.height, closed.height);
    CGUIApplicationConsoleWnd* console = app.consoleWnd();
    const int left = console->GetAbsPosX();
    const int top = console->GetAbsPosY();
    const int right = left + console->GetWidth();
    const int bottom = top + console->GetHeight();
    int outside = 0;
    int inside = 0;
    for (int y = 0; y < open.height; ++y)
        for (int x = 0; x < open.width; ++x) {
            const bool changed = open.At(x, y) != closed.At(x, y);
            if (x >= left && x < right && y >= top && y < bottom)
                inside += changed;
            else
                outside += changed;
        }
    EXPECT_EQ(outside, 0) << "console at " << left << "," << top << " " << console->GetWidth() << "x"
                          << console->GetHeight();
    EXPECT_GT(inside, 0);   // the console itself is drawn
}
