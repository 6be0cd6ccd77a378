#pragma once

// One image file through its loader, as the texture manager loads it: by name from the working
// directory, with and without mipmaps and in both eight-bit modes.
#include "fuzz/FuzzSupport.h"

template <typename Image>
int LoadImageFile(const char* name, const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile(name, data, size);
    for (bool mipmapped : {false, true}) {
        Image image;
        image.Load(name, mipmapped, mipmapped ? 4 : 0, !mipmapped);
    }
    return 0;
}
