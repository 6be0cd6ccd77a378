#pragma once

// The tutorial's opening mission in the running game application, driven by the player's pointer:
// the platform's mouse messages go to the game's main window, through the window manager to the
// tactical window and its key map to the mission. The fixture of the running tests that click: the
// frame's pump, a click at a window pixel, the pixel that shows a world point, a field on the screen
// a few steps from a soldier, and the settled mission with its units, map and unit seam.

#include "game/map/platforms/CPlatformMng.h"
#include "game/shell/app/CGameApp.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/core/CTactUnitSeam.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/unit/CTactUnit.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatInput.h"
#include "platform/PlatKeys.h"
#include "platform/PlatMessage.h"
#include "platform/PlatWindow.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace tacttest {

class RunningOrdersFixture : public RunningMissionFixture
{
protected:
    plat::WindowHandle Handle() const { return shell.window->GetWindowHandle(); }

    // The platform's messages waiting for the window are handled as the program's loop handles
    // them, then one whole frame of the application runs.
    void Pump()
    {
        plat::Message message;
        for (int k = 0; k < 64 && plat::PeekMessage(message, nullptr, 0, 0, plat::PM_NOREMOVE); ++k)
            shell.App().PumpMessage();
        shell.App().Idle();
    }

    // The pointer moved to the pixel (from the window's top left), then the button pressed and let
    // go there, a frame after each.
    void Click(int button, int x, int y)
    {
        plat::InjectMouseMove(Handle(), x, y);
        Pump();
        plat::InjectMouseButton(Handle(), button, true, x, y);
        Pump();
        plat::InjectMouseButton(Handle(), button, false, x, y);
        Pump();
    }

    // The window pixel (from the top left) that shows a world point through the main scene's camera.
    bool PixelOf(const CTactGame& game, const Vector3& point, int& x, int& y) const
    {
        const CTactScene* scene = game.GetOwnMainScene();
        UScene* engine = scene ? scene->GetScene() : nullptr;
        if (!engine || !engine->GetCurrentCamera())
            return false;
        float sx = -1.0f, sy = -1.0f, depth = 0.0f;
        engine->ProjectPoint(point, &sx, &sy, &depth);
        const int width = shell.window->GetClientWidth();
        const int height = shell.window->GetClientHeight();
        x = int(std::lround(sx));
        y = height - int(std::lround(sy));
        return depth > 0.0f && depth < 1.0f && x > 8 && x < width - 8 && y > 8 && y < height - 8;
    }
    // A field at least `steps` steps (of the four straight directions) from where the soldier will
    // stand, where he can stand, whose centre shows on the screen at (x, y) and that `accept` takes
    // (by its centre); no field (pId -1) when none does.
    SFieldId FieldInView(const CTactGame& game, CPlatformMng& platforms, const CTactUnit& soldier, int steps, int& x,
                         int& y, const std::function<bool(const Vector3&)>& accept = {}) const
    {
        const SFieldId standing = soldier.GetLastPlannedField();
        std::vector<std::pair<SFieldId, int>> open = {{standing, 0}};
        std::set<std::tuple<int, int, int>> seen = {{standing.pId, standing.x, standing.y}};
        for (size_t k = 0; k < open.size() && k < 4000; ++k)
            for (int d = 0; d < 8; d += 2) {
                SFieldId next;
                if (!platforms.GetNeighbourField(open[k].first, d, next) ||
                    !seen.insert({next.pId, next.x, next.y}).second || !soldier.CanStandAt(next, false))
                    continue;
                open.emplace_back(next, open[k].second + 1);
                Vector3 centre;
                if (open[k].second + 1 >= steps && soldier.CanStandAt(next, true) &&
                    platforms.GetFieldPosition(next, centre) && PixelOf(game, centre, x, y) &&
                    (!accept || accept(centre)))
                    return next;
            }
        return SFieldId();
    }
    // The tutorial's mission entered, its box closed and the camera settled; the mission, its units,
    // map and unit seam at hand.
    void EnterSettled()
    {
        EnterTutorial();
        if (HasFatalFailure())
            return;
        game = CTactGame::GetCurrent();
        ASSERT_NE(game, nullptr);
        units = MissionUnits();
        ASSERT_NE(units, nullptr);
        platforms = dynamic_cast<CPlatformMng*>(game->GetManager(TMS_PLATFORM));
        ASSERT_NE(platforms, nullptr);
        seam = game->GetUnitSeam();
        ASSERT_NE(seam, nullptr);
        if (CGUIWnd* tutorial = shell.game->GetTutorialWnd())
            tutorial->Hide();
        for (int frame = 0; frame < 5; ++frame)
            Pump();
    }

    CTactGame* game = nullptr;
    CUnitMng* units = nullptr;
    CPlatformMng* platforms = nullptr;
    CTactUnitSeam* seam = nullptr;
};

}   // namespace tacttest
