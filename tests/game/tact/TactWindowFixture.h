#pragma once

// The tutorial's opening mission drawn by the tactical window, for tests that look at the mission's
// pictures: the after-shot marks' manager made with the mission, frames played, pictures kept as PNG
// files, the colour of a kept picture where a world point shows, and the upright surfaces in view.

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "game/units/combat/CAfterShotMng.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/game/tact/RunningMissionFixture.h"

#include <FreeImage.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tacttest {

class TactWindowFixture : public RunningMissionFixture
{
protected:
    // The marks' manager is made with every mission, as the program's start registers it.
    void SetUp() override
    {
        CAfterShotMng::RegisterFactory();
        RunningMissionFixture::SetUp();
    }
    void TearDown() override
    {
        RunningMissionFixture::TearDown();
        CTactGame::SetManagerFactory(TMS_AFTER_SHOT_EFFECT, nullptr);
    }
    void Play(int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
            shell.App().Idle();
    }
    std::string Png(const char* name) const { return std::string(TESSARINE_PICTURE_DIR) + "/" + name + ".png"; }
    void Shot(const char* name) { RunningGlobe::Picture(name, "tact-window.tga"); }

    // The colour of the saved picture at the pixel a world point projects to; black off the picture.
    std::array<int, 3> PixelAt(const char* name, const Vector3& point, int dx = 0, int dy = 0) const
    {
        float x = 0, y = 0, depth = 0;
        scene->GetScene()->ProjectPoint(point, &x, &y, &depth);
        std::array<int, 3> colour{0, 0, 0};
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, Png(name).c_str(), 0);
        if (!bitmap)
            return colour;
        RGBQUAD pixel;
        const int px = int(x) + dx, py = int(y) + dy;
        if (px >= 0 && py >= 0 && FreeImage_GetPixelColor(bitmap, unsigned(px), unsigned(py), &pixel))
            colour = {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
        FreeImage_Unload(bitmap);
        return colour;
    }

    // The window points whose pick ray hits an upright surface, from the bottom of the window up:
    // u, v, the hit point.
    struct WallPoint
    {
        float u, v;
        Vector3 hit;
    };
    std::vector<WallPoint> FindWalls() const
    {
        std::vector<WallPoint> found;
        for (float y = 0.9f; y > 0.3f; y -= 0.02f)
            for (float x = 0.9f; x > 0.1f; x -= 0.02f) {
                Vector3 start, end, point, normal;
                int flags = -1;
                if (!scene->GetPickSegment(x, y, start, end))
                    continue;
                if (!scene->IntersectSegmentEx(start, end, &point, &normal, &flags))
                    continue;
                const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
                // An upright face standing above the ground (not the edge of the ground itself).
                if (!(length > 0.0f) || std::fabs(normal.z) / length > 0.2f || point.z < 40.0f)
                    continue;
                found.push_back({x, y, point});
            }
        return found;
    }

    // The tutorial's mission entered with its main scene, its tutorial box put away and the camera
    // settled on the squad.
    void EnterSettledMission()
    {
        ASSERT_NO_FATAL_FAILURE(EnterTutorial());
        game = CTactGame::GetCurrent();
        ASSERT_NE(game, nullptr);
        scene = dynamic_cast<CTactScene*>(game->GetMainScene());
        ASSERT_NE(scene, nullptr);
        if (CGUIWnd* tutorial = shell.game->GetTutorialWnd(); tutorial && !tutorial->IsHidden())
            tutorial->Hide();
        Play(30);
    }

    // The first soldier of the player's squad standing on the map; null for none.
    static CTactUnit* FirstPlacedPlayerUnit(const CUnitMng& units)
    {
        for (const auto& unit : units.GetUnits())
            if (unit && unit->IsPlacedPlayerUnit())
                return unit.get();
        return nullptr;
    }

    CTactGame* game = nullptr;
    CTactScene* scene = nullptr;
};

}   // namespace tacttest
