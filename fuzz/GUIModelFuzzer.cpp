// The MODEL block of a GUI object's skin in text and binary form, read from a keyword file of the
// global archive; a block that reads is written again and read back from its own text.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/drawables/CGUIModel.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const BLOCKS[] = {
    "INITIAL_SIZE 4 MODEL0 \"a.txt\" MODEL1 \"b.txt\" MODEL2 \"c.txt\" UP_DOWN_ORIENTATION END_OF_MODEL\r\n",
    "LEFT_RIGHT_ORIENTATION INITIAL_SIZE -3 END_OF_MODEL\r\n",
};

} // namespace

static void WriteSeeds()
{
    int index = 0;
    for (const char* block : BLOCKS)
        fuzzsupport::WriteFile(("model" + std::to_string(index++) + ".txt").c_str(), std::string(block));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("skin.txt", data, size);
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "skin.txt"));
    if (!loader)
        return 0;
    CGUIModel model(nullptr);
    if (model.ReadDefinition(*loader) != 0)
        return 0;
    MDSTextOutStream text(false);
    model.WriteDefinition(text);
    std::string written = text.MemoryText() ? text.MemoryText() : "";
    written += "END_OF_MODEL";
    TextLoader again(written.c_str());
    CGUIModel back(nullptr);
    back.ReadDefinition(again);
    return 0;
}
