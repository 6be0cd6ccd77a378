#include "game/equipgui/CEquipPanel.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The block holds the page's controls: the panel is their container.
CEquipPanel::CEquipPanel(CGUIWnd* parent) : CGUIControl(parent)
{
    MakeContainer();
}

CEquipPanel::CEquipPanel(const CEquipPanel& source)
    : CGUIControl(source), m_equipment(source.m_equipment), m_flag(source.m_flag)
{
}

CEquipPanel::~CEquipPanel() = default;

const char* CEquipPanel::GetClassName() const
{
    return "CEquipPanel";
}

bool CEquipPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CEquipPanel") == 0;
}

bool CEquipPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CEquipPanel::Clone()
{
    return new CEquipPanel(*this);
}

void CEquipPanel::SetEquipment(CEquipmentManager* equipment, bool flag)
{
    m_equipment = equipment;
    m_flag = flag;
}

void CEquipPanel::ShowItem(const CItem* item, const CItem* second, bool flag)
{
    (void)second;
    m_flag = flag;
    olk::CLocString text;
    if (item)
        text = item->GetName();
    SetCaption(text, false);
}

void CEquipPanel::ShowArmourProtection(const Equipment* record)
{
    CGUIWnd* container = AsWnd(FindChild("ContainerArmor"));
    if (!container)
        return;
    const Armours* armour = record ? record->armour.get() : nullptr;
    for (int kind = 1; kind <= 5; ++kind) {
        CGUIWnd* label = AsWnd(container->FindChild(ARMOUR_LABELS[kind - 1]));
        if (!label)
            continue;
        std::u16string text;
        if (armour) {
            char number[32];
            std::snprintf(number, sizeof number, "%d", int(std::lround(armour->MeanProtection(kind))));
            for (const char* c = number; *c; ++c)
                text += char16_t(*c);
        }
        olk::CLocString caption;
        caption.SetText(olk::CWString(text.c_str()));
        label->SetCaption(caption, false);
    }
}
