#include "game/equipgui/CDummyItemPanel.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/core/GameConfigDB.h"
#include "game/equipgui/InventoryGrid.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CEquipmentManager.h"

#include <cstring>

CDummyItemPanel::CDummyItemPanel(CGUIWnd* parent) : CScenePanel(parent, 1) {}

// The copy shows no model until an item is set on it.
CDummyItemPanel::CDummyItemPanel(const CDummyItemPanel& source)
    : CScenePanel(source), m_picture(source.m_picture), m_hasItem(source.m_hasItem)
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
    return (name && (std::strcmp(name, "CScenePanel") == 0 || std::strcmp(name, "CGUIControl") == 0)) ||
           CScenePanel::IsDerivedFrom(name);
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

void CDummyItemPanel::ShowItemModel(const CItem* item, bool flag)
{
    if (!item)
        return;
    const olk::CAString camera = item->GetCameraName();
    if (camera.IsEmpty()) {
        // No camera to look at a model through: the shape's flat picture stands in.
        m_picture = ShapePicture(item, 0);
        if (!m_picture.IsEmpty())
            SetModel(m_picture.c_str());
    } else if (sceneObject.GetScene()) {
        sceneObject.LoadCamera(camera, nullptr);
        modelNode = const_cast<CItem*>(item)->CreateModel(&sceneObject, nullptr, "", flag, -1, 0, false, 0);
    }
    ShowIconLoaded(false);
    ShowIconLoadedPart(false);
}

void CDummyItemPanel::ClearModel()
{
    if (!modelNode)
        return;
    sceneObject.DeleteNode(modelNode);
    modelNode = nullptr;
}

void CDummyItemPanel::SetItem(const CItem* item, bool selectable)
{
    // A fresh scene: the previous item's model and camera go with the old one.
    sceneObject.DestroyScene();
    modelNode = nullptr;
    sceneObject.CreateScene();
    sceneObject.SetupDefaultLights();
    if (!m_picture.IsEmpty()) {
        m_picture = olk::CAString();
        SetModel("");
    }
    m_hasItem = item != nullptr;
    ShowItemModel(item, true);
    olk::CLocString text;
    if (item)
        text = item->GetName();
    SetTooltip(text);
    SetName("ControlItem");
    SetTag(item ? item->tagId : -1);
    if (selectable) {
        SetMoveEnabled(true, 0);
        SetDragEnabled(true);
    } else {
        SetMoveEnabled(false);
    }
    ShowIconLoaded(false);
    ShowIconLoadedPart(false);
}

void CDummyItemPanel::SetPicture(const char* picture)
{
    m_picture = picture ? picture : "";
    SetModel(m_picture.c_str());
}

void CDummyItemPanel::ShowChild(const char* name, bool show)
{
    CGUIWnd* child = AsWnd(FindDirectChild(name));
    if (!child)
        return;
    if (show)
        child->Show();
    else
        child->Hide();
}

void CDummyItemPanel::ShowIconLoaded(bool show)
{
    ShowChild("IconLoaded", show);
}

void CDummyItemPanel::ShowIconLoadedPart(bool show)
{
    ShowChild("IconLoadedPart", show);
}

int CDummyItemPanel::GetListKind(const CGUIWnd* control)
{
    // An item control of a list lies in its entry, which lies in the list's item container.
    // The walk ends at the root, which is its own parent.
    for (const CGUIHierarchyObject* up = control ? control->GetParent() : nullptr; up;
         up = up->IsRoot() ? nullptr : up->GetParent()) {
        const char* name = up->GetNameText();
        if (name && std::strcmp(name, "Store") == 0)
            return 0;
        if (name && std::strcmp(name, "ListboxAmmo") == 0)
            return 1;
    }
    const CGUIHierarchyObject* slot = control ? control->GetParent() : nullptr;
    // In a soldier's grid the control lies in a square, and the square in its slot's control.
    int x = 0, y = 0;
    if (slot && ParseGridSquareName(slot->GetNameText(), x, y))
        slot = slot->GetParent();
    return slot ? CEquipmentManager::FindSlotKind(slot->GetNameText()) : 39;
}
