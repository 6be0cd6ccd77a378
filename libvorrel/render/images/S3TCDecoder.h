#pragma once

#include <cstdint>

// Decodes S3TC blocks (DXT1 with one-bit alpha, DXT3, DXT5) of a width x height level into RGBA8
// texels, rows of width x 4 bytes from the first block row on, for drivers without the S3TC
// extension. src holds ceil(w/4) x ceil(h/4) blocks. False for an internal format that is not S3TC.
bool DecodeS3TC(int internalFormat, int width, int height, const uint8_t* src, uint8_t* rgba);
