#pragma once

#include "olk/CAString.h"

#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

// The cursor list file: the record "Cursor" holding the array "ListOfCursor" of "SubCursor" records
// {"id" INT, "name" STR, "context" STR, "file" STR}, on the named-record framing of CMDSStream
// (MDSRecords.h). The results are those of MDSRecords.h (0, or a negative code). A list file can come
// from a patch archive: LoadCursorList reads inside the returning scope and reports what failed.

struct SubCursor
{
    int id = 0;
    olk::CAString name;
    olk::CAString context;   // read and kept, not used
    olk::CAString file;      // the cursor file or texture in the data archives
};

// One element, framed as "SubCursor RECORD" ... "END_OF_SubCursor".
int SerializeSubCursor(int flags, CMDSStream* stream, SubCursor& entry);
// The array field: its name, "ARRAY", the count, the elements, "END_OF_" and the name. A failed read
// leaves the vector as it was; with clear the vector holds only what was read.
int ReadSubCursorArray(int flags, CMDSStream* stream, const char* name, std::vector<SubCursor>& entries,
                       bool clear);
int WriteSubCursorArray(int flags, CMDSStream* stream, const char* name, const std::vector<SubCursor>& entries);
// The whole "Cursor" record; loading clears the vector first.
int SerializeCursorList(int flags, CMDSStream* stream, std::vector<SubCursor>& entries);

// Reads the named list file of the file system (null: the global archive) into entries: 0, or -1 with
// a report and entries unchanged.
int LoadCursorList(olk::CVirtualFileSystem* fs, const char* fileName, std::vector<SubCursor>& entries);
