#pragma once

// Misuse found by the rendering resources goes through the assertion facility with the source
// location of the caller: the report ends the process once the log facility exists. When the report
// returns (no facility yet, or inside a returning scope) the macro evaluates to -1, which the caller
// returns as its failure.
int RenderReport(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

#define RENDER_REPORT(...) RenderReport(__FILE__, __LINE__, __VA_ARGS__)
