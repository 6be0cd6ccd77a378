// Records "AuraManagerGUI" and "Slot": a unit's status icons, "slotChanged" and the "slots" in
// their order, each slot's "state" and "changed". A load reads into a list of its own, so that a
// record that fails leaves the icons as they were, and marks the icons changed: the screens lay
// them out anew.

#include "game/records/tact/TactRecordKeys.h"
#include "game/units/CAuraManagerGUI.h"

using namespace reckey;

int CAuraManagerGUI::Slot::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    return StateRecord(flags, stream, "Slot", fieldName, mask, [&] {
        RECORD_KEY(Int(flags, stream, "state", state));
        return Bool(flags, stream, "changed", changed);
    });
}

int CAuraManagerGUI::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    if (!(flags & lsLoad)) {
        RECORD_KEY(Open(flags, stream, "AuraManagerGUI", fieldName));
        RECORD_KEY(Bool(flags, stream, "slotChanged", slotChanged));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slots", slots, mask, true));
        return Close(flags, stream, "AuraManagerGUI");
    }
    bool changed = slotChanged;
    std::vector<Slot> read;
    RECORD_KEY(Open(flags, stream, "AuraManagerGUI", fieldName));
    RECORD_KEY(Bool(flags, stream, "slotChanged", changed));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "slots", read, mask, true));
    RECORD_KEY(Close(flags, stream, "AuraManagerGUI"));
    slots = std::move(read);
    MarkChanged();
    return 0;
}
