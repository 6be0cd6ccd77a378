#pragma once

// The program start between the engine application's Init and its main loop: the options it reads
// from the configuration tree and the main window they choose. Kept apart from main() so that the
// start can be driven in-process.

#include "platform/PlatMessage.h"

#include <string>

class BasicApp;
class GUIWndManager;
class MainDesktopWnd;

// What the start-up options decide.
struct StartOptions
{
    bool useRemoteData = false;
    bool fullscreen = true;
    int width = 1024;
    int height = 768;
    int shaderQuality = 0;
};

// The client size for the value of "resolution": 1152, 1280 and 1600 wide, anything else 1024 x 768.
void PickResolution(int value, int& width, int& height);

// The log line of the command line: "CmdLine: ", the command line with the password of every
// "remoteaddr" value replaced by "*****", and a line break.
std::string FormatCommandLineLog(const char* commandLine);

// The options read before the game application exists: every key read from "config.cfg" or the
// command line without a storage mode gets the application mode; "assert_filter" (its words become
// the assertion filter); the command line is logged (masked); "low_priority" (lowers the process
// priority); "language" is set to "system".
void ApplyEarlyOptions(BasicApp& app, const char* commandLine);

// The options read after the game application exists (each missing key is created with its default):
// "useremotedata" (with it "remoteaddr" is parsed into the remote-data address), "nointro",
// "enable_system_console", "ispatch" (default: whether patch archives were mounted),
// "mouseover_hints", "resolution", "fullscreen" and "system/shaders".
StartOptions ReadWindowOptions(BasicApp& app, bool hasPatches);

// Both, in that order, without a command line to log.
StartOptions ReadStartOptions(BasicApp& app, bool hasPatches);

// The program's icon: the image "Share/Textures/Interface/AppIcon.tga" of the archive file system (a
// 24- or 32-bit TGA of at most 256 pixels a side) given to the window. False when the image cannot
// be read or the window takes no icon; the window then keeps the system's.
constexpr const char* APP_ICON_FILE = "Share/Textures/Interface/AppIcon.tga";
bool SetApplicationIcon(plat::WindowHandle window, const char* fileName = APP_ICON_FILE);

// Creates the main window of the chosen size (full screen, or windowed at (0, 0)) with the window
// manager (owned by the window from then on; null for none), its OpenGL context and the program's
// title and icon, registers it as the main and active window, applies the shader quality and shows
// it, which attaches the window manager.
MainDesktopWnd* CreateMainWindow(BasicApp& app, const StartOptions& options, GUIWndManager* manager = nullptr);
