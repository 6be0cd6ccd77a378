/*
 * Shows one item through the picture panel it derives from, keeps that item's tag id beside it and
 * passes the item's name up to the parent window as tooltip.
 */
#include "game/tactgui/CHandPanel.h"

#include "game/items/CItem.h"

#include <cstring>

CHandPanel::CHandPanel(CGUIWnd* parent) : CDummyItemPanel(parent)
{
}

CHandPanel::CHandPanel(const CHandPanel& source) : CDummyItemPanel(source), m_itemId(source.m_itemId)
{
}

const char* CHandPanel::GetClassName() const
{
    return "CHandPanel";
}

bool CHandPanel::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CHandPanel") == 0;
}

bool CHandPanel::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CDummyItemPanel") == 0) || CDummyItemPanel::IsDerivedFrom(name);
}

CGUIControl* CHandPanel::Clone()
{
    return new CHandPanel(*this);
}

void CHandPanel::SetItem(const CItem* item)
{
    if (!item) {
        // The id is reset together with the picture, so GetItemId cannot name an item that is no
        // longer drawn.
        CDummyItemPanel::SetItem(nullptr, false);
        m_itemId = -1;
        return;
    }
    CDummyItemPanel::SetItem(item, false);
    SetParentTooltip(item->GetName());
    SetName("ControlItem");
    m_itemId = item->tagId;
}

void CHandPanel::SetParentTooltip(const olk::CLocString& text)
{
    if (CGUIWnd* parent = AsWnd(GetParent()))
        parent->SetTooltip(text);
}
