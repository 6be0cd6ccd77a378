// GUI definitions (a patch archive can replace them): a window read from text and from the binary
// form, written back and read again; the same text read as the globe window's definition, with its
// custom blocks. Without a desktop window nothing is drawn or loaded.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GUIFuzzSupport.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "olk/LogFacility.h"

#include <string>

// Gives the same bytes to three readers in turn, each with a window of its own: the binary form,
// the globe window's text form and the plain text form. The first two results are ignored, so a
// refusal there does not keep the input from the next reader. Only the plain window decides
// whether the write and second read take place.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    // Many different properties are packed into one window, so that small changes to the text
    // reach many keywords. The custom blocks carry two names, and their closing line repeats the
    // second.
    fuzzsupport::WriteFile("window.txt", std::string(
        "WINDOW \"W\" PROPERTIES POSX 1 POSY 2 WIDTH 30 HEIGHT 40 LAYER 1 CLIPPING_POSX 1 CLIPPING_POSY 1\r\n"
        "CLIPPING_WIDTH 5 CLIPPING_HEIGHT 5 CLIPPING_ENABLED ROOT_FOR_GRAPHICS NEVER_CLIP DISABLED CLEAR_OFF\r\n"
        "CLEAR_COLOR 0.5 0.5 0.5 COLOR_WINDOW 1 2 3 COLOR_3DDKSHADOW 4 5 6 TOOLTIP \"t\" LONG_TOOLTIP \"l\"\r\n"
        "SOUND_MOUSE_OVER_GAINED \"s.wav\" AUTO_RESIZE RESIZE_TYPE_X MOVE RESIZE_TYPE_Y NO_RESIZE DUMMY_STYLE 3\r\n"
        "SCALE_TYPE 1 SCALE_SIZE 2.0 TEXT \"k\" POSX 1 END_OF_TEXT MODEL INITIAL_SIZE 2 END_OF_MODEL\r\n"
        "END_OF_PROPERTIES CONTROLS CAPTION \"c\" END_OF_GUI_COMPONENT \"c\"\r\n"
        "CONTAINER \"b\" CONTROLS LABEL \"l\" PROPERTIES CONTROL_TYPE CONTAINER END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"l\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"b\"\r\n"
        "CUSTOM_CONTROL \"X\" \"x\" END_OF_GUI_COMPONENT \"x\" DEBUG CUSTOM_LABEL \"Y\" \"y\"\r\n"
        "END_OF_GUI_COMPONENT \"y\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
    // Edge d fits the window's bottom right corner exactly: 190 + 10 is the width of 200 and 90 +
    // 10 the height of 100.
    fuzzsupport::WriteFile("edges.txt", std::string(
        "WINDOW \"E\" PROPERTIES POSX 10 POSY 10 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES CONTROLS\r\n"
        "DRAGGING_EDGE \"d\" PROPERTIES POSX 190 POSY 90 WIDTH 10 HEIGHT 10 BOTTOM_RIGHT BOX_EDGE\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"d\" DRAGGING_EDGE \"t\" PROPERTIES WIDTH 200 HEIGHT 4 TOP\r\n"
        "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"t\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"E\"\r\n"));
    // Some of the named controls sit inside a container or panel and others directly in the
    // window, so both depths are covered.
    fuzzsupport::WriteFile("globe.txt", std::string(
        "WINDOW \"GeosphereWnd\" CONTROLS TIMER \"StrategicGameTimer\" END_OF_GUI_COMPONENT \"StrategicGameTimer\"\r\n"
        "CONTAINER \"P\" CONTROLS DRAGGING_CONTROL \"ControlMoveSpeed\" END_OF_GUI_COMPONENT \"ControlMoveSpeed\"\r\n"
        "LOG_CONSOLE \"ConsoleBox\" END_OF_GUI_COMPONENT \"ConsoleBox\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\"\r\n"
        "BASE_VIEW_PANEL \"ControlView\" CONTROLS DRAGGING_CONTROL \"ControlMoveView\" END_OF_GUI_COMPONENT\r\n"
        "\"ControlMoveView\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"ControlView\" LABEL \"lTitles\"\r\n"
        "END_OF_GUI_COMPONENT \"lTitles\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"GeosphereWnd\"\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    {
        // The seeds are all text, so this reader starts from bytes that were not written for it.
        // The block ends the window's life before the globe is made.
        CGUIWnd binary(nullptr);
        BinLoader loader(data, size);
        binary.ReadDefinition(loader);
    }
    {
        CGeosphereWnd globe(nullptr);
        TextLoader loader(data, size);
        globe.ReadDefinition(loader);
        // The update and the strategic time run even after a failed read, so both must cope with a
        // globe window whose controls are partly or wholly absent.
        globe.OnUpdate();
        globe.RunStrategicTime(3);
    }
    CGUIWnd window(nullptr);
    TextLoader loader(data, size);
    if (window.ReadDefinition(loader) != 0)
        return 0;
    guifuzz::WriteAndReadBack(window);
    return 0;
}
