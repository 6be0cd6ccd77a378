// Window definitions of the packed game data that the shell finds controls in by name: each reads
// with the GUI definition reader and holds every control its window looks up; the lists hold the
// item templates their windows fill them from; the options window is the generator's output and has
// a control for every option and a key button for every key-map entry.
#include "game/shell/screens/CGUIMapList.h"
#include "game/shell/screens/COptionList.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tools/keymapgen/OptionsWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct WindowCase
{
    const char* file;
    const char* name;   // the window's own name: the section its texts are translated in
    std::vector<const char*> controls;
};

const WindowCase WINDOWS[] = {
    // The main menu: its eight buttons and two labels.
    {"Share/Configs/Interface/MainMenuWnd_opt.txt", "MainMenuWnd",
     {"ButtonResumeGame", "ButtonStartNewGame", "ButtonProfiles", "ButtonLoadGame", "ButtonOptions",
      "ButtonCinematics", "ButtonCredits", "ButtonQuit", "LabelVersion", "LabelName"}},
    // The system menu of both layers: its six buttons.
    {"Share/Configs/Interface/SystemMenuWnd_opt.txt", "SystemMenuWnd",
     {"ButtonResumeGame", "ButtonSaveGame", "ButtonLoadGame", "ButtonOptions", "ButtonSaveQuitToMainMenu",
      "ButtonQuitToMainMenu"}},
    // The profiles window: both containers, the list, the name, the two radio groups and its buttons.
    {"Share/Configs/Interface/ProfilesWnd_opt.txt", "ProfilesWnd",
     {"ContainerSelect", "ContainerNew", "ListboxProfiles", "Editbox", "RadiobuttonDifficulty", "RadiobuttonSort",
      "CheckboxRunTutorial", "ButtonNewGame", "ButtonSelectGame", "ButtonDeleteGame", "ButtonBack", "ButtonOK",
      "ButtonCancel"}},
    // The load/save window: the tab sheet and its two pages with their indicators, lists and buttons.
    {"Share/Configs/Interface/LoadSaveWnd_opt.txt", "LoadSaveWnd",
     {"TabSheetLoadSave", "SheetLoad", "SheetSave", "CheckboxLoad", "CheckboxSave", "ListboxLoad", "ListboxSave",
      "EditboxSaveName", "RadiobuttonSort", "ButtonLoad", "ButtonSave", "ButtonDelete", "ButtonCancel"}},
    // The options window: its tab sheet and pages, the buttons and the controls the code names.
    {"Share/Configs/Interface/OptionsWnd_opt.txt", "OptionsWnd",
     {"TabSheet horizontal", "SheetSystem", "SheetStrategic", "SheetTactical", "SheetKeyMap", "ButtonOK",
      "ButtonCancel", "ButtonSystemDefault", "ButtonStrategicDefault", "ButtonTacticalDefault", "ButtonKeyDefault",
      "sbGamma", "sbVideoMode", "sbAntialiasing", "LisboxGUIMap", "GUIMapItem"}},
    // The cinematics window has no control the code names; the video is its model.
    {"Share/Configs/Interface/CinematicsWnd.txt", "CinematicsWnd", {}},
    // The loading screen: its progress bar and its message line.
    {"Share/Configs/Interface/LoadingScreenWnd_opt.txt", "LoadingScreenWnd", {"Complex Bar", "ControlLabel"}},
    // The tutorial window: the page body, the switch, the page label and the three buttons.
    {"Share/Configs/Interface/TutorialWnd_opt.txt", "TutorialWnd",
     {"text", "TurnOff", "LabelPage", "ButtonNext", "ButtonPrevious", "ButtonCancel"}},
    // The key-code scan dialog: its caption and its two buttons.
    {"Share/Configs/Interface/KeycodeScanDlgWnd_opt.txt", "KeycodeScanDlgWnd",
     {"_Caption", "ButtonCancel", "ButtonUnassign"}},
    // The message dialog: caption, body, icons, the check box and every button of its flags.
    {"Share/Configs/Interface/ZUNDialogWnd_opt.txt", "ZUNDialogWnd",
     {"_Caption", "LabelBodyText", "LabelIcon", "IconAlert", "IconBan", "IconEvent", "CheckboxDoNotShowAgain",
      "ButtonCancel", "ButtonOK", "ButtonYes", "ButtonNo", "ButtonConfirm", "ButtonChangeAnyways",
      "ButtonUnassignOld"}},
    // The scroll dialog: caption, the scrolling body, icons, the check box and its buttons.
    {"Share/Configs/Interface/ScrollDialogWnd_opt.txt", "ScrollDialogWnd",
     {"_Caption", "ListboxText", "text", "LabelIcon", "IconAlert", "IconBan", "IconEvent", "CheckboxDoNotShowAgain",
      "ButtonConfirm", "ButtonCenterAndPause", "ButtonEquipment", "ButtonManufacture", "ButtonResearch",
      "ButtonGlossary", "ButtonBaseManagement"}},
    // The load-items dialog: its two buttons, the two labels and the amount slider.
    {"Strategic/Configs/Interface/LoadItemsWnd_opt.txt", "LoadItemsWnd",
     {"_Caption", "ButtonYes", "ButtonCancel", "LabelLoad", "LabelUnload", "sbAmount"}},
    // The tooltip: its text and the frame pieces around it.
    {"Share/Configs/Interface/TooltipWndZUN_opt.txt", "TooltipWndZUN",
     {"Text", "Top", "TopRight", "Right", "BottomRight", "Down", "BottomLeft", "Left"}},
    // The console: its tab sheet and three pages, the terminal with its edit line and log, the console
    // log, and the tree log (the application gives it its log types) with its trees and menu.
    {"Share/Configs/Interface/System/ApplicationConsoleWnd.txt", "ApplicationConsole",
     {"_TabSheet", "Sheet 0", "Sheet 1", "Sheet 2", "Terminal", "_EditLine", "_MessageLog", "_ConsoleLog", "TreeLog",
      "LogTree", "TypeTree", "PopupMenu", "TypeShowForce"}},
};

// The packed game data as the archive the program reads through.
class ShippedWindows : public testing::Test
{
protected:
    void SetUp() override
    {
        archive = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                               olk::VFS_READ);
        ASSERT_TRUE(archive->IsValid());
        previous = olk::g_vfs;
        olk::g_vfs = archive.get();
    }
    void TearDown() override { olk::g_vfs = previous; }

    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    olk::CFatVirtualFileSystem* previous = nullptr;
    olk::CAssertReturnScope returning;
};

CGUIListBox* ListBox(CGUIWnd& window, const char* name)
{
    return dynamic_cast<CGUIListBox*>(window.FindChild(name));
}

TEST_F(ShippedWindows, DefinitionsHoldTheControlsTheirWindowsFind)
{
    for (const WindowCase& test : WINDOWS) {
        SCOPED_TRACE(test.file);
        CGUIWnd window(nullptr);
        ASSERT_EQ(window.LoadDefinition(test.file), 0);
        EXPECT_STREQ(window.GetNameText(), test.name);
        for (const char* control : test.controls)
            EXPECT_NE(window.FindChild(control), nullptr) << control;
    }
}

// The message dialog's body breaks its lines within the body (the mission's end and the leaving
// questions are longer than one line of it, and their lists begin with a line break).
TEST_F(ShippedWindows, MessageDialogBodyBreaksItsLinesWithinItself)
{
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinition("Share/Configs/Interface/ZUNDialogWnd_opt.txt"), 0);
    CGUIDrawable* body = CGUIDrawable::AsDrawable(window.FindChild("LabelBodyText"));
    ASSERT_NE(body, nullptr);
    const CGUITextModel* text = body->GetTextModel();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsHypertext());
    EXPECT_GT(text->GetWidthLimit(), 0);
    EXPECT_LE(text->GetWidthLimit(), body->GetWidth());
}

// The lists that the windows fill add items from their templates, with the children the windows
// write into.
TEST_F(ShippedWindows, ListsMakeItemsFromTheTemplatesTheirWindowsName)
{
    struct ListCase
    {
        const char* file;
        const char* list;
        std::vector<const char*> children;
    };
    const ListCase lists[] = {
        {"Share/Configs/Interface/ProfilesWnd_opt.txt", "ListboxProfiles",
         {"LabelDiff", "LabelName", "LabelSystemTime", "LabelGameTime"}},
        {"Share/Configs/Interface/LoadSaveWnd_opt.txt", "ListboxLoad", {"Name", "ST", "SysTime", "GameTime"}},
        {"Share/Configs/Interface/LoadSaveWnd_opt.txt", "ListboxSave", {"Name", "ST", "SysTime", "GameTime"}},
    };
    for (const ListCase& test : lists) {
        SCOPED_TRACE(test.list);
        CGUIWnd window(nullptr);
        ASSERT_EQ(window.LoadDefinition(test.file), 0);
        CGUIListBox* list = ListBox(window, test.list);
        ASSERT_NE(list, nullptr);
        list->Clear();
        CGUIControl* item = list->AddNamedItem("ControlItem", "ControlItem", true);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list->GetItemCount(), 1);
        for (const char* child : test.children)
            EXPECT_NE(item->FindChild(child), nullptr) << child;
    }
    // The options window's screen-mode and smoothing boxes add their items from the template "01".
    CGUIWnd options(nullptr);
    ASSERT_EQ(options.LoadDefinition(keymapgen::OPTIONS_WINDOW_FILE), 0);
    for (const char* name : {"sbVideoMode", "sbAntialiasing"}) {
        auto* box = dynamic_cast<CGUISelectBox*>(options.FindChild(name));
        ASSERT_NE(box, nullptr) << name;
        box->Clear();
        EXPECT_NE(box->AddItem("01", true), nullptr) << name;
    }
}

// The options window is what keymapgen writes; it has the control of every option by its guiName
// and both key buttons of every key-map entry.
TEST_F(ShippedWindows, OptionsWindowHoldsEveryOptionAndKeyButton)
{
    std::ifstream shipped(std::string(TESSARINE_SOURCE_DIR) + "/data/" + keymapgen::OPTIONS_WINDOW_FILE,
                          std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text == keymapgen::OptionsWindowFile()) << "run \"keymapgen data\" after changing its table";
    EXPECT_EQ(keymapgen::OptionsWindowFile(), keymapgen::OptionsWindowFile());

    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinition(keymapgen::OPTIONS_WINDOW_FILE), 0);
    COptionList options;
    ASSERT_EQ(options.LoadFile(archive.get(), "share/configs/option.txt", 1), 0);
    ASSERT_FALSE(options.Records().empty());
    for (const auto& option : options.Records())
        EXPECT_NE(window.FindChild(option.guiName.c_str()), nullptr) << option.guiName.c_str();
    CGUIMapList keyMap;
    ASSERT_EQ(keyMap.LoadFile(archive.get(), "share/configs/guimap.txt", 1), 0);
    ASSERT_FALSE(keyMap.Records().empty());
    for (const SubGUIMap& row : keyMap.Records()) {
        EXPECT_NE(window.FindChild(row.guiNamePrimary.c_str()), nullptr) << row.guiNamePrimary.c_str();
        EXPECT_NE(window.FindChild(row.guiNameSecondary.c_str()), nullptr) << row.guiNameSecondary.c_str();
    }
    CGUIListBox* list = ListBox(window, "LisboxGUIMap");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), int(keyMap.Records().size()));
}

} // namespace
