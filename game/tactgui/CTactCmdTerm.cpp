/*
 * Fills a debug console with its command table and gives the command handlers shared helpers for
 * reaching the game. Each table entry ties a typed name to an argument pattern, a help text and a
 * member function. The helpers start from the window and game pointers and return null, an empty
 * list or do nothing when a link in the chain is absent. Those two pointers are the shared state:
 * Rebind swaps them for a new window and game while the table, filled once in the constructor,
 * stays as it is.
 */
#include "game/tactgui/CTactCmdTerm.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <cstring>

// Both pointers are only stored; the destructor deletes neither. Either may be null as far as the
// helpers go, since Units, Scene and Desktop test them before use.
CTactCmdTerm::CTactCmdTerm(CTactGameWnd* ownerWindow, CTactGame* game) : m_ownerWindow(ownerWindow), m_game(game)
{
    // The window is passed on here besides being kept in m_ownerWindow, so the two must change
    // together; Rebind repeats both steps for that reason.
    SetOwnerWindow(ownerWindow);
    // The one place the table is filled. Rebind relies on this and adds nothing, so a console that
    // serves several windows in turn keeps a single set of entries.
    RegisterCommands();
}

// Ends only what the console itself set up; the window and the game belong to others.
CTactCmdTerm::~CTactCmdTerm()
{
    // Counterpart of RegisterCommands in the constructor. It runs in the destructor's body, while
    // this object's members still exist.
    DestroyCommands();
}

// Points an existing console at another window and game. The entries hold member functions, not
// the old pointers, and the helpers read m_game and m_ownerWindow afresh on each call, so the next
// command that uses them works on the new game. Unit or scene pointers obtained before the call
// still belong to the old one.
void CTactCmdTerm::Rebind(CTactGameWnd* ownerWindow, CTactGame* game)
{
    m_ownerWindow = ownerWindow;
    m_game = game;
    SetOwnerWindow(ownerWindow);
}

// Returns a console for the window, reusing the given one when it is already of this class. The
// result is either that same object or a newly allocated one, so the caller compares it with what
// it passed in to know whether it has received a new object to own.
CTactCmdTerm* CTactCmdTerm::MakeForWindow(CTactGameWnd* window, CTactGame* game, CGUIConsoleInterpreter* existing)
{
    // The cast gives null both for a null pointer and for an interpreter of another class; both
    // cases fall through to the new console below. An interpreter of another class is neither
    // changed nor deleted here.
    if (auto* console = dynamic_cast<CTactCmdTerm*>(existing)) {
        console->Rebind(window, game);
        return console;
    }
    // Allocated with plain new and held nowhere in this class, so the returned pointer is the only
    // one this function hands out.
    return new CTactCmdTerm(window, game);
}

// Prints the commands whose names start with the prefix, in the order they were registered. The
// comparison is case-sensitive and from the first letter: "hide" lists hide and hide_level but not
// unhide.
void CTactCmdTerm::ListCommands(const char* prefix)
{
    // A null prefix counts as an empty one, because strlen and strncmp need a real string.
    const char* filter = prefix ? prefix : "";
    // With an empty filter the length is 0, and strncmp over 0 characters reports equality, so the
    // whole table is listed without a separate case.
    const size_t length = std::strlen(filter);
    for (int i = 0; i < GetCommandCount(); ++i) {
        const CmdTerminalCommand& command = GetCommand(i);
        // Comparing only the filter's length makes this a prefix test: "dp" (length 2) matches
        // both dp and dpl, while "dpl" (length 3) matches only dpl. A filter longer than the name
        // fails at the name's terminating zero.
        if (std::strncmp(command.name, filter, length) == 0)
            Printf("> %s              [ %s ]", command.name, command.help.c_str());
    }
}

// Builds the table from name, argument pattern, help text and handler. The pattern has one letter
// per argument: i for an integer, f for a fraction, s for a string, b for a 0/1 switch; an empty
// pattern means no arguments. A new command needs a handler in this class and a pattern that
// agrees with what that handler reads.
void CTactCmdTerm::RegisterCommands()
{
    using C = CTactCmdTerm;
    // The order decides both the listing and which command a line reaches first.
    AddCommand("wireframe", "", "sets or unsets wireframe", &C::Wireframe);
    AddCommand("normals", "", "sets or unsets drawing of normals of objects", &C::Normals);
    AddCommand("boundbox", "", "sets or unsets drawing of mesh bounding boxes", &C::Boundbox);
    AddCommand("node_boundbox", "", "sets or unsets drawing of node bounding boxes", &C::NodeBoundbox);
    AddCommand("hide", "", "hide all models", &C::Hide);
    AddCommand("unhide", "", "unhide all models", &C::Unhide);
    AddCommand("set_draw", "i", "sets type of debug draw (for BSP trees) (0 - 4)", &C::SetDraw);
    AddCommand("debug_info", "", "shows debug information like face count etc.", &C::DebugInfo);
    AddCommand("debug_draw", "", "allows debug drawing of BSP tree", &C::DebugDraw);
    AddCommand("debug_draw_bbox", "", "allows debug drawing of bounding box of BSP tree", &C::DebugDrawBbox);
    AddCommand("change_view", "", "switch between dummy geometry and solid geometry", &C::ChangeView);
    AddCommand("debug_only_level", "", "switch between drawing only current level or till current level in BSP tree", &C::DebugOnlyLevel);
    AddCommand("debug_level", "i", "set draw level to specified number in BSP tree", &C::DebugLevel);
    // -1 is a meaningful value here and selects all trees; for debug_decal below the same number
    // switches the mode off.
    AddCommand("debug_show_tree", "i", "shows only i-th BSP-tree (or all of them when -1)", &C::DebugShowTree);
    AddCommand("platforms", "", "allows debug drawing of platforms", &C::Platforms);
    AddCommand("path", "", "allows debug path drawing", &C::Path);
    AddCommand("graph", "", "allows debug graph drawing", &C::Graph);
    AddCommand("fields", "", "allows debug field drawing", &C::Fields);
    AddCommand("fields2", "", "allows debug field drawing", &C::Fields2);
    AddCommand("ceiling", "", "allows debug drawing of ceiling height map", &C::Ceiling);
    AddCommand("dp", "i", "allows debug pathing drawing 'type of drawing' int(1-7)", &C::Dp);
    AddCommand("dpl", "i", "debug pathing level int(0-10)", &C::Dpl);
    AddCommand("transparent", "", "draws everything transparent", &C::Transparent);
    AddCommand("hide_level", "i", "hides all levels above specified number", &C::HideLevel);
    AddCommand("unhide_level", "i", "unhides all levels below specified number", &C::UnhideLevel);
    AddCommand("particle", "i", "creates testing particle for physics", &C::Particle);
    AddCommand("visibility", "", "debug visibility for selected unit", &C::Visibility);
    AddCommand("billiard", "", "allows pushing of balls and boxes", &C::Billiard);
    AddCommand("phys_edges", "", "draw physics edges on/off", &C::PhysEdges);
    AddCommand("phys_faces", "", "draw physics collisions with faces on/off", &C::PhysFaces);
    AddCommand("phys_bsp", "", "draw the CPhysicsScene version of the BSP tree on/off", &C::PhysBsp);
    AddCommand("phys_hit_bone_id", "i", "select which bone gets when unit is shot: 7 = head, 10 = arm", &C::PhysHitBoneId);
    AddCommand("phys_impulse", "f", "set force of shot: 1.0 is standard", &C::PhysImpulse);
    AddCommand("phys_num_bones", "i", "sets level of child bones influenced", &C::PhysNumBones);
    AddCommand("phys_simple", "b", "physics bodies use low level-of-detail on/off (1, 0)", &C::PhysSimple);
    AddCommand("shadows", "", "sets or unsets shadows", &C::Shadows);
    AddCommand("init_shadows", "", "initializes shadows", &C::InitShadows);
    AddCommand("shadtexswitch", "", "shadow tex mode switch", &C::Shadtexswitch);
    AddCommand("shadtexshow", "", "shadow tex show/hide", &C::Shadtexshow);
    AddCommand("game_camera", "", "game camera view on/off", &C::GameCamera);
    AddCommand("switch_to_camera", "i", "select camera", &C::SwitchToCamera);
    AddCommand("save_BSPtree", "", "save BSP tree (don't use in milestone)", &C::SaveBSPtree);
    AddCommand("save_scene", "", "save scene (don't use in milestone)", &C::SaveScene);
    AddCommand("make_holes", "", "left mouse-click will create a hole", &C::MakeHoles);
    AddCommand("debug_decal", "i", "left mouse-click will make a decal with specified material (-1 switches it off)", &C::DebugDecal);
    AddCommand("show_areas", "", "show all areas loaded to scene", &C::ShowAreas);
    AddCommand("debug_door_fields", "", "draw cylinders on fields which are connected to doors", &C::DebugDoorFields);
    AddCommand("footsteps", "", "hide/unhide unit footsteps", &C::Footsteps);
    AddCommand("skeletons", "", "hide/unhide unit skeletons", &C::Skeletons);
    // The scale is not a multiplier of 1: the default is 10, so 20 is twice the usual speed and 5
    // is half.
    AddCommand("set_speed", "f", "set game speed (0.1 - 50, default = 10)", &C::SetSpeed);
    AddCommand("level_plans", "", "levels plans time ocupation to zero ground", &C::LevelPlans);
    AddCommand("debug_light", "", "set or unset debug light", &C::DebugLight);
    AddCommand("show_lights", "", "show debug lights", &C::ShowLights);
    AddCommand("unit_info", "", "show/hide debug info unit plans", &C::UnitInfo);
    AddCommand("path_info", "", "show/hide debug info pathfind times", &C::PathInfo);
    AddCommand("game_info", "", "show/hide debug info of tactgame", &C::GameInfo);
    AddCommand("no_vis", "", "on/off see enemies", &C::NoVis);
    AddCommand("move_type", "i", "sets move type of units (0=default, 1-4 = front, back, left, right)", &C::MoveType);
    AddCommand("anim_smoothing", "b", "enables/disables animation smoothing (0, 1)", &C::AnimSmoothing);
    AddCommand("anim_lifting", "b", "enables/disables animation lifting (0, 1)", &C::AnimLifting);
    AddCommand("set_texs_scale", "i", "set textures scale (0,1,2,3,4,5,6,7,8)", &C::SetTexsScale);
    AddCommand("reload_all_texs", "", "reloads all textures", &C::ReloadAllTexs);
    AddCommand("logic", "", "on/off drawing of logic structure of the scene", &C::Logic);
    AddCommand("coords", "", "on/off drawing of fields colored by their coords", &C::Coords);
    AddCommand("draw_seen", "", "on/off drawing of by whoom active unit seen", &C::DrawSeen);
    AddCommand("draw_seeing", "", "on/off drawing of who active unit see", &C::DrawSeeing);
    AddCommand("draw_unit_pos", "", "on/off drawing of unit positions", &C::DrawUnitPos);
    AddCommand("set_head_mode", "i", "sets head mode of units (0=notmal, 1=mimic)", &C::SetHeadMode);
    AddCommand("full_heal", "", "heals yours units", &C::FullHeal);
    AddCommand("mass_hp", "", "gives your units a lot of HP", &C::MassHp);
    AddCommand("untouch", "", "your units cant be hit", &C::Untouch);
    AddCommand("pseudo_damage", "", "no real damage to units", &C::PseudoDamage);
    AddCommand("ai_attack", "", "ai is attacking on enemies", &C::AiAttack);
    AddCommand("reload_all_programs", "", "reloads all programs", &C::ReloadAllPrograms);
    AddCommand("debug_shapes", "", "on/off debug shapes", &C::DebugShapes);
    AddCommand("debug_test_pathing", "", "on/off debug test pathing", &C::DebugTestPathing);
    // Three strings, in the order race, subrace, side: "add_unit Humans Male sideOther1".
    // add_player_unit below takes only the first two, since its unit joins the player's squad.
    AddCommand("add_unit", "sss", "Adds unit unit (race(Humans), subrace(Male), side (sideOther1)", &C::AddUnit);
    AddCommand("add_player_unit", "ss", "Adds player unit to squad (needs empty slot in squad) (race(Humans), subrace(Male)", &C::AddPlayerUnit);
    AddCommand("remove_player_unit", "i", "Removes player unit from squad (slot (0=left))", &C::RemovePlayerUnit);
    // Starts a mouse mode that lasts beyond the command; end_add_units is its counterpart.
    AddCommand("begin_add_units", "sss", "Changes mouse mode to unit creation (race, subrace, side)", &C::BeginAddUnits);
    AddCommand("end_add_units", "", "Ends unit creation mouse mode", &C::EndAddUnits);
    AddCommand("kill_unit", "", "Kills unit under cursor or active unit.", &C::KillUnit);
    AddCommand("kill_player_units", "", "Kills all player units.", &C::KillPlayerUnits);
    AddCommand("kill_nonplayer_units", "", "Kills all non-player units.", &C::KillNonplayerUnits);
    // The order of the three integers matters, as the pattern can't tell them apart: "hurt_unit 10
    // 0 5" means stun 10, permanent 0, temporary 5.
    AddCommand("hurt_unit", "iii", "Hurts active unit or unit under cursor(stun, perm, temp damage).", &C::HurtUnit);
    AddCommand("fall_down", "", "Active unit or unit under cursor falls down.", &C::FallDown);
    AddCommand("strike_down", "ffff", "Strikes down active unit or unit under cursor (dir.x, dir.y, dir.z, impulse)", &C::StrikeDown);
    AddCommand("stand_up", "", "Active unit or unit under cursor stands up (after fall).", &C::StandUp);
    // Same pattern as strike_down, but here the first three numbers are a position, where
    // strike_down takes a direction; the fourth is the impulse in both.
    AddCommand("explode", "ffff", "Simulate bomb explosion (x,y,z,power of impulse).", &C::Explode);
    AddCommand("add_item", "s", "Adds item on the ground under unit (item name)", &C::AddItem);
    AddCommand("equip_item", "s", "Tries to equip unit (item name)", &C::EquipItem);
    AddCommand("mat_man_hash_stats", "", "material manager hashing table statistics", &C::MatManHashStats);
    AddCommand("next_phase", "", "advances mission phase", &C::NextPhase);
    AddCommand("toggle_shader_lights", "", "toggle hacked shader lights on/off", &C::ToggleShaderLights);
    AddCommand("debug_falls", "", "toggles debug fall info drawing on/off", &C::DebugFalls);
    // The help texts of the aura commands are in Czech without accents; this one says that it sets
    // the unit on fire, the next that it poisons it.
    AddCommand("aura_burn_unit", "", "zapali jednotku :)", &C::AuraBurnUnit);
    AddCommand("aura_poison_unit", "", "otravi jednotku :)", &C::AuraPoisonUnit);
    AddCommand("aura_incap_unit", "", "zneschopni jednotku :)", &C::AuraIncapUnit);
    AddCommand("aura_confuse_unit", "", "confusne jednotku :)", &C::AuraConfuseUnit);
    AddCommand("aura_paralyze_unit", "", "paralyzuje jednotku :)", &C::AuraParalyzeUnit);
    AddCommand("aura_willforce_unit", "", "will forsne jednotku :)", &C::AuraWillforceUnit);
    AddCommand("aura_stabilise_unit", "", "stabilajsne jednotku :)", &C::AuraStabiliseUnit);
    AddCommand("aura_psiprotect_unit", "", "jednotka ma bonus k ochrane proti psi utokum", &C::AuraPsiprotectUnit);
    AddCommand("aura_hitbonus_unit", "", "jednotka ma postih na utok s efektem hit", &C::AuraHitbonusUnit);
    AddCommand("aura_dmgbonus_unit", "", "jednotka ma postih k sile utoku na utok s efektem hit", &C::AuraDmgbonusUnit);
    AddCommand("aura_healbonus_unit", "", "jednotka ma bonus k leceni", &C::AuraHealbonusUnit);
    AddCommand("aura_blind_unit", "", "jednotka docasne oslepne", &C::AuraBlindUnit);
    AddCommand("aura_panick_unit", "", "jednotka docasne zpanikari", &C::AuraPanickUnit);
    AddCommand("aura_leadership_unit", "", "jednotka zacne castit auru leadership", &C::AuraLeadershipUnit);
    AddCommand("aura_enemybonus_unit", "", "jednotka zacne castit auru enemybonus", &C::AuraEnemybonusUnit);
    // The Czech help says that it toggles whether the end of the mission is tested for.
    AddCommand("toggle_end_of_mission_check", "", "prepne, zda se testuje ci netestuje jestli ma skoncit mise", &C::ToggleEndOfMissionCheck);
    AddCommand("only_lightmaps", "", "draws only lightmaps", &C::OnlyLightmaps);
    AddCommand("all_effects_off", "", "switches all effects off", &C::AllEffectsOff);
    AddCommand("all_effects_on", "", "switches all effect on", &C::AllEffectsOn);
    AddCommand("effect_off", "s", "switches given effect off", &C::EffectOff);
    AddCommand("effect_on", "s", "switches given effects on", &C::EffectOn);
    AddCommand("show_mode", "i", "0:Normal, 1:LoS 2:Enemy, 3:Infra, 4:Night, 5:Psi, 6:SmartGAMA", &C::ShowMode);
    AddCommand("show_normal", "i", "0:Simple, 1:SmartGAMA", &C::ShowNormal);
    AddCommand("switch_debug_buttons", "", "Switch on/off visibility of debug buttons (finish mission/win mission)", &C::SwitchDebugButtons);
    AddCommand("decals", "", "on/off decals", &C::Decals);
    AddCommand("mind_control", "", "makes first selected player unit to mindcontrol mouseover unit", &C::MindControl);
    AddCommand("enemy_mind_control", "", "makes mouseover unit to mindcontrol first selected player", &C::EnemyMindControl);
    AddCommand("stop_mind_control", "", "disables all ongoing mindcontroling", &C::StopMindControl);
    // Four ways to name a script: the two id forms take an integer, the name and string id forms a
    // string. The prefix "run_script" lists all four.
    AddCommand("run_script", "i", "runs event script (by script id)", &C::RunScript);
    AddCommand("run_script_by_name", "s", "runs event script (by script name)", &C::RunScriptByName);
    AddCommand("run_script_by_event_id", "i", "runs event script (by event id)", &C::RunScriptByEventId);
    AddCommand("run_script_by_event_string_id", "s", "runs event script (by event string id)", &C::RunScriptByEventStringId);
    AddCommand("debug_entry_map", "", "toggles entry map drawing on/off", &C::DebugEntryMap);
    AddCommand("debug_ground", "", "toggles items on ground debug drawing on/off", &C::DebugGround);
    AddCommand("debug_ground_smm", "", "toggles ground sound material map drawing on/off", &C::DebugGroundSmm);
    AddCommand("update_ground_smm", "", "re-creates ground sound material map", &C::UpdateGroundSmm);
    AddCommand("set_ground_smm_height", "f", "sets drawing height of ground sound material map (float)", &C::SetGroundSmmHeight);
    AddCommand("update_entry_map", "", "updates entry map", &C::UpdateEntryMap);
    AddCommand("win_mission", "", "wins mission", &C::WinMission);
    AddCommand("meminfo", "", "prints meminfo to the console", &C::Meminfo);
    AddCommand("interface", "", "interface on/off", &C::Interface);
    AddCommand("unplace", "", "unplace mouseover unit", &C::Unplace);
    AddCommand("unplace_enemies", "", "unplace nonplayer units", &C::UnplaceEnemies);
    AddCommand("place_enemies", "", "place nonplayer units randomly", &C::PlaceEnemies);
    AddCommand("views_debug_mode", "", "toggles view manager's debug mode", &C::ViewsDebugMode);
    AddCommand("platform_find", "", "toggles finding path on from now marked platforms by platform_marking", &C::PlatformFind);
    AddCommand("platform_marking", "", "toggles makring of platforms", &C::PlatformMarking);
    AddCommand("add_training", "", "selektnute jednotce prida urcity trenink", &C::AddTraining);
    // The Czech help says that it creates the particle effect with the given id at the cursor's
    // position.
    AddCommand("prt", "i", "vyrobi partiklovy efekt (podle id) na pozici kurzoru", &C::Prt);
    AddCommand("shaders_quality", "s", "loadne dany konfigurak shaderu (\"high\", \"medium\", \"low\")", &C::ShadersQuality);
    AddCommand("rec_anim", "s", "recreates (saves and loads) anim subject of actual unit (=selected unit or unit under cursor) (fileName)", &C::RecAnim);
    AddCommand("pt", "i", "set type of path alg (int val 0/1)", &C::Pt);
    // Three integers for red, green and blue, each 0 to 255: "bg_color 255 0 0" asks for pure red.
    AddCommand("bg_color", "iii", "sets background color (r g b 0-255)", &C::BgColor);
    AddCommand("enable_draw", "", "enables draw", &C::EnableDraw);
    AddCommand("disable_draw", "", "disables draw", &C::DisableDraw);
    AddCommand("no_phys", "", "on/off falls using physics", &C::NoPhys);
    AddCommand("enemy_info", "", "on/off enemy info", &C::EnemyInfo);
}

// ---- helpers -------------------------------------------------------------------------------------

CUnitMng* CTactCmdTerm::Units() const
{
    // GetManager's result is narrowed by a checked cast, so an absent manager or one of another
    // class gives null, just as having no game does. Callers need a single null test.
    return m_game ? dynamic_cast<CUnitMng*>(m_game->GetManager(TMS_UNIT)) : nullptr;
}

// The unit a command acts on, found by the game's debug unit id at the moment of the call. Null
// without a game or unit manager, and the manager's own answer otherwise.
CTactUnit* CTactCmdTerm::TargetUnit() const
{
    CUnitMng* units = Units();
    // m_game needs no test of its own: Units returns a manager only when there is a game.
    return units ? units->GetUnit(m_game->GetDebugUnitId()) : nullptr;
}

// A snapshot of the placed units in the manager's order, skipping empty entries. The pointers are
// borrowed from the manager's unique_ptrs and hold only while it keeps those units; units placed
// or removed later do not change the list.
std::vector<CTactUnit*> CTactCmdTerm::UnitsInPlay() const
{
    std::vector<CTactUnit*> placed;
    if (CUnitMng* units = Units())
        for (const std::unique_ptr<CTactUnit>& unit : units->GetUnits())
            if (unit && unit->IsPlaced())
                placed.push_back(unit.get());
    // Empty both when there is no manager and when no unit is placed; a caller can't tell the two
    // apart.
    return placed;
}

// Asks the game on each call instead of keeping the scene, so a change of active scene is picked
// up. The result can be null and must be tested.
CTactScene* CTactCmdTerm::Scene() const
{
    return m_game ? m_game->FindActiveScene() : nullptr;
}

// The way from the console to the render managers; SetEffect starts from here to reach the effect
// names.
GUIScreen* CTactCmdTerm::Desktop() const
{
    return m_ownerWindow ? m_ownerWindow->GetDesktop() : nullptr;
}

// Switches a named effect in the active scene. The name is turned into an id by the program
// manager, reached through the desktop and its material manager, and the scene then works with the
// id alone.
void CTactCmdTerm::SetEffect(const char* name, bool on)
{
    CTactScene* scene = Scene();
    // Each step tests the one before it, so a console without a window leaves materials and then
    // programs null, and the single test below covers the whole chain.
    MaterialManager* materials = Desktop() ? Desktop()->GetMaterialManager() : nullptr;
    ProgramManager* programs = materials ? materials->GetProgramManager() : nullptr;
    // The scene object is tested before the scene it wraps is asked for, as the second call needs
    // the first pointer. A missing link ends the call without any message on the console.
    if (!scene || !scene->GetScene() || !programs)
        return;
    // An unknown name gives -1, which the scene takes as naming no effect.
    scene->GetScene()->SetEffectEnabled(programs->GetEffectId(name), on);
}
