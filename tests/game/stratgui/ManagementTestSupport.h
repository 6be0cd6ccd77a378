// What the management window's tests and its fuzzing harness share: a definition of the window with
// every control it binds or finds by name, and a strategic game whose globe holds the small base
// world of the globe tests (three player areas in two countries; base type "port_small" with a
// terminal, a port and three ordinary slots).
#pragma once

#include "game/globe/bases/CBase.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/core/CStratGame.h"
#include "tests/game/globe/MiniBases.h"

#include <memory>
#include <string>
#include <utility>

namespace mgmttest {

// Two separate things are built here: the text of a window definition, put together from nested
// string helpers, and a strategic game with a globe for that window to show. Props writes a
// property block and Component sets it between a control's opening name and its closing marker;
// the other helpers call these two with fixed sizes, and Definition joins the results into one
// window. BaseWorld fills the globe's tables in its constructor, which AddBase and Build depend
// on: a base has to be added before Build can place buildings in its slots.
inline std::string Props(int x, int y, int w, int h, const std::string& more = "")
{
    return " PROPERTIES POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " WIDTH " + std::to_string(w) +
           " HEIGHT " + std::to_string(h) + " " + more + " END_OF_PROPERTIES\n";
}

// The properties follow the closing quote of the name directly, so they have to begin with a
// space, as the text from Props does. A CONTROLS block is written only when there are children; a
// leaf such as a button goes straight from END_OF_PROPERTIES to END_OF_GUI_COMPONENT, which
// repeats the name.
inline std::string Component(const char* kind, const std::string& name, const std::string& props,
                             const std::string& children = "")
{
    std::string text = std::string(kind) + " \"" + name + "\"" + props;
    if (!children.empty())
        text += " CONTROLS\n" + children + " END_OF_CONTROLS\n";
    return text + " END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

// Definition leaves y at 0 for its labels, so labels with the same parent lie on top of each
// other; they are told apart by name, not by place.
inline std::string Label(const std::string& name, int y = 0)
{
    return Component("LABEL", name, Props(0, y, 60, 20, "TEXT \"\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT"));
}

inline std::string Button(const std::string& name)
{
    return Component("BUTTON", name, Props(0, 0, 60, 20));
}

// The height comes after the children, so a childless row of another height still passes an empty
// string, as in Control("SelectItem", "", 24).
inline std::string Control(const std::string& name, const std::string& children = "", int h = 20)
{
    return Component("CONTROL", name, Props(0, 0, 200, h, "TEXT \"\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT"), children);
}

// The row templates become children of a scroll panel named "Panel" and not of the list itself.
// The panel is 284 wide in a list of 300, which leaves a strip of 16 pixels beside it.
inline std::string ListBox(const std::string& name, const std::string& templates)
{
    return Component("LISTBOX", name, Props(0, 0, 300, 200, "VERTICAL"),
                     Component("SCROLLPANEL", "Panel", Props(0, 0, 284, 200), templates));
}

// A box is named after its group with its index added: Radio("RadiobuttonSortFact", 2) makes
// RadiobuttonSortFact0 at y 0 and RadiobuttonSortFact1 at y 20, in a group 40 high. Only box 0 is
// CHECKED, so a group starts with exactly one choice.
inline std::string Radio(const std::string& name, int boxes)
{
    std::string children;
    for (int i = 0; i < boxes; ++i)
        children += Component("CHECKBOX", name + std::to_string(i), Props(0, 20 * i, 100, 18, i == 0 ? "CHECKED" : ""));
    return Component("RADIOBUTTON", name, Props(0, 0, 100, 20 * boxes), children);
}

// Each pair holds a page's name and the text of its children. Tabs and sheets grow in the same
// loop, so tab i and page i belong together; the tab's name is the page's with "Tab" in front, and
// the third tab stands at x 120. The first tab starts CHECKED.
inline std::string TabSheet(const std::string& name, const std::vector<std::pair<std::string, std::string>>& pages)
{
    std::string tabs, sheets;
    for (size_t i = 0; i < pages.size(); ++i) {
        tabs += Component("CHECKBOX", "Tab" + pages[i].first, Props(int(i) * 60, 0, 58, 20, i == 0 ? "CHECKED" : ""));
        sheets += Component("CONTROL", pages[i].first, Props(0, 24, 1000, 600), pages[i].second);
    }
    return Component("TABSHEET", name, Props(0, 30, 1000, 640),
                     Component("RADIOBUTTON", "Tabs", Props(0, 0, 400, 20), tabs) +
                         Component("CONTROL", "Pages", Props(0, 0, 1000, 640), sheets));
}

// The definition: five pages in "TabSheetMain", the house-type lists in "TabsheetHouseTypes", the base
// view "VisWndBase" (460 x 452 at (252, 62)) and the status templates in "ContainerIcons".
inline std::string Definition()
{
    // The children of one row of the bases list; they are wrapped in "ControlItem" below, which
    // serves as the list's template.
    const std::string overviewRow = Label("LabelBaseName") + Control("LabelIconBuildingType") + Label("LabelBuildingName") +
                                    Label("LabelBuildingStatus") + Component("PROGRESS", "Progress", Props(0, 0, 100, 10)) +
                                    Label("LabelProgress") + Label("LabelBuildingETA");
    // The two loops give fifteen labels, one for each pairing of prefix and kind, from
    // PropertyHuman to OutcomePsionic.
    std::string sources;
    for (const char* prefix : {"Property", "Income", "Tracks", "Labs", "Outcome"})
        for (const char* kind : {"Human", "Cyber", "Psionic"})
            sources += Label(std::string(prefix) + kind);
    // The five rows have the same four child names, so a name such as "TrackQuant" is unique only
    // within its own row.
    std::string upkeepRows;
    for (const char* row : {"Item-2", "Item-1", "Item", "Item+1", "Item+2"})
        upkeepRows += Control(row, Label("TrackQuant") + Label("TrackUpkeepHuman") + Label("TrackUpkeepCyber") +
                                       Label("TrackUpkeepPsionic"));
    std::string stats;
    for (const char* name : {"Bases", "Connected", "Territories", "Disruption", "Buildings", "Construction", "Idling"})
        stats += Label(name);
    const std::string basesPage =
        ListBox("ListboxBasesB", Control("ControlItem", overviewRow, 24)) + Radio("RadiobuttonSortBases", 6) +
        Button("ButtonToBaseB") + Component("CONTAINER", "ContainerSourcesAdmin", Props(0, 0, 300, 100), sources) +
        Component("CONTAINER", "ContainerTrackUpkeep", Props(0, 0, 300, 100), Control("PanelUpkeep", upkeepRows, 110)) +
        Control("PanelStats", stats, 170);

    const std::string typeItem = Control("SelectItem", Control("ControlIcon"), 24);
    // These three labels go under both "LabelRemain" and "LabelIncome", so they have to be looked
    // up from one of those two. The cost labels below are likewise used under both
    // "ContainerWorkCost" and "ContainerBuildCost".
    const std::string amounts = Label("ControlHumanSource") + Label("ControlCyberSource") + Label("ControlPsionicSource");
    const std::string costs = Label("LabelHuman") + Label("LabelCyber") + Label("LabelPsionic");
    // The base view is placed at y 8 within its page. The page lies 24 below the top of the tab
    // sheet and the tab sheet 30 below the top of the window, so the view comes to 8 + 24 + 30 =
    // 62 in window coordinates. Changing the offsets in TabSheet therefore moves the view too.
    const std::string basePage =
        ListBox("ListboxBases", Control("SelectItem", "", 24)) + Label("LabelBMBaseName") + Control("VisWndGlobe") +
        ListBox("ListboxBuildings",
                Control("SelectItem",
                        Control("ControlIcon") + Label("LabelName") +
                            Component("PROGRESS", "Progress", Props(0, 0, 40, 10)) + Control("ControlIconStatus"),
                        24)) +
        "BASE_VIEW_PANEL \"VisWndBase\"" + Props(252, 8, 460, 452) + " CONTROLS\n" + Button("ButtonBaseSceneRotateLeft") +
        Button("ButtonBaseSceneRotateRight") + Button("ButtonBaseSceneCameraUp") + Button("ButtonBaseSceneCameraDown") +
        " END_OF_CONTROLS END_OF_GUI_COMPONENT \"VisWndBase\"\n" +
        Component("CONTROL", "ControlViewBuilding", Props(612, 468, 96, 96)) + Button("ButtonBuild") +
        Button("ButtonDemolish") +
        Component("CONTAINER", "ContainerSources", Props(0, 0, 300, 60),
                  Control("LabelRemain", amounts) + Control("LabelIncome", amounts)) +
        Component("CONTAINER", "ContainerVaules", Props(0, 0, 300, 60),
                  Label("LabelKnowledge") + Control("PanelDefense", Label("LabelDefense") + Label("LabelDefenseMax"))) +
        TabSheet("TabsheetHouseTypes", {{"PageFactories", ListBox("Factories", typeItem)},
                                        {"PageLabs", ListBox("Labs", typeItem)},
                                        {"PageDefense", ListBox("Defense", typeItem)},
                                        {"PageKnowledge", ListBox("Knowledge", typeItem)}}) +
        Control("ControlParametres",
                Control("ContainerWorkCost", costs) + Control("ContainerKnowledge", Label("LabelKnowBuilding")) +
                    Control("ContainerDefense", Label("LabelDefType")) +
                    Control("ContainerRequirement", Label("LabelReqKnow")),
                104) +
        Control("ContainerBuildCost", costs) +
        Control("ContainerInfo", ListBox("ListboxInfo", Label("text")), 180);

    std::string manufacture;
    for (const char* list : {"ListboxFacts", "ListboxProducts", "ListboxQueueM", "ListboxAmmo"})
        manufacture += ListBox(list, Control("SelectItem", "", 24));
    manufacture += Radio("RadiobuttonSortFact", 2) + Radio("RadiobuttonSortProd", 2);
    for (const char* button : {"ButtonProdQueueAdd", "ButtonProdQueueRemove", "ButtonProdQueueUp", "ButtonProdQueueDown",
                               "ButtonProdQueueClear", "ButtonProdQueuePlus", "ButtonProdQueueMinus",
                               "ButtonAllProducts", "ButtonAllFacts", "ButtonNoFacts", "ButtonToEquip"})
        manufacture += Button(button);
    // The Prod prefix here and the Res prefix on the research page keep the names apart, since
    // both pages have boxes for Queued, InProgress and Ready.
    for (const char* box : {"ProdCheckboxQueued", "ProdCheckboxInProgress", "ProdCheckboxStored", "ProdCheckboxReady",
                            "ProdCheckboxProduced"})
        manufacture += Component("CHECKBOX", box, Props(0, 0, 100, 18));
    std::string research;
    for (const char* list : {"ListboxLabs", "ListboxResearches", "ListboxQueueR", "ListboxPrereq"})
        research += ListBox(list, Control("SelectItem", "", 24));
    research += Radio("RadiobuttonSortLab", 2) + Radio("RadiobuttonSortTech", 2);
    for (const char* button : {"ButtonResQueueAdd", "ButtonResQueueRemove", "ButtonResQueueUp", "ButtonResQueueDown",
                               "ButtonResQueueClear", "ButtonAllResearches", "ButtonAllLabs", "ButtonNoLabs"})
        research += Button(button);
    for (const char* box : {"ResCheckboxQueued", "ResCheckboxInProgress", "ResCheckboxReady", "ResCheckboxUnready",
                            "ResCheckboxFinished"})
        research += Component("CHECKBOX", box, Props(0, 0, 100, 18));
    const std::string diplomacy = Button("ButtonAskMat") + Button("ButtonSendMat") + Button("ButtonAskPeople");

    std::string icons;
    // The tooltip key is made from the control's name, so BuildingIdle gets ID_TIP_BuildingIdle;
    // renaming a template changes its key as well.
    for (const char* name : {"BuildingInConstruction", "BuildingIdle", "BuildingWork", "BuildingFault"})
        icons += Component("CONTROL", name, Props(0, 0, 20, 20, std::string("TOOLTIP \"ID_TIP_") + name + "\""));
    icons += Component("CONTROL", "DefenseFigure", Props(0, 0, 12, 16));

    // The two buttons and "ContainerIcons" are children of the window itself, beside the main tab
    // sheet, and so belong to none of its pages.
    return "WINDOW \"ManagementWnd\"" + Props(0, 0, 1024, 768) + " CONTROLS\n" +
           TabSheet("TabSheetMain", {{"SheetBases", basesPage},
                                     {"SheetBaseManagement", basePage},
                                     {"SheetManufacture", manufacture},
                                     {"SheetResearch", research},
                                     {"SheetDiplomacy", diplomacy}}) +
           Button("ButtonReturn") + Button("ButtonGlossary") +
           Component("CONTAINER", "ContainerIcons", Props(0, 740, 200, 20), icons) +
           " END_OF_CONTROLS END_OF_GUI_COMPONENT \"ManagementWnd\"\n";
}

// A strategic game whose globe holds the small base world: the tables of the globe tests' mini
// world moved into the globe's store; bases are added with AddBase.
struct BaseWorld
{
    BaseWorld()
    {
        game = std::make_unique<CStratGame>(nullptr);
        auto owned = std::make_unique<CGeosphere>();
        owned->game = game.get();
        // The plain pointer has to be taken before the move below, which leaves the local owner
        // null.
        globe = owned.get();
        game->geosphere = std::move(owned);
        GeoGameStructItems& store = globe->geoGameStruct;
        // From here the tables are taken out of the mini world, so later code has to read them
        // through the globe's store and not through mini.store.
        store.geoAreasList = std::move(mini.store.geoAreasList);
        for (size_t a = 0; a < store.geoAreasList.size(); ++a)
            store.geoAreasList[a].name.SetText(olk::CWString((u"Area" + std::u16string(1, char16_t(u'A' + a))).c_str()));
        store.countries.records.swap(mini.store.countries.records);
        store.environs.records.swap(mini.store.environs.records);
        store.slots.records.swap(mini.store.slots.records);
        store.baseTypes.records.swap(mini.store.baseTypes.records);
        store.grounds.records.swap(mini.store.grounds.records);
        store.slotsInBases.records.swap(mini.store.slotsInBases.records);
        store.buildingsForSlots.records.swap(mini.store.buildingsForSlots.records);
        store.buildingDataList.swap(mini.store.buildingDataList);
        for (size_t t = 0; t < store.buildingDataList.size(); ++t) {
            CBuildingType& type = store.buildingDataList[t];
            const std::string name = type.name.c_str();
            // The name is widened one char at a time, which suits plain ASCII names.
            type.localisedName.SetText(olk::CWString(std::u16string(name.begin(), name.end()).c_str()));
            type.intrinsic = 0;
        }
        // The player knows and holds the three areas, so that the globe selects them.
        for (int a = 0; a < int(store.geoAreasList.size()); ++a)
            game->strategicAI.player.controlledAreas.push_back(a);
    }
    // A base in the area, laid out and operational; active unless told otherwise.
    CBase& AddBase(int area, bool active = true)
    {
        GeoGameStructItems& store = globe->geoGameStruct;
        const float colour[4] = {1, 0, 0, 1};
        const int index = store.basesList.AddBase(&store, ("Base" + std::to_string(area)).c_str(), colour, area, area);
        CBase& base = *store.basesList.Get(index);
        // The link is set on both sides, the area's index in the base and the base's index in the
        // area. The area must be a valid index of the list, and a second base in the same area
        // would take over the area's link.
        base.areaIndex = area;
        base.inactive = active ? 0 : 1;
        store.geoAreasList[size_t(area)].baseIndex = index;
        base.SetUpLayout();
        base.MakeOperational(true);
        return base;
    }
    // PlaceBuilding is given only the type, so the slot reaches it through selectedSlot, which
    // must be set first; it goes back to -1 afterwards so that no selection is left behind. The
    // slot's building is dereferenced on return, so the placement has to be one the base accepts.
    CBuilding& Build(CBase& base, int slot, int type, bool complete)
    {
        base.selectedSlot = slot;
        base.PlaceBuilding(type);
        if (complete)
            base.CompleteBuilding(slot);
        base.selectedSlot = -1;
        return *base.GetSlot(slot);
    }
    // The reference leads into the globe's store, so a test can change a type in place; the index
    // is not checked.
    CBuildingType& Type(int index) { return globe->geoGameStruct.buildingDataList[size_t(index)]; }

    minibases::MiniBases mini;
    std::unique_ptr<CStratGame> game;
    // Not owned: the game holds the globe, so this pointer is good only as long as the game keeps
    // it.
    CGeosphere* globe = nullptr;
};

} // namespace mgmttest
