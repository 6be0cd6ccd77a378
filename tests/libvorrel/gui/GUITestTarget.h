#pragma once

// A command target with a rectangle for the tests of the GUI tree: hit tests on that rectangle (plus an
// optional pop-up rectangle that counts only with modal children), double clicks when the test says so,
// and a log of every notification that reaches it, as "sender:type".

#include "libvorrel/gui/objects/CGUICmdTarget.h"

#include <string>
#include <vector>

class GUITestTarget : public CGUICmdTarget
{
public:
    explicit GUITestTarget(const char* name, int x = 0, int y = 0, int width = 0, int height = 0)
        : CGUICmdTarget(nullptr), m_x(x), m_y(y), m_width(width), m_height(height)
    {
        SetName(name);
    }

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        (void)sender;
        events.push_back(std::string(senderName ? senderName : "") + ":" + std::to_string(type));
        if (!bindings.empty())
            return HandleBoundEvent(bindings, senderName, type, sender);
        return forward ? PassEventToParent(senderName, type, sender) : false;
    }

    void UpdateMouseOver() override {}
    void OnLeftButtonDown(int, int) override { ++leftPresses; }
    void OnRightButtonDown(int, int) override {}
    void OnLeftDragMove(int, int, bool) override {}
    CGUICmdTarget* BeginMove(int, int, bool) override { return nullptr; }
    void OnButtonEvent(int, int, int, int) override {}
    bool AcceptsDrop(CGUICmdTarget*, int, int) override { return acceptsDrop; }
    void OnDragReleased(int, int) override { ++dragReleases; }
    bool IsDoubleClick(int&) override { return doubleClick; }
    void OnMouseDelta(int, int) override {}
    void OnDragStep(int, int, bool) override {}
    bool IsLeftPressed() const override { return false; }
    bool HitTest(int x, int y, bool withModalChildren) override
    {
        if (x >= m_x && x < m_x + m_width && y >= m_y && y < m_y + m_height)
            return true;
        return withModalChildren && x >= popUp[0] && x < popUp[0] + popUp[2] && y >= popUp[1] &&
               y < popUp[1] + popUp[3];
    }
    void SetRefreshFlag(bool) override {}
    void SetSpareFlag(bool) override {}
    void EndDragOrMove() override {}
    void OnButtonReleased(int, int, int, int) override {}
    void RefreshState() override {}
    void UpdateGeometryTree() override {}
    int GetPosX() const override { return m_x; }
    int GetPosY() const override { return m_y; }
    void SetPosX(int x) override { m_x = x; }
    void SetPosY(int y) override { m_y = y; }
    int GetAbsoluteX() const override
    {
        const CGUICmdTarget* parent = FromObject(GetParent());
        return m_x + (parent && parent != this ? parent->GetAbsoluteX() : 0);
    }
    int GetAbsoluteY() const override
    {
        const CGUICmdTarget* parent = FromObject(GetParent());
        return m_y + (parent && parent != this ? parent->GetAbsoluteY() : 0);
    }
    int OnChar(int charCode, int) override
    {
        chars.push_back(charCode);
        return charConsumes ? 0 : 1;
    }
    int OnKeyDown(int key, int, int) override
    {
        keys.push_back(key);
        return 1;
    }
    void OnUpdate() override { ++updates; }
    void UpdateCanvas() override { ++canvases; }
    void OnFramePost() override { ++posts; }

    int Handled(CGUIHierarchyObject* sender)
    {
        handledBy.push_back(sender ? sender->GetNameText() : "");
        return 7;
    }

    std::vector<std::string> events;
    std::vector<std::string> handledBy;
    std::vector<int> chars;
    std::vector<int> keys;
    CGUICmdBindingTable bindings;
    int popUp[4] = {0, 0, 0, 0};
    int leftPresses = 0;
    int dragReleases = 0;
    int updates = 0;
    int canvases = 0;
    int posts = 0;
    bool forward = false;
    bool doubleClick = false;
    bool acceptsDrop = true;
    bool charConsumes = false;

    ~GUITestTarget() override
    {
        FreeNamedEntries(bindings);
        RemoveAllChildren();
    }

private:
    int m_x, m_y, m_width, m_height;
};

// Stand-ins for the classes of the chain above the command target, each defining its identity the
// way every GUI class does: its own name, and its direct base's name or the base's answer.
#define GUI_TEST_CLASS(Name, Base)                                                                     \
    class Name : public Base                                                                           \
    {                                                                                                  \
    public:                                                                                            \
        using Base::Base;                                                                              \
        const char* GetClassName() const override { return #Name; }                                    \
        bool IsClass(const char* name) const override { return name && std::string(name) == #Name; }   \
        bool IsDerivedFrom(const char* name) const override                                            \
        {                                                                                              \
            return (name && std::string(name) == Base::GetClassName()) || Base::IsDerivedFrom(name);   \
        }                                                                                              \
    }

// In a namespace of their own: the library's real classes of these names share the test executable,
// and a file that includes their headers too names these through the namespace.
namespace guitest {
GUI_TEST_CLASS(CGUIDrawable, GUITestTarget);
GUI_TEST_CLASS(CGUIWnd, CGUIDrawable);
GUI_TEST_CLASS(CGUIControl, CGUIWnd);
GUI_TEST_CLASS(CGUIButton, CGUIControl);
}
