// The strategic AI's mission maker: the hourly wave of candidates, area, reconnaissance and
// requested missions with their objective, briefing option, environment, template, power balance
// and day time.

#include "game/strat/missions/StrategicAI.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Only origins 1, 5, 9 and 19 count. Of these, CultistCandidate yields 1, 5 and 9, and
// RequestAreaMission yields 19 for a cultist-owned area. The answer decides whether both foes may
// cooperate in SetPowerBalance and whether the first cultist mission is tracked, so adding an
// origin here changes both.
bool IsCultistOrigin(int origin)
{
    return origin == 1 || origin == 5 || origin == 9 || origin == 19;
}

// MutantCandidate yields 0, 4 and 8, and RequestAreaMission yields 20 for a mutant-owned area.
// SetPowerBalance uses the answer to let the second foe take the place of the first in some
// missions.
bool IsMutantOrigin(int origin)
{
    return origin == 0 || origin == 4 || origin == 8 || origin == 20;
}

// Drops every occurrence of the value and keeps the order of the rest; a value that is not in the
// list changes nothing.
void Remove(std::vector<int>& list, int value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}   // namespace

// The factor is 12/180, so 15 degrees of longitude make an hour, cut towards zero. Longitude 30 at
// 7200 seconds gives 2 + 2 = hour 4 and returns 2; longitude -100 at 3600 seconds gives -6 + 1 =
// -5, wrapped to 19, and returns 4.
int StrategicAI::DayTimeAt(float longitude, int32_t seconds)
{
    // Hours east of the clock's meridian plus the clock's hour, wrapped into a day.
    int hour = (int(longitude * 12.0f * 0.0055555557f) + seconds / 3600) % 24;
    // The remainder keeps the sign of a negative sum, which western longitudes produce early in
    // the day; without the shift they would all pass the hour <= 4 test below.
    if (hour < 0)
        hour += 24;
    // The day splits into hours 5 to 7 and 19 to 21 (4), 22 to 4 (2) and 8 to 18 (1). The order of
    // the tests matters little, as the ranges do not overlap.
    if ((hour >= 5 && hour <= 7) || (hour >= 19 && hour <= 21))
        return 4;
    if (hour <= 4 || hour >= 22)
        return 2;
    return 1;
}

int StrategicAI::DayTime(int geoPoint) const
{
    float longitude = 0.0f;
    // A mission without a globe point, such as a story mission created with point -1, falls back
    // to day time 1, as does a point whose longitude the world cannot give.
    if (geoPoint < 0 || !m_world || !m_world->PointLongitude(geoPoint, longitude))
        return 1;
    return DayTimeAt(longitude, m_game ? m_game->time.time : 0);
}

// With candidateMarkers on, the marker is placed as soon as the candidate is collected, before
// MissionWave draws whether it becomes a mission, so marked candidates may come to nothing.
void StrategicAI::AddCandidate(std::vector<MissionCandidate>& out, int origin, float weight, int area, int slot)
{
    out.push_back({origin, weight, area, slot});
    if (candidateMarkers && m_world)
        m_world->PlaceCandidateMarker(origin, AreaGeoPoint(area));
}

// Turns the time since the last visible wave into pressure, weighs each candidate against the
// strongest one and draws for each on its own, so one wave can make several missions or none.
void StrategicAI::MissionWave()
{
    // Half a point for each day since the last wave that showed something. The 0.15 threshold
    // below is reached after 0.3 days, so calls before that end without collecting candidates or
    // using up draws.
    const float pressure = DaysSince(lastMissionTimeBookmark) * 0.5f;
    if (pressure < 0.15f)
        return;
    std::vector<MissionCandidate> candidates;
    CollectCandidates(candidates);
    float strongest = 0.0f;
    // Weights are only compared within one wave: the strongest candidate gets the full pressure
    // and the others their share of it. When no weight is above zero, strongest stays 0 and the
    // odds below become zero.
    for (const MissionCandidate& candidate : candidates)
        strongest = std::max(strongest, candidate.weight);

    bool visible = false;
    bool cultists = false, wargots = false, starghosts = false;
    // Until the game's counter reaches 2, each origin 5 candidate is made without a draw, however
    // small its weight. MakeMission moves the counter from 0 to 1 but not to 2, so this can hold
    // for more than one wave.
    const bool firstCultistPending = m_game && m_game->wasFirstCultistMission != 2;
    for (const MissionCandidate& candidate : candidates) {
        bool make = false;
        if (candidate.origin == 5 && firstCultistPending) {
            make = true;
        } else {
            float v = strongest > 0.0f ? candidate.weight / strongest * pressure : 0.0f;
            // Dividing by a number below one raises the odds: 2.5 times the value for origins 1 to
            // 3, about 1.43 times for 5 to 7 and 10 times for 16 and 17. Other origins keep their
            // plain share.
            if (candidate.origin >= 1 && candidate.origin <= 3)
                v /= 0.4f;
            else if (candidate.origin >= 5 && candidate.origin <= 7)
                v /= 0.7f;
            else if (candidate.origin == 16 || candidate.origin == 17)
                v /= 0.1f;
            // The odds r / (1 + r) rise with the square of v but never reach one. With pressure 1
            // the strongest candidate has v = 1 and even odds; one with half its weight has v =
            // 0.5, r = 0.25 and odds of 0.2.
            const double r = double(v) * double(v);
            make = Draw(10000) * 0.0001 < r / (1.0 + r);
        }
        if (!make)
            continue;
        // Creation can still fail, for instance when no template fits, and then gives -1. The
        // mission is looked up again by its id because the manager owns it by now.
        const int id = CreateAreaMission(candidate.area, candidate.origin, candidate.slot, false, true);
        CMission* mission = id >= 0 && m_game ? m_game->missionManager.FindMission(id) : nullptr;
        if (!mission)
            continue;
        const int side = mission->GetFaction();
        cultists = cultists || side == AREA_CULTISTS;
        wargots = wargots || side == 5;
        starghosts = starghosts || side == AREA_STARGHOSTS;
        visible = visible || mission->isVisible;
    }
    // A wave that made only hidden missions leaves the bookmarks alone, so the pressure keeps
    // growing and the next call has better odds.
    if (!visible)
        return;
    DropBookmark(lastMissionTimeBookmark);
    lastMissionTimeBookmark = AddBookmark();
    // The bookmarks of the sides move only for sides that got a mission in this wave.
    // CultistCandidate and RaiderCandidate multiply their weights by the age of these bookmarks,
    // so a side that was left out gains weight for the next wave.
    if (cultists) {
        DropBookmark(lastCultistMissionTimeBookmark);
        lastCultistMissionTimeBookmark = AddBookmark();
    }
    if (wargots) {
        DropBookmark(lastWargotMissionTimeBookmark);
        lastWargotMissionTimeBookmark = AddBookmark();
    }
    if (starghosts) {
        DropBookmark(lastStarghostMissionTimeBookmark);
        lastStarghostMissionTimeBookmark = AddBookmark();
    }
}

// Builds a mask of the usable mission slots of each area and lets every side that may act there
// propose a candidate. No mission is made here, but the proposals use up draws, so the order of
// areas and sides affects the random sequence.
void StrategicAI::CollectCandidates(std::vector<MissionCandidate>& out)
{
    if (!m_areas)
        return;
    for (size_t a = 0; a < m_areas->size(); ++a) {
        const SubTerritory& territory = (*m_areas)[a];
        // CreateAreaMission refuses areas without a base, so they are skipped before any draw is
        // spent on them.
        if (territory.baseIndex < 0)
            continue;
        const int area = int(a);
        // Bit 1 stands for a free slot 0, bit 2 for a free slot 1 in an area with conectivityMark
        // set, bit 4 for a free slot 2 in a player-owned area. A player area with conectivityMark
        // and only slot 0 taken gives 6.
        int mask = 0;
        if (!territory.IsMissionSlotOccupied(0))
            mask |= 1;
        if (!territory.IsMissionSlotOccupied(1) && territory.conectivityMark)
            mask |= 2;
        if (!territory.IsMissionSlotOccupied(2) && territory.areaeOwner == AREA_PLAYER)
            mask |= 4;
        if (mask > 0 && cultistsOn)
            CultistCandidate(area, mask, out);
        // Mutants have no use for slot 2, so an area where only bit 4 is set is left to the
        // cultists.
        if (mask & 3)
            MutantCandidate(area, mask, out);
        // Raiders are placed in slot 0 alone, which is why AddCandidate gets a fixed 0 from
        // RaiderCandidate.
        if (mask & 1) {
            if (wargotsOn)
                RaiderCandidate(area, true, out);
            if (starghostsOn || starghostsAttacking)
                RaiderCandidate(area, false, out);
        }
    }
}

// Proposes a mutant mission for an area with at least one mutant neighbour. The area's threat,
// scaled by what the player knows of it, gives the weight; a Chance test on that weight comes
// first, then the owner decides the origin.
void StrategicAI::MutantCandidate(int area, int mask, std::vector<MissionCandidate>& out)
{
    if (NeighbourCount(area, AREA_MUTANTS) < 1)
        return;
    const SubTerritory& territory = *Area(area);
    const int knowledge = player.AreaState(area);
    // The player's knowledge is tested before the owner, so an explored cultist area gets 10 and
    // not 0.001. With a threat of 50, an explored area weighs 500, a controlled one 5 and any
    // other one 50, or 0.05 if cultists own it.
    float k = 1.0f;
    if (knowledge == AREA_EXPLORED)
        k = 10.0f;
    else if (knowledge == AREA_CONTROLLED)
        k = 0.1f;
    else if (territory.areaeOwner == AREA_CULTISTS)
        k = 0.001f;
    float weight = k * territory.mutantThreat;
    // Mask 1 stays with slot 0 and mask 2 takes slot 1; only when both are free is the slot drawn.
    int slot = 0;
    switch (mask & 3) {
    case 2:
        slot = 1;
        break;
    case 3:
        slot = Chance(1.0f, 2.0f, 1.0f) ? 0 : 1;
        break;
    default:
        break;
    }
    // The draw comes before the origin is known, so an owner that matches none of the branches
    // below has used it up without yielding a candidate.
    if (!Chance(100.0f, weight, 2.0f))
        return;
    int origin = -1;
    if (territory.IsFactionArea()) {
        origin = 0;
    } else if (territory.areaeOwner == AREA_PLAYER) {
        origin = slot == 1 ? 8 : 4;
    } else if (territory.areaeOwner == AREA_CULTISTS) {
        origin = 14;
        // The scaling by knowledge counts only for the test above; in a cultist area the candidate
        // competes in the wave with its plain threat. A threat of 50 may have been tested as 0.05
        // but enters the list as 50.
        weight = territory.mutantThreat;
    }
    if (origin >= 0)
        AddCandidate(out, origin, weight, area, slot);
}

// Serves both raider sides: wargots when the flag is set, starghosts otherwise. The player must
// know of the area, and the further odds depend on how many areas the player controls.
void StrategicAI::RaiderCandidate(int area, bool wargots, std::vector<MissionCandidate>& out)
{
    const SubTerritory& territory = *Area(area);
    const int owner = territory.areaeOwner;
    // Neither side raids a starghost area, and wargots also leave cultist and mutant areas alone.
    // Origins 15 and 17 below can therefore come from starghosts only.
    if (owner == AREA_STARGHOSTS || (wargots && (owner == AREA_CULTISTS || owner == AREA_MUTANTS)))
        return;
    const int knowledge = player.AreaState(area);
    if (knowledge == AREA_UNKNOWN)
        return;
    // A higher c means better odds and more weight. In a controlled area the base defence lowers
    // it: defence 3 gives 2 / (1 + 1) = 1, and a capital with the same defence 0.25.
    float c = 1.5f;
    if (knowledge == AREA_EXPLORED)
        c = 2.0f;
    else if (knowledge == AREA_CONTROLLED)
        c = (territory.capital ? 0.5f : 2.0f) / (float(CountryBaseDefence(area)) * 0.33333334f + 1.0f);
    const int d = int(player.controlledAreas.size());
    // e is one less than the number of controlled areas, capped at 3. Two areas pass 1 and c to
    // Chance, four pass 1 and 3c, and ten pass 7 and 3c, so beyond four areas only the first
    // argument still grows.
    const int e = d > 3 ? 3 : d - 1;
    // A player without areas has no front for the raiders (the odds would come out above one).
    if (e < 0 || !Chance(float(d - e), float(e) * c, 1.0f))
        return;
    int origin = -1;
    float weight = 0.0f;
    if (wargots) {
        // Raiders gain weight from the time since their own side's last mission. With c = 2 after
        // two days this gives 100; the starghost formula below has twice the factor and gives 200.
        weight = c * DaysSince(lastWargotMissionTimeBookmark) * 0.25f * 100.0f;
        if (territory.IsFactionArea())
            origin = 2;
        else if (owner == AREA_PLAYER)
            origin = 6;
    } else {
        weight = c * DaysSince(lastStarghostMissionTimeBookmark) * 0.5f * 100.0f;
        if (territory.IsFactionArea())
            origin = 3;
        else if (owner == AREA_PLAYER)
            origin = 7;
        else if (owner == AREA_CULTISTS)
            origin = 15;
        else if (owner == AREA_MUTANTS)
            origin = 17;
    }
    if (origin >= 0)
        AddCandidate(out, origin, weight, area, 0);
}

// Proposes a cultist mission for an area next to cultists. The waiting times give a base weight B,
// the free slots decide the kind, and B is then scaled by network damage, cultist neighbours and
// the country base before the final Chance test. The kind is also the slot number the candidate
// gets.
void StrategicAI::CultistCandidate(int area, int mask, std::vector<MissionCandidate>& out)
{
    const int b = NeighbourCount(area, AREA_CULTISTS);
    if (b < 1)
        return;
    // networkDamage is read just below, so it has to be worked out first; without a world the
    // value already stored in the area counts.
    if (m_world)
        m_world->ComputeNetworkDamage(area);
    const SubTerritory& territory = *Area(area);
    const float h = territory.networkDamage + 1.0f;
    const float m = float(CountryBaseDefence(area) + 1);
    const float o = float(CountryBaseKnowledge(area) + 1);
    // Time since the area's last cultist attack stops counting after 10, so an area left in peace
    // for long does not outweigh the others without limit.
    const float a = std::min(CurrentDays() - territory.lastCultistAttack, 10.0f);
    const float w = DaysSince(lastCultistMissionTimeBookmark);
    const int knowledge = player.AreaState(area);
    const float unexplored = knowledge == AREA_UNEXPLORED ? 2.0f : 1.0f;
    const float explored = knowledge == AREA_EXPLORED ? 3.0f : 1.0f;
    // For example w = 3, a = 10 and an explored area that is no capital give 3 * (10 * 3 * 2 *
    // 0.1) * 2/3 = 12. The two knowledge factors exclude each other, so at most one of them is
    // above 1.
    float B = w * (a * (unexplored * explored * (territory.capital ? 0.75f : 2.0f)) * 0.1f) * 0.6666667f;

    int kind = 0;
    // A single free slot settles the kind without a draw. Mask 3 draws once between 0 and 1; masks
    // 5 to 7 first draw for kind 2, and mask 7 draws a second time if that fails.
    switch (mask) {
    case 1:
        kind = 0;
        break;
    case 2:
        kind = 1;
        break;
    case 4:
        kind = 2;
        break;
    case 3:
        kind = Chance(3.0f, h, 1.58f) ? 1 : 0;
        break;
    default:   // 5 to 7
        if (Chance(o, m, 1.58f))
            kind = 2;
        else if (mask == 5)
            kind = 0;
        else if (mask == 6)
            kind = 1;
        else
            kind = Chance(3.0f, h, 1.58f) ? 1 : 0;
        break;
    }
    // Damage and neighbours raise the weight; the base's defence lowers it for kinds 0 and 1, its
    // knowledge for kind 2. With no damage (h = 1), two cultist neighbours and defence 2 (m = 3),
    // kind 0 multiplies B by 10 + 200 - 30 = 180.
    if (kind == 0)
        B *= h * 10.0f + float(b) * 100.0f - m * 10.0f;
    else if (kind == 1)
        B *= h * 25.0f + float(b) * 100.0f - m * 10.0f;
    else
        B *= h * 10.0f + float(b) * 100.0f - o * 10.0f;
    if (!Chance(200.0f, B, 2.0f))
        return;

    const int owner = territory.areaeOwner;
    // In a faction area both kinds give origin 1 and in a mutant area both give 16, differing only
    // in the slot. Only in a player area does the kind change the origin, 9 for slot 1 and 5 for
    // slot 0.
    if (kind < 2) {
        int origin = -1;
        if (territory.IsFactionArea())
            origin = 1;
        else if (owner == AREA_PLAYER)
            origin = kind == 1 ? 9 : 5;
        else if (owner == AREA_MUTANTS)
            origin = 16;
        if (origin >= 0)
            AddCandidate(out, origin, B, area, kind);
        return;
    }
    // The attack on the country base takes slot 2, the free slot that made it possible (slot 0
    // may hold another mission).
    if (territory.IsFactionArea())
        AddCandidate(out, 11, B + float(CountryBaseDefence(area)), area, 2);
    else if (owner == AREA_PLAYER)
        AddCandidate(out, 10, B + float(CountryBaseKnowledge(area)), area, 2);
}

// Common entry for the wave, for requests and for first missions: checks that the area exists and
// has a base, opens it up if needed and passes its globe point on to MakeMission. Gives the
// mission's id, or -1 when nothing was made.
int StrategicAI::CreateAreaMission(int area, int origin, int slot, bool request, bool notify)
{
    const SubTerritory* territory = Area(area);
    if (!territory || territory->baseIndex < 0)
        return -1;
    // MakeMission prepares a mission only in an explored or controlled area. Origins 0 to 3 in an
    // unexplored area therefore have the scouting started and finished on the spot; otherwise the
    // mission would be stored unprepared and not shown.
    if (origin >= 0 && origin <= 3 && player.AreaState(area) == AREA_UNEXPLORED) {
        player.StartScouting(area, true);
        player.FinishScouting(area, true);
    }
    return MakeMission(origin, AreaGeoPoint(area), area, slot, request, notify);
}

// Builds the mission, fills it in if the player can see it and knows the area, hands it to the
// manager and records it in the area's slot. An unprepared mission is stored as well and takes the
// slot, with shown set to false. Gives -1 when no template can be found, before manager or slot
// are touched.
int StrategicAI::MakeMission(int origin, int point, int area, int slot, bool request, bool notify)
{
    if (!m_game)
        return -1;
    SubTerritory* territory = Area(area);
    auto mission = std::make_unique<CMission>();
    mission->geoPointId = point;
    mission->dayTime = DayTime(point);
    mission->locationId = area;
    mission->isStoryMission = false;
    mission->SetMissionOrigin(origin);
    mission->territoryMission = slot;
    mission->biggerCapsule = m_game->GetResearch() && m_game->GetResearch()->IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA);

    const int knowledge = player.AreaState(area);
    const bool known = knowledge == AREA_EXPLORED || knowledge == AREA_CONTROLLED;
    // The knowledge was read after CreateAreaMission may have finished a scouting, so an area
    // opened up a moment ago can already count as known.
    const bool prepared = mission->isVisible && known;
    if (prepared) {
        // The steps build on each other: SetPowerBalance reads the objective and the environment
        // type, and SetUpSquads looks up its table row by origin, environment type and race.
        // Moving one of them up would make it work with unset values.
        SetObjective(*mission, area, false);
        if (!SetEnvironmentAndTemplate(*mission, area))
            return -1;
        // Several phases leave no room for the objectives that run through one map.
        const int objective = mission->missionObjective;
        // Objectives 3, 5, 7, 8 and 11 are replaced by 0 here, before the power balance is
        // derived, so that friends and special squads follow the objective the mission really ends
        // up with.
        if (((origin >= 0 && origin <= 9) || (origin >= 18 && origin <= 20)) && mission->GetPhaseCount() > 1 &&
            (objective == 3 || objective == 5 || objective == 7 || objective == 8 || objective == 11))
            mission->missionObjective = 0;
        SetPowerBalance(*mission, area, true);
        SetUpSquads(*mission);
    }
    // The manager takes over ownership with the move below, so a plain pointer is kept for the
    // announcement steps.
    CMission* made = mission.get();
    const int id = m_game->missionManager.AddMission(std::move(mission));
    if (prepared) {
        made->shown = true;
        if (origin != 23) {
            if (territory && territory->IsFactionArea() && m_world)
                m_world->OnMissionCreated(*made);
            // While the counter stands at 1, a cyborg mission has its template drawn again from
            // the power plant maps of the area's climate. If none fits, PickTemplate leaves the
            // earlier template in place. The squads are already set up and stay as they are.
            if (m_game->wasFirstCyborgMission == 1 && made->powerBalance.race == AREA_CYBORG && territory)
                PickTemplate(*made, "Power plant", territory->climate.c_str(), true);
            // Only the step from 0 to 1 is made here. MarkFirstMissions flags cultist missions
            // while the counter is 1, and MissionWave stops forcing origin 5 once it is 2.
            if (IsCultistOrigin(origin) && m_game->wasFirstCultistMission == 0)
                m_game->wasFirstCultistMission = 1;
            // Requested missions get 2 whatever their origin, unrequested ones of origins 4 to 7
            // get 3 and all others 1. It has to be set before the mission is posted.
            made->announceKind = request ? 2 : (origin >= 4 && origin <= 7 ? 3 : 1);
            if (m_world) {
                if (notify)
                    m_world->PostNewMission(*made);
                else
                    m_world->ShowMissionMarker(*made);
            }
        }
    } else {
        made->shown = false;
    }
    // Any other slot number simply means that the mission is not tied to the area. A hidden
    // mission is recorded too, which lets RequestAreaMission find it and bring it up later.
    if (slot >= 0 && slot < SubTerritory::MISSION_SLOTS && territory)
        territory->SetMissionSlot(slot, id);
    return id;
}

// Sets the briefing option and the objective from the origin. With story set, no objectives are
// collected from the table, so a pick gives 0, and the area counts as known. Must run before
// SetPowerBalance and SetUpSquads, which read the objective.
void StrategicAI::SetObjective(CMission& mission, int area, bool story)
{
    const int origin = mission.missionOrigin;
    std::vector<int> candidates;
    if (!story && g_GameConfigDB)
        g_GameConfigDB->origObjectTable.CollectObjectives(origin, candidates);
    Draw(3);   // made and discarded: the draws that follow keep their places
    const SubTerritory* territory = Area(area);
    // A known area gets briefing option 2 without a draw, so story missions and capitals use up
    // fewer random numbers here than other areas.
    const bool known = story || (territory && territory->capital);
    const int defence = CountryBaseDefence(area);
    // An empty list gives objective 0 without a draw.
    auto pick = [&]() { return candidates.empty() ? 0 : candidates[size_t(Draw(int(candidates.size())))]; };

    if ((origin >= 0 && origin <= 2) || (origin >= 18 && origin <= 20)) {
        mission.briefingOption = known ? 2 : Draw(2);
        mission.missionObjective = pick();
    } else if (origin == 3) {
        mission.briefingOption = !known && starghostsOn ? Draw(2) : 2;
        // Objective 11 is kept out of the draw for origins 3 and 7 as long as the starghosts are
        // not on.
        if (!starghostsOn)
            Remove(candidates, 11);
        mission.missionObjective = pick();
    } else if (origin >= 4 && origin <= 7) {
        if (origin == 7 && !starghostsOn)
            Remove(candidates, 11);
        // In a capital or a story mission the table is passed over: origin 7 always gets objective
        // 10, while origins 4 to 6 get 8 or 10 with even odds when the base defence is at least 2,
        // and 10 below that.
        if (known) {
            mission.briefingOption = 2;
            if (origin == 7)
                mission.missionObjective = 10;
            else
                mission.missionObjective = defence >= 2 ? (Draw(2) == 0 ? 8 : 10) : 10;
        } else {
            mission.briefingOption = origin == 7 && !starghostsOn ? 2 : Draw(2);
            // Outside capitals objective 10 is taken out of the draw, and 8 as well when the base
            // defence is below 2. If nothing is left, the objective is 0.
            Remove(candidates, 10);
            if (defence < 2)
                Remove(candidates, 8);
            mission.missionObjective = pick();
        }
    } else if (origin == 8 || origin == 9) {
        mission.briefingOption = story || (territory && territory->pmd == 1) ? 2 : Draw(2);
        if (defence < 2)
            Remove(candidates, 8);
        mission.missionObjective = pick();
    } else {
        // Each row holds an origin, its briefing option and its objective, so origin 24 gets
        // option 1 and objective 10. An origin without a row keeps the values the mission already
        // had; CreateStoryMission, for one, sets those of origin 25 itself.
        static const int FIXED[][3] = {{22, 1, 0}, {28, 1, 0}, {23, 2, 0},  {24, 1, 10},
                                       {26, 1, 12}, {30, 1, 12}, {27, 1, 6}};
        for (const auto& row : FIXED)
            if (row[0] == origin) {
                mission.briefingOption = row[1];
                mission.missionObjective = row[2];
            }
    }
}

// Collects the usable templates of an environment and draws one. With checkClimate set, the
// climate must match or be Indoor; otherwise the climate argument is ignored. When nothing fits it
// gives false and leaves the mission's template as it was.
bool StrategicAI::PickTemplate(CMission& mission, const char* environment, const char* climate, bool checkClimate)
{
    if (!g_GameConfigDB)
        return false;
    const CMissionTemplateTable& templates = g_GameConfigDB->missionTemplateTable;
    std::vector<int> candidates;
    for (int k = 0; k < templates.Count(); ++k) {
        const CMissionTemplateRecord& row = templates.Records()[size_t(k)];
        if (!(row.missionEnvirName == environment) || row.use != 1 || row.missionEnvirName == "Freighter")
            continue;
        if (checkClimate && !(row.climate == climate) && !(row.climate == "Indoor"))
            continue;
        candidates.push_back(k);
    }
    if (candidates.empty())
        return false;
    // A single match is taken without a draw, so the number of matching records influences the
    // random sequence that follows.
    const int chosen = candidates.size() == 1 ? candidates.front() : candidates[size_t(Draw(int(candidates.size())))];
    mission.SetTemplate(templates.GetAt(chosen));
    return true;
}

// Derives the environment type from the origin and from whether the area is a capital, then draws
// an environment of that type and the area's resource, and finally a template for it. The type is
// stored even when the template search fails, but the callers drop the mission in that case.
bool StrategicAI::SetEnvironmentAndTemplate(CMission& mission, int area)
{
    const SubTerritory* territory = Area(area);
    if (!territory || !g_GameConfigDB)
        return false;
    const int origin = mission.missionOrigin;
    const bool capital = territory->capital;
    // Origins that none of the branches name, such as 10, 11 and 14 to 17, keep 8.
    int environment = 8;
    if ((origin >= 0 && origin <= 3) || origin == 18)
        environment = capital ? 4 : 1;
    else if (origin == 23)
        environment = 4;
    else if (origin >= 4 && origin <= 7)
        environment = capital ? 3 : 1;
    else if (origin == 8 || origin == 9)
        environment = 2;
    else if (origin == 19)
        environment = capital ? 5 : 1;
    else if (origin == 20)
        environment = capital ? 7 : 1;
    mission.envirType = environment;

    const char* climate = territory->climate.c_str();
    // The story origin is tested, not the mission origin: CreateStoryMission turns story 23 into
    // origin 0 before calling, yet its map still has to come from the Factory environment.
    if (mission.missionStoryOrigin == 23)
        return PickTemplate(mission, "Factory", climate, true);
    const CMissionEnvirTable& environments = g_GameConfigDB->missionEnvirTable;
    // Origins 8 and 9 look for environments with resource 0 and ignore what the area yields.
    const int resource = origin == 8 || origin == 9 ? 0 : territory->GetResourceType(SubTerritory::PERMANENT);
    std::vector<int> candidates;
    environments.CollectByTypeAndResource(environment, resource, candidates);
    // Laputa must not come up in the draw. The loop stops after the erase, as the index would no
    // longer fit the shifted list.
    for (size_t k = 0; k < candidates.size(); ++k)
        if (environments.GetAt(candidates[k])->name == "Laputa") {
            candidates.erase(candidates.begin() + std::ptrdiff_t(k));
            break;
        }
    // With no environment for this type and resource, a Factory1 map of any climate is used, so
    // the mission fails only if that has no usable template either.
    if (candidates.empty())
        return PickTemplate(mission, "Factory1", "", false);
    const CMissionEnvirRecord* chosen = environments.GetAt(candidates[size_t(Draw(int(candidates.size())))]);
    // Only the drawn environment is tried. If it has no template for the climate, the result is
    // false and no other candidate is looked at.
    return chosen && PickTemplate(mission, chosen->name.c_str(), climate, true);
}

// Decides which sides fight and, with withRace set, whose race the mission has. The objective and
// the environment type must be set beforehand; the exception is an origin outside the cultist
// group, for which the environment type plays no part.
void StrategicAI::SetPowerBalance(CMission& mission, int area, bool withRace)
{
    SPowerBalance& balance = mission.powerBalance;
    const int origin = mission.missionOrigin;
    const int objective = mission.missionObjective;
    // Objective 8 always brings friends, objective 10 only when the base defence is 2 or more.
    balance.isFriend = objective == 8 || (objective == 10 && CountryBaseDefence(area) > 1);
    const bool cultPhase = m_game && m_game->gamePhaseManager.GetPhaseNumber() == 5;
    // Cultist missions set both foes against the player together, in phase 5 or in environment
    // type 5. Outside these cases a cultist origin gets the first foe alone from the last branch.
    if (IsCultistOrigin(origin) && (cultPhase || mission.envirType == 5)) {
        balance.isFoe1 = true;
        balance.isFoe2 = true;
        balance.enemyCooperate = true;
    } else if (origin == 25) {
        balance.isFoe1 = true;
        balance.isFoe2 = true;
        balance.enemyCooperate = false;
    } else {
        // The draw is made only for mutant origins, because the first test cuts the expression
        // short. About three in ten of them get the second foe instead of the first, never both.
        const bool second = IsMutantOrigin(origin) && Draw(10000) * 0.0001 > 0.7;
        balance.isFoe1 = !second;
        balance.isFoe2 = second;
        balance.enemyCooperate = false;
    }
    balance.ssSquad = objective == 5 ? 2 : (objective == 7 ? 1 : 0);
    if (withRace) {
        const SubTerritory* territory = Area(area);
        const int owner = territory ? territory->areaeOwner : 0;
        // The owner's value serves as the race except in two cases: a starghost area counts as 0
        // and a player area as 1. A missing area gives 0 through the owner above.
        balance.race = owner == AREA_STARGHOSTS ? 0 : (owner == AREA_PLAYER ? 1 : owner);
    }
}

// Starts scouting an area and puts a mission of origin 21 on the globe for it. The mission gets no
// template, squads or slot.
int StrategicAI::CreateReconMission(int area)
{
    // One reconnaissance at a time. StartScouting is tested last because it acts on the area: a
    // request that is refused for another reason must not begin the scouting.
    if (isReckonMission || !m_game || !player.StartScouting(area, true))
        return -1;
    auto mission = std::make_unique<CMission>();
    const int point = AreaGeoPoint(area);
    mission->geoPointId = point;
    mission->locationId = area;
    mission->dayTime = DayTime(point);
    mission->SetMissionOrigin(21);
    mission->shown = true;
    // The outcome is drawn at creation, with a victory in about six of ten cases, and not when the
    // mission ends.
    mission->playerVictory = Draw(10000) * 0.0001 < 0.6;
    CMission* made = mission.get();
    const int id = m_game->missionManager.AddMission(std::move(mission));
    if (m_world)
        m_world->ShowMissionMarker(*made);
    isReckonMission = true;
    return id;
}

// Answers a player's request for a mission in an area: reconnaissance if it is unexplored, a
// hidden mission brought up if slot 0 holds a suitable one, or a new mission chosen by the owner.
// Gives the id, or -1 if the request is refused.
int StrategicAI::RequestAreaMission(int area)
{
    SubTerritory* territory = Area(area);
    if (!territory || !m_game)
        return -1;
    const int knowledge = player.AreaState(area);
    if (knowledge == AREA_UNKNOWN || knowledge == AREA_CONTROLLED)
        return -1;
    if (knowledge == AREA_UNEXPLORED && territory->baseIndex >= 0)
        return CreateReconMission(area);

    if (territory->IsMissionSlotOccupied(0)) {
        const int held = territory->GetMissionSlot(0);
        if (CMission* mission = m_game->missionManager.FindMission(held)) {
            // A visible mission blocks the request if it is already shown or if its origin lies
            // outside 0 to 3 and 18 to 20. Otherwise it is revealed with a full new lifetime, as
            // the time it spent hidden should not count.
            if (mission->isVisible) {
                const int origin = mission->missionOrigin;
                if (mission->shown || !((origin >= 0 && origin <= 3) || (origin >= 18 && origin <= 20)))
                    return -1;
                mission->shown = true;
                mission->lifeTime = CMission::NEW_LIFETIME;
                if (m_world)
                    m_world->PostNewMission(*mission);
                return mission->id;
            }
            // An invisible mission gives way to the request: it is marked as done and its slot
            // freed. A slot whose mission the manager no longer knows is freed as well.
            mission->missionDone = true;
        }
        territory->ClearMissionSlot(0);
    }

    // The order matters, as the search below begins at the owner's entry and moves on to the later
    // ones until an event is found. A cyborg area can try all three, a human one the last two and
    // a psionic one only its own.
    static const char* const FIRST_MISSIONS[] = {"First mission in Cyborg territory appears",
                                                 "First \"normal\" mission appears",
                                                 "First mission in Psionic territory appears"};
    int start = -1;
    switch (territory->areaeOwner) {
    case AREA_CYBORG:
        start = 0;
        break;
    case AREA_HUMAN:
        start = 1;
        break;
    case AREA_PSIONIC:
        start = 2;
        break;
    case AREA_CULTISTS:
        // Cultist and mutant areas need no story event, so the request leads straight to a mission
        // of origin 19 or 20 in slot 0, which is free by now.
        return CreateAreaMission(area, 19, 0, true, true);
    case AREA_MUTANTS:
        return CreateAreaMission(area, 20, 0, true, true);
    default:
        return -1;
    }
    int event = -1;
    for (int k = start; k < 3 && event < 0 && m_world; ++k)
        event = m_world->FindEvent(FIRST_MISSIONS[k]);
    if (event < 0)
        return -1;
    // An event index can only have come from the world, so m_world is set here. As long as the
    // event has not passed, the faction welcomes the player without a draw; afterwards
    // FactionWelcome decides between origin 0 and origin 18.
    const bool welcome = !m_world->IsEventPassed(event) || FactionWelcome(area);
    return CreateAreaMission(area, welcome ? 0 : 18, 0, true, true);
}

bool StrategicAI::FactionWelcome(int area)
{
    const SubTerritory* territory = Area(area);
    const int owner = territory ? territory->areaeOwner : 0;
    if (m_game && owner == AREA_CYBORG && m_game->wasFirstCyborgMission == 0)
        return true;
    if (m_game && owner == AREA_PSIONIC && m_game->wasFirstPsionicMission != 0)
        return true;
    // Draw(1000) gives 0 to 999, so 501 to 999 count as a welcome: 499 cases in 1000.
    return Draw(1000) > 500;
}

// Brings up the first mission of a cyborg or psionic area as soon as it is explored, provided that
// faction's counter is still 0. It is an ordinary origin 0 mission in slot 0, announced but not
// counted as a request.
void StrategicAI::OnAreaExplored(int area)
{
    const SubTerritory* territory = Area(area);
    if (!territory || !m_game)
        return;
    const int owner = territory->areaeOwner;
    if (owner != AREA_CYBORG && owner != AREA_PSIONIC)
        return;
    if (m_game->wasFirstCyborgMission == 2 && m_game->wasFirstPsionicMission == 2)
        return;
    if ((owner == AREA_CYBORG && m_game->wasFirstCyborgMission == 0) ||
        (owner == AREA_PSIONIC && m_game->wasFirstPsionicMission == 0))
        CreateAreaMission(area, 0, 0, false, true);
}

// Copies the game's first-mission counters into the mission. A flag becomes true only while its
// counter is exactly 1; at 0 or 2 it is set to false. The power balance must be set before, as its
// race tells cyborg and psionic missions apart.
void StrategicAI::MarkFirstMissions(CMission& mission)
{
    if (!m_game)
        return;
    if (m_game->wasFirstCyborgMission == 2 && m_game->wasFirstPsionicMission == 2 && m_game->wasFirstCultistMission == 2)
        return;
    if (IsCultistOrigin(mission.missionOrigin)) {
        mission.isFirstCultistMission = m_game->wasFirstCultistMission == 1;
        mission.isCultistsMentionWargotsMission = m_game->wasCultistsMentionWargots == 1;
    }
    if (mission.locationId >= 0 && mission.missionOrigin == 0) {
        if (mission.powerBalance.race == AREA_CYBORG)
            mission.isFirstCyborgMission = m_game->wasFirstCyborgMission == 1;
        else if (mission.powerBalance.race == AREA_PSIONIC)
            mission.isFirstPsionicMission = m_game->wasFirstPsionicMission == 1;
    }
}

// Takes a template by name without a draw. With no config database or no usable template of that
// name it gives false and leaves the mission as it was.
bool StrategicAI::UseNamedTemplate(CMission& mission, const char* name)
{
    const CMissionTemplateRecord* found = g_GameConfigDB ? g_GameConfigDB->missionTemplateTable.GetUsable(name) : nullptr;
    if (!found)
        return false;
    mission.SetTemplate(found);
    return true;
}

// Adds the members of a squad record to one of the mission's lists: 0 for friends, 1 and 2 for the
// two foes, 3 for special units. It uses the config database unchecked, so callers must have
// tested it; gamePhase must be set too, as it decides which units can be built.
void StrategicAI::AddSquad(CMission& mission, int squadIndex, int list)
{
    const CSquadRecord* squad = g_GameConfigDB->squadTable.GetAt(squadIndex);
    if (!squad)
        return;
    std::vector<int> units;
    g_GameConfigDB->squadUnitTable.ComposeSquad(squadIndex, squad->RandomMemberCount(), units);
    const int phase = mission.aiSquadsInfo.gamePhase;
    for (int index : units) {
        const CUnitRecord* unit = g_GameConfigDB->unitTable.GetAt(index);
        // A unit that cannot be built in this phase is replaced and not left out, so the squad
        // keeps the size that was composed for it.
        if (unit && m_world && m_world->CanBuildUnit(unit->name.c_str(), phase))
            mission.AddAISquadInfo(unit->name.c_str(), unit->aiType, unit->phase, list);
        else
            mission.AddAISquadInfo("Placeholder", 2, 0, list);
    }
}

// Adds a single unit under the same phase rule as AddSquad, except that a replaced unit hands its
// own AI type on to the placeholder.
void StrategicAI::AddSquadUnit(CMission& mission, int unitIndex, int list)
{
    const CUnitRecord* unit = g_GameConfigDB ? g_GameConfigDB->unitTable.GetAt(unitIndex) : nullptr;
    if (!unit)
        return;
    if (m_world && m_world->CanBuildUnit(unit->name.c_str(), mission.aiSquadsInfo.gamePhase))
        mission.AddAISquadInfo(unit->name.c_str(), unit->aiType, unit->phase, list);
    else
        mission.AddAISquadInfo("Placeholder", unit->aiType, 0, list);
}

// Turns the militia of the area's country base into friendly squads in list 0. Kinds whose name
// the unit table does not know are passed over.
void StrategicAI::AddBaseDefenders(CMission& mission)
{
    if (!m_world || !g_GameConfigDB)
        return;
    std::vector<IStrategicAIWorld::DefendingUnits> defenders;
    m_world->CollectDefenders(CountryBase(mission.locationId), defenders);
    for (const IStrategicAIWorld::DefendingUnits& kind : defenders) {
        const int unit = g_GameConfigDB->unitTable.FindByName(kind.unitName.c_str());
        if (unit < 0)
            continue;
        // A third of the militia, rounded, stands beside the player.
        const int squads = int(float(kind.count) * 0.33333334f + 0.5f);
        // The count follows from adding a half and cutting: 1 defender gives 0 squads, 2 to 4 give
        // 1, and 5 give 2.
        for (int k = 0; k < squads; ++k)
            AddSquadUnit(mission, unit, 0);
    }
}

// Adds the units that a rescue or protect mission is about, in list 3, apart from friends and
// foes. The race must be set, as it selects the unit; a race without a fitting one leaves the
// mission without them.
void StrategicAI::AddSpecialSquad(CMission& mission)
{
    if (!g_GameConfigDB)
        return;
    const int objective = mission.missionObjective;
    if (objective != MISSION_OBJECTIVE_RESCUE && objective != MISSION_OBJECTIVE_PROTECT)
        return;
    const CUnitTable& units = g_GameConfigDB->unitTable;
    const int race = mission.powerBalance.race;
    // The one to rescue is a legendary unit of the mission's race, those to protect its hostages.
    const int unit = objective == MISSION_OBJECTIVE_RESCUE ? units.FindLegendary(race) : units.FindHostage(race);
    if (unit < 0)
        return;
    // Draw(3) gives 0 to 2, so there are three to five units to protect, but only ever one to
    // rescue.
    const int count = objective == MISSION_OBJECTIVE_RESCUE ? 1 : 3 + Draw(3);
    for (int k = 0; k < count; ++k)
        AddSquadUnit(mission, unit, 3);
}

// Last step of preparing a mission: fills the squad lists from the table row that matches origin,
// environment type and race. All three, along with the objective and the foe flags, must be final
// before the call. The phase is stored first because the squads below are checked against it.
void StrategicAI::SetUpSquads(CMission& mission)
{
    // The squads' phase is a phase number, as the units' definitions are kept by phase number:
    // the opening mission plays on the flying base (2).
    mission.aiSquadsInfo.gamePhase =
        mission.missionStoryOrigin == 22 ? 2 : (m_game ? m_game->gamePhaseManager.GetPhaseNumber() : 0);
    SPowerBalance& balance = mission.powerBalance;
    if (mission.missionObjective == MISSION_OBJECTIVE_AID)
        balance.isFriend = true;
    if (!g_GameConfigDB)
        return;
    // Origin 28 has its squads looked up under origin 10; the mission itself keeps its own origin.
    const int origin = mission.missionOrigin == 28 ? 10 : mission.missionOrigin;
    const int found = g_GameConfigDB->otrsTable.Find(origin, mission.envirType, balance.race);
    // The missing row is allowed: table squads are then left out, while base defenders and special
    // units are still added.
    const COtrsRecord* row = found < 0 ? nullptr : &g_GameConfigDB->otrsTable.Records()[size_t(found)];
    // The defenders of a player area's base come from its buildings, not the table.
    const bool baseDefenders = mission.IsPlayerAreaOrigin() && mission.missionObjective == MISSION_OBJECTIVE_AID;
    if (balance.isFriend) {
        if (baseDefenders)
            AddBaseDefenders(mission);
        else if (row && row->hasFriendSquad)
            AddSquad(mission, row->friendSquadIndex, 0);
    }
    // A foe appears only if the power balance asks for it and the row has a squad for it, so
    // either of them can keep it out.
    if (row && balance.isFoe1 && row->hasFoe1Squad)
        AddSquad(mission, row->foe1SquadIndex, 1);
    if (row && balance.isFoe2 && row->hasFoe2Squad)
        AddSquad(mission, row->foe2SquadIndex, 2);
    AddSpecialSquad(mission);
}

// Area -1 stands for a story mission without a place: it gets point -1, which DayTime turns into
// day time 1.
int StrategicAI::CreateStoryMissionAt(int area, int eventId, int storyOrigin, bool notify)
{
    return CreateStoryMission(area, area == -1 ? -1 : AreaGeoPoint(area), eventId, storyOrigin, notify);
}

// Creates a story mission, with each story origin bringing its own sides, environment and
// template. The manager receives the mission only after the switch, so every early return drops it
// without a trace in the manager. An area's slots are not touched.
int StrategicAI::CreateStoryMission(int area, int geoPoint, int eventId, int storyOrigin, bool notify)
{
    if (!m_game)
        return -1;
    auto mission = std::make_unique<CMission>();
    mission->geoPointId = geoPoint;
    mission->locationId = area;
    mission->dayTime = DayTime(geoPoint);
    mission->missionStoryOrigin = storyOrigin;
    mission->SetMissionOrigin(storyOrigin);
    mission->eventId = eventId;
    mission->isStoryMission = true;
    mission->biggerCapsule = m_game->GetResearch() && m_game->GetResearch()->IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA);
    SPowerBalance& balance = mission->powerBalance;
    // Sets the five values in one go, in place of SetPowerBalance, for stories whose sides are
    // fixed. It has to run before SetUpSquads in each case.
    auto sides = [&](bool isFriend, bool foe1, bool foe2, bool cooperate, int race) {
        balance.isFriend = isFriend;
        balance.isFoe1 = foe1;
        balance.isFoe2 = foe2;
        balance.enemyCooperate = cooperate;
        balance.race = race;
    };
    switch (storyOrigin) {
    case 7:
        // The objective is chosen under origin 6 because SetObjective gives origin 7 nothing but
        // 10, while origin 6 can also get 8 when the base defence is at least 2.
        mission->SetMissionOrigin(6);
        SetObjective(*mission, area, true);
        sides(false, true, false, false, 1);
        if (!SetEnvironmentAndTemplate(*mission, area))
            return -1;
        mission->SetMissionOrigin(7);   // the squads of a Starghost attack
        SetUpSquads(*mission);
        // Origin 7 was needed only for the squad lookup; from here on the mission counts as origin
        // 6 again.
        mission->SetMissionOrigin(6);
        mission->shown = true;
        mission->announceKind = 3;
        break;
    case 22:
    case 24:
        SetObjective(*mission, area, true);
        sides(false, true, false, false, 0);
        if (!UseNamedTemplate(*mission, storyOrigin == 22 ? "Tutorial1" : "Tutorial2"))
            return -1;
        // The named template does not bring the environment type along, and SetUpSquads needs it
        // as part of its key, so it is set by hand first.
        mission->envirType = 6;
        SetUpSquads(*mission);
        if (storyOrigin == 22)
            PrepareTutorialSquad(*mission);
        mission->shown = false;
        wasTutorialMission = true;
        break;
    case 23:
        // Only the mission origin becomes 0. The story origin stays 23, and
        // SetEnvironmentAndTemplate relies on it to choose a Factory map. Setting the power
        // balance before the environment type does no harm here, as origin 0 does not depend on
        // it.
        mission->SetMissionOrigin(0);
        SetObjective(*mission, area, true);
        SetPowerBalance(*mission, area, true);
        if (!SetEnvironmentAndTemplate(*mission, area))
            return -1;
        SetUpSquads(*mission);
        mission->shown = true;
        break;
    case 25:
        SetObjective(*mission, area, true);
        mission->shown = false;
        // SetObjective has no rule for origin 25, so option and objective are set here, after the
        // call.
        mission->briefingOption = 0;
        mission->missionObjective = 0;
        mission->envirType = 6;
        sides(false, true, false, false, 5);
        if (!UseNamedTemplate(*mission, "MyrmecolStart"))
            return -1;
        SetUpSquads(*mission);
        break;
    case 26:
        SetObjective(*mission, area, true);
        sides(true, true, false, false, 0);
        mission->envirType = 6;
        if (!UseNamedTemplate(*mission, "RetCrashsite"))
            return -1;
        SetUpSquads(*mission);
        mission->shown = true;
        break;
    case 27:
        SetObjective(*mission, area, true);
        // Both foes cooperate here as SetPowerBalance would arrange for a cultist origin, but 27
        // is not one of those, so it is spelled out.
        sides(false, true, true, true, 4);
        mission->envirType = 5;
        if (!UseNamedTemplate(*mission, "CultVillage1"))
            return -1;
        SetUpSquads(*mission);
        mission->shown = true;
        break;
    case 28:
        SetObjective(*mission, area, true);
        sides(false, true, false, false, 0);
        mission->envirType = 6;
        if (!UseNamedTemplate(*mission, "Tutorial2"))
            return -1;
        SetUpSquads(*mission);
        mission->shown = false;
        break;
    case 29:
        // Treated as a regular raid of origin 7: story is false for SetObjective, so the objective
        // comes from the table and the area's own state, and the race from its owner.
        mission->SetMissionOrigin(7);
        mission->shown = true;
        SetObjective(*mission, area, false);
        SetPowerBalance(*mission, area, true);
        if (!SetEnvironmentAndTemplate(*mission, area))
            return -1;
        SetUpSquads(*mission);
        break;
    case 30: {
        SetObjective(*mission, area, true);
        mission->shown = false;
        mission->envirType = 6;
        sides(false, true, false, false, 0);
        std::vector<int> candidates;
        // Environments are narrowed by type 6, resource 0 and race 7, and one is drawn. Without a
        // config database the list stays empty, environment stays null and the mission is given up
        // below.
        if (g_GameConfigDB)
            g_GameConfigDB->missionEnvirTable.CollectByTypeResourceAndRace(6, 0, 7, candidates);
        const CMissionEnvirRecord* environment =
            candidates.empty() ? nullptr
                               : g_GameConfigDB->missionEnvirTable.GetAt(candidates[size_t(Draw(int(candidates.size())))]);
        const SubTerritory* territory = Area(area);
        // Without an area there is no climate to match, so the check is switched off and any
        // template of the environment will do.
        if (!environment || !PickTemplate(*mission, environment->name.c_str(),
                                          territory ? territory->climate.c_str() : "", territory != nullptr))
            return -1;
        SetUpSquads(*mission);
        break;
    }
    default:
        // Story origins without a case of their own get an objective at most, with no template or
        // squads, and still join the manager.
        SetObjective(*mission, area, true);
        break;
    }
    CMission* made = mission.get();
    const int id = m_game->missionManager.AddMission(std::move(mission));
    // With notify the mission is posted whether or not it is visible; without it only a visible
    // one gets a marker.
    if (m_world) {
        if (notify)
            m_world->PostNewMission(*made);
        else if (made->isVisible)
            m_world->ShowMissionMarker(*made);
    }
    return id;
}

// Creates a mission of origin 31 for a thread and 25 otherwise. Its locationId holds the marker's
// id and not an area index, and it has no globe point, so the area-based helpers are not used and
// the values are set directly.
int StrategicAI::CreateMyrmecolMission(int markerId, bool thread)
{
    if (!m_game)
        return -1;
    auto mission = std::make_unique<CMission>();
    mission->locationId = markerId;
    mission->geoPointId = -1;
    mission->SetMissionOrigin(thread ? 31 : 25);
    mission->shown = false;
    mission->biggerCapsule = m_game->GetResearch() && m_game->GetResearch()->IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA);
    // One in five missions that are not threads is an attack, which adds the second foe and
    // briefing option 2. A thread makes no draw, because the test stops at the first condition.
    const bool attack = !thread && Draw(5) == 0;
    mission->envirType = 6;
    mission->powerBalance.enemyCooperate = false;
    mission->briefingOption = attack ? 2 : 1;
    mission->powerBalance.isFoe1 = true;
    mission->powerBalance.isFoe2 = attack;
    mission->powerBalance.isFriend = false;
    mission->powerBalance.race = 5;
    mission->missionObjective = thread ? 4 : 0;
    if (!PickTemplate(*mission, thread ? "Myrmecol thread" : "Myrmecol", "", false))
        return -1;
    // Origin, environment type, race and objective are all in place by now, as the squad lookup
    // requires.
    SetUpSquads(*mission);
    return m_game->missionManager.AddMission(std::move(mission));
}

// Builds a mission straight from one row of the squad table, without an area. The row gives
// origin, environment type, race and sides; the two names select the resource kind and the phase.
// Gives -1 for a row out of range, an unknown environment or no matching template.
int StrategicAI::CreateTableMission(int row, const char* environmentName, const char* phaseName)
{
    if (!m_game || !g_GameConfigDB || row < 0 || row >= g_GameConfigDB->otrsTable.Count())
        return -1;
    const COtrsRecord& otrs = g_GameConfigDB->otrsTable.Records()[size_t(row)];
    auto mission = std::make_unique<CMission>();
    mission->SetMissionOrigin(otrs.originCode);
    mission->envirType = otrs.envirType;
    mission->powerBalance.race = otrs.raceCode;
    SetObjective(*mission, -1, true);

    const CMissionEnvirTable& environments = g_GameConfigDB->missionEnvirTable;
    const CMissionEnvirRecord* named = environments.GetAt(environments.FindByName(environmentName ? environmentName : ""));
    if (!named)
        return -1;
    std::vector<int> candidates;
    // The named environment serves only for its resource kind. The one that is drawn shares type,
    // resource and race with the row and may well be a different one.
    environments.CollectByTypeResourceAndRace(otrs.envirType, named->resourceKind, otrs.raceCode, candidates);
    if (candidates.empty())
        return -1;
    const CMissionEnvirRecord* chosen = environments.GetAt(candidates[size_t(Draw(int(candidates.size())))]);
    if (!chosen || !PickTemplate(*mission, chosen->name.c_str(), "", false))
        return -1;

    // Called for the cooperation flag and the special squad value; race stays untouched because
    // withRace is false. The side flags it sets are then overwritten from the row, so that order
    // has to stay.
    SetPowerBalance(*mission, -1, false);
    SPowerBalance& balance = mission->powerBalance;
    balance.race = otrs.raceCode;
    balance.isFoe1 = otrs.hasFoe1Squad;
    balance.isFoe2 = otrs.hasFoe2Squad;
    balance.isFriend = otrs.hasFriendSquad;
    SetUpSquads(*mission);
    const CPhaseRecord* phase = g_GameConfigDB->phaseTable.GetAt(g_GameConfigDB->phaseTable.FindByName(phaseName ? phaseName : ""));
    // SetUpSquads stores the game's current phase number in this field, so the named phase can
    // only be set afterwards. An unknown or missing name gives -1.
    mission->aiSquadsInfo.gamePhase = phase ? phase->phaseCode : -1;
    return m_game->missionManager.AddMission(std::move(mission));
}

// Creates a mission on a named template and starts it at a given phase of that map, with fixed
// origin, race, environment type and a single foe. The objective is taken from the caller
// unchecked.
int StrategicAI::CreateTemplateMission(const char* templateName, int phase, int objective)
{
    if (!m_game)
        return -1;
    auto mission = std::make_unique<CMission>();
    mission->SetMissionOrigin(1);
    mission->missionObjective = objective;
    SPowerBalance& balance = mission->powerBalance;
    balance.race = 1;
    balance.isFoe1 = true;
    balance.isFoe2 = false;
    balance.isFriend = false;
    mission->envirType = 4;
    // The mission joins the manager only once its template and phase are known to be good, so
    // that a failed request leaves no half-made mission behind.
    if (!UseNamedTemplate(*mission, templateName ? templateName : ""))
        return -1;
    // The number of phases comes from the template, so the range can only be tested after it is
    // set. A template with two phases accepts 0 and 1.
    if (phase < 0 || phase >= mission->GetPhaseCount())
        return -1;
    mission->missionPhase = phase;
    CMission* made = mission.get();
    const int id = m_game->missionManager.AddMission(std::move(mission));
    // The mission has already moved to the manager, so the squads are set up through the plain
    // pointer; the unique pointer is empty by now.
    SetUpSquads(*made);
    return id;
}
