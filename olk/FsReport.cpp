#include "olk/FsReport.h"

#include <cstdarg>
#include <cstdio>

namespace olk::fs_detail {

int Report(const char* file, int line, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    (void)file;
    (void)line;
    return -1;
}

} // namespace olk::fs_detail
