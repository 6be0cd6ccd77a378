// Placed items: the item types, a mine's fuse and values, the every-10th-tick trigger check with
// its roll against the detectability, the explosion, and the records written, read back and written
// again byte for byte, with damaged entries dropped.

#include "game/units/combat/CPlacedItemManager.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/units/sight/CInfluenceAreaSolver.h"
#include "game/units/combat/CItemEffects.h"
#include "olk/LogFacility.h"
#include "olk/Random.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace unittest;
using namespace itemeffects;

namespace {

constexpr int ADDON_POINT = 5;
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

struct SFigures
{
    int area = 3;
    int damage = 7;
    int effect = 1;
    float strength = 0.0f;
    float radius = 0.0f;
    int detection = 0;
    float light = 0.0f;
    float noise = 0.0f;
    bool isAuto = false;
    bool withMode = true;
    // A mode of use (Mode-table index 1); the item's own effect (index 0) otherwise.
    bool useMode = true;
};

Equipment Row(const char* name, const SFigures& f)
{
    Equipment row;
    row.name = name;
    row.shape = 0;
    if (!f.withMode)
        return row;
    auto influencer = std::make_shared<Influencer>();
    influencer->areaKind = f.area;
    influencer->damageKind = f.damage;
    influencer->effect = f.effect;
    influencer->strength = f.strength;
    influencer->radius = f.radius;
    influencer->pellets = 1;
    influencer->detectionKind = f.detection;
    influencer->light = f.light;
    influencer->noise = f.noise;
    influencer->isAuto = f.isAuto;
    SubMode mode;
    mode.index = f.useMode ? 1 : 0;
    mode.influencer = influencer;
    row.mode = std::make_shared<Modes>();
    row.mode->entries.push_back(mode);
    return row;
}

class PlacedItems : public UnitWorld
{
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        table.rows.reserve(table.rows.size() + 16);
        SFigures mine;
        mine.strength = 30.0f;
        mine.radius = 1.0f;
        Equipment& mineRow = Add(Row("Test mine", mine));
        mineRow.receptacle = std::make_shared<Recepts>();
        mineRow.receptacle->receptPoints = {ADDON_POINT};
        SFigures fuse;
        fuse.area = 1;
        fuse.damage = 10;
        fuse.effect = 0;
        fuse.radius = 3.0f;
        fuse.detection = 3;
        fuse.light = 0.5f;
        fuse.noise = 0.25f;
        fuse.useMode = false;
        Equipment& fuseRow = Add(Row(CPlacedItemManager::FUSE_ITEM, fuse));
        fuseRow.addon = std::make_shared<Addons>();
        fuseRow.addon->addonPoints = {ADDON_POINT};
        SFigures light;
        light.withMode = false;
        Equipment& lightRow = Add(Row("Clip light", light));
        lightRow.addon = std::make_shared<Addons>();
        lightRow.addon->addonPoints = {ADDON_POINT};
        SFigures trigger = fuse;
        trigger.useMode = true;
        trigger.isAuto = true;
        Add(Row("Auto trigger", trigger));
        trigger.isAuto = false;
        Add(Row("Hand trigger", trigger));
        Add(Row("Stone", light));

        solver.SetServices(mng.get(), map.get());
        effects.SetServices(mng.get(), nullptr, &solver);
        placed.SetServices(mng.get(), map.get(), &effects);
        olk::SRand(1);
    }
    void TearDown() override
    {
        placed.RemoveAll();
        solver.RemoveAll();
        UnitWorld::TearDown();
    }

    Equipment& Add(Equipment row)
    {
        row.tableIndex = int(table.rows.size());
        table.rows.push_back(row);
        return table.rows.back();
    }

    std::unique_ptr<CItem> Make(const char* name) { return CItem::CreateItemByName(name); }

    // The mine placed by the player's side on the field (factor 2).
    const SPlacedItem& PlaceMine(const SFieldId& field, int side = 0)
    {
        placed.PlaceItem(field, Make("Test mine"), side, 2.0f);
        return placed.GetPlacedItems().back();
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            placed.Tick();
    }

    CInfluenceAreaSolver solver;
    CItemEffects effects;
    CPlacedItemManager placed;
};

}   // namespace

TEST_F(PlacedItems, TypesFollowTheCurrentMode)
{
    struct SCase
    {
        const char* item;
        int type;
    };
    for (const SCase& c : {SCase{"Test mine", 0}, SCase{"Auto trigger", 1}, SCase{"Hand trigger", 2},
                           SCase{"Stone", 3}, SCase{"Clip light", 3}})
        EXPECT_EQ(CPlacedItemManager::PlacedItemType(Make(c.item).get()), c.type) << c.item;
    EXPECT_EQ(CPlacedItemManager::PlacedItemType(nullptr), 3);
}

TEST_F(PlacedItems, AUnitsPlacedItemReachesTheManagerThroughTheEffects)
{
    CTactUnit& user = Soldier(PLAYER_SQUAD, u"Placer", F(2, 2));
    IUnitItemEffects& unitSide = effects;
    unitSide.PlaceItem(user, Make("Test mine"), F(5, 5), 1, 2.0f);
    EXPECT_TRUE(placed.GetPlacedItems().empty()) << "without a manager the item is let go";
    effects.SetPlacedItems(&placed);
    unitSide.PlaceItem(user, Make("Test mine"), F(5, 5), 1, 2.0f);
    ASSERT_EQ(placed.GetPlacedItems().size(), 1u);
    EXPECT_TRUE(placed.GetPlacedItems()[0].field == F(5, 5));
    EXPECT_EQ(placed.GetPlacedItems()[0].side, 1);
}

TEST_F(PlacedItems, AMineWithoutAFuseGetsTheMovementFuse)
{
    const SPlacedItem& mine = PlaceMine(F(5, 5));
    ASSERT_NE(mine.item, nullptr);
    const CItem* fuse = CPlacedItemManager::FindFuse(mine.item.get());
    ASSERT_NE(fuse, nullptr);
    EXPECT_STREQ(EquipmentName(fuse), CPlacedItemManager::FUSE_ITEM);
    EXPECT_EQ(mine.item->GetAttachments().GetAt(0), fuse);
    EXPECT_EQ(mine.type, 0);
    EXPECT_EQ(mine.side, 0);
    EXPECT_FLOAT_EQ(mine.range, 300.0f);
    EXPECT_EQ(mine.detection, 3);
    EXPECT_FLOAT_EQ(mine.flagrancyLight, 1.0f);
    EXPECT_FLOAT_EQ(mine.flagrancyNoise, 0.5f);
    EXPECT_EQ(mine.field, F(5, 5));
    const Vector3 centre = map->GetFieldPosition(F(5, 5));
    EXPECT_EQ(mine.position.x, centre.x);
    EXPECT_EQ(mine.position.y, centre.y);
    EXPECT_EQ(mine.position.z, centre.z);
    EXPECT_EQ(mine.node, nullptr);   // no scene here

    // The mine keeps its own mode current.
    EXPECT_EQ(GetEffectStats(mine.item.get()).GetEffect(false), 1);
}

TEST_F(PlacedItems, AMineWithEveryAddOnSlotTakenHasNoRange)
{
    std::unique_ptr<CItem> mine = Make("Test mine");
    ASSERT_EQ(mine->GetAttachments().ReplaceAt(0, Make("Clip light")), nullptr);
    placed.PlaceItem(F(5, 5), std::move(mine), 0, 1.0f);
    ASSERT_EQ(placed.GetPlacedItems().size(), 1u);
    const SPlacedItem& record = placed.GetPlacedItems()[0];
    EXPECT_EQ(CPlacedItemManager::FindFuse(record.item.get()), nullptr);
    EXPECT_STREQ(EquipmentName(record.item->GetAttachments().GetAt(0)), "Clip light");
    EXPECT_EQ(record.range, 0.0f);
    EXPECT_EQ(record.node, nullptr);
}

TEST_F(PlacedItems, TriggerItemsStayAndOtherItemsAreNotPlaced)
{
    placed.PlaceItem(F(3, 3), Make("Auto trigger"), 2, 1.0f);
    placed.PlaceItem(F(4, 3), Make("Hand trigger"), 2, 1.0f);
    placed.PlaceItem(F(5, 3), Make("Stone"), 2, 1.0f);
    placed.PlaceItem(F(5, 3), nullptr, 2, 1.0f);
    ASSERT_EQ(placed.GetPlacedItems().size(), 2u);
    EXPECT_EQ(placed.GetPlacedItems()[0].type, 1);
    EXPECT_EQ(placed.GetPlacedItems()[1].type, 2);
    EXPECT_EQ(placed.GetPlacedItems()[1].range, 0.0f);
    // A hostile unit on top of them sets nothing off.
    Soldier(ENEMY_SQUAD, u"Walker", F(3, 3)).GetCharacter().SetFlagrancy(3, 1.0f);
    Ticks(30);
    EXPECT_EQ(placed.GetPlacedItems().size(), 2u);
}

TEST_F(PlacedItems, AHostileUnitSetsTheMineOffAtTheNextCheck)
{
    struct SCase
    {
        const char* what;
        int squad;
        float detectability;
        int fieldX;
        int ticks;
        bool goesOff;
    };
    const SCase cases[] = {
        {"hostile, detectability 1, in range, 10th tick", ENEMY_SQUAD, 1.0f, 7, 10, true},
        {"hostile, detectability 1, in range, 9 ticks", ENEMY_SQUAD, 1.0f, 7, 9, false},
        {"hostile, detectability 0, never", ENEMY_SQUAD, 0.0f, 7, 300, false},
        {"the placing side never", PLAYER_SQUAD, 1.0f, 7, 300, false},
        {"hostile out of range", ENEMY_SQUAD, 1.0f, 12, 300, false},
    };
    for (const SCase& c : cases) {
        placed.RemoveAll();
        mng->UnplaceAllUnits();
        PlaceMine(F(5, 5));
        CTactUnit& walker = Soldier(c.squad, u"Walker", F(c.fieldX, 5));
        walker.GetCharacter().SetFlagrancy(3, c.detectability);
        while (placed.GetTickCounter() % 10 != 0)
            placed.Tick();
        Ticks(c.ticks);
        EXPECT_EQ(placed.GetPlacedItems().empty(), c.goesOff) << c.what;
    }
}

TEST_F(PlacedItems, AUnitCrossingBetweenTwoChecksIsNotNoticed)
{
    PlaceMine(F(5, 5));
    CTactUnit& walker = Soldier(ENEMY_SQUAD, u"Walker", F(12, 5));
    walker.GetCharacter().SetFlagrancy(3, 1.0f);
    Ticks(3);
    ASSERT_TRUE(mng->RelocateUnit(walker.GetId(), F(6, 5)));
    Ticks(4);
    ASSERT_TRUE(mng->RelocateUnit(walker.GetId(), F(12, 5)));
    Ticks(3);
    EXPECT_EQ(placed.GetTickCounter(), 10);
    EXPECT_EQ(placed.GetPlacedItems().size(), 1u);
}

TEST_F(PlacedItems, TheExplosionHurtsTheUnitsInRangeAndRemovesOnlyThatMine)
{
    PlaceMine(F(5, 5));
    PlaceMine(F(15, 5));
    CTactUnit& walker = Soldier(ENEMY_SQUAD, u"Walker", F(6, 5));
    CTactUnit& bystander = Soldier(PLAYER_SQUAD, u"Bystander", F(5, 8));
    CTactUnit& far = Soldier(PLAYER_SQUAD, u"Far", F(5, 14));
    walker.GetCharacter().SetFlagrancy(3, 1.0f);
    Ticks(10);
    ASSERT_EQ(placed.GetPlacedItems().size(), 1u);
    EXPECT_EQ(placed.GetPlacedItems()[0].field, F(15, 5));
    auto damage = [](CTactUnit& u) { return u.GetStratUnit()->GetCharacter()->health.GetDamageLayer(1); };
    // A fragment blast of radius 100: it hurts 50 away; nothing 150 away (beyond 1.25 x the
    // radius, though within the fuse's range of 300) nor beyond the range.
    EXPECT_GT(damage(walker), 0);
    EXPECT_EQ(damage(bystander), 0);
    EXPECT_EQ(damage(far), 0);
}

TEST_F(PlacedItems, RecordsReadBackByteForByteAndDamagedEntriesAreDropped)
{
    PlaceMine(F(5, 5));
    PlaceMine(F(8, 2), 2);
    placed.PlaceItem(F(9, 9), Make("Hand trigger"), 3, 1.0f);
    const std::string text =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(placed.LoadSave(SAVE, s, "placedItemManager", lsmState), 0); });
    ASSERT_NE(text.find("CPlacedItemManager"), std::string::npos);
    ASSERT_NE(text.find("&item"), std::string::npos);

    auto load = [&](CPlacedItemManager& into, const std::string& saved) {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(saved, true);
        return into.LoadSave(LOAD, &in.stream, "placedItemManager", lsmState);
    };
    CPlacedItemManager copy;
    copy.SetServices(mng.get(), map.get(), &effects);
    ASSERT_EQ(load(copy, text), 0);
    ASSERT_EQ(copy.GetPlacedItems().size(), 3u);
    EXPECT_NE(CPlacedItemManager::FindFuse(copy.GetPlacedItems()[0].item.get()), nullptr);
    EXPECT_EQ(copy.GetPlacedItems()[1].side, 2);
    EXPECT_FLOAT_EQ(copy.GetPlacedItems()[1].range, 300.0f);
    const std::string again =
        mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(copy.LoadSave(SAVE, s, "placedItemManager", lsmState), 0); });
    EXPECT_EQ(again, text);

    auto damaged = [&](const char* pattern, const char* replacement) {
        return std::regex_replace(text, std::regex(pattern), replacement, std::regex_constants::format_first_only);
    };
    struct SCase
    {
        const char* what;
        std::string saved;
        size_t kept;
    };
    const SCase cases[] = {
        {"a type outside 0 .. 2", damaged("\\(int&\\)type INT 0", "(int&)type INT 7"), 2},
        {"a negative type", damaged("\\(int&\\)type INT 0", "(int&)type INT -1"), 2},
        {"a negative range", damaged("range FLT 300", "range FLT -5"), 2},
        {"a range that is not a number", damaged("range FLT 300", "range FLT nan"), 2},
        {"no item", damaged("PTR 1[\\s\\S]*?(?=\\(int&\\)type)", "PTR 0\r\n      "), 2},
    };
    for (const SCase& c : cases) {
        ASSERT_NE(c.saved, text) << c.what;
        CPlacedItemManager broken;
        EXPECT_EQ(load(broken, c.saved), 0) << c.what;
        EXPECT_EQ(broken.GetPlacedItems().size(), c.kept) << c.what;
    }
    // A record cut short fails and leaves the manager as it was.
    CPlacedItemManager kept;
    kept.SetServices(mng.get(), map.get(), &effects);
    kept.PlaceItem(F(1, 1), Make("Hand trigger"), 0, 1.0f);
    EXPECT_NE(load(kept, text.substr(0, text.size() / 2)), 0);
    EXPECT_EQ(kept.GetPlacedItems().size(), 1u);
}
