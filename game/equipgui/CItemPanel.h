#pragma once

// An item control that the player drags: a dummy item panel that moves with the left button from
// the start. Owned by its parent. Main thread.

#include "game/equipgui/CDummyItemPanel.h"

class CItemPanel : public CDummyItemPanel
{
public:
    explicit CItemPanel(CGUIWnd* parent);
    CItemPanel(const CItemPanel& source);
    ~CItemPanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
};
