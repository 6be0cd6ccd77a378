// The ground manager: the equipment screen's view of the ground round a unit, the debug markers on
// the piles (drawn on Mesa), the memory line and the saved form.

#include "game/items/CGroundInventory.h"
#include "game/map/grids/CGroundMng.h"
#include "tests/game/globe/ScenePicture.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneTarget.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>

using namespace unittest;

namespace {

// Joins a ground manager to the unit world. The ground manager owns the inventory and the unit
// manager only gets a pointer to it, so both work on what Drop puts down.
class Ground : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        ground.SetInventory(std::make_unique<CGroundInventory>());
        ground.SetServices(mng.get(), map.get());
        // Must follow SetInventory, since before it the ground manager has no inventory to hand
        // over.
        mng->SetGroundInventory(ground.GetInventory());
    }
    void Drop(const char* item, const SFieldId& field)
    {
        std::unique_ptr<CItem> made = table.Make(item);
        ground.GetInventory()->DropItem(made, field, false);
    }
    static bool Has(const std::vector<SFieldId>& list, const SFieldId& f)
    {
        return std::find(list.begin(), list.end(), f) != list.end();
    }

    CGroundMng ground;
};

} // namespace

TEST_F(Ground, AViewHoldsCopiesOfThePilesUnderTheUnitsWideFootprint)
{
    CTactUnit& u = Soldier(PLAYER_SQUAD, u"Ada", F(5, 5));
    std::vector<SFieldId> fields;
    std::unique_ptr<CGroundInventory> empty = ground.CreateGroundViewForUnit(u.id, 0, fields);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPileCount(), 0);
    EXPECT_TRUE(Has(fields, F(5, 5)));   // the covered fields are listed all the same
    // The footprint is wider than the unit's own field, which lets a second pile lie under it on
    // another field.
    const size_t covered = fields.size();
    EXPECT_GT(covered, 1u);

    Drop("Rifle magazine", F(5, 5));
    Drop("Frag grenade", fields.back());
    Drop("Frag grenade", F(15, 2));   // far away
    fields.clear();
    std::unique_ptr<CGroundInventory> view = ground.CreateGroundViewForUnit(u.id, 0, fields);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(fields.size(), covered);
    EXPECT_EQ(view->GetPileCount(), 2);
    EXPECT_EQ(view->CountItemsOnField(F(5, 5)), 1);
    EXPECT_EQ(view->CountItemsOnField(F(15, 2)), 0);
    EXPECT_EQ(ground.GetInventory()->GetPileCount(), 3);   // the ground keeps its own

    // The planned record of a placed player unit is variant 1; any other variant gives nothing.
    fields.clear();
    EXPECT_NE(ground.CreateGroundViewForUnit(u.id, 1, fields), nullptr);
    // One made-up field serves as a marker: a refused call must return null and leave the caller's
    // list at its old size.
    fields.assign(1, F(0, 0));
    EXPECT_EQ(ground.CreateGroundViewForUnit(u.id, 2, fields), nullptr);
    EXPECT_EQ(fields.size(), 1u);
    EXPECT_EQ(ground.CreateGroundViewForUnit(99, 0, fields), nullptr);
}

TEST_F(Ground, OnlyPilesThatHoldItemsAreMarked)
{
    Drop("Rifle magazine", F(3, 3));
    Drop("Frag grenade", F(7, 3));
    std::vector<SFieldId> marked;
    ground.CollectMarkedFields(marked);
    EXPECT_EQ(marked, (std::vector<SFieldId>{F(3, 3), F(7, 3)}));
    // Clears the items but keeps the slot, so the pile still exists and only its contents decide
    // about the marker.
    ground.GetInventory()->slots[0].entries.clear();   // a pile left empty
    // The list still holds two fields from the first call; getting one back shows that the call
    // replaces the contents instead of adding to them.
    ground.CollectMarkedFields(marked);
    EXPECT_EQ(marked, std::vector<SFieldId>{F(7, 3)});
}

TEST_F(Ground, TheMemoryLineIsIndentedAndCountsTheInventoryObject)
{
    const int size = ground.GetMemorySize();
    EXPECT_EQ(size, int(sizeof(CGroundMng)) + ground.GetInventory()->GetMemorySize());
    EXPECT_EQ(ground.GetMemoryText(2), "  GroundMng: " + std::to_string(size) + "\n");
    // A manager without an inventory is a valid state, the one the load test below starts from,
    // and counts only its own size.
    CGroundMng loading;
    EXPECT_EQ(loading.GetInventory(), nullptr);
    EXPECT_EQ(loading.GetMemorySize(), int(sizeof(CGroundMng)));
}

TEST_F(Ground, TheGroundSavesLoadsAndSavesAlike)
{
    Drop("Rifle magazine", F(3, 3));
    Drop("Frag grenade", F(7, 3));
    // Saving and loading go through the same function, with the flags choosing the direction and 0
    // meaning success.
    auto save = [](CGroundMng& g) {
        return mdstest::WriteText([&](CMDSStream* s) {
            EXPECT_EQ(g.LoadSave(lsSave | lsOpen | lsClose, s, "groundMng", lsmState), 0);
        });
    };
    const std::string text = save(ground);
    CGroundMng loaded;   // no ground inventory: the load makes one
    mdstest::Reading in(text, true);
    ASSERT_EQ(loaded.LoadSave(lsLoad | lsOpen | lsClose, &in.stream, "groundMng", lsmState), 0);
    ASSERT_NE(loaded.GetInventory(), nullptr);
    EXPECT_EQ(loaded.GetInventory()->CountItemsOnField(F(7, 3)), 1);
    // Comparing the second save with the first catches a saved value that is lost or changed on
    // the way through a load.
    EXPECT_EQ(save(loaded), text);
    // Cuts the text near its start, in the middle and just before its end; each load must report
    // an error. Every cut gets a new manager, so nothing carries over.
    for (size_t cut : {size_t(8), text.size() / 2, text.size() - 4}) {
        CGroundMng broken;
        mdstest::Reading part(text.substr(0, cut), true);
        EXPECT_NE(broken.LoadSave(lsLoad | lsOpen | lsClose, &part.stream, "groundMng", lsmState), 0) << cut;
    }
}

TEST_F(Ground, DebugCylindersStandOnThePilesFields)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    SceneTarget target;
    ASSERT_TRUE(target.IsComplete());
    Drop("Rifle magazine", F(3, 3));
    Drop("Frag grenade", F(5, 3));
    ground.GetInventory()->slots[1].entries.clear();   // the second pile is empty: no marker
    const Vector3 full = map->GetFieldPosition(F(3, 3));
    const Vector3 emptied = map->GetFieldPosition(F(5, 3));
    // Top view, one world unit per pixel, the target's lower left corner at (x0, y0).
    const float x0 = full.x - 64.0f, y0 = full.y - 128.0f;
    target.Clear();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The depth range of 5000 either way is wide enough that the height of the ground does not
    // clip the cylinders.
    glOrtho(x0, x0 + SceneTarget::SIZE, y0, y0 + SceneTarget::SIZE, -5000, 5000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ground.DrawDebug();
    const std::vector<uint8_t> pixels = target.Read();
    scenepicture::WritePng(pixels, "ground_debug_cylinders.png");
    auto at = [&](float x, float y) {
        // Four bytes per pixel, rows counted from the bottom: the full pile is at column 64, row
        // 128.
        const uint8_t* p = &pixels[(size_t(y - y0) * SceneTarget::SIZE + size_t(x - x0)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> colour = at(full.x, full.y);
    // Checks the hue rather than exact values: no red, clear green, and blue at half of green,
    // give or take rounding.
    EXPECT_EQ(colour[0], 0);
    EXPECT_GT(colour[1], 100);
    EXPECT_NEAR(colour[2], colour[1] / 2, 2);
    // 15 units from the centre is 5 beyond the rim, so the black background shows.
    EXPECT_EQ(at(full.x + 15.0f, full.y), (std::array<int, 3>{0, 0, 0}));   // radius 10
    EXPECT_EQ(at(emptied.x, emptied.y), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}
