/*
 * Feeds the input to the DDS image loader through the shared image harness, starting from
 * compressed and uncompressed seeds.
 */
#include "fuzz/ImageFileFuzzer.h"
#include "fuzz/ImageSeeds.h"
#include "libvorrel/render/images/DDSImage.h"

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // Four DXT1 levels: 8x8 takes four 8-byte blocks, 32 bytes; each smaller level still takes
    // one.
    fuzzsupport::WriteFile("dxt1.dds", fuzzsupport::DdsFile(8, 8, 4, "DXT1", 32 + 8 + 8 + 8));
    fuzzsupport::WriteFile("dxt5.dds", fuzzsupport::DdsFile(4, 4, 1, "DXT5", 16));
    fuzzsupport::WriteFile("rgba.dds", fuzzsupport::DdsFile(2, 2, 2, nullptr, 16 + 4));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LoadImageFile<DDSImage>("texture.dds", data, size);
}
