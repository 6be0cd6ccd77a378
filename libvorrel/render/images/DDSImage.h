#pragma once

#include "libvorrel/render/images/RawImageBase.h"

// A raw image read from a DirectDraw Surface file: 16-, 24- and 32-bit colour, 8-bit alpha or
// luminance, DXT1/DXT3/DXT5 blocks; plain, cube map or volume; with the whole mip chain when asked.
// Writing is not supported.
class DDSImage : public RawImageBase
{
public:
    int Load(const char* fileName, bool mipmapped, int eightBitMode, bool topDown) override;
    int Save(const char* fileName) override;   // -1: not supported
    int Write(MDSOutStream* out) override;     // -1: not supported
};
