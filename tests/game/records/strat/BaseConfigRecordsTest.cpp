/*
 * Loads the base configuration tables from fixture text and checks parsed fields, lookups, model
 * ownership and the text written back. Load and Save drive a table through the same LoadSave entry
 * point, once over a reading stream and once over a writing one. Models come from the services
 * object: plain TestServices leaves them null, while ModelServices hands out CountedModel objects
 * and tracks them until release. The services object is created before the tables and has to
 * outlive them, because tables release their models when destroyed. The store test goes through
 * archive files instead.
 */
#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/world/GeoGameStructItems.h"

#include "libvorrel/render/model/BasicModelBase.h"
#include "tests/game/globe/GlobeArchive.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace rectest;

namespace {
// Stands in for a loaded model and remembers only the file name, which FileOf reads back. Clone
// returns null, so it is of no use where a copy is needed.
struct CountedModel : BasicModelBase
{
    explicit CountedModel(std::string file) : BasicModelBase(nullptr, 0), fileName(std::move(file)) {}
    BasicModelBase* Clone(bool) const override { return nullptr; }
    std::string fileName;
};

// Services with "loadall" on: every named model loads unless its name says "missing"; releases
// are counted and checked against the models handed out.
class ModelServices : public TestServices
{
public:
    ~ModelServices() override
    {
        // Deletes whatever the tables did not give back, so that a failed expectation does not
        // also leak the models.
        for (BasicModelBase* model : live)
            delete model;
    }
    bool LoadAllResources() override { return true; }
    BasicModelBase* LoadModel(const char* fileName) override
    {
        // Recorded before the check, so a name that fails to load is listed as well.
        loaded.push_back(fileName);
        if (std::string(fileName).find("missing") != std::string::npos)
            return nullptr;
        auto* model = new CountedModel(fileName);
        live.insert(model);
        return model;
    }
    void ReleaseModel(BasicModelBase* model) override
    {
        // On failure ASSERT_EQ returns from this void function, so a pointer that is not in live
        // is neither erased nor deleted a second time.
        ASSERT_EQ(live.count(model), 1u) << "released twice or never handed out";
        live.erase(model);
        delete model;
    }

    std::vector<std::string> loaded;
    std::set<BasicModelBase*> live;
};

// 13 reads and 14 writes; context 1 selects the configuration content. The result is 0 on success,
// and -5 where the keys do not come in the expected order.
template <class Table>
int Load(Table& table, const std::string& text, int context = 1)
{
    Reading in(text);
    return table.LoadSave(13, &in.stream, "", context);
}

template <class Table>
std::string Save(Table& table)
{
    return WriteText([&](CMDSStream* s) { table.LoadSave(14, s, "", 1); });
}

// The static_cast holds only for models made by ModelServices. A null model becomes "<null>", so a
// model that is absent shows as a readable mismatch instead of a crash.
std::string FileOf(const BasicModelBase* model)
{
    return model ? static_cast<const CountedModel*>(model)->fileName : "<null>";
}
}   // namespace

TEST(BaseConfigRecords, WithoutLoadAllTextsLoadAndModelsStayNull)
{
    TestServices services;   // "loadall" off
    CSlotTable slots;
    ASSERT_EQ(Load(slots, Fixture("Slot.txt")), 0);
    ASSERT_EQ(slots.size(), 5);
    const SubSlot& terminal = slots.GetAt(0);
    EXPECT_EQ(terminal.slot_type_id, 0);
    EXPECT_STREQ(terminal.dummy.c_str(), "slots/term_f_dummy.txt");
    // The state number picks the file: 0 is empty, 1 in progress, 2 selected and 5 full and
    // selected.
    EXPECT_STREQ(terminal.GetStateModelName(0).c_str(), "slots/term_f_empty.txt");
    EXPECT_STREQ(terminal.GetStateModelName(1).c_str(), "slots/term_f_ip.txt");
    EXPECT_STREQ(terminal.GetStateModelName(2).c_str(), "slots/term_f_sel.txt");
    EXPECT_STREQ(terminal.GetStateModelName(5).c_str(), "slots/term_f_fullsel.txt");
    for (const SubSlot& slot : slots.records) {
        for (const BasicModelBase* model : slot.state_models)
            EXPECT_EQ(model, nullptr);
        EXPECT_EQ(slot.dummy_model, nullptr);
    }
    // The kind follows the exact slot type name.
    const int kinds[] = {SLOT_TERMINAL, SLOT_PORT_SMALL, SLOT_PORT_LARGE, SLOT_OTHER, SLOT_OTHER};
    // Slot 3 has the type name "terminal" in lower case, as the lookup test finds, and therefore
    // ends as SLOT_OTHER and not as SLOT_TERMINAL.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slots.GetAt(i).slot_kind, kinds[i]) << i;

    // An unknown state is reported (no facility: the report returns) and gives no name.
    EXPECT_STREQ(terminal.GetStateModelName(6).c_str(), "");
    EXPECT_STREQ(terminal.GetStateModelName(-1).c_str(), "");
}

TEST(BaseConfigRecords, WithLoadAllModelsLoadAndAreReleasedOnce)
{
    // Kept outside the block so that it survives the tables and live can be examined after their
    // destructors have run.
    ModelServices services;
    {
        CSlotTable slots;
        ASSERT_EQ(Load(slots, Fixture("Slot.txt")), 0);
        // State 4 is the full model. Six state models and one dummy make the seven that each slot
        // holds.
        EXPECT_EQ(FileOf(slots.GetAt(2).state_models[4]), "slots/pl_s_full.txt");
        EXPECT_EQ(FileOf(slots.GetAt(2).dummy_model), "slots/pl_s_dummy.txt");
        EXPECT_EQ(services.live.size(), 35u);   // five slots, seven models each

        CGroundTable grounds;
        ASSERT_EQ(Load(grounds, Fixture("Ground.txt")), 0);
        EXPECT_EQ(grounds.GetAt(1).models[0], nullptr);   // an empty name loads nothing
        EXPECT_EQ(FileOf(grounds.GetAt(1).models[1]), "grounds/desert_r.txt");

        CBFSTable bfs;
        ASSERT_EQ(Load(bfs, Fixture("BFS.txt")), 0);
        EXPECT_EQ(FileOf(bfs.GetAt(0).model_ref), "bfs/terminal.txt");
        EXPECT_EQ(bfs.GetAt(1).dummy_model_ref, nullptr);

        CBaseTypeTable types;
        ASSERT_EQ(Load(types, Fixture("Base_Type.txt")), 0);
        EXPECT_EQ(FileOf(types.GetAt(0).fence_models[1]), "fence/n_done.txt");
        EXPECT_EQ(FileOf(types.GetAt(0).railtrack_model), "rails/n.txt");

        CDefenceUpTable ups;
        ASSERT_EQ(Load(ups, Fixture("Defence_Up.txt")), 0);
        EXPECT_EQ(FileOf(ups.GetAt(1).model_ref), "defence/towers.txt");

        // A second load gives the first load's models back before replacing the records.
        const size_t before = services.live.size();
        ASSERT_EQ(Load(slots, Fixture("Slot.txt")), 0);
        // The reload takes 35 new slot models and returns the 35 old ones, so the total over all
        // five tables stands still. Without the release it would grow by 35.
        EXPECT_EQ(services.live.size(), before);
        EXPECT_EQ(slots.size(), 5);
    }
    EXPECT_TRUE(services.live.empty());   // the tables released every model once

    // A model that cannot be loaded stays null.
    CDefenceUpTable ups;
    std::string text = Fixture("Defence_Up.txt");
    // 16 is the length of "defence/wall.txt". ModelServices refuses the new name because it
    // contains "missing", yet the load as a whole still returns 0.
    text.replace(text.find("defence/wall.txt"), 16, "defence/missing.txt");
    ASSERT_EQ(Load(ups, text), 0);
    EXPECT_EQ(ups.GetAt(0).model_ref, nullptr);
}

TEST(BaseConfigRecords, LookupsCompareBothNamesExactly)
{
    TestServices services;
    CSlotTable slots;
    ASSERT_EQ(Load(slots, Fixture("Slot.txt")), 0);
    EXPECT_EQ(slots.FindByNames("Port_large", "Sand"), 2);
    // Port_large exists with Sand, so this call fails on the second name alone.
    EXPECT_EQ(slots.FindByNames("Port_large", "Forest"), -1);
    EXPECT_EQ(slots.FindByNames("terminal", "Sand"), 3);
    // Null names match no record and give -1.
    EXPECT_EQ(slots.FindByNames(nullptr, nullptr), -1);

    CGroundTable grounds;
    ASSERT_EQ(Load(grounds, Fixture("Ground.txt")), 0);
    EXPECT_EQ(grounds.FindByNames("Desert", "Desert base"), 1);
    EXPECT_EQ(grounds.FindByNames("Desert", "Northern base"), -1);
    EXPECT_STREQ(grounds.GetAt(0).GetModelName(1).c_str(), "grounds/taiga_r.txt");
    // A ground has models 0 and 1; index 2 is past them and gives an empty name.
    EXPECT_STREQ(grounds.GetAt(0).GetModelName(2).c_str(), "");

    CSlotInBaseTable slotsInBases;
    ASSERT_EQ(Load(slotsInBases, Fixture("Slot_In_Base.txt")), 0);
    // The 42 left in the list shows that ListForBaseType empties it before filling. The results
    // are record indices, here 0 and 2, and a base type without slots leaves the list empty.
    std::vector<int> list = {42};
    slotsInBases.ListForBaseType("Northern base", list);
    EXPECT_EQ(list, (std::vector<int>{0, 2}));
    EXPECT_STREQ(slotsInBases.GetAt(2).text.c_str(), "North yard");
    EXPECT_STREQ(slotsInBases.GetAt(2).helper.c_str(), "slot_01");
    slotsInBases.ListForBaseType("Island base", list);
    EXPECT_TRUE(list.empty());

    CBFSTable bfs;
    ASSERT_EQ(Load(bfs, Fixture("BFS.txt")), 0);
    EXPECT_EQ(bfs.FindByNames("Laboratory", "Building"), 1);
    EXPECT_EQ(bfs.FindByNames("Laboratory", "Terminal"), -1);

    CBaseTypeTable types;
    ASSERT_EQ(Load(types, Fixture("Base_Type.txt")), 0);
    EXPECT_EQ(types.FindByName("port_small"), 1);
    EXPECT_TRUE(types.GetAt(1).IsPort());
    EXPECT_FALSE(types.GetAt(0).IsPort());
    EXPECT_EQ(types.GetAt(0).n_slots, 2);
    EXPECT_STREQ(types.GetAt(0).GetFenceModelName(0).c_str(), "fence/n_ip.txt");
    EXPECT_STREQ(types.GetAt(0).GetRailModelName(1).c_str(), "rails/n.txt");
    // Rail state 2 gives the wall rail path, while state 1 gives the file that the model test sees
    // loaded as railtrack_model.
    EXPECT_STREQ(types.GetAt(0).GetRailModelName(2).c_str(), "strategic/models/bases/grounds/fence/wall_rail.txt");

    CDefencePostTable posts;
    ASSERT_EQ(Load(posts, Fixture("Defence_Post.txt")), 0);
    EXPECT_EQ(posts.GetAt(0).defence, 3);
    EXPECT_EQ(posts.GetAt(0).n_helpers, 4);
    EXPECT_STREQ(posts.GetAt(0)._base_type_name.c_str(), "Northern base");
    CDefenceUpTable ups;
    ASSERT_EQ(Load(ups, Fixture("Defence_Up.txt")), 0);
    EXPECT_EQ(ups.GetAt(1).level, 2);
}

TEST(BaseConfigRecords, TablesWriteBackInTheirFileOrder)
{
    TestServices services;
    // The lambda is generic because the tables share no type here. A failed ASSERT_EQ returns from
    // the lambda only, so the remaining tables are still tried, and the trace names the table at
    // fault.
    auto roundTrip = [](auto& table, const char* name) {
        SCOPED_TRACE(name);
        const std::string file = Fixture(name);
        ASSERT_EQ(Load(table, file), 0);
        // Compared byte for byte, so key order, indentation and line ends must all survive the
        // round trip.
        EXPECT_EQ(Save(table), file);
    };
    CSlotTable slots;
    roundTrip(slots, "Slot.txt");
    CGroundTable grounds;
    roundTrip(grounds, "Ground.txt");
    CSlotInBaseTable slotsInBases;
    roundTrip(slotsInBases, "Slot_In_Base.txt");
    CBFSTable bfs;
    roundTrip(bfs, "BFS.txt");
    CBaseTypeTable types;
    roundTrip(types, "Base_Type.txt");
    CDefenceUpTable ups;
    roundTrip(ups, "Defence_Up.txt");
    CDefencePostTable posts;
    roundTrip(posts, "Defence_Post.txt");
}

TEST(BaseConfigRecords, MemberOrderInTheFileIsAMismatch)
{
    TestServices services;
    // Slots keep "dummy" between "in_progress" and "select"; in member order it is out of place.
    std::string slots = Fixture("Slot.txt");
    // Marks the start of the second record. Both searches below begin here, so the first record
    // stays intact, and since both edits fall after this offset it remains valid after the erase.
    const size_t second = slots.find("slot_type_id INT 1");
    const std::string dummy = "      dummy STR \"slots/ps_f_dummy.txt\"\r\n";
    slots.erase(slots.find(dummy, second), dummy.size());
    slots.insert(slots.find("      _slot_type_name", second), dummy);
    CSlotTable table;
    // The mismatch ends the load with -5. The record read before it is kept and the broken one is
    // dropped, which leaves one of the five slots.
    EXPECT_EQ(Load(table, slots), -5);
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table.GetAt(0).slot_type_id, 0);

    // Defence posts give the name last.
    std::string posts = Fixture("Defence_Post.txt");
    const std::string name = "      _base_type_name STR \"Northern base\"\r\n";
    posts.erase(posts.find(name), name.size());
    // Moves the name from the end of the record to just before "defence", the place that member
    // order would give it.
    posts.insert(posts.find("      defence INT"), name);
    CDefencePostTable postTable;
    EXPECT_EQ(Load(postTable, posts), -5);
    // The only record is the broken one, so nothing is kept.
    EXPECT_EQ(postTable.size(), 0);
}

TEST(BaseConfigRecords, StoreLoadsEveryBaseTable)
{
    TestServices services;
    GlobeArchive archive;
    const char* const names[] = {"Slot", "Ground", "Slot_In_Base", "BFS", "Base_Type", "Defence_Up", "Defence_Post",
                                 "Building"};
    // The store's loaders take paths, not text, so each fixture is first written to the archive
    // under the path it is asked for below.
    for (const char* name : names)
        archive.Write(std::string("Strategic/Configs/StratGame/") + name + ".txt", Fixture((std::string(name) + ".txt").c_str()));
    GeoGameStructItems store;
    EXPECT_EQ(store.LoadGrounds("Strategic/Configs/StratGame/Ground.txt"), 0);
    EXPECT_EQ(store.LoadSlots("Strategic/Configs/StratGame/Slot.txt"), 0);
    EXPECT_EQ(store.LoadSlotsInBases("Strategic/Configs/StratGame/Slot_In_Base.txt"), 0);
    EXPECT_EQ(store.LoadBaseTypes("Strategic/Configs/StratGame/Base_Type.txt"), 0);
    EXPECT_EQ(store.LoadBFS("Strategic/Configs/StratGame/BFS.txt"), 0);
    EXPECT_EQ(store.LoadDefenceUps("Strategic/Configs/StratGame/Defence_Up.txt"), 0);
    EXPECT_EQ(store.LoadDefencePosts("Strategic/Configs/StratGame/Defence_Post.txt"), 0);
    EXPECT_EQ(store.grounds.size(), 2);
    EXPECT_EQ(store.slots.size(), 5);
    EXPECT_EQ(store.slotsInBases.size(), 3);
    EXPECT_EQ(store.baseTypes.size(), 2);
    EXPECT_EQ(store.buildingsForSlots.size(), 2);
    EXPECT_EQ(store.defenceUps.size(), 2);
    EXPECT_EQ(store.defencePosts.size(), 1);
    EXPECT_EQ(store.LoadBuildingTypes("Strategic/Configs/StratGame/Building.txt"), 0);
    EXPECT_EQ(store.buildingDataList.size(), 8u);
    EXPECT_EQ(store.buildingDataList.FindByName("Unbuildable factory"), 6);
    // -1 answers for a file that is not there, as distinct from the -5 for content that does not
    // fit.
    EXPECT_EQ(store.LoadBuildingTypes("Strategic/Configs/StratGame/Nothing.txt"), -1);
    EXPECT_EQ(store.LoadSlots("Strategic/Configs/StratGame/Nothing.txt"), -1);
}
