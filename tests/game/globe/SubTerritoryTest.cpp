/*
 * Checks one area's own bookkeeping: influence by owner, mutant threat, distance, deposits,
 * mission slots, neighbours and overlay values. Most tests drive a single area through a sequence,
 * so later expectations rest on earlier steps. The border test instead lets two areas work on one
 * shared segment list, where both must mark their borders before one reports its line states.
 */
#include "game/globe/geosphere/SubTerritory.h"

#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeoTrackSegment.h"

#include <gtest/gtest.h>

TEST(SubTerritory, NewAreaDefaults)
{
    const SubTerritory area;
    EXPECT_EQ(area.areaeOwner, AREA_MUTANTS);
    // A high start value, so that the first real distance offered is smaller and gets accepted.
    EXPECT_EQ(area.pmd, 10000);
    EXPECT_EQ(area.resourceYield, 1);
    // -1 marks an empty mission slot.
    EXPECT_EQ(area.missionSlots, (std::vector<int>{-1, -1, -1, -1}));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(area.IsMissionSlotOccupied(slot));
    EXPECT_FALSE(area.HasResource(SubTerritory::TEMPORARY));
    EXPECT_FALSE(area.HasResource(SubTerritory::PERMANENT));
    EXPECT_EQ(area.permanentResource.quantity, -1);
    EXPECT_EQ(area.countryIndex, -1);
    EXPECT_EQ(area.baseIndex, -1);
}

TEST(SubTerritory, OwnerCodeMovesTheAreasOwnInfluence)
{
    SubTerritory area;
    area.SetOwnerCode(AREA_PLAYER);
    EXPECT_EQ(area.playerInfluence, 1);
    area.AddPlayerInfluence(2);   // two neighbours
    // The own count of 1 plus 2 from neighbours makes 3. Changing owner takes back only the area's
    // own 1, leaving 2, and gives the new owner 1.
    area.SetOwnerCode(AREA_CULTISTS);
    EXPECT_EQ(area.playerInfluence, 2);
    EXPECT_EQ(area.cultistsInfluence, 1);
    area.SetOwnerCode(AREA_CULTISTS);   // unchanged: nothing counted
    EXPECT_EQ(area.cultistsInfluence, 1);
    // The Cultists lose their count here, and neither of the other counters checked in this test
    // is needed for the new owner.
    area.SetOwnerCode(AREA_CYBORG);
    EXPECT_EQ(area.cultistsInfluence, 0);
    EXPECT_TRUE(area.IsFactionArea());
    area.AddStarghostsInfluence(1);
    EXPECT_EQ(area.starghostsInfluence, 1);
}

TEST(SubTerritory, MutantThreatGrowsByOwner)
{
    struct Case { int owner, playerInfluence; float amount, threat; };
    // Each case starts from a threat of 0. With player influence 3 the cyborg area grows by four
    // times the amount, 0.5 * (1 + 3) = 2.0, while the player's and Cultists' areas grow by the
    // plain amount. Starghosts and mutant areas do not grow at all.
    const Case cases[] = {
        {AREA_CYBORG, 3, 0.5f, 2.0f},
        {AREA_HUMAN, 0, 0.5f, 0.5f},
        {AREA_CULTISTS, 3, 0.5f, 0.5f},
        {AREA_PLAYER, 3, 0.25f, 0.25f},
        {AREA_STARGHOSTS, 3, 0.5f, 0.0f},
        {AREA_MUTANTS, 0, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        SubTerritory area;
        area.areaeOwner = c.owner;
        area.playerInfluence = c.playerInfluence;
        area.GrowMutantThreat(c.amount);
        EXPECT_FLOAT_EQ(area.mutantThreat, c.threat);
    }
    SubTerritory area;
    area.mutantThreat = 4;
    // A non-zero influence leaves the threat alone; only 0 clears it.
    area.SetMutantInfluence(3);
    EXPECT_EQ(area.mutantThreat, 4.0f);
    area.SetMutantInfluence(0);
    EXPECT_EQ(area.mutantThreat, 0.0f);
}

TEST(SubTerritory, ConnectionAndDistance)
{
    SubTerritory area;
    area.pmc = 5;
    area.SetConnected(true);
    EXPECT_TRUE(area.conectivityMark);
    // Connecting keeps pmc, disconnecting resets it to 0.
    EXPECT_EQ(area.pmc, 5);
    area.SetConnected(false);
    EXPECT_EQ(area.pmc, 0);

    EXPECT_TRUE(area.OfferDistance(3));
    EXPECT_EQ(area.pmd, 3);
    // Only a strictly smaller distance is taken, so an equal one reports no change. A search
    // relying on the result therefore does not visit the area again for the same distance.
    EXPECT_FALSE(area.OfferDistance(3));
    EXPECT_FALSE(area.OfferDistance(7));
    EXPECT_FALSE(area.OfferDistance(-1));   // a huge distance unsigned
    EXPECT_EQ(area.pmd, 3);
    EXPECT_TRUE(area.OfferDistance(0));
    EXPECT_EQ(area.pmd, 0);
}

TEST(SubTerritory, ResourceDeposits)
{
    SubTerritory area;
    area.SetResource(SubTerritory::TEMPORARY, 2, 40);
    area.SetResource(SubTerritory::PERMANENT, 3, 7);
    area.SetResource(5, 1, 1);   // neither deposit
    EXPECT_TRUE(area.HasResource(SubTerritory::TEMPORARY));
    EXPECT_EQ(area.GetResourceType(SubTerritory::PERMANENT), 3);
    // Adds to the existing deposit: 7 + 5 = 12.
    area.AddResource(SubTerritory::PERMANENT, 5);
    EXPECT_EQ(area.GetResourceQuantity(SubTerritory::PERMANENT), 12);
    EXPECT_FALSE(area.HasResource(0));
    EXPECT_EQ(area.GetResourceQuantity(5), 0);

    int type = -1;
    // Taking empties the deposit, returning the quantity and writing the type through the
    // reference. A second take returns 0 and also resets the type to 0, so the old 2 does not
    // linger.
    EXPECT_EQ(area.TakeTemporaryResource(type), 40);
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(area.HasResource(SubTerritory::TEMPORARY));
    EXPECT_EQ(area.TakeTemporaryResource(type), 0);
    EXPECT_EQ(type, 0);
    area.AddResource(SubTerritory::TEMPORARY, 9);   // no deposit: nothing
    EXPECT_EQ(area.temporaryResource.quantity, 0);

    // A permanent value in the temporary deposit is no temporary deposit.
    area.temporaryResource.avail = 2;
    EXPECT_FALSE(area.HasResource(SubTerritory::TEMPORARY));
}

TEST(SubTerritory, MissionSlotsAndNeighbours)
{
    SubTerritory area;
    area.SetMissionSlot(2, 17);
    area.SetMissionSlot(4, 18);    // beyond the four: ignored
    area.SetMissionSlot(-1, 18);
    EXPECT_TRUE(area.IsMissionSlotOccupied(2));
    EXPECT_EQ(area.GetMissionSlot(2), 17);
    // Out of range reads the same as an empty slot.
    EXPECT_EQ(area.GetMissionSlot(4), -1);
    EXPECT_FALSE(area.IsMissionSlotOccupied(7));
    area.ClearMissionSlot(2);
    EXPECT_FALSE(area.IsMissionSlotOccupied(2));
    // A save may leave fewer slots.
    area.missionSlots.clear();
    // The limit is the vector's real size, not four; setting a slot does not grow it.
    area.SetMissionSlot(0, 3);
    EXPECT_EQ(area.GetMissionSlot(0), -1);

    area.AddNeighbour(4, 2, false);
    area.AddNeighbour(6, -1, true);
    area.AddNeighbour(4, 9, true);   // already there
    ASSERT_EQ(area.neighbours.size(), 2u);
    // The first link wins: track 2 stays and the later 9 is dropped.
    EXPECT_EQ(area.neighbours[0].track, 2);
    EXPECT_TRUE(area.HasNeighbour(6));
    EXPECT_FALSE(area.HasNeighbour(5));
    EXPECT_EQ(area.GetNeighbour(1), 6);
    EXPECT_EQ(area.GetNeighbour(2), -1);
    EXPECT_EQ(area.GetNeighbour(-1), -1);
}

TEST(SubTerritory, BordersAreMarkedAndReported)
{
    CGeoSegmentList segments;
    bool forward = false;
    // The third argument decides whether a segment may become a country border. Segments 0 and 2
    // both belong to north alone, yet only segment 0 ends up as one.
    segments.FindOrAddOutline(0, 1, true, forward);    // 0: unmarked outline
    segments.FindOrAddOutline(1, 2, true, forward);    // 1
    segments.FindOrAddOutline(2, 0, false, forward);   // 2: outline
    SubTerritory north;
    north.id = 30;
    north.countryIndex = 1;
    north.AddBorderSegment(0, true);
    north.AddBorderSegment(1, false);
    north.AddBorderSegment(2, true);
    north.AddBorderSegment(77, true);   // a segment past the list is left out
    SubTerritory south;
    south.id = 31;
    south.countryIndex = 2;
    south.AddBorderSegment(1, true);

    // Segment 1 is shared by countries 1 and 2, so it must still be a country border after the
    // second area has marked it.
    north.MarkBorders(segments);
    south.MarkBorders(segments);
    EXPECT_EQ(segments[0].type, SEGMENT_COUNTRY_BORDER);
    EXPECT_EQ(segments[1].type, SEGMENT_COUNTRY_BORDER);   // two countries
    EXPECT_EQ(segments[2].type, SEGMENT_OUTLINE);

    north.ReportBorders(segments, true, 3, 1);
    ASSERT_EQ(segments[1].stateVector.size(), 1u);
    EXPECT_EQ(segments[1].stateVector[0].id, 30);
    EXPECT_EQ(segments[1].stateVector[0].state, LINE_REGION_BORDER);
    // The direction comes from AddBorderSegment, where north entered segment 1 with false.
    EXPECT_FALSE(segments[1].stateVector[0].orientation);
    EXPECT_EQ(segments[2].stateVector[0].state, LINE_AREA_BORDER);
    EXPECT_EQ(segments[1].segmentState, LINE_PLAYER_TERRITORY_BORDER);

    // Reporting again with false updates north's entry to LINE_NONE; the entry itself stays in the
    // list.
    north.ReportBorders(segments, false, 3, 1);
    EXPECT_EQ(segments[1].stateVector[0].state, LINE_NONE);
}

TEST(SubTerritory, NeighbourAreasAndOverlays)
{
    CTerNeighborTable table;
    table.records.resize(3);
    table.records[0].ter1_index = 2;
    table.records[0].ter2_index = 5;
    table.records[1].ter1_index = 7;
    table.records[1].ter2_index = 2;
    table.records[2].ter1_index = 5;
    table.records[2].ter2_index = 7;
    // The old 99 must vanish, as the result replaces the vector's content. Area 2 is matched in
    // either column: row 0 gives 5, row 1 gives 7, row 2 does not name it.
    std::vector<int> out = {99};
    SubTerritory::NeighbourAreasFromTable(table, 2, out);
    EXPECT_EQ(out, (std::vector<int>{5, 7}));

    SubTerritory area;
    area.mutantThreat = 5;
    area.ThreatOverlay(20);
    EXPECT_EQ(area.overlayValue, 5.0f);
    // The channel falls as threat nears the given maximum: 1 - 5 / 20 = 0.75. With a maximum of 2
    // the ratio is 2.5, and the result stops at 0.
    EXPECT_FLOAT_EQ(area.overlayColour[2], 0.75f);
    area.ThreatOverlay(2);
    EXPECT_FLOAT_EQ(area.overlayColour[2], 0.0f);

    struct Case { int owner; float value; };
    // Pairs of owner code and expected overlay value; the value is not the code itself, and code 5
    // gives -1.
    for (const Case c : {Case{1, 11}, Case{2, 10}, Case{3, 12}, Case{4, 2}, Case{6, 66}, Case{8, 0}, Case{9, 1}, Case{5, -1}}) {
        area.areaeOwner = c.owner;
        area.OwnerOverlay();
        EXPECT_EQ(area.overlayValue, c.value) << c.owner;
    }
    area.ResourceOverlay(SubTerritory::PERMANENT);
    EXPECT_EQ(area.overlayValue, 0.0f);
    area.SetResource(SubTerritory::PERMANENT, 1, 30);
    area.ResourceOverlay(SubTerritory::PERMANENT);
    // The whole part is the quantity, 30 here and 4 below. Without a deposit the value is plain 0.
    EXPECT_FLOAT_EQ(area.overlayValue, 30.11f);
    area.SetResource(SubTerritory::TEMPORARY, 3, 4);
    area.ResourceOverlay(SubTerritory::TEMPORARY);
    EXPECT_FLOAT_EQ(area.overlayValue, 4.12f);
}
