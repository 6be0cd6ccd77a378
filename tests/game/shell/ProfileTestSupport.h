#pragma once

// The game application started in a scratch working directory, so that its "Profiles" folder is the
// test's own, and helpers that read and write the player's files there as the player (or anyone
// who sends them) would.

#include "game/shell/saves/CProfileManager.h"
#include "tests/game/shell/ShellTestApp.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace profiletest {

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lines joined with CR LF, each ended by one.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

inline olk::CLocString Name(const char16_t* text)
{
    olk::CLocString name;
    name.SetText(olk::CWString(text));
    return name;
}

inline std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

// The profile info block as the files hold it, at the list's indentation.
inline std::string ProfileBlock(const char* base64, const char* folder, int number, const char* indent = "  ")
{
    const std::string in(indent);
    return in + "PROFILE_INFO\r\n" + in + "  NAME \"" + base64 + "\"\r\n" + in + "  DIR_NAME \"" + folder + "\"\r\n" + in +
           "  DIR_NAME_NUMBER " + std::to_string(number) + "\r\n" + in + "  DIFFICULTY 2\r\n" + in +
           "  SYSTEM_TIME 100\r\n" + in + "  LAST_MODIFIED 200\r\n" + in + "END_OF_PROFILE_INFO\r\n";
}

class ProfileFixture : public testing::Test
{
protected:
    // Starts the game application here; its profile manager reads what the test laid out first.
    void Start(const ShellTestApp::Configure& configure = nullptr)
    {
        ASSERT_TRUE(m_shell.Start([&](ConfigFile& config) {
            config.SetBool("nointro", true);
            if (configure)
                configure(config);
        })) << m_shell.Failure();
        profiles = m_shell.game->GetProfileManager();
        ASSERT_NE(profiles, nullptr);
    }

    // A second profile manager started as at the next run of the program, on the same folders.
    std::unique_ptr<CProfileManager> Restart()
    {
        auto next = std::make_unique<CProfileManager>();
        next->Init();
        return next;
    }

    ConfigFile& Config() { return *m_shell.App().GetConfig(); }
    ShellTestApp& Shell() { return m_shell; }

    ScratchFolder m_folder;   // first: the working directory while the application lives
    ShellTestApp m_shell;
    CProfileManager* profiles = nullptr;
};

} // namespace profiletest
