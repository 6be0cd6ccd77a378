#pragma once

// An item shown in a control of the equipment screens: the item control of lists and inventories
// ("ControlItem") and the "DummyItem" placeholder of list entries. The item's model is drawn in the
// control's own 3D scene through the camera its equipment record names; an item whose record names
// no camera shows the flat picture of its shape instead. The control's data value is the item's
// id, its tooltip the item's name; the child icons "IconLoaded" and "IconLoadedPart" mark a loaded
// weapon. The control keeps no pointer to the item: items move between the store, the mouse bag,
// the soldiers and the ground while their controls live on. Owned by its parent. Main thread.

#include "game/equipgui/CScenePanel.h"
#include "olk/CAString.h"

class CItem;
class SceneNode;

class CDummyItemPanel : public CScenePanel
{
public:
    explicit CDummyItemPanel(CGUIWnd* parent);
    CDummyItemPanel(const CDummyItemPanel& source);
    ~CDummyItemPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // Loads the item's camera and creates its model in the scene (flag: the interface model);
    // nothing without an item. Without a camera the flat picture of its shape is shown.
    virtual void ShowItemModel(const CItem* item, bool flag);
    virtual void ClearModel();

    // The control shows the item anew in a fresh scene: name "ControlItem", the item's tag as data
    // (-1 without an item), its name as tooltip; selectable controls move with the left button.
    void SetItem(const CItem* item, bool selectable);
    void ShowIconLoaded(bool show);
    void ShowIconLoadedPart(bool show);
    // The slot kind an item control stands for by where it lies: 0 in the list "Store", 1 in
    // "ListboxAmmo", else the kind named by the slot control that holds it (39 for none).
    static int GetListKind(const CGUIWnd* control);
    // The picture of the item's shape in the variant (0 usable, 1 empty, 2 unusable); empty when
    // the configuration has none.
    static olk::CAString ShapePicture(const CItem* item, int variant);
    // The flat picture (a skin model) behind the item; an empty name clears it.
    void SetPicture(const char* picture);

    SceneNode* GetModelNode() const { return modelNode; }
    const olk::CAString& GetPictureName() const { return m_picture; }
    bool HasItem() const { return m_hasItem; }

protected:
    SceneNode* modelNode = nullptr;   // the scene's; null when no model is shown

private:
    void ShowChild(const char* name, bool show);

    olk::CAString m_picture;   // the flat picture shown in place of a model
    bool m_hasItem = false;
};
