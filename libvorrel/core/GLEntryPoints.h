#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// The process-wide OpenGL extension entry points, one pointer per function, under the function's
// own name in namespace glext (glext::glActiveTextureARB). GLExtensions::HasExtension fills those of
// an extension that the driver reports; all others stay null. Renderers test the extension's flag in
// GLExtensions before they call through them.
namespace glext {

#define GL_ENTRY(extension, type, name) extern type name;
#include "libvorrel/core/GLEntryPointList.inc"
#undef GL_ENTRY

} // namespace glext
