#pragma once

// A 1024 x 768 main window on the virtual screen, registered with a fresh application and current,
// with the packed game data as the global archive (the fonts of its text printer come from there).
// Show() attaches it to its GUI window manager. Skips when there is no display.

#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

class ShownDesktopWindow : public testing::Test
{
public:
    static constexpr int WIDTH = 1024;
    static constexpr int HEIGHT = 768;

protected:
    void SetUp() override
    {
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        const std::string path = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(path.c_str(), 65);
        ASSERT_TRUE(m_data->IsValid()) << path;
        olk::g_vfs = m_data.get();
        m_app = new BasicApp(nullptr, "");
        m_main = new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, WIDTH, HEIGHT);
        m_main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_main);
        m_app->SetMainWnd(m_main);
        m_app->SetActiveWnd(m_main);
    }
    void TearDown() override
    {
        delete m_app;
        olk::g_vfs = nullptr;
        m_data.reset();
        plat::Shutdown();
    }

    // The GUI's drawing state: pixels with y down, no depth test, no culling.
    static void Use2DProjection()
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
    }

    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
    BasicApp* m_app = nullptr;
    MainDesktopWnd* m_main = nullptr;
};
