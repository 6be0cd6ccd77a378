// RAW_IMAGE files in text or binary form, read from the global archive as textures are.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/images/RawImageBase.h"

#include <GL/gl.h>

// Each input is put into the global archive under a fixed name and loaded from there as an image,
// and the seeds are one small image written through the text and the binary stream.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    olk::CVirtualFileSystem workingDirectory;
    RawImageBase image;
    // Create returns nonzero on failure, and then no seed is written.
    if (image.Create(4, 2, 4, 4, false, GL_UNSIGNED_BYTE, 0x7F, GL_RGBA, GL_RGBA8, true, false, false) != 0)
        return;
    MDSTextOutStream text("image.txt", &workingDirectory);
    image.Write(&text);
    MDSBinOutStream binary("image.bin", &workingDirectory);
    image.Write(&binary);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("texture.rawimage", data, size);
    RawImageBase image;
    image.Load("texture.rawimage", false, 0, false);
    return 0;
}
