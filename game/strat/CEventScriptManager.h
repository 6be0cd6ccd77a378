#pragma once

// The event scripts of the strategic game. For now: creation with the game, suspension and the
// minute step. Owned by the strategic game. Main thread.

class CStratGame;

class CEventScriptManager
{
public:
    explicit CEventScriptManager(CStratGame* game) : m_game(game) {}
    void Suspend() {}
    void MinuteStep() {}
    // Queues the script of the Event row with the parameter (a mission index or -1).
    void StartScript(int eventIndex, int parameter) { (void)eventIndex, (void)parameter; }
    CStratGame* GetGame() const { return m_game; }

private:
    CStratGame* m_game = nullptr;   // not owned
};
