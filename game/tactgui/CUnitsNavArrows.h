#pragma once

// The ring of arrows along the border of the tactical view, one for each unit in play the player
// should be able to find: the player's squad units, the hostile units the squad sees, and neutral
// units (white, and none in a mission of type 26). Entry i of the arrow list belongs to unit i of
// the unit list. Each arrow stands where the line from the view's centre towards its unit's screen
// point leaves the view and turns to point at the unit; a click on one moves the camera to its
// unit. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"

#include <vector>

class CTactGame;
class CGUIWnd;

class CUnitsNavArrows : public CGUIControl
{
public:
    static constexpr float DEGREES_PER_RADIAN = 57.295826f;
    // The mission type whose neutral units get no arrow.
    static constexpr int NO_NEUTRAL_ARROWS_MISSION = 26;

    explicit CUnitsNavArrows(CGUIWnd* parent);
    ~CUnitsNavArrows() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // The control spans the whole view but takes the pointer only over its shown arrows: a press
    // elsewhere reaches the radial infos and the view below it.
    bool HitTest(int x, int y, bool withModalChildren) override;

    void SetGame(CTactGame* game) { m_game = game; }
    // The player's and the enemies' arrow templates (not owned; null: none). The target template
    // is taken but not used.
    void SetTemplates(CGUIWnd* own, CGUIWnd* enemy, CGUIWnd* target);
    // Deletes every arrow and empties the list.
    void Clear();
    // The arrows follow the unit list: made, removed, hidden and placed.
    void Update();
    // The list's entries (one per unit once updated) and their arrows (null: none).
    int GetArrowCount() const { return int(m_arrows.size()); }
    CGUIWnd* GetArrow(int index) const;
    bool IsPlayerArrow(int index) const;
    bool IsNeutralArrow(int index) const;
    // The unit index of an arrow control of this list; -1 for another control.
    int UnitOfArrow(const CGUIHierarchyObject* arrow) const;
    // Moves the camera to the arrow's unit; nothing for an index past the unit list.
    void FocusOn(int unit);

    // Where an arrow of size w × h stands for the point (x, y) of a W × H control: the ray from the
    // centre towards the point meets the first of the edges top, right, bottom and left, the arrow
    // is set against that edge and clamped into the control. False when no edge is crossed (an
    // empty control, the point at the centre or not a number): the arrow is then not placed.
    static bool PlaceOnBorder(float W, float H, float w, float h, float x, float y, int& ax, int& ay);
    // The arrow's rotation in degrees for the unit point (x, y) seen from the arrow at (ax, ay).
    static float Rotation(float x, float y, int ax, int ay);

private:
    struct Entry
    {
        bool neutral = false;
        bool player = false;
        CGUIWnd* arrow = nullptr;   // a child; owned through the list
    };
    void Remove(Entry& entry);
    CGUIWnd* Make(int unit, bool player);
    void SetArrowColour(CGUIWnd* arrow, const float rgb[3]) const;

    CTactGame* m_game = nullptr;
    CGUIWnd* m_templates[3] = {nullptr, nullptr, nullptr};
    std::vector<Entry> m_arrows;
};
