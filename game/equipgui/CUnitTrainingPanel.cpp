/*
 * Runs the training page of a unit: the trainings still open to him, the levels he has completed,
 * the requirements and description of the one picked, and the buttons that spend attribute points.
 * Refresh fills the list and the completed boxes, storing a pointer to the character's own
 * CUnitTraining in each entry; the selection handlers read it back and pass it to
 * ShowTrainingInfo. A list selection and a checked box exclude each other. UpdateAttributeBar
 * leaves each attribute's value as a tag on its icon, and ShowTrainingInfo compares requirements
 * with that tag, so the bars must be refreshed first. Starting and stopping act on the selected
 * list item.
 */
#include "game/equipgui/CUnitTrainingPanel.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/equipgui/PanelTexts.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

enum { EV_SELECTION = 3, EV_CLICK = 5, EV_CHECKED = 10, EV_UNCHECKED = 11 };

// The first index is the slot of a training, the second its level less one: "ControlTrain203"
// stands for level 3 of the second training. The bindings and the widget lookup both use this
// table.
const char* const BOX_NAMES[3][3] = {{"ControlTrain101", "ControlTrain102", "ControlTrain103"},
                                     {"ControlTrain201", "ControlTrain202", "ControlTrain203"},
                                     {"ControlTrain301", "ControlTrain302", "ControlTrain303"}};

CGUIWnd* Wnd(CGUIHierarchyObject* object)
{
    return CGUIWnd::AsWnd(object);
}

void SetShown(CGUIWnd* control, bool shown)
{
    if (!control)
        return;
    if (shown)
        control->Show();
    else
        control->Hide();
}

// The requirement of the Train_Level row of (type, level) for the attribute; 0 without one.
int Requirement(int type, int level, int attribute)
{
    // 0 means no requirement to the caller, so without a database the info area lists none.
    if (!g_GameConfigDB)
        return 0;
    for (const CTrainLevelRecord& row : g_GameConfigDB->trainLevelTable.Records()) {
        // The first row that matches both fields decides; later duplicates are never reached.
        if (row.trainingKind != type || row.level != level)
            continue;
        // The numbers follow the name arrays of the panel, from 0 for strength to 5 for
        // perception. A change of order there has to be made here too.
        switch (attribute) {
        case 0: return row.strength;
        case 1: return row.agility;
        case 2: return row.dexterity;
        case 3: return row.willpower;
        case 4: return row.intelligence;
        case 5: return row.perception;
        default: return 0;
        }
    }
    return 0;
}

olk::CWString Translated(const char* section, const char* key)
{
    return TranslatedText(section, key).GetText();
}

// The game's standard message dialog; true when the answer holds No.
bool AnsweredNo(const char* captionKey, const char* bodyKey, int flags)
{
    // Both texts stay in locals because the dialog is given their raw buffers, which must live
    // until it returns.
    const olk::CWString caption = Translated("ScrollDialogWnd", captionKey);
    const olk::CWString body = Translated("ScrollDialogWnd", bodyKey);
    return (IStratServices::Get().ShowMessageDialog(flags, 4, caption.GetBuffer(), body.GetBuffer()) & 8) != 0;
}

}   // namespace

// This array and the four after it share one index, the attribute number that CCharacter and
// Requirement also take. The order on screen is a separate matter, kept in SHOWN_ORDER.
const char* const CUnitTrainingPanel::UP_BUTTONS[ATTRIBUTES] = {"ButtonLevelUpStr", "ButtonLevelUpAgi",
                                                                "ButtonLevelUpDex", "ButtonLevelUpWil",
                                                                "ButtonLevelUpInt", "ButtonLevelUpPer"};
const char* const CUnitTrainingPanel::DOWN_BUTTONS[ATTRIBUTES] = {"ButtonLevelDownStr", "ButtonLevelDownAgi",
                                                                  "ButtonLevelDownDex", "ButtonLevelDownWil",
                                                                  "ButtonLevelDownInt", "ButtonLevelDownPer"};
const char* const CUnitTrainingPanel::BARS[ATTRIBUTES] = {"ProgressLevelStr", "ProgressLevelAgi", "ProgressLevelDex",
                                                          "ProgressLevelWil", "ProgressLevelInt", "ProgressLevelPer"};
const char* const CUnitTrainingPanel::CONTAINERS[ATTRIBUTES] = {"ContainerStrength",  "ContainerAgility",
                                                                "ContainerDexterity", "ContainerWillpower",
                                                                "ContainerIntelligence", "ContainerPerception"};
const char* const CUnitTrainingPanel::ATTRIBUTE_KEYS[ATTRIBUTES] = {"ID_STRENGTH", "ID_AGILITY", "ID_DEXTERITY",
                                                                    "ID_WILLPOWER", "ID_INTELLIGENCE",
                                                                    "ID_PERCEPTION"};

CUnitTrainingPanel::CUnitTrainingPanel(CGUIWnd* parent) : TBoundPanel<CGUIControl>(parent)
{
    BuildBindings();
}

// As the links alone are copied, the copy has no list, boxes or buttons until its own BindControls
// has run.
CUnitTrainingPanel::CUnitTrainingPanel(const CUnitTrainingPanel& source)
    : TBoundPanel<CGUIControl>(source), m_rules(source.m_rules), m_host(source.m_host)
{
    BuildBindings();
}

CUnitTrainingPanel::~CUnitTrainingPanel() = default;

const char* CUnitTrainingPanel::GetClassName() const
{
    return "CUnitTrainingPanel";
}

bool CUnitTrainingPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CUnitTrainingPanel") == 0;
}

bool CUnitTrainingPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CUnitTrainingPanel::Clone()
{
    return new CUnitTrainingPanel(*this);
}

void CUnitTrainingPanel::BuildBindings()
{
    Bind(EV_CLICK, "ButtonStartTrain", &CUnitTrainingPanel::StartTraining);
    Bind(EV_CLICK, "ButtonStopTrain", &CUnitTrainingPanel::StopTraining);
    Bind(EV_SELECTION, "ListboxAvailTrains", &CUnitTrainingPanel::OnTrainingSelected);
    Bind(EV_CLICK, "ButtonLevelUp", &CUnitTrainingPanel::ConfirmDistribution);
    for (int attribute : SHOWN_ORDER) {
        // The attribute number is captured by value, because the handler is called long after the
        // loop variable is gone.
        BindHandler(EV_CLICK, UP_BUTTONS[attribute], [attribute](CGUICmdTarget& target, CGUIHierarchyObject*) {
            static_cast<CUnitTrainingPanel&>(target).RaiseAttribute(attribute);
            return 0;
        });
        BindHandler(EV_CLICK, DOWN_BUTTONS[attribute], [attribute](CGUICmdTarget& target, CGUIHierarchyObject*) {
            static_cast<CUnitTrainingPanel&>(target).LowerAttribute(attribute);
            return 0;
        });
    }
    // Checking and unchecking lead to the same handler, which asks the box for its state to tell
    // them apart.
    for (int event : {EV_CHECKED, EV_UNCHECKED})
        for (const auto& slot : BOX_NAMES)
            for (const char* box : slot)
                Bind(event, box, &CUnitTrainingPanel::OnCompletedTrainingToggled);
}

void CUnitTrainingPanel::BindControls()
{
    CGUIHierarchyObject* list = FindChild("ListboxAvailTrains");
    // A control of that name but of another class counts as no list, since the cast is unchecked.
    m_list = list && (list->IsClass("CGUIListBox") || list->IsDerivedFrom("CGUIListBox"))
                 ? static_cast<CGUIListBox*>(list)
                 : nullptr;
    m_itemTemplate = m_list ? Wnd(m_list->FindChild("Training")) : nullptr;
    m_completed = Wnd(FindChild("ContainerCompleteTrains"));
    for (int k = 0; k < 3; ++k) {
        char name[32];
        // Gives "ContainerCompleteTrain01" to "ContainerCompleteTrain03"; the names count from 1,
        // the array from 0.
        std::snprintf(name, sizeof name, "ContainerCompleteTrain%02d", k + 1);
        m_completedSlots[k] = Wnd(FindChild(name));
        for (int b = 0; b < 3; ++b)
            m_completedBoxes[k][b] = Wnd(FindChild(BOX_NAMES[k][b]));
    }
    m_start = Wnd(FindChild("ButtonStartTrain"));
    m_stop = Wnd(FindChild("ButtonStopTrain"));
    // This is the block around the number. The points are written into its child "Label", so
    // hiding the block hides both.
    CGUIWnd* levelUps = Wnd(FindChild("LabelLevelUps"));
    m_pointsLabel = levelUps;
    m_confirm = Wnd(FindChild("ButtonLevelUp"));
    for (int i = 0; i < ATTRIBUTES; ++i) {
        m_up[i] = Wnd(FindChild(UP_BUTTONS[i]));
        m_down[i] = Wnd(FindChild(DOWN_BUTTONS[i]));
    }
}

// Asked for on each use and not kept, since the career page can dismiss a unit and a stored
// pointer would then dangle.
CStratUnit* CUnitTrainingPanel::CurrentUnit() const
{
    return m_rules ? m_rules->GetActiveUnit() : nullptr;
}

void CUnitTrainingPanel::ShowStartStop(bool start, bool stop)
{
    SetShown(m_start, start);
    SetShown(m_stop, stop);
}

void CUnitTrainingPanel::Refresh(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    // A drone has no trainings, so the list, the completed ones, the buttons and the info area are
    // all cleared, or they would still show the soldier picked before.
    if (unit->IsDrone()) {
        SetShown(m_completed, false);
        SetShown(m_list, false);
        ShowStartStop(false, false);
        ShowTrainingInfo(nullptr, 0);
        return;
    }
    SetShown(m_completed, true);
    SetShown(m_list, true);
    FillTrainingList(*unit->GetCharacter());
    FillCompletedTrainings(*unit->GetCharacter());
    // This writes the status of the equipment state's active unit, whichever unit was passed in.
    RefreshCareerStatus();
}

void CUnitTrainingPanel::RefreshFromActiveUnit()
{
    if (m_rules && m_rules->barracks)
        Refresh(m_rules->barracks->GetActiveUnit());
}

void CUnitTrainingPanel::FillTrainingList(CCharacter& c)
{
    if (!m_list)
        return;
    m_list->Clear();
    // Has to come before the loop, which filters by level and picks the icons from it.
    c.trainings.RecountLevels();
    CGUIControl* marked = nullptr;
    for (CUnitTraining& e : c.trainings.trainings) {
        // Level 3 is the last one, so there is nothing left to train; such a training shows only
        // among the completed ones.
        if (e.level >= 3)
            continue;
        const bool ok = c.trainings.CanStartTraining(e);
        CGUIControl* item = m_list->AddItem("Training", "Training", olk::CLocString(), false, false, -1);
        if (!item)
            break;   // no template: the definition lists no trainings
        // The item keeps the address of the element inside the character's own container. Once
        // that container changes or the character goes, the list must be refilled before an item
        // is used again.
        item->SetUserData(&e);
        if (CGUIWnd* name = Wnd(item->FindChild("ControlTrainName"))) {
            name->SetCaption(e.GetName(), false);
            // Shows the level being worked towards: a training at level 1 gets the icon of level
            // 2.
            name->SetModel(e.GetIconFile(e.level + 1).c_str());
        }
        CGUIWnd* bar = Wnd(item->FindChild("ProgressTraining"));
        // The bar has three states: filled to the progress for a training under way, empty for one
        // that could start, and hidden for one that can't. The entry under way is remembered for
        // the selection; with several, the last one wins.
        if (ok && e.improving) {
            SetBarFill(bar, nullptr, e.GetProgressPercent());
            SetShown(bar, true);
            marked = item;
        } else if (ok) {
            SetBarFill(bar, nullptr, 0);
            SetShown(bar, true);
        } else {
            SetShown(bar, false);
        }
    }
    m_list->UpdateLayout();
    m_list->ResetScroll();
    if (marked) {
        m_list->SelectItemObject(marked, true);
    } else {
        // With nothing under way nothing gets selected, so the buttons and the info of the earlier
        // selection are cleared by hand.
        ShowStartStop(false, false);
        ShowTrainingInfo(nullptr, 0);
    }
}

void CUnitTrainingPanel::FillCompletedTrainings(CCharacter& c)
{
    std::vector<CUnitTraining*> started;
    c.trainings.GetStartedTrainings(started);
    for (size_t k = 0; k < 3; ++k) {
        // Only the first three started trainings have a slot. With fewer, the pointer is null and
        // both the slot and its boxes are hidden.
        CUnitTraining* t = k < started.size() ? started[k] : nullptr;
        if (m_completedSlots[k]) {
            if (t)
                m_completedSlots[k]->SetCaption(t->GetName(), false);
            SetShown(m_completedSlots[k], t != nullptr);
        }
        for (int b = 0; b < 3; ++b) {
            CGUIWnd* box = m_completedBoxes[k][b];
            if (!box)
                continue;
            const int level = b + 1;
            // A box shows only for a level already reached: at level 2 the first two boxes show
            // and the third hides.
            if (!t || t->level < level) {
                box->Hide();
                continue;
            }
            if (CGUIWnd* icon = Wnd(box->FindChild("Icon"))) {
                icon->SetModel(t->GetIconFile(level).c_str());
                icon->SetTooltip(t->GetLevelText(level));
            }
            // The tag and the user data are what OnCompletedTrainingToggled reads back as level
            // and training; both must be set before the box can be clicked.
            box->SetTag(level);
            box->SetUserData(t);
            box->Show();
        }
    }
}

void CUnitTrainingPanel::UncheckAllCompleted()
{
    for (auto& slot : m_completedBoxes)
        for (CGUIWnd* box : slot)
            if (CGUICheckBox* check = CGUICheckBox::AsCheckBox(box))
                check->SetChecked(false, false);
}

void CUnitTrainingPanel::OnTrainingSelected(CGUIHierarchyObject*)
{
    // The info area describes one thing at a time, so picking from the list drops any checked box.
    UncheckAllCompleted();
    CStratUnit* unit = CurrentUnit();
    CGUIControl* item = m_list ? m_list->GetSelectedItem() : nullptr;
    auto* e = item ? static_cast<CUnitTraining*>(item->GetUserData()) : nullptr;
    if (!item || !unit || !e || !unit->GetCharacter()) {
        ShowStartStop(false, false);
        ShowTrainingInfo(nullptr, 0);
        return;
    }
    CCharacter& c = *unit->GetCharacter();
    // A training that is running can only be stopped. A paused one falls to the other branch and
    // may be started again, provided no other training is running and CanStartTraining agrees.
    if (e->improving && !e->paused) {
        ShowStartStop(false, true);
    } else {
        SetShown(m_stop, false);
        SetShown(m_start, !unit->IsDrone() && !c.trainings.IsTraining() && c.trainings.CanStartTraining(*e));
    }
    // Describes the next level, the one this training would lead to: for a training at level 0
    // that is level 1.
    ShowTrainingInfo(e, e->level + 1);
}

void CUnitTrainingPanel::OnCompletedTrainingToggled(CGUIHierarchyObject* sender)
{
    CGUICheckBox* box = CGUICheckBox::AsCheckBox(sender);
    if (!box)
        return;
    if (box->IsChecked()) {
        // This clears the sender as well, so it has to be checked again right after. Together the
        // two calls make the nine boxes behave like radio buttons that can also be switched off.
        UncheckAllCompleted();
        box->SetChecked(true, false);
        ShowTrainingInfo(static_cast<CUnitTraining*>(box->GetUserData()), box->GetTag());
        // Start and Stop work on the selected list item, so without one they do nothing.
        if (m_list)
            m_list->SelectItem(-1, false);
    } else {
        UncheckAllCompleted();
        ShowTrainingInfo(nullptr, 0);
    }
}

// Scales a requirement to the bar's 0 to 100: 5000 gives 500000 / 19999 = 25, and 30000 gives 150,
// cut to 100. The product is formed in int, so the requirement must not exceed 21474836.
int CUnitTrainingPanel::RequirementPercent(int required)
{
    return std::clamp(required * 100 / 19999, 0, 100);
}

// Fills the info area for one training and one level; a null training empties it. The list passes
// the level still to be reached, a completed box the level it stands for.
void CUnitTrainingPanel::ShowTrainingInfo(CUnitTraining* e, int level)
{
    CGUIWnd* ownIcons[ATTRIBUTES] = {};
    for (int i = 0; i < ATTRIBUTES; ++i) {
        CGUIWnd* bar = Wnd(FindChild(BARS[i]));
        CGUIHierarchyObject* box = bar ? bar->GetParent() : nullptr;
        ownIcons[i] = box ? Wnd(box->FindDirectChild("ControlIconName")) : nullptr;
        // The selected state marks an attribute that is too low. All six marks are cleared first,
        // or those of the previous training would stay on attributes this one doesn't ask for.
        if (ownIcons[i])
            ownIcons[i]->SetSelectedState(false);
    }
    CGUIWnd* name = Wnd(FindChild("LabelTrainingName"));
    CGUIWnd* reqs = Wnd(FindChild("PanelReqs"));
    if (e) {
        if (name)
            name->SetCaption(e->GetName(), false);
        SetShown(name, true);
        SetShown(reqs, true);
        int shown = 0;
        for (int t : SHOWN_ORDER) {
            const int u = Requirement(e->type, level, t);
            // Skips attributes without a requirement and stops at three, the number of containers.
            // Since the loop follows SHOWN_ORDER, the first three in screen order are the ones
            // shown.
            if (u <= 0 || shown >= 3)
                continue;
            char containerName[24];
            std::snprintf(containerName, sizeof containerName, "%s%d", "Container", shown + 1);
            // Counted before the container is looked up, so a missing container still uses up its
            // number and the hiding loop below starts at the right one.
            ++shown;
            CGUIWnd* container = reqs ? Wnd(reqs->FindDirectChild(containerName)) : nullptr;
            if (!container)
                continue;
            CGUIWnd* icon = Wnd(container->FindChild("ControlIconName"));
            // Strictly lower: with a requirement of 5000, a value of 4999 is marked and 5000 is
            // not. If the attribute's own icon is missing there is nothing to compare, and no mark
            // is set.
            const bool below = ownIcons[t] && ownIcons[t]->GetTag() < u;
            if (icon)
                icon->SetSelectedState(below);
            if (ownIcons[t])
                ownIcons[t]->SetSelectedState(below);
            SetChildText(container, "LabelLevel", FormatSkillLevelText(u), true);
            SetBarFill(Wnd(container->FindChild("ProgressLevel")), nullptr, RequirementPercent(u));
            if (icon) {
                icon->SetCaption(TranslatedText("TeamManagementWnd", ATTRIBUTE_KEYS[t]), false);
                // The picture is borrowed from the unit's own attribute display, so both places
                // show the same icon without a second list of model paths.
                CGUIWnd* own = Wnd(FindChild(CONTAINERS[t]));
                CGUIWnd* ownIcon = own ? Wnd(own->FindChild("ControlIconName")) : nullptr;
                if (ownIcon)
                    icon->SetModel(ownIcon->GetModelName().c_str());
            }
            container->Show();
        }
        // Hides what an earlier training may have left: with one requirement shown, Container2 and
        // Container3 go.
        for (int k = shown + 1; k <= 3; ++k) {
            char containerName[24];
            std::snprintf(containerName, sizeof containerName, "%s%d", "Container", k);
            SetShown(reqs ? Wnd(reqs->FindDirectChild(containerName)) : nullptr, false);
        }
    } else {
        SetShown(name, false);
        SetShown(reqs, false);
    }
    CGUIHierarchyObject* descObject = FindChild("ListboxTrainingDesc");
    if (descObject && (descObject->IsClass("CGUIListBox") || descObject->IsDerivedFrom("CGUIListBox"))) {
        auto* desc = static_cast<CGUIListBox*>(descObject);
        desc->Clear();
        if (e)
            if (CGUIControl* text = desc->AddItem("Text", "Text", e->GetLevelText(level), true, false, -1)) {
                // The order matters: the text is measured after its caption is refreshed, and the
                // list is laid out after the item has its new height. Otherwise the layout would
                // use the old one.
                text->RefreshCaption();
                text->SetHeight(text->GetTextHeight());
                desc->UpdateLayout();
            }
        desc->ResetScroll();
    }
}

void CUnitTrainingPanel::StartTraining(CGUIHierarchyObject*)
{
    CStratUnit* unit = CurrentUnit();
    if (!unit || !unit->GetCharacter())
        return;
    CCharacter& c = *unit->GetCharacter();
    // Only one training runs at a time. If one is already under way, the button is out of date and
    // is just hidden.
    if (c.trainings.IsTraining()) {
        SetShown(m_start, false);
        return;
    }
    CGUIControl* item = m_list ? m_list->GetSelectedItem() : nullptr;
    if (!item)
        return;
    if (auto* e = static_cast<CUnitTraining*>(item->GetUserData())) {
        // A wounded soldier can't begin training. The dialog only informs, so its answer is
        // ignored and nothing has changed when it closes.
        if (c.health.GetDamageLayer(1) > 0) {
            const olk::CWString caption = Translated("ScrollDialogWnd", "ID_CAPTION_TEXT_CAN_NOT_TRAIN");
            const olk::CWString body = Translated("ScrollDialogWnd", "ID_BODY_TEXT_CAN_NOT_TRAIN");
            IStratServices::Get().ShowMessageDialog(0x20400, 4, caption.GetBuffer(), body.GetBuffer());
            return;
        }
        ShowStartStop(false, true);
        // A paused training only loses its pause and goes on from where it stood; StartImproving
        // is for one not yet begun.
        if (e->improving)
            e->paused = false;
        else
            e->StartImproving();
        CBarracks* barracks = m_rules ? m_rules->barracks : nullptr;
        if (barracks && barracks->IsInSquadOrTokenSquad(unit->id)) {
            // Read before TakeOutForTraining, which changes the very membership asked about. Only
            // a member of the active squad needs his face removed; one from a token squad is just
            // taken out.
            const bool inActiveSquad = barracks->IsInSquad(unit->id);
            barracks->TakeOutForTraining(unit->id);
            if (inActiveSquad && m_host)
                m_host->RemoveFaceOfUnit(unit);
        }
        RefreshCareerStatus();
    }
    if (m_host)
        m_host->RefreshFaceIcons(unit);
}

void CUnitTrainingPanel::StopTraining(CGUIHierarchyObject*)
{
    CStratUnit* unit = CurrentUnit();
    CGUIControl* item = m_list ? m_list->GetSelectedItem() : nullptr;
    if (!item || !unit)
        return;
    // Asked before anything changes, so the answer No leaves the training running.
    if (AnsweredNo("ID_CAPTION_TEXT_STOP_TRAINING", "ID_BODY_TEXT_STOP_TRAINING", 0x2000C))
        return;
    ShowStartStop(true, false);
    if (auto* e = static_cast<CUnitTraining*>(item->GetUserData())) {
        e->Stop();
        // Refills the list, so the item fetched above must not be used after this call. The list
        // selection and the buttons are worked out anew.
        Refresh(unit);
    }
    if (m_host)
        m_host->RefreshFaceIcons(unit);
}

void CUnitTrainingPanel::RaiseAttribute(int attribute)
{
    CStratUnit* unit = CurrentUnit();
    if (!unit || !unit->GetCharacter())
        return;
    // The character changes first, because the bar, the other panel and the buttons all read their
    // values from it.
    unit->GetCharacter()->RaiseAttribute(attribute);
    UpdateAttributeBar(attribute, true);
    RedrawAttrsPanelBars();
    UpdateAttributeButtons(unit);
}

void CUnitTrainingPanel::LowerAttribute(int attribute)
{
    CStratUnit* unit = CurrentUnit();
    if (!unit || !unit->GetCharacter())
        return;
    // The button for this shows only while the attribute has points not yet confirmed; see
    // UpdateAttributeButtons.
    unit->GetCharacter()->LowerAttribute(attribute);
    UpdateAttributeBar(attribute, true);
    RedrawAttrsPanelBars();
    UpdateAttributeButtons(unit);
}

void CUnitTrainingPanel::ConfirmDistribution(CGUIHierarchyObject*)
{
    CStratUnit* unit = CurrentUnit();
    if (!unit || !unit->GetCharacter())
        return;
    unit->GetCharacter()->ConfirmDistribution();
    RedrawAttrsPanelBars();
    UpdateAttributeButtons(unit);
    // The list is filled again so that CanStartTraining is asked anew for each training after the
    // points have been confirmed.
    FillTrainingList(*unit->GetCharacter());
}

void CUnitTrainingPanel::UpdateAttributeButtons(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    const CCharacter& c = *unit->GetCharacter();
    // The points still to spend; the next value is the number there were to hand out. With 2 of 3
    // left, one is spent but not confirmed, so Confirm shows; with 3 of 3 it hides.
    const int a = c.pointToDistributeCount;
    const int b = c.pointToDistributeCountTotal;
    const bool drone = unit->IsDrone();
    if (drone) {
        SetShown(m_pointsLabel, false);
        SetShown(m_confirm, false);
    } else {
        SetChildText(m_pointsLabel, "Label", FormatInt(u"%d", a));
        SetShown(m_confirm, a < b);
    }
    // With no points to hand out, the plus and minus buttons all go, and the tutorial below isn't
    // triggered.
    if (b <= 0 || drone) {
        for (int i = 0; i < ATTRIBUTES; ++i) {
            SetShown(m_up[i], false);
            SetShown(m_down[i], false);
        }
        return;
    }
    // Reached only for a soldier with points to hand out. The test keeps an entry already
    // processed from being triggered again on later updates.
    if (g_GameConfigDB && !g_GameConfigDB->tutorialList.IsProcessed(5))
        g_GameConfigDB->tutorialList.Trigger(5);
    CCharacter& character = *unit->GetCharacter();
    for (int i : SHOWN_ORDER) {
        const CUnitAttribute& attribute = character.GetAttribute(i);
        // Minus needs a total above the committed one, so only points not yet confirmed can be
        // taken back. Plus needs a point left and a level of 6 or less. With no points left, minus
        // can still show.
        SetShown(m_down[i], attribute.GetCommittedTotal() < attribute.GetTotal(true));
        SetShown(m_up[i], !(a <= 0 || attribute.GetDistLevel() > 6));
    }
}

void CUnitTrainingPanel::RefreshAttributeBars(CStratUnit* unit)
{
    if (!unit || !unit->GetCharacter())
        return;
    // The number is written once here, so the loop passes false to keep each bar from writing it
    // again. The bars read the active unit themselves, so the argument should be that same unit.
    SetChildText(m_pointsLabel, "Label", FormatInt(u"%d", unit->GetCharacter()->pointToDistributeCount));
    for (int i : SHOWN_ORDER)
        UpdateAttributeBar(i, false);
}

void CUnitTrainingPanel::UpdateAttributeBar(int attribute, bool withLabel)
{
    CStratUnit* unit = CurrentUnit();
    if (!unit || !unit->GetCharacter() || attribute < 0 || attribute >= ATTRIBUTES)
        return;
    CCharacter& c = *unit->GetCharacter();
    if (withLabel)
        SetChildText(m_pointsLabel, "Label", FormatInt(u"%d", c.pointToDistributeCount));
    const CUnitAttribute& value = c.GetAttribute(attribute);
    const int v = value.GetTotal(true);
    if (CGUIWnd* bar = Wnd(FindChild(BARS[attribute]))) {
        SetBarFill(bar, nullptr, CUnitAttrsPanel::LevelPercent(v));
        if (CGUIHierarchyObject* box = bar->GetParent()) {
            // The tag is where ShowTrainingInfo finds the value to compare with a requirement. It
            // is set only if the bar exists, because the icon is looked up through the bar's
            // parent.
            if (CGUIWnd* icon = Wnd(box->FindDirectChild("ControlIconName")))
                icon->SetTag(v);
            SetChildText(Wnd(box), "LabelLevel", value.GetText());
        }
    }
    RedrawInventoryLoad();
}

void CUnitTrainingPanel::RedrawAttrsPanelBars()
{
    CUnitAttrsPanel* attrs = m_host ? m_host->GetAttrsPanel() : nullptr;
    if (attrs)
        attrs->RefreshSkillBars(CurrentUnit());
}

void CUnitTrainingPanel::RedrawInventoryLoad()
{
    // The inventory panel's load display follows once the window links one.
}

// The two pages meet only through the host. Just the status line is redrawn, as that is the part a
// training started or stopped here alters at once.
void CUnitTrainingPanel::RefreshCareerStatus()
{
    CUnitCareerPanel* career = m_host ? m_host->GetCareerPanel() : nullptr;
    CStratUnit* unit = CurrentUnit();
    if (career && unit && unit->GetCharacter())
        career->RefreshStatus(*unit->GetCharacter());
}
