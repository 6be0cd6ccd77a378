/*
 * Passes a printf-style message with the caller's file and line to the log facility inside a
 * returning scope, so execution continues.
 */
#include "libvorrel/render/RenderLog.h"

#include "olk/LogFacility.h"

#include <cstdarg>

void LogRenderFailure(const char* file, int line, const char* format, ...)
{
    olk::CAssertReturnScope scope;
    olk::SetAssertLocation(file, line);
    va_list args;
    va_start(args, format);
    olk::ReportAssertionV(format, args);
    va_end(args);
}
