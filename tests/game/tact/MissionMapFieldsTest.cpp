// The map answers the mission object asks for: a cell of the platform structure as a map
// position, the fields refreshed after the map changed, and whether a unit's footprint stands
// wholly on doors.

#include "game/map/areas/CDoorMng.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/map/platforms/CPlatformMngSeam.h"
#include "game/map/platforms/PlatformCreator.h"
#include "tests/game/map/MapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<CPlatformMng> Floors()
{
    auto creator = std::make_unique<PlatformCreator>();
    creator->platforms = {maptest::Floor(6, 4), maptest::Floor(3, 3, Vector3(1000, 0, 0))};
    return std::make_unique<CPlatformMng>(nullptr, std::move(creator));
}

}   // namespace

TEST(MissionMapFields, ACellIsAFieldOnlyInsideItsPlatform)
{
    const auto platforms = Floors();
    const struct
    {
        int platform, x, y;
        bool field;
    } cases[] = {{0, 0, 0, true},  {0, 5, 3, true},  {0, 6, 3, false}, {0, 5, 4, false}, {1, 2, 2, true},
                 {1, 3, 0, false}, {2, 0, 0, false}, {-1, 0, 0, false}, {0, -1, 0, false}};
    for (const auto& c : cases) {
        SFieldId out{7, 7, 7};
        EXPECT_EQ(platforms->CellToField(c.platform, c.x, c.y, out), c.field) << c.platform << " " << c.x << "," << c.y;
        if (c.field) {
            EXPECT_EQ(out, (SFieldId{c.platform, c.x, c.y}));
        } else {
            EXPECT_FALSE(out.IsSet());
        }
    }
}

TEST(MissionMapFields, RefreshingTheListedPlatformsKeepsTheirFieldsPassable)
{
    const auto platforms = Floors();
    platforms->ComputeAllFieldFlags();
    const bool before = platforms->IsFieldOpen(SFieldId{0, 2, 2});
    platforms->RefreshFields({0, 1, 99, -4});
    EXPECT_EQ(platforms->IsFieldOpen(SFieldId{0, 2, 2}), before);
}

TEST(MissionMapFields, WithoutADoorManagerNoFieldHasADoor)
{
    const auto platforms = Floors();
    CPlatformMngSeam seam;
    seam.SetPlatforms(platforms.get());
    EXPECT_FALSE(seam.HasDoorAt(SFieldId{0, 1, 1}));
    CDoorMng doors;
    seam.SetDoors(&doors);
    SDoorAtRecord record;
    record.door = 5;
    EXPECT_FALSE(doors.GetDoorAt(record, SFieldId{0, 1, 1}));
    EXPECT_EQ(record.door, -1);
    EXPECT_FALSE(seam.HasDoorAt(SFieldId{0, 1, 1}));
    // Without footprint shapes a unit covers nothing, and what the list held before is dropped.
    std::vector<SFieldId> covered{SFieldId{0, 0, 0}};
    seam.CollectFootprintFields(SFieldId{0, 1, 1}, 0, covered);
    EXPECT_TRUE(covered.empty());
}
