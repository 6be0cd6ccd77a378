/*
 * Keeps a unit's status types in display order and looks up what a type shows. AddSlot first
 * removes the type, so a list built by it holds a type once and a renewed status moves to the end;
 * both changes raise slotChanged. A slot stores the type number, and its tooltip text is fetched
 * from the owning aura manager at the time of reading.
 */
#include "game/units/presentation/CAuraManagerGUI.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/TactStory.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"

#include <iterator>

namespace {

// The position is the status type, so entries must keep their places: 19 is "quickened", while 0
// and 25 to 27 have no member.
constexpr const char* MEMBERS[] = {
    nullptr,          "incapacitated", "burning",      "stunned",       "blinded",        "poisoned",
    "confused",       "controlled",    "paralyzed",    "skillBonused",  "cloaked",        "stabilised",
    "empShocked",     "hitBonused",    "dmgBonused",   "interferred",   "panicked",       "healBonused",
    "stealthBonused", "quickened",     "willForced",   "safetyNetted",  "psiProtected",   "syphoned",
    "controlling",    nullptr,         nullptr,        nullptr,         "leadershipped",  "enemyBonused"};

}   // namespace

const char* CAuraManagerGUI::MemberName(int type)
{
    return type >= 0 && type < int(std::size(MEMBERS)) ? MEMBERS[type] : nullptr;
}


int CAuraManagerGUI::GetSlotType(int index) const
{
    return index >= 0 && index < GetSlotCount() ? slots[size_t(index)].state : 0;
}

const olk::CWString& CAuraManagerGUI::GetSlotText(int index) const
{
    // Static because the method returns a reference, which must stay valid after the call.
    static const olk::CWString none;
    if (index < 0 || index >= GetSlotCount() || !m_owner)
        return none;
    const olk::CLocString* tooltip = m_owner->GetStatusTooltip(slots[size_t(index)].state);
    return tooltip ? tooltip->GetText() : none;
}

void CAuraManagerGUI::RemoveSlot(int type)
{
    slotChanged = true;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].state == type) {
            slots.erase(slots.begin() + long(i));
            return;
        }
}

void CAuraManagerGUI::AddSlot(int type)
{
    // With types 2, 5, 3 in the list, adding 5 leaves 2, 3, 5.
    RemoveSlot(type);
    Slot slot;
    slot.state = type;
    slots.push_back(slot);
    GiveStatusHint();
}

// Runs on each AddSlot; the tutorial list's processed mark is what stops a repeat. A missing link
// on the way from owner to game ends it quietly.
void CAuraManagerGUI::GiveStatusHint() const
{
    CTactUnit* unit = m_owner ? m_owner->GetOwner() : nullptr;
    if (!unit || !unit->IsPlayerControlled())
        return;
    CTactGame* game = unit->GetUnitMng() ? unit->GetUnitMng()->GetGame() : nullptr;
    const STactMissionFacts* facts = game ? game->GetMissionFacts() : nullptr;
    CTutorialList* tutorials = game ? game->GetTutorialList() : nullptr;
    if (!facts || !tutorials || facts->storyOrigin == HINTLESS_STORY_ORIGIN)
        return;
    if (tutorials->IsValidIndex(STATUS_HINT) && !tutorials->IsProcessed(STATUS_HINT))
        tutorials->Trigger(STATUS_HINT);
}
