#pragma once

// The player's relations to the factions and their log. For now: the back pointer to the
// strategic game and the hourly step. Embedded in the strategic game. Main thread.

class CStratGame;

class CDiplomacy
{
public:
    void SetOwner(CStratGame* owner) { m_owner = owner; }
    void HourlyStep() {}
    CStratGame* GetOwner() const { return m_owner; }

private:
    CStratGame* m_owner = nullptr;   // not owned
};
