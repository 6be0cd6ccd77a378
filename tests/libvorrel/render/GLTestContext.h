#pragma once

// A real Mesa context for the tests of this folder: one small visible SDL window with a compatibility
// context, made once per test process and current for every test. It stands in for the OpenGL window
// of the engine core in these tests and fills the engine's table of GL entry points.

#include <cstdint>
#include <vector>

namespace gltest {

constexpr int WIDTH = 64;
constexpr int HEIGHT = 64;

// False (with the reason in the failure message of the caller's GTEST_SKIP) when no context could be made.
bool Available();
const char* ExtensionString();
// Clears colour and depth to black and sets an orthographic view of (-1..1)² with identity matrices.
void BeginFrame();
// The RGBA bytes of the back buffer, bottom row first.
std::vector<uint8_t> ReadPixels();
// Pixel at (x, y), y counted from the bottom: RGBA packed into one value 0xRRGGBBAA.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y);
unsigned GLErrorCode();   // glGetError
// Fills the engine's table of entry points (GLEntryPoints.h) for the current context as the window's
// extension record does: the entry points of every known extension that the context reports. For
// contexts that tests make directly with SDL, outside the platform layer.
void LoadEntryPoints();

}
