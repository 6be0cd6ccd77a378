// An equip transaction of a tactical save ("SEquipTransaction" with its moves), read from the input
// through the record file reader inside the returning scope, as the program reads the orders of a
// unit. What reads is copied, asked for its time and the slots it touches, and saved again. It is
// then carried out as the mission's equipment state would: on the editing copies of a squad
// member (as a move of the window, then as a quick move), on the member's real inventory and the
// real ground (as a unit's order), and the edit is committed.
#include "fuzz/RecordFuzzSupport.h"
#include "game/items/CGroundInventory.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/SEquipTransaction.h"
#include "game/map/grids/CGroundMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/units/combat/CTactEquipment.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <algorithm>

FUZZ_HARNESS_START()

namespace {

struct SavedTransaction
{
    SEquipTransaction transaction;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return transaction.LoadSave(flags, stream, "transaction", mask);
    }
};

void Use(SavedTransaction& saved)
{
    const SEquipTransaction copy(saved.transaction);
    copy.GetTime();
    copy.GetStartHandheld();
    copy.GetEndHandheld();
    for (int kind = -1; kind <= 40; ++kind)
        copy.InvolvesSlot(kind);
    SEquipTransaction assigned;
    assigned = copy;
    // Reserving is a capacity hint the game gives from its own counts; a saved count only sizes it.
    assigned.Reserve(std::min(assigned.unloadCount, 64));
}

// A slot of the kind with a grid of columns x rows usable squares.
CEquipSlot Slot(int kind, int columns, int rows)
{
    CEquipSlot slot(kind);
    slot.NameFromKind();
    slot.grid.assign(size_t(rows), SSlotRow());
    for (SSlotRow& row : slot.grid)
        row.squares.assign(size_t(columns), SSlotSquare{true, -1});
    return slot;
}

// A squad member of slot 0 with items 1 to 4 in the hands, belt and backpack, items 5 and 6 on the
// two fields round it, and the window's copies made.
struct Squad
{
    Squad()
    {
        soldier.inventory = std::make_unique<CInventory>();
        CInventory& inventory = *soldier.inventory;
        inventory.kind = 1;
        for (CEquipSlot slot : {Slot(SLOT_LEFT_HAND, 1, 1), Slot(SLOT_RIGHT_HAND, 1, 1), Slot(SLOT_BELT, 4, 2),
                                Slot(SLOT_BACKPACK, 4, 4), Slot(SLOT_ARMOR, 1, 1)})
            inventory.slots.push_back(slot);
        const int kinds[4] = {SLOT_LEFT_HAND, SLOT_RIGHT_HAND, SLOT_BELT, SLOT_BACKPACK};
        for (int i = 0; i < 4; ++i) {
            auto item = std::make_unique<CItem>();
            item->tagId = i + 1;
            inventory.PlaceAt(item, 0, 0, kinds[i]);
        }
        ground.SetInventory(std::make_unique<CGroundInventory>());
        ground.SetServices(&units, nullptr);
        for (int i = 0; i < 2; ++i) {
            auto item = std::make_unique<CItem>();
            item->tagId = 5 + i;
            ground.GetInventory()->DropItem(item, fields[size_t(i)], false);
        }
        units.CreateUnit(&soldier);
        units.AssignSquadSlot(0, 0);
        units.GetSelection().SetSingle(0);
        units.GetEquipment().Bind(&ground, &units);
        units.GetEquipment().BeginEditing();
    }
    ~Squad() { units.GetEquipment().ResetMembers(); }

    CStratUnit soldier{RACE_HUMAN, 1, 0};
    CUnitMng units;
    CGroundMng ground;
    std::vector<SFieldId> fields{SFieldId{0, 0, 0}, SFieldId{0, 1, 0}};
};

void Apply(const SEquipTransaction& read)
{
    Squad squad;
    CTactEquipment& equipment = squad.units.GetEquipment();
    SEquipTransaction window(read);
    window.quickEquip = false;
    equipment.ApplyToMember(window, 0);
    SEquipTransaction quick(read);
    quick.quickEquip = true;
    equipment.ApplyToMember(quick, -1);
    SEquipTransaction real(read);
    equipment.ApplyToReal(real, *squad.soldier.inventory, *squad.ground.GetInventory(), squad.fields);
    equipment.Commit();
}

}   // namespace

static void WriteSeeds()
{
    SavedTransaction saved;
    SEquipTransaction& t = saved.transaction;
    t.ResetSimple();
    t.simple[0] = {1, 2, 0, 0, 41, 5, 4};
    t.simple.push_back({0, 0, 1, 1, 42, 4, 28});
    t.reload = true;
    t.reloadWeaponId = 40;
    t.reloadAmmoId = 43;
    t.internal = 5;
    t.startHandheld = 2;
    t.endHandheld = 1;
    t.time = 31;
    fuzzsupport::SaveRecord("reload.txt", saved, lsmState);
    SavedTransaction unload;
    unload.transaction.ResetSimple();
    unload.transaction.unload = true;
    unload.transaction.quickEquip = true;
    unload.transaction.unloadCount = 2147483647;
    unload.transaction.simple[0] = {0, 0, 0, 0, 7, 57, 28};
    fuzzsupport::SaveRecord("unload.txt", unload, lsmState);
    // Moves of the squad member's own items: the right hand's to the mouse bag, a ground item into
    // the backpack, the belt's onto the ground.
    const int moves[3][3] = {{2, SLOT_RIGHT_HAND, SLOT_MOUSE_BAG}, {5, SLOT_GROUND, SLOT_BACKPACK}, {3, SLOT_BELT, SLOT_GROUND}};
    const char* names[3] = {"hand.txt", "ground.txt", "belt.txt"};
    for (int i = 0; i < 3; ++i) {
        SavedTransaction move;
        move.transaction.ResetSimple();
        move.transaction.simple[0] = {0, 0, 0, 0, moves[i][0], moves[i][1], moves[i][2]};
        fuzzsupport::SaveRecord(names[i], move, lsmState);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedTransaction saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    Use(saved);
    Apply(saved.transaction);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
