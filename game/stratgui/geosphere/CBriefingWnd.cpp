/*
 * Presents a strategic mission to the player and turns the chosen button or key into a command
 * posted to the desktop. ReadDefinition finds the text control and records the baseline sizes;
 * SetMission then sets the buttons from origin, distance and squad, builds the text and fits the
 * window height to it. SetMode has to come before SetMission, because the button rules read the
 * mode. A mission that cannot be briefed marks the window closed, and Show refuses until another
 * mission is set. The decision handlers change the mission or the strategic state first, then hide
 * the window and post.
 */
#include "game/stratgui/geosphere/CBriefingWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/items/ItemServices.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/economy/CResearch.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/geosphere/CBriefingCmdTerm.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "olk/LogFacility.h"

#include <cstring>

namespace {

// Origin kinds the window tells apart.
constexpr int ORIGIN_RECKON = 21;
constexpr int ORIGIN_WARGOTS_ON_LAPUTA = 24;
constexpr int ORIGIN_REBELS_ON_LAPUTA = 28;

// SetButtons uses several of these without a null check, so HasRequiredControls must pass before
// it runs.
const char* const REQUIRED[] = {
    "LabelWndName", "ControlBaz", "ButtonCancel", "ButtonEquipSquad", "ButtonLaunch", "ButtonMoveLaputa",
    "ButtonResolve", "ButtonRefuse", "ButtonAutoresolve", "CheckboxVictory", "ContainerDebugResolve",
};

// Both parts count: the same origins without the story flag follow the ordinary range and squad
// rules in SetButtons.
bool IsLaputaStory(const CMission& mission)
{
    return mission.isStoryMission &&
           (mission.missionOrigin == ORIGIN_WARGOTS_ON_LAPUTA || mission.missionOrigin == ORIGIN_REBELS_ON_LAPUTA);
}

} // namespace

CBriefingWnd::CBriefingWnd(GUIScreen* desktop) : CBriefingScreen(desktop)
{
    RegisterHandlers();
    Hide();
    SetStaysInFront(true);
    // The console command resolves missions at will: it exists only with the system console on.
    ConfigFile* config = IStratServices::Get().GetConfig();
    if (config && config->GetBool("enable_system_console", false)) {
        auto* terminal = new CBriefingCmdTerm(this);
        terminal->SetOwnerWindow(this);
        SetConsoleInterpreter(terminal);
    }
}

CBriefingWnd::~CBriefingWnd()
{
    FreeBindings();
}

CGUIWnd* CBriefingWnd::Make(GUIScreen* desktop)
{
    return new CBriefingWnd(desktop);
}

const char* CBriefingWnd::GetClassName() const
{
    return "CBriefingWnd";
}

bool CBriefingWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CBriefingWnd") == 0;
}

bool CBriefingWnd::IsDerivedFrom(const char* name) const
{
    return CBriefingScreen::IsDerivedFrom(name);
}

void CBriefingWnd::RegisterHandlers()
{
    // Each binding ties a control name and event type to a member function; HandleEvent searches
    // this list. The bindings are heap objects held until FreeBindings.
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnCancel, EV_CLICKED, "ButtonCancel"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnEquipSquad, EV_CLICKED, "ButtonEquipSquad"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnLaunch, EV_CLICKED, "ButtonLaunch"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnMoveLaputa, EV_CLICKED, "ButtonMoveLaputa"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnResolve, EV_CLICKED, "ButtonResolve"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnRefuse, EV_CLICKED, "ButtonRefuse"));
    m_bindings.push_back(new CGUICmdBinding(this, &CBriefingWnd::OnAutoresolve, EV_CLICKED, "ButtonAutoresolve"));
}

void CBriefingWnd::FreeBindings()
{
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

// The base reads first, because the lookups below need the child controls to exist. Mission and
// game are dropped here, so SetMission must follow every reading.
int CBriefingWnd::ReadDefinition(Loader& loader)
{
    const int result = CBriefingScreen::ReadDefinition(loader);
    // The briefing is framed in style 5; setting the style again would take the colours from the
    // parent, so a definition that has it already keeps its own.
    if (GetDummyStyle() != FRAME_STYLE)
        SetDummyStyle(FRAME_STYLE);
    m_mission = nullptr;
    m_game = nullptr;
    m_debugResolve = false;
    ApplyDebugResolveControls();
    InitTextLayout();
    return result;
}

// Prepares the window to grow in height only: the width is pinned, and the height the definition
// gives becomes the minimum that ShowText measures from.
void CBriefingWnd::InitTextLayout()
{
    m_listBox = AsWnd(FindDirectChild("Listbox text"));
    m_text = nullptr;
    if (m_listBox)
        if (CGUIHierarchyObject* panel = m_listBox->FindDirectChild("_ScrollPanel"))
            m_text = AsWnd(panel->FindDirectChild("text"));
    SetMinSize(GetWidth(), GetHeight());
    SetMaxSize(GetWidth(), MAX_HEIGHT);
    for (CGUIHierarchyObject* object : GetChildren()) {
        CGUIWnd* child = AsWnd(object);
        if (!child || child->GetName() == "LabelWndName" || child->GetName() == "ControlBaz")
            continue;
        // The list box stretches with its scroll panel and bar; the others move.
        child->SetAutoResize(true, child == m_listBox);
        // The first value is for the width, which stays fixed, the second for the height: the list
        // box takes up the change while the remaining controls keep their size and shift.
        child->SetResizeType(RT_NO_RESIZE, child == m_listBox ? RT_RESIZE : RT_MOVE);
    }
    int dw = 0, dh = 0;
    OnParentResized(0, 0, dw, dh, true);
    // Taken after the layout pass above, since ShowText adds only the difference from this height
    // to the window's minimum.
    m_initialTextHeight = m_text ? m_text->GetHeight() : 0;
}

void CBriefingWnd::ApplyDebugResolveControls()
{
    CGUIWnd* container = Control("ContainerDebugResolve");
    // Hidden equal to wanted means the container is in the wrong state; otherwise nothing is
    // touched.
    if (container && container->IsHidden() == m_debugResolve)
        ShowIf(container, m_debugResolve);
}

void CBriefingWnd::ToggleDebugResolveControls()
{
    m_debugResolve = !m_debugResolve;
    ApplyDebugResolveControls();
}

CGUIWnd* CBriefingWnd::Control(const char* name) const
{
    return AsWnd(FindChild(name));
}

// The handlers need this test because OnKeyDown calls some of them directly, even when the
// matching button is hidden or disabled. The walk up the parents stops at this window, so the
// window's own hidden state does not count.
bool CBriefingWnd::IsUsable(const char* name) const
{
    const CGUIWnd* control = Control(name);
    if (!control || control->IsDisabled())
        return false;
    // A control in a hidden container ("ButtonResolve" in the debug controls) is not shown either.
    for (const CGUIHierarchyObject* object = control; object && object != this; object = object->GetParent())
        if (const CGUIWnd* window = AsWnd(const_cast<CGUIHierarchyObject*>(object)); window && window->IsHidden())
            return false;
    return true;
}

bool CBriefingWnd::HasRequiredControls() const
{
    bool all = true;
    // Runs through the whole list instead of stopping at the first gap, so one log shows
    // everything the definition lacks.
    for (const char* name : REQUIRED)
        if (!Control(name)) {
            LogNote("briefing: the definition has no control \"%s\"; the briefing closes\n", name);
            all = false;
        }
    if (!m_listBox || !m_text) {
        LogNote("briefing: the definition has no text \"Listbox text\"/\"_ScrollPanel\"/\"text\"; the briefing closes\n");
        all = false;
    }
    return all;
}

// Modes other than these two leave both buttons as they are. Normal mode is also what brings
// Cancel back after SetButtons hid it for a Laputa story. Called after SetMission, it could show a
// Launch button that the range rule had just hidden.
void CBriefingWnd::SetMode(int mode)
{
    m_mode = mode;
    if (mode == MODE_NORMAL || mode == MODE_MYRMECOL_ASSAULT)
        for (const char* name : {"ButtonCancel", "ButtonLaunch"})
            ShowIf(Control(name), mode == MODE_NORMAL);
}

// Falls back to the key as the text when there is no desktop, no localization pack or no
// translation, so a tooltip still says something.
olk::CLocString CBriefingWnd::Translated(const char* key) const
{
    olk::CLocString text(key);
    GUIScreen* desktop = GetDesktop();
    if (!desktop || !desktop->GetLocalizationPack() || !text.Translate(GetNameText(), *desktop->GetLocalizationPack()))
        text.SetTextFromKey();
    return text;
}

void CBriefingWnd::Post(int code)
{
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(code, this);
}

// The flag outlasts the hiding: Show returns false until the next SetMission clears it, so a
// caller that shows the window after a failed SetMission gets nothing on screen.
void CBriefingWnd::Close()
{
    m_closed = true;
    Hide();
    Post(CMD_GLOBE);
}

void CBriefingWnd::SetMission(CShellMission* shellMission, CStratGameSeam* game)
{
    m_closed = false;
    // Hidden for every mission first; only the out-of-range branch of SetButtons shows it again.
    ShowIf(Control("ButtonMoveLaputa"), false);
    m_mission = dynamic_cast<CMission*>(shellMission);
    m_game = dynamic_cast<CStratGame*>(game);
    if (!m_mission || !m_game) {
        LogNote("briefing: %s; back to the globe\n", !m_mission ? "no strategic mission to brief" : "no strategic game");
        // With no mission the decision handlers that need one return early, even if the game was
        // valid.
        m_mission = nullptr;
        Close();
        return;
    }
    if (m_mission->missionOrigin == ORIGIN_RECKON) {
        Close();
        return;
    }
    if (!HasRequiredControls()) {
        Close();
        return;
    }
    SetButtons();
    olk::CLocString text;
    BuildBriefingText(*m_mission, text);
    ShowText(text);
}

// A mission without a globe point, or with one the globe does not know, gets distance 0 and so
// counts as within range; Launch then depends on the squad alone.
float CBriefingWnd::LaputaDistance(const CMission& mission, const CStratGame& game)
{
    if (mission.geoPointId == -1)
        return 0.0f;
    const auto* globe = dynamic_cast<const CGeosphere*>(game.GetGeosphere());
    const GeoPoint* point = globe ? globe->geoGameStruct.geoPointsList.Get(mission.geoPointId) : nullptr;
    if (!point) {
        LogNote("briefing: mission %d has the globe point %d, which the globe does not have; distance 0\n", mission.id,
             mission.geoPointId);
        return 0.0f;
    }
    return globe->laputaController.gpPos.DistanceTo(*point);
}

void CBriefingWnd::SetButtons()
{
    CMission& mission = *m_mission;
    const int origin = mission.missionOrigin;
    // Origins 4 to 9 with a location whose country has base defence. Origin 6 with defence 2
    // offers the button; the same mission with defence 0 does not.
    const bool defended = ((origin >= 4 && origin <= 7) || origin == 8 || origin == 9) && mission.locationId != -1 &&
                          m_game->strategicAI.CountryBaseDefence(mission.locationId) > 0;
    ShowIf(Control("ButtonAutoresolve"), defended);
    // Origins 0 to 3 and 18 to 20, only with a location and never for a story mission.
    const bool refusable = ((origin >= 18 && origin <= 20) || (origin >= 0 && origin <= 3)) &&
                           mission.locationId != -1 && !mission.isStoryMission;
    ShowIf(Control("ButtonRefuse"), refusable);

    const float distance = LaputaDistance(mission, *m_game);
    const CResearch* research = m_game->GetResearch();
    const bool greater = research && research->IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_RANGE);
    const float range = greater ? GREATER_LAPUTA_RANGE : LAPUTA_RANGE;
    // A distance equal to the range is still in range, here and in the launch rule below, which
    // tests for strictly greater.
    ShowIf(Control("ButtonEquipSquad"), distance <= range);

    CGUIWnd* launch = Control("ButtonLaunch");
    if (m_mode == MODE_MYRMECOL_ASSAULT) {
        launch->Hide();
    } else if (IsLaputaStory(mission)) {
        // These story missions leave no way to back out, and Launch stays enabled whatever the
        // distance or the squad.
        Control("ButtonCancel")->Hide();
        launch->Show();
        launch->Enable();
    } else {
        const bool outOfRange = distance > range;
        const CSquad& squad = m_game->GetSquad();
        const bool empty = squad.IsEmpty();
        // A full squad blocks only rescue and capture objectives; for others it may launch.
        const bool fullBlocked = squad.IsFull() && (mission.missionObjective == MISSION_OBJECTIVE_RESCUE ||
                                                    mission.missionObjective == MISSION_OBJECTIVE_CAPTURE);
        launch->Show();
        if (empty || fullBlocked)
            launch->Disable();
        else
            launch->Enable();
        // Range outranks the squad rules: the move button takes Launch's place, and both carry the
        // same explanation. After it an empty squad is reported before a full one.
        if (outOfRange) {
            launch->Hide();
            const olk::CLocString tooltip = Translated("ID_TOOLTIP_OUT_OF_LAPUTA_RANGE");
            launch->SetTooltip(tooltip);
            CGUIWnd* move = Control("ButtonMoveLaputa");
            move->SetTooltip(tooltip);
            move->Show();
        } else if (empty) {
            launch->SetTooltip(Translated("ID_TOOLTIP_EMPTY_SQUAD"));
        } else if (fullBlocked) {
            launch->SetTooltip(Translated("ID_TOOLTIP_SQUAD_FULL"));
        } else {
            // Replaces the tooltip an earlier mission may have left on the button.
            launch->SetTooltip(olk::CLocString());
        }
    }
}

// The output is cleared first, so each early return leaves an empty briefing, which ShowText
// displays at the minimum height.
void CBriefingWnd::BuildBriefingText(const CMission& mission, olk::CLocString& out)
{
    out.Clear();
    if (!g_GameConfigDB)
        return;
    CMissionOriginTable& origins = g_GameConfigDB->missionOriginTable;
    const int originIndex = origins.FindById(mission.missionOrigin);
    const CMissionOriginRecord* origin = originIndex >= 0 ? origins.GetAt(originIndex) : nullptr;
    if (!origin)
        return;
    // The variant selects both the origin text and the objective text. A second-foe mission uses
    // variant 2, except in environment type 5, where it falls back to 1.
    int variant = mission.powerBalance.isFoe2 ? 2 : 1;
    if (variant == 2 && mission.envirType == 5)
        variant = 1;

    olk::CLocString originText;
    itemsvc::TranslateNumbered(originText, origin->id, variant == 2 ? "BRIEFING2" : "BRIEFING1", "MissionOrigin");
    std::vector<olk::CLocString> paragraphs;
    originText.Split(olk::CWString(u"<BR>"), paragraphs);

    olk::CWString text;
    // The option is a zero-based paragraph index: with "A<BR>B<BR>C", option 1 shows B, option 3
    // is logged and shows none, and -1 shows none without a log entry.
    const int option = mission.briefingOption;
    if (option >= 0 && option < int(paragraphs.size()))
        text = paragraphs[size_t(option)].GetText();
    else if (option != -1 && !paragraphs.empty())
        LogNote("briefing: mission %d chooses paragraph %d of %d; none shown\n", mission.id, option,
             int(paragraphs.size()));
    // Added even when no paragraph was chosen, so the text then begins with the break.
    text.Append(u"<BR>");

    CObjectiveTable& objectives = g_GameConfigDB->objectiveTable;
    // The objective of the phase the squad lands in, as the tactical objectives will set it up: a
    // mission of several phases begins by reaching the exit where its stored objective is Eliminate.
    const int kind = mission.PhaseObjective(mission.missionPhase);
    const int objectiveIndex = objectives.FindById(kind);
    if (CObjectiveRecord* objective = objectiveIndex >= 0 ? objectives.GetAt(objectiveIndex) : nullptr)
        text.Append(objective->GetBriefingText(origin->id, variant).GetText().c_str());
    else
        LogNote("briefing: mission %d has the objective kind %d without an Objective record; no objective text\n",
             mission.id, kind);
    out.SetText(text);
}

void CBriefingWnd::ShowText(const olk::CLocString& text)
{
    m_briefing = text;
    if (!m_text)
        return;
    m_text->SetCaption(m_briefing, false);
    int textHeight = 0;
    if (CGUITextModel* layout = m_text->GetTextModel()) {
        // The height read below must belong to the new caption, so a stale layout is rebuilt
        // before measuring.
        if (layout->IsDirty())
            layout->Rebuild();
        layout->ApplyAlignment();
        textHeight = m_text->GetTextHeight();
    }
    int wanted = GetMinHeight();
    if (!m_briefing.GetText().IsEmpty() && textHeight > 0) {
        // The text's top offset is counted twice to leave the same margin below. With text height
        // 180, offset 10 and an initial height of 100, the control becomes 200 high and the window
        // wants its minimum plus 100.
        const int height = textHeight + 2 * m_text->GetTextY();
        m_text->SetHeight(height);
        wanted += height - m_initialTextHeight;
    } else {
        m_text->SetHeight(m_initialTextHeight);
    }
    int dw = 0;
    // Measured from the current height, not the minimum, so a shorter briefing after a long one
    // gives a negative change and shrinks the window.
    int dh = wanted - GetHeight();
    OnParentResized(0, 0, dw, dh, true);
    if (auto* listBox = dynamic_cast<CGUIListBox*>(m_listBox)) {
        listBox->ResetScroll();
        listBox->UpdateLayout();
    }
}

bool CBriefingWnd::Show()
{
    if (m_closed)
        return false;
    const bool shown = CBriefingScreen::Show();
    SetDefaultCursor();
    return shown;
}

bool CBriefingWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

// Only the low 16 bits name the key. Returns 0 for the three keys handled here, even when the
// handler declines, and 1 for the rest.
int CBriefingWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    switch (key & 0xFFFF) {
    case KEY_ENTER: OnLaunch(nullptr); return 0;
    case KEY_ESCAPE: OnCancel(nullptr); return 0;
    case KEY_E: OnEquipSquad(nullptr); return 0;
    default: return 1;
    }
}

// ---- Decisions ---------------------------------------------------------------------------------

void CBriefingWnd::OnCancel(CGUIHierarchyObject*)
{
    if (!IsUsable("ButtonCancel") || m_mode != MODE_NORMAL)
        return;
    Hide();
    Post(CMD_GLOBE);
}

void CBriefingWnd::OnEquipSquad(CGUIHierarchyObject*)
{
    if (!IsUsable("ButtonEquipSquad") || (m_mode != MODE_NORMAL && m_mode != MODE_MYRMECOL_ASSAULT))
        return;
    Hide();
    // The same button leads to a different equip command in assault mode; in any other mode the
    // handler has already returned.
    Post(m_mode == MODE_NORMAL ? CMD_EQUIP : CMD_ASSAULT_EQUIP);
}

void CBriefingWnd::OnLaunch(CGUIHierarchyObject*)
{
    if (!IsUsable("ButtonLaunch") || !m_mission || !m_game)
        return;
    m_game->strategicAI.MarkFirstMissions(*m_mission);
    Hide();
    Post(CMD_LAUNCH);
}

// No key leads here, so the handler checks only mission and game. Without a globe it still hides
// the window and returns to the globe view.
void CBriefingWnd::OnMoveLaputa(CGUIHierarchyObject*)
{
    if (!m_mission || !m_game)
        return;
    if (auto* globe = dynamic_cast<CGeosphere*>(m_game->GetGeosphere()))
        globe->FlyToMission(*m_mission);
    Hide();
    Post(CMD_GLOBE);
}

// Callers must have checked mission and game, since both are used unguarded here; a missing
// geosphere leaves the mission unreported.
void CBriefingWnd::FinishMission(int result)
{
    if (CGeosphereSeam* globe = m_game->GetGeosphere())
        globe->OnMissionFinished(*m_mission, result);
}

void CBriefingWnd::OnResolve(CGUIHierarchyObject*)
{
    if (!IsUsable("ButtonResolve") || !m_mission || !m_game)
        return;
    m_game->strategicAI.MarkFirstMissions(*m_mission);
    const auto* victory = dynamic_cast<const CGUICheckBox*>(FindChild("CheckboxVictory"));
    // Set before FinishMission, which hands this same mission to the globe. A missing checkbox
    // counts as no victory.
    m_mission->playerVictory = victory && victory->IsChecked();
    FinishMission(1);
    Hide();
    Post(CMD_GLOBE);
}

// Unlike the two resolve handlers, this one reports to the strategic AI directly and bypasses the
// globe; the lifetime is zeroed before that call.
void CBriefingWnd::OnRefuse(CGUIHierarchyObject*)
{
    if (!m_mission || !m_game)
        return;
    m_mission->lifeTime = 0;
    m_game->strategicAI.OnMissionFinished(*m_mission, false, true);
    Hide();
    Post(CMD_GLOBE);
}

void CBriefingWnd::OnAutoresolve(CGUIHierarchyObject*)
{
    if (!m_mission || !m_game)
        return;
    // The flag goes on before the globe receives the mission, with result 0 where OnResolve passes
    // 1.
    m_mission->forceExpiry = true;
    FinishMission(0);
    Hide();
    Post(CMD_GLOBE);
}
