#pragma once

// Writes a reason to the log without ending the program: for failures that the rendering
// resources answer with their own fallback (a shader the driver refuses, a malformed material list).
// The report goes through the assertion facility inside a returning scope, so it reaches the log
// facility's callback and returns.
void LogRenderFailure(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define RENDER_LOG(...) LogRenderFailure(__FILE__, __LINE__, __VA_ARGS__)
