#pragma once

#include <cstdint>

// The system colours of the interface, one fixed palette (the classic desktop scheme), as 0x00BBGGRR:
// red is the low byte. Indices are the system's colour numbers.
enum GUISystemColourIndex
{
    SC_SCROLLBAR = 0, SC_BACKGROUND = 1, SC_ACTIVECAPTION = 2, SC_INACTIVECAPTION = 3, SC_MENU = 4,
    SC_WINDOW = 5, SC_WINDOWFRAME = 6, SC_MENUTEXT = 7, SC_WINDOWTEXT = 8, SC_CAPTIONTEXT = 9,
    SC_ACTIVEBORDER = 10, SC_INACTIVEBORDER = 11, SC_APPWORKSPACE = 12, SC_HIGHLIGHT = 13, SC_HIGHLIGHTTEXT = 14,
    SC_BTNFACE = 15, SC_BTNSHADOW = 16, SC_GRAYTEXT = 17, SC_BTNTEXT = 18, SC_INACTIVECAPTIONTEXT = 19,
    SC_BTNHIGHLIGHT = 20, SC_3DDKSHADOW = 21, SC_3DLIGHT = 22, SC_INFOTEXT = 23, SC_INFOBK = 24,
    SC_HOTLIGHT = 26, SC_GRADIENTACTIVECAPTION = 27, SC_GRADIENTINACTIVECAPTION = 28, SC_MENUHILIGHT = 29,
    SC_MENUBAR = 30,
};

// The colour of a system colour index; 0 (black) outside the table.
uint32_t GUISystemColour(int index);
// The same as three floats 0..1 (each byte / 255).
void GUISystemColourFloats(int index, float rgb[3]);
