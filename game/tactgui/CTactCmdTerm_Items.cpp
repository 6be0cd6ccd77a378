// The tactical console's commands that hand out items, run event scripts and show particle effects.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/map/grids/CGroundMng.h"
#include "game/strat/people/CStratUnit.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/core/CTactDebugSeam.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactSceneInterfaceMng.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"

#include <memory>
#include <vector>

namespace {

constexpr float PARTICLE_RADIUS = 100.0f;
constexpr float PARTICLE_STRENGTH = 1.0f;

const char* Text(const CmdTermBase::Arg& value)
{
    return value.GetString() ? value.GetString() : "";
}

// Into the first slot of the inventory that takes the item; what no slot takes is deleted here.
void EquipOrDelete(CInventory& inventory, std::unique_ptr<CItem> item)
{
    int x = 0, y = 0, kind = 0;
    if (!item || !inventory.FindSlotFor(item.get(), x, y, kind))
        return;
    // A free-only placement displaces nothing; whatever it would hand back goes with the item.
    std::unique_ptr<CItem> displaced = inventory.PlaceItem(item, kind);
}

}   // namespace

int CTactCmdTerm::AddItem(int, Arg* values)
{
    CTactUnit* unit = TargetUnit();
    // The ground manager's piles, else those the unit manager was given.
    auto* grounds = m_game ? dynamic_cast<CGroundMng*>(m_game->GetManager(TMS_GROUND)) : nullptr;
    CUnitMng* units = Units();
    CGroundInventory* ground = grounds && grounds->GetInventory() ? grounds->GetInventory()
                               : units                          ? units->GetGroundInventory()
                                                                : nullptr;
    Equipment* record = itemsvc::FindEquipment(Text(values[0]));
    if (!unit || !ground || !record || !unit->currentData)
        return 0;
    std::unique_ptr<CItem> item = CItem::CreateItem(record);
    const std::vector<SFieldId> field{unit->currentData->field};
    // What the ground refuses is deleted with the pointer.
    if (item && ground->CanDropItem(item.get(), field[0]))
        ground->DropItemOnRandomField(item, field, true);
    return 0;
}

int CTactCmdTerm::EquipItem(int, Arg* values)
{
    CTactUnit* unit = TargetUnit();
    CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    CInventory* inventory = soldier ? soldier->GetInventory() : nullptr;
    Equipment* record = itemsvc::FindEquipment(Text(values[0]));
    if (!inventory || !record)
        return 0;
    std::unique_ptr<CItem> item = CItem::CreateItem(record);
    if (!item)
        return 0;
    // A weapon that takes ammunition comes with three of its kind: two equipped, one loaded.
    if (record->firearm && g_GameConfigDB) {
        const CCaliberRecord* caliber = g_GameConfigDB->caliberTable.GetAt(record->firearm->caliber);
        Equipment* ammoRecord = caliber ? itemsvc::EquipmentAt(caliber->defaultAmmo) : nullptr;
        if (ammoRecord) {
            for (int i = 0; i < 2; ++i)
                EquipOrDelete(*inventory, CItem::CreateItem(ammoRecord));
            std::unique_ptr<CItem> rest = item->GetFirearm().Load(CItem::CreateItem(ammoRecord));
        }
    }
    EquipOrDelete(*inventory, std::move(item));
    return 0;
}

// ---- event scripts -------------------------------------------------------------------------------

int CTactCmdTerm::RunScript(int, Arg* values)
{
    if (CCutscenePerformer* scripts = m_game ? m_game->GetCutscenePerformer() : nullptr)
        scripts->Run(values[0].intValue);
    return 0;
}

int CTactCmdTerm::RunScriptByName(int, Arg* values)
{
    if (CCutscenePerformer* scripts = m_game ? m_game->GetCutscenePerformer() : nullptr)
        scripts->RunByScriptName(Text(values[0]));
    return 0;
}

int CTactCmdTerm::RunScriptByEventId(int, Arg* values)
{
    if (CCutscenePerformer* scripts = m_game ? m_game->GetCutscenePerformer() : nullptr)
        scripts->RunById(values[0].intValue);
    return 0;
}

int CTactCmdTerm::RunScriptByEventStringId(int, Arg* values)
{
    if (CCutscenePerformer* scripts = m_game ? m_game->GetCutscenePerformer() : nullptr)
        scripts->RunByEventName(Text(values[0]));
    return 0;
}

int CTactCmdTerm::Prt(int, Arg* values)
{
    CTactSceneInterfaceMng* cursor = m_game ? m_game->GetSceneInterfaceMng() : nullptr;
    CTactDebugSeam* seam = m_game ? m_game->GetDebugSeam() : nullptr;
    if (cursor && seam)
        seam->PlaceEffect(values[0].intValue, cursor->GetCursorPosition(), PARTICLE_RADIUS, PARTICLE_STRENGTH);
    return 0;
}
