// The mission's squads in the tactical game: the navigation graph made with every map, the squad
// manager given what it needs, the player's soldiers and the mission's own squads spawned and
// placed, and the squads' thinking once per game tick.

#include "game/tact/core/CTactGame.h"

#include "game/items/CItem.h"
#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNavGraphMng.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/map/paths/CPathMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/core/CTactManagerSeam.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/AtomicPlan.h"
#include "game/units/unit/CTactUnit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* ENTRY_AREA = "Entry_area";

// What a squad sees is what the units' own visibility tables say, in any perception mode.
class UnitSightOfSquads : public ISquadVisibility
{
public:
    explicit UnitSightOfSquads(const CTactGame& game) : m_game(game) {}

    bool IsSeenBySquad(int squadIndex, int unitId) const override
    {
        const CTactUnit* unit = UnitOf(unitId);
        return unit && unit->visibility.IsSeenBySquad(squadIndex, CVisibilityManager::ANY_MODE);
    }
    int32_t LastSeenBySquad(int squadIndex, int unitId) const override
    {
        const CTactUnit* unit = UnitOf(unitId);
        return unit ? unit->visibility.LastSeenBySquad(squadIndex, CVisibilityManager::ANY_MODE) : INT32_MIN / 2;
    }

private:
    const CTactUnit* UnitOf(int unitId) const
    {
        auto* units = dynamic_cast<CUnitMng*>(m_game.GetManager(TMS_UNIT));
        return units ? units->GetUnit(unitId) : nullptr;
    }

    const CTactGame& m_game;
};

}   // namespace

CSquadMng* CTactGame::GetSquadMng() const
{
    return dynamic_cast<CSquadMng*>(m_managers[TMS_SQUAD]);
}

int CTactGame::FindStartArea(bool forPlayer) const
{
    const auto* mission = dynamic_cast<const CMission*>(m_mission);
    auto* areaMng = dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]);
    CAreasMng* areas = areaMng ? areaMng->GetAreaSet() : nullptr;
    if (!mission || !areas)
        return -1;
    const char* name = ENTRY_AREA;
    switch (mission->missionObjective) {
    case 5:
        name = forPlayer ? ENTRY_AREA : "Recover_area";
        break;
    case 7:
        name = "Protect_start_area";
        break;
    case 10:
        return -1;
    case 12:
        if (mission->missionStoryOrigin == 26)
            name = forPlayer ? ENTRY_AREA : (mission->missionPhase == 1 ? "Protect_start_area" : "Exit_area");
        break;
    default:
        break;
    }
    if (std::strcmp(name, ENTRY_AREA) != 0)
        return areas->FindAreaFrom(0, name);
    if (mission->missionStoryOrigin == 30 && mission->missionPhase == 1)
        if (const int moon = areas->FindAreaFrom(0, "moon_entry_room"); moon >= 0)
            return moon;
    // The entry of the landing capsule when there is one, else the map's entry.
    return FindSquadEntryArea();
}

void CTactGame::BuildNavGraph(CNodeInfo* root)
{
    if (!m_navGraph)
        m_navGraph = std::make_shared<CNavGraphMng>(this);
    CSquadMng* squads = GetSquadMng();
    // Squads kept from the phase before hold nodes of the old graph: they keep them as node ids
    // while the graph is made anew and take the new graph's nodes of those ids.
    if (squads)
        for (auto& squad : squads->squadList)
            if (squad->AI)
                squad->AI->PrepareSave();
    m_navGraph->SetPlatforms(nullptr, dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]));
    m_navGraph->Build(root);
    if (squads) {
        squads->SetNavGraph(m_navGraph.get());
        for (auto& squad : squads->squadList)
            if (squad->AI)
                squad->AI->ResolveAfterLoad();
    }
}

void CTactGame::ConnectSquadServices()
{
    CSquadMng* squads = GetSquadMng();
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (!squads || !unitMng)
        return;
    CBarracks* barracks = FindBarracks();
    const bool capsule = UsesLandingCapsule();
    squads->SetUnits(unitMng);
    squads->SetNavGraph(m_navGraph.get());
    squads->SetBarracks(barracks);
    squads->SetMission(dynamic_cast<const CMission*>(m_mission));
    squads->SetAreas(dynamic_cast<CAreaMng*>(m_managers[TMS_AREA]));
    if (!m_squadVisibility)
        m_squadVisibility = std::make_shared<UnitSightOfSquads>(*this);
    squads->SetVisibility(m_squadVisibility.get());
    squads->SetStartAreas(FindStartArea(true), FindStartArea(false));
    squads->SetCapsuleStart(capsule);
    squads->SetLandingDirection(capsule ? GetCapsuleDirection() : -1);
}

void CTactGame::SetUpSquads(CSquad* squad, const std::vector<int>& excluded)
{
    CSquadMng* squads = GetSquadMng();
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (!squads || !unitMng)
        return;
    ConnectSquadServices();
    CBarracks* barracks = FindBarracks();

    // The soldiers are already units standing by the entry: their definitions find those units.
    // Without barracks to find a soldier in, the squad takes the tactical unit itself.
    if (squad)
        for (int slot = 0; slot < squad->GetSlotCount() && slot < CUnitMng::SLOTS; ++slot) {
            CStratUnit* soldier = squad->GetUnit(slot);
            if (!soldier || std::find(excluded.begin(), excluded.end(), soldier->id) != excluded.end())
                continue;
            if (barracks)
                squads->AddStratUnit(*soldier, slot);
            else if (const CTactUnit* unit = unitMng->GetSlotUnit(slot))
                squads->AddTactUnit(*unit);
        }
    squads->CreateSquads();

    // A mission that starts the squad in a building (or leaves it to the others' placement) takes
    // the soldiers off the entry again so the squad manager sets them down its way.
    if (CTactSquad* player = squads->GetPlayerSquad(); player && player->placementKind != SP_IN_AREA)
        for (int slot = 0; slot < CUnitMng::SLOTS; ++slot)
            if (CTactUnit* unit = unitMng->GetSlotUnit(slot); unit && unit->IsPlaced())
                unit->Unplace();

    squads->SpawnAndPlaceAll();
    if (m_playerEntryAreaId < 0 && squads->GetPlayerEntryAreaId() >= 0)
        m_playerEntryAreaId = squads->GetPlayerEntryAreaId();
}

void CTactGame::ThinkSquads()
{
    if (CSquadMng* squads = GetSquadMng())
        squads->ThinkAll();
}

void CTactGame::RunSquadStep()
{
    if (m_seam)
        m_seam->SquadStep();
    ThinkSquads();
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (!unitMng)
        return;
    // The list is walked by index: an order never adds or removes units, but the list is read
    // afresh for each of them all the same.
    for (size_t i = 0; i < unitMng->GetUnits().size(); ++i)
        if (CTactUnit* unit = unitMng->GetUnits()[i].get())
            RunControlledUnitStep(*unit);
}

bool CTactGame::HasPlanUntil(const CTactUnit& unit, int32_t tick)
{
    if (!unit.plan || !unit.currentData)
        return false;
    const CAtomicPlanQueue& plan = *unit.plan;
    for (int index = std::max(unit.currentData->planIndex, plan.Begin()); index <= plan.Last(); ++index) {
        const CAtomicPlan* entry = plan.At(index);
        if (!entry || entry->timeStart > tick)
            break;
        // Idling and waiting are what a unit does with nothing to do (an idle unit is given a wait
        // of a tick at every tick); anything else is something it was set to do.
        if (entry->action != PA_IDLE && entry->action != PA_WAIT && entry->action != PA_UNDEFINED)
            return true;
    }
    return false;
}

bool CTactGame::RunControlledUnitStep(CTactUnit& unit)
{
    const CAuraManager& auras = unit.GetAuras();
    if (!(auras.confused.IsActive() || auras.panicked.IsActive()) || !unit.IsAlive() || unit.falling || unit.petrified || !unit.IsPlaced())
        return false;
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (!unitMng)
        return false;
    const CItem* weapon = unit.GetHandItem(2, 0, false);
    const CAtomicPlan* current = unit.GetCurrentEntry();
    const int32_t until = current ? current->GetEnd() : TICK_INFINITE;

    // A unit beside itself fires at whoever it notices watching it, friend or foe.
    if (!HasPlanUntil(unit, until) && weapon && weapon->CanAttack(-1)) {
        for (const auto& other : unitMng->GetUnits()) {
            if (!other || other.get() == &unit || !unit.visibility.IsSeenByUnit(other->id, CVisibilityManager::ANY_MODE))
                continue;
            unitMng->AttackUnit(unit.id, other->id, false, false);
            break;
        }
        // An attack that could not be planned (out of reach, nothing to fire) leaves it running.
        if (HasPlanUntil(unit, until))
            return true;
    }

    // Otherwise it runs: up to two fields in directions drawn from the mission's random.
    auto* platforms = dynamic_cast<CPlatformMng*>(m_managers[TMS_PLATFORM]);
    if (!HasPlanUntil(unit, until) && platforms && current) {
        const SFieldId from = current->field;
        const int d1 = DrawMissionRandom(8);
        const int d2 = DrawMissionRandom(8);
        // A free neighbour: one the unit can stand on, no other unit there or on its way there.
        auto freeNeighbour = [&](const SFieldId& field, int direction, SFieldId& out) {
            return platforms->GetNeighbourField(field, direction, out) && platforms->IsFieldOpen(out) &&
                   unit.CanStandAt(out, true);
        };
        SFieldId first, second;
        const bool hasFirst = freeNeighbour(from, d1, first);
        const SFieldId a = hasFirst ? first : from;
        const bool hasSecond = freeNeighbour(a, d2, second);
        SFieldId target = hasSecond ? second : from;
        if (!hasFirst && !hasSecond && !platforms->GetRandomField(target))
            target = from;
        unitMng->MoveUnit(unit.id, SPathRequest::ForTarget(target), true);
    }

    // With nothing to do at all (hemmed in, or its run could not be planned) it stands a while;
    // the next step tries again.
    if (!HasPlanUntil(unit, TICK_INFINITE))
        unitMng->Wait(unit.id, 60, false);
    return true;
}

void CTactGame::FinishLoad()
{
    // The units take their soldiers again (the strategic part of the save was read first), the
    // squads their services and their AI's links into the map's navigation graph, the units the
    // buildings they stand in; then the game's own state (objectives, random sequence, clock,
    // holes) and last the units are attached to their soldiers.
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (unitMng)
        if (CBarracks* barracks = FindBarracks())
            unitMng->RelinkUnits(*barracks);
    // The squads came back with the squad manager's record: the units' squad questions go to it.
    ConnectSquadServices();
    if (CSquadMng* squads = GetSquadMng())
        squads->RelinkSquadAI();
    if (auto* nodes = dynamic_cast<CNodesInfoMng*>(m_managers[TMS_NODES_INFO]))
        nodes->FindUnitBuildings();
    AfterLoad();
    if (unitMng)
        unitMng->AttachUnits();
    // The loaded scene is finished for play when the shell enters the mission (the generator still
    // exists until then): the frame's work waits for that. A save read without a mission's scene
    // has nothing to play.
    if (m_generator || !m_mainSceneObject)
        m_sceneReady = false;
}
