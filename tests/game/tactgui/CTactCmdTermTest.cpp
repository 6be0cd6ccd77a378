// The tactical debug console on the tactical window read from its shipped layout, on a desktop that
// is never shown: how the window makes and rebinds it, the help listing, how lines are parsed and
// dispatched (tables of a line in, its result and the console's answer), and the commands whose
// effect needs no loaded mission.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The command table in its registration order.
const char* const COMMANDS[CTactCmdTerm::COMMAND_COUNT] = {
    "wireframe", "normals", "boundbox", "node_boundbox", "hide", "unhide", "set_draw", "debug_info", "debug_draw",
    "debug_draw_bbox", "change_view", "debug_only_level", "debug_level", "debug_show_tree", "platforms", "path",
    "graph", "fields", "fields2", "ceiling", "dp", "dpl", "transparent", "hide_level", "unhide_level", "particle",
    "visibility", "billiard", "phys_edges", "phys_faces", "phys_bsp", "phys_hit_bone_id", "phys_impulse",
    "phys_num_bones", "phys_simple", "shadows", "init_shadows", "shadtexswitch", "shadtexshow", "game_camera",
    "switch_to_camera", "save_BSPtree", "save_scene", "make_holes", "debug_decal", "show_areas",
    "debug_door_fields", "footsteps", "skeletons", "set_speed", "level_plans", "debug_light", "show_lights",
    "unit_info", "path_info", "game_info", "no_vis", "move_type", "anim_smoothing", "anim_lifting",
    "set_texs_scale", "reload_all_texs", "logic", "coords", "draw_seen", "draw_seeing", "draw_unit_pos",
    "set_head_mode", "full_heal", "mass_hp", "untouch", "pseudo_damage", "ai_attack", "reload_all_programs",
    "debug_shapes", "debug_test_pathing", "add_unit", "add_player_unit", "remove_player_unit", "begin_add_units",
    "end_add_units", "kill_unit", "kill_player_units", "kill_nonplayer_units", "hurt_unit", "fall_down",
    "strike_down", "stand_up", "explode", "add_item", "equip_item", "mat_man_hash_stats", "next_phase",
    "toggle_shader_lights", "debug_falls", "aura_burn_unit", "aura_poison_unit", "aura_incap_unit",
    "aura_confuse_unit", "aura_paralyze_unit", "aura_willforce_unit", "aura_stabilise_unit",
    "aura_psiprotect_unit", "aura_hitbonus_unit", "aura_dmgbonus_unit", "aura_healbonus_unit", "aura_blind_unit",
    "aura_panick_unit", "aura_leadership_unit", "aura_enemybonus_unit", "toggle_end_of_mission_check",
    "only_lightmaps", "all_effects_off", "all_effects_on", "effect_off", "effect_on", "show_mode", "show_normal",
    "switch_debug_buttons", "decals", "mind_control", "enemy_mind_control", "stop_mind_control", "run_script",
    "run_script_by_name", "run_script_by_event_id", "run_script_by_event_string_id", "debug_entry_map",
    "debug_ground", "debug_ground_smm", "update_ground_smm", "set_ground_smm_height", "update_entry_map",
    "win_mission", "meminfo", "interface", "unplace", "unplace_enemies", "place_enemies", "views_debug_mode",
    "platform_find", "platform_marking", "add_training", "prt", "shaders_quality", "rec_anim", "pt", "bg_color",
    "enable_draw", "disable_draw", "no_phys", "enemy_info"};

// Looks for the first screen file whose window name matches and gives its layout as text. An
// unknown name gives an empty string and no failure here, so callers check what
// LoadDefinitionFromString returns.
std::string Layout(const char* window)
{
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == window)
            return screengen::WindowText(file, true);
    return "";
}

// The application console as the window manager prints to it: the lines, without line feeds.
class ConsoleLines : public IGUIConsole
{
public:
    // There is no console window behind this object; it only collects text.
    CGUIWnd* GetConsoleWindow() override { return nullptr; }
    void Print(const olk::CWString& text, bool) override
    {
        // Each character is cut down to one byte, which is enough for the plain ASCII answers
        // compared here.
        std::string line;
        for (const char16_t* c = text.c_str(); *c; ++c)
            line += char(*c);
        // Every trailing line feed goes, not just one, while a feed inside the text stays. One
        // Print call therefore makes exactly one entry, and the tests count answers by the size of
        // lines.
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    olk::CWString GetLastLine() override { return olk::CWString(); }
    std::vector<std::string> lines;
};

// Gives each test a window with a bound game, and the console that the window made for it. Members
// are destroyed in reverse order, so the window goes before the output and the desktop it was
// built on.
class TactConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop.GetGUIWndManager()->SetConsole(&output);
        window = std::make_unique<CTactGameWnd>(&desktop);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // half-read window or a null console.
        ASSERT_EQ(window->LoadDefinitionFromString(Layout("TactGameWnd").c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window.get());
        // Must come before the console is fetched: the window has no interpreter until it is given
        // its first game.
        window->SetGame(&game);
        // The window hands out a general interpreter, and the cast reaches the tactical one. Null
        // means either no interpreter or one of another type. The pointer is only borrowed.
        console = dynamic_cast<CTactCmdTerm*>(window->GetConsoleInterpreter());
        ASSERT_NE(console, nullptr);
    }
    // The output is declared after the desktop and so dies before it; without this the window
    // manager would be left holding a pointer to a destroyed console.
    void TearDown() override { desktop.GetGUIWndManager()->SetConsole(nullptr); }

    // The line's result; its answer is left in output.lines.
    int Run(const std::string& line)
    {
        // Answers of earlier lines are dropped, so what is found afterwards belongs to this line
        // alone.
        output.lines.clear();
        return console->Dispatch(line.c_str());
    }
    bool Answered(const char* text) const
    {
        // Exactly one printed line is accepted; a right answer followed by another line fails.
        return output.lines.size() == 1 && output.lines[0] == text;
    }
    // The values the named command parsed last.
    const CmdTermBase::Arg* Values(const char* name) const
    {
        // A linear search by exact name. The array stays with the command, and an unknown name
        // gives null, so callers that index the result at once must pass a registered name.
        for (int i = 0; i < console->GetCommandCount(); ++i)
            if (std::string(console->GetCommand(i).name) == name)
                return console->GetCommand(i).values.get();
        return nullptr;
    }

    ControlTestDesktop desktop;
    ConsoleLines output;
    std::unique_ptr<CTactGameWnd> window;
    CTactGame game;
    CTactCmdTerm* console = nullptr;
};

TEST(TactConsoleMaking, TheWindowMakesItForItsFirstGameAndRebindsItAfter)
{
    ControlTestDesktop desktop;
    CTactGameWnd window(&desktop);
    ASSERT_EQ(window.LoadDefinitionFromString(Layout("TactGameWnd").c_str()), 0);
    // A null game does not create the console; only the first real one does.
    window.SetGame(nullptr);
    EXPECT_EQ(window.GetConsoleInterpreter(), nullptr) << "no game met yet";
    CTactGame first;
    CTactGame second;
    window.SetGame(&first);
    auto* console = dynamic_cast<CTactCmdTerm*>(window.GetConsoleInterpreter());
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetGame(), &first);
    EXPECT_EQ(console->GetOwnerWindow(), &window);
    EXPECT_EQ(console->GetCommandCount(), CTactCmdTerm::COMMAND_COUNT);
    window.SetGame(&second);
    // The same object is kept when the game changes, so a pointer fetched earlier, like the
    // fixture's, stays usable.
    EXPECT_EQ(window.GetConsoleInterpreter(), console);
    EXPECT_EQ(console->GetGame(), &second);
    // Unbinding clears the console's game but not the console itself. Both games are declared
    // after the window and are destroyed before it, so the window ends here bound to neither.
    window.SetGame(nullptr);
    EXPECT_EQ(window.GetConsoleInterpreter(), console);
    EXPECT_EQ(console->GetGame(), nullptr) << "a console never keeps a game that is gone";
}

TEST_F(TactConsole, AQuestionMarkListsEveryCommandInRegistrationOrder)
{
    EXPECT_EQ(Run("?"), 0);
    // Fatal on a wrong count, because the lines are indexed below.
    ASSERT_EQ(output.lines.size(), size_t(CTactCmdTerm::COMMAND_COUNT));
    EXPECT_EQ(output.lines[0], "> wireframe              [ sets or unsets wireframe ]");
    for (int i = 0; i < CTactCmdTerm::COMMAND_COUNT; ++i) {
        // The same run of spaces follows every name whatever its length, so the listing is not
        // aligned in columns. Only this head and the closing bracket are compared; the help text
        // between them is left free.
        const std::string head = std::string("> ") + COMMANDS[i] + "              [ ";
        EXPECT_EQ(output.lines[size_t(i)].compare(0, head.size(), head), 0) << output.lines[size_t(i)];
        EXPECT_EQ(output.lines[size_t(i)].back(), ']');
    }
    // Entry 49 counted from zero is set_speed in COMMANDS, so this pins the position as well as
    // the full text.
    EXPECT_EQ(output.lines[49], "> set_speed              [ set game speed (0.1 - 50, default = 10) ]");
}

TEST_F(TactConsole, APrefixListsItsCommandsCaseSensitively)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"?phys",
         {"phys_edges", "phys_faces", "phys_bsp", "phys_hit_bone_id", "phys_impulse", "phys_num_bones", "phys_simple"}},
        {"?PHYS", {}},
        {"?run_script_by_event",
         {"run_script_by_event_id", "run_script_by_event_string_id"}},
        {"?nothing_starts_so", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), 0);
        ASSERT_EQ(output.lines.size(), c.names.size());
        // The two extra characters are the "> " before the name: for phys_edges the first 12
        // characters of the line are compared.
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(output.lines[i].compare(0, c.names[i].size() + 2, "> " + c.names[i]), 0) << output.lines[i];
    }
}

// The cases run in order on one game and build on each other: a refused line must leave the rate
// of the last accepted one, which is why 15 stays through the failures after "set_speed 15".
// Reordering the rows changes what they should expect.
TEST_F(TactConsole, LinesAreParsedIntoTheirCommandsArguments)
{
    game.SetTickRate(10.0f);
    struct Case
    {
        std::string line;
        int result;
        float rate;   // the tick rate after the line
        // A thousand divided by the rate, rounded up: 15 gives 66.7 and so 67, 30 gives 33.3 and
        // so 34, while 25 gives exactly 40.
        int stepMs;
    };
    // Finite numbers outside 0.1 to 50 are pulled to the nearer limit, so 100 becomes 50 and 0
    // becomes 0.1. A missing number, a word, nan and the infinities are refused instead. Command
    // names are case-sensitive, and surplus words or spaces do no harm.
    const Case cases[] = {
        {"set_speed 100", 0, 50.0f, 20},
        {"set_speed 0", 0, 0.1f, 10000},
        {"set_speed 15", 0, 15.0f, 67},
        {"set_speed", -1, 15.0f, 67},
        {"set_speed abc", -1, 15.0f, 67},
        {"set_speed nan", -1, 15.0f, 67},
        {"set_speed inf", -1, 15.0f, 67},
        {"set_speed -inf", -1, 15.0f, 67},
        {"SET_SPEED 20", -1, 15.0f, 67},
        {"set_speed 30 and more", 0, 30.0f, 34},
        {"  set_speed   25  ", 0, 25.0f, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.result);
        if (c.result != 0)
            EXPECT_TRUE(Answered("???"));
        else
            EXPECT_TRUE(output.lines.empty());
        EXPECT_FLOAT_EQ(game.GetTickRate(), c.rate);
        EXPECT_EQ(game.GetStepMs(), c.stepMs);
    }
}

TEST_F(TactConsole, WrongArgumentsEndLikeAnUnknownWord)
{
    const std::string longWord(5000, 'x');
    const char* const refused[] = {"hurt_unit 1 2", "hurt_unit 1 two 3", "bg_color 255 0", "strike_down 1 2 3",
                                   "strike_down 1 2 nan 1", "explode inf 0 0 1", "phys_impulse nan",
                                   "set_ground_smm_height inf", "no_such_command", "", "   "};
    for (const char* line : refused) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(line), -1);
        EXPECT_TRUE(Answered("???"));
    }
    // A word of 5000 characters is refused wherever it stands: as the command, as an argument, and
    // even as surplus text after a complete set_speed, where shorter words are ignored.
    for (const std::string& line : {longWord, "add_item " + longWord, "set_speed 1 " + longWord}) {
        // Keeps the 5000 characters out of the failure message.
        SCOPED_TRACE(line.substr(0, 20));
        EXPECT_EQ(Run(line), -1);
        EXPECT_TRUE(Answered("???"));
    }
}

TEST_F(TactConsole, QuotesKeepAnArgumentWhole)
{
    // Result 0 shows only that the line was parsed and dispatched, so the stored values are read
    // to see how it was split. Double and single quotes both work and are not part of the value.
    EXPECT_EQ(Run("add_item \"Tallow knife\""), 0);
    EXPECT_STREQ(Values("add_item")[0].GetString(), "Tallow knife");
    EXPECT_EQ(Run("equip_item 'Vessel rifle' extra words"), 0);
    EXPECT_STREQ(Values("equip_item")[0].GetString(), "Vessel rifle");
    // An unquoted argument ends at the next space, so "words" does not join it.
    EXPECT_STREQ(Values("equip_item")[1].GetString(), "extra");
    // Four numbers: the first three are the damages, the fourth the trailing word.
    EXPECT_EQ(Run("hurt_unit 1 2 3 4"), 0);
    const CmdTermBase::Arg* hurt = Values("hurt_unit");
    EXPECT_EQ(hurt[0].intValue, 1);
    EXPECT_EQ(hurt[1].intValue, 2);
    EXPECT_EQ(hurt[2].intValue, 3);
    // The fourth value is kept as text even when it looks like a number.
    EXPECT_STREQ(hurt[3].GetString(), "4");
    // A command without arguments runs whatever follows its word; add_training reads the next one.
    EXPECT_EQ(Run("add_training COMMANDO RUNNER"), 0);
    EXPECT_STREQ(Values("add_training")[0].GetString(), "COMMANDO");
}

// Every command, given arguments of its letters, is handled by a console bound to no game and by
// one bound to an empty game, and changes nothing it cannot reach.
TEST(TactConsoleWithoutMission, EveryCommandIsHandledWithoutAGameOrAWindow)
{
    // Stands for a game with nothing loaded; the loop first runs without any game, then with this
    // one.
    CTactGame empty;
    // The cast gives both list entries the same type, without which the loop's list could not be
    // deduced.
    for (CTactGame* game : {static_cast<CTactGame*>(nullptr), &empty}) {
        CTactCmdTerm console(nullptr, game);
        ASSERT_EQ(console.GetCommandCount(), CTactCmdTerm::COMMAND_COUNT);
        for (int i = 0; i < console.GetCommandCount(); ++i) {
            const auto& command = console.GetCommand(i);
            // Ties COMMANDS to the real registration order, which the help listing is also
            // compared with.
            EXPECT_STREQ(command.name, COMMANDS[i]);
            std::string line = command.name;
            // One argument is added for each type letter: 1.5 for f, a path below the debug folder
            // for s, and 1 for anything else. The set_speed line thus becomes "set_speed 1.5".
            for (const char* letter = command.argTypes; *letter; ++letter)
                line += *letter == 'f' ? " 1.5" : *letter == 's' ? " debug/x.txt" : " 1";
            SCOPED_TRACE(line);
            EXPECT_EQ(console.Dispatch(line.c_str()), 0);
        }
    }
    // Shows that set_speed did reach the empty game; 1.5 lies within the limits and is stored
    // unchanged.
    EXPECT_FLOAT_EQ(empty.GetTickRate(), 1.5f);
}

TEST_F(TactConsole, SwitchesOfTheGameFlipAndFlipBack)
{
    struct Case
    {
        const char* line;
        // The state is read anew at each call, so one entry serves before, between and after the
        // two runs.
        std::function<bool()> read;
    };
    // Held by reference, because the lambdas below must see the changes each command makes.
    const STactDebugState& debug = game.GetDebugState();
    const Case cases[] = {
        {"platforms", [&] { return game.IsDebugOverlayOn(TDO_PLATFORM_STRUCTURE); }},
        {"path", [&] { return game.IsDebugOverlayOn(TDO_PLAN_PATH); }},
        {"graph", [&] { return game.IsDebugOverlayOn(TDO_NODE_INFO_TREE); }},
        {"fields", [&] { return game.IsDebugOverlayOn(TDO_PLATFORM_FIELDS); }},
        {"fields2", [&] { return game.IsDebugOverlayOn(TDO_PLATFORM_LEVEL); }},
        {"show_areas", [&] { return game.IsDebugOverlayOn(TDO_AREAS); }},
        {"debug_ground_smm", [&] { return game.IsDebugOverlayOn(TDO_GROUND_MATERIALS); }},
        {"billiard", [&] { return debug.pushMode; }},
        {"no_vis", [&] { return debug.seeEnemies; }},
        {"pseudo_damage", [&] { return debug.pseudoDamage; }},
        {"ai_attack", [&] { return debug.aiAttack; }},
        {"toggle_end_of_mission_check", [&] { return !debug.endOfMissionCheck; }},
        {"no_phys", [&] { return debug.noPhysics; }},
        {"unit_info", [&] { return game.IsDebugTextVisible(1); }},
        {"game_info", [&] {
             // Four texts are switched by one command. The joined value is true only when all four
             // are on, so the false checks prove no more than that one of them is off.
             return game.IsDebugTextVisible(0) && game.IsDebugTextVisible(3) && game.IsDebugTextVisible(4) &&
                    game.IsDebugTextVisible(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each switch has to start off; the end-of-mission check starts on and is therefore read
        // negated. The second run puts the state back for the cases that follow on the same game.
        EXPECT_FALSE(c.read());
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_TRUE(c.read());
        EXPECT_EQ(Run(c.line), 0);
        EXPECT_FALSE(c.read());
    }
}

TEST_F(TactConsole, SettersStoreTheirValues)
{
    const int start = game.GetDebugState().holeMode;
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        Run("make_holes");
        modes.push_back(game.GetDebugState().holeMode);
    }
    // Each run moves one mode on and wraps after 2. Since the third run gives 0 and equals the
    // starting mode, the cycle is 0, 1, 2, 0.
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(game.GetDebugState().holeMode, start);
    EXPECT_EQ(Run("debug_decal 7"), 0);
    EXPECT_EQ(game.GetDebugState().decalMaterial, 7);
    // Negative numbers are parsed and stored as they are.
    EXPECT_EQ(Run("debug_decal -1"), 0);
    EXPECT_EQ(game.GetDebugState().decalMaterial, -1);
    EXPECT_EQ(Run("set_ground_smm_height 12.5"), 0);
    EXPECT_FLOAT_EQ(game.GetDebugState().groundMapHeight, 12.5f);
}

TEST_F(TactConsole, TheWindowsPartsFollowTheirCommands)
{
    EXPECT_FALSE(window->IsDebugContainerShown());
    EXPECT_EQ(Run("switch_debug_buttons"), 0);
    EXPECT_TRUE(window->IsDebugContainerShown());
    EXPECT_EQ(Run("switch_debug_buttons"), 0);
    EXPECT_FALSE(window->IsDebugContainerShown());

    EXPECT_EQ(Run("interface"), 0);
    EXPECT_TRUE(window->IsInterfaceHidden());
    EXPECT_EQ(Run("interface"), 0);
    EXPECT_FALSE(window->IsInterfaceHidden());

    EXPECT_EQ(Run("bg_color 255 0 0"), 0);
    // Starting values no colour given here can produce, so a call that wrote nothing would be
    // noticed.
    float r = -1, g = -1, b = -1;
    desktop.GetClearColor(r, g, b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    // Each component is divided by 255: 51 gives 0.2 and 510 gives 2.
    EXPECT_EQ(Run("bg_color 0 51 510"), 0);
    desktop.GetClearColor(r, g, b);
    EXPECT_FLOAT_EQ(g, 0.2f);
    EXPECT_FLOAT_EQ(b, 2.0f) << "the colour is not clamped";
}

// Tried are an absolute path, a climb out of the folder, a climb hidden behind the right folder
// name, a drive path and a bare file name. A refusal still returns 0, since the line itself was
// well formed; only the printed answer shows it.
TEST_F(TactConsole, FileCommandsWriteOnlyBelowTheDebugFolder)
{
    for (const char* path : {"/tmp/anim.txt", "../x.txt", "debug/../x.txt", "c:\\anim.txt", "anim.txt"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Run(std::string("rec_anim ") + path), 0);
        ASSERT_EQ(output.lines.size(), 1u);
        // Searching backwards from position 0 can match only there, so this tests how the line
        // starts.
        EXPECT_EQ(output.lines[0].rfind("Refused", 0), 0u) << output.lines[0];
    }
    // A path the console takes, with no unit to take the animation from: nothing is said or written.
    EXPECT_EQ(Run("rec_anim debug/anim.txt"), 0);
    EXPECT_TRUE(output.lines.empty());
}

TEST_F(TactConsole, MeminfoWritesItsReportToTheConsole)
{
    EXPECT_EQ(Run("meminfo"), 0);
    // Fatal, because back() on an empty vector is undefined. The figures are not compared; only
    // the closing line's start is.
    ASSERT_FALSE(output.lines.empty());
    EXPECT_EQ(output.lines.back().rfind("Total: ", 0), 0u) << output.lines.back();
}

}   // namespace
