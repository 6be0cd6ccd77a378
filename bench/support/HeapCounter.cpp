/*
 * Defines the C allocation functions for the whole program: calls go on to the C library, and
 * while g_heapCounting is set, malloc, calloc and realloc each add one to g_heapAllocations.
 */
#include "bench/support/HeapCounter.h"

#include <cstddef>

bool g_heapCounting = false;
long g_heapAllocations = 0;

// The C library's own entry points do the work.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size)
{
    if (g_heapCounting)
        ++g_heapAllocations;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    if (g_heapCounting)
        ++g_heapAllocations;
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    if (g_heapCounting)
        ++g_heapAllocations;
    return __libc_realloc(block, size);
}

// Frees leave the count alone, so it never goes down.
void free(void* block)
{
    __libc_free(block);
}
}
