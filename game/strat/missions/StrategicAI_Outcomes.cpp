// The strategic AI's mission outcomes: owners, bases and tracks after a mission, the diplomacy's
// log, loot and store items, and the consequences of story missions.

#include "game/strat/missions/StrategicAI.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// A mission's side with this value gets no area under its own number: ApplyOutcome books its gains
// to AREA_MUTANTS.
constexpr int SIDE_WARGOTS = 5;
}

void StrategicAI::UnlockStory(int which)
{
    if (m_game && m_game->GetResearch())
        m_game->GetResearch()->UnlockStoryResearch(CResearch::StoryResearch(which));
}

// Several outcome methods may call this for one mission, as OnMissionFinished frees the slot
// before it hands over to them. The id comparison keeps a later call from clearing a slot that no
// longer belongs to the mission.
void StrategicAI::FreeMissionSlot(const CMission& mission)
{
    SubTerritory* territory = Area(mission.locationId);
    const int slot = mission.territoryMission;
    // Only while the slot still holds this mission: a later mission may have taken it.
    if (territory && slot >= 0 && slot < SubTerritory::MISSION_SLOTS && territory->GetMissionSlot(slot) == mission.id)
        territory->ClearMissionSlot(slot);
}

// Rolls whether a faction hands over the area that the player defended for it. The relation is
// shifted by 100 before the roll: 0 puts 100 against 100, and -100 leaves nothing on the faction's
// side. Owners outside AREA_HUMAN to AREA_PSIONIC refuse without a roll, and without a world the
// relation counts as 0.
bool StrategicAI::FactionTrust(int faction)
{
    if (faction < AREA_HUMAN || faction > AREA_PSIONIC)
        return false;
    const int relation = m_world ? m_world->GetRelationValue(faction) : 0;
    return Chance(100.0f, float(relation + 100), 3.0f);
}

// Turns a result into area ownership, track damage and threat values. The meaning of held depends
// on the origin: for 0 to 3 the attacker won, for 4 to 9 the defender kept the place, and for the
// rest the side that gains by the mission succeeded. A caller that mixes these up gives the area
// to the wrong side.
void StrategicAI::ApplyOutcome(CMission& mission, bool played, bool held)
{
    // Story missions change no areas here, except story origin 7, which StoryOutcome passes in on
    // purpose.
    if (mission.isStoryMission && mission.missionStoryOrigin != 7)
        return;
    const int origin = mission.missionOrigin;
    const int area = mission.locationId;
    if (origin == 21) {
        player.FinishScouting(area, mission.playerVictory);
        // The reconnaissance is over, so that the request below (and later ones) may start one.
        isReckonMission = false;
        RequestAreaMission(area);
        return;
    }
    SubTerritory* territory = Area(area);
    if (!territory)
        return;
    const int side = mission.GetFaction();
    // c is the owner that a conquered area gets. Wargots become mutants, and so do starghosts
    // while starghostsOn is false; other sides keep their own value.
    int c = side;
    if (side == SIDE_WARGOTS || (side == AREA_STARGHOSTS && !starghostsOn))
        c = AREA_MUTANTS;

    // These origins do not return early: won or lost, they go on to the reset of the threat or the
    // attack date at the end.
    if (origin >= 18 && origin <= 20) {
        if (held)
            SetAreaOwner(area, AREA_PLAYER);
    } else if (origin >= 0 && origin <= 3) {
        if (held) {   // the attacker won
            SetAreaOwner(area, c);
            return;
        }
        // The attacker lost. Without a battle of the player's the owner simply stays; after one,
        // the first-contact missions win the area outright, while other missions depend on the
        // FactionTrust roll.
        if (played) {
            const int owner = territory->areaeOwner;
            const bool first = (mission.isFirstCyborgMission && owner == AREA_CYBORG) ||
                               (mission.isFirstPsionicMission && owner == AREA_PSIONIC) ||
                               (mission.isSecondMission && owner == AREA_HUMAN);
            if (first || FactionTrust(owner))
                SetAreaOwner(area, AREA_PLAYER);
        }
    } else if (origin >= 4 && origin <= 7) {
        // A lost player area. The notice is queued just for missions that the player did not fight
        // himself.
        if (!held) {
            if (!played && m_world)
                m_world->QueueAreaLost(area, true);
            // Wargots in an area with conectivityMark set destroy instead of conquering: the owner
            // stays, the tracks suffer, and a capital with a base loses its buildings. Elsewhere
            // the area changes hands.
            if (side == SIDE_WARGOTS && territory->conectivityMark) {
                if (territory->capital && territory->baseIndex >= 0 && m_world)
                    m_world->DemolishAllBuildings(territory->baseIndex);
                if (m_world)
                    m_world->DamageTracksOf(area);
            } else {
                SetAreaOwner(area, c);
            }
            return;
        }
    } else if (origin == 8 || origin == 9) {
        // Losing one of these two origins costs tracks but leaves the owner as he is.
        if (!held) {
            if (m_world)
                m_world->DamageTracksOf(area);
            return;
        }
    } else {
        // Origins not covered above end in this branch and return from it, so the cultists' attack
        // date further down is not touched for them.
        if (origin == 10) {
            if (held) {
                if (m_world)
                    m_world->QueueAreaLost(area, false);
                SetAreaOwner(area, AREA_CULTISTS);
            }
        } else if (origin == 12) {
            if (held)
                SetAreaOwner(area, AREA_PLAYER);
        } else if (held) {
            SetAreaOwner(area, c);
        } else if (c == AREA_MUTANTS) {
            territory->mutantThreat = 0.0f;
        }
        return;
    }
    // Reached when an attack failed, and by origins 18 to 20 with either result. Successful
    // attackers returned earlier and keep their threat value and date.
    if (c == AREA_MUTANTS)
        territory->mutantThreat = 0.0f;
    else if (c == AREA_CULTISTS)
        territory->lastCultistAttack = CurrentDays();
}

// Order matters: the trends are reset first, then the mission is logged, and RefreshFactionState
// reads the trends last, so that what it reports starts from this mission.
void StrategicAI::UpdateDiplomacy(CMission& mission, bool played, bool won, bool resolved)
{
    if (m_world)
        m_world->ResetTrends();
    const int race = mission.powerBalance.race;
    const bool faction = mission.IsFactionAreaOrigin();
    if (played && m_world) {
        // A mission resolved without a battle has no combat to report, so deaths and participation
        // are logged just for fought ones.
        if (!resolved) {
            if (!mission.sideTallies.empty()) {
                // The first tally is indexed by race, and index 0 is passed over. With {4, 0, 2,
                // 1} the loop logs 1 death for race 3 and 2 for race 2, and nothing for race 1. A
                // shorter tally is fine because of the size check.
                const std::vector<int>& tally = mission.sideTallies.front();
                for (int r = 3; r >= 1; --r)
                    if (size_t(r) < tally.size() && tally[size_t(r)] > 0)
                        m_world->LogDeathInCombat(r, tally[size_t(r)]);
            }
            for (int r = 1; r <= 3; ++r)
                if (mission.GetRaceCount(r) > 0)
                    m_world->LogInCombat(r);
        }
        if (mission.missionOrigin == 18) {
            const SubTerritory* territory = Area(mission.locationId);
            m_world->LogAssault(race, territory && territory->capital);
        } else if (faction) {
            m_world->LogHelp(race, won);
        }
    } else if (!played && faction && m_world) {
        m_world->LogIgnore(race, won);
    }
    for (int f = 1; f <= 3; ++f)
        RefreshFactionState(f);
}

// Logs the faction's current trend. A trend of 4 is the one value that makes no entry.
void StrategicAI::RefreshFactionState(int faction)
{
    if (!m_world)
        return;
    const int trend = m_world->GetTrend(faction);
    if (trend != 4)
        m_world->LogDiplomacyChange(faction, trend);
}

// Rolls the items of both foe squads by unit type and game phase and counts them on the mission.
// Nothing goes to the store here; that is left to UnlockAndStoreItems.
void StrategicAI::CollectLoot(CMission& mission)
{
    if (!m_world)
        return;
    const int phase = mission.aiSquadsInfo.gamePhase;
    for (const std::vector<SAISquadInfo>* squad : {&mission.aiSquadsInfo.foe1Squad, &mission.aiSquadsInfo.foe2Squad})
        for (const SAISquadInfo& entry : *squad) {
            std::vector<std::string> items;
            if (!m_world->TrialSoldierItems(entry.unitTypeStringId.c_str(), phase, items))
                continue;
            for (const std::string& item : items)
                mission.AddUnitTypeCount(item.c_str(), 1);
        }
}

// Works in two passes over the same counts. Research is unlocked for each name, whether or not it
// is equipment, and needs no config database; the store then takes just the names that the
// equipment table knows and marks as usable, with their full count.
void StrategicAI::UnlockAndStoreItems(CMission& mission)
{
    if (!m_game)
        return;
    for (const auto& entry : mission.unitTypeCounts)
        m_game->UnlockResearchFor(entry.first.c_str());
    if (!g_GameConfigDB)
        return;
    const CEquipmentTable& equipment = g_GameConfigDB->equipmentTable;
    for (const auto& [name, count] : mission.unitTypeCounts) {
        const int index = equipment.FindByName(name.c_str());
        if (index >= 0 && equipment.GetAt(index).usable)
            m_game->store.AddItemByName(name.c_str(), count);
    }
}

// Entry point for a mission that has ended. It settles the shared state, then picks one path:
// forced expiry, story, ignored, or fought. The order of the tests counts, since a story mission
// that expires by force must go through DefenceOutcome, which calls StoryOutcome itself.
void StrategicAI::OnMissionFinished(CMission& mission, bool resolved, bool aborted)
{
    // Loot comes first, so that it is already counted when a victory reaches UnlockAndStoreItems.
    if (resolved)
        CollectLoot(mission);
    // An aborted mission stays open and therefore keeps its slot in the area.
    mission.missionDone = !aborted;
    mission.shown = false;
    if (mission.isVisible && m_world)
        m_world->RefreshMissionMarker(mission);
    if (mission.missionDone)
        FreeMissionSlot(mission);
    if (mission.forceExpiry) {
        DefenceOutcome(mission);
        return;
    }
    if (mission.isStoryMission) {
        StoryOutcome(mission);
        return;
    }
    if (mission.lifeTime <= 0) {
        IgnoredOutcome(mission);
        return;
    }
    // The events go on even if the mission has no valid area, so this stands before the area
    // check. Story missions chain theirs in StoryOutcome.
    if (mission.eventId >= 0 && m_world) {
        const bool played = true;
        const bool won = mission.playerVictory;
        m_world->ChainEvents(mission.eventId, played, won);
    }
    if (!Area(mission.locationId) || !m_game)
        return;

    // These marks are set whether the player won or lost: the contact itself counts.
    if (mission.isFirstCyborgMission) {
        m_game->wasFirstCyborgMission = 2;
        if (m_world)
            m_world->SetDiplomacyRelation(AREA_CYBORG, true);
    } else if (mission.isFirstPsionicMission) {
        m_game->wasFirstPsionicMission = 2;
        if (m_world)
            m_world->SetDiplomacyRelation(AREA_PSIONIC, true);
    } else if (mission.isSecondMission) {
        m_game->wasFirstNormalMission = 2;
    }
    // Tested apart from the chain above, so a mission may carry one of those marks and these too.
    if (mission.isFirstCultistMission) {
        UnlockStory(CResearch::STORY_CULTIST_MISSION);
        m_game->wasFirstCultistMission = 2;
    }
    if (mission.isCultistsMentionWargotsMission) {
        UnlockStory(CResearch::STORY_CULTIST_MENTION_WARGOTS);
        m_game->wasCultistsMentionWargots = 2;
    }

    const bool played = true;
    const bool faction = mission.IsFactionAreaOrigin();
    // held must be worked out from the origin, as ApplyOutcome reads it from the attacker's view
    // for faction missions and from the player's otherwise. A victory thus gives false for a
    // faction mission and true for others; a defeat gives the opposite. Items reach the store on
    // victory alone.
    if (mission.playerVictory) {
        if (mission.liveCapture)
            UnlockStory(CResearch::STORY_LIVE_WARGOT);
        const bool held = !faction;   // a faction mission won by the player: the attacker lost
        ApplyOutcome(mission, played, held);
        const bool won = true;
        UpdateDiplomacy(mission, played, won, resolved);
        UnlockAndStoreItems(mission);
    } else {
        const bool held = faction;   // a faction mission lost by the player: the attacker won
        ApplyOutcome(mission, played, held);
        const bool won = false;
        UpdateDiplomacy(mission, played, won, resolved);
    }
}

// Settles an attack on a player area or base that the garrison meets without the player. The
// strength is taken from the country's capital, not from the attacked area; without a capital
// nothing changes.
void StrategicAI::DefenceOutcome(CMission& mission)
{
    const int origin = mission.missionOrigin;
    if (origin < 4 || origin > 9)
        return;
    const int area = mission.locationId;
    const int capitalArea = m_world ? m_world->CapitalOf(area) : -1;
    const SubTerritory* capital = Area(capitalArea);
    if (!capital)
        return;
    const int strength = CountryBaseDefence(capitalArea);
    bool defended = false;
    // With no base defence the area falls without a roll and no militia is lost.
    if (strength > 0) {
        const int side = mission.GetFaction();
        float attack = 0.0f;
        // The attack value decides the militia losses, not the roll below. Three cultist
        // neighbours against a strength of 4 give 0.75; a mutant threat of 50 counts as 0.5 and
        // gives 0.125. The cap at 1 covers attacks stronger than the defence.
        if (side == AREA_CULTISTS)
            attack = float(OwnedNeighbours(area, AREA_CULTISTS));
        else if (side == SIDE_WARGOTS || side == AREA_MUTANTS)
            attack = capital->mutantThreat * 0.01f;
        else if (side == AREA_STARGHOSTS)
            attack = 1.0f;
        defended = Chance(6.0f, float(strength), 3.0f);
        if (attack > 0.0f && !defended && m_world)
            m_world->LoseMilitia(capital->baseIndex, std::min(attack / float(strength), 1.0f));
        if (defended)
            CollectLoot(mission);
    }
    const bool played = false;
    ApplyOutcome(mission, played, defended);
    if (m_world)
        m_world->ResetTrends();
    for (int f = 1; f <= 3; ++f)
        RefreshFactionState(f);
    if (mission.isStoryMission)
        StoryOutcome(mission);
    if (mission.missionDone)
        FreeMissionSlot(mission);
}

// Decides a mission that ran out of time by comparing the neighbouring areas of both sides.
// Origins 18 to 20 have no consequence when ignored.
void StrategicAI::IgnoredOutcome(CMission& mission)
{
    const int area = mission.locationId;
    const SubTerritory* territory = Area(area);
    if (!territory)
        return;
    const int origin = mission.missionOrigin;
    if (origin >= 18 && origin <= 20) {
        if (mission.missionDone)
            FreeMissionSlot(mission);
        return;
    }
    // Each attacking neighbour weighs three times, and base defence multiplies the defenders by
    // 1.125 per point. Two attacking neighbours give 6; four defending ones with a defence of 6
    // give 4 * 2.03, about 8.1.
    const float attackers = float(OwnedNeighbours(area, mission.GetFaction()) * 3);
    float defenders = float(OwnedNeighbours(area, territory->areaeOwner));
    if (origin >= 4 && origin <= 7)
        defenders *= float(std::pow(1.125, double(CountryBaseDefence(area))));
    const bool attackerWins = Chance(defenders, attackers, 1.58f);
    // Faction missions and the others from 10 on hold for the attacker; player-area and base
    // missions for the defender.
    const bool held = (origin >= 4 && origin <= 9) ? !attackerWins : attackerWins;
    // With played false, ApplyOutcome queues the loss notice for origins 4 to 7 and makes no trust
    // roll for 0 to 3.
    const bool played = false;
    ApplyOutcome(mission, played, held);
    if (m_world) {
        m_world->ResetTrends();
        if (mission.IsFactionAreaOrigin()) {
            const bool won = attackerWins;
            m_world->LogIgnore(mission.powerBalance.race, won);
        }
    }
    for (int f = 1; f <= 3; ++f)
        RefreshFactionState(f);
    if (origin == 21)
        isReckonMission = false;
    if (mission.missionDone)
        FreeMissionSlot(mission);
}

void StrategicAI::StoryOutcome(CMission& mission)
{
    if (mission.eventId >= 0 && m_world) {
        const bool played = mission.playerVictory;
        const bool won = true;
        m_world->ChainEvents(mission.eventId, played, won);
    }
    const int story = mission.missionStoryOrigin;
    if (mission.playerVictory) {
        switch (story) {
        // The starghosts' attacks begin whichever way this mission ends; the defeat branch below
        // sets the same two fields and differs in the held it passes.
        case 7: {
            starghostsAttacking = true;
            lastStarghostMissionTimeBookmark = AddBookmark();
            const bool played = true;
            const bool held = true;
            ApplyOutcome(mission, played, held);
            break;
        }
        case 22:
            if (m_world)
                m_world->ReplaceTutorialSquad();
            break;
        case 23:
            GiveMiddleEurope(true);
            break;
        case 27:
            UnlockStory(CResearch::STORY_CULTIST_CODES);
            break;
        default:
            break;
        }
        // Story 22 replaces the tutorial squad and brings nothing into the store.
        if (story != 22)
            UnlockAndStoreItems(mission);
        return;
    }
    switch (story) {
    case 7: {
        starghostsAttacking = true;
        lastStarghostMissionTimeBookmark = AddBookmark();
        const bool played = true;
        const bool held = false;
        ApplyOutcome(mission, played, held);
        if (mission.eventId >= 0 && m_world)
            m_world->ChainEvents(mission.eventId, /*played=*/true, /*won=*/true);
        break;
    }
    case 22:
    case 23:
    case 24:
    case 28:
        if (m_game)
            m_game->GameOver();
        break;
    // A defeat here leaves the mission open: this takes back the flags that OnMissionFinished set.
    // The marker is refreshed afterwards, so that it sees the new state.
    case 27:
        mission.shown = true;
        mission.missionDone = false;
        if (m_world)
            m_world->RefreshMissionMarker(mission);
        break;
    default:
        break;
    }
}

void StrategicAI::OnMissionRemoved(int missionIndex)
{
    CMission* mission = m_game ? m_game->missionManager.GetMission(missionIndex) : nullptr;
    if (!mission)
        return;
    // Must come before the lookup, which frees the slot only for a mission found as done.
    mission->missionDone = true;
    const CMission* again = m_game->missionManager.FindMission(mission->id);
    if (mission->territoryMission < SubTerritory::MISSION_SLOTS && again && again->missionDone)
        FreeMissionSlot(*again);
}

// Sets up the tutorial: the player's first soldier stands alone in the squad with default
// equipment, while a plain soldier keeps his original gear. The ids of the four go into the
// mission.
void StrategicAI::PrepareTutorialSquad(CMission& mission)
{
    if (!m_game)
        return;
    auto units = std::make_unique<STutorialMissionUnits>();
    CBarracks& barracks = m_game->barracks;
    std::vector<CStratUnit*> tutorial;
    barracks.LoadTutorialSquad(tutorial);
    CSquad& squad = barracks.GetActiveSquad();
    for (int slot = 0; slot < squad.GetSlotCount(); ++slot)
        if (squad.GetUnit(slot))
            squad.RemoveAt(slot);

    // The list is empty when the squad file could not be read; filling it with nulls makes the
    // three fixed positions below valid to read.
    tutorial.resize(CBarracks::TUTORIAL_SQUAD_SIZE, nullptr);
    if (CStratUnit* first = tutorial[0]) {
        // A plain soldier keeps the first tutorial soldier's equipment; he himself starts with
        // the default one.
        auto keeper = std::make_unique<CStratUnit>(1, 1, 0);
        // The move leaves the first soldier without his inventory, which is why EquipDefault
        // follows at the end.
        keeper->SetInventory(std::move(first->inventory));
        keeper->SetId(barracks.GetUnitCount());
        CStratUnit* registered = barracks.RegisterUnit(std::move(keeper));
        units->unit4 = registered->id;
        units->unit1 = first->id;
        // A freshly loaded soldier is not in the active squad, so this call takes him out of the
        // crew, if he is there, before he gets slot 0.
        barracks.RemoveUnitFromSquad(first->id, false);
        barracks.AddUnitToSquad(first->id, 0, true, false);
        barracks.activeUnitId = first->id;
        first->EquipDefault(false);
    }
    if (tutorial[1])
        units->unit2 = tutorial[1]->id;
    if (tutorial[2])
        units->unit3 = tutorial[2]->id;
    mission.tutorialMissionUnits = std::move(units);
}
