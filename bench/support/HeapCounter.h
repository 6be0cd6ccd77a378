// Counts the heap blocks a benchmark's timed work takes: the program's malloc, calloc and realloc
// come here (the program's new, olk's allocator, comes to malloc too) and count while counting is
// on. A program that links this file has these entry points for all its code.
#pragma once

extern bool g_heapCounting;
extern long g_heapAllocations;
