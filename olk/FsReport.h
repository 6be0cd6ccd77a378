#pragma once

// The file systems report through the base library's assertion pair (location, then message). Once
// the log facility exists a report ends the process; before that it returns -1 and the caller takes
// its fallback, which every operation here defines.
#define OLK_FS_REPORT(...) ::olk::fs_detail::Report(__FILE__, __LINE__, __VA_ARGS__)

namespace olk::fs_detail {

int Report(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

} // namespace olk::fs_detail
