// Record "Squad": the soldiers of a squad's slots, game state only. In the id form (the own-units
// flag clear, as in the barracks) "units" is an array of soldier ids; in the owning form (squad
// files) it is a pointer array of whole "StratUnit" records. The flag picks the form for reading as
// for writing, so a file of the other form fails at its tag.

#include "game/items/CInventory.h"
#include "game/records/strat/RecordKeys.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/people/CStratUnit.h"

#include <memory>
#include <utility>
#include <vector>

using namespace reckey;

namespace {

// The slots as a pointer array: "PTR" 0 for an empty slot, else the soldier's record.
int SaveUnits(int flags, CMDSStream* stream, const std::vector<CStratUnit*>& slots, int mask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteContainerHead(*writer, "units", "PARRAY", slots.size());
    writer->IncIndent();
    for (CStratUnit* unit : slots)
        SavePointerField(flags, stream, "", unit, mask);
    writer->DecIndent();
    mdsrec::WriteContainerCloser(*writer, "units", false);
    return MDS_OK;
}

}   // namespace

int CSquad::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    if (!loading && (flags & lsSave))
        StoreUnitIds(mask);
    RECORD_KEY(Open(flags, stream, "Squad", fieldName));
    if (ownUnits) {
        if (loading) {
            // The soldiers are read into a list of their own, which replaces the slots only when
            // the whole array was read: a failed read keeps the squad as it was.
            std::vector<std::unique_ptr<CStratUnit>> read;
            RECORD_KEY(LoadPointerArrayField(flags, stream, "units", read, mask, true));
            slots.clear();
            for (const std::unique_ptr<CStratUnit>& unit : read)
                slots.push_back(unit.get());
            // A file of fewer soldiers leaves the remaining slots empty.
            if (slots.size() < size_t(SLOT_COUNT))
                slots.resize(SLOT_COUNT, nullptr);
            ownedUnits = std::move(read);
        } else {
            RECORD_KEY(SaveUnits(flags, stream, slots, mask));
        }
    } else {
        RECORD_KEY(IntArray(flags, stream, "units", slotIds, true));
    }
    RECORD_KEY(Close(flags, stream, "Squad"));
    if (loading)
        ClearSlots(mask);
    return 0;
}
