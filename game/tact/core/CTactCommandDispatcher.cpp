/*
 * Turns numbered player commands into calls on the game, its cameras and its units, and translates
 * between command ids and key-map names. A press is sorted in three steps: camera ids, then the
 * block of per-unit ids decoded by arithmetic, then a switch for the rest. A release matters only
 * for commands that are held, such as camera moves, free rotation, the facing gesture and the
 * drag. The ids link the name table, the press and the release, so a renumbered command has to
 * change in all three places.
 */
#include "game/tact/core/CTactCommandDispatcher.h"

#include "game/tact/scene/CCameraMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"

#include <array>
#include <cstring>
#include <string>

namespace {

// Valid ids are 0 to 142. The array index is not checked while the table is filled, so a new id
// above that needs a larger count first.
constexpr int COMMAND_COUNT = 143;

// The key-map names by command id; ids without a name stay null.
const std::array<std::string, COMMAND_COUNT>& Names()
{
    // Built once, on first use, and kept until the program ends, so the character pointers handed
    // out by TactCommandName stay valid.
    static const std::array<std::string, COMMAND_COUNT> names = [] {
        std::array<std::string, COMMAND_COUNT> n;
        // The ids are written as text so that id and name fit one array of string pairs; stoi
        // turns them back into indices.
        const char* const fixed[][2] = {
            {"0", "ID_SYSTEM_QUICK_LOAD"}, {"1", "ID_SYSTEM_QUICK_SAVE"},
            {"2", "ID_STRAFE_CAMERA_LEFT"}, {"3", "ID_STRAFE_CAMERA_RIGHT"}, {"4", "ID_STRAFE_CAMERA_UP"},
            {"5", "ID_STRAFE_CAMERA_DOWN"}, {"6", "ID_ROTATE_CAMERA_LEFT"}, {"7", "ID_ROTATE_CAMERA_RIGHT"},
            {"8", "ID_ROTATE_CAMERA_UP"}, {"9", "ID_ROTATE_CAMERA_DOWN"}, {"10", "ID_ELEVATE_CAMERA_UP"},
            {"11", "ID_ELEVATE_CAMERA_DOWN"}, {"12", "ID_CAMERA_FREE_ROTATE"}, {"13", "ID_CAMERA_SLOW_MODE"},
            {"14", "ID_CAMERA_MOVE_TO_PREVIOUS_STATE"}, {"15", "ID_RESET_CAMERA"},
            {"30", "ID_TACTICAL_GO_GAME"}, {"31", "ID_TACTICAL_PAUSE_GAME"}, {"32", "ID_TACTICAL_GOPAUSE_GAME"},
            {"33", "ID_TACTICAL_LEVEL_DOWN"}, {"34", "ID_TACTICAL_LEVEL_UP"},
            {"35", "ID_TACTICAL_SET_LEVEL_0"}, {"36", "ID_TACTICAL_SET_LEVEL_1"},
            {"37", "ID_TACTICAL_SET_LEVEL_2"}, {"38", "ID_TACTICAL_SET_LEVEL_3"},
            {"39", "ID_TACTICAL_SELECT_ALL_UNITS"}, {"40", "ID_TACTICAL_SAVE_SELECT_GROUP1"},
            {"41", "ID_TACTICAL_SAVE_SELECT_GROUP2"}, {"42", "ID_TACTICAL_SAVE_SELECT_GROUP3"},
            {"43", "ID_TACTICAL_LOAD_SELECT_GROUP1"}, {"44", "ID_TACTICAL_LOAD_SELECT_GROUP2"},
            {"45", "ID_TACTICAL_LOAD_SELECT_GROUP3"}, {"81", "ID_TACTICAL_OPEN_EQUIPMENT"},
            {"82", "ID_TACTICAL_UNIT_EQUIPMENT"}, {"83", "ID_TACTICAL_DEFAULT_MOUSE_ACTION"},
            {"84", "ID_TACTICAL_SELECT_MOUSE_ACTION"}, {"85", "ID_TACTICAL_APPEND_OR_REMOVE_SELECT_MOUSE_ACTION"},
            {"86", "ID_TACTICAL_DEFAULT_REPLACE_MOUSE_ACTION"}, {"87", "ID_TACTICAL_DEFAULT_ADD_MOUSE_ACTION"},
            {"88", "ID_TACTICAL_DRAG_SELECTION"}, {"90", "ID_TACTICAL_PLAN_WATCH"},
            {"91", "ID_TACTICAL_APPEND_PLAN_WATCH"}, {"92", "ID_TACTICAL_REPLACE_PLAN_WATCH"},
            {"93", "ID_TACTICAL_PLAN_WAIT"}, {"94", "ID_TACTICAL_APPEND_PLAN_WAIT"},
            {"95", "ID_TACTICAL_REPLACE_PLAN_WAIT"}, {"96", "ID_TACTICAL_PLAN_SWAP"},
            {"97", "ID_TACTICAL_APPEND_PLAN_SWAP"}, {"98", "ID_TACTICAL_REPLACE_PLAN_SWAP"},
            {"99", "ID_TACTICAL_SET_RELOAD_ACTION"}, {"100", "ID_TACTICAL_APPEND_PLAN_RELOAD"},
            {"101", "ID_TACTICAL_REPLACE_PLAN_RELOAD"}, {"102", "ID_TACTICAL_UPDATE_MODIFIER"},
            {"103", "ID_TACTICAL_PLAN_SWAP_SLOT"}, {"104", "ID_TACTICAL_PLAN_CHANGE_ITEM_MODE_SLOT"},
            {"105", "ID_TACTICAL_PLAN_CANCEL_PLAN"}, {"106", "ID_TACTICAL_PLAN_CANCEL_LAST_PLAN"},
            {"107", "ID_TACTICAL_SET_ATTACK_ACTION"}, {"108", "ID_TACTICAL_SET_MOVE_ACTION"},
            {"109", "ID_TACTICAL_SET_USE_ACTION"}, {"110", "ID_TACTICAL_SET_DEFAULT_ACTION"},
            {"111", "ID_TACTICAL_PLAN_STAND_UP"}, {"112", "ID_TACTICAL_APPEND_PLAN_STAND_UP"},
            {"113", "ID_TACTICAL_REPLACE_PLAN_STAND_UP"}, {"114", "ID_TACTICAL_PLAN_KNEEL_DOWN"},
            {"115", "ID_TACTICAL_APPEND_PLAN_KNEEL_DOWN"}, {"116", "ID_TACTICAL_REPLACE_PLAN_KNEEL_DOWN"},
            {"117", "ID_TACTICAL_PLAN_LIE_DOWN"}, {"118", "ID_TACTICAL_APPEND_PLAN_LIE_DOWN"},
            {"119", "ID_TACTICAL_REPLACE_PLAN_LIE_DOWN"}, {"120", "ID_TACTICAL_SET_AIM_MODE_FAST"},
            {"121", "ID_TACTICAL_SET_AIM_MODE_SLOW"}, {"122", "ID_TACTICAL_SET_SPEED_SLOW"},
            {"123", "ID_TACTICAL_SET_SPEED_NORMAL"}, {"124", "ID_TACTICAL_SET_SPEED_FAST"},
            {"125", "ID_TACTICAL_DEBUG_REPLACE_UNIT"}, {"126", "ID_DEBUG_CLEAR_PERF"},
            {"127", "ID_MINIMAP_SHOW"}, {"128", "ID_MINIMAP_RESET_CAMERA"}, {"129", "ID_MINIMAP_2D_ON"},
            {"130", "ID_MINIMAP_2D_OFF"}, {"131", "ID_MINIMAP_LOCKCAMERA_ONOFF"},
            {"133", "ID_VIEW_MODE_NORMAL"}, {"134", "ID_VIEW_MODE_LOS"}, {"135", "ID_VIEW_MODE_ENEMY_LOS"},
            {"136", "ID_VIEW_MODE_INFRA"}, {"137", "ID_VIEW_MODE_PSI"}, {"138", "ID_VIEW_MODE_NIGHT"},
            {"139", "ID_SET_DEPLOYMENT_POS"}};
        for (const auto& entry : fixed)
            n[size_t(std::stoi(entry[0]))] = entry[1];
        const char* const runs[] = {"ID_TACTICAL_SELECT_UNIT_", "ID_TACTICAL_PLUSMINUS_SELECT_UNIT_",
                                    "ID_TACTICAL_MOVETO_AND_SELECT_UNIT_", "ID_TACTICAL_MOVE_TO_ALIEN_",
                                    "ID_TACTICAL_MOVE_TO_PREV_ALIEN_"};
        // Fills ids 46 to 80, seven for each of the five prefixes. Run 2 with unit 3 gives 46 + 14
        // + 3 = 63, and its name ends in 4 because names count from 1 while slots count from 0.
        // The order of the prefixes must match the cases in OnCommand.
        for (int run = 0; run < 5; ++run)
            for (int unit = 0; unit < 7; ++unit)
                n[size_t(46 + run * 7 + unit)] = std::string(runs[run]) + std::to_string(unit + 1);
        return n;
    }();
    return names;
}

}   // namespace

const char* TactCommandName(int id)
{
    if (id < 0 || id >= COMMAND_COUNT)
        return nullptr;
    const std::string& name = Names()[size_t(id)];
    // An id inside the range can still be nameless, such as 89, and gives null like one outside
    // it. The text belongs to the table, so callers must not free it.
    return name.empty() ? nullptr : name.c_str();
}

int TactCommandIdByName(const char* name)
{
    // The empty name has to be refused here: unnamed ids hold empty strings, so the search would
    // otherwise return 16, the first of them.
    if (!name || !*name)
        return -1;
    const auto& names = Names();
    // The comparison is exact, including upper and lower case.
    for (int id = 0; id < COMMAND_COUNT; ++id)
        if (names[size_t(id)] == name)
            return id;
    return -1;
}

void CTactCommandDispatcher::Reset()
{
    // Only the dispatcher's own state is cleared; the cameras get no release for a command still
    // held.
    mousePressed = false;
    freeRotateHeld = false;
    openEquipmentRequested = false;
    targetFlag = false;
    dragPressed = false;
    dragActive = false;
    facingDirection = -1;
}

void CTactCommandDispatcher::OnCommand(int id, int a, int b, int c, int d)
{
    CCameraMng* cameras = m_game.GetCameraMng();
    // A position becomes a fraction of the window size: a = 400 with c = 800 gives 0.5. Converting
    // before the division keeps the fraction, and a size of 0 gives 0 instead of dividing by it.
    const float u = c != 0 ? float(a) / float(c) : 0.0f;
    const float v = d != 0 ? float(b) / float(d) : 0.0f;
    // Id 12 is left out because it must also set freeRotateHeld in the switch. The return applies
    // without cameras too, so these ids end here either way.
    if ((id >= 2 && id <= 11) || (id >= 13 && id <= 15)) {
        if (cameras)
            cameras->OnCommandPress(id);
        return;
    }
    if (id >= 46 && id <= 80) {
        // The remainder is the slot and the quotient the action. For id 63, 63 - 46 = 17 gives
        // slot 3 and action 2, which selects that slot and focuses on it.
        const int slot = (id - 46) % 7;
        switch ((id - 46) / 7) {
        case 0: m_game.SelectUnit(slot); break;
        case 1: m_game.SelectSlot(slot, true, false); break;
        case 2: m_game.SelectSlotAndFocus(slot, false); break;
        case 3: m_game.LookAtSeenEnemy(slot, false); break;
        // Only quotient 4 arrives here, ids 74 to 80, since the largest offset is 34. It differs
        // from case 3 just in the last argument.
        default: m_game.LookAtSeenEnemy(slot, true); break;
        }
        return;
    }
    CTactUnitSeam* units = m_game.GetUnitSeam();
    const bool anySquad = m_game.AnySquadSlotHoldsUnit();
    switch (id) {
    case 12:
        freeRotateHeld = true;
        if (cameras)
            cameras->OnCommandPress(12);
        break;
    case 30: m_game.ResumeGame(); break;
    case 31: m_game.PauseAndCheckObjectives(); break;
    case 32: m_game.TogglePause(); break;
    case 33:
        // Tested before the change, so at level 0 the command does nothing; the next case does the
        // same at the top level, one below the count.
        if (units && units->GetLevel() - 1 >= 0)
            units->SetLevel(units->GetLevel() - 1);
        break;
    case 34:
        if (units && units->GetLevel() + 1 < units->GetLevelCount())
            units->SetLevel(units->GetLevel() + 1);
        break;
    // Ids 35 to 38 become levels 0 to 3.
    case 35: case 36: case 37: case 38: m_game.SetLevel(id - 35); break;
    case 39: m_game.SelectAll(); break;
    case 40: case 41: case 42:
        if (anySquad)
            units->SaveSelectionGroup(id - 39);
        break;
    case 43: case 44: case 45:
        if (anySquad)
            units->RecallSelectionGroup(id - 42);
        break;
    case 81: m_game.RequestEquipment(); break;
    case 83: case 86: case 87:
        // The mode is 0 for the plain action, 1 for add and 2 for replace. Ids 86 and 87 come in
        // the opposite order, hence the explicit choice instead of a subtraction.
        m_game.OnMouseAction(u, v, id == 83 ? 0 : id == 86 ? 2 : 1);
        // Begun after the action, at the same point; the release of any of these three ids ends
        // the gesture.
        m_game.BeginFacingGesture(u, v);
        break;
    case 84: case 85: m_game.ClickSelect(u, v, id == 85); break;
    case 88: m_game.DragStart(a, b, c, d); break;
    // The offset tells the variants apart: 0 plain, 1 append, 2 replace. Wait, swap and reload
    // below use the same scheme.
    case 90: case 91: case 92:
        if (units)
            units->PlanWatch(id - 90);
        break;
    case 93: case 94: case 95:
        if (units)
            units->PlanWait(id - 93);
        break;
    case 96: case 97: case 98:
        if (units)
            units->PlanSwap(id - 96);
        break;
    case 99: case 100: case 101:
        if (units)
            units->PlanReload(id - 99);
        break;
    case 105:
        if (units)
            units->CancelPlans();
        break;
    case 106:
        if (units)
            units->CancelLastPlan();
        break;
    case 107: m_game.SetAttackAction(); break;
    case 108: m_game.SetMouseActionMode(1); break;
    case 109: m_game.SetMouseActionMode(2); break;
    case 110:
        // The right button is bound to this command as well as to the mouse action: while the debug
        // console's unit creation is armed (mode 3) the click only places the unit, and the creation
        // ends as the mouse action leaves it (after one unit, or at end_add_units for a series).
        if (m_game.GetMouseActionMode() != 3)
            m_game.SetMouseActionMode(4);
        break;
    // All three ids set the same stance: unlike the watch and wait plans, the append and replace
    // variants are not told apart. Kneeling and lying down below work alike.
    case 111: case 112: case 113:
        if (units)
            units->SetPlanningStance(2);
        break;
    case 114: case 115: case 116:
        if (units)
            units->SetPlanningStance(3);
        break;
    case 117: case 118: case 119:
        if (units)
            units->SetPlanningStance(4);
        break;
    case 120: case 121:
        // The values run against the ids: 120, fast, passes 1 and 121, slow, passes 0.
        if (units)
            units->SetPlanningAimMode(id == 120 ? 1 : 0);
        break;
    // Ids 122 to 124 become speeds 1 to 3, from slow to fast.
    case 122: case 123: case 124: m_game.SetGameSpeed(id - 121); break;
    case 125: m_game.DebugReplaceUnit(u, v); break;
    case 127: m_game.ToggleMinimap(); break;
    case 129: case 130:
        if (cameras) {
            // The plan view is set before the mode changes. Both ids enter the minimap orbit mode,
            // so switching 2D off also leads there.
            cameras->SetMinimapPlanView(id == 129);
            cameras->SetMode(CCameraMng::MINIMAP_ORBIT);
        }
        break;
    case 133: case 134: case 135: case 136: case 137: case 138:
        if (units)
            units->SetViewMode(id - 133);
        break;
    case 139: m_game.SetDeploymentPosition(a, b, c, d); break;
    case 141: m_game.ReadEventOptions(); break;
    default: break;   // 16..29, 82, 89, 102..104, 126, 128, 131, 132, 140 and the rest
    }
}

void CTactCommandDispatcher::OnCommandRelease(int id, int a, int b, int c, int d)
{
    // No release outside 2 to 88 has an effect, so the rest are dropped before the cameras are
    // fetched.
    if (id < 2 || id > 88)
        return;
    CCameraMng* cameras = m_game.GetCameraMng();
    // Ids 14 and 15 act on the press alone and are missing here on purpose of the range; 12 has
    // its own branch to clear its flag.
    if ((id >= 2 && id <= 11) || id == 13) {
        if (cameras)
            cameras->OnCommandRelease(id);
    } else if (id == 12) {
        freeRotateHeld = false;
        if (cameras)
            cameras->OnCommandRelease(12);
    } else if (id == 83 || id == 86 || id == 87) {
        // The end point uses the same fractions as the press, again with 0 for a zero size, so
        // both ends of the gesture are in the same units.
        m_game.EndFacingGesture(c != 0 ? float(a) / float(c) : 0.0f, d != 0 ? float(b) / float(d) : 0.0f);
    } else if (id == 88) {
        // The drag gets the raw position and size, as DragStart did, not the fractions.
        m_game.DragEnd(a, b, c, d);
    }
}
