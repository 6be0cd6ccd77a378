#pragma once

// A fresh scratch folder as working directory with a new archive in it as the program's global file
// system, for tests of resources that are read and written by file name. One per test.

#include "tests/support/ScratchFolder.h"

#include <memory>
#include <string>

namespace olk { class CFatVirtualFileSystem; }

class ResourceArchive
{
public:
    ResourceArchive();
    ~ResourceArchive();
    ResourceArchive(const ResourceArchive&) = delete;
    ResourceArchive& operator=(const ResourceArchive&) = delete;

    void Write(const char* name, const std::string& bytes);
    std::string Read(const char* name) const;   // "<missing>" when the file does not exist

private:
    ScratchFolder m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};
