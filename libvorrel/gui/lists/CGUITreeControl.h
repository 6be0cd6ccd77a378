#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

#include <cstdint>

class CGUITreeItem;

// The row of a tree view: draws the connector lines and the expander box of its item (its user
// data) and toggles the item on a press on the box or on a second press within half a second.
class CGUITreeControl : public CGUIControl
{
public:
    static constexpr uint32_t DOUBLE_PRESS_MS = 500;

    explicit CGUITreeControl(CGUIWnd* parent);
    CGUITreeControl(const CGUITreeControl& source);   // lastPressTime starts at 0
    ~CGUITreeControl() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool OnLeftDown(int x, int y) override;   // always true: notification 26 goes on
    void DrawDummy() override;
    void WriteHeader(MDSOutStream& stream) override;
    CGUIControl* Clone() override;

    CGUITreeItem* GetItem() const { return static_cast<CGUITreeItem*>(GetUserData()); }
    int32_t GetLastPressTime() const { return m_lastPressTime; }
    void MarkForRedraw() { m_canvasDirty = true; }

protected:
    int32_t m_lastPressTime = 0;
};

// The row of a text tree view; it behaves as the plain row.
class CGUITextTreeControl : public CGUITreeControl
{
public:
    explicit CGUITextTreeControl(CGUIWnd* parent);
    CGUITextTreeControl(const CGUITextTreeControl& source);
    ~CGUITextTreeControl() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;
};
