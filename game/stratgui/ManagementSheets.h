#pragma once

// The research, manufacture and diplomacy pages of the base management window as the window sees
// them: plain objects (not controls) that begin with their owner window and their model, to which
// the window forwards the events of their controls. These are the smallest forms that take what the
// window forwards and keep count of it; their lists and queues are not shown yet. Main thread only.

#include "game/stratgui/CManufactureSheet.h"
#include "game/stratgui/CResearchSheet.h"

#include <map>
#include <string>

class CBaseManagementWnd;
class CDiplomacy;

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

class CDiplomacySheet : public CManagementSheetBase
{
public:
    void SetOwner(CBaseManagementWnd* owner, CDiplomacy* diplomacy) { m_owner = owner, m_diplomacy = diplomacy; }
    CDiplomacy* GetDiplomacy() const { return m_diplomacy; }
    void Fill() { Count("Fill"); }
    void UpdateItems() { Count("UpdateItems"); }
    // The race the player picked; none until the page lists the races.
    bool HasSelectedRace() const { return false; }
    bool HasPeopleOffer() const { return false; }

private:
    CBaseManagementWnd* m_owner = nullptr;   // not owned
    CDiplomacy* m_diplomacy = nullptr;       // not owned
};
