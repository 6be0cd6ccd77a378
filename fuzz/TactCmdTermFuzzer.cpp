// Lines typed into the tactical debug console: every line of the input runs on a console bound to no
// game, and on one bound to a small mission of its own (a 12 x 12 room with a soldier of the
// player's and an enemy, the soldier the target unit), as 8-bit text and as UTF-16 text made from
// pairs of bytes, so that matching, quoting, over-long tokens, number scanning (non-finite ones
// included), the help filter and the handlers that reach the game, its units and their status
// effects all see arbitrary text. Lines that would write files only ever reach the debug folder.
#include "fuzz/FuzzSupport.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactCmdTerm.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/CUnitMngSeam.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("lines.txt", std::string("?\n?phys\nset_speed 100\nset_speed nan\nhurt_unit 1 2 3 4\n"
                                                    "kill_unit\nmass_hp\nfull_heal\naura_burn_unit\n"
                                                    "aura_panick_unit\naura_leadership_unit\nadd_item \"Tallow knife\"\n"
                                                    "equip_item 'Vessel rifle'\nstrike_down 1 2 3 inf\nfall_down\n"
                                                    "explode 0 0 0 1e38\nset_texs_scale 31\nswitch_to_camera 2147483647\n"
                                                    "rec_anim ../x.txt\nadd_unit Humans Male foo\nmake_holes\n"
                                                    "remove_player_unit 9\ndebug_show_tree -7\nkill_player_units\n"));
}

namespace {

// The room, its two units and the console bound to them; made anew for every input.
struct Mission
{
    Mission()
    {
        auto creator = std::make_unique<PlatformCreator>();
        SPlatformDef floor;
        floor.width = floor.height = 12;
        floor.axis = 2;
        floor.passable = 1;
        floor.ceiling = 6;
        creator->platforms.push_back(floor);
        auto* platforms = new CPlatformMng(&game, std::move(creator));
        game.SetManager(TMS_PLATFORM, platforms);
        auto* units = new CUnitMng(&game);
        game.SetManager(TMS_UNIT, units);
        platforms->SetShapes(units);
        platforms->ComputeAllFieldFlags();
        auto* paths = new CPathMng(&game, platforms);
        game.SetManager(TMS_PATH, paths);
        paths->SetUnits(units);
        game.BindManagers();
        seam.SetPlatforms(platforms);
        seam.SetUnits(units);
        game.SetManagerSeam(&seam);
        game.SetUnitSeam(&seam);
        game.SetDebugSeam(&seam);
        units->GetSquads() = {SUnitSquad{0, true, false}, SUnitSquad{2, false, true}};
        for (int i = 0; i < 2; ++i) {
            soldiers.push_back(std::make_unique<CStratUnit>(1, 1, i == 0 ? 0 : 2));
            CTactUnit* unit = units->CreateUnit(soldiers.back().get());
            unit->actSquad = i;
            unit->Place(SFieldId{0, 3 + 5 * i, 4}, 0);
        }
        units->AssignSquadSlot(0, 0);
        game.SetDebugUnit(0);
    }
    ~Mission()
    {
        game.SetManagerSeam(nullptr);
        game.SetUnitSeam(nullptr);
        game.SetDebugSeam(nullptr);
    }
    std::vector<std::unique_ptr<CStratUnit>> soldiers;   // outlive the game's units
    CUnitMngSeam seam;
    CTactGame game;
};

void RunLines(CTactCmdTerm& console, const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 32; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        console.Dispatch(line.substr(0, line.find('\0')).c_str());
        start = end + 1;
    }
    olk::CWString wide;
    for (size_t i = 0; i + 1 < size && i < 4096; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        wide.Append(unit);
    }
    console.ExecuteLine(wide);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    {
        CTactCmdTerm console(nullptr, nullptr);
        RunLines(console, data, size);
    }
    Mission mission;
    CTactCmdTerm console(nullptr, &mission.game);
    RunLines(console, data, size);
    for (int tick = 0; tick < 20; ++tick)
        mission.game.Tick();
    return 0;
}
