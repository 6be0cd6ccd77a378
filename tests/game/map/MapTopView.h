#pragma once

// The map's debug views drawn on Mesa into a 256 x 256 target, looked at from above with one world
// unit per pixel, and the pixels read back by world position.

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace maptest {

class MapTopView : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        target = std::make_unique<SceneTarget>();
        ASSERT_TRUE(target->IsComplete());
    }

    // The target's lower left corner at (x0, y0), looking down, cleared to a grey level (0: black).
    void View(float x0, float y0, float ground = 0.0f)
    {
        target->Clear();
        if (ground > 0.0f) {
            glClearColor(ground, ground, ground, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x0, x0 + SceneTarget::SIZE, y0, y0 + SceneTarget::SIZE, -500, 500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        origin = {x0, y0};
    }
    std::array<int, 3> At(const std::vector<uint8_t>& pixels, float x, float y) const
    {
        const int px = int(x - origin[0]), py = int(y - origin[1]);
        const uint8_t* p = &pixels[(size_t(py) * SceneTarget::SIZE + size_t(px)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Whether a pixel within r of (x, y) has the colour (each channel within 40).
    bool Near(const std::vector<uint8_t>& pixels, float x, float y, int r, std::array<int, 3> colour) const
    {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const auto c = At(pixels, x + float(dx), y + float(dy));
                if (std::abs(c[0] - colour[0]) < 40 && std::abs(c[1] - colour[1]) < 40 &&
                    std::abs(c[2] - colour[2]) < 40)
                    return true;
            }
        return false;
    }

    std::unique_ptr<SceneTarget> target;
    std::array<float, 2> origin{};
};

}   // namespace maptest
