/*
 * Reports a printf-style message under the caller's file and line, yielding -1 if the report
 * returns.
 */
#include "libvorrel/render/RenderReport.h"

#include "olk/LogFacility.h"

#include <cstdarg>

int RenderReport(const char* file, int line, const char* format, ...)
{
    olk::SetAssertLocation(file, line);
    va_list args;
    va_start(args, format);
    olk::ReportAssertionV(format, args);
    va_end(args);
    return -1;
}
