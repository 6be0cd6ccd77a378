#pragma once

// An equip transaction: one timed inventory action of a tactical unit (items moved between slot
// kinds of its slot set, the ground being kind 28; a weapon reloaded or unloaded), with its time
// cost and what the right hand holds before and after. The equipment screen records the player's
// actions as transactions, the automatic packing rewrites them and the unit's plans carry them out.
// Records "SEquipTransaction" and "SEquipTransactionSimpleData". Main thread.

#include <vector>

class CItem;
class CMDSStream;

// One item movement.
struct SEquipTransactionSimpleData
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int x = 0;
    int y = 0;
    int prevX = 0;
    int prevY = 0;
    int itemId = -1;           // tagId of the item moved
    int sourceLocation = 39;   // slot kinds; 28 the ground (also the staging place)
    int targetLocation = 39;
};

class SEquipTransaction
{
public:
    static constexpr int DEFAULT_TIME = 27;
    static constexpr int RELOAD_TIME = 42;

    SEquipTransaction() { simple.reserve(1); }
    SEquipTransaction(const SEquipTransaction&) = default;
    SEquipTransaction& operator=(const SEquipTransaction&) = default;
    virtual ~SEquipTransaction() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void ResetSimple();   // exactly one default entry
    int GetStartHandheld() const { return startHandheld == -1 ? 1 : startHandheld; }
    int GetEndHandheld() const { return endHandheld == -1 ? 1 : endHandheld; }
    // The cost in time units: time when above 0, else the default of a reload or a movement.
    int GetTime() const;
    // The internal slot kind when there is one, else whether some movement starts in the kind.
    bool InvolvesSlot(int kind) const;
    void Reserve(int count);

    std::vector<SEquipTransactionSimpleData> simple;
    CItem* item = nullptr;   // the item moved or reloaded once carried out; not owned, not saved
    bool quickEquip = false;
    bool reload = false;
    bool unload = false;
    bool reEquipTokenUnits = true;
    bool dontShowMessage = false;
    int reloadWeaponId = -1;   // reload: the weapon; unload: the first tag of the ammunition out
    int reloadAmmoId = -1;     // reload: the tag given to the old magazine
    int unloadCount = 0;
    int internal = 39;         // the slot kind the whole transaction works in; 39 none
    int startHandheld = -1;    // 0 nothing, 1 one-handed, 2 two-handed; -1 unset
    int endHandheld = -1;
    int time = 0;              // 0: the default cost
};
