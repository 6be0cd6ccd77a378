/*
 * Answers equipment questions about soldiers and items from the strategic game's research, store
 * and barracks, and loads weapons out of the store. The research check and the loading both walk
 * an item's attachments recursively, so a whole assembled item is handled by one call. Loading
 * goes from the weapon's caliber to its default ammunition, then to the store entry, and puts
 * whatever the weapon gives back into the store. The remaining methods hand requests on to the
 * barracks, the database or the message service. No state is kept here apart from the game itself.
 */
#include "game/strat/StratEquipmentRules.h"

#include "game/configdb/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/CBarracks.h"
#include "game/strat/CCharacter.h"
#include "game/strat/CResearch.h"
#include "game/strat/CStore.h"
#include "game/strat/CStratGame.h"
#include "game/strat/CStratUnit.h"
#include "game/strat/CTokenInventory.h"
#include "game/strat/StratServices.h"

#include <algorithm>
#include <memory>

bool StratEquipmentRules::HasAbility(const CStratUnit& soldier, int ability)
{
    const CCharacter* character = soldier.GetCharacter();
    // A unit without a character has no abilities.
    return character && character->trainings.HasAbility(ability);
}

bool StratEquipmentRules::IsTechnologyUsable(const CItem& item)
{
    const Equipment* record = item.GetRecord();
    const CResearch* research = m_game.GetResearch();
    // An item without a record, or whose record names no valid technology, is not restricted
    // itself; its attachments are still checked.
    if (record && research && research->technologies.IsValidIndex(record->useTechIndex)) {
        const CTechnology& technology = research->technologies.GetAt(record->useTechIndex);
        // An unfinished technology does not forbid the item by itself. The item stays usable while
        // the technology's research template is available and the technology is not marked
        // unresearchable.
        if (!technology.IsResearched()) {
            const int known = technology.researchIndex;
            const bool available = known >= 0 && size_t(known) < research->researchTemplates.size() &&
                                   research->researchTemplates[size_t(known)].isAvailable;
            // An index outside the template list has left available false, so it forbids the item
            // too.
            if (!available || technology.researchName == CTechDescription::UNRESEARCHABLE)
                return false;
        }
    }
    if (!item.IsReceptacle())
        return true;
    const CItemList& attached = item.GetAttachments();
    // One unusable part makes the whole item unusable, at any depth; empty entries are skipped.
    for (int index = 0; index < attached.GetCount(); ++index)
        if (const CItem* part = attached.GetAt(index); part && !IsTechnologyUsable(*part))
            return false;
    return true;
}

CStoreItem* StratEquipmentRules::FindStoreAmmoFor(const CItem& weapon, bool anyCount)
{
    const Equipment* record = weapon.GetRecord();
    if (!record || !record->firearm || !g_GameConfigDB)
        return nullptr;
    const int caliber = record->firearm->caliber;
    for (const CCaliberRecord& row : g_GameConfigDB->caliberTable.Records()) {
        if (row.id != caliber)
            continue;
        // The first row with the caliber decides: if its default ammunition is unknown or not in
        // store, no other kind is tried.
        const Equipment* ammo = itemsvc::EquipmentAt(row.defaultAmmo);
        if (!ammo)
            return nullptr;
        CStoreItem* entry = m_game.store.FindByTemplateName(ammo->name.c_str());
        // With anyCount set, an entry whose count is 0 is returned as well; loading passes false
        // because it needs pieces to take.
        if (entry && (anyCount || entry->GetCount(m_game.store.countKind) > 0))
            return entry;
        return nullptr;
    }
    return nullptr;
}

bool StratEquipmentRules::LoadFirearmFromStore(CItem& weapon)
{
    const Equipment* record = weapon.GetRecord();
    if (!record || !record->firearm)
        return false;
    CStoreItem* entry = FindStoreAmmoFor(weapon, false);
    const Equipment* ammoRecord = entry ? entry->GetRecord() : nullptr;
    if (!entry || !ammoRecord || !ammoRecord->ammo)
        return false;
    // Ammunition counted in rounds comes a clip at a time; pieces as many as the weapon holds.
    const int wanted = ammoRecord->ammo->onePiece ? record->firearm->capacity : ammoRecord->ammo->quantity;
    // At least one piece is asked for even when the record gives 0. The count taken can differ
    // from the count wanted, so the steps below use only what was taken.
    const int taken = entry->TakeCount(m_game.store.countKind, std::max(wanted, 1));
    if (entry->GetCount(m_game.store.countKind) == 0)
        m_game.store.MarkKindStored(ammoRecord);
    // True says that suitable ammunition was found, even if no piece could be taken.
    if (taken <= 0)
        return true;
    // Only the CItem part of the entry is copied. The store's own counts stay with the entry,
    // which remains in the store.
    auto ammo = std::make_unique<CItem>(static_cast<const CItem&>(*entry));
    // The copy carries the entry's state, so its rounds are set to the number taken and it gets an
    // id of its own; otherwise it would share the entry's id.
    ammo->ammoState.rounds = taken;
    ammo->tagId = CEquipmentManager::NextItemId();
    // Load takes ownership of the ammunition and may hand an item back, which would be destroyed
    // here if it did not go to the store.
    if (std::unique_ptr<CItem> left = weapon.Load(std::move(ammo)))
        m_game.store.AddReturnedItem(std::move(left));
    return true;
}

void StratEquipmentRules::LoadAmmoFromStore(CItem& item)
{
    // The result is ignored: a firearm that finds no ammunition does not keep its attachments from
    // being loaded.
    if (item.IsFirearm())
        LoadFirearmFromStore(item);
    if (!item.IsReceptacle())
        return;
    const CItemList& attached = item.GetAttachments();
    // An attached part can be a firearm or hold parts itself, so each goes through the same steps.
    for (int index = 0; index < attached.GetCount(); ++index)
        if (CItem* part = attached.GetAt(index))
            LoadAmmoFromStore(*part);
}

void StratEquipmentRules::RefreshTokenInventory(CStratUnit& soldier, int implantKind)
{
    CBarracks& barracks = m_game.barracks;
    // The current token squad records the inventory first, whatever the implant kind.
    if (CTokenSquad* current = barracks.GetCurrentTokenSquad())
        current->StoreUnitInventory(soldier);
    // A negative kind means no implant changed, so the other token squads are left alone.
    if (implantKind < 0 || !soldier.GetInventory())
        return;
    // The other squads are given the item now in the soldier's slot for that kind.
    barracks.ForEachOtherTokenSquad(implantKind, soldier.GetInventory()->GetSlotItem(0, implantKind), &soldier);
}

std::vector<CStratUnit*> StratEquipmentRules::GetSoldiers()
{
    std::vector<CStratUnit*> soldiers;
    // The barracks keep ownership; the pointers returned hold only as long as the units stay in
    // the list.
    for (const std::unique_ptr<CStratUnit>& unit : m_game.barracks.unitList)
        if (unit)
            soldiers.push_back(unit.get());
    return soldiers;
}

bool StratEquipmentRules::IsSquadOrCrewMember(const CStratUnit& soldier)
{
    // Membership is looked up by the soldier's id, not by the object's address.
    return m_game.barracks.IsInSquad(soldier.id) || m_game.barracks.IsCrewMember(soldier.id);
}

int StratEquipmentRules::GetHealthState(const CStratUnit& soldier)
{
    const CCharacter* character = soldier.GetCharacter();
    // Without a character the state is reported as 0.
    return character ? character->health.GetState() : 0;
}

void StratEquipmentRules::RebuildActiveSquad(const CTokenSquad& squad)
{
    m_game.barracks.ApplyTokenSquad(squad);
}

olk::CWString StratEquipmentRules::GetAbilityName(int ability)
{
    return g_GameConfigDB ? g_GameConfigDB->abilityTable.GetNameById(ability).GetText() : olk::CWString();
}

void StratEquipmentRules::ShowMessageDialog(const olk::CWString& body, const olk::CWString& caption, int flags,
                                            int kind)
{
    // The service takes its arguments in another order: flags and kind first, then the caption
    // before the body.
    IStratServices::Get().ShowMessageDialog(flags, kind, caption.c_str(), body.c_str());
}
