#pragma once

// The spaceship the player builds late in the strategic game: modules fitted into the slots of its
// inventory (two engines, control units and two 2 x 2 cell blocks holding store and living-quarter
// modules). From the modules it derives the store and crew capacities and a map of the cells that
// the construction screen draws. Modules are known by their item template's name. The spaceship
// owns its inventory, which may be absent after a load of a save without one; it then counts
// nothing. Owned by the strategic game. Main thread.

#include <cstdint>
#include <memory>

class CInventory;
class CMDSStream;
class CStratGame;

class SpaceShip
{
public:
    static constexpr int SLOT_ENGINE0 = 33;
    static constexpr int SLOT_ENGINE1 = 34;
    static constexpr int SLOT_CONTROL0 = 35;
    static constexpr int SLOT_CELLS0 = 37;
    static constexpr int SLOT_CELLS1 = 38;
    static constexpr int INVENTORY_KIND = 11;   // the inventory configuration record of the ship

    SpaceShip();
    virtual ~SpaceShip();
    SpaceShip(const SpaceShip&) = delete;
    SpaceShip& operator=(const SpaceShip&) = delete;

    // Remembers the game and makes the inventory from the configuration's template of kind 11
    // (none without a configuration database or such a template).
    void Create(CStratGame* owner);
    // Record "SpaceShip": the state content only. A load first replaces the inventory with a new
    // empty one and, when it succeeds, rebuilds the module map; the capacities are read as saved.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void BeforeLoad();
    void RecountCapacities();
    void RebuildModuleMap();

    CInventory* GetInventory() const { return inventory.get(); }
    // The kind of a cell (0 other or empty, 1 store module, 2 living quarters); 0 out of range.
    int GetCellKind(int block, int x, int y) const;

    CStratGame* game = nullptr;   // not owned
    std::unique_ptr<CInventory> inventory;
    int storeCapacity = 0;
    int storeActual = 0;
    int livingCapacity = 0;
    int livingActual = 0;
    int storeCapacityUnit = 200;
    int livingCapacityUnit = 4;
    uint8_t engineCount = 0;
    uint8_t controlCount = 0;
    uint8_t cellMapA[4] = {0, 0, 0, 0};
    uint8_t cellMapB[4] = {0, 0, 0, 0};
};

using CSpaceShip = SpaceShip;
