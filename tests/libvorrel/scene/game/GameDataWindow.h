#pragma once

// What the game-scene tests that draw into a real window share: a size x size main window of the
// application with its managers under the virtual display, the packed game data (our effect lists,
// shaders and textures) as the archive, and the effects of the quality "high" loaded (checked by
// one effect the test names). The test is skipped without a display. Materials the test makes go
// in ownMaterials and are released with the window.

#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class GameDataWindow : public testing::Test
{
protected:
    GameDataWindow(int size, const char* effect) : m_size(size), m_effect(effect) {}

    void SetUp() override
    {
        // The folder's shared test context goes with a running platform layer; it is made anew later.
        if (plat::IsStarted())
            plat::Shutdown();
        if (!plat::Startup(plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << plat::GetLastErrorText();
        m_data = std::make_unique<olk::CFatVirtualFileSystem>(TESSARINE_GAME_DATA, 65);
        ASSERT_TRUE(m_data->IsValid()) << TESSARINE_GAME_DATA;
        olk::g_vfs = m_data.get();
        m_app = new BasicApp(nullptr, "");
        m_main = new MainDesktopWnd(nullptr, "Localization/LocalizationPack.vfs", nullptr, 0, 0, m_size, m_size);
        m_main->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
        m_app->AddWindow(m_main);
        m_app->SetMainWnd(m_main);
        m_app->SetActiveWnd(m_main);
        programs = m_main->GetProgramManager();
        materials = m_main->GetMaterialManager();
        ASSERT_NE(programs, nullptr);
        ASSERT_NE(materials, nullptr);
        programs->SetFileSystem(m_data.get());
        if (programs->GetEffectId(m_effect) < 0)
            programs->LoadQuality("high", nullptr);
        ASSERT_GE(programs->GetEffectId(m_effect), 0);
    }
    // After the test's own scenes and meshes are gone.
    void TearDown() override
    {
        for (int id : ownMaterials)
            materials->Release(id, false);
        delete m_app;
        olk::g_vfs = nullptr;
        m_data.reset();
        plat::Shutdown();
    }
    // Whether SetUp reached its end: a skipped or failed start leaves nothing for the test to set up.
    bool Started() const { return !IsSkipped() && !HasFatalFailure(); }

    std::unique_ptr<olk::CFatVirtualFileSystem> m_data;
    BasicApp* m_app = nullptr;
    MainDesktopWnd* m_main = nullptr;
    ProgramManager* programs = nullptr;
    MaterialManager* materials = nullptr;
    std::vector<int> ownMaterials;

private:
    int m_size;
    const char* m_effect;
};
