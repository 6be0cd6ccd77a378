#pragma once

// The ambient scripts of the strategic game. For now: creation with the game and suspension.
// Owned by the strategic game. Main thread.

class CStratGame;

class CAmbientScriptManager
{
public:
    explicit CAmbientScriptManager(CStratGame* game) : m_game(game) {}
    void Suspend() {}
    CStratGame* GetGame() const { return m_game; }

private:
    CStratGame* m_game = nullptr;   // not owned
};
