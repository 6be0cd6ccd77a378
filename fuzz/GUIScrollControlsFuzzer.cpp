// GUI definitions with scroll bars, track bars and list boxes (a patch archive can replace them):
// read from text, then every such control is used as a game screen would (positions, values, keys,
// items, selection, the track bar's ticks), written back and read again. Without a desktop window
// nothing is drawn on a screen; the ticks are built on the canvas only.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GUIFuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUITrackBar.h"
#include "olk/LogFacility.h"
#include "platform/PlatKeys.h"

#include <string>
#include <vector>

// The input serves twice: as the text of a window definition, and through its last byte as the
// number that sets positions, lengths, item counts and indexes. Once the window has loaded, its
// tree is flattened into a list, and the track bars, scroll bars and list boxes in it are worked
// in reverse order. The write and read back comes last, so it covers the window as those calls
// left it rather than as it was read.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("controls.txt", std::string(
        "WINDOW \"W\" PROPERTIES WIDTH 300 HEIGHT 200 END_OF_PROPERTIES CONTROLS\r\n"
        "SCROLLBAR \"sb\" PROPERTIES WIDTH 12 HEIGHT 100 UP_DOWN_ORIENTATION SCROLL_AREA_LENGTH 76 END_OF_PROPERTIES\r\n"
        "CONTROLS SLIDER \"s\" PROPERTIES POSY 12 WIDTH 12 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"s\"\r\n"
        "SCROLL_BUTTON0 \"a\" PROPERTIES WIDTH 12 HEIGHT 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"a\"\r\n"
        "SCROLL_BUTTON1 \"b\" PROPERTIES POSY 88 WIDTH 12 HEIGHT 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"b\"\r\n"
        "PAGE_BUTTON0 \"c\" PROPERTIES POSY 12 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"c\"\r\n"
        "PAGE_BUTTON1 \"d\" PROPERTIES POSY 32 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"d\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"sb\"\r\n"
        "TRACKBAR \"t\" PROPERTIES WIDTH 250 HEIGHT 40 VISIBLE_TICKS TRUE SCROLL_BUTTONS TRUE FREQUENCY 10\r\n"
        "MINIMAL_VALUE 0 MAXIMAL_VALUE 100 MINIMAL_TRACK_VALUE 10 MAXIMAL_TRACK_VALUE 90 SLIDER_WIDTH 8\r\n"
        "INVERTION FALSE HORIZONTAL END_OF_PROPERTIES END_OF_GUI_COMPONENT \"t\"\r\n"
        "LISTBOX \"l\" PROPERTIES WIDTH 120 HEIGHT 100 VERTICAL SCROLLBAR_HIDES_WHEN_NOT_NEEDED END_OF_PROPERTIES\r\n"
        "CONTROLS SCROLLPANEL \"p\" PROPERTIES WIDTH 100 HEIGHT 100 CLIPPING_WIDTH 100 CLIPPING_HEIGHT 100\r\n"
        "CLIPPING_ENABLED END_OF_PROPERTIES CONTROLS BUTTON \"_Item\" PROPERTIES WIDTH 100 HEIGHT 20\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"_Item\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"p\"\r\n"
        "SCROLLBAR \"b\" PROPERTIES POSX 100 WIDTH 20 HEIGHT 100 VERTICAL SCROLL_AREA_LENGTH 80 END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"b\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"l\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
}

// Appends parents before their descendants and leaves out the object it was called on. The
// pointers are not owned and hold just as long as the tree keeps those objects, which is why the
// caller has to mind the order in which it uses them.
static void Collect(CGUIHierarchyObject* object, std::vector<CGUIHierarchyObject*>& out)
{
    for (CGUIHierarchyObject* child : object->GetChildren()) {
        out.push_back(child);
        Collect(child, out);
    }
}

static void Exercise(CGUIWnd& window, const uint8_t* data, size_t size)
{
    // Ranges from 0 to 255, with 0 for empty input. The byte is also part of the definition text,
    // so a definition ending in a line feed gives 10.
    const int seed = size > 0 ? data[size - 1] : 0;
    std::vector<CGUIHierarchyObject*> objects;
    Collect(&window, objects);
    // Deepest first: clearing a list deletes what lies below it, which has had its turn by then.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        CGUIHierarchyObject* object = *it;
        if (object->IsClass("CGUITrackBar")) {
            auto* track = static_cast<CGUITrackBar*>(object);
            track->DrawDummy();
            // Gives -100 to 155, so a track bar with the range 0 to 100 gets values below, inside
            // and above it.
            track->SetValue(seed - 100);
            for (int key : {plat::VK_END, plat::VK_HOME, plat::VK_NEXT, plat::VK_PRIOR, plat::VK_LEFT, plat::VK_DOWN})
                track->OnKeyDown(key, 0, 0);
            // From 0 up to 255, which can exceed the width of the control itself; the layout is
            // then redone with that slider.
            track->SetSliderWidth(seed);
            track->LayoutTrack();
        } else if (object->IsClass("CGUIScrollBar")) {
            auto* bar = static_cast<CGUIScrollBar*>(object);
            // The length runs from 0 to 2.55 and the position below from 0 to about 1.99, so both
            // go past 1.
            bar->SetSliderLength(static_cast<float>(seed) / 100.0f);
            bar->SetPosition(static_cast<float>(seed) / 128.0f);
            bar->OnLineForward(bar);
            bar->OnPageBack(bar);
        } else if (object->IsClass("CGUIListBox")) {
            auto* list = static_cast<CGUIListBox*>(object);
            // A list box read from arbitrary text may have no panel, or a panel without a template
            // to make items from; such a list is passed over.
            CGUIScrollPanel* panel = list->GetItemContainer();
            if (!panel || panel->GetTemplateCount() == 0)
                continue;
            // Held as a separate string, so the name does not depend on the template's storage
            // while the list is cleared and refilled.
            const std::string name = panel->GetTemplate(0)->GetNameText();
            list->Clear();
            // Adds 0 to 11 items. A seed of 30 gives 6, with the flag set on items 0 and 3 and the
            // last argument running -1, 0, 1, 2, -1, 0.
            for (int i = 0; i < seed % 12; ++i)
                list->AddItem(name.c_str(), "i", "", i % 3 == 0, false, i % 4 - 1);
            list->UpdateLayout();
            list->UpdateScroll();
            list->SelectNext(true);
            list->SelectPageDown(true);
            // The index runs from -1 to 5 regardless of how many items were added: a seed of 12
            // adds none and asks for index 4.
            list->SelectItem(seed % 7 - 1, true);
            list->RemoveItem(seed % 5);
            list->SetScroll(static_cast<float>(seed) / 200.0f);
            list->OnWheelOver(-1);
            list->EnsureVisible(list->GetItem(seed % 9));
            list->SelectPageUp(false);
            list->SelectPrevious(false);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the window, so it is destroyed after it and still covers the window's
    // destructor.
    olk::CAssertReturnScope scope;
    CGUIWnd window(nullptr);
    TextLoader loader(data, size);
    if (window.ReadDefinition(loader) != 0)
        return 0;
    Exercise(window, data, size);
    guifuzz::WriteAndReadBack(window);
    return 0;
}
