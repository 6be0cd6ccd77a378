#pragma once

// The strategic AI's bridge to the globe's structure store: neighbour lists, distances and
// capitals from the store, bases from its bases list, stocks from the strategic game's globe,
// draws from the strategic generator through the AI. The globe model may derive from it for what
// it shows (base marks, the selected area, area updates). Main thread.

#include "game/strat/StrategicAI.h"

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

protected:
    StrategicAI& m_ai;
    GeoGameStructItems& m_store;
};
