// Menus, tree views, combo boxes and select boxes in GUI definitions (a patch archive can replace
// the definitions): a window read from text, its menus arranged, opened, closed and clicked, its
// trees filled, expanded and driven by keys, its combo and select boxes opened and given choices,
// with values taken from the input; then cloned, written back and read again.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIComboBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/lists/CGUIMenu.h"
#include "libvorrel/gui/lists/CGUIMenuItem.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/lists/CGUITreeItem.h"
#include "libvorrel/gui/lists/CGUITreeView.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <memory>
#include <string>

// Each input serves twice: as the text of a window definition and as the numbers that steer the
// calls made on it. LLVMFuzzerTestOneInput parses the text and stops on a nonzero result, so Drive
// sees just the windows the reader accepted. Drive then walks the control tree from the window
// down, picks its calls by class name and draws their arguments from the raw bytes through
// ValueAt. Cloning and writing come after it, so they work on the state those calls leave behind.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // Item F holds submenu S, so the walk meets menus and items at two depths. S mixes a plain
    // item, a separator and a checkable one.
    fuzzsupport::WriteFile("menus.txt", std::string(
        "WINDOW \"W\" PROPERTIES WIDTH 300 HEIGHT 200 END_OF_PROPERTIES CONTROLS\r\n"
        "MAINMENU \"M\" PROPERTIES AUTO_BUTTON_POSITION TRUE AUTO_BUTTON_WIDTH TRUE AUTO_BUTTON_HEIGHT TRUE\r\n"
        "AUTO_TEXT_POSITION TRUE AUTO_MENU_WIDTH TRUE AUTO_MENU_HEIGHT TRUE FLAT_BUTTONS TRUE SHOW_SHORTCUT TRUE\r\n"
        "BUTTONS_OVER_STATE RAISE BUTTONS_PRESS_STATE PRESS END_OF_PROPERTIES CONTROLS\r\n"
        "MENUITEM \"F\" CONTROLS SUBMENU \"S\" PROPERTIES VERTICAL TRUE AUTO_MENU_POSITION TRUE END_OF_PROPERTIES\r\n"
        "CONTROLS MENUITEM \"O\" PROPERTIES SHORTCUT \"Ctrl+O\" SHOWSHORTCUT TRUE OPTION \"o\" ATTRIBS \"a\"\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"O\" MENUITEM \"L\" PROPERTIES SEPARATOR TRUE END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"L\" MENUITEM \"C\" PROPERTIES CANCHECK TRUE CHECKED TRUE GROUP 2 CANPRESS TRUE\r\n"
        "FLAT FALSE END_OF_PROPERTIES END_OF_GUI_COMPONENT \"C\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"S\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"F\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"M\"\r\n"
        "POPUPMENU \"P\" PROPERTIES VERTICAL TRUE END_OF_PROPERTIES CONTROLS MENUITEM \"X\" END_OF_GUI_COMPONENT \"X\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
    // Drive asks AddItem for "Node" or "R", so these two control names and the ones there must
    // change together.
    fuzzsupport::WriteFile("trees.txt", std::string(
        "WINDOW \"W\" CONTROLS TEXT_TREE_VIEW \"T\" PROPERTIES WIDTH 100 HEIGHT 60 END_OF_PROPERTIES CONTROLS\r\n"
        "SCROLLPANEL \"P\" PROPERTIES WIDTH 84 HEIGHT 60 END_OF_PROPERTIES CONTROLS\r\n"
        "TREE_CONTROL \"Node\" PROPERTIES WIDTH 84 HEIGHT 10 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Node\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\" SCROLLBAR \"B\" PROPERTIES POSX 84 WIDTH 16 HEIGHT 60\r\n"
        "UP_DOWN_ORIENTATION END_OF_PROPERTIES END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"T\"\r\n"
        "TREE_VIEW \"V\" CONTROLS TREE_CONTROL \"R\" END_OF_GUI_COMPONENT \"R\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"V\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
    // "_Item" is the name Drive hands to AddItem for list entries; renaming it here alone would
    // part the seed from the calls. T is the bare case, a text combo box with no controls in its
    // text.
    fuzzsupport::WriteFile("combos.txt", std::string(
        "WINDOW \"W\" CONTROLS COMBOBOX \"C\" PROPERTIES WIDTH 80 HEIGHT 16 LISTBOX_HEIGHT 30 BUTTON_WIDTH 12\r\n"
        "SELECTED_ITEMINDEX 1 END_OF_PROPERTIES CONTROLS LISTBOX \"_ListBox\" CONTROLS SCROLLPANEL \"P\" CONTROLS\r\n"
        "BUTTON \"_Item\" PROPERTIES HEIGHT 10 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"_Item\" END_OF_CONTROLS\r\n"
        "END_OF_GUI_COMPONENT \"P\" SCROLLBAR \"B\" END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS\r\n"
        "END_OF_GUI_COMPONENT \"_ListBox\" BUTTON \"_PopUpButton\" END_OF_GUI_COMPONENT \"_PopUpButton\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"C\" TEXT_COMBOBOX \"T\" END_OF_GUI_COMPONENT \"T\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
    fuzzsupport::WriteFile("selects.txt", std::string(
        "WINDOW \"W\" CONTROLS SELECTBOX \"S\" PROPERTIES PUB_POSX 1 PUB_POSY 2 WIDTH 60 HEIGHT 12\r\n"
        "CLIPPING_WIDTH 60 CLIPPING_HEIGHT 12 CLIPPING_ENABLED END_OF_PROPERTIES CONTROLS SBLIST \"L\"\r\n"
        "PROPERTIES POSY 12 END_OF_PROPERTIES CONTROLS BUTTON \"A\" PROPERTIES HEIGHT 10 END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"A\" CONTAINER \"B\" PROPERTIES HEIGHT 14 END_OF_PROPERTIES CONTROLS BUTTON \"I\"\r\n"
        "END_OF_GUI_COMPONENT \"I\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS\r\n"
        "END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"S\" SELECTBOX \"E\"\r\n"
        "END_OF_GUI_COMPONENT \"E\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
}

// Reads the index-th 32-bit value in the machine's byte order, or 0 if the input does not hold all
// four of its bytes: with 6 bytes, index 0 gives a value and index 1 gives 0.
static int ValueAt(const uint8_t* data, size_t size, size_t index)
{
    int32_t value = 0;
    // The input pointer need not be aligned for an int, hence the copy instead of a cast.
    if (size >= (index + 1) * 4)
        std::memcpy(&value, data + index * 4, 4);
    return value;
}

// Handles the object first and its children after, passing the same bytes to every level, so all
// objects of a class get the same arguments. The branches that return early keep the walk out of
// the rows and items they have just added.
static void Drive(CGUIHierarchyObject* object, const uint8_t* data, size_t size)
{
    // The values overlap the definition text. A text that starts with WINDOW gives a = 0x444E4957
    // on a little-endian machine, so a is odd and a % 8 is 7.
    const int a = ValueAt(data, size, 0), b = ValueAt(data, size, 1);
    if (object->IsClass("CGUIMenu")) {
        auto* menu = static_cast<CGUIMenu*>(object);
        menu->Arrange();
        menu->SetPositionClamped(a, b, true);
        menu->OpenNow();
        menu->CloseLater();
        menu->TidySeparators(true);
    } else if (object->IsClass("CGUIMenuItem")) {
        auto* item = static_cast<CGUIMenuItem*>(object);
        item->OnLeftDown(a, b);
        item->OnLeftUp(a, b);
        item->Toggle(true);
        item->Disable();
        item->Enable();
    } else if (object->IsClass("CGUIComboBox") || object->IsClass("CGUITextComboBox")) {
        auto* combo = static_cast<CGUIComboBox*>(object);
        // At most 16 entries, one per input byte. The last argument runs from -1 to 2: byte 4
        // gives -1, byte 7 gives 2.
        if (CGUIListBox* list = combo->GetListBox())
            for (size_t i = 0; i < size && i < 16; ++i)
                list->AddItem("_Item", "i", olk::CLocString("x"), true, false, data[i] % 4 - 1);
        combo->RefreshLook();
        combo->OpenList();
        combo->OnLeftUpHook(a, b);
        // The list is asked for again because the calls in between act on the combo box. The index
        // a has no bound here, so SetSelected and GetItem also get negative and far too large
        // ones.
        if (CGUIListBox* list = combo->GetListBox())
            combo->SetSelected(a, list->GetItem(a));
        combo->OnPressOutside();
        return;
    } else if (object->IsClass("CGUISelectBox")) {
        auto* box = static_cast<CGUISelectBox*>(object);
        box->RefreshLook();
        CGUIControlPanel* list = box->GetList();
        // One byte drives one round. Byte 29 takes pattern 1, sets the flag of AddItem, sends
        // event 6 (4 + 29 % 3), goes down to the item's first child and ends with a press outside.
        // A null list skips the loop.
        for (size_t i = 0; list && i < size && i < 16; ++i) {
            // An index of 0 to 3 can pass the end of a short list; a null pattern then turns into
            // the name "none", so AddItem is also tried with a name that may match no pattern.
            CGUIControl* pattern = list->GetTemplate(data[i] % 4);
            box->AddItem(pattern ? pattern->GetNameText() : "none", data[i] & 4);
            box->HandleEvent("_PopUpButton", 4 + data[i] % 3, box->GetPopUpButton());
            // A click of an item or of a control inside one, as the item would report it.
            CGUIHierarchyObject* item = list->GetChild(a % 8);
            // The remainder keeps the sign of a, so the index lies between -7 and 7; the null test
            // on the item covers a child that is not there.
            if (item && (data[i] & 8) && item->GetChildCount() > 0)
                item = item->GetChild(0);
            if (item)
                list->HandleEvent(item->GetNameText(), 5, item);
            box->SelectByIndex(b % 8);
            if (data[i] & 16)
                box->OnPressOutside();
        }
        box->Arrange();
        // Clearing on odd values alone leaves the other inputs with a filled box for the clone and
        // the write that follow.
        if (a & 1)
            box->Clear();
        return;
    } else if (object->IsClass("CGUITreeView") || object->IsClass("CGUITextTreeView")) {
        auto* view = static_cast<CGUITreeView*>(object);
        view->RefreshLook();
        // Null adds at the top level. Bit 8 makes the new item the parent of the later ones, so a
        // run of such bytes builds a chain, up to 64 deep; no step goes back to an earlier parent.
        CGUITreeItem* parent = nullptr;
        for (size_t i = 0; i < size && i < 64; ++i) {
            CGUITreeItem* item = view->AddItem(data[i] & 1 ? "Node" : "R", parent, nullptr, data[i] & 2, data[i] & 4);
            if (data[i] & 8)
                parent = item;
            // The key comes from the same byte that shaped the item, cut to 0 to 127, and is sent
            // after each insertion so that keys meet the tree at every size.
            view->OnKeyDown(data[i] & 0x7F, 1, 0);
        }
        view->RebuildRows(nullptr);
        view->OnKeyDown(0x6A, 1, 0);
        view->Clear();
        return;   // the rows were cloned into the view: no walk through them
    }
    // The count is read again on each pass, since driving a child may change how many there are.
    for (int i = 0; i < object->GetChildCount(); ++i)
        Drive(object->GetChild(i), data, size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared first so that it is still open while the windows below are destroyed.
    olk::CAssertReturnScope scope;
    CGUIWnd window(nullptr);
    window.SetParent(&window);
    TextLoader loader(data, size);
    if (window.ReadDefinition(loader) != 0)
        return 0;
    Drive(&window, data, size);
    // Only the window's direct children are cloned here. The caller owns the clone, and the
    // temporary unique_ptr deletes it at the end of the statement, while the source window is
    // still alive.
    for (int i = 0; i < window.GetChildCount(); ++i)
        if (CGUIControl* control = CGUIControl::AsControl(window.GetChild(i)))
            std::unique_ptr<CGUIControl>(control->Clone());
    MDSTextOutStream out(false);
    window.WriteDefinition(out);
    // A null text becomes an empty string, which std::string could not take directly. The copy is
    // declared before the loader that reads from it and so outlives it.
    const std::string written = out.MemoryText() ? out.MemoryText() : "";
    CGUIWnd back(nullptr);
    back.SetParent(&back);
    TextLoader again(written.data(), written.size());
    // The result is not looked at: a refusal of the written text passes, and only a crash or a
    // sanitizer report counts.
    back.ReadDefinition(again);
    return 0;
}
