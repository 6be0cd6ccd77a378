/*
 * Holds the rules that keep an area's state consistent. Owner changes go through SetOwnerCode so
 * that the influence counters follow, and GrowMutantThreat then reads both owner and player
 * influence. Deposit alone decides whether a resource is present, and the resource getters,
 * AddResource, TakeTemporaryResource and ResourceOverlay rely on it. Borders are kept as segment
 * indices and resolved through the list the caller passes. The overlay methods turn the current
 * state into overlayValue, so they must be called again after it changes.
 */
#include "game/globe/geosphere/SubTerritory.h"

#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeoTrackSegment.h"
#include "game/items/ItemServices.h"

#include <algorithm>

void SubTerritory::AfterLoad()
{
    itemsvc::TranslateNumbered(name, id, "NAME", "Territory");
    // Set directly, because SetMutantInfluence(0) would also zero mutantThreat.
    mutantInfluence = 0;
}

void SubTerritory::SetOwnerCode(int code)
{
    if (code == areaeOwner)
        return;
    // The old owner's point is taken back before the new one's is given: from cultists to player,
    // cultistsInfluence drops by 1 and playerInfluence rises by 1. Other owners move no counter
    // here, and writing areaeOwner directly would skip this.
    if (areaeOwner == AREA_CULTISTS)
        --cultistsInfluence;
    else if (areaeOwner == AREA_PLAYER)
        --playerInfluence;
    if (code == AREA_CULTISTS)
        ++cultistsInfluence;
    else if (code == AREA_PLAYER)
        ++playerInfluence;
    areaeOwner = code;
}

void SubTerritory::GrowMutantThreat(float amount)
{
    // With playerInfluence 2 and amount 0.5 a faction area gains 1.5; with no player influence it
    // gains 0.5. Areas of starghosts or mutants gain nothing.
    if (IsFactionArea())
        mutantThreat += playerInfluence > 0 ? float(playerInfluence + 1) * amount : amount;
    else if (areaeOwner == AREA_CULTISTS || areaeOwner == AREA_PLAYER)
        mutantThreat += amount;
}

void SubTerritory::SetMutantInfluence(int value)
{
    mutantInfluence = value;
    if (value == 0)
        mutantThreat = 0.0f;
}

void SubTerritory::SetConnected(bool connected)
{
    conectivityMark = connected;
    if (!connected)
        pmc = 0;
}

bool SubTerritory::OfferDistance(int distance)
{
    // Unsigned: a negative distance is a very large one and never wins.
    if (static_cast<uint32_t>(distance) < static_cast<uint32_t>(pmd)) {
        // A tie is refused: from the initial 10000 an offer of 7 wins, and a second 7 returns
        // false.
        pmd = distance;
        return true;
    }
    return false;
}

ResourceInfo* SubTerritory::Deposit(int which)
{
    return const_cast<ResourceInfo*>(static_cast<const SubTerritory*>(this)->Deposit(which));
}

const ResourceInfo* SubTerritory::Deposit(int which) const
{
    // The avail mark must match the field it sits in, so a temporary deposit marked PERMANENT
    // counts as absent.
    if (which == TEMPORARY)
        return temporaryResource.avail == TEMPORARY ? &temporaryResource : nullptr;
    if (which == PERMANENT)
        return permanentResource.avail == PERMANENT ? &permanentResource : nullptr;
    return nullptr;
}

bool SubTerritory::HasResource(int which) const
{
    return Deposit(which) != nullptr;
}

int SubTerritory::GetResourceType(int which) const
{
    const ResourceInfo* deposit = Deposit(which);
    return deposit ? deposit->type : 0;
}

int SubTerritory::GetResourceQuantity(int which) const
{
    const ResourceInfo* deposit = Deposit(which);
    return deposit ? deposit->quantity : 0;
}

void SubTerritory::SetResource(int which, int type, int quantity)
{
    // Picks the field itself instead of asking Deposit, which returns null for an empty one, so
    // this call can create a deposit. An existing one is overwritten, not added to.
    ResourceInfo* deposit = which == TEMPORARY ? &temporaryResource : which == PERMANENT ? &permanentResource : nullptr;
    if (!deposit)
        return;
    deposit->avail = which;
    deposit->type = type;
    deposit->quantity = quantity;
}

void SubTerritory::AddResource(int which, int amount)
{
    // Without a deposit the amount is dropped; SetResource has to come first.
    if (ResourceInfo* deposit = Deposit(which))
        deposit->quantity += amount;
}

int SubTerritory::TakeTemporaryResource(int& type)
{
    ResourceInfo* deposit = Deposit(TEMPORARY);
    if (!deposit) {
        type = 0;
        return 0;
    }
    // Both values are copied before the deposit is wiped. Its avail is 0 afterwards, so a second
    // call returns quantity 0 and type 0.
    const int quantity = deposit->quantity;
    type = deposit->type;
    *deposit = ResourceInfo{0, 0, 0};
    return quantity;
}

bool SubTerritory::IsMissionSlotOccupied(int slot) const
{
    // A slot outside the list reads as free, yet SetMissionSlot ignores a write to it; a free slot
    // is no promise that it can be filled.
    return GetMissionSlot(slot) != -1;
}

int SubTerritory::GetMissionSlot(int slot) const
{
    // A save can hold any number of slots; only those the list has exist.
    if (slot < 0 || slot >= MISSION_SLOTS || static_cast<size_t>(slot) >= missionSlots.size())
        return -1;
    return missionSlots[static_cast<size_t>(slot)];
}

void SubTerritory::SetMissionSlot(int slot, int mission)
{
    if (slot < 0 || slot >= MISSION_SLOTS || static_cast<size_t>(slot) >= missionSlots.size())
        return;
    missionSlots[static_cast<size_t>(slot)] = mission;
}

void SubTerritory::ClearMissionSlot(int slot)
{
    SetMissionSlot(slot, -1);
}

bool SubTerritory::HasNeighbour(int area) const
{
    return std::any_of(neighbours.begin(), neighbours.end(), [area](const AreaNeighbour& n) { return n.area == area; });
}

void SubTerritory::AddNeighbour(int area, int track, bool sea)
{
    // The first entry for an area wins: adding area 5 by track 12 and then by track 30 keeps track
    // 12 and its sea flag.
    if (!HasNeighbour(area))
        neighbours.push_back({area, track, sea});
}

int SubTerritory::GetNeighbour(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= neighbours.size())
        return -1;
    return neighbours[static_cast<size_t>(index)].area;
}

void SubTerritory::AddBorderSegment(int segment, bool orientation)
{
    borderSegments.push_back(segment);
    borderOrientations.push_back(orientation ? 1 : 0);
}

void SubTerritory::MarkBorders(CGeoSegmentList& segments) const
{
    for (int s : borderSegments)
        if (GeoTrackSegment* segment = segments.Get(s))
            segment->MarkByCountry(countryIndex);
}

void SubTerritory::ReportBorders(CGeoSegmentList& segments, bool visible, int teritoryState, int teritoryOwner) const
{
    for (size_t i = 0; i < borderSegments.size(); ++i) {
        GeoTrackSegment* segment = segments.Get(borderSegments[i]);
        if (!segment)
            continue;
        int kind = LINE_NONE;
        if (visible)
            kind = segment->type == SEGMENT_COUNTRY_BORDER ? LINE_REGION_BORDER : LINE_AREA_BORDER;
        // The index i runs over both lists, which AddBorderSegment grows together; a segment with
        // no orientation entry counts as false.
        const bool orientation = i < borderOrientations.size() && borderOrientations[i] != 0;
        segment->ReportState(id, kind, teritoryState, teritoryOwner, orientation, false);
    }
}

void SubTerritory::NeighbourAreasFromTable(const CTerNeighborTable& table, int area, std::vector<int>& out)
{
    out.clear();
    for (const SubTerNeighbor& n : table.records) {
        // A pair is stored once and read from either end: the record (3, 7) gives 7 for area 3 and
        // 3 for area 7. Repeated records give repeated entries.
        if (n.ter1_index == area)
            out.push_back(n.ter2_index);
        else if (n.ter2_index == area)
            out.push_back(n.ter1_index);
    }
}

void SubTerritory::ThreatOverlay(float limit)
{
    overlayValue = mutantThreat;
    // A zero limit counts as fully reached, which avoids the division. Threat 30 with limit 120
    // gives share 0.25 and a third colour component of 0.75; at or above the limit it is 0.
    const float share = limit != 0.0f ? std::min(mutantThreat / limit, 1.0f) : 1.0f;
    overlayColour[0] = 1.0f;
    overlayColour[1] = 1.0f;
    overlayColour[2] = 1.0f - share;
}

void SubTerritory::OwnerOverlay()
{
    switch (areaeOwner) {
    case AREA_HUMAN: overlayValue = 11; break;
    case AREA_CYBORG: overlayValue = 10; break;
    case AREA_PSIONIC: overlayValue = 12; break;
    case AREA_CULTISTS: overlayValue = 2; break;
    case AREA_STARGHOSTS: overlayValue = 66; break;
    case AREA_MUTANTS: overlayValue = 0; break;
    case AREA_PLAYER: overlayValue = 1; break;
    // Codes not listed get -1, since 0 already stands for mutants.
    default: overlayValue = -1; break;
    }
}

void SubTerritory::ResourceOverlay(int which)
{
    const ResourceInfo* deposit = Deposit(which);
    if (!deposit) {
        overlayValue = 0;
        return;
    }
    static const float FRACTION[4] = {0.0f, 0.11f, 0.1f, 0.12f};
    const float fraction = deposit->type >= 1 && deposit->type <= 3 ? FRACTION[deposit->type] : 0.0f;
    // One number carries both amount and type: 40 units give 40.11 for type 1, 40.1 for type 2 and
    // 40.12 for type 3. An unknown type adds no fraction.
    overlayValue = float(deposit->quantity) + fraction;
}

SubTerritory* CGeoAreas::GetArea(int index)
{
    return const_cast<SubTerritory*>(static_cast<const CGeoAreas*>(this)->GetArea(index));
}

const SubTerritory* CGeoAreas::GetArea(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= size())
        return nullptr;
    // The pointer goes into the vector's own storage, so adding or removing areas can invalidate
    // it.
    return &(*this)[static_cast<size_t>(index)];
}

int CGeoAreas::FindByTextId(const char* textId) const
{
    // Null is looked up as empty text, so the comparison gets a valid string.
    const char* wanted = textId ? textId : "";
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].text_id == wanted)
            return static_cast<int>(i);
    return -1;
}
