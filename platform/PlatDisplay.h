#pragma once

#include "platform/PlatMessage.h"

#include <cstdint>

// The screen: display modes, the gamma ramp, the cursor and accelerator tables.
// Mode changes and the gamma ramp go through SDL; a system that refuses them (a virtual display)
// answers with the failure values below and leaves the screen as it was. The headless backend has one
// screen of 1024 x 768 at 32 bits, one mode, and a gamma ramp that it only stores.
namespace plat {

struct DisplayMode
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;   // Hz; 0 when unknown
};

constexpr int ENUM_CURRENT_SETTINGS = -1;

// Mode number n of the screen (0 up), or the current mode. False past the last mode or when not started.
bool EnumDisplaySettings(int modeNumber, DisplayMode& mode);

constexpr unsigned CDS_TEST = 0x2;        // only check that the mode can be set
constexpr unsigned CDS_FULLSCREEN = 0x4;  // the mode of full-screen windows until restored
constexpr int DISP_CHANGE_SUCCESSFUL = 0;
constexpr int DISP_CHANGE_FAILED = -1;
constexpr int DISP_CHANGE_BADMODE = -2;
// Sets the mode of full-screen windows (applied to those that exist and to later ones); null restores
// the desktop mode. DISP_CHANGE_BADMODE for a mode the screen does not list.
int ChangeDisplaySettings(const DisplayMode* mode, unsigned flags);

// The window's gamma ramp: 256 red, then 256 green, then 256 blue values. False when the system has
// none to give or refuses the new one.
bool GetDeviceGammaRamp(WindowHandle window, uint16_t* ramp);
bool SetDeviceGammaRamp(WindowHandle window, const uint16_t* ramp);

// The pointer in screen coordinates, as the last input reported it.
bool GetCursorPos(int& x, int& y);
// Moves the pointer to a screen position (over the window that contains it).
bool SetCursorPos(int x, int y);
// Counts shows and hides; the cursor is visible while the count is 0 or more. Returns the new count.
int ShowCursor(bool show);

// Accelerator tables come from resources, which this system has none of: loading gives null and
// translating with null translates nothing.
struct AcceleratorTag;
using AcceleratorTable = AcceleratorTag*;
AcceleratorTable LoadAccelerators(const char* name);
bool TranslateAccelerator(WindowHandle window, AcceleratorTable table, const Message& msg);

} // namespace plat
