#pragma once

// The pointer block every tactical manager starts with, and the mission object too: the game, the
// main scene and the fourteen managers, so that any manager reaches any other directly. The game
// holds the master copy; a manager's copy is as fresh as its last Bind. Nothing here is owned.
// Main thread.

#include <string>

class CTactGame;
class CTactScene;
class MemoryUsageReport;

// The fourteen manager slots, in member order (also the order of binding and of deleting).
enum TactManagerSlot
{
    TMS_PLATFORM,
    TMS_UNIT,
    TMS_GROUND,
    TMS_DOOR,
    TMS_PROJECTILE,
    TMS_PATH,
    TMS_SCENE_INTERFACE,
    TMS_CAMERA,
    TMS_AREA,
    TMS_NODES_INFO,
    TMS_SQUAD,
    TMS_NODE_INFO_TREE,
    TMS_AFTER_SHOT_EFFECT,
    TMS_CUTSCENE,
    TMS_COUNT
};

class CTactMngBase
{
public:
    CTactMngBase() = default;
    explicit CTactMngBase(CTactGame* game) { Bind(game); }
    // Managers are owned by the game through this base and deleted through it.
    virtual ~CTactMngBase() = default;
    CTactMngBase(const CTactMngBase&) = default;
    CTactMngBase& operator=(const CTactMngBase&) = default;

    // With a game: its pointer, its main scene and its fourteen manager pointers; null clears all.
    void Bind(CTactGame* game);

    // Adds one entry "Managers" with the size of this block.
    virtual MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const;
    // The manager's estimate of its memory in bytes, and its lines of the game's memory dump at an
    // indent (its own parts one deeper). A manager that keeps no estimate answers 0 and nothing.
    virtual int GetMemorySize() const { return 0; }
    virtual std::string GetMemoryText(int indent) const { (void)indent; return {}; }

    CTactGame* GetGame() const { return m_game; }
    CTactScene* GetMainScene() const { return m_mainScene; }
    // Null outside 0..13 and for a missing manager.
    CTactMngBase* GetManager(int slot) const
    {
        return slot >= 0 && slot < TMS_COUNT ? m_managers[slot] : nullptr;
    }

protected:
    CTactGame* m_game = nullptr;
    CTactScene* m_mainScene = nullptr;
    CTactMngBase* m_managers[TMS_COUNT] = {};
};
