#pragma once

// The unit manager's answers to the node-information manager: units by their id (their index in
// the unit list), where they stand and face, their footprint and the building they are in. A level
// change shows the units anew to the player. The unit manager is not owned; without one every
// answer is "none". Its members are defined with the unit manager seam that holds it. Main thread.

#include "game/map/paths/CNodesInfoMng.h"

class CTactUnit;
class CUnitMng;

class CUnitNodeLinks : public INodeInfoUnits
{
public:
    explicit CUnitNodeLinks(CUnitMng* units = nullptr) : m_units(units) {}
    void SetUnits(CUnitMng* units) { m_units = units; }

    int GetUnitCount() const override;
    int GetUnitId(int index) const override;
    bool IsPlaced(int id) const override;
    bool IsPlayerUnit(int id) const override;
    SFieldId GetField(int id) const override;
    int GetFootprintClass(int id) const override;
    int GetDirection(int id) const override;
    CNodeInfoBuilding* GetBuilding(int id) const override;
    void SetBuilding(int id, CNodeInfoBuilding* building) override;
    void RefreshUnits() override;

private:
    CTactUnit* Unit(int id) const;

    CUnitMng* m_units = nullptr;
};
