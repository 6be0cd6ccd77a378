#pragma once

// The Myrmecol phase marks: seventeen mission sites on the Myrmecol's body and its three vital
// organs, kept as two 32-bit masks of the globe (`myrmecolA`: available sites and the globe
// window's one-time step flags; `myrmecolR`: resolved sites and destroyed organs). Winning a
// site's mission resolves it and opens its neighbours; destroying an organ resolves every site
// that depends on it. The masks are shown through the Myrmecol scene and hit-tested on screen
// through it. The scene and the strategic AI are reached through the small interfaces below and
// are not owned. Main thread.

#include <cstdint>

// What the marks need of the Myrmecol scene and its camera controller.
class IMyrmecolMarksScene
{
public:
    virtual ~IMyrmecolMarksScene() = default;
    // organ 1..3
    virtual void SetOrgan(int organ, bool alive) = 0;
    // site 0..16; `second` shows the site's second mark (the one beside a living organ)
    virtual void ShowMark(int site, bool shown, bool second) = 0;
    // Squared screen distance in pixels from the site's mark to (x, y), taken with the body
    // matrix for the current camera.
    virtual float MarkScreenDistanceSq(int site, float x, float y) = 0;
};

// What the marks need of the strategic game: mission creation and the victory hand-over.
class IMyrmecolMarksGame
{
public:
    virtual ~IMyrmecolMarksGame() = default;
    // Creates a Myrmecol mission of the origin (25 or 31) at locationId -(100 + site).
    virtual void CreateMyrmecolMission(int locationId, int origin) = 0;
    // A Myrmecol mission was won: the store's view filter becomes 2 and the mission's items are
    // unlocked and stored.
    virtual void OnMyrmecolMissionWon(int locationId) = 0;
};

class CMyrmecolMarks
{
public:
    static constexpr int SITE_COUNT = 17;
    static constexpr int ORGAN_COUNT = 3;
    static constexpr int ORIGIN_MYRMECOL = 25;
    static constexpr int ORIGIN_MYRMECOL_THREAD = 31;
    static constexpr int LOCATION_BASE = -100;            // site i is locationId -(100 + i)
    static constexpr float MAX_PICK_DISTANCE_SQ = 900.0f; // 30 pixels

    // Neither is owned; either may be null (the call then skips what needs it).
    void SetScene(IMyrmecolMarksScene* scene) { m_scene = scene; }
    void SetGame(IMyrmecolMarksGame* game) { m_game = game; }

    // Runs once: creates the sixteen Myrmecol missions, revives the organs and leaves only site 0
    // available. Later calls do nothing.
    void PrepareMyrmecolPhase();
    bool IsPrepared() const { return m_prepared; }

    // Bit (step + 17) of `myrmecolA`, the shift taken modulo 32.
    bool IsStepDone(int step) const;
    void SetStepDone(int step, bool on);

    // Bits 18, 19 and 20 of `myrmecolR` all set. Whether the game is in the Myrmecol phase is
    // the caller's to check.
    bool AllOrgansDestroyed() const;

    // The update after a finished Myrmecol mission, then RefreshMyrmecolMarks. A lost mission
    // only refreshes; a locationId that names no site (outside -100..-116) changes no mask.
    void UpdateMyrmecolMarks(int locationId, bool playerVictory);
    // Every site resolved, none available, then RefreshMyrmecolMarks.
    void ResolveAllMarks();
    // Shows the organs and marks in the scene.
    void RefreshMyrmecolMarks();
    // The available site whose mark is nearest to the screen point (the first on a tie); -1 when
    // none is available, there is no scene, or the nearest is farther than 30 pixels.
    int FindMarkAt(float x, float y);

    bool IsSiteAvailable(int site) const;   // false outside 0..16
    bool IsSiteResolved(int site) const;    // false outside 0..16
    bool IsOrganAlive(int organ) const;     // organ 1..3; true outside it

    // The saved masks, read and written by the globe's record.
    uint32_t GetAvailableMask() const { return m_available; }
    uint32_t GetResolvedMask() const { return m_resolved; }
    void SetMasks(uint32_t available, uint32_t resolved);

    // 0 when the site depends on no organ or is outside 0..16.
    static int OrganOfSite(int site);
    // Whether winning site `won` opens site `site`.
    static bool WinOpens(int won, int site);
    // The site of a Myrmecol locationId, -1 when it names none.
    static int SiteOfLocation(int locationId);

private:
    IMyrmecolMarksScene* m_scene = nullptr;   // not owned
    IMyrmecolMarksGame* m_game = nullptr;     // not owned
    uint32_t m_available = 0;                 // `myrmecolA`
    uint32_t m_resolved = 0;                  // `myrmecolR`
    bool m_prepared = false;
};
