/*
 * Builds the text of the options window definition in memory and returns it as one string. A
 * Writer holds the growing text, the indent and a stack of open components; small helpers such as
 * Label and Slider turn coordinates and text keys into finished components on it. One function a
 * page adds its controls, and OptionsWindowFile nests the pages in the tab sheet and the window.
 * Calls must nest: Open, then Children before the first child, then the children, then Close. The
 * key-map page takes its rows from KeyMapEntries, while the other pages are laid out by hand.
 */
#include "tools/keymapgen/OptionsWindow.h"

#include "tools/keymapgen/KeyMapTable.h"

#include <cstdio>
#include <vector>

namespace keymapgen {

namespace {

// Builds indented definition text; "\n" becomes CR LF at the end.
class Writer
{
public:
    // Two spaces are written for each level of depth, and the line ends in a bare "\n" that CrLf
    // widens later.
    void Line(const std::string& line) { m_text += std::string(size_t(2 * m_depth), ' ') + line + "\n"; }
    // Starts a component and leaves it open, one level deeper than its head line. At depth 0 the
    // head has no indent, PROPERTIES has two spaces and each property four; depth is 1 afterwards.
    // Each call needs its own Close.
    void Open(const char* keyword, const std::string& name, const std::vector<std::string>& properties)
    {
        Line(std::string(keyword) + " \"" + name + "\"");
        ++m_depth;
        Line("PROPERTIES");
        ++m_depth;
        for (const std::string& property : properties)
            Line(property);
        --m_depth;
        Line("END_OF_PROPERTIES");
        m_names.push_back(name);
        m_hasControls.push_back(false);
    }
    // Opens the CONTROLS block of the innermost component. Open does not do this for its parent,
    // so call it before the first child. A second call for the same component writes nothing. Some
    // component must be open, since back() needs a non-empty stack.
    void Children()
    {
        if (!m_hasControls.back()) {
            Line("CONTROLS");
            ++m_depth;
            m_hasControls.back() = true;
        }
    }
    // Ends the innermost component. END_OF_CONTROLS is written only if Children was called, so a
    // leaf gets no empty block.
    void Close()
    {
        if (m_hasControls.back()) {
            --m_depth;
            Line("END_OF_CONTROLS");
        }
        --m_depth;
        // The end line repeats the component's name, which is why names are kept on a stack until
        // here.
        Line("END_OF_GUI_COMPONENT \"" + m_names.back() + "\"");
        m_names.pop_back();
        m_hasControls.pop_back();
    }
    // A component without children.
    void Leaf(const char* keyword, const std::string& name, const std::vector<std::string>& properties)
    {
        Open(keyword, name, properties);
        Close();
    }
    // Puts "\r" before each "\n". Lines handed to the Writer should therefore hold no "\r\n" of
    // their own, or the "\r" would be doubled.
    std::string CrLf() const
    {
        std::string out;
        for (char c : m_text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }

private:
    std::string m_text;
    int m_depth = 0;
    // Grows and shrinks in step with m_hasControls: the last element of both belongs to the
    // innermost open component.
    std::vector<std::string> m_names;
    std::vector<bool> m_hasControls;
};

std::string Box(int x, int y, int width, int height)
{
    return "POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " WIDTH " + std::to_string(width) +
           " HEIGHT " + std::to_string(height);
}

// The key goes between quotes unchanged, so it must not contain a quote. An empty key still gives
// a text with position and font.
std::string Text(const std::string& key, int x, int y)
{
    return "TEXT \"" + key + "\" POSX " + std::to_string(x) + " POSY " + std::to_string(y) +
           " FONT \"normal\" END_OF_TEXT";
}

const std::vector<std::string> BUTTON_LOOK = {"DUMMY_STYLE 5", "COLOR_BTNFACE 70 92 128", "COLOR_BTNSHADOW 20 28 40",
                                              "COLOR_BTNHIGHLIGHT 150 176 214"};
const std::vector<std::string> FIELD_LOOK = {"DUMMY_STYLE 5", "COLOR_BTNFACE 12 16 22", "COLOR_BTNSHADOW 96 112 140",
                                             "COLOR_BTNHIGHLIGHT 96 112 140"};

// The first list is taken by value and extended, so the shared look constants stay unchanged.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// An item of a select box's list: its caption at the left, as in the list it opens.
void Button(Writer& out, const std::string& name, int x, int y, int width, int height, const std::string& key)
{
    out.Leaf("BUTTON", name, With({Box(x, y, width, height), Text(key, 8, 4)}, BUTTON_LOOK));
}

// A push button: its caption centred, the capitals of the "normal" font at mid height.
void PushButton(Writer& out, const std::string& name, int x, int y, int width, int height, const std::string& key)
{
    // The integer offset follows the button's height: 32 gives 9, 36 gives 11 and the 22 high key
    // buttons get 4.
    const std::string text = "TEXT \"" + key + "\" POSX_CENTER 0 POSY " + std::to_string(height / 2 - 7) +
                             " FONT \"normal\" END_OF_TEXT";
    out.Leaf("BUTTON", name, With({Box(x, y, width, height), text}, BUTTON_LOOK));
}

void Label(Writer& out, const std::string& name, int x, int y, int width, const std::string& key)
{
    out.Leaf("LABEL", name, {Box(x, y, width, 20), Text(key, 2, 2)});
}

void CheckBox(Writer& out, const std::string& name, int x, int y, const std::string& key)
{
    out.Leaf("CHECKBOX", name, With({Box(x, y, 320, 18), Text(key, 24, 0)}, BUTTON_LOOK));
}

// A slider for a float option: its knob is the "_Slider" part, its text the percentage. The knob
// travels along the whole width.
void Slider(Writer& out, const std::string& name, int x, int y)
{
    // The text starts at x 250, ten past the bar's width of 240, so the percentage stands to the
    // right of the track instead of over the knob.
    out.Open("SCROLLBAR", name,
             With({Box(x, y, 240, 20), "LEFT_RIGHT_ORIENTATION", "SCROLL_AREA_LENGTH 240", Text("", 250, 2)}, FIELD_LOOK));
    out.Children();
    out.Leaf("SLIDER", "Knob", With({Box(0, 0, 48, 20)}, BUTTON_LOOK));
    // The track on either side of the knob: clicked, it pages; drawn, it leaves the bar's own dark
    // fill to show.
    out.Leaf("PAGE_BUTTON0", "TrackBack", {Box(0, 0, 0, 20), "DUMMY_STYLE 8"});
    out.Leaf("PAGE_BUTTON1", "TrackForward", {Box(0, 0, 0, 20), "DUMMY_STYLE 8"});
    out.Close();
}

// The vertical bar at the right of a list: a scroll button at either end and, on the track between
// them, the draggable knob with a page button on either side (the bar sizes those as it scrolls).
void ListScrollBar(Writer& out, int x, int height)
{
    constexpr int WIDTH = 16;
    constexpr int BUTTON = 16;
    // What is left between the two end buttons: a bar 496 high has a track of 464, from y 16 to y
    // 480.
    const int track = height - 2 * BUTTON;
    const std::vector<std::string> pageLook = {"DUMMY_STYLE 5", "COLOR_BTNFACE 24 32 44"};
    out.Open("SCROLLBAR", "Bar",
             {Box(x, 0, WIDTH, height), "UP_DOWN_ORIENTATION", "SCROLL_AREA_LENGTH " + std::to_string(track),
              "DUMMY_STYLE 5", "COLOR_BTNFACE 40 52 70", "COLOR_BTNSHADOW 20 28 40", "COLOR_BTNHIGHLIGHT 96 112 140"});
    out.Children();
    out.Leaf("SCROLL_BUTTON0", "Up", With({Box(0, 0, WIDTH, BUTTON)}, BUTTON_LOOK));
    // The page parts start with no height, one at each end of the track, while the knob starts out
    // covering all of it.
    out.Leaf("PAGE_BUTTON0", "PageUp", With({Box(0, BUTTON, WIDTH, 0)}, pageLook));
    out.Leaf("SLIDER", "Knob", With({Box(0, BUTTON, WIDTH, track)}, BUTTON_LOOK));
    out.Leaf("PAGE_BUTTON1", "PageDown", With({Box(0, height - BUTTON, WIDTH, 0)}, pageLook));
    out.Leaf("SCROLL_BUTTON1", "Down", With({Box(0, height - BUTTON, WIDTH, BUTTON)}, BUTTON_LOOK));
    out.Close();
}

// A select box whose items come from the template "01"; fixed lists name further items after it.
void SelectBox(Writer& out, const std::string& name, int x, int y, const std::vector<std::string>& itemKeys)
{
    out.Open("SELECTBOX", name, {Box(x, y, 240, 22), "PUB_POSX 0", "PUB_POSY 0"});
    out.Children();
    // The list begins right under the 22 high box and is as tall as its items: five items give
    // 110. At least one key is needed, even an empty one, or there would be no item "01" to serve
    // as template.
    out.Open("SBLIST", "List", {Box(0, 22, 240, 22 * int(itemKeys.size()))});
    out.Children();
    for (size_t i = 0; i < itemKeys.size(); ++i) {
        char number[8];
        // Item names count from 1 with two digits: the first is "01", the fifth "05".
        std::snprintf(number, sizeof number, "%02d", int(i + 1));
        Button(out, number, 0, 22 * int(i), 240, 22, itemKeys[i]);
    }
    out.Close();
    out.Close();
}

// A row of the system page: the option's label at the left, its control at the right.
struct Row
{
    int y;
    const char* label;
};

void SystemPage(Writer& out)
{
    // The page starts at y 32, below the 28 high tab strip, and its 588 rows reach the end of the
    // 620 high tab sheet.
    out.Open("CONTROL", "SheetSystem", {Box(0, 32, 960, 588)});
    out.Children();
    int y = 24;
    // Writes the label of one row, moves y on by 32 and returns the y the row started at. Used as
    // an argument, it runs before the control's own function, so the label precedes its control in
    // the text. The first five rows land at 24, 56, 88, 120 and 152.
    auto row = [&](const char* labelName, const char* key) {
        Label(out, labelName, 24, y, 280, key);
        const int at = y;
        y += 32;
        return at;
    };
    // The single empty key yields just the template item, without a caption.
    SelectBox(out, "sbVideoMode", 320, row("LabelVideoMode", "ID_VIDEO_MODE"), {""});
    SelectBox(out, "sbAntialiasing", 320, row("LabelAntialiasing", "ID_ANTIALIASING"), {""});
    SelectBox(out, "sbScaleTextures", 320, row("LabelScaleTextures", "ID_SCALE_TEXTURES"),
              {"ID_SCALE_FULL", "ID_SCALE_HALF", "ID_SCALE_QUARTER"});
    SelectBox(out, "sbShaders", 320, row("LabelShaders", "ID_SHADERS"),
              {"ID_QUALITY_VERY_HIGH", "ID_QUALITY_HIGH", "ID_QUALITY_MEDIUM", "ID_QUALITY_LOW", "ID_QUALITY_VERY_LOW"});
    Slider(out, "sbGamma", 320, row("LabelGamma", "ID_GAMMA"));
    // Check boxes carry their own caption, so they skip row() and move y by hand in steps of 28,
    // from 184 to 296.
    CheckBox(out, "cbTrueColor", 24, y, "ID_TRUE_COLOR");
    y += 28;
    CheckBox(out, "cbOldVAMode", 24, y, "ID_OLD_VA_MODE");
    y += 28;
    CheckBox(out, "cbUseShaders", 24, y, "ID_USE_SHADERS");
    y += 28;
    CheckBox(out, "cbSmartGamma", 24, y, "ID_SMART_GAMMA");
    y += 28;
    CheckBox(out, "cbSound", 24, y, "ID_SOUND");
    // The larger step sets the volume sliders apart. They start at 332 and the last is at 428,
    // well above the defaults button at 540.
    y += 36;
    Slider(out, "sbMusicVolume", 320, row("LabelMusicVolume", "ID_MUSIC_VOLUME"));
    Slider(out, "sbFxVolume", 320, row("LabelFxVolume", "ID_FX_VOLUME"));
    Slider(out, "sbSpeechVolume", 320, row("LabelSpeechVolume", "ID_SPEECH_VOLUME"));
    Slider(out, "sbIfaceVolume", 320, row("LabelIfaceVolume", "ID_IFACE_VOLUME"));
    PushButton(out, "ButtonSystemDefault", 24, 540, 200, 32, "ID_DEFAULTS");
    out.Close();
}

void StrategicPage(Writer& out)
{
    out.Open("CONTROL", "SheetStrategic", {Box(0, 32, 960, 588)});
    out.Children();
    CheckBox(out, "cbTutorial", 24, 24, "ID_TUTORIAL");
    PushButton(out, "ButtonStrategicDefault", 24, 540, 200, 32, "ID_DEFAULTS");
    out.Close();
}

void TacticalPage(Writer& out)
{
    // Holds no option control, just a label and the defaults button, in the same frame as the
    // other pages.
    out.Open("CONTROL", "SheetTactical", {Box(0, 32, 960, 588)});
    out.Children();
    Label(out, "LabelTactical", 24, 24, 600, "ID_TACTICAL_NOTHING");
    PushButton(out, "ButtonTacticalDefault", 24, 540, 200, 32, "ID_DEFAULTS");
    out.Close();
}

// The key-map page: one item a key-map entry, its description translated in this window's section.
void KeyMapPage(Writer& out)
{
    const std::vector<KeyMapEntry> entries = KeyMapEntries();
    constexpr int ITEM_HEIGHT = 26;
    out.Open("CONTROL", "SheetKeyMap", {Box(0, 32, 960, 588)});
    out.Children();
    Label(out, "LabelAction", 24, 8, 420, "ID_HEAD_ACTION");
    // The headings stand outside the list, so their x is the list's 24 plus the button's x inside
    // an item: 24 + 440 = 464, and 24 + 660 = 684 for the secondary key.
    Label(out, "LabelPrimary", 464, 8, 200, "ID_HEAD_PRIMARY");
    Label(out, "LabelSecondary", 684, 8, 200, "ID_HEAD_SECONDARY");
    // The width of 912 is the panel's 896 plus 16 for the scroll bar beside it.
    out.Open("LISTBOX", "LisboxGUIMap", With({Box(24, 32, 912, 496), "VERTICAL"}, FIELD_LOOK));
    out.Children();
    // The panel shows only the rows inside the list box; the rest scroll into it.
    out.Open("SCROLLPANEL", "Panel",
             {Box(0, 0, 896, 496), "CLIPPING_POSX 0", "CLIPPING_POSY 0", "CLIPPING_WIDTH 896", "CLIPPING_HEIGHT 496",
              "CLIPPING_ENABLED"});
    out.Children();
    for (const KeyMapEntry& entry : entries) {
        // All items share one name and one box at 0, 0; rows differ by their description and by
        // the names of their two buttons.
        out.Open("CONTROL", "GUIMapItem", {Box(0, 0, 896, ITEM_HEIGHT)});
        out.Children();
        Label(out, "Description", 4, 3, 420, entry.name);
        // The name is made from the command, so it has to change together with the key-map list.
        // The caption stays empty here, as the keys are not part of this definition.
        PushButton(out, entry.name + "_Primary", 440, 2, 200, ITEM_HEIGHT - 4, "");
        PushButton(out, entry.name + "_Secondary", 660, 2, 200, ITEM_HEIGHT - 4, "");
        out.Close();
    }
    out.Close();
    // The panel is closed first, which makes the bar a child of the list box and not one of the
    // scrolled rows.
    ListScrollBar(out, 896, 496);
    out.Close();
    PushButton(out, "ButtonKeyDefault", 24, 540, 200, 32, "ID_DEFAULTS");
    out.Close();
}

} // namespace

std::string OptionsWindowFile()
{
    Writer out;
    out.Open("WINDOW", "OptionsWnd",
             {Box(0, 0, 1024, 768), "DUMMY_STYLE 5", "COLOR_BTNFACE 24 32 44", "COLOR_BTNSHADOW 8 10 14",
              "COLOR_BTNHIGHLIGHT 96 112 140", Text("ID_TITLE", 16, 10)});
    out.Children();
    out.Open("TABSHEET", "TabSheet horizontal", {Box(32, 48, 960, 620)});
    out.Children();
    out.Open("RADIOBUTTON", "Tabs", {Box(0, 0, 720, 28)});
    out.Children();
    const char* tabs[][2] = {{"TabSystem", "ID_TAB_SYSTEM"}, {"TabStrategic", "ID_TAB_STRATEGIC"},
                             {"TabTactical", "ID_TAB_TACTICAL"}, {"TabKeyMap", "ID_TAB_KEYMAP"}};
    for (int i = 0; i < 4; ++i) {
        // Tabs are 176 wide in steps of 180, leaving gaps of 4; the last one ends at 716, inside
        // the strip's 720.
        std::vector<std::string> properties = With({Box(180 * i, 0, 176, 28), Text(tabs[i][1], 28, 5)}, BUTTON_LOOK);
        // Just the first tab starts checked, and the system page is likewise the first page
        // written below.
        if (i == 0)
            properties.push_back("CHECKED");
        out.Leaf("CHECKBOX", tabs[i][0], properties);
    }
    // Closed before the pages begin, so that the tab strip and "Pages" are siblings inside the tab
    // sheet.
    out.Close();
    out.Open("CONTROL", "Pages", {Box(0, 0, 960, 620)});
    out.Children();
    SystemPage(out);
    StrategicPage(out);
    TacticalPage(out);
    KeyMapPage(out);
    out.Close();
    out.Close();
    // The tab sheet is closed by now, so both buttons belong to the window and serve all pages.
    // The sheet ends at y 668, above them, and the right edge of the cancel button, 792 + 200 =
    // 992, lines up with the sheet's 32 + 960.
    PushButton(out, "ButtonOK", 572, 700, 200, 36, "ID_OK");
    PushButton(out, "ButtonCancel", 792, 700, 200, 36, "ID_CANCEL");
    out.Close();
    return out.CrLf();
}

} // namespace keymapgen
