// The items on the ground: piles per field kept in (pId, y, x) order beside their fields, what
// dropping and taking do to them, their models in a real scene, and the record "Ground".
#include "game/items/CGroundInventory.h"

#include "game/configdb/core/ConfigRandom.h"
#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/LogFacility.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace itemtest;

namespace {

// Arguments run platform, column, row, while piles sort by row before column. So Field(1, 7, 3)
// comes ahead of Field(1, 1, 5), although its x is larger.
SFieldId Field(int pId, int x, int y)
{
    SFieldId field;
    field.pId = pId;
    field.x = x;
    field.y = y;
    return field;
}

// Writes each field as "pId/x/y" in list order, so one comparison checks both which fields have
// piles and how they are sorted.
std::vector<std::string> FieldsOf(const CGroundInventory& ground)
{
    std::vector<std::string> out;
    for (const SFieldId& f : ground.slotIndexToField)
        out.push_back(std::to_string(f.pId) + "/" + std::to_string(f.x) + "/" + std::to_string(f.y));
    return out;
}

// Gives the number of entries per pile in slot order. Index i here belongs to index i of FieldsOf,
// so checking both lists shows that slots and slotIndexToField still pair up after piles were
// inserted or removed.
std::vector<int> CountsOf(const CGroundInventory& ground)
{
    std::vector<int> out;
    for (const CEquipSlot& pile : ground.slots)
        out.push_back(int(pile.entries.size()));
    return out;
}

// The text holds the ground's saved state, so the tests also use it as a snapshot: equal text
// means nothing that is saved has changed.
std::string Save(CGroundInventory& ground, int mask = lsmState)
{
    return mdstest::WriteText([&](CMDSStream* s) { ground.LoadSave(14, s, "ground", mask); });
}

// Passes on the code of LoadSave: 0 for a record that was taken, a negative number for one that
// was refused.
int Load(CGroundInventory& ground, const std::string& text, int mask = lsmState)
{
    mdstest::Reading reading(text, true);
    return ground.LoadSave(13, &reading.stream, "ground", mask);
}

// Base for the tests here: items come from the equipment table, get fixed tags and are handed over
// to a ground. The later tests use those tags to find an item again, so tags within one ground
// must differ.
class Ground : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test makes items from a
        // table that did not load.
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
    }
    // An item with its own tag.
    std::unique_ptr<CItem> Make(const char* name, int tag)
    {
        std::unique_ptr<CItem> item = table.Make(name);
        // Replaces the tag the item came with, so that a test can name the item by a number it
        // chose itself.
        item->tagId = tag;
        return item;
    }
    // Checks the handover as well as the drop: the ground takes the item out of the caller's
    // pointer, which must be null afterwards. The null result alone proves nothing, because
    // DropItemOnRandomField also returns null when it drops nothing.
    void Drop(CGroundInventory& ground, const char* name, int tag, const SFieldId& field, bool show = false)
    {
        std::unique_ptr<CItem> item = Make(name, tag);
        EXPECT_EQ(ground.DropItem(item, field, show), nullptr);
        EXPECT_EQ(item, nullptr);
    }

    EquipmentFixture table;
};

}   // namespace

TEST_F(Ground, ANewGroundIsEmptyOfTheGroundKind)
{
    CGroundInventory ground;
    EXPECT_EQ(ground.kind, 7);
    EXPECT_STREQ(ground.name.c_str(), "Ground");
    EXPECT_EQ(ground.tick, -1);
    EXPECT_FALSE(ground.draw);
    EXPECT_EQ(ground.GetScene(), nullptr);
    EXPECT_EQ(ground.GetPileCount(), 0);
    // With no piles even index 0 is out of range, and the answer is a default field id instead of
    // a failure.
    EXPECT_EQ(ground.GetField(0), SFieldId());
    EXPECT_GE(ground.GetMemorySize(), int(sizeof(CInventory)));
}

TEST_F(Ground, DropsOnOneFieldShareAPileAndNewFieldsKeepTheOrder)
{
    CGroundInventory ground;
    Drop(ground, "Assault rifle", 11, Field(1, 2, 5));
    Drop(ground, "Medikit", 12, Field(1, 2, 5));
    EXPECT_EQ(ground.GetPileCount(), 1);
    // Sorted by platform, then row, then column.
    Drop(ground, "Frag grenade", 13, Field(0, 9, 9));
    // Row 3 comes before row 5, so this pile goes ahead of (1, 2, 5) in spite of its larger
    // column. The next one shares row 5 and is placed by column, 1 before 2.
    Drop(ground, "Medikit", 14, Field(1, 7, 3));
    Drop(ground, "Medikit", 15, Field(1, 1, 5));
    Drop(ground, "Medikit", 16, Field(2, 0, 0));
    EXPECT_EQ(FieldsOf(ground), (std::vector<std::string>{"0/9/9", "1/7/3", "1/1/5", "1/2/5", "2/0/0"}));
    // The pile of two began at index 0 and now stands at 3, since three fields were inserted
    // before it. Its items moved along with its field, and pile indexes are not stable across
    // drops.
    EXPECT_EQ(CountsOf(ground), (std::vector<int>{1, 1, 1, 2, 1}));
    for (const CEquipSlot& pile : ground.slots)
        EXPECT_EQ(pile.type, SLOT_GROUND);

    EXPECT_EQ(ground.CountItemsOnField(Field(1, 2, 5)), 2);
    // The same numbers with column and row swapped: a lookup that mixed them up would find two
    // items here.
    EXPECT_EQ(ground.CountItemsOnField(Field(1, 5, 2)), 0);
    ASSERT_NE(ground.GetFieldEntry(1, Field(1, 2, 5)), nullptr);
    // The index counts within the field's own pile in the order of dropping, so tag 11 is entry 0
    // and tag 12 entry 1. An index past the end and a field without a pile both give null.
    EXPECT_EQ(ground.GetFieldEntry(1, Field(1, 2, 5))->item->tagId, 12);
    EXPECT_EQ(ground.GetFieldEntry(2, Field(1, 2, 5)), nullptr);
    EXPECT_EQ(ground.GetFieldEntry(0, Field(3, 3, 3)), nullptr);
    ASSERT_NE(ground.FindItem(14), nullptr);
    EXPECT_STREQ(ground.FindItem(14)->definitionName.c_str(), "Medikit");
    EXPECT_EQ(ground.FindItem(99), nullptr);
    ASSERT_NE(ground.FindItemEntry(13), nullptr);
    EXPECT_EQ(ground.FindItemEntry(13)->item->tagId, 13);
    EXPECT_TRUE(ground.CanDropItem(table.Make("Heavy armour").get(), Field(1, 2, 5)));
    EXPECT_TRUE(ground.CanDropItem(table.Make("Heavy armour").get(), Field(4, 4, 4)));
    EXPECT_EQ(ground.GetPileCount(), 5);   // asking makes no pile
}

TEST_F(Ground, AnEqualFieldGoesAfterTheOneThere)
{
    CGroundInventory ground;
    EXPECT_EQ(ground.AddField(Field(1, 1, 1)), 0);
    // AddField returns the index at which the field was inserted. This one sorts first and takes
    // 0, which moves the earlier field from 0 to 1.
    EXPECT_EQ(ground.AddField(Field(0, 5, 5)), 0);
    // AddField does not look for an existing pile, so the same field now has two, at 1 and 2.
    // DropItem differs: it puts a second item on the pile already there.
    EXPECT_EQ(ground.AddField(Field(1, 1, 1)), 2);
    EXPECT_EQ(ground.AddField(Field(9, 0, 0)), 3);
    EXPECT_EQ(ground.GetPileCount(), 4);
    EXPECT_EQ(FieldsOf(ground), (std::vector<std::string>{"0/5/5", "1/1/1", "1/1/1", "9/0/0"}));
    EXPECT_EQ(ground.GetField(3), Field(9, 0, 0));
}

TEST_F(Ground, TheLastItemOutRemovesThePile)
{
    CGroundInventory ground;
    Drop(ground, "Assault rifle", 11, Field(1, 2, 5));
    Drop(ground, "Medikit", 12, Field(1, 2, 5));
    Drop(ground, "Medikit", 13, Field(0, 0, 0));
    // Pile 0 is field (0, 0, 0) with item 13, as it sorts before the pile holding the rifle. A
    // wrong pile and a pile index out of range both give null and change nothing.
    EXPECT_EQ(ground.RemoveItemFromPile(11, 0), nullptr);   // not in that pile
    EXPECT_EQ(ground.RemoveItemFromPile(11, 7), nullptr);
    // RemoveItem needs only the tag and finds the pile itself. The medikit still lies on (1, 2,
    // 5), so that pile stays.
    std::unique_ptr<CItem> rifle = ground.RemoveItem(11);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->tagId, 11);
    EXPECT_EQ(FieldsOf(ground), (std::vector<std::string>{"0/0/0", "1/2/5"}));
    // This was the pile's last item, so the pile and its field entry go together.
    std::unique_ptr<CItem> medikit = ground.RemoveItemFromPile(12, 1);
    ASSERT_NE(medikit, nullptr);
    EXPECT_EQ(FieldsOf(ground), std::vector<std::string>{"0/0/0"});
    EXPECT_EQ(ground.GetPileCount(), 1);
    EXPECT_EQ(ground.RemoveItem(12), nullptr);
    // Indexes outside the list, on either side, are ignored.
    ground.RemovePile(5);
    ground.RemovePile(-1);
    EXPECT_EQ(ground.GetPileCount(), 1);
    // A pile can also be removed with its items still in it: item 13 was lying here.
    ground.RemovePile(0);
    EXPECT_EQ(ground.GetPileCount(), 0);
    EXPECT_TRUE(ground.slotIndexToField.empty());
}

TEST_F(Ground, AMissingItemsEntryIsReported)
{
    CGroundInventory ground;
    Drop(ground, "Medikit", 12, Field(0, 0, 0));
    {
        // Within this scope a failed assertion returns to the caller, which lets the test see the
        // null result. FindItem gives null for an unknown tag without any report, so it suits a
        // tag that may be absent.
        olk::CAssertReturnScope returning;
        EXPECT_EQ(ground.FindItemEntry(99), nullptr);
    }
    // Without the scope the report ends the process, here with code 66. EXPECT_EXIT runs the
    // statement in a child process, and the log facility is built inside it so that it exists only
    // there.
    EXPECT_EXIT(
        {
            olk::LogFacility facility(nullptr, nullptr, "test");
            ground.FindItemEntry(99);
        },
        testing::ExitedWithCode(66), "");
}

TEST_F(Ground, ACopyHoldsCopiesOfTheItemsAndATemplateCopiesTheListedFields)
{
    CGroundInventory ground;
    Drop(ground, "Assault rifle", 11, Field(1, 2, 5));
    Drop(ground, "Medikit", 12, Field(1, 2, 5));
    Drop(ground, "Medikit", 13, Field(0, 0, 0));
    ground.tick = 40;
    int sceneStandIn = 0;
    // Setting a scene also turns draw on, which is off in a new ground.
    ground.SetScene(reinterpret_cast<CSceneObject*>(&sceneStandIn));
    EXPECT_TRUE(ground.draw);

    // The copy takes over tick, fields and items, but neither the scene nor draw, so it starts out
    // showing nothing.
    CGroundInventory copy(ground);
    EXPECT_EQ(copy.GetScene(), nullptr);
    EXPECT_FALSE(copy.draw);
    EXPECT_EQ(copy.tick, 40);
    EXPECT_EQ(FieldsOf(copy), FieldsOf(ground));
    EXPECT_EQ(CountsOf(copy), CountsOf(ground));
    ASSERT_NE(copy.FindItem(12), nullptr);
    // Same tag, different object: each ground owns its items, and removing one from the copy
    // leaves the source alone.
    EXPECT_NE(copy.FindItem(12), ground.FindItem(12));

    // Of the listed fields only those with a pile in the source are taken: (7, 7, 7) has none and
    // adds no empty pile. The tick is not copied either and starts at -1 instead of 40.
    CGroundInventory part(ground, {Field(1, 2, 5), Field(7, 7, 7)});
    EXPECT_EQ(part.kind, 7);
    EXPECT_EQ(FieldsOf(part), std::vector<std::string>{"1/2/5"});
    EXPECT_EQ(CountsOf(part), std::vector<int>{2});
    EXPECT_NE(part.FindItem(11), ground.FindItem(11));
    EXPECT_EQ(part.FindItem(13), nullptr);
    EXPECT_EQ(part.tick, -1);
    // No scene object lives at this address, so the ground lets go of it before it is destroyed.
    ground.SetScene(nullptr);
}

TEST_F(Ground, ARandomDropTakesTheSharedGeneratorsField)
{
    CRandomGenerator shared(77);
    CRandomGenerator* previous = g_ConfigRandomState;
    // The drop draws from this global generator, so a known seed makes its choices repeatable.
    g_ConfigRandomState = &shared;
    const std::vector<SFieldId> fields = {Field(0, 1, 1), Field(0, 2, 2), Field(0, 3, 3)};
    // Runs in step with the shared generator from the same seed. The loop takes one GetRandom(3)
    // from it for each drop, so a drop that drew more often would put the two out of step.
    CRandomGenerator expected(77);
    CGroundInventory ground;
    for (int tag = 1; tag <= 6; ++tag) {
        std::unique_ptr<CItem> item = Make("Medikit", tag);
        EXPECT_EQ(ground.DropItemOnRandomField(item, fields, false), nullptr);
        // Six items on three fields must share some of them, so the check asks only that the
        // foretold field is not empty.
        EXPECT_EQ(ground.CountItemsOnField(fields[size_t(expected.GetRandom(3))]) > 0, true);
        ASSERT_NE(ground.FindItem(tag), nullptr);
    }
    std::unique_ptr<CItem> kept = Make("Medikit", 9);
    // The result is null whether or not the item was dropped; only the item pointer tells the two
    // cases apart.
    EXPECT_EQ(ground.DropItemOnRandomField(kept, {}, false), nullptr);
    EXPECT_NE(kept, nullptr);   // nowhere to drop: the caller keeps it
    // The shared generator is local to this test, so the global must not point to it after the
    // end.
    g_ConfigRandomState = previous;
}

TEST_F(Ground, TheRecordRoundTripsAndRefusesPilesWithoutFields)
{
    CGroundInventory ground;
    Drop(ground, "Assault rifle", 11, Field(1, 2, 5));
    Drop(ground, "Medikit", 12, Field(1, 2, 5));
    Drop(ground, "Frag grenade", 13, Field(0, 9, 9));
    ground.tick = 12;
    const std::string text = Save(ground);
    EXPECT_NE(text.find("ground Ground RECORD\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("inventory Inventory RECORD"), std::string::npos);
    EXPECT_NE(text.find("slotIndexToField ARRAY 2"), std::string::npos);
    EXPECT_NE(text.find("SFieldId RECORD\r\n"), std::string::npos);
    EXPECT_NE(text.find("draw BOOL FALSE"), std::string::npos);
    // A ground is saved as state only: under the template mask it writes nothing at all.
    EXPECT_EQ(Save(ground, lsmTemplate), "");

    CGroundInventory loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.kind, 7);
    EXPECT_EQ(loaded.tick, 12);
    EXPECT_EQ(FieldsOf(loaded), (std::vector<std::string>{"0/9/9", "1/2/5"}));
    EXPECT_EQ(CountsOf(loaded), (std::vector<int>{1, 2}));
    EXPECT_EQ(loaded.CountItemsOnField(Field(1, 2, 5)), 2);
    // Saving what was loaded must give the same text, which covers every saved value without
    // naming each one.
    EXPECT_EQ(Save(loaded), text);

    // One damage per case: the first place where "from" occurs is replaced by "to", and loading
    // must then return "code".
    struct Case
    {
        const char* what;
        std::string from, to;
        int code;
    };
    // A wrong type name or closer gives -2, a wrong type tag -3, and an unknown key or a slot of
    // another kind -5. "pid" for "pId" shows that keys are case-sensitive.
    const Case cases[] = {
        {"a pile of another kind", "InventorySlot RECORD\r\n        name STR \"Ground\"", "InventorySlot RECORD\r\n        name STR \"Belt\"", -5},
        {"type name", "ground Ground", "ground Grounds", -2},
        {"tick tag", "tick INT", "tick FLT", -3},
        {"field key", "pId INT", "pid INT", -5},
        {"draw tag", "draw BOOL", "draw INT", -3},
        {"closer", "END_OF_Ground", "END_OF_Grounds", -2},
    };
    for (const Case& c : cases) {
        std::string damaged = text;
        const size_t at = damaged.find(c.from);
        // Stops if the text to damage is missing, since otherwise the case would test an undamaged
        // record.
        ASSERT_NE(at, std::string::npos) << c.what;
        damaged.replace(at, c.from.size(), c.to);
        // The target starts with the same contents as the ground, so after the refused load its
        // text can be compared with the original. A load that changed the target before failing
        // would show up here.
        CGroundInventory target(ground);
        EXPECT_EQ(Load(target, damaged), c.code) << c.what;
        EXPECT_EQ(Save(target), text) << c.what;   // the ground as it was
    }
    // Two piles and one field: a well-formed record whose lists do not pair up.
    std::string short1 = text;
    const size_t head = short1.find("slotIndexToField ARRAY 2");
    ASSERT_NE(head, std::string::npos);
    // 24 is the length of the text being replaced. The count must drop to 1 along with the erased
    // entry, or the array itself would be malformed and the load would fail for another reason.
    short1.replace(head, 24, "slotIndexToField ARRAY 1");
    // The inner search finds the first field record, and starting one character behind it finds
    // the second.
    const size_t second = short1.find("SFieldId RECORD", short1.find("SFieldId RECORD") + 1);
    // Goes back to just behind the previous line break, so that the indentation is erased with the
    // record.
    const size_t lineStart = short1.rfind("\r\n", second) + 2;
    const std::string closer = "END_OF_SFieldId\r\n";
    const size_t end = short1.find(closer, second) + closer.size();
    short1.erase(lineStart, end - lineStart);
    CGroundInventory target(ground);
    EXPECT_EQ(Load(target, short1), -5);
    EXPECT_EQ(Save(target), text);
}

// --- models in a real scene ----------------------------------------------------------------------

namespace {

// Answers the ground's questions about platforms and the scene, and is the installed map for as
// long as it lives. The destructor installs null whatever was there before, so only one should
// exist at a time.
class TestMap : public IGroundMap
{
public:
    TestMap() { IGroundMap::Install(this); }
    ~TestMap() override { IGroundMap::Install(nullptr); }
    // Knows platform 3 only and gives the middle of a 50 by 50 field: (3, 2, 4) becomes 2 * 50 +
    // 25 = 125, 4 * 50 + 25 = 225, at height 100. For other platforms "out" is left as it was.
    bool GetFieldPosition(const SFieldId& field, Vector3& out) const override
    {
        if (field.pId != 3)
            return false;
        out = Vector3(float(field.x) * 50.0f + 25.0f, float(field.y) * 50.0f + 25.0f, 100.0f);
        return true;
    }
    SceneNode* GetPlatformNode(int) const override { return platform; }
    // The platform is moved away from the world's origin so that a model placed by its world
    // position, without converting to the platform's space, would land visibly wrong.
    Matrix4 GetPlatformTransform(int) const override
    {
        Matrix4 m;
        m.MakeTranslation(1000.0f, 0.0f, 40.0f);
        return m;
    }
    // A ground loaded with draw set takes its scene from here, as the record cannot hold a
    // pointer.
    CSceneObject* GetTacticalScene() const override { return scene; }

    SceneNode* platform = nullptr;
    CSceneObject* scene = nullptr;
};

// Adds a scene with a platform node, under which dropped items get their models. The map points
// into the scene, so it must be filled in after the scene is built.
class GroundModels : public Ground
{
protected:
    void SetUp() override
    {
        Ground::SetUp();
        world = std::make_unique<SceneWorld>();
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
        for (const char* name : {"Assault rifle", "Medikit"})
            table.Row(name).model = "twomesh.mdl";
        map.platform = scene->AddModelFromFiles(nullptr, olk::CAString(), olk::CAString("twomesh.mdl"),
                                                olk::CAString(), nullptr, olk::CAString("Platform"), nullptr, 0);
        ASSERT_NE(map.platform, nullptr);
        map.scene = scene.get();
    }
    // The scene goes before the world it was created in. Grounds are locals of the test body and
    // are already gone by now, so their nodes are released while the scene still exists.
    void TearDown() override
    {
        scene.reset();
        world.reset();
    }
    // The platform is a loaded model and may have children of its own, so tests compare this with
    // an earlier count.
    size_t Children() const { return map.platform->GetChildren().size(); }

    TestMap map;
    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

}   // namespace

TEST_F(GroundModels, ADroppedItemLiesOnItsFieldUnderThePlatform)
{
    CGroundInventory ground;
    ground.SetScene(scene.get());
    const size_t before = Children();
    Drop(ground, "Medikit", 12, Field(3, 2, 4), true);
    CItem* item = ground.FindItem(12);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->groundNode, nullptr);
    EXPECT_EQ(item->groundNode->GetParent(), map.platform);
    EXPECT_EQ(Children(), before + 1);
    // Elements 12 to 14 of the matrix are the position, and 0 to 2 are where the model's x axis
    // points.
    const Matrix4* m = item->groundNode->GetLocalMatrix();
    ASSERT_NE(m, nullptr);
    // (125, 225, 100) in the world is (-875, 225, 60) on the platform, lifted by 5.
    EXPECT_NEAR((*m)[12], -875.0f, 1e-3f);
    EXPECT_NEAR((*m)[13], 225.0f, 1e-3f);
    EXPECT_NEAR((*m)[14], 65.0f, 1e-3f);
    // Turned a quarter about y: the model's x axis points along -z (whatever the turn about x).
    EXPECT_NEAR((*m)[0], 0.0f, 1e-5f);
    EXPECT_NEAR((*m)[2], -1.0f, 1e-5f);

    // Without showModel, or on a field the map does not know, no model is made.
    Drop(ground, "Assault rifle", 11, Field(3, 2, 4), false);
    EXPECT_EQ(ground.FindItem(11)->groundNode, nullptr);
    // The map refuses platform 5, yet the drop succeeds: the item is on the ground and merely has
    // no node.
    Drop(ground, "Assault rifle", 14, Field(5, 0, 0), true);
    EXPECT_EQ(ground.FindItem(14)->groundNode, nullptr);

    // Taking it up takes the model away.
    std::unique_ptr<CItem> taken = ground.RemoveItem(12);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->groundNode, nullptr);
    // The node is really gone from the platform, not just forgotten by the item.
    EXPECT_EQ(Children(), before);
}

TEST_F(GroundModels, ACopyShowsNothingUntilItHasASceneAndALoadShowsAllAgain)
{
    CGroundInventory ground;
    ground.SetScene(scene.get());
    Drop(ground, "Medikit", 12, Field(3, 2, 4), true);
    Drop(ground, "Medikit", 13, Field(3, 0, 1), true);
    const size_t shown = Children();

    CGroundInventory copy(ground);
    EXPECT_EQ(copy.FindItem(12)->groundNode, nullptr);
    copy.CreateAllModels();   // no scene: nothing
    EXPECT_EQ(Children(), shown);
    copy.SetScene(scene.get());
    copy.CreateAllModels();
    // Two more nodes, not replacements: the copy's items have their own beside those of the
    // ground.
    EXPECT_EQ(Children(), shown + 2);
    EXPECT_NE(copy.FindItem(13)->groundNode, nullptr);

    const std::string text = Save(ground);
    EXPECT_NE(text.find("draw BOOL TRUE"), std::string::npos);
    CGroundInventory loaded;
    ASSERT_EQ(Load(loaded, text), 0);
    EXPECT_EQ(loaded.GetScene(), scene.get());
    // Loading makes the models itself, with no call of SetScene or CreateAllModels. The four are
    // two from the copy and two from this ground.
    EXPECT_EQ(Children(), shown + 4);
    ASSERT_NE(loaded.FindItem(12), nullptr);
    EXPECT_EQ(loaded.FindItem(12)->groundNode->GetParent(), map.platform);

    // Not drawn when saved: no scene, no models.
    ground.draw = false;
    CGroundInventory hidden;
    ASSERT_EQ(Load(hidden, Save(ground)), 0);
    EXPECT_EQ(hidden.GetScene(), nullptr);
    EXPECT_EQ(Children(), shown + 4);
}
