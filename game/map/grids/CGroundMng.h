#pragma once

// The tactical manager of the items that lie on the map: it owns the one ground inventory whose
// piles are tied to fields, hands it to everything that drops, picks up or counts ground items,
// gives the equipment screen a partial view of the ground around one unit, and draws a debug
// marker on every field that holds items. Record "GroundMng". Main thread.

#include "animation/velk/SFieldId.h"
#include "game/tact/core/CTactMngBase.h"

#include <memory>
#include <string>
#include <vector>

class CGroundInventory;
class CMDSStream;
class CPlatformMng;
class CUnitMng;

class CGroundMng : public CTactMngBase
{
public:
    // An empty ground inventory that shows its items in the game's tactical scene.
    explicit CGroundMng(CTactGame* game);
    // For loading: no ground inventory until the save brings one.
    CGroundMng();
    ~CGroundMng() override;
    CGroundMng(const CGroundMng&) = delete;
    CGroundMng& operator=(const CGroundMng&) = delete;

    // Without a game (tests, tools) the unit and platform managers are given here.
    void SetServices(CUnitMng* units, CPlatformMng* platforms)
    {
        m_units = units;
        m_platforms = platforms;
    }
    CGroundInventory* GetInventory() const { return m_ground.get(); }
    // Takes a ground inventory (tests, tools).
    void SetInventory(std::unique_ptr<CGroundInventory> ground);

    // The ground round the unit as the equipment screen shows it: the fields of footprint class 2
    // at the position record of the variant (0 the unit's own, 1 the planned one of a placed
    // player unit) go into fields; the view holds a copy of every pile on them. Null (fields
    // untouched) without the unit, its record or a ground inventory. The caller owns the view.
    std::unique_ptr<CGroundInventory> CreateGroundViewForUnit(int unitId, int variant, std::vector<SFieldId>& fields);

    // A (0, 1, 0.5) cylinder on the centre of every field whose pile holds an item.
    void DrawDebug() const;
    // The fields DrawDebug marks, with their world centres.
    void CollectMarkedFields(std::vector<SFieldId>& fields) const;

    int GetMemorySize() const override;
    std::string GetMemoryText(int indent) const override;
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CMDSStream* recordStream = nullptr;

private:
    CUnitMng* Units() const;
    CPlatformMng* Platforms() const;

    std::unique_ptr<CGroundInventory> m_ground;
    CUnitMng* m_units = nullptr;
    CPlatformMng* m_platforms = nullptr;
};
