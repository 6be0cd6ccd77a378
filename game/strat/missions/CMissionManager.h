#pragma once

// The missions of the strategic game, owned here in the order they were added; a mission's id is
// its position when it was added. Keeps the configuration's mission-template table for relinking
// missions to their templates after a load, and the game phase it is handed. Embedded in the
// strategic game. Main thread.

#include "game/strat/missions/CMission.h"

#include <memory>
#include <vector>

class CMDSStream;
class CMissionTemplateTable;

// What the minute's expiry tells the rest of the game.
class CMissionExpiryHooks
{
public:
    virtual ~CMissionExpiryHooks() = default;
    // A mission that expires without having been shown: the strategic AI closes it.
    virtual void OnMissionRemoved(int missionIndex) = 0;
    // Every expiring mission, after the above: the globe's finish with the result.
    virtual void OnMissionFinished(CMission& mission, int result) = 0;
};

class CMissionManager
{
public:
    CMissionManager();
    ~CMissionManager();
    CMissionManager(const CMissionManager&) = delete;
    CMissionManager& operator=(const CMissionManager&) = delete;

    void SetTemplateTable(const CMissionTemplateTable* table) { m_templates = table; }
    const CMissionTemplateTable* GetTemplateTable() const { return m_templates; }
    void SetGamePhase(int phaseIndex) { currentPhase = phaseIndex; }
    int GetGamePhase() const { return currentPhase; }

    // Takes the mission; its id becomes the list size before the append, which is returned.
    int AddMission(std::unique_ptr<CMission> mission);
    // The first mission with the id, or null; position: its place, or the list size when absent.
    CMission* FindMission(int id, int* position = nullptr) const;
    int GetMissionCount() const { return int(missionList.size()); }
    CMission* GetMission(int index) const;   // null out of range or for an empty entry
    // Links every mission with a template name to the usable template of that name (null when the
    // table has none). The mission's variants stay when they are one per phase of that template,
    // else they are the template's defaults. A saved phase outside the linked template's is reported.
    void RelinkTemplates();
    // One game minute of lifetimes: missions that run out (or are forced) expire.
    void MinuteUpdate(CMissionExpiryHooks& hooks);

    // Record "MissionManager"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<std::unique_ptr<CMission>> missionList;   // null entries allowed
    int currentPhase = 1;

private:
    const CMissionTemplateTable* m_templates = nullptr;   // the database's
};
