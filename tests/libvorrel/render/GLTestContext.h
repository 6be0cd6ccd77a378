#pragma once

// The one real Mesa context of this folder's tests, made as the game makes its OpenGL windows: the
// platform layer's SDL backend (started here when nobody has started it), a hidden 64 x 64 window, a
// context of the platform layer and the window's extension record, which fills the engine's table of
// GL entry points. Made at the first call of Available and kept until all tests have run, or until a
// test takes the platform layer to itself (ReleasePlatform, or its own shutdown of the layer): the next
// call makes them again. The driver stays loaded to the end, so that what it keeps until exit is told
// apart from our own leaks. Tests that need another driver set-up (hidden extensions) run in a child
// process.

#include "platform/PlatGL.h"

#include <cstdint>
#include <vector>

class GLExtensions;

namespace gltest {

constexpr int WIDTH = 64;
constexpr int HEIGHT = 64;

// Makes the context current with the GL's initial state (no framebuffer object, program, texture or
// buffer bound; every switch at its default; identity matrices), so that no test sees what an earlier
// one left. False when no context can be made.
bool Available();
// Deletes the context and its window and shuts the platform layer down when it was started here, for
// a test that starts the layer itself (a shown desktop window). Nothing when no context was made.
void ReleasePlatform();
// A new context on the same window, made current: a GL state and objects of its own, which go with it.
// Null when none can be made.
plat::GLContext MakeOwnContext();
// Deletes it and makes the shared context current again.
void DeleteOwnContext(plat::GLContext context);
// The extension record of the context, every known extension asked for. Only after Available.
const GLExtensions& Extensions();
const char* ExtensionString();
// Whether the driver reports the name, known to the engine or not.
bool HasExtension(const char* name);

// Clears colour and depth to black and sets an orthographic view of (-1..1)² with identity matrices.
void BeginFrame();
// The RGBA bytes of the window's back buffer, bottom row first.
std::vector<uint8_t> ReadPixels();
// Pixel at (x, y), y counted from the bottom: RGBA packed into one value 0xRRGGBBAA.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y);
unsigned GLErrorCode();   // glGetError

// The 2D texture drawn texel for texel (nearest, replace) into a framebuffer object of width x height
// and read back as RGBA8, rows from the bottom: what a shader would see, without asking the driver
// to read a compressed image back.
std::vector<uint8_t> DrawTexels(unsigned texture, int width, int height);

}
