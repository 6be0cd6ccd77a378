#pragma once

// The options window's definition ("Share/Configs/Interface/OptionsWnd_opt.txt"): the tab sheet with
// its system, strategic, tactical and key-map pages, a control for every option of the option list
// (named by the option's guiName), and on the key-map page one list item per key-map entry holding
// the entry's description and its primary and secondary key buttons. The key-map page is made from
// the same table as the key-map list, so the two never disagree; keymapgen writes both files.

#include <string>

namespace keymapgen {

constexpr const char* OPTIONS_WINDOW_FILE = "Share/Configs/Interface/OptionsWnd_opt.txt";

// The definition: CR LF line ends, the layout of a GUI definition file.
std::string OptionsWindowFile();

} // namespace keymapgen
