#pragma once

// The game application started in-process as the program starts it, on the packed game data of the
// build with the patches of its working directory (a scratch folder): an engine application whose
// configuration the test fills, the unit animation the program installs (soldiers get bodies), the
// game application with its profile manager, and a windowed main window at (0, 0) that is shown,
// which runs the application's initialisation. Headless by default (no pixels); a test that looks at
// pixels asks for the display.

#include "game/unitanim/subjects/UnitAnimationLayer.h"
#include "game/shell/app/CGameApp.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class ShellTestApp
{
public:
    using Configure = std::function<void(ConfigFile&)>;

    // False when the platform or the data cannot be had (the reason in Failure()).
    bool Start(const Configure& configure, plat::Backend backend = plat::Backend::Headless,
               const char* commandLine = "")
    {
        const std::string dataPath = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(dataPath.c_str(), 65);
        if (!m_data->IsValid())
            return Fail("no packed data: " + dataPath);
        olk::g_vfs = m_data.get();
        // Patches lay over the data as at the program's start: a test that needs rows of its own
        // writes a "mod*.vfs" into its scratch folder (the working directory) before it starts.
        if (m_data->InitPatchManager("mod*.vfs", false) != 0)
            return Fail("the patches cannot be laid over the data");
        if (!plat::Startup(backend))
            return Fail("no platform: " + plat::GetLastErrorText());
        m_started = true;
        m_app = std::make_unique<BasicApp>(nullptr, commandLine);
        m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player");
        ConfigFile& config = *m_app->GetConfig();
        config.SetBool("nosound", true);
        if (configure)
            configure(config);
        // Soldiers get animated bodies as in the program; a test that installed its own keeps it.
        if (!GetUnitAnimation()) {
            InstallUnitAnimation();
            m_animation = true;
        }
        game = makeGame ? makeGame() : new CGameApp;
        game->CreateProfileManager();
        const std::string pack =
            packPath.empty() ? std::string(TESSARINE_RUN_DIR) + "/Localization/LocalizationPack.vfs" : packPath;
        window = new MainDesktopWnd(game, pack.c_str(), nullptr, 0, 0, 1024, 768);
        window->CreateWindowed(100.0f, 0, 0, 24, 0, true, false, true, false);
        m_app->AddWindow(window);
        m_app->SetMainWnd(window);
        m_app->SetActiveWnd(window);
        window->Show();
        return true;
    }

    ~ShellTestApp()
    {
        m_app.reset();
        if (m_animation)
            RemoveUnitAnimation();
        if (m_started)
            plat::Shutdown();
        olk::g_vfs = nullptr;
    }

    // One frame: the queued commands are dispatched, the windows updated and drawn.
    void Frame() { window->Update(); }

    BasicApp& App() { return *m_app; }
    const std::string& Failure() const { return m_failure; }

    std::function<CGameApp*()> makeGame;   // the game application's kind; CGameApp when empty
    std::string packPath;                  // the localisation pack; the shipped one when empty
    CGameApp* game = nullptr;         // owned by the window
    MainDesktopWnd* window = nullptr; // owned by the engine application

private:
    bool Fail(const std::string& reason)
    {
        m_failure = reason;
        return false;
    }

    ScratchFolder m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
    std::unique_ptr<BasicApp> m_app;
    bool m_started = false;
    bool m_animation = false;   // this shell installed the unit animation
    std::string m_failure;
};
