#pragma once

// A virtual X display of 1024 x 768 for one test process, its number chosen by the server itself
// (Xvfb's -displayfd), so that tests running side by side never meet each other's windows or take
// each other's pointer. The server is told to end when the process does. Its users link X11.
//
// The server writes its number and then a line end; both writes must find the pipe open, or the
// server takes the broken pipe as fatal and exits after it has named a display. The whole line is
// therefore read before the pipe is closed, and a server that never takes a connection is ended and
// another one started.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace privatedisplay {

// Starts one server; its display name (":N") once it takes connections, else empty with the reason.
inline std::string StartServer(std::string& reason)
{
    int fds[2];
    if (pipe(fds) != 0) {
        reason = "no pipe for the display number";
        return {};
    }
    char logName[] = "/tmp/xvfb-log-XXXXXX";
    const int log = mkstemp(logName);
    const pid_t parent = getpid();
    const pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(0);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, 1);
        dup2(log >= 0 ? log : quiet, 2);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    if (server > 0) {
        char c = 0;
        for (;;) {
            const ssize_t got = read(fds[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || c == '\n')
                break;
            number += c;
        }
    }
    close(fds[0]);
    std::string name = number.empty() ? std::string() : ":" + number;
    // The server answers once it has set up its screen.
    bool answered = false;
    for (int attempt = 0; !name.empty() && attempt < 100 && !answered; ++attempt) {
        if (Display* display = XOpenDisplay(name.c_str())) {
            XCloseDisplay(display);
            answered = true;
        } else {
            usleep(100000);
        }
    }
    if (!answered) {
        reason = "Xvfb " + (name.empty() ? std::string("named no display") : name + " took no connection") + ":";
        if (FILE* file = log >= 0 ? std::fopen(logName, "r") : nullptr) {
            char line[256];
            while (std::fgets(line, sizeof line, file))
                reason += std::string(" ") + line;
            std::fclose(file);
        }
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        name.clear();
    }
    if (log >= 0) {
        close(log);
        unlink(logName);
    }
    return name;
}

// The process's own display, started at the first call and named by DISPLAY from then on; a few
// servers are tried. Without one, the display the process was given, if any. Empty reason on success.
inline bool Use(std::string* why = nullptr)
{
    static std::string reason;
    static const bool started = [] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string name = StartServer(reason);
            if (!name.empty()) {
                setenv("DISPLAY", name.c_str(), 1);
                reason.clear();
                return true;
            }
        }
        return false;
    }();
    if (why)
        *why = reason;
    return started || std::getenv("DISPLAY") != nullptr;
}

} // namespace privatedisplay
