/*
 * Puts the outcome of a finished mission on screen and waits for the player to leave it. Fill
 * takes the mission and statistics from the game's objectives and writes them into child controls
 * looked up by name, then FillItems rebuilds the rows of the item list. Clicks reach OnDone
 * through the binding table and keys arrive in OnKeyDown; both ways out end in Leave, which hides
 * the window and posts the application command. The game and the controls are looked up anew on
 * each fill, so no pointer to them is kept from one filling to the next, apart from the game given
 * with SetGame.
 */
#include "game/tactgui/CDebriefingWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/items/ItemTables.h"
#include "game/shell/app/CGameApp.h"
#include "game/strat/missions/CMission.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/Objectives.h"
#include "game/tact/story/TactStats.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/core/LogOutput.h"
#include "libvorrel/gui/windows/GUIManagerHooks.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/CLocString.h"

#include <cstring>
#include <string>

namespace {

// The statistics labels and the text each shows, in the order they are filled.
struct StatisticsLabel
{
    // The control is found by this name in the window's definition; a name the definition lacks is
    // skipped by SetLabel, so the other labels still get their texts.
    const char* control;
    olk::CAString (TactStats::*text)() const;
};

const StatisticsLabel STATISTICS_LABELS[] = {
    {"LabelEnemiesKilledAmount", &TactStats::GetEnemiesOutText},
    {"LabelCasualtiesAmount", &TactStats::GetLossesText},
    {"LabelTotalExperienceAmount", &TactStats::GetExperienceText},
    {"LabelTotalShotsAmount", &TactStats::GetShotsText},
    {"LabelHitRatioAmount", &TactStats::GetShotPercentageText},
    {"LabelBestSoldier", &TactStats::GetBestShotText},
    {"LabelTotalInjuries", &TactStats::GetInjuriesText},
    {"LabelMostInjured", &TactStats::GetMostWoundedText},
    {"LabelTotalSickbay", &TactStats::GetHealingText},
};

// The bytes of a statistics text as Latin-1 units.
olk::CWString Widen(const char* text)
{
    // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise be widened
    // as -23 and become 0xFFE9 instead of 0x00E9. A null text gives an empty string.
    std::u16string wide;
    for (const char* c = text ? text : ""; *c; ++c)
        wide.push_back(char16_t(static_cast<unsigned char>(*c)));
    return olk::CWString(wide.c_str());
}

void SetCaptionText(CGUIWnd* control, const olk::CWString& text)
{
    olk::CLocString caption;
    caption.SetText(text);
    control->SetCaption(caption, false);
}

}   // namespace

CDebriefingWnd::CDebriefingWnd(GUIScreen* desktop) : CDebriefingScreen(desktop)
{
    // The bindings hold control names, not pointers, so they can be made before the definition has
    // created any child.
    BindControls();
    Hide();
}

CDebriefingWnd::~CDebriefingWnd()
{
    FreeBindings();
}

CGUIWnd* CDebriefingWnd::Make(GUIScreen* desktop)
{
    return new CDebriefingWnd(desktop);
}

const char* CDebriefingWnd::GetClassName() const
{
    return "CDebriefingWnd";
}

bool CDebriefingWnd::IsClass(const char* name) const
{
    // Matches this exact class only; questions about base classes belong to IsDerivedFrom.
    return name && std::strcmp(name, "CDebriefingWnd") == 0;
}

bool CDebriefingWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CDebriefingScreen::IsDerivedFrom(name);
}

int CDebriefingWnd::ReadDefinition(Loader& loader)
{
    const int result = CDebriefingScreen::ReadDefinition(loader);
    SetTextColorState(1);
    return result;
}

bool CDebriefingWnd::Show()
{
    // The base shows the window first, because CloseConsole activates it only when it is no longer
    // hidden.
    const bool shown = CDebriefingScreen::Show();
    CloseConsole();
    return shown;
}

void CDebriefingWnd::CloseConsole()
{
    GUIWndManager* manager = GetManager();
    IGUIConsole* console = manager ? manager->GetConsole() : nullptr;
    CGUIWnd* consoleWindow = console ? console->GetConsoleWindow() : nullptr;
    // The comparison with this keeps the window from hiding itself should the manager name it as
    // the console window.
    if (!consoleWindow || consoleWindow == this || consoleWindow->IsHidden())
        return;
    consoleWindow->Hide();
    // The keys go to the results, whichever window the console handed them to.
    if (!IsHidden() && manager->GetActiveWindow() != this && manager->FindWindow(this) == this)
        manager->ActivateWindow(this);
}

CGUIWnd* CDebriefingWnd::Control(const char* name) const
{
    return AsWnd(FindChild(name));
}

CGUIListBox* CDebriefingWnd::GetItemList() const
{
    // The static_cast below is valid only for a list box, so the object's class is asked first:
    // IsClass for the list box itself, IsDerivedFrom for classes built on it.
    CGUIHierarchyObject* object = FindChild("ListboxItems");
    if (!object || !(object->IsClass("CGUIListBox") || object->IsDerivedFrom("CGUIListBox")))
        return nullptr;
    return static_cast<CGUIListBox*>(object);
}

void CDebriefingWnd::BindControls()
{
    m_bindings.push_back(new CGUICmdBinding(this, &CDebriefingWnd::OnDone, EV_CLICK, "ButtonDone"));
}

void CDebriefingWnd::FreeBindings()
{
    // The entries are freed while the table still holds their pointers; clearing it afterwards
    // leaves no dangling ones behind.
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CDebriefingWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CDebriefingWnd::Leave()
{
    // Without a desktop the window still hides, but no command is posted.
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(APP_DONE, this);
}

void CDebriefingWnd::OnDone(CGUIHierarchyObject*)
{
    Leave();
}

int CDebriefingWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // Only the low 16 bits carry the key code, so 0x1000D is still read as 13, Enter. Keys handled
    // here return 0, the arrows even when the list is missing; other keys return 1.
    switch (key & 0xFFFF) {
    case KEY_ENTER:
    case KEY_SPACE:
        Leave();
        return 0;
    case KEY_UP:
        // Without a current row there is nothing above it.
        if (CGUIListBox* list = GetItemList())
            list->SelectPrevious(true);
        return 0;
    case KEY_DOWN:
        // Without a current row the first shown row is selected.
        if (CGUIListBox* list = GetItemList())
            list->SelectNext(true);
        return 0;
    default:
        return 1;
    }
}

// ---- Filling -------------------------------------------------------------------------------------

CTactGame* CDebriefingWnd::Game() const
{
    // The running application's current game wins over the one from SetGame. Both casts give null
    // for another type, so a window under a different manager falls through to m_game.
    if (auto* app = dynamic_cast<CGameApp*>(GetManager()))
        if (auto* game = dynamic_cast<CTactGame*>(app->GetTactGame()))
            return game;
    return m_game;
}

void CDebriefingWnd::SetLabel(const char* name, const olk::CAString& text)
{
    if (CGUIWnd* control = Control(name))
        SetCaptionText(control, Widen(text.c_str()));
}

// Safe to call repeatedly, as each control is overwritten. The captured line is hidden through its
// label's parent; the test against this covers a label placed directly in the window, where hiding
// the parent would hide the whole screen.
void CDebriefingWnd::Fill()
{
    CTactGame* game = Game();
    if (!game)
        return;
    const CMission* mission = game->GetObjectives().mission;
    // A game without a mission counts as lost.
    const bool victory = mission && mission->playerVictory;
    if (CGUIWnd* caption = Control("LabelCaption")) {
        olk::CLocString text(victory ? "ID_MISSION_WIN" : "ID_MISSION_LOSE");
        GUIScreen* desktop = GetDesktop();
        // Without a desktop, a localization pack or a translation, the caption is made from the
        // key itself.
        if (!desktop || !desktop->GetLocalizationPack() || !text.Translate(TEXTS, *desktop->GetLocalizationPack()))
            text.SetTextFromKey();
        caption->SetCaption(text, false);
    }
    const TactStats& stats = game->GetObjectives().tactStats;
    // Each text is produced by calling the row's member function on this mission's statistics: the
    // first row calls GetEnemiesOutText and writes the result to LabelEnemiesKilledAmount.
    for (const StatisticsLabel& label : STATISTICS_LABELS)
        SetLabel(label.control, (stats.*label.text)());
    // Enemies are never captured: the line is not shown.
    if (CGUIWnd* captured = Control("LabelEnemiesCapturedAmount"))
        if (CGUIWnd* line = AsWnd(captured->GetParent()); line && line != this)
            line->Hide();
    FillItems(*game);
}

void CDebriefingWnd::FillItems(CTactGame& game)
{
    CGUIListBox* list = GetItemList();
    if (!list)
        return;
    // The same window serves one mission after another, so the rows of the previous filling have
    // to go first.
    list->Clear();
    const TactStats& stats = game.GetObjectives().tactStats;
    // Without a configuration every lookup below gives -1, and the list stays empty.
    const CEquipmentTable* equipment = g_GameConfigDB ? &g_GameConfigDB->equipmentTable : nullptr;
    // The index i counts entries, not rows, and GetNewEquipCountText needs the entry's index. With
    // counts 2, 0 and 5 of known, usable items, rows are made for i = 0 and i = 2, and the second
    // row asks for the text of entry 2.
    for (int i = 0; i < int(stats.newEquip.size()); ++i) {
        const SItemTemplateAndCount& entry = stats.newEquip[size_t(i)];
        // The entries come from a saved game: a name the configuration does not know, or a count
        // that is no amount, is left out.
        if (entry.count <= 0) {
            LogInfo("debriefing: item entry %i (%s) has count %i; not listed\n", i, entry.itemTemplate.c_str(),
                    int(entry.count));
            continue;
        }
        const int index = equipment ? equipment->FindByName(entry.itemTemplate.c_str()) : -1;
        if (index < 0) {
            LogInfo("debriefing: item entry %i names no equipment \"%s\"; not listed\n", i, entry.itemTemplate.c_str());
            continue;
        }
        // The items that the store takes are the ones listed.
        const Equipment& record = equipment->GetAt(index);
        if (!record.usable)
            continue;
        CGUIControl* row = list->AddItem(ROW_TEMPLATE, "", olk::CLocString(), true, false, -1);
        CGUIWnd* amount = row ? AsWnd(row->FindChild("LabelAmount")) : nullptr;
        CGUIWnd* item = row ? AsWnd(row->FindChild("LabelItem")) : nullptr;
        // All rows come from the same template, so if one lacks a label the following ones would
        // too, and the filling stops.
        if (!amount || !item)
            break;
        SetCaptionText(amount, Widen(stats.GetNewEquipCountText(i).c_str()));
        // The localized name is preferred; the record's plain name stands in when that text is
        // empty.
        const olk::CWString& name = record.nameText.GetText();
        SetCaptionText(item, name.IsEmpty() ? Widen(record.name.c_str()) : name);
    }
}
