// The tactical maps in the pack, read by the scene generator's reader: every components
// configuration writes back byte for byte; every phase of every template, for 20 seeds, assembles
// its collision and platforms with its named areas, the builder keeps every field of the level
// models' lists (those under obstacles become platforms of their own), and the walkable fields join
// every capsule landing point to the entry and exit areas; both capsule sizes set down at every
// landing point link their deck to the ground across their "Force_connect_area".

#include "game/map/areas/CAreasMng.h"
#include "game/map/areas/CItemsArea.h"
#include "game/map/generator/CSceneGenerator.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "game/map/platforms/PlatformCreator.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/data/MapTestSupport.h"
#include "tests/data/ShippedPackTest.h"
#include "tests/support/ScratchFolder.h"
#include "tools/mapgen/TacticalWorld.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <queue>
#include <set>
#include <sstream>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using maptestdata::PlaceNodes;
using maptestdata::Seed;

std::string SourceBytes(const std::string& path)
{
    std::ifstream in(fs::path(TESSARINE_SOURCE_DIR) / "data" / path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> AllConfigs()
{
    std::vector<std::string> paths = mapgen::Libraries();
    for (const mapgen::PhaseInfo& phase : mapgen::Phases())
        paths.push_back(phase.layout);
    for (const std::string& capsule : mapgen::CapsuleConfigs())
        paths.push_back(capsule);
    return paths;
}

// A field's place rounded to whole units.
using Place = std::tuple<int, int, int>;

Place Round(const Vector3& p)
{
    return {int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(p.z))};
}

// The fields of the level models' own lists, placed in the world.
void ListedFields(CComponentNode* node, std::set<Place>& out)
{
    if (!node || !node->component)
        return;
    const CComponent& c = *node->component;
    if (node->variantIndex >= 0 && node->variantIndex < int(c.variants.size()) && node->sceneNode) {
        std::unique_ptr<Loader> loader(OpenLoader(olk::g_vfs, c.variants[size_t(node->variantIndex)].pltbspPath.c_str()));
        if (loader) {
            BSPTreeWithEdges tree;
            std::unique_ptr<BSPConversionEntry[]> table;
            int count = 0;
            PlatformCreator list;
            if (tree.Load(*loader) == 0 && ReadMaterialTable(*loader, table, nullptr, count) == 0 && list.Read(*loader) == 0) {
                const Matrix4& world = *node->sceneNode->GetWorldMatrix();
                for (int p = 0; p < list.Count(); ++p)
                    for (int f = 0; f < list.platforms[size_t(p)].FieldCount(); ++f) {
                        Vector3 at;
                        world.TransformPoint(list.GetFieldPosition(p, f), at);
                        out.insert(Round(at));
                    }
            }
        }
    }
    for (int i = 0; i < node->SlotCount(); ++i) {
        const int choice = node->slotChoice[size_t(i)];
        if (choice >= 0 && choice < int(node->slotChildren[size_t(i)].size()))
            ListedFields(node->slotChildren[size_t(i)][size_t(choice)].get(), out);
    }
}

// The open fields a unit reaches from the start fields, step by step over open links.
std::set<std::pair<int, int>> Reachable(const PlatformCreator& platforms, const std::vector<SFieldPair>& starts)
{
    std::set<std::pair<int, int>> seen;
    std::queue<SFieldPair> open;
    for (const SFieldPair& s : starts)
        if (s.platform >= 0 && seen.insert({s.platform, s.field}).second)
            open.push(s);
    while (!open.empty()) {
        const SFieldPair f = open.front();
        open.pop();
        for (int d = 0; d < 4; ++d) {
            const SFieldPair n = platforms.GetNeighbourField(d, f);
            if (n.platform < 0 || !platforms.platforms[size_t(n.platform)].IsFieldOpen(n.field))
                continue;
            if (seen.insert({n.platform, n.field}).second)
                open.push(n);
        }
    }
    return seen;
}

std::vector<SFieldPair> AreaFields(const PlatformCreator& platforms, CItemsArea& area)
{
    std::vector<SFieldPair> fields;
    for (int i = 0; i < area.GetPointCount(); ++i) {
        Vector3 centre;
        area.GetFieldCentre(i, centre);
        SFieldPair f;
        if (platforms.FindField(centre, f))
            fields.push_back(f);
        else
            fields.push_back({});
    }
    return fields;
}

bool ReachesAny(const std::set<std::pair<int, int>>& reached, const std::vector<SFieldPair>& fields)
{
    for (const SFieldPair& f : fields)
        if (reached.count({f.platform, f.field}))
            return true;
    return false;
}

// One generated phase: the generator, its scene with the merged collision, and its platforms.
struct Generated
{
    CSceneGenerator gen;
    UScene scene;
    std::unique_ptr<PlatformCreator> platforms;
    std::string variant;

    bool Make(const std::string& path, const Matrix4* at = nullptr)
    {
        if (gen.ReadComponentsConfig(path.c_str(), 0, true) != 0)
            return false;
        const olk::CAString choice = gen.MakeVariantString();
        variant = choice.IsEmpty() ? "" : choice.c_str();
        gen.ApplyVariantString(choice);
        CComponentNode* root = gen.GetSelectedRoot();
        if (!root)
            return false;
        SceneNode* top = scene.GetSceneRoot();
        PlaceNodes(scene, root, top, Vector3(0, 0, 0), 0);
        if (at)
            root->sceneNode->SetLocalMatrix(at);
        scene.GetSceneRoot()->UpdateMatrices();
        gen.CreateAreas(root, gen.GetAreaSet(), &scene);
        std::vector<SceneNode*> separate;
        gen.CollectSeparateCollision(separate, false);
        BSPTreeWithEdges* tree = nullptr;
        BSPConversionEntry* table = nullptr;
        int count = 0;
        gen.BuildCollision(&scene, &platforms, &tree, &table, &count, separate, false);
        return platforms != nullptr;
    }
};

class ShippedMapsTest : public ShippedPackTest
{
};

TEST_F(ShippedMapsTest, EveryConfigurationWritesBackByteForByte)
{
    ScratchFolder scratch;
    const fs::path data = fs::path(TESSARINE_SOURCE_DIR) / "data";
    for (const std::string& path : AllConfigs()) {
        SCOPED_TRACE(path);
        Seed seed(1);
        CSceneGenerator gen;
        ASSERT_EQ(gen.ReadComponentsConfig(path.c_str(), 0, true), 0);
        // The writer names a model's companions only when they exist beside it, in the working folder.
        const fs::path written = fs::path(scratch.Path()) / "written.txt";
        fs::current_path(data);
        const int result = gen.WriteComponentsConfig(written.string().c_str());
        fs::current_path(scratch.Path());
        ASSERT_EQ(result, 0);
        std::ifstream in(written, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), SourceBytes(path));
    }
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports.front());
}

TEST_F(ShippedMapsTest, EveryPhaseGeneratesItsAreasAndJoinsThemByWalkableFields)
{
    for (const mapgen::PhaseInfo& phase : mapgen::Phases()) {
        for (int seedValue = 1; seedValue <= 20; ++seedValue) {
            SCOPED_TRACE(phase.path + " seed " + std::to_string(seedValue));
            CSceneGenerator::FreeRandomState();
            Seed seed(seedValue);
            Generated g;
            ASSERT_TRUE(g.Make(phase.layout));
            CAreasMng& areas = g.gen.GetAreaSet();
            for (const std::string& name : phase.areas)
                EXPECT_GE(areas.FindArea(name.c_str()), 0) << name;
            EXPECT_EQ(areas.FindArea("Deployment_area") >= 0, phase.deployment);

            // No field of a level model's list is lost; those under obstacles are kept closed.
            // No two fields lie in one place.
            std::set<Place> listed, built;
            ListedFields(g.gen.GetSelectedRoot(), listed);
            const PlatformCreator& p = *g.platforms;
            int fields = 0;
            for (int i = 0; i < p.Count(); ++i)
                for (int f = 0; f < p.platforms[size_t(i)].FieldCount(); ++f, ++fields)
                    built.insert(Round(p.GetFieldPosition(i, f)));
            EXPECT_EQ(int(built.size()), fields);
            ASSERT_FALSE(listed.empty());
            for (const Place& place : listed)
                EXPECT_TRUE(built.count(place)) << std::get<0>(place) << " " << std::get<1>(place) << " "
                                                << std::get<2>(place);

            // From every landing point (or the entry) the entry and the exit are reached.
            std::vector<std::vector<SFieldPair>> starts;
            if (phase.deployment) {
                CItemsArea* deployment = areas.GetArea(areas.FindArea("Deployment_area"));
                for (const SFieldPair& f : AreaFields(p, *deployment))
                    starts.push_back({f});
            } else {
                starts.push_back(AreaFields(p, *areas.GetArea(areas.FindArea("Entry_area"))));
            }
            for (const std::vector<SFieldPair>& start : starts) {
                for (const SFieldPair& f : start)
                    ASSERT_GE(f.platform, 0);
                const std::set<std::pair<int, int>> reached = Reachable(p, start);
                for (const std::string& name : phase.areas) {
                    if (name == "Deployment_area" || name.find("TPort") == 0)
                        continue;
                    EXPECT_TRUE(ReachesAny(reached, AreaFields(p, *areas.GetArea(areas.FindArea(name.c_str())))))
                        << name;
                }
            }
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(ShippedMapsTest, BothCapsulesSetDownAtEveryLandingPointLinkTheirDeckToTheGround)
{
    ConfigFile options;
    options.SetBool("no_merge", true);
    for (const mapgen::PhaseInfo& phase : mapgen::Phases()) {
        if (!phase.deployment)
            continue;
        CSceneGenerator::FreeRandomState();
        Seed seed(3);
        Generated map;
        ASSERT_TRUE(map.Make(phase.layout));
        CAreasMng& areas = map.gen.GetAreaSet();
        CItemsArea* deployment = areas.GetArea(areas.FindArea("Deployment_area"));
        ASSERT_NE(deployment, nullptr);
        const std::vector<SFieldPair> exit = AreaFields(*map.platforms, *areas.GetArea(areas.FindArea("Exit_area")));
        for (int point = 0; point < deployment->GetPointCount(); ++point) {
            for (const std::string& capsule : {mapgen::CapsuleConfigs()[1], mapgen::CapsuleConfigs()[2]}) {
                SCOPED_TRACE(phase.path + " point " + std::to_string(point) + " " + capsule);
                // A fresh map for every landing: the capsule's own models keep their own trees.
                CSceneGenerator::FreeRandomState();
                Seed mapSeed(3);
                Generated landed;
                ASSERT_TRUE(landed.Make(phase.layout));
                Vector3 at;
                ASSERT_TRUE(landed.gen.GetAreaSet().GetArea(landed.gen.GetAreaSet().FindArea("Deployment_area"))->GetPoint(point, at));
                Matrix4 matrix;
                matrix.MakeTranslation(at);
                Seed capsuleSeed(1);
                capsuleSeed.config = &options;
                CSceneGenerator sub;
                ASSERT_EQ(sub.ReadComponentsConfig(capsule.c_str(), 0, true), 0);
                CComponentNode* root = sub.GetSelectedRoot();
                ASSERT_NE(root, nullptr);
                PlaceNodes(landed.scene, root, landed.scene.GetSceneRoot(), Vector3(0, 0, 0), 0);
                root->sceneNode->SetLocalMatrix(&matrix);
                landed.scene.GetSceneRoot()->UpdateMatrices();
                sub.CreateAreas(root, sub.GetAreaSet(), &landed.scene);
                std::unique_ptr<PlatformCreator> deck;
                std::vector<SceneNode*> separate;
                sub.BuildCollision(&landed.scene, &deck, nullptr, nullptr, nullptr, separate, false);
                ASSERT_NE(deck, nullptr);
                ASSERT_GT(deck->Count(), 0);
                PlatformCreator& platforms = *landed.platforms;
                platforms.Build(&landed.scene, 0, nullptr);
                platforms.Merge(&landed.scene, deck->platforms.data(), deck->Count(), nullptr, nullptr);
                platforms.Build(&landed.scene, 0, nullptr);
                std::unique_ptr<CAreasMng> capsuleAreas = sub.TakeAreaSet();
                EXPECT_TRUE(sub.ForceConnectAreas(*capsuleAreas, platforms, &landed.scene));
                const int inn = capsuleAreas->FindArea("Entry_area");
                ASSERT_GE(inn, 0);
                EXPECT_TRUE(capsuleAreas->GetArea(inn)->componentName == "capsule_inn");
                const std::vector<SFieldPair> deckFields = AreaFields(platforms, *capsuleAreas->GetArea(inn));
                for (const SFieldPair& f : deckFields)
                    ASSERT_GE(f.platform, 0);
                const std::vector<SFieldPair> exitNow = AreaFields(platforms, *landed.gen.GetAreaSet().GetArea(
                                                                                  landed.gen.GetAreaSet().FindArea("Exit_area")));
                EXPECT_TRUE(ReachesAny(Reachable(platforms, deckFields), exitNow));
            }
        }
        (void)exit;
    }
}

} // namespace

namespace {

// The salt marsh's first house (at 650, 550; 300 by 250) shuts its room off by its walls: the fields
// on either side of a wall do not step across, and the room is reached through its door, whichever
// way round the house stands.
TEST_F(ShippedMapsTest, AHouseIsEnteredThroughItsDoorOnly)
{
    const mapgen::PhaseInfo& phase = mapgen::Phases().front();
    ASSERT_EQ(phase.path, "Tactical/Maps/saltmarsh_a/phase1.txt");
    std::set<std::string> variants;
    for (int seedValue = 1; seedValue <= 20; ++seedValue) {
        SCOPED_TRACE(seedValue);
        CSceneGenerator::FreeRandomState();
        Seed seed(seedValue);
        Generated g;
        ASSERT_TRUE(g.Make(phase.path));
        variants.insert(g.variant);
        const PlatformCreator& p = *g.platforms;
        struct Step
        {
            Vector3 inside;
            int direction;   // toward the wall
        };
        const Step steps[] = {{{675, 775, 0}, 2}, {{675, 575, 0}, 0}, {{675, 675, 0}, 3}, {{925, 675, 0}, 1}};
        for (const Step& s : steps) {
            SFieldPair inside;
            ASSERT_TRUE(p.FindField(s.inside, inside));
            EXPECT_LT(p.GetNeighbourField(s.direction, inside).platform, 0) << s.inside.x << " " << s.inside.y;
        }
        CAreasMng& areas = g.gen.GetAreaSet();
        const std::set<std::pair<int, int>> reached = Reachable(p, AreaFields(p, *areas.GetArea(areas.FindArea("Entry_area"))));
        SFieldPair room;
        ASSERT_TRUE(p.FindField(Vector3(800, 675, 0), room));
        EXPECT_TRUE(reached.count({room.platform, room.field}));
    }
    EXPECT_GT(variants.size(), 1u);
}

} // namespace

namespace {

// The keep's tower (at 650, 650 in the first phase of "hollow_a") has a loft, its node on level 1,
// climbed by a ladder whose rows are half a field apart from a landing on the ground inside the door.
TEST_F(ShippedMapsTest, TheTowerLoftIsClimbedByItsLadder)
{
    CSceneGenerator::FreeRandomState();
    Seed seed(1);
    Generated g;
    ASSERT_TRUE(g.Make("Tactical/Maps/hollow_a/phase1.txt"));
    const PlatformCreator& p = *g.platforms;
    int ladders = 0, loftFields = 0;
    SFieldPair loft;
    for (int i = 0; i < p.Count(); ++i) {
        const SPlatformDef& d = p.platforms[size_t(i)];
        if (d.ladder) {
            ++ladders;
            EXPECT_EQ(d.height, 8);
            EXPECT_FLOAT_EQ(p.GetFieldPosition(i, d.width).z - p.GetFieldPosition(i, 0).z, 25.0f);
        }
        if (!d.ladder && d.start.z > 200) {
            loftFields += d.FieldCount();
            loft = {i, 0};
        }
    }
    EXPECT_EQ(ladders, 1);
    EXPECT_EQ(loftFields, 15);
    CAreasMng& areas = g.gen.GetAreaSet();
    const std::set<std::pair<int, int>> reached = Reachable(p, AreaFields(p, *areas.GetArea(areas.FindArea("Entry_area"))));
    EXPECT_TRUE(reached.count({loft.platform, loft.field}));
}

} // namespace

namespace {

// The keep's rampart walk (at 1000, 750 in the second phase of "hollow_a") lies 100 above the
// ground and is reached by four steps of 20 from a landing; every field of the walk is reached.
TEST_F(ShippedMapsTest, TheRampartWalkIsReachedByItsSteps)
{
    CSceneGenerator::FreeRandomState();
    Seed seed(1);
    Generated g;
    ASSERT_TRUE(g.Make("Tactical/Maps/hollow_a/phase2.txt"));
    const PlatformCreator& p = *g.platforms;
    CAreasMng& areas = g.gen.GetAreaSet();
    const std::set<std::pair<int, int>> reached = Reachable(p, AreaFields(p, *areas.GetArea(areas.FindArea("Entry_area"))));
    int stairs = 0, walk = 0;
    for (int i = 0; i < p.Count(); ++i) {
        const SPlatformDef& d = p.platforms[size_t(i)];
        if (d.stairs) {
            ++stairs;
            EXPECT_FLOAT_EQ(p.GetFieldPosition(i, d.FieldCount() - 1).z - p.GetFieldPosition(i, 0).z, 60.0f);
        }
        for (int f = 0; f < d.FieldCount(); ++f)
            if (!d.ladder && std::lround(p.GetFieldPosition(i, f).z) == 100) {
                ++walk;
                EXPECT_TRUE(reached.count({i, f})) << i << " " << f;
            }
    }
    EXPECT_EQ(stairs, 1);
    EXPECT_EQ(walk, 5);
}

} // namespace
