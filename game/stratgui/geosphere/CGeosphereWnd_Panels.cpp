// The globe window's status panels, brought up to date with the strategic model every frame: the
// clock, the panel of the selected base or area, the resources with their hourly change, the
// speed buttons, the mode check boxes, the title over the globe, the management controls and the
// Myrmecol arrival countdown. Nothing is cached: each step reads the model and sets the controls.

#include "game/stratgui/geosphere/CGeosphereWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "game/stratgui/WndDisplayHelpers.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The model's text as it stands, untranslated; nothing is set when it is already shown.
void SetShownText(CGUIWnd* label, const olk::CWString& text)
{
    // Callers pass lookup results and m_frame entries straight in, so a null label is accepted
    // here. Comparing first matters because this runs every frame for most labels.
    if (!label || label->GetCaption().GetText() == text)
        return;
    olk::CLocString caption;
    caption.SetText(text);
    label->SetCaption(caption, false);
}

const SubTerritory* SelectedArea(const CGeosphere& globe)
{
    // The result is null when the selected id matches no area, so each caller tests it before
    // reading the area.
    return globe.geoGameStruct.geoAreasList.GetArea(globe.selectedAreaId);
}

const olk::CLocString* CountryName(const CGeosphere& globe, const SubTerritory* area)
{
    // No area, or a country index that Find does not know, ends as null, which SetLocText shows as
    // an empty label. The pointer refers to the name inside the country's own record, so use it at
    // once and do not keep it.
    const SubCountry* country = area ? globe.geoGameStruct.countries.Find(area->countryIndex) : nullptr;
    return country ? &country->localized_name : nullptr;
}

void SetLocText(CGUIWnd* label, const olk::CLocString* text)
{
    // A null text clears the label instead of leaving the name of the area selected before.
    SetShownText(label, text ? text->GetText() : olk::CWString());
}

} // namespace

void CGeosphereWnd::SetNumberText(CGUIWnd* label, int number)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so the buffer
    // has room to spare.
    char text[24];
    std::snprintf(text, sizeof text, "%d", number);
    SetShownText(label, WidenText(text));
}

olk::CAString CGeosphereWnd::FormatResource(int64_t stock, int64_t change)
{
    char text[64];
    // The sign is part of the format string, so the number printed after it has to be positive. A
    // stock of 1200 with a change of -35 gives "1200  [ -35 ]", and a change of 0 counts as a gain
    // and gives "[ +0 ]".
    const long long magnitude = change < 0 ? -static_cast<long long>(change) : static_cast<long long>(change);
    std::snprintf(text, sizeof text, change >= 0 ? "%lld  [ +%lld ]" : "%lld  [ -%lld ]", static_cast<long long>(stock),
                  magnitude);
    return olk::CAString(text);
}

void CGeosphereWnd::EnableControl(const char* name, bool enable)
{
    EnableWnd(Find(name), enable);
}

// Like most of the steps below, this uses m_stratGame without testing it, so the steps may run
// only while a game is attached.
void CGeosphereWnd::UpdateClock()
{
    olk::CLocString text;
    m_stratGame->FormatDate(text);
    SetShownText(m_frame.clock, text.GetText());
}

void CGeosphereWnd::UpdateInduceMissionCheckbox()
{
    const CGeosphere& globe = *GetGeosphere();
    const SubTerritory* area = SelectedArea(globe);
    bool enable = false;
    if (area && area->areaeOwner != 9) {
        int ownerKind = 0;
        float colour[4];
        const int visibility = globe.AreaVisibility(globe.selectedAreaId, ownerKind, colour);
        // A mission can be asked for only where the area has some visibility and no visible
        // mission yet. At visibility 2 the area must also belong to a country: with countryIndex 5
        // the box is enabled, with -1 it is disabled. No selection, or owner 9, skips the test and
        // leaves the box disabled.
        enable = visibility != 0 && !(visibility == 2 && area->countryIndex == -1) &&
                 !globe.HasVisibleAreaMission(globe.selectedAreaId, true);
    }
    EnableWnd(m_frame.induceMission, enable);
    // The tick of a request belongs to the area it was made for: another selection clears it.
    CGUICheckBox* box = CGUICheckBox::AsCheckBox(m_frame.induceMission);
    if (box && box->IsChecked() && globe.selectedAreaId != m_inducedArea)
        box->Uncheck(false);
}

// At most one of the four panels is shown, and each path through here sets all four, so nothing
// stays over from the previous selection. The order of the tests is the priority: unexplored area,
// then selected base, then ordinary or incognito area. With no area selected all four are hidden.
void CGeosphereWnd::UpdateInfoPanels()
{
    CGeosphere& globe = *GetGeosphere();
    const SubTerritory* area = SelectedArea(globe);
    if (area && globe.SelectedAreaStateIs1()) {
        ShowWnd(m_baseInfo, false);
        ShowWnd(m_areaInfo, false);
        ShowWnd(m_unexplored, true);
        ShowWnd(m_incognito, false);
        return;
    }
    ShowWnd(m_unexplored, false);
    // The area is tested as well because the panel reads its name; a base flagged as selected
    // without an area falls through to the path that hides everything.
    if (globe.IsBaseSelected() && area) {
        ShowWnd(m_baseInfo, true);
        ShowWnd(m_areaInfo, false);
        ShowWnd(m_incognito, false);
        if (m_baseInfo) {
            SetLocText(AsWnd(m_baseInfo->FindDirectChild("LabelAreaName")), &area->name);
            SetLocText(AsWnd(m_baseInfo->FindDirectChild("LabelCountryName")), CountryName(globe, area));
            FillOwnerLabel(m_baseInfo);
        }
        return;
    }
    ShowWnd(m_baseInfo, false);
    if (area) {
        // An area without a country (index -1) gets the incognito panel, where only the area name
        // is filled in: no country, owner or resources.
        const bool incognito = area->countryIndex == -1;
        ShowWnd(m_areaInfo, !incognito);
        ShowWnd(m_incognito, incognito);
        if (incognito && m_incognito) {
            SetLocText(AsWnd(m_incognito->FindChild("LabelAreaName")), &area->name);
        } else if (!incognito && m_areaInfo) {
            SetLocText(AsWnd(m_areaInfo->FindDirectChild("LabelAreaName")), &area->name);
            SetLocText(AsWnd(m_areaInfo->FindDirectChild("LabelCountryName")), CountryName(globe, area));
            FillOwnerLabel(m_areaInfo);
            FillResourceIcon(AsWnd(m_areaInfo->FindChild("LabelIconResourcePrim")), "LabelResourceQuantPrim",
                             "LabelResourceAvailPrim", true);
            FillResourceIcon(AsWnd(m_areaInfo->FindChild("LabelIconResourceSec")), "LabelResourceQuantSec",
                             "LabelResourceAvailSec", false);
        }
        return;
    }
    ShowWnd(m_areaInfo, false);
    ShowWnd(m_incognito, false);
}

void CGeosphereWnd::FillOwnerLabel(CGUIWnd* panel)
{
    CGUIWnd* label = AsWnd(panel->FindChild("LabelAreaOwner"));
    if (!label)
        return;
    const int owner = GetGeosphere()->SelectedAreaOwnerCode();
    // The owner code is an id in the race table, not a row number, so it is looked up first. A
    // missing database or an unknown id both end in a null race, and the label is hidden rather
    // than left with an earlier owner.
    const int row = g_GameConfigDB ? g_GameConfigDB->raceTable.FindById(owner) : -1;
    const CRaceRecord* race = row >= 0 ? g_GameConfigDB->raceTable.GetAt(row) : nullptr;
    if (!race) {
        ShowWnd(label, false);
        return;
    }
    SetShownText(label, race->nameText.GetText());
    ShowWnd(label, true);
}

void CGeosphereWnd::FillResourceIcon(CGUIWnd* icon, const char* quantityName, const char* availName, bool permanent)
{
    if (!icon)
        return;
    const SubTerritory* area = SelectedArea(*GetGeosphere());
    const ResourceInfo* resource = area ? (permanent ? &area->permanentResource : &area->temporaryResource) : nullptr;
    const CResourceRecord* record =
        resource && g_GameConfigDB ? g_GameConfigDB->resourceTable.FindByKind(resource->type) : nullptr;
    // Type 0 means no resource, and owner 4 hides the icon whatever the area holds. When this is
    // true the area, the resource and the record are all non-null, which the lines below rely on.
    const bool has = resource && resource->type != 0 && area->areaeOwner != 4 && record;
    if (!has) {
        // Without a resource, or without a Resource table to draw it from, the icon is hidden.
        ShowWnd(icon, false);
        return;
    }
    // The panel shows the flat icon of the resource; its solid deposit model is the globe's.
    icon->SetModel(permanent ? record->icon.c_str() : record->iconTemp.c_str());
    // The two icons show different figures: the permanent one the yield of the area, the temporary
    // one the quantity of the resource itself.
    SetNumberText(AsWnd(icon->FindChild(quantityName)), permanent ? area->resourceYield : resource->quantity);
    if (CGUIWnd* avail = AsWnd(icon->FindChild(availName)))
        avail->SetCaption(olk::CLocString(permanent ? "ID_LABEL_PRIMARY" : "ID_LABEL_TEMPORARY"), true);
    ShowWnd(icon, true);
}

void CGeosphereWnd::UpdateResources()
{
    CGeosphere& globe = *GetGeosphere();
    // The upkeep has to be computed before the loop, which reads its result from upkeep[].
    globe.geoGameStruct.ComputeUpkeep();
    const int stocks[3] = {globe.resourcePool.human, globe.resourcePool.cyborg, globe.resourcePool.psionic};
    for (int k = 0; k < 3; ++k) {
        // ResourceIncome counts the kinds from 1, while upkeep, stocks and labels count from 0:
        // for k = 0 it is ResourceIncome(1) and upkeep[0]. An income of 40 with an upkeep of 55
        // gives -15. Both sides are widened first so that the subtraction cannot overflow an int.
        const int64_t change = int64_t(globe.ResourceIncome(k + 1)) - int64_t(globe.geoGameStruct.upkeep[k]);
        SetShownText(m_frame.resources[k], WidenText(FormatResource(stocks[k], change).c_str()));
    }
}

void CGeosphereWnd::UpdateSpeedButtons()
{
    const int step = m_stratGame->gameSpeedStep;
    // The button whose index equals the speed step looks selected and the others do not; a step
    // outside 0 to 3 selects none. The state is set only where it differs.
    for (int s = 0; s < 4; ++s)
        if (CGUIWnd* button = m_speedButtons[s]; button && button->IsCheckedLook() != (step == s))
            button->SetSelectedState(step == s);
}

// Track building and Laputa picking exclude each other: while the globe is in one mode, the check
// box of the other is disabled. Ticks are only removed here, never set, so a mode that the globe
// has ended by itself also loses its tick.
void CGeosphereWnd::UpdateModeCheckboxes()
{
    CGeosphere& globe = *GetGeosphere();
    if (m_buildTrack) {
        if (!globe.CanWorkOnSelectedTracks() || globe.laputaPickMode) {
            if (m_buildTrack->IsChecked())
                m_buildTrack->Uncheck(false);
            if (!m_buildTrack->IsDisabled())
                m_buildTrack->SetDisabled(true);
        } else {
            if (m_buildTrack->IsDisabled())
                m_buildTrack->SetDisabled(false);
            if (!globe.trackMode && m_buildTrack->IsChecked())
                m_buildTrack->Uncheck(false);
        }
    }
    if (m_moveLaputa) {
        if (globe.trackMode) {
            if (!m_moveLaputa->IsDisabled())
                m_moveLaputa->SetDisabled(true);
        } else {
            if (m_moveLaputa->IsDisabled())
                m_moveLaputa->SetDisabled(false);
            if (!globe.laputaPickMode && m_moveLaputa->IsChecked())
                m_moveLaputa->Uncheck(false);
        }
    }
}

void CGeosphereWnd::UpdateSpaceshipButtons()
{
    ShowWnd(m_spaceshipButton, m_stratGame->spaceshipConstructionWndEnabled);
    ShowWnd(m_moonButton, m_stratGame->moonMissionEnabled);
}

void CGeosphereWnd::UpdateTitle()
{
    if (!m_titleLabel)
        return;
    const olk::CLocString& wanted = m_stratGame->globeCaption;
    // A change is recognised by the key, not by the text. When the wanted key becomes empty, this
    // branch runs once with the empty caption, and the next call reaches the branch that hides the
    // label.
    if (!(m_title.GetKey() == wanted.GetKey())) {
        ShowWnd(m_titleLabel, true);
        m_titleLabel->SetModelAlpha(1.0f, false, false);
        m_title = wanted;
        m_titleLabel->SetCaption(m_title, false);
        int height = 0;
        if (CGUITextModel* text = m_titleLabel->GetTextModel()) {
            // The model has to be rebuilt with the new caption before its height is read, or the
            // height would belong to the old text.
            text->Rebuild();
            height = text->GetHeight();
        }
        // The label grows upwards by the text height. With a base height of 20 at y 700 and a text
        // of 30, it becomes 50 high at y 670, so position plus height stays 720. Starting from the
        // stored base values keeps successive titles from adding up.
        m_titleLabel->SetHeight(m_titleBaseHeight + height);
        m_titleLabel->SetModelSize(m_titleBaseHeight + height);
        m_titleLabel->SetPosY(m_titleBaseY - height);
    } else if (wanted.GetKey().IsEmpty()) {
        ShowWnd(m_titleLabel, false);
    }
}

void CGeosphereWnd::UpdateManagementControls()
{
    // The management screens open once one of the player's areas is a capital area.
    const bool capital = m_stratGame->strategicAI.player.OwnsCapitalArea();
    // This works in both directions: losing the last capital area disables the controls again.
    for (CGUIWnd* control : m_frame.management)
        EnableWnd(control, capital);
}

void CGeosphereWnd::UpdateArrival()
{
    CGUIWnd* arrival = m_frame.arrival;
    if (!arrival)
        return;
    // A negative time means that no arrival is pending; zero still shows the countdown.
    if (m_stratGame->myrmecolArrivalTime < 0) {
        ShowWnd(arrival, false);
        return;
    }
    olk::CLocString text;
    m_stratGame->FormatMyrmecolCountdown(text);
    SetShownText(m_frame.arrivalLabel, text.GetText());
    ShowWnd(arrival, true);
}

void CGeosphereWnd::UpdateControlView()
{
    // m_viewHidden wins over the selection, so a selected base alone does not bring the control
    // back.
    ShowWnd(m_frame.view, !m_viewHidden && GetGeosphere()->IsBaseSelected());
}
