// Plain windows for the game windows of the later folders, for tests that run the game application
// without registering those folders' windows: each is the shell's window class of its id with nothing
// of its own, its definition read whole. The equipment windows read their panel blocks as plain
// containers of the same names, so that their definitions read and the screens can be shown and
// left; they change nobody's equipment. Linked into a test executable, this file installs them as the
// shell's fallback at start-up; a maker a test registers still comes first.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIControl.h"

#include <cstring>

namespace {

// Reads one panel block of an equipment window's definition as a plain container of the same
// name, added to the window the custom block is read for (the originator of a nested block, or the
// window itself): 1 read, 0 not a panel keyword of the table, -1 a faulty block.
int ReadPanelBlockAsContainer(CGUIWnd& window, Loader& loader, KeywordTable& table)
{
    loader.SetKeywordTable(table);
    if (loader.ReadKeyword() < 1)
        return 0;
    CGUIWnd* container = window.GetCustomChildOriginator() ? window.GetCustomChildOriginator() : &window;
    auto* panel = new CGUIControl(container);
    panel->MakeContainer();
    if (panel->ReadDefinition(loader) != 0) {
        delete panel;
        return -1;
    }
    container->AddChild(panel, true);
    return 1;
}

class PlainTeamWindow : public CTeamScreen
{
public:
    explicit PlainTeamWindow(GUIScreen* desktop) : CTeamScreen(desktop) { SetCustomChildrenByParent(true); }

    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "DUMMY_ITEM_PANEL"},   {2, "ITEM_PANEL"},          {3, "EQUIP_PANEL"},
                                     {4, "XICHT_PANEL"},        {5, "SOLDIER_PANEL"},       {6, "INVENTORY_PANEL"},
                                     {7, "UNIT_ATTRS_PANEL"},   {8, "UNIT_TRAINING_PANEL"}, {9, "UNIT_CAREER_PANEL"}};
        return ReadPanelBlockAsContainer(*this, loader, table);
    }
    bool IsDerivedFrom(const char* name) const override
    {
        return (name && std::strcmp(name, "CGUIWnd") == 0) || CTeamScreen::IsDerivedFrom(name);
    }
};

class PlainTactEquipWindow : public CTactEquipScreen
{
public:
    explicit PlainTactEquipWindow(GUIScreen* desktop) : CTactEquipScreen(desktop) { SetCustomChildrenByParent(true); }

    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "TACT_INVENTORY_PANEL"}, {2, "CONTAINER_SQUAD_PANEL"}, {3, "EQUIP_PANEL"},
                                     {4, "ITEM_PANEL"},           {5, "DUMMY_ITEM_PANEL"},      {6, "UNIT_ATTRS_PANEL"},
                                     {7, "TACT_XICHT_PANEL"},     {8, "HAND_PANEL"}};
        return ReadPanelBlockAsContainer(*this, loader, table);
    }
    bool IsDerivedFrom(const char* name) const override
    {
        return (name && std::strcmp(name, "CGUIWnd") == 0) || CTactEquipScreen::IsDerivedFrom(name);
    }
};

CGUIWnd* MakePlainGameWindow(int id, GUIScreen* desktop)
{
    switch (id) {
    case GW_MANAGEMENT: return new CManagementScreen(desktop);
    case GW_TEAM_MANAGEMENT: return new PlainTeamWindow(desktop);
    case GW_GEOSPHERE:
    case GW_MYRMECOL: return new CGlobeScreen(desktop);
    case GW_SPACESHIP_CONSTRUCTION: return new CSpaceshipScreen(desktop);
    case GW_BRIEFING: return new CBriefingScreen(desktop);
    case GW_TACT_EQUIP: return new PlainTactEquipWindow(desktop);
    case GW_TACT_GAME: return new CTactGameScreen(desktop);
    case GW_ZUNOPEDIA: return new CZunopediaScreen(desktop);
    case GW_DEPLOYMENT: return new CDeploymentScreen(desktop);
    case GW_DEBRIEFING: return new CDebriefingScreen(desktop);
    case GW_ASK_MATERIAL:
    case GW_SEND_MATERIAL:
    case GW_ASK_PEOPLE: return new CRequestScreen(desktop);
    default: return nullptr;
    }
}

const bool g_installed = (SetGameWindowFallback(&MakePlainGameWindow), true);

} // namespace
