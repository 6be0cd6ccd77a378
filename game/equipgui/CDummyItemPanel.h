#pragma once

// An item shown as a small control of the equipment and spaceship screens: the control that the
// "DUMMY_ITEM_PANEL" (and, until the full item view exists, "ITEM_PANEL") definition blocks make.
// The item set-up names the control "ControlItem", keeps the item's id as its data, shows the item's
// name as its text and tooltip, the picture of the item's shape when the configuration has one, and
// sets or clears its draggable flag. The control keeps no pointer to the item: items move between
// the store, the mouse bag and the ship while their controls live on. Lists clone it with their item
// templates. Owned by its parent. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"
#include "olk/CAString.h"

class CItem;

class CDummyItemPanel : public CGUIControl
{
public:
    explicit CDummyItemPanel(CGUIWnd* parent);
    CDummyItemPanel(const CDummyItemPanel& source);
    ~CDummyItemPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // Shows the item (none: an empty control) with the id given as its data; picture variant 0
    // normal, 1 empty, 2 unusable.
    void SetItem(const CItem* item, int id, bool draggable, int variant = 0);
    // The item set-up on any control of an item template: an item panel shows the item, another
    // control only takes the name, the id and the draggable flag.
    static void SetUpControl(CGUIWnd* control, const CItem* item, int id, bool draggable);
    // The picture of the item's shape in the variant (empty when the configuration has none).
    static olk::CAString ShapePicture(const CItem* item, int variant);
    const olk::CAString& GetPictureName() const { return m_picture; }
    bool HasItem() const { return m_hasItem; }

private:
    olk::CAString m_picture;
    bool m_hasItem = false;
};
