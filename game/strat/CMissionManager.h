#pragma once

// The missions of the strategic game; a mission's id is its position here. For now it keeps the
// mission-template table and the game phase it is handed, and holds no missions. Embedded in the
// strategic game. Main thread.

class CMissionTemplateTable;
class CShellMission;

class CMissionManager
{
public:
    void SetTemplateTable(const CMissionTemplateTable* table) { m_templates = table; }
    const CMissionTemplateTable* GetTemplateTable() const { return m_templates; }
    void SetGamePhase(int phaseIndex) { m_gamePhase = phaseIndex; }
    int GetGamePhase() const { return m_gamePhase; }
    // The mission of an id; null when none has it.
    CShellMission* FindMission(int id) const { (void)id; return nullptr; }

private:
    const CMissionTemplateTable* m_templates = nullptr;   // the database's
    int m_gamePhase = 1;
};
