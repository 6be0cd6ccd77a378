/*
 * Opens an archive, publishes it through olk::g_vfs and passes writes and reads on to it by name.
 */
#include "ResourceArchive.h"

#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/VfsFiles.h"

ResourceArchive::ResourceArchive()
{
    // The folder member is constructed first, so the relative name lands in the scratch folder.
    m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7);
    olk::g_vfs = m_archive.get();
}

ResourceArchive::~ResourceArchive()
{
    // Cleared before the archive goes, so the global is not left dangling.
    olk::g_vfs = nullptr;
    m_archive.reset();
}

void ResourceArchive::Write(const char* name, const std::string& bytes)
{
    WriteVfsFile(*m_archive, name, bytes);
}

std::string ResourceArchive::Read(const char* name) const
{
    return ReadVfsFile(*m_archive, name, false, "<missing>");
}
