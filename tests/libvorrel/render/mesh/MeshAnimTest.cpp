// Animated meshes: the animated MESH block with link information and weighted vertices, CPU
// skinning from the rest pose, rigid links drawn through the model-view matrix, copies and saving.

#include "libvorrel/render/mesh/MeshAnim.h"

#include "tests/libvorrel/render/GLTestContext.h"
#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/model/BasicBone.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "olk/ByteIO.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sixteen numbers end with a space, so a keyword appended after them does not run into the
// last one.
const char* const IDENTITY_TEXT = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";

// Four vertices (position, normal): two carried by the hip alone, one shared half and half with
// the knee, one without links; one triangle list.
std::string SkinnedMeshText()
{
    // The first number of FIXED_VERTEX_ATTRIBS says how many sizes follow: 7 here, of which only
    // the 3 for the position and the 3 for the normal are not zero, so a vertex has 6 floats. A
    // WVERTS line holds those floats, then a link count, then that many pairs of weight and bone
    // name. The third vertex thus reads as position 0 1 0, normal 0 0 1, 2 links, 0.5 hip and 0.5
    // knee.
    return std::string("\"leg\"\r\n"
                       "LINKINFO\r\n"
                       "  LINK_TYPE SKIN\r\n"
                       "  BONES 2\r\n"
                       "    BONE \"hip\" PIVOT ") + IDENTITY_TEXT + "END_OF_BONE\r\n"
           "    BONE \"knee\" PIVOT " + IDENTITY_TEXT + "END_OF_BONE\r\n"
           "  END_OF_BONES\r\n"
           "END_OF_LINKINFO\r\n"
           "FIXED_VERTEX_ATTRIBS 7 3 0 3 0 0 0 0\r\n"
           "WVERTS 4\r\n"
           "0 0 0 0 0 1 1 1 \"hip\"\r\n"
           "1 0 0 0 0 1 1 1 \"hip\"\r\n"
           "0 1 0 0 0 1 2 0.5 \"hip\" 0.5 \"knee\"\r\n"
           "1 1 0 0 0 1 0\r\n"
           "PRIMITIVE_GEOMETRY_GROUPS 1\r\n"
           "GROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 1 3 2\r\nEND_OF_GROUP 0\r\n"
           "END_OF_MESH \"leg\"\r\n";
}

// "hip" moves along x: frame k is a translation by k; "knee" rests at the origin.
std::unique_ptr<Skeleton> MakeSkeleton()
{
    auto skeleton = std::make_unique<Skeleton>(nullptr);
    skeleton->AddBone("hip");
    skeleton->AddBone("knee");
    auto animation = std::make_unique<Animation>();
    // The five frames span the times 0 to 1, so time t falls on frame 4 * t: 0.25 shifts by 1, 0.5
    // by 2 and 1.0 by 4. The coordinates and pixels expected in the tests depend on this count.
    for (int k = 0; k < 5; ++k) {
        Matrix4 frame;
        frame.MakeTranslation(float(k), 0, 0);
        animation->AddFrame(frame);
    }
    // Bone 0 is the hip because it was added first. The bone takes over the animation; the knee
    // gets none.
    static_cast<Bone*>(skeleton->GetBone(0))->SetAnimation(std::move(animation));
    return skeleton;
}

// Returns Load's result: 0 for success, -1 for a refused block. The loader ends with the call, so
// later checks see only what the mesh itself kept.
int LoadText(MeshAnim& mesh, const std::string& text)
{
    TextLoader loader(text.c_str());
    return mesh.Load(loader);
}

// Meshes get at the vertex array manager through a static pointer and not through a parameter, so
// each test makes one of its own current before it uploads anything.
class MeshAnimTest : public testing::Test
{
protected:
    // Client memory: the uploaded bytes can be read back without a context.
    void SetUp() override { VertexArrayManager::SetCurrent(&m_arrays); }
    // Clears the static pointer while m_arrays still exists, so that it does not point to a
    // destroyed object after the test.
    void TearDown() override { VertexArrayManager::SetCurrent(nullptr); }

    // Gives the uploaded bytes as floats, vertex after vertex: with 6 floats each, x of vertex v
    // is at 6 * v. The buffer id is asked for on each call because releasing the buffer sets it to
    // -1.
    const float* Uploaded(const MeshBase& mesh) const
    {
        return reinterpret_cast<const float*>(m_arrays.GetClientData(mesh.GetVertexBufferId()));
    }

    VertexArrayManager m_arrays;
};

TEST_F(MeshAnimTest, ReadsLinksAndSharesCombinationsBetweenEqualVertices)
{
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, SkinnedMeshText()), 0);
    EXPECT_EQ(mesh.GetKind(), 1);
    EXPECT_EQ(mesh.GetName(), "leg");
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(mesh.GetFloatsPerVertex(), 6);
    ASSERT_NE(mesh.GetLinkInfo(), nullptr);
    const LinkInfo& link = *mesh.GetLinkInfo();
    EXPECT_EQ(link.GetLinkType(), LinkInfo::LINK_SKIN);
    ASSERT_EQ(mesh.GetVertexLinkCount(), 4);
    // Vertices 0 and 1 have equal links and share one combination. The half-and-half vertex and
    // the one without links add one each, which gives 3 combinations for 4 vertices.
    EXPECT_EQ(mesh.GetVertexLinks(0).combination, mesh.GetVertexLinks(1).combination);
    EXPECT_NE(mesh.GetVertexLinks(0).combination, mesh.GetVertexLinks(2).combination);
    // Bone indices follow the order in LINKINFO: hip is 0, knee is 1.
    EXPECT_EQ(mesh.GetVertexLinks(2).boneIndices[1], 1);
    EXPECT_EQ(link.GetCombinationCount(), 3);
    EXPECT_EQ(link.GetCombination(mesh.GetVertexLinks(3).combination).count, 0);
    EXPECT_EQ(mesh.GetGroupCount(), 1);
    EXPECT_EQ(mesh.GetGroup(0).count, 6);
    EXPECT_EQ(mesh.GetBoxMax()[0], 1.0f);
}

TEST_F(MeshAnimTest, SkinsFromTheRestPoseAndKeepsItAcrossARelease)
{
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, SkinnedMeshText()), 0);
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    ASSERT_EQ(mesh.BindSkeleton(skeleton.get()), 0);
    mesh.SetTime(0.5f);   // the hip moved by 2
    mesh.UploadBuffers();
    ASSERT_TRUE(mesh.HasRestPose());
    // Rest x plus the weighted shift of 2: 0 + 2 and 1 + 2 for the hip vertices, 0.5 * (0 + 2) +
    // 0.5 * 0 = 1 for the shared one, and an unchanged 1 for the vertex without links.
    const float expectedX[4] = {2, 3, 1, 1};
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(mesh.GetVertex(v)[0], expectedX[v]) << "vertex " << v;
    ASSERT_NE(Uploaded(mesh), nullptr);
    EXPECT_FLOAT_EQ(Uploaded(mesh)[0], 2.0f);
    EXPECT_FLOAT_EQ(Uploaded(mesh)[6 * 2], 1.0f);

    // Releasing the GL block keeps the rest copy: uploading again shows the same pose, not a pose
    // skinned twice.
    mesh.ReleaseVertexBuffer();
    EXPECT_EQ(mesh.GetVertexBufferId(), -1);
    mesh.UploadBuffers();
    // Skinning the moved vertices again would put vertex 0 at 4 instead of 2.
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ(mesh.GetVertex(v)[0], expectedX[v]) << "vertex " << v;
    EXPECT_FLOAT_EQ(Uploaded(mesh)[0], 2.0f);

    // Frame 0 is the identity, so the rest coordinate must come back exactly. This works only if
    // each pose starts from the rest copy and not from the pose before it.
    mesh.SetTime(0.0f);
    mesh.UploadBuffers();
    EXPECT_FLOAT_EQ(mesh.GetVertex(1)[0], 1.0f);

    mesh.UnbindSkeleton();
    // With the skeleton still bound, this time would shift vertex 0 to 4; without one the upload
    // leaves the rest position.
    mesh.SetTime(1.0f);
    mesh.UploadBuffers();
    EXPECT_FLOAT_EQ(mesh.GetVertex(0)[0], 0.0f);
}

TEST_F(MeshAnimTest, SavesItsRestPoseAndReadsBack)
{
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, SkinnedMeshText()), 0);
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    mesh.BindSkeleton(skeleton.get());
    // The mesh is moved by 4 before it is saved, so a Save that wrote the current vertices would
    // show 4 and 5 where the text must have 0 and 1.
    mesh.SetTime(1.0f);
    mesh.UploadBuffers();
    ASSERT_FLOAT_EQ(mesh.GetVertex(0)[0], 4.0f);

    MDSTextOutStream out(false);
    ASSERT_EQ(mesh.Save(out), 0);
    const std::string text(out.MemoryText(), out.MemoryTextLength());
    // A search with rfind from position 0 can match only at the very start, so this compares a
    // prefix.
    EXPECT_EQ(text.rfind("\"leg\"\r\nLINKINFO\r\n  LINK_TYPE SKIN\r\n  BONES 2\r\n", 0), 0u) << text;
    // Save writes the GENERIC_ATTRIBS block even when it is empty; the text that was loaded had
    // none.
    EXPECT_NE(text.find("END_OF_LINKINFO\r\nFIXED_VERTEX_ATTRIBS 7 3 0 3 0 0 0 0\r\nWVERTS 4\r\n"
                        "0 0 0 0 0 1 1 1 \"hip\"\r\n1 0 0 0 0 1 1 1 \"hip\"\r\n"
                        "0 1 0 0 0 1 2 0.5 \"hip\" 0.5 \"knee\"\r\n1 1 0 0 0 1 0\r\n"
                        "GENERIC_ATTRIBS\r\nGENERIC_ATTRIBS_END\r\n"
                        "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 1 3 2\r\n"
                        "END_OF_GROUP 0\r\nEND_OF_MESH \"leg\""),
              std::string::npos)
        << text;

    MeshAnim again;
    ASSERT_EQ(LoadText(again, text), 0);
    ASSERT_EQ(again.GetVertexCount(), 4);
    const float rest[4][6] = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(again.GetVertex(v)[k], rest[v][k]) << "vertex " << v << " float " << k;
    EXPECT_EQ(again.GetVertexLinks(2).count, 2);
    EXPECT_EQ(again.GetLinkInfo()->GetCombinationCount(), 3);
    EXPECT_EQ(again.GetGroup(0).GetIndex(4), 3u);
}

TEST_F(MeshAnimTest, ASkinOfOneBoneIsReadAsARigidLink)
{
    // The vertex is still written in weighted form, with 1 link of weight 1 to the hip. With a
    // single bone the load changes the type to LINK_NORMAL and keeps no combinations.
    const std::string text = std::string("m LINKINFO LINK_TYPE SKIN BONES 1 BONE hip PIVOT ") + IDENTITY_TEXT +
                             "END_OF_BONE END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 "
                             "WVERTS 1 0 0 0 1 1 hip END_OF_MESH m";
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, text), 0);
    EXPECT_EQ(mesh.GetLinkInfo()->GetLinkType(), LinkInfo::LINK_NORMAL);
    EXPECT_EQ(mesh.GetLinkInfo()->GetCombinationCount(), 0);
    // Rigid meshes are not skinned: the bone carries them when they are drawn.
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    mesh.BindSkeleton(skeleton.get());
    // A skinned mesh would be shifted by 4 at this time; here the upload leaves x at 0 and makes
    // no rest copy.
    mesh.SetTime(1.0f);
    mesh.UploadBuffers();
    EXPECT_EQ(mesh.GetVertex(0)[0], 0.0f);
    EXPECT_FALSE(mesh.HasRestPose());
}

// Binary files carry keywords as 16-bit ids: the animated block numbers the plain keywords around
// its own (WVERTS 4, LINKINFO 5, PARENT 20), and stored files rely on both numberings.
TEST_F(MeshAnimTest, ReadsBinaryKeywordIdsOfBothBlocks)
{
    // The two keywords inserted after VERTS move END_OF_MESH from 12 to 14. PARENT at 20 adds a
    // third step, so GENERIC_ATTRIBS goes from 18 to 21 and GENERIC_ATTRIBS_END from 30 to 33. The
    // -1 marks a keyword that the plain block does not have.
    struct Ids { int fixedAttribs, verts, parent, genericAttribs, genericAttribsEnd, endOfMesh; };
    struct Case { const char* kind; bool animated; Ids ids; };
    const Case cases[] = {
        {"plain", false, {2, 3, -1, 18, 30, 12}},
        {"animated", true, {2, 3, 20, 21, 33, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<uint8_t> bytes;
        olk::ByteWriter out(bytes);
        // Strings are stored with their terminating zero, hence the + 1. Keyword ids take 16 bits,
        // counts and floats 32.
        auto word = [&out](const char* text) { out.WriteBytes(text, std::strlen(text) + 1); };
        word("m");
        out.WriteU16(uint16_t(c.ids.fixedAttribs));
        // One attribute size follows and it is 3, so a vertex is just the three floats of its
        // position.
        out.WriteI32(1);
        out.WriteI32(3);
        out.WriteU16(uint16_t(c.ids.verts));
        out.WriteI32(1);
        for (float f : {1.0f, 2.0f, 3.0f})
            out.WriteF32(f);
        if (c.ids.parent >= 0) {
            out.WriteU16(uint16_t(c.ids.parent));
            word("hip");
        }
        out.WriteU16(uint16_t(c.ids.genericAttribs));
        out.WriteU16(uint16_t(c.ids.genericAttribsEnd));
        out.WriteU16(uint16_t(c.ids.endOfMesh));
        word("m");

        std::unique_ptr<MeshBase> mesh(c.animated ? new MeshAnim : new MeshBase);
        BinLoader loader(bytes.data(), bytes.size());
        ASSERT_EQ(mesh->Load(loader), 0);
        // An id read as another keyword would have ended the block before its last word.
        EXPECT_EQ(loader.Remaining(), 0);
        ASSERT_EQ(mesh->GetVertexCount(), 1);
        EXPECT_EQ(mesh->GetVertex(0)[2], 3.0f);
    }
}

TEST_F(MeshAnimTest, RefusesMalformedBlocksAndStaysAsItWas)
{
    const std::string link = std::string("LINKINFO LINK_TYPE SKIN BONES 1 BONE hip PIVOT ") + IDENTITY_TEXT +
                             "END_OF_BONE END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 ";
    // The first text promises a thousand million vertices and brings data for one. A link count
    // must not be negative, and an index must be below the vertex count, so 3 is refused when
    // there are 3 vertices. The last three have an unknown link type, a position of 2 floats
    // instead of 3, and a second VERTS block.
    const std::string cases[] = {
        "m " + link + "WVERTS 1000000000 0 0 0 0 END_OF_MESH m",
        "m " + link + "WVERTS 1 0 0 0 -1 END_OF_MESH m",
        "m " + link + "WVERTS 3 0 0 0 0 1 0 0 0 1 0 0 0 PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 3 "
                      "END_OF_GROUP 0 END_OF_MESH m",
        "m " + link + "WVERTS 1 0 0 0 0 PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 2 0 0 END_OF_GROUP 0",
        // Counts and values that run into the next keywords are no zeros: the vertex count, a
        // vertex's coordinates, its link count, a weight.
        "m " + link + "WVERTS 2 0 0 0 0 FIXED_VERTEX_ATTRIBS 1 3 0 END_OF_MESH m",
        "m " + link + "WVERTS END_OF_MESH m",
        "m " + link + "WVERTS 1 0 0 END_OF_MESH m",
        "m " + link + "WVERTS 1 0 0 0 END_OF_MESH m",
        "m " + link + "WVERTS 1 0 0 0 1 END_OF_MESH m",
        "m " + link + "WVERTS 1x 0 0 0 0 END_OF_MESH m",
        "m LINKINFO LINK_TYPE BENT END_OF_LINKINFO END_OF_MESH m",
        "m FIXED_VERTEX_ATTRIBS 1 2 VERTS 1 0 0 END_OF_MESH m",
        "m VERTS 1 0 0 0 0 0 0 0 0 VERTS 1 0 0 0 0 0 0 0 0 END_OF_MESH m",
    };
    MeshAnim mesh;
    // One good mesh is loaded first and then used for every bad text. Load may therefore change
    // the mesh only once the whole block has been accepted: the name, the vertices and the bones
    // must all still be those of the leg.
    ASSERT_EQ(LoadText(mesh, SkinnedMeshText()), 0);
    for (const std::string& text : cases) {
        EXPECT_EQ(LoadText(mesh, text), -1) << text;
        EXPECT_EQ(mesh.GetName(), "leg");
        EXPECT_EQ(mesh.GetVertexCount(), 4);
        EXPECT_EQ(mesh.GetLinkInfo()->GetBoneCount(), 2);
    }
}

TEST_F(MeshAnimTest, ReportsWeightedVerticesWithoutLinkInformationOrWithTooManyBones)
{
    const std::string link = std::string("LINKINFO LINK_TYPE SKIN BONES 1 BONE hip PIVOT ") + IDENTITY_TEXT +
                             "END_OF_BONE END_OF_BONES END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 1 3 ";
    // Inside a returning scope the report fails the load.
    olk::CAssertReturnScope scope;
    MeshAnim mesh;
    // The same text ends the process in the death test below, where no returning scope is active;
    // here Load comes back with -1.
    EXPECT_EQ(LoadText(mesh, "m FIXED_VERTEX_ATTRIBS 1 3 WVERTS 1 0 0 0 0 END_OF_MESH m"), -1);
    // Five links on one vertex, each with a proper weight and a known bone, so it is their number
    // that fails the load.
    EXPECT_EQ(LoadText(mesh, "m " + link + "WVERTS 1 0 0 0 5 1 hip 1 hip 1 hip 1 hip 1 hip END_OF_MESH m"), -1);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
}

// Log callback that drops each record, so the report expected in the death test is not passed on.
int IgnoreRecord(uint32_t, const char*, void*)
{
    return 0;
}

TEST(MeshAnimDeathTest, WeightedVerticesWithoutLinkInformationEndTheProcess)
{
    // EXPECT_EXIT runs the block in a child process, because the load does not return. The log
    // facility is created inside the block and so exists in that child alone.
    EXPECT_EXIT(
        {
            olk::LogFacility log(nullptr, IgnoreRecord, "test");
            MeshAnim mesh;
            LoadText(mesh, "m FIXED_VERTEX_ATTRIBS 1 3 WVERTS 1 0 0 0 0 END_OF_MESH m");
        },
        testing::ExitedWithCode(olk::ASSERT_EXIT_CODE), "");
}

TEST_F(MeshAnimTest, CopiesAreAnimatedMeshesWithTheirOwnLinks)
{
    MeshManager manager;
    // Must come before CreateMesh, which is asked for kind 1, the kind that MeshAnim reports.
    MeshAnim::RegisterWithMeshManager();
    MeshBase* mesh = manager.CreateMesh(1, 0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetKind(), 1);
    // The string and the loader are temporaries that live until the end of the whole statement, so
    // the text is still there while Load reads it.
    ASSERT_EQ(mesh->Load(*std::make_unique<TextLoader>(SkinnedMeshText().c_str())), 0);
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    auto* animated = static_cast<MeshAnim*>(mesh);
    animated->BindSkeleton(skeleton.get());
    animated->SetTime(0.5f);
    animated->UploadBuffers();

    // The copy is made while the original stands shifted by 2. It keeps the skeleton binding
    // without a BindSkeleton call of its own, but has its own link information, so the two can
    // stand at different times.
    MeshBase* copy = manager.ShareOrCopy(mesh, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetKind(), 1);
    ASSERT_NE(copy->GetLinkInfo(), mesh->GetLinkInfo());
    EXPECT_EQ(copy->GetLinkInfo()->GetBoneCount(), 2);
    // The copy skins from the same rest pose.
    auto* copied = static_cast<MeshAnim*>(copy);
    copied->SetTime(0.25f);
    copied->UploadBuffers();
    // Frame 1 on the rest position gives 0 + 1 = 1. Had the copy taken the shifted vertices as its
    // rest pose, this would be 3. The original has to stay at 2.
    EXPECT_FLOAT_EQ(copied->GetVertex(0)[0], 1.0f);
    EXPECT_FLOAT_EQ(animated->GetVertex(0)[0], 2.0f);

    std::vector<olk::CAString> names;
    copied->GetBoneNames(names);
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(copied->SetBindPose(skeleton.get(), 0.0f), 0);
    manager.ReleaseMesh(mesh, true);
    manager.ReleaseMesh(copy, true);

    // A mesh that was never loaded has no link information to tie to bones, so both calls return
    // -1.
    MeshAnim plain;
    EXPECT_EQ(plain.BindSkeleton(skeleton.get()), -1);
    EXPECT_EQ(plain.SetBindPose(skeleton.get(), 0.0f), -1);
}

// --- drawing ---------------------------------------------------------------------------------------

// The left half of the view as a red quad (position, colour), tied to "hip" as the given link.
std::string QuadText(const char* linkType)
{
    // Any link type other than NORMAL gives the skin form. That form lists two bones although its
    // vertices use the hip alone, because a skin of one bone would be read as a rigid link and
    // never be skinned.
    std::string text = "quad LINKINFO LINK_TYPE ";
    if (std::strcmp(linkType, "NORMAL") == 0)
        text += std::string("NORMAL PARENT hip PIVOT ") + IDENTITY_TEXT + "END_OF_PARENT ";
    else
        text += std::string("SKIN BONES 2 BONE hip PIVOT ") + IDENTITY_TEXT + "END_OF_BONE BONE knee PIVOT " +
                IDENTITY_TEXT + "END_OF_BONE END_OF_BONES ";
    // Four sizes, 3 0 0 4: three floats of position and four of colour per vertex, with no normal.
    text += "END_OF_LINKINFO FIXED_VERTEX_ATTRIBS 4 3 0 0 4 ";
    // x runs from -1 to 0, so a shift by 1 puts the quad on the right half, from 0 to 1.
    const char* corners[4] = {"-1 -1 0", "0 -1 0", "0 1 0", "-1 1 0"};
    if (std::strcmp(linkType, "NORMAL") == 0) {
        text += "VERTS 4 ";
        for (const char* corner : corners)
            text += std::string(corner) + " 1 0 0 1 ";
    } else {
        text += "WVERTS 4 ";
        // After the corner come the colour 1 0 0 1 and then 1 link of weight 1 to the hip. The
        // rigid form stops at the colour, since VERTS lines have no link count.
        for (const char* corner : corners)
            text += std::string(corner) + " 1 0 0 1 1 1 hip ";
    }
    return text + "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_QUADS COUNT 4 0 1 2 3 END_OF_GROUP 0 END_OF_MESH quad";
}

// Draws in a GL context, with the buffer mode taken from the extension string. Without a context
// SetUp skips and returns early, and the test body does not run.
class MeshAnimRender : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!gltest::Available())
            GTEST_SKIP() << "no GL context";
        m_arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
        VertexArrayManager::SetCurrent(&m_arrays);
        for (int& unit : m_unitMap)
            unit = -1;
        gltest::BeginFrame();
    }
    void TearDown() override { VertexArrayManager::SetCurrent(nullptr); }

    VertexArrayManager m_arrays;
    int m_unitMap[16];
};

TEST_F(MeshAnimRender, ARigidLinkCarriesTheMeshWithTheBoneMatrix)
{
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, QuadText("NORMAL")), 0);
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    mesh.BindSkeleton(skeleton.get());
    mesh.SetTime(0.25f);   // frame 1: one unit to the right, onto the right half
    mesh.Render(0, true, 3, m_unitMap, nullptr);
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    // Pixels hold red, green, blue and alpha from the top byte down: 0xFF0000FF is opaque red,
    // 0x000000FF the black background. Column 48 lies in the right half of the view, column 16 in
    // the left.
    EXPECT_EQ(gltest::PixelAt(pixels, 48, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::PixelAt(pixels, 16, 32), 0x000000FFu);
    float modelView[16];
    // GL matrices are stored by columns, so element 12 is the x translation. It would be 1 if
    // Render had left the bone matrix in place.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_EQ(modelView[12], 0.0f);   // popped again
    EXPECT_EQ(mesh.GetVertex(0)[0], -1.0f);   // the vertices themselves never move
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

TEST_F(MeshAnimRender, ASkinnedMeshIsSkinnedAgainWhenItsTimeChanged)
{
    MeshAnim mesh;
    ASSERT_EQ(LoadText(mesh, QuadText("SKIN")), 0);
    ASSERT_EQ(mesh.GetLinkInfo()->GetLinkType(), LinkInfo::LINK_SKIN);
    std::unique_ptr<Skeleton> skeleton = MakeSkeleton();
    mesh.BindSkeleton(skeleton.get());
    mesh.Render(0, true, 3, m_unitMap, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 16, 32), 0xFF0000FFu);

    mesh.SetTime(0.25f);
    // SetTime raises this flag and moves no vertices yet; Render sees it, skins the mesh and
    // lowers it again.
    EXPECT_TRUE(mesh.GetLinkInfo()->IsUpdated());
    // Without a new frame, column 16 would still be red from the first draw.
    gltest::BeginFrame();
    mesh.Render(0, true, 3, m_unitMap, nullptr);
    EXPECT_FALSE(mesh.GetLinkInfo()->IsUpdated());
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    EXPECT_EQ(gltest::PixelAt(pixels, 48, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::PixelAt(pixels, 16, 32), 0x000000FFu);

    // After the GL blocks are released the next draw shows the same pose.
    mesh.ReleaseBuffers();
    mesh.ReleaseVertexBuffer();
    gltest::BeginFrame();
    mesh.Render(0, true, 3, m_unitMap, nullptr);
    EXPECT_EQ(gltest::PixelAt(gltest::ReadPixels(), 48, 32), 0xFF0000FFu);
    EXPECT_EQ(gltest::GLErrorCode(), 0u);
}

} // namespace
