#pragma once

// The program start between the engine application's Init and its main loop: the options it reads
// from the configuration tree and the main window they choose. Kept apart from main() so that the
// start can be driven in-process.

class BasicApp;
class MainDesktopWnd;

// What the start-up options decide.
struct StartOptions
{
    bool useRemoteData = false;
    bool fullscreen = true;
    int width = 1024;
    int height = 768;
};

// The client size for the value of "resolution": 1152, 1280 and 1600 wide, anything else 1024 x 768.
void PickResolution(int value, int& width, int& height);

// Reads the start-up options (creating each missing key with its default): every key read from
// "config.cfg" or the command line without a storage mode gets the application mode; then
// "assert_filter", "low_priority" (lowers the process priority), "language" (set to "system"),
// "useremotedata" (with it "remoteaddr" is parsed into the remote-data address), "nointro",
// "enable_system_console", "ispatch" (default: whether patch archives were mounted),
// "mouseover_hints", "resolution" and "fullscreen".
StartOptions ReadStartOptions(BasicApp& app, bool hasPatches);

// Creates the main window of the chosen size (full screen, or windowed at (0, 0)) with its OpenGL
// context and the program's title, registers it as the main and active window and shows it.
MainDesktopWnd* CreateMainWindow(BasicApp& app, const StartOptions& options);
