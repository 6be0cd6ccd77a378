#pragma once

#include "olk/LogFacility.h"

// A fault of the animation library that the game survives: the reason is handed to the log facility
// as a report inside a returning scope, so it is logged and the caller goes on with its fallback.
#define VELK_LOG(...)                                                                              \
    do {                                                                                           \
        ::olk::CAssertReturnScope velkReturning_;                                                  \
        OLK_REPORT(__VA_ARGS__);                                                                   \
    } while (0)
