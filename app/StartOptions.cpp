/*
 * Turns the configuration tree into start options and a shown main window. The early options come
 * first, because they set the storage mode for the keys read afterwards. The window options then
 * fill a StartOptions, from which the window creation takes its size, screen mode and shader
 * quality. Without a configuration tree both readers return early, and the window falls back on
 * the defaults of the structure. The finished window is registered with the application before it
 * is shown.
 */
#include "app/StartOptions.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Options.h"
#include "libvorrel/render/images/TGAImage.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "platform/PlatThread.h"
#include "platform/PlatWindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* WIDE_TITLE = u"ZUN: Tessarine v1.3";
constexpr const char* LOCALIZATION_PACK = "Localization/LocalizationPack.vfs";
// The remote-data server of the studio's network; "remoteaddr" in config.cfg names another.
constexpr const char* DEFAULT_REMOTE_ADDRESS = "192.168.0.2:4444/ZUN2";
// Shared by the log masking and the configuration read, so the key that is masked is the key that
// is read.
constexpr const char* REMOTE_KEY = "remoteaddr";
// The length is fixed, so the log does not show how long the password was.
constexpr const char* PASSWORD_MASK = "*****";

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

std::string FormatCommandLineLog(const char* commandLine)
{
    // A null pointer counts as an empty line, since a std::string must not be built from null.
    std::string line = commandLine ? commandLine : "";
    const size_t keyLength = std::strlen(REMOTE_KEY);
    size_t from = 0;
    for (size_t key = line.find(REMOTE_KEY); key != std::string::npos; key = line.find(REMOTE_KEY, from)) {
        // The value follows the key after blanks, an optional "=" and an optional quote, and ends at
        // the closing quote or the next blank.
        size_t at = key + keyLength;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at < line.size() && line[at] == '=')
            ++at;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const bool quoted = at < line.size() && line[at] == '"';
        if (quoted)
            ++at;
        size_t end = at;
        while (end < line.size() && (quoted ? line[end] != '"' : !std::isspace(static_cast<unsigned char>(line[end]))))
            ++end;
        // user:password@host: the password lies between the first colon and the at sign.
        const std::string value = line.substr(at, end - at);
        const size_t atSign = value.find('@');
        const size_t colon = value.find(':');
        // Without an at sign, or with the first colon behind it, there is no password part and a
        // plain host:port stays as it is.
        if (atSign != std::string::npos && colon != std::string::npos && colon < atSign) {
            line.replace(at + colon + 1, atSign - colon - 1, PASSWORD_MASK);
            // The offsets in value are those from before the replacement. For bob:pw@host the
            // colon is at 3 and the at sign at 6 of 11 characters, so end is at + 3 + 1 + 5 + 5,
            // just behind the 14 characters of bob:*****@host.
            end = at + colon + 1 + std::strlen(PASSWORD_MASK) + (value.size() - atSign);
        }
        // Going on behind the value keeps key text inside it from being taken for another key.
        from = end > key ? end : key + keyLength;
    }
    return "CmdLine: " + line + "\n";
}

void ApplyEarlyOptions(BasicApp& app, const char* commandLine)
{
    ConfigFile* config = app.GetConfig();
    if (!config)
        return;
    // Has to come before the first read below, or those keys would not get the application mode.
    config->SetDefaultMode(ommApp);

    std::istringstream filter(config->GetString("assert_filter", ""));
    for (std::string word; filter >> word;)
        app.AddAssertFilter(word.c_str());

    if (commandLine) {
        // The log sink of this program keeps nothing: the line goes to standard error as well,
        // which is the program's log.
        const std::string line = FormatCommandLineLog(commandLine);
        std::fputs(line.c_str(), stderr);
    }

    if (config->GetBool("low_priority", false))
        plat::SetPriorityClass(plat::BELOW_NORMAL_PRIORITY_CLASS);
    config->SetString("language", "system", -1);
}

StartOptions ReadWindowOptions(BasicApp& app, bool hasPatches)
{
    StartOptions options;
    ConfigFile* config = app.GetConfig();
    if (!config)
        return options;
    options.useRemoteData = config->GetBool("useremotedata", false);
    // The results of these reads are dropped; the calls matter because a missing key is created
    // with its default.
    config->GetBool("nointro", false);
    config->GetBool("enable_system_console", false);
    config->GetBool("ispatch", hasPatches);
    config->GetString("mouseover_hints", "options/gui/tooltip");
    if (options.useRemoteData)
        app.ParseRemoteAddress(config->GetString(REMOTE_KEY, DEFAULT_REMOTE_ADDRESS));

    PickResolution(config->GetInt("resolution", 1024), options.width, options.height);
    options.fullscreen = config->GetBool("fullscreen", true);
    options.shaderQuality = config->GetInt("system/shaders", 0);
    return options;
}

StartOptions ReadStartOptions(BasicApp& app, bool hasPatches)
{
    ApplyEarlyOptions(app, nullptr);
    return ReadWindowOptions(app, hasPatches);
}

bool SetApplicationIcon(plat::WindowHandle window, const char* fileName)
{
    TGAImage image;
    if (image.Load(fileName, false, 0, true) != 0 || !image.GetPixels())
        return false;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int bytesPerPixel = image.GetBitsPerPixel() / 8;
    // The checks guard the loop below: it reads bytesPerPixel bytes for each pixel, so a 32 x 32
    // image of 24 bits needs at least 3072 bytes. The product is taken in 64 bits so that it
    // cannot overflow.
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || image.IsPacked() || width > plat::MAX_ICON_SIDE
        || height > plat::MAX_ICON_SIDE || image.GetPixelBytes() < int64_t(width) * height * bytesPerPixel)
        return false;
    // TGA keeps blue, green, red (and alpha); the window wants red first.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    const uint8_t* source = image.GetPixels();
    for (size_t pixel = 0; pixel < size_t(width) * height; ++pixel, source += bytesPerPixel) {
        rgba[pixel * 4 + 0] = source[2];
        rgba[pixel * 4 + 1] = source[1];
        rgba[pixel * 4 + 2] = source[0];
        // A 24-bit image has no alpha and becomes fully opaque.
        rgba[pixel * 4 + 3] = bytesPerPixel == 4 ? source[3] : 255;
    }
    return plat::SetWindowIcon(window, width, height, rgba.data());
}

MainDesktopWnd* CreateMainWindow(BasicApp& app, const StartOptions& options, GUIWndManager* manager)
{
    MainDesktopWnd* window = options.fullscreen
        ? new MainDesktopWnd(manager, LOCALIZATION_PACK, app.GetInstance(), options.width, options.height)
        : new MainDesktopWnd(manager, LOCALIZATION_PACK, app.GetInstance(), 0, 0, options.width, options.height);
    window->CreateWindowed(100.0f, 0, 0, 24, 0, true, false, true, false);
    window->SetTitle(WIDE_TITLE);
    // The result is ignored, as a missing icon does not stop the start.
    SetApplicationIcon(window->GetWindowHandle());
    window->SetClearColor(0.05f, 0.08f, 0.12f);
    app.AddWindow(window);
    app.SetMainWnd(window);
    app.SetActiveWnd(window);
    if (ProgramManager* programs = window->GetProgramManager()) {
        programs->SetLazy(true);
        if (const char* quality = ProgramManager::GetQualityName(options.shaderQuality))
            programs->LoadQuality(quality, nullptr);
    }
    // Showing attaches the window manager and so starts the game's initialisation, which is why
    // registration and shaders are done by now.
    window->Show();
    window->SetDiagnosticsTitle(WIDE_TITLE);
    return window;
}
