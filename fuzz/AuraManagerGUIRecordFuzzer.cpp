// A unit's status icons as a tactical save holds them ("AuraManagerGUI" with its "Slot" records),
// read from the input through the record file reader inside the returning scope, as the program
// reads a save. A list that reads is held by a unit's status effects, read by the screens (every
// slot's type and text, and a few beyond), changed and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/auras/CAuraManager.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedIcons
{
    CAuraManager auras;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return auras.gui.LoadSave(flags, stream, "gui", mask);
    }
};

}   // namespace

static void WriteSeeds()
{
    SavedIcons saved;
    for (int type : {2, 5, 16, 26, 29})
        saved.auras.gui.AddSlot(type);
    saved.auras.gui.slots[1].changed = true;
    fuzzsupport::SaveRecord("icons.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedIcons saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    CAuraManagerGUI& icons = saved.auras.gui;
    volatile float sink = 0.0f;
    for (int i = -1; i <= icons.GetSlotCount(); ++i)
        sink = sink + float(icons.GetSlotType(i)) + float(icons.GetSlotText(i).GetLength());
    icons.ClearChanged();
    icons.AddSlot(icons.GetSlotType(0));
    icons.RemoveSlot(3);
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
