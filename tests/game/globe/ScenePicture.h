#pragma once

// What the scene picture tests share: a view matrix looking at the origin and the pixel a world
// point projects to, a PNG of a picture read back from the tests' target, written below the build
// folder for a person to look at, and the count of pixels that differ from the background the
// target was cleared to.

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "tests/libvorrel/scene/SceneTarget.h"

#include <FreeImage.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace scenepicture {

// World to eye for a camera at eye looking at the origin, +z up.
inline Matrix4 ViewFrom(double ex, double ey, double ez)
{
    double back[3] = {ex, ey, ez};
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
    for (double& c : back)
        c /= length;
    double right[3] = {-back[1], back[0], 0};
    const double rl = std::sqrt(right[0] * right[0] + right[1] * right[1]);
    for (double& c : right)
        c /= rl;
    const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                          back[0] * right[1] - back[1] * right[0]};
    Matrix4 m;
    m.SetIdentity();
    for (int col = 0; col < 3; ++col) {
        m[4 * col + 0] = float(right[col]);
        m[4 * col + 1] = float(up[col]);
        m[4 * col + 2] = float(back[col]);
    }
    m.SetTranslation(0, 0, -float(length));
    return m;
}

// The pixel of a world point for a symmetric perspective of fovy degrees over the square target.
inline std::array<int, 2> ProjectToPixel(const Matrix4& view, float fovy, const Vector3& point)
{
    Vector4 eye;
    view.Transform(Vector4(point.x, point.y, point.z, 1), eye);
    const double f = 1.0 / std::tan(fovy * 3.14159265358979323846 / 360.0);
    const double ndcX = f * eye.x / -eye.z, ndcY = f * eye.y / -eye.z;
    return {int(std::floor((ndcX + 1) * 0.5 * SceneTarget::SIZE)), int(std::floor((ndcY + 1) * 0.5 * SceneTarget::SIZE))};
}

// Writes the target's pixels (rows from the bottom, RGBA) as an RGB PNG named name in the pictures
// folder; the file's path, empty when it could not be written.
inline std::string WritePng(const std::vector<uint8_t>& pixels, const char* name)
{
    std::error_code error;
    const std::filesystem::path folder(TESSARINE_PICTURE_DIR);
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / name).string();
    const int size = SceneTarget::SIZE;
    FIBITMAP* bitmap = FreeImage_Allocate(size, size, 24);
    if (!bitmap)
        return {};
    // FreeImage keeps its rows from the bottom too, each pixel blue, green, red.
    for (int y = 0; y < size; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * size + size_t(x)) * 4];
            row[x * 3 + FI_RGBA_RED] = p[0];
            row[x * 3 + FI_RGBA_GREEN] = p[1];
            row[x * 3 + FI_RGBA_BLUE] = p[2];
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
    FreeImage_Unload(bitmap);
    return saved ? path : std::string();
}

// Pixels whose colour differs from the background by more than a step of 8 in some channel.
inline int CountDiffering(const std::vector<uint8_t>& pixels, std::array<int, 3> background)
{
    int count = 0;
    for (int y = 0; y < SceneTarget::SIZE; ++y)
        for (int x = 0; x < SceneTarget::SIZE; ++x) {
            const std::array<int, 3> c = SceneTarget::At(pixels, x, y);
            for (int i = 0; i < 3; ++i)
                if (std::abs(c[i] - background[i]) > 8) {
                    ++count;
                    break;
                }
        }
    return count;
}

}   // namespace scenepicture
