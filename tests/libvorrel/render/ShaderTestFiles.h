#pragma once

// A scratch folder of the test (tests/support/ScratchFolder.h) as the working directory while the
// object lives, with a working-directory file system over it for the managers under test. Files are
// written with CR LF line ends as the keyword loader expects of our data.

#include "olk/CVirtualFileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class ShaderTestFiles
{
public:
    ShaderTestFiles() : m_scratch(std::in_place) { m_fs = std::make_unique<olk::CVirtualFileSystem>(); }

    // Serves another folder (e.g. the game's data sources) instead of the scratch folder.
    explicit ShaderTestFiles(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
        m_fs = std::make_unique<olk::CVirtualFileSystem>();
    }

    ~ShaderTestFiles()
    {
        m_fs.reset();
        if (!m_scratch)
            std::filesystem::current_path(m_previous);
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
        WriteHostFile(path, crlf);
    }

private:
    std::optional<ScratchFolder> m_scratch;
    std::filesystem::path m_previous;
    std::unique_ptr<olk::CVirtualFileSystem> m_fs;
};
