#include "tools/screengen/ScreenLayouts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace screengen {

namespace {

// One component of a definition: its keyword (a control keyword or a custom block's), name,
// property lines and children.
struct Node
{
    std::string keyword;
    std::string name;
    std::vector<std::string> properties;
    std::vector<Node> children;
    bool custom = false;
};

// ---- Looks ---------------------------------------------------------------------------------------

// The flat looks of the strategic screens: face, shadow and highlight colours.
struct Look
{
    int face[3];
    int shadow[3];
    int highlight[3];
};

constexpr Look PANEL = {{24, 32, 44}, {8, 10, 14}, {96, 112, 140}};
constexpr Look BUTTON = {{70, 92, 128}, {20, 28, 40}, {150, 176, 214}};
constexpr Look LIST = {{12, 16, 22}, {96, 112, 140}, {96, 112, 140}};
constexpr Look HANDLE = {{96, 112, 140}, {20, 28, 40}, {150, 176, 214}};
constexpr Look CELL = {{36, 48, 66}, {8, 10, 14}, {96, 112, 140}};
// A frame drawn in the light edge colour (a grid square over a scene).
constexpr Look SQUARE_FRAME = {{36, 48, 66}, {96, 112, 140}, {96, 112, 140}};
constexpr Look ROW = {{214, 210, 204}, {150, 156, 166}, {240, 240, 244}};

constexpr int PROGRESS_HEIGHT = 14;
constexpr const char* PROGRESS_PIECE = "Strategic/Models/Interface/Skins/ProgressPiece.TXT";
// The piece of the thin bars over the radial display's ring: a bar draws its pieces at their own
// height, so a thin bar needs a thin piece.
constexpr int THIN_BAR_HEIGHT = 4;
constexpr const char* THIN_PROGRESS_PIECE = "Strategic/Models/Interface/Skins/ProgressPieceThin.TXT";
// The piece of an upright bar (the relation graph of the diplomacy page): the graph bar's width wide,
// one pixel high.
constexpr const char* GRAPH_PIECE = "Strategic/Models/Interface/Skins/GraphPiece.TXT";
constexpr int GRAPH_BAR_WIDTH = 10;
// The track of the diplomacy page's relation bar, a picture under the bar (which draws only its
// knob): its good end (a relation of 100, position 0) on the left in green, through yellow and
// orange, to its bad end (-100) on the right in red, with a dark mark at a relation of 0. As long
// and high as the bar.
constexpr const char* RELATION_TRACK = "Strategic/Models/Interface/Skins/RelationTrack.TXT";
constexpr int RELATION_TRACK_W = 254;
constexpr int RELATION_TRACK_H = 24;
constexpr const char* SKINS = "Strategic/Models/Interface/Skins/";
constexpr const char* PALETTE = "Strategic/Models/Interface/Skins/Palette.tga";
// The heights a button skin is made for.
constexpr int BUTTON_HEIGHTS[] = {16, 18, 20, 22, 24, 26, 30, 32, 34, 48};

// The palette's cells: one texel each, in a row.
enum Cell
{
    FACE, FACE_HOVER, FACE_PRESSED, FACE_DISABLED, EDGE_LIGHT, EDGE_DARK, FACE_CHECKED, ICON_BACK, RED, GREEN, YELLOW,
    VIOLET, CYAN, ORANGE, WHITE, BROWN, GREY, SKY, EARTH, SKIN, CELLS
};
constexpr unsigned char PALETTE_RGB[CELLS + 1][3] = {
    {70, 92, 128}, {92, 120, 166}, {44, 58, 86},   {64, 68, 78},   {150, 176, 214}, {20, 28, 40},
    {118, 146, 196}, {30, 38, 52}, {206, 70, 56},  {92, 186, 92},  {226, 196, 72},  {160, 104, 214},
    {80, 196, 220}, {232, 140, 60}, {236, 240, 246}, {128, 84, 50}, {140, 146, 156}, {58, 84, 120},
    {62, 76, 48}, {214, 170, 132}, {0, 0, 0}};
// The palette texture's width: the cells and black after them up to a power of two, which every
// texture unit samples as written.
constexpr int PALETTE_WIDTH = 32;
static_assert(CELLS + 1 <= PALETTE_WIDTH);

// The flat icon of an attribute of the soldiers, by the name of its control.
std::string AttributeIconFile(const std::string& attribute)
{
    return std::string(SKINS) + "Attribute" + attribute + ".TXT";
}

constexpr const char* ATTRIBUTES[] = {"Strength", "Agility", "Dexterity", "Willpower", "Intelligence", "Perception"};
constexpr int ICON_SIZE = 36;

// The skin of a button of that height: its start, middle and end slice.
std::string ButtonSkinFile(int height, int slice)
{
    return std::string(SKINS) + "Button" + std::to_string(height) + "_" + std::to_string(slice) + ".TXT";
}

// A skin property: the three slices, the middle one stretched to the width.
std::string ButtonSkin(int width, int height)
{
    return "MODEL MODEL0 \"" + ButtonSkinFile(height, 0) + "\" MODEL1 \"" + ButtonSkinFile(height, 1) + "\" MODEL2 \"" +
           ButtonSkinFile(height, 2) + "\" LEFT_RIGHT_ORIENTATION INITIAL_SIZE " + std::to_string(width - 4) +
           " END_OF_MODEL";
}

std::string Colour(const char* key, const int (&rgb)[3])
{
    return std::string(key) + " " + std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " +
           std::to_string(rgb[2]);
}

void AddLook(Node& node, const Look& look)
{
    node.properties.push_back("DUMMY_STYLE 5");
    node.properties.push_back(Colour("COLOR_BTNFACE", look.face));
    node.properties.push_back(Colour("COLOR_BTNSHADOW", look.shadow));
    node.properties.push_back(Colour("COLOR_BTNHIGHLIGHT", look.highlight));
}

// The clear colour of a look's face: what a window fills its face with.
std::string ClearColour(const Look& look)
{
    char text[64];
    std::snprintf(text, sizeof text, "CLEAR_COLOR %.5f %.5f %.5f", look.face[0] / 255.0, look.face[1] / 255.0,
                  look.face[2] / 255.0);
    return text;
}

std::string Place(int x, int y, int w, int h)
{
    return "POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " WIDTH " + std::to_string(w) +
           " HEIGHT " + std::to_string(h);
}

// A text block: x < 0 centres it.
std::string Text(const std::string& key, int x, int y, const char* font = "normal")
{
    const std::string across = x < 0 ? "POSX_CENTER 0" : "POSX " + std::to_string(x);
    return "TEXT \"" + key + "\" " + across + " POSY " + std::to_string(y) + " FONT \"" + font + "\" END_OF_TEXT";
}

// A text block in light letters for dark rows; the checked states (an entry the window highlights)
// in amber.
std::string LightText(int x, int y, const char* font)
{
    std::string text = "TEXT \"\" POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " FONT \"" + font +
                       "\" TEXT_COLOR";
    for (const char* state : {"DEFAULT", "FOCUSED", "ACTIVE", "FOCUSED_AND_ACTIVE", "PRESSED", "DISABLED"})
        text += std::string(" TEXT_COLOR_") + state + " 230 234 240";
    for (const char* state : {"CHECKED_AND_DISABLED", "CHECKED", "CHECKED_AND_PRESSED", "CHECKED_AND_FOCUSED",
                              "CHECKED_AND_ACTIVE", "CHECKED_AND_FOCUSED_AND_ACTIVE"})
        text += std::string(" TEXT_COLOR_") + state + " 255 200 96";
    return text + " END_OF_TEXT_COLOR END_OF_TEXT";
}

// A text block whose colours every control inside takes that gives none of its own: light letters
// on a dialog's dark panel, greyed while disabled, amber where checked.
std::string PanelText(const std::string& key, int x, int y, const char* font)
{
    std::string text = "TEXT \"" + key + "\" POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " FONT \"" +
                       font + "\" TEXT_COLOR";
    for (const char* state : {"DEFAULT", "FOCUSED", "ACTIVE", "FOCUSED_AND_ACTIVE", "PRESSED"})
        text += std::string(" TEXT_COLOR_") + state + " 230 234 240";
    text += " TEXT_COLOR_DISABLED 128 136 150 TEXT_COLOR_CHECKED_AND_DISABLED 128 136 150";
    for (const char* state : {"CHECKED", "CHECKED_AND_PRESSED", "CHECKED_AND_FOCUSED", "CHECKED_AND_ACTIVE",
                              "CHECKED_AND_FOCUSED_AND_ACTIVE"})
        text += std::string(" TEXT_COLOR_") + state + " 255 200 96";
    return text + " END_OF_TEXT_COLOR END_OF_TEXT";
}

// The same for a light face inside such a panel (a row, a check box drawn in the system's colours):
// dark letters, grey while disabled.
std::string RowText(const std::string& key, int x, int y)
{
    std::string text = "TEXT \"" + key + "\" POSX " + std::to_string(x) + " POSY " + std::to_string(y) +
                       " FONT \"normal\" TEXT_COLOR";
    for (const char* state : {"DEFAULT", "FOCUSED", "ACTIVE", "FOCUSED_AND_ACTIVE", "PRESSED", "CHECKED",
                              "CHECKED_AND_PRESSED", "CHECKED_AND_FOCUSED", "CHECKED_AND_ACTIVE",
                              "CHECKED_AND_FOCUSED_AND_ACTIVE"})
        text += std::string(" TEXT_COLOR_") + state + " 20 24 32";
    text += " TEXT_COLOR_DISABLED 132 132 136 TEXT_COLOR_CHECKED_AND_DISABLED 132 132 136";
    return text + " END_OF_TEXT_COLOR END_OF_TEXT";
}

// A button's caption: light letters on the skin's blue faces (raised, hovered and pressed), light
// grey on its grey disabled face, dark on the light face of a checked tab. x < 0 centres it.
std::string ButtonText(const std::string& key, int x, int y)
{
    const std::string across = x < 0 ? "POSX_CENTER 0" : "POSX " + std::to_string(x);
    std::string text = "TEXT \"" + key + "\" " + across + " POSY " + std::to_string(y) + " FONT \"normal\" TEXT_COLOR";
    for (const char* state : {"DEFAULT", "FOCUSED", "ACTIVE", "FOCUSED_AND_ACTIVE", "PRESSED"})
        text += std::string(" TEXT_COLOR_") + state + " 240 242 248";
    text += " TEXT_COLOR_DISABLED 164 170 182 TEXT_COLOR_CHECKED_AND_DISABLED 164 170 182";
    for (const char* state : {"CHECKED", "CHECKED_AND_PRESSED", "CHECKED_AND_FOCUSED", "CHECKED_AND_ACTIVE",
                              "CHECKED_AND_FOCUSED_AND_ACTIVE"})
        text += std::string(" TEXT_COLOR_") + state + " 16 20 28";
    return text + " END_OF_TEXT_COLOR END_OF_TEXT";
}

std::string WrappedText(int x, int y, int width)
{
    return "TEXT \"\" POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " WIDTH " + std::to_string(width) +
           " FONT \"normal\" HYPERTEXT END_OF_TEXT";
}

Node Make(const char* keyword, const std::string& name, int x, int y, int w, int h)
{
    Node node;
    node.keyword = keyword;
    node.name = name;
    node.properties.push_back(Place(x, y, w, h));
    return node;
}

Node With(Node node, std::vector<Node> children)
{
    for (Node& child : children)
        node.children.push_back(std::move(child));
    return node;
}

// ---- Controls ------------------------------------------------------------------------------------

Node Button(const std::string& name, int x, int y, int w, int h, const std::string& key,
            const std::string& tooltip = "")
{
    Node node = Make("BUTTON", name, x, y, w, h);
    node.properties.push_back(ButtonSkin(w, h));
    // A caption the window sets later (an empty key) takes the same colours.
    node.properties.push_back(ButtonText(key, -1, (h - 14) / 2));
    if (!tooltip.empty())
        node.properties.push_back("TOOLTIP \"" + tooltip + "\"");
    return node;
}

Node Label(const std::string& name, int x, int y, int w, int h, const std::string& key = "",
           const char* font = "normal")
{
    Node node = Make("LABEL", name, x, y, w, h);
    node.properties.push_back(Text(key, 2, std::max(0, (h - 14) / 2), font));
    return node;
}

// A label that shows a picture (its model is set by the window) and no text.
Node Picture(const std::string& name, int x, int y, int w, int h)
{
    Node node = Make("LABEL", name, x, y, w, h);
    AddLook(node, CELL);
    return node;
}

Node CheckBox(const std::string& name, int x, int y, int w, int h, const std::string& key)
{
    Node node = Make("CHECKBOX", name, x, y, w, h);
    AddLook(node, BUTTON);
    // A check box draws its face in the system's light colours: dark letters on it.
    node.properties.push_back(RowText(key, 22, (h - 14) / 2));
    return node;
}

Node Panel(const std::string& name, int x, int y, int w, int h, std::vector<Node> children = {})
{
    Node node = Make("CONTAINER", name, x, y, w, h);
    AddLook(node, PANEL);
    return With(std::move(node), std::move(children));
}

// A container without a look of its own: a group inside a panel.
Node Group(const std::string& name, int x, int y, int w, int h, std::vector<Node> children = {})
{
    return With(Make("CONTAINER", name, x, y, w, h), std::move(children));
}

Node Custom(const char* keyword, const std::string& name, int x, int y, int w, int h, std::vector<Node> children = {})
{
    Node node = Make(keyword, name, x, y, w, h);
    node.custom = true;
    return With(std::move(node), std::move(children));
}

// A progress bar: its fill is the one-pixel piece skin stretched to the filled width.
Node Progress(const std::string& name, int x, int y, int w)
{
    Node node = Make("PROGRESS", name, x, y, w, PROGRESS_HEIGHT);
    AddLook(node, LIST);
    node.properties.push_back("MAX_SIZE_0 " + std::to_string(w));
    Node bar;
    bar.keyword = "BAR_0";
    bar.name = "Bar";
    bar.properties = {"POSX 0 POSY 0", std::string("MODEL MODEL1 \"") + PROGRESS_PIECE + "\" LEFT_RIGHT_ORIENTATION END_OF_MODEL"};
    node.children.push_back(std::move(bar));
    return node;
}

// A horizontal slider with its amount as its text.
Node Slider(const std::string& name, int x, int y, int w, int h)
{
    Node node = Make("SCROLLBAR", name, x, y, w, h);
    node.properties.push_back("LEFT_RIGHT_ORIENTATION");
    node.properties.push_back("SCROLL_AREA_LENGTH " + std::to_string(w));
    AddLook(node, LIST);
    node.properties.push_back(Text("", w / 2 - 10, (h - 14) / 2));
    // The track is the bar's own dark face, which shows the amount: the page buttons on either side
    // of the knob draw nothing over it.
    Node back = Make("PAGE_BUTTON0", "PageBack", 0, 0, 0, h);
    back.properties.push_back("DUMMY_STYLE 8");
    Node knob = Make("SLIDER", "Knob", 0, 0, 30, h);
    AddLook(knob, HANDLE);
    Node forward = Make("PAGE_BUTTON1", "PageForward", 30, 0, w - 30, h);
    forward.properties.push_back("DUMMY_STYLE 8");
    return With(std::move(node), {back, knob, forward});
}

// A vertical scroll bar for a list of the given height.
Node ScrollBar(int x, int h)
{
    Node bar = Make("SCROLLBAR", "Bar", x, 0, 16, h);
    bar.properties.push_back("UP_DOWN_ORIENTATION");
    bar.properties.push_back("SCROLL_AREA_LENGTH " + std::to_string(h - 32));
    AddLook(bar, {{40, 52, 70}, {20, 28, 40}, {96, 112, 140}});
    Node up = Make("SCROLL_BUTTON0", "Up", 0, 0, 16, 16);
    AddLook(up, BUTTON);
    Node pageUp = Make("PAGE_BUTTON0", "PageUp", 0, 16, 16, 0);
    Node knob = Make("SLIDER", "Knob", 0, 16, 16, h - 32);
    AddLook(knob, BUTTON);
    Node pageDown = Make("PAGE_BUTTON1", "PageDown", 0, h - 16, 16, 0);
    Node down = Make("SCROLL_BUTTON1", "Down", 0, h - 16, 16, 16);
    AddLook(down, BUTTON);
    return With(std::move(bar), {up, pageUp, knob, pageDown, down});
}

// A vertical list with its scroll bar; the templates are the items the window clones.
Node List(const std::string& name, int x, int y, int w, int h, std::vector<Node> templates)
{
    Node list = Make("LISTBOX", name, x, y, w, h);
    list.properties.push_back("VERTICAL");
    AddLook(list, LIST);
    // A list fills its face with its window colour: dark, under the light letters of its window.
    list.properties.push_back(Colour("COLOR_WINDOW", LIST.face));
    Node panel = Make("SCROLLPANEL", "Panel", 0, 0, w - 16, h);
    for (const char* clip : {"CLIPPING_POSX 0", "CLIPPING_POSY 0"})
        panel.properties.push_back(clip);
    panel.properties.push_back("CLIPPING_WIDTH " + std::to_string(w - 16));
    panel.properties.push_back("CLIPPING_HEIGHT " + std::to_string(h));
    panel.properties.push_back("CLIPPING_ENABLED");
    return With(std::move(list), {With(std::move(panel), std::move(templates)), ScrollBar(w - 16, h)});
}

// A list item template of running text, laid out to its height by the window.
Node TextItem(const std::string& name, int w)
{
    Node node = Make("LABEL", name, 0, 0, w, 20);
    node.properties.push_back(WrappedText(6, 3, w - 12));
    return node;
}

// A description list: one item of running text.
Node DescriptionList(const std::string& name, int x, int y, int w, int h)
{
    return List(name, x, y, w, h, {TextItem("Text", w - 16)});
}

// A label with its caption beside it: the caption's text is a key, the value's is set by the window.
std::vector<Node> Field(const std::string& caption, const std::string& key, const std::string& value, int x, int y,
                        int captionWidth, int valueWidth)
{
    return {Label(caption, x, y, captionWidth, 20, key), Label(value, x + captionWidth, y, valueWidth, 20)};
}

void Append(std::vector<Node>& to, std::vector<Node> more)
{
    for (Node& node : more)
        to.push_back(std::move(node));
}

// ---- The encyclopaedia ---------------------------------------------------------------------------

constexpr int PAGE_W = 984;
constexpr int PAGE_H = 624;
constexpr int LIST_W = 300;
constexpr int DETAIL_X = 316;
constexpr int DETAIL_W = PAGE_W - DETAIL_X;

// The entry list of a page: group headers and entries.
Node ItemsList()
{
    const int w = LIST_W - 16;
    Node header = Make("CONTROL", "ControlItemPrimary", 0, 0, w, 24);
    AddLook(header, PANEL);
    Node headerName = Make("LABEL", "NamedItem", 26, 2, w - 30, 20);
    headerName.properties.push_back(LightText(2, 3, "normal_bold"));
    Node entryName = Make("LABEL", "NamedItem", 26, 1, w - 30, 20);
    entryName.properties.push_back(LightText(2, 3, "normal"));
    header = With(std::move(header), {std::move(headerName),
                                      Button("ButtonPlus", 2, 4, 16, 16, "", "ID_EXPAND"),
                                      Button("ButtonMinus", 2, 4, 16, 16, "", "ID_COLLAPSE")});
    Node entry = With(Make("CONTROL", "ControlItemSecondary", 0, 0, w, 22), {std::move(entryName)});
    return List("ListboxItems", 0, 0, LIST_W, PAGE_H, {header, entry});
}

// An encyclopaedia page: the panel's dark face under its lists and fields.
Node Page(const char* keyword, const char* name, std::vector<Node> children)
{
    Node page = Make(keyword, name, 0, 0, PAGE_W, PAGE_H);
    page.custom = std::string(keyword) != "CONTROL";
    AddLook(page, PANEL);
    return With(std::move(page), std::move(children));
}

Node PageTitle()
{
    return Label("LabelName", DETAIL_X, 0, DETAIL_W, 28, "", "normal_bold");
}

// A technology link: one button per technology kind, in one place; the window shows the one that
// fits the linked technology.
Node TechnologyLink(const std::string& name, int x, int y, int w)
{
    std::vector<Node> buttons;
    for (const char* button : {"ButtonResearch", "ButtonHandling", "ButtonMfg", "ButtonFloorplan"})
        buttons.push_back(Button(button, 0, 0, w, 20, ""));
    return With(Make("CONTROL", name, x, y, w, 20), std::move(buttons));
}

Node TechnologiesPage()
{
    std::vector<Node> parameters;
    // The laboratory shows its building's icon with its name beside it.
    parameters.push_back(Label("CaptionLab", 8, 22, 110, 20, "ID_CAPTION_LABORATORY"));
    Node lab = Make("LABEL", "LabelLab", 118, 6, 180, 52);
    lab.properties.push_back(Text("", 54, 18));
    parameters.push_back(std::move(lab));
    Append(parameters, Field("CaptionTime", "ID_CAPTION_TIME", "LabelTime", 8, 62, 110, 180));
    Append(parameters, Field("CaptionType", "ID_CAPTION_TYPE", "LabelType", 8, 86, 110, 180));
    std::vector<Node> parents;
    for (int p = 1; p <= 5; ++p)
        parents.push_back(TechnologyLink(std::to_string(p), 4, 4 + (p - 1) * 22, 316));
    std::vector<Node> children;
    for (int c = 1; c <= 16; ++c)
        children.push_back(TechnologyLink(std::to_string(c), 4 + ((c - 1) / 8) * 158, 4 + ((c - 1) % 8) * 22, 154));
    Node tree = Panel("ContainerTree", DETAIL_X, 300, DETAIL_W, PAGE_H - 300,
                      {Label("CaptionParents", 8, 4, 324, 20, "ID_CAPTION_PARENTS"),
                       Group("ContainerParents", 8, 26, 324, 116, std::move(parents)),
                       Label("LabelTechSelected", 8, 150, 324, 24, "", "normal_bold"),
                       Label("CaptionChilds", 340, 4, 320, 20, "ID_CAPTION_CHILDS"),
                       Group("ContainerChilds", 340, 26, 320, 186, std::move(children))});
    return Page("CONTROL", "Technologies",
                {ItemsList(), PageTitle(), Panel("PanelParameters", DETAIL_X, 36, 300, 112, std::move(parameters)),
                 Label("CaptionItems", DETAIL_X, 154, 300, 20, "ID_CAPTION_ITEMS"),
                 List("SelectboxItems", DETAIL_X, 176, 300, 116, {Label("Item", 0, 0, 284, 20)}),
                 DescriptionList("ListboxDescription", DETAIL_X + 310, 36, DETAIL_W - 310, 256), std::move(tree)});
}

Node BuildingsPage()
{
    std::vector<Node> parameters = {Picture("Icon", 8, 8, 64, 64)};
    Append(parameters, Field("CaptionType", "ID_CAPTION_TYPE", "LabelType", 80, 8, 100, 120));
    Append(parameters, Field("CaptionTime", "ID_CAPTION_TIME", "LabelTime", 80, 32, 100, 120));
    Append(parameters, Field("CaptionHuman", "ID_CAPTION_HUMAN", "LabelHuman", 8, 80, 100, 60));
    Append(parameters, Field("CaptionCyber", "ID_CAPTION_CYBER", "LabelCyber", 8, 104, 100, 60));
    Append(parameters, Field("CaptionPsi", "ID_CAPTION_PSIONIC", "LabelPsi", 8, 128, 100, 60));
    return Page("CONTROL", "Buildings",
                {ItemsList(), PageTitle(), Panel("PanelParameters", DETAIL_X, 36, 300, 160, std::move(parameters)),
                 Picture("Thumbnail", DETAIL_X + 310, 36, DETAIL_W - 310, 256),
                 DescriptionList("ListboxDescription", DETAIL_X, 304, DETAIL_W, PAGE_H - 304)});
}

// The damage kinds an armour protects against, as the equipment panel fills them.
Node ArmourContainer(int x, int y)
{
    std::vector<Node> rows;
    const char* const kinds[][2] = {{"LabelProjectile", "ID_PROJECTILE"}, {"LabelEnergy", "ID_ENERGY_DAMAGE"},
                                    {"LabelMechanical", "ID_MECHANICAL"}, {"LabelBurn", "ID_BURN"},
                                    {"LabelPsi", "ID_PSI_DAMAGE"}};
    int row = 0;
    for (const auto& kind : kinds) {
        Append(rows, Field(std::string("Caption") + (kind[0] + 5), kind[1], kind[0], 8, 28 + row * 22, 120, 60));
        ++row;
    }
    rows.insert(rows.begin(), Label("CaptionArmor", 8, 4, 180, 20, "ID_CAPTION_PROTECTION", "normal_bold"));
    return Group("ContainerArmor", x, y, 196, 140, std::move(rows));
}

// An item page: an equipment panel with the item's characteristics, description and model.
Node ItemPage(const char* name)
{
    return Page("EQUIP_PANEL", name,
                  {ItemsList(), PageTitle(), Panel("ItemChars", DETAIL_X, 36, 300, 256),
                   Picture("ViewModel", DETAIL_X + 310, 36, DETAIL_W - 310, 256),
                   DescriptionList("ListboxDescription", DETAIL_X, 304, DETAIL_W, PAGE_H - 304)});
}

Node UnitsPage()
{
    return Page("EQUIP_PANEL", "Units",
                  {ItemsList(), PageTitle(),
                   Panel("PanelParameters", DETAIL_X, 36, 300, 256,
                         {ArmourContainer(4, 4), Group("ContainerAttack", 4, 150, 292, 48),
                          Group("ContainerAttack2", 4, 200, 292, 48)}),
                   Picture("ViewModel", DETAIL_X + 310, 36, DETAIL_W - 310, 256),
                   DescriptionList("ListboxDescription", DETAIL_X, 304, DETAIL_W, PAGE_H - 304)});
}

Node TrainingsPage()
{
    const int w = DETAIL_W - 16;
    std::vector<Node> slots;
    // A slot's own text is the attribute's name, beside its icon above the value.
    for (int s = 1; s <= 3; ++s) {
        Node slot = Make("LABEL", "Attribute" + std::to_string(s), 8 + (s - 1) * 216, 26, 208, 44);
        slot.properties.push_back(Text("", 42, 3));
        slots.push_back(With(std::move(slot), {Picture("Icon", 0, 4, 36, 36), Label("Value", 40, 22, 168, 20)}));
    }
    Node requirement = With(Make("LABEL", "Requirement", 0, 0, w, 76), std::move(slots));
    requirement.properties.push_back(Text("", 6, 4, "normal_bold"));
    std::vector<Node> ability = {Label("LabelName", 6, 2, w - 12, 20, "", "normal_bold")};
    Node description = Make("LABEL", "Description", 6, 24, w - 200, 20);
    description.properties.push_back(WrappedText(0, 2, w - 200));
    ability.push_back(std::move(description));
    for (int s = 1; s <= 4; ++s)
        ability.push_back(Picture("Icon" + std::to_string(s), w - 190 + (s - 1) * 46, 4, 40, 40));
    // Every ability row in its own light look, so that a row cloned into the list draws as the first.
    Node item = Make("CONTROL", "Item", 0, 0, w, 48);
    AddLook(item, ROW);
    // Dark letters on the light row, for the texts inside it.
    item.properties.push_back(RowText("", 2, 2));
    item = With(std::move(item), std::move(ability));
    std::vector<Node> icons;
    int x = 0;
    for (const char* attribute : ATTRIBUTES) {
        Node icon = Make("LABEL", attribute, x, 0, ICON_SIZE, ICON_SIZE);
        icon.properties.push_back("MODEL MODEL0 \"" + AttributeIconFile(attribute) + "\" END_OF_MODEL");
        icons.push_back(std::move(icon));
        x += ICON_SIZE + 4;
    }
    return Page("CONTROL", "Trainings",
                {ItemsList(),
                 List("ListboxAbilities", DETAIL_X, 0, DETAIL_W, PAGE_H - ICON_SIZE - 8, {requirement, item}),
                 Group("AttributesIcons", DETAIL_X, PAGE_H - ICON_SIZE, 6 * (ICON_SIZE + 4), ICON_SIZE, std::move(icons))});
}

Node EventLogPage()
{
    return Page("CONTROL", "EventLog",
                {ItemsList(), PageTitle(), DescriptionList("ListboxDescription", DETAIL_X, 36, DETAIL_W, PAGE_H - 36)});
}

// The pages of the encyclopaedia in their index order, with the key of each page's tab.
const char* const ZUNOPEDIA_TABS[][2] = {
    {"Technologies", "ID_TAB_TECHNOLOGIES"}, {"Weapons", "ID_TAB_WEAPONS"}, {"Devices", "ID_TAB_DEVICES"},
    {"Armours", "ID_TAB_ARMOURS"},           {"Buildings", "ID_TAB_BUILDINGS"}, {"Units", "ID_TAB_UNITS"},
    {"Trainings", "ID_TAB_TRAININGS"},       {"EventLog", "ID_TAB_EVENT_LOG"}};

Node Zunopedia()
{
    Node tabs = Make("RADIOBUTTON", "Tabs", 0, 0, PAGE_W, 28);
    int index = 0;
    for (const auto& tab : ZUNOPEDIA_TABS) {
        Node box = Make("CHECKBOX", std::string("Tab") + tab[0], index * 123, 0, 119, 26);
        box.properties.push_back(ButtonSkin(119, 26));
        box.properties.push_back(ButtonText(tab[1], -1, 6));
        if (index == 0)
            box.properties.push_back("CHECKED");
        tabs.children.push_back(std::move(box));
        ++index;
    }
    // The pages' holder shows through the equipment panels, which draw no face of their own.
    Node holder = Make("CONTROL", "Pages", 0, 34, PAGE_W, PAGE_H);
    AddLook(holder, PANEL);
    Node pages = With(std::move(holder),
                      {TechnologiesPage(), ItemPage("Weapons"), ItemPage("Devices"), ItemPage("Armours"),
                       BuildingsPage(), UnitsPage(), TrainingsPage(), EventLogPage()});
    Node sheet = With(Make("TABSHEET", "TabSheetCategories", 20, 48, PAGE_W, PAGE_H + 34), {tabs, pages});
    Node window = Make("WINDOW", "ZunopediaWnd", 0, 0, 1024, 768);
    AddLook(window, PANEL);
    // The window fills its face with the panel's dark face; its texts take its light letters.
    window.properties.push_back(ClearColour(PANEL));
    window.properties.push_back(PanelText("ID_TITLE", 20, 14, "normal_bold"));
    return With(std::move(window), {std::move(sheet), Button("ButtonReturn", 864, 722, 140, 30, "ID_RETURN")});
}

// ---- Spaceship construction ---------------------------------------------------------------------

constexpr int SQUARE = 52;

// A slot kind's container of the ship's fitting grid with its columns × rows cells, as the ship's
// inventory defines them (a module block is two by two: the ship's model places the module of a cell
// by column + 2 × row).
Node SlotGrid(const char* name, int x, int y, int columns, int rows)
{
    Node grid = Make("CONTAINER", name, x, y, columns * SQUARE + 8, rows * SQUARE + 8);
    AddLook(grid, PANEL);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            Node cell = Make("CONTROL", "Square" + std::to_string(column) + std::to_string(row), 4 + column * SQUARE,
                             4 + row * SQUARE, SQUARE - 2, SQUARE - 2);
            AddLook(cell, CELL);
            grid.children.push_back(std::move(cell));
        }
    return grid;
}

Node Gauge(const char* name, const char* key, int x, int y)
{
    return Group(name, x, y, 300, 48,
                 {Label("Caption", 0, 0, 150, 20, key), Label("LabelActual", 150, 0, 70, 20),
                  Label("LabelOf", 220, 0, 10, 20, "ID_OF"), Label("LabelLimit", 230, 0, 70, 20),
                  Progress("Progress", 0, 24, 300)});
}

Node Spaceship()
{
    // The ship's view: the ship drawn over the dark face of its viewport.
    Node view = Custom("SCENE_PANEL", "ControlViewPort", 0, 0, 640, 340);
    AddLook(view, LIST);
    Node inventory = Custom("INVENTORY_PANEL", "InventoryPanel", 20, 60, 640, 640,
                            {std::move(view), SlotGrid("Engine0", 20, 356, 1, 1),
                             SlotGrid("Engine1", 20, 424, 1, 1), SlotGrid("Control0", 100, 356, 1, 1),
                             SlotGrid("Control1", 100, 424, 1, 1), SlotGrid("Cells0", 190, 356, 2, 2),
                             SlotGrid("Cells1", 330, 356, 2, 2)});
    const int w = 300 - 16;
    Node item = With(Make("CONTROL", "Item", 0, 0, w, 56),
                     {Custom("DUMMY_ITEM_PANEL", "DummyItem", 4, 2, SQUARE, SQUARE),
                      Custom("ITEM_PANEL", "ControlItem", 4, 2, SQUARE, SQUARE), Label("LabelInfo", 64, 18, w - 70, 20)});
    Node operate = Panel("OperatePanel", 684, 60, 320, 330,
                         {Label("CaptionComponents", 10, 6, 300, 20, "ID_CAPTION_COMPONENTS", "normal_bold"),
                          List("ListboxComponents", 10, 30, 300, 290, {item})});
    Node info = Panel("ContainerInfo", 684, 398, 320, 186,
                      {List("ListboxInfo", 10, 10, 300, 166, {TextItem("text", 284)})});
    Node gauges = Panel("ContainerLoad", 684, 592, 320, 108,
                        {Gauge("LoadLevelStore", "ID_CAPTION_STORE", 10, 6), Gauge("LoadLevelLiving", "ID_CAPTION_LIVING", 10, 56)});
    Node window = Make("WINDOW", "SpaceshipConstructionWnd", 0, 0, 1024, 768);
    AddLook(window, PANEL);
    // The window fills its face with the panel's dark face; its texts take its light letters.
    window.properties.push_back(ClearColour(PANEL));
    window.properties.push_back(PanelText("ID_TITLE", 20, 14, "normal_bold"));
    return With(std::move(window),
                {inventory, operate, info, gauges, Button("ButtonLoad", 20, 718, 180, 32, "ID_LOAD", "ID_TIP_LOAD"),
                 Button("ButtonUnload", 210, 718, 180, 32, "ID_UNLOAD", "ID_TIP_UNLOAD"),
                 Button("ButtonMyrmecolAssault", 400, 718, 260, 32, "ID_MYRMECOL_ASSAULT"),
                 Button("ButtonReturn", 864, 718, 140, 32, "ID_RETURN")});
}

// ---- Dialogs ------------------------------------------------------------------------------------

Node Dialog(const char* name, int w, int h)
{
    Node window = Make("WINDOW", name, (1024 - w) / 2, (768 - h) / 2, w, h);
    AddLook(window, PANEL);
    // A window fills its face with its clear colour: the panel's dark face. Its captions take its
    // light letters.
    window.properties.push_back(ClearColour(PANEL));
    window.properties.push_back(PanelText("ID_TITLE", 16, 10, "normal_bold"));
    return window;
}

Node AskMaterial()
{
    return With(Dialog("AskMaterialWnd", 400, 220),
                {Label("LabelQuestion", 16, 38, 368, 24, "ID_QUESTION"),
                 CheckBox("CheckboxHuman", 24, 70, 352, 24, "ID_HUMAN"),
                 CheckBox("CheckboxCyber", 24, 100, 352, 24, "ID_CYBER"),
                 CheckBox("CheckboxPsionic", 24, 130, 352, 24, "ID_PSIONIC"),
                 Button("ButtonYes", 16, 172, 176, 32, "ID_ASK"), Button("ButtonCancel", 208, 172, 176, 32, "ID_CANCEL")});
}

Node SendMaterial()
{
    return With(Dialog("SendMaterialWnd", 400, 220),
                {Label("LabelQuestion", 16, 38, 368, 24, "ID_QUESTION"), Label("LabelHuman", 16, 70, 110, 24, "ID_HUMAN"),
                 Slider("sbHuman", 130, 70, 254, 24), Label("LabelCyber", 16, 100, 110, 24, "ID_CYBER"),
                 Slider("sbCyber", 130, 100, 254, 24), Label("LabelPsionic", 16, 130, 110, 24, "ID_PSIONIC"),
                 Slider("sbPsionic", 130, 130, 254, 24), Button("ButtonYes", 16, 172, 176, 32, "ID_SEND"),
                 Button("ButtonCancel", 208, 172, 176, 32, "ID_CANCEL")});
}

Node CostRow(const char* name, const char* key, const std::string& p, int x, int y)
{
    return Group(name, x, y, 300, 22,
                 {Label("Caption", 0, 0, 90, 22, key),
                  Label("Human" + p, 90, 0, 70, 22), Label("Cyber" + p, 160, 0, 70, 22), Label("Psionic" + p, 230, 0, 70, 22)});
}

// A label in light letters for a dark face.
Node LightLabel(const std::string& name, int x, int y, int w, int h, const char* font = "normal")
{
    Node node = Make("LABEL", name, x, y, w, h);
    node.properties.push_back(LightText(2, std::max(0, (h - 14) / 2), font));
    return node;
}

// A light label with a text of the window's section.
Node KeyedLightLabel(const std::string& name, const std::string& key, int x, int y, int w, int h)
{
    Node node = LightLabel(name, x, y, w, h);
    std::string& text = node.properties.back();
    text.replace(text.find("TEXT \"\""), 7, "TEXT \"" + key + "\"");
    return node;
}

// A soldier's figure at a glance: its caption and, after it, the value the panel writes.
Node Figure(const char* name, const char* key, const char* value, int x, int y, int captionW)
{
    Node label = KeyedLightLabel(name, key, x, y, 200, 16);
    label.children.push_back(LightLabel(value, captionW, 0, 200 - captionW, 16, "normal_bold"));
    return label;
}

// The selected item's sheet below the store: its name and fire modes; what it needs, the skill it
// trains and its rounds (with the unload button); the store's ammunition for a weapon; on the
// right the weapon's figures, an armour's protection or another item's effect (one at a time, in
// the same place); the composition buttons at the bottom.
Node ItemSheet(int x, int y)
{
    Node modes = Make("RADIOBUTTON", "RadiobuttonModes", 270, 2, 146, 28);
    for (int i = 0; i < 5; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Mod%02d", i);
        Node mode = Make("CHECKBOX", name, i * 29, 0, 26, 26);
        mode.properties.push_back(ButtonSkin(26, 26));
        mode.children.push_back(Make("LABEL", "Label", 2, 2, 22, 22));
        modes.children.push_back(std::move(mode));
    }
    Node capacity = KeyedLightLabel("LabelCapacity", "ID_CAPTION_CAPACITY", 6, 66, 200, 16);
    capacity.children.push_back(LightLabel("Capacity", 96, 0, 34, 16, "normal_bold"));
    capacity.children.push_back(Button("ButtonUnloadAmmo", 130, -1, 70, 18, "ID_UNLOAD_AMMO"));
    Node ammoBox = Make("CONTROL", "AmmoItem", 0, 0, 200 - 16, 40);
    ammoBox.properties.push_back(LightText(70, 2, "normal"));
    Node ammoEntry = With(std::move(ammoBox),
                          {Custom("DUMMY_ITEM_PANEL", "DummyItem", 2, 2, 64, 36),
                           Custom("ITEM_PANEL", "ControlItem", 2, 2, 64, 36), Label("LabelInfo", 70, 20, 60, 16)});
    Node ammo = Group("ContainerAmmo", 6, 84, 200, 114,
                      {LightLabel("LabelAmmoName", 0, 0, 200, 16, "normal_bold"),
                       List("ListboxAmmo", 0, 18, 200, 96, {std::move(ammoEntry)})});
    // The values are hypertext: a weapon's figures mark what the soldier's skill adds in colour.
    auto rows = [](const char* container, std::vector<std::array<const char*, 3>> figures) {
        std::vector<Node> lines;
        for (size_t i = 0; i < figures.size(); ++i) {
            Node line = Figure(figures[i][0], figures[i][1], figures[i][2], 0, int(i) * 18, 110);
            std::string& text = line.children.back().properties.back();
            text.replace(text.rfind(" END_OF_TEXT"), 12, " WIDTH 90 HYPERTEXT END_OF_TEXT");
            lines.push_back(std::move(line));
        }
        return Group(container, 214, 30, 202, int(figures.size()) * 18, std::move(lines));
    };
    Node weapon = rows("ContainerWeaponChars", {{{"LabelRange", "ID_CAPTION_RANGE", "Range"}},
                                                {{"LabelAccuracy", "ID_CAPTION_ACCURACY", "Accuracy"}},
                                                {{"LabelStopping", "ID_CAPTION_STOPPING", "Stopping"}},
                                                {{"LabelWeaponStealth", "ID_CAPTION_WEAPON_STEALTH", "WeaponStealth"}},
                                                {{"LabelDmg-Sec", "ID_CAPTION_DMG_SEC", "Dmg-Sec"}},
                                                {{"LabelDmg-Rnd", "ID_CAPTION_DMG_RND", "Dmg-Rnd"}},
                                                {{"LabelRnd-Sec", "ID_CAPTION_RND_SEC", "Rnd-Sec"}}});
    Node armour = rows("ContainerArmor", {{{"LabelProjectile", "ID_CAPTION_PROJECTILE", "Protection"}},
                                          {{"LabelEnergy", "ID_CAPTION_ENERGY", "Protection"}},
                                          {{"LabelMechanical", "ID_CAPTION_MECHANICAL", "Protection"}},
                                          {{"LabelBurn", "ID_CAPTION_BURN", "Protection"}},
                                          {{"LabelPsi", "ID_CAPTION_PSI", "Protection"}}});
    Node effects = rows("ContainerOtherEffects", {{{"LabelStrength", "ID_CAPTION_EFFECT_STRENGTH", "Strength"}},
                                                  {{"LabelTime", "ID_CAPTION_EFFECT_TIME", "Time"}},
                                                  {{"LabelRadius", "ID_CAPTION_EFFECT_RADIUS", "Radius"}}});
    return Panel("PanelItemInfo", x, y, 422, 230,
                 {Label("LabelItemName", 6, 4, 260, 20, "", "normal_bold"), std::move(modes),
                  Figure("LabelRequirements", "ID_CAPTION_REQUIREMENTS", "Requirements", 6, 30, 96),
                  Figure("LabelUsedSkill", "ID_CAPTION_USED_SKILL", "UsedSkill", 6, 48, 96), std::move(capacity),
                  std::move(ammo), std::move(weapon), std::move(armour), std::move(effects),
                  Button("ButtonCompose", 6, 201, 132, 26, "ID_COMPOSE"),
                  Button("ButtonDecompose", 144, 201, 132, 26, "ID_DECOMPOSE")});
}

// The quick information under a soldier's grids: his name, level, hit points and experience.
Node QuickInfo(int x, int y)
{
    Node quickInfo = Custom("UNIT_ATTRS_PANEL", "PanelQuickInfo", x, y, 420, 36,
                            {LightLabel("LabelSoldierName", 4, 2, 200, 16, "normal_bold"),
                             Figure("LabelSoldierLevel", "ID_CAPTION_LEVEL", "SoldierLevel", 4, 18, 60),
                             Figure("LabelSoldierHealth", "ID_CAPTION_HEALTH", "SoldierHealth", 210, 2, 90),
                             Figure("LabelSoldierExp", "ID_CAPTION_EXPERIENCE", "SoldierExp", 210, 18, 90)});
    AddLook(quickInfo, CELL);
    return quickInfo;
}

Node AskPeople()
{
    const int w = 360 - 16;
    // An offer: its face panel (the soldier's name, his level in the corner; framed and amber while
    // it is the selected one) on a light row with the hire cost of each resource under its name.
    Node face = Custom("XICHT_PANEL", "ControlFace", 4, 4, 150, 64, {LightLabel("ControlSoldierLevel", 118, 40, 28, 20)});
    AddLook(face, CELL);
    face.properties.push_back(LightText(6, 6, "normal_bold"));
    Node item = Make("CONTROL", "Item", 0, 0, w, 72);
    AddLook(item, ROW);
    item.properties.push_back(RowText("", 2, 2));
    item = With(std::move(item), {face, Label("CaptionCost", 162, 4, 178, 20, "ID_HIRE_COST", "normal_bold"),
                                  Label("LabelHuman", 162, 24, 58, 20, "ID_HUMAN"),
                                  Label("LabelCyber", 222, 24, 58, 20, "ID_CYBER"),
                                  Label("LabelPsionic", 282, 24, 58, 20, "ID_PSIONIC"),
                                  Label("HumanCost", 162, 46, 58, 20), Label("CyberCost", 222, 46, 58, 20),
                                  Label("PsionicCost", 282, 46, 58, 20)});
    std::vector<Node> bars;
    const char* const attributes[][2] = {{"ProgressLevelStr", "ID_STRENGTH"},  {"ProgressLevelAgi", "ID_AGILITY"},
                                         {"ProgressLevelDex", "ID_DEXTERITY"}, {"ProgressLevelWil", "ID_WILLPOWER"},
                                         {"ProgressLevelInt", "ID_INTELLIGENCE"}, {"ProgressLevelPer", "ID_PERCEPTION"}};
    int row = 0;
    for (const auto& attribute : attributes) {
        bars.push_back(Group(std::string("Attribute") + (attribute[0] + 13), 10, 200 + row * 46, 340, 44,
                             {Label("Caption", 0, 0, 170, 20, attribute[1]), Label("LabelLevel", 170, 0, 170, 20),
                              Progress(attribute[0], 0, 24, 340)}));
        ++row;
    }
    // The selected soldier's name over his six attributes, each beside its icon: the level word
    // and the total.
    std::vector<Node> rows;
    for (int attribute = 0; attribute < 6; ++attribute) {
        Node icon = Make("LABEL", "Icon", 0, 0, ICON_SIZE, ICON_SIZE);
        icon.properties.push_back("MODEL MODEL0 \"" + AttributeIconFile(ATTRIBUTES[attribute]) + "\" END_OF_MODEL");
        Node row = Make("LABEL", "Attribute" + std::to_string(attribute), 8 + (attribute % 2) * 166,
                        34 + (attribute / 2) * 44, 160, ICON_SIZE);
        row.properties.push_back(LightText(ICON_SIZE + 6, (ICON_SIZE - 14) / 2, "normal"));
        rows.push_back(With(std::move(row), {std::move(icon)}));
    }
    Node quickInfo = Custom("UNIT_ATTRS_PANEL", "PanelQuickInfo", 10, 10, 340, 180, std::move(rows));
    AddLook(quickInfo, CELL);
    quickInfo.properties.push_back(LightText(8, 8, "normal_bold"));
    bars.insert(bars.begin(), std::move(quickInfo));
    Node cost = Group("ContainerCost", 40, 556, 320, 66,
                      {Label("CaptionResources", 0, 0, 90, 22, ""), Label("CaptionHuman", 90, 0, 70, 22, "ID_HUMAN"),
                       Label("CaptionCyber", 160, 0, 70, 22, "ID_CYBER"), Label("CaptionPsionic", 230, 0, 70, 22, "ID_PSIONIC"),
                       CostRow("PanelTotalCost", "ID_TOTAL_COST", "Total", 0, 22),
                       CostRow("PanelRemains", "ID_REMAINS", "Remains", 0, 44)});
    return With(Dialog("AskPeopleWnd", 780, 680),
                {List("ListboxOffered", 20, 40, 360, 500, {item}), Panel("PanelSoldier", 400, 40, 360, 500, std::move(bars)),
                 std::move(cost), Button("ButtonOK", 20, 630, 200, 34, "ID_HIRE"),
                 Button("ButtonCancel", 560, 630, 200, 34, "ID_CANCEL")});
}

// ---- Team management ----------------------------------------------------------------------------

// A soldier's face: his head behind his name, his level in the corner, the icons of his trainings
// along the bottom and his status icons stacked up the right side from the healing icon's place.
Node Face(int x, int y)
{
    Node face = Custom("XICHT_PANEL", "ControlFace", x, y, 110, 78,
                       {LightLabel("LabelSoldierName", 4, 2, 102, 18, "normal_bold"),
                        LightLabel("ControlSoldierLevel", 80, 56, 26, 20),
                        Picture("ControlSoldierTraining01", 4, 58, 16, 16),
                        Picture("ControlSoldierTraining02", 22, 58, 16, 16),
                        Picture("ControlSoldierTraining03", 40, 58, 16, 16),
                        Picture("ControlIconHealing", 90, 36, 16, 16), Picture("ControlIconTraining", 90, 36, 16, 16),
                        Picture("ControlIconLoaded", 90, 20, 16, 16)});
    AddLook(face, CELL);
    return face;
}

// An inventory slot's grid of columns x rows squares ("Square" + row + column).
Node SlotSquares(const char* name, int x, int y, int columns, int rows)
{
    Node grid = Make("CONTAINER", name, x, y, columns * SQUARE + 4, rows * SQUARE + 4);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            Node cell = Make("CONTROL", "Square" + std::to_string(row) + std::to_string(column), 2 + column * SQUARE,
                             2 + row * SQUARE, SQUARE - 2, SQUARE - 2);
            // Only the square's frame is drawn: the soldier standing behind the grids shows through.
            AddLook(cell, SQUARE_FRAME);
            cell.properties[1] = "DUMMY_STYLE 1";
            grid.children.push_back(std::move(cell));
        }
    return grid;
}

Node SortTab(const char* name, int x, int y, const char* key)
{
    Node box = CheckBox(name, x, y, 100, 24, key);
    box.properties.push_back("CHECKED");
    return box;
}

// A one-line edit box on the dark face of its panel.
Node Edit(const std::string& name, int x, int y, int w, int h)
{
    Node node = Make("EDIT", name, x, y, w, h);
    node.properties.push_back("DUMMY_STYLE 5");
    node.properties.push_back(Colour("COLOR_BTNFACE", LIST.face));
    node.properties.push_back(Colour("COLOR_BTNSHADOW", LIST.highlight));
    node.properties.push_back(Colour("COLOR_BTNHIGHLIGHT", LIST.highlight));
    // An edit box fills its field with the system's window colour, a light one: dark letters on it.
    node.properties.push_back(RowText("", 4, (h - 14) / 2));
    return node;
}

// The soldier's training page: his six attributes with their bars and the buttons that spend his
// level-up points, the trainings he can start or stop, the three he has started with a box per
// level reached, and the requirements and description of the training chosen.
Node TrainingSheet(int w, int h)
{
    std::vector<Node> children;
    const char* const suffixes[] = {"Str", "Agi", "Dex", "Wil", "Int", "Per"};
    for (int a = 0; a < 6; ++a) {
        const int y = 6 + a * 34;
        Node icon = Make("LABEL", "ControlIconName", 0, 0, 32, 32);
        icon.properties.push_back("MODEL MODEL0 \"" + AttributeIconFile(ATTRIBUTES[a]) + "\" END_OF_MODEL");
        children.push_back(Group(std::string("Container") + ATTRIBUTES[a], 6, y, 244, 32,
                                 {std::move(icon), LightLabel("LabelLevel", 38, 0, 206, 16),
                                  Progress(std::string("ProgressLevel") + suffixes[a], 38, 18, 200)}));
        children.push_back(Button(std::string("ButtonLevelDown") + suffixes[a], 254, y + 4, 26, 24, "ID_LOWER"));
        children.push_back(Button(std::string("ButtonLevelUp") + suffixes[a], 284, y + 4, 26, 24, "ID_RAISE"));
    }
    children.push_back(
        With(Label("LabelLevelUps", 318, 6, w - 324, 20, "ID_LEVEL_UPS"), {Label("Label", w - 364, 0, 40, 20)}));
    children.push_back(Button("ButtonLevelUp", 318, 32, w - 324, 26, "ID_CONFIRM_POINTS"));

    const int listY = 226, listW = 250;
    children.push_back(Label("CaptionTrainings", 6, listY - 20, listW, 20, "ID_CAPTION_TRAININGS", "normal_bold"));
    Node training = With(Make("CONTROL", "Training", 0, 0, listW - 16, 42),
                         {Label("ControlTrainName", 2, 2, listW - 20, 20), Progress("ProgressTraining", 4, 26, listW - 24)});
    children.push_back(List("ListboxAvailTrains", 6, listY, listW, 134, {training}));
    const int sideX = 6 + listW + 6, sideW = w - sideX - 6;
    children.push_back(Button("ButtonStartTrain", sideX, listY, sideW, 26, "ID_START_TRAINING"));
    children.push_back(Button("ButtonStopTrain", sideX, listY, sideW, 26, "ID_STOP_TRAINING"));
    std::vector<Node> completed;
    for (int k = 1; k <= 3; ++k) {
        Node slot = Make("CONTAINER", "ContainerCompleteTrain0" + std::to_string(k), 0, (k - 1) * 28, sideW, 26);
        slot.properties.push_back(Text("", 2, 6));
        for (int n = 1; n <= 3; ++n) {
            Node box = Make("CHECKBOX", "ControlTrain" + std::to_string(k) + "0" + std::to_string(n),
                            sideW - 3 * 24 + (n - 1) * 24, 2, 22, 22);
            AddLook(box, BUTTON);
            box.children.push_back(Picture("Icon", 1, 1, 20, 20));
            slot.children.push_back(std::move(box));
        }
        completed.push_back(std::move(slot));
    }
    children.push_back(Label("CaptionCompleted", sideX, listY + 36, sideW, 20, "ID_CAPTION_COMPLETED", "normal_bold"));
    children.push_back(Group("ContainerCompleteTrains", sideX, listY + 58, sideW, 86, std::move(completed)));

    const int infoY = listY + 140;
    children.push_back(Label("LabelTrainingName", 6, infoY, w - 12, 20, "", "normal_bold"));
    std::vector<Node> requirements;
    const int reqW = (w - 12) / 3;
    for (int k = 1; k <= 3; ++k)
        requirements.push_back(Group("Container" + std::to_string(k), (k - 1) * reqW, 0, reqW - 4, 40,
                                     {Picture("ControlIconName", 0, 0, 32, 32), Label("LabelLevel", 36, 0, reqW - 40, 18),
                                      Progress("ProgressLevel", 36, 22, reqW - 44)}));
    children.push_back(Group("PanelReqs", 6, infoY + 22, w - 12, 40, std::move(requirements)));
    children.push_back(DescriptionList("ListboxTrainingDesc", 6, infoY + 66, w - 12, h - infoY - 72));
    Node sheet = Custom("UNIT_TRAINING_PANEL", "SheetTrain", 0, 0, w, h, std::move(children));
    AddLook(sheet, PANEL);
    return sheet;
}

// The soldier's career page: his nickname to change, his dismissal, why he is not available (healing
// or training, with the time it takes) and the figures of his service.
Node CareerSheet(int w, int h)
{
    std::vector<Node> figures;
    const char* const rows[][2] = {{"LabelKilled", "ID_KILLED"},       {"LabelEffectivity", "ID_EFFECTIVITY"},
                                   {"LabelFired", "ID_FIRED"},         {"LabelInjuries", "ID_INJURIES"},
                                   {"LabelInService", "ID_IN_SERVICE"}, {"LabeMissions", "ID_MISSIONS"},
                                   {"LabelInSickbay", "ID_IN_SICKBAY"}, {"LabelInTraining", "ID_IN_TRAINING"}};
    int r = 0;
    for (const auto& row : rows)
        figures.push_back(With(Label(row[0], 0, 24 + 26 * r++, w - 12, 22, row[1]),
                               {Label("LabelValue", 220, 0, w - 232, 22)}));
    figures.insert(figures.begin(), Label("CaptionStatistics", 0, 0, w - 12, 20, "ID_CAPTION_STATISTICS", "normal_bold"));
    Node status = Make("LABEL", "ControlIconDisability", 0, 22, w - 12, 24);
    status.properties.push_back(Text("", 30, 5));
    Node sheet = Custom("UNIT_CAREER_PANEL", "SheetCareer", 0, 0, w, h,
                        {Label("CaptionNick", 6, 8, 90, 22, "ID_NICK"), Edit("EditboxNick", 100, 6, w - 226, 26),
                         Button("ButtonChangeNick", w - 120, 6, 114, 26, "ID_CHANGE_NICK"),
                         Group("ContainerDisability", 6, 44, w - 12, 84,
                               {Label("CaptionStatus", 0, 0, w - 12, 20, "ID_CAPTION_STATUS", "normal_bold"),
                                std::move(status), Label("LabelETAProgress", 30, 48, w - 42, 20),
                                Progress("ProgressDisability", 30, 72, w - 48)}),
                         Group("ContainerStatistics", 6, 140, w - 12, 24 + 26 * 8, std::move(figures)),
                         Button("ButtonDismiss", w - 160, h - 36, 154, 30, "ID_DISMISS")});
    AddLook(sheet, PANEL);
    return sheet;
}

Node TeamManagement()
{
    std::vector<Node> places;
    for (int place = 0; place < 7; ++place)
        places.push_back(Custom("SOLDIER_PANEL", "UnitSlot" + std::to_string(place), 6 + place * 122, 6, 118, 86,
                                {Face(4, 4)}));
    Node squad = Panel("ControlCurrentSquad", 160, 40, 858, 98, std::move(places));
    Node available = List("ListboxAvailable", 10, 64, 140, 644,
                          {With(Make("CONTROL", "UnitSlotAvailable", 0, 0, 120, 86), {Face(4, 4)})});
    // The soldier's slots around his model: the hands either side, helmet and armour between them,
    // the belt and the backpack below.
    Node human = Group("Human", 0, 0, 420, 520,
                       {SlotSquares("LeftHand", 4, 40, 2, 4), SlotSquares("Helmet", 156, 4, 2, 2),
                        SlotSquares("Armor", 156, 116, 2, 3), SlotSquares("RightHand", 308, 40, 2, 4),
                        SlotSquares("Belt", 104, 284, 4, 1), SlotSquares("Backpack", 104, 344, 4, 3)});
    Node load = Group("ContainerLoad", 4, 4, 140, 34,
                      {KeyedLightLabel("CaptionLoad", "ID_CAPTION_LOAD", 0, 0, 70, 16), LightLabel("Load", 70, 0, 70, 16),
                       KeyedLightLabel("CaptionSpeed", "ID_CAPTION_SPEED", 0, 18, 70, 16), LightLabel("Speed", 70, 18, 70, 16)});
    // An item being composed: the places of its frame around its turning model, and the box that
    // names it with the buttons that end the composition. A drone's body: its three slots, the
    // second and third taken together by a two-handed module, and its chassis.
    Node setName = Group("ContainerSetName", 4, 470, 412, 46,
                         {Edit("EditboxSetName", 0, 8, 200, 30), Button("ButtonSetName", 206, 8, 100, 30, "ID_SET_NAME"),
                          Button("ButtonCancelCompose", 310, 8, 102, 30, "ID_CANCEL_COMPOSE")});
    Node weapon = Group("Weapon", 0, 0, 420, 520,
                        {SlotSquares("Add-on", 156, 4, 2, 2), SlotSquares("Underbarrel", 4, 300, 3, 2),
                         SlotSquares("Ammo", 308, 300, 2, 2), setName});
    Node doubleSlot = Make("CONTROL", "DoublDronSlot", 304, 36, 116, 332);
    AddLook(doubleSlot, CELL);
    Node drone = Group("Dron", 0, 0, 420, 520,
                       {std::move(doubleSlot), SlotSquares("DronSlot1", 4, 40, 2, 4), SlotSquares("DronSlot2", 308, 40, 2, 4),
                        SlotSquares("DronSlot3", 308, 256, 2, 2), SlotSquares("DronChassis", 156, 360, 2, 2),
                        std::move(setName)});
    Node inventory = Custom("INVENTORY_PANEL", "InventoryPanel", 160, 146, 420, 520,
                            {human, std::move(weapon), std::move(drone), load});
    AddLook(inventory, LIST);
    Node quickInfo = QuickInfo(160, 672);

    // The store: its sort pages with their tabs, the list of items and the item's sheet.
    Node pageTabs = Make("RADIOBUTTON", "Tabs", 0, 0, 420, 26);
    const char* const pages[][2] = {{"SheetWeapons", "ID_TAB_WEAPONS"}, {"SheetDevices", "ID_TAB_DEVICES"},
                                    {"SheetDresses", "ID_TAB_DRESSES"}};
    for (int p = 0; p < 3; ++p) {
        Node box = Make("CHECKBOX", std::string("Tab") + (pages[p][0] + 5), p * 140, 0, 136, 24);
        box.properties.push_back(ButtonSkin(136, 24));
        box.properties.push_back(ButtonText(pages[p][1], -1, 5));
        if (p == 0)
            box.properties.push_back("CHECKED");
        pageTabs.children.push_back(std::move(box));
    }
    Node sortFace = Make("CONTROL", "Pages", 0, 28, 420, 56);
    AddLook(sortFace, PANEL);
    Node sortPages = With(std::move(sortFace),
                          {Group("SheetWeapons", 0, 0, 420, 56,
                                 {SortTab("TabFirearms", 4, 2, "ID_TAB_FIREARMS"), SortTab("TabEnergy", 108, 2, "ID_TAB_ENERGY"),
                                  SortTab("TabExplosives", 212, 2, "ID_TAB_EXPLOSIVES"),
                                  SortTab("TabOtherWeapons", 316, 2, "ID_TAB_OTHER")}),
                           Group("SheetDevices", 0, 0, 420, 56,
                                 {SortTab("TabDrugs", 4, 2, "ID_TAB_DRUGS"), SortTab("TabDetection", 108, 2, "ID_TAB_DETECTION"),
                                  SortTab("TabCamouflage", 212, 2, "ID_TAB_CAMOUFLAGE"),
                                  SortTab("TabDrons", 316, 2, "ID_TAB_DRONES")}),
                           Group("SheetDresses", 0, 0, 420, 56)});
    Node sort = With(Make("TABSHEET", "TabSheetSort", 6, 6, 420, 84), {pageTabs, sortPages});
    const int w = 420 - 16;
    // An entry: the item's picture, its name beside it and its count and add-ons below the name.
    Node entryBox = Make("CONTROL", "ListboxPanel", 0, 0, w, 60);
    entryBox.properties.push_back(LightText(116, 6, "normal_bold"));
    Node entry = With(std::move(entryBox),
                      {Custom("DUMMY_ITEM_PANEL", "DummyItem", 4, 4, 104, SQUARE),
                       Custom("ITEM_PANEL", "ControlItem", 4, 4, 104, SQUARE), Label("LabelInfo", 116, 30, 60, 20),
                       Label("LabelAddOn", 180, 30, 60, 20)});
    // The soldier's pages on a tab sheet beside his grids: the store with the item's sheet, his
    // trainings and his career.
    const int pageW = 434, pageH = 536;
    Node sheet = Custom("EQUIP_PANEL", "SheetEquip", 0, 0, pageW, pageH,
                        {sort, List("Store", 6, 96, 422, 200, {entry}), ItemSheet(6, 300)});
    AddLook(sheet, PANEL);
    Node pageButtons = Make("RADIOBUTTON", "Tabs", 0, 0, pageW, 26);
    const char* const soldierPages[] = {"ID_TAB_EQUIPMENT", "ID_TAB_TRAINING", "ID_TAB_CAREER"};
    for (int p = 0; p < 3; ++p) {
        Node box = Make("CHECKBOX", "Tab" + std::to_string(p), p * 144, 0, 140, 24);
        box.properties.push_back(ButtonSkin(140, 24));
        box.properties.push_back(ButtonText(soldierPages[p], -1, 5));
        if (p == 0)
            box.properties.push_back("CHECKED");
        pageButtons.children.push_back(std::move(box));
    }
    // The pages' control draws the dark face under them: the equipment page and its item sheet are
    // containers, which draw none, and their light text needs the dark behind it.
    Node pagesFace = Make("CONTROL", "Pages", 0, 30, pageW, pageH);
    AddLook(pagesFace, PANEL);
    Node soldierSheets =
        With(std::move(pagesFace), {std::move(sheet), TrainingSheet(pageW, pageH), CareerSheet(pageW, pageH)});
    Node tabs = Group("PanelTabs", 586, 142, pageW, pageH + 30,
                      {With(Make("TABSHEET", "TabSheet horizontal", 0, 0, pageW, pageH + 30),
                            {std::move(pageButtons), std::move(soldierSheets)})});

    // The five token squads beside the title: each remembers a line-up and its equipment.
    Node tokens = Make("RADIOBUTTON", "RadiobuttonSquad", 240, 8, 5 * 40, 26);
    for (int token = 0; token < 5; ++token) {
        Node box = Make("CHECKBOX", "TokenSquad" + std::to_string(token + 1), token * 40, 0, 36, 24);
        box.properties.push_back(ButtonSkin(36, 24));
        box.properties.push_back(ButtonText("ID_TOKEN_SQUAD_" + std::to_string(token + 1), -1, 5));
        if (token == 0)
            box.properties.push_back("CHECKED");
        tokens.children.push_back(std::move(box));
    }
    // Loading the spaceship: how full its cargo hold and its living quarters are.
    const auto loadDisplay = [](const char* name, const char* key, int x) {
        return Group(name, x, 0, 220, 30,
                     {Label("Caption", 0, 0, 150, 14, key), Label("LabelScore", 160, 0, 60, 14),
                      Progress("Progress", 0, 18, 220)});
    };
    Node cargo = Group("PanelLoad", 560, 4, 460, 32,
                       {loadDisplay("MaterialLoad", "ID_MATERIAL_LOAD", 0), loadDisplay("PeopleLoad", "ID_PEOPLE_LOAD", 240)});

    Node window = Make("WINDOW", "TeamManagementWnd", 0, 0, 1024, 768);
    AddLook(window, PANEL);
    window.properties.push_back(ClearColour(PANEL));
    window.properties.push_back(PanelText("ID_TITLE", 20, 14, "normal_bold"));
    return With(std::move(window),
                {Label("CaptionAvailable", 10, 40, 140, 20, "ID_CAPTION_AVAILABLE"), available, squad, inventory,
                 quickInfo, tabs, tokens, cargo,
                 // The ship's loading buttons take the places of the buttons its mode hides.
                 Button("ButtonLoadMan", 460, 718, 150, 32, "ID_LOAD_MAN"),
                 Button("ButtonUnloadMan", 460, 718, 150, 32, "ID_UNLOAD_MAN"),
                 Button("ButtonLoadItem", 620, 718, 130, 32, "ID_LOAD_ITEM"),
                 Button("ButtonUnloadItem", 760, 718, 130, 32, "ID_UNLOAD_ITEM"),
                 Button("ButtonEmptyBelt", 10, 718, 140, 32, "ID_EMPTY_BELT"),
                 Button("ButtonEmptyBackpack", 160, 718, 160, 32, "ID_EMPTY_BACKPACK"),
                 Button("ButtonGlossary", 330, 718, 120, 32, "ID_GLOSSARY"),
                 Button("ButtonToManufacture", 460, 718, 150, 32, "ID_TO_MANUFACTURE"),
                 Button("ButtonReturnToBriefing", 620, 718, 150, 32, "ID_RETURN_TO_BRIEFING"),
                 Button("ButtonStart", 780, 718, 110, 32, "ID_START"),
                 Button("ButtonReturn", 900, 718, 110, 32, "ID_RETURN")});
}

// ---- The Myrmecol globe window ------------------------------------------------------------------

Node MovablePanel(const char* name, const char* handle, int x, int y, int w, int h, std::vector<Node> children)
{
    Node move = Custom("DRAGGING_CONTROL", handle, 0, 0, w, 10);
    AddLook(move, HANDLE);
    children.insert(children.begin(), std::move(move));
    return Panel(name, x, y, w, h, std::move(children));
}

Node Myrmecol()
{
    Node window = Make("WINDOW", "MyrmecolWnd", 0, 0, 1024, 768);
    window.properties.push_back("DUMMY_STYLE 1");
    Node title = Make("LABEL", "lTitles", 262, 650, 500, 24);
    title.properties.push_back(Text("", -1, 2));
    return With(std::move(window),
                {MovablePanel("ContainerSystemMenu", "ControlMoveSystemMenu", 794, 10, 220, 124,
                              {Button("ButtonSystemMenu", 6, 14, 101, 22, "ID_MENU"),
                               Button("ButtonOptions", 113, 14, 101, 22, "ID_OPTIONS"),
                               Button("ButtonGlossary", 6, 40, 208, 22, "ID_GLOSSARY"),
                               Button("ButtonQuickSave", 6, 66, 101, 22, "ID_QUICK_SAVE"),
                               Button("ButtonQuickLoad", 113, 66, 101, 22, "ID_QUICK_LOAD"),
                               Button("ButtonSquadManagement", 6, 92, 208, 26, "ID_SQUAD_MANAGEMENT")}),
                 MovablePanel("ContainerPanning", "ControlMovePanning", 10, 300, 112, 134,
                              {Button("ButtonTurnNorth", 40, 14, 32, 26, "ID_TURN_NORTH"),
                               Button("ButtonTurnWest", 6, 44, 32, 26, "ID_TURN_WEST"),
                               Button("ButtonTurnEast", 74, 44, 32, 26, "ID_TURN_EAST"),
                               Button("ButtonTurnSouth", 40, 74, 32, 26, "ID_TURN_SOUTH"),
                               Button("ButtonZoomIn", 6, 104, 48, 24, "ID_ZOOM_IN"),
                               Button("ButtonZoomOut", 58, 104, 48, 24, "ID_ZOOM_OUT")}),
                 MovablePanel("ContainerConsole", "ControlMoveConsole", 200, 694, 620, 68,
                              {Button("ButtonLaunchMission", 6, 14, 300, 48, "ID_LAUNCH_MISSION"),
                               Button("ButtonDestroyMyrmecol", 314, 14, 300, 48, "ID_DESTROY_MYRMECOL")}),
                 std::move(title)});
}


// ---- The tactical window -------------------------------------------------------------------------

constexpr int SOLDIER_W = 100;
constexpr int SOLDIER_H = 148;
constexpr int SQUAD_Y = 620;
constexpr int SQUAD_SLOTS = 7;

// A control whose face is only its border in the look's light colour (the scene shows through).
Node Frame(const char* keyword, const std::string& name, int x, int y, int w, int h, const Look& look)
{
    Node node = Make(keyword, name, x, y, w, h);
    node.properties.push_back("DUMMY_STYLE 1");
    node.properties.push_back(Colour("COLOR_BTNFACE", look.face));
    node.properties.push_back(Colour("COLOR_BTNSHADOW", look.highlight));
    node.properties.push_back(Colour("COLOR_BTNHIGHLIGHT", look.highlight));
    return node;
}

// A check box drawn as a button: a toggle, a time-flow tab, a level or a radio choice.
Node Toggle(const std::string& name, int x, int y, int w, int h, const std::string& key)
{
    Node node = Make("CHECKBOX", name, x, y, w, h);
    node.properties.push_back(ButtonSkin(w, h));
    node.properties.push_back(ButtonText(key, -1, (h - 14) / 2));
    return node;
}

// A weapon view of a soldier panel: the control the player points at and the hand panel in it.
Node WeaponView(const std::string& name, int x, int y, int w, int h)
{
    Node view = Make("CONTAINER", name, x, y, w, h);
    AddLook(view, CELL);
    return With(std::move(view), {Custom("HAND_PANEL", name + "Model", 2, 2, w - 4, h - 4)});
}

Node SoldierPanel(int slot)
{
    const std::string n = std::to_string(slot + 1);
    Node panel = Panel("PanelSoldier" + n, slot * SOLDIER_W, 0, SOLDIER_W, SOLDIER_H);
    Node portrait = Custom("TACT_XICHT_PANEL", "PanelPortrait", 2, 20, 60, 60);
    // The face's name stands above it on a plate that the squad panel tints: a selected soldier's
    // plate in his slot's colour under black letters, another's black under letters in that colour
    // (a bare label has nothing to tint and leaves black letters on the dark panel). The frame round
    // the face of a selected soldier takes his slot's colour.
    Node name = Make("LABEL", "LabelName", 0, -16, 96, PROGRESS_HEIGHT);
    name.properties.push_back(std::string("MODEL MODEL1 \"") + PROGRESS_PIECE +
                              "\" LEFT_RIGHT_ORIENTATION INITIAL_SIZE 96 END_OF_MODEL");
    name.properties.push_back(Text("", 2, 0));
    portrait.children.push_back(std::move(name));
    portrait.children.push_back(
        Frame("CONTROL", "LabelSelection", 0, 0, 60, 60, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}));
    // The health bar's four segments: hit points, then the stun, temporary and permanent damage.
    Node health = Make("STACKEDBAR", "Healthbar", 2, 82, 60, 8);
    AddLook(health, LIST);
    for (const char* segment : {"bar green", "bar blue", "bar red", "bar black"}) {
        Node bar;
        bar.keyword = "BAR";
        bar.name = segment;
        bar.properties = {"POSX 0 POSY 0",
                          std::string("MODEL MODEL1 \"") + PROGRESS_PIECE + "\" LEFT_RIGHT_ORIENTATION END_OF_MODEL"};
        health.children.push_back(std::move(bar));
    }
    Node fireMode = Button("ButtonFireMode", 64, 20, 34, 18, "");
    fireMode.children.push_back(Picture("LabelSingle", 2, 2, 30, 14));
    Node enchants = Group("PanelEnchants", 80, 92, 18, 54);
    // The status marks are the pattern of the status icons: controls, which draw the look an icon
    // takes from its template and answer the pointer with the status's tooltip (a label does neither).
    for (int state = 1; state <= 4; ++state) {
        Node mark = Make("CONTROL", "State" + std::to_string(state), 0, (state - 1) * 12, 12, 12);
        AddLook(mark, CELL);
        enchants.children.push_back(std::move(mark));
    }
    // The activity and the trainings take the look of an icon template (its colours where it has no
    // model) and tell what they show in a tooltip: controls, as the status marks are.
    auto mark = [](const std::string& name, int x, int y, int w, int h) {
        Node node = Make("CONTROL", name, x, y, w, h);
        AddLook(node, CELL);
        return node;
    };
    // The time still planned, in light letters on the dark panel.
    Node planned = Make("LABEL", "PanelPlaned", 64, 60, 34, 18);
    planned.properties.push_back(LightText(2, 2, "normal"));
    std::vector<Node> children = {std::move(portrait), std::move(health), std::move(fireMode),
                                  Button("ButtonAliens", 64, 40, 34, 18, ""), std::move(planned),
                                  mark("Activity", 64, 80, 16, 16)};
    for (int training = 1; training <= 3; ++training)
        children.push_back(mark("ControlTraining" + std::to_string(training), 2 + (training - 1) * 20, 92, 18, 10));
    children.push_back(WeaponView("ControlWeapon", 2, 104, 76, 40));
    children.push_back(WeaponView("ControlWeaponLeft", 2, 104, 37, 40));
    children.push_back(WeaponView("ControlWeaponRight", 41, 104, 37, 40));
    children.push_back(std::move(enchants));
    return With(std::move(panel), std::move(children));
}

Node AmmoBars()
{
    Node bars = Group("ContainerAmmoBars", 0, SQUAD_Y - PROGRESS_HEIGHT - 2, SQUAD_SLOTS * SOLDIER_W, PROGRESS_HEIGHT);
    for (int slot = 0; slot < SQUAD_SLOTS; ++slot) {
        const std::string n = std::to_string(slot + 1);
        const int x = slot * SOLDIER_W + 2;
        bars.children.push_back(Progress("Ammobar" + n, x, 0, 76));
        bars.children.push_back(Progress("Ammobar" + n + "Left", x, 0, 37));
        bars.children.push_back(Progress("Ammobar" + n + "Right", x + 39, 0, 37));
    }
    return bars;
}

// The radio group of the window's own toggles.
Node Choices(const std::string& name, int x, int y, int w, int h, std::vector<Node> boxes)
{
    return With(Make("RADIOBUTTON", name, x, y, w, h), std::move(boxes));
}

Node ControlPanel()
{
    return Panel("ContainerControlPanel", 700, SQUAD_Y, 324, SOLDIER_H,
                 {Toggle("ButtonMove", 6, 6, 100, 24, "ID_MOVE"), Toggle("ButtonAttack", 112, 6, 100, 24, ""),
                  Toggle("ButtonUse", 218, 6, 100, 24, "ID_USE"), Button("ButtonReload", 6, 34, 100, 24, "ID_RELOAD"),
                  Button("ButtonWatch", 112, 34, 100, 24, "ID_WATCH"), Button("ButtonWait", 218, 34, 100, 24, "ID_WAIT"),
                  Choices("StanceMode", 6, 62, 312, 24,
                          {Toggle("CheckStand", 0, 0, 100, 24, "ID_STAND"), Toggle("CheckKneel", 106, 0, 100, 24, "ID_KNEEL"),
                           Toggle("CheckLie", 212, 0, 100, 24, "ID_LIE")}),
                  Choices("RadiobuttonAim", 6, 90, 206, 24,
                          {Toggle("CheckAimFast", 0, 0, 100, 24, "ID_AIM_FAST"),
                           Toggle("CheckAimSlow", 106, 0, 100, 24, "ID_AIM_SLOW")}),
                  Button("ButtonEquipment", 218, 90, 100, 24, "ID_EQUIPMENT"),
                  Button("ButtonClearPlan", 6, 118, 150, 24, "ID_CLEAR_PLAN"),
                  Button("ButtonClearLast", 162, 118, 156, 24, "ID_CLEAR_LAST")});
}

Node ViewChoice()
{
    Node box = Make("SELECTBOX", "Selectbox", 6, 88, 120, 24);
    box.properties.push_back("PUB_POSX 0");
    box.properties.push_back("PUB_POSY 0");
    Node list = Make("SBLIST", "Items", 0, 24, 120, 120);
    for (const auto& [name, key] : std::initializer_list<std::pair<const char*, const char*>>{
             {"ButtonViewNormal", "ID_VIEW_NORMAL"}, {"ButtonViewEnemyLoS", "ID_VIEW_ENEMY"},
             {"ButtonViewInfra", "ID_VIEW_INFRA"}, {"ButtonViewNight", "ID_VIEW_NIGHT"}, {"ButtonViewPsi", "ID_VIEW_PSI"}})
        list.children.push_back(Button(name, 0, 0, 120, 24, key));
    box.children.push_back(std::move(list));
    return box;
}

Node CommandPanel()
{
    std::vector<Node> levels;
    for (int level = 3; level >= 0; --level)
        levels.push_back(Toggle("CheckLevel" + std::to_string(level), (3 - level) * 30, 0, 28, 24,
                                "ID_LEVEL_" + std::to_string(level + 1)));
    return Panel("ControlCommandPanel", 796, 0, 228, 178,
                 {Choices("RadiobuttonTimeFlow", 6, 6, 216, 24,
                          {Toggle("TabTime00", 0, 0, 66, 24, "ID_PAUSE"), Toggle("TabTime01", 70, 0, 46, 24, "ID_SPEED_1"),
                           Toggle("TabTime02", 120, 0, 46, 24, "ID_SPEED_2"),
                           Toggle("TabTime03", 170, 0, 46, 24, "ID_SPEED_3")}),
                  Choices("PanelLevels", 6, 34, 118, 24, std::move(levels)),
                  Button("ButtonFloorUp", 130, 34, 44, 24, "ID_FLOOR_UP"),
                  Button("ButtonFloorDown", 178, 34, 44, 24, "ID_FLOOR_DOWN"),
                  Button("ButtonFloorTop", 130, 62, 44, 22, "ID_FLOOR_TOP"),
                  Button("ButtonFloorBottom", 178, 62, 44, 22, "ID_FLOOR_BOTTOM"),
                  Toggle("CheckboxLoS", 6, 62, 118, 22, "ID_LINE_OF_SIGHT"),
                  ViewChoice(), Button("ButtonOjectives", 130, 88, 92, 24, "ID_OBJECTIVES"),
                  Button("ButtonDone", 6, 116, 70, 24, "ID_DONE"),
                  Button("ButtonNextArea", 80, 116, 142, 24, "ID_NEXT_AREA"),
                  Button("ButtonAbortMission", 6, 144, 70, 24, "ID_BUTTON_ABORT"),
                  Button("ButtonSystemMenu", 80, 144, 70, 24, "ID_MENU"),
                  Button("ButtonOptions", 152, 144, 70, 24, "ID_OPTIONS")});
}

Node Icons()
{
    Node icons = Group("ContainerIcons", 0, 0, 400, 120);
    int k = 0;
    // Each template its own colour, so that a copied icon tells which one it shows.
    auto add = [&icons, &k](const std::string& name) {
        Node icon = Make("LABEL", name, (k % 20) * 18, (k / 20) * 18, 16, 16);
        const int r = 70 + (k * 53) % 180, g = 70 + (k * 97) % 180, b = 70 + (k * 29) % 180;
        AddLook(icon, Look{{r, g, b}, {r / 3, g / 3, b / 3}, {std::min(255, r + 50), std::min(255, g + 50), std::min(255, b + 50)}});
        icons.children.push_back(std::move(icon));
        ++k;
    };
    for (const char* activity : {"ActionAttacking", "ActionAttackingGround", "ActionEquipping", "ActionManipulating",
                                 "ActionReloading", "ActionWaiting", "ActionWatching", "ActionClimbing", "ActionRunning",
                                 "ActionWalking", "ActionCrouching", "ActionCreeping", "ActionUncontroled"})
        add(activity);
    for (const char* state : {"StateBleeding", "StateConfused", "StateControled", "StatePanicked", "StateParalyzed",
                              "StatePoisoned", "StateStabilised"})
        add(state);
    // One icon per status type, each its own colour; the UnitState rows name them.
    static constexpr const char* STATUSES[] = {
        "Incapacitated", "Burning",      "Stunned",     "Blinded",        "Poisoned",    "Confused",
        "Controled",     "Paralyzed",    "Skillbonused", "Cloaked",       "Stabilised",  "EMPshocked",
        "Hitbonused",    "Dmgbonused",   "Interferred", "Panicked",       "Healbonused", "Stealthbonused",
        "Quickened",     "Willforced",   "Safetynetted", "Psiprotected",  "Syphoned",    "Controling",
        "Lifedraining",  "Vividimaged",  "Lifedrained", "Leadershipped",  "Enemybonused"};
    int hue = 0;
    for (const char* status : STATUSES) {
        Node icon = Make("LABEL", std::string("Status") + status, (k % 20) * 18, (k / 20) * 18, 16, 16);
        ++k;
        const int r = 60 + (hue * 67) % 196, g = 60 + (hue * 131) % 196, b = 60 + (hue * 41) % 196;
        ++hue;
        Look look{{r, g, b}, {r / 3, g / 3, b / 3}, {std::min(255, r + 60), std::min(255, g + 60), std::min(255, b + 60)}};
        // Burning shows as fire.
        if (std::string(status) == "Burning")
            look = Look{{235, 110, 30}, {90, 36, 8}, {255, 190, 110}};
        AddLook(icon, look);
        icons.children.push_back(std::move(icon));
    }
    for (const char* arrow : {"ButtonArrow", "ButtonArrowEnemy", "ButtonArrowTarget"}) {
        Node button = Make("BUTTON", arrow, 0, 60, 24, 24);
        const Look look = std::string(arrow) == "ButtonArrowEnemy"
                              ? Look{{200, 40, 32}, {90, 10, 8}, {255, 120, 100}}
                              : std::string(arrow) == "ButtonArrowTarget" ? Look{{230, 180, 40}, {110, 80, 10}, {255, 230, 140}}
                                                                          : BUTTON;
        AddLook(button, look);
        // The player's arrows carry their unit's colour in a spot at their tail.
        if (std::string(arrow) == "ButtonArrow")
            button.children.push_back(Picture("LabelColor", 8, 14, 8, 8));
        icons.children.push_back(std::move(button));
    }
    return icons;
}

Node TactGame()
{
    Node window = Make("WINDOW", "TactGameWnd", 0, 0, 1024, 768);
    window.properties.push_back("DUMMY_STYLE 1");
    Node clipping = Make("CONTROL", "ControlClippingArea", 0, 0, 1024, SQUAD_Y - PROGRESS_HEIGHT - 2);
    clipping.properties.push_back("DUMMY_STYLE 0");
    Node squad = Custom("CONTAINER_SQUAD_PANEL", "ContainerFacePanel", 0, SQUAD_Y, SQUAD_SLOTS * SOLDIER_W, SOLDIER_H);
    AddLook(squad, PANEL);
    for (int slot = 0; slot < SQUAD_SLOTS; ++slot)
        squad.children.push_back(SoldierPanel(slot));
    Node map = Panel("ContainerMapView", 262, 100, 500, 420,
                     {Group("ControlMinimap", 6, 6, 488, 372), Button("ButtonResetCamera", 6, 388, 120, 24, "ID_RESET_CAMERA"),
                      Toggle("Checkbox2D", 132, 388, 60, 24, "ID_2D"),
                      Toggle("CheckboxLockCamera", 198, 388, 100, 24, "ID_LOCK_CAMERA")});
    Node debug = Panel("ContainerDebug", 6, 100, 120, 36, {Button("ButtonWinTheGame", 6, 6, 108, 24, "ID_WIN_GAME")});
    // The map's check box stands here, beside the quick saves, because this panel stays while the
    // minimap hides the command panel: a click closes the map again.
    Node quick = Panel("ControlMiniCommand", 796, 182, 228, 32,
                       {Button("ButtonQuickSave", 6, 4, 80, 24, "ID_QUICK_SAVE"),
                        Button("ButtonQuickLoad", 90, 4, 80, 24, "ID_QUICK_LOAD"),
                        Toggle("CheckboxMap", 174, 4, 48, 24, "ID_MAP")});
    // The story's spoken lines over the scene, which is mostly dark: light letters.
    Node titles = Make("LABEL", "LabelTitles", 112, 560, 800, 24);
    std::string title = "TEXT \"\" POSX_CENTER 0 POSY 2 FONT \"normal\" TEXT_COLOR";
    for (const char* state : {"DEFAULT", "FOCUSED", "ACTIVE", "FOCUSED_AND_ACTIVE", "PRESSED", "DISABLED"})
        title += std::string(" TEXT_COLOR_") + state + " 250 244 214";
    titles.properties.push_back(title + " END_OF_TEXT_COLOR END_OF_TEXT");
    Node icons = Icons();
    return With(std::move(window),
                {std::move(clipping), Custom("LOG_CONSOLE", "ConsoleBox", 6, 6, 360, 90), std::move(squad), AmmoBars(),
                 ControlPanel(), CommandPanel(), std::move(quick), std::move(map), std::move(debug), std::move(titles),
                 std::move(icons)});
}

// ---- The tactical equipment window ---------------------------------------------------------------

// The mission's equipment screen: the selected soldier's slots over the mission's scene on the
// left, the ground round him with the item sheet on the right, the squad's soldier panels along the
// bottom as in the tactical window, and the buttons beside them.
Node TactEquip()
{
    auto kindGrids = [](const char* name) {
        return Group(name, 0, 0, 420, 520,
                     {SlotSquares("LeftHand", 4, 40, 2, 4), SlotSquares("Helmet", 156, 4, 2, 2),
                      SlotSquares("Armor", 156, 116, 2, 3), SlotSquares("RightHand", 308, 40, 2, 4),
                      SlotSquares("Belt", 104, 284, 4, 1), SlotSquares("Backpack", 104, 344, 4, 3)});
    };
    Node load = Group("ContainerLoad", 4, 4, 140, 34,
                      {KeyedLightLabel("CaptionLoad", "ID_CAPTION_LOAD", 0, 0, 70, 16), LightLabel("Load", 70, 0, 70, 16),
                       KeyedLightLabel("CaptionSpeed", "ID_CAPTION_SPEED", 0, 18, 70, 16), LightLabel("Speed", 70, 18, 70, 16)});
    // The mission's scene shows through the panel, which draws only its border.
    Node inventory = Custom("TACT_INVENTORY_PANEL", "TactInventoryPanel", 10, 40, 420, 520,
                            {kindGrids("Human"), kindGrids("Cyborg"), kindGrids("Psionic"), load});
    Node quickInfo = QuickInfo(10, 566);
    const int w = 562 - 16;
    // A ground entry as a store entry: the item's picture, its name beside it, its count below.
    Node entryBox = Make("CONTROL", "ListboxPanel", 0, 0, w, 60);
    entryBox.properties.push_back(LightText(116, 6, "normal_bold"));
    Node entry = With(std::move(entryBox),
                      {Custom("DUMMY_ITEM_PANEL", "DummyItem", 4, 4, 104, SQUARE),
                       Custom("ITEM_PANEL", "ControlItem", 4, 4, 104, SQUARE), Label("LabelInfo", 116, 30, 60, 20),
                       Label("LabelAddOn", 180, 30, 60, 20)});
    Node info = Panel("PanelItemInfo", 6, 352, 562, 160,
                      {Label("LabelItemName", 6, 4, 550, 20, "", "normal_bold"), Label("LabelCapacity", 6, 28, 270, 20),
                       Label("LabelRequirements", 6, 52, 550, 20), Label("LabelUsedSkill", 6, 76, 550, 20)});
    Node sheet = Custom("EQUIP_PANEL", "SheetEquip", 440, 40, 574, 520, {List("Store", 6, 6, 562, 340, {entry}), info});
    AddLook(sheet, PANEL);
    Node squad = Custom("CONTAINER_SQUAD_PANEL", "ContainerFacePanel", 0, 614, SQUAD_SLOTS * SOLDIER_W, SOLDIER_H);
    AddLook(squad, PANEL);
    for (int slot = 0; slot < SQUAD_SLOTS; ++slot)
        squad.children.push_back(SoldierPanel(slot));
    Node window = Make("WINDOW", "TactEquipWnd", 0, 0, 1024, 768);
    AddLook(window, PANEL);
    window.properties.push_back(ClearColour(PANEL));
    window.properties.push_back(PanelText("ID_TITLE", 20, 14, "normal_bold"));
    return With(std::move(window),
                {std::move(inventory), std::move(quickInfo), std::move(sheet), std::move(squad),
                 Button("ButtonUnloadAmmo", 710, 618, 150, 32, "ID_UNLOAD_AMMO"),
                 Button("ButtonGlossary", 870, 618, 140, 32, "ID_GLOSSARY"),
                 Button("ButtonOK", 710, 720, 150, 34, "ID_OK"), Button("ButtonCancel", 870, 720, 140, 34, "ID_CANCEL")});
}

// ---- The deployment and debriefing windows -------------------------------------------------------

// The deployment: the mission's minimap scene fills the window, which draws nothing of its own over
// it but a strip along the bottom with the title, the hint and the two buttons. The strip is a plain
// control holding them, not a container: containers draw no face, and the scene would show through.
Node Deployment()
{
    Node window = Make("WINDOW", "DeploymentWnd", 0, 0, 1024, 768);
    window.properties.push_back("DUMMY_STYLE 1");
    Node strip = Make("CONTROL", "PanelDeployment", 0, 716, 1024, 52);
    AddLook(strip, PANEL);
    strip.properties.push_back(PanelText("", 0, 0, "normal"));
    return With(std::move(window),
                {With(std::move(strip), {Label("LabelTitle", 12, 4, 300, 20, "ID_TITLE", "normal_bold"),
                                         Label("LabelHint", 12, 26, 640, 20, "ID_TEXT_DEPLOYMENT"),
                                         Button("ButtonCancel", 700, 10, 150, 32, "ID_BUTTON_CANCEL"),
                                         Button("ButtonDone", 862, 10, 150, 32, "ID_BUTTON_DONE")})});
}

// The debriefing: the result over the statistics, each a caption and its amount, and the list of
// the items brought back, a row of amount and name each.
Node Debriefing()
{
    Node window = With(Dialog("DebriefingWnd", 1024, 768), {});
    Node caption = Make("LABEL", "LabelCaption", 0, 36, 1024, 32);
    caption.properties.push_back(Text("", -1, 8, "normal_bold"));
    const char* const statistics[][3] = {
        {"LabelEnemiesKilled", "ID_ENEMIES_KILLED", "LabelEnemiesKilledAmount"},
        {"LabelCasualties", "ID_CASUALTIES", "LabelCasualtiesAmount"},
        {"LabelTotalExperience", "ID_TOTAL_EXPERIENCE", "LabelTotalExperienceAmount"},
        {"LabelTotalShots", "ID_TOTAL_SHOTS", "LabelTotalShotsAmount"},
        {"LabelHitRatio", "ID_HIT_RATIO", "LabelHitRatioAmount"},
        {"", "", ""},
        {"LabelBestSoldierCaption", "ID_BEST_SOLDIER", "LabelBestSoldier"},
        {"LabelTotalInjuriesCaption", "ID_TOTAL_INJURIES", "LabelTotalInjuries"},
        {"LabelMostInjuredCaption", "ID_MOST_INJURED", "LabelMostInjured"},
        {"LabelTotalSickbayCaption", "ID_TOTAL_SICKBAY", "LabelTotalSickbay"},
    };
    std::vector<Node> lines;
    int y = 8;
    for (const auto& line : statistics) {
        // The captured enemies have a line of their own, which the window hides.
        if (*line[0] == 0)
            lines.push_back(Group("PanelEnemiesCaptured", 8, y, 440, 24,
                                  {Label("LabelEnemiesCaptured", 0, 0, 240, 24, "ID_ENEMIES_CAPTURED"),
                                   Label("LabelEnemiesCapturedAmount", 240, 0, 200, 24)}));
        else
            Append(lines, Field(line[0], line[1], line[2], 8, y, 240, 200));
        y += 30;
    }
    Node statisticsPanel = Panel("PanelStatistics", 40, 90, 456, 320, std::move(lines));
    Node row = Make("CONTROL", "ControlItem", 0, 0, 408, 24);
    AddLook(row, ROW);
    row.properties.push_back(RowText("", 2, 4));
    row = With(std::move(row), {Label("LabelAmount", 4, 0, 60, 24), Label("LabelItem", 70, 0, 334, 24)});
    Node itemsCaption = Label("LabelItemsCaption", 528, 90, 424, 24, "ID_ITEMS_BROUGHT_BACK", "normal_bold");
    return With(std::move(window),
                {std::move(caption), std::move(statisticsPanel), std::move(itemsCaption),
                 List("ListboxItems", 528, 120, 424, 540, {std::move(row)}),
                 Button("ButtonDone", 437, 700, 150, 34, "ID_BUTTON_DONE")});
}

Node RadialInfo()
{
    Node window = Make("WINDOW", "RadiaInfoWnd", 0, 0, 170, 176);
    window.properties.push_back("DUMMY_STYLE 0");
    Node circle = Frame("CONTROL", "LabelCircle", 45, 40, 80, 80, {{255, 200, 96}, {255, 200, 96}, {255, 200, 96}});
    Node top = Group("ContainerTop", 35, 0, 100, 44);
    Node plate = Panel("NameContainer", 29, 0, 42, 18, {Label("ControlName", 0, 0, 42, 18)});
    Node state = Label("ControlState", 0, 18, 100, 16);
    // The health bar's four segments (hit points, stun, temporary and permanent damage) and the
    // share of the step in hand, both over the ring's top, drawn from the thin piece.
    const std::string thinPiece =
        std::string("MODEL MODEL1 \"") + THIN_PROGRESS_PIECE + "\" LEFT_RIGHT_ORIENTATION END_OF_MODEL";
    Node health = Make("STACKEDBAR", "ProgressHealthbar", 25, 34, 50, THIN_BAR_HEIGHT);
    AddLook(health, LIST);
    for (const char* segment : {"bar green", "bar blue", "bar red", "bar black"}) {
        Node bar;
        bar.keyword = "BAR";
        bar.name = segment;
        bar.properties = {"POSX 0 POSY 0", thinPiece};
        health.children.push_back(std::move(bar));
    }
    Node action = Make("PROGRESS", "ActionBar", 25, 39, 50, THIN_BAR_HEIGHT);
    AddLook(action, LIST);
    action.properties.push_back("MAX_SIZE_0 50");
    Node fill;
    fill.keyword = "BAR_0";
    fill.name = "Bar";
    fill.properties = {"POSX 0 POSY 0", thinPiece};
    action.children.push_back(std::move(fill));
    top = With(std::move(top), {std::move(plate), std::move(state), std::move(health), std::move(action)});
    // The status icons of the unit pointed at, three rows of three at the ring's upper right; the
    // "Point" marker keeps them at their angle from the ring as it grows.
    std::vector<Node> auras;
    for (int k = 0; k < 9; ++k)
        auras.push_back(Picture("Icon" + std::to_string(k + 1), 4 + (k % 3) * 14, (k / 3) * 14, 12, 12));
    auras.push_back(Group("Point", 0, 20, 1, 1));
    Node aura = Group("ContainerViewAura", 124, 0, 46, 42, std::move(auras));
    // The chances of the attackers, a column left of the ring.
    std::vector<Node> slots;
    for (int k = 1; k <= 7; ++k)
        slots.push_back(Group("Slot0" + std::to_string(k), 0, (k - 1) * 12, 42, 12,
                              {Label("Label", 0, 0, 4, 12), Label("LabelChance", 0, 0, 44, 12)}));
    Node chances = Group("ContainerChances", 0, 40, 44, 84, std::move(slots));
    // How the player detects the unit: five icons above the ring's right side, and the hidden labels
    // whose texts name each sense's icon model.
    std::vector<Node> views;
    for (int k = 1; k <= 5; ++k)
        views.push_back(Picture("Icon" + std::to_string(k), (k - 1) * 14, 0, 12, 12));
    for (const char* sense : {"DetectInfra", "DetectNight", "DetectPsi", "DetectNormal", "DetectSound", "DetectHeartbeat"}) {
        // Drawn as nothing: an empty text and no look.
        views.push_back(Label(sense, 0, 0, 1, 1));
    }
    Node viewIcons = Group("ContainerViewIcons", 95, 24, 72, 12, std::move(views));
    // The body-part buttons right of the ring: a small figure.
    // They are buttons drawn as cells: a click on one orders the attack at that part, the pointer
    // over one shows the chance there.
    auto part = [](const char* name, int x, int y, int w, int h) {
        Node node = Make("BUTTON", name, x, y, w, h);
        AddLook(node, CELL);
        return node;
    };
    Node body = Group("ContainerBodyParts", 130, 44, 30, 56,
                      {part("ButtonHead", 10, 0, 10, 10), part("ButtonLeftHand", 0, 12, 8, 18),
                       part("ButtonBody", 10, 12, 10, 22), part("ButtonRightHand", 22, 12, 8, 18),
                       part("ButtonLeftLeg", 10, 36, 4, 20), part("ButtonRightLeg", 16, 36, 4, 20),
                       Group("PointY", 0, 28, 1, 1)});
    // The keeper below the ring: the sniper panel with the hovered part's chance between its slats.
    Node sniper = Panel("Sniper", 40, 6, 50, 16, {Label("LabelChance", 2, 0, 46, 16)});
    // What the selected soldiers can tell of an enemy: the share of each damage class his armour
    // takes, and the kind, strength and range of the weapon in his hand.
    std::vector<Node> lines;
    int line = 0;
    for (const auto& [name, key] : std::vector<std::pair<const char*, const char*>>{
             {"LabelProjectile", "ID_DAMAGE_PROJECTILE"}, {"LabelEnergy", "ID_DAMAGE_ENERGY"},
             {"LabelMechanical", "ID_DAMAGE_MECHANICAL"}, {"LabelBurn", "ID_DAMAGE_BURN"}, {"LabelPsi", "ID_DAMAGE_PSI"}}) {
        Node label = Label(name, 2, 2 + 12 * line++, 74, 12, key);
        label.children.push_back(Label("Protection", 74, 0, 28, 12));
        lines.push_back(std::move(label));
    }
    Node armour = Panel("Armour", 0, 0, 106, 64, std::move(lines));
    Node strength = Label("LabelStrength", 2, 14, 90, 12);
    strength.children.push_back(Label("Value", 40, 0, 50, 12));
    Node range = Label("LabelRange", 2, 26, 90, 12);
    range.children.push_back(Label("Value", 40, 0, 50, 12));
    Node weapon = Panel("Weapon", 0, 0, 94, 40, {Label("LabelType", 2, 2, 90, 12), std::move(strength), std::move(range)});
    Node keeper = Group("ContainerKeeper", 20, 126, 130, 28,
                        {Group("UpperSlat", 0, 0, 130, 4), Group("CenterSlat", 95, 12, 2, 4), std::move(sniper),
                         std::move(armour), std::move(weapon), Group("LowerSlat", 0, 24, 130, 4)});
    return With(std::move(window), {std::move(circle), std::move(top), std::move(chances), std::move(viewIcons),
                                    std::move(body), std::move(aura), std::move(keeper)});
}

// ---- Writing ------------------------------------------------------------------------------------

std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void Write(const Node& node, bool customBlocks, int depth, std::string& out)
{
    const std::string indent(size_t(2 * depth), ' ');
    const std::string keyword = node.custom && !customBlocks ? "CONTAINER" : node.keyword;
    out += indent + keyword + " \"" + node.name + "\"\n";
    out += indent + "  PROPERTIES\n";
    for (const std::string& property : node.properties)
        out += indent + "    " + property + "\n";
    out += indent + "  END_OF_PROPERTIES\n";
    if (!node.children.empty()) {
        out += indent + "  CONTROLS\n";
        for (const Node& child : node.children)
            Write(child, customBlocks, depth + 2, out);
        out += indent + "  END_OF_CONTROLS\n";
    }
    out += indent + "END_OF_GUI_COMPONENT \"" + node.name + "\"\n";
}

void CollectKeys(const Node& node, std::vector<std::string>& keys)
{
    for (const std::string& property : node.properties)
        for (const char* word : {"TEXT \"", "TOOLTIP \""}) {
            if (property.rfind(word, 0) != 0)
                continue;
            const size_t start = std::strlen(word);
            const std::string key = property.substr(start, property.find('"', start) - start);
            if (key.rfind("ID_", 0) == 0 && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    for (const Node& child : node.children)
        CollectKeys(child, keys);
}

// The number after a word in a property line, or fallback when the word is not there.
int NumberAfter(const std::string& line, const std::string& word, int fallback)
{
    const size_t at = line.find(word + " ");
    return at == std::string::npos ? fallback : std::stoi(line.substr(at + word.size() + 1));
}

Node Layout(const ScreenFile& file)
{
    const std::string window = file.window;
    if (window == "ZunopediaWnd")
        return Zunopedia();
    if (window == "SpaceshipConstructionWnd")
        return Spaceship();
    if (window == "AskMaterialWnd")
        return AskMaterial();
    if (window == "SendMaterialWnd")
        return SendMaterial();
    if (window == "AskPeopleWnd")
        return AskPeople();
    if (window == "TactGameWnd")
        return TactGame();
    if (window == "RadiaInfoWnd")
        return RadialInfo();
    if (window == "DeploymentWnd")
        return Deployment();
    if (window == "DebriefingWnd")
        return Debriefing();
    if (window == "TeamManagementWnd")
        return TeamManagement();
    if (window == "TactEquipWnd")
        return TactEquip();
    return Myrmecol();
}

} // namespace

const std::vector<ScreenFile>& ScreenFiles()
{
    static const std::vector<ScreenFile> files = {
        {"Strategic/Configs/Interface/ZunopediaWnd_opt.txt",
         "ZunopediaWnd",
         true,
         {"EQUIP_PANEL", "DUMMY_ITEM_PANEL"},
         {{"TabSheetCategories", "CGUITabSheet"},
          {"Technologies", "CGUIControl"},
          {"Weapons", "CEquipPanel"},
          {"Devices", "CEquipPanel"},
          {"Armours", "CEquipPanel"},
          {"Buildings", "CGUIControl"},
          {"Units", "CEquipPanel"},
          {"Trainings", "CGUIControl"},
          {"EventLog", "CGUIControl"},
          {"ButtonReturn", "CGUIButton"},
          {"ListboxItems", "CGUIListBox"},
          {"ControlItemPrimary", "CGUIControl"},
          {"ControlItemSecondary", "CGUIControl"},
          {"NamedItem", "CGUIControl"},
          {"ButtonPlus", "CGUIButton"},
          {"ButtonMinus", "CGUIButton"},
          {"LabelName", "CGUIControl"},
          {"ListboxDescription", "CGUIListBox"},
          {"Text", "CGUIControl"},
          {"PanelParameters", "CGUIControl"},
          {"LabelLab", "CGUIControl"},
          {"LabelTime", "CGUIControl"},
          {"LabelType", "CGUIControl"},
          {"ContainerTree", "CGUIControl"},
          {"LabelTechSelected", "CGUIControl"},
          {"ContainerParents", "CGUIControl"},
          {"ContainerChilds", "CGUIControl"},
          {"ButtonResearch", "CGUIButton"},
          {"ButtonHandling", "CGUIButton"},
          {"ButtonMfg", "CGUIButton"},
          {"ButtonFloorplan", "CGUIButton"},
          {"SelectboxItems", "CGUIListBox"},
          {"Item", "CGUIControl"},
          {"Icon", "CGUIControl"},
          {"LabelHuman", "CGUIControl"},
          {"LabelCyber", "CGUIControl"},
          {"LabelPsi", "CGUIControl"},
          {"Thumbnail", "CGUIControl"},
          {"ItemChars", "CGUIControl"},
          {"ViewModel", "CGUIControl"},
          {"ContainerArmor", "CGUIControl"},
          {"LabelProjectile", "CGUIControl"},
          {"LabelEnergy", "CGUIControl"},
          {"LabelMechanical", "CGUIControl"},
          {"LabelBurn", "CGUIControl"},
          {"ContainerAttack", "CGUIControl"},
          {"ContainerAttack2", "CGUIControl"},
          {"ListboxAbilities", "CGUIListBox"},
          {"Requirement", "CGUIControl"},
          {"Attribute1", "CGUIControl"},
          {"Attribute2", "CGUIControl"},
          {"Attribute3", "CGUIControl"},
          {"Value", "CGUIControl"},
          {"Description", "CGUIControl"},
          {"Icon1", "CGUIControl"},
          {"Icon2", "CGUIControl"},
          {"Icon3", "CGUIControl"},
          {"Icon4", "CGUIControl"},
          {"AttributesIcons", "CGUIControl"},
          {"Strength", "CGUIControl"},
          {"Agility", "CGUIControl"},
          {"Dexterity", "CGUIControl"},
          {"Willpower", "CGUIControl"},
          {"Intelligence", "CGUIControl"},
          {"Perception", "CGUIControl"}}},
        {"Strategic/Configs/Interface/SpaceshipConstructionWnd_opt.txt",
         "SpaceshipConstructionWnd",
         true,
         {"DUMMY_ITEM_PANEL", "ITEM_PANEL", "INVENTORY_PANEL", "SCENE_PANEL"},
         {{"InventoryPanel", "CSpaceshipInventoryPanel"},
          {"ControlViewPort", "CScenePanel"},
          {"Engine0", "CGUIControl"},
          {"Engine1", "CGUIControl"},
          {"Control0", "CGUIControl"},
          {"Control1", "CGUIControl"},
          {"Cells0", "CGUIControl"},
          {"Cells1", "CGUIControl"},
          {"Square00", "CGUIControl"},
          {"Square11", "CGUIControl"},
          {"OperatePanel", "CGUIControl"},
          {"ListboxComponents", "CGUIListBox"},
          {"Item", "CGUIControl"},
          {"DummyItem", "CDummyItemPanel"},
          {"ControlItem", "CItemPanel"},
          {"LabelInfo", "CGUIControl"},
          {"ListboxInfo", "CGUIListBox"},
          {"text", "CGUIControl"},
          {"LoadLevelStore", "CGUIControl"},
          {"LoadLevelLiving", "CGUIControl"},
          {"Progress", "CGUIProgressBar"},
          {"LabelActual", "CGUIControl"},
          {"LabelLimit", "CGUIControl"},
          {"ButtonLoad", "CGUIButton"},
          {"ButtonUnload", "CGUIButton"},
          {"ButtonReturn", "CGUIButton"},
          {"ButtonMyrmecolAssault", "CGUIButton"}}},
        {"Strategic/Configs/Interface/TeamManagementWnd_opt.txt",
         "TeamManagementWnd",
         true,
         {"DUMMY_ITEM_PANEL", "ITEM_PANEL", "EQUIP_PANEL", "XICHT_PANEL", "SOLDIER_PANEL", "INVENTORY_PANEL",
          "UNIT_ATTRS_PANEL", "UNIT_TRAINING_PANEL", "UNIT_CAREER_PANEL"},
         {{"ListboxAvailable", "CGUIListBox"},
          {"UnitSlotAvailable", "CGUIControl"},
          {"ControlFace", "CXichtPanel"},
          {"LabelSoldierName", "CGUIControl"},
          {"ControlSoldierLevel", "CGUIControl"},
          {"ControlSoldierTraining01", "CGUIControl"},
          {"ControlSoldierTraining02", "CGUIControl"},
          {"ControlSoldierTraining03", "CGUIControl"},
          {"ControlIconHealing", "CGUIControl"},
          {"ControlIconTraining", "CGUIControl"},
          {"ControlIconLoaded", "CGUIControl"},
          {"ControlCurrentSquad", "CGUIControl"},
          {"UnitSlot0", "CSoldierPanel"},
          {"UnitSlot1", "CSoldierPanel"},
          {"UnitSlot2", "CSoldierPanel"},
          {"UnitSlot3", "CSoldierPanel"},
          {"UnitSlot4", "CSoldierPanel"},
          {"UnitSlot5", "CSoldierPanel"},
          {"UnitSlot6", "CSoldierPanel"},
          {"InventoryPanel", "CGUIControl"},
          {"Human", "CGUIControl"},
          {"LeftHand", "CGUIControl"},
          {"RightHand", "CGUIControl"},
          {"Belt", "CGUIControl"},
          {"Backpack", "CGUIControl"},
          {"Armor", "CGUIControl"},
          {"Helmet", "CGUIControl"},
          {"Square00", "CGUIControl"},
          {"ContainerLoad", "CGUIControl"},
          {"Load", "CGUIControl"},
          {"Speed", "CGUIControl"},
          {"Weapon", "CGUIControl"},
          {"Add-on", "CGUIControl"},
          {"Underbarrel", "CGUIControl"},
          {"Ammo", "CGUIControl"},
          {"ContainerSetName", "CGUIControl"},
          {"EditboxSetName", "CGUIEdit"},
          {"ButtonSetName", "CGUIButton"},
          {"Dron", "CGUIControl"},
          {"DoublDronSlot", "CGUIControl"},
          {"DronSlot1", "CGUIControl"},
          {"DronSlot2", "CGUIControl"},
          {"DronSlot3", "CGUIControl"},
          {"DronChassis", "CGUIControl"},
          {"PanelQuickInfo", "CUnitAttrsPanel"},
          {"SheetEquip", "CEquipPanel"},
          {"TabSheetSort", "CGUITabSheet"},
          {"SheetWeapons", "CGUIControl"},
          {"SheetDevices", "CGUIControl"},
          {"SheetDresses", "CGUIControl"},
          {"TabFirearms", "CGUICheckBox"},
          {"TabEnergy", "CGUICheckBox"},
          {"TabExplosives", "CGUICheckBox"},
          {"TabOtherWeapons", "CGUICheckBox"},
          {"TabDrugs", "CGUICheckBox"},
          {"TabDetection", "CGUICheckBox"},
          {"TabCamouflage", "CGUICheckBox"},
          {"TabDrons", "CGUICheckBox"},
          {"Store", "CGUIListBox"},
          {"ListboxPanel", "CGUIControl"},
          {"DummyItem", "CDummyItemPanel"},
          {"ControlItem", "CItemPanel"},
          {"LabelInfo", "CGUIControl"},
          {"LabelAddOn", "CGUIControl"},
          {"PanelItemInfo", "CGUIControl"},
          {"LabelItemName", "CGUIControl"},
          {"RadiobuttonModes", "CGUIRadioButton"},
          {"Mod00", "CGUICheckBox"},
          {"Mod04", "CGUICheckBox"},
          {"LabelRequirements", "CGUIControl"},
          {"Requirements", "CGUIControl"},
          {"LabelUsedSkill", "CGUIControl"},
          {"UsedSkill", "CGUIControl"},
          {"LabelCapacity", "CGUIControl"},
          {"Capacity", "CGUIControl"},
          {"ButtonUnloadAmmo", "CGUIButton"},
          {"ContainerAmmo", "CGUIControl"},
          {"LabelAmmoName", "CGUIControl"},
          {"ListboxAmmo", "CGUIListBox"},
          {"AmmoItem", "CGUIControl"},
          {"ContainerWeaponChars", "CGUIControl"},
          {"LabelRange", "CGUIControl"},
          {"Range", "CGUIControl"},
          {"LabelAccuracy", "CGUIControl"},
          {"LabelStopping", "CGUIControl"},
          {"LabelDmg-Sec", "CGUIControl"},
          {"LabelDmg-Rnd", "CGUIControl"},
          {"LabelRnd-Sec", "CGUIControl"},
          {"ContainerArmor", "CGUIControl"},
          {"LabelProjectile", "CGUIControl"},
          {"LabelPsi", "CGUIControl"},
          {"ContainerOtherEffects", "CGUIControl"},
          {"LabelStrength", "CGUIControl"},
          {"LabelRadius", "CGUIControl"},
          {"ButtonGlossary", "CGUIButton"},
          {"ButtonReturn", "CGUIButton"},
          {"ButtonReturnToBriefing", "CGUIButton"},
          {"ButtonStart", "CGUIButton"},
          {"ButtonToManufacture", "CGUIButton"},
          {"ButtonEmptyBackpack", "CGUIButton"},
          {"ButtonEmptyBelt", "CGUIButton"},
          {"RadiobuttonSquad", "CGUIRadioButton"},
          {"PanelLoad", "CGUIControl"},
          {"MaterialLoad", "CGUIControl"},
          {"PeopleLoad", "CGUIControl"},
          {"ButtonLoadMan", "CGUIButton"},
          {"ButtonUnloadMan", "CGUIButton"},
          {"ButtonLoadItem", "CGUIButton"},
          {"ButtonUnloadItem", "CGUIButton"},
          {"ButtonCompose", "CGUIButton"},
          {"ButtonDecompose", "CGUIButton"},
          {"ButtonCancelCompose", "CGUIButton"},
          {"PanelTabs", "CGUIControl"},
          {"TabSheet horizontal", "CGUITabSheet"},
          {"SheetTrain", "CUnitTrainingPanel"},
          {"ListboxAvailTrains", "CGUIListBox"},
          {"Training", "CGUIControl"},
          {"ControlTrainName", "CGUIControl"},
          {"ProgressTraining", "CGUIProgressBar"},
          {"ContainerCompleteTrains", "CGUIControl"},
          {"ContainerCompleteTrain01", "CGUIControl"},
          {"ControlTrain101", "CGUICheckBox"},
          {"ControlTrain303", "CGUICheckBox"},
          {"ButtonStartTrain", "CGUIButton"},
          {"ButtonStopTrain", "CGUIButton"},
          {"LabelLevelUps", "CGUIControl"},
          {"ButtonLevelUp", "CGUIButton"},
          {"ButtonLevelUpStr", "CGUIButton"},
          {"ButtonLevelDownPer", "CGUIButton"},
          {"ContainerStrength", "CGUIControl"},
          {"ProgressLevelStr", "CGUIProgressBar"},
          {"LabelTrainingName", "CGUIControl"},
          {"PanelReqs", "CGUIControl"},
          {"ListboxTrainingDesc", "CGUIListBox"},
          {"SheetCareer", "CUnitCareerPanel"},
          {"EditboxNick", "CGUIEdit"},
          {"ButtonChangeNick", "CGUIButton"},
          {"ButtonDismiss", "CGUIButton"},
          {"ContainerDisability", "CGUIControl"},
          {"ControlIconDisability", "CGUIControl"},
          {"LabelETAProgress", "CGUIControl"},
          {"ProgressDisability", "CGUIProgressBar"},
          {"ContainerStatistics", "CGUIControl"},
          {"LabeMissions", "CGUIControl"}}},
        {"Strategic/Configs/Interface/AskMaterialWnd_opt.txt",
         "AskMaterialWnd",
         true,
         {},
         {{"CheckboxHuman", "CGUICheckBox"},
          {"CheckboxCyber", "CGUICheckBox"},
          {"CheckboxPsionic", "CGUICheckBox"},
          {"ButtonYes", "CGUIButton"},
          {"ButtonCancel", "CGUIButton"}}},
        {"Strategic/Configs/Interface/SendMaterialWnd_opt.txt",
         "SendMaterialWnd",
         true,
         {},
         {{"sbHuman", "CGUIScrollBar"},
          {"sbCyber", "CGUIScrollBar"},
          {"sbPsionic", "CGUIScrollBar"},
          {"ButtonYes", "CGUIButton"},
          {"ButtonCancel", "CGUIButton"}}},
        {"Strategic/Configs/Interface/AskPeopleWnd_opt.txt",
         "AskPeopleWnd",
         true,
         {"XICHT_PANEL", "UNIT_ATTRS_PANEL"},
         {{"ListboxOffered", "CGUIListBox"},
          {"Item", "CGUIControl"},
          {"HumanCost", "CGUIControl"},
          {"CyberCost", "CGUIControl"},
          {"PsionicCost", "CGUIControl"},
          {"ControlFace", "CXichtPanel"},
          {"ControlSoldierLevel", "CGUIControl"},
          {"PanelQuickInfo", "CUnitAttrsPanel"},
          {"ProgressLevelStr", "CGUIProgressBar"},
          {"ProgressLevelAgi", "CGUIProgressBar"},
          {"ProgressLevelDex", "CGUIProgressBar"},
          {"ProgressLevelWil", "CGUIProgressBar"},
          {"ProgressLevelInt", "CGUIProgressBar"},
          {"ProgressLevelPer", "CGUIProgressBar"},
          {"LabelLevel", "CGUIControl"},
          {"ContainerCost", "CGUIControl"},
          {"PanelTotalCost", "CGUIControl"},
          {"HumanTotal", "CGUIControl"},
          {"CyberTotal", "CGUIControl"},
          {"PsionicTotal", "CGUIControl"},
          {"PanelRemains", "CGUIControl"},
          {"HumanRemains", "CGUIControl"},
          {"CyberRemains", "CGUIControl"},
          {"PsionicRemains", "CGUIControl"},
          {"ButtonOK", "CGUIButton"},
          {"ButtonCancel", "CGUIButton"}}},
        {"Tactical/Configs/Interface/TactEquipWnd_opt.txt",
         "TactEquipWnd",
         true,
         {"TACT_INVENTORY_PANEL", "CONTAINER_SQUAD_PANEL", "EQUIP_PANEL", "ITEM_PANEL", "DUMMY_ITEM_PANEL",
          "UNIT_ATTRS_PANEL", "HAND_PANEL", "TACT_XICHT_PANEL"},
         {{"TactInventoryPanel", "CTactInventoryPanel"},
          {"Human", "CGUIControl"},
          {"LeftHand", "CGUIControl"},
          {"RightHand", "CGUIControl"},
          {"Belt", "CGUIControl"},
          {"Backpack", "CGUIControl"},
          {"Armor", "CGUIControl"},
          {"Square00", "CGUIControl"},
          {"PanelQuickInfo", "CUnitAttrsPanel"},
          {"SheetEquip", "CEquipPanel"},
          {"Store", "CGUIListBox"},
          {"ListboxPanel", "CGUIControl"},
          {"DummyItem", "CDummyItemPanel"},
          {"ControlItem", "CItemPanel"},
          {"LabelInfo", "CGUIControl"},
          {"LabelAddOn", "CGUIControl"},
          {"ContainerFacePanel", "CSquadPanel"},
          {"PanelSoldier1", "CGUIControl"},
          {"PanelSoldier7", "CGUIControl"},
          {"PanelPortrait", "CTactXichtPanel"},
          {"LabelName", "CGUIControl"},
          {"LabelSelection", "CGUIControl"},
          {"Healthbar", "CGUIControl"},
          {"ButtonAliens", "CGUIButton"},
          {"PanelPlaned", "CGUIControl"},
          {"PanelEnchants", "CGUIControl"},
          {"State1", "CGUIControl"},
          {"State4", "CGUIControl"},
          {"Activity", "CGUIControl"},
          {"ButtonUnloadAmmo", "CGUIButton"},
          {"ButtonGlossary", "CGUIButton"},
          {"ButtonOK", "CGUIButton"},
          {"ButtonCancel", "CGUIButton"}}},
        {"Tactical/Configs/Interface/TactGameWnd_opt.txt",
         "TactGameWnd",
         true,
         {"CONTAINER_SQUAD_PANEL", "LOG_CONSOLE", "HAND_PANEL", "TACT_XICHT_PANEL"},
         {{"ContainerFacePanel", "CSquadPanel"},
          {"ConsoleBox", "CLogConsole"},
          {"ButtonMove", "CGUICheckBox"},
          {"ButtonAttack", "CGUICheckBox"},
          {"ButtonUse", "CGUICheckBox"},
          {"TabTime00", "CGUICheckBox"},
          {"TabTime01", "CGUICheckBox"},
          {"TabTime02", "CGUICheckBox"},
          {"TabTime03", "CGUICheckBox"},
          {"RadiobuttonTimeFlow", "CGUIRadioButton"},
          {"PanelLevels", "CGUIRadioButton"},
          {"StanceMode", "CGUIRadioButton"},
          {"RadiobuttonAim", "CGUIRadioButton"},
          {"ControlClippingArea", "CGUIControl"},
          {"ContainerMapView", "CGUIControl"},
          {"ControlMinimap", "CGUIControl"},
          {"ButtonResetCamera", "CGUIButton"},
          {"Checkbox2D", "CGUICheckBox"},
          {"CheckboxLockCamera", "CGUICheckBox"},
          {"CheckboxMap", "CGUICheckBox"},
          {"CheckboxLoS", "CGUICheckBox"},
          {"ControlCommandPanel", "CGUIControl"},
          {"Selectbox", "CGUISelectBox"},
          {"LabelTitles", "CGUIControl"},
          {"ContainerControlPanel", "CGUIControl"},
          {"ContainerAmmoBars", "CGUIControl"},
          {"ControlMiniCommand", "CGUIControl"},
          {"ContainerDebug", "CGUIControl"},
          {"ContainerIcons", "CGUIControl"},
          {"ButtonArrow", "CGUIButton"},
          {"ButtonArrowEnemy", "CGUIButton"},
          {"ButtonArrowTarget", "CGUIButton"},
          {"ButtonAbortMission", "CGUIButton"},
          {"ButtonNextArea", "CGUIButton"},
          {"PanelSoldier1", "CGUIControl"},
          {"PanelSoldier7", "CGUIControl"},
          {"ButtonAliens", "CGUIButton"},
          {"ButtonFireMode", "CGUIButton"},
          {"ControlWeaponModel", "CHandPanel"},
          {"PanelPortrait", "CTactXichtPanel"},
          {"LabelSelection", "CGUIControl"},
          {"Ammobar1", "CGUIProgressBar"},
          {"Ammobar7Right", "CGUIProgressBar"},
          {"State1", "CGUIControl"},
          {"State4", "CGUIControl"}}},
        {"Tactical/Configs/Interface/RadialInfoWnd_opt.txt",
         "RadiaInfoWnd",
         true,
         {},
         {{"LabelCircle", "CGUIControl"},
          {"ContainerTop", "CGUIControl"},
          {"ProgressHealthbar", "CGUIStackedBar"},
          {"ActionBar", "CGUIProgressBar"},
          {"ContainerViewAura", "CGUIControl"},
          {"NameContainer", "CGUIControl"},
          {"ControlName", "CGUIControl"}}},
        {"Tactical/Configs/Interface/DeploymentWnd_opt.txt",
         "DeploymentWnd",
         true,
         {},
         {{"ButtonDone", "CGUIButton"}, {"ButtonCancel", "CGUIButton"}}},
        {"Tactical/Configs/Interface/DebriefingWnd_opt.txt",
         "DebriefingWnd",
         true,
         {},
         {{"LabelCaption", "CGUIControl"},
          {"LabelEnemiesKilledAmount", "CGUIControl"},
          {"LabelCasualtiesAmount", "CGUIControl"},
          {"LabelTotalExperienceAmount", "CGUIControl"},
          {"LabelTotalShotsAmount", "CGUIControl"},
          {"LabelHitRatioAmount", "CGUIControl"},
          {"LabelEnemiesCapturedAmount", "CGUIControl"},
          {"LabelBestSoldier", "CGUIControl"},
          {"LabelTotalInjuries", "CGUIControl"},
          {"LabelMostInjured", "CGUIControl"},
          {"LabelTotalSickbay", "CGUIControl"},
          {"ListboxItems", "CGUIListBox"},
          {"ControlItem", "CGUIControl"},
          {"LabelAmount", "CGUIControl"},
          {"LabelItem", "CGUIControl"},
          {"ButtonDone", "CGUIButton"}}},
        {"Strategic/Configs/Interface/Geosphere/MyrmecolWnd_opt.txt",
         "MyrmecolWnd",
         false,
         {"DRAGGING_CONTROL"},
         {{"ControlMovePanning", "CDraggingControl"},
          {"ControlMoveConsole", "CDraggingControl"},
          {"ControlMoveSystemMenu", "CDraggingControl"},
          {"ButtonTurnWest", "CGUIButton"},
          {"ButtonTurnEast", "CGUIButton"},
          {"ButtonTurnNorth", "CGUIButton"},
          {"ButtonTurnSouth", "CGUIButton"},
          {"ButtonZoomIn", "CGUIButton"},
          {"ButtonZoomOut", "CGUIButton"},
          {"ButtonGlossary", "CGUIButton"},
          {"ButtonSquadManagement", "CGUIButton"},
          {"ButtonQuickLoad", "CGUIButton"},
          {"ButtonQuickSave", "CGUIButton"},
          {"ButtonLaunchMission", "CGUIButton"},
          {"ButtonSystemMenu", "CGUIButton"},
          {"ButtonOptions", "CGUIButton"},
          {"ButtonDestroyMyrmecol", "CGUIButton"},
          {"lTitles", "CGUIControl"}}},
    };
    return files;
}

std::string WindowText(const ScreenFile& file, bool withCustomBlocks)
{
    std::string text;
    Write(Layout(file), withCustomBlocks || file.customBlocksRead, 0, text);
    return CrLf(text);
}

namespace {

// A rectangle of a skin mesh, in pixels from the slice's top left, coloured by one palette cell.
struct Rect
{
    int x0, y0, x1, y1;
};

struct SkinMesh
{
    std::string name;   // the states it is drawn in lead the name
    Cell cell;
    std::vector<Rect> rects;
};

// One slice of a button skin of height h: the start (2 pixels wide, the left edge), the middle (1
// pixel, stretched to the width) or the end (2 pixels, the right edge). Raised in every state but
// pressed, where the edges swap; the face's colour tells the state.
// A GUI model of flat rectangles coloured from the palette, every mesh in the states its name leads
// with.
std::string SkinModel(const std::string& name, const std::vector<SkinMesh>& meshes)
{
    std::string text = "MODEL \"" + name + "\"\n";
    text += "EXPORT_VERSION 5\nMATERIAL_LIST\n";
    text += std::string("MATERIAL 0 \"skin\" TWO_SIDED TEXTURE 0 FILE_NAME \"") + PALETTE +
            "\" END_OF_TEXTURE END_OF_MATERIAL\n";
    text += "END_OF_MATERIAL_LIST\nMATERIAL_TABLE\n";
    for (size_t m = 0; m < meshes.size(); ++m)
        text += "MESH " + std::to_string(m) + " USES 0\n";
    text += "END_OF_MATERIAL_TABLE\n";
    for (const SkinMesh& mesh : meshes) {
        // The texel's centre: the cells lie in one row of a texture PALETTE_WIDTH texels wide.
        char uText[16];
        std::snprintf(uText, sizeof uText, "%.5f", (2.0 * int(mesh.cell) + 1) / (2.0 * PALETTE_WIDTH));
        // A GUI mesh is placed by the corner of its own bounds: every mesh starts with a vertex at
        // the model's origin, in a triangle of no area, so that its rectangles keep their offsets.
        text += "MESH \"" + mesh.name + "\"\nFIXED_VERTEX_ATTRIBS 2 3 2\n";
        text += "VERTS " + std::to_string(4 * mesh.rects.size() + 1) + "\n";
        text += std::string("0 0 0 ") + uText + " 0.50000\n";
        for (const Rect& r : mesh.rects)
            for (const auto& [x, y] : {std::pair{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}})
                text += std::to_string(x) + " " + std::to_string(y) + " 0 " + uText + " 0.50000\n";
        text += "PRIMITIVE_GEOMETRY_GROUPS 1\nGROUP 0 TYPE_LIST\nCOUNT " + std::to_string(6 * mesh.rects.size() + 3) + "\n";
        text += "0 0 0\n";
        for (size_t k = 0; k < mesh.rects.size(); ++k) {
            const int b = int(4 * k) + 1;
            text += std::to_string(b) + " " + std::to_string(b + 1) + " " + std::to_string(b + 2) + " " +
                    std::to_string(b) + " " + std::to_string(b + 2) + " " + std::to_string(b + 3) + "\n";
        }
        text += "END_OF_GROUP 0\nEND_OF_MESH \"" + mesh.name + "\"\n";
    }
    return text + "END_OF_MODEL\n";
}

std::string ButtonSlice(int h, int slice)
{
    const int w = slice == 1 ? 1 : 2;
    const int inner0 = slice == 0 ? 1 : 0, inner1 = slice == 2 ? 1 : w;   // the face's columns
    std::vector<Rect> topLeft = {{0, 0, w, 1}}, bottomRight = {{inner0, h - 1, inner1, h}};
    if (slice == 0)
        topLeft.push_back({0, 1, 1, h});
    if (slice == 2)
        bottomRight.push_back({1, 0, 2, h});
    const Rect face = {inner0, 1, inner1, h - 1};
    // The whole slice is the button's hit area: a skinned control is hit only inside such a mesh,
    // which is never drawn.
    const std::vector<SkinMesh> meshes = {
        {"_hit", FACE, {{0, 0, w, h}}},
        {"DFAVXUCQST_light", EDGE_LIGHT, topLeft}, {"DFAVXUCQST_dark", EDGE_DARK, bottomRight},
        {"PR_dark", EDGE_DARK, topLeft},           {"PR_light", EDGE_LIGHT, bottomRight},
        {"DF_face", FACE, {face}},                 {"AV_face", FACE_HOVER, {face}},
        {"PR_face", FACE_PRESSED, {face}},         {"XU_face", FACE_DISABLED, {face}},
        {"CQST_face", FACE_CHECKED, {face}}};
    return SkinModel("Button" + std::to_string(h) + "_" + std::to_string(slice), meshes);
}

// The icon of an attribute: a pictogram in the attribute's colour on a dark tile with a light frame.
std::string AttributeIcon(int attribute)
{
    const int n = ICON_SIZE;
    std::vector<SkinMesh> meshes = {
        {"DFAVXPUCRQST_frame", EDGE_LIGHT, {{0, 0, n, 1}, {0, 1, 1, n}, {n - 1, 1, n, n}, {1, n - 1, n - 1, n}}},
        {"DFAVXPUCRQST_tile", ICON_BACK, {{1, 1, n - 1, n - 1}}}};
    switch (attribute) {
    case 0:   // strength: a dumbbell
        meshes.push_back({"DFAVXPUCRQST_sign", RED, {{6, 11, 11, 25}, {11, 16, 25, 20}, {25, 11, 30, 25}}});
        break;
    case 1:   // agility: two chevrons
        meshes.push_back({"DFAVXPUCRQST_sign", GREEN,
                          {{7, 8, 11, 12}, {11, 12, 15, 16}, {15, 16, 19, 20}, {11, 20, 15, 24}, {7, 24, 11, 28},
                           {17, 8, 21, 12}, {21, 12, 25, 16}, {25, 16, 29, 20}, {21, 20, 25, 24}, {17, 24, 21, 28}}});
        break;
    case 2:   // dexterity: a crosshair
        meshes.push_back({"DFAVXPUCRQST_sign", YELLOW,
                          {{17, 5, 19, 14}, {17, 22, 19, 31}, {5, 17, 14, 19}, {22, 17, 31, 19}, {12, 12, 24, 13},
                           {12, 23, 24, 24}, {12, 13, 13, 23}, {23, 13, 24, 23}}});
        break;
    case 3:   // willpower: a diamond
        meshes.push_back({"DFAVXPUCRQST_sign", VIOLET,
                          {{16, 6, 20, 10}, {13, 10, 23, 14}, {9, 14, 27, 22}, {13, 22, 23, 26}, {16, 26, 20, 30}}});
        break;
    case 4:   // intelligence: a lamp
        meshes.push_back({"DFAVXPUCRQST_sign", CYAN,
                          {{12, 6, 24, 9}, {9, 9, 27, 20}, {12, 20, 24, 23}, {14, 23, 22, 26}, {15, 27, 21, 30}}});
        break;
    default:   // perception: an eye
        meshes.push_back({"DFAVXPUCRQST_sign", ORANGE, {{12, 11, 24, 13}, {7, 13, 29, 23}, {12, 23, 24, 25}}});
        meshes.push_back({"DFAVXPUCRQST_pupil", WHITE, {{15, 15, 21, 21}}});
        break;
    }
    return SkinModel(std::string("Attribute") + ATTRIBUTES[attribute], meshes);
}


// ---- Pictures of the world's things ---------------------------------------------------------------

// A pictogram on a grid of 16 by 16 units: strokes of rectangles, each in one palette colour, drawn
// in order.
struct Stroke
{
    Cell cell;
    std::vector<Rect> rects;
};
using Pictogram = std::vector<Stroke>;
constexpr int GRID = 16;

// A pictogram's strokes as meshes, scaled and moved.
void AddPictogram(std::vector<SkinMesh>& meshes, const Pictogram& picture, int scale, int x, int y)
{
    for (const Stroke& stroke : picture) {
        SkinMesh mesh{"DFAVXPUCRQST_p" + std::to_string(meshes.size()), stroke.cell, {}};
        for (const Rect& r : stroke.rects)
            mesh.rects.push_back({x + r.x0 * scale, y + r.y0 * scale, x + r.x1 * scale, y + r.y1 * scale});
        meshes.push_back(std::move(mesh));
    }
}

// A square icon: the pictogram on a dark tile with a light frame, as the attribute icons.
std::string IconModel(const std::string& name, const Pictogram& picture, int size, const std::vector<Stroke>& over = {})
{
    const int n = size;
    std::vector<SkinMesh> meshes = {
        {"DFAVXPUCRQST_frame", EDGE_LIGHT, {{0, 0, n, 1}, {0, 1, 1, n}, {n - 1, 1, n, n}, {1, n - 1, n - 1, n}}},
        {"DFAVXPUCRQST_tile", ICON_BACK, {{1, 1, n - 1, n - 1}}}};
    const int scale = std::max(1, (size - 4) / GRID);
    const int at = (size - GRID * scale) / 2;
    AddPictogram(meshes, picture, scale, at, at);
    AddPictogram(meshes, over, 1, 0, 0);
    return SkinModel(name, meshes);
}

// A picture of w by h pixels: a backdrop and the pictogram as large as it fits, standing on the
// backdrop's lower edge when the backdrop is a landscape.
std::string PictureModel(const std::string& name, const Pictogram& picture, int w, int h, bool landscape)
{
    std::vector<SkinMesh> meshes;
    if (landscape) {
        meshes.push_back({"DFAVXPUCRQST_sky", SKY, {{0, 0, w, h * 3 / 4}}});
        meshes.push_back({"DFAVXPUCRQST_ground", EARTH, {{0, h * 3 / 4, w, h}}});
    } else {
        meshes.push_back({"DFAVXPUCRQST_back", ICON_BACK, {{0, 0, w, h}}});
    }
    const int scale = (std::min(w, h) - 16) / GRID;
    const int x = (w - GRID * scale) / 2;
    const int y = landscape ? h - 8 - GRID * scale : (h - GRID * scale) / 2;
    AddPictogram(meshes, picture, scale, x, y);
    return SkinModel(name, meshes);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

constexpr const char* ICONS = "Share/Models/Interface/Icons/";

struct Named
{
    const char* name;
    Pictogram picture;
};

// The building types of our world, each with its pictogram.
const std::vector<Named>& Buildings()
{
    static const std::vector<Named> buildings = {
        {"Terminal",
         {{BROWN, {{1, 5, 2, 12}, {5, 5, 6, 12}, {9, 5, 10, 12}, {13, 5, 14, 12}}},
          {GREY, {{0, 6, 16, 7}, {0, 10, 16, 11}}}}},
        {"Barracks",
         {{BROWN, {{3, 7, 13, 14}}},
          {RED, {{2, 6, 14, 7}, {3, 5, 13, 6}, {5, 4, 11, 5}, {7, 3, 9, 4}}},
          {EDGE_DARK, {{7, 10, 9, 14}}},
          {YELLOW, {{4, 9, 6, 11}, {10, 9, 12, 11}}}}},
        {"Laboratory",
         {{WHITE, {{6, 1, 10, 2}, {7, 2, 9, 6}, {6, 6, 10, 7}, {5, 7, 11, 8}, {4, 8, 12, 14}}},
          {GREEN, {{5, 10, 11, 13}}},
          {CYAN, {{6, 11, 7, 12}, {9, 10, 10, 11}}}}},
        {"Workshop",
         {{BROWN, {{7, 6, 9, 15}}},
          {GREY, {{3, 2, 12, 6}, {12, 3, 13, 5}}},
          {EDGE_LIGHT, {{3, 2, 12, 3}}}}},
        {"Archive",
         {{BROWN, {{2, 13, 14, 14}, {2, 2, 3, 13}, {13, 2, 14, 13}}},
          {RED, {{3, 5, 5, 13}}},
          {GREEN, {{5, 4, 7, 13}}},
          {YELLOW, {{7, 6, 9, 13}}},
          {CYAN, {{9, 4, 11, 13}}},
          {VIOLET, {{11, 5, 13, 13}}}}},
        {"Mine",
         {{EARTH, {{0, 12, 16, 16}}},
          {BROWN, {{7, 5, 9, 14}}},
          {GREY, {{3, 3, 13, 5}, {2, 5, 4, 7}, {12, 5, 14, 7}}}}},
        {"Watchtower",
         {{BROWN, {{5, 6, 6, 16}, {10, 6, 11, 16}, {6, 10, 10, 11}, {6, 13, 10, 14}}},
          {GREY, {{4, 3, 12, 6}}},
          {YELLOW, {{6, 4, 10, 5}}},
          {RED, {{3, 2, 13, 3}, {5, 1, 11, 2}}}}},
        {"Port",
         {{CYAN, {{0, 13, 16, 16}}},
          {GREY, {{7, 3, 9, 13}, {6, 1, 10, 3}, {4, 4, 12, 5}, {3, 10, 5, 13}, {11, 10, 13, 13}, {5, 12, 11, 14}}}}}};
    return buildings;
}

// A figure standing in the grid: head, body, arms and legs in the given colours.
Pictogram Figure(Cell skin, Cell body, Cell legs, int broad)
{
    return {{legs, {{5 - broad, 10, 7, 16}, {9, 10, 11 + broad, 16}}},
            {body, {{5 - broad, 4, 11 + broad, 10}, {3 - broad, 4, 5 - broad, 10}, {11 + broad, 4, 13 + broad, 10}}},
            {skin, {{6, 0, 10, 4}, {3 - broad, 10, 5 - broad, 11}, {11 + broad, 10, 13 + broad, 11}}}};
}

Pictogram Plus(Pictogram picture, const Pictogram& more)
{
    picture.insert(picture.end(), more.begin(), more.end());
    return picture;
}

// The races, each with a head-and-shoulders pictogram.
const std::vector<Named>& Races()
{
    static const std::vector<Named> races = {
        {"Humans", {{FACE_HOVER, {{3, 10, 13, 15}}}, {SKIN, {{5, 2, 11, 9}}}, {BROWN, {{5, 1, 11, 3}}}}},
        {"Wargots", {{BROWN, {{2, 10, 14, 15}}}, {GREEN, {{4, 3, 12, 10}}}, {WHITE, {{5, 8, 6, 11}, {10, 8, 11, 11}}},
                     {RED, {{6, 5, 7, 6}, {9, 5, 10, 6}}}}},
        {"Laputan", {{VIOLET, {{4, 9, 12, 15}, {5, 1, 11, 4}}}, {SKIN, {{6, 4, 10, 9}}}, {CYAN, {{6, 5, 7, 6}, {9, 5, 10, 6}}}}},
        {"Cyborgs", {{GREY, {{3, 10, 13, 15}, {5, 2, 11, 9}}}, {RED, {{8, 4, 10, 5}}}, {EDGE_DARK, {{5, 6, 11, 7}}}}},
        {"Psionics", {{CYAN, {{2, 1, 14, 2}, {2, 2, 3, 8}, {13, 2, 14, 8}}}, {FACE_HOVER, {{3, 10, 13, 15}}}, {SKIN, {{5, 3, 11, 9}}}}},
        {"Cultists", {{RED, {{3, 9, 13, 15}, {4, 1, 12, 9}}}, {EDGE_DARK, {{6, 4, 10, 9}}}, {YELLOW, {{7, 5, 8, 6}, {8, 5, 9, 6}}}}},
        {"Mutants", {{GREEN, {{2, 10, 14, 15}, {4, 2, 12, 9}, {11, 1, 13, 4}}}, {YELLOW, {{6, 5, 7, 6}, {10, 4, 11, 5}}}}},
        {"Unclaimed", {{GREY, {{5, 2, 11, 4}, {9, 4, 11, 7}, {7, 7, 10, 9}, {7, 11, 9, 13}}}}},
        // A pale ghost's hood with glowing eyes.
        {"Starghosts", {{WHITE, {{4, 2, 12, 15}, {5, 1, 11, 2}}}, {CYAN, {{6, 5, 7, 7}, {9, 5, 10, 7}}}, {EDGE_DARK, {{7, 9, 9, 10}}}}},
        // The player's drones: a hull with its sensor eye on a wheel base.
        {"Drones", {{GREY, {{3, 3, 13, 10}}}, {CYAN, {{6, 5, 10, 8}}}, {EDGE_DARK, {{2, 10, 14, 13}}},
                    {FACE_DISABLED, {{3, 13, 6, 15}, {10, 13, 13, 15}}}}}};
    return races;
}

// The sub-races, each a standing figure for the encyclopaedia's unit page.
const std::vector<Named>& SubRaces()
{
    static const std::vector<Named> subRaces = {
        {"Male", Plus(Figure(SKIN, FACE_HOVER, EDGE_DARK, 0), {{BROWN, {{6, 0, 10, 1}}}})},
        {"Female", Plus(Figure(SKIN, RED, SKIN, 0), {{BROWN, {{5, 0, 11, 1}, {5, 1, 6, 5}, {10, 1, 11, 5}}}, {RED, {{4, 10, 12, 12}}}})},
        {"Kelvor", Plus(Figure(GREEN, BROWN, BROWN, 1), {{WHITE, {{6, 3, 7, 4}, {9, 3, 10, 4}}}})},
        {"Grunt", Plus(Figure(GREEN, GREY, EDGE_DARK, 2), {{EDGE_LIGHT, {{4, 5, 12, 6}}}})},
        {"Seer", Plus(Figure(SKIN, VIOLET, VIOLET, 0), {{VIOLET, {{5, 0, 11, 1}, {5, 1, 6, 4}, {10, 1, 11, 4}, {4, 10, 12, 16}}},
                                                       {CYAN, {{7, 2, 9, 3}}}})},
        {"Digger", Plus(Figure(GREEN, BROWN, EDGE_DARK, 1), {{BROWN, {{14, 3, 15, 14}}}, {GREY, {{12, 2, 16, 3}}}})},
        // The warden beast with the obelisk's field about it.
        {"Obelisk", Plus(Figure(GREY, EDGE_DARK, EDGE_DARK, 1), {{CYAN, {{2, 2, 3, 14}, {13, 2, 14, 14}, {7, 0, 9, 2}}}})},
        // A drone on tracks: its body with the sensor eye over the two track runs.
        {"Tracked", {{GREY, {{3, 3, 13, 9}}}, {EDGE_LIGHT, {{3, 3, 13, 4}}}, {CYAN, {{6, 5, 10, 7}}},
                     {EDGE_DARK, {{1, 10, 15, 15}}}, {FACE_DISABLED, {{2, 11, 14, 14}}},
                     {EDGE_DARK, {{4, 12, 6, 13}, {10, 12, 12, 13}}}}}};
    return subRaces;
}

// The trainings, each with its pictogram; a level adds a pip.
const std::vector<Named>& Trainings()
{
    static const std::vector<Named> trainings = {
        {"FIELD MEDIC", {{WHITE, {{2, 2, 14, 14}}}, {RED, {{6, 3, 10, 13}, {3, 6, 13, 10}}}}},
        {"LEADER", {{GREY, {{3, 1, 5, 15}}}, {YELLOW, {{5, 2, 13, 4}, {5, 4, 11, 6}, {5, 6, 13, 8}}}}},
        {"SCOUT", {{CYAN, {{2, 5, 7, 11}, {9, 5, 14, 11}, {7, 6, 9, 8}}}, {EDGE_DARK, {{3, 6, 6, 10}, {10, 6, 13, 10}}}}},
        {"SOLDIER", {{GREEN, {{2, 3, 5, 5}, {5, 5, 8, 7}, {8, 5, 11, 7}, {11, 3, 14, 5},
                              {2, 8, 5, 10}, {5, 10, 8, 12}, {8, 10, 11, 12}, {11, 8, 14, 10}}}}},
        {"SNIPER", {{ORANGE, {{7, 1, 9, 6}, {7, 10, 9, 15}, {1, 7, 6, 9}, {10, 7, 15, 9}, {4, 3, 12, 4}, {4, 12, 12, 13},
                              {3, 4, 4, 12}, {12, 4, 13, 12}}}, {RED, {{7, 7, 9, 9}}}}}};
    return trainings;
}

// The spaceship's modules, by the names of their equipment, each with its pictogram.
const std::vector<Named>& Modules()
{
    static const std::vector<Named> modules = {
        {"NMS Engines", {{GREY, {{4, 1, 12, 8}, {5, 8, 11, 10}, {6, 10, 10, 11}}}, {EDGE_LIGHT, {{4, 1, 12, 2}}},
                         {ORANGE, {{5, 11, 11, 13}}}, {YELLOW, {{6, 13, 10, 15}}}}},
        {"NMS Control centre", {{GREY, {{1, 9, 15, 14}}}, {EDGE_DARK, {{3, 2, 13, 9}}}, {CYAN, {{4, 3, 12, 8}}},
                                {RED, {{3, 10, 5, 12}}}, {GREEN, {{6, 10, 8, 12}}}, {YELLOW, {{9, 10, 13, 11}}}}},
        {"NMS Living quarters", {{BROWN, {{2, 2, 3, 15}, {13, 2, 14, 15}, {2, 6, 14, 7}, {2, 12, 14, 13}}},
                                 {WHITE, {{3, 4, 13, 6}, {3, 10, 13, 12}}}, {FACE_HOVER, {{3, 5, 6, 6}, {3, 11, 6, 12}}}}},
        {"NMS Stores", {{BROWN, {{1, 8, 8, 15}, {8, 8, 15, 15}, {4, 1, 12, 8}}},
                        {EDGE_DARK, {{1, 11, 15, 12}, {4, 4, 12, 5}, {7, 8, 9, 15}}}}}};
    return modules;
}

// The items of the equipment table that the soldiers carry, by their records' names, each with a
// drawing of its kind for the encyclopaedia's item pages: the weapons lie across the picture, the
// armours and the devices stand upright.
const std::vector<Named>& Items()
{
    static const std::vector<Named> items = {
        // A rifle: stock, grip, body with its sight, barrel and magazine.
        {"Vessel rifle", {{BROWN, {{0, 6, 2, 11}, {2, 7, 5, 10}, {5, 9, 6, 12}}},
                          {FACE_DISABLED, {{5, 6, 11, 9}, {7, 9, 9, 13}}},
                          {EDGE_LIGHT, {{5, 6, 11, 7}}},
                          {GREY, {{11, 7, 16, 8}, {6, 5, 8, 6}}}}},
        // A box magazine with a round on top.
        {"Vessel clip", {{ORANGE, {{6, 1, 10, 3}, {7, 0, 9, 1}}},
                         {GREY, {{5, 3, 11, 4}}},
                         {FACE_DISABLED, {{5, 4, 11, 15}}},
                         {GREY, {{6, 7, 10, 8}, {6, 10, 10, 11}}}}},
        // A round grenade scored into shards, with its lever and pin ring.
        {"Shard grenade", {{GREEN, {{6, 5, 10, 6}, {5, 6, 11, 7}, {4, 7, 12, 13}, {5, 13, 11, 14}, {6, 14, 10, 15}}},
                           {EARTH, {{4, 9, 12, 10}, {7, 6, 8, 14}}},
                           {GREY, {{6, 3, 10, 5}, {10, 3, 13, 4}}},
                           {YELLOW, {{11, 1, 14, 2}, {11, 2, 12, 3}, {13, 2, 14, 3}}}}},
        // A woven vest: body, shoulder straps, the fastening and two pockets.
        {"Weave vest", {{GREEN, {{3, 4, 13, 15}, {3, 1, 6, 4}, {10, 1, 13, 4}}},
                        {ICON_BACK, {{6, 4, 10, 5}, {7, 5, 9, 6}}},
                        {EARTH, {{7, 6, 9, 15}, {3, 7, 13, 8}, {3, 11, 13, 12}}},
                        {BROWN, {{4, 9, 6, 11}, {10, 9, 12, 11}}}}},
        // A shield-shaped armour plate with its rim, a highlight and rivets.
        {"Bastion plate", {{FACE_DISABLED, {{1, 1, 15, 11}, {2, 11, 14, 13}, {4, 13, 12, 15}, {6, 15, 10, 16}}},
                           {GREY, {{2, 2, 14, 11}, {3, 11, 13, 13}, {5, 13, 11, 14}}},
                           {EDGE_LIGHT, {{3, 3, 13, 4}}},
                           {WHITE, {{3, 5, 4, 6}, {12, 5, 13, 6}, {7, 12, 9, 13}}}}},
        // A field pack: bag, handle, flap with its buckle, straps and a pocket.
        {"Field pack", {{GREY, {{6, 2, 10, 3}, {6, 3, 7, 4}, {9, 3, 10, 4}}},
                        {BROWN, {{3, 4, 13, 15}}},
                        {EARTH, {{3, 4, 13, 8}, {5, 10, 11, 14}}},
                        {FACE_DISABLED, {{4, 8, 5, 15}, {11, 8, 12, 15}}},
                        {YELLOW, {{7, 7, 9, 9}}}}},
        // A knife across the picture: blade and edge, brass guard, handle and pommel.
        {"Tallow knife", {{GREY, {{1, 7, 10, 9}}},
                          {WHITE, {{1, 8, 10, 9}, {0, 8, 1, 9}}},
                          {YELLOW, {{10, 5, 11, 11}, {15, 6, 16, 10}}},
                          {BROWN, {{11, 7, 15, 9}}}}},
        // A white case with a red cross and a handle.
        {"Mender kit", {{GREY, {{6, 2, 10, 3}, {6, 3, 7, 4}, {9, 3, 10, 4}}},
                        {WHITE, {{2, 4, 14, 14}}},
                        {RED, {{7, 6, 9, 12}, {5, 8, 11, 10}}}}},
        // A hand scanner: body, screen with its pulse, two keys and an aerial.
        {"Pulse scanner", {{GREY, {{4, 3, 12, 15}, {10, 0, 11, 3}}},
                           {CYAN, {{5, 4, 11, 9}}},
                           {EDGE_DARK, {{5, 7, 7, 8}, {7, 5, 8, 8}, {8, 7, 9, 8}, {9, 6, 10, 8}}},
                           {RED, {{5, 11, 7, 13}, {10, 0, 11, 1}}},
                           {GREEN, {{9, 11, 11, 13}}}}},
        // A drone's body: its hull with the sensor eye, the mounts on its top and the belly plate.
        {"Scout drone", {{GREY, {{2, 4, 14, 11}}},
                         {EDGE_LIGHT, {{2, 4, 14, 5}}},
                         {CYAN, {{6, 6, 10, 9}}},
                         {EDGE_DARK, {{4, 2, 6, 4}, {10, 2, 12, 4}, {1, 11, 15, 12}}},
                         {RED, {{12, 6, 13, 7}}}}},
        // Tracks for a drone: the two runs with their wheels and the mount plate above them.
        {"Tracked chassis", {{FACE_DISABLED, {{5, 3, 11, 6}}},
                             {EDGE_DARK, {{1, 6, 15, 13}}},
                             {GREY, {{2, 7, 14, 12}}},
                             {EDGE_DARK, {{3, 8, 5, 11}, {7, 8, 9, 11}, {11, 8, 13, 11}}}}},
        // A drone's carbine: its body, the barrel and the mount below it.
        {"Sting carbine", {{EDGE_DARK, {{1, 6, 10, 9}}},
                           {GREY, {{10, 7, 15, 8}}},
                           {FACE_DISABLED, {{4, 9, 7, 12}}},
                           {YELLOW, {{2, 7, 3, 8}}}}},
        // A scope: its tube with the lenses at both ends, and the mount below it.
        {"Sightline scope", {{FACE_DISABLED, {{2, 5, 14, 9}}},
                             {EDGE_LIGHT, {{3, 5, 13, 6}}},
                             {CYAN, {{1, 5, 2, 9}, {14, 5, 15, 9}}},
                             {GREY, {{6, 9, 10, 12}, {4, 12, 12, 13}}}}},
        // A fore grip: its clamp on a rail piece and the grip below it.
        {"Steady grip", {{GREY, {{3, 2, 13, 4}}},
                         {FACE_DISABLED, {{5, 4, 11, 6}}},
                         {BROWN, {{6, 6, 10, 15}}},
                         {EARTH, {{6, 8, 10, 9}, {6, 11, 10, 12}}}}},
        // Bare skin: a torso with its neck, shoulders and arms, the chest and belly drawn in.
        {"Plain skin", {{SKIN, {{7, 0, 9, 2}, {3, 2, 13, 10}, {4, 10, 12, 15}, {1, 3, 3, 12}, {13, 3, 15, 12}}},
                        {BROWN, {{3, 4, 4, 11}, {12, 4, 13, 11}, {4, 6, 5, 7}, {5, 7, 7, 8}, {7, 6, 9, 7},
                                 {9, 7, 11, 8}, {11, 6, 12, 7}, {7, 11, 9, 12}}}}},
        // A Kelvor's hide spread out: the pelt with its legs, head and tail, striped.
        {"Kelvor hide", {{GREEN, {{3, 3, 13, 13}, {1, 2, 3, 5}, {13, 2, 15, 5}, {1, 11, 3, 14}, {13, 11, 15, 14},
                                  {6, 1, 10, 3}, {7, 13, 9, 16}}},
                         {EARTH, {{3, 6, 13, 7}, {3, 9, 13, 10}}}}},
        // A seer's hood with its dark opening, glowing eyes and band.
        {"Seer veil", {{VIOLET, {{5, 1, 11, 2}, {4, 2, 12, 4}, {3, 4, 13, 15}}},
                       {EDGE_DARK, {{6, 4, 10, 9}, {7, 9, 9, 10}}},
                       {CYAN, {{6, 6, 7, 7}, {9, 6, 10, 7}, {3, 11, 13, 12}}}}}};
    return items;
}

const Named* Find(const std::vector<Named>& list, const std::string& name)
{
    for (const Named& entry : list)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

constexpr int THING_ICON = 48;      // a building's, race's or module's icon
constexpr int TRAINING_ICON = 40;   // a training level's icon; its small icon is half that
constexpr int PICTURE_W = 358;      // a building's thumbnail, a sub-race's, module's or item's picture
constexpr int PICTURE_H = 256;

// A training level's pictogram: the training's, with one pip per level in the corner.
std::vector<Stroke> LevelPips(int level, int size)
{
    Stroke pips{WHITE, {}};
    const int pip = std::max(2, size / 10);
    for (int l = 0; l < level; ++l)
        pips.rects.push_back({size - 2 - (l + 1) * (pip + 1), size - 2 - pip, size - 2 - l * (pip + 1) - 1, size - 2});
    return {pips};
}



// The resources, by their records' names, each with its pictogram: a person's head for the human
// resource, a chip for the cyborg one, a wave over an eye for the psionic one.
const std::vector<Named>& Resources()
{
    static const std::vector<Named> resources = {
        {"Human", {{FACE_HOVER, {{3, 11, 13, 15}}}, {SKIN, {{5, 3, 11, 10}}}, {BROWN, {{5, 2, 11, 4}}},
                   {EDGE_DARK, {{6, 6, 7, 7}, {9, 6, 10, 7}}}}},
        {"Cyber", {{GREY, {{4, 4, 12, 12}, {5, 2, 6, 4}, {8, 2, 9, 4}, {11, 2, 12, 4}, {5, 12, 6, 14}, {8, 12, 9, 14},
                           {11, 12, 12, 14}, {2, 5, 4, 6}, {2, 8, 4, 9}, {12, 5, 14, 6}, {12, 8, 14, 9}}},
                   {CYAN, {{6, 6, 10, 10}}}, {EDGE_DARK, {{7, 7, 9, 9}}}}},
        {"Psi", {{VIOLET, {{2, 3, 5, 4}, {5, 2, 8, 3}, {8, 3, 11, 4}, {11, 2, 14, 3}, {3, 9, 13, 10}, {2, 10, 14, 13},
                           {3, 13, 13, 14}}},
                 {WHITE, {{6, 10, 10, 13}}}, {EDGE_DARK, {{7, 11, 9, 12}}}}}};
    return resources;
}

// A temporary deposit's mark laid over the resource's icon: an hourglass in the lower left corner.
std::vector<Stroke> HourglassMark(int size)
{
    const int x = 3, y = size - 13;
    return {{EDGE_DARK, {{x - 1, y - 1, x + 10, y + 11}}},
            {YELLOW, {{x, y, x + 9, y + 1}, {x + 1, y + 1, x + 8, y + 3}, {x + 3, y + 3, x + 6, y + 5},
                      {x + 4, y + 5, x + 5, y + 6}, {x + 3, y + 6, x + 6, y + 7}, {x + 1, y + 7, x + 8, y + 9},
                      {x, y + 9, x + 9, y + 10}}}};
}

// The item shapes, by their records' names, with their size in half squares of the inventory, as the
// Shape table gives it (an item takes half of it in whole squares). "2,5x2" is the picture of a
// one-handed item held in a hand, which reaches half a square past the hand's grid.
struct ShapeSize
{
    const char* name;
    int halfColumns, halfRows;
};
constexpr ShapeSize SHAPES[] = {{"1x1", 2, 2}, {"1x2", 2, 4}, {"2x1", 4, 2}, {"2x2", 4, 4},
                                {"1x3", 2, 6}, {"2x3", 4, 6}, {"1x4", 2, 8}, {"2,5x2", 5, 4}};
constexpr int SHAPE_SQUARE = 52;   // an inventory square's pitch: the item covers its squares
constexpr const char* SHAPE_VARIANTS[] = {"usable", "empty", "unusable"};

// The picture an item of a shape stands on: the squares it covers as one grey tile, light enough
// for the item's dark model to be read on it, with the square seams drawn faintly. A usable item has a light frame with a light inner corner; an empty one (a firing mode without rounds)
// an amber frame and an amber corner; one the soldier cannot use a red frame crossed by a red bar.
// The whole picture is the item control's hit area: a skinned control is hit only inside such a mesh,
// so without it the item could be neither pressed nor dragged.
std::string ShapePicture(const ShapeSize& shape, int variant)
{
    const int w = shape.halfColumns * SHAPE_SQUARE / 2 - 2, h = shape.halfRows * SHAPE_SQUARE / 2 - 2;
    const Cell edge = variant == 0 ? EDGE_LIGHT : variant == 1 ? YELLOW : RED;
    std::vector<SkinMesh> meshes = {
        {"_hit", ICON_BACK, {{0, 0, w, h}}},
        {"DFAVXPUCRQST_frame", edge, {{0, 0, w, 2}, {0, 2, 2, h}, {w - 2, 2, w, h}, {2, h - 2, w - 2, h}}},
        {"DFAVXPUCRQST_tile", GREY, {{2, 2, w - 2, h - 2}}}};
    SkinMesh seams{"DFAVXPUCRQST_seams", EDGE_DARK, {}};
    for (int c = 1; c * SHAPE_SQUARE < w; ++c)
        seams.rects.push_back({c * SHAPE_SQUARE - 2, 2, c * SHAPE_SQUARE, h - 2});
    for (int r = 1; r * SHAPE_SQUARE < h; ++r)
        seams.rects.push_back({2, r * SHAPE_SQUARE - 2, w - 2, r * SHAPE_SQUARE});
    if (!seams.rects.empty())
        meshes.push_back(seams);
    if (variant == 0)
        meshes.push_back({"DFAVXPUCRQST_mark", EDGE_LIGHT, {{2, 2, 8, 3}, {2, 3, 3, 8}}});
    else if (variant == 1)
        meshes.push_back({"DFAVXPUCRQST_mark", YELLOW, {{w - 12, 2, w - 2, 5}, {w - 5, 5, w - 2, 12}}});
    else if (variant == 2)
        meshes.push_back({"DFAVXPUCRQST_mark", RED, {{2, h / 2 - 2, w - 2, h / 2 + 2}}});
    return SkinModel(std::string(shape.name) + "_" + SHAPE_VARIANTS[variant], meshes);
}

// The palette: an uncompressed 32-bit TGA, one row of PALETTE_WIDTH texels from the left, opaque.
std::string PaletteTga()
{
    const int width = PALETTE_WIDTH;
    std::string bytes(18, '\0');
    bytes[2] = 2;                 // uncompressed true colour
    bytes[12] = char(width);      // width, little-endian
    bytes[14] = 1;                // height
    bytes[16] = 32;               // bits per pixel
    bytes[17] = 0x28;             // eight alpha bits, rows from the top
    for (int i = 0; i < width; ++i) {
        const unsigned char* rgb = PALETTE_RGB[std::min(i, int(CELLS))];
        bytes += char(rgb[2]);
        bytes += char(rgb[1]);
        bytes += char(rgb[0]);
        bytes += char(0xFF);
    }
    return bytes;
}

} // namespace

std::string BuildingIconFile(const std::string& building)
{
    return Find(Buildings(), building) ? std::string(ICONS) + "Buildings/" + Lower(building) + ".TXT" : "";
}

std::string BuildingThumbnailFile(const std::string& building)
{
    return Find(Buildings(), building) ? std::string(ICONS) + "Buildings/" + Lower(building) + "_view.TXT" : "";
}

std::string RaceIconFile(const std::string& race)
{
    return Find(Races(), race) ? std::string(ICONS) + "Races/" + Lower(race) + ".TXT" : "";
}

std::string SubRaceModelFile(const std::string& subRace)
{
    return Find(SubRaces(), subRace) ? std::string(ICONS) + "SubRaces/" + Lower(subRace) + "_view.TXT" : "";
}

std::string TrainingIconFile(const std::string& training, int level, bool small)
{
    if (!Find(Trainings(), training) || level < 1 || level > 3)
        return "";
    return std::string(ICONS) + "Trainings/" + Lower(training) + "_" + std::to_string(level) + (small ? "_small" : "") +
           ".TXT";
}

std::string ModuleIconFile(const std::string& module)
{
    return Find(Modules(), module) ? std::string(ICONS) + "Modules/" + Lower(module) + ".TXT" : "";
}

std::string ModuleModelFile(const std::string& module)
{
    return Find(Modules(), module) ? std::string(ICONS) + "Modules/" + Lower(module) + "_view.TXT" : "";
}

std::string ItemModelFile(const std::string& item)
{
    return Find(Items(), item) ? std::string(ICONS) + "Items/" + Lower(item) + "_view.TXT" : "";
}

std::string ResourceIconFile(const std::string& resource, bool temporary)
{
    return Find(Resources(), resource)
               ? std::string(ICONS) + "Resources/" + Lower(resource) + (temporary ? "_temp" : "") + ".TXT"
               : "";
}

std::string ShapePictureFile(const std::string& shape, int variant)
{
    if (variant < 0 || variant > 2)
        return "";
    for (const ShapeSize& entry : SHAPES)
        if (shape == entry.name)
            return std::string(ICONS) + "Shapes/" + shape + "_" + SHAPE_VARIANTS[variant] + ".TXT";
    return "";
}

std::vector<std::string> PictureNames(PictureKind kind)
{
    if (kind == PictureKind::Shape) {
        std::vector<std::string> names;
        for (const ShapeSize& entry : SHAPES)
            names.push_back(entry.name);
        return names;
    }
    const std::vector<Named>& list = kind == PictureKind::Building ? Buildings()
                                     : kind == PictureKind::Race   ? Races()
                                     : kind == PictureKind::SubRace ? SubRaces()
                                     : kind == PictureKind::Training ? Trainings()
                                     : kind == PictureKind::Resource ? Resources()
                                     : kind == PictureKind::Item     ? Items()
                                                                     : Modules();
    std::vector<std::string> names;
    for (const Named& entry : list)
        names.push_back(entry.name);
    return names;
}

namespace {

// A bar piece of w by h pixels, drawn in every state.
std::string BarPiece(const char* name, int width, int height)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return std::string("MODEL \"") + name + "\"\n"
                              "EXPORT_VERSION 5\n"
                              "MATERIAL_LIST\n"
                              "MATERIAL 0 \"bar\" TWO_SIDED END_OF_MATERIAL\n"
                              "END_OF_MATERIAL_LIST\n"
                              "MATERIAL_TABLE\n"
                              "MESH 0 USES 0\n"
                              "END_OF_MATERIAL_TABLE\n"
                              "MESH \"DFAVXPUCRQST_piece\"\n"
                              "FIXED_VERTEX_ATTRIBS 2 3 2\n"
                              "VERTS 4\n"
                              "0 0 0 0 0\n"
                              "0 " + h + " 0 0 1\n" +
                              w + " " + h + " 0 1 1\n" +
                              w + " 0 0 1 0\n"
                              "PRIMITIVE_GEOMETRY_GROUPS 1\n"
                              "GROUP 0 TYPE_LIST\n"
                              "COUNT 6\n"
                              "0 1 2 0 2 3\n"
                              "END_OF_GROUP 0\n"
                              "END_OF_MESH \"DFAVXPUCRQST_piece\"\n"
                              "END_OF_MODEL\n";
}

// The relation bar's track: four bands of equal length from the good end to the bad one, framed,
// with the mark of a neutral relation in the middle.
std::string RelationTrack()
{
    const int w = RELATION_TRACK_W, h = RELATION_TRACK_H;
    std::vector<SkinMesh> meshes;
    const Cell bands[] = {GREEN, YELLOW, ORANGE, RED};
    for (int band = 0; band < 4; ++band)
        meshes.push_back({"DFAVXPUCRQST_band" + std::to_string(band), bands[band], {{band * w / 4, 0, (band + 1) * w / 4, h}}});
    meshes.push_back({"DFAVXPUCRQST_frame", EDGE_DARK, {{0, 0, w, 1}, {0, h - 1, w, h}, {0, 1, 1, h - 1}, {w - 1, 1, w, h - 1}}});
    meshes.push_back({"DFAVXPUCRQST_neutral", EDGE_DARK, {{w / 2 - 1, 1, w / 2 + 1, h - 1}}});
    return SkinModel("RelationTrack", meshes);
}

// The soldier pages' fills and signs.
constexpr const char* SOLDIER_EQUIPMENT = "Share/Models/Interface/Opt/TeamManagementWnd/Equipment/";
constexpr const char* SOLDIER_ICONS = "Share/Models/Interface/Opt/TeamManagementWnd/Icons/";

// One piece of a skill bar's fill, the bar's height high: a flat colour, or (tiled) two colours
// side by side, so that a bar whose value rose within its level shows stripes.
std::string FillPiece(const std::string& name, Cell cell, Cell stripe, bool tiled)
{
    std::vector<SkinMesh> meshes = {{"DFAVXPUCRQST_fill", cell, {{0, 0, tiled ? 2 : 1, PROGRESS_HEIGHT}}}};
    if (tiled)
        meshes.push_back({"DFAVXPUCRQST_stripe", stripe, {{2, 0, 4, PROGRESS_HEIGHT}}});
    return SkinModel(name, meshes);
}

// A face's plate, the size of the team window's faces: a dark field in a light frame. The window
// tints it (grey outside the squad, the place's colour in it), which shows on the frame. The whole
// plate is its hit area, so that the face is pressed and dragged anywhere on it.
std::string FacePlate()
{
    const int w = 110, h = 78, t = 3;
    return SkinModel("ControlSlot_xicht", {{"_hit", EDGE_DARK, {{0, 0, w, h}}},
                                           {"DFAVXPUCRQST_field", EDGE_DARK, {{t, t, w - t, h - t}}},
                                           {"DFAVXPUCRQST_frame", WHITE, {{0, 0, w, t}, {0, h - t, w, h}, {0, t, t, h - t},
                                                                           {w - t, t, w, h - t}}}});
}

// The status signs of the career page: healing (a red cross) and training (a dumbbell).
std::string SignModel(const std::string& name, bool healing)
{
    const Pictogram cross = {{WHITE, {{2, 2, 14, 14}}}, {RED, {{6, 3, 10, 13}, {3, 6, 13, 10}}}};
    const Pictogram dumbbell = {{GREY, {{1, 4, 4, 12}, {12, 4, 15, 12}}}, {EDGE_LIGHT, {{4, 7, 12, 9}}}};
    return IconModel(name, healing ? cross : dumbbell, 20);
}

}   // namespace

std::vector<SkinFile> SkinFiles()
{
    // One pixel wide, the bar's height high; and the upright graph's piece.
    std::vector<SkinFile> files = {{PROGRESS_PIECE, CrLf(BarPiece("ProgressPiece", 1, PROGRESS_HEIGHT))},
                                   {THIN_PROGRESS_PIECE, CrLf(BarPiece("ProgressPieceThin", 1, THIN_BAR_HEIGHT))},
                                   {GRAPH_PIECE, CrLf(BarPiece("GraphPiece", GRAPH_BAR_WIDTH, 1))}};
    for (int height : BUTTON_HEIGHTS)
        for (int slice = 0; slice < 3; ++slice)
            files.push_back({ButtonSkinFile(height, slice), CrLf(ButtonSlice(height, slice))});
    for (int attribute = 0; attribute < 6; ++attribute)
        files.push_back({AttributeIconFile(ATTRIBUTES[attribute]), CrLf(AttributeIcon(attribute))});
    files.push_back({std::string(SOLDIER_EQUIPMENT) + "ControlBar_Zelenej.txt",
                     CrLf(FillPiece("ControlBar_Zelenej", GREEN, GREEN, false))});
    files.push_back({std::string(SOLDIER_EQUIPMENT) + "ControlBar_Cervenej.txt",
                     CrLf(FillPiece("ControlBar_Cervenej", RED, RED, false))});
    files.push_back({std::string(SOLDIER_EQUIPMENT) + "ControlLoadBar_tile.txt",
                     CrLf(FillPiece("ControlLoadBar_tile", YELLOW, ORANGE, true))});
    files.push_back({std::string(SOLDIER_EQUIPMENT) + "ControlSlot_xicht.txt", CrLf(FacePlate())});
    files.push_back({std::string(SOLDIER_ICONS) + "ControlSignHealing.txt", CrLf(SignModel("ControlSignHealing", true))});
    files.push_back({std::string(SOLDIER_ICONS) + "ControlSignTrening.txt", CrLf(SignModel("ControlSignTrening", false))});
    for (const Named& b : Buildings()) {
        files.push_back({BuildingIconFile(b.name), CrLf(IconModel(Lower(b.name), b.picture, THING_ICON))});
        files.push_back({BuildingThumbnailFile(b.name),
                         CrLf(PictureModel(Lower(b.name) + "_view", b.picture, PICTURE_W, PICTURE_H, true))});
    }
    for (const Named& r : Races())
        files.push_back({RaceIconFile(r.name), CrLf(IconModel(Lower(r.name), r.picture, THING_ICON))});
    for (const Named& r : SubRaces())
        files.push_back({SubRaceModelFile(r.name),
                         CrLf(PictureModel(Lower(r.name) + "_view", r.picture, PICTURE_W, PICTURE_H, false))});
    for (const Named& t : Trainings())
        for (int level = 1; level <= 3; ++level)
            for (const bool small : {false, true}) {
                const int size = small ? TRAINING_ICON / 2 : TRAINING_ICON;
                const std::string file = TrainingIconFile(t.name, level, small);
                const std::string name = file.substr(file.rfind('/') + 1, file.size() - file.rfind('/') - 5);
                files.push_back({file, CrLf(IconModel(name, t.picture, size, LevelPips(level, size)))});
            }
    for (const Named& m : Modules()) {
        files.push_back({ModuleIconFile(m.name), CrLf(IconModel(Lower(m.name), m.picture, THING_ICON))});
        files.push_back({ModuleModelFile(m.name),
                         CrLf(PictureModel(Lower(m.name) + "_view", m.picture, PICTURE_W, PICTURE_H, false))});
    }
    for (const Named& item : Items())
        files.push_back({ItemModelFile(item.name),
                         CrLf(PictureModel(Lower(item.name) + "_view", item.picture, PICTURE_W, PICTURE_H, false))});
    for (const Named& r : Resources())
        for (const bool temporary : {false, true}) {
            const std::string name = Lower(r.name) + (temporary ? "_temp" : "");
            files.push_back({ResourceIconFile(r.name, temporary),
                             CrLf(IconModel(name, r.picture, THING_ICON,
                                            temporary ? HourglassMark(THING_ICON) : std::vector<Stroke>{}))});
        }
    for (const ShapeSize& shape : SHAPES)
        for (int variant = 0; variant < 3; ++variant)
            files.push_back({ShapePictureFile(shape.name, variant), CrLf(ShapePicture(shape, variant))});
    files.push_back({RELATION_TRACK, CrLf(RelationTrack())});
    files.push_back({PALETTE, PaletteTga()});
    return files;
}

std::vector<std::string> TextKeys(const ScreenFile& file)
{
    std::vector<std::string> keys;
    CollectKeys(Layout(file), keys);
    return keys;
}

std::vector<Caption> Captions(const ScreenFile& file)
{
    return CaptionsOf(WindowText(file, true));
}

std::vector<Caption> CaptionsOf(const std::string& definition)
{
    // A component's place line ("POSX .. WIDTH w HEIGHT h") comes before its text block.
    std::vector<Caption> captions;
    std::istringstream lines(definition);
    std::string line;
    int width = 0;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos)
            continue;
        line = line.substr(at);
        if (line.rfind("POSX ", 0) == 0)
            width = NumberAfter(line, "WIDTH", width);
        if (line.rfind("TEXT \"ID_", 0) != 0)
            continue;
        Caption caption;
        caption.key = line.substr(6, line.find('"', 6) - 6);
        const size_t font = line.find("FONT \"");
        caption.font = font == std::string::npos ? "" : line.substr(font + 6, line.find('"', font + 6) - font - 6);
        const bool centred = line.find("POSX_CENTER") != std::string::npos;
        caption.room = centred ? width : width - NumberAfter(line, "POSX", 0);
        captions.push_back(caption);
    }
    return captions;
}

const char* CustomBlockClass(const std::string& keyword)
{
    static const char* const classes[][2] = {
        {"BASE_VIEW_PANEL", "CBaseViewPanel"},   {"LOG_CONSOLE", "CLogConsole"},
        {"DRAGGING_CONTROL", "CDraggingControl"}, {"INVENTORY_PANEL", "CSpaceshipInventoryPanel"},
        {"EQUIP_PANEL", "CEquipPanel"},           {"DUMMY_ITEM_PANEL", "CDummyItemPanel"},
        {"ITEM_PANEL", "CItemPanel"},             {"SCENE_PANEL", "CScenePanel"},
        {"XICHT_PANEL", "CXichtPanel"},           {"UNIT_ATTRS_PANEL", "CUnitAttrsPanel"},
        {"CONTAINER_SQUAD_PANEL", "CSquadPanel"}, {"HAND_PANEL", "CHandPanel"},
        {"TACT_XICHT_PANEL", "CTactXichtPanel"},  {"SOLDIER_PANEL", "CSoldierPanel"},
        {"TACT_INVENTORY_PANEL", "CTactInventoryPanel"},
        {"UNIT_TRAINING_PANEL", "CUnitTrainingPanel"}, {"UNIT_CAREER_PANEL", "CUnitCareerPanel"}};
    for (const auto& entry : classes)
        if (keyword == entry[0])
            return entry[1];
    return nullptr;
}

} // namespace screengen
