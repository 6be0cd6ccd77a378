#include "libvorrel/gui/drawables/GUIColours.h"

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

constexpr uint32_t PALETTE[] = {
    Rgb(212, 208, 200),   // scroll bar
    Rgb(58, 110, 165),    // background
    Rgb(10, 36, 106),     // active caption
    Rgb(128, 128, 128),   // inactive caption
    Rgb(212, 208, 200),   // menu
    Rgb(255, 255, 255),   // window
    Rgb(0, 0, 0),         // window frame
    Rgb(0, 0, 0),         // menu text
    Rgb(0, 0, 0),         // window text
    Rgb(255, 255, 255),   // caption text
    Rgb(212, 208, 200),   // active border
    Rgb(212, 208, 200),   // inactive border
    Rgb(128, 128, 128),   // application workspace
    Rgb(10, 36, 106),     // highlight
    Rgb(255, 255, 255),   // highlight text
    Rgb(212, 208, 200),   // button face
    Rgb(128, 128, 128),   // button shadow
    Rgb(128, 128, 128),   // grey text
    Rgb(0, 0, 0),         // button text
    Rgb(212, 208, 200),   // inactive caption text
    Rgb(255, 255, 255),   // button highlight
    Rgb(64, 64, 64),      // 3D dark shadow
    Rgb(212, 208, 200),   // 3D light
    Rgb(0, 0, 0),         // info text
    Rgb(255, 255, 225),   // info background
    Rgb(0, 0, 0),         // unused
    Rgb(0, 0, 128),       // hot light
    Rgb(166, 202, 240),   // gradient of the active caption
    Rgb(192, 192, 192),   // gradient of the inactive caption
    Rgb(10, 36, 106),     // menu highlight
    Rgb(212, 208, 200),   // menu bar
};

}

uint32_t GUISystemColour(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof(PALETTE) / sizeof(PALETTE[0])))
        return 0;
    return PALETTE[index];
}

void GUISystemColourFloats(int index, float rgb[3])
{
    const uint32_t value = GUISystemColour(index);
    for (int i = 0; i < 3; ++i)
        rgb[i] = static_cast<float>((value >> (8 * i)) & 0xFF) / 255.0f;
}
