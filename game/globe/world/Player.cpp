/*
 * Keeps the lists of areas that a power controls, still has to scout, is scouting or has explored,
 * and moves areas between them. For the player, controlling an area makes its unknown neighbours
 * unexplored; StartScouting and FinishScouting carry them on to explored or back, and TakeArea
 * accepts an area in any of these states. Gains and losses spread to bases and neighbours through
 * UpdateInfluence. The cultists and Starghosts use a shorter shared path that changes their own
 * influence counters and leaves the knowledge lists alone. Attach has to come first, since without
 * areas nothing can be taken or lost.
 */
#include "game/globe/world/Player.h"

#include "game/globe/geosphere/SubTerritory.h"

#include <algorithm>

namespace {

enum InfluenceKind
{
    INFLUENCE_CULTISTS,
    INFLUENCE_STARGHOSTS,
};

void Remove(std::vector<int32_t>& list, int area)
{
    auto found = std::find(list.begin(), list.end(), area);
    if (found != list.end())
        list.erase(found);
}

// The neighbour areas of an area, as indices.
std::vector<int> NeighboursOf(const SubTerritory& territory)
{
    std::vector<int> out;
    for (const AreaNeighbour& neighbour : territory.neighbours)
        out.push_back(neighbour.area);
    return out;
}

}   // namespace

bool Player::IsArea(int area) const
{
    return m_areas && m_areas->GetArea(area) != nullptr;
}

int Player::Find(int area, const std::vector<int32_t>& list)
{
    auto found = std::find(list.begin(), list.end(), area);
    return found == list.end() ? -1 : int(found - list.begin());
}

int Player::FindScouting(int area) const
{
    for (size_t k = 0; k < scouting.size(); ++k)
        if (scouting[k].areaId == area)
            return int(k);
    return -1;
}

int Player::AreaState(int area) const
{
    // The lists are tried in this order, so an area found in several reports the first match. An
    // area being scouted counts as unexplored although StartScouting has taken it out of
    // unexploredAreas.
    if (FindScouting(area) >= 0 || Find(area, unexploredAreas) >= 0)
        return AREA_UNEXPLORED;
    if (Find(area, exploredAreas) >= 0)
        return AREA_EXPLORED;
    if (Find(area, controlledAreas) >= 0)
        return AREA_CONTROLLED;
    return AREA_UNKNOWN;
}

int Player::AreaStateWithColour(int area, float (&out)[4]) const
{
    std::copy(colour, colour + 4, out);
    return AreaState(area);
}

bool Player::OwnsCapitalArea() const
{
    for (int area : controlledAreas)
        if (IsArea(area) && m_areas->GetArea(area)->capital)
            return true;
    return false;
}

void Player::SetMainBase(const char* baseStringId)
{
    int base = -1;
    int area = -1;
    if (!m_world || !m_world->FindBase(baseStringId, base, area) || !IsArea(area))
        return;
    mainBaseId = base;
    mainAreaId = area;
    // The terminal goes in before the area is taken, because TakeArea reaches UpdateInfluence,
    // which reads the base's state to decide whether it is shown.
    m_world->PlaceTerminal(base);
    TakeArea(area, true);
    m_areas->GetArea(area)->SetOwnerCode(AREA_PLAYER);
}

int Player::TakeArea(int area, bool notify)
{
    if (!IsArea(area))
        return 0;
    switch (AreaState(area)) {
    case AREA_UNEXPLORED:
        // This state covers two lists. An area that is not in unexploredAreas must be in scouting,
        // so FindScouting cannot give -1 in the other branch.
        if (Find(area, unexploredAreas) >= 0)
            Remove(unexploredAreas, area);
        else
            scouting.erase(scouting.begin() + FindScouting(area));
        break;
    case AREA_EXPLORED:
        Remove(exploredAreas, area);
        break;
    case AREA_CONTROLLED:
        return 0;
    default:
        break;
    }
    SubTerritory& territory = *m_areas->GetArea(area);
    territory.mutantThreat = 0.0f;
    territory.areaState = 0;
    controlledAreas.push_back(area);
    int type = 0;
    const bool held = territory.HasResource(SubTerritory::TEMPORARY);
    const int quantity = territory.TakeTemporaryResource(type);
    if (held && m_world)
        m_world->AddToResourcePool(type, quantity);
    UpdateInfluence(area, true);
    // Runs after the area has joined controlledAreas, so that its own unknown neighbours become
    // unexplored now.
    RefreshFrontier();
    if (notify && m_world)
        m_world->AreaUpdated(area, false);
    return 1;
}

int Player::LoseArea(int area)
{
    if (Find(area, controlledAreas) < 0 || !IsArea(area))
        return -1;
    // The lost area becomes explored before RefreshFrontier runs; if it were unknown, it would be
    // marked unexplored as the neighbour of another controlled area.
    exploredAreas.push_back(area);
    Remove(controlledAreas, area);
    UpdateInfluence(area, false);
    if (m_world) {
        m_world->DropAreaFromNetwork(area);
        m_world->AreaUpdated(area, true);
    }
    RefreshFrontier();
    return 0;
}

int Player::UpdateInfluence(int area, bool gained)
{
    if (!IsArea(area))
        return 0;
    SubTerritory& territory = *m_areas->GetArea(area);
    if (territory.baseIndex >= 0 && m_world) {
        const int state = m_world->GetBaseState(territory.baseIndex);
        // A loss hides the base in every case. A gain shows it unless the area is a capital whose
        // base is in state 0 or 1; state 0 is raised to 1 just below, but this call still does not
        // show it.
        if (!gained || !territory.capital || state > 1)
            m_world->SetBaseShown(territory.baseIndex, gained);
        if (gained && state == 0)
            m_world->SetBaseState(territory.baseIndex, 1);
    }
    if (m_world)
        m_world->AreaNeighbourhoodChanged(area);
    const std::vector<int> neighbours = NeighboursOf(territory);
    for (int neighbour : neighbours) {
        if (!IsArea(neighbour))
            continue;
        // A gain adds one and a loss takes it back: an area touching two areas gained this way
        // receives 2 in all, and one of them being lost takes 1 away.
        m_areas->GetArea(neighbour)->AddPlayerInfluence(gained ? 1 : -1);
        if (m_world)
            m_world->AreaNeighbourhoodChanged(neighbour);
    }
    return int(neighbours.size());
}

void Player::MarkFrontier(const std::vector<int>& candidates)
{
    // The state is asked afresh for each candidate. MarkUnexplored changes it, so an area listed
    // twice, as the neighbour of two controlled areas, is added once.
    for (int area : candidates)
        if (IsArea(area) && AreaState(area) == AREA_UNKNOWN)
            MarkUnexplored(area);
}

void Player::RefreshFrontier()
{
    std::vector<int> candidates;
    for (int area : controlledAreas)
        if (IsArea(area))
            for (int neighbour : NeighboursOf(*m_areas->GetArea(area)))
                candidates.push_back(neighbour);
    MarkFrontier(candidates);
}

void Player::RefreshFrontierFromConnected()
{
    if (!m_areas)
        return;
    std::vector<int> candidates;
    for (const SubTerritory& territory : *m_areas)
        if (territory.areaeOwner != AREA_PLAYER && territory.conectivityMark)
            for (int neighbour : NeighboursOf(territory))
                candidates.push_back(neighbour);
    MarkFrontier(candidates);
}

void Player::MarkExplored(int area)
{
    if (!IsArea(area))
        return;
    // The other lists are left alone, so the caller takes the area out of them first, as
    // FinishScouting does with its scouting entry.
    exploredAreas.push_back(area);
    m_areas->GetArea(area)->areaState = 0;
}

void Player::MarkUnexplored(int area)
{
    if (!IsArea(area))
        return;
    unexploredAreas.push_back(area);
    m_areas->GetArea(area)->areaState = 1;
}

bool Player::StartScouting(int area, bool isMission)
{
    const int running = FindScouting(area);
    // A mission request upgrades a running plain scouting in place and keeps its elapsed time. A
    // plain request for an area being scouted fails at the next test, because the area has left
    // unexploredAreas.
    if (isMission && running >= 0) {
        if (scouting[size_t(running)].isMission)
            return false;
        scouting[size_t(running)].isMission = true;
        return true;
    }
    if (Find(area, unexploredAreas) < 0)
        return false;
    scouting.push_back({area, isMission, 0});
    Remove(unexploredAreas, area);
    return true;
}

void Player::FinishScouting(int area, bool missionResult)
{
    const int running = FindScouting(area);
    if (running < 0)
        return;
    bool success = missionResult;
    // The draw gives 0 to 0.999 in steps of 0.001. With the default probability of 0.15, draws 0
    // to 149 succeed and 150 to 999 fail. Without a world the scouting fails.
    if (!scouting[size_t(running)].isMission)
        success = m_world && m_world->Random(1000) * 0.001f < scoutSuccessProbability;
    // Erased before either mark, so that the area does not stay in two lists; after a failure it
    // is unexplored and can be scouted again.
    scouting.erase(scouting.begin() + running);
    if (!success) {
        MarkUnexplored(area);
        return;
    }
    MarkExplored(area);
    if (!m_world)
        return;
    m_world->AreaExplored(area);
    if (const SubTerritory* territory = m_areas ? m_areas->GetArea(area) : nullptr) {
        if (territory->baseIndex >= 0 && !territory->capital && territory->areaeOwner != AREA_CULTISTS)
            m_world->SetBaseShown(territory->baseIndex, true);
    }
    m_world->AreaUpdated(area, false);
}

int Player::TakeAreaCounted(int area, bool notify, int influenceKind)
{
    if (!IsArea(area))
        return 0;
    controlledAreas.push_back(area);
    SubTerritory& territory = *m_areas->GetArea(area);
    for (int neighbour : NeighboursOf(territory)) {
        SubTerritory* next = m_areas->GetArea(neighbour);
        if (!next)
            continue;
        if (influenceKind == INFLUENCE_CULTISTS)
            next->AddCultistsInfluence(1);
        else
            next->AddStarghostsInfluence(1);
        if (m_world)
            m_world->AreaNeighbourhoodChanged(neighbour);
    }
    if (m_world) {
        if (territory.baseIndex >= 0)
            m_world->SetBaseShown(territory.baseIndex, false);
        if (notify)
            m_world->AreaUpdated(area, false);
    }
    return 1;
}

int Player::LoseAreaCounted(int area, int influenceKind)
{
    if (Find(area, controlledAreas) < 0 || !IsArea(area))
        return -1;
    Remove(controlledAreas, area);
    for (int neighbour : NeighboursOf(*m_areas->GetArea(area))) {
        SubTerritory* next = m_areas->GetArea(neighbour);
        if (!next)
            continue;
        if (influenceKind == INFLUENCE_CULTISTS)
            next->AddCultistsInfluence(-1);
        else
            next->AddStarghostsInfluence(-1);
        if (m_world)
            m_world->AreaNeighbourhoodChanged(neighbour);
    }
    if (m_world)
        m_world->AreaUpdated(area, true);
    return 0;
}

int Cultists::TakeArea(int area, bool notify)
{
    return TakeAreaCounted(area, notify, INFLUENCE_CULTISTS);
}

int Cultists::LoseArea(int area)
{
    return LoseAreaCounted(area, INFLUENCE_CULTISTS);
}

int Starghosts::TakeArea(int area, bool notify)
{
    return TakeAreaCounted(area, notify, INFLUENCE_STARGHOSTS);
}

int Starghosts::LoseArea(int area)
{
    return LoseAreaCounted(area, INFLUENCE_STARGHOSTS);
}
