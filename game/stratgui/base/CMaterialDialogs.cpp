/*
 * Lets the player ask the partner race for material or send it some, through two dialogs built on
 * one shared base. The application hands over the game with SetStratGame and calls Show, which
 * resets the controls. Button and slider events then reach the handlers through the binding table,
 * while Enter and Escape take the same paths from the keyboard. OnYes reads the controls, calls
 * the game's CDiplomacy and ends in Close. Stocks and the partner race are read from the game at
 * each use, so nothing of them is kept between calls.
 */
#include "game/stratgui/base/CMaterialDialogs.h"

#include "game/globe/geosphere/CGeosphere.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <cstring>

// ---- The dialogs' common part ----------------------------------------------------------------------

CDiplomacyDialog::CDiplomacyDialog(GUIScreen* desktop, int closeCommand)
    : CRequestScreen(desktop), m_closeCommand(closeCommand)
{
    // The dialog is created long before it is needed and stays out of sight until Show.
    Hide();
}

CDiplomacyDialog::~CDiplomacyDialog()
{
    // Bind creates the entries with new and the table owns them, so they are freed while the table
    // still holds their pointers.
    FreeNamedEntries(m_bindings);
    m_bindings.clear();
}

bool CDiplomacyDialog::IsDerivedFrom(const char* name) const
{
    // The null test must come first, as strcmp may not be given a null pointer.
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CRequestScreen::IsDerivedFrom(name);
}

int CDiplomacyDialog::ReadDefinition(Loader& loader)
{
    const int result = CRequestScreen::ReadDefinition(loader);
    // A style of 0 means the definition set none, so 1 is put in; a style that was read is kept
    // and the look is refreshed for it. The base's result is passed on unchanged in both cases.
    if (GetDummyStyle() == 0)
        SetDummyStyle(1);
    else
        RefreshLook();
    return result;
}

bool CDiplomacyDialog::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

void CDiplomacyDialog::SetStratGame(CStratGameSeam* game)
{
    // A null game, or one that is not a CStratGame, becomes null here. The dialog then still
    // works: GetDiplomacy gives null and each stock counts as 0.
    SetGame(dynamic_cast<CStratGame*>(game));
}

void CDiplomacyDialog::Close()
{
    // The command carries this dialog, so its receiver can ask IsAccepted. Handlers must therefore
    // set m_changed before they call Close. Without a desktop the dialog just hides.
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(m_closeCommand, this);
}

CDiplomacy* CDiplomacyDialog::GetDiplomacy() const
{
    return m_game ? &m_game->diplomacy : nullptr;
}

CGeosphere* CDiplomacyDialog::GetGlobe() const
{
    return m_game ? dynamic_cast<CGeosphere*>(m_game->GetGeosphere()) : nullptr;
}

int CDiplomacyDialog::PartnerRace() const
{
    const CDiplomacy* diplomacy = GetDiplomacy();
    return diplomacy ? diplomacy->partnerRace : 0;
}

int32_t CDiplomacyDialog::Stock(int kind) const
{
    const CGeosphere* globe = GetGlobe();
    if (!globe)
        return 0;
    const CResourcePool& pool = globe->resourcePool;
    // A kind outside 0..2 gives 0. The value can be negative, so callers test for <= 0 and not for
    // == 0.
    return kind == 0 ? pool.human : kind == 1 ? pool.cyborg : kind == 2 ? pool.psionic : 0;
}

void ShowDiplomacyMessage(int kind, const char* captionKey, const char* bodyKey)
{
    olk::CWString caption, body;
    IStratServices& services = IStratServices::Get();
    services.Translate(DIPLOMACY_MESSAGE_TEXTS, captionKey, caption);
    services.Translate(DIPLOMACY_MESSAGE_TEXTS, bodyKey, body);
    // The dialog call gets pointers into the two local strings, which end with this function.
    services.ShowMessageDialog(1024, kind, caption.c_str(), body.c_str());
}

// ---- Asking for material ---------------------------------------------------------------------------

CAskForMaterialWnd::CAskForMaterialWnd(GUIScreen* desktop) : CDiplomacyDialog(desktop, CMD_CLOSE)
{
    using W = CAskForMaterialWnd;
    // Both handlers take the sender with a null default, so OnKeyDown can call OnYes without one.
    Bind(&W::OnYes, EV_CLICKED, "ButtonYes");
    Bind(&W::OnCancel, EV_CLICKED, "ButtonCancel");
}

CGUIWnd* CAskForMaterialWnd::Make(GUIScreen* desktop)
{
    return new CAskForMaterialWnd(desktop);
}

const char* CAskForMaterialWnd::GetClassName() const
{
    return "CAskForMaterialWnd";
}

bool CAskForMaterialWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CAskForMaterialWnd") == 0;
}

bool CAskForMaterialWnd::Show()
{
    // The same dialog object is shown again and again; without this reset the last answer would be
    // reported and the old boxes would still be checked.
    m_changed = false;
    for (const char* name : BOXES)
        if (auto* box = FindChildOfClass<CGUICheckBox>(name, "CGUICheckBox"))
            box->SetChecked(false, true);
    const bool shown = CDiplomacyDialog::Show();
    SetDefaultCursor();
    return shown;
}

int CAskForMaterialWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    // 0 reports the key as handled, 1 leaves it to the caller.
    if (key == KEY_ENTER)
        OnYes();
    else if (key == KEY_ESCAPE)
        Close();
    else
        return 1;
    return 0;
}

void CAskForMaterialWnd::OnYes(CGUIHierarchyObject*)
{
    bool checked[3] = {};
    for (int kind = 0; kind < 3; ++kind) {
        const auto* box = FindChildOfClass<CGUICheckBox>(BOXES[kind], "CGUICheckBox");
        // A box that is not found counts as unchecked.
        checked[kind] = box && box->IsChecked();
    }
    CDiplomacy* diplomacy = GetDiplomacy();
    // The flags go in the order of BOXES: with just the cyborg box checked the call gets false,
    // true, false.
    if (diplomacy && diplomacy->AskForMaterial(PartnerRace(), checked[0], checked[1], checked[2])) {
        ShowDiplomacyMessage(3, "ID_CAPTION_TEXT_MATERIAL_RETRIEVED", "ID_BODY_TEXT_MATERIAL_RETRIEVED");
        m_changed = true;
    }
    Close();
}

void CAskForMaterialWnd::OnCancel(CGUIHierarchyObject*)
{
    // m_changed is still false from Show, so the page is told that nothing changed.
    Close();
}

// ---- Sending material ------------------------------------------------------------------------------

CSendMaterialWnd::CSendMaterialWnd(GUIScreen* desktop) : CDiplomacyDialog(desktop, CMD_CLOSE)
{
    using W = CSendMaterialWnd;
    // One handler serves all three sliders and tells them apart by the sender's name.
    for (const char* slider : SLIDERS)
        Bind(&W::OnSlider, EV_SELECTION, slider);
    Bind(&W::OnYes, EV_CLICKED, "ButtonYes");
    Bind(&W::OnCancel, EV_CLICKED, "ButtonCancel");
}

CGUIWnd* CSendMaterialWnd::Make(GUIScreen* desktop)
{
    return new CSendMaterialWnd(desktop);
}

const char* CSendMaterialWnd::GetClassName() const
{
    return "CSendMaterialWnd";
}

bool CSendMaterialWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CSendMaterialWnd") == 0;
}

bool CSendMaterialWnd::Show()
{
    m_changed = false;
    // Reads the stocks of this moment, so the game must be set before Show; without one all three
    // sliders come up disabled at 0.
    ResetSliders();
    const bool shown = CDiplomacyDialog::Show();
    SetDefaultCursor();
    return shown;
}

int CSendMaterialWnd::OnKeyDown(int key, int repeat, int flags)
{
    (void)repeat, (void)flags;
    if (key == KEY_ENTER)
        OnYes();
    else if (key == KEY_ESCAPE)
        Close();
    else
        return 1;
    return 0;
}

void CSendMaterialWnd::ResetSliders()
{
    float start[3] = {};
    for (int kind = 0; kind < 3; ++kind)
        start[kind] = Stock(kind) > 0 ? START_SHARE : 0.0f;
    SetSliders(start[0], start[1], start[2]);
}

void CSendMaterialWnd::SetSliders(float human, float cyborg, float psionic)
{
    // The order is that of SLIDERS and of the kinds in Stock: human, cyborg, psionic.
    const float positions[3] = {human, cyborg, psionic};
    for (int kind = 0; kind < 3; ++kind) {
        auto* slider = FindChildOfClass<CGUIScrollBar>(SLIDERS[kind], "CGUIScrollBar");
        if (!slider)
            continue;
        // A stock below zero (upkeep can take it there) has nothing to give either.
        const bool empty = Stock(kind) <= 0;
        // An empty stock's slider keeps its track and knob in sight (at the start), only greyed.
        slider->SetDisabled(empty, true);
        slider->SetSliderLength(KNOB_SHARE);
        slider->SetPosition(empty ? 0.0f : positions[kind]);
        // The anchor is read back from the slider, so a drag starts from the position it really
        // took.
        slider->SetDragAnchor(slider->GetPosition());
    }
    // Amount reads the position back from the slider, so the labels are written after the
    // positions are set.
    for (int kind = 0; kind < 3; ++kind)
        ShowAmount(kind);
}

int32_t CSendMaterialWnd::Amount(int kind) const
{
    // The range test guards the array access: a kind outside 0..2 gives no slider and so an amount
    // of 0.
    const auto* slider = kind >= 0 && kind < 3 ? FindChildOfClass<CGUIScrollBar>(SLIDERS[kind], "CGUIScrollBar") : nullptr;
    const int32_t stock = Stock(kind);
    if (!slider || stock <= 0)
        return 0;
    const float position = slider->GetPosition();
    // A position of 0.2 on a stock of 99 gives 19.8 and so 19. The product is made in double and
    // clamped as 64 bits, before it is narrowed, so a position beyond 1 yields the whole stock.
    const int64_t amount = int64_t(double(position) * double(stock));
    return int32_t(amount < 0 ? 0 : amount > stock ? stock : amount);
}

void CSendMaterialWnd::ShowAmount(int kind)
{
    SetNumberLabel(Control(SLIDERS[kind]), Amount(kind), false);
}

void CSendMaterialWnd::OnSlider(CGUIHierarchyObject* sender)
{
    // A null sender or an unknown name changes no label.
    for (int kind = 0; kind < 3; ++kind)
        if (sender && std::strcmp(sender->GetNameText(), SLIDERS[kind]) == 0)
            ShowAmount(kind);
}

void CSendMaterialWnd::OnYes(CGUIHierarchyObject*)
{
    // All three amounts are taken before the call, since Amount depends on the present stock and
    // sending may change it.
    const int32_t human = Amount(0), cyborg = Amount(1), psionic = Amount(2);
    if (CDiplomacy* diplomacy = GetDiplomacy())
        diplomacy->SendMaterial(PartnerRace(), human, cyborg, psionic);
    m_changed = true;
    Close();
}

void CSendMaterialWnd::OnCancel(CGUIHierarchyObject*)
{
    Close();
}
