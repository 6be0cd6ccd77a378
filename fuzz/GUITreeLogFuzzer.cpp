// TREE_LOG blocks of GUI definitions (a patch archive can replace them): a window read from text,
// every log viewer refreshed over a small tree of log types, its type menu opened and every menu
// item's notification sent, records added and refreshed, the log cleared, the viewer cloned, and
// the window written back and read again.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GUIFuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LogTypes.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/dialogs/CGUITreeLog.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

// A small tree of log types and two records are built first, then a window is read from the input
// and searched for log viewers. Each viewer found is attached to the types, given the records,
// sent its menu events for three of the types, cloned, cleared and detached again. The viewers
// share one set of types and records, so whatever one of them changes there is what the next
// starts from. The window is written and read back after the last viewer has been detached.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("treelog.txt", std::string(
        "WINDOW \"W\" PROPERTIES WIDTH 300 HEIGHT 240 END_OF_PROPERTIES CONTROLS\r\n"
        "TREE_LOG \"TreeLog\" PROPERTIES WIDTH 280 HEIGHT 220 END_OF_PROPERTIES CONTROLS\r\n"
        "TEXT_TREE_VIEW \"LogTree\" PROPERTIES WIDTH 200 HEIGHT 100 VERTICAL END_OF_PROPERTIES CONTROLS\r\n"
        "SCROLLPANEL \"P\" PROPERTIES WIDTH 184 HEIGHT 100 END_OF_PROPERTIES CONTROLS\r\n"
        "TREE_CONTROL \"LogItem\" PROPERTIES WIDTH 184 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"LogItem\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\"\r\n"
        "SCROLLBAR \"B\" PROPERTIES POSX 184 WIDTH 16 HEIGHT 100 UP_DOWN_ORIENTATION END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"LogTree\"\r\n"
        "TEXT_TREE_VIEW \"TypeTree\" PROPERTIES POSY 110 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES CONTROLS\r\n"
        "SCROLLPANEL \"P\" PROPERTIES WIDTH 184 HEIGHT 100 END_OF_PROPERTIES CONTROLS\r\n"
        "TREE_CONTROL \"TypeItem\" PROPERTIES WIDTH 184 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"TypeItem\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"TypeTree\"\r\n"
        "POPUPMENU \"PopupMenu\" PROPERTIES VERTICAL TRUE END_OF_PROPERTIES CONTROLS\r\n"
        "MENUITEM \"TypeShow\" CONTROLS SUBMENU \"TypeShow\" CONTROLS\r\n"
        "MENUITEM \"TypeShowNo\" END_OF_GUI_COMPONENT \"TypeShowNo\"\r\n"
        "MENUITEM \"TypeShowParent\" END_OF_GUI_COMPONENT \"TypeShowParent\"\r\n"
        "MENUITEM \"TypeShowForce\" PROPERTIES CANCHECK TRUE END_OF_PROPERTIES END_OF_GUI_COMPONENT \"TypeShowForce\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"TypeShow\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"TypeShow\"\r\n"
        "MENUITEM \"TypeLogYes\" END_OF_GUI_COMPONENT \"TypeLogYes\"\r\n"
        "MENUITEM \"TypeExpandParent\" END_OF_GUI_COMPONENT \"TypeExpandParent\"\r\n"
        "MENUITEM \"TypePriority\" END_OF_GUI_COMPONENT \"TypePriority\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"PopupMenu\"\r\n"
        "BUTTON \"ClearLog\" END_OF_GUI_COMPONENT \"ClearLog\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"TreeLog\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
}

// These names are sent whether or not the definition has controls by them. The seed window, for
// one, has no "TypeShowYes", and its "ClearLog" is a button outside the menu.
static const char* const s_itemNames[] = {
    "TypeShowNo", "TypeShowYes", "TypeShowParent", "TypeShowForce", "TypeLogNo", "TypeLogYes",
    "TypeLogParent", "TypeExpandNo", "TypeExpandYes", "TypeExpandParent", "TypePriority",
    "TypeTextColor", "TypeBgColor", "ClearLog"};

// The order matters: the source is attached before the menus are opened on its types, and detached
// at the end so that the viewer is not left attached to it. The types need a first child that has
// a first child of its own, since the loop below follows that chain without checking it.
static void Drive(CGUITreeLog& log, LogTypes& types, LogRecord* records, int recordCount)
{
    log.AttachLogSource(&types);
    log.RefreshLook();
    // A definition may lack the log tree; the records are then not added, but the remaining steps
    // still run.
    if (CGUITextTreeView* tree = log.GetLogTree())
        for (int i = 0; i < recordCount; ++i)
            tree->AddTextItem("LogItem", nullptr, records[i].text.c_str(), &records[i], true, true, nullptr, nullptr);
    // Root, then "Net", then "Packets", one from each level of the tree. The menu is opened anew
    // for each, all fourteen events are sent, and a single update follows the whole batch.
    for (LogType* type : {&types.Root(), types.Root().GetChild(0), types.Root().GetChild(0)->GetChild(0)}) {
        log.OpenTypeMenu(type);
        for (const char* name : s_itemNames)
            log.HandleEvent(name, 5, log.FindChild(name));
        log.OnUpdate();
    }
    log.Deactivate(false);
    // Cloned while the source is attached and the records are in the tree. The clone lives until
    // the function returns, so it outlasts both the clearing and the detaching of the original,
    // and is destroyed while the types still exist.
    std::unique_ptr<CGUIControl> clone(log.Clone());
    clone->RefreshLook();
    // Sent here with a null sender, where the loop above passes whatever FindChild gave for the
    // name.
    log.HandleEvent("ClearLog", 5, nullptr);
    log.OnUpdate();
    log.AttachLogSource(nullptr);
}

// Visits a viewer before its children and goes on below it, so a viewer nested inside another is
// driven too, after the outer one has been detached.
static void DriveAll(CGUIHierarchyObject* object, LogTypes& types, LogRecord* records, int recordCount)
{
    if (object->IsClass("CGUITreeLog"))
        Drive(*static_cast<CGUITreeLog*>(object), types, records, recordCount);
    for (int i = 0; i < object->GetChildCount(); ++i)
        DriveAll(object->GetChild(i), types, records, recordCount);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    // The types and records outlive the window, whose trees point at them.
    LogTypes types;
    LogType* net = types.Root().AddChild("Net");
    LogType* packets = net->AddChild("Packets");
    packets->options.showMode = LogTypeOptions::MODE_PARENT;
    packets->options.textColour[0] = 0.5f;
    // One record belongs to the inner type and one to its parent, with none on the root. The count
    // given to DriveAll has to match this array.
    LogRecord records[2] = {{packets, "first"}, {net, "second"}};
    CGUIWnd window(nullptr);
    TextLoader loader(data, size);
    // Input that is not a window definition stops here, before the types are used.
    if (window.ReadDefinition(loader) != 0)
        return 0;
    DriveAll(&window, types, records, 2);
    guifuzz::WriteAndReadBack(window);
    return 0;
}
