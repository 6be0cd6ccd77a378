/*
 * Lets a status effect reach its unit, that unit's manager and character, and the icon slots of
 * the container, and builds its tooltip text. The lookups and icon calls start from the owner
 * link, so before linking the lookups give null and the icon calls do nothing. The tooltip helpers
 * need no owner.
 */
#include "game/units/auras/AuraMember.h"

#include "game/items/ItemServices.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/people/UnitTexts.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/auras/CAuraManager.h"

#include <cmath>
#include <cstdio>

CTactUnit* CAuraMember::Unit() const
{
    return m_owner ? m_owner->GetOwner() : nullptr;
}

CUnitMng* CAuraMember::Units() const
{
    CTactUnit* unit = Unit();
    return unit ? unit->GetUnitMng() : nullptr;
}

CCharacter* CAuraMember::Character() const
{
    CTactUnit* unit = Unit();
    CStratUnit* soldier = unit ? unit->GetStratUnit() : nullptr;
    return soldier ? soldier->GetCharacter() : nullptr;
}

void CAuraMember::ShowType(int type) const
{
    if (m_owner)
        m_owner->gui.AddSlot(type);
}

void CAuraMember::HideType(int type) const
{
    if (m_owner)
        m_owner->gui.RemoveSlot(type);
}

void CAuraMember::MarkChanged() const
{
    if (m_owner)
        m_owner->gui.MarkChanged();
}

void CAuraMember::TranslateTooltip(const char* key)
{
    // The key is stored in the tooltip first because the translation works on that same string in
    // place.
    tooltip = key;
    itemsvc::Translate(tooltip, "TactGameWnd");
}

void CAuraMember::FormatTooltipDouble(const char* key, const char16_t* fallback, double value)
{
    tooltip = key;
    FormatTranslated(tooltip, "TactGameWnd", "f", fallback, value);
}

void CAuraMember::InterruptUnit(bool force) const
{
    CTactUnit* unit = Unit();
    if (unit && unit->GetUnitMng())
        unit->GetUnitMng()->Stop(unit->id, force);
}

std::u16string OneDecimal(double value)
{
    char buffer[64];
    // An infinite or NaN value is written as "0.0", and a number too long for the buffer is cut,
    // still terminated.
    std::snprintf(buffer, sizeof buffer, "%.1f", std::isfinite(value) ? value : 0.0);
    std::u16string text;
    for (const char* p = buffer; *p; ++p)
        text.push_back(char16_t(static_cast<unsigned char>(*p)));
    return text;
}
