// Skeleton files in text and binary form, read from the global archive as the skeleton manager does.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/BasicSkeleton.h"

#include <string>

// Loads a skeleton from input placed in the archive and, when that succeeds, saves it again as
// text, so the writer also runs on whatever bones the input described. The seeds start from one
// small two-bone text, kept as written and then as the saver renders it in both forms.
FUZZ_HARNESS_START()

namespace {

const char* const WALKER =
    "SKELETON \"walker\"\r\n"
    "  EXPORT_VERSION 3\r\n"
    "  SOURCE_FILE \"walker.max\"\r\n"
    "  BONE \"root\"\r\n"
    "    PIVOT 1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1\r\n"
    "  END_OF_BONE \"root\"\r\n"
    "  BONE \"arm\"\r\n"
    "    PARENT \"root\"\r\n"
    "    PIVOT 1 0 0 0 0 1 0 3 0 0 1 0 0 0 0 1\r\n"
    "  END_OF_BONE \"arm\"\r\n"
    "END_OF_SKELETON\r\n";

} // namespace

static void WriteSeeds()
{
    // Written before the parse, so this seed exists even when the load below fails and the two
    // saved forms are skipped.
    fuzzsupport::WriteFile("walker.txt", std::string(WALKER));
    Skeleton skeleton(nullptr);
    if (skeleton.LoadFromString(WALKER) != 0)
        return;
    olk::CVirtualFileSystem workingDirectory;
    MDSTextOutStream text("saved.txt", &workingDirectory);
    skeleton.Save(text);
    MDSBinOutStream binary("saved.bin", &workingDirectory);
    skeleton.Save(binary);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("walker.skel", data, size);
    Skeleton skeleton(nullptr);
    if (skeleton.LoadFromFile("walker.skel") == 0) {
        MDSTextOutStream text(false);
        skeleton.Save(text);
    }
    return 0;
}
