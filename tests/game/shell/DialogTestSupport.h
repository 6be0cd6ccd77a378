/*
 * Builds GUI definition texts from string pieces and brings them into a running game. Button and
 * Label each return one component, the definition functions place them in a Window, and
 * StartWithDialogs writes the finished texts to the archive, starts the game and then lays the
 * archive over its data. That order matters: a dialog asked for before the last step would be made
 * without these definitions. The positions and sizes chosen here are also the numbers that the
 * dialog tests compare against.
 */
#pragma once

// The game application started with its dialog definitions replaced by the test's own: a patch
// archive in the working directory holds them, laid over the packed data, and the dialogs are made
// on first use after that. Key and mouse input reaches them through the window manager, as the
// desktop window delivers it.

#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ShellTestApp.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace dialogtest {

// The name serves as the caption too. With the fixed width of 60, buttons placed 70 apart (10, 80,
// 150, 220, 290) leave a gap of 10 and end at 350, inside the window's 420.
inline std::string Button(const char* name, int x, int y)
{
    return std::string("    BUTTON \"") + name + "\"\n      PROPERTIES\n        POSX " + std::to_string(x) + " POSY " +
           std::to_string(y) + " WIDTH 60 HEIGHT 20\n        TEXT \"" + name +
           "\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT\n      END_OF_PROPERTIES\n    END_OF_GUI_COMPONENT \"" +
           name + "\"\n";
}

// Takes the children as finished component texts, such as the three icons inside "LabelIcon", and
// leaves the CONTROLS block out when there are none.
inline std::string Label(const char* name, int x, int y, int w, int h, const std::string& children = "")
{
    std::string text = std::string("    LABEL \"") + name + "\"\n      PROPERTIES\n        POSX " + std::to_string(x) +
                       " POSY " + std::to_string(y) + " WIDTH " + std::to_string(w) + " HEIGHT " + std::to_string(h) +
                       "\n        TEXT \"\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT\n      END_OF_PROPERTIES\n";
    if (!children.empty())
        text += "      CONTROLS\n" + children + "      END_OF_CONTROLS\n";
    return text + "    END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

// Tests rely on these numbers: the message dialog must stay at (300, 200), and 220 is the height
// it never goes below.
inline std::string Window(const char* name, const std::string& controls)
{
    std::string text = std::string("WINDOW \"") + name +
                       "\"\n  PROPERTIES\n    POSX 300 POSY 200 WIDTH 420 HEIGHT 220\n    DUMMY_STYLE 5\n"
                       "    COLOR_BTNFACE 40 60 90\n  END_OF_PROPERTIES\n  CONTROLS\n" +
                       controls + "  END_OF_CONTROLS\nEND_OF_GUI_COMPONENT \"" + name + "\"\n";
    std::string crlf;
    // Runs after the controls are joined in, so the line ends of nested components are converted
    // along with the window's own.
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Defines every button, icon and check box at once; the flags of a run then decide which of them
// show. The body label's height of 60 is the designed body height that the tests calculate with.
inline std::string MessageDialogDefinition()
{
    const std::string icons = Label("IconAlert", 0, 0, 16, 16) + Label("IconBan", 0, 0, 16, 16) +
                              Label("IconEvent", 0, 0, 16, 16);
    return Window("ZUNDialogWnd",
                  Label("_Caption", 10, 4, 300, 20) + Label("LabelBodyText", 40, 30, 360, 60) +
                      Label("LabelIcon", 10, 30, 20, 20, icons) +
                      "    CHECKBOX \"CheckboxDoNotShowAgain\"\r\n      PROPERTIES POSX 10 POSY 100 WIDTH 16 HEIGHT 16 "
                      "END_OF_PROPERTIES\r\n    END_OF_GUI_COMPONENT \"CheckboxDoNotShowAgain\"\r\n" +
                      Button("ButtonCancel", 10, 150) + Button("ButtonOK", 80, 150) + Button("ButtonYes", 150, 150) +
                      Button("ButtonNo", 220, 150) + Button("ButtonConfirm", 290, 150) +
                      Button("ButtonChangeAnyways", 10, 180) + Button("ButtonUnassignOld", 80, 180));
}

// The body label "text" sits two levels down, in a scroll panel inside the list box, so that a
// long notice can scroll.
inline std::string ScrollDialogDefinition()
{
    const std::string icons = Label("IconAlert", 0, 0, 16, 16) + Label("IconBan", 0, 0, 16, 16) +
                              Label("IconEvent", 0, 0, 16, 16);
    const std::string listBox =
        "    LISTBOX \"ListboxText\"\n      PROPERTIES POSX 40 POSY 30 WIDTH 360 HEIGHT 80 VERTICAL END_OF_PROPERTIES\n"
        "      CONTROLS\n        SCROLLPANEL \"Panel\"\n"
        "          PROPERTIES POSX 0 POSY 0 WIDTH 360 HEIGHT 80 END_OF_PROPERTIES\n          CONTROLS\n" +
        Label("text", 0, 0, 340, 40) + "          END_OF_CONTROLS\n        END_OF_GUI_COMPONENT \"Panel\"\n"
        "      END_OF_CONTROLS\n    END_OF_GUI_COMPONENT \"ListboxText\"\n";
    return Window("ScrollDialogWnd",
                  Label("_Caption", 10, 4, 300, 20) + listBox + Label("LabelIcon", 10, 30, 20, 20, icons) +
                      "    CHECKBOX \"CheckboxDoNotShowAgain\"\n      PROPERTIES POSX 10 POSY 120 WIDTH 16 HEIGHT 16 "
                      "END_OF_PROPERTIES\n    END_OF_GUI_COMPONENT \"CheckboxDoNotShowAgain\"\n" +
                      Button("ButtonConfirm", 10, 150) + Button("ButtonCenterAndPause", 80, 150) +
                      Button("ButtonEquipment", 150, 150) + Button("ButtonManufacture", 220, 150) +
                      Button("ButtonResearch", 290, 150) + Button("ButtonGlossary", 10, 180) +
                      Button("ButtonBaseManagement", 80, 180));
}

inline std::string KeycodeScanDefinition()
{
    return Window("KeycodeScanDlgWnd", Label("_Caption", 10, 4, 300, 20) + Button("ButtonCancel", 10, 150) +
                                           Button("ButtonUnassign", 80, 150));
}

// Writes mod_dialogs.vfs with the files given (archive path, bytes).
inline void MakePatch(std::initializer_list<std::pair<const char*, std::string>> files)
{
    // The archive object ends with this function, before StartWithDialogs starts the game that
    // reads the file.
    olk::CFatVirtualFileSystem archive("mod_dialogs.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    for (const auto& [path, bytes] : files) {
        std::string dir = path;
        // Cuts the file name off: "Share/Configs/Interface/ZUNDialogWnd_opt.txt" leaves
        // "Share/Configs/Interface". The path must contain a slash, as erase throws on the npos
        // that rfind would return.
        dir.erase(dir.rfind('/'));
        archive.ForceDir(dir.c_str());
        const int handle = archive.Open(path, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        archive.Write(handle, bytes.data(), int(bytes.size()));
        archive.Close(handle);
    }
}

// Starts the game (no intro, dialogs made on first use) with the test's dialog definitions.
inline bool StartWithDialogs(ShellTestApp& shell, plat::Backend backend)
{
    MakePatch({{"Share/Configs/Interface/ZUNDialogWnd_opt.txt", MessageDialogDefinition()},
               {"Share/Configs/Interface/KeycodeScanDlgWnd_opt.txt", KeycodeScanDefinition()},
               {"Share/Configs/Interface/ScrollDialogWnd_opt.txt", ScrollDialogDefinition()}});
    // With "loadall" off no dialog is made during the start, which leaves time to add the patch
    // afterwards.
    const bool started = shell.Start(
        [](ConfigFile& config) {
            config.SetBool("nointro", true);
            config.SetBool("loadall", false);
        },
        backend);
    if (!started)
        return false;
    // The pattern "mod*.vfs" finds the mod_dialogs.vfs written above, and a result of 0 counts as
    // success. The global file system is used only after a successful start.
    return static_cast<olk::CFatVirtualFileSystem*>(olk::g_vfs)->InitPatchManager("mod*.vfs", false) == 0;
}

} // namespace dialogtest
