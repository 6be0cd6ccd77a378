/*
 * Keeps one slot's construction, militia and status. SetBuildDays turns days into a work total,
 * ProduceMilitia counts one game hour per call, and GetStatus reports the construction while it
 * lasts and afterwards the work of the building's type, whose queue is shared by the buildings of
 * that type.
 */
#include "game/globe/bases/CBuilding.h"

#include "game/globe/bases/CBuildingType.h"

#include <cstdint>

CBuilding::CBuilding()
{
    Hold();
}

void CBuilding::Reset()
{
    buildingDataId = -1;
    state = BUILDING_EMPTY;
    Hold();
}

void CBuilding::SetBuildDays(float days)
{
    buildDays = days;
    // Days from a configuration or a save may lie beyond what the total can hold: stop at its ends.
    const double total = double(days) * 725760.0;
    // 2.5 days give 1,814,400 units, which at 504 a minute take 3,600 minutes. The total stops at
    // INT32_MAX from about 2,959 days on. The negated test also catches NaN, which becomes 0.
    totalCost = !(total > double(INT32_MIN)) ? (total != total ? 0 : INT32_MIN)
              : total >= double(INT32_MAX) ? INT32_MAX
                                           : static_cast<int>(total);
    constructionSpeed = 504;
}

void CBuilding::ProduceMilitia()
{
    if (currentUnitsCount >= unitMax)
        return;
    // Counted wide, so that an hour count or unit time from a save cannot overflow; the count stays
    // at its largest value instead.
    if (unitProdTicksCount < INT32_MAX)
        ++unitProdTicksCount;
    // A unit time of 2 needs 48 calls for a unit; 0 gives one on each call.
    if (int64_t(unitProdTicksCount) >= int64_t(unitTime) * 24) {
        unitProdTicksCount = 0;
        ++currentUnitsCount;
    }
}

int CBuilding::TakeUnits(int wanted)
{
    const int before = currentUnitsCount;
    // With 5 units and 8 wanted, left is -3, so the count becomes 0 and 5 is returned.
    const int64_t left = int64_t(currentUnitsCount) - wanted;
    currentUnitsCount = left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : int(left);
    return before - currentUnitsCount;
}

bool CBuilding::IsOccupied() const
{
    return buildingDataId != -1 && (state == BUILDING_UNDER_CONSTRUCTION || state == BUILDING_COMPLETE);
}

bool CBuilding::IsUnderConstruction() const
{
    return buildingDataId != -1 && state == BUILDING_UNDER_CONSTRUCTION;
}

float CBuilding::GetRemainingBuildDays() const
{
    // At 40 percent of 5 days this is 60 x 0.05 = 3 days.
    return (100.0f - float(GetPercent())) * (buildDays * 0.01f);
}

void CBuilding::GetStatus(const CBuildingType* buildingType, bool areaConnected, int& workState, int& percent,
                          float& remainingDays) const
{
    if (IsUnderConstruction()) {
        workState = BUILDING_WORK_UNDER_CONSTRUCTION;
        percent = GetPercent();
        remainingDays = GetRemainingBuildDays();
        return;
    }
    workState = BUILDING_WORK_IDLE;
    percent = 0;
    remainingDays = 0.0f;
    if (buildingType && buildingType->HasWork()) {
        percent = buildingType->GetCurrentPercent();
        remainingDays = buildingType->GetCurrentEta();
        workState = buildingType->GetWorkState();
        if (workState == BUILDING_WORK_WORKING && !areaConnected)
            workState = BUILDING_WORK_CUT_OFF;
    }
}

bool CBuilding::HasNode(const SceneNode* node) const
{
    return node && (node == slotNode || node == buildingNode);
}
