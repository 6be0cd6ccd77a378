// What the record harnesses share: their seeds are record trees saved the way the game saves them.
#pragma once

#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"

namespace fuzzsupport {

// Saves root with the content mask into the file name of the working directory.
template <class Root>
void SaveRecord(const char* name, Root& root, int mask)
{
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = name;
    SaveRecordFile(&workingDirectory, path, root, mask);
}

} // namespace fuzzsupport
