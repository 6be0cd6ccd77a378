// The research and manufacture pages' tests share a definition of the management window whose two
// pages hold every control the pages use (rows with their controls, the info lists, the cost
// container, the icon templates with tooltips that name them), and a small game: a globe whose
// building types are two laboratory and two factory types kept by the game itself (intrinsic) and
// a laboratory and a factory that bases build (listed only where a player's base holds one), a
// research tree built in memory, and an Equipment table of the configuration database.
#pragma once

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuilding.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/stratgui/GlobeWindowFixture.h"
#include "tests/game/stratgui/ManagementTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sheetstest {

using mgmttest::Button;
using mgmttest::Component;
using mgmttest::Control;
using mgmttest::Label;
using mgmttest::ListBox;
using mgmttest::Props;
using mgmttest::Radio;
using mgmttest::TabSheet;

// The one bar Row puts at the end of each row it makes.
inline std::string Progress()
{
    return Component("PROGRESS", "Progress", Props(0, 0, 40, 10));
}

// Builds the sample row of a list: the labels come first, then the icons, then a progress bar, all
// children of one control named Item. Either list may be empty, as the icons are for the queue
// lists; the bar is there regardless.
inline std::string Row(const std::vector<std::string>& labels, const std::vector<std::string>& icons)
{
    std::string children;
    for (const std::string& name : labels)
        children += Label(name);
    for (const std::string& name : icons)
        children += Control(name);
    return Control("Item", children + Progress(), 24);
}

// Both panels hold labels of the same three names, and both pages hold a container of this name. A
// lookup by label name alone is therefore ambiguous, and SheetFixture::Amount goes page,
// container, panel, label in turn.
inline std::string CostContainer()
{
    const std::string amounts = Label("LabelHuman") + Label("LabelCyber") + Label("LabelPsionic");
    return Component("CONTAINER", "ContainerCost", Props(0, 0, 300, 60),
                     Control("PanelCost", amounts, 30) + Control("PanelRemain", amounts, 30));
}

// The rows' only label is called "text", so SheetFixture::Names has to be given that name in place
// of its default LabelName.
inline std::string InfoList(const std::string& name)
{
    return ListBox(name, Label("text"));
}

// Every box gets the same Props, so the boxes are told apart by name alone.
inline std::string Checks(const char* container, std::initializer_list<const char*> boxes)
{
    std::string children;
    for (const char* box : boxes)
        children += Component("CHECKBOX", box, Props(0, 0, 100, 18));
    return Component("CONTAINER", container, Props(0, 0, 300, 100), children);
}

// Puts the window's text together from the inside out: the contents of the two pages are built as
// strings first, then placed in the tab sheet. SheetFixture::SetUp parses the result and the tests
// find controls by the names written here, so a renamed control has to be renamed in the tests
// too.
inline std::string Definition()
{
    std::string research =
        ListBox("ListboxLabs", Row({"LabelName", "ControlLabQuant", "ControlLabETA"},
                                   {"ControSellLabIcon", "ControlLabBussIcon"})) +
        ListBox("ListboxResearches", Row({"LabelName", "ControlETA"}, {"ControlLabIcon", "ControlQueuedIcon"})) +
        ListBox("ListboxPrereq", Row({"ControlPrereqName"}, {"ControlPrereqTypeIcon", "ControlPrereqAvailIcon",
                                                             "ControlPrereqReqIcon"})) +
        InfoList("ListboxResInfo") +
        ListBox("ListboxQueueR", Row({"ControlResETAQueued", "LabelName"}, {})) + Radio("RadiobuttonSortLab", 2) +
        Radio("RadiobuttonSortTech", 2) +
        Checks("ContainerTechFilters", {"ResCheckboxFinished", "ResCheckboxQueued", "ResCheckboxInProgress",
                                        "ResCheckboxReady", "ResCheckboxUnready"}) +
        CostContainer();
    for (const char* button : {"ButtonResQueueAdd", "ButtonResQueueRemove", "ButtonResQueueUp", "ButtonResQueueDown",
                               "ButtonResQueueClear", "ButtonAllResearches", "ButtonAllLabs", "ButtonNoLabs"})
        research += Button(button);

    // Products and ammunition share one row layout, so a test reads both lists with the same label
    // and icon names.
    const std::string productRow = Row({"LabelName", "ControlETA"}, {"ControlLabIcon", "ControlQueuedIcon"});
    std::string manufacture =
        ListBox("ListboxFacts", Row({"LabelName", "ControlFactQuant", "ControlFactETA"},
                                    {"ControSellFactIcon", "ControlFactBussIcon"})) +
        ListBox("ListboxProducts", productRow) + ListBox("ListboxAmmo", productRow) + InfoList("ListboxProdInfo") +
        ListBox("ListboxQueueM", Row({"ControlProdETAQueued", "LabelName", "ControlProdNumQueued"}, {})) +
        Radio("RadiobuttonSortFact", 2) + Radio("RadiobuttonSortProd", 2) +
        Checks("ContainerProdFilters", {"ProdCheckboxProduced", "ProdCheckboxQueued", "ProdCheckboxInProgress",
                                        "ProdCheckboxStored", "ProdCheckboxReady"}) +
        CostContainer();
    for (const char* button : {"ButtonProdQueueAdd", "ButtonProdQueueRemove", "ButtonProdQueueUp",
                               "ButtonProdQueueDown", "ButtonProdQueueClear", "ButtonProdQueuePlus",
                               "ButtonProdQueueMinus", "ButtonAllProducts", "ButtonAllFacts", "ButtonNoFacts"})
        manufacture += Button(button);

    std::string icons;
    // The tooltip repeats the template's name so that a test can tell which template a row's icon
    // was given: a control that took BuildingIdle answers "BuildingIdle" to SheetFixture::IconIn.
    for (const char* name : {"BuildingInConstruction", "BuildingIdle", "BuildingWork", "BuildingFault", "ProcessStored",
                             "ProcessFinished", "ProcessInProgress", "ProcessQueued", "ProcessUnavailable",
                             "PrereqItem", "PrereqTechnology", "PrereqRequired", "PrereqRecommended",
                             "PrereqPossesion", "PrereqMissed"})
        icons += Component("CONTROL", name, Props(0, 0, 20, 20, std::string("TOOLTIP \"") + name + "\""));
    // Only two of the five sheets have contents; the others are there as empty pages. The icon
    // container stands beside the tab sheet rather than inside a page, so one set of templates
    // serves both pages.
    return "WINDOW \"ManagementWnd\"" + Props(0, 0, 1024, 768) + " CONTROLS\n" +
           TabSheet("TabSheetMain", {{"SheetBases", ""},
                                     {"SheetBaseManagement", ""},
                                     {"SheetManufacture", manufacture},
                                     {"SheetResearch", research},
                                     {"SheetDiplomacy", ""}}) +
           Button("ButtonReturn") + Component("CONTAINER", "ContainerIcons", Props(0, 740, 200, 20), icons) +
           " END_OF_CONTROLS END_OF_GUI_COMPONENT \"ManagementWnd\"\n";
}

// Building types of the small game.
enum Types { LAB_ACTIVE, LAB_IDLE, WORKS, FOUNDRY, LAB_BUILT, FORGE_BUILT };

// The game: a strategic game without configuration files, whose globe holds the four types.
struct SheetWorld
{
    // The types are appended in the order of the enum Types, whose values are then used as indices
    // into the list: Lab Alpha is 0, LAB_ACTIVE, and Forge is 5, FORGE_BUILT. A new type has to be
    // added at the same place in both.
    SheetWorld()
    {
        CGameConfigDB::Create();
        game = std::make_unique<CStratGame>(nullptr);
        auto owned = std::make_unique<CGeosphere>();
        owned->game = game.get();
        // The plain pointer is taken before ownership moves to the game; the move does not
        // relocate the globe, so the pointer holds for as long as the game keeps it.
        globe = owned.get();
        game->geosphere = std::move(owned);
        research = game->GetResearch();
        // With both lists emptied, indices begin at 0 and the tests meet only the templates and
        // technologies they add themselves.
        research->researchTemplates.clear();
        research->technologies.clear();
        AddType("Lab Alpha", BUILDING_KIND_LABORATORY, 1);
        AddType("Lab Beta", BUILDING_KIND_LABORATORY, 0);
        AddType("Works", BUILDING_KIND_FACTORY, 1);
        AddType("Foundry", BUILDING_KIND_FACTORY, 1);
        // AddType marks every type intrinsic, so the two types that bases build are changed
        // through the returned reference.
        AddType("Lab Gamma", BUILDING_KIND_LABORATORY, 1).intrinsic = 0;
        AddType("Forge", BUILDING_KIND_FACTORY, 1).intrinsic = 0;
    }
    ~SheetWorld()
    {
        // The game is released by hand because members are destroyed only after this body has run,
        // which would be after the configuration database is gone.
        game.reset();
        CGameConfigDB::Destroy();
    }

    // The count of active buildings is simply written into the type; no building is made for it.
    // The returned reference is to the element in the globe's list, so changes through it take
    // effect in the game.
    CBuildingType& AddType(const char* name, int kind, int active)
    {
        CBuildingType type;
        type.name = name;
        type.kind = kind;
        type.intrinsic = 1;
        type.buildable = true;
        type.activeBuildingsCount = active;
        type.localisedName.SetText(olk::CWString(Wide(name).c_str()));
        globe->geoGameStruct.buildingDataList.push_back(type);
        return globe->geoGameStruct.buildingDataList.back();
    }
    CBuildingType& Type(int index) { return globe->geoGameStruct.buildingDataList[size_t(index)]; }

    // A base of a new area of the given owner holding one building of each type, complete or
    // still being built.
    CBase& AddBase(int owner, std::initializer_list<int> types, bool complete = true)
    {
        GeoGameStructItems& store = globe->geoGameStruct;
        SubTerritory area;
        area.areaeOwner = owner;
        store.geoAreasList.push_back(area);
        // The area goes in first because the base is created with its index: the first area added
        // to an empty list gives 0.
        const int areaIndex = int(store.geoAreasList.size()) - 1;
        const float colour[4] = {1, 0, 0, 1};
        const int index = store.basesList.AddBase(&store, "Base", colour, areaIndex, areaIndex);
        CBase& base = *store.basesList.Get(index);
        base.areaIndex = areaIndex;
        base.inactive = 0;
        // Area and base refer to each other by index, and both directions have to be set for the
        // pair to agree.
        store.geoAreasList.back().baseIndex = index;
        // A type named twice gives two buildings, and the one flag sets the state of them all. The
        // types' counts of active buildings are not touched here.
        for (int type : types) {
            auto building = std::make_unique<CBuilding>();
            building->buildingDataId = type;
            building->state = complete ? BUILDING_COMPLETE : BUILDING_UNDER_CONSTRUCTION;
            base.buildingSlots.push_back(std::move(building));
        }
        return base;
    }

    static std::u16string Wide(const std::string& text)
    {
        std::u16string wide;
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9
        // becomes U+00E9, not U+FFE9. Each byte becomes one character, so the text should be plain
        // ASCII or Latin-1.
        for (unsigned char c : text)
            wide += char16_t(c);
        return wide;
    }

    // A research template, known or not.
    int AddTemplate(const char* name, bool known, int kind = 1)
    {
        CResearchTemplate record;
        // Ids run one ahead of indices: the first template has id 1 and index 0. The function
        // returns the index, which is what technologies, prerequisites and products store.
        record.id = int(research->researchTemplates.size()) + 1;
        record.name = name;
        record.kind = kind;
        record.isAvailable = known;
        record.visible = 1;
        research->researchTemplates.push_back(record);
        return int(research->researchTemplates.size()) - 1;
    }
    // A technology of the laboratory type whose template is its own name. Call Link after the
    // last one: the list's storage is then fixed.
    CTechnology& AddTechnology(const char* name, int labType, float days = 1.0f)
    {
        CTechnology technology;
        technology.researchName = name;
        // The template starts out unknown; Finish is what makes it available.
        technology.researchIndex = AddTemplate(name, false);
        technology.buildingTypeIndex = labType;
        technology.researchTime = days;
        technology.eta = days;
        technology.owner = research;
        technology.Hold();
        // The list receives a copy, so later changes must go through the returned reference, or
        // through Tech once more technologies have been added.
        research->technologies.push_back(technology);
        return research->technologies.back();
    }
    // The name must already have been added, since the result of the search goes to GetAt
    // unchecked.
    CTechnology& Tech(const char* name) { return research->technologies.GetAt(research->technologies.FindByName(name)); }
    // A finished technology shows in two places, its own progress and its template's availability,
    // and both are set here. Progress takes totalCost as it stands at the call, so set the cost
    // beforehand.
    void Finish(CTechnology& technology)
    {
        technology.progress = technology.totalCost;
        research->researchTemplates.GetAt(technology.researchIndex).isAvailable = true;
    }
    // A prerequisite points at a template, not at a technology, so one made with AddTemplate alone
    // will do. It must exist before this call, because its index is looked up here.
    void Require(CTechnology& technology, const char* templateName, int kind)
    {
        STechPrerequisite entry;
        entry.researchIndex = research->researchTemplates.FindByName(templateName);
        entry.displayName.SetText(olk::CWString(Wide(templateName).c_str()));
        entry.kind = kind;
        technology.prerequisites.push_back(entry);
    }

    // A product of the factory type, manufacturable unless told otherwise, costing the three
    // amounts. Records are kept in the configuration database's Equipment table.
    Equipment& AddProduct(const char* name, int factory, int hum, int cyb, int psi, bool available = true)
    {
        Equipment record;
        record.name = name;
        record.nameText.SetText(olk::CWString(Wide(name).c_str()));
        record.factoryIndex = factory;
        // A factory outside the list, such as -1, is allowed and leaves the product without the
        // factory's name; the test for a negative value comes before the cast to size_t.
        if (factory >= 0 && size_t(factory) < globe->geoGameStruct.buildingDataList.size())
            record.extraText = Type(factory).localisedName;
        // The prefix keeps the product's template apart from a technology's of the same name:
        // "Rifle" gets "mfg Rifle". The available flag ends up on this template, not on the
        // record.
        record.mfgTechIndex = AddTemplate((std::string("mfg ") + name).c_str(), available, 3);
        record.costHum = hum, record.costCyb = cyb, record.costPsi = psi;
        record.SetTime(1.0f);
        record.Hold();
        g_GameConfigDB->equipmentTable.Records().push_back(record);
        return g_GameConfigDB->equipmentTable.Records().back();
    }
    Equipment& Product(const char* name)
    {
        for (Equipment& record : g_GameConfigDB->equipmentTable.Records())
            if (record.name == name)
                return record;
        // An unknown name fails the test yet still has to return a reference, so the first record
        // stands in; the table must hold at least one.
        ADD_FAILURE() << name;
        return g_GameConfigDB->equipmentTable.Records().front();
    }
    CResourcePool& Pool() { return globe->GetResourcePool(); }

    // Owns the globe and the research; the two pointers below only look into it and end with it.
    std::unique_ptr<CStratGame> game;
    CGeosphere* globe = nullptr;
    CResearch* research = nullptr;
};

// The window read from the definition on a desktop that is never created, opened on a page.
class SheetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world's constructor has already run by this point, as members are built before
        // SetUp.
        services.config = &config;
        window = new CBaseManagementWnd(&desktop);
        ASSERT_EQ(window->LoadDefinitionFromString(Definition().c_str()), 0);
        desktop.GetGUIWndManager()->OpenWindow(window);
    }
    void TearDown() override
    {
        // The manager has to drop its pointer before the window is deleted. The desktop and the
        // world are members and outlive this call, so the window goes while its game still exists.
        desktop.GetGUIWndManager()->ForgetWindow(window);
        delete window;
    }
    // Fill the world before calling this. The game is handed over first so that Show, Refresh and
    // SelectSheet already have it to work on.
    void Open(int page)
    {
        window->SetStratGame(world.game.get());
        window->Show();
        window->Refresh();
        window->SelectSheet(page);
    }
    CGUIWnd* Control(const char* name) const { return CGUIWnd::AsWnd(window->FindChild(name)); }
    CGUIListBox* List(const char* name) const { return window->FindChildOfClass<CGUIListBox>(name, "CGUIListBox"); }
    static std::u16string TextOf(const CGUIWnd* control)
    {
        // A control that is absent reads "(missing)", which a failed comparison prints and which
        // differs from an empty caption.
        return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
    }
    std::u16string TextIn(CGUIWnd* parent, const char* name) const
    {
        return TextOf(parent ? CGUIWnd::AsWnd(parent->FindChild(name)) : nullptr);
    }
    // The names in a list, row by row.
    std::vector<std::u16string> Names(const char* list, const char* label = "LabelName") const
    {
        std::vector<std::u16string> names;
        CGUIListBox* box = List(list);
        // A list that is not found gives no names, while a row without the label still adds
        // "(missing)", so positions here match the list's rows.
        for (int i = 0; box && i < box->GetItemCount(); ++i)
            names.push_back(TextIn(box->GetItem(i), label));
        return names;
    }
    // Gives the first row of that name, or -1, which Pick turns into a test failure.
    int RowOf(const char* list, const std::u16string& name, const char* label = "LabelName") const
    {
        const std::vector<std::u16string> names = Names(list, label);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return int(i);
        return -1;
    }
    // The player picks the row: the list tells the window, which runs the page's handler.
    void Pick(const char* list, int row)
    {
        ASSERT_GE(row, 0) << list;
        List(list)->SelectItem(row, true);
    }
    // Searches LabelName only; rows without that label, such as those of ListboxPrereq, are picked
    // by number.
    void Pick(const char* list, const std::u16string& name) { Pick(list, RowOf(list, name)); }
    // Sends the click straight to the window's handler without the pointer and without looking at
    // the button's state; Enabled checks that separately.
    void Press(const char* button) { window->HandleEvent(button, CBaseManagementWnd::EV_CLICKED, Control(button)); }
    bool Enabled(const char* name) const { return Control(name) && !Control(name)->IsDisabled(); }
    // The tooltip of the icon template a control took.
    std::string IconIn(CGUIWnd* item, const char* name) const
    {
        CGUIWnd* icon = item ? CGUIWnd::AsWnd(item->FindChild(name)) : nullptr;
        return icon ? icon->GetTooltip().GetKey().c_str() : "(missing)";
    }
    std::u16string Amount(const char* page, const char* panel, const char* label) const
    {
        // The search starts at the page's own sheet because each of the two pages has a
        // ContainerCost.
        CGUIWnd* container = CGUIWnd::AsWnd(window->FindSheetControl(page)->FindChild("ContainerCost"));
        return TextIn(CGUIWnd::AsWnd(container->FindChild(panel)), label);
    }

    strattest::TestServices services;
    ConfigFile config;
    globewnd::RecordingDesktop desktop;
    SheetWorld world;
    CBaseManagementWnd* window = nullptr;
};

} // namespace sheetstest
