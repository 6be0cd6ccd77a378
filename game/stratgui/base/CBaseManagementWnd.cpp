/*
 * Connects the base management window to its five pages: it maps named control events to handlers,
 * sends keys and mouse buttons to the active page, and decides when each page is filled. Binding
 * entries made at construction call a method here or forward to the research or manufacture sheet
 * object. SetGame has to run before the pages are filled, because it gives the sheets their game
 * and the base view its globe. Refresh fills the base pages at once and marks the other three
 * dirty; OnMainSheetChanged fills a dirty page when it becomes active. Leaving the screen means
 * hiding or disabling the window, then posting a command.
 */
#include "game/stratgui/base/CBaseManagementWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/base/CBaseViewPanel.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <utility>

namespace {

// Indexed by the Page enumeration, so the order must match it. OnMainSheetChanged and OnKeyDown
// compare the active page's name with these same strings; renaming a page means changing all three
// places and the window definition.
constexpr const char* PAGE_NAMES[CBaseManagementWnd::PAGE_COUNT] = {
    "SheetBases", "SheetBaseManagement", "SheetManufacture", "SheetResearch", "SheetDiplomacy"};

// Both names are known keywords, but ReadCustomChild builds a child just for the first and answers
// 0 for the second.
enum CustomBlock { CB_BASE_VIEW_PANEL = 1, CB_BUILDING_SCENE_PANEL = 2 };

KeywordTable& CustomBlockTable()
{
    // Static, so the returned reference stays valid after the call, while a loader still works
    // with the table.
    static KeywordTable table = {{CB_BASE_VIEW_PANEL, "BASE_VIEW_PANEL"}, {CB_BUILDING_SCENE_PANEL, "BUILDING_SCENE_PANEL"}};
    return table;
}

} // namespace

// The three sheets exist from here on, so the forwarding bindings can dereference them without a
// test, but they have no owner or game until SetGame runs.
CBaseManagementWnd::CBaseManagementWnd(GUIScreen* desktop)
    : CManagementScreen(desktop), m_research(std::make_unique<CResearchSheet>()),
      m_manufacture(std::make_unique<CManufactureSheet>()), m_diplomacy(std::make_unique<CDiplomacySheet>())
{
    SetCustomChildrenByParent(true);
    // No control has been read from the definition yet. That does no harm, since a binding holds a
    // control's name and not a pointer to it.
    RegisterBindings();
    Hide();
    m_watchedCommands = {CMD_BASE_CAMERA_ROTATE};
}

// The table holds plain pointers made with new, so the vector's own destructor would leave the
// entries behind.
CBaseManagementWnd::~CBaseManagementWnd()
{
    FreeBindings();
}

// Hands over a plain pointer to a new window, which starts hidden and has no children until
// ReadDefinition has run.
CGUIWnd* CBaseManagementWnd::Make(GUIScreen* desktop)
{
    return new CBaseManagementWnd(desktop);
}

const char* CBaseManagementWnd::GetClassName() const
{
    return "CBaseManagementWnd";
}

// Matches the exact class name and gives false for null; ancestors are the business of
// IsDerivedFrom.
bool CBaseManagementWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CBaseManagementWnd") == 0;
}

bool CBaseManagementWnd::IsDerivedFrom(const char* name) const
{
    // The shell's screen class is a CGUIWnd under another name: the toolkit knows it by that one.
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CManagementScreen::IsDerivedFrom(name);
}

int CBaseManagementWnd::ReadDefinition(Loader& loader)
{
    // The result is kept and returned unchanged; the style step below runs whatever it says.
    const int result = CManagementScreen::ReadDefinition(loader);
    // Framed; setting the style again would take the colours from the parent, so a definition
    // that frames the window keeps its own.
    if (GetDummyStyle() == 0)
        SetDummyStyle(1);
    else
        RefreshLook();   // the window takes events from here on
    return result;
}

// Returns 1 when a child was made, 0 when the block is not a base view panel, and -1 when the
// panel's own definition failed to read.
int CBaseManagementWnd::ReadCustomChild(Loader& loader)
{
    loader.SetKeywordTable(CustomBlockTable());
    if (loader.ReadKeyword() != CB_BASE_VIEW_PANEL)
        return 0;
    // The panel belongs to the control in whose definition the block stands, when one is given,
    // and otherwise to the window itself.
    CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
    auto* panel = new CBaseViewPanel(container, false);
    if (panel->ReadDefinition(loader) != 0) {
        // The panel has not been passed to AddChild yet, so it must be freed here. m_baseViewPanel
        // is still untouched and does not point at it.
        delete panel;
        return -1;
    }
    panel->SetupCameraButtons();
    // The globe is null when no game is set yet. SetGame passes it again once the panel exists, so
    // definition and game may come in either order.
    panel->SetGlobe(GetGlobe());
    container->AddChild(panel, true);
    m_baseViewPanel = panel;
    return 1;
}

// Fills the one table that HandleEvent searches. A name must equal the control's name in the
// window definition, otherwise the handler is never reached.
void CBaseManagementWnd::RegisterBindings()
{
    using W = CBaseManagementWnd;
    // Takes a pointer to a member function; each entry is allocated here and belongs to m_bindings
    // until FreeBindings.
    auto bind = [this](auto handler, int event, const char* name) {
        m_bindings.push_back(new CGUICmdBinding(this, handler, event, name));
    };
    // Window and base pages.
    bind(&W::OnReturn, EV_CLICKED, "ButtonReturn");
    bind(&W::OnGlossary, EV_CLICKED, "ButtonGlossary");
    bind(&W::OnBuild, EV_CLICKED, "ButtonBuild");
    bind(&W::OnDemolish, EV_CLICKED, "ButtonDemolish");
    bind(&W::OnToBase, EV_CLICKED, "ButtonToBaseB");
    bind(&W::OnToEquip, EV_CLICKED, "ButtonToEquip");
    bind(&W::OnSortBases, EV_SELECTION, "RadiobuttonSortBases");
    bind(&W::OnBaseViewPick, EV_SELECTION, "VisWndBase");
    bind(&W::OnMainSheetChanged, EV_SELECTION, "TabSheetMain");
    bind(&W::OnHouseTypeChanged, EV_SELECTION, "TabsheetHouseTypes");
    bind(&W::OnBaseSelected, EV_SELECTION, "ListboxBases");
    for (const char* list : {"Factories", "Labs", "Knowledge", "Defense"})
        bind(&W::OnBuildingTypeSelected, EV_SELECTION, list);
    bind(&W::OnBuildingSelected, EV_SELECTION, "ListboxBuildings");
    bind(&W::OnAskPeople, EV_CLICKED, "ButtonAskPeople");
    bind(&W::OnSendMaterial, EV_CLICKED, "ButtonSendMat");
    bind(&W::OnAskMaterial, EV_CLICKED, "ButtonAskMat");
    // Rows of different lists share these names, so the name does not tell which list was clicked.
    // OnItemDoubleClick finds that out from the row's parents.
    for (const char* item : {"Item", "ControlItem", "SelectItem"})
        bind(&W::OnItemDoubleClick, EV_DOUBLE_CLICK, item);

    // The research page: forwarded to its sheet; the radio groups pass their selected index.
    auto radioIndex = [](CGUIHierarchyObject* sender) {
        // The class is checked by name before the static cast. A null sender or one of another
        // class gives -1, which the sort handlers receive as the index.
        auto* radio = sender && (sender->IsClass("CGUIRadioButton") || sender->IsDerivedFrom("CGUIRadioButton"))
                          ? static_cast<CGUIRadioButton*>(sender)
                          : nullptr;
        return radio ? radio->GetSelectedIndex() : -1;
    };
    // Wraps an operation on the research sheet as a binding of this window. The operation is
    // copied into the entry, and the sheet is reached through this when the event arrives, so the
    // window must outlive its bindings.
    auto research = [this](auto operation, int event, const char* name) {
        m_bindings.push_back(new CGUICmdBinding(
            this,
            [this, operation](CGUICmdTarget&, CGUIHierarchyObject* sender) -> int {
                operation(*m_research, sender);
                return 0;
            },
            event, name));
    };
    research([radioIndex](CResearchSheet& s, CGUIHierarchyObject* x) { s.OnSortLabs(radioIndex(x)); }, EV_SELECTION,
             "RadiobuttonSortLab");
    research([radioIndex](CResearchSheet& s, CGUIHierarchyObject* x) { s.OnSortTechnologies(radioIndex(x)); }, EV_SELECTION,
             "RadiobuttonSortTech");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnAdd(); }, EV_CLICKED, "ButtonResQueueAdd");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnRemove(); }, EV_CLICKED, "ButtonResQueueRemove");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnUp(); }, EV_CLICKED, "ButtonResQueueUp");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnDown(); }, EV_CLICKED, "ButtonResQueueDown");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnClear(); }, EV_CLICKED, "ButtonResQueueClear");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnAllResearches(); }, EV_CLICKED, "ButtonAllResearches");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnAllLabs(); }, EV_CLICKED, "ButtonAllLabs");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnNoLabs(); }, EV_CLICKED, "ButtonNoLabs");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnLabSelected(); }, EV_SELECTION, "ListboxLabs");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnTechnologySelected(); }, EV_SELECTION,
             "ListboxResearches");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnPrerequisiteSelected(); }, EV_SELECTION,
             "ListboxPrereq");
    research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnQueueRowSelected(); }, EV_SELECTION, "ListboxQueueR");
    // All five boxes lead to the same call, and it does not carry the sender: the sheet is told
    // that some filter changed, not which one.
    for (const char* box : {"ResCheckboxQueued", "ResCheckboxInProgress", "ResCheckboxReady", "ResCheckboxUnready",
                            "ResCheckboxFinished"})
        research([](CResearchSheet& s, CGUIHierarchyObject*) { s.OnFilterChanged(); }, EV_CHECK, box);

    // The manufacture page.
    auto manufacture = [this](auto operation, int event, const char* name) {
        // The same wrapping as for research, but on the manufacture sheet. Two helpers are needed
        // because each operation takes its own sheet type.
        m_bindings.push_back(new CGUICmdBinding(
            this,
            [this, operation](CGUICmdTarget&, CGUIHierarchyObject* sender) -> int {
                operation(*m_manufacture, sender);
                return 0;
            },
            event, name));
    };
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnFactorySelected(); }, EV_SELECTION,
                "ListboxFacts");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnProductSelected(); }, EV_SELECTION,
                "ListboxProducts");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnQueueRowSelected(); }, EV_SELECTION,
                "ListboxQueueM");
    manufacture([radioIndex](CManufactureSheet& s, CGUIHierarchyObject* x) { s.OnSortFactories(radioIndex(x)); }, EV_SELECTION,
                "RadiobuttonSortFact");
    manufacture([radioIndex](CManufactureSheet& s, CGUIHierarchyObject* x) { s.OnSortProducts(radioIndex(x)); }, EV_SELECTION,
                "RadiobuttonSortProd");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnAmmoSelected(); }, EV_SELECTION, "ListboxAmmo");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnAdd(); }, EV_CLICKED, "ButtonProdQueueAdd");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnRemove(); }, EV_CLICKED, "ButtonProdQueueRemove");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnUp(); }, EV_CLICKED, "ButtonProdQueueUp");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnDown(); }, EV_CLICKED, "ButtonProdQueueDown");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnClear(); }, EV_CLICKED, "ButtonProdQueueClear");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnPlus(); }, EV_CLICKED, "ButtonProdQueuePlus");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnMinus(); }, EV_CLICKED, "ButtonProdQueueMinus");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnAllProducts(); }, EV_CLICKED,
                "ButtonAllProducts");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnAllFactories(); }, EV_CLICKED, "ButtonAllFacts");
    manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnNoFactories(); }, EV_CLICKED, "ButtonNoFacts");
    for (const char* box : {"ProdCheckboxQueued", "ProdCheckboxInProgress", "ProdCheckboxStored", "ProdCheckboxReady",
                            "ProdCheckboxProduced"})
        manufacture([](CManufactureSheet& s, CGUIHierarchyObject*) { s.OnFilterChanged(); }, EV_CHECK, box);
}

// Emptying the vector after freeing the entries keeps a later event from running into dead
// pointers.
void CBaseManagementWnd::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CBaseManagementWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CBaseManagementWnd::Post(int code)
{
    // Without a desktop the command is dropped silently. The window goes along as the sender.
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

// ---- Game ----------------------------------------------------------------------------------------

void CBaseManagementWnd::SetStratGame(CStratGameSeam* game)
{
    // A null game, or one of another class, becomes null here, and SetGame accepts that as having
    // no game.
    SetGame(dynamic_cast<CStratGame*>(game));
}

void CBaseManagementWnd::SetGame(CStratGame* game)
{
    // Has to come first: GetGlobe in the next step reads m_game, and with the old value the base
    // view would keep the previous game's globe.
    m_game = game;
    if (m_baseViewPanel)
        m_baseViewPanel->SetGlobe(GetGlobe());
    // The strategic console follows the game on every call: after a load the old globe is gone.
    ConfigFile* config = IStratServices::Get().GetConfig();
    CGUIConsoleInterpreter* existing = GetConsoleInterpreter();
    // The option decides only whether a first console is made. One that exists is passed on even
    // with the option off, so that it does not stay tied to the previous game.
    if (existing || (config && config->GetBool("enable_system_console", false))) {
        CGUIConsoleInterpreter* console = CGeosphereCmdTerm::MakeForWindow(this, game, existing);
        // MakeForWindow may give back the console it was handed; the window is told only about a
        // different one.
        if (console != existing)
            SetConsoleInterpreter(console);
    }
    m_research->SetOwner(this, game);
    m_manufacture->SetOwner(this, game);
    // The diplomacy sheet takes a part of the game and not the game itself, so the null test is
    // needed before forming the address.
    m_diplomacy->SetOwner(this, game ? &game->diplomacy : nullptr);
}

// Null without a game, and also when the game's geosphere is not a CGeosphere. Callers have to
// test the result.
CGeosphere* CBaseManagementWnd::GetGlobe() const
{
    return m_game ? dynamic_cast<CGeosphere*>(m_game->GetGeosphere()) : nullptr;
}

// Updates the stocks that a material exchange changes on the diplomacy and base pages. The
// research and manufacture pages need nothing here: OnAskMaterial and OnSendMaterial marked them
// dirty before the dialog opened. Without a globe, base -1 is passed.
void CBaseManagementWnd::OnMaterialDialogClosed()
{
    m_diplomacy->UpdateItems();
    CGeosphere* globe = GetGlobe();
    ShowSources(globe ? globe->GetSelectedBase() : -1);
}

void CBaseManagementWnd::UpdateDiplomacyItems()
{
    m_diplomacy->UpdateItems();
}

bool CBaseManagementWnd::Show()
{
    const bool shown = CManagementScreen::Show();
    // The cursor is reset whatever the base class answered; the answer itself is passed on.
    SetDefaultCursor();
    return shown;
}

// ---- Controls ------------------------------------------------------------------------------------

CGUIWnd* CBaseManagementWnd::Control(const char* name) const
{
    return AsWnd(FindChild(name));
}

// Looked up on every call and null when the definition has no such tab sheet, so each caller tests
// it.
CGUITabSheet* CBaseManagementWnd::MainSheet() const
{
    return FindChildOfClass<CGUITabSheet>("TabSheetMain", "CGUITabSheet");
}

// Searches below the main tab sheet and not the whole window; null when either the tab sheet or
// the page is absent.
CGUIWnd* CBaseManagementWnd::FindSheetControl(const char* page) const
{
    CGUITabSheet* sheet = MainSheet();
    return sheet ? AsWnd(sheet->FindChild(page)) : nullptr;
}

// The gate for keys and double-clicks: they may do only what a click on the matching button could
// do at that moment. A missing control counts as unusable, so a definition without the button also
// turns off its shortcut.
bool CBaseManagementWnd::IsControlUsable(const char* name) const
{
    const CGUIWnd* control = Control(name);
    return control && !control->IsHidden() && !control->IsDisabled();
}

olk::CLocString CBaseManagementWnd::Translated(const char* key) const
{
    olk::CLocString text;
    // The key is stored first because the fallback below, SetTextFromKey, makes the displayed text
    // from it. A missing translation thus shows something based on the key rather than nothing.
    text = key;
    olk::CWString wide;
    if (IStratServices::Get().Translate("ManagementWnd", key, wide))
        text.SetText(wide);
    else
        text.SetTextFromKey();
    return text;
}

// ---- Pages ---------------------------------------------------------------------------------------

void CBaseManagementWnd::SelectSheet(int sheet)
{
    // Stored even when out of range; OnReturn and OnGlossary check it before use.
    // OnMainSheetChanged does not write it, so a tab change by the player leaves this index as it
    // was.
    m_sheetIndex = sheet;
    // Selecting the tab can raise the selection event that leads back into OnMainSheetChanged. The
    // flag makes that nested call return at once, so the page is not filled twice.
    m_refreshing = true;
    if (CGUITabSheet* tabs = MainSheet(); tabs && sheet >= 0 && sheet < PAGE_COUNT)
        tabs->SelectSheetByName(PAGE_NAMES[sheet]);
    m_refreshing = false;
    // Called directly, and after the flag is cleared, so the page is filled even when its tab was
    // already the active one.
    OnMainSheetChanged();
}

void CBaseManagementWnd::OnMainSheetChanged(CGUIHierarchyObject*)
{
    if (m_refreshing)
        return;
    CGUITabSheet* tabs = MainSheet();
    CGUIControl* page = tabs ? tabs->GetActiveSheet() : nullptr;
    if (!page)
        return;
    const olk::CAString& name = page->GetName();
    // The overview has no dirty flag and is rebuilt at each showing. The order matters: collect
    // the records, sort them, then fill the list from the sorted records. "SheetBaseManagement"
    // has no branch because Refresh fills it.
    if (name == "SheetBases") {
        CollectBuildingInfos();
        SortBuildingInfos();
        FillBasesOverview();
    } else if (name == "SheetResearch") {
        // The flag falls only after the sheet has refreshed. Going back and forth between tabs
        // then costs nothing until Refresh or a material exchange raises it again.
        if (m_researchDirty) {
            m_research->Refresh();
            m_researchDirty = false;
        }
    } else if (name == "SheetManufacture") {
        if (m_manufactureDirty) {
            m_manufacture->Refresh();
            m_manufactureDirty = false;
        }
    } else if (name == "SheetDiplomacy") {
        if (m_diplomacyDirty) {
            m_diplomacy->Fill();
            m_diplomacyDirty = false;
        }
    }
}

void CBaseManagementWnd::Refresh()
{
    // This container holds the templates from which status icons are copied; it is a store and not
    // meant to be seen.
    if (CGUIWnd* icons = Control("ContainerIcons"))
        icons->Hide();
    ShowBaseName();
    ShowBaseGlobeView(-1);
    RebuildBaseRows();
    SortBuildingInfos();
    ShowBuildingTypeDetails(-1);
    ClearBuildingView();
    FillBuildingList();
    // The numbers are the houseType values of SBuildingInfo: 1 factory, 2 laboratory, 3 knowledge,
    // 4 defence. Zero is the unset value and has no list.
    for (int houseType = 1; houseType <= 4; ++houseType)
        FillHouseTypeList(houseType);
    FillBasesOverview();
    CGeosphere* globe = GetGlobe();
    // A slot selection has meaning only with a base selected on the globe; otherwise the choice of
    // a building type is withdrawn.
    if (globe && globe->IsBaseSelected())
        ReadSlotSelection();
    else
        m_selection.typeChoice = false;
    // The slot goes along with the state that the globe returns for the picked node. Without a
    // globe, a base view or a picked node, the selection stays as the lines above left it.
    const int picked = m_selection.slot;
    if (globe && m_baseViewPanel && m_baseViewPanel->GetPickedNode())
        SetSlotState(globe->SelectSlotInSelectedBase(m_baseViewPanel->GetPickedNode()), picked);
    UpdateBuildControls(false);
    // Marks instead of filling, so opening the window costs only the page that is shown. The
    // SelectSheet call that follows an opening's Refresh fills that page; the others wait until
    // the player turns to them.
    m_researchDirty = m_manufactureDirty = m_diplomacyDirty = true;
    // The tutorial's topic on the management screen, once.
    if (CTutorialList* tutorials = g_GameConfigDB ? &g_GameConfigDB->tutorialList : nullptr)
        if (tutorials->IsValidIndex(TUTORIAL_TOPIC) && !tutorials->IsProcessed(TUTORIAL_TOPIC))
            tutorials->Trigger(TUTORIAL_TOPIC);
}

// ---- Actions -------------------------------------------------------------------------------------

void CBaseManagementWnd::OnReturn(CGUIHierarchyObject*)
{
    // SelectSheet stores its index unchecked, and a bad one would post a code outside the return
    // commands: 5 would give 25 + 4 * 5 = 45. The test stands before any change, so a refused
    // return leaves the window open.
    if (m_sheetIndex < 0 || m_sheetIndex >= PAGE_COUNT)
        return;
    // The slot mark and the globe's base are settled while the window is still shown; the command
    // goes last, when the window is already hidden.
    ClearSlotMark();
    SelectBaseOnGlobe(false);
    Hide();
    Post(CMD_RETURN_FIRST + 4 * m_sheetIndex);
}

void CBaseManagementWnd::OnGlossary(CGUIHierarchyObject*)
{
    if (m_sheetIndex < 0 || m_sheetIndex >= PAGE_COUNT)
        return;
    // Unlike OnReturn, this leaves the slot mark and the base selected on the globe alone.
    Hide();
    Post(CMD_GLOSSARY_FIRST + 4 * m_sheetIndex);
}

// The command is the same from every page, so the page index needs no check.
void CBaseManagementWnd::OnToEquip(CGUIHierarchyObject*)
{
    Hide();
    Post(CMD_TO_EQUIP);
}

void CBaseManagementWnd::OnAskMaterial(CGUIHierarchyObject*)
{
    // Without a partner nothing is marked, disabled or posted. The partner must be chosen before
    // the command goes out.
    if (!m_diplomacy->SelectPartner())
        return;
    // An exchange can change the stocks these two pages depend on. They are marked now and refill
    // when next shown, while the diplomacy page is updated by OnMaterialDialogClosed.
    m_researchDirty = m_manufactureDirty = true;
    // Disabled and not hidden: the window stays in view but takes no input while the exchange is
    // under way.
    Disable(true);
    Post(CMD_ASK_MATERIAL);
}

void CBaseManagementWnd::OnSendMaterial(CGUIHierarchyObject*)
{
    if (!m_diplomacy->SelectPartner())
        return;
    m_researchDirty = m_manufactureDirty = true;
    Disable(true);
    Post(CMD_SEND_MATERIAL);
}

void CBaseManagementWnd::OnAskPeople(CGUIHierarchyObject*)
{
    // Stops here when the reinforcements cannot be prepared. No page is marked dirty; afterwards
    // UpdateDiplomacyItems brings the diplomacy items up to date.
    if (!m_diplomacy->PrepareReinforcements())
        return;
    Disable(true);
    Post(CMD_ASK_PEOPLE);
}

void CBaseManagementWnd::OnItemDoubleClick(CGUIHierarchyObject* item)
{
    // Climbs two levels, from the row to its panel and from there to the list. The inequality
    // tests stop the climb at an object that is its own parent.
    CGUIHierarchyObject* panel = item ? item->GetParent() : nullptr;
    CGUIHierarchyObject* list = panel && panel != item ? panel->GetParent() : nullptr;
    if (!list || list == panel)
        return;
    const olk::CAString& name = list->GetName();
    if (name == "ListboxBasesB") {
        if (IsControlUsable("ButtonToBaseB"))
            OnToBase();
    } else if (name == "Factories" || name == "Labs" || name == "Knowledge" || name == "Defense") {
        if (IsControlUsable("ButtonBuild"))
            OnBuild();
    } else if (name == "ListboxProducts") {
        // Only a request is noted for the queue lists, because changing a queue now would alter
        // rows while the list is still handling the click. The assignment also withdraws an
        // earlier request when the button is unusable.
        m_pendingManufactureAdd = IsControlUsable("ButtonProdQueueAdd");
    } else if (name == "ListboxQueueM") {
        m_pendingManufactureRemove = IsControlUsable("ButtonProdQueueRemove");
    } else if (name == "ListboxQueueR") {
        m_pendingResearchRemove = IsControlUsable("ButtonResQueueRemove");
    } else if (name == "ListboxResearches") {
        m_pendingResearchAdd = IsControlUsable("ButtonResQueueAdd");
    }
}

// Each flag is cleared before its button is tested, so a request is tried once and then dropped,
// not repeated in later frames. The button is tested a second time because the selection made by
// the same double-click may have changed it.
void CBaseManagementWnd::OnUpdate()
{
    // The double-clicks' queue changes, one frame after the lists handled their own selection.
    if (std::exchange(m_pendingManufactureAdd, false) && IsControlUsable("ButtonProdQueueAdd"))
        m_manufacture->OnAdd();
    if (std::exchange(m_pendingManufactureRemove, false) && IsControlUsable("ButtonProdQueueRemove"))
        m_manufacture->OnRemove();
    if (std::exchange(m_pendingResearchRemove, false) && IsControlUsable("ButtonResQueueRemove"))
        m_research->OnRemove();
    if (std::exchange(m_pendingResearchAdd, false) && IsControlUsable("ButtonResQueueAdd"))
        m_research->OnAdd();
    CManagementScreen::OnUpdate();
}

// ---- Input ---------------------------------------------------------------------------------------

bool CBaseManagementWnd::StepList(const char* name, bool next)
{
    // False means the list is absent or not active, which lets OnKeyDown try a second list. True
    // says the step was passed to the list, not that the selection really moved.
    auto* list = FindChildOfClass<CGUIListBox>(name, "CGUIListBox");
    if (!list || !list->IsActive())
        return false;
    if (next)
        list->SelectNext(true);
    else
        list->SelectPrevious(true);
    return true;
}

// Returns 0 for a key the window claims, even when the button behind it is unusable and nothing
// happens, and 1 for a key it has no use for. Tab, Escape and F1 come before the page lookup and
// so work without an active page.
int CBaseManagementWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat;
    if (key == KEY_TAB) {
        CGUITabSheet* tabs = MainSheet();
        CGUIRadioButton* tabList = tabs ? tabs->GetTabList() : nullptr;
        const int count = tabList ? tabList->GetChildCount() : 0;
        if (count > 0) {
            const int current = tabs->GetSelectedIndex();
            // Going back is done by adding count - 1, which keeps the sum from turning negative.
            // With five tabs, Shift+Tab on tab 0 gives (0 + 4) % 5 = 4, and Tab on tab 4 gives (4
            // + 1) % 5 = 0. No selection (-1) counts as tab 0.
            const int step = (flags & FLAG_SHIFT) ? count - 1 : 1;
            tabList->SetItemChecked(((current < 0 ? 0 : current) + step) % count, true);
        }
        return 0;
    }
    if (key == KEY_ESCAPE) {
        OnReturn();
        return 0;
    }
    if (key == KEY_F1) {
        OnGlossary();
        return 0;
    }
    CGUITabSheet* tabs = MainSheet();
    CGUIControl* page = tabs ? tabs->GetActiveSheet() : nullptr;
    if (!page)
        return 1;
    const olk::CAString& name = page->GetName();
    const bool ctrl = (flags & FLAG_CTRL) != 0;
    if (name == "SheetBases") {
        if (key == KEY_ENTER)
            OnToBase();
        else if (key == KEY_UP || key == KEY_DOWN)
            StepList("ListboxBasesB", key == KEY_DOWN);
        else
            return 1;
        return 0;
    }
    if (name == "SheetBaseManagement") {
        switch (key) {
        case KEY_ENTER:
            // One key serves both actions, with building first: demolition is reached only when
            // the build button is unusable.
            if (IsControlUsable("ButtonBuild"))
                OnBuild();
            else if (IsControlUsable("ButtonDemolish"))
                OnDemolish();
            return 0;
        case KEY_LEFT:
            // The arrows belong to the camera on this page and are claimed even without a base
            // view.
            if (m_baseViewPanel)
                m_baseViewPanel->RotateLeft();
            return 0;
        case KEY_RIGHT:
            if (m_baseViewPanel)
                m_baseViewPanel->RotateRight();
            return 0;
        case KEY_UP:
            if (m_baseViewPanel)
                m_baseViewPanel->TiltUp();
            return 0;
        case KEY_DOWN:
            if (m_baseViewPanel)
                m_baseViewPanel->TiltDown();
            return 0;
        default: return 1;
        }
    }
    if (name == "SheetManufacture") {
        switch (key) {
        case KEY_BACKSPACE: OnToEquip(); return 0;
        case KEY_ENTER:
        case KEY_SPACE:
            if (IsControlUsable("ButtonProdQueueAdd"))
                m_manufacture->OnAdd();
            return 0;
        case KEY_PAGE_UP:
            if (IsControlUsable("ButtonProdQueueUp"))
                m_manufacture->OnUp();
            return 0;
        case KEY_PAGE_DOWN:
            if (IsControlUsable("ButtonProdQueueDown"))
                m_manufacture->OnDown();
            return 0;
        case KEY_UP:
        case KEY_DOWN:
            // The arrows move in whichever list is active: the products are tried first, and the
            // queue only if they are not active. The research page tries its queue first.
            if (!StepList("ListboxProducts", key == KEY_DOWN))
                StepList("ListboxQueueM", key == KEY_DOWN);
            return 0;
        case KEY_DELETE:
            // Ctrl+Delete empties the whole queue, while Delete alone removes one entry and
            // follows the state of its button.
            if (ctrl)
                m_manufacture->OnClear();
            else if (IsControlUsable("ButtonProdQueueRemove"))
                m_manufacture->OnRemove();
            return 0;
        case KEY_A: m_manufacture->OnAllProducts(); return 0;
        case KEY_ADD:
            if (IsControlUsable("ButtonProdQueuePlus"))
                m_manufacture->OnPlus();
            return 0;
        case KEY_SUBTRACT:
            if (IsControlUsable("ButtonProdQueueMinus"))
                m_manufacture->OnMinus();
            return 0;
        default: return 1;
        }
    }
    if (name == "SheetResearch") {
        switch (key) {
        case KEY_ENTER:
        case KEY_SPACE:
            if (IsControlUsable("ButtonResQueueAdd"))
                m_research->OnAdd();
            return 0;
        case KEY_PAGE_UP:
            if (IsControlUsable("ButtonResQueueUp"))
                m_research->OnUp();
            return 0;
        case KEY_PAGE_DOWN:
            if (IsControlUsable("ButtonResQueueDown"))
                m_research->OnDown();
            return 0;
        case KEY_UP:
        case KEY_DOWN:
            if (!StepList("ListboxQueueR", key == KEY_DOWN))
                StepList("ListboxResearches", key == KEY_DOWN);
            return 0;
        case KEY_DELETE:
            if (ctrl)
                m_research->OnClear();
            else if (IsControlUsable("ButtonResQueueRemove"))
                m_research->OnRemove();
            return 0;
        case KEY_A: m_research->OnAllResearches(); return 0;
        default: return 1;
        }
    }
    return 1;
}

// The six hooks ignore the given position; OnMouseButton asks for the mouse position itself when
// it needs it.
void CBaseManagementWnd::OnLeftDownHook(int, int)
{
    OnMouseButton(BUTTON_LEFT, GetModifierFlags(), true);
}

void CBaseManagementWnd::OnLeftUpHook(int, int)
{
    OnMouseButton(BUTTON_LEFT, GetModifierFlags(), false);
}

void CBaseManagementWnd::OnRightDownHook(int, int)
{
    OnMouseButton(BUTTON_RIGHT, GetModifierFlags(), true);
}

void CBaseManagementWnd::OnRightUpHook(int, int)
{
    OnMouseButton(BUTTON_RIGHT, GetModifierFlags(), false);
}

void CBaseManagementWnd::OnMiddleDownHook(int, int)
{
    OnMouseButton(BUTTON_MIDDLE, GetModifierFlags(), true);
}

void CBaseManagementWnd::OnMiddleUpHook(int, int)
{
    OnMouseButton(BUTTON_MIDDLE, GetModifierFlags(), false);
}

void CBaseManagementWnd::OnMouseButton(int button, int modifiers, bool down)
{
    // Key bindings arrive by SetKeyBindings and the panel by the definition; until both are
    // present the buttons do nothing here.
    if (!m_keyBindings || !m_baseViewPanel)
        return;
    for (int command : m_watchedCommands) {
        if (down) {
            // A press must match button and modifiers and lie over the visible base view, so a
            // click elsewhere in the window does not turn the camera.
            if (m_keyBindings->MatchKey(command, button, modifiers) && !m_baseViewPanel->IsHidden() &&
                m_baseViewPanel->HitTest(GetMouseX(), GetMouseY(), true))
                m_baseViewPanel->StartRotation();
        } else if (m_keyBindings->MatchKeyCode(command, button) && m_baseViewPanel->IsRotating()) {
            m_baseViewPanel->EndRotation();
        }
    }
}

void CBaseManagementWnd::PlayInterfaceSound(int handle)
{
    NewSoundEngine* engine = GetSoundEngine();
    // Handle 0 means no sound: whatever is playing goes on, and the remembered handle stays.
    if (!engine || handle == 0)
        return;
    const int emitter = GetGUIEmitter();
    // Keeps interface sounds from piling up on the shared emitter: the one this window started
    // last is stopped before the next begins. The new handle is remembered for the following call.
    if (engine->IsEmitterPlaying(emitter) && m_soundHandle != 0)
        engine->StopSound(m_soundHandle);
    m_soundHandle = handle;
    engine->PlaySound(emitter, handle);
}
