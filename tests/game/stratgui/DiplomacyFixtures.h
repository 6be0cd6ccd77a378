// Definitions of the diplomacy page's items and of the three diplomacy dialogs that the tests, the
// running-game test and the fuzzing harness share, with every control the code finds by name.
#pragma once

#include "tests/game/stratgui/ManagementTestSupport.h"

#include <string>

namespace diplotest {

using mgmttest::Button;
using mgmttest::Component;
using mgmttest::Control;
using mgmttest::Label;
using mgmttest::ListBox;
using mgmttest::Props;

// One race item: the relation bar, the ten-bar graph, the item's ask button and its console.
inline std::string RaceItem(const std::string& name)
{
    // The bars are 10 wide and stand 12 apart: Progress0 starts at 4 and Progress9 at 112, ending
    // at 122 inside the graph's width of 124. The names end in the bar's index, with which the
    // tests look them up.
    std::string bars;
    for (int i = 0; i < 10; ++i)
        bars += Component("PROGRESS", "Progress" + std::to_string(i), Props(4 + 12 * i, 2, 10, 40));
    // The race's name as a fixed label: the item's own text is emptied when it is listed.
    const std::string race = name.substr(7, name.size() - 7 - 7);   // "Control<Race>Faction"
    return Component("CONTROL", name, Props(0, 0, 560, 60, "TEXT \"\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT"),
                     Component("LABEL", "LabelRace", Props(8, 4, 160, 20, "TEXT \"" + race + "\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT")) +
                         Component("SCROLLBAR", "ScrollBarRelation", Props(180, 4, 200, 14)) +
                         Component("CONTROL", "ControlViewGraph", Props(400, 4, 124, 50), bars) +
                         Component("BUTTON", "ButtonAskMat", Props(180, 26, 100, 24)) +
                         Component("LISTBOX", "ListboxKonzole", Props(540, 4, 16, 50, "VERTICAL"),
                                   Component("SCROLLPANEL", "Panel", Props(0, 0, 16, 50), Label("text"))));
}

// The management window's test definition with "ListboxDiplomacy" and its five race templates.
inline std::string ManagementDefinition()
{
    // Starts from the shared management definition and adds the diplomacy list to its text, so
    // changes to the shared definition reach the diplomacy tests too.
    std::string text = mgmttest::Definition();
    std::string items;
    for (const char* race : {"ControlHumanFaction", "ControlCyborgFaction", "ControlPsionicFaction",
                             "ControlCultistFaction", "ControlReticulanFaction"})
        items += RaceItem(race);
    // The list is inserted directly behind the end of this button, which makes the two siblings.
    // The anchor must match the shared definition exactly, with its line break, because the
    // position is computed straight from the search result.
    const std::string anchor = "END_OF_GUI_COMPONENT \"ButtonAskPeople\"\n";
    text.insert(text.find(anchor) + anchor.size(), ListBox("ListboxDiplomacy", items));
    return text;
}

// Wraps the children in a complete window block. The name appears at both ends of the block, so it
// is passed once and written twice.
inline std::string Window(const char* name, const std::string& children)
{
    return std::string("WINDOW \"") + name + "\"" + Props(200, 150, 624, 468) + " CONTROLS\n" + children +
           " END_OF_CONTROLS END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

// Gives any kind of control a caption block of its own. The tests read captions back from such
// controls, for example the amount "11" on a slider.
inline std::string Labelled(const char* kind, const std::string& name, int x, int y, int w, int h)
{
    return Component(kind, name, Props(x, y, w, h, "TEXT \"\" POSX 4 POSY 2 FONT \"normal\" END_OF_TEXT"));
}

// One box for each of the three resources. The names are those the dialog and the tests look up,
// so renaming one here makes the lookup fail.
inline std::string AskMaterialDefinition()
{
    return Window("AskMaterialWnd", Labelled("CHECKBOX", "CheckboxHuman", 20, 40, 160, 20) +
                                        Labelled("CHECKBOX", "CheckboxCyber", 20, 70, 160, 20) +
                                        Labelled("CHECKBOX", "CheckboxPsionic", 20, 100, 160, 20) +
                                        Labelled("BUTTON", "ButtonYes", 20, 400, 120, 30) +
                                        Labelled("BUTTON", "ButtonCancel", 160, 400, 120, 30));
}

// The same frame and buttons as the asking dialog, with a slider for each resource in place of the
// boxes.
inline std::string SendMaterialDefinition()
{
    return Window("SendMaterialWnd", Labelled("SCROLLBAR", "sbHuman", 20, 40, 300, 20) +
                                         Labelled("SCROLLBAR", "sbCyber", 20, 70, 300, 20) +
                                         Labelled("SCROLLBAR", "sbPsionic", 20, 100, 300, 20) +
                                         Labelled("BUTTON", "ButtonYes", 20, 400, 120, 30) +
                                         Labelled("BUTTON", "ButtonCancel", 160, 400, 120, 30));
}

// The face panel block (named otherwise: the dialog renames it) with its level label.
inline std::string FaceBlock(int x)
{
    return "XICHT_PANEL \"Face\"" + Props(x, 2, 48, 48) + " CONTROLS\n" + Labelled("LABEL", "ControlSoldierLevel", 0, 30, 40, 16) +
           " END_OF_CONTROLS END_OF_GUI_COMPONENT \"Face\"\n";
}

// Without panels both the face in the list item and the attribute panel are left out, while costs,
// bars and buttons remain.
inline std::string AskPeopleDefinition(bool withPanels = true)
{
    // A single template item: the list clones it for each offer, so its child names occur once per
    // offer in the running dialog.
    const std::string item = Component(
        "CONTROL", "Item", Props(0, 0, 280, 52),
        (withPanels ? FaceBlock(2) : std::string()) + Labelled("LABEL", "HumanCost", 60, 4, 60, 18) +
            Labelled("LABEL", "CyberCost", 130, 4, 60, 18) + Labelled("LABEL", "PsionicCost", 200, 4, 60, 18));
    std::string attributes, rows;
    // The order matters only for the position on the screen here, but the tests expect Str to show
    // attribute 0 and Agi attribute 1.
    const char* bars[6] = {"ProgressLevelStr", "ProgressLevelAgi", "ProgressLevelDex",
                           "ProgressLevelWil", "ProgressLevelInt", "ProgressLevelPer"};
    // Six bars 24 apart start at 40 and end at 182, above the attribute panel at 200. The text
    // rows 18 apart end at 128, inside the panel's height of 140.
    for (int i = 0; i < 6; ++i) {
        attributes += Component("CONTAINER", std::string("Attr") + bars[i], Props(320, 40 + 24 * i, 280, 22),
                                Component("PROGRESS", bars[i], Props(0, 4, 150, 12)) +
                                    Labelled("LABEL", "LabelLevel", 160, 0, 110, 20));
        rows += Labelled("LABEL", "Attribute" + std::to_string(i), 4, 20 + 18 * i, 270, 18);
    }
    // Stays empty without panels, so it can be joined to the window's children in either case.
    std::string panels;
    if (withPanels)
        panels = "UNIT_ATTRS_PANEL \"Attributes\"" + Props(320, 200, 280, 140) + " CONTROLS\n" + rows +
                 " END_OF_CONTROLS END_OF_GUI_COMPONENT \"Attributes\"\n";
    // Two rows with a label for each resource: the cost of the selected offer above, what the
    // stocks would keep after paying it below. The names are unique in the window, unlike those of
    // the cost labels in the list items.
    const std::string cost = Component(
        "CONTAINER", "ContainerCost", Props(20, 330, 280, 60),
        Component("CONTROL", "PanelTotalCost", Props(0, 0, 280, 24),
                  Labelled("LABEL", "HumanTotal", 0, 0, 80, 20) + Labelled("LABEL", "CyberTotal", 90, 0, 80, 20) +
                      Labelled("LABEL", "PsionicTotal", 180, 0, 80, 20)) +
            Component("CONTROL", "PanelRemains", Props(0, 30, 280, 24),
                      Labelled("LABEL", "HumanRemains", 0, 0, 80, 20) +
                          Labelled("LABEL", "CyberRemains", 90, 0, 80, 20) +
                          Labelled("LABEL", "PsionicRemains", 180, 0, 80, 20)));
    // Only the item is nested in the list's scroll panel; everything else is a direct child of the
    // window.
    return Window("AskPeopleWnd",
                  Component("LISTBOX", "ListboxOffered", Props(20, 20, 296, 300, "VERTICAL"),
                            Component("SCROLLPANEL", "Panel", Props(0, 0, 284, 300), item)) +
                      attributes + panels + cost + Labelled("BUTTON", "ButtonOK", 20, 400, 120, 30) +
                      Labelled("BUTTON", "ButtonCancel", 160, 400, 120, 30));
}

} // namespace diplotest

namespace diplotest {

// The Myrmecol window: camera buttons, a movable panel, the title, the optional controls.
inline std::string MyrmecolDefinition(bool destroyButton = true, bool optional = true)
{
    // All camera and menu buttons go into the movable container, behind the control that drags it,
    // and not directly into the window.
    std::string buttons;
    for (const char* name : {"ButtonTurnWest", "ButtonTurnEast", "ButtonTurnNorth", "ButtonTurnSouth", "ButtonZoomIn",
                             "ButtonZoomOut", "ButtonGlossary", "ButtonSquadManagement", "ButtonQuickLoad",
                             "ButtonQuickSave", "ButtonLaunchMission", "ButtonSystemMenu", "ButtonOptions"})
        buttons += Button(name);
    std::string text = "WINDOW \"MyrmecolWnd\"" + Props(0, 0, 1024, 768) + " CONTROLS\n" +
                       Component("CONTAINER", "ContainerPanning", Props(10, 10, 300, 60),
                                 "DRAGGING_CONTROL \"ControlMovePanning\"" + Props(0, 0, 300, 10) +
                                     " END_OF_GUI_COMPONENT \"ControlMovePanning\"\n" + buttons);
    // These three controls go in or out together, so one flag gives a definition that has none of
    // them.
    if (optional)
        text += Labelled("LABEL", "lTitles", 212, 700, 600, 20) + Component("CONTAINER", "ContainerDebug", Props(0, 0, 10, 10)) +
                Component("CONTAINER", "ConsoleBox", Props(0, 0, 10, 10));
    // A flag of its own, so the button can be missing while the optional controls are present, and
    // the other way round.
    if (destroyButton)
        text += Labelled("BUTTON", "ButtonDestroyMyrmecol", 412, 600, 200, 40);
    return text + " END_OF_CONTROLS END_OF_GUI_COMPONENT \"MyrmecolWnd\"\n";
}

} // namespace diplotest
