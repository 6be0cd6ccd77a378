#pragma once

// The arrows at the border of the tactical view that point to units off screen: one per unit of
// the squad placed outside the view and per enemy the player sees, cloned from the window's arrow
// templates, placed where the line from the view's centre to the unit crosses the border and
// turned towards it. A click on an arrow moves the game camera to its unit. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

#include <vector>

class CTactGame;
class CGUIWnd;

class CUnitsNavArrows : public CGUIControl
{
public:
    static constexpr float DEGREES_PER_RADIAN = 57.295826f;

    explicit CUnitsNavArrows(CGUIWnd* parent);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;

    void SetGame(CTactGame* game) { m_game = game; }
    // The squad's, the enemies' and the target's arrow templates (not owned; null: none).
    void SetTemplates(CGUIWnd* own, CGUIWnd* enemy, CGUIWnd* target);
    // Removes every arrow.
    void Clear();
    // Places an arrow for each unit outside the view, hides the rest.
    void Update();
    int GetArrowCount() const { return int(m_arrows.size()); }
    CGUIWnd* GetArrow(int index) const;
    int GetArrowUnit(int index) const;

    // Where the line from the centre (cx, cy) of a w × h box towards the offset (dx, dy) leaves the
    // box: false when it crosses no edge (an empty box, no direction or not a number).
    static bool EdgePoint(float w, float h, float dx, float dy, float& x, float& y);

private:
    struct Arrow
    {
        CGUIWnd* control = nullptr;   // a child; not owned
        int unit = -1;                // the unit's index in the unit list
        int kind = 0;                 // 0 own, 1 enemy, 2 target
    };
    CGUIWnd* ArrowFor(size_t index, int kind);

    CTactGame* m_game = nullptr;
    CGUIWnd* m_templates[3] = {nullptr, nullptr, nullptr};
    std::vector<Arrow> m_arrows;
};
