#pragma once

#include <cstddef>

// The checked allocator. The program's ordinary new and new[] come here (this library replaces
// the global operators): a failed allocation is reported as "ErrorMemoryAlloc", which ends the
// process once the log facility exists. Before that (or inside a returning scope) the functions
// below return nullptr; the throwing forms of new then throw std::bad_alloc as the language
// requires, the nothrow forms return nullptr.
namespace olk {

void* Allocate(size_t size);        // exactly size bytes (0 gives a zero-byte block)
void* AllocateArray(size_t size);
void* ConstructInPlace(void* where);   // returns where; a null where is reported
void Release(void* block);          // null is ignored
void ReleaseInPlace(void* where);   // unwinding of a construction in place; null is reported

} // namespace olk
