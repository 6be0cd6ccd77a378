// Models: the MODEL and DUMMY_MODEL readers and writers, the material table with its gaps,
// helpers, skeletons that drive animated meshes and helpers, cloning, drawing and memory reports.

#include "libvorrel/render/model/Model.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/render/MaterialTestTextures.h"
#include "tests/libvorrel/render/ModelMaterials.h"
#include "tests/libvorrel/render/ModelTestFiles.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/images/LightMapTextures.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace modeltest;

namespace {

// Runs Model and DummyModel through reading, saving, attaching a skeleton, animating, cloning and
// drawing, from model text handed to the loader as a string. The fixture owns the managers that a
// model refers to, and models are locals of the tests, so they die before the managers do.
// LoadModel gives back the model even when reading failed and leaves the result in m_loadResult,
// which has to be looked at before the model is relied on. Skeletons from MakeSkeleton belong to
// the test: the models must let go of them first, then the test releases and deletes them.
class ModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The current manager is global state that points into this fixture, so it has to be set
        // anew for every test and cleared again in TearDown.
        VertexArrayManager::SetCurrent(&m_arrays);
        MeshAnim::RegisterWithMeshManager();
    }
    // Clears the pointer while m_arrays still exists; left set, it would dangle into the next
    // test. GoogleTest also calls this after a SetUp that skipped, where clearing an unset pointer
    // does no harm.
    void TearDown() override { VertexArrayManager::SetCurrent(nullptr); }

    // "hip" moves along x (frame k by k units); "knee" stays at the origin.
    BasicSkeleton* MakeSkeleton()
    {
        // The skeleton starts with one reference that belongs to the caller, and the manager does
        // not list it. A test therefore ends with ReleaseSkeleton, which takes the count to zero,
        // and then its own delete.
        BasicSkeleton* skeleton = m_skeletons.Create(1);
        skeleton->AddBone("hip");
        skeleton->AddBone("knee");
        auto animation = std::make_unique<Animation>();
        // Five frames split the time range 0 to 1 into four steps, and the frame taken is time * 4
        // rounded down: 0.25 gives frame 1, 0.5 gives frame 2 and 1.0 gives frame 4. As frame k
        // lies at x = k, the x values expected below are frame numbers.
        for (int k = 0; k < 5; ++k)
            animation->AddFrame(Translation(float(k), 0, 0));
        // GetBone hands out the base type, so the cast relies on Create(1) making a skeleton whose
        // bones are of type Bone. The knee gets no animation and rests at its pivot.
        static_cast<Bone*>(skeleton->GetBone(0))->SetAnimation(std::move(animation));
        return skeleton;
    }

    std::unique_ptr<Model> LoadModel(const std::string& text)
    {
        auto model = std::make_unique<Model>(nullptr, &m_materials.materials, &m_meshes);
        // The name has to be set before Load, as the meshes are listed in the mesh manager under
        // it together with their index.
        model->SetName("soldier.mdl");
        TextLoader loader(text.c_str());
        // Overwritten by the next LoadModel, so a test that loads twice has to check the first
        // result before the second call.
        m_loadResult = model->Load(loader);
        return model;
    }

    VertexArrayManager m_arrays;
    MeshManager m_meshes;
    ModelMaterials m_materials;
    SkeletonManager m_skeletons;
    int m_loadResult = 0;
};

// Follows the material table of the soldier into the meshes. The table names meshes 0 and 2 only;
// mesh 1 lies in the gap and mesh 3 past the end, and both fall back to material 0.
TEST_F(ModelTest, ReadsMaterialsTheTableWithItsGapHelpersAndMeshes)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    ASSERT_EQ(m_loadResult, 0);
    EXPECT_EQ(model->GetKind(), BasicModelBase::KIND_MODEL);
    EXPECT_STREQ(model->GetModelName(), "soldier");
    EXPECT_EQ(model->GetTimestamp(), "12-5-2024");
    // Fatal, because the lines below dereference meshes up to index 3.
    ASSERT_EQ(model->GetMeshCount(), 4);
    EXPECT_EQ(model->GetMesh(0)->GetName(), "body");
    EXPECT_EQ(model->GetMesh(3)->GetKind(), 0);   // the plain mesh
    EXPECT_EQ(model->GetMesh(3)->GetName(), "helmet");
    // An index outside the range gives null on both sides rather than the nearest mesh.
    EXPECT_EQ(model->GetMesh(4), nullptr);
    EXPECT_EQ(model->GetMesh(-1), nullptr);
    const int skin = m_materials.FindByName("skin");
    const int glass = m_materials.FindByName("glass visor");
    EXPECT_EQ(model->GetMeshMaterial(0), skin);
    EXPECT_EQ(model->GetMeshMaterial(1), 0);   // the gap in the table
    EXPECT_EQ(model->GetMeshMaterial(2), glass);
    EXPECT_EQ(model->GetMeshMaterial(3), 0);   // past the table
    // Mesh 0 alone uses the skin, so there is one reference. Material 0 is counted in the same way
    // and has two, from meshes 1 and 3.
    EXPECT_EQ(m_materials.GetRefCount(skin), 1);
    EXPECT_EQ(m_materials.GetRefCount(0), 2);
    // Class 2 is also what the screen-blended pane of the drawing test has, the one that Render
    // can leave to RenderBlended.
    EXPECT_EQ(model->GetMeshMaterialClass(2), 2);
    // Counts one material per mesh, not the different ones: four meshes give 4 although just three
    // ids are in use.
    EXPECT_EQ(model->GetMaterialCount(), 4);
    EXPECT_TRUE(model->HasAnimatedMesh());
    // Summed in mesh order: body 2, leg 1, visor 2, helmet 1. The vertices add up in the same way
    // to 14.
    EXPECT_EQ(model->GetTriangleCount(), 2 + 1 + 2 + 1);
    EXPECT_EQ(model->GetVertexCount(), 4 + 3 + 4 + 3);
    // The meshes belong to the mesh manager under the model's file name and their number.
    EXPECT_EQ(m_meshes.GetMeshCount(), 4);
    // Comparing pointers shows that the manager lists the very mesh the model holds and not a
    // copy. The ReleaseMesh that follows gives the lookup back.
    MeshBase* found = m_meshes.FindMesh("soldier.mdl", 1);
    EXPECT_EQ(found, model->GetMesh(1));
    m_meshes.ReleaseMesh(found, false);

    ASSERT_EQ(model->GetHelperCount(), 2);
    EXPECT_EQ(model->GetHelper(0)->GetKind(), Helper::KIND_BASIC);
    EXPECT_EQ(model->GetHelper(1)->GetKind(), Helper::KIND_LINKED);
    EXPECT_EQ(model->FindHelperIndex("hand"), 1);
    // Helper names compare with case, and a name that is not found gives -1.
    EXPECT_EQ(model->FindHelperIndex("Hand"), -1);
    EXPECT_EQ(model->FindHelper("muzzle"), model->GetHelper(0));
    EXPECT_EQ(model->GetHelper(2), nullptr);
    EXPECT_EQ(model->GetBoundingBox().max.x, 1.0f);   // the plain triangle reaches x = 1
    EXPECT_EQ(model->GetBoundingBox().min.y, -1.0f);
}

// Follows the bone transforms from Animate into helper matrices, skin matrices and skinned
// vertices, then rebinds at another pose and detaches again.
TEST_F(ModelTest, AttachedSkeletonDrivesMeshesAndHelpers)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    BasicSkeleton* skeleton = MakeSkeleton();
    // Every link bone exists (the leg names "shin" in its vertices only), but the basic helper has
    // no bone to bind to: the skeleton is held all the same.
    EXPECT_EQ(model->AttachSkeleton(skeleton), -1);
    EXPECT_EQ(model->GetSkeleton(), skeleton);
    // One reference from Create and one from the model, although AttachSkeleton returned -1.
    EXPECT_EQ(skeleton->GetRefCount(), 2);

    model->Animate(0.5f);   // the hip moved by 2
    Helper* hand = model->FindHelper("hand");
    // Elements 12 to 14 of m are the translation. The hand combines the hip at x = 2 with its own
    // pivot at z = 5.
    EXPECT_FLOAT_EQ(hand->GetMatrix().m[12], 2.0f);
    EXPECT_FLOAT_EQ(hand->GetMatrix().m[14], 5.0f);
    // The muzzle is a basic helper without a bone, so animating leaves it at its pivot.
    EXPECT_FLOAT_EQ(model->FindHelper("muzzle")->GetMatrix().m[14], 9.0f);
    LinkInfo* body = model->GetMesh(0)->GetLinkInfo();
    // The rest position of the hip is the origin, so the skin matrix carries its whole movement of
    // 2 units.
    EXPECT_FLOAT_EQ(body->GetSkinMatrix(0).m[12], 2.0f);
    // The leg is linked as a skin, so it is checked by its vertex positions after the upload,
    // where the body is checked by its skin matrix.
    model->GetMesh(1)->UploadBuffers();
    EXPECT_FLOAT_EQ(model->GetMesh(1)->GetVertex(0)[0], 2.0f);   // skinned by the hip
    EXPECT_FLOAT_EQ(model->GetMesh(1)->GetVertex(2)[0], 0.0f);   // an unknown bone stays at rest

    std::vector<olk::CAString> names;
    // The hip moves both the body and a vertex of the leg but is listed once. The "shin" is not
    // listed, as it is named in vertices only.
    model->CollectBoneNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "hip");
    EXPECT_STREQ(names[1].c_str(), "knee");

    // Takes the pose at 0.5 as the new rest pose. The skin matrix is measured from there, so at
    // the same time the hip's 2 units cancel to 0 once Animate has run again.
    EXPECT_EQ(model->SetBindPose(skeleton, 0.5f), 0);
    model->Animate(0.5f);
    EXPECT_FLOAT_EQ(body->GetSkinMatrix(0).m[12], 0.0f);

    EXPECT_EQ(model->DetachSkeleton(), 0);
    EXPECT_EQ(model->GetSkeleton(), nullptr);
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    // The link must drop its raw bone pointer along with the reference, since the skeleton is
    // deleted a few lines further down.
    EXPECT_EQ(body->GetBone(0).bone, nullptr);
    // Dropping when no skeleton is held counts as success and leaves the reference count alone.
    EXPECT_EQ(model->DropSkeleton(), 0);
    // Takes the count from 1 to 0. An unlisted skeleton is not deleted by this and the pointer is
    // not cleared, so the delete below still has its address.
    m_skeletons.ReleaseSkeleton(skeleton);
    delete skeleton;
}

// A result of -1 from AttachSkeleton does not mean that nothing was attached. Here the knee is
// missing, yet the model holds a reference, and the caller still has to drop it before the
// skeleton may be deleted.
TEST_F(ModelTest, AttachingToASkeletonThatLacksABoneStillHoldsIt)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    BasicSkeleton* skeleton = m_skeletons.Create(1);
    skeleton->AddBone("hip");
    EXPECT_EQ(model->AttachSkeleton(skeleton), -1);
    EXPECT_EQ(skeleton->GetRefCount(), 2);
    model->DropSkeleton();
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    m_skeletons.ReleaseSkeleton(skeleton);
    delete skeleton;
}

// Checks the saved text piece by piece, then loads it and saves again. The second text has to
// equal the first to the byte, so a change to the writer has to be matched in the reader.
TEST_F(ModelTest, SavesTheTextOfTheFormatAndReadsItBack)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    MDSTextOutStream out(false);
    ASSERT_EQ(model->Save(out), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    // The list is the material manager's text of the materials in mesh order; the empty material is
    // never written, so the meshes that have it are left out of the table.
    std::vector<int> ids = {m_materials.FindByName("skin"), 0, m_materials.FindByName("glass visor"), 0};
    MDSTextOutStream listOut(false);
    // WriteList rewrites ids in place, from material ids to positions in the written list: the
    // skin becomes 0, the glass 1 and the empty material -1. These positions are what the USES
    // entries of the table below hold.
    ASSERT_EQ(m_materials.materials.WriteList(listOut, ids), 0);
    EXPECT_EQ(ids, (std::vector<int>{0, -1, 1, -1}));
    const std::string list(listOut.MemoryText(), listOut.MemoryTextLength());
    // Searching backwards from position 0 can match only at position 0, so rfind(..., 0) == 0u
    // asks whether the text starts with the given string.
    EXPECT_EQ(list.rfind("  MATERIAL 0 \"skin\"\r\n", 0), 0u) << list;
    // Matrices are written row by row while m holds them column by column: the 9 of the muzzle is
    // twelfth in the text but m[14] in memory. The table lists meshes 0 and 2 only, which keeps
    // the gap at mesh 1.
    const std::string head = "\"soldier\"\r\n"
                             "EXPORT_VERSION 5\r\n"
                             "TIMESTAMP \"12-5-2024\"\r\n"
                             "SOURCE_FILE \"#vrlsave#\"\r\n"
                             "MATERIAL_LIST\r\n" +
                             list +
                             "MATERIAL_TABLE\r\n"
                             "MESH 0 USES 0\r\n"
                             "MESH 2 USES 1\r\n"
                             "END_OF_MATERIAL_TABLE\r\n"
                             "BASIC_HELPER \"muzzle\"\r\n"
                             "  TYPE 0\r\n"
                             "  PIVOT 1 0 0 0 0 1 0 0 0 0 1 9 0 0 0 1\r\n"
                             "END_OF_HELPER \"muzzle\"\r\n"
                             "HELPER \"hand\"\r\n"
                             "  TYPE 1\r\n"
                             "  PIVOT 1 0 0 0 0 1 0 0 0 0 1 5 0 0 0 1\r\n"
                             "  LINKINFO\r\n"
                             "    LINK_TYPE NORMAL\r\n"
                             "    PARENT \"hip\"\r\n"
                             "      PIVOT 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\r\n"
                             "    END_OF_PARENT\r\n"
                             "  END_OF_LINKINFO\r\n"
                             "END_OF_HELPER \"hand\"\r\n"
                             "ANIMATED_MESH \"body\"\r\n"
                             "LINKINFO\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The meshes follow one another in index order, and the leg keeps its SKIN link type.
    EXPECT_NE(text.find("END_OF_MESH \"body\"\r\nANIMATED_MESH \"leg\"\r\nLINKINFO\r\n  LINK_TYPE SKIN\r\n"),
              std::string::npos);
    // A plain mesh is written with the keyword MESH and goes straight to its vertex attributes,
    // without a LINKINFO block.
    EXPECT_NE(text.find("END_OF_MESH \"visor\"\r\nMESH \"helmet\"\r\nFIXED_VERTEX_ATTRIBS 7 3 0 0 0 0 0 0\r\n"),
              std::string::npos);
    // The text ends right after END_OF_MODEL, with no line break.
    const std::string tail = "END_OF_MESH \"helmet\"\r\nEND_OF_MODEL";
    // Sizes are unsigned: with a text shorter than the tail the subtraction below would wrap round
    // to a huge position.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Loaded while the first model is still alive, so both share materials in the same manager and
    // their ids can be compared directly.
    std::unique_ptr<Model> again = LoadModel(text);
    ASSERT_EQ(m_loadResult, 0);
    EXPECT_EQ(again->GetMeshCount(), 4);
    EXPECT_EQ(again->GetMesh(3)->GetKind(), 0);
    EXPECT_EQ(again->GetHelperCount(), 2);
    EXPECT_EQ(again->GetMeshMaterial(0), model->GetMeshMaterial(0));
    // The text has no entry for mesh 1, so it falls back to material 0 as it did on the first
    // read.
    EXPECT_EQ(again->GetMeshMaterial(1), 0);
    EXPECT_EQ(again->GetMeshMaterial(2), model->GetMeshMaterial(2));
    EXPECT_EQ(again->GetMesh(1)->GetLinkInfo()->GetLinkType(), LinkInfo::LINK_SKIN);
    MDSTextOutStream second(false);
    again->Save(second);
    EXPECT_EQ(std::string(second.MemoryText(), second.MemoryTextLength()), text);
}

TEST_F(ModelTest, WritesNonameModelAndLeavesOutMeshesWithoutMaterial)
{
    Model model(nullptr, &m_materials.materials, &m_meshes);
    // Kind 1 is the animated mesh, which is why the expected text has the keyword ANIMATED_MESH.
    MeshBase* mesh = m_meshes.CreateMesh(1, 0);
    model.AddMesh(mesh, 77);   // no such material: written as -1 and left out of the table
    MDSTextOutStream out(false);
    ASSERT_EQ(model.Save(out), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    EXPECT_EQ(text.rfind("\"noname model\"\r\nEXPORT_VERSION 5\r\nSOURCE_FILE \"#vrlsave#\"\r\nMATERIAL_LIST\r\nEND_OF_MATERIAL_LIST\r\n"
                         "MATERIAL_TABLE\r\nEND_OF_MATERIAL_TABLE\r\nANIMATED_MESH \"noname mesh\"\r\n",
                         0),
              0u)
        << text;
}

// Material zero is the manager's id 0, not position 0 in the file's list. The mesh therefore does
// not get "red", although that is entry 0 of the list.
TEST_F(ModelTest, WithoutATableEveryMeshOfAModelTakesMaterialZero)
{
    std::unique_ptr<Model> model = LoadModel("m MATERIAL_LIST MATERIAL 0 red TWO_SIDED END_OF_MATERIAL END_OF_MATERIAL_LIST ANIMATED_MESH " + RigidQuad("a") + "END_OF_MODEL");
    ASSERT_EQ(m_loadResult, 0);
    ASSERT_EQ(model->GetMeshCount(), 1);
    EXPECT_EQ(model->GetMeshMaterial(0), 0);
    EXPECT_EQ(m_materials.FindByName("red"), -1);   // nothing took it: the list dropped it
}

TEST_F(ModelTest, FailedReadsKeepWhatWasRead)
{
    // The breaks are a number in place of a material, a material that is not closed, table lines
    // that lack USES or MESH, an unknown link type and a helper with an unexpected word. The fifth
    // is used again by its index below, so the order matters.
    const std::string cases[] = {
        "m MATERIAL_LIST -1 END_OF_MODEL",
        "m MATERIAL_LIST MATERIAL 0 red END_OF_MODEL",
        "m MATERIAL_TABLE MESH 0 0 END_OF_MATERIAL_TABLE END_OF_MODEL",
        "m MATERIAL_TABLE USES 0 END_OF_MATERIAL_TABLE END_OF_MODEL",
        "m ANIMATED_MESH " + RigidQuad("a") + "ANIMATED_MESH x LINKINFO LINK_TYPE TWISTED END_OF_MODEL",
        "m HELPER h POINT 0 0 0 END_OF_HELPER h END_OF_MODEL",
    };
    for (const std::string& text : cases) {
        // The model dies at the end of the turn and gives its meshes back, so the cases do not add
        // up in m_meshes.
        std::unique_ptr<Model> model = LoadModel(text);
        EXPECT_EQ(m_loadResult, -1) << text;
    }
    // The first mesh of this text is complete and stays in the model; reading fails in the second.
    std::unique_ptr<Model> partial = LoadModel(cases[4]);
    EXPECT_EQ(partial->GetMeshCount(), 1);
    // Gives back the one good mesh, so that a count above zero could come only from the mesh that
    // failed.
    partial.reset();
    EXPECT_EQ(m_meshes.GetMeshCount(), 0);   // the failed mesh is not left behind
}

// Probes the reader with the smallest mesh block: one attribute entry, no vertices and the closing
// name. The text starts at the name because whoever calls Load has already taken the MESH keyword.
bool PlainMeshReaderPresent()
{
    MeshBase mesh;
    TextLoader loader("m FIXED_VERTEX_ATTRIBS 1 3 VERTS 0 END_OF_MESH m");
    return mesh.Load(loader) == 0;
}

// A dummy model reads less than a Model does. Without a table it keeps no mesh, a HELPER block
// ends the read so that the mesh after it is not taken, and of two meshes it keeps the one that
// the table names. Load returns 0 in all three cases.
TEST_F(ModelTest, DummyModelsNeedATableAndStopAtAHelper)
{
    if (!PlainMeshReaderPresent())
        GTEST_SKIP() << "the MESH block reader is not part of this build yet";
    const std::string mesh = "MESH a FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 "
                             "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0 END_OF_MESH a ";
    const std::string red = "MATERIAL_LIST MATERIAL 0 red END_OF_MATERIAL END_OF_MATERIAL_LIST ";
    const struct
    {
        std::string text;
        int meshes;
    } cases[] = {
        {"d " + red + mesh + "END_OF_MODEL", 0},
        {"d " + red + "MATERIAL_TABLE MESH 0 USES 0 END_OF_MATERIAL_TABLE HELPER h TYPE 0 END_OF_HELPER h " + mesh, 0},
        {"d MATERIAL_LIST MATERIAL 0 red END_OF_MATERIAL MATERIAL 1 blue END_OF_MATERIAL END_OF_MATERIAL_LIST "
         "MATERIAL_TABLE MESH 0 USES 1 END_OF_MATERIAL_TABLE " + mesh + mesh + "END_OF_MODEL",
         1},
    };
    for (const auto& c : cases) {
        // Made anew for each text and destroyed before the next, so the manager's count after the
        // loop shows what was left behind.
        DummyModel model(nullptr, &m_materials.simple, &m_meshes);
        TextLoader loader(c.text.c_str());
        EXPECT_EQ(model.Load(loader), 0) << c.text;
        EXPECT_EQ(model.GetMeshCount(), c.meshes);
        EXPECT_EQ(model.GetKind(), BasicModelBase::KIND_DUMMY_MODEL);
        // Holds for the second text too: the HELPER block stops the read without adding a helper.
        EXPECT_EQ(model.GetHelperCount(), 0);
        EXPECT_EQ(model.AttachSkeleton(nullptr), -1);
    }
    // Meshes the table does not name belong to no model and are not kept.
    EXPECT_EQ(m_meshes.GetMeshCount(), 0);
}

// A shallow clone refers to the meshes of the original, while a deep clone gets meshes and helpers
// of its own. Both take their own references to the materials and to the skeleton.
TEST_F(ModelTest, ClonesShareOrCopyMeshesAndKeepTheSkeleton)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    BasicSkeleton* skeleton = MakeSkeleton();
    model->AttachSkeleton(skeleton);
    std::unique_ptr<BasicModelBase> shallow(model->Clone(false));
    std::unique_ptr<BasicModelBase> deep(model->Clone(true));
    EXPECT_EQ(shallow->GetKind(), BasicModelBase::KIND_MODEL);
    EXPECT_STREQ(shallow->GetName(), "soldier.mdl");
    EXPECT_EQ(shallow->GetMesh(0), model->GetMesh(0));
    // One reference from the original and one from the shallow clone; the deep clone adds none.
    EXPECT_EQ(model->GetMesh(0)->GetRefCount(), 2);
    EXPECT_NE(deep->GetMesh(0), model->GetMesh(0));
    EXPECT_EQ(deep->GetMesh(0)->GetKind(), 1);
    EXPECT_EQ(deep->GetHelperCount(), 2);
    EXPECT_NE(deep->GetHelper(1), model->GetHelper(1));
    EXPECT_EQ(deep->GetSkeleton(), skeleton);
    // Create, the original, the shallow and the deep clone hold one each.
    EXPECT_EQ(skeleton->GetRefCount(), 4);
    EXPECT_EQ(m_materials.GetRefCount(m_materials.FindByName("skin")), 3);
    // The timestamp is not carried over to a clone.
    EXPECT_EQ(static_cast<Model*>(deep.get())->GetTimestamp(), "");
    // Time 1.0 is frame 4. The copied hand follows the hip, so the deep clone is bound to the
    // bones and not just counted as a user of the skeleton.
    deep->Animate(1.0f);
    EXPECT_FLOAT_EQ(deep->GetHelper(1)->GetMatrix().m[12], 4.0f);

    // The three models must let go before the delete at the end: 4 references go down to the one
    // from Create, and the release takes that to zero.
    shallow->DropSkeleton();
    deep->DropSkeleton();
    model->DropSkeleton();
    shallow.reset();
    deep.reset();
    EXPECT_EQ(model->GetMesh(0)->GetRefCount(), 1);
    EXPECT_EQ(skeleton->GetRefCount(), 1);
    m_skeletons.ReleaseSkeleton(skeleton);
    delete skeleton;
}

// Works on one loaded model step by step, so later checks build on earlier ones: mesh 1 gets the
// skin before mesh 0 is removed.
TEST_F(ModelTest, MaterialsMeshesAndTextureAnimationsPerMesh)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    const int skin = m_materials.FindByName("skin");
    EXPECT_TRUE(model->SetMeshMaterial(1, skin));
    EXPECT_EQ(model->GetMeshMaterial(1), skin);
    // The reference moves with the mesh: the skin goes from 1 to 2 and material 0 from 2 to 1.
    EXPECT_EQ(m_materials.GetRefCount(skin), 2);
    EXPECT_EQ(m_materials.GetRefCount(0), 1);
    // Setting the material a mesh already has succeeds and leaves the count as it was.
    EXPECT_TRUE(model->SetMeshMaterial(1, skin));
    EXPECT_EQ(m_materials.GetRefCount(skin), 2);
    EXPECT_NE(model->GetMeshMaterialEntry(0), nullptr);
    EXPECT_EQ(model->GetMeshBlendMode(2), 1);
    EXPECT_FALSE(model->IsTexAnimPlaying());   // no material has a texture

    // Later meshes move down one place, so the leg is now mesh 0. Indices taken before the call no
    // longer fit.
    model->RemoveMesh(0);
    EXPECT_EQ(model->GetMeshCount(), 3);
    EXPECT_EQ(model->GetMesh(0)->GetName(), "leg");
    EXPECT_EQ(model->GetMeshMaterial(0), skin);
    // The model held the only reference to the body, so the manager has dropped it as well.
    EXPECT_EQ(m_meshes.GetMeshCount(), 3);

    // Shifts the held box from min x = -1 to 0. Recomputing brings back -1, so the new box is
    // built without this shift.
    model->Translate(1, 0, 0);
    EXPECT_EQ(model->GetBoundingBox().min.x, 0.0f);
    model->RecomputeBoundingBox(true);
    EXPECT_EQ(model->GetBoundingBox().min.x, -1.0f);

    Vector3 hit;
    Vector3 normal;
    // The ray starts 5 units in front of the quad and looks along -z, so the hit lies in the plane
    // z = 0. The second ray runs at x = y = 5, beside the meshes.
    EXPECT_TRUE(model->IntersectRay(Vector3(-0.5f, 0.5f, 5), Vector3(0, 0, -1), hit, 0.0f, 100.0f, &normal, nullptr, -2.0f));
    EXPECT_NEAR(hit.z, 0.0f, 1e-5f);
    EXPECT_FALSE(model->IntersectRay(Vector3(5, 5, 5), Vector3(0, 0, -1), hit, 0.0f, 100.0f, nullptr, nullptr, -2.0f));
}

// Reports under the same name are merged into one entry, placed where the name first came up. That
// makes the positions below fixed, with base classes before the classes built on them.
TEST_F(ModelTest, ReportsBaseDummyModelMeshesAndHelpers)
{
    std::unique_ptr<Model> model = LoadModel(SoldierModel());
    MemoryUsageReport report;
    model->ReportMemory(report);
    const auto& entries = report.GetEntries();
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "BasicModelBase");
    EXPECT_EQ(entries[1].name, "DummyModel");
    EXPECT_EQ(entries[2].name, "MeshBase");
    EXPECT_EQ(report.Find("MeshBase")->count, 4u);
    EXPECT_NE(report.Find("Model"), nullptr);
    EXPECT_EQ(report.Find("Helper")->count, 3u);   // a basic helper, a linked one in two entries
    EXPECT_GE(report.Find("DummyModel")->bytes, 3 * sizeof(void*));
}

// The lookup takes two steps, from mesh to slot and from slot to texture within the current
// profile. Mesh 0 has slot 1, and slot 1 of profile 1 holds 21. A miss at either step gives -1.
TEST(LightMapTextures, LooksUpTheMeshSlotInTheCurrentProfile)
{
    LightMapTextures lightmaps;
    lightmaps.meshSlots = {1, -1, 5};
    lightmaps.profileTextures = {{10, 11}, {20, 21}};
    lightmaps.currentProfile = 1;
    EXPECT_EQ(GetLightmapTexture(lightmaps, 0), 21);
    EXPECT_EQ(GetLightmapTexture(lightmaps, 1), -1);
    EXPECT_EQ(GetLightmapTexture(lightmaps, 2), -1);   // a slot the profile lacks
    EXPECT_EQ(GetLightmapTexture(lightmaps, 3), -1);
    lightmaps.currentProfile = -1;   // as unsigned, far beyond the profiles
    EXPECT_EQ(GetLightmapTexture(lightmaps, 0), -1);
}

// --- drawing ---------------------------------------------------------------------------------------

class ModelRender : public ModelTest
{
protected:
    void SetUp() override
    {
        // Has to come before the calls that need a context. GTEST_SKIP returns from SetUp, and the
        // test body is then not run.
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        // An override replaces the base version, so the current vertex array manager is set only
        // if this is called here.
        ModelTest::SetUp();
        // The mode is settled before a test loads its model.
        m_arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        gltest::BeginFrame();
    }
};

// Draws the two quads separately, in both orders and together, and reads pixels back. Red, green,
// blue and alpha run from the high byte down, so 0xFF0000FF is red and 0x000000FF the black
// background.
TEST_F(ModelRender, DrawsEveryMeshWithItsMaterialWhereItsBoneCarriesIt)
{
    // The pane is blue and screen-blended: drawn over the red body it would turn it magenta. The red
    // material is two-sided: a plain one would be the empty material, which draws nothing.
    std::unique_ptr<Model> model =
        LoadModel("m MATERIAL_LIST MATERIAL 0 red TWO_SIDED END_OF_MATERIAL MATERIAL 1 \"glass\" BLENDMODE BM_SCREEN "
                  "END_OF_MATERIAL END_OF_MATERIAL_LIST MATERIAL_TABLE MESH 0 USES 0 MESH 1 USES 1 END_OF_MATERIAL_TABLE "
                  "ANIMATED_MESH " + RigidQuad("body") + "ANIMATED_MESH " + RigidQuad("pane", "0 0 1 1") + "END_OF_MODEL");
    ASSERT_EQ(m_loadResult, 0);
    ASSERT_EQ(model->GetMeshMaterialClass(1), 2);
    BasicSkeleton* skeleton = MakeSkeleton();
    // Returns 0 here, unlike with the soldier: this model has no basic helper that would lack a
    // bone.
    EXPECT_EQ(model->AttachSkeleton(skeleton), 0);
    model->Animate(0.25f);   // one unit to the right
    // With true, blended meshes are left for RenderBlended; the RenderAt call further down passes
    // false and gets both.
    EXPECT_EQ(model->Render(0, true), 0);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(pixels, 48, 32), 0xFF0000FFu);   // the blended pane was left out
    // The quads have moved right with the hip, so this point on the left shows the background.
    EXPECT_EQ(gltest::PixelAt(pixels, 16, 32), 0x000000FFu);

    // Only the pane: on a cleared frame it shows blue, not the magenta of the pane over the body.
    gltest::BeginFrame();
    model->RenderBlended(0);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 48, 32), 0x0000FFFFu);
    // The opaque body replaces the blue that is already there. Blended meshes therefore have to be
    // drawn after the opaque ones, as the next step does.
    model->Render(0, true);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 48, 32), 0xFF0000FFu);
    // Screen blending gives 1 - (1 - a) * (1 - b) for each channel: red (1, 0, 0) with blue (0, 0,
    // 1) makes (1, 0, 1), which is magenta.
    model->RenderBlended(0);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 48, 32), 0xFF00FFFFu);

    gltest::BeginFrame();
    // Puts the hip back at the origin, so that the offset given to RenderAt is the only shift.
    model->Animate(0.0f);
    model->RenderAt(0, Vector3(0.5f, 0, 0), false);
    const std::vector<uint8_t> moved = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(moved, 4, 32), 0x000000FFu);
    EXPECT_EQ(gltest::PixelAt(moved, 36, 32), 0xFF00FFFFu);   // both meshes: the pane over the body
    float modelView[16];
    // RenderAt has to restore the matrix it shifted; a leftover 0.5 here would move whatever is
    // drawn next.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_EQ(modelView[12], 0.0f);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);

    model->DropSkeleton();
    m_skeletons.ReleaseSkeleton(skeleton);
    delete skeleton;
}

// Only mesh 1 has a textured material, so the calls on the model reach the texture just when they
// go past mesh 0.
TEST_F(ModelRender, TextureAnimationsOfEveryMeshPlayStopAndTakeATime)
{
    ResourceArchive archive;
    // Written before the model is loaded, since the material names this file. The 16 bytes are 2
    // by 2 pixels of 4 bytes.
    archive.Write("skin.tga", TestTga(2, 2, std::vector<uint8_t>(16, 255)));
    std::unique_ptr<Model> model =
        LoadModel("m MATERIAL_LIST MATERIAL 0 skin TEXTURE 0 FILE_NAME \"skin.tga\" END_OF_TEXTURE END_OF_MATERIAL "
                  "END_OF_MATERIAL_LIST MATERIAL_TABLE MESH 1 USES 0 END_OF_MATERIAL_TABLE "
                  "ANIMATED_MESH " + RigidQuad("body") + "ANIMATED_MESH " + RigidQuad("arm") + "END_OF_MODEL");
    ASSERT_EQ(m_loadResult, 0);
    const int skin = m_materials.FindByName("skin");
    ASSERT_EQ(model->GetMeshMaterial(1), skin);
    ASSERT_EQ(m_materials.materials.GetTextureCount(skin), 1);
    // The material entry holds a handle, and the animation manager turns it into the object that
    // the model's calls are expected to change.
    TexAnimBasic* texture =
        m_materials.animations.FindByHandle(uint32_t(m_materials.materials.FindEntry(skin)->textures.at(0)));
    ASSERT_NE(texture, nullptr);
    texture->SetClocks(false, false);   // a clock would set the time itself

    EXPECT_FALSE(model->IsTexAnimPlaying());
    model->ResumeTexAnims();
    EXPECT_TRUE(model->IsTexAnimPlaying());
    model->StopTexAnims();
    EXPECT_FALSE(model->IsTexAnimPlaying());
    model->SetTexturesTime(0.5f);
    EXPECT_EQ(texture->GetTime(), 0.5f);
}

} // namespace
