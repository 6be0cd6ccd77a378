/*
 * Answers two questions about items: how many rounds a fire mode spends, and whether research lets
 * a player unit use an item. The round count is a product taken along the chain of loaded items
 * and kept within int range. The research test walks an item and its attachments recursively and
 * stops at the first one refused. It reads the research linked through SetResearch and falls back
 * to a name comparison while none is linked.
 */
#include "game/units/combat/CTactItemRules.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CResearch.h"

#include <cstring>

bool HasModeRoundValue(const CItemWeapon& mode)
{
    const Influencer* templ = mode.GetInfluencer();
    // Zero counts as a value of its own; only a negative number or a missing influencer means
    // none.
    return templ && templ->rounds >= 0;
}

int GetModeRoundCount(const CItemWeapon& mode)
{
    // A mode with 3 rounds and a loaded item with 5 gives 15. The product is wide and capped after
    // each step, so it stays in range for the int returned. A value of 0 anywhere makes it 0,
    // which is returned as 1.
    long long count = HasModeRoundValue(mode) ? mode.GetInfluencer()->rounds : 1;
    // Each loaded item multiplies by its own value; a chain never runs long, but stop on a loop.
    const CItemWeapon* loaded = mode.EligibleLoaded();
    for (int depth = 0; loaded && depth < 16; ++depth, loaded = loaded->EligibleLoaded()) {
        if (HasModeRoundValue(*loaded))
            count *= loaded->GetInfluencer()->rounds;
        if (count > 1000000)
            count = 1000000;
    }
    return count < 1 ? 1 : int(count);
}

int GetAttackRoundCount(const CItem& item)
{
    const CItemWeapon* mode = item.HasModes() ? GetCurrentWeapon(item) : nullptr;
    // A current mode without its own value gives 1 even when the loaded item has one.
    return mode && HasModeRoundValue(*mode) ? GetModeRoundCount(*mode) : 1;
}

CTactItemRules::CTactItemRules(CUnitMng* owner) : m_owner(owner)
{
    if (g_GameConfigDB)
        m_inventory = g_GameConfigDB->inventoryTable.CreateInventory(0);
}

CTactItemRules::~CTactItemRules() = default;

void CTactItemRules::Bind(CGroundMng* ground, CUnitMng* owner)
{
    m_ground = ground;
    m_owner = owner;
}

bool CTactItemRules::IsItemResearched(const CItem* item) const
{
    if (!item)
        return true;
    if (m_research) {
        const Equipment* record = item->GetRecord();
        // An item without a record, or with a technology index outside the list, is not refused
        // here; its attachments are still tested.
        if (record && m_research->technologies.IsValidIndex(record->useTechIndex)) {
            const CTechnology& technology = m_research->technologies.GetAt(record->useTechIndex);
            if (!technology.IsResearched()) {
                const int known = technology.researchIndex;
                const bool available = known >= 0 && size_t(known) < m_research->researchTemplates.size() &&
                                       m_research->researchTemplates[size_t(known)].isAvailable;
                if (!available || technology.researchName == UNRESEARCHABLE)
                    return false;
            }
        }
    } else if (std::strcmp(item->definitionName.c_str(), UNRESEARCHABLE) == 0) {
        return false;
    }
    const CItemList& attached = item->GetAttachments();
    for (int i = 0; i < attached.GetCount(); ++i)
        if (const CItem* part = attached.GetAt(i); part && !IsItemResearched(part))
            return false;
    return true;
}
