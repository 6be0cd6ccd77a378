// The control blocks of GUI definitions (buttons, check boxes, radio groups, tab sheets, timers,
// progress and stacked bars; a patch archive can replace the definitions): a window read from text,
// its controls driven with values taken from the input, cloned, written back and read again.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GUIFuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIButton.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIProgressBar.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <memory>
#include <string>

// Parses the input as a window definition and, if the reader accepts it, lets Drive visit every
// object from the window down. Drive chooses calls by class and feeds them up to three integers
// taken from the start of the same input, so the text and the arguments change together. The
// clones and the written text are made afterwards and so start from the driven state.
// WriteAndReadBack does the last step on a second window.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // Group R has a plain control N between its two check boxes, so a child's position and its
    // place among the check boxes differ. Stacked bar S has two bars, one fewer than the three
    // values Drive sends.
    fuzzsupport::WriteFile("controls.txt", std::string(
        "WINDOW \"W\" PROPERTIES WIDTH 300 HEIGHT 200 END_OF_PROPERTIES CONTROLS\r\n"
        "BUTTON \"B\" PROPERTIES AUTO_REPEAT FLAT TRUE SOUND_CLICK \"c.wav\" SOUND_PRESS \"p.wav\" END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"B\" CHECKBOX \"C\" PROPERTIES CHECKED SOUND_CLICK \"c.wav\" END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"C\" RADIOBUTTON \"R\" CONTROLS CHECKBOX \"R1\" PROPERTIES CHECKED END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"R1\" CONTROL \"N\" END_OF_GUI_COMPONENT \"N\" CHECKBOX \"R2\" END_OF_GUI_COMPONENT \"R2\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"R\" TABSHEET \"T\" CONTROLS RADIOBUTTON \"Tabs\" CONTROLS\r\n"
        "CHECKBOX \"A\" PROPERTIES CHECKED END_OF_PROPERTIES END_OF_GUI_COMPONENT \"A\" END_OF_CONTROLS\r\n"
        "END_OF_GUI_COMPONENT \"Tabs\" CONTROL \"Pages\" CONTROLS CONTROL \"P\" END_OF_GUI_COMPONENT \"P\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"Pages\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"T\"\r\n"
        "TIMER \"Clock\" PROPERTIES PERIOD 250 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Clock\"\r\n"
        "PROGRESS \"H\" PROPERTIES MAX_SIZE_0 10 MAX_SIZE_1 4 DRAW_NOTHING_WHEN_ZERO TEXT \"k\" END_OF_TEXT\r\n"
        "END_OF_PROPERTIES CONTROLS BAR_0 \"U\" PROPERTIES MODEL MODEL1 \"v.mdl\" UP_DOWN_ORIENTATION END_OF_MODEL\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"U\" BAR_1 \"L\" PROPERTIES MODEL MODEL1 \"h.mdl\" END_OF_MODEL\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"L\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"H\"\r\n"
        "STACKEDBAR \"S\" PROPERTIES WIDTH 100 DRAW_NOTHING_WHEN_ZERO END_OF_PROPERTIES CONTROLS\r\n"
        "BAR \"S1\" PROPERTIES MODEL MODEL1 \"x.mdl\" END_OF_MODEL END_OF_PROPERTIES END_OF_GUI_COMPONENT \"S1\"\r\n"
        "BAR \"S2\" END_OF_GUI_COMPONENT \"S2\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"S\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
}

// Values for the operations: the first bytes of the input, read as they come.
static int ValueAt(const uint8_t* data, size_t size, size_t index)
{
    // Stays 0 when the input is too short: index 2 needs 12 bytes, so with 10 bytes the first two
    // values are read and the third is 0.
    int32_t value = 0;
    if (size >= (index + 1) * 4)
        std::memcpy(&value, data + index * 4, 4);
    return value;
}

// No branch returns, so children are visited whatever the parent was: a radio group is first set
// by index, then each check box inside it is clicked in turn. Classes without a branch, such as
// timers, are just passed through.
static void Drive(CGUIHierarchyObject* object, const uint8_t* data, size_t size)
{
    const int a = ValueAt(data, size, 0), b = ValueAt(data, size, 1), c = ValueAt(data, size, 2);
    if (object->IsClass("CGUIProgressBar")) {
        auto* bar = static_cast<CGUIProgressBar*>(object);
        bar->SetPercent(a);
        // The values go in raw, with no order among them and no limit. Using a ^ b for the fourth
        // gives another mixed value without the signed overflow a sum could cause.
        bar->SetRangeValue(a, b, c, a ^ b);
    } else if (object->IsClass("CGUIStackedBar")) {
        const float values[3] = {float(a), float(b), float(c)};
        // Each value is converted before the addition: two values of 2147483647 add up to about
        // 4.29e9 as floats, where an int sum would overflow.
        static_cast<CGUIStackedBar*>(object)->SetValues(float(a) + float(b), values, 3);
    } else if (object->IsClass("CGUIRadioButton")) {
        static_cast<CGUIRadioButton*>(object)->SetItemChecked(a, true);
    } else if (object->IsClass("CGUITabSheet")) {
        // "P" is the page name in the seed, so this name and the seed belong together. In other
        // inputs the sheet may have no such page.
        static_cast<CGUITabSheet*>(object)->SelectSheetByName("P");
    } else if (CGUICheckBox* box = CGUICheckBox::AsCheckBox(object)) {
        // Check boxes are asked for before plain buttons, so they get a bare press and release and
        // never the drag in the button branch.
        box->OnLeftDownHook(0, 0);
        box->OnLeftUpHook(0, 0);
    } else if (object->IsClass("CGUIButton")) {
        auto* button = static_cast<CGUIButton*>(object);
        // The order is that of a real click: press, drag while held, release.
        button->OnLeftDownHook(0, 0);
        button->OnLeftDrag(0, 0, false);
        button->OnLeftUpHook(0, 0);
    }
    for (int i = 0; i < object->GetChildCount(); ++i)
        Drive(object->GetChild(i), data, size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    CGUIWnd window(nullptr);
    TextLoader loader(data, size);
    if (window.ReadDefinition(loader) != 0)
        return 0;
    Drive(&window, data, size);
    // Direct children only. Each clone is deleted at once by the temporary unique_ptr, before the
    // window it came from is written.
    for (int i = 0; i < window.GetChildCount(); ++i)
        if (CGUIControl* control = CGUIControl::AsControl(window.GetChild(i)))
            std::unique_ptr<CGUIControl>(control->Clone());
    guifuzz::WriteAndReadBack(window);
    return 0;
}
