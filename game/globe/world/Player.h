#pragma once

// The three powers that hold globe areas: the player, the cultists and the Starghosts. Each keeps
// the areas it controls and, for the player, what it knows of the others (unexplored, explored and
// being scouted) and its main base. The strategic AI owns the three objects and saves them; areas
// and bases are referred to by index. Main thread.

#include <cstdint>
#include <vector>

class CGeoAreas;
class CMDSStream;

// What the powers ask of the rest of the strategic game: the globe model's area update, the
// resource pool, the track network, the bases, the strategic AI's notifications and the strategic
// random generator. Each operation does nothing (or finds nothing, or draws 0) by default.
class IPowerWorld
{
public:
    virtual ~IPowerWorld() = default;
    virtual void AreaUpdated(int area, bool lost) { (void)area, (void)lost; }
    virtual void AddToResourcePool(int type, int quantity) { (void)type, (void)quantity; }
    virtual void DropAreaFromNetwork(int area) { (void)area; }
    // The base of the string id: its index and its area; false when there is none.
    virtual bool FindBase(const char* stringId, int& base, int& area)
    {
        (void)stringId, (void)base, (void)area;
        return false;
    }
    // Puts a "Terminal" building in the base and makes the base operational.
    virtual void PlaceTerminal(int base) { (void)base; }
    virtual int GetBaseState(int base) const { (void)base; return 0; }
    virtual void SetBaseState(int base, int state) { (void)base, (void)state; }
    virtual void SetBaseShown(int base, bool shown) { (void)base, (void)shown; }
    // The strategic AI's notification of an area whose neighbourhood changed.
    virtual void AreaNeighbourhoodChanged(int area) { (void)area; }
    // The strategic AI's step for an area the player has just explored.
    virtual void AreaExplored(int area) { (void)area; }
    virtual int Random(int n) { (void)n; return 0; }   // 0 .. n - 1
};

// An area being scouted. Record "Scouting".
struct Scouting
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t areaId = -1;
    bool isMission = false;   // the result comes from the mission, not from a draw
    int32_t elapsedTime = 0;
};

// What a power knows of an area.
enum AreaKnowledge
{
    AREA_UNKNOWN = 0,
    AREA_UNEXPLORED = 1,   // or being scouted
    AREA_EXPLORED = 2,
    AREA_CONTROLLED = 3,
};

// One power; the player's own, with its fog of war and main base. Record "Player". Area indices
// outside the globe's list are unknown to every power and are never taken or lost.
class Player
{
public:
    Player() = default;
    Player(float red, float green, float blue, float alpha) : colour{red, green, blue, alpha} {}
    virtual ~Player() = default;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void Attach(CGeoAreas* areas, IPowerWorld* world)
    {
        m_areas = areas;
        m_world = world;
    }

    // The base becomes the main base with its terminal, and its area is taken with notification
    // and owned by the player. Nothing happens when no base has the string id.
    virtual void SetMainBase(const char* baseStringId);
    // 0 when the area is controlled already (nothing changes) or outside the globe, else 1.
    virtual int TakeArea(int area, bool notify);
    virtual int LoseArea(int area);   // -1 when the area is not controlled, else 0
    virtual int AreaState(int area) const;
    virtual int AreaStateWithColour(int area, float (&out)[4]) const;
    // Neighbours of every area that is not the player's and whose connection mark is set.
    virtual void RefreshFrontierFromConnected();
    virtual void MarkExplored(int area);
    virtual void MarkUnexplored(int area);
    // Ends the area's scouting, by the mission's result for a mission scouting, else by a draw.
    virtual void FinishScouting(int area, bool missionResult);
    // The base's visibility follows a gain or loss; the area and its neighbours (whose player
    // influence goes +1 or -1) are passed to the strategic AI. The neighbour count.
    virtual int UpdateInfluence(int area, bool gained);

    bool KnowsArea(int area) const { return AreaState(area) != AREA_UNKNOWN; }
    bool OwnsCapitalArea() const;
    // Every neighbour of a controlled area that is still unknown becomes unexplored.
    void RefreshFrontier();
    // False when the area cannot be scouted now; a mission scouting of an area being scouted
    // turns that scouting into a mission once.
    bool StartScouting(int area, bool isMission);
    static int Find(int area, const std::vector<int32_t>& list);   // index or -1
    int FindScouting(int area) const;                              // index or -1

    int32_t mainBaseId = -1;
    int32_t mainAreaId = -1;
    float randomScoutProbability = 0.3f;
    int32_t scoutTime = 600;
    float scoutSuccessProbability = 0.15f;
    std::vector<int32_t> controlledAreas;
    std::vector<int32_t> unexploredAreas;
    std::vector<int32_t> exploredAreas;
    std::vector<Scouting> scouting;
    float colour[4] = {0.0f, 0.0f, 1.0f, 0.0f};

protected:
    bool IsArea(int area) const;
    void MarkFrontier(const std::vector<int>& candidates);
    // Take and loss of the cultists and Starghosts: their own counter on every neighbour.
    int TakeAreaCounted(int area, bool notify, int influenceKind);
    int LoseAreaCounted(int area, int influenceKind);

    CGeoAreas* m_areas = nullptr;    // the globe's areas; not owned
    IPowerWorld* m_world = nullptr;  // not owned
};

// The cultists' power. Record "Cultists", which holds the power's "Player" record under "player".
class Cultists : public Player
{
public:
    Cultists() : Player(1.0f, 0.0f, 0.0f, 0.0f) {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int TakeArea(int area, bool notify) override;   // 0 outside the globe, else 1
    int LoseArea(int area) override;
};

// The Starghosts' power. Record "Starghosts", which holds the power's "Player" record under
// "player".
class Starghosts : public Player
{
public:
    Starghosts() : Player(0.8f, 0.6f, 0.12f, 0.5f) {}
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int TakeArea(int area, bool notify) override;   // 0 outside the globe, else 1
    int LoseArea(int area) override;
};
