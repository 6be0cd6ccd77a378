// The shipped equipment and hard-point tables, read by the configuration database's own tables and
// answered through the game's item services: the rifle's places are found by the names of the slots
// they serve, the shipped add-ons fit them, a composed rifle aims better and kicks less, and a drone's
// hull takes the shipped chassis and carbine on the places a drone is composed from.
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CInventory.h"
#include "game/items/CItem.h"
#include "game/items/CItemModifier.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// The position an item is composed in, as handed to the modifier's Begin: the rifle is in the
// right hand, the drone's hull in no slot. FindSlotKind answers with the undefined kind for a name
// it does not know.
constexpr int SLOT_RIGHT_HAND = 4;
constexpr int SLOT_UNDEFINED = 39;

// Reads the whole file in binary, so line ends reach the loader unchanged. A file that cannot be
// opened gives an empty string and no error here; callers go by the result of Load.
std::string Shipped(const char* path)
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens, reads and closes in a single call, with 0 meaning success. The bytes may be a temporary,
// because it lives until the end of the caller's full expression and so outlasts both the reader
// and the stream.
template <class Table>
int Load(Table& table, const std::string& bytes)
{
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    return table.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", 1);
}

class ShippedAddons : public testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, but TearDown still runs and
    // destroys the database.
    void SetUp() override
    {
        CGameConfigDB::Create();   // installs the game's item services over it
        ASSERT_EQ(Load(g_GameConfigDB->hardPointTable,
                       Shipped("Strategic/Configs/StratGame/Equipment/HardPoint.txt")), 0);
        ASSERT_EQ(Load(g_GameConfigDB->equipmentTable,
                       Shipped("Strategic/Configs/StratGame/Equipment/Equipment.txt")), 0);
        CEquipmentTable& table = g_GameConfigDB->equipmentTable;
        // Rows are handed out by address from here on, so each one is given its position in the
        // table first.
        for (int i = 0; i < table.Count(); ++i)
            table.GetAt(i).tableIndex = i;
    }
    void TearDown() override { CGameConfigDB::Destroy(); }

    // Uses EXPECT and returns null on an unknown name, because the ASSERT macros only work in
    // functions returning void. Each test therefore has to assert the pointers it gets before
    // using them.
    std::unique_ptr<CItem> Make(const char* name)
    {
        Equipment* row = GetItemServices() ? GetItemServices()->FindEquipment(name) : nullptr;
        EXPECT_NE(row, nullptr) << name;
        return row ? CItem::CreateItem(row) : nullptr;
    }
};

TEST_F(ShippedAddons, TheRiflesPlacesAreNamedByTheSlotsTheyServe)
{
    std::unique_ptr<CItem> rifle = Make("Vessel rifle");
    ASSERT_TRUE(rifle && rifle->IsReceptacle());
    EXPECT_STREQ(rifle->attachments.GetReceptacleName().c_str(), "Weapon");
    // In the loop below only the first entry spells out Case: the list takes its element type from
    // that one, and the others can be plain braces.
    struct Case
    {
        const char* place;
        int position;
    };
    // Slot names are compared ignoring case; the points' own names name no place.
    for (const Case& c : {Case{"Add-on", 0}, {"Underbarrel", 1}, {"UNDERBARREL", 1}, {"Ammo", -1},
                          {"Rail mount", -1}, {"Muzzle", -1}}) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(rifle->attachments.FindPositionByTypeName(c.place), c.position);
    }
}

TEST_F(ShippedAddons, EveryPlaceIsASlotAndEveryAddOnFitsAShippedPlace)
{
    const CHardPointTable& points = g_GameConfigDB->hardPointTable;
    // Without this check an empty table would pass the loop below having tested nothing.
    ASSERT_GT(points.Count(), 0);
    for (int i = 0; i < points.Count(); ++i) {
        const char* slot = itemsvc::GetHardPointName(i);
        ASSERT_NE(slot, nullptr) << i;
        EXPECT_NE(CEquipmentManager::FindSlotKind(slot), SLOT_UNDEFINED) << slot;
    }
    // Two passes over the same rows: the first gathers every point that some receptacle offers,
    // the second looks the add-ons up in that set. A single pass would fail an add-on listed
    // before the receptacle it fits.
    std::set<int> offered;
    int addons = 0;
    CEquipmentTable& table = g_GameConfigDB->equipmentTable;
    for (int i = 0; i < table.Count(); ++i) {
        const Equipment& row = table.GetAt(i);
        if (row.receptacle)
            for (int point : row.receptacle->receptPoints) {
                EXPECT_NE(points.GetAt(point), nullptr) << row.name.c_str() << " names no point " << point;
                offered.insert(point);
            }
    }
    for (int i = 0; i < table.Count(); ++i) {
        const Equipment& row = table.GetAt(i);
        if (!row.addon)
            continue;
        ++addons;
        // One shared point is enough; an add-on may also name points that no row offers.
        bool fits = false;
        for (int point : row.addon->addonPoints)
            fits = fits || offered.count(point) > 0;
        EXPECT_TRUE(fits) << row.name.c_str() << " fits no shipped place";
    }
    // Keeps the loop from passing merely because no row was read as an add-on.
    EXPECT_GE(addons, 2);
}

TEST_F(ShippedAddons, AComposedRifleAimsBetterAndKicksLess)
{
    std::unique_ptr<CItem> rifle = Make("Vessel rifle");
    std::unique_ptr<CItem> scope = Make("Sightline scope");
    std::unique_ptr<CItem> grip = Make("Steady grip");
    ASSERT_TRUE(rifle && scope && grip);
    // Read before anything is attached, since the expectations at the end are factors on the bare
    // rifle's values and not fixed numbers.
    const float range = rifle->GetRanged().GetRangePercent(false);
    const float accuracy = rifle->GetRanged().GetAccuracyPercent(false);
    const float recoil = rifle->GetRanged().GetRecoil(false);

    CItemModifier frame;
    frame.Begin(rifle.get(), SLOT_RIGHT_HAND, nullptr, nullptr);
    EXPECT_TRUE(frame.HasHardPoint("Add-on"));
    EXPECT_TRUE(frame.HasHardPoint("Underbarrel"));
    EXPECT_FALSE(frame.HasHardPoint("Ammo"));
    // Each add-on is tried on both places, so a check that accepts everything would fail here.
    // These questions must come before the Attach calls, which move the pointers away and leave
    // scope and grip null.
    EXPECT_TRUE(frame.CanAttach("Add-on", scope.get()));
    EXPECT_FALSE(frame.CanAttach("Underbarrel", scope.get()));
    EXPECT_TRUE(frame.CanAttach("Underbarrel", grip.get()));
    EXPECT_FALSE(frame.CanAttach("Add-on", grip.get()));
    EXPECT_EQ(frame.Attach("Add-on", std::move(scope)), nullptr);
    EXPECT_EQ(frame.Attach("Underbarrel", std::move(grip)), nullptr);
    // Closing gives back the same object that Begin was given, so the rifle pointer is still good
    // for the checks below.
    EXPECT_EQ(frame.Close(false), rifle.get());

    // Positions 0 and 1 are the ones FindPositionByTypeName gives for "Add-on" and "Underbarrel".
    ASSERT_NE(rifle->attachments.GetAt(0), nullptr);
    EXPECT_STREQ(rifle->attachments.GetAt(0)->definitionName.c_str(), "Sightline scope");
    ASSERT_NE(rifle->attachments.GetAt(1), nullptr);
    EXPECT_STREQ(rifle->attachments.GetAt(1)->definitionName.c_str(), "Steady grip");
    EXPECT_FLOAT_EQ(rifle->GetRanged().GetRangePercent(false), range * 1.2f);
    // Factors on the same value multiply: 1.3 times 1.1 makes 1.43 of the bare accuracy, where
    // adding the bonuses would make 1.4.
    EXPECT_FLOAT_EQ(rifle->GetRanged().GetAccuracyPercent(false), accuracy * 1.3f * 1.1f);
    EXPECT_FLOAT_EQ(rifle->GetRanged().GetRecoil(false), recoil * 0.6f);
    EXPECT_EQ(rifle->modes.GetCount(), 3);   // the add-ons bring no modes of their own
}

TEST_F(ShippedAddons, ADronesHullTakesTheShippedChassisAndCarbine)
{
    std::unique_ptr<CItem> hull = Make("Scout drone");
    std::unique_ptr<CItem> chassis = Make("Tracked chassis");
    std::unique_ptr<CItem> carbine = Make("Sting carbine");
    ASSERT_TRUE(hull && chassis && carbine);
    ASSERT_TRUE(hull->IsDroneBody());
    EXPECT_STREQ(hull->attachments.GetReceptacleName().c_str(), "Dron");
    // The hull starts bare, so the chassis found at the end can only be the one attached below.
    EXPECT_FALSE(hull->HasDroneChassis());
    // The chassis names a kind of drone the barracks can make.
    EXPECT_NE(CBarracks::DroneKindOfChassis(chassis->definitionName.c_str()), -1);

    // The "Dron" slot set holds the body a drone soldier carries and wears, and the places the
    // equipment screen offers while a hull is composed.
    ASSERT_EQ(Load(g_GameConfigDB->inventoryTable, Shipped("Strategic/Configs/StratGame/Equipment/Inventory.txt")), 0);
    const CInventory* slots = g_GameConfigDB->inventoryTable.FindById(CEquipmentManager::FindContainerKind("Dron"));
    ASSERT_NE(slots, nullptr);
    // The slot set is searched by kind and not by position, so the order of its slots in the table
    // does not matter.
    for (const char* place : {"RightHand", "Armor", "DronChassis", "DronSlot1", "DronSlot2", "DronSlot3"}) {
        bool held = false;
        for (const CEquipSlot& slot : slots->slots)
            held = held || slot.type == CEquipmentManager::FindSlotKind(place);
        EXPECT_TRUE(held) << place;
    }

    CItemModifier frame;
    frame.Begin(hull.get(), SLOT_UNDEFINED, nullptr, nullptr);
    struct Case
    {
        const char* place;
        bool chassisFits;
        bool carbineFits;
    };
    // The chassis goes on its own place alone, and the carbine on any of the three numbered slots
    // but never on the chassis place.
    for (const Case& c : {Case{"DronChassis", true, false}, {"DronSlot1", false, true}, {"DronSlot2", false, true},
                          {"DronSlot3", false, true}}) {
        SCOPED_TRACE(c.place);
        EXPECT_TRUE(frame.HasHardPoint(c.place));
        EXPECT_EQ(frame.CanAttach(c.place, chassis.get()), c.chassisFits);
        EXPECT_EQ(frame.CanAttach(c.place, carbine.get()), c.carbineFits);
    }
    EXPECT_FALSE(carbine->IsTwoHanded());   // one mount each
    EXPECT_EQ(frame.Attach("DronChassis", std::move(chassis)), nullptr);
    EXPECT_EQ(frame.Attach("DronSlot1", std::move(carbine)), nullptr);
    EXPECT_EQ(frame.Close(false), hull.get());

    // Asserted, not just expected, because the next line dereferences the chassis.
    ASSERT_TRUE(hull->HasDroneChassis());
    EXPECT_STREQ(hull->GetDroneChassis()->definitionName.c_str(), "Tracked chassis");
    EXPECT_TRUE(hull->HasFirearmAnywhere());
}

}   // namespace
