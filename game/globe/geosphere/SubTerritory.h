#pragma once

// An area of the globe: what the territory file says of it, its owner code, and the counters and
// flags the strategic AI, the player objects and the track network keep on it (influences, mutant
// threat, distance and connection to the player's main area, mission slots, resource deposits), with
// its border segments, tracks and neighbours. Indices into the globe's lists; -1 means none.
// Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdint>
#include <vector>

class CGeoSegmentList;
class CMDSStream;
class CTerNeighborTable;

// Area owner codes.
enum AreaOwnerCode
{
    AREA_HUMAN = 1,
    AREA_CYBORG = 2,
    AREA_PSIONIC = 3,
    AREA_CULTISTS = 4,
    AREA_STARGHOSTS = 6,
    AREA_MUTANTS = 8,
    AREA_PLAYER = 9,
};

// A resource deposit: present when avail is 2 (permanent) or 1 (temporary).
struct ResourceInfo
{
    int avail = 0;
    int type = 0;       // 1 human, 2 cyborg, 3 psionic
    int quantity = -1;

    // Record "ResourceInfo"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

struct AreaNeighbour
{
    int area = -1;
    int track = -1;
    bool sea = false;
};

class SubTerritory
{
public:
    static constexpr int TEMPORARY = 1;
    static constexpr int PERMANENT = 2;
    static constexpr int MISSION_SLOTS = 4;

    // Record "SubTerritory": the file's keys with lsmTemplate, the state keys with lsmState.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void AfterLoad();   // the name from "%03d::NAME" in "Territory"; no mutant influence

    void AddPlayerInfluence(int delta) { playerInfluence += delta; }
    void AddCultistsInfluence(int delta) { cultistsInfluence += delta; }
    void AddStarghostsInfluence(int delta) { starghostsInfluence += delta; }
    void SetOwnerCode(int code);
    bool IsFactionArea() const { return areaeOwner >= AREA_HUMAN && areaeOwner <= AREA_PSIONIC; }
    void GrowMutantThreat(float amount);
    void SetMutantInfluence(int value);
    void SetConnected(bool connected);
    bool OfferDistance(int distance);   // true when pmd became smaller (compared unsigned)

    // which: TEMPORARY or PERMANENT.
    bool HasResource(int which) const;
    int GetResourceType(int which) const;       // 0 without the deposit
    int GetResourceQuantity(int which) const;   // 0 without the deposit
    void SetResource(int which, int type, int quantity);
    void AddResource(int which, int amount);
    int TakeTemporaryResource(int& type);       // the quantity; the deposit is emptied

    bool IsMissionSlotOccupied(int slot) const;
    int GetMissionSlot(int slot) const;         // -1 outside the slots
    void SetMissionSlot(int slot, int mission);
    void ClearMissionSlot(int slot);

    bool HasNeighbour(int area) const;
    void AddNeighbour(int area, int track, bool sea);   // once per area
    int GetNeighbour(int index) const;                  // -1 outside the list
    void AddTrack(int track) { tracks.push_back(track); }
    void AddBorderSegment(int segment, bool orientation);

    // Every border segment is marked with the area's country index.
    void MarkBorders(CGeoSegmentList& segments) const;
    // Every border segment is told the kind this area asks for: 21 when not visible; else 19 for
    // segments of type 3 or 5, 20 for type 4 (and 19 for any other type).
    void ReportBorders(CGeoSegmentList& segments, bool visible, int teritoryState, int teritoryOwner) const;
    // The other ends of the neighbourhoods that name this area (by index) in the table.
    static void NeighbourAreasFromTable(const CTerNeighborTable& table, int area, std::vector<int>& out);

    void ThreatOverlay(float limit);
    void OwnerOverlay();
    void ResourceOverlay(int which);

    // From the territory file.
    int id = -1;
    olk::CAString text_id;
    int country = -1;
    int owner = -1;
    olk::CAString climate;
    olk::CAString _country_name;
    olk::CAString _owner_name;
    // Game state.
    bool conectivityMark = false;
    bool linkCheck = false;
    int areaeOwner = AREA_MUTANTS;
    int areaState = 0;
    float mutantThreat = 0.0f;
    float lastCultistAttack = 0.0f;
    int playerInfluence = 0;
    int cultistsInfluence = 0;
    int starghostsInfluence = 0;
    int mutantInfluence = 0;
    int pmd = 10000;
    int pmc = 0;
    float networkDamage = 0.0f;
    std::vector<int> missionSlots = std::vector<int>(MISSION_SLOTS, -1);
    int resourceYield = 1;
    ResourceInfo permanentResource;
    ResourceInfo temporaryResource;
    // Run time.
    olk::CLocString name;
    int countryIndex = -1;
    int baseIndex = -1;
    bool capital = false;
    std::vector<int> borderSegments;
    std::vector<uint8_t> borderOrientations;   // one per border segment
    std::vector<int> tracks;
    std::vector<AreaNeighbour> neighbours;
    float overlayValue = 0.0f;
    float overlayColour[4] = {1, 1, 1, 1};

private:
    ResourceInfo* Deposit(int which);
    const ResourceInfo* Deposit(int which) const;
};

// The area list; an area's index is its identity. Record "Territory" with "ListOfTerritory".
class CGeoAreas : public std::vector<SubTerritory>
{
public:
    SubTerritory* GetArea(int index);   // null outside the list
    const SubTerritory* GetArea(int index) const;
    int FindByTextId(const char* textId) const;   // the first exact match, or -1
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
