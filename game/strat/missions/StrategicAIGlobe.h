#pragma once

// The strategic AI's bridge to the globe's structure store: neighbour lists, distances and
// capitals from the store, bases from its bases list, stocks from the strategic game's globe,
// draws from the strategic generator through the AI; relations and their log from the strategic
// game's diplomacy, trial soldiers and the initial squad from its barracks, the story's events and
// the announcements from the strategic game itself. The globe model may
// derive from it for what it shows (base marks, the selected area, area updates). Main thread.

#include "game/strat/missions/StrategicAI.h"

class GeoGameStructItems;

class StrategicAIGlobe : public IStrategicAIWorld
{
public:
    StrategicAIGlobe(StrategicAI& ai, GeoGameStructItems& store) : m_ai(ai), m_store(store) {}

    void AddToResourcePool(int type, int quantity) override;
    bool FindBase(const char* stringId, int& base, int& area) override;
    void PlaceTerminal(int base) override;
    int GetBaseState(int base) const override;
    void SetBaseState(int base, int state) override;
    void SetBaseShown(int base, bool shown) override;
    void AreaNeighbourhoodChanged(int area) override;
    int Random(int n) override;
    void AreaExplored(int area) override;
    bool PointLongitude(int point, float& longitude) const override;
    void ComputeNetworkDamage(int area) override;

    void BuildNeighbourLists() override;
    void ComputeDistances(int mainArea) override;
    int CapitalOf(int area) const override;
    int BaseDefence(int base) const override;
    int BaseKnowledge(int base) const override;
    int BaseGeoPoint(int base) const override;
    void DamageTracksOf(int area) override;
    void DemolishAllBuildings(int base) override;
    void LoseMilitia(int base, float fraction) override;
    void CollectDefenders(int base, std::vector<DefendingUnits>& out) const override;

    void SetDiplomacyRelation(int race, bool on) override;
    int GetRelationValue(int faction) const override;
    int GetTrend(int faction) const override;
    void ResetTrends() override;
    void LogDeathInCombat(int race, int count) override;
    void LogInCombat(int race) override;
    void LogAssault(int race, bool capital) override;
    void LogHelp(int race, bool won) override;
    void LogIgnore(int race, bool won) override;
    // Under the display name of the Race record with the faction's id; nothing without one.
    void LogDiplomacyChange(int faction, int trend) override;

    // The strategic events and notifications.
    void OnMissionCreated(CMission& mission) override;
    int FindEvent(const char* name) const override;
    bool IsEventPassed(int event) const override;
    void ChainEvents(int event, bool played, bool won) override;
    void PostNewMission(CMission& mission) override;
    // Announced at the globe point of the area's base; nothing without one.
    void QueueAreaLost(int area, bool throughMission) override;

    bool TrialSoldierItems(const char* unitType, int gamePhase, std::vector<std::string>& items) override;
    void ReplaceTutorialSquad() override;
    bool CanBuildUnit(const char* unitName, int gamePhase) const override;

    // The markers, handed to the strategic game's globe model.
    void PlaceCandidateMarker(int origin, int point) override;
    void ShowMissionMarker(CMission& mission) override;
    void RefreshMissionMarker(CMission& mission) override;

protected:
    StrategicAI& m_ai;
    GeoGameStructItems& m_store;
};
