/*
 * Drives bases of a small configuration through their life and checks what each step leaves
 * behind. A base takes its slots from the base type of its area, goes from setting up to
 * operational and then accepts buildings in the selected slot; minute ticks advance construction
 * and hour ticks train militia. Work also depends on the connectivity mark of the base's area in
 * the store, which tests flip by hand or have the store update. Further tests reach bases by their
 * index in the list, run track work between two of them and sort the building rows of both into
 * one list.
 */
#include "game/globe/bases/CBase.h"

#include "game/items/Equipment.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"
#include "tests/game/globe/MiniBases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace minibases;

namespace {
constexpr int MINUTES_A_DAY = 1440;

// Drops the result of MinuteTick, so a test that needs to know whether a minute completed
// something makes that last tick itself.
void Minutes(CBase& base, int count)
{
    for (int i = 0; i < count; ++i)
        base.MinuteTick();
}

// Jumps straight to the operational state without a terminal or track work. The reference stays
// usable when further bases are added, which the tests with two bases rely on.
CBase& OperationalBase(MiniBases& w, int area = 0)
{
    CBase& base = w.AddBase(area);
    base.MakeOperational(true);
    return base;
}
}   // namespace

TEST(CBase, LayoutFromTheCountrysBaseTypeAndEnvironment)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    EXPECT_EQ(base.baseTypeIndex, 0);
    EXPECT_EQ(base.groundIndex, 0);
    ASSERT_TRUE(base.terminal);
    ASSERT_TRUE(base.port);
    EXPECT_EQ(base.terminal->type, BUILDING_SLOT_TERMINAL);
    EXPECT_EQ(std::string(base.terminal->slotName.c_str()), "Gate");
    EXPECT_EQ(base.terminal->slotIndex, 0);
    EXPECT_EQ(base.port->type, BUILDING_SLOT_PORT);
    EXPECT_EQ(base.port->slotIndex, 1);
    ASSERT_EQ(base.GetSlotCount(), 3);
    const char* names[] = {"North", "East", "South"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(base.GetSlot(i)->slotName.c_str()), names[i]);
        // slotIndex names the kind of slot, not its place in the base: the terminal has 0, the
        // port 1, and the three ordinary slots share 2. The place is the argument of GetSlot,
        // which counts neither terminal nor port.
        EXPECT_EQ(base.GetSlot(i)->slotIndex, 2);
        EXPECT_EQ(base.GetSlot(i)->type, BUILDING_SLOT_ORDINARY);
        EXPECT_FALSE(base.GetSlot(i)->IsOccupied());
    }
    EXPECT_EQ(base.GetSlot(3), nullptr);
    EXPECT_EQ(base.GetSlot(-1), nullptr);
    EXPECT_EQ(base.GetAreaText(), &w.store.geoAreasList[0].name);
    EXPECT_EQ(CBase().GetAreaText(), nullptr);
}

TEST(CBase, LayoutWithoutTerminalOrAreaIsRefused)
{
    MiniBases w;
    {
        olk::CAssertReturnScope scope;
        // The base is still added and returned when its layout is refused, but it has no terminal
        // and no slots at all, not a partial set.
        CBase& inland = w.AddBase(2);
        EXPECT_FALSE(inland.terminal);
        EXPECT_EQ(inland.GetSlotCount(), 0);
        EXPECT_FALSE(inland.SetUpLayout());
    }
    const float colour[4] = {0, 0, 0, 1};
    CBase nowhere(&w.store, "Nowhere", colour, 0, 0);
    EXPECT_FALSE(nowhere.SetUpLayout());
    EXPECT_EQ(nowhere.areaIndex, -1);
    CBase loaded;
    EXPECT_FALSE(loaded.SetUpLayout());
    // With no terminal nothing is placed or made operational through it.
    EXPECT_FALSE(loaded.PlaceTerminal(TERMINAL, true));
    // The state changes even though there is no terminal to complete, so operational does not
    // imply that a terminal exists.
    loaded.MakeOperational(true);
    EXPECT_EQ(loaded.state, BASE_OPERATIONAL);
}

TEST(CBase, SettingUpTakesTwoHours)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    base.SetState(BASE_SETTING_UP, true);
    EXPECT_EQ(base.state, BASE_SETTING_UP);
    EXPECT_FALSE(base.rebuildScene);
    // TakeMarkRefresh reads the flag and clears it. This call throws away what the setup raised,
    // so the check after 119 minutes sees only what the ticks did.
    base.TakeMarkRefresh();
    Minutes(base, 119);
    EXPECT_EQ(base.state, BASE_SETTING_UP);
    EXPECT_FALSE(base.shown);
    EXPECT_FALSE(base.TakeMarkRefresh());
    // The 120th tick ends the setting up and raises the refresh flag once; the second take below
    // already finds it cleared.
    base.MinuteTick();
    EXPECT_EQ(base.state, BASE_SET_UP);
    EXPECT_TRUE(base.shown);
    EXPECT_TRUE(base.TakeMarkRefresh());
    EXPECT_FALSE(base.TakeMarkRefresh());
    // Further minutes do not carry the base past this state; becoming operational needs a call of
    // its own.
    Minutes(base, 200);
    EXPECT_EQ(base.state, BASE_SET_UP);

    // Not the player's area: set up, but not shown.
    CBase& other = w.AddBase(1);
    w.store.geoAreasList[1].areaeOwner = AREA_HUMAN;
    other.SetState(BASE_SETTING_UP, false);
    Minutes(other, 120);
    EXPECT_EQ(other.state, BASE_SET_UP);
    EXPECT_FALSE(other.shown);
}

TEST(CBase, TerminalAndPortFollowTheirTracks)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    base.SetState(BASE_SET_UP, false);
    EXPECT_FALSE(base.IsTerminalPending());
    EXPECT_FALSE(base.PlaceTerminal(99, true));
    EXPECT_FALSE(base.PlaceTerminal(-1, true));
    ASSERT_TRUE(base.PlaceTerminal(TERMINAL, true));
    EXPECT_FALSE(base.PlaceTerminal(TERMINAL, true));   // occupied
    EXPECT_TRUE(base.IsTerminalUnderConstruction());
    EXPECT_TRUE(base.IsTerminalPending());
    // This is the index of the pairing of slot type and building: 0 for the terminal, 1 for the
    // port and, in a later test, 2 for the laboratory.
    EXPECT_EQ(base.terminal->buildingForSlotId, 0);
    EXPECT_TRUE(base.PlacePort(PORT));
    EXPECT_FALSE(base.PlacePort(PORT));
    EXPECT_TRUE(base.IsPortUnderConstruction());
    // HasPort is true from the start of the work, while portReady waits for CompletePort. Code
    // that needs a working port has to ask for the latter.
    EXPECT_TRUE(base.HasPort());
    EXPECT_FALSE(base.portReady);
    EXPECT_EQ(base.port->buildingForSlotId, 1);

    // Becoming operational also completes the terminal under construction and gives it its full
    // model. The port has its own step, CompletePort.
    base.MakeOperational(true);
    EXPECT_EQ(base.state, BASE_OPERATIONAL);
    EXPECT_TRUE(base.isConnected);
    EXPECT_EQ(base.terminal->state, BUILDING_COMPLETE);
    EXPECT_EQ(std::string(base.terminal->modelName.c_str()), "Terminal_full.txt");
    base.CompletePort();
    EXPECT_TRUE(base.portReady);
    EXPECT_EQ(base.port->state, BUILDING_COMPLETE);
    EXPECT_EQ(std::string(base.port->modelName.c_str()), "Port_small_full.txt");
    EXPECT_TRUE(base.HasPort());
}

// A pick in the base view on the terminal or the port: an unoccupied one answers "nothing
// selected" (0), clears the marks and leaves the slot selected before as the target of a build; an
// occupied one is selected (1) and takes the selection from the slot.
TEST(CBase, PicksOnTheTerminalAndThePort)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    base.SetState(BASE_SET_UP, false);
    // Bare nodes are enough here because a pick is matched by the node's address, so the test
    // needs neither a scene nor a GL context.
    SceneNode terminalNode, portNode, eastNode;
    base.terminal->slotNode = &terminalNode;
    base.port->slotNode = &portNode;
    CBuilding& east = *base.GetSlot(1);
    east.slotNode = &eastNode;
    struct Case { const char* what; CBuilding* building; SceneNode* node; int buildingType; };
    const Case cases[] = {{"terminal", base.terminal.get(), &terminalNode, TERMINAL},
                          {"port", base.port.get(), &portNode, PORT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.building->IsOccupied());
        ASSERT_EQ(base.SelectSlotByNode(&eastNode), 2);
        EXPECT_EQ(base.SelectSlotByNode(c.node), 0);
        EXPECT_FALSE(east.selected);
        EXPECT_FALSE(c.building->selected);
        EXPECT_EQ(base.selectedSlot, 1);
        // The selected building follows selectedSlot and not the mark, so the east slot is still
        // the answer although its mark has just been cleared.
        EXPECT_EQ(base.GetSelectedBuilding(), &east);
    }
    ASSERT_TRUE(base.PlaceTerminal(TERMINAL, true));
    ASSERT_TRUE(base.PlacePort(PORT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The east slot is picked anew for each case, so both start from the same selection and
        // show that it is taken away.
        ASSERT_EQ(base.SelectSlotByNode(&eastNode), 2);
        EXPECT_EQ(base.SelectSlotByNode(c.node), 1);
        EXPECT_TRUE(c.building->selected);
        EXPECT_FALSE(east.selected);
        // selectedSlot numbers the ordinary slots, so it is -1 for the terminal and the port;
        // GetSelectedBuilding still has to find them.
        EXPECT_EQ(base.selectedSlot, -1);
        EXPECT_EQ(base.GetSelectedBuilding(), c.building);
    }
    // A pick of the port after the terminal moves the mark.
    ASSERT_EQ(base.SelectSlotByNode(&terminalNode), 1);
    ASSERT_EQ(base.SelectSlotByNode(&portNode), 1);
    EXPECT_FALSE(base.terminal->selected);
    EXPECT_TRUE(base.port->selected);
}

TEST(CBase, PortsOnlyWhereTheBaseTypeHasThem)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    // The type is renamed after the layout was made, when the base already has its port slot. The
    // refusal therefore comes from a look at the type at the time of placing.
    w.store.baseTypes.records[0].name = "harbourless";
    EXPECT_FALSE(base.PlacePort(PORT));
    EXPECT_FALSE(base.HasPort());
}

TEST(CBase, BuildingsTakeTheirDaysAndActivateTheirType)
{
    MiniBases w;
    CBase& base = w.AddBase(0);
    // A valid slot is selected first so that the state of the base is the one reason for the
    // refusal. The following calls likewise change one condition at a time.
    base.selectedSlot = 0;
    EXPECT_FALSE(base.PlaceBuilding(LABORATORY));   // not operational
    base.MakeOperational(true);
    base.selectedSlot = -1;
    EXPECT_FALSE(base.PlaceBuilding(LABORATORY));   // nothing selected
    base.selectedSlot = 0;
    EXPECT_FALSE(base.PlaceBuilding(42));
    EXPECT_FALSE(base.PlaceBuilding(OBSERVATORY));   // knowledge 0 < 2
    ASSERT_TRUE(base.PlaceBuilding(LABORATORY));
    EXPECT_FALSE(base.PlaceBuilding(FACTORY));      // occupied
    CBuilding& lab = *base.GetSlot(0);
    EXPECT_TRUE(lab.IsUnderConstruction());
    // One day of work: 1440 minutes at 504 a minute make 725760.
    EXPECT_EQ(lab.totalCost, 725760);
    EXPECT_EQ(lab.buildingForSlotId, 2);
    EXPECT_EQ(w.Type(LABORATORY).activeBuildingsCount, 0);

    Minutes(base, MINUTES_A_DAY - 1);
    EXPECT_TRUE(lab.IsUnderConstruction());
    // After 1439 minutes the progress is 725256 of 725760, or 99.93 percent. It is cut down and
    // not rounded, so 100 is not shown before the building is complete.
    EXPECT_EQ(lab.GetPercent(), 99);
    // MinuteTick returns true for the minute in which a building is completed and false for the
    // idle one after it.
    EXPECT_TRUE(base.MinuteTick());
    EXPECT_EQ(lab.state, BUILDING_COMPLETE);
    EXPECT_EQ(w.Type(LABORATORY).activeBuildingsCount, 1);
    EXPECT_EQ(std::string(lab.modelName.c_str()), "Lab_full.txt");
    EXPECT_FALSE(base.MinuteTick());

    CBuilding* taken = nullptr;
    // A completed building is handed out once. The next call answers -1 and also sets the caller's
    // pointer to null, so no earlier building lingers in it.
    EXPECT_EQ(base.TakeCompletedBuilding(taken), LABORATORY);
    EXPECT_EQ(taken, &lab);
    EXPECT_EQ(base.TakeCompletedBuilding(taken), -1);
    EXPECT_EQ(taken, nullptr);

    std::vector<int> labs, factories;
    w.Build(base, 1, FACTORY, false);
    base.ListLaboratoryTypes(labs);
    base.ListFactoryTypes(factories);
    EXPECT_EQ(labs, std::vector<int>{LABORATORY});
    EXPECT_TRUE(factories.empty());   // still in construction
    base.CompleteAllBuildings();
    base.ListFactoryTypes(factories);
    EXPECT_EQ(factories, std::vector<int>{FACTORY});
    // Nothing here selects slot 1 by hand: w.Build leaves the slot it built in selected.
    EXPECT_EQ(base.GetSelectedBuildingType(), FACTORY);
}

TEST(CBase, DisconnectionHoldsBuildsAndReconnectionResumesThem)
{
    MiniBases w;
    CBase& base = OperationalBase(w);
    CBuilding& lab = w.Build(base, 0, LABORATORY, true);
    CBuilding& library = w.Build(base, 1, LIBRARY, false);
    EXPECT_EQ(w.Type(LABORATORY).activeBuildingsCount, 1);
    Minutes(base, 600);
    const int progress = library.progress;
    EXPECT_EQ(progress, 600 * 504);

    // Changing the mark does nothing by itself; the base notices on its next tick. That tick puts
    // the unfinished library on hold and takes the laboratory out of its type's active count,
    // while the laboratory itself stays complete.
    w.store.geoAreasList[0].conectivityMark = false;
    EXPECT_FALSE(base.MinuteTick());
    EXPECT_FALSE(base.isConnected);
    EXPECT_TRUE(library.onHold);
    EXPECT_FALSE(library.inConstruction);
    EXPECT_EQ(w.Type(LABORATORY).activeBuildingsCount, 0);
    EXPECT_EQ(lab.state, BUILDING_COMPLETE);
    // More minutes than the library needs in all, so any progress made while on hold would show.
    Minutes(base, 2000);
    EXPECT_EQ(library.progress, progress);
    EXPECT_TRUE(library.IsUnderConstruction());

    w.store.geoAreasList[0].conectivityMark = true;
    base.MinuteTick();
    EXPECT_TRUE(base.isConnected);
    EXPECT_EQ(w.Type(LABORATORY).activeBuildingsCount, 1);
    EXPECT_FALSE(library.onHold);
    // The tick that reconnects the base already works on the library as well, which makes it
    // working minute 601.
    EXPECT_EQ(library.progress, progress + 504);
    // 600 + 1 + 838 = 1439 working minutes, one short of the day; the tick after them completes
    // the library. The 2000 minutes on hold do not count.
    Minutes(base, MINUTES_A_DAY - 602);
    EXPECT_TRUE(library.IsUnderConstruction());
    base.MinuteTick();
    EXPECT_EQ(library.state, BUILDING_COMPLETE);
    EXPECT_EQ(base.knowledge, 2);
}

TEST(CBase, KnowledgeBuildingsAndTheirRemoval)
{
    MiniBases w;
    CBase& base = OperationalBase(w);
    CBuilding& library = w.Build(base, 0, LIBRARY, true);
    EXPECT_EQ(base.knowledge, 2);
    EXPECT_FLOAT_EQ(base.miningFactor, 1.5f);
    CBuilding& observatory = w.Build(base, 1, OBSERVATORY, true);
    EXPECT_EQ(base.knowledge, 5);
    // Knowledge adds up, 2 + 3 = 5, but mining factors multiply: 1.5 for the library times 2 for
    // the observatory is 3.
    EXPECT_FLOAT_EQ(base.miningFactor, 3.0f);

    // Without the library, 5 - 2 - 3 = 0 is short of the observatory's 2.
    EXPECT_FALSE(base.CanRemoveBuilding(&library));
    EXPECT_TRUE(base.CanRemoveBuilding(&observatory));   // nothing needs more than 5 - 3 - 2
    EXPECT_TRUE(base.CanRemoveBuilding(base.GetSlot(2)));   // empty

    base.selectedSlot = 1;
    // The result is the state the building was in before it went, and 0 for an empty slot. Removal
    // takes back the observatory's share: 5 - 3 leaves 2, and 3 / 2 leaves 1.5.
    EXPECT_EQ(base.DemolishSelectedBuilding(), BUILDING_COMPLETE);
    EXPECT_EQ(base.knowledge, 2);
    EXPECT_FLOAT_EQ(base.miningFactor, 1.5f);
    EXPECT_FALSE(observatory.IsOccupied());
    EXPECT_EQ(base.DemolishSelectedBuilding(), 0);   // empty now
    EXPECT_TRUE(base.CanRemoveBuilding(&library));

    // Under construction: demolishing changes neither value.
    w.Build(base, 2, LIBRARY, false);
    base.selectedSlot = 2;
    EXPECT_EQ(base.DemolishSelectedBuilding(), BUILDING_UNDER_CONSTRUCTION);
    EXPECT_EQ(base.knowledge, 2);
    EXPECT_FLOAT_EQ(base.miningFactor, 1.5f);

    // A mining factor of 0 goes with its building instead of dividing by it.
    w.Type(LIBRARY).mine_hum = 0.0f;
    CBase& other = OperationalBase(w, 1);
    w.Build(other, 0, LIBRARY, true);
    w.Build(other, 1, LIBRARY, true);
    EXPECT_FLOAT_EQ(other.miningFactor, 0.0f);
    other.selectedSlot = 0;
    other.DemolishSelectedBuilding();
    EXPECT_EQ(other.knowledge, 2);
    // The second library still stands with its factor of 0, so the product stays 0. Once both are
    // gone the factor is back at 1, the value of a base without buildings.
    EXPECT_FLOAT_EQ(other.miningFactor, 0.0f);
    other.DemolishAllBuildings();
    EXPECT_EQ(other.knowledge, 0);
    EXPECT_FLOAT_EQ(other.miningFactor, 1.0f);
}

TEST(CBase, MilitiaTrainsAndIsLost)
{
    MiniBases w;
    CBase& base = OperationalBase(w);
    CBuilding& barracks = w.Build(base, 0, BARRACKS, true);
    EXPECT_EQ(base.maxDefenceStrength, 50);
    // 72 hours give three units, one for each 24, and a unit counts 10 towards the strength.
    for (int hour = 0; hour < 24 * 3; ++hour)
        base.HourTick();
    EXPECT_EQ(barracks.currentUnitsCount, 3);
    EXPECT_EQ(base.defenceStrength, 30);

    struct Case { float fraction; int units, left; };
    // The results fit the whole part of fraction times units, plus one, with the count as the
    // limit. 0.5 of 3 is 1.5, so 1 + 1 = 2 go and 1 stays; a fraction of 0 still costs one unit;
    // 1.0 would take 4 but stops at 3.
    const Case cases[] = {{0.5f, 3, 1}, {0.0f, 3, 2}, {1.0f, 3, 0}, {0.0f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        // The count is set behind the base's back, so the strength is out of date here and
        // LoseMilitia has to work it out again from the units left.
        barracks.currentUnitsCount = c.units;
        base.LoseMilitia(c.fraction);
        EXPECT_EQ(barracks.currentUnitsCount, c.left);
        EXPECT_EQ(base.defenceStrength, 10 * c.left);
    }

    // Two barracks share their type's loss: 0.5 of 4 units removes 3, the first building first.
    CBuilding& second = w.Build(base, 1, BARRACKS, true);
    barracks.currentUnitsCount = 2;
    second.currentUnitsCount = 2;
    std::vector<CMilitiaCount> counts;
    base.CollectMilitia(counts);
    // Both barracks are of one type and give a single row with 4 units. Of the 3 lost, the first
    // building gives its 2 and the second 1.
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].buildingType, BARRACKS);
    EXPECT_EQ(counts[0].units, 4);
    base.LoseMilitia(0.5f);
    EXPECT_EQ(barracks.currentUnitsCount, 0);
    EXPECT_EQ(second.currentUnitsCount, 1);
    EXPECT_EQ(base.defenceStrength, 10);
}

TEST(CBase, DefenceDebugCyclesOrSets)
{
    MiniBases w;
    CBase& base = OperationalBase(w);
    struct Case { int start, value, result; };
    // -1 steps through 0, 1, 2, 3 and back to 0, and a strength past 3 such as 7 also returns to
    // 0. Other values are set as they are, without the limit of the cycle.
    const Case cases[] = {{0, -1, 1}, {2, -1, 3}, {3, -1, 0}, {7, -1, 0}, {2, 2, 2}, {1, 9, 9}};
    for (const Case& c : cases) {
        base.defenceStrength = c.start;
        base.TakeMarkRefresh();
        base.SetDefenceDebug(c.value);
        EXPECT_EQ(base.defenceStrength, c.result);
        EXPECT_EQ(base.TakeMarkRefresh(), c.start != c.result);   // nothing happens when equal
    }
}

TEST(CBase, RecalculateCountsOnlyCompleteBuildings)
{
    MiniBases w;
    CBase& base = OperationalBase(w);
    w.Build(base, 0, LIBRARY, true);
    w.Build(base, 1, OBSERVATORY, false);
    CBuilding& barracks = w.Build(base, 2, BARRACKS, true);
    barracks.currentUnitsCount = 2;
    // Wrong values are planted so that the results can only come from the buildings. The
    // unfinished observatory adds nothing: knowledge is 2 and not 5.
    base.knowledge = 99;
    base.miningFactor = 7.0f;
    base.Recalculate();
    EXPECT_EQ(base.knowledge, 2);
    EXPECT_FLOAT_EQ(base.miningFactor, 1.5f);
    EXPECT_EQ(base.defenceStrength, 20);
    EXPECT_EQ(base.maxDefenceStrength, 50);
    EXPECT_FALSE(base.portReady);
    EXPECT_TRUE(base.rebuildScene);
    EXPECT_EQ(base.GetSlot(1)->totalCost, 725760);

    // A unit count from a save past what the strength holds stops at its end.
    barracks.currentUnitsCount = INT32_MAX;
    // At 10 for each unit the product would overflow an int, so the strength is held at INT32_MAX.
    // Losing one unit below changes the count but leaves the strength at that limit.
    base.Recalculate();
    EXPECT_EQ(base.defenceStrength, INT32_MAX);
    base.LoseMilitia(0.0f);
    EXPECT_EQ(barracks.currentUnitsCount, INT32_MAX - 1);
    EXPECT_EQ(base.defenceStrength, INT32_MAX);
}

TEST(CBase, InactiveBasesStopTheirRefreshAtTheMark)
{
    MiniBases w;
    CBase& base = w.AddBase(1, false);
    base.stateChanged = true;
    base.Refresh();
    EXPECT_TRUE(base.TakeMarkRefresh());
    // An inactive base still asks for its mark to be refreshed but keeps stateChanged set. The
    // pending change is then dealt with by the first refresh after it becomes active.
    EXPECT_TRUE(base.stateChanged);
    base.inactive = 0;
    base.Refresh();
    EXPECT_FALSE(base.stateChanged);
}

TEST(CBasesList, AddFindAndAnswerTheNetwork)
{
    MiniBases w;
    CBase& capital = w.AddBase(0);
    w.AddBase(1, false);
    CBasesList& list = w.store.basesList;
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindByStringId("Base1"), 1);
    EXPECT_EQ(list.FindByStringId("base1"), -1);
    EXPECT_EQ(list.FindByStringId(nullptr), -1);
    EXPECT_TRUE(list.IsActive(0));
    EXPECT_FALSE(list.IsActive(1));
    EXPECT_EQ(list.GetArea(1), 1);
    capital.SetState(BASE_SET_UP, false);
    list.PlaceTerminal(0);
    EXPECT_TRUE(list.IsGettingTerminal(0));
    list.PlacePort(0);
    EXPECT_TRUE(list.HasPort(0));
    EXPECT_FALSE(list.IsPortReady(0));
    list.MakeOperational(0);
    list.CompletePort(0);
    EXPECT_TRUE(list.IsOperational(0));
    EXPECT_TRUE(list.IsPortReady(0));
    // Outside the list, or a null entry: an inactive base that takes no work.
    list.bases.push_back(nullptr);
    // Index 2 is the null entry just added, 3 lies past the end and -1 before the start. The
    // neutral answers, such as a mining factor of 1, let callers go on without a check, and the
    // work calls must simply return.
    for (int b : {2, 3, -1}) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(list.IsActive(b));
        EXPECT_EQ(list.GetArea(b), -1);
        EXPECT_FLOAT_EQ(list.GetMiningFactor(b), 1.0f);
        list.PlaceTerminal(b);
        list.Connect(b);
        list.Refresh(b);
    }
}

TEST(CBasesList, TrackWorkRunsOnRealBases)
{
    MiniBases w;
    CBase& home = OperationalBase(w, 0);
    CBase& far = w.AddBase(1);
    far.SetState(BASE_SET_UP, false);
    for (int a = 0; a < 2; ++a) {
        w.store.geoAreasList[size_t(a)].capital = true;
        w.store.geoAreasList[size_t(a)].conectivityMark = false;
        // The points (0, 0) and (10, 0) become points 0 and 1, which the sea segment below joins.
        w.store.geoPointsList.AddUnique(float(a * 10), 0);
    }
    GeoTrack track;
    track.areaA = 0;
    track.areaB = 1;
    track.sea = true;
    bool forward = false;
    track.segments.push_back(w.store.geoTracksSegmentsList.FindOrAddTrack(0, 1, SEGMENT_SEA_TRACK, forward));
    w.store.geoTracksList.push_back(track);
    // The track has to be entered in both areas by its index in the track list, since each area
    // keeps its own list of tracks.
    w.store.geoAreasList[0].AddTrack(0);
    w.store.geoAreasList[1].AddTrack(0);
    w.store.UpdateConnectivity(0);
    EXPECT_TRUE(home.isConnected);
    EXPECT_FALSE(far.isConnected);

    ASSERT_EQ(w.store.BuildOrRemoveTrack(0, 1, true), 2);
    EXPECT_TRUE(far.IsTerminalUnderConstruction());
    EXPECT_EQ(far.terminal->buildingDataId, TERMINAL);
    EXPECT_TRUE(far.IsPortUnderConstruction());
    EXPECT_EQ(far.port->buildingDataId, PORT);
    EXPECT_TRUE(home.IsPortUnderConstruction());   // both ends of a sea track get a port
    EXPECT_FALSE(home.IsTerminalUnderConstruction());   // already operational

    int minutes = 0;
    // The limit of 1000 keeps the test from hanging if the work does not finish; the assertion
    // after the loop tells that case from a finished track.
    while (minutes < 1000 && !w.store.TracksMinuteUpdate())
        ++minutes;
    ASSERT_LT(minutes, 1000);
    EXPECT_EQ(far.state, BASE_OPERATIONAL);
    EXPECT_EQ(far.terminal->state, BUILDING_COMPLETE);
    EXPECT_TRUE(far.portReady);
    EXPECT_TRUE(home.portReady);
    // The marks were last worked out before the track was built, so they are brought up to date
    // before the far area is checked.
    w.store.UpdateConnectivity(0);
    EXPECT_TRUE(w.store.geoAreasList[1].conectivityMark);
    EXPECT_TRUE(far.isConnected);

    // The income of the home area follows its base's mining factor.
    SubTerritory& area = w.store.geoAreasList[0];
    area.permanentResource.avail = SubTerritory::PERMANENT;
    area.permanentResource.type = 1;
    area.resourceYield = 10;
    EXPECT_EQ(w.store.ResourceIncome(1), 10);
    w.Build(home, 0, LIBRARY, true);
    // The yield of 10 times the library's factor of 1.5 gives 15.
    EXPECT_EQ(w.store.ResourceIncome(1), 15);
}

namespace {
// Keeps the low byte of each character, which is enough for the plain ASCII names set by Name.
std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

void Name(olk::CLocString& text, const char* name)
{
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    text.SetText(olk::CWString(wide.c_str()));
}

// Rows are told apart by the type's own name, such as "Laboratory", and not by the localised "Lab"
// that the sort by name uses.
std::vector<std::string> Rows(const std::vector<CBuildingStatusEntry>& list)
{
    std::vector<std::string> rows;
    for (const CBuildingStatusEntry& entry : list)
        rows.push_back(entry.typeName.c_str());
    return rows;
}

// Base 0 in "Alpha" with a complete library, a laboratory 40 % built and a complete factory;
// base 1 in "Beta" with a complete barracks.
struct ListWorld : MiniBases
{
    ListWorld()
    {
        Name(store.geoAreasList[0].name, "Alpha");
        Name(store.geoAreasList[1].name, "Beta");
        Name(Type(LIBRARY).localisedName, "Library");
        Name(Type(LABORATORY).localisedName, "Lab");
        Name(Type(FACTORY).localisedName, "Factory");
        Name(Type(BARRACKS).localisedName, "Barracks");
        CBase& alpha = OperationalBase(*this, 0);
        CBase& beta = OperationalBase(*this, 1);
        Build(alpha, 0, LIBRARY, true);
        CBuilding& lab = Build(alpha, 1, LABORATORY, false);
        // 725760 / 10 * 4 = 290304, exactly 40 percent without a remainder, which leaves 0.6 of a
        // day to build.
        lab.progress = lab.totalCost / 10 * 4;
        Build(alpha, 2, FACTORY, true);
        Build(beta, 1, BARRACKS, true);
    }
    std::vector<std::string> Sorted(int key, bool ascending)
    {
        std::vector<CBuildingStatusEntry> list;
        // Both bases fill the same list, so the second call must sort its rows in among those of
        // the first instead of appending them.
        store.basesList.Get(0)->FillBuildingList(list, key, ascending);
        store.basesList.Get(1)->FillBuildingList(list, key, ascending);
        return Rows(list);
    }
};
}   // namespace

TEST(CBase, BuildingListRowsCarryTheStatusOfEachOccupiedSlot)
{
    ListWorld w;
    std::vector<CBuildingStatusEntry> list;
    w.store.basesList.Get(0)->FillBuildingList(list, 1, true);
    ASSERT_EQ(list.size(), 3u);   // the empty slot gives no row
    // Key 1 sorts by localised name, so Factory, Lab and Library stand at 0, 1 and 2.
    const CBuildingStatusEntry& lab = list[1];
    EXPECT_EQ(std::string(lab.typeName.c_str()), "Laboratory");
    EXPECT_EQ(lab.typeIndex, LABORATORY);
    EXPECT_EQ(lab.areaIndex, 0);
    EXPECT_EQ(Narrow(lab.areaName.GetText()), "Alpha");
    EXPECT_TRUE(lab.underConstruction);
    EXPECT_EQ(lab.workState, BUILDING_WORK_UNDER_CONSTRUCTION);
    EXPECT_EQ(lab.percent, 40);
    EXPECT_FLOAT_EQ(lab.remainingDays, 0.6f);
    EXPECT_EQ(lab.kind, BUILDING_KIND_LABORATORY);
    // Each row carries the sort key and direction, because rows are compared with one another
    // through their own methods.
    EXPECT_EQ(lab.sortKey, 1);
    EXPECT_TRUE(lab.ascending);
    const CBuildingStatusEntry& factory = list[0];
    EXPECT_FALSE(factory.underConstruction);
    EXPECT_EQ(factory.workState, BUILDING_WORK_IDLE);
    EXPECT_EQ(factory.percent, 0);
    EXPECT_FLOAT_EQ(factory.remainingDays, 0.0f);

    const CBuildingStatusEntry fresh;
    // -1 marks a row that has not been filled, as 0 is a real value for all three fields.
    EXPECT_EQ(fresh.areaIndex, -1);
    EXPECT_EQ(fresh.percent, -1);
    EXPECT_FLOAT_EQ(fresh.remainingDays, -1.0f);

    // Rows of equal names, states, figures and kind are not after each other.
    CBuildingStatusEntry twin = factory;
    // NotAfter accepts equal rows while Before is strict, so of two equal rows neither comes
    // before the other.
    EXPECT_TRUE(twin.NotAfter(factory));
    EXPECT_FALSE(twin.Before(factory));
    EXPECT_TRUE(factory.NotAfter(lab));
    EXPECT_FALSE(lab.NotAfter(factory));
}

TEST(CBase, BuildingListSortsByEveryKeyInBothDirections)
{
    ListWorld w;
    using Rows = std::vector<std::string>;
    struct Case { int key; bool ascending; Rows rows; };
    // Where a key is tried downwards the result is the upward order fully reversed, ties included:
    // with key 4 the three rows at 0 percent go by name upwards and come out as Library, Factory,
    // Barracks downwards.
    const Case cases[] = {
        {0, true, {"Factory", "Laboratory", "Library", "Barracks"}},    // area, then name
        {0, false, {"Barracks", "Library", "Laboratory", "Factory"}},
        {1, true, {"Barracks", "Factory", "Laboratory", "Library"}},    // localised name
        {1, false, {"Library", "Laboratory", "Factory", "Barracks"}},
        {2, true, {"Factory", "Laboratory", "Library", "Barracks"}},    // kind 1, 2, 3, 4
        {2, false, {"Barracks", "Library", "Laboratory", "Factory"}},
        {3, true, {"Laboratory", "Factory", "Library", "Barracks"}},    // work state, then area
        {3, false, {"Barracks", "Library", "Factory", "Laboratory"}},
        {4, true, {"Barracks", "Factory", "Library", "Laboratory"}},    // percent, then name
        {4, false, {"Laboratory", "Library", "Factory", "Barracks"}},
        {5, true, {"Barracks", "Factory", "Library", "Laboratory"}},    // remaining days, then name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.ascending ? " up" : " down"));
        EXPECT_EQ(w.Sorted(c.key, c.ascending), c.rows);
    }

    // A factory with work cut off from the network shows state 4.
    CBase& alpha = *w.store.basesList.Get(0);
    Equipment item;
    w.Type(FACTORY).manufactureQueue.push_back({&item, 1});
    // No tick runs between this change and the filling of the list, so the cut-off state has to
    // show without one.
    w.store.geoAreasList[0].conectivityMark = false;
    std::vector<CBuildingStatusEntry> list;
    alpha.FillBuildingList(list, 3, true);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().workState, BUILDING_WORK_CUT_OFF);
    // The queue holds the address of the local item, which is destroyed before w, so the entry is
    // taken out first.
    w.Type(FACTORY).manufactureQueue.clear();
}
