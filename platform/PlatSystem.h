#pragma once

#include <string>

// Facts about the machine and the process, and the message box of last resort.
namespace plat {

std::string GetComputerName();   // host name; "localhost" when unknown
std::string GetUserName();       // login name; "user" when unknown

// Message box flags (values as the engine passes them).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr int IDOK = 1;

// Shows a modal box when a display exists; otherwise writes "title: text" to standard error.
// Returns IDOK either way.
int MessageBox(const char* text, const char* title, unsigned flags);

} // namespace plat
