// The strategic AI's record of a save game, with its three powers and their scoutings, read
// strictly from the input as a saved game is read, inside the returning scope; then written again.
#include "fuzz/FuzzSupport.h"
#include "game/strat/missions/StrategicAI.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedAI
{
    StrategicAI ai;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return ai.LoadSave(flags, stream, "strategicAI", mask);
    }
};

}   // namespace

static void WriteSeeds()
{
    SavedAI saved;
    saved.ai.timeBookmarks = {0.5f, 3.0f};
    saved.ai.player.controlledAreas = {1, 2};
    saved.ai.player.unexploredAreas = {3};
    saved.ai.player.scouting.push_back({4, true, 60});
    saved.ai.cultists.controlledAreas = {7};
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "strategic-ai.txt";
    SaveRecordFile(&workingDirectory, path, saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    for (int mask : {lsmState, lsmTemplate | lsmState}) {
        SavedAI saved;
        if (LoadRecordFile(&workingDirectory, path, saved, mask) == 0) {
            olk::CAString out;
            out = "output.txt";
            SaveRecordFile(&workingDirectory, out, saved, mask);
        }
    }
    return 0;
}
