#pragma once

// What the scene picture tests share: a PNG of a picture read back from the tests' target, written
// below the build folder for a person to look at, and the count of pixels that differ from the
// background the target was cleared to.

#include "tests/libvorrel/scene/SceneTarget.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace scenepicture {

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
