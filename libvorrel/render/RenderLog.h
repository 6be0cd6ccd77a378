#pragma once

#include "olk/LogFacility.h"

// Writes a reason to the log without ending the program: for failures that the rendering
// resources answer with their own fallback (a shader the driver refuses, a malformed material list).
// The report is made inside a returning scope, so it reaches the log facility's callback, carries
// the calling file and line, and returns.
#define RENDER_LOG(...)                          \
    do {                                         \
        ::olk::CAssertReturnScope renderLogScope; \
        OLK_REPORT(__VA_ARGS__);                  \
    } while (0)
