#include "app/StartOptions.h"

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/window/DesktopWnd.h"
#include "libvorrel/core/Options.h"
#include "platform/PlatThread.h"

#include <sstream>
#include <string>

namespace {

constexpr const char16_t* WIDE_TITLE = u"ZUN: Tessarine v1.3";
constexpr const char* LOCALIZATION_PACK = "Localization/LocalizationPack.vfs";
// The remote-data server of the studio's network; "remoteaddr" in config.cfg names another.
constexpr const char* DEFAULT_REMOTE_ADDRESS = "192.168.0.2:4444/ZUN2";

} // namespace

void PickResolution(int value, int& width, int& height)
{
    switch (value) {
    case 1152: width = 1152; height = 864; break;
    case 1280: width = 1280; height = 960; break;
    case 1600: width = 1600; height = 1200; break;
    default: width = 1024; height = 768; break;
    }
}

StartOptions ReadStartOptions(BasicApp& app, bool hasPatches)
{
    StartOptions options;
    ConfigFile* config = app.GetConfig();
    if (!config)
        return options;
    config->SetDefaultMode(ommApp);

    std::istringstream filter(config->GetString("assert_filter", ""));
    for (std::string word; filter >> word;)
        app.AddAssertFilter(word.c_str());

    if (config->GetBool("low_priority", false))
        plat::SetPriorityClass(plat::BELOW_NORMAL_PRIORITY_CLASS);
    config->SetString("language", "system", -1);

    options.useRemoteData = config->GetBool("useremotedata", false);
    config->GetBool("nointro", false);
    config->GetBool("enable_system_console", false);
    config->GetBool("ispatch", hasPatches);
    config->GetString("mouseover_hints", "options/gui/tooltip");
    if (options.useRemoteData)
        app.ParseRemoteAddress(config->GetString("remoteaddr", DEFAULT_REMOTE_ADDRESS));

    PickResolution(config->GetInt("resolution", 1024), options.width, options.height);
    options.fullscreen = config->GetBool("fullscreen", true);
    return options;
}

MainDesktopWnd* CreateMainWindow(BasicApp& app, const StartOptions& options)
{
    MainDesktopWnd* window = options.fullscreen
        ? new MainDesktopWnd(nullptr, LOCALIZATION_PACK, app.GetInstance(), options.width, options.height)
        : new MainDesktopWnd(nullptr, LOCALIZATION_PACK, app.GetInstance(), 0, 0, options.width, options.height);
    window->CreateWindowed(100.0f, 0, 0, 24, 0, true, false, true, false);
    window->SetTitle(WIDE_TITLE);
    window->SetClearColor(0.05f, 0.08f, 0.12f);
    app.AddWindow(window);
    app.SetMainWnd(window);
    app.SetActiveWnd(window);
    window->Show();
    return window;
}
