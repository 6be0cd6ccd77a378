#pragma once

#include "olk/LogFacility.h"

// Misuse found by the rendering resources is reported at the calling line: the report ends the
// process once the log facility exists; when it returns (no facility yet, or inside a returning
// scope) the value is -1, which the caller returns as its failure. Same as OLK_REPORT, the spelling
// that new code uses.
#define RENDER_REPORT(...) OLK_REPORT(__VA_ARGS__)
