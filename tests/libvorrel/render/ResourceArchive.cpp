#include "ResourceArchive.h"

#include "olk/CFatVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

ResourceArchive::ResourceArchive()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    m_previous = std::filesystem::current_path();
    m_folder = m_previous / (std::string("scratch-") + info->test_suite_name() + "-" + info->name() + "-" +
                                  std::to_string(getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
    m_archive = std::make_unique<olk::CFatVirtualFileSystem>("global.vfs", 7);
    olk::g_vfs = m_archive.get();
}

ResourceArchive::~ResourceArchive()
{
    olk::g_vfs = nullptr;
    m_archive.reset();
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void ResourceArchive::Write(const char* name, const std::string& bytes)
{
    const int handle = m_archive->Open(name, 22, false);
    ASSERT_GE(handle, 0) << name;
    EXPECT_EQ(m_archive->Write(handle, bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    m_archive->Close(handle);
}

std::string ResourceArchive::Read(const char* name) const
{
    const int handle = m_archive->Open(name, 1, false);
    if (handle < 0)
        return "<missing>";
    std::string bytes(static_cast<size_t>(m_archive->Length(handle)), '\0');
    m_archive->Read(handle, bytes.data(), static_cast<int>(bytes.size()));
    m_archive->Close(handle);
    return bytes;
}
