#pragma once

#include "libvorrel/core/GLExtensions.h"

#include <GL/gl.h>
#include <GL/glext.h>

// The process-wide OpenGL entry points beyond the core functions that libGL exports for direct calls,
// one pointer per function, under the function's own name in namespace glext
// (glext::glActiveTextureARB). GLExtensions::HasExtension fills those of an extension that the driver
// reports; all others stay null. Renderers test the extension's flag in GLExtensions before they call
// through them. This table is the one place where GL functions are looked up by name.
namespace glext {

#define GL_ENTRY(extension, type, name) extern type name;
#include "libvorrel/core/GLEntryPointList.inc"
#undef GL_ENTRY

// Loads the entry points of the extension from the current context's GL library; those it lacks stay
// null. Nothing without a GL library (the headless platform).
void LoadEntryPoints(GLExtensions::Extension extension);

} // namespace glext
