#pragma once

// A scratch folder in the test's working directory that becomes the working directory while the
// object lives, with a working-directory file system over it for the managers under test. Each test gets
// its own folder, so test processes running side by side do not meet. Files are written with CR LF
// line ends as the keyword loader expects of our data.

#include "olk/CVirtualFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

class ShaderTestFiles
{
public:
    ShaderTestFiles()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("scratch-") + (info ? info->test_suite_name() : "suite") + "-" +
                           (info ? info->name() : "test") + "-" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_previous = std::filesystem::current_path();
        m_path = m_previous / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        m_fs = std::make_unique<olk::CVirtualFileSystem>();
    }

    // Serves another folder (e.g. the game's data sources) instead of the scratch folder.
    explicit ShaderTestFiles(const std::filesystem::path& folder)
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        m_fs = std::make_unique<olk::CVirtualFileSystem>();
    }

    ~ShaderTestFiles()
    {
        m_fs.reset();
        std::filesystem::current_path(m_previous);
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }

    olk::CVirtualFileSystem* Fs() const { return m_fs.get(); }

    // Text with '\n' line ends, written with "\r\n".
    void Write(const std::string& path, const std::string& text) const
    {
        std::string crlf;
        for (char c : text) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        const std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << crlf;
    }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
    std::unique_ptr<olk::CVirtualFileSystem> m_fs;
};
