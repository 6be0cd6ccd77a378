/*
 * Passes the input to the TGA reader as "texture.tga"; the seeds cover uncompressed true colour
 * with and without alpha, run-length coded true colour and uncompressed grey.
 */
#include "fuzz/ImageFileFuzzer.h"
#include "fuzz/ImageSeeds.h"
#include "libvorrel/render/images/TGAImage.h"

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("rgba.tga", fuzzsupport::TgaFile(2, 32));
    fuzzsupport::WriteFile("rgb.tga", fuzzsupport::TgaFile(2, 24));
    fuzzsupport::WriteFile("rle.tga", fuzzsupport::TgaFile(10, 32));
    fuzzsupport::WriteFile("grey.tga", fuzzsupport::TgaFile(3, 8));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return LoadImageFile<TGAImage>("texture.tga", data, size);
}
