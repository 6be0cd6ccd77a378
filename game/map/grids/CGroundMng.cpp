/*
 * Keeps the map's ground inventory and derives two things from it: a partial copy of the piles
 * near one unit, and the list of fields with items that the debug view marks with cylinders. The
 * unit and platform managers are fetched at each use, and ones passed in take precedence over the
 * game's. A default-constructed manager holds no inventory until one is supplied, so the readers
 * here test for null.
 */
#include "game/map/grids/CGroundMng.h"

#include "game/items/CGroundInventory.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/tact/core/TactUtils.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

#include <cstdio>

namespace {

constexpr int VIEW_FOOTPRINT_CLASS = 2;

} // namespace

CGroundMng::CGroundMng(CTactGame* game) : CTactMngBase(game), m_ground(std::make_unique<CGroundInventory>())
{
    CSceneObject* scene = game ? game->GetOwnMainScene() : nullptr;
    m_ground->SetScene(scene);
    m_ground->draw = true;
}

CGroundMng::CGroundMng() = default;

CGroundMng::~CGroundMng()
{
    m_ground.reset();
}

void CGroundMng::SetInventory(std::unique_ptr<CGroundInventory> ground)
{
    m_ground = std::move(ground);
}

CUnitMng* CGroundMng::Units() const
{
    if (m_units)
        return m_units;
    // The cast gives null when the manager is absent or of another type, so callers must test the
    // result.
    return dynamic_cast<CUnitMng*>(GetManager(TMS_UNIT));
}

CPlatformMng* CGroundMng::Platforms() const
{
    if (m_platforms)
        return m_platforms;
    return dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
}

std::unique_ptr<CGroundInventory> CGroundMng::CreateGroundViewForUnit(int unitId, int variant,
                                                                      std::vector<SFieldId>& fields)
{
    CUnitMng* units = Units();
    CPlatformMng* platforms = Platforms();
    const CTactUnit* unit = units ? units->GetUnit(unitId) : nullptr;
    // A variant such as 2 or -1 ends here and never reaches GetPredictData.
    if (!unit || !platforms || (variant != 0 && variant != 1))
        return nullptr;
    const UnitPredictData* record = unit->GetPredictData(variant);
    if (!record)
        return nullptr;
    platforms->CollectFootprintFields(record->field, VIEW_FOOTPRINT_CLASS, fields, false);
    // A record carrying its own ground inventory wins over the map's, so the view shows the ground
    // as that record has it.
    const CGroundInventory* source = record->ground ? record->ground : m_ground.get();
    if (!source)
        return nullptr;
    return std::make_unique<CGroundInventory>(*source, fields);
}

void CGroundMng::CollectMarkedFields(std::vector<SFieldId>& fields) const
{
    fields.clear();
    if (!m_ground)
        return;
    // Slot i and GetField(i) describe the same pile. Piles with 2, 0 and 1 entries yield the
    // fields of the first and third.
    for (int i = 0; i < m_ground->GetPileCount(); ++i)
        if (!m_ground->slots[size_t(i)].entries.empty())
            fields.push_back(m_ground->GetField(i));
}

void CGroundMng::DrawDebug() const
{
    CPlatformMng* platforms = Platforms();
    if (!platforms)
        return;
    static const float COLOUR[3] = {0.0f, 1.0f, 0.5f};
    std::vector<SFieldId> fields;
    CollectMarkedFields(fields);
    for (const SFieldId& field : fields)
        DrawDebugCylinder(platforms->GetFieldPosition(field), 10.0f, 20.0f, COLOUR, 12, true);
}

int CGroundMng::GetMemorySize() const
{
    // The inventory is a separate allocation; sizeof counts just the pointer to it.
    return int(sizeof(*this)) + (m_ground ? m_ground->GetMemorySize() : 0);
}

std::string CGroundMng::GetMemoryText(int indent) const
{
    char line[128];
    // With a large indent the text is cut at 127 characters and stays terminated.
    std::snprintf(line, sizeof line, "%*sGroundMng: %d\n", indent, "", GetMemorySize());
    return line;
}
