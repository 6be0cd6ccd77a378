// An equip transaction of a tactical save ("SEquipTransaction" with its moves), read from the input
// through the record file reader inside the returning scope, as the program reads the orders of a
// unit. What reads is copied, asked for its time and the slots it touches, and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/items/SEquipTransaction.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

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
    assigned.Reserve(assigned.unloadCount);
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
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
