// The scan bubbles of a tactical save ("CScannerWaves" with its "SScannerWave" records), read from
// the input through the record file reader inside the returning scope, as the program reads a
// save. Waves that read get their models made again (none without a scene), are updated on a clock
// that runs past their time and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/combat/CScannerWaves.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedWaves
{
    CScannerWaves waves;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return waves.LoadSave(flags, stream, "CScannerWaves::instance", mask);
    }
};

ProgramManager& Clock()
{
    static ProgramManager clock;
    return clock;
}

}   // namespace

static void WriteSeeds()
{
    SavedWaves saved;
    saved.waves.SetClock(&Clock());
    saved.waves.AddWave(Vector3(120.0f, 340.0f, 0.0f), 1500.0f);
    saved.waves.AddWave(Vector3(-50.5f, 20.25f, 100.0f), 300.0f);
    fuzzsupport::SaveRecord("waves.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedWaves saved;
    saved.waves.SetClock(&Clock());
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    saved.waves.RebuildNodes();
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    for (int t = 0; t < 120; ++t)
        Clock().OnTimerTick();
    saved.waves.Update();
    saved.waves.AddWave(Vector3(0.0f, 0.0f, 0.0f), 100.0f);
    saved.waves.Clear();
    return 0;
}
