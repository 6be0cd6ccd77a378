/*
 * Saves scenes built in code, loads them back and compares the two, in text and in binary form;
 * damaged or hand-written scene text is loaded too. Save puts files into the working directory,
 * while Load reads the SceneWorld's archive, so a test copies the saved files across with Publish
 * before loading. BuiltScene and ModelScene supply the scenes, SaveBuilt and ModelScene::Save do
 * the save and copy, and LoadText loads an edited text. A scene file names its material and tree
 * files, so these must be in the archive too. SceneWorld is declared before the scenes and so
 * outlives them.
 */
#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/graph/SceneNodeRecords.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/rendering/FPFCamera.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/bsp/BSPTestTrees.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Gives the whole file as bytes, or the marker "<missing>" when it cannot be opened, so a test can
// check that a file exists by comparing with the marker. Binary mode keeps the "\r\n" line ends
// that the searches below rely on.
std::string ReadDisk(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saved files live in the working directory; loads read the archive: hand them over.
void Publish(SceneWorld& world, std::initializer_list<const char*> names)
{
    // A file that was not saved is still written to the archive, with "<missing>" as its content,
    // so the mistake shows up later as a failed load and not here.
    for (const char* name : names)
        world.archive.Write(name, ReadDisk(name));
}

// Edits one place in a saved text. ASSERT_NE needs a function returning void and leaves just this
// helper: when the pattern is absent, the test is marked failed but goes on with the text
// unchanged.
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// A scene with every node kind that has a record: named nodes with matrices, a hidden one, a transient
// subtree, a light node, a node with a BSP tree whose conversion table names another node, a particle
// node of the fixture "fire.prt", two render-mode slots and three cameras (a file camera on a node, a
// code-built camera, a free camera).
struct BuiltScene
{
    // The order in which children are added fixes the handles in the saved file: root 1, alpha 2,
    // hidden 3, lamp 4, solid 5. Tests search for "NODE_ID 2" and "test_00000005.bspt", so a saved
    // node inserted before solid changes those names. Checks here are EXPECT because the ASSERT
    // macros return, with a form a constructor does not allow.
    BuiltScene()
    {
        SceneNode* root = scene.GetSceneRoot();
        alpha = new SceneNode;
        alpha->SetName("alpha", false);
        alpha->SetInterName("inter");
        alpha->SetFileName("alpha.file");
        Matrix4 m = MATRIX4_IDENTITY;
        // The z value 30 is read back after loading as element 14 of alpha's world matrix.
        m.SetTranslation(10, 20, 30);
        root->AddChild(alpha, &m);
        SceneNode* hidden = new SceneNode;
        hidden->SetName("hidden", false);
        alpha->AddChild(hidden, nullptr);
        hidden->Hide();

        SceneNode* transient = new SceneNode;
        transient->SetName("transient", false);
        // The extra child makes this a branch of two nodes. Neither may take a handle when saving;
        // if one did, solid would no longer be number 5 and its tree file would have another name.
        transient->AddChild(new SceneNode, nullptr);
        root->AddChild(transient, nullptr);
        transient->SetFlags(SceneNode::FLAG_TRANSIENT, true, false);

        auto* lightNode = new SceneLightNode;
        lightNode->SetName("lamp", false);
        auto* light = new Light;
        light->kind = Light::KIND_OMNI;
        light->name = "bulb";
        lightNode->SetLight(light);
        root->AddChild(lightNode, nullptr);

        solid = new SceneNode;
        solid->SetName("solid", false);
        root->AddChild(solid, nullptr);
        std::unique_ptr<BSPTree> tree = bsptest::CubeTree();
        // One leaf type goes with the one entry of the conversion table below.
        tree->leafTypeCount = 1;
        auto* table = new BSPConversionEntry[1];
        // The table points at a node, which a file can hold only as a handle. After loading, the
        // entry has to point at the new scene's alpha and not at this one.
        table[0].object = alpha;
        table[0].kind = 2;
        // This has to come before release(), after which tree.get() would be null. From release()
        // on, nothing in this constructor deletes the tree, so its lifetime rests with the scene
        // that adopted it.
        scene.AdoptLoadedTree(tree.get());
        solid->SetBSPTree(tree.release(), table, true, 1);

        fire = new SceneParticleNode(SceneResources::Get().particles);
        fire->SetName("fire", false);
        EXPECT_EQ(fire->SetSourceFile("fire.prt"), 0);
        Matrix4 up = MATRIX4_IDENTITY;
        // The height of 75 lets the load test see that the system's own world matrix and the
        // node's bounding box follow the node's placement.
        up.SetTranslation(0, 0, 75);
        root->AddChild(fire, &up);

        // Two slots, of which just the second is changed. Slot 0 stays white with flags 0, which
        // is why "COLOR 1 1 1 1" and "VALUE 0" can be found and cut out of the saved text in the
        // malformed-file test.
        scene.SetColorModifierCount(2);
        const float red[4] = {1, 0, 0, 0.5f};
        scene.SetColorModifier(1, 3, red);

        // The cameras get the indices 0 (from a file, on alpha), 1 (built in code) and 2 (free
        // camera). Index 1 is made active, so the saved text holds "CURRENT_CAMERA 1".
        auto* file = new SceneCamera;
        EXPECT_EQ(file->LoadFromFile("flyby.cam"), 0);
        scene.AddCamera(file, alpha);
        scene.AddCamera(new SceneCamera, nullptr);
        scene.AddCamera(new FPFCamera, nullptr);
        scene.SetActiveCamera(1);
    }

    UScene scene;
    // These three point into the scene's node tree and are not deleted here; they are good for as
    // long as the scene above holds the nodes.
    SceneNode* alpha = nullptr;
    SceneNode* solid = nullptr;
    SceneParticleNode* fire = nullptr;
};

// Saves the built scene as text "test.scn" and publishes its files.
std::string SaveBuilt(SceneWorld& world, BuiltScene& built, bool binary = false)
{
    EXPECT_EQ(built.scene.Save("test.scn", binary, nullptr), 0);
    // The names of the side files follow from the scene's: the stem "test" gives "test.mat", and
    // the tree file adds the node's handle as eight digits.
    Publish(world, {"test.scn", "test.mat", "test_00000005.bspt"});
    return ReadDisk("test.scn");
}

// Loads an edited text under a name of its own. The text still names the side files of the scene
// it was made from, so that scene must have been published first. The result is Load's: 0 for
// success, -1 for failure.
int LoadText(SceneWorld& world, const std::string& text, UScene& into)
{
    world.archive.Write("bad.scn", text);
    return into.Load("bad.scn", nullptr);
}

}  // namespace

// Full round trip: the built scene stays alive beside the loaded one, so values can be compared
// directly and pointers can be shown to differ.
TEST(SceneFiles, SavedSceneLoadsBackWithItsNodesSlotsAndCameras)
{
    SceneWorld world;
    BuiltScene built;
    const std::string text = SaveBuilt(world, built);
    // rfind with position 0 can match just at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("#!TXT#", 0), 0u);
    const std::string materials = ReadDisk("test.mat");
    EXPECT_NE(materials.find("END_OF_ALL_MATERIALS"), std::string::npos);
    // Five nodes are written: root, alpha, hidden, lamp, solid; the tree file carries solid's handle.
    EXPECT_NE(ReadDisk("test_00000005.bspt"), "<missing>");
    // Neither the transient node's name nor a reference to an optimized-mesh file may appear; this
    // scene has no face tree to write.
    EXPECT_EQ(text.find("transient"), std::string::npos);
    EXPECT_EQ(text.find("OPTIMIZED_MESHES_RELFILE"), std::string::npos);

    UScene loaded;
    loaded.AddCamera(new SceneCamera, nullptr);   // loaded cameras are appended
    ASSERT_EQ(loaded.Load("test.scn", nullptr), 0);
    SceneNode* alpha = loaded.FindNodeByName("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_STREQ(alpha->GetInterName(), "inter");
    EXPECT_STREQ(alpha->GetFileName(), "alpha.file");
    ASSERT_NE(alpha->GetLocalMatrix(), nullptr);
    // The tolerance is zero: the numbers in the text must give back exactly the same floats.
    EXPECT_TRUE(alpha->GetLocalMatrix()->Equals(*built.alpha->GetLocalMatrix(), 0.0f));
    ASSERT_NE(alpha->GetWorldMatrix(), nullptr);
    EXPECT_FLOAT_EQ((*alpha->GetWorldMatrix())[14], 30.0f);
    EXPECT_EQ(alpha->GetFlags(), built.alpha->GetFlags());
    SceneNode* hidden = loaded.FindNodeByName("hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->IsHidden());
    // The effective state is derived from the node's own flag, so the loader has to bring it up to
    // date as well as read the flag.
    EXPECT_TRUE(hidden->IsEffectivelyHidden());
    EXPECT_EQ(loaded.FindNodeByName("transient"), nullptr);

    auto* lamp = dynamic_cast<SceneLightNode*>(loaded.FindNodeByName("lamp"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->GetLight(), nullptr);
    EXPECT_EQ(lamp->GetLight()->kind, Light::KIND_OMNI);
    EXPECT_STREQ(lamp->GetLight()->name.c_str(), "bulb");

    SceneNode* solid = loaded.FindNodeByName("solid");
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(solid->GetBSPTree(), nullptr);
    EXPECT_TRUE(solid->IsWorldSpaceTree());
    ASSERT_NE(solid->GetConversionTable(), nullptr);
    // The handle in the file was turned back into a pointer to the node of this scene.
    EXPECT_EQ(solid->GetConversionTable()[0].object, alpha);
    EXPECT_TRUE(solid->HasKind2());
    // The cube reaches 100 units from the origin, so the points lie at its centre, above it and
    // just inside an edge. The z value is enough to tell them apart in the trace.
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(0, 0, 150), Vector3(99, -99, 50)}) {
        SCOPED_TRACE(p.z);
        EXPECT_EQ(solid->ClassifyPoint(p), built.solid->ClassifyPoint(p));
    }
    // Comparing two trees would also pass if both gave the same wrong answer, so one result is
    // pinned to its number.
    EXPECT_EQ(solid->ClassifyPoint(Vector3(0, 0, 0)), 3);

    // The particle node reads its own instance of the system its file gives.
    auto* fire = dynamic_cast<SceneParticleNode*>(loaded.FindNodeByName("fire"));
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->GetType(), SceneNode::TYPE_PARTICLE);
    ASSERT_NE(fire->GetSystem(), nullptr);
    // Two nodes with the same source file must not share one system, or placing one effect would
    // move the other.
    EXPECT_NE(fire->GetSystem(), built.fire->GetSystem());
    EXPECT_STREQ(fire->GetSystem()->GetName(), "fire.prt");
    EXPECT_EQ(static_cast<ParticleBase*>(fire->GetSystem())->GetParticleCount(), 6);
    EXPECT_EQ(fire->GetFlags(), built.fire->GetFlags());
    // BuiltScene gives this node no inter name by hand; the expected text equals the name of its
    // source file.
    EXPECT_STREQ(fire->GetInterName(), "fire.prt");
    EXPECT_FLOAT_EQ(fire->GetBoundingBox().max.z, built.fire->GetBoundingBox().max.z);
    ASSERT_NE(fire->GetSystem()->GetWorldMatrix(), nullptr);
    EXPECT_FLOAT_EQ((*fire->GetSystem()->GetWorldMatrix())[14], 75.0f);

    // Slot 1 brings back the flags and alpha set in BuiltScene, and slot 0 its untouched white.
    ASSERT_EQ(loaded.GetColorModifierCount(), 2);
    EXPECT_EQ(loaded.GetColorModifier(1)->flags, 3);
    EXPECT_FLOAT_EQ(loaded.GetColorModifier(1)->rgba[3], 0.5f);
    EXPECT_FLOAT_EQ(loaded.GetColorModifier(0)->rgba[0], 1.0f);

    // One camera was there before the load and three came from the file, so the file's cameras 0,
    // 1 and 2 now sit at 1, 2 and 3. The current index is expected to be 1, the number written in
    // the file, without that shift.
    ASSERT_EQ(loaded.GetCameraCount(), 4);
    EXPECT_EQ(loaded.GetCurrentCameraIndex(), 1);
    EXPECT_STREQ(loaded.GetCamera(1)->GetFileName(), "flyby.cam");
    EXPECT_EQ(loaded.GetCamera(3)->GetKind(), 2);
    EXPECT_NE(dynamic_cast<FPFCamera*>(loaded.GetCamera(3)), nullptr);
}

TEST(SceneFiles, ALoadedTreeTakenOffItsNodeIsDeletedOnce)
{
    SceneWorld world;
    BuiltScene built;
    SaveBuilt(world, built);
    // Removed from every node, then replaced by a face tree: each time the scene deletes the tree it
    // read, and must not delete it again when it goes.
    for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "face tree built over it" : "trees removed");
        // The scene lives for one round of the loop, so its destructor runs after either way of
        // dropping the tree. That is the moment at which a tree still on the scene's list would be
        // deleted a second time.
        UScene loaded;
        ASSERT_EQ(loaded.Load("test.scn", nullptr), 0);
        SceneNode* solid = loaded.FindNodeByName("solid");
        ASSERT_NE(solid, nullptr);
        ASSERT_NE(solid->GetBSPTree(), nullptr);
        if (rebuild) {
            loaded.BuildFaceTree(solid, 0, nullptr, 0, 0);
            EXPECT_NE(solid->GetBSPTree(), nullptr);
            // The list holds the one node that now carries the face tree; the loaded tree's entry
            // for the same node must not remain beside it.
            EXPECT_EQ(loaded.GetBSPNodes().size(), 1u);
        } else {
            loaded.RemoveBSPTrees();
            EXPECT_EQ(solid->GetBSPTree(), nullptr);
            EXPECT_TRUE(loaded.GetBSPNodes().empty());
        }
    }
}

TEST(SceneFiles, CamerasAreWrittenByFileOrByBodyAndNoneWriteNothing)
{
    SceneWorld world;
    BuiltScene built;
    const std::string text = SaveBuilt(world, built);
    // The three ways a camera is stored: by the name of its file, by a written-out body, and as a
    // free camera with its own description.
    EXPECT_NE(text.find("FILENAME \"flyby.cam\""), std::string::npos);
    EXPECT_NE(text.find("BODY"), std::string::npos);
    EXPECT_NE(text.find("FPF_CAMERA_DESC 2"), std::string::npos);
    EXPECT_NE(text.find("NODE_ID 2"), std::string::npos);   // alpha is the second node written
    // The particle node names its system's file before its NODE record.
    const size_t particle = text.find("PARTICLE_NODE");
    const size_t file = text.find("FILENAME \"fire.prt\"");
    ASSERT_NE(file, std::string::npos);
    EXPECT_LT(particle, file);
    // The closing quote matters in this search: FILENAME "fire.prt" also contains NAME "fire, but
    // a dot follows there, so just the node's own name matches.
    EXPECT_LT(file, text.find("NAME \"fire\""));
    EXPECT_NE(text.find("CURRENT_CAMERA 1"), std::string::npos);

    // A scene without cameras leaves out both the list and the current index, yet is still closed
    // by its end word.
    UScene empty;
    ASSERT_EQ(empty.Save("empty.scn", false, nullptr), 0);
    const std::string none = ReadDisk("empty.scn");
    EXPECT_EQ(none.find("CURRENT_CAMERA"), std::string::npos);
    EXPECT_EQ(none.find("CAMERAS"), std::string::npos);
    EXPECT_NE(none.find("END_OF_SCENE"), std::string::npos);
}

TEST(SceneFiles, ABareNodeWritesOnlyItsFixedItems)
{
    SceneWorld world;
    UScene scene;
    SceneNode* bare = new SceneNode;
    scene.GetSceneRoot()->AddChild(bare, nullptr);
    ASSERT_EQ(scene.Save("bare.scn", false, bare), 0);
    const std::string text = ReadDisk("bare.scn");
    // The search starts nine characters on, past the word ROOT_NODE itself, whose last part would
    // otherwise match "NODE\r\n" and give the root's record in place of the bare node's.
    const size_t from = text.find("NODE\r\n", text.find("ROOT_NODE") + 9);
    const size_t to = text.find("END_OF_NODE", from);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::string record = text.substr(from, to - from);
    std::string words;
    // Collects the first word of a line and then jumps to the next line. A line reading "  FLAGS
    // 4" adds "FLAGS ", while one that starts with a digit or a sign adds nothing, so the values
    // do not matter to the comparison.
    for (size_t at = 0; at < record.size();) {
        while (at < record.size() && (record[at] == ' ' || record[at] == '\r' || record[at] == '\n'))
            ++at;
        const size_t end = record.find_first_of(" \r\n", at);
        const std::string word = record.substr(at, end - at);
        // The cast is needed because std::isalpha is undefined for negative char values.
        if (!word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_'))
            words += word + " ";
        at = record.find('\n', at);
        if (at == std::string::npos)
            break;
    }
    // No name, matrix, child count or tree is listed: items still at their defaults are left out.
    // The order of the words is part of the check.
    EXPECT_EQ(words, "NODE STREAM_ID HIDDEN FLAGS REND_MODE_TYPE DATA ");
}

TEST(SceneFiles, TextBinaryTextGivesTheSameTextFile)
{
    SceneWorld world;
    BuiltScene built;
    SaveBuilt(world, built);
    // The code-built scene also counts its transient child: start from a loaded scene.
    UScene fromBuilt;
    ASSERT_EQ(fromBuilt.Load("test.scn", nullptr), 0);
    // Saving under the same name each time keeps the names of the side files inside the text the
    // same, so the first and last text can be compared as whole strings.
    ASSERT_EQ(fromBuilt.Save("test.scn", false, nullptr), 0);
    const std::string first = ReadDisk("test.scn");
    Publish(world, {"test.scn", "test.mat", "test_00000005.bspt"});
    UScene fromText;
    ASSERT_EQ(fromText.Load("test.scn", nullptr), 0);
    ASSERT_EQ(fromText.Save("test.scn", true, nullptr), 0);
    // Load is given no format, so it has to tell binary from text by the file itself, which starts
    // with this marker.
    EXPECT_EQ(ReadDisk("test.scn").rfind("#!BIN#", 0), 0u);
    Publish(world, {"test.scn", "test.mat", "test_00000005.bspt"});
    UScene fromBinary;
    ASSERT_EQ(fromBinary.Load("test.scn", nullptr), 0);
    ASSERT_EQ(fromBinary.Save("test.scn", false, nullptr), 0);
    EXPECT_EQ(ReadDisk("test.scn"), first);
    // Three and not four: this scene was empty before it was loaded.
    EXPECT_EQ(fromBinary.GetCameraCount(), 3);
}

TEST(SceneFiles, SavesThatCannotBeWrittenFail)
{
    SceneWorld world;
    olk::CAssertReturnScope returning;
    // A folder in the place of the material file, and of the optimized-mesh file of a scene that
    // holds a face tree.
    std::filesystem::create_directories("blocked.mat");
    UScene scene;
    EXPECT_EQ(scene.Save("blocked.scn", false, nullptr), -1);
    std::filesystem::create_directories("faces.optm");
    UScene faces;
    // An array without a single mesh is enough to make HasFaceTree true, and with that the save
    // also has to write "faces.optm", where a directory now stands.
    std::unique_ptr<Loader> meshes(NewTextLoader("OPTIMIZED_MESHES_ARRAY END_OF_OPTIMIZED_MESHES_ARRAY"));
    ASSERT_EQ(faces.ReadOptimizedMeshes(*meshes, nullptr), 0);
    ASSERT_TRUE(faces.HasFaceTree());
    EXPECT_EQ(faces.Save("faces.scn", false, nullptr), -1);

    // A folder that does not exist: no writer, -1.
    UScene plain;
    EXPECT_EQ(plain.Save("missing/plain.scn", false, nullptr), -1);
}

TEST(SceneFiles, MalformedFilesFailWithoutTouchingOtherFolders)
{
    SceneWorld world;
    BuiltScene built;
    const std::string good = SaveBuilt(world, built);
    // A case changes the first match of "from" in a good file into "to" and leaves the rest as it
    // was, so the failure comes from that one change. The name appears in the trace.
    struct Case { const char* name; const char* from; const char* to; };
    // The cases cover the header words, slot counts, paths that leave the archive's folder, side
    // files that are absent, records closed by the wrong word, words not allowed in a node and
    // indices out of range. With three cameras the good indices are 0 to 2, so 7 is refused. A new
    // pattern has to occur in the text SaveBuilt gives, and its first match has to be the intended
    // one.
    const Case cases[] = {
        {"not a scene", "SCENE", "SCENERY"},
        {"more blocks than slots", "REND_MODES 2", "REND_MODES 1"},
        {"more slots than a scene holds", "REND_MODES 2", "REND_MODES 257"},
        {"missing material file", "\"test.mat\"", "\"none.mat\""},
        {"parent folder", "\"test.mat\"", "\"../x.mat\""},
        {"absolute path", "\"test.mat\"", "\"/tmp/x.mat\""},
        {"drive letter", "\"test.mat\"", "\"C:x.mat\""},
        {"tree file with a folder", "\"test_00000005.bspt\"", "\"../test_00000005.bspt\""},
        {"missing tree file", "\"test_00000005.bspt\"", "\"test_00000009.bspt\""},
        {"short conversion table", "TREE_CONV 1", "TREE_CONV 0"},
        {"conversion table without its end", "END_OF_TREE_CONV", "END_OF_NODE"},
        {"TYPE in a node", "REND_MODE_TYPE", "TYPE"},
        {"MODEL in a node", "HIDDEN", "MODEL"},
        {"END_OF_BODY in a node", "HIDDEN", "END_OF_BODY"},
        {"current camera outside the list", "CURRENT_CAMERA 1", "CURRENT_CAMERA 7"},
        {"negative current camera", "CURRENT_CAMERA 1", "CURRENT_CAMERA -2"},
        {"unknown child record", "LIGHT_NODE\r\n", "MODEL_LEAF\r\n"},
        {"broken light below the root", "TYPE OMNI", "TYPE LAMP"},
        {"truncated", "END_OF_SCENE", ""},
        {"bucket order without buckets", "VERSION 1", "NMATS_ORDER 4 MATS_ORDER 0 1 2 3"},
        {"negative bucket order", "VERSION 1", "NMATS_ORDER -1"},
        {"particle file outside the folder", "\"fire.prt\"", "\"../fire.prt\""},
        {"particle node without its end", "END_OF_PARTICLE_NODE", "END_OF_LIGHT_NODE"},
        {"optimized-mesh file outside the folder", "END_OF_SCENE", "OPTIMIZED_MESHES_FILE \"../x.optm\" END_OF_SCENE"},
        {"optimized-mesh file with a folder", "END_OF_SCENE", "OPTIMIZED_MESHES_RELFILE \"a/x.optm\" END_OF_SCENE"},
        {"missing optimized-mesh file", "END_OF_SCENE", "OPTIMIZED_MESHES_RELFILE \"none.optm\" END_OF_SCENE"},
        {"broken inline optimized meshes", "END_OF_SCENE", "OPTIMIZED_MESHES OPTIMIZED_MESH END_OF_SCENE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Text and scene are made anew for each case, so neither an earlier edit nor what a failed
        // load left behind can affect the next one.
        std::string text = good;
        ReplaceFirst(text, c.from, c.to);
        UScene scene;
        EXPECT_EQ(LoadText(world, text, scene), -1);
    }
    // A refused path must also leave nothing on the disk outside the working directory.
    EXPECT_FALSE(std::filesystem::exists("../x.mat"));

    // Children nested past the limit are refused before the stack runs out.
    std::string deep = good;
    std::string nest;
    // Each repeat opens a node that announces one child, and the next repeat is that child, so the
    // reader meets 300 levels of nesting.
    for (int i = 0; i < 300; ++i)
        nest += "NODE CHILDS 1 ";
    ReplaceFirst(deep, "ROOT_NODE\r\n", "ROOT_NODE\r\n" + nest);
    UScene tooDeep;
    EXPECT_EQ(LoadText(world, deep, tooDeep), -1);

    // A REND_MODE block without COLOR or VALUE takes what the block before it had; the first one
    // starts from white and no flags.
    std::string text = good;
    // Both edits hit the first block, that of slot 0. The values checked below can then come just
    // from the reader's starting values.
    ReplaceFirst(text, "VALUE 0", "");
    ReplaceFirst(text, "COLOR 1 1 1 1", "");
    UScene scene;
    ASSERT_EQ(LoadText(world, text, scene), 0);
    EXPECT_EQ(scene.GetColorModifier(0)->flags, 0);
    EXPECT_FLOAT_EQ(scene.GetColorModifier(0)->rgba[1], 1.0f);
}

TEST(SceneFiles, HandWrittenFixtureReads)
{
    SceneWorld world;
    // A material list that holds nothing but its end word is a valid file, and the fixture loads
    // with it.
    world.archive.Write("fuzz.mat", "#!TXT#\r\nEND_OF_ALL_MATERIALS\r\n");
    world.archive.Write("scene.scn", FixtureText("scene.scn"));
    UScene scene;
    ASSERT_EQ(scene.Load("scene.scn", nullptr), 0);
    SceneNode* alpha = scene.FindNodeByName("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(alpha->IsDisabled());
    // The fixture sets states that BuiltScene does not: disabled, optimized, a helper index, a
    // render mode and bounding boxes.
    EXPECT_TRUE(alpha->IsEffectivelyDisabled());
    EXPECT_TRUE(alpha->IsOptimized());
    EXPECT_EQ(alpha->GetHelperIndex(), 2);
    EXPECT_EQ(alpha->GetRenderMode(), 1);
    EXPECT_FLOAT_EQ(alpha->GetBoundingBox().max.x, 1.0f);
    // The second REND_MODE block has no COLOR: it keeps the first one's colour, ORs its own flags.
    ASSERT_EQ(scene.GetColorModifierCount(), 2);
    EXPECT_EQ(scene.GetColorModifier(1)->flags, 2);
    EXPECT_FLOAT_EQ(scene.GetColorModifier(1)->rgba[1], 0.5f);
    EXPECT_FLOAT_EQ(scene.GetBoundingBox().max.x, 10.0f);
    ASSERT_EQ(scene.GetCameraCount(), 2);
    EXPECT_EQ(scene.GetCurrentCameraIndex(), 0);
    EXPECT_NE(dynamic_cast<FPFCamera*>(scene.GetCamera(1)), nullptr);
    auto* lamp = dynamic_cast<SceneLightNode*>(scene.FindNodeByName("lamp"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->GetLight(), nullptr);
    // The handle from the file remains usable for finding the node after the load.
    EXPECT_EQ(scene.FindNodeEntry(2), alpha);

    auto* fire = dynamic_cast<SceneParticleNode*>(scene.FindNodeByName("fire"));
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->GetSystem(), nullptr);
    EXPECT_STREQ(fire->GetSystem()->GetName(), "fire.prt");
    // The inline optimized mesh of material 0 makes a face tree of one filled bucket.
    ASSERT_TRUE(scene.HasFaceTree());
    ASSERT_EQ(scene.GetOptimizedMeshes().size(), 1u);
    EXPECT_EQ(scene.GetOptimizedMeshes()[0].materialId, 0);
    ASSERT_NE(scene.GetOptimizedMeshes()[0].mesh, nullptr);
    EXPECT_EQ(scene.GetOptimizedMeshes()[0].mesh->GetVertexCount(), 3);
    EXPECT_EQ(scene.GetBuckets()[0], std::vector<int>{0});
}

TEST(SceneFiles, ParticleNodeWithoutASystemFileKeepsNoSystem)
{
    SceneWorld world;
    UScene scene;
    auto* empty = new SceneParticleNode(SceneResources::Get().particles);
    empty->SetName("empty", false);
    scene.GetSceneRoot()->AddChild(empty, nullptr);
    ASSERT_EQ(scene.Save("particles.scn", false, nullptr), 0);
    Publish(world, {"particles.scn", "particles.mat"});
    std::string text = ReadDisk("particles.scn");
    // The search begins at the particle record, so a FILENAME earlier in the text would not count.
    EXPECT_EQ(text.find("FILENAME", text.find("PARTICLE_NODE")), std::string::npos);

    UScene loaded;
    ASSERT_EQ(loaded.Load("particles.scn", nullptr), 0);
    auto* node = dynamic_cast<SceneParticleNode*>(loaded.FindNodeByName("empty"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSystem(), nullptr);

    // A file that gives no system is no failure either: the effect is missing, the scene reads.
    ReplaceFirst(text, "PARTICLE_NODE\r\n", "PARTICLE_NODE\r\n      FILENAME \"gone.prt\"\r\n");
    UScene missing;
    ASSERT_EQ(LoadText(world, text, missing), 0);
    node = dynamic_cast<SceneParticleNode*>(missing.FindNodeByName("empty"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetSystem(), nullptr);
}

namespace {

// A scene with a model node (two leaves, a helper), a dummy-model node under it and one standing
// alone under the root, saved as "models.scn" and published.
struct ModelScene
{
    // Loads both models through the world and builds three nodes from them. If a model is missing
    // the constructor stops early and modelNode stays null, which is why the tests assert it
    // before going on.
    explicit ModelScene(SceneWorld& w) : world(w)
    {
        model = world.models.Load("twomesh.mdl", false);
        dummy = world.models.Load("helperbox.dmdl", false);
        EXPECT_NE(model, nullptr);
        EXPECT_NE(dummy, nullptr);
        if (!model || !dummy)
            return;
        // A null parent puts the node under the scene root. The dummy attached to it afterwards
        // becomes its third child, behind the two mesh leaves.
        modelNode = scene->CreateModelNode(nullptr, model, nullptr, -1, false);
        modelNode->SetName("model", false);
        scene->CreateModelNode(modelNode, dummy, nullptr, -1, false)->SetName("attached", false);
        scene->CreateModelNode(nullptr, dummy, nullptr, -1, false)->SetName("alone", false);
    }
    ~ModelScene()
    {
        // The nodes use the models' meshes, so the scene has to go before the models are released.
        scene.reset();
        world.models.ReleaseModel(model, true);
        world.models.ReleaseModel(dummy, true);
    }
    std::string Save()
    {
        EXPECT_EQ(scene->Save("models.scn", false, nullptr), 0);
        Publish(world, {"models.scn", "models.mat"});
        return ReadDisk("models.scn");
    }

    SceneWorld& world;
    // Held by pointer so that the destructor can end the scene first; a plain member would still
    // be alive while the models are released.
    std::unique_ptr<UScene> scene = std::make_unique<UScene>();
    BasicModelBase* model = nullptr;
    BasicModelBase* dummy = nullptr;
    SceneNode* modelNode = nullptr;
};

}  // namespace

TEST(SceneFiles, ModelNodesComeBackWithLeavesMeshesAndHelpers)
{
    SceneWorld world;
    ModelScene built(world);
    ASSERT_NE(built.modelNode, nullptr);
    const std::string text = built.Save();
    EXPECT_NE(text.find("MODEL_NODE"), std::string::npos);
    // Models are referred to by their position, counted from 0, so index 1 shows that the file
    // lists two.
    EXPECT_NE(text.find("MODEL_INDEX 1"), std::string::npos);
    EXPECT_NE(ReadDisk("models.mat").find("END_OF_ALL_MATERIALS"), std::string::npos);

    UScene loaded;
    ASSERT_EQ(loaded.Load("models.scn", nullptr), 0);
    auto* node = dynamic_cast<SceneModelNode*>(loaded.FindNodeByName("model"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetHelperCount(), static_cast<SceneModelNode*>(built.modelNode)->GetHelperCount());
    EXPECT_NE(node->FindHelper("hlp_top"), nullptr);
    // Two mesh leaves and the attached dummy node, in the order in which they were added; the loop
    // below covers the leaves.
    ASSERT_EQ(node->GetChildren().size(), 3u);
    for (int i = 0; i < 2; ++i) {
        auto* leaf = dynamic_cast<SceneModelLeaf*>(node->GetChildren()[size_t(i)]);
        auto* original = static_cast<SceneModelLeaf*>(built.modelNode->GetChildren()[size_t(i)]);
        ASSERT_NE(leaf, nullptr);
        ASSERT_NE(leaf->GetMesh(), nullptr);
        EXPECT_EQ(leaf->GetMesh()->GetKind(), original->GetMesh()->GetKind());
        // Material ids are handed out while running and may differ between the two scenes, so the
        // check is just whether both leaves have one.
        EXPECT_EQ(leaf->GetMaterialId() >= 0, original->GetMaterialId() >= 0);
        EXPECT_STREQ(leaf->GetInterName(), "twomesh.mdl");
    }
    for (const char* name : {"attached", "alone"}) {
        SCOPED_TRACE(name);
        SceneNode* dummyNode = loaded.FindNodeByName(name);
        ASSERT_NE(dummyNode, nullptr);
        EXPECT_EQ(dummyNode->GetType(), SceneNode::TYPE_DUMMY_NODE);
        ASSERT_EQ(dummyNode->GetChildren().size(), 1u);
        auto* leaf = dynamic_cast<SceneDummyModelLeaf*>(dummyNode->GetChildren()[0]);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->GetType(), SceneNode::TYPE_DUMMY_LEAF);
        EXPECT_NE(leaf->GetMesh(), nullptr);
    }

    // Saved again, the loaded scene gives the same text.
    ASSERT_EQ(loaded.Save("models.scn", false, nullptr), 0);
    EXPECT_EQ(ReadDisk("models.scn"), text);
}

TEST(SceneFiles, MaterialPositionsAreCheckedAndMinusOneIsMaterialZero)
{
    SceneWorld world;
    ModelScene built(world);
    ASSERT_NE(built.modelNode, nullptr);
    const std::string text = built.Save();
    std::string outside = text;
    // MAT_ID_REF is a position in the scene's material list, and 40 lies far beyond the few
    // entries of this one.
    ReplaceFirst(outside, "MAT_ID_REF 0", "MAT_ID_REF 40");
    UScene refused;
    EXPECT_EQ(LoadText(world, outside, refused), -1);
    // Replaces the word that opens a record with one that cannot stand there, once for a dummy
    // leaf and once for a model node; either makes the whole load fail.
    for (const char* word : {"DUMMY_MODEL_LEAF\r\n", "MODEL_NODE\r\n"}) {
        SCOPED_TRACE(word);
        std::string broken = text;
        ReplaceFirst(broken, word, "VALID_MESH\r\n");
        UScene scene;
        EXPECT_EQ(LoadText(world, broken, scene), -1);
    }

    std::string zero = text;
    ReplaceFirst(zero, "MAT_ID_REF 0", "MAT_ID_REF -1");
    UScene scene;
    ASSERT_EQ(LoadText(world, zero, scene), 0);
    auto* leaf = static_cast<SceneModelLeaf*>(scene.FindNodeByName("model")->GetChildren()[0]);
    EXPECT_EQ(leaf->GetMaterialId(), 0);
}

// A path is judged by its parts, with both kinds of slash as separators. A part that is exactly
// ".." is refused even where the result would stay inside, as in "dir/../a", while "..a" is an
// ordinary name. Empty paths, leading slashes and drive letters are refused as well.
TEST(SceneFiles, RecordPathsStayInsideTheArchive)
{
    struct Case { const char* path; bool safe; };
    const Case cases[] = {{"a.mat", true},  {"dir/a.mat", true},   {"dir\\a.mat", true}, {"", false},
                          {"../a.mat", false}, {"dir/../a", false}, {"a\\..\\b", false}, {"/a", false},
                          {"\\a", false},  {"C:a", false},        {"c:\\a", false},     {"..a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsSafeRecordPath(c.path), c.safe);
    }
}
