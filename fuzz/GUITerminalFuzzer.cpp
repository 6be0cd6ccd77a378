// TERMINAL blocks of GUI definitions (a patch archive can replace them) and console lines: a window
// read from text, every terminal fed lines taken from the input (entered, walked back and forth in
// the history, escaped), cloned, written back and read again; the same input is tokenised and parsed
// as typed command arguments.
#include "fuzz/FuzzSupport.h"
#include "fuzz/GUIFuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

// The input takes two independent paths. Its text up to the first zero byte goes through the
// tokeniser, the argument parser and the output calls of a bare command interpreter, whether or
// not the input is a window definition. All the bytes are then read as a definition, and if that
// succeeds the terminals found in the window are driven with the start of the same text before the
// window is written and read back.
FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("terminal.txt", std::string(
        "WINDOW \"W\" PROPERTIES WIDTH 300 HEIGHT 200 END_OF_PROPERTIES CONTROLS\r\n"
        "TERMINAL \"T\" PROPERTIES WIDTH 300 HEIGHT 200 END_OF_PROPERTIES CONTROLS\r\n"
        "LISTBOX \"L\" PROPERTIES HEIGHT 176 VERTICAL END_OF_PROPERTIES CONTROLS\r\n"
        "SCROLLPANEL \"P\" PROPERTIES WIDTH 284 HEIGHT 176 END_OF_PROPERTIES CONTROLS\r\n"
        "LABEL \"_Item\" PROPERTIES WIDTH 284 HEIGHT 16 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"_Item\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"P\"\r\n"
        "SCROLLBAR \"B\" PROPERTIES POSX 284 WIDTH 16 HEIGHT 176 UP_DOWN_ORIENTATION END_OF_PROPERTIES\r\n"
        "END_OF_GUI_COMPONENT \"B\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"L\"\r\n"
        "EDIT \"E\" PROPERTIES POSY 180 WIDTH 300 HEIGHT 20 END_OF_PROPERTIES END_OF_GUI_COMPONENT \"E\"\r\n"
        "BUTTON \"X\" END_OF_GUI_COMPONENT \"X\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"T\"\r\n"
        "END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"\r\n"));
    fuzzsupport::WriteFile("line.txt", std::string("  say \"two words\" 'x y' 5 2.5 -1 clear log"));
}

// Handles the object before its children. The child count is read again on each pass, so the walk
// follows the tree as the terminal calls left it.
static void Drive(CGUIHierarchyObject* object, const std::string& text)
{
    if (object->IsClass("CGUITerminal")) {
        auto* terminal = static_cast<CGUITerminal*>(object);
        terminal->RefreshLook();
        olk::CLocString line(text.c_str());
        line.SetTextFromKey();
        // The caption is set again before each entry, so all three passes start from the same line
        // whatever OnEnter does to the edit box. A terminal without an edit line still gets the
        // OnEnter call.
        for (int i = 0; i < 3; ++i) {
            if (CGUIEdit* edit = terminal->GetEditLine())
                edit->SetCaption(line, false);
            terminal->OnEnter();
        }
        terminal->AddLine(line, true);
        // Five steps back against three entries, so the walk tries to go further than the lines
        // entered here.
        for (int i = 0; i < 5; ++i)
            terminal->HistoryBack();
        terminal->HistoryForward();
        terminal->OnEscape();
        // The size changes follow the text length: 73 characters give 23 and 13.
        int dw = static_cast<int>(text.size() % 50), dh = static_cast<int>(text.size() % 30);
        terminal->OnParentResized(0, 0, dw, dh, true);
        // The temporary owner deletes the clone at the end of this statement, while the original
        // is still alive.
        std::unique_ptr<CGUIControl>(terminal->Clone());
    }
    for (int i = 0; i < object->GetChildCount(); ++i)
        Drive(object->GetChild(i), text);
}

static void Parse(const std::string& text)
{
    olk::CAString token;
    const char* rest = text.c_str();
    // Tokenize hands back where to go on, and null ends the loop; the cap of 64 bounds the work on
    // long lines.
    for (int i = 0; rest && i < 64; ++i)
        rest = CmdTermBase::Tokenize(rest, token);
    CmdTermBase::Arg args[6];
    const int types[5] = {CmdTermBase::ARG_INT, CmdTermBase::ARG_FLOAT, CmdTermBase::ARG_STRING,
                          CmdTermBase::ARG_BOOL, 9};
    for (int i = 0; i < 5; ++i)
        args[i].type = types[i];
    CmdTermBase::ParseArgs(text.c_str(), 6, args);
    CmdTermBase::Arg strings[3];
    strings[0].type = CmdTermBase::ARG_STRING;
    strings[1].type = CmdTermBase::ARG_STRING;
    CmdTermBase::ParseArgs(text.c_str(), 3, strings);
    CmdTermBase interpreter;
    interpreter.OutputLines(text.c_str(), false);
    // The text is passed as an argument, not as the format, so a percent sign in it is not taken
    // as a conversion.
    interpreter.Printf("%s", text.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Without a zero byte, find returns npos and substr keeps the whole text; "ab", a zero and
    // "cd" give "ab".
    const std::string line = text.substr(0, text.find('\0'));
    Parse(line);
    CGUIWnd window(nullptr);
    TextLoader loader(data, size);
    if (window.ReadDefinition(loader) != 0)
        return 0;
    // The cut to 256 characters limits what each terminal is given, while Parse has already seen
    // the full line.
    Drive(&window, line.substr(0, 256));
    guifuzz::WriteAndReadBack(window);
    return 0;
}
