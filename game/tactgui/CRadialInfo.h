#pragma once

// The small display the tactical window places over each placed unit in the 3D view: a ring around
// the unit's feet that follows it on screen and grows as the camera comes closer (twice as large at
// half of 2000 units, never smaller than defined), with the unit's name above it. The window makes
// one template from its definition file and clones it for every unit shown. Main thread only.

#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CAtomicPlan;
class CGUIStackedBar;
class CGUIProgressBar;
class CTactGame;
class CTactUnit;
class CGUIWnd;
struct SUnitChanceInfo;
struct Vector3;

class CRadialInfo : public CGUIControl
{
public:
    static constexpr int CHANCE_SLOTS = 7, DETECTION_ICONS = 5, SENSES = 6, STATUS_ICONS = 9, ARMOUR_LINES = 5;
    // The senses in the order the detection icons show them: psi, night, infra, normal, sound,
    // heartbeat (the unit's perception modes 3, 4, 2, 0, 1, 5).
    static constexpr int SENSE_MODES[SENSES] = {3, 4, 2, 0, 1, 5};
    // The body-part group of a body-part button (0 head, 1 hands, 2 legs, 3 body); -1 for another
    // control.
    static int BodyPartGroupOf(const char* name);
    // The senses (indices into SENSE_MODES) of the detection icons for the senses by which the
    // player sees the unit: at most five, in the icons' order.
    static std::vector<int> DetectionSenses(const bool seen[SENSES]);
    // The text of an attacker's chance entry: "%d%% (%d)" of chance and number for its target,
    // "<%d%%>" otherwise.
    static std::string ChanceText(int chance, int number, bool target);
    // The text of a squad soldier's chance at the unit: "[%d%%]" for his target, "<%d%%>" otherwise;
    // empty when he has none to show.
    static std::string SquadChanceText(const SUnitChanceInfo& chance);
    // The action bar's percentage of a plan entry at a tick and the clock's fraction of the next:
    // for an equipping, aiming or using step (actions 8, 21, 23) the share of its length gone,
    // 0 ... 100; 0 for no entry, another action, an open-ended step or a length of 0 or less.
    static int ActionPercent(const CAtomicPlan* entry, int32_t tick, float fraction);
    // The tutorial topic an attacker's chance without a target raises.
    static constexpr int CHANCE_TUTORIAL_TOPIC = 13;
    // Missions of this kind (the tutorial's own) raise no tutorial topic.
    static constexpr int TUTORIAL_MISSION_KIND = 22;
    // A radial point: a control placed about the ring by a "Point" (kind 0, at its angle) or "PointY"
    // (kind 1, on its row) marker inside it, its distance from the ring growing with the radius.
    struct RadialPoint
    {
        int kind = 0;
        CGUIWnd* control = nullptr;
        CGUIWnd* marker = nullptr;
        float distance = 0.0f, angle = 0.0f, dx = 0.0f, dy = 0.0f;
    };
    // Where a point's marker stands for a ring of that radius (the base radius as defined), centred
    // at 0, 0; y grows downward. A row point beyond its reach stands on the ring's vertical.
    static void RadialPointPlace(const RadialPoint& point, float radius, float baseRadius, float& x, float& y);

    static constexpr float NEAR_DISTANCE = 2000.0f;   // closer than this the display grows
    static constexpr int NAME_WIDTH = 42;             // a wider name widens its plate
    // The height taken for a unit whose side gives no head position.
    static constexpr float STANDING_HEIGHT = 180.0f;

    explicit CRadialInfo(CGUIWnd* parent);
    // A copy for another unit: the same game, unit and ring, with bindings of its own.
    CRadialInfo(const CRadialInfo& source);
    ~CRadialInfo() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // Its own definition file starts with WINDOW.
    int ReadHeader(Loader& loader) override;
    // The base reading, then OnDefinitionLoaded.
    int ReadDefinition(Loader& loader) override;
    // Finds the parts of the display (the chance slots, status and detection icons, the aura ring and
    // the keeper start hidden), collects the radial points and reads the detection icons' models.
    void OnDefinitionLoaded();
    CGUIControl* Clone() override;
    // The bindings (BindControls), hidden, no unit, focus, hovered part or display state.
    void Reset();
    // The body-part buttons: a click orders the selected units to attack the unit there, the
    // pointer over one shows its chance on the sniper panel ("Sniper" itself hides it).
    void BindControls();
    // The pointer is taken only over the body-part buttons and the sniper panel: the ring, the
    // bars and the texts lie over the unit and its neighbours, and a click there is an order in
    // the view below (on the unit itself, or on another one within the ring).
    bool HitTest(int x, int y, bool withModalChildren) override;
    // The first binding of the event and sender runs; other events go to the base.
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Nothing without a unit; else the action bar from 0, Refresh, Place and shown.
    bool Show() override;
    // Loses focus and hides, then the base behaviour.
    int Deactivate(bool notify) override;
    // Every frame: a display with a unit follows it on screen.
    void UpdateFrame();
    void OnUpdate() override { UpdateFrame(); }
    // The name, chance slots, detection icons and sniper panel from the unit's state.
    void Refresh() override;
    // What the last refresh showed (for the window's tests).
    int GetShownChanceCount() const { return m_chancesShown; }
    CGUIWnd* GetChanceSlot(int index) const;
    CGUIWnd* GetDetectionIcon(int index) const;
    CGUIWnd* GetSniper() const { return m_sniper; }
    CGUIWnd* GetBodyParts() const { return m_bodyParts; }
    CGUIWnd* GetTop() const { return m_top; }
    CGUIWnd* GetState() const { return m_state; }
    CGUIStackedBar* GetHealthBar() const { return m_healthBar; }
    CGUIProgressBar* GetActionBar() const { return m_actionBar; }
    CGUIWnd* GetStatusIcon(int index) const;
    CGUIWnd* GetArmour() const { return m_armour; }
    const std::vector<RadialPoint>& GetRadialPoints() const { return m_points; }
    CGUIWnd* GetSniperChance() const { return m_sniperChance; }

    void SetOwner(CGUIWnd* owner) { m_owner = owner; }
    void SetGame(CTactGame* game) { m_game = game; }
    CTactGame* GetGame() const { return m_game; }
    // The unit by its index in the unit list (-1 none). Another unit starts without focus, hovered
    // part or display state; focused makes the display the current child up to the root; a unit
    // shows it (Show).
    void SetUnit(int index, bool focused);
    int GetUnit() const { return m_unit; }
    bool IsFocused() const { return m_focused; }
    // The body-part group the pointer is over; -1 none.
    int GetHoveredPart() const { return m_hoveredPart; }
    // Moves the ring's centre onto the unit's projection, shifted down by half its radius, scaled by
    // the camera's distance; hides the display when the unit lies behind the camera or the distance
    // is not a positive number.
    void Place();
    float GetScale() const { return m_scale; }
    float GetRadius() const { return m_radius; }
    // The ring's centre in the window (top-down), as last placed.
    int GetCentreX() const { return m_centreX; }
    int GetCentreY() const { return m_centreY; }
    // The scale for a camera distance: 2000 / distance, at least 1; 0 when the distance is not a
    // positive finite number.
    static float ScaleForDistance(float distance);

private:
    void CollectRadialPoints();
    void FreeBindings();
    void OnBodyPartClick(CGUIHierarchyObject* sender);
    void OnBodyPartEnter(CGUIHierarchyObject* sender);
    void OnSniperChanceHide(CGUIHierarchyObject* sender);
    // The parts of Refresh: the name plate and state text, the bars, the squad's chances, the status
    // icons and the keeper below the ring.
    void RefreshTop(const CTactUnit& unit, bool same, bool down);
    void RefreshBars(const CTactUnit& unit, bool same, bool down);
    int RefreshSquadChances(int used, bool down);
    void RefreshStatusIcons(CTactUnit& unit, bool same);
    void RefreshKeeper(CTactUnit* unit, bool same);
    void LayOutKeeper();
    // Whether a unit of the player's selection has the ability of that name.
    bool SelectionHas(const char* ability) const;
    // Raises the chance tutorial topic unless it was shown or the mission is the tutorial's.
    void RaiseChanceTutorial();

    CGUICmdBindingTable m_bindings;    // owned entries
    CGUIWnd* m_owner = nullptr;        // the tactical window; not owned
    CTactGame* m_game = nullptr;       // not owned
    int m_unit = -1;
    bool m_focused = false;
    int m_hoveredPart = -1;
    bool m_nameSet = false;
    CGUIWnd* m_circle = nullptr;       // "LabelCircle"
    CGUIWnd* m_top = nullptr;          // "ContainerTop"
    CGUIWnd* m_nameContainer = nullptr;
    CGUIWnd* m_name = nullptr;
    std::array<CGUIWnd*, CHANCE_SLOTS> m_chanceSlots{};       // "Slot01" ... in ContainerChances
    std::array<CGUIWnd*, DETECTION_ICONS> m_detectIcons{};    // "Icon1" ... in ContainerViewIcons
    std::array<std::string, SENSES> m_detectModels;           // the texts of the Detect* labels
    CGUIWnd* m_sniper = nullptr;                              // "Sniper" in ContainerKeeper
    CGUIWnd* m_bodyParts = nullptr;                           // "ContainerBodyParts", the six buttons
    CGUIWnd* m_sniperChance = nullptr;                        // its "LabelChance"
    CGUIWnd* m_state = nullptr;                               // "ControlState" in ContainerTop
    CGUIStackedBar* m_healthBar = nullptr;                    // "ProgressHealthbar"
    CGUIProgressBar* m_actionBar = nullptr;                   // "ActionBar"
    CGUIWnd* m_aura = nullptr;                                // "ContainerViewAura"
    std::array<CGUIWnd*, STATUS_ICONS> m_statusIcons{};       // its "Icon1" ... "Icon9"
    CGUIWnd* m_keeper = nullptr;
    CGUIWnd* m_armour = nullptr;                              // "Armour" in ContainerKeeper
    CGUIWnd* m_weapon = nullptr;                              // "Weapon" in ContainerKeeper
    std::vector<RadialPoint> m_points;
    bool m_actionColourSet = false;
    std::array<int, 3> m_plateFace{};   // the name plate's face as defined
    int m_chancesShown = 0;
    int m_nameLeft = 0;
    int m_nameWidth = 0;
    float m_baseRadius = 0.0f;
    float m_circleScale = 1.0f;
    int m_ringX = 0, m_ringY = 0;      // the ring's centre in the control
    float m_scale = 1.0f;
    float m_radius = 0.0f;
    int m_centreX = 0, m_centreY = 0;
};
