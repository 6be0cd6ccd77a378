#pragma once

// A fresh folder for one test, made the working directory while the object lives and removed with all
// it holds afterwards. It lies in the working directory the test starts in (the test executable's
// build folder) and is named after the running test and the process, so that test processes running
// side by side never meet.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("scratch-") + (info ? info->test_suite_name() : "suite") + "-" +
                           (info ? info->name() : "test") + "-" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/')   // parameterised tests
                c = '_';
        m_previous = std::filesystem::current_path();
        m_path = m_previous / name;
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder's absolute path.
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// Writes the bytes to a file of the machine's file system, making its folders.
inline void WriteHostFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The bytes of a file of the machine's file system; empty when it cannot be read.
inline std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
