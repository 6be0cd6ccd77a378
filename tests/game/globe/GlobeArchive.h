#pragma once

// A scratch working directory with a fresh archive in it as the program's global file system, for
// globe tests that read their tables and shapes by archive path. One per test.

#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <memory>
#include <string>

class GlobeArchive
{
public:
    GlobeArchive() : m_archive(std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7))
    {
        olk::g_vfs = m_archive.get();
    }
    ~GlobeArchive() { olk::g_vfs = nullptr; }
    GlobeArchive(const GlobeArchive&) = delete;
    GlobeArchive& operator=(const GlobeArchive&) = delete;

    // Makes the file's folders first.
    void Write(const std::string& path, const std::string& bytes)
    {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            m_archive->ForceDir(path.substr(0, slash).c_str());
        WriteVfsFile(*m_archive, path.c_str(), bytes);
    }

private:
    ScratchFolder m_folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
};
