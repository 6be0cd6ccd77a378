// Area shapes, the area set with its searches and records, and the area manager's field queries.

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CComponent.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "animation/velk/SFieldId.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/Random.h"
#include "tests/game/map/MapSceneFixture.h"
#include "tests/game/map/MapTestSupport.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

namespace {

// Builds an area of component "comp" from a definition list: one leading number, then three
// coordinates for each point. The settings go in first because the fourth one decides how
// SetPointsFromList splits the list. If it is set, the list also carries a rotation for each
// point.
std::unique_ptr<CItemsArea> MakeArea(const char* useName, std::vector<int> points, float ownRotations = 0.0f)
{
    auto area = std::make_unique<CItemsArea>(olk::CAString("comp"), olk::CAString(useName), nullptr);
    area->SetSettings({0.0f, 0.0f, 360.0f, ownRotations});
    area->SetPointsFromList(points);
    return area;
}

TEST(CItemsArea, PointsFromTheDefinitionList)
{
    // Seven numbers: the leading 7, then two points of three coordinates each.
    auto plain = MakeArea("a", {7, 0, 0, 0, 50, 0, 0});
    ASSERT_EQ(plain->GetPointCount(), 2);
    EXPECT_EQ(plain->envelope[1].x, 50.0f);
    EXPECT_EQ(plain->firstValue, 7);
    EXPECT_TRUE(plain->rotArray.empty());

    // The same list with own rotations: the six numbers after the 7 are now counted four to a
    // point, which gives one point. The three numbers left after its coordinates all go to the
    // rotations.
    auto rotated = MakeArea("a", {7, 0, 0, 0, 50, 0, 0}, 1.0f);
    ASSERT_EQ(rotated->GetPointCount(), 1);
    EXPECT_EQ(rotated->rotArray, (std::vector<int>{50, 0, 0}));

    auto empty = MakeArea("a", {});
    EXPECT_EQ(empty->GetPointCount(), 0);
    EXPECT_EQ(empty->firstValue, 0);

    // The origin is the smallest corner, also below zero. The extent runs between the points
    // themselves and leaves out the width of their squares: from -100 to -50 is 50 in x, and the
    // shared y gives 0.
    auto negative = MakeArea("a", {0, -100, -200, -5, -50, -200, -5});
    EXPECT_EQ(negative->GetOrigin().x, -100.0f);
    EXPECT_EQ(negative->GetOrigin().y, -200.0f);
    float x, y, z;
    negative->GetExtent(x, y, z);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 0.0f);
    // An area without points reports a negative extent, which sets it apart from a single point's
    // extent of 0.
    empty->GetExtent(x, y, z);
    EXPECT_LT(x, 0.0f);
}

// A random point is one of the envelope's points, chosen by the game's generator: the same seed
// chooses the same points; an area without points has none to give.
TEST(CItemsArea, ARandomPointIsAnEnvelopePointDrawnFromTheGamesSeed)
{
    // Every point has its own x, so comparing x alone tells which point was drawn.
    auto area = MakeArea("a", {0, 0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0});
    ASSERT_EQ(area->GetPointCount(), 5);
    olk::SRand(8);
    std::vector<float> expected;
    // Repeats the draw by hand: one number from the generator per point, modulo the count. An
    // extra draw inside GetRandomPoint would shift the sequence and fail the comparison.
    for (int i = 0; i < 12; ++i)
        expected.push_back(area->envelope[size_t(olk::Rand()) % 5].x);
    olk::SRand(8);
    std::vector<float> drawn;
    for (int i = 0; i < 12; ++i) {
        Vector3 point;
        ASSERT_TRUE(area->GetRandomPoint(point));
        drawn.push_back(point.x);
    }
    EXPECT_EQ(drawn, expected);
    // Rules out a draw that keeps giving the same point, which the comparison alone would not show
    // up.
    EXPECT_GT(std::set<float>(drawn.begin(), drawn.end()).size(), 1u);

    Vector3 untouched(1, 2, 3);
    EXPECT_FALSE(MakeArea("a", {})->GetRandomPoint(untouched));
    EXPECT_EQ(untouched.x, 1.0f);
}

TEST(CItemsArea, ContainsPointCountsTheNearEdgeOnly)
{
    // Two squares of side 50 in a row, covering x from 0 up to 100 and y from 0 up to 50.
    auto area = MakeArea("a", {0, 0, 0, 0, 50, 0, 0});
    struct Case
    {
        Vector3 p;
        // Whether height counts. With it, a point 50 above the area is still inside and one 60
        // above is not; without it, even 1000 above is inside.
        bool test;
        bool inside;
        // The index of the square last hit. A miss leaves it alone, so the expected value depends
        // on the cases before it.
        int found;
    };
    // The order matters: the third case hits square 1, the three misses after it still report 1,
    // and the next hit brings it back to 0.
    const Case cases[] = {
        {{0, 0, 0}, false, true, 0},          {{49.9f, 49.9f, 0}, false, true, 0},
        {{50, 0, 0}, false, true, 1},         {{100, 0, 0}, false, false, 1},
        {{10, 50, 0}, false, false, 1},       {{10, 10, 60}, true, false, 1},
        {{10, 10, 50}, true, true, 0},        {{10, 10, 1000}, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
        EXPECT_EQ(area->ContainsPoint(c.p, c.test), c.inside);
        EXPECT_EQ(area->lastFoundPoint, c.found);
    }
}

TEST(CItemsArea, ApplyTransformTurnsPointsAndSettings)
{
    auto area = MakeArea("a", {0, 0, 0, 0, 50, 0, 0}, 0.0f);
    // A point is turned first and then moved: (50, 0) becomes (0, 50) and ends at (1000, 50).
    Matrix4 turn;
    turn.MakeTranslation(1000.0f, 0.0f, 0.0f);
    turn.RotateDeg(90.0f, Vector3(0.0f, 0.0f, 1.0f));
    area->ApplyTransform(turn);
    EXPECT_EQ(area->settings[1], 90.0f);
    EXPECT_EQ(area->settings[2], 0.0f);   // 450 mod 450
    EXPECT_NEAR(area->envelope[1].x, 1000.0f, 1e-3f);
    EXPECT_NEAR(area->envelope[1].y, 50.0f, 1e-3f);
    EXPECT_NEAR(area->GetOrigin().x, 1000.0f, 1e-3f);
    Vector3 centre;
    // The second square's centre is (75, 25) before the transform. A quarter turn makes it (-25,
    // 75), and the move by 1000 puts it at (975, 75).
    ASSERT_TRUE(area->GetFieldCentre(1, centre));
    EXPECT_NEAR(centre.x, 975.0f, 1e-3f);   // the square turned with the area
    EXPECT_NEAR(centre.y, 75.0f, 1e-3f);
    EXPECT_FALSE(area->GetFieldCentre(2, centre));

    // One point with its own rotation of 30. The transform adds its 90 degrees to that, and asking
    // for point 5, which does not exist, still answers with 120.
    auto own = MakeArea("a", {0, 0, 0, 0, 30}, 1.0f);
    own->ApplyTransform(turn);
    EXPECT_EQ(own->rotArray, std::vector<int>{120});
    EXPECT_EQ(own->GetPointRotation(5), 120);
}

TEST(CItemsArea, QueriesOfBadIndicesAndRotations)
{
    auto area = MakeArea("a", {0, 0, 0, 0, 50, 0, 0, 100, 0, 0});
    Vector3 p(1, 2, 3);
    // A bad index zeroes the output point, unlike GetRandomPoint, which leaves it as it was.
    EXPECT_FALSE(area->GetPoint(3, p));
    EXPECT_EQ(p.x, 0.0f);
    // Asking for a rotation when none are stored fills the array with a 0 for each point, so this
    // query changes the area even for a bad index.
    EXPECT_EQ(area->GetPointRotation(-1), 0);
    EXPECT_EQ(area->rotArray, (std::vector<int>{0, 0, 0}));
    Vector3 centre;
    area->GetCentre(centre);
    // The centre takes in the full squares: three of them span x from 0 to 150 and y from 0 to 50.
    EXPECT_EQ(centre.x, 75.0f);
    EXPECT_EQ(centre.y, 25.0f);
    EXPECT_TRUE(area->DropFirstPoint());
    EXPECT_EQ(area->GetPointCount(), 2);
    // The result matches the two points that were left after the drop.
    EXPECT_EQ(area->Clear(false), 2);
}

TEST(CItemsArea, RemoveFromComponentDropsTheDefinitionPair)
{
    std::vector<SComponentProperty> properties(4);
    const char* names[] = {"Sturdiness", "ItemsArea", "Exit_area", "Other"};
    for (int i = 0; i < 4; ++i)
        properties[size_t(i)].name = names[i];
    // The area keeps a pointer to the caller's list and edits it in place, so the list has to
    // outlive the area.
    CItemsArea area(olk::CAString("c"), olk::CAString("Exit_area"), &properties);
    EXPECT_TRUE(area.RemoveFromComponent());
    // The "ItemsArea" entry goes together with the use name after it, and "Other" moves up to
    // index 1. A second call finds no such pair and changes nothing.
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_STREQ(properties[1].name.c_str(), "Other");
    EXPECT_FALSE(area.RemoveFromComponent());
}

// A component's properties: every "ItemsArea" entry and the entry after it make one area.
TEST(CAreasMng, CreatesAreasFromAComponentsProperties)
{
    std::vector<SComponentProperty> properties(6);
    const char* names[] = {"ItemsArea", "Deployment_area", "Sturdiness", "ItemsArea", "Exit_area", "ItemsArea"};
    for (int i = 0; i < 6; ++i)
        properties[size_t(i)].name = names[i];
    properties[0].floats = {0.0f, 0.0f, 360.0f};
    properties[1].ints = {1, 0, 0, 0};
    properties[4].ints = {1, 100, 0, 0, 150, 0, 0};
    CAreasMng set;
    int cursor = 0;
    Matrix4 m;
    m.MakeTranslation(10.0f, 0.0f, 0.0f);
    // Each call makes at most one area and returns its index. It moves the cursor on, so the next
    // call starts with the properties not yet looked at; -1 means there are no more.
    EXPECT_EQ(set.CreateFromComponent(cursor, olk::CAString("house"), &properties, m), 0);
    EXPECT_EQ(set.CreateFromComponent(cursor, olk::CAString("house"), &properties, m), 1);
    // The last property is named "ItemsArea": no area from it.
    EXPECT_EQ(set.CreateFromComponent(cursor, olk::CAString("house"), &properties, m), -1);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_STREQ(set.GetUseName(1).c_str(), "Exit_area");
    EXPECT_EQ(set.GetPointCount(1), 2);
    Vector3 p;
    ASSERT_TRUE(set.GetPoint(1, 1, p));
    // The definition's 150 plus the matrix's move of 10: areas are stored already transformed.
    EXPECT_EQ(p.x, 160.0f);
    // The property held only three settings; the fourth, for own rotations, is filled in.
    EXPECT_EQ(set.GetArea(0)->settings.size(), 4u);
    std::vector<SComponentProperty> none;
    cursor = 0;
    EXPECT_EQ(set.CreateFromComponent(cursor, olk::CAString("x"), &none, m), -1);
}

TEST(CAreasMng, SearchesFromTheCursorAndSkipDisabledAreas)
{
    CAreasMng set;
    set.areas.push_back(MakeArea("Exit_area", {0, 0, 0, 0}));
    set.areas.push_back(MakeArea("Door_area", {0, 50, 0, 0}));
    set.areas.push_back(MakeArea("Exit_area", {0, -100, 0, 0}));
    set.areas[2]->componentName = "gate";
    // Searches share a cursor inside the set, so the results from here on depend on the order of
    // the calls. The area at the cursor is itself a candidate, which is why repeating a search
    // gives the same area again.
    EXPECT_EQ(set.FindAreaFrom(0, "Exit_area"), 0);
    EXPECT_EQ(set.FindAreaFrom(1, "Exit_area"), 2);
    EXPECT_EQ(set.FindArea("Exit_area"), 2);   // from the cursor
    EXPECT_EQ(set.FindArea("Exit_area"), 2);   // and again
    EXPECT_EQ(set.FindArea("Door_area"), 1);   // wraps round
    EXPECT_EQ(set.FindComponentArea("Exit_area", "comp"), 2 - 2);
    EXPECT_EQ(set.FindComponentArea("Exit_area", "gate"), 2);
    // Nothing lies at or after 7, but the start still moves the cursor, which sets up the next
    // search.
    EXPECT_EQ(set.FindAreaFrom(7, "Exit_area"), -1);
    EXPECT_EQ(set.FindArea("Exit_area"), 0);   // a cursor beyond the list starts at the first area

    // Disabling hides an area from the searches by name only. Questions by index, such as its
    // point count, centre and use name, still get an answer.
    set.areas[1]->disabled = true;
    EXPECT_EQ(set.FindArea("Door_area"), -1);
    EXPECT_EQ(set.FindAreaFrom(0, "Door_area"), -1);
    EXPECT_EQ(set.GetPointCount(1), 1);
    Vector3 centre;
    EXPECT_TRUE(set.GetCentre(1, centre));
    EXPECT_EQ(centre.x, 75.0f);
    EXPECT_STREQ(set.GetUseName(1).c_str(), "Door_area");
    EXPECT_STREQ(set.GetUseName(3).c_str(), "");
    EXPECT_FALSE(set.ContainsPoint(-1, centre, false));
    EXPECT_EQ(set.GetPointRotation(9, 0), 0);
    Vector3 local(1, 1, 1);
    EXPECT_FALSE(set.ToAreaLocal(5, centre, local));
    EXPECT_EQ(local.x, 1.0f);
    // Local coordinates are measured from the area's origin at x -100, so 120 becomes 220. The way
    // back passes the same vector as input and output, which FromAreaLocal has to cope with.
    ASSERT_TRUE(set.ToAreaLocal(2, Vector3(120, 10, 0), local));
    EXPECT_EQ(local.x, 220.0f);
    ASSERT_TRUE(set.FromAreaLocal(2, local, local));
    EXPECT_EQ(local.x, 120.0f);
    // No such area: false, and the point is left as it was.
    for (int index : {-1, 5}) {
        Vector3 out(7, 8, 9);
        EXPECT_FALSE(set.FromAreaLocal(index, local, out)) << index;
        EXPECT_EQ(out.x, 7.0f);
        EXPECT_EQ(out.y, 8.0f);
        EXPECT_EQ(out.z, 9.0f);
    }
}

// Binary mode keeps the carriage returns, which both the byte comparison and the crafted
// replacements depend on.
std::string ReadDisk(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lets the record helpers save and load a bare manager: the name they pass is ignored and the
// record is always labelled "areaMng".
struct SavedAreaMng
{
    CAreaMng manager;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return manager.LoadSave(flags, stream, "areaMng", mask);
    }
};

// The slot is saved-game content and the areas template content (an area file): both together.
constexpr int BOTH = lsmTemplate | lsmState;

TEST(AreaRecords, SaveLoadSaveIsByteIdenticalAndKeepsTheOrder)
{
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    SavedAreaMng saved;
    auto set = std::make_unique<CAreasMng>();
    // Nine numbers with own rotations: the leading 1, two points and then the rotations 90 and 30.
    // The last area of the set has no points at all, so an empty one makes the round trip too.
    set->areas.push_back(MakeArea("Deployment_area", {1, 0, 0, 0, 50, 0, 0, 90, 30}, 1.0f));
    set->areas.push_back(MakeArea("Exit_area", {1, -100, 20, 5}));
    set->areas.push_back(MakeArea("Door_area", {}));
    set->areas[1]->disabled = true;
    set->areas[1]->density = 0.25f;
    set->selectedArea = 1;
    // The manager takes the set over; the local pointer is null after this.
    saved.manager.SetAreaSet(std::move(set));
    olk::CAString first("first.txt"), second("second.txt");
    ASSERT_EQ(SaveRecordFile(&disk, first, saved, BOTH), 0);

    SavedAreaMng loaded;
    ASSERT_EQ(LoadRecordFile(&disk, first, loaded, BOTH), 0) << ReadDisk("first.txt");
    CAreasMng* back = loaded.manager.GetAreaSet();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 3);
    EXPECT_STREQ(back->GetUseName(0).c_str(), "Deployment_area");
    EXPECT_STREQ(back->GetUseName(2).c_str(), "Door_area");
    EXPECT_TRUE(back->GetArea(1)->disabled);
    EXPECT_EQ(back->GetArea(1)->density, 0.25f);
    EXPECT_EQ(back->selectedArea, 1);
    ASSERT_EQ(back->GetPointCount(0), 2);
    EXPECT_EQ(back->GetArea(0)->envelope[1].x, 50.0f);
    EXPECT_EQ(back->GetArea(0)->rotArray, (std::vector<int>{90, 30}));
    EXPECT_EQ(back->GetArea(1)->envelope[0].x, -100.0f);
    // This search moves the cursor of the loaded set, and the second file still matches the first:
    // the cursor is not part of the record.
    EXPECT_EQ(back->FindArea("Door_area"), 2);
    ASSERT_EQ(SaveRecordFile(&disk, second, loaded, BOTH), 0);
    EXPECT_EQ(ReadDisk("second.txt"), ReadDisk("first.txt"));
}

TEST(AreaRecords, CraftedRecordsFailWithTheirCodes)
{
    ScratchFolder scratch;
    olk::CVirtualFileSystem disk;
    SavedAreaMng saved;
    auto set = std::make_unique<CAreasMng>();
    set->areas.push_back(MakeArea("Exit_area", {1, 0, 0, 0}));
    saved.manager.SetAreaSet(std::move(set));
    olk::CAString path("areas.txt");
    ASSERT_EQ(SaveRecordFile(&disk, path, saved, BOTH), 0);
    const std::string good = ReadDisk("areas.txt");

    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        int result;
    };
    // Each text is replaced at its first occurrence only. "PTR 1" occurs more than once in the
    // record, so two cases include the start of the following line to pick the right one.
    const Case cases[] = {
        {"missing PARRAY", "PARRAY", "ARRAY", -4},
        {"missing PTR of an element", "PTR 1\r\n      ItemsArea", "PTX 1\r\n      ItemsArea", -5},
        {"missing PTR of the set", "PTR 1\r\n  areas", "PTX 1\r\n  areas", -5},
        {"huge count", "PARRAY 1", "PARRAY 99999999", -5},
        {"wrong member", "selectedArea", "selectedThing", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that every load sees exactly one change.
        std::string text = good;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, std::strlen(c.from), c.to);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream("crafted.txt", std::ios::binary) << text;
        SavedAreaMng loaded;
        olk::CAString crafted("crafted.txt");
        olk::CAssertReturnScope returning;
        EXPECT_EQ(LoadRecordFile(&disk, crafted, loaded, BOTH), c.result) << text;
    }
}

// A saved game holds the slot line of the area set alone: the areas come from the scene's file.
TEST(AreaRecords, ASavedGameHoldsOnlyTheSlotOfTheAreaSet)
{
    SavedAreaMng saved;
    auto set = std::make_unique<CAreasMng>();
    set->areas.push_back(MakeArea("Exit_area", {1, 0, 0, 0}));
    saved.manager.SetAreaSet(std::move(set));
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(saved.LoadSave(14, s, "", lsmState), 0); });
    EXPECT_EQ(text, "areaMng AreaMng RECORD\r\n  PTR 1\r\nEND_OF_AreaMng\r\n");
    SavedAreaMng loaded;
    // The reader already has a set of its own with another area. Loading the slot line must keep
    // that set and not put an empty one in its place.
    auto own = std::make_unique<CAreasMng>();
    own->areas.push_back(MakeArea("Door_area", {}));
    loaded.manager.SetAreaSet(std::move(own));
    mdstest::Reading in(text, true);
    ASSERT_EQ(loaded.LoadSave(13, &in.stream, "", lsmState), 0);
    ASSERT_NE(loaded.manager.GetAreaSet(), nullptr);
    EXPECT_EQ(loaded.manager.GetAreaSet()->FindArea("Door_area"), 0);
}

// The area manager over a floor of 4 x 2 fields lying on ground from x 0 to 200, y 0 to 100;
// beyond x 200 there is a hole.
class AreaManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The box's top is at z 0, level with the floor, whose first field has its centre at (25,
        // 25). Fields are 50 wide, so four by two of them cover the box exactly.
        map.AddBox(Vector3(0, 0, -100), Vector3(200, 100, 0), 1);
        auto creator = std::make_unique<PlatformCreator>();
        creator->platforms.push_back(maptest::Floor(4, 2, Vector3(25, 25, 0)));
        platforms = std::make_unique<CPlatformMng>(nullptr, std::move(creator));
        manager.SetMapServices(platforms.get(), &map.scene);
        auto set = std::make_unique<CAreasMng>();
        set->areas.push_back(MakeArea("Exit_area", {0, 50, 50, 0, 100, 0, 0}));     // over the floor
        set->areas.push_back(MakeArea("Exit_area", {0, 300, 0, 0, 350, 50, 0}));    // over the hole
        set->areas.push_back(MakeArea("Door_area", {}));
        manager.SetAreaSet(std::move(set));
    }

    // The manager is given plain pointers to the scene and the platforms. Members are destroyed in
    // reverse order, so it goes first and they outlive it.
    maptest::MapScene map;
    std::unique_ptr<CPlatformMng> platforms;
    CAreaMng manager;
};

TEST_F(AreaManagerTest, FieldsOfAnArea)
{
    // One field is in the list beforehand, to show whether the call clears it.
    std::vector<SFieldId> fields{SFieldId{9, 9, 9}};
    ASSERT_TRUE(manager.GetAreaFields(0, fields));
    ASSERT_EQ(fields.size(), 3u);   // appended, not emptied first
    // The area's square at (50, 50) has its centre at (75, 75), in column 1 and row 1. The one at
    // (100, 0) has its centre at (125, 25), in column 2 and row 0.
    EXPECT_EQ(fields[1], (SFieldId{0, 1, 1}));
    EXPECT_EQ(fields[2], (SFieldId{0, 2, 0}));

    std::vector<SFieldId> none;
    EXPECT_FALSE(manager.GetAreaFields(1, none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(manager.GetAreaFields(7, none));
}

TEST_F(AreaManagerTest, FieldUnderAnAreaPoint)
{
    SFieldId field{-1, -1, -1};
    // 60 divided by the field width of 50 gives 1 both ways.
    EXPECT_TRUE(manager.GetFieldAtAreaPoint(0, Vector3(60, 60, 0), field, false));
    EXPECT_EQ(field, (SFieldId{0, 1, 1}));

    // Over the hole: a random point of the area stands in, and the answer is false.
    field = SFieldId{-1, -1, -1};
    EXPECT_FALSE(manager.GetFieldAtAreaPoint(1, Vector3(320, 20, 0), field, false));
    EXPECT_EQ(field, (SFieldId{-1, -1, -1}));
    // The last argument allows any field of the map as a substitute. The answer stays false, so a
    // caller can tell a substitute from the field really under the point.
    EXPECT_FALSE(manager.GetFieldAtAreaPoint(1, Vector3(320, 20, 0), field, true));
    EXPECT_EQ(field.pId, 0);   // a random field of the map
    field = SFieldId{-1, -1, -1};
    // An area without points gets no substitute, even when one is allowed.
    EXPECT_FALSE(manager.GetFieldAtAreaPoint(2, Vector3(320, 20, 0), field, true));
    EXPECT_EQ(field, (SFieldId{-1, -1, -1}));
}

TEST_F(AreaManagerTest, AreaAtAPointAndAMissingSet)
{
    // Area 1's second square starts at (350, 50) and so holds (360, 60), although there is no
    // ground there: this search looks at the shapes alone.
    EXPECT_EQ(manager.FindAreaAt("Exit_area", Vector3(360, 60, 0), false), 1);
    EXPECT_EQ(manager.FindAreaAt("Exit_area", Vector3(60, 60, 0), false), 0);
    EXPECT_EQ(manager.FindAreaAt("Exit_area", Vector3(60, 60, 500), true), -1);
    EXPECT_EQ(manager.FindAreaAt("Door_area", Vector3(60, 60, 0), false), -1);
    // The old set is handed back to the caller, and the manager is left with none. Every query
    // after this has to fail quietly, leaving its output as it was.
    std::unique_ptr<CAreasMng> previous = manager.SetAreaSet(nullptr);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->Count(), 3);
    EXPECT_EQ(manager.FindArea("Exit_area"), -1);
    std::vector<SFieldId> fields;
    EXPECT_FALSE(manager.GetAreaFields(0, fields));
    olk::CAString name("kept");
    EXPECT_FALSE(manager.GetComponentName(0, name));
    EXPECT_STREQ(name.c_str(), "kept");
}

} // namespace
