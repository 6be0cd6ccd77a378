// The mission's squads in the tactical game: the navigation graph made with every map, the squad
// manager given what it needs, the player's soldiers and the mission's own squads spawned and
// placed, and the squads' thinking once per game tick.

#include "game/tact/CTactGame.h"
#include "game/map/CAreasMng.h"
#include "game/map/CNavGraphMng.h"
#include "game/map/CPlatformMng.h"
#include "game/strat/CBarracks.h"
#include "game/strat/CMission.h"
#include "game/strat/CSquad.h"
#include "game/strat/CStratUnit.h"
#include "game/units/CSquadMng.h"
#include "game/units/CTactUnit.h"
#include "game/units/CUnitMng.h"
#include "game/units/SquadAI.h"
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

void CTactGame::AfterLoadRecord()
{
    // The units take their soldiers again (the strategic part of the save was read first), the
    // squads their services and their AI's links into the map's navigation graph.
    auto* unitMng = dynamic_cast<CUnitMng*>(m_managers[TMS_UNIT]);
    if (unitMng)
        if (CBarracks* barracks = FindBarracks())
            unitMng->RefreshFromBarracks(*barracks);
    ConnectSquadServices();
    if (CSquadMng* squads = GetSquadMng())
        for (auto& squad : squads->squadList)
            if (squad && squad->AI)
                squad->AI->ResolveAfterLoad();
    AfterLoad();
    // The loaded scene is finished for play when the shell enters the mission (the generator still
    // exists until then): the frame's work waits for that. A save read without a mission's scene
    // has nothing to play.
    if (m_generator || !m_mainSceneObject)
        m_sceneReady = false;
}
