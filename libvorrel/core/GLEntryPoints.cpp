/*
 * Expands one entry-point list twice: first into pointers that start null, then into per-extension
 * look-ups of each function by its own name.
 */
#include "libvorrel/core/GLEntryPoints.h"

#include "platform/PlatGL.h"

namespace glext {

#define GL_ENTRY(extension, type, name) type name = nullptr;
#include "libvorrel/core/GLEntryPointList.inc"
#undef GL_ENTRY

void LoadEntryPoints(GLExtensions::Extension extension)
{
#define GL_ENTRY(ext, type, name) \
    if (extension == GLExtensions::ext) \
        name = reinterpret_cast<type>(plat::GetGLProcAddress(#name));
#include "libvorrel/core/GLEntryPointList.inc"
#undef GL_ENTRY
}

} // namespace glext
