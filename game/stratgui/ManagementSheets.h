#pragma once

// The research, manufacture and diplomacy pages of the base management window as the window sees
// them: plain objects (not controls) that begin with their owner window and their model, to which
// the window forwards the events of their controls. These are the smallest forms that take what the
// window forwards and keep count of it; their lists and queues are not shown yet. Main thread only.

#include "game/stratgui/CDiplomacySheet.h"

#include <map>
#include <string>

class CBaseManagementWnd;
class CDiplomacy;
class CStratGame;

// Keeps how often each forwarded operation ran, for the window's callers to see.
class CManagementSheetBase
{
public:
    int Calls(const char* operation) const;

protected:
    void Count(const char* operation) { ++m_calls[operation]; }

private:
    std::map<std::string, int> m_calls;
};

class CResearchSheet : public CManagementSheetBase
{
public:
    void SetOwner(CBaseManagementWnd* owner, CStratGame* game) { m_owner = owner, m_game = game; }
    CStratGame* GetGame() const { return m_game; }
    void Refresh() { Count("Refresh"); }
    void OnSortLabs(int index) { (void)index, Count("OnSortLabs"); }
    void OnSortTechnologies(int index) { (void)index, Count("OnSortTechnologies"); }
    void OnAdd() { Count("OnAdd"); }
    void OnRemove() { Count("OnRemove"); }
    void OnUp() { Count("OnUp"); }
    void OnDown() { Count("OnDown"); }
    void OnClear() { Count("OnClear"); }
    void OnAllResearches() { Count("OnAllResearches"); }
    void OnAllLabs() { Count("OnAllLabs"); }
    void OnNoLabs() { Count("OnNoLabs"); }
    void OnLabSelected() { Count("OnLabSelected"); }
    void OnTechnologySelected() { Count("OnTechnologySelected"); }
    void OnPrerequisiteSelected() { Count("OnPrerequisiteSelected"); }
    void OnQueueRowSelected() { Count("OnQueueRowSelected"); }
    void OnFilterChanged() { Count("OnFilterChanged"); }

private:
    CBaseManagementWnd* m_owner = nullptr;   // not owned
    CStratGame* m_game = nullptr;            // not owned
};

class CManufactureSheet : public CManagementSheetBase
{
public:
    void SetOwner(CBaseManagementWnd* owner, CStratGame* game) { m_owner = owner, m_game = game; }
    CStratGame* GetGame() const { return m_game; }
    void Refresh() { Count("Refresh"); }
    void OnFactorySelected() { Count("OnFactorySelected"); }
    void OnProductSelected() { Count("OnProductSelected"); }
    void OnQueueRowSelected() { Count("OnQueueRowSelected"); }
    void OnSortFactories(int index) { (void)index, Count("OnSortFactories"); }
    void OnSortProducts(int index) { (void)index, Count("OnSortProducts"); }
    void OnAmmoSelected() { Count("OnAmmoSelected"); }
    void OnAdd() { Count("OnAdd"); }
    void OnRemove() { Count("OnRemove"); }
    void OnUp() { Count("OnUp"); }
    void OnDown() { Count("OnDown"); }
    void OnClear() { Count("OnClear"); }
    void OnPlus() { Count("OnPlus"); }
    void OnMinus() { Count("OnMinus"); }
    void OnAllProducts() { Count("OnAllProducts"); }
    void OnAllFactories() { Count("OnAllFactories"); }
    void OnNoFactories() { Count("OnNoFactories"); }
    void OnFilterChanged() { Count("OnFilterChanged"); }

private:
    CBaseManagementWnd* m_owner = nullptr;   // not owned
    CStratGame* m_game = nullptr;            // not owned
};
