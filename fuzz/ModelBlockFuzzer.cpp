// The MODEL block of GUI definitions (a patch archive can replace them): read and written back,
// without a window, so no slice model is loaded.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/CGUIModel.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("block.txt", std::string("INITIAL_SIZE 5 MODEL0 \"a.txt\" MODEL1 \"b.txt\" MODEL2 \"c.txt\"\r\n"
                                                    "LEFT_RIGHT_ORIENTATION UP_DOWN_ORIENTATION END_OF_MODEL\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGUIModel model(nullptr);
    TextLoader loader(data, size);
    if (model.ReadDefinition(loader) != 0)
        return 0;
    MDSTextOutStream out(false);
    model.WriteDefinition(out);
    return 0;
}
