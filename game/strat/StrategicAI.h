#pragma once

// The strategic game's world player: area owners, resources, opponents, missions and their
// outcomes. For now: its initialisation, hourly step and the story starts the game phases call.
// Embedded in the strategic game. Main thread.

class CStratGame;

class StrategicAI
{
public:
    void Init(CStratGame* game) { m_game = game; }
    void HourlyStep() {}
    // Acts only the first time unless forced.
    void StartCultists(bool force) { (void)force; }
    void StartWargots() {}
    CStratGame* GetGame() const { return m_game; }

private:
    CStratGame* m_game = nullptr;   // not owned
};
