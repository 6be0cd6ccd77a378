// Record "StratUnit": one soldier in a saved game, with its character and inventory in fixed slots.
// Saved-game content only. The load first gives the soldier a new empty character and inventory,
// reads into them in place, and rebuilds names and model parts only after the whole record was
// read.

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CVirtualFileSystem.h"

using namespace reckey;

int CStratUnit::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    if (loading)
        PrepareLoad();
    else if (flags & lsSave)
        PrepareSave();
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "StratUnit", fieldName));
    RECORD_KEY(Int(flags, stream, "id", id));
    RECORD_KEY(Str(flags, stream, "name", nameText));
    RECORD_KEY(Str(flags, stream, "nick", nickText));
    RECORD_KEY(Bool(flags, stream, "isInActiveSquad", isInActiveSquad));
    RECORD_KEY(Bool(flags, stream, "isShipped", isShipped));
    RECORD_KEY(Bool(flags, stream, "isDrifted", isDrifted));
    RECORD_KEY(Str(flags, stream, "headName", headName));
    RECORD_KEY(Int(flags, stream, "baseArmourSubraceVariant", baseArmourSubraceVariant));
    RECORD_KEY(Str(flags, stream, "armsName", armsName));
    RECORD_KEY(Str(flags, stream, "legsName", legsName));
    RECORD_KEY(Str(flags, stream, "soldierVoiceName", soldierVoiceName));
    RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "character", character.get(), mask));
    if (loading) {
        // A soldier saved without a slot set comes back without one, so that he saves as he was
        // read; the empty slot set of the pre-load step goes.
        bool present = false;
        RECORD_KEY(mdsrec::ReadSlotHead(stream, present));
        if (present)
            RECORD_KEY(inventory->LoadSave(flags, stream, "inventory", mask));
        else
            inventory.reset();
    } else {
        RECORD_KEY(LoadSaveFixedPointerField(flags, stream, "inventory", inventory.get(), mask));
    }
    RECORD_KEY(Close(flags, stream, "StratUnit"));
    if (loading)
        AfterLoad(mask);
    return 0;
}

int CStratUnit::SaveInventoryToFile(CInventory& inv, const char* fileName)
{
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = fileName;
    return SaveRecordFile(&workingDirectory, path, inv, lsmState);
}
