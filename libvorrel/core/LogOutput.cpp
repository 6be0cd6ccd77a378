/*
 * Forwards printf-style lines to one process-wide sink that the caller sets and keeps alive.
 */
#include "libvorrel/core/LogOutput.h"

#include "libvorrel/core/NullLogSink.h"

#include <cstdarg>

namespace {

NullLogSink* g_logOutput = nullptr;

constexpr int INFO_LEVEL = 7;

}   // namespace

void SetLogOutput(NullLogSink* sink)
{
    g_logOutput = sink;
}

NullLogSink* GetLogOutput()
{
    return g_logOutput;
}

void LogInfo(const char* format, ...)
{
    // Leaving before va_start means no va_end is owed here.
    if (!g_logOutput || !format)
        return;
    va_list args;
    va_start(args, format);
    g_logOutput->Record(INFO_LEVEL, 0, format, args);
    va_end(args);
}
