// The platform manager without a game: steps between fields, footprints, the class words of every
// footprint class and random fields.
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/CPlatformMngSeam.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "tests/game/map/MapTestSupport.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

using maptest::Floor;

namespace {

class PlatformMng : public testing::Test
{
protected:
    // A manager over the given platforms with the fourteen footprint shapes.
    CPlatformMng& Make(std::vector<SPlatformDef> platforms)
    {
        auto creator = std::make_unique<PlatformCreator>();
        creator->platforms = std::move(platforms);
        mng = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        mng->SetShapes(&shapes);
        return *mng;
    }
    uint32_t Word(int pId, int x, int y, int c) const { return mng->GetClassWord(SFieldId{pId, x, y}, c); }

    CFootprintShapeList shapes;
    std::unique_ptr<CPlatformMng> mng;
};

TEST_F(PlatformMng, FieldIdsSortByPlatformThenRowThenColumn)
{
    EXPECT_LT((SFieldId{3, 5, 4}), (SFieldId{3, 4, 5}));
    EXPECT_LT((SFieldId{2, 9, 9}), (SFieldId{3, 0, 0}));
    std::vector<SFieldId> list;
    for (SFieldId f : {SFieldId{1, 2, 0}, SFieldId{0, 5, 5}, SFieldId{1, 0, 1}, SFieldId{1, 1, 0}})
        InsertSorted(list, f);
    EXPECT_EQ(list, (std::vector<SFieldId>{{0, 5, 5}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}}));
    EXPECT_NE(FindField(list, SFieldId{1, 0, 1}), nullptr);
    EXPECT_EQ(FindField(list, SFieldId{1, 1, 1}), nullptr);
    EXPECT_FALSE((SFieldId{0, -1, 0}).IsSet());
}

TEST_F(PlatformMng, StepsInsideAndAcrossPlatforms)
{
    SPlatformDef floor = Floor(3, 3);
    floor.diagLinksB[1] = {{-1, -1, 0}, {-1, -1, 0}, {1, 0, 1}};
    SPlatformDef wall = Floor(2, 3, Vector3(200, 0, 0));
    wall.axis = 1;
    Make({floor, wall});
    SFieldId out{7, 7, 7};
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 1, 1}, -1, out));
    EXPECT_EQ(out, (SFieldId{7, 7, 7}));   // direction -1 leaves out as it was
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 1, 1}, 0, out));
    EXPECT_EQ(out, (SFieldId{0, 1, 2}));   // step 0 is +y on a floor
    // Direction 1 from the corner leaves through side 1 (x first) by its second diagonal set.
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 2, 2}, 1, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 0}));
    // A wall facing y without planeMinus turns step 0 into y - 1.
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{1, 0, 1}, 0, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 0}));
    EXPECT_FALSE(mng->GetNeighbourField(SFieldId{5, 0, 0}, 0, out));
}

// Every step that leaves a 3 x 3 floor reads the link array of the side it crosses (the column's
// sides first at a corner): the side's own links for a straight step, for a diagonal one set A when
// it moves along that side toward side (s + 3) mod 4, else set B. Each array here leads to its own
// field of a 4 x 4 floor.
TEST_F(PlatformMng, AStepAcrossASideReadsTheArrayOfItsSideAndTurn)
{
    SPlatformDef floor = Floor(3, 3);
    auto fill = [](LinkArray& links, int code) { links.assign(3, SFieldLink{1, code, 1}); };
    for (int side = 0; side < 4; ++side) {
        fill(floor.sideLinks[side], side);
        fill(floor.diagLinksA[side], 4 + side);
        fill(floor.diagLinksB[side], 8 + side);
    }
    Make({floor, Floor(4, 4, Vector3(1000, 1000, 0))});
    int checked = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int d = 0; d < 8; ++d) {
                const int nx = x + STEP_DX[d], ny = y + STEP_DY[d];
                if (nx >= 0 && nx < 3 && ny >= 0 && ny < 3)
                    continue;
                const int side = nx < 0 ? 3 : nx >= 3 ? 1 : ny < 0 ? 0 : 2;
                int code = side;
                if (d % 2 == 1) {
                    const bool setA = side == 0 ? nx < x : side == 1 ? ny < y : side == 2 ? nx > x : ny > y;
                    code = (setA ? 4 : 8) + side;
                }
                SFieldId out;
                ASSERT_TRUE(mng->GetNeighbourField(SFieldId{0, x, y}, d, out)) << x << "," << y << " d " << d;
                EXPECT_EQ(out, (SFieldId{1, code % 4, code / 4})) << x << "," << y << " d " << d;
                ++checked;
            }
    EXPECT_EQ(checked, 4 * 3 + 4 * 5);   // three ways out of a side's middle field, five out of a corner
}

TEST_F(PlatformMng, ALinkThatIsNotPassableIsNoStep)
{
    SPlatformDef a = Floor(1, 1);
    a.sideLinks[1] = {{1, 0, 0}};
    Make({a, Floor(1, 1, Vector3(50, 0, 0))});
    SFieldId out{9, 9, 9};
    EXPECT_FALSE(mng->GetNeighbourField(SFieldId{0, 0, 0}, 2, out));
    EXPECT_EQ(out, (SFieldId{9, 9, 9}));
    mng->GetCreator().Platform(0).sideLinks[1][0].passable = 1;
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 0, 0}, 2, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 0}));
}

// Steps across platforms are answered from a table made when the manager is set up; every way the
// links can change under it is seen by the next step: an edit through the creator taken for
// writing, the refresh after a hole (with the creator kept from before), a stated invalidation, and
// the diagonal links made with the class words.
TEST_F(PlatformMng, AStepSeesTheLinksAsTheyStandAfterEveryChange)
{
    SPlatformDef a = Floor(2, 1);
    a.sideLinks[1] = {{1, 0, 1}};
    Make({a, Floor(1, 1, Vector3(100, 0, 0)), Floor(1, 1, Vector3(100, 50, 0))});
    SFieldId out;
    ASSERT_TRUE(mng->GetNeighbourField(SFieldId{0, 1, 0}, 2, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 0}));
    struct Change
    {
        const char* how;
        SFieldLink link;                      // the new link across side 1
        std::function<void(CPlatformMng&, const SFieldLink&)> apply;
        SFieldId expected;                    // pId -1: no step
    };
    const Change changes[] = {
        {"edited through the creator", {2, 0, 1},
         [](CPlatformMng& m, const SFieldLink& l) { m.GetCreator().Platform(0).sideLinks[1][0] = l; }, {2, 0, 0}},
        {"closed through the creator", {2, 0, 0},
         [](CPlatformMng& m, const SFieldLink& l) { m.GetCreator().Platform(0).sideLinks[1][0] = l; }, {}},
        {"reopened, then the fields refreshed", {1, 0, 1},
         [](CPlatformMng& m, const SFieldLink& l) {
             PlatformCreator& kept = m.GetCreator();
             SFieldId before;
             m.GetNeighbourField(SFieldId{0, 1, 0}, 2, before);   // the table is made again here
             kept.Platform(0).sideLinks[1][0] = l;
             m.RefreshFields({0});
         },
         {1, 0, 0}},
        {"cut, then invalidated", {-1, -1, 0},
         [](CPlatformMng& m, const SFieldLink& l) {
             PlatformCreator& kept = m.GetCreator();
             SFieldId before;
             m.GetNeighbourField(SFieldId{0, 1, 0}, 2, before);
             kept.Platform(0).sideLinks[1][0] = l;
             m.InvalidateSteps();
         },
         {}},
    };
    for (const Change& change : changes) {
        change.apply(*mng, change.link);
        out = SFieldId{9, 9, 9};
        const bool stepped = mng->GetNeighbourField(SFieldId{0, 1, 0}, 2, out);
        EXPECT_EQ(stepped, change.expected.pId >= 0) << change.how;
        EXPECT_EQ(out, (stepped ? change.expected : SFieldId{9, 9, 9})) << change.how;
    }
    // A step inside the grid never needed the table, and a field outside the grid still answers by
    // its links (the column leaves across side 1 at row 0).
    mng->GetCreator().Platform(0).sideLinks[1][0] = SFieldLink{2, 0, 1};
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 0, 0}, 2, out));
    EXPECT_EQ(out, (SFieldId{0, 1, 0}));
    EXPECT_TRUE(mng->GetNeighbourField(SFieldId{0, 5, 0}, 2, out));
    EXPECT_EQ(out, (SFieldId{2, 0, 0}));
}

// The diagonal links are made with the class words (without a scene every such step is free): the
// steps see them at once.
TEST_F(PlatformMng, DiagonalLinksMadeWithTheClassWordsAreSteps)
{
    SPlatformDef left = Floor(1, 2);
    left.sideLinks[1] = {{1, 0, 1}, {1, 1, 1}};
    SPlatformDef right = Floor(1, 2, Vector3(50, 0, 0));
    right.sideLinks[3] = {{0, 0, 1}, {0, 1, 1}};
    Make({left, right});
    SFieldId out{9, 9, 9};
    EXPECT_FALSE(mng->GetNeighbourField(SFieldId{0, 0, 0}, 1, out));
    mng->ComputeAllFieldFlags();
    ASSERT_TRUE(mng->GetNeighbourField(SFieldId{0, 0, 0}, 1, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 1}));
    ASSERT_TRUE(mng->GetNeighbourField(SFieldId{1, 0, 1}, 5, out));
    EXPECT_EQ(out, (SFieldId{0, 0, 0}));
}

TEST_F(PlatformMng, PositionsAndValidity)
{
    Make({Floor(3, 2, Vector3(100, 0, 5))});
    EXPECT_TRUE(mng->IsValidField(SFieldId{0, 2, 1}));
    EXPECT_FALSE(mng->IsValidField(SFieldId{0, 3, 1}));
    EXPECT_FALSE(mng->IsValidField(SFieldId{1, 0, 0}));
    const Vector3 p = mng->GetFieldPosition(SFieldId{0, 2, 1});
    EXPECT_FLOAT_EQ(p.x, 200.0f);
    EXPECT_FLOAT_EQ(p.y, 50.0f);
    const Vector3 none = mng->GetFieldPosition(SFieldId{0, -1, 0});
    EXPECT_FLOAT_EQ(none.x, -15000000.0f);
    EXPECT_FLOAT_EQ(none.z, -15000000.0f);
    SFieldId at;
    EXPECT_TRUE(mng->GetFieldAtPosition(Vector3(190, 60, 5), at));
    EXPECT_EQ(at, (SFieldId{0, 2, 1}));
    EXPECT_FALSE(mng->GetFieldAtPosition(Vector3(900, 60, 5), at));
    EXPECT_EQ(at.pId, -1);
    EXPECT_TRUE(mng->FieldFromIndex(0, 4, at));
    EXPECT_EQ(at, (SFieldId{0, 1, 1}));
    EXPECT_FALSE(mng->FieldFromIndex(0, 6, at));
    EXPECT_FALSE(mng->FieldFromIndex(4, 0, at));   // a missing platform is refused
    EXPECT_EQ(mng->GetLevelAhead(SFieldId{4, 0, 0}, 0, 3, nullptr), -1);
    EXPECT_EQ(mng->GetSearchCell(SFieldId{4, 0, 0}, nullptr), nullptr);
}

TEST_F(PlatformMng, FootprintsFollowTheShapeFromTheMainCell)
{
    Make({Floor(4, 4)});
    std::vector<SFieldId> list{SFieldId{0, 3, 3}};
    mng->CollectFootprintFields(SFieldId{0, 1, 1}, 0, list, false);
    // The list keeps what it held; then F, east, south-east, south.
    EXPECT_EQ(list, (std::vector<SFieldId>{{0, 3, 3}, {0, 1, 1}, {0, 2, 1}, {0, 2, 0}, {0, 1, 0}}));
    list.clear();
    mng->CollectFootprintFields(SFieldId{0, 1, 1}, 0, list, true);
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    mng->CollectFootprintFields(SFieldId{0, 1, 1}, 1, list, false);   // 3 x 3 around the field
    EXPECT_EQ(list.size(), 9u);
    list.clear();
    mng->CollectFootprintFields(SFieldId{0, 0, 0}, 1, list, false);   // cut by the platform's edges
    EXPECT_EQ(list.size(), 4u);
    EXPECT_TRUE(mng->CanPlaceShape(SFieldId{0, 1, 1}, 0));
    EXPECT_EQ(mng->CheckShape(SFieldId{0, 0, 0}, 1, -1), 1);
}

// From the field under any cell of a shape, the field under its main cell lies as many columns
// along +x and rows along -y as the cell lies before the main one; a cell of the main row only
// moves along its row, the main cell stays. Cells outside the shape, or a walk off the platform,
// give false.
TEST_F(PlatformMng, TheMainFieldOfACellWalksToTheMainColumnAndRow)
{
    Make({Floor(8, 8)});
    for (int footprintClass : {0, 1}) {
        const CShape* shape = mng->GetShape(footprintClass);
        ASSERT_NE(shape, nullptr);
        const SFieldId at{0, 4, 4};
        for (int row = 0; row < shape->height; ++row)
            for (int column = 0; column < shape->width; ++column) {
                SFieldId out{0, 0, 0};
                ASSERT_TRUE(mng->GetMainFieldForCell(footprintClass, column, row, at, out))
                    << footprintClass << ": " << column << "," << row;
                EXPECT_EQ(out, (SFieldId{0, 4 + shape->mainX - column, 4 - (shape->mainY - row)}))
                    << footprintClass << ": " << column << "," << row;
            }
        SFieldId out{0, 1, 1};
        EXPECT_FALSE(mng->GetMainFieldForCell(footprintClass, shape->width, shape->mainY, at, out));
        EXPECT_FALSE(mng->GetMainFieldForCell(footprintClass, shape->mainX, -1, at, out));
        EXPECT_EQ(out, (SFieldId{0, 1, 1}));
    }
    // The main cell at the platform's edge: a cell before it in its row would stand off the platform.
    const CShape* wide = mng->GetShape(1);
    if (wide->mainX > 0) {
        SFieldId out;
        EXPECT_FALSE(mng->GetMainFieldForCell(1, 0, wide->mainY, SFieldId{0, 7, 4}, out));
    }
}

// A footprint is the flood of its shape's cells from the main (or opposite main) cell, each cell
// reached by a step from the cell that pushed it: checked against a flood written out here, over
// every orientation of a platform, every class and every anchor, on a platform of its own (whole
// footprints and ones cut by its edges) and on two floors linked side by side (footprints that
// cross).
TEST_F(PlatformMng, FootprintsAreTheFloodOfTheShapeOnEveryOrientation)
{
    auto flood = [this](const SFieldId& anchor, const CShape& shape, bool fromOpMain) {
        std::vector<SFieldId> fields;
        std::vector<int32_t> mask = shape.mask;
        const int ax = fromOpMain ? shape.opMainX : shape.mainX, ay = fromOpMain ? shape.opMainY : shape.mainY;
        const int32_t v = mask[size_t(ay * shape.width + ax)];
        struct Item
        {
            int cx, cy;
            SFieldId from;
            int d;
        };
        std::vector<Item> stack{{ax, ay, anchor, -1}};
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            if (item.cx < 0 || item.cx >= shape.width || item.cy < 0 || item.cy >= shape.height)
                continue;
            int32_t& cell = mask[size_t(item.cy * shape.width + item.cx)];
            if (cell != v)
                continue;
            cell = '3';
            SFieldId here = item.from;
            if (item.d != -1 && !mng->GetNeighbourField(item.from, item.d, here))
                continue;
            fields.push_back(here);
            const Item next[4] = {{item.cx, item.cy - 1, here, 0}, {item.cx, item.cy + 1, here, 4},
                                  {item.cx - 1, item.cy, here, 6}, {item.cx + 1, item.cy, here, 2}};
            for (const Item& n : next)
                if (n.cx >= 0 && n.cx < shape.width && n.cy >= 0 && n.cy < shape.height &&
                    mask[size_t(n.cy * shape.width + n.cx)] == v)
                    stack.push_back(n);
        }
        return fields;
    };
    struct Orientation
    {
        int axis;
        int planeMinus;
    };
    const Orientation orientations[] = {{2, 0}, {1, 0}, {1, 1}, {0, 0}, {0, 1}};
    for (const Orientation& o : orientations)
        for (int platforms = 1; platforms <= 2; ++platforms) {
            SPlatformDef a = Floor(6, 5);
            a.axis = o.axis;
            a.planeMinus = uint8_t(o.planeMinus);
            std::vector<SPlatformDef> defs{a};
            if (platforms == 2) {
                SPlatformDef b = a;
                b.start = Vector3(300, 0, 0);
                defs[0].sideLinks[1].clear();
                defs[0].sideLinks[3].clear();
                b.sideLinks[1].clear();
                b.sideLinks[3].clear();
                for (int y = 0; y < 5; ++y) {
                    defs[0].sideLinks[1].push_back({1, y * 6, 1});
                    b.sideLinks[3].push_back({0, y * 6 + 5, 1});
                }
                defs.push_back(b);
            }
            Make(defs);
            std::vector<SFieldId> list;
            for (int c = 0; c < FOOTPRINT_CLASSES; ++c)
                for (bool fromOpMain : {false, true})
                    for (int pId = 0; pId < platforms; ++pId)
                        for (int y = 0; y < 5; ++y)
                            for (int x = 0; x < 6; ++x) {
                                const SFieldId anchor{pId, x, y};
                                list.assign(1, SFieldId{7, 7, 7});
                                if (fromOpMain)
                                    mng->CollectFootprintFieldsFromOpMain(anchor, c, list, false);
                                else
                                    mng->CollectFootprintFields(anchor, c, list, false);
                                std::vector<SFieldId> expected{SFieldId{7, 7, 7}};
                                const std::vector<SFieldId> fields = flood(anchor, *mng->GetShape(c), fromOpMain);
                                expected.insert(expected.end(), fields.begin(), fields.end());
                                ASSERT_EQ(list, expected) << "axis " << o.axis << " minus " << o.planeMinus
                                                          << " platforms " << platforms << " class " << c
                                                          << (fromOpMain ? " from the opposite cell" : "")
                                                          << " at " << pId << ", " << x << ", " << y;
                            }
        }
}

// A footprint that reaches beyond its anchor's grid is kept once found; every way the links or the
// shapes can change under it is seen by the next query, which answers as a manager made afresh over
// the same links does. Each footprint is asked for twice (found, then kept), with and without its
// anchor.
TEST_F(PlatformMng, AKeptFootprintSeesTheLinksAndShapesAsTheyStandAfterEveryChange)
{
    SPlatformDef a = Floor(2, 2);
    a.sideLinks[1] = {{1, 0, 1}, {1, 2, 1}};
    Make({a, Floor(2, 2, Vector3(100, 0, 0)), Floor(2, 2, Vector3(100, 100, 0))});
    CFootprintShapeList wide;   // class 0 made a 3 x 1 row from its left cell
    wide.shapes[0] = CShape(3, 1, "211", 74.0f);
    // The footprints of the anchors next to side 1, from both cells, and those of a fresh manager.
    auto footprints = [](CPlatformMng& m) {
        std::vector<SFieldId> all;
        for (int y = 0; y < 2; ++y)
            for (bool skipStart : {false, true})
                for (bool fromOpMain : {false, true}) {
                    if (fromOpMain)
                        m.CollectFootprintFieldsFromOpMain(SFieldId{0, 1, y}, 0, all, skipStart);
                    else
                        m.CollectFootprintFields(SFieldId{0, 1, y}, 0, all, skipStart);
                    all.push_back(SFieldId{});   // a separator
                }
        return all;
    };
    auto fresh = [&](const IFootprintShapes* shapes) {
        auto creator = std::make_unique<PlatformCreator>();
        creator->platforms = std::as_const(*mng).GetCreator().platforms;
        CPlatformMng other(nullptr, std::move(creator));
        other.SetShapes(shapes);
        return footprints(other);
    };
    const std::vector<SFieldId> first = footprints(*mng);
    ASSERT_EQ(footprints(*mng), first);
    EXPECT_EQ(first, fresh(&shapes));
    ASSERT_NE(std::find(first.begin(), first.end(), SFieldId{1, 0, 0}), first.end());
    struct Change
    {
        const char* how;
        std::function<void(CPlatformMng&)> apply;
        const IFootprintShapes* shapes;
    };
    const Change changes[] = {
        {"edited through the creator",
         [](CPlatformMng& m) { m.GetCreator().Platform(0).sideLinks[1][0] = SFieldLink{2, 0, 1}; }, &shapes},
        {"reopened, then the fields refreshed",
         [](CPlatformMng& m) {
             PlatformCreator& kept = m.GetCreator();
             std::vector<SFieldId> before;
             m.CollectFootprintFields(SFieldId{0, 1, 0}, 0, before, false);   // kept again here
             kept.Platform(0).sideLinks[1][1] = SFieldLink{2, 2, 1};
             m.RefreshFields({0});
         },
         &shapes},
        {"cut, then invalidated",
         [](CPlatformMng& m) {
             PlatformCreator& kept = m.GetCreator();
             std::vector<SFieldId> before;
             m.CollectFootprintFields(SFieldId{0, 1, 0}, 0, before, false);
             kept.Platform(0).sideLinks[1][0] = SFieldLink{-1, -1, 0};
             m.InvalidateSteps();
         },
         &shapes},
        {"shapes replaced", [&wide](CPlatformMng& m) { m.SetShapes(&wide); }, &wide},
        {"diagonal links made with the class words",
         [](CPlatformMng& m) {
             PlatformCreator& kept = m.GetCreator();
             std::vector<SFieldId> before;
             m.CollectFootprintFields(SFieldId{0, 1, 0}, 0, before, false);
             kept.Platform(0).sideLinks[1][0] = SFieldLink{1, 0, 1};
             m.ComputeAllFieldFlags();
         },
         &wide},
    };
    std::vector<SFieldId> previous = first;
    for (const Change& change : changes) {
        change.apply(*mng);
        const std::vector<SFieldId> now = footprints(*mng);
        EXPECT_NE(now, previous) << change.how;
        EXPECT_EQ(now, fresh(change.shapes)) << change.how;
        EXPECT_EQ(footprints(*mng), now) << change.how;
        previous = now;
    }
}

TEST_F(PlatformMng, ShapesWithoutAMainCellOrWithoutCellsAreRefused)
{
    maptest::ReportLog log;
    olk::CAssertReturnScope returning;
    CShape noMain(2, 1, "11");
    EXPECT_EQ(noMain.mainX, 0);
    EXPECT_EQ(noMain.mainY, 0);
    EXPECT_TRUE(log.Mentions("without a main cell"));
    CShape empty(0, 3, "");
    EXPECT_FALSE(empty.IsUsable());
    CShape opposite(2, 2, "2113");
    EXPECT_EQ(opposite.opMainX, 1);
    EXPECT_EQ(opposite.opMainY, 1);
    CShape alone(1, 1, "2");
    EXPECT_EQ(alone.opMainX, alone.mainX);
    CShape block(2, 2, "2113", 49.0f);
    const Vector3 o0 = block.GetCenterOffset(0), o1 = block.GetCenterOffset(1), o3 = block.GetCenterOffset(3);
    EXPECT_FLOAT_EQ(o0.x, 25.0f);
    EXPECT_FLOAT_EQ(o0.y, -25.0f);
    EXPECT_FLOAT_EQ(o1.y, -25.0f);
    EXPECT_FLOAT_EQ(o1.x, 0.0f);
    EXPECT_FLOAT_EQ(o3.x, 25.0f);
    EXPECT_FLOAT_EQ(o3.y, 0.0f);
    EXPECT_EQ(MakeFootprintShapes().size(), 14u);
    EXPECT_EQ(MakeFootprintShapes()[6].circles.size(), 2u);
}

// A 4 x 4 floor whose row 0 meets a 4 x 2 ladder (plane facing y, planeMinus set) at its last row.
std::vector<SPlatformDef> FloorAboveALadder()
{
    SPlatformDef floor = Floor(4, 4, Vector3(0, 50, 0));
    SPlatformDef ladder = Floor(4, 2, Vector3(0, 0, -50));
    ladder.axis = 1;
    ladder.planeMinus = 1;
    ladder.ladder = 1;
    for (int x = 0; x < 4; ++x) {
        floor.sideLinks[0].push_back({1, 4 + x, 1});
        ladder.sideLinks[2].push_back({0, x, 1});
    }
    return {floor, ladder};
}

struct FlagCase
{
    const char* what;
    int ceilingA, ceilingB;   // the ceilings of the block's fields (1, 1) and (2, 0)
    uint32_t expected;        // the class-0 word without its direction bits
};

class FieldFlags : public PlatformMng, public testing::WithParamInterface<FlagCase>
{
};

TEST_P(FieldFlags, TheBlockTakesItsLowestCeiling)
{
    SPlatformDef floor = Floor(4, 4);
    floor.ceiling = 0;
    floor.ceilings.assign(16, 5);
    floor.ceilings[1 * 4 + 1] = GetParam().ceilingA;
    floor.ceilings[0 * 4 + 2] = GetParam().ceilingB;
    Make({floor});
    mng->ComputeAllFieldFlags();
    EXPECT_EQ(Word(0, 1, 1, 0) & ~0xFFu, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Ceilings, FieldFlags,
                         testing::Values(FlagCase{"ThreeAndFive", 3, 5, 0x7100}, FlagCase{"AllFive", 5, 5, 0x1F100},
                                         FlagCase{"OneFieldOfClassZero", 0, 5, 0x3F100},
                                         FlagCase{"FourAndZero", 4, 0, 0x3F100}),
                         [](const testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.what); });

TEST_F(PlatformMng, MinimumCeilingCountsZeroAsNone)
{
    SPlatformDef floor = Floor(2, 2);
    floor.ceiling = 0;
    floor.ceilings = {4, 4, 4, 0};
    Make({floor});
    EXPECT_EQ(mng->GetMinCeiling(SFieldId{0, 0, 1}, 0), 6);
    mng->GetCreator().Platform(0).ceilings = {4, 4, 4, 4};
    EXPECT_EQ(mng->GetMinCeiling(SFieldId{0, 0, 1}, 0), 4);
}

TEST_F(PlatformMng, DirectionBitsNeedTheWholeBlockToStep)
{
    Make({Floor(4, 4)});
    mng->ComputeAllFieldFlags();
    // Inside: every direction. On the west edge: nothing toward the west.
    EXPECT_EQ(Word(0, 1, 2, 0), 0x3F100u | 0xFF);   // nothing above: ceiling class 6
    EXPECT_EQ(Word(0, 0, 2, 0) & 0xFF, 0xFFu & ~((1u << 5) | (1u << 6) | (1u << 7)));
    // The block needs its south and east neighbours: none on row 0 or the last column.
    EXPECT_EQ(Word(0, 1, 0, 0), 0u);
    EXPECT_EQ(Word(0, 3, 2, 0), 0u);
    // Class 8 (travelling east) is c0(F) AND 0xFF300 AND c0 of the field to the west.
    EXPECT_EQ(Word(0, 1, 2, 8), Word(0, 1, 2, 0) & 0xFF300 & Word(0, 0, 2, 0));
    EXPECT_EQ(Word(0, 0, 2, 8), 0u);   // nothing west of column 0
    EXPECT_EQ(Word(0, 1, 2, 4), Word(0, 1, 2, 0));
    EXPECT_EQ(Word(0, 1, 2, 5), Word(0, 1, 2, 4));
    EXPECT_EQ(Word(0, 0, 2, 1), 0u);   // 3 x 3 needs the block to the west
    EXPECT_EQ(Word(0, 1, 2, 1), Word(0, 1, 2, 0) & 0xFF3FF & Word(0, 0, 3, 0) & Word(0, 1, 3, 0) & Word(0, 0, 2, 0));
    EXPECT_TRUE(mng->IsPassable(SFieldId{0, 1, 2}, 0, 1u << 13));
    EXPECT_FALSE(mng->IsPassable(SFieldId{0, 1, 0}, 0, 0xFFFFFFFF));
    EXPECT_FALSE(mng->IsPassable(SFieldId{3, 1, 0}, 0, 0xFFFFFFFF));   // off the platforms
}

TEST_F(PlatformMng, NearALadderOnlyEvenDirectionsAndNoStandingClasses)
{
    Make(FloorAboveALadder());
    mng->ComputeAllFieldFlags();
    const uint32_t w = Word(0, 1, 0, 0);   // its block reaches down onto the ladder
    EXPECT_EQ(w & ~0xFFu, 0x3F300u);
    EXPECT_EQ(w & 0xAA, 0u);
    EXPECT_NE(w & 0x55, 0u);
    EXPECT_EQ(Word(0, 1, 0, 4), 0u);
    EXPECT_EQ(Word(0, 1, 0, 5), 0u);
    EXPECT_EQ(mng->GetLadderSide(SFieldId{0, 1, 0}, 0), 3);
    // A block one row up stands on the floor alone; no diagonal toward the ladder block below.
    const uint32_t above = Word(0, 1, 1, 0);
    EXPECT_EQ(above & CLASS_LADDER, 0u);
    EXPECT_EQ(above & ((1u << 3) | (1u << 5)), 0u);
    EXPECT_NE(above & (1u << 4), 0u);
    EXPECT_TRUE(mng->IsStairsField(SFieldId{0, 1, 1}) == false);
}

TEST_F(PlatformMng, OpenRunsNeedMoreThanFourSteps)
{
    Make({Floor(1, 5), Floor(1, 6, Vector3(500, 0, 0))});
    SFieldId out;
    EXPECT_FALSE(mng->HasOpenRun(SFieldId{0, 0, 0}, 0, out));
    EXPECT_EQ(out, (SFieldId{0, 0, 4}));
    EXPECT_TRUE(mng->HasOpenRun(SFieldId{1, 0, 0}, 0, out));
    EXPECT_EQ(out, (SFieldId{1, 0, 5}));
}

TEST_F(PlatformMng, StepsAtADistanceAndDetours)
{
    Make({Floor(3, 3)});
    SFieldId out{5, 5, 5};
    EXPECT_FALSE(mng->GetFieldAtDistance(SFieldId{0, 0, 0}, 6, 2, out));
    EXPECT_FALSE(out.IsSet());   // the first step failed
    EXPECT_FALSE(mng->GetFieldAtDistance(SFieldId{0, 1, 0}, 6, 2, out));
    EXPECT_EQ(out, (SFieldId{0, 0, 0}));
    EXPECT_TRUE(mng->GetFieldAtDistance(SFieldId{0, 0, 0}, 1, 2, out));
    EXPECT_EQ(out, (SFieldId{0, 2, 2}));
    EXPECT_FALSE(mng->GetNeighbourOrDetour(SFieldId{0, 0, 0}, 5, out));   // diagonals take no detour
    EXPECT_TRUE(mng->WalkToLadder(SFieldId{0, 0, 0}, 0, out) == false);
}

TEST_F(PlatformMng, ADetourGoesRoundAMissingLinkFromTheFieldItself)
{
    SPlatformDef near = Floor(3, 1);
    near.sideLinks[2] = {{1, 0, 1}, {-1, -1, 0}, {1, 2, 1}};   // nothing across from the middle field
    SPlatformDef far = Floor(3, 1, Vector3(0, 50, 0));
    far.sideLinks[0] = {{0, 0, 1}, {-1, -1, 0}, {0, 2, 1}};
    Make({near, far});
    SFieldId out;
    EXPECT_FALSE(mng->GetNeighbourField(SFieldId{0, 1, 0}, 0, out));
    ASSERT_TRUE(mng->GetNeighbourOrDetour(SFieldId{0, 1, 0}, 0, out));   // west, north, east
    EXPECT_EQ(out, (SFieldId{1, 1, 0}));
    near.sideLinks[2][0] = {-1, -1, 0};
    Make({near, far});
    ASSERT_TRUE(mng->GetNeighbourOrDetour(SFieldId{0, 1, 0}, 0, out));   // the second route starts at the field again
    EXPECT_EQ(out, (SFieldId{1, 1, 0}));
    near.sideLinks[2][2] = {-1, -1, 0};
    Make({near, far});
    EXPECT_FALSE(mng->GetNeighbourOrDetour(SFieldId{0, 1, 0}, 0, out));
}

TEST_F(PlatformMng, NoOpenFieldGivesFalseAfterAHundredDraws)
{
    SPlatformDef closed = Floor(3, 2);
    closed.passable = 0;
    Make({closed, closed});
    SFieldId out;
    EXPECT_FALSE(mng->GetRandomField(out));
    // The same draws from an independent generator seeded with 1: platform, column, row.
    uint32_t state = 1;
    auto next = [&state](int bound) {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF) % bound;
    };
    SFieldId last;
    for (int draw = 0; draw < 100; ++draw) {
        last.pId = next(2);
        last.x = next(3);
        last.y = next(2);
    }
    EXPECT_EQ(out, last);

    CPlatformMng empty;
    EXPECT_FALSE(empty.GetRandomField(out));
    EXPECT_FALSE(empty.GetRandomPassableField(out, 0, 0xFFFFFFFF));
}

TEST_F(PlatformMng, SearchCellsResetAndBlock)
{
    Make({Floor(2, 2)});
    int mark = -1;
    SSearchCell* cell = mng->GetSearchCell(SFieldId{0, 1, 1}, &mark);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(cell->cost, 0xFFFFFFFu);
    mng->SetSearchCellCosts({SFieldId{0, 1, 1}, SFieldId{3, 0, 0}}, 0);
    EXPECT_EQ(cell->cost, 0u);
    cell->entryDir = 3;
    mng->ResetSearchCosts();
    EXPECT_EQ(cell->cost, 0xFFFFFFFu);
    EXPECT_EQ(cell->entryDir, 3);
    mng->ResetSearchCells();
    EXPECT_EQ(cell->entryDir, -1);
}

TEST_F(PlatformMng, MemoryTextNamesBothParts)
{
    Make({Floor(2, 2)});
    const std::string text = mng->GetMemoryText(1);
    EXPECT_EQ(text.rfind(" PlatMng: ", 0), 0u);
    EXPECT_NE(text.find("\n  PlatCrea: "), std::string::npos);
    MemoryUsageReport report;
    mng->ReportMemory(report);
    EXPECT_NE(report.Find("PlatformMng"), nullptr);
    EXPECT_NE(report.Find("PlatformCreator"), nullptr);
    EXPECT_NE(report.Find("Managers"), nullptr);
}

}   // namespace

namespace {

TEST_F(PlatformMng, TheSavedRecordIsEmptyAndALoadChangesNothing)
{
    Make({Floor(2, 2)});
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(mng->LoadSave(14, s, "platformMng", lsmState), 0); });
    EXPECT_NE(text.find("PlatformMng"), std::string::npos);
    EXPECT_EQ(text.find("pId"), std::string::npos);
    mdstest::Reading in(text, true);
    EXPECT_EQ(mng->LoadSave(13, &in.stream, "platformMng", lsmState), 0);
    EXPECT_EQ(mng->GetPlatformCount(), 1);
    EXPECT_EQ(mdstest::WriteText([&](CMDSStream* s) { mng->LoadSave(14, s, "platformMng", lsmTemplate); }), "");
}

}   // namespace

namespace {

TEST_F(PlatformMng, LaddersAreMeasuredAlongTheirRows)
{
    Make(FloorAboveALadder());
    mng->ComputeAllFieldFlags();
    EXPECT_EQ(mng->GetPlatformLadderSide(SFieldId{1, 1, 0}), 3);
    EXPECT_EQ(mng->GetPlatformLadderSide(SFieldId{0, 1, 0}), 0);
    EXPECT_EQ(mng->GetLadderLength(SFieldId{1, 1, 0}), 2);   // its two rows
    EXPECT_EQ(mng->GetLadderLength(SFieldId{0, 1, 1}), 0);
    EXPECT_EQ(mng->GetLadderExtent(SFieldId{0, 1, 2}, 0), 0);
    int count = -1;
    SFieldId end;
    mng->WalkLadder(0, SFieldId{0, 1, 0}, 0, count, end);   // up onto the floor: the first field is no ladder field any more
    EXPECT_EQ(count, 1);
    EXPECT_EQ(end, (SFieldId{0, 1, 1}));
    mng->WalkLadderBack(4, SFieldId{0, 1, 2}, 0, count, end);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(end, (SFieldId{0, 1, 2}));
    SFieldId at;
    EXPECT_TRUE(mng->WalkToLadder(SFieldId{0, 1, 3}, 4, at));
    EXPECT_EQ(at.pId, 1);
}

TEST_F(PlatformMng, AProneUnitPivotsAboutItsBody)
{
    Make({Floor(4, 4)});
    SFieldId field{0, 1, 1};
    int cls = 8;
    EXPECT_TRUE(mng->GetPivotField(2, 2, 0, field, cls));
    EXPECT_EQ(field, (SFieldId{0, 0, 2}));
    EXPECT_EQ(cls, 6);
    field = SFieldId{0, 0, 1};
    EXPECT_FALSE(mng->GetPivotField(2, 2, 0, field, cls));
    EXPECT_EQ(field, (SFieldId{0, 0, 1}));
    EXPECT_EQ(cls, 6);
    EXPECT_TRUE(mng->GetPivotField(0, 2, 0, field, cls));
    EXPECT_EQ(field, (SFieldId{0, 0, 1}));
}

TEST_F(PlatformMng, PlacementsDistancesAndCover)
{
    Make({Floor(4, 4)});
    mng->ComputeAllFieldFlags();
    SFieldId out;
    ASSERT_TRUE(mng->FindPlacementNearPoint(0, SFieldId{0, 1, 1}, Vector3(500, 500, 0), out));
    EXPECT_EQ(out, (SFieldId{0, 1, 2}));
    ASSERT_TRUE(mng->FindPlacementNearPoint(0, SFieldId{0, 1, 1}, Vector3(-500, -500, 0), out));
    EXPECT_EQ(out, (SFieldId{0, 0, 1}));   // the field as the block's east cell
    EXPECT_FALSE(mng->FindPlacementNearPoint(0, SFieldId{}, Vector3(0, 0, 0), out));
    EXPECT_TRUE(mng->CanCoverField(SFieldId{0, 0, 0}, 0, 0xFFFFFFFF));
    EXPECT_FALSE(mng->CanCoverField(SFieldId{0, 0, 0}, 99, 0xFFFFFFFF));
    EXPECT_FLOAT_EQ(mng->GetFootprintDistance(SFieldId{0, 0, 1}, 0, SFieldId{0, 2, 1}, 0), 50.0f);
    EXPECT_FLOAT_EQ(mng->GetFootprintDistance(SFieldId{0, 0, 1}, 0, SFieldId{5, 2, 1}, 0), 1e30f);
    EXPECT_FLOAT_EQ(mng->GetFootprintHeightSpan(SFieldId{0, 0, 1}, 0), 0.0f);
    const Vector3 point = mng->GetFootprintWorldPoint(SFieldId{0, 1, 1}, 0);
    EXPECT_FLOAT_EQ(point.x, 75.0f);
    EXPECT_FLOAT_EQ(point.y, 25.0f);
}

TEST_F(PlatformMng, TheGroundAsksItForFieldPositions)
{
    Make({Floor(2, 2, Vector3(10, 20, 30))});
    IGroundMap& ground = *mng;
    Vector3 at(0, 0, 0);
    ASSERT_TRUE(ground.GetFieldPosition(SFieldId{0, 1, 1}, at));
    EXPECT_FLOAT_EQ(at.x, 60.0f);
    EXPECT_FLOAT_EQ(at.z, 30.0f);
    EXPECT_FALSE(ground.GetFieldPosition(SFieldId{0, 2, 1}, at));
    EXPECT_EQ(ground.GetPlatformNode(0), nullptr);
    EXPECT_FLOAT_EQ(ground.GetPlatformTransform(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(ground.GetPlatformTransform(0)[12], 0.0f);
    EXPECT_EQ(ground.GetTacticalScene(), nullptr);
}

TEST_F(PlatformMng, ReopenedPlatformsGetTheirWordsAgain)
{
    SPlatformDef crate = Floor(3, 3);
    crate.passable = 0;
    Make({crate});
    mng->ComputeAllFieldFlags();
    EXPECT_EQ(Word(0, 1, 1, 0), 0u);
    std::vector<int> changed;
    mng->GetCreator().ReopenFields(nullptr, 0, 0, 0, 2, 2, changed);
    mng->RecomputePlatformFlags(changed);
    EXPECT_EQ(Word(0, 1, 1, 0) & ~0xFFu, 0x3F100u);
    EXPECT_TRUE(mng->IsFieldOpen(SFieldId{0, 2, 2}));
}

}   // namespace

namespace {

TEST_F(PlatformMng, TheMissionsFieldQuestionsAreAnsweredByTheManager)
{
    SPlatformDef floor = Floor(3, 3);
    floor.passMap = {1, 1, 1, 1, 0, 1, 1, 1, 1};   // the middle field closed
    Make({floor});
    CPlatformMngSeam seam;
    SFieldId out;
    Vector3 at(0, 0, 0);
    EXPECT_FALSE(seam.GetNeighbour(SFieldId{0, 0, 0}, 0, out));   // no manager yet
    EXPECT_FALSE(seam.GetFieldPosition(SFieldId{0, 0, 0}, at));
    seam.SetPlatforms(mng.get());
    ASSERT_TRUE(seam.GetFieldPosition(SFieldId{0, 2, 1}, at));
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    // Steps ignore whether a field is open; off the top edge neither detour leads anywhere.
    EXPECT_TRUE(seam.GetNeighbour(SFieldId{0, 1, 0}, 0, out));
    EXPECT_EQ(out, (SFieldId{0, 1, 1}));
    EXPECT_FALSE(seam.GetNeighbour(SFieldId{0, 1, 2}, 0, out));
    int quarter = -1;
    ASSERT_TRUE(seam.FieldAtPoint(Vector3(60, 40, 0), out, quarter));
    EXPECT_EQ(out, (SFieldId{0, 1, 1}));
    EXPECT_EQ(quarter, 1);   // the +x half, the -y half
    // The structure's own search answers, the same field and the same quarter of it.
    SFieldPair pair;
    int quadrant = -1;
    const CPlatformCreator& creator = mng->GetCreator();
    ASSERT_TRUE(creator.FieldAtPoint(Vector3(60, 40, 0), pair, quadrant));
    EXPECT_EQ(pair.platform, 0);
    EXPECT_EQ(pair.field, 1 * 3 + 1);   // field (1, 1) of the 3 wide floor
    EXPECT_EQ(quadrant, 3);             // its lower row, upper column
    const struct { float x, y; int quarter; } quarters[] = {{40, 40, 0}, {60, 40, 1}, {40, 60, 2}, {60, 60, 3}};
    for (const auto& q : quarters) {
        ASSERT_TRUE(seam.FieldAtPoint(Vector3(q.x, q.y, 0), out, quarter));
        EXPECT_EQ(out, (SFieldId{0, 1, 1}));
        EXPECT_EQ(quarter, q.quarter) << q.x << " " << q.y;
    }
    EXPECT_FALSE(seam.FieldAtPoint(Vector3(600, 40, 0), out, quarter));
    EXPECT_EQ(seam.GetPlatformLadderSide(SFieldId{0, 1, 1}), 0);
    // A box over the closed field reopens it and its class words are counted again.
    mng->ComputeAllFieldFlags();
    EXPECT_EQ(Word(0, 1, 1, 0), 0u);
    AABBox box;
    box.min.Set(40, 40, -10);
    box.max.Set(60, 60, 10);
    seam.RefreshFieldsUnder(box);
    EXPECT_TRUE(mng->IsFieldOpen(SFieldId{0, 1, 1}));
    EXPECT_TRUE(mng->GetCreator().Platform(0).passMap.empty());
    EXPECT_NE(Word(0, 1, 1, 0), 0u);
}

}   // namespace
