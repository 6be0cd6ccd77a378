#include "game/equipgui/CDummyItemPanel.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"

#include <cstring>

CDummyItemPanel::CDummyItemPanel(CGUIWnd* parent) : CGUIControl(parent) {}

CDummyItemPanel::CDummyItemPanel(const CDummyItemPanel& source)
    : CGUIControl(source), m_picture(source.m_picture), m_hasItem(source.m_hasItem)
{
}

CDummyItemPanel::~CDummyItemPanel() = default;

const char* CDummyItemPanel::GetClassName() const
{
    return "CDummyItemPanel";
}

bool CDummyItemPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CDummyItemPanel") == 0;
}

bool CDummyItemPanel::IsDerivedFrom(const char* name) const
{
    // A control of the toolkit's trees: clones of the item templates that hold it copy it too.
    return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
}

CGUIControl* CDummyItemPanel::Clone()
{
    return new CDummyItemPanel(*this);
}

olk::CAString CDummyItemPanel::ShapePicture(const CItem* item, int variant)
{
    const Equipment* record = item ? item->GetRecord() : nullptr;
    const CShapeRecord* shape = record && g_GameConfigDB ? g_GameConfigDB->shapeTable.GetAt(record->shape) : nullptr;
    return shape ? shape->GetPictureName(variant) : olk::CAString();
}

void CDummyItemPanel::SetItem(const CItem* item, int id, bool draggable, int variant)
{
    SetName("ControlItem");
    SetTag(item ? id : -1);
    m_hasItem = item != nullptr;
    olk::CLocString text;
    if (item)
        text = item->GetName();
    SetCaption(text, false);
    SetTooltip(text);
    m_picture = ShapePicture(item, variant);
    if (!m_picture.IsEqual(""))
        SetModel(m_picture.c_str());
    SetDragEnabled(draggable && item != nullptr);
}

void CDummyItemPanel::SetUpControl(CGUIWnd* control, const CItem* item, int id, bool draggable)
{
    if (!control)
        return;
    if (control->IsClass("CDummyItemPanel")) {
        static_cast<CDummyItemPanel*>(control)->SetItem(item, id, draggable);
        return;
    }
    control->SetName("ControlItem");
    control->SetTag(item ? id : -1);
    control->SetDragEnabled(draggable && item != nullptr);
}
