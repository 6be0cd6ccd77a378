#pragma once

// A test on the packed game data over a scene world: the pack opened as the global archive inside a
// returning report scope, every report collected in `reports`, the scene world in a Mesa context
// when the test draws or loads models, and, when asked, a game root with its strategic game and
// globe made through the real factories and a render target to draw into. A derived test calls
// SetUp first and goes on only when no fatal failure or skip occurred; its own extras it makes after
// and drops before TearDown.

#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeosphereFactory.h"
#include "game/shell/app/CGameRoot.h"
#include "game/strat/core/CStratGame.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ShippedPackGame : public testing::Test
{
protected:
    // `withContext`: the scene world uses the Mesa context (the test is skipped without one);
    // `withGame`: a game root with its strategic game and globe is made over the pack in SetUp (a
    // test without it may call MakeGame itself); `withTarget` (with the context): a render target
    // is made last in SetUp and dropped first in TearDown.
    ShippedPackGame(bool withContext, bool withGame, bool withTarget = false)
        : m_withContext(withContext), m_withGame(withGame), m_withTarget(withContext && withTarget)
    {
    }

    void SetUp() override
    {
        if (m_withContext && !gltest::Available())
            GTEST_SKIP() << "no GL context";
        ASSERT_EQ(olk::LogFacility::GetCurrent(), nullptr);
        facility = std::make_unique<olk::LogFacility>(this, &ShippedPackGame::Collect, "test");
        if (m_withContext) {
            world = std::make_unique<SceneWorld>(&gltest::Extensions());
            world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        } else {
            world = std::make_unique<SceneWorld>();
        }
        // The scene world brings an archive of its own; the pack takes its place until TearDown.
        pack = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                            olk::VFS_READ);
        ASSERT_TRUE(pack->IsValid());
        scratch = olk::g_vfs;
        olk::g_vfs = pack.get();
        if (m_withGame)
            MakeGame();
        if (m_withTarget && !HasFatalFailure()) {
            target = std::make_unique<SceneTarget>();
            ASSERT_TRUE(target->IsComplete());
        }
    }
    void TearDown() override
    {
        target.reset();
        if (m_withGame || root) {
            root.reset();
            CStratGame::SetGeosphereFactory(nullptr);
            CGameRoot::SetStratGameFactory(nullptr);
            CSkeletonType::SetEngineSkeletonManager(nullptr);
        }
        if (pack)
            olk::g_vfs = scratch;
        world.reset();
        pack.reset();
        facility.reset();
    }

    // The game root over the pack with its strategic game and globe, made through the real factories;
    // the game's services (installed while they live) answer with the test's options.
    void MakeGame()
    {
        if (!services)
            services = std::make_unique<strattest::TestServices>();
        services->config = &options;
        CGameRoot::SetStratGameFactory(&CStratGame::Create);
        CStratGame::SetGeosphereFactory(&MakeGeosphere);
        // The game's skeleton types load their engine skeletons from the scene world's manager.
        CSkeletonType::SetEngineSkeletonManager(&world->skeletons);
        root = std::make_unique<CGameRoot>();
        game = dynamic_cast<CStratGame*>(root->GetStratGame());
        ASSERT_NE(game, nullptr);
        globe = dynamic_cast<CGeosphere*>(game->GetGeosphere());
    }

    // Every report collected so far, one after the other: empty when there was none.
    std::string AllReports() const
    {
        std::string all;
        for (const std::string& report : reports)
            all += report;
        return all;
    }

    olk::CAssertReturnScope scope;
    std::unique_ptr<olk::LogFacility> facility;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<strattest::TestServices> services;
    ConfigFile options;
    std::unique_ptr<olk::CFatVirtualFileSystem> pack;
    olk::CFatVirtualFileSystem* scratch = nullptr;
    std::unique_ptr<CGameRoot> root;
    CStratGame* game = nullptr;
    CGeosphere* globe = nullptr;
    std::unique_ptr<SceneTarget> target;
    std::vector<std::string> reports;

private:
    static int Collect(uint32_t, const char* text, void* context)
    {
        static_cast<ShippedPackGame*>(context)->reports.push_back(text ? text : "");
        return 0;
    }

    bool m_withContext;
    bool m_withGame;
    bool m_withTarget;
};
