// Replay files, as the command line names them: read into a record, and when the record loads, written
// and read back to the same text.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/cursors/GUIReplay.h"

#include <cstdlib>
#include <fstream>
#include <string>

// The round trip is judged on text: one record loads the input and writes itself to a string, a
// second record loads that string, and its own text must match. Input that fails the first load
// ends the run quietly, while a failed second load or a differing text aborts the process, which
// the fuzzer reports as a crash.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    const char* const seeds[] = {
        "GUI_SLIDESHOW_RECORD RANDSEED 0 END_OF_GUI_SLIDESHOW_RECORD",
        ("GUI_SLIDESHOW_RECORD RANDSEED 7 TICK 16 10 20 MSG 5 10 20 0 MSG 6 10 20 0 SOUND 0 \"a b.wav\" END_OF_TICK "
         "END_OF_GUI_SLIDESHOW_RECORD"),
        "GUI_SLIDESHOW_RECORD RANDSEED 1 TICK 5 1 1 MSG 4 0 0 0 VIRTUAL_INPUT_DEVICE 3 4 1 0 1 END_OF_TICK",
        "GUI_SLIDESHOW_RECORD RANDSEED 1 TICK 5 1 1 MSG 999 0 0 0 MSG 14 5000 0 0 TICK 3"};
    int index = 0;
    for (const char* seed : seeds) {
        std::ofstream out("seed" + std::to_string(index++), std::ios::binary | std::ios::trunc);
        out << seed;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GUIInputRecord record;
    TextLoader loader(data, size);
    if (record.Load(loader, 1024, 768) != 0)
        return 0;
    const std::string written = record.Write();
    GUIInputRecord again;
    TextLoader reread(written.data(), written.size());
    // The input itself is not compared, so it may differ in form from what Write produces.
    if (again.Load(reread, 1024, 768) != 0 || again.Write() != written)
        std::abort();
    return 0;
}
