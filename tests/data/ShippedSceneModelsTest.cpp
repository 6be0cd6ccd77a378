// The models and cameras of the Myrmecol scene, the base view and a soldier's scene presence in the
// packed game data, loaded through the real model manager in a Mesa context: every file those
// scenes load by a fixed name and every file the shipped tables name is in the pack and loads
// without a report; a failure names the file and who refers to it. The committed files are the
// model generator's output and the generator repeats itself byte for byte; the helpers the scenes
// hang their parts on are in the models; the cameras look at their scenes.
#include "game/globe/bases/BaseConfigTables.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/globe/world/GeoConfigTables.h"
#include "game/globe/geosphere/GeosphereController.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector4.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackGame.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/support/VfsFiles.h"
#include "tools/modelgen/SceneModels.h"
#include "tools/modelgen/ShipModels.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const STRAT = "Strategic/Configs/StratGame/";

std::string Str(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

// The files of the Myrmecol scene by the names the scene loads them with.
const char* const MYRMECOL_MODELS[] = {
    "Strategic/Models/Myrmecol/str-myrmekol-body.TXT",     "Strategic/Models/Myrmecol/str-myrmekol-vlakna-back.TXT",
    "Strategic/Models/Myrmecol/vlakna-01.TXT",             "Strategic/Models/Myrmecol/vlakna-02.TXT",
    "Strategic/Models/Myrmecol/vlakna-05.TXT",             "Strategic/Models/Myrmecol/vlakna-dead-01.TXT",
    "Strategic/Models/Myrmecol/vlakna-dead-02.TXT",        "Strategic/Models/Myrmecol/vlakna-dead-05.TXT",
    "Strategic/Models/Myrmecol/Myrmecol_lmap.TXT",         "Strategic/Models/Myrmecol/fatal-mise.TXT"};
// The marks the Myrmecol scene borrows from the globe scene.
const char* const GLOBE_MARKS[] = {"Strategic/Models/Geosphere/mission_defencing.TXT",
                                   "Strategic/Models/Geosphere/mission_help.TXT"};

// The pack as the global archive over a scene world in a Mesa context, reports collected.
class ShippedSceneModels : public ShippedPackGame
{
protected:
    ShippedSceneModels() : ShippedPackGame(true, false) {}

    // What is wrong with a model file, told with the one who names it; empty when it is in the pack
    // and loads without a report.
    std::string ModelProblem(const std::string& file, const std::string& namedBy)
    {
        if (olk::g_vfs->FileExists(file.c_str()) != 1)
            return namedBy + " names \"" + file + "\", which is not in the pack";
        reports.clear();
        Model* model = world->models.LoadModel(file.c_str(), true);
        std::string problem;
        if (!model)
            problem = namedBy + " names \"" + file + "\", which does not load";
        else if (!reports.empty())
            problem = namedBy + " names \"" + file + "\", which loads with the report " + reports.front();
        if (model)
            world->models.ReleaseModel(model, false);
        return problem;
    }

    // The helper names of a model in the pack; empty when it does not load.
    std::vector<std::string> HelpersOf(const std::string& file)
    {
        std::vector<std::string> names;
        Model* model = world->models.LoadModel(file.c_str(), true);
        if (!model)
            return names;
        for (int i = 0; i < model->GetHelperCount(); ++i)
            if (const Helper* helper = model->GetHelper(i))
                names.push_back(Str(helper->GetName()));
        world->models.ReleaseModel(model, false);
        return names;
    }

    bool InPack(const char* file) const { return olk::g_vfs->FileExists(file) == 1; }
};

// The model and string fields of the lines of a keyword table file in the pack: "key STR "value"".
std::vector<std::string> FieldValues(const std::string& text, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(text);
    std::string line;
    const std::string prefix = key + " STR \"";
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line.compare(at, prefix.size(), prefix) != 0)
            continue;
        const size_t start = at + prefix.size(), end = line.find('"', start);
        if (end != std::string::npos)
            values.push_back(line.substr(start, end - start));
    }
    return values;
}

}   // namespace

// The files under data/ are what the generator writes, with CR LF line ends; a second run gives
// the same bytes.
TEST(SceneModelGenerator, TheCommittedFilesAreItsOutputAndItRepeatsItself)
{
    std::vector<modelgen::ModelFile> files = modelgen::MakeSceneModelFiles();
    for (auto make : {modelgen::MakeShipModelFiles})
        for (modelgen::ModelFile& file : make())
            files.push_back(std::move(file));
    ASSERT_FALSE(files.empty());
    for (const modelgen::ModelFile& file : files) {
        SCOPED_TRACE(file.path);
        std::ifstream in(std::string(TESSARINE_SOURCE_DIR) + "/data/" + file.path, std::ios::binary);
        ASSERT_TRUE(in.good()) << "not committed; run \"modelgen data\"";
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(committed == file.bytes) << "differs from the generator's output; run \"modelgen data\"";
        size_t lineFeeds = 0, crLfs = 0;
        for (size_t i = 0; i < file.bytes.size(); ++i)
            if (file.bytes[i] == '\n') {
                ++lineFeeds;
                crLfs += i > 0 && file.bytes[i - 1] == '\r';
            }
        EXPECT_GT(lineFeeds, 0u);
        EXPECT_EQ(crLfs, lineFeeds);
    }
    std::vector<modelgen::ModelFile> again = modelgen::MakeSceneModelFiles();
    for (auto make : {modelgen::MakeShipModelFiles})
        for (modelgen::ModelFile& file : make())
            again.push_back(std::move(file));
    ASSERT_EQ(again.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(again[i].path, files[i].path);
        EXPECT_TRUE(again[i].bytes == files[i].bytes) << files[i].path;
    }
}

TEST_F(ShippedSceneModels, EveryModelOfTheMyrmecolSceneIsInThePackAndLoads)
{
    for (const char* file : MYRMECOL_MODELS)
        EXPECT_EQ(ModelProblem(file, "the Myrmecol scene"), "");
}

// The body carries the helper of every mission's mark, on its front half.
TEST_F(ShippedSceneModels, TheMyrmecolBodyHasTheHelperOfEveryMission)
{
    Model* body = world->models.LoadModel("Strategic/Models/Myrmecol/str-myrmekol-body.TXT", true);
    ASSERT_NE(body, nullptr);
    for (int mission = 1; mission <= 17; ++mission) {
        char name[16];
        std::snprintf(name, sizeof name, "mission%02d", mission);
        const Helper* helper = body->FindHelper(name);
        EXPECT_NE(helper, nullptr) << "the Myrmecol scene looks for \"" << name << "\" on the body";
        if (helper) {
            EXPECT_LT(helper->GetMatrix().m[13], 0.0f) << name << " is not on the front";
        }
    }
    world->models.ReleaseModel(body, false);
}

// The whole scene builds from the pack without a report, with the marks the globe scene ships.
TEST_F(ShippedSceneModels, TheMyrmecolSceneBuildsFromThePackWithoutAReport)
{
    for (const char* mark : GLOBE_MARKS)
        if (!InPack(mark))
            GTEST_SKIP() << "the globe scene's mark " << mark << " is not in the pack";
    GeosphereController controller;
    controller.SetMyrmecolMode();
    CMyrmecolScene scene;
    reports.clear();
    scene.Init(controller);
    EXPECT_EQ(AllReports(), "");
    for (int organ = 1; organ <= 3; ++organ) {
        EXPECT_NE(scene.GetVitalNode(organ), nullptr) << organ;
        EXPECT_NE(scene.GetDeadNode(organ), nullptr) << organ;
    }
    for (int i = 0; i < CMyrmecolScene::MARK_COUNT; ++i)
        EXPECT_NE(scene.GetMarkNode(i), nullptr) << "mark " << i;
}

// Every model name in the shipped base tables is the generator's name for that row and loads; the
// rail of a base that is not operational yet, which no table names, loads too.
TEST_F(ShippedSceneModels, EveryModelTheBaseTablesNameIsInThePackAndLoads)
{
    CGroundTable grounds;
    CSlotTable slots;
    CBaseTypeTable baseTypes;
    CBFSTable bfs;
    auto path = [](const char* file) { return std::string(STRAT) + file; };
    ASSERT_EQ(LoadRecordFile(nullptr, path("Ground.txt").c_str(), grounds, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("Slot.txt").c_str(), slots, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("Base_Type.txt").c_str(), baseTypes, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("BFS.txt").c_str(), bfs, lsmTemplate), 0);
    ASSERT_FALSE(grounds.records.empty());

    // A name that is given must be the generator's for the row, and load.
    auto check = [&](const std::string& given, const std::string& expected, const std::string& namedBy) {
        if (given.empty())
            return;
        EXPECT_EQ(given, expected) << namedBy;
        EXPECT_EQ(ModelProblem(given, namedBy), "");
    };
    for (const SubGround& g : grounds.records) {
        const std::string row = "Ground.txt " + Str(g._environ_name) + "/" + Str(g._base_type_name);
        check(Str(g.GetModelName(0)), modelgen::GroundModelName(Str(g._environ_name), false), row + " model_empty");
        check(Str(g.GetModelName(1)), modelgen::GroundModelName(Str(g._environ_name), true), row + " model_ready");
    }
    for (const SubSlot& s : slots.records) {
        const std::string row = "Slot.txt " + Str(s._slot_type_name) + "/" + Str(s._build_slot_name);
        for (int state = 0; state < 6; ++state)
            check(Str(s.GetStateModelName(state)),
                  modelgen::SlotModelName(Str(s._slot_type_name), modelgen::SLOT_STATES[state]),
                  row + " " + modelgen::SLOT_STATES[state]);
        check(Str(s.dummy), modelgen::SlotDummyModelName(Str(s._slot_type_name)), row + " dummy");
    }
    for (const SubBase_Type& t : baseTypes.records) {
        const std::string row = "Base_Type.txt " + Str(t.name);
        check(Str(t.GetFenceModelName(0)), modelgen::FenceModelName(Str(t.name), false), row + " fence_in_progress");
        check(Str(t.GetFenceModelName(1)), modelgen::FenceModelName(Str(t.name), true), row + " fence_completed");
        check(Str(t.railtrack), modelgen::RailtrackModelName(Str(t.name)), row + " railtrack");
        EXPECT_EQ(ModelProblem(Str(t.GetRailModelName(0)), "the base view's wall rail"), "");
    }
    for (const SubBFS& b : bfs.records) {
        const std::string row = "BFS.txt " + Str(b._building_name);
        check(Str(b.model), modelgen::BuildingModelName(Str(b._building_name)), row + " model");
        EXPECT_EQ(Str(b.dummy_model).empty() ? "" : ModelProblem(Str(b.dummy_model), row + " dummy_model"), "");
    }
}

// Each row of the base tables has its models from the generator, and they carry the helpers the
// base view hangs its parts on: the ground "helper-fence", each fence "Slot_Rail" and the helper of
// every slot its base type has.
TEST_F(ShippedSceneModels, EveryRowOfTheBaseTablesHasItsModelsWithTheirHelpers)
{
    CGroundTable grounds;
    CSlotTable slots;
    CSlotInBaseTable slotsInBases;
    CBaseTypeTable baseTypes;
    CBFSTable bfs;
    auto path = [](const char* file) { return std::string(STRAT) + file; };
    ASSERT_EQ(LoadRecordFile(nullptr, path("Ground.txt").c_str(), grounds, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("Slot.txt").c_str(), slots, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("Slot_In_Base.txt").c_str(), slotsInBases, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("Base_Type.txt").c_str(), baseTypes, lsmTemplate), 0);
    ASSERT_EQ(LoadRecordFile(nullptr, path("BFS.txt").c_str(), bfs, lsmTemplate), 0);

    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const SubGround& g : grounds.records)
        for (bool ready : {false, true}) {
            const std::string file = modelgen::GroundModelName(Str(g._environ_name), ready);
            EXPECT_EQ(ModelProblem(file, "the ground of " + Str(g._environ_name)), "");
            EXPECT_TRUE(has(HelpersOf(file), "helper-fence")) << file;
        }
    for (const SubBase_Type& t : baseTypes.records) {
        std::vector<int> slotRows;
        slotsInBases.ListForBaseType(t.name.c_str(), slotRows);
        ASSERT_FALSE(slotRows.empty()) << Str(t.name);
        for (bool completed : {false, true}) {
            const std::string file = modelgen::FenceModelName(Str(t.name), completed);
            EXPECT_EQ(ModelProblem(file, "the fence of " + Str(t.name)), "");
            const std::vector<std::string> helpers = HelpersOf(file);
            EXPECT_TRUE(has(helpers, "Slot_Rail")) << file;
            for (int row : slotRows) {
                const std::string helper = Str(slotsInBases.records[size_t(row)].helper);
                EXPECT_TRUE(has(helpers, helper)) << file << " has no slot helper " << helper;
            }
        }
        EXPECT_EQ(ModelProblem(modelgen::RailtrackModelName(Str(t.name)), "the rail track of " + Str(t.name)), "");
    }
    for (const SubSlot& s : slots.records) {
        for (const char* state : modelgen::SLOT_STATES)
            EXPECT_EQ(ModelProblem(modelgen::SlotModelName(Str(s._slot_type_name), state),
                                   "the slot " + Str(s._slot_type_name) + " " + state),
                      "");
        EXPECT_EQ(ModelProblem(modelgen::SlotDummyModelName(Str(s._slot_type_name)), "the slot dummy"), "");
    }
    for (const SubBFS& b : bfs.records)
        EXPECT_EQ(ModelProblem(modelgen::BuildingModelName(Str(b._building_name)), "the building " + Str(b._building_name)),
                  "");
}

// Each camera reads from the pack and looks from its eye straight at its scene's centre.
TEST_F(ShippedSceneModels, TheCamerasReadAndLookAtTheirScenes)
{
    struct Case
    {
        const char* file;
        std::array<double, 3> target;
        double distance, elevation;
    };
    const Case cases[] = {
        {modelgen::MYRMECOL_CAMERA, {0, 0, 0}, modelgen::MYRMECOL_CAMERA_DISTANCE, 0},
        {modelgen::BASE_CAMERA, modelgen::BASE_CAMERA_TARGET, modelgen::BASE_CAMERA_DISTANCE,
         modelgen::BASE_CAMERA_ELEVATION},
        {modelgen::SHIP_CAMERA, {-30, 0, 0}, 230, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SceneCamera camera;
        reports.clear();
        ASSERT_EQ(camera.LoadFromFile(c.file), 0);
        EXPECT_TRUE(reports.empty());
        ASSERT_NE(camera.GetViewMatrix(), nullptr);
        const Matrix4& view = *camera.GetViewMatrix();
        // The target lies straight ahead at the distance; a point above it is up on the screen.
        Vector4 eye, above;
        view.Transform(Vector4(float(c.target[0]), float(c.target[1]), float(c.target[2]), 1), eye);
        EXPECT_NEAR(eye.x, 0, 0.05);
        EXPECT_NEAR(eye.y, 0, 0.05);
        EXPECT_NEAR(eye.z, -c.distance, 0.05);
        view.Transform(Vector4(float(c.target[0]), float(c.target[1]), float(c.target[2]) + 10, 1), above);
        EXPECT_GT(above.y, 1);
    }
}

// A soldier shown in a scene: the models its unit tables name and the shadow and the two marks it
// adds of its own; the shadow by the name with backslashes the soldier uses.
TEST_F(ShippedSceneModels, EveryModelOfASoldierIsInThePackAndLoads)
{
    for (const char* file : {"Tactical\\Models\\Units\\shadow1x1.TXT", modelgen::QUESTION_MARK_MODEL,
                             modelgen::WARNING_MARK_MODEL})
        EXPECT_EQ(ModelProblem(file, "a soldier in a scene"), "");
    struct Table
    {
        const char* file;
        std::vector<const char*> keys;
    };
    const Table tables[] = {
        {"Share/Configs/Units/Armour_sr.txt", {"in_game", "torso", "backpack"}},
        {"Share/Configs/Units/Head.txt", {"in_game", "interface"}},
        {"Share/Configs/Units/Arm.txt", {"in_game"}},
        {"Share/Configs/Units/Leg.txt", {"in_game"}},
    };
    for (const Table& table : tables) {
        const std::string text = ReadVfsFile(*olk::g_vfs, table.file);
        for (const char* key : table.keys) {
            const std::vector<std::string> names = FieldValues(text, key);
            EXPECT_FALSE(names.empty()) << table.file << " " << key;
            for (const std::string& name : names)
                if (!name.empty()) {
                    EXPECT_EQ(ModelProblem(name, std::string(table.file) + " " + key), "");
                }
        }
    }
}

// The encyclopaedia shows every item of the equipment table by a picture of its own: the flat
// picture the screens' generator draws for the item's name (a soldier's item's or a spaceship
// module's), not the marker placeholder and no other item's, in the pack, loading without a report,
// drawn in every state of a GUI model, its meshes coloured from the palette texture.
TEST_F(ShippedSceneModels, EveryItemHasItsOwnEncyclopaediaModel)
{
    const std::string text = ReadVfsFile(*olk::g_vfs, "Strategic/Configs/StratGame/Equipment/Equipment.txt");
    const std::vector<std::string> items = screengen::PictureNames(screengen::PictureKind::Item);
    const std::vector<std::string> modules = screengen::PictureNames(screengen::PictureKind::Module);
    ASSERT_FALSE(items.empty());
    const std::vector<std::string> names = FieldValues(text, "name");
    const std::vector<std::string> models = FieldValues(text, "gloss_model");
    ASSERT_EQ(models.size(), names.size());
    ASSERT_EQ(models.size(), items.size() + modules.size());
    std::set<std::string> seen;
    for (size_t i = 0; i < models.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const bool isItem = std::find(items.begin(), items.end(), names[i]) != items.end();
        EXPECT_TRUE(isItem || std::find(modules.begin(), modules.end(), names[i]) != modules.end())
            << "the screens' generator draws no picture for it";
        EXPECT_NE(models[i], "Share/Models/SceneObject/marker.mdl");
        EXPECT_EQ(models[i], isItem ? screengen::ItemModelFile(names[i]) : screengen::ModuleModelFile(names[i]));
        EXPECT_TRUE(seen.insert(models[i]).second) << models[i] << " is another item's picture too";
        ASSERT_EQ(ModelProblem(models[i], "the equipment table's gloss_model"), "");
        Model* model = world->models.LoadModel(models[i].c_str(), true);
        ASSERT_NE(model, nullptr);
        ASSERT_GT(model->GetMeshCount(), 2);
        for (int m = 0; m < model->GetMeshCount(); ++m)
            EXPECT_EQ(model->GetMesh(m)->GetName().rfind("DFAVXPUCRQST_", 0), 0u);
        world->models.ReleaseModel(model, false);
        const std::string source = ReadVfsFile(*olk::g_vfs, models[i].c_str());
        EXPECT_NE(source.find("FILE_NAME \"Strategic/Models/Interface/Skins/Palette.tga\""), std::string::npos);
    }
}

// The spaceship's eight parts, by the names the construction window loads them with, are in the pack,
// load without a report and carry the helpers the other parts hang on.
TEST_F(ShippedSceneModels, EverySpaceshipPartLoadsWithItsHelpers)
{
    ASSERT_EQ(modelgen::ShipModelTable().size(), 8u);
    for (const modelgen::ShipModel& part : modelgen::ShipModelTable()) {
        SCOPED_TRACE(part.file);
        EXPECT_EQ(ModelProblem(part.file, "the spaceship"), "");
        const std::vector<std::string> helpers = HelpersOf(part.file);
        for (const char* helper : part.helpers)
            EXPECT_NE(std::find(helpers.begin(), helpers.end(), helper), helpers.end()) << helper;
    }
}

namespace {

// The top records of a keyword table (those opened at the list's depth), each as its own string and
// number fields by key; the fields of nested records are left out.
std::vector<std::map<std::string, std::string>> TopRecords(const std::string& text)
{
    std::vector<std::map<std::string, std::string>> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find_first_not_of(' ');
        if (at == 4 && line.size() > 7 && line.compare(line.size() - 7, 7, " RECORD") == 0) {
            records.emplace_back();
            continue;
        }
        if (at != 6 || records.empty())
            continue;
        std::istringstream words(line);
        std::string key, type;
        words >> key >> type;
        std::string value;
        std::getline(words, value);
        value.erase(0, value.find_first_not_of(' '));
        if (type == "STR" && value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.find('"', 1) - 1);
        else if (type != "INT")
            continue;
        records.back().emplace(key, value);
    }
    return records;
}

} // namespace

// Every building type, race, sub-race, training level, spaceship module, resource and item shape
// that a strategic screen shows has a picture of its own, not the placeholder marker: the file the screens' generator draws
// for its name, in the pack, loading without a report and drawn in every state of a GUI model.
TEST_F(ShippedSceneModels, EveryThingTheScreensShowHasAPictureOfItsOwn)
{
    using Expected = std::string (*)(const std::map<std::string, std::string>&);
    struct Field
    {
        const char* table;
        const char* field;
        Expected expected;
    };
    static const auto name = [](const std::map<std::string, std::string>& r, const char* key) {
        const auto found = r.find(key);
        return found == r.end() ? std::string() : found->second;
    };
    static const auto level = [](const std::map<std::string, std::string>& r) {
        const auto found = r.find("level");
        return found == r.end() ? 0 : std::atoi(found->second.c_str());
    };
    const Field fields[] = {
        {"Strategic/Configs/StratGame/Building.txt", "icon",
         [](const auto& r) { return screengen::BuildingIconFile(name(r, "name")); }},
        {"Strategic/Configs/StratGame/Building.txt", "thumbnail",
         [](const auto& r) { return screengen::BuildingThumbnailFile(name(r, "name")); }},
        {"Share/Configs/Units/Race.txt", "icon", [](const auto& r) { return screengen::RaceIconFile(name(r, "name")); }},
        {"Share/Configs/Units/SubRace.txt", "gloss_model",
         [](const auto& r) { return screengen::SubRaceModelFile(name(r, "name")); }},
        {"Share/Configs/Units/Trainings/Train_Level.txt", "icon",
         [](const auto& r) { return screengen::TrainingIconFile(name(r, "_train_name"), level(r), false); }},
        {"Share/Configs/Units/Trainings/Train_Level.txt", "smallicon",
         [](const auto& r) { return screengen::TrainingIconFile(name(r, "_train_name"), level(r), true); }},
        {"Strategic/Configs/StratGame/Resource.txt", "icon",
         [](const auto& r) { return screengen::ResourceIconFile(name(r, "name"), false); }},
        {"Strategic/Configs/StratGame/Resource.txt", "icon_temp",
         [](const auto& r) { return screengen::ResourceIconFile(name(r, "name"), true); }},
        {"Strategic/Configs/StratGame/Equipment/Shape.txt", "model",
         [](const auto& r) { return screengen::ShapePictureFile(name(r, "name"), 0); }},
        {"Strategic/Configs/StratGame/Equipment/Shape.txt", "warn_model",
         [](const auto& r) { return screengen::ShapePictureFile(name(r, "name"), 1); }},
        {"Strategic/Configs/StratGame/Equipment/Shape.txt", "alert_model",
         [](const auto& r) { return screengen::ShapePictureFile(name(r, "name"), 2); }},
    };
    for (const Field& field : fields) {
        const std::vector<std::map<std::string, std::string>> records = TopRecords(ReadVfsFile(*olk::g_vfs, field.table));
        ASSERT_FALSE(records.empty()) << field.table;
        for (const auto& record : records) {
            const std::string given = name(record, field.field);
            const std::string who = std::string(field.table) + " " + name(record, "name") + name(record, "_train_name") +
                                    " " + field.field;
            SCOPED_TRACE(who);
            EXPECT_NE(given, "Share/Models/SceneObject/marker.mdl");
            EXPECT_EQ(given, field.expected(record));
            ASSERT_EQ(ModelProblem(given, who), "");
            Model* model = world->models.LoadModel(given.c_str(), true);
            ASSERT_NE(model, nullptr);
            ASSERT_GT(model->GetMeshCount(), 2);
            // Every mesh is drawn in every state, but for a hit area (a name beginning with "_"), which
            // is never drawn.
            for (int m = 0; m < model->GetMeshCount(); ++m) {
                const std::string& mesh = model->GetMesh(m)->GetName();
                EXPECT_TRUE(mesh.rfind("DFAVXPUCRQST_", 0) == 0 || mesh.rfind('_', 0) == 0) << mesh;
            }
            world->models.ReleaseModel(model, false);
        }
    }
    // The modules' icons, by the module equipment's names.
    int modules = 0;
    for (const auto& record :
         TopRecords(ReadVfsFile(*olk::g_vfs, "Strategic/Configs/StratGame/Equipment/Equipment.txt"))) {
        const std::string icon = screengen::ModuleIconFile(name(record, "name"));
        if (icon.empty())
            continue;
        ++modules;
        EXPECT_EQ(name(record, "iface_model"), icon);
        EXPECT_EQ(ModelProblem(icon, name(record, "name") + " iface_model"), "");
    }
    EXPECT_EQ(modules, int(screengen::PictureNames(screengen::PictureKind::Module).size()));
    // An item's picture covers the inventory squares of its shape (given in half squares), less the
    // seam after the last.
    constexpr float HALF_SQUARE = 26.0f;
    int shapes = 0;
    for (const auto& record : TopRecords(ReadVfsFile(*olk::g_vfs, "Strategic/Configs/StratGame/Equipment/Shape.txt"))) {
        ++shapes;
        const float w = float(std::atoi(name(record, "x_size").c_str())) * HALF_SQUARE - 2.0f;
        const float h = float(std::atoi(name(record, "y_size").c_str())) * HALF_SQUARE - 2.0f;
        for (const char* field : {"model", "warn_model", "alert_model"}) {
            SCOPED_TRACE(name(record, "name") + " " + field);
            Model* model = world->models.LoadModel(name(record, field).c_str(), true);
            ASSERT_NE(model, nullptr);
            const AABBox& box = model->GetBoundingBox();
            EXPECT_FLOAT_EQ(box.max.x - box.min.x, w);
            EXPECT_FLOAT_EQ(box.max.y - box.min.y, h);
            // The item control stands on the picture as its skin and is pressed and dragged only
            // inside a hit mesh (a name beginning with "_"): it must cover the corners and the middle.
            for (const auto& [x, y] : {std::pair{1.0f, 1.0f}, {w - 1.0f, h - 1.0f}, {w / 2.0f, h / 2.0f}}) {
                bool hit = false;
                for (int i = 0; i < model->GetMeshCount(); ++i) {
                    const MeshBase* mesh = model->GetMesh(i);
                    hit = hit || (mesh && mesh->GetName().rfind('_', 0) == 0 && mesh->ContainsPoint(x, y));
                }
                EXPECT_TRUE(hit) << x << ", " << y;
            }
            world->models.ReleaseModel(model, false);
        }
    }
    EXPECT_EQ(shapes, int(screengen::PictureNames(screengen::PictureKind::Shape).size()));
}

// Every resource the globe can set on an area has a solid deposit model of its own for a permanent
// and for a temporary deposit, not the placeholder marker and not the panel's flat icon: the file the
// model generator writes for its name, in the pack, loading without a report, standing up from its
// plate (the globe turns +z away from the surface). The two deposits of a resource differ, and no two
// resources share one.
TEST_F(ShippedSceneModels, EveryResourceHasADepositModelOfItsOwnOnTheGlobe)
{
    const std::vector<std::map<std::string, std::string>> records =
        TopRecords(ReadVfsFile(*olk::g_vfs, "Strategic/Configs/StratGame/Resource.txt"));
    ASSERT_EQ(records.size(), std::size(modelgen::RESOURCE_NAMES));
    std::set<std::string> seen;
    for (const auto& record : records) {
        const std::string resource = record.count("name") ? record.at("name") : std::string();
        for (const auto& [field, icon, temporary] : {std::tuple{"strat_model", "icon", false},
                                                     std::tuple{"strat_model_temp", "icon_temp", true}}) {
            SCOPED_TRACE(resource + " " + field);
            const std::string given = record.count(field) ? record.at(field) : std::string();
            EXPECT_NE(given, "Share/Models/SceneObject/marker.mdl");
            EXPECT_NE(given, record.count(icon) ? record.at(icon) : std::string());
            EXPECT_EQ(given, modelgen::DepositModelFile(resource, temporary));
            EXPECT_TRUE(seen.insert(given).second) << given << " serves twice";
            ASSERT_EQ(ModelProblem(given, "Resource.txt " + resource), "");
            Model* model = world->models.LoadModel(given.c_str(), true);
            ASSERT_NE(model, nullptr);
            const AABBox& box = model->GetBoundingBox();
            EXPECT_GE(box.min.z, 0.0f);
            EXPECT_GT(box.max.z, 3.0f);   // crystals stand well above the plate
            world->models.ReleaseModel(model, false);
        }
    }
}
