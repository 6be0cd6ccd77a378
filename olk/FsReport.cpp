/*
 * Stores the caller's file and line before reporting, because ReportAssertionV reads them back
 * from the current facility.
 */
#include "olk/FsReport.h"

#include "olk/LogFacility.h"

#include <cstdarg>

namespace olk::fs_detail {

int Report(const char* file, int line, const char* format, ...)
{
    SetAssertLocation(file, line);
    va_list args;
    va_start(args, format);
    int result = ReportAssertionV(format, args);
    va_end(args);
    return result;
}

} // namespace olk::fs_detail
