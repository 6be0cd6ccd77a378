/*
 * Implements the strategy globe's debug console: it registers named commands and runs each through
 * a handler that forwards to the globe, its scene, the strategy game or the window's desktop. A
 * handler receives its parsed arguments as an array, checks that the objects it needs exist, makes
 * the call and returns 0 even when nothing was done. The window and globe pointers are shared by
 * the handlers and can be swapped while the commands stay registered. Squad edits go through one
 * slot loop, file writes through one path check, and mission commands end in one posted
 * application command.
 */
#include "game/globe/geosphere/CGeosphereCmdTerm.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/UnitRecords.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Both command numbers are posted to the desktop together with the owner window. The receiver
// identifies the request by the number alone, so a change here has to be matched on the receiving
// side.
constexpr int APP_COMMAND_MISSION_CLICKED = 52;
constexpr int APP_COMMAND_MYRMECOL_INTERFACE = 112;
constexpr int LAPUTA_ATTACK_ORIGIN = 24;

// Turns a null argument string into an empty one, so handlers can pass the result on or build a
// std::string from it without a null test of their own.
const char* Text(const CmdTermBase::Arg& value)
{
    return value.GetString() ? value.GetString() : "";
}

// Maps each byte to one 16-bit character, so multi-byte sequences are not decoded: two bytes in
// give two characters out. The text must not be null, because the loop reads the first character
// at once.
olk::CWString Widen(const char* text)
{
    olk::CWString wide;
    for (const char* c = text; *c; ++c)
        wide.Append(char16_t(static_cast<unsigned char>(*c)));
    return wide;
}

} // namespace

// The window is kept twice, here for the handlers and in the base class through SetOwnerWindow, so
// both copies have to change together. Either pointer may be null; the commands are registered all
// the same and the handlers test for it when they run.
CGeosphereCmdTerm::CGeosphereCmdTerm(CGUIWnd* ownerWindow, CGeosphere* globe)
    : m_ownerWindow(ownerWindow), m_globe(globe)
{
    SetOwnerWindow(ownerWindow);
    RegisterCommands();
}

CGeosphereCmdTerm::~CGeosphereCmdTerm()
{
    DeleteCommands();
}

// Points a living console at another window and globe. The commands are not registered again,
// because they are bound to member functions that read both pointers at the time of the call.
void CGeosphereCmdTerm::Rebind(CGUIWnd* ownerWindow, CGeosphere* globe)
{
    m_ownerWindow = ownerWindow;
    m_globe = globe;
    SetOwnerWindow(ownerWindow);
}

// Reuses the existing interpreter when it is already a globe console and otherwise creates a new
// one, which the caller receives as a raw pointer. A null game, or one of another type, gives a
// null globe through the casts; the console is still made, and its globe commands then do nothing.
CGUIConsoleInterpreter* CGeosphereCmdTerm::MakeForWindow(CGUIWnd* window, CStratGameSeam* game,
                                                          CGUIConsoleInterpreter* existing)
{
    auto* stratGame = dynamic_cast<CStratGame*>(game);
    CGeosphere* globe = stratGame ? dynamic_cast<CGeosphere*>(stratGame->GetGeosphere()) : nullptr;
    if (auto* console = dynamic_cast<CGeosphereCmdTerm*>(existing)) {
        console->Rebind(window, globe);
        return console;
    }
    return new CGeosphereCmdTerm(window, globe);
}

// Ties each command name to its argument letters, help text and handler. The letters set what a
// handler may read at each position: "s" goes with GetString, "i" with intValue and "f" with
// floatValue. When a handler starts reading another type or order, its letters have to change with
// it.
void CGeosphereCmdTerm::RegisterCommands()
{
    using C = CGeosphereCmdTerm;
    AddCommand("wireframe", "", "Flips wireframe drawing mode", &C::Wireframe);
    AddCommand("normals", "", "Flips normals drawing mode", &C::Normals);
    AddCommand("bbox", "", "Flips bounding box drawing mode", &C::BBox);
    AddCommand("imeshes", "", "Prints count of used meshes", &C::IMeshes);
    AddCommand("ifaces", "", "Prints count of used and shown faces", &C::IFaces);
    AddCommand("inverse_sel", "", "Debug function, cycles owner for all areas", &C::InverseSel);
    AddCommand("hide_node", "s", "Hides scene node with given name", &C::HideNode);
    AddCommand("unhide_node", "s", "Unhides scene node with given name", &C::UnhideNode);
    AddCommand("switch_draw_GUI", "", "Toggles draw interface mode", &C::SwitchDrawGUI);
    AddCommand("switch_dummy_base_scenes", "", "Switches drawing of dummy or real scene for base view",
               &C::SwitchDummyBaseScenes);
    AddCommand("show_all_tracks", "", "Sets all track to state damaged (makes all tracks visible)",
               &C::ShowAllTracks);
    AddCommand("change_defence_level", "", "Changes defence level of selected area", &C::ChangeDefenceLevel);
    AddCommand("research_all_queued", "", "researches all queued technology items", &C::ResearchAllQueued);
    AddCommand("research_all", "", "marks all technologies as researched", &C::ResearchAll);
    AddCommand("research_tech", "s", "marks technology as researched (technology string id)", &C::ResearchTech);
    AddCommand("obtain_ritem", "s", "obtains research item (research item string id)", &C::ObtainRItem);
    AddCommand("mission_envirs", "", "Lists available mission environments", &C::MissionEnvirs);
    AddCommand("missions", "s",
               "Lists available mission templates for mission environment (mission_environment)", &C::Missions);
    AddCommand("mission", "is",
               "Creates and launches mission of given otrs template and resource type (<int>otrsId, "
               "[None|Human|Cyber|Psi], <str>phaseName)",
               &C::Mission);
    // The day time is optional: it is the line's trailing token, and a line without it makes a day
    // mission.
    AddCommand("tmission", "si",
               "Creates and launches mission of given mission template, phase and daytime(<str>missionTemplate, "
               "<int>phase, <str>daytime [d|t|n]",
               &C::TMission);
    AddCommand("tomission", "sis",
               "As \"tmission\" with objective (<str>missionTemplate, <int>phase, <str>objective "
               "[Capture|Elim|Aid|Base|Destroy|Rescue|Recover|Protect|Kill|Reach]",
               &C::TOMission);
    AddCommand("add_unit", "iss", "Creates unit(s) (count, race, subrace, relation)", &C::AddUnit);
    AddCommand("create_ai_unit", "ss", "Creates ai unit(unitName, phaseName)", &C::CreateAIUnit);
    AddCommand("equip_all", "", "Shows/Hides nonplayer units in barracks for equipment", &C::EquipAll);
    AddCommand("clear_barracks", "", "Clears all units from barracks", &C::ClearBarracks);
    AddCommand("save_barracks", "s",
               "Saves barracks (relative path to file, e.g tactical/configs/^work/tactbarracks.txt",
               &C::SaveLoadBarracks);
    AddCommand("load_barracks", "s",
               "Loads barracks (relative path to file, e.g tactical/configs/^work/tactbarracks.txt",
               &C::SaveLoadBarracks);
    AddCommand("save_squad", "s", "Saves current squad (relative path to file, e.g share/configs/^work/squad.txt",
               &C::SaveSquad);
    AddCommand("save_au_inv", "s",
               "Saves active unit inventory (relative path to file, e.g tactical/configs/^work/tactbarracks.txt",
               &C::SaveAUInv);
    AddCommand("set_texs_scale", "i", "set textures scale (0,1,2,3,4,5,6,7,8)", &C::SetTexsScale);
    AddCommand("reload_all_texs", "", "reloads all textures", &C::ReloadAllTexs);
    AddCommand("reload_all_programs", "", "reloads all programs", &C::ReloadAllPrograms);
    AddCommand("fovx", "f", "sets fovx to current camera", &C::FovX);
    AddCommand("run_script_by_name", "s", "Runs event script by name (script name)", &C::RunScriptByName);
    AddCommand("reload_scripts", "", "Reloads all scripts", &C::ReloadScripts);
    AddCommand("reload_ways", "", "Reloads laputa way helpers", &C::ReloadWays);
    AddCommand("switch_to_myrmecol", "", "Reloads Myrmecol interface", &C::SwitchToMyrmecol);
    AddCommand("mat_man_hash_stats", "", "material manager hashing table statistics", &C::MatManHashStats);
    AddCommand("test_params", "ssss", "Displays tokenized params ssss", &C::TestParams);
    AddCommand("add_item", "s", "Adds item to store, par1 name, TODO: par2 count (default = 1)", &C::AddItem);
    AddCommand("full_store", "", "Adds all items into store", &C::FullStore);
    AddCommand("add_experience", "ii",
               "Adds experience to unit (unit number, experience). unit num == -1, exp goes to whole squad.",
               &C::AddExperience);
    AddCommand("build_all", "", "Builds all buildings which are under construction", &C::BuildAll);
    AddCommand("start_ai_unit_equip", "ss", "Starts design equiping of AI unit (unit name, phase name)",
               &C::StartAIUnitEquip);
    // Short alias that shares its handler with start_ai_unit_equip; "staue" and "svaue" below do
    // the same for the stop and save commands. A change to one of these handlers therefore affects
    // two commands.
    AddCommand("saue", "ss", "Starts design equiping of AI unit (unit name, phase name)", &C::StartAIUnitEquip);
    AddCommand("stop_ai_unit_equip", "", "Stops design equiping of AI unit", &C::StopAIUnitEquip);
    AddCommand("staue", "", "Stops design equiping of AI unit", &C::StopAIUnitEquip);
    AddCommand("save_ai_unit_equip", "ss", "Saves AI unit equip", &C::SaveAIUnitEquip);
    AddCommand("svaue", "ss", "Saves AI unit equip", &C::SaveAIUnitEquip);
    AddCommand("add_ai_unit", "", "Adds unit for design equiping of AI units", &C::AddAIUnit);
    // The Czech words in the help mean "etc." and "the whole squad": unit number -1 addresses
    // every squad slot, as it does for add_experience.
    AddCommand("add_training", "is", "unit number, training (COMMANDO, RUNNER apod.). unit num == -1 celej squad",
               &C::AddTraining);
    AddCommand("finish_trainings", "", "Finishes all trainings.", &C::FinishTrainings);
    AddCommand("all_effects_off", "", "switches all effects off", &C::AllEffectsOff);
    AddCommand("all_effects_on", "", "switches all effect on", &C::AllEffectsOn);
    AddCommand("effect_off", "s", "switches given effect off", &C::EffectOff);
    AddCommand("effect_on", "s", "switches given effects on", &C::EffectOn);
    AddCommand("debug_areas", "", "areas debug info drawing on/off", &C::DebugAreas);
    // The view number is a template argument, so one template supplies a separate handler without
    // arguments for each view. The numbers do not follow the order of the list: mutant influence
    // is 2 but stands after 3 and 4. Go by the number and not by the position when adding a view.
    AddCommand("show_areas_neighbours_count", "", "areas debug neighbours count on", &C::ShowAreasKind<0>);
    AddCommand("show_areas_player_influence", "", "areas debug player influence on", &C::ShowAreasKind<1>);
    AddCommand("show_areas_cultists_influence", "", "areas debug cultists influence on", &C::ShowAreasKind<3>);
    AddCommand("show_areas_starghosts_influence", "", "areas debug starghosts influence on", &C::ShowAreasKind<4>);
    AddCommand("show_areas_mutant_influence", "", "areas debug mutant influence on", &C::ShowAreasKind<2>);
    AddCommand("show_areas_mutant_threat", "", "areas debug mutant threat on", &C::ShowAreasKind<5>);
    AddCommand("show_areas_pmd", "", "areas debug player main base distance on", &C::ShowAreasKind<6>);
    AddCommand("show_areas_pmc", "", "areas debug player main base connectivity on", &C::ShowAreasKind<7>);
    AddCommand("show_areas_is_capitol", "", "areas debug is capitol on", &C::ShowAreasKind<8>);
    AddCommand("show_areas_owner", "",
               "areas debug owner on [0-mut, 1-play, 2-cult, 10-cyb, 11-hum, 12-psi, 66-star]", &C::ShowAreasKind<9>);
    AddCommand("show_areas_perm_res_quant", "",
               "areas debug permanent resource quantity on [x.10 - cyborg, x.11 - human, x.12 - psionic]",
               &C::ShowAreasKind<10>);
    AddCommand("show_areas_temp_res_quant", "",
               "areas debug temporary resource quantity on [x.10 - cyborg, x.11 - human, x.12 - psionic]",
               &C::ShowAreasKind<11>);
    AddCommand("show_areas_net_damage", "", "areas debug network damage on", &C::ShowAreasKind<12>);
    AddCommand("show_mutant_influence", "", "writes into console actual global mutant influence",
               &C::ShowMutantInfluence);
    // The Czech help says that the level of the unit or units is set to 1; the next one says that
    // all their trainings are cancelled. Both take a unit number, with -1 for the whole squad.
    AddCommand("reset_levels", "i", "Nastavi level jednotky(ek) na 1", &C::ResetLevels);
    AddCommand("reset_trainings", "i", "Zrusi vsechny treninky jednotky(ek)", &C::ResetTrainings);
    AddCommand("show_otrs", "", "Shows otrs table", &C::ShowOtrs);
    AddCommand("spaceship", "", "Enables access to spaceship", &C::Spaceship);
    AddCommand("show_potential_missions", "", "Show potential missions on/off", &C::ShowPotentialMissions);
    AddCommand("create_laputa_attack_mission", "", "creates laputa attack mission", &C::CreateLaputaAttackMission);
    AddCommand("cultists_on", "", "starts cultists", &C::CultistsOn);
    AddCommand("wargots_on", "", "starts wargots", &C::WargotsOn);
    AddCommand("starghosts_on", "", "starts starghosts", &C::StarghostsOn);
    AddCommand("add_resources", "iii", "adds resources to pool (cyborg, human, psionic)", &C::AddResources);
    AddCommand("force_game_phase", "s", "forces game phase (name)", &C::ForceGamePhase);
}

// ---- helpers -------------------------------------------------------------------------------------

CStratGame* CGeosphereCmdTerm::Game() const
{
    return m_globe ? m_globe->game : nullptr;
}

// Runs the action on one squad slot, or on all of them when the number is -1. Empty slots are
// skipped without a message. The action is called before this method returns and is not kept, so
// lambdas may capture the caller's locals by reference.
void CGeosphereCmdTerm::ForEachSquadUnit(int unitNumber, const std::function<void(CStratUnit&)>& action)
{
    CStratGame* game = Game();
    if (!game)
        return;
    std::vector<CStratUnit*>& slots = game->barracks.GetActiveSquad().slots;
    // Caps the range at seven positions, even if the squad holds more slots, and at the real size
    // if it holds fewer.
    const int positions = std::min(static_cast<int>(slots.size()), 7);
    int first = 0;
    int last = positions - 1;
    if (unitNumber != -1) {
        // Any number other than -1 is forced into 0 to 6, so 9 addresses slot 6 and -5 addresses
        // slot 0.
        first = std::clamp(unitNumber, 0, 6);
        last = first;
    }
    // The second test matters for a single slot in a short squad: with four slots and unit number
    // 9, first and last are both 6, which is not below 4, so nothing is read. With an empty squad
    // and -1, last is -1 and the loop does not start.
    for (int slot = first; slot <= last && slot < positions; ++slot)
        if (CStratUnit* unit = slots[size_t(slot)])
            action(*unit);
}

// Decides from the text alone whether a path names a file below DEBUG_FOLDER; the disk is not
// consulted. It first rejects absolute paths, backslashes and colons, then demands the folder
// prefix, then inspects the path part by part.
bool CGeosphereCmdTerm::IsDebugPath(const char* path)
{
    if (!path || !path[0])
        return false;
    if (path[0] == '/' || std::strchr(path, '\\') || std::strchr(path, ':'))
        return false;
    const std::string text(path);
    // The slash belongs to the prefix, so a sibling folder whose name merely begins with the same
    // letters does not match. The prefix on its own and a path ending in a slash are refused too,
    // as neither names a file.
    const std::string prefix = std::string(DEBUG_FOLDER) + "/";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size() || text.back() == '/')
        return false;
    size_t start = 0;
    // Cuts the path at each slash and refuses empty, "." and ".." parts. For "a/../b" the parts
    // are "a" and then "..", which ends the check with false. After the last part, start becomes
    // size + 1 and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// Checks the path and then creates its folder, so a caller that gets true can go straight on to
// write the file. Each refusal prints its own console line, and callers need not report it again.
bool CGeosphereCmdTerm::PrepareDebugPath(const char* path)
{
    if (!IsDebugPath(path)) {
        Printf("Refused \"%s\": files are written only below %s/ (relative, no \"..\", drive or backslash)",
               path ? path : "", DEBUG_FOLDER);
        return false;
    }
    const std::string text(path);
    olk::CVirtualFileSystem workingDirectory;
    // The part before the last slash is the folder: "a/b/squad.txt" gives "a/b". A slash is
    // certain to be found, because the check above demanded the prefix that ends in one. A nonzero
    // result counts as failure.
    if (workingDirectory.ForceDir(text.substr(0, text.rfind('/')).c_str()) != 0) {
        Printf("Cannot make the folder of \"%s\"", path);
        return false;
    }
    return true;
}

// Common exit for squad files: save_squad calls it directly, and the AI unit commands hand it to
// the game as a callback. Paths chosen by the game thus pass the same folder check as typed ones.
void CGeosphereCmdTerm::WriteSquad(const char* path)
{
    CStratGame* game = Game();
    if (!game || !PrepareDebugPath(path))
        return;
    // The file is the player's: a failed write is reported and the game goes on.
    olk::CAssertReturnScope returning;
    if (game->barracks.SaveSquadToFile(path) != 0)
        Printf("Cannot write \"%s\"", path);
}

// Prints to the owner window's console, widening the text first. Without a window the text is
// dropped.
void CGeosphereCmdTerm::OwnerPrint(const char* text)
{
    if (m_ownerWindow)
        m_ownerWindow->ConsolePrint(Widen(text), false);
}

// Finds the effect number by name in the program manager, reached through window, desktop and
// material manager, and switches that number in the globe's scene. Both chains have to be
// complete, otherwise nothing happens. A negative number means the name is unknown and is ignored.
void CGeosphereCmdTerm::SetEffect(const char* name, bool on)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    UScene* uscene = scene ? scene->GetScene() : nullptr;
    MaterialManager* materials = m_ownerWindow && m_ownerWindow->GetDesktop()
                                     ? m_ownerWindow->GetDesktop()->GetMaterialManager()
                                     : nullptr;
    ProgramManager* programs = materials ? materials->GetProgramManager() : nullptr;
    if (!uscene || !programs)
        return;
    const int effect = programs->GetEffectId(name);
    if (effect >= 0)
        uscene->SetEffectEnabled(effect, on);
}

// ---- scene ---------------------------------------------------------------------------------------

int CGeosphereCmdTerm::Wireframe(int, Arg*)
{
    if (m_globe && m_globe->scene)
        m_globe->scene->ToggleWireframe();
    return 0;
}

int CGeosphereCmdTerm::Normals(int, Arg*)
{
    if (m_globe && m_globe->scene)
        m_globe->scene->ToggleNormals();
    return 0;
}

int CGeosphereCmdTerm::BBox(int, Arg*)
{
    if (m_globe && m_globe->scene)
        m_globe->scene->ToggleMeshBoxes();
    return 0;
}

int CGeosphereCmdTerm::IMeshes(int, Arg*)
{
    if (!m_ownerWindow || !m_globe || !m_globe->scene)
        return 0;
    // Two int values of at most 11 characters each and 29 characters of fixed text need 51 plus
    // the terminator, so 128 is ample. snprintf would cut a longer text and not overrun the
    // buffer.
    char line[128];
    std::snprintf(line, sizeof line, "Total meshes: %d, Seen meshes: %d", m_globe->scene->CountMeshNodes(),
                  m_globe->scene->CountVisibleMeshNodes());
    OwnerPrint(line);
    return 0;
}

int CGeosphereCmdTerm::IFaces(int, Arg*)
{
    if (!m_ownerWindow || !m_globe || !m_globe->scene)
        return 0;
    // The scene counts faces one way only: both numbers come from the same count.
    const int faces = m_globe->scene->CountTriangles();
    char line[128];
    std::snprintf(line, sizeof line, "Total faces: %d, Seen faces: %d", faces, faces);
    OwnerPrint(line);
    return 0;
}

int CGeosphereCmdTerm::InverseSel(int, Arg*)
{
    if (m_globe) {
        // The owners change first and the refresh follows, so that the areas are refreshed with
        // their new owners.
        m_globe->CycleAllAreaOwners();
        m_globe->RefreshAllAreas();
    }
    return 0;
}

int CGeosphereCmdTerm::HideNode(int, Arg* values)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    if (!scene || !scene->GetScene())
        return 0;
    if (SceneNode* node = scene->GetScene()->FindNodeByName(Text(values[0])))
        scene->HideNode(node);
    return 0;
}

int CGeosphereCmdTerm::UnhideNode(int, Arg* values)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    if (!scene || !scene->GetScene())
        return 0;
    if (SceneNode* node = scene->GetScene()->FindNodeByName(Text(values[0])))
        scene->UnhideNode(node);
    return 0;
}

int CGeosphereCmdTerm::SwitchDrawGUI(int, Arg*)
{
    // The window's 2D interface goes away (or comes back); its globe stays drawn.
    if (m_ownerWindow)
        m_ownerWindow->ToggleDrawInterface();
    return 0;
}

int CGeosphereCmdTerm::SwitchDummyBaseScenes(int, Arg*)
{
    if (m_globe)
        m_globe->SwitchDummyBaseScenes();
    return 0;
}

// Marks each track as damaged in the stored game data, passing its index and the shared segment
// list along. The data changes even when there is no scene.
int CGeosphereCmdTerm::ShowAllTracks(int, Arg*)
{
    if (!m_globe)
        return 0;
    GeoGameStructItems& store = m_globe->geoGameStruct;
    for (size_t i = 0; i < store.geoTracksList.size(); ++i)
        store.geoTracksList[i].SetTrackState(TRACK_DAMAGED, static_cast<int>(i), store.geoTracksSegmentsList);
    // One rebuild after the loop covers all tracks; inside the loop it would be repeated for each
    // one and would work from half-changed data.
    if (m_globe->scene)
        m_globe->scene->RebuildTracks(store);
    return 0;
}

int CGeosphereCmdTerm::ChangeDefenceLevel(int, Arg*)
{
    if (!m_globe)
        return 0;
    // Without a selected base there is nothing to change.
    if (CBase* base = m_globe->geoGameStruct.basesList.Get(m_globe->selectedBaseId))
        base->SetDefenceDebug(-1);
    return 0;
}

// ---- research and store --------------------------------------------------------------------------

int CGeosphereCmdTerm::ResearchAllQueued(int, Arg*)
{
    if (!m_globe)
        return 0;
    for (CBuildingType& type : m_globe->geoGameStruct.buildingDataList) {
        // The loop runs over a copy, so it stays valid even if completing a technology alters the
        // queue it came from.
        const std::vector<CTechnology*> queued = type.researchQueue;
        for (CTechnology* technology : queued)
            if (technology)
                technology->Complete();
        // Empties the real queue, not the copy, and so also drops null entries that the loop
        // skipped.
        type.researchQueue.clear();
    }
    return 0;
}

int CGeosphereCmdTerm::ResearchAll(int, Arg*)
{
    if (CStratGame* game = Game())
        game->CompleteAllTechnologies();
    return 0;
}

int CGeosphereCmdTerm::ResearchTech(int, Arg* values)
{
    if (CStratGame* game = Game())
        game->CompleteTechnology(Text(values[0]));
    return 0;
}

int CGeosphereCmdTerm::ObtainRItem(int, Arg* values)
{
    if (CStratGame* game = Game())
        game->MakeTemplateAvailable(Text(values[0]));
    return 0;
}

// One name serves both steps: its research is unlocked, then a single piece goes into the store.
// The count is fixed at 1, so adding several means repeating the command.
int CGeosphereCmdTerm::AddItem(int, Arg* values)
{
    CStratGame* game = Game();
    if (!game)
        return 0;
    game->UnlockResearchFor(Text(values[0]));
    game->store.AddItemByName(Text(values[0]), 1);
    return 0;
}

int CGeosphereCmdTerm::FullStore(int, Arg*)
{
    if (CStratGame* game = Game())
        game->FillStore();
    return 0;
}

// ---- missions ------------------------------------------------------------------------------------

int CGeosphereCmdTerm::MissionEnvirs(int, Arg*)
{
    CStratGame* game = Game();
    if (!m_ownerWindow || !game)
        return 0;
    olk::CAString names;
    game->ListMissionEnvironments(names);
    // The joined string is a temporary that lives until the end of the full statement, so its
    // c_str() stays valid during the OwnerPrint call. Keeping that pointer in a variable for a
    // later statement would leave it dangling.
    OwnerPrint(("Availabe mission environments: " + std::string(names.c_str())).c_str());
    return 0;
}

int CGeosphereCmdTerm::Missions(int, Arg* values)
{
    CStratGame* game = Game();
    if (!m_ownerWindow || !game)
        return 0;
    olk::CAString names;
    game->ListMissionTemplates(Text(values[0]), names);
    OwnerPrint(("Available mission templates for environment '" + std::string(Text(values[0])) +
                "': " + names.c_str())
                   .c_str());
    return 0;
}

int CGeosphereCmdTerm::Mission(int, Arg* values)
{
    if (CStratGame* game = Game())
        LaunchCurrentMission(game->CreateTableMission(values[0].intValue, Text(values[1]), Text(values[2])));
    return 0;
}

int CGeosphereCmdTerm::TMission(int, Arg* values)
{
    if (CStratGame* game = Game())
        LaunchCurrentMission(
            game->CreateTemplateMissionWithDayTime(Text(values[0]), values[1].intValue, Text(values[2])));
    return 0;
}

// Takes the same path as TMission, but the third value is passed on as the objective and not as
// the time of day.
int CGeosphereCmdTerm::TOMission(int, Arg* values)
{
    if (CStratGame* game = Game())
        LaunchCurrentMission(game->CreateTemplateMission(Text(values[0]), values[1].intValue, Text(values[2])));
    return 0;
}

// The id serves only as a success test: a negative one means that no mission was made, and nothing
// is posted. The posted command does not carry the id, so the game root's current mission has to
// be set before this call.
void CGeosphereCmdTerm::LaunchCurrentMission(int missionId)
{
    // As a click on a mission marker: the application takes the game root's current mission.
    if (missionId >= 0 && m_ownerWindow && m_ownerWindow->GetDesktop())
        m_ownerWindow->GetDesktop()->PostCommand(APP_COMMAND_MISSION_CLICKED, m_ownerWindow);
}

int CGeosphereCmdTerm::CreateLaputaAttackMission(int, Arg*)
{
    CStratGame* game = Game();
    if (!game)
        return 0;
    const int id = game->strategicAI.CreateStoryMissionAt(-1, -1, LAPUTA_ATTACK_ORIGIN, false);
    // A negative id skips the lookup, so a failed creation and a missing mission both end at the
    // one null test below.
    CMission* mission = id >= 0 ? game->missionManager.FindMission(id) : nullptr;
    if (!mission)
        return 0;
    // Has to come before the launch, because the posted command leads the application to the
    // root's current mission and not to this id.
    if (game->gameRoot)
        game->gameRoot->SetMission(mission);
    LaunchCurrentMission(id);
    return 0;
}

// ---- barracks and units --------------------------------------------------------------------------

int CGeosphereCmdTerm::AddUnit(int, Arg* values)
{
    const int count = values[0].intValue;
    if (count < 0 || count > MAX_UNITS_AT_ONCE) {
        // A typo must not stop the game: the refusal is a console line.
        Printf("there could be maximaly 50 units created at one time");
        return 0;
    }
    CStratGame* game = Game();
    if (!game)
        return 0;
    // These values stay in force when the config is not loaded or when either name is unknown.
    // Race and subrace are replaced only together, so a valid race is never paired with the
    // default subrace.
    int race = 1;
    int subRace = 1;
    if (g_GameConfigDB) {
        const int raceRow = g_GameConfigDB->raceTable.FindByName(Text(values[1]));
        const int subRaceRow = g_GameConfigDB->subRaceTable.FindByName(Text(values[2]));
        if (raceRow >= 0 && subRaceRow >= 0) {
            // FindByName gives a row position, not a game code, so the codes have to be read from
            // the rows found.
            race = g_GameConfigDB->raceTable.GetAt(raceRow)->raceCode;
            subRace = g_GameConfigDB->subRaceTable.GetAt(subRaceRow).subraceClass;
        }
    }
    const int side = CStratGame::SideOfName(Text(values[3]));
    for (int i = 0; i < count; ++i)
        game->barracks.AddUnit(race, subRace, side);
    return 0;
}

int CGeosphereCmdTerm::CreateAIUnit(int, Arg* values)
{
    CStratGame* game = Game();
    if (!game || !g_GameConfigDB)
        return 0;
    const int phaseRow = g_GameConfigDB->phaseTable.FindByName(Text(values[1]));
    // An unknown phase name ends the command without a unit. The row only locates the record; the
    // barracks receive its phaseCode.
    if (phaseRow < 0)
        return 0;
    game->barracks.CreateUnitFromDefinition(Text(values[0]), g_GameConfigDB->phaseTable.GetAt(phaseRow)->phaseCode,
                                            false);
    return 0;
}

int CGeosphereCmdTerm::EquipAll(int, Arg*)
{
    if (CStratGame* game = Game())
        game->ToggleEquipmentRulesFlag();
    return 0;
}

int CGeosphereCmdTerm::ClearBarracks(int, Arg*)
{
    if (CStratGame* game = Game())
        game->barracks.DeleteAllUnits();
    return 0;
}

int CGeosphereCmdTerm::SaveLoadBarracks(int, Arg*)
{
    return 0;
}

int CGeosphereCmdTerm::SaveSquad(int, Arg* values)
{
    WriteSquad(Text(values[0]));
    return 0;
}

int CGeosphereCmdTerm::SaveAUInv(int, Arg* values)
{
    CStratGame* game = Game();
    const CStratUnit* unit = game ? game->barracks.GetActiveUnit() : nullptr;
    // The path comes last in this test because checking it may create a folder. With no active
    // unit or no inventory, the disk stays untouched and no refusal is printed.
    if (!unit || !unit->GetInventory() || !PrepareDebugPath(Text(values[0])))
        return 0;
    if (game->SaveActiveInventory(Text(values[0])) != 0)
        Printf("Cannot write \"%s\"", Text(values[0]));
    return 0;
}

// Gives experience to one squad unit or to all of them: the values -1 and 500 add 500 to the
// character in each filled slot among the first seven. Units without a character are skipped.
int CGeosphereCmdTerm::AddExperience(int, Arg* values)
{
    const int amount = values[1].intValue;
    ForEachSquadUnit(values[0].intValue, [amount](CStratUnit& unit) {
        if (CCharacter* character = unit.GetCharacter()) {
            character->AddExperience(amount);
            // The level is brought up to date after the addition, so that it takes the new total
            // into account.
            character->UpdateLevel();
        }
    });
    return 0;
}

int CGeosphereCmdTerm::AddTraining(int, Arg* values)
{
    olk::CAString name;
    name = Text(values[1]);
    // The name is captured by reference, which holds because ForEachSquadUnit finishes its calls
    // before this method returns.
    ForEachSquadUnit(values[0].intValue, [&name](CStratUnit& unit) {
        if (CCharacter* character = unit.GetCharacter())
            character->trainings.AdvanceByName(name);
    });
    return 0;
}

int CGeosphereCmdTerm::ResetLevels(int, Arg* values)
{
    ForEachSquadUnit(values[0].intValue, [](CStratUnit& unit) {
        if (CCharacter* character = unit.GetCharacter())
            character->Reset();
    });
    return 0;
}

int CGeosphereCmdTerm::ResetTrainings(int, Arg* values)
{
    ForEachSquadUnit(values[0].intValue, [](CStratUnit& unit) {
        if (CCharacter* character = unit.GetCharacter())
            character->trainings.ResetTrainings();
    });
    return 0;
}

int CGeosphereCmdTerm::FinishTrainings(int, Arg*)
{
    // Far more hours than any training lasts: every started training completes.
    if (CStratGame* game = Game())
        game->AnnounceTrainings(FINISH_TRAININGS_HOURS);
    return 0;
}

int CGeosphereCmdTerm::BuildAll(int, Arg*)
{
    if (!m_globe)
        return 0;
    // The list may hold empty entries, so each pointer is tested before use. All bases are
    // handled, not just the selected one.
    for (const std::unique_ptr<CBase>& base : m_globe->geoGameStruct.basesList.bases)
        if (base)
            base->CompleteAllBuildings();
    return 0;
}

// ---- AI unit design ------------------------------------------------------------------------------

int CGeosphereCmdTerm::StartAIUnitEquip(int, Arg* values)
{
    if (CStratGame* game = Game())
        game->StartAIUnitEditing(Text(values[0]), Text(values[1]));
    return 0;
}

int CGeosphereCmdTerm::StopAIUnitEquip(int, Arg*)
{
    if (CStratGame* game = Game())
        game->StopAIUnitEditing([this](const char* file) { WriteSquad(file); });
    return 0;
}

int CGeosphereCmdTerm::SaveAIUnitEquip(int, Arg* values)
{
    if (CStratGame* game = Game())
        game->SaveAIUnitEditing(Text(values[0]), Text(values[1]), [this](const char* file) { WriteSquad(file); });
    return 0;
}

int CGeosphereCmdTerm::AddAIUnit(int, Arg*)
{
    if (CStratGame* game = Game())
        game->AddAIUnit();
    return 0;
}

// ---- textures, programs, camera, effects ---------------------------------------------------------

void CGeosphereCmdTerm::SetTextureScalePower(GUIScreen* desktop, int power)
{
    if (TextureManager* textures = desktop ? desktop->GetTextureManager() : nullptr)
        textures->SetTextureScale(1 << std::clamp(power, 0, MAX_TEXTURE_SCALE_POWER));
}

void CGeosphereCmdTerm::ReloadTextures(GUIScreen* desktop)
{
    if (TextureManager* textures = desktop ? desktop->GetTextureManager() : nullptr)
        textures->RecreateAll();
}

void CGeosphereCmdTerm::ReloadPrograms(GUIScreen* desktop)
{
    // Every shader program is read again from its file and linked anew; the materials look up
    // their parameter locations again when they are next drawn.
    if (MaterialManager* materials = desktop ? desktop->GetMaterialManager() : nullptr)
        materials->RecreateAll();
}

int CGeosphereCmdTerm::SetTexsScale(int, Arg* values)
{
    // The list of the help text ends at 8.
    SetTextureScalePower(m_ownerWindow ? m_ownerWindow->GetDesktop() : nullptr, values[0].intValue);
    return 0;
}

int CGeosphereCmdTerm::ReloadAllTexs(int, Arg*)
{
    ReloadTextures(m_ownerWindow ? m_ownerWindow->GetDesktop() : nullptr);
    return 0;
}

int CGeosphereCmdTerm::ReloadAllPrograms(int, Arg*)
{
    ReloadPrograms(m_ownerWindow ? m_ownerWindow->GetDesktop() : nullptr);
    return 0;
}

int CGeosphereCmdTerm::FovX(int, Arg* values)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    SceneCamera* camera = scene && scene->GetScene() ? scene->GetScene()->GetCurrentCamera() : nullptr;
    // Without a current camera there is no field of view to set.
    if (camera)
        camera->SetFov(values[0].floatValue);
    return 0;
}

// Switches off the scene's effects and then turns "diffuseMap" back on. The order matters: the
// other way round, the general switch would take diffuseMap away as well. The second step also
// needs the window's program manager to find the effect by name.
int CGeosphereCmdTerm::AllEffectsOff(int, Arg*)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    if (!scene || !scene->GetScene())
        return 0;
    scene->GetScene()->SetAllEffectsEnabled(false);
    SetEffect("diffuseMap", true);
    return 0;
}

int CGeosphereCmdTerm::AllEffectsOn(int, Arg*)
{
    CGeoScene* scene = m_globe ? m_globe->scene.get() : nullptr;
    if (scene && scene->GetScene())
        scene->GetScene()->SetAllEffectsEnabled(true);
    return 0;
}

int CGeosphereCmdTerm::EffectOff(int, Arg* values)
{
    SetEffect(Text(values[0]), false);
    return 0;
}

int CGeosphereCmdTerm::EffectOn(int, Arg* values)
{
    SetEffect(Text(values[0]), true);
    return 0;
}

// ---- scripts, scene files, phases ----------------------------------------------------------------

int CGeosphereCmdTerm::RunScriptByName(int, Arg* values)
{
    CStratGame* game = Game();
    // The game can exist without a script manager, so both are tested.
    if (game && game->eventScriptManager)
        game->eventScriptManager->StartScriptByName(Text(values[0]));
    return 0;
}

int CGeosphereCmdTerm::ReloadScripts(int, Arg*)
{
    if (CStratGame* game = Game())
        game->ReloadEventScripts();
    return 0;
}

int CGeosphereCmdTerm::ReloadWays(int, Arg*)
{
    if (m_globe && m_globe->scene)
        m_globe->scene->ReloadWalkways();
    return 0;
}

int CGeosphereCmdTerm::SwitchToMyrmecol(int, Arg*)
{
    if (!m_ownerWindow || !m_globe)
        return 0;
    // The phase is prepared before the command is posted, so the preparation is done when the
    // application takes up the interface change. It also runs when the window has no desktop and
    // nothing can be posted.
    m_globe->PrepareMyrmecolPhase();
    if (m_ownerWindow->GetDesktop())
        m_ownerWindow->GetDesktop()->PostCommand(APP_COMMAND_MYRMECOL_INTERFACE, m_ownerWindow);
    return 0;
}

int CGeosphereCmdTerm::MatManHashStats(int, Arg*)
{
    return 0;
}

// Echoes the arguments as the handler receives them, which helps to see how a typed line was
// split. It is the one handler here that uses the count; the others read fixed positions.
int CGeosphereCmdTerm::TestParams(int count, Arg* values)
{
    Printf("NArgs: %d\n", count);
    for (int i = 0; i < count; ++i)
        Printf("%s\n", Text(values[i]));
    return 0;
}

int CGeosphereCmdTerm::ForceGamePhase(int, Arg* values)
{
    if (CStratGame* game = Game())
        game->ForceGamePhase(Text(values[0]));
    return 0;
}

// ---- area debug display --------------------------------------------------------------------------

int CGeosphereCmdTerm::DebugAreas(int, Arg*)
{
    if (m_globe)
        m_globe->ToggleOverlay();
    return 0;
}

// Common target for the area views: the number goes unchanged to the globe's overlay, so its
// meaning is settled there and in the command list, not here.
int CGeosphereCmdTerm::ShowAreasView(int kind)
{
    if (m_globe)
        m_globe->ShowOverlay(kind);
    return 0;
}

int CGeosphereCmdTerm::ShowMutantInfluence(int, Arg*)
{
    return 0;
}

// ---- tables, switches, powers, resources ---------------------------------------------------------

int CGeosphereCmdTerm::ShowOtrs(int, Arg*)
{
    if (!m_ownerWindow || !g_GameConfigDB)
        return 0;
    const auto& rows = g_GameConfigDB->otrsTable.Records();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Builds one line per row, starting with the row's position counted from 0, as in 0:
        // "origin" "environment" "race". The number is a std::string from the start, so each +
        // joins text and does not move a character pointer.
        const std::string line = std::to_string(i) + ": \"" + rows[i].originName.c_str() + "\" \"" +
                                 rows[i].envirTypeName.c_str() + "\" \"" + rows[i].raceName.c_str() + "\"\n";
        OwnerPrint(line.c_str());
    }
    return 0;
}

int CGeosphereCmdTerm::Spaceship(int, Arg*)
{
    if (CStratGame* game = Game())
        game->spaceshipConstructionWndEnabled = true;
    return 0;
}

int CGeosphereCmdTerm::ShowPotentialMissions(int, Arg*)
{
    // Flips a flag in the game, so a second call undoes the first, unlike the switches that
    // follow, which only start something.
    if (CStratGame* game = Game())
        game->ToggleAIFlag();
    return 0;
}

int CGeosphereCmdTerm::CultistsOn(int, Arg*)
{
    if (CStratGame* game = Game())
        game->strategicAI.StartCultists(false);
    return 0;
}

int CGeosphereCmdTerm::WargotsOn(int, Arg*)
{
    if (CStratGame* game = Game())
        game->strategicAI.StartWargots();
    return 0;
}

int CGeosphereCmdTerm::StarghostsOn(int, Arg*)
{
    if (CStratGame* game = Game())
        game->strategicAI.StartStarghosts();
    return 0;
}

int CGeosphereCmdTerm::AddResources(int, Arg* values)
{
    if (m_globe)
        m_globe->AddResources(values[0].intValue, values[1].intValue, values[2].intValue);
    return 0;
}
