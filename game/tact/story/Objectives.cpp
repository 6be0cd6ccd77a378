/*
 * Prepares the goal of a mission phase, watches it and decides whether the phase is won, lost or
 * goes on. Init leads to Setup, which settles the objective, its units, targets or item and the
 * detection box, and lists the player and hostile units. Tick then calls CheckMissionEnd at
 * intervals; it weighs the forces first, then the objective's own test, and ends in Victory,
 * PhaseDone or DeclareDefeat. Units are held by id and reached through World. The leaving and
 * statistics methods work on the lists and the box that the phase leaves behind.
 */
#include "game/tact/story/Objectives.h"

#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Narrower areas are widened to this, so a very small one still gives a box that units can stand
// in.
constexpr float AREA_MIN_EXTENT = 200.0f;
// Added both above and below, so a flat area still has height: a z size of 0 gives a box 400 high.
constexpr float AREA_HEIGHT_MARGIN = 200.0f;
constexpr float DETECTION_MARGIN = 100.0f;
constexpr float CAPSULE_MARGIN = 200.0f;
constexpr float REACH_DISTANCE = 300.0f;
constexpr float MARKER_HEIGHT = 250.0f;
// Bounds the area searches, so they end even if the world keeps answering with areas.
constexpr int AREA_SEARCH_LIMIT = 999;
// The shift adds up to 16, so the mask is 65536, a single bit.
constexpr uint32_t KILL_MOVEMENT_MASK = 1u << (4 + 12);   // the range class of 300 (4), then 12 bits

// Stands in until a world is installed, so World can return a reference and the methods need no
// null tests.
CObjectivesWorld g_noWorld;

// A report that returns: the objectives' set-up meets the map's data, which can lack an area.
void Report(const char* text, int value)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT("Objectives: %s (%d)\n", text, value);
}

bool Within(const Vector3& a, const Vector3& b, float distance)
{
    // Comparing squares needs no root, and the edge counts as within. For a distance of 300, an
    // offset of 180, 240 and 0 gives 90000 against 90000 and passes.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= distance * distance;
}

bool Inside(const Vector3& p, const Vector3& low, const Vector3& high)
{
    // The faces belong to the box. A box whose lows lie above its highs holds no point, which
    // EmptyDetectionBox relies on.
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z;
}

}   // namespace

Objectives::Objectives()
{
    Reset();
}

CObjectivesWorld& Objectives::World() const
{
    return m_world ? *m_world : g_noWorld;
}

// Puts the phase state back to its start but leaves the game and the world in place. Marker nodes
// are only forgotten here; RemoveMarkers is what deletes them from the scene. The lists of player
// and hostile units are not cleared, as Setup fills them.
void Objectives::Reset()
{
    mission = nullptr;
    winCounter = 0;
    checkTicks = 0;
    markers.clear();
    destroyTargets.clear();
    objUnitsIds.clear();
    missionObjective = 0;
    missionEnd = itemRecovered = captured = rescued = false;
    leaderUnit = -1;
    recoverItemTemplateId = -1;
    EmptyDetectionBox();
    destructedItemHPs.clear();
    playersOutStratUnitIds.clear();
}

// Turns the box inside out, so that each test against it fails until an area is set.
void Objectives::EmptyDetectionBox()
{
    detectBBoxMaxX = detectBBoxMaxY = detectBBoxMaxZ = -FLT_MAX;
    detectBBoxMinX = detectBBoxMinY = detectBBoxMinZ = FLT_MAX;
}

bool Objectives::IsInsideDetectionBox(const Vector3& p) const
{
    return Inside(p, Vector3(detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ),
                  Vector3(detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ));
}

// A unit without a placed position is outside, whatever the box.
bool Objectives::IsUnitInside(int unitId, const Vector3& low, const Vector3& high) const
{
    Vector3 at;
    return World().GetPlacedPosition(unitId, at) && Inside(at, low, high);
}

// --- life of a phase -----------------------------------------------------------------------------

bool Objectives::Init(bool fromSavedGame)
{
    // A loaded game keeps the fields it was restored with. Reset has to run before the mission is
    // looked up, because it clears that pointer.
    if (!fromSavedGame)
        Reset();
    mission = m_game ? dynamic_cast<CMission*>(m_game->GetMission()) : nullptr;
    if (!mission)
        return false;
    // Phase 0 opens a mission, so the outcome and the mission's statistics start anew there; later
    // phases carry them on.
    if (mission->missionPhase == 0) {
        playersOutStratUnitIds.clear();
        if (!fromSavedGame) {
            mission->playerVictory = false;
            tactStats.ResetMission();
        }
    }
    if (fromSavedGame) {
        // The save names the objective units and the leader by their strategic ids; one that no
        // longer resolves names no unit rather than whatever unit has that number.
        for (int32_t& id : objUnitsIds)
            id = World().FindUnitByStratId(id);
        // Here -1 already means no leader, so it must not be looked up as if it were a strategic
        // id.
        if (leaderUnit != -1)
            leaderUnit = World().FindUnitByStratId(leaderUnit);
        return Setup(true);
    }
    missionObjective = mission->missionObjective;
    // Stored before Setup runs, since Setup can spawn a unit and clear item states.
    tactStats.StoreStartEquipment();
    return Setup(false);
}

bool Objectives::Setup(bool fromSavedGame)
{
    if (!mission && m_game)
        mission = dynamic_cast<CMission*>(m_game->GetMission());
    if (!mission)
        return false;
    // With several phases the elimination belongs to the last one. A mission of 3 phases given as
    // ELIM plays REACH in phases 0 and 1 and ELIM in phase 2. The story cases come after this and
    // so have the last word.
    if (mission->GetPhaseCount() > 1) {
        if (IsLastPhase())
            mission->missionObjective = MISSION_OBJECTIVE_ELIM;
        else if (mission->missionObjective == MISSION_OBJECTIVE_ELIM)
            mission->missionObjective = MISSION_OBJECTIVE_REACH;
    }
    const int phase = mission->missionPhase;
    switch (mission->missionStoryOrigin) {
    case 22:
        // This phase returns before the hostiles are read from the world; its enemy list holds the
        // squad's own ids instead.
        if (phase == 0) {
            playerUnitsIds = World().GetPlayerSquadUnits();
            mission->missionObjective = missionObjective = MISSION_OBJECTIVE_REACH;
            enemyUnitsIds = playerUnitsIds;
            SetupReach();
            return true;
        }
        if (phase == 2)
            mission->missionObjective = MISSION_OBJECTIVE_ELIM;
        break;
    case 26: mission->missionObjective = MISSION_OBJECTIVE_REACH; break;
    case 30:
        mission->missionObjective = phase == 1 ? MISSION_OBJECTIVE_DESTROY : MISSION_OBJECTIVE_REACH;
        break;
    default: break;
    }
    // The member is the objective actually played. A set-up method can turn it into ELIM when the
    // map lacks what it needs, while the mission keeps the one assigned.
    missionObjective = mission->missionObjective;
    switch (missionObjective) {
    case MISSION_OBJECTIVE_ELIM:
    case MISSION_OBJECTIVE_BASE: break;
    case MISSION_OBJECTIVE_CAPTURE: SetupCapture(fromSavedGame); break;
    case MISSION_OBJECTIVE_DESTROY: SetupDestroy(fromSavedGame); break;
    case MISSION_OBJECTIVE_RESCUE: SetupRescue(fromSavedGame); break;
    case MISSION_OBJECTIVE_PROTECT: SetupProtect(fromSavedGame); break;
    case MISSION_OBJECTIVE_REACH: SetupReach(); break;
    case MISSION_OBJECTIVE_AID: objUnitsIds = World().GetSquadObjectiveUnits(); break;
    case MISSION_OBJECTIVE_RECOVER:
        // Only a new phase places the item; doing it again on loading would put a second one on
        // the map. The same holds for the kill target below.
        if (!fromSavedGame)
            SetupRecover(mission->missionStoryOrigin == 27 ? "Wargot-cultist code" : "Reticulan power cell");
        break;
    case MISSION_OBJECTIVE_KILL:
        if (!fromSavedGame)
            SetupKill();
        break;
    default: return false;
    }
    // Read after the set-up methods, because they can bring a new unit into the mission.
    enemyUnitsIds = World().GetHostileUnits();
    if (mission->missionStoryOrigin == 22)
        for (int id : enemyUnitsIds)
            World().ClearItemStates(id);
    playerUnitsIds = World().GetPlayerSquadUnits();
    // A loaded game is judged at once instead of waiting for the next interval in Tick.
    if (fromSavedGame)
        CheckMissionEnd(false);
    return true;
}

void Objectives::Tick()
{
    // Without a mission there is nothing to decide.
    if (missionEnd || !mission)
        return;
    // The full check runs on each CHECK_TICKS-th tick only, which also spaces out the
    // confirmations that Victory counts.
    if (++checkTicks % CHECK_TICKS == 0)
        CheckMissionEnd(false);
}

// --- areas and the detection box -----------------------------------------------------------------

bool Objectives::AreaBox(int area, float margin, Vector3& low, Vector3& high) const
{
    Vector3 position, size;
    if (area < 0 || !World().GetAreaBox(area, position, size))
        return false;
    // The side is raised to the minimum before it is halved and the margin comes last. A size of
    // 100 by 600 by 0 with a margin of 100 gives half sides of 200, 400 and 200.
    const float hx = std::max(size.x, AREA_MIN_EXTENT) / 2.0f + margin;
    const float hy = std::max(size.y, AREA_MIN_EXTENT) / 2.0f + margin;
    const float hz = size.z / 2.0f + AREA_HEIGHT_MARGIN;
    low = Vector3(position.x - hx, position.y - hy, position.z - hz);
    high = Vector3(position.x + hx, position.y + hy, position.z + hz);
    return true;
}

void Objectives::SetDetectionArea(int area)
{
    // Emptied first, so that an area without a box leaves nothing to reach rather than the box of
    // the previous goal.
    EmptyDetectionBox();
    Vector3 low, high;
    if (AreaBox(area, DETECTION_MARGIN, low, high)) {
        detectBBoxMinX = low.x, detectBBoxMinY = low.y, detectBBoxMinZ = low.z;
        detectBBoxMaxX = high.x, detectBBoxMaxY = high.y, detectBBoxMaxZ = high.z;
    }
    World().ShowArea(area);
}

bool Objectives::SetDetectionBoxFromDeployment()
{
    // Capture, rescue and recovery switch to this box once the target or item is in hand, which
    // makes bringing it back the goal. The capsule's entry area is preferred, then the first
    // Deployment_area that has points. On false the old box stays.
    int area = CapsuleEntryArea();
    if (area < 0) {
        int found = -1;
        for (int start = 0, examined = 0; examined < AREA_SEARCH_LIMIT; ++examined) {
            const int next = World().FindArea(start, "Deployment_area");
            if (next < 0)
                break;
            if (World().GetAreaPointCount(next) > 0) {
                found = next;
                break;
            }
            start = next + 1;
        }
        if (found < 0)
            return false;
        // Must precede SetDetectionArea, which reads the area's box and shows the area.
        World().KeepFirstAreaPoint(found);
        area = found;
    }
    SetDetectionArea(area);
    return true;
}

int Objectives::SearchArea(const char* name) const
{
    // An area with fields wins over one that has only the name. The last match without fields is
    // the fallback, and -1 means no match.
    int last = -1;
    for (int start = 0, examined = 0; examined < AREA_SEARCH_LIMIT; ++examined) {
        const int next = World().FindArea(start, name);
        if (next < 0)
            break;
        std::vector<SFieldId> fields;
        if (World().GetAreaFields(next, fields))
            return next;
        last = next;
        // The next search starts past this match; starting at it would find the same area again.
        start = next + 1;
    }
    return last;
}

int Objectives::FindEntryAreaWithComponent(const char* component) const
{
    // Unlike SearchArea, this does not answer -1: without a matching component it gives the last
    // Entry_area found, or area 0 when there was none.
    int last = 0;
    for (int start = 0, examined = 0; examined < AREA_SEARCH_LIMIT; ++examined) {
        const int next = World().FindArea(start, "Entry_area");
        if (next < 0)
            break;
        std::vector<SFieldId> fields;
        olk::CAString name;
        if (World().GetAreaFields(next, fields) && World().GetAreaComponentName(next, name) &&
            std::strcmp(name.c_str(), component) == 0)
            return next;
        last = next;
        start = next + 1;
    }
    return last;
}

int Objectives::CapsuleEntryArea() const
{
    return m_game ? m_game->FindCapsuleEntryArea() : FindEntryAreaWithComponent("capsule_inn");
}

int Objectives::GetEntryArea(bool forDeployment) const
{
    // The objective picks the area's name, and only Entry_area is then narrowed down by component.
    // In story 26 a REACH phase asked for something other than deployment gives Protect_start_area
    // in phase 1, the area SetupReach makes the goal, and Exit_area in the others.
    const int story = mission ? mission->missionStoryOrigin : -1;
    const int phase = mission ? mission->missionPhase : 0;
    const char* name = "Entry_area";
    switch (missionObjective) {
    case MISSION_OBJECTIVE_RESCUE: name = forDeployment ? "Entry_area" : "Recover_area"; break;
    case MISSION_OBJECTIVE_PROTECT: name = "Protect_start_area"; break;
    case MISSION_OBJECTIVE_BASE: return -1;
    case MISSION_OBJECTIVE_REACH:
        if (story == 26)
            name = forDeployment ? "Entry_area" : phase == 1 ? "Protect_start_area" : "Exit_area";
        break;
    default: break;
    }
    if (std::strcmp(name, "Entry_area") == 0) {
        // This test comes first, so a mission with deployment uses the capsule even in phase 1 of
        // story 30.
        if (mission && mission->HasDeployment())
            return FindEntryAreaWithComponent("capsule_inn");
        if (story == 30 && phase == 1)
            return FindEntryAreaWithComponent("moon_entry_room");
    }
    return World().FindArea(0, name);
}

// --- markers ---------------------------------------------------------------------------------------

void Objectives::AddMarker(SceneNode* parent, const Vector3& at, const char* file)
{
    // With a parent the position is an offset from it, as for the markers above units; with none
    // it is a place in the scene. A model that cannot be made adds nothing to the list.
    CTactScene* scene = m_game ? m_game->GetOwnMainScene() : nullptr;
    if (!scene)
        return;
    SceneNode* node = scene->AddModelByName(parent, file);
    if (!node)
        return;
    Matrix4 place = MATRIX4_IDENTITY;
    place.SetTranslation(at);
    scene->SetNodeMatrix(node, &place);
    markers.push_back(node);
}

void Objectives::RemoveMarkers()
{
    CTactScene* scene = m_game ? m_game->GetOwnMainScene() : nullptr;
    if (scene)
        for (SceneNode* node : markers)
            scene->DeleteNode(node);
    // Cleared even without a scene, so that no node pointers stay behind.
    markers.clear();
}

void Objectives::UpdateMarkers(uint32_t elapsedMs)
{
    // Only whole degrees are turned: 50 ms gives 2.5, cut to 2. Below 20 ms the result is 0 and
    // the matrices are left as they are.
    const int degrees = int(float(elapsedMs) * 0.05f);
    if (degrees == 0)
        return;
    Matrix4 turn;
    turn.MakeRotationDeg(float(degrees), Vector3(0.0f, 0.0f, 1.0f));
    for (SceneNode* node : markers)
        if (const Matrix4* local = node->GetLocalMatrix()) {
            Matrix4 turned = *local;
            turned.PreMultiply(turn);   // turned := local x turn: about the marker's own axis
            node->SetLocalMatrix(&turned);
        }
}

// --- counting and deciding -----------------------------------------------------------------------

Objectives::Forces Objectives::Count(std::vector<int32_t>& units, bool removeDead) const
{
    // Counts by health state and can prune in the same pass. With removeDead, units that are dead
    // or gone leave the caller's list for good, and CheckMissionEnd later reads the pruned list;
    // without it they are skipped but stay listed.
    Forces forces;
    for (size_t i = 0; i < units.size();) {
        const int id = units[i];
        if (!World().UnitExists(id) || World().IsDead(id)) {
            // The index stays put after an erase, as the next unit has slid into this place.
            if (removeDead)
                units.erase(units.begin() + long(i));
            else
                ++i;
            continue;
        }
        switch (World().GetHealthState(id)) {
        case 0: ++forces.fit; break;
        case 1: ++forces.wounded; break;
        case 2: ++forces.out; break;
        default: break;
        }
        forces.hitPoints += World().GetHitPoints(id);
        ++i;
    }
    return forces;
}

// Gives 0 while the fight is open, 1 when the hostiles count as beaten, 2 when the objective units
// are lost and 3 when the squad is down. The order of the tests ranks them: lost objective units
// are reported ahead of beaten hostiles, and those ahead of a fallen squad.
int Objectives::ForcesState()
{
    if (!objUnitsIds.empty()) {
        const Forces objective = Count(objUnitsIds, true);
        // When the pruning has emptied the list, the next call skips this block, so 2 may be
        // reported only once. That is why the PROTECT check also tests for an empty list.
        if (objective.fit + objective.wounded + objective.out == 0)
            return 2;
    }
    const Forces enemies = Count(enemyUnitsIds, true);
    if (enemies.fit + enemies.wounded == 0)
        return 1;
    const Forces players = Count(playerUnitsIds, false);
    if (players.fit + players.wounded == 0)
        return 3;
    // A single fit hostile does not keep the fight open by itself. With 1 fit and 2 wounded the
    // answer is 1, unless a living unit of the squad or of the objective is seen by a hostile.
    if (enemies.fit > 1)
        return 0;
    for (const std::vector<int32_t>* list : {&playerUnitsIds, &objUnitsIds})
        for (int id : *list)
            if (World().UnitExists(id) && !World().IsDead(id) && World().IsSeenByLivingHostile(id))
                return 0;
    return 1;
}

bool Objectives::IsLastPhase() const
{
    // Phases count from zero: of 3 phases, index 2 is the last, as 2 + 1 reaches 3. Having no
    // mission counts as the last phase.
    return !mission || mission->missionPhase + 1 >= mission->GetPhaseCount();
}

bool Objectives::MissionDecided() const
{
    return missionEnd;
}

void Objectives::SetEndOfMission(bool on)
{
    if (m_game)
        m_game->SetEndOfMission(on);
}

void Objectives::PhaseDone()
{
    // Ends the phase and not the mission: missionEnd stays false and no victory is recorded.
    if (!IsLastPhase())
        SetEndOfMission(true);
}

bool Objectives::Victory(bool force)
{
    if (!force) {
        if (!IsLastPhase()) {
            PhaseDone();
            return false;
        }
        if (missionEnd)
            return false;
        const int t = missionObjective;
        // These objectives are won at the first successful check. The others let WIN_CONFIRMATIONS
        // calls pass, each raising the counter, and win at the one after them.
        const bool immediate = t == MISSION_OBJECTIVE_CAPTURE || t == MISSION_OBJECTIVE_RESCUE ||
                               t == MISSION_OBJECTIVE_RECOVER || t == MISSION_OBJECTIVE_PROTECT ||
                               t == MISSION_OBJECTIVE_REACH;
        if (!immediate) {
            if (winCounter < WIN_CONFIRMATIONS) {
                ++winCounter;
                return false;
            }
        }
    }
    SetEndOfMission(true);
    // Recorded before the story events run, so that they find the outcome already in the mission.
    if (mission)
        mission->playerVictory = true;
    // Guards what may happen only once: a forced win after the end does not toggle the minimap or
    // run the story events again.
    if (!missionEnd) {
        if (m_game && m_game->IsMinimapShown())
            m_game->ToggleMinimap();
        World().RunMissionEndStoryEvents();
    }
    missionEnd = true;
    return true;
}

bool Objectives::EndByGoal(bool force, bool& decided)
{
    // The return value lets CheckMissionEnd carry on, and decided tells it to stop there with
    // true. An unforced goal before the last phase sets both. A forced one returns true with
    // decided false, which sends the caller on to Victory(true).
    if (!IsLastPhase()) {
        // A forced check ends the whole mission rather than the phase (the caller's forced win).
        decided = !force;
        if (!force)
            PhaseDone();
        return true;
    }
    // Victory may still be waiting for confirmations. Then, unless forced, both results are false
    // and a later check tries again.
    decided = Victory(false);
    return decided || force;
}

void Objectives::DeclareDefeat()
{
    if (mission) {
        mission->playerVictory = false;
        // Jumps to the last phase, so IsLastPhase holds from here on and no further phase is due.
        // The maximum keeps the index at 0 when the phase count is 0.
        mission->missionPhase = std::max(mission->GetPhaseCount() - 1, 0);
    }
    SetEndOfMission(true);
    missionEnd = true;
}

void Objectives::AbortMission()
{
    // Giving up does not call SetEndOfMission itself. ConfirmEnd finds missionEnd set and does so,
    // without declaring a defeat. A mission already decided cannot be given up.
    if (missionEnd)
        return;
    if (mission) {
        ++mission->missionPhase;
        mission->dayTime = 1;
    }
    // Giving up keeps what the squad carries, as a won mission would.
    tactStats.EndMission(true);
    missionEnd = true;
}

void Objectives::ConfirmEnd()
{
    // Confirming a mission that is still undecided counts as losing it.
    if (!missionEnd) {
        DeclareDefeat();
        return;
    }
    // A decided mission keeps its decision: a defeat confirmed stays a defeat.
    SetEndOfMission(true);
}

bool Objectives::AllInsideDetectionBox(const std::vector<int32_t>& units) const
{
    // An empty list passes, so callers have to rule it out first: RESCUE tests for it, PROTECT has
    // declared defeat by then, and CaptureCheck answers false.
    const Vector3 low(detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ);
    const Vector3 high(detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ);
    for (int id : units)
        if (!IsUnitInside(id, low, high))
            return false;
    return true;
}

bool Objectives::CheckMissionEnd(bool force)
{
    if (!mission)
        return false;
    // Has to come first, because it also strikes lost units from the objective and enemy lists,
    // and the tests below depend on the objective list.
    const int s = ForcesState();
    const int t = missionObjective;
    if (s == 1 && !missionEnd) {
        // Beaten hostiles do not end a phase whose goal is something else. A capture belongs here
        // only until the target is taken; from then on, beating the hostiles is enough.
        const bool goesOn = t == MISSION_OBJECTIVE_DESTROY || t == MISSION_OBJECTIVE_RESCUE ||
                            t == MISSION_OBJECTIVE_RECOVER || t == MISSION_OBJECTIVE_PROTECT ||
                            t == MISSION_OBJECTIVE_KILL || t == MISSION_OBJECTIVE_REACH ||
                            (t == MISSION_OBJECTIVE_CAPTURE && !captured);
        if (!goesOn) {
            // The debug win decides at once, also when only the repeated confirmation is missing.
            if (force) {
                Victory(true);
                return true;
            }
            if (!IsLastPhase())
                PhaseDone();
            else
                Victory(false);
            return true;
        }
    }
    if (s == 3) {
        DeclareDefeat();
        return true;
    }
    // CaptureCheck and RescueCheck can declare defeat themselves, and the change in missionEnd is
    // how that is noticed after the switch.
    const bool endedBefore = missionEnd;
    bool reached = false;
    switch (t) {
    case MISSION_OBJECTIVE_CAPTURE:
        reached = CaptureCheck() && captured && AllInsideDetectionBox(objUnitsIds);
        break;
    case MISSION_OBJECTIVE_DESTROY: reached = DestroyCheck(); break;
    case MISSION_OBJECTIVE_RESCUE:
        reached = RescueCheck() && rescued && !objUnitsIds.empty() && AllInsideDetectionBox(objUnitsIds);
        break;
    case MISSION_OBJECTIVE_RECOVER:
        // Asked first because, when the item is first found gone, this moves the box to the return
        // area, and the units must be tested against the new box. An item off the ground is not
        // enough: a unit inside the box has to carry it.
        if (ItemOffGround()) {
            const Vector3 low(detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ);
            const Vector3 high(detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ);
            for (int id : playerUnitsIds)
                if (IsUnitInside(id, low, high) && World().CarriesItemOfTemplate(id, recoverItemTemplateId))
                    reached = true;
        }
        break;
    case MISSION_OBJECTIVE_PROTECT:
        if (s == 2 || objUnitsIds.empty()) {
            DeclareDefeat();
            return true;
        }
        reached = AllInsideDetectionBox(objUnitsIds);
        // Each check that finds the protected units short of the goal makes sure that they still
        // have a fit leader to follow.
        if (!reached) {
            ChooseLeader(false);
            if (!force)
                return false;
        }
        break;
    case MISSION_OBJECTIVE_AID:
        if (s == 2 && !(mission && mission->missionOrigin >= 4 && mission->missionOrigin <= 7)) {
            DeclareDefeat();
            return true;
        }
        break;
    // ForcesState has already struck the target from the list if it is dead or gone, so an empty
    // list is the sign of the kill.
    case MISSION_OBJECTIVE_KILL: reached = objUnitsIds.empty(); break;
    case MISSION_OBJECTIVE_REACH: {
        const int story = mission ? mission->missionStoryOrigin : -1;
        const int phase = mission ? mission->missionPhase : 0;
        // One unit in the area is enough in phase 2 of story 30 and in phase 1 of story 26.
        // Elsewhere the count must match the player list, so 6 listed units need 6 inside.
        const size_t needed = (story == 30 && phase == 2) || (story == 26 && phase == 1) ? 1 : playerUnitsIds.size();
        reached = size_t(CountPlayerUnitsInBox(nullptr)) >= needed;
        break;
    }
    default: break;
    }
    if (missionEnd && !endedBefore)
        return true;   // a check above lost the mission
    if (reached) {
        bool decided = false;
        if (!EndByGoal(force, decided))
            return false;
        if (decided)
            return true;
    }
    if (!force)
        return false;
    Victory(true);
    return true;
}

bool Objectives::CaptureCheck()
{
    if (objUnitsIds.empty()) {
        DeclareDefeat();
        return false;
    }
    const int target = objUnitsIds[0];
    const int state = World().GetHealthState(target);
    // The target has to be in health state 1 or 2, with a fit player unit within 300 of it. Once
    // it is captured this branch stays closed, but its death still loses the mission.
    if ((state == 1 || state == 2) && !captured) {
        Vector3 at;
        if (World().GetPlacedPosition(target, at))
            for (int id : playerUnitsIds) {
                Vector3 p;
                if (World().GetHealthState(id) == 0 && World().GetPlacedPosition(id, p) && Within(p, at, REACH_DISTANCE)) {
                    World().JoinPlayerSquad(target);
                    // The new box and the flag belong together: a loaded game with the flag set
                    // builds the box again in SetupCapture.
                    SetDetectionBoxFromDeployment();
                    captured = true;
                    break;
                }
            }
    } else if (state == 3 || World().IsDead(target)) {
        DeclareDefeat();
    }
    return captured;
}

bool Objectives::RescueCheck()
{
    // After the rescue the unit is not examined here again. Its later loss shows as an empty
    // objective list, which CheckMissionEnd tests beside this answer.
    if (rescued)
        return true;
    if (objUnitsIds.empty() || World().IsDead(objUnitsIds[0])) {
        DeclareDefeat();
        return false;
    }
    Vector3 at;
    if (World().GetPlacedPosition(objUnitsIds[0], at))
        for (int id : playerUnitsIds) {
            Vector3 p;
            // Whichever placed player unit comes near will do, whereas a capture asks for one in
            // health state 0.
            if (World().GetPlacedPosition(id, p) && Within(p, at, REACH_DISTANCE)) {
                World().JoinPlayerSquad(objUnitsIds[0]);
                RemoveMarkers();
                SetDetectionBoxFromDeployment();
                rescued = true;
                break;
            }
        }
    return rescued;
}

bool Objectives::DestroyCheck()
{
    CTactScene* scene = m_game ? m_game->GetOwnMainScene() : nullptr;
    // Walks backwards, so that erasing entry k leaves the indexes still to be visited as they
    // were.
    for (size_t k = destroyTargets.size(); k-- > 0;) {
        const int target = destroyTargets[k];
        if (World().GetTargetKind(target) != 8) {
            destroyTargets.erase(destroyTargets.begin() + long(k));
            continue;
        }
        if (World().GetTargetHitPoints(target) == 0) {
            // There can be fewer markers than targets, since story 30 marks 3 at most; a target
            // without one just leaves the list.
            if (k < markers.size()) {
                if (scene)
                    scene->DeleteNode(markers[k]);
                markers.erase(markers.begin() + long(k));
            }
            if (mission && mission->missionOrigin == 31)
                World().StartTargetParticle(target);
            destroyTargets.erase(destroyTargets.begin() + long(k));
        }
    }
    return destroyTargets.empty();
}

bool Objectives::ItemOffGround()
{
    // The flag latches, so the box is moved and the markers are removed once, even if the item is
    // dropped again later.
    if (itemRecovered)
        return true;
    if (World().IsItemOnGround(itemField, recoverItemTemplateId))
        return false;
    itemRecovered = true;
    RemoveMarkers();
    SetDetectionBoxFromDeployment();
    return true;
}

// --- set-up by objective -----------------------------------------------------------------------------

void Objectives::SetupCapture(bool fromSavedGame)
{
    if (!fromSavedGame) {
        objUnitsIds.clear();
        int unit = World().GetObjectiveUnit(1);
        if (unit < 0)
            unit = World().GetObjectiveUnit(0);
        if (unit < 0)
            return;
        objUnitsIds.push_back(unit);
        // Towards the nearer of the two areas, seen from the player's current unit.
        const int recover = World().FindArea(0, "Recover_area");
        const int exit = World().FindArea(0, "Exit_area");
        int area = recover >= 0 ? recover : exit;
        Vector3 from, a, b, sizeA, sizeB;
        const int current = World().GetFirstReadySelected();
        if (recover >= 0 && exit >= 0 && current >= 0 && World().GetPlacedPosition(current, from) &&
            World().GetAreaBox(recover, a, sizeA) && World().GetAreaBox(exit, b, sizeB)) {
            // Squared distances rank the same as real ones. The exit is taken only when strictly
            // nearer: 40000 against 90000 picks it, while a tie keeps Recover_area. If a position
            // or box is lacking, the choice made above stands.
            const float da = (a.x - from.x) * (a.x - from.x) + (a.y - from.y) * (a.y - from.y) + (a.z - from.z) * (a.z - from.z);
            const float db = (b.x - from.x) * (b.x - from.x) + (b.y - from.y) * (b.y - from.y) + (b.z - from.z) * (b.z - from.z);
            area = db < da ? exit : recover;
        }
        std::vector<SFieldId> fields;
        if (area >= 0 && World().GetAreaFields(area, fields))
            for (const SFieldId& field : fields)
                World().PlanMoveTo(unit, field);
        captured = false;
    } else if (captured) {
        SetDetectionBoxFromDeployment();
    }
    if (!objUnitsIds.empty())
        AddMarker(World().GetModelNode(objUnitsIds[0]), Vector3(0.0f, 0.0f, MARKER_HEIGHT));
}

void Objectives::SetupDestroy(bool fromSavedGame)
{
    destroyTargets.clear();
    // The list is collected anew for a loaded game too. Kind 8 is the same condition by which
    // DestroyCheck later keeps a target.
    for (int target : World().CollectDestroyTargets())
        if (World().GetTargetKind(target) == 8)
            destroyTargets.push_back(target);
    static const Vector3 FIXED[3] = {{5450.0f, -700.0f, 250.0f}, {6750.0f, 1000.0f, 250.0f}, {4100.0f, 900.0f, 250.0f}};
    for (size_t i = 0; i < destroyTargets.size(); ++i) {
        const int target = destroyTargets[i];
        Vector3 low, high;
        const bool hasBox = World().GetTargetBox(target, low, high);
        if (mission->missionStoryOrigin == 30) {
            if (i < 3)
                AddMarker(nullptr, FIXED[i]);
            // Not repeated on loading, where it would undo the damage already done to the target.
            if (!fromSavedGame)
                World().SetTargetHitPoints(target, 3000);
        } else if (mission->missionOrigin == 31) {
            Vector3 position;
            World().GetTargetPosition(target, position);
            if (hasBox) {
                low.z = low.z + 1600.0f + position.z;
                high.z += 1700.0f;
                World().SetTargetBox(target, low, high);
            }
            AddMarker(World().GetTargetNode(target), Vector3(50.0f, 50.0f, position.z), MARKER_HERE);
            World().SetTargetHitPoints(target, 3000);
        } else if (hasBox) {
            // The marker goes to the middle of the box: an x range of 100 to 300 gives 200.
            AddMarker(nullptr, Vector3((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2));
        }
        // Comes last, so that it follows the changes made to the target above.
        if (fromSavedGame)
            World().RefreshTarget(target);
    }
}

void Objectives::SetupRescue(bool fromSavedGame)
{
    // For a loaded game Init has already turned the saved strategic ids into unit ids, so the list
    // is kept.
    if (!fromSavedGame)
        objUnitsIds = World().GetSquadObjectiveUnits();
    for (int id : objUnitsIds) {
        AddMarker(World().GetModelNode(id), Vector3(0.0f, 0.0f, MARKER_HEIGHT));
        World().ClearItemStates(id);
    }
    if (!fromSavedGame)
        rescued = false;
    else if (rescued)
        SetDetectionBoxFromDeployment();
}

void Objectives::SetupRecover(const char* itemName)
{
    const int area = World().FindArea(0, "Recover_area");
    if (area < 0)
        return;
    std::vector<SFieldId> fields;
    World().GetAreaFields(area, fields);
    if (fields.empty()) {
        // Picking from an empty list would name no field: no item is placed.
        Report("the recover area has no fields; no item is placed", area);
        return;
    }
    const int pick = m_game ? m_game->DrawMissionRandom(int(fields.size())) : 0;
    // The clamp keeps a draw outside the list usable: with 5 fields a draw of 5 becomes 4. Without
    // a game the first field is taken.
    const SFieldId field = fields[size_t(std::clamp(pick, 0, int(fields.size()) - 1))];
    const int templateId = World().PlaceItem(itemName, field);
    if (templateId < 0)
        return;
    Vector3 centre;
    if (World().GetFieldPosition(field, centre))
        AddMarker(nullptr, Vector3(centre.x, centre.y, centre.z + 200.0f));
    // Noted only once the item has been placed, since ItemOffGround looks for this template on
    // this very field.
    itemField = field;
    recoverItemTemplateId = templateId;
    itemRecovered = false;
}

void Objectives::SetupProtect(bool fromSavedGame)
{
    if (!SetGoalArea("Protect_end_area"))
        return;
    // Comes on top of the margin SetDetectionArea has applied: an area 600 wide now reaches 300 +
    // 100 + 200 = 600 from its middle. The height stays the same.
    detectBBoxMinX -= 200.0f, detectBBoxMinY -= 200.0f;
    detectBBoxMaxX += 200.0f, detectBBoxMaxY += 200.0f;
    if (!objUnitsIds.empty())
        ChooseLeader(fromSavedGame);
}

void Objectives::SetupKill()
{
    SFieldId best;
    // This first field is the fallback, so there is a valid place even when none of the draws
    // below can be measured.
    if (!World().GetRandomPassableField(1, KILL_MOVEMENT_MASK, best)) {
        Report("no passable field for the target; the phase is played as an elimination", -1);
        // The change of objective matters: KILL with an empty objective list would count as won at
        // the next check.
        missionObjective = MISSION_OBJECTIVE_ELIM;
        return;
    }
    Vector3 from, at;
    const int current = World().GetFirstReadySelected();
    const bool hasFrom = current >= 0 && World().GetPlacedPosition(current, from);
    float bestDistance = 0.0f;
    for (int k = 0; k < 10; ++k) {
        SFieldId field;
        // The draw stands first in the condition, so a field is drawn in each of the 10 rounds,
        // even without a unit to measure from.
        if (!World().GetRandomPassableField(1, KILL_MOVEMENT_MASK, field) || !hasFrom ||
            !World().GetFieldPosition(field, at))
            continue;
        const float d = std::sqrt((at.x - from.x) * (at.x - from.x) + (at.y - from.y) * (at.y - from.y) +
                                  (at.z - from.z) * (at.z - from.z));
        // The field farthest from the player's current unit wins: distances of 500, 1200 and 900
        // keep the second. The distance of the fallback field is not measured, so the first draw
        // farther than 0 replaces it.
        if (d > bestDistance) {
            bestDistance = d;
            best = field;
        }
    }
    const int unit = World().SpawnKillTarget(best);
    if (unit < 0) {
        Report("the target could not be made; the phase is played as an elimination", -1);
        missionObjective = MISSION_OBJECTIVE_ELIM;
        return;
    }
    objUnitsIds = {unit};
}

void Objectives::SetupReach()
{
    const bool start = mission && mission->missionStoryOrigin == 26 && mission->missionPhase == 1;
    SetGoalArea(start ? "Protect_start_area" : "Exit_area");
}

bool Objectives::SetGoalArea(const char* name)
{
    const int area = SearchArea(name);
    if (area < 0) {
        // Without the area the goal box could never be reached: the phase plays as an elimination.
        Report("no goal area; the phase is played as an elimination", area);
        EmptyDetectionBox();
        missionObjective = MISSION_OBJECTIVE_ELIM;
        return false;
    }
    SetDetectionArea(area);
    return true;
}

void Objectives::ChooseLeader(bool fromSavedGame)
{
    // A leader who is still fit stays, so repeated checks give no new orders and add no markers.
    // After loading only the marker has to be made again.
    if (leaderUnit >= 0 && World().UnitExists(leaderUnit) && World().GetHealthState(leaderUnit) == 0) {
        if (fromSavedGame)
            AddMarker(World().GetModelNode(leaderUnit), Vector3(0.0f, 0.0f, MARKER_HEIGHT));
        return;
    }
    if (objUnitsIds.empty())
        return;
    const std::vector<int> squad = World().GetPlayerSquadUnits();
    // The last fit member is taken: of units 3, 5 and 9 with 9 wounded, 5 leads. With nobody fit,
    // the old leader and the markers stay as they are.
    for (size_t k = squad.size(); k-- > 0;)
        if (World().GetHealthState(squad[k]) == 0) {
            World().OrderSquadToFollow(objUnitsIds[0], squad[k]);
            leaderUnit = squad[k];
            RemoveMarkers();
            AddMarker(World().GetModelNode(leaderUnit), Vector3(0.0f, 0.0f, MARKER_HEIGHT));
            return;
        }
}

void Objectives::FinishStatistics()
{
    const bool victory = mission && mission->playerVictory;
    // The statistics are closed before the casualties are reported, because after a lost mission
    // that report kills units and so changes their state.
    tactStats.EndMission(victory);
    tactStats.Evaluate(victory);
    ReportCasualties();
    playersOutStratUnitIds.clear();
}

void Objectives::ReportCasualties()
{
    if (!mission)
        return;
    constexpr int RELATIONS = 3, KINDS = 12;
    // A row stands for the squad's relation and a column for the soldier's kind. A dead unit whose
    // numbers fall outside 3 by 12 is not counted.
    std::vector<std::vector<int>> table(RELATIONS, std::vector<int>(KINDS, 0));
    bool kindFiveLives = false;
    // Held as a separate list, so killing a unit below cannot upset the walk over the squads.
    const std::vector<CObjectivesWorld::Squad> squads = World().GetSquads();
    for (size_t s = squads.size(); s-- > 0;) {
        const CObjectivesWorld::Squad& squad = squads[s];
        for (size_t m = squad.members.size(); m-- > 0;) {
            const int id = squad.members[m];
            // In a mission not won, player units that are not in health state 0 are given up. This
            // happens before the test for the dead, so they enter the table in the same pass.
            if (!mission->playerVictory && World().IsPlayerControlled(id) && World().GetHealthState(id) != 0)
                World().KillUnit(id);
            const int kind = World().GetSoldierKind(id);
            if (World().IsDead(id)) {
                if (squad.relation >= 0 && squad.relation < RELATIONS && kind >= 0 && kind < KINDS)
                    ++table[size_t(squad.relation)][size_t(kind)];
            } else if (kind == 5) {
                kindFiveLives = true;
            }
        }
    }
    mission->sideTallies = std::move(table);
    mission->SetLiveCapture(kindFiveLives);
}

// --- leaving -----------------------------------------------------------------------------------------

int Objectives::CountPlayerUnitsInBox(std::vector<int>* list) const
{
    const Vector3 low(detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ);
    const Vector3 high(detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ);
    // Ids are appended to the caller's list, which is not cleared here; a null list asks for the
    // count alone.
    int count = 0;
    for (int id : playerUnitsIds)
        if (IsUnitInside(id, low, high)) {
            ++count;
            if (list)
                list->push_back(id);
        }
    return count;
}

void Objectives::MarkPlayersOut()
{
    // Listed are the units that are unplaced, outside the box or in a health state other than 0.
    // Their strategic ids are kept, not their unit ids.
    playersOutStratUnitIds.clear();
    for (int id : playerUnitsIds) {
        Vector3 at;
        const bool inside = World().GetPlacedPosition(id, at) && IsInsideDetectionBox(at);
        if (!inside || World().GetHealthState(id) != 0)
            playersOutStratUnitIds.push_back(World().GetStratId(id));
    }
}

int Objectives::ListLostUnits(olk::CAString& text, bool useDeploymentArea) const
{
    const bool capsuleKind = mission && (mission->HasDeployment() || mission->missionStoryOrigin == 25);
    // The text is not written on this exit; only the 0 tells that nobody is lost.
    if (useDeploymentArea && !capsuleKind)
        return 0;
    Vector3 low(detectBBoxMinX, detectBBoxMinY, detectBBoxMinZ);
    Vector3 high(detectBBoxMaxX, detectBBoxMaxY, detectBBoxMaxZ);
    // Without a capsule area there is no box to leave: nobody is lost.
    if (useDeploymentArea && !AreaBox(CapsuleEntryArea(), CAPSULE_MARGIN, low, high)) {
        text = "<br>";
        return 0;
    }
    std::string lines = "<br>";
    int count = 0;
    for (int id : playerUnitsIds) {
        // With the deployment area, these tests match those of LoseUnitsOutsideArea, so the names
        // shown are the units that would be lost; change both together. A living unit without a
        // placed position counts as lost.
        if (World().GetHealthState(id) == 3 || World().IsDead(id))
            continue;
        Vector3 at;
        if (World().GetPlacedPosition(id, at) && Inside(at, low, high))
            continue;
        lines += "<br>";
        lines += World().GetUnitName(id).c_str();
        ++count;
    }
    // Two lost units give an opening line break, then a break and a name for each, and a count of
    // 2.
    text = lines.c_str();
    return count;
}

void Objectives::LoseUnitsOutsideArea()
{
    if (!mission || !(mission->HasDeployment() || mission->missionStoryOrigin == 25))
        return;
    Vector3 low, high;
    if (!AreaBox(CapsuleEntryArea(), CAPSULE_MARGIN, low, high)) {
        Report("no capsule area to leave by; no unit is lost", -1);
        return;
    }
    for (int id : playerUnitsIds) {
        // Units already dead are passed over, so LoseUnit is called only for the living left
        // outside.
        if (World().GetHealthState(id) == 3 || World().IsDead(id))
            continue;
        Vector3 at;
        if (!World().GetPlacedPosition(id, at) || !Inside(at, low, high))
            World().LoseUnit(id);
    }
}
