/*
 * Asks the system for the host and user names, with a fixed fallback for each, and shows a message
 * through SDL or standard error. The functions are independent of each other and keep no state.
 */
#include "platform/PlatSystem.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace plat {

std::string GetComputerName()
{
    // The last byte stays zero, because gethostname need not terminate a name it had to cut.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::string GetUserName()
{
    // The re-entrant form: another thread may look up users at the same time.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0])
        return found->pw_name;
    // Reached when the user database has no entry or an empty name for the effective user.
    if (const char* env = std::getenv("USER"); env && env[0])
        return env;
    return "user";
}

int MessageBox(const char* text, const char* title, unsigned flags)
{
    // Null texts become empty ones, since both SDL and %s are to get real strings.
    text = text ? text : "";
    title = title ? title : "";
    const char* display = std::getenv("DISPLAY");
    bool shown = false;
    // The variable only has to exist: even an empty value turns the box off.
    if (display && display[0] && !std::getenv("TESSARINE_NO_MESSAGE_BOX")) {
        Uint32 kind = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        shown = SDL_ShowSimpleMessageBox(kind, title, text, nullptr) == 0;
    }
    // Covers both a box that was not tried and one that SDL failed to show.
    if (!shown)
        std::fprintf(stderr, "%s: %s\n", title, text);
    return IDOK;
}

} // namespace plat
