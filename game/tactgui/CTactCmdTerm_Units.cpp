// The tactical console's commands of the game's flow, its cheats and its units.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/unitanim/planners/TactHumanoidAnimPlanner.h"
#include "game/unitanim/planners/TactNonHumanoidAnimPlanner.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/CTactUnit_Anim.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// NextPhase posts this code to the desktop, but only once the game reports that it has moved on to
// another phase.
constexpr int APP_COMMAND_NEXT_AREA = 67;
constexpr int MOUSE_CREATE_UNITS = 3;
constexpr int MOUSE_COMMAND = 4;
constexpr int MOUSE_UNPLACE = 5;

// An argument without a string becomes "", so callers can test its first character or pass it on
// without a null check of their own.
const char* Text(const CmdTermBase::Arg& value)
{
    return value.GetString() ? value.GetString() : "";
}

// False as soon as one value is NaN or infinite: {1, 2, inf, 0} fails. StrikeDown and Explode ask
// this before they touch a unit, because a single such coordinate would spoil the whole vector.
bool Finite(std::initializer_list<float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Null when the unit has no strat unit or that has no character. The pointer refers to a member of
// the character, so it is borrowed and must not outlive the character.
CUnitHealth* HealthOf(CTactUnit& unit)
{
    CStratUnit* soldier = unit.GetStratUnit();
    CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    return character ? &character->health : nullptr;
}

// Writes the planner of the kind to the file and reads it back into a planner the body adopts.
template <class Planner>
bool RecreatePlanner(CTactUnit& unit, const char* path)
{
    // The cast decides whether this planner kind applies. A planner of another kind gives false
    // before the file is touched, which lets RecAnim try one kind after the other.
    auto* held = unit.animation ? dynamic_cast<Planner*>(unit.animation->GetPlanner()) : nullptr;
    if (!held)
        return false;
    olk::CVirtualFileSystem workingDirectory;
    // A failed save leaves here, before a new planner has even been made, so the unit still holds
    // the planner it had.
    if (SaveRecordFile(&workingDirectory, path, *held, lsmState) != 0)
        return false;
    // The file is the tester's: a bad one is reported and the body keeps its planner.
    olk::CAssertReturnScope returning;
    auto fresh = std::make_unique<Planner>(nullptr, nullptr);
    // The file is read into a separate planner. If that fails part way, the half-read planner is
    // deleted with its pointer and the unit does not see it.
    if (LoadRecordFile(&workingDirectory, path, *fresh, lsmState) != 0)
        return false;
    // Ownership passes to the unit's animation here, which is why this step waits until the load
    // has succeeded.
    unit.animation->AdoptPlanner(std::move(fresh));
    return true;
}

}   // namespace

// ---- game flow -----------------------------------------------------------------------------------

int CTactCmdTerm::SetSpeed(int, Arg* values)
{
    const float rate = values[0].floatValue;
    // "%f" reads "nan" and "inf", which no clamp tames: such a line is not a speed.
    if (!std::isfinite(rate))
        return -1;
    // Any finite number is accepted as input; one outside MIN_SPEED to MAX_SPEED is moved to the
    // nearer limit and not refused.
    if (m_game)
        m_game->SetTickRate(std::clamp(rate, MIN_SPEED, MAX_SPEED));
    return 0;
}

// The game has to change phase first. Without a game, or when it reports no change, the desktop
// hears nothing and the current window stays up.
int CTactCmdTerm::NextPhase(int, Arg*)
{
    if (!m_game || !m_game->NextMissionPhase())
        return 0;
    if (GUIScreen* desktop = Desktop())
        desktop->PostCommand(APP_COMMAND_NEXT_AREA, m_ownerWindow);
    return 0;
}

int CTactCmdTerm::WinMission(int, Arg*)
{
    if (m_game)
        m_game->GetObjectives().CheckMissionEnd(true);
    return 0;
}

// Flips the flag instead of setting it, so giving the command twice brings back the earlier state.
// PseudoDamage and AiAttack work the same way.
int CTactCmdTerm::ToggleEndOfMissionCheck(int, Arg*)
{
    if (m_game)
        m_game->GetDebugState().endOfMissionCheck = !m_game->GetDebugState().endOfMissionCheck;
    return 0;
}

int CTactCmdTerm::SwitchDebugButtons(int, Arg*)
{
    if (m_ownerWindow)
        m_ownerWindow->ShowDebugContainer(!m_ownerWindow->IsDebugContainerShown());
    return 0;
}

// ---- cheats --------------------------------------------------------------------------------------

int CTactCmdTerm::FullHeal(int, Arg*)
{
    // The inner loop counts from PERMANENT to STUN, so the damage kinds must stay consecutive and
    // these two must remain the first and last. Units without a character have no health record
    // and are passed over.
    for (CTactUnit* unit : UnitsInPlay())
        if (CUnitHealth* health = unit->IsPlayerControlled() ? HealthOf(*unit) : nullptr)
            for (int kind = CUnitHealth::PERMANENT; kind <= CUnitHealth::STUN; ++kind)
                health->HealDamage(kind);
    return 0;
}

int CTactCmdTerm::MassHp(int, Arg*)
{
    for (CTactUnit* unit : UnitsInPlay())
        if (CUnitHealth* health = unit->IsPlayerControlled() ? HealthOf(*unit) : nullptr) {
            // The new maximum goes in before the healing, so the damage kinds are healed with the
            // larger limit already in place.
            health->SetMaxHitPoints(MASS_HIT_POINTS);
            for (int kind = CUnitHealth::PERMANENT; kind <= CUnitHealth::STUN; ++kind)
                health->HealDamage(kind);
        }
    return 0;
}

// Each unit flips its own flag. A mixed group stays mixed: flags of true and false become false
// and true, not two equal values.
int CTactCmdTerm::Untouch(int, Arg*)
{
    for (CTactUnit* unit : UnitsInPlay())
        if (unit->IsPlayerControlled())
            unit->untouchable = !unit->untouchable;
    return 0;
}

int CTactCmdTerm::PseudoDamage(int, Arg*)
{
    if (m_game)
        m_game->GetDebugState().pseudoDamage = !m_game->GetDebugState().pseudoDamage;
    return 0;
}

int CTactCmdTerm::AiAttack(int, Arg*)
{
    if (m_game)
        m_game->GetDebugState().aiAttack = !m_game->GetDebugState().aiAttack;
    return 0;
}

// ---- unit creation and removal -------------------------------------------------------------------

void CTactCmdTerm::ArmUnitCreation(const char* race, const char* subRace, const char* side, bool repeat)
{
    if (!m_game)
        return;
    // No unit is made here. The definition is decoded into the game's own spawn record, and the
    // mouse mode set last turns the pointer to creating units from it.
    CTactGame::DecodeUnitDefinition(m_game->GetDebugSpawnDefinition(), race, subRace, side, 0);
    m_game->SetDebugKeepMode(repeat);
    m_game->SetMouseActionMode(MOUSE_CREATE_UNITS);
}

int CTactCmdTerm::AddUnit(int, Arg* values)
{
    ArmUnitCreation(Text(values[0]), Text(values[1]), Text(values[2]), false);
    return 0;
}

// Takes two arguments where AddUnit takes three: the side is fixed here.
int CTactCmdTerm::AddPlayerUnit(int, Arg* values)
{
    ArmUnitCreation(Text(values[0]), Text(values[1]), "laputa", false);
    return 0;
}

// Keep mode remains on after this command until EndAddUnits, or another command that sets it to
// false, such as AddUnit or Unplace.
int CTactCmdTerm::BeginAddUnits(int, Arg* values)
{
    ArmUnitCreation(Text(values[0]), Text(values[1]), Text(values[2]), true);
    return 0;
}

int CTactCmdTerm::EndAddUnits(int, Arg*)
{
    if (m_game) {
        m_game->SetDebugKeepMode(false);
        m_game->SetMouseActionMode(MOUSE_COMMAND);
    }
    return 0;
}

int CTactCmdTerm::RemovePlayerUnit(int, Arg* values)
{
    CUnitMng* units = Units();
    const int slot = values[0].intValue;
    // The slot number is typed by hand, so its range is tested before it is used for the lookup.
    // An empty slot is left alone; for a filled one, -1 as the unit id clears it.
    if (units && slot >= 0 && slot < CUnitMng::SLOTS && units->GetSlotUnitId(slot) >= 0)
        units->AssignSquadSlot(slot, -1);
    return 0;
}

int CTactCmdTerm::Unplace(int, Arg*)
{
    if (m_game) {
        // Keep mode may still be on from BeginAddUnits; it is cleared so that it does not carry
        // over into the unplace mode.
        m_game->SetDebugKeepMode(false);
        m_game->SetMouseActionMode(MOUSE_UNPLACE);
    }
    return 0;
}

int CTactCmdTerm::UnplaceEnemies(int, Arg*)
{
    for (CTactUnit* unit : UnitsInPlay())
        if (!unit->IsPlayerControlled())
            unit->Unplace();
    // Visibility is worked out once after the loop, when all the removals are done, and not again
    // for each unit.
    if (CUnitMng* units = Units())
        units->UpdateAllVisibility();
    return 0;
}

int CTactCmdTerm::PlaceEnemies(int, Arg*)
{
    // Works through the squads and not through UnitsInPlay: each squad that is not
    // player-controlled places whatever units it still has to place. Null entries in the squad
    // list are skipped.
    CSquadMng* squads = m_game ? m_game->GetSquadMng() : nullptr;
    if (!squads)
        return 0;
    for (int i = 0; i < squads->GetSquadCount(); ++i)
        if (CTactSquad* squad = squads->GetSquad(i); squad && !squad->playerControlled)
            squad->PlaceRemaining();
    if (CUnitMng* units = Units())
        units->UpdateAllVisibility();
    return 0;
}

// ---- damage --------------------------------------------------------------------------------------

void CTactCmdTerm::Kill(CTactUnit& unit)
{
    // KillUnit leaves a dead unit as it is; Die refuses a unit already marked dead.
    unit.KillUnit();
    // The manager is told only if the unit really is dead after KillUnit; a unit that is still
    // alive keeps its place in the game.
    if (CUnitMng* units = Units(); units && !unit.IsAlive())
        units->Die(unit.id);
}

int CTactCmdTerm::KillUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        Kill(*unit);
    return 0;
}

int CTactCmdTerm::KillPlayerUnits(int, Arg*)
{
    for (CTactUnit* unit : UnitsInPlay())
        if (unit->IsPlayerControlled())
            Kill(*unit);
    return 0;
}

int CTactCmdTerm::KillNonplayerUnits(int, Arg*)
{
    for (CTactUnit* unit : UnitsInPlay())
        if (!unit->IsPlayerControlled())
            Kill(*unit);
    return 0;
}

int CTactCmdTerm::HurtUnit(int, Arg* values)
{
    // Damage is never taken back here: a negative amount counts as none.
    const int stun = std::max(0, values[0].intValue);
    // The console order is stun, permanent, temporary, while AddDamage takes permanent, temporary,
    // stun. The line "10 5 0" therefore becomes AddDamage(5, 0, 10).
    const int permanent = std::max(0, values[1].intValue);
    const int temporary = std::max(0, values[2].intValue);
    if (CTactUnit* unit = TargetUnit()) {
        unit->AddDamage(permanent, temporary, stun);
        // AddDamage may have been fatal. The death then goes through the unit manager, just as it
        // does in Kill.
        if (CUnitMng* units = Units(); units && !unit->IsAlive())
            units->Die(unit->id);
    }
    return 0;
}

void CTactCmdTerm::KnockDown(CTactUnit& unit, float dx, float dy, float dz, float impulse)
{
    CUnitMng* units = Units();
    if (!units || !unit.IsPlaced() || !unit.IsAlive())
        return;
    // As a hit from the point: a unit that keeps its feet when hit keeps them here too.
    const Vector3 position = unit.GetWorldPosition();
    // The point lies opposite to the wanted direction. A unit at (10, 4, 0) with direction (1, 0,
    // 0) is hit from (9, 4, 0), so the blow points along +x.
    units->KnockDown(unit.id, Vector3(position.x - dx, position.y - dy, position.z - dz), impulse, false);
}

int CTactCmdTerm::StrikeDown(int, Arg* values)
{
    const float dx = values[0].floatValue, dy = values[1].floatValue, dz = values[2].floatValue;
    const float impulse = values[3].floatValue;
    // The numbers are checked before the target is looked up, so bad input gives -1 even when no
    // unit is there to fall.
    if (!Finite({dx, dy, dz, impulse}))
        return -1;
    if (CTactUnit* unit = TargetUnit())
        KnockDown(*unit, dx, dy, dz, impulse);
    return 0;
}

int CTactCmdTerm::FallDown(int, Arg*)
{
    CTactUnit* unit = TargetUnit();
    if (!unit)
        return 0;
    // The direction's components are drawn z, y, x, then the impulse, from the process-wide
    // generator that the effect rolls draw from (seeded, so a replay falls the same way).
    const float dz = float(olk::Rand() % 200 - 100);
    // Each component is a whole number: a draw of 250 gives 250 % 200 - 100 = -50. The order of
    // these statements fixes which draw feeds which axis, so moving them changes a seeded run.
    const float dy = float(olk::Rand() % 200 - 100);
    const float dx = float(olk::Rand() % 200 - 100);
    // Hundredths below 1: a draw of 250 gives 50 * 0.01 = 0.5.
    const float impulse = float(olk::Rand() % 100) * 0.01f;
    KnockDown(*unit, dx, dy, dz, impulse);
    return 0;
}

int CTactCmdTerm::StandUp(int, Arg*)
{
    return 0;
}

int CTactCmdTerm::Explode(int, Arg* values)
{
    const float x = values[0].floatValue, y = values[1].floatValue, z = values[2].floatValue;
    const float power = values[3].floatValue;
    if (!Finite({x, y, z, power}))
        return -1;
    // All living units in play get the same point and the same power; distance is not weighed
    // here. The point is passed as typed, unlike in KnockDown, which derives it from the unit's
    // position.
    if (CUnitMng* units = Units())
        for (CTactUnit* unit : UnitsInPlay())
            if (unit->IsAlive())
                units->KnockDown(unit->id, Vector3(x, y, z), power, false);
    return 0;
}

// ---- the soldier, the body and mind control ------------------------------------------------------

int CTactCmdTerm::AddTraining(int count, Arg* values)
{
    CTactUnit* unit = TargetUnit();
    CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    CCharacter* character = soldier ? soldier->GetCharacter() : nullptr;
    // The name is the last argument however many were given, so at least one is required. An empty
    // name trains nothing.
    const char* name = Text(values[count - 1]);
    if (character && name[0])
        character->trainings.AdvanceByName(olk::CAString(name));
    return 0;
}

int CTactCmdTerm::RecAnim(int, Arg* values)
{
    const char* path = Text(values[0]);
    // The path is tested before a folder is made or a file written, since both of the later steps
    // use it as typed.
    if (!CGeosphereCmdTerm::IsDebugPath(path)) {
        Printf("Refused \"%s\": files are written only below %s/ (relative, no \"..\", drive or backslash)", path,
               CGeosphereCmdTerm::DEBUG_FOLDER);
        return 0;
    }
    CTactUnit* unit = TargetUnit();
    if (!unit || !unit->animation)
        return 0;
    const std::string text(path);
    olk::CVirtualFileSystem workingDirectory;
    // Everything before the last slash is the folder: "a/b/c.x" asks for "a/b". It has to exist
    // before RecreatePlanner can save into it.
    if (workingDirectory.ForceDir(text.substr(0, text.rfind('/')).c_str()) != 0) {
        Printf("Cannot make the folder of \"%s\"", path);
        return 0;
    }
    // The second kind is tried only when the first returned false. The message appears when
    // neither kind could be saved, loaded and adopted.
    if (!RecreatePlanner<TactHumanoidAnimPlanner>(*unit, path) &&
        !RecreatePlanner<TactNonHumanoidAnimPlanner>(*unit, path)) {
        Printf("Cannot recreate the animation of unit %d from \"%s\"", unit->id, path);
        return 0;
    }
    // Reached only with a newly adopted planner, so the model is attached again to work with that
    // one.
    unit->AttachModel();
    return 0;
}

int CTactCmdTerm::SetHeadMode(int, Arg* values)
{
    // Modes other than 0 and 1 are ignored without an error. A valid mode goes to every unit in
    // play that has a strat unit, whichever side it is on.
    const int mode = values[0].intValue;
    if (mode != 0 && mode != 1)
        return 0;
    for (CTactUnit* unit : UnitsInPlay())
        if (CStratUnit* soldier = unit->GetStratUnit())
            soldier->SetModelMode(mode);
    return 0;
}

int CTactCmdTerm::MindControl(int, Arg*)
{
    // The unit's mind-control part holds no take-over yet: the pair is found and nothing follows.
    CTactUnitSeam* units = m_game ? m_game->GetUnitSeam() : nullptr;
    const int first = units ? units->GetFirstSelected() : -1;
    (void)first;
    (void)TargetUnit();
    return 0;
}

int CTactCmdTerm::EnemyMindControl(int, Arg*)
{
    return MindControl(0, nullptr);
}

int CTactCmdTerm::StopMindControl(int, Arg*)
{
    return 0;
}
