#pragma once

// What the tests of item controls with a 3D view share: the fixture Equipment table whose rifle and
// scope show the two-mesh fixture model through an item camera, in a scene world of their own.

#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace itemtest {

// Looks along +y at the origin from 100 units away: the fixture model's 40 x 40 quad in the x-z
// plane fills the middle of the view.
inline const char* const ITEM_CAMERA_TEXT = "#!TXT#CAMERA#\r\nCAMERA \"ItemCamera\"\r\nEXPORT_VERSION 4\r\n"
                                            "POS 0 100 0\r\nROTAXIS 1 0 0\r\nROTANGLE -1.5707963\r\nFOV 1.0471976\r\n"
                                            "PERSPECTIVE TRUE\r\nEND_OF_CAMERA \"ItemCamera\"\r\n";

// The rifle and the scope of the table shown as the two-mesh model through the item camera, which
// the world's archive holds.
inline void ShowThroughItemCamera(EquipmentFixture& table, SceneWorld& world)
{
    world.archive.Write("itemcamera.txt", ITEM_CAMERA_TEXT);
    for (const char* name : {"Assault rifle", "Long scope"}) {
        table.Row(name).ifaceModel = "twomesh.mdl";
        table.Row(name).camera = "itemcamera.txt";
    }
}

// A test over the table and a scene world made for it, the world gone before the table.
class ItemSceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        world = std::make_unique<SceneWorld>();
        ShowThroughItemCamera(table, *world);
    }
    void TearDown() override { world.reset(); }

    EquipmentFixture table;
    std::unique_ptr<SceneWorld> world;
};

}   // namespace itemtest
