// The items lying on the ground of a tactical save ("GroundMng"), read from the input through the
// record file reader inside the returning scope, as the program reads a save, and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/map/grids/CGroundMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedGround
{
    CGroundMng ground;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return ground.LoadSave(flags, stream, "groundMng", mask);
    }
};

}   // namespace

static void WriteSeeds()
{
    SavedGround saved;
    fuzzsupport::SaveRecord("ground.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedGround saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
