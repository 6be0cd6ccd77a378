#pragma once

// What a running mission gives the units' perception: the unit manager drives every unit's
// visibility manager through it (the caches and tables at set-up, the markers every frame), the
// line tests ask the mission's main scene, the marker updates read the game's view manager, and the
// player is shown the units through the strategic units' marks at the level the node information
// shows. The tutorial hint of the marks is raised in the game's tutorial list, once, and not in the
// mission that teaches them by its own story. Installs itself while connected and takes back
// only what is still its own. Main thread.

#include "game/units/presentation/CUnitMarkers.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/sight/CVisibilityManager.h"

class CTactGame;

class CUnitSight : public IUnitVisibility
{
public:
    // The mission whose story teaches the marks itself.
    static constexpr int STORY_WITHOUT_MARK_HINTS = 22;

    CUnitSight() = default;
    ~CUnitSight() override;
    CUnitSight(const CUnitSight&) = delete;
    CUnitSight& operator=(const CUnitSight&) = delete;

    // The game's unit manager (none: nothing is driven), scene, views, levels and tutorials are
    // taken from now on; asked again whenever the game's managers change.
    void Connect(CTactGame& game);
    void Disconnect();
    CTactGame* GetGame() const { return m_game; }
    const CStratUnitMarkers& GetMarkers() const { return m_markers; }

    void UpdateCache(CTactUnit& unit) override;
    void ResetTables(CTactUnit& unit) override;
    void UpdateAllTables(CTactUnit& unit) override;
    // The marker's rotation follows the frame's time, then the player is shown the unit.
    void UpdateMarker(CTactUnit& unit) override;

private:
    // The mission's main scene as it is at each test (a next area replaces it).
    class SceneSight : public ISightScene
    {
    public:
        explicit SceneSight(const CUnitSight& owner) : m_owner(owner) {}
        bool IntersectRay(const Vector3& from, const Vector3& to, float& hitDistance) const override;

    private:
        const CUnitSight& m_owner;
    };
    // The marks of the strategic units, at the node information's visible main level, with the
    // game's tutorial hints.
    class MissionMarkers : public CStratUnitMarkers
    {
    public:
        explicit MissionMarkers(const CUnitSight& owner) : m_owner(owner) {}
        int GetVisibleLevel() const override;
        void TriggerHint(int hint) override;

    private:
        const CUnitSight& m_owner;
    };

    CTactGame* m_game = nullptr;
    CUnitMng* m_units = nullptr;
    SceneSight m_sight{*this};
    MissionMarkers m_markers{*this};
};
