/*
 * Carries the strategic AI's requests to the structure store and hands the store's area events
 * back to the AI. Base calls go through the bases list; those that look up a base themselves treat
 * an index that names none as harmless, with setters doing nothing and getters giving a neutral
 * value. Stocks take another path, through the AI's game to its globe, and are skipped while
 * either is absent.
 */
#include "game/strat/StrategicAIGlobe.h"

#include "game/globe/GeoGameStructItems.h"
#include "game/strat/CStratGame.h"

void StrategicAIGlobe::AddToResourcePool(int type, int quantity)
{
    CStratGame* game = m_ai.GetGame();
    CGeosphereSeam* globe = game ? game->GetGeosphere() : nullptr;
    if (!globe || type < 1 || type > CGeosphereSeam::RESOURCE_KINDS)
        return;
    // Types count from 1 and stock slots from 0, so type 1 goes to slot 0. The quantity is added
    // as it is, so a negative one lowers the stock.
    globe->SetStock(type - 1, globe->GetStock(type - 1) + quantity);
}

bool StrategicAIGlobe::FindBase(const char* stringId, int& base, int& area)
{
    // The base index is written before the lookup is checked, so after a false result it may have
    // changed while the area has not.
    base = m_store.basesList.FindByStringId(stringId);
    const CBase* found = m_store.basesList.Get(base);
    if (!found)
        return false;
    area = found->areaIndex;
    return true;
}

void StrategicAIGlobe::PlaceTerminal(int base)
{
    m_store.basesList.PlaceTerminal(base);
}

int StrategicAIGlobe::GetBaseState(int base) const
{
    return m_store.basesList.GetState(base);
}

void StrategicAIGlobe::SetBaseState(int base, int state)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->SetState(state, true);
}

void StrategicAIGlobe::SetBaseShown(int base, bool shown)
{
    if (CBase* found = m_store.basesList.Get(base))
        found->shown = shown;
}

void StrategicAIGlobe::AreaNeighbourhoodChanged(int area)
{
    m_ai.UpdateMutantInfluence(area);
}

int StrategicAIGlobe::Random(int n)
{
    return m_ai.Draw(n);
}

void StrategicAIGlobe::BuildNeighbourLists()
{
    m_store.BuildNeighbourLists();
}

void StrategicAIGlobe::ComputeDistances(int mainArea)
{
    m_store.ComputeDistances(mainArea);
}

int StrategicAIGlobe::CapitalOf(int area) const
{
    return m_store.GetCapitalArea(area);
}

int StrategicAIGlobe::BaseDefence(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    return found ? found->defenceStrength : 0;
}

int StrategicAIGlobe::BaseKnowledge(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    return found ? found->knowledge : 0;
}

int StrategicAIGlobe::BaseGeoPoint(int base) const
{
    const CBase* found = m_store.basesList.Get(base);
    // The fallback is -1 because 0 is a valid point index; PointLongitude refuses -1, so the
    // result can be passed on unchecked.
    return found ? found->positionPoint : -1;
}

void StrategicAIGlobe::AreaExplored(int area)
{
    m_ai.OnAreaExplored(area);
}

bool StrategicAIGlobe::PointLongitude(int point, float& longitude) const
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (point < 0 || size_t(point) >= m_store.geoPointsList.size())
        return false;
    longitude = m_store.geoPointsList[size_t(point)].longitude;
    return true;
}

void StrategicAIGlobe::ComputeNetworkDamage(int area)
{
    m_store.ComputeNetworkDamage(area);
}
