/*
 * Creates, selects and frees colour cursors, each a heap record with its size and, under SDL, a
 * native cursor. The selected handle is kept in one static, which SetCursor updates even when no
 * backend runs. DestroyCursor goes through SetCursor to drop the selection before the record is
 * freed.
 */
#include "platform/PlatCursor.h"

#include "platform/PlatInternal.h"
#include "platform/PlatWindow.h"

#include <SDL.h>

namespace plat {

struct CursorTag
{
    int width = 0;
    int height = 0;
    SDL_Cursor* sdl = nullptr;   // none on the headless backend
};

namespace {

CursorHandle s_current = nullptr;

} // namespace

CursorHandle CreateColorCursor(const uint32_t* argb, int width, int height, int hotspotX, int hotspotY)
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || !argb || width <= 0 || height <= 0 || width > 1024 || height > 1024 || hotspotX < 0 ||
        hotspotY < 0 || hotspotX >= width || hotspotY >= height)
        return nullptr;
    auto* cursor = new CursorTag;
    cursor->width = width;
    cursor->height = height;
    if (backend->Kind() == Backend::Sdl) {
        // SDL only reads the pixels while it makes the cursor: the caller's buffer serves as they are.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            cursor->sdl = SDL_CreateColorCursor(surface, hotspotX, hotspotY);
            // The surface only wraps argb, so freeing it leaves the caller's pixels alone.
            SDL_FreeSurface(surface);
        }
        // Covers a failed surface as well as a failed cursor: under SDL no handle is given out
        // without a native cursor.
        if (!cursor->sdl) {
            delete cursor;
            return nullptr;
        }
    }
    return cursor;
}

void SetCursor(CursorHandle cursor)
{
    s_current = cursor;
    detail::BackendImpl* backend = detail::CurrentBackend();
    if (!backend || backend->Kind() != Backend::Sdl)
        return;
    // Null and a record without a native cursor both select the default one.
    SDL_SetCursor(cursor && cursor->sdl ? cursor->sdl : SDL_GetDefaultCursor());
}

CursorHandle GetCursor()
{
    return s_current;
}

void DestroyCursor(CursorHandle cursor)
{
    if (!cursor)
        return;
    // Must come before the frees, or s_current would keep pointing at the deleted record.
    if (s_current == cursor)
        SetCursor(nullptr);
    if (cursor->sdl)
        SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

bool GetCursorSize(CursorHandle cursor, int& width, int& height)
{
    if (!cursor)
        return false;
    width = cursor->width;
    height = cursor->height;
    return true;
}

} // namespace plat
