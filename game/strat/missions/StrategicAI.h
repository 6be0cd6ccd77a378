#pragma once

// The strategic game's world player: area owners, resources, opponents, missions and their
// outcomes. Its state with the three powers, the world set-up, the hourly step with its mission
// wave, the missions it makes and what their ends mean. It reaches the globe, bases, events,
// diplomacy and barracks through IStrategicAIWorld. Embedded in the strategic game and saved with
// it as the record "StrategicAI" (game-state content only). Main thread.

#include "game/globe/world/Player.h"

#include <cstdint>
#include <string>
#include <vector>

class CGeoAreas;
class CMission;
class SubTerritory;
class CMDSStream;
class CStratGame;

// What the strategic AI asks of the rest of the game beyond what its powers ask.
class IStrategicAIWorld : public IPowerWorld
{
public:
    // The diplomacy gains (or loses) a relation with the race.
    virtual void SetDiplomacyRelation(int race, bool on) { (void)race, (void)on; }
    // The globe fills every area's neighbour list and its distance class from the main area.
    virtual void BuildNeighbourLists() {}
    virtual void ComputeDistances(int mainArea) { (void)mainArea; }
    virtual int CapitalOf(int area) const { (void)area; return -1; }   // its country's capital
    virtual void CreateBaseMarks() {}
    virtual void SelectArea(int area) { (void)area; }
    // A base's defence strength and knowledge (0 for no base) and its globe point (-1 for none).
    virtual int BaseDefence(int base) const { (void)base; return 0; }
    virtual int BaseKnowledge(int base) const { (void)base; return 0; }
    virtual int BaseGeoPoint(int base) const { (void)base; return -1; }
    // The longitude of a globe point in degrees; false when there is no such point.
    virtual bool PointLongitude(int point, float& longitude) const
    {
        (void)point, (void)longitude;
        return false;
    }
    virtual void ComputeNetworkDamage(int area) { (void)area; }
    // The globe scene: a candidate's marker at a globe point, a mission's marker.
    virtual void PlaceCandidateMarker(int origin, int point) { (void)origin, (void)point; }
    virtual void ShowMissionMarker(CMission& mission) { (void)mission; }
    // The strategic game's new-mission notification.
    virtual void PostNewMission(CMission& mission) { (void)mission; }
    // The strategic events: the first-of-a-kind rules for a new faction-area mission, an event by
    // name (-1 when none) and whether it has passed.
    virtual void OnMissionCreated(CMission& mission) { (void)mission; }
    virtual int FindEvent(const char* name) const { (void)name; return -1; }
    virtual bool IsEventPassed(int event) const { (void)event; return false; }
    // The strategic events' followers of a mission's event.
    virtual void ChainEvents(int event, bool played, bool won) { (void)event, (void)played, (void)won; }
    virtual void RefreshMissionMarker(CMission& mission) { (void)mission; }
    // The area-lost announcement, for an area lost through a mission or not.
    virtual void QueueAreaLost(int area, bool throughMission) { (void)area, (void)throughMission; }
    virtual void DamageTracksOf(int area) { (void)area; }
    virtual void DemolishAllBuildings(int base) { (void)base; }
    virtual void LoseMilitia(int base, float fraction) { (void)base, (void)fraction; }
    // The diplomacy: a faction's relation value (-100..100) and trend (0 to 3, 4 for no change),
    // its counting afresh, and its log.
    virtual int GetRelationValue(int faction) const { (void)faction; return 0; }
    virtual int GetTrend(int faction) const { (void)faction; return 4; }
    virtual void ResetTrends() {}
    virtual void LogDeathInCombat(int race, int count) { (void)race, (void)count; }
    virtual void LogInCombat(int race) { (void)race; }
    virtual void LogAssault(int race, bool capital) { (void)race, (void)capital; }
    virtual void LogHelp(int race, bool won) { (void)race, (void)won; }
    virtual void LogIgnore(int race, bool won) { (void)race, (void)won; }
    // The event log's line for a faction's changed relation, under the faction's race name.
    virtual void LogDiplomacyChange(int faction, int trend) { (void)faction, (void)trend; }
    // The barracks: the items (Equipment names, the base armour's last) of a trial soldier of the
    // unit type for the game phase, false when none can be built; the initial squad in place of
    // the tutorial soldiers.
    virtual bool TrialSoldierItems(const char* unitType, int gamePhase, std::vector<std::string>& items)
    {
        (void)unitType, (void)gamePhase, (void)items;
        return false;
    }
    virtual void ReplaceTutorialSquad() {}
    // Whether the barracks can build a soldier of the unit for the game phase (the trial soldier
    // is discarded).
    virtual bool CanBuildUnit(const char* unitName, int gamePhase) const
    {
        (void)unitName, (void)gamePhase;
        return true;
    }
    // The militia of a base's defence buildings: per kind of building, the name of the unit it
    // trains and the units it holds now, appended to the list; nothing for no base.
    struct DefendingUnits
    {
        std::string unitName;
        int count = 0;
    };
    virtual void CollectDefenders(int base, std::vector<DefendingUnits>& out) const { (void)base, (void)out; }
};

// A mission the AI may make in one wave.
struct MissionCandidate
{
    int32_t origin = 0;
    float weight = 0.0f;
    int32_t area = -1;
    int32_t slot = 0;   // the area mission slot the mission will take
};

class StrategicAI
{
public:
    void Init(CStratGame* game) { m_game = game; }
    // Sets up the world of a new game around the main area: owners of the capitals, spread to
    // the other areas, resources, mutant influence.
    void StartGame(int mainArea);
    // The end of the first story mission: lost, the game is over; won, the base of the main area
    // becomes the player's main base and "Middle Europe_20" becomes the player's.
    void GiveMiddleEurope(bool won);
    // The cultists may spread again, the mutant threat grows.
    void HourlyUpdate();
    // Acts only the first time unless forced: three to five capitals, ring by ring outwards from
    // the player's start, become cultist areas.
    void StartCultists(bool force);
    void StartStarghosts();
    void StartWargots();
    CStratGame* GetGame() const { return m_game; }
    // The globe's areas and what the powers need of the rest of the game; the three powers are
    // attached to them too.
    void AttachGlobe(CGeoAreas* areas, IStrategicAIWorld* world);
    IStrategicAIWorld* GetWorld() const { return m_world; }

    // (value / base) ^ exponent against one draw: even odds when value equals base.
    bool Chance(float base, float value, float exponent);
    // Time marks in game days. AddBookmark gives the new mark's number; DaysSince is 0 for a
    // mark no longer kept; DropBookmark forgets a mark.
    int AddBookmark();
    float DaysSince(int mark) const;
    void DropBookmark(int mark);
    void StopWargots();
    // The area's owner changes, the powers taking or losing it; nothing for an unknown area.
    void SetAreaOwner(int area, int owner);
    int OwnedNeighbours(int area, int owner) const;
    int NeighbourCount(int area, int owner) const;
    int PickArea(int low, int high, int excludedOwner);   // a capital, -1 when none
    int PickCultistArea();                                // -1 when none
    // The place of the Reticulan ship's rescue: an area with a base owned by a faction (1, 2, 3)
    // or the mutants (8); when there is none, a player-owned area with a base that is not a
    // capital. -1 when neither exists.
    int PickReticulanShipArea();
    int PickPlayerArea();   // any player-owned area; -1 when none
    int MaxPmd(bool capitalsOnly) const;
    // The base of the area's country capital (the area's own when it is a capital), -1 when none;
    // that base's defence strength and knowledge (0 without it, never negative); the globe point
    // of the area's own base (-1 without one).
    int CountryBase(int area) const;
    int CountryBaseDefence(int area) const;
    int CountryBaseKnowledge(int area) const;
    int AreaGeoPoint(int area) const;
    void UpdateMutantInfluence(int area);
    void RecomputeMutantInfluence();
    void GrowMutantThreat();   // one hour's growth

    // --- missions ---------------------------------------------------------------------------
    // The hour's wave: every candidate may become a mission, the more likely the longer the last
    // visible wave lies back.
    void MissionWave();
    void CollectCandidates(std::vector<MissionCandidate>& out);
    // The mission id, or -1 (no base site, or no template for the mission).
    int CreateAreaMission(int area, int origin, int slot, bool request, bool notify);
    int CreateReconMission(int area);    // -1 while one runs or the area cannot be scouted
    int RequestAreaMission(int area);    // the player's request; a mission id or -1
    void OnAreaExplored(int area);
    bool FactionWelcome(int area);
    void MarkFirstMissions(CMission& mission);
    // Missions of the strategic events: at a globe point, or at the area's base (-1 for none).
    int CreateStoryMission(int area, int geoPoint, int eventId, int storyOrigin, bool notify);
    int CreateStoryMissionAt(int area, int eventId, int storyOrigin, bool notify);
    // A mission of the Myrmecol phase at a globe marker: a thread mission or an attack.
    int CreateMyrmecolMission(int markerId, bool thread);
    // Test missions: from a row of the configuration's origin-environment-race table with an
    // environment named by its MissionEnvir record and a Phase record's name, or from a named
    // template at one of its phases. The mission id, or -1 (unknown row, environment, template or
    // phase).
    int CreateTableMission(int row, const char* environmentName, const char* phaseName);
    int CreateTemplateMission(const char* templateName, int phase, int objective);
    // Day (1), night (2) or twilight (4) at a longitude at the game clock's second.
    static int DayTimeAt(float longitude, int32_t seconds);
    int DayTime(int geoPoint) const;     // 1 without a globe point

    // --- mission outcomes --------------------------------------------------------------------
    // A mission has ended: resolved by the briefing without the tactical game, or aborted (let
    // lapse by the player).
    void OnMissionFinished(CMission& mission, bool resolved, bool aborted);
    // An expiring mission that was never shown: done, its slot freed.
    void OnMissionRemoved(int missionIndex);
    // What the end means for the area: played by the player or not, held by the defender (for
    // faction missions: won by the attacker).
    void ApplyOutcome(CMission& mission, bool played, bool held);
    bool FactionTrust(int faction);
    void UpdateDiplomacy(CMission& mission, bool played, bool won, bool resolved);
    void RefreshFactionState(int faction);
    // The tutorial's soldiers take the active squad's place; the mission learns which soldiers
    // stand in for which.
    void PrepareTutorialSquad(CMission& mission);

    // Record "StrategicAI"; after a load with exactly the state content, AfterLoad(2) runs.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // With the saved-game context (2) the globe's neighbour lists are filled again and, once the
    // game has started, the mutant influence is derived again from the areas.
    void AfterLoad(int context);

    // Every draw this AI makes from the strategic generator, as (bound, result) pairs, appended
    // to the list while one is set.
    void TraceDraws(std::vector<int>* out) { m_drawTrace = out; }
    int Draw(int n);   // 0 .. n - 1 from the strategic generator

    int32_t mainAreaId = -1;          // the player's starting area
    bool wasTutorialMission = false;
    Player player;
    Cultists cultists;
    Starghosts starghosts;
    bool wargotsOn = false;
    bool cultistsOn = false;
    bool starghostsOn = false;
    bool starghostsAttacking = false;
    int32_t globalMutantInfluence = 0;
    int32_t mutantAreasCount = 0;
    std::vector<float> timeBookmarks;   // game days
    int32_t bookmarkShift = 0;          // marks dropped from the front
    int32_t lastMissionTimeBookmark = -1;
    int32_t lastCultistMissionTimeBookmark = -1;
    int32_t lastWargotMissionTimeBookmark = -1;
    int32_t lastStarghostMissionTimeBookmark = -1;
    bool isReckonMission = false;
    bool candidateMarkers = false;   // not saved: every wave's candidates are shown on the globe

private:
    float CurrentDays() const;
    void DealOwners();
    void SpreadOwners();
    void DealResources();
    SubTerritory* Area(int area) const;
    Player* PowerOf(int owner);
    void MutantCandidate(int area, int mask, std::vector<MissionCandidate>& out);
    void RaiderCandidate(int area, bool wargots, std::vector<MissionCandidate>& out);
    void CultistCandidate(int area, int mask, std::vector<MissionCandidate>& out);
    void AddCandidate(std::vector<MissionCandidate>& out, int origin, float weight, int area, int slot);
    int MakeMission(int origin, int point, int area, int slot, bool request, bool notify);
    void SetObjective(CMission& mission, int area, bool story);
    bool SetEnvironmentAndTemplate(CMission& mission, int area);
    // A usable template of the environment (of the climate or "Indoor" when checked), drawn
    // uniformly; false when there is none.
    bool PickTemplate(CMission& mission, const char* environment, const char* climate, bool checkClimate);
    void SetPowerBalance(CMission& mission, int area, bool withRace);
    bool UseNamedTemplate(CMission& mission, const char* name);
    // The friend and foe squads of the configuration's table for the mission's origin,
    // environment and race.
    void SetUpSquads(CMission& mission);
    void AddSquad(CMission& mission, int squadIndex, int list);
    // One entry of the unit (a Unit table index) in the list, "Placeholder" with its AI type when
    // the barracks cannot build it.
    void AddSquadUnit(CMission& mission, int unitIndex, int list);
    void AddBaseDefenders(CMission& mission);
    void AddSpecialSquad(CMission& mission);
    void DefenceOutcome(CMission& mission);
    void IgnoredOutcome(CMission& mission);
    void StoryOutcome(CMission& mission);
    void CollectLoot(CMission& mission);
    void UnlockAndStoreItems(CMission& mission);
    void FreeMissionSlot(const CMission& mission);
    void UnlockStory(int which);

    CStratGame* m_game = nullptr;     // not owned
    CGeoAreas* m_areas = nullptr;     // the globe's; not owned
    IStrategicAIWorld* m_world = nullptr;   // not owned
    std::vector<int>* m_drawTrace = nullptr;          // not owned
};
