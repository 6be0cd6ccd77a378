#pragma once

#include <cstdint>

// Colour pointer images. The SDL backend makes SDL colour cursors; the headless backend keeps a
// record of each image so that a program and its tests run the same calls. Creating, setting and
// destroying happen on the event thread (the main thread); a cursor must not be destroyed while it
// is set unless another is set first.
namespace plat {

struct CursorTag;
using CursorHandle = CursorTag*;

// argb: width * height pixels 0xAARRGGBB, top row first; the hot spot lies inside the image.
// Null when no backend is started, the arguments are out of range or the system refuses.
CursorHandle CreateColorCursor(const uint32_t* argb, int width, int height, int hotspotX, int hotspotY);
// Null restores the system's arrow.
void SetCursor(CursorHandle cursor);
CursorHandle GetCursor();   // the last one set, null for the arrow
void DestroyCursor(CursorHandle cursor);
// The size of a cursor's image; false for null.
bool GetCursorSize(CursorHandle cursor, int& width, int& height);

} // namespace plat
