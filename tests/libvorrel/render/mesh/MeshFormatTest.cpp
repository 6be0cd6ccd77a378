/*
 * Checks that MeshBase reads and writes its MESH block as text and as binary, and that malformed
 * input makes Load return -1. The helpers wrap a loader or an output stream around Load and Save.
 * Round-trip tests chain them, from mesh to text or bytes to a second mesh, and compare the two
 * with ExpectSameMesh. Rejection tests fill a mesh with a small valid block first, or start from
 * an empty one, and then look for traces of the failed load. Attribute ids come from a lookup
 * function set statically on MeshBase, so tests that check ids keep a LookupScope alive while
 * loading.
 */
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {
// Maps attribute names to fixed ids so that the tests can predict both the ids and the sort order.
// "follower" gives 20 for semantic 6 and 21 otherwise, which makes the semantic passed by the
// loader visible in the id. Names not listed here, such as "unknown" in the fixture, get -1.
int LookupParameter(const char* name, int semantic, int, int)
{
    if (std::strcmp(name, "tangent") == 0)
        return semantic == 6 ? 9 : -1;
    if (std::strcmp(name, "light") == 0)
        return 4;
    if (std::strcmp(name, "wind") == 0)
        return 12;
    if (std::strcmp(name, "follower") == 0)
        return semantic == 6 ? 20 : 21;
    return -1;
}

// Installs LookupParameter for the lifetime of the object. The setter is static and so affects
// every mesh; the destructor puts nullptr back even when a failed ASSERT leaves the test early, so
// one test's lookup does not reach the next.
class LookupScope
{
public:
    LookupScope() { MeshBase::SetParameterLookup(LookupParameter); }
    ~LookupScope() { MeshBase::SetParameterLookup(nullptr); }
};

// Passes on the result of Load, which these tests take as 0 for success and -1 for refusal. The
// loader works from the characters of text, which outlives it here.
int LoadText(MeshBase& mesh, const std::string& text)
{
    TextLoader loader(text.c_str());
    return mesh.Load(loader);
}

// The text is copied out by its length before the stream goes out of scope. A failed save is
// recorded but does not stop the caller, which then goes on with whatever was written.
std::string SaveText(MeshBase& mesh)
{
    MDSTextOutStream out(false);
    EXPECT_EQ(mesh.Save(out), 0);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// Returns an owned copy of the stream's bytes, so that tests can cut or patch them before loading
// them again.
std::vector<uint8_t> SaveBinary(MeshBase& mesh)
{
    MDSBinOutStream out;
    EXPECT_EQ(mesh.Save(out), 0);
    return std::vector<uint8_t>(out.MemoryData(), out.MemoryData() + out.MemoryDataLength());
}

// The size goes along with the pointer, so a shortened vector looks to the loader like a block
// that ends there.
int LoadBinary(MeshBase& mesh, const std::vector<uint8_t>& bytes)
{
    BinLoader loader(bytes.data(), bytes.size());
    return mesh.Load(loader);
}

// Compares everything the round trips must preserve, floats included, without tolerance. The width
// of the indices is left out on purpose of the comparison: GetIndex gives the value whatever the
// storage. A failed ASSERT returns from this helper but not from the test that called it.
void ExpectSameMesh(const MeshBase& a, const MeshBase& b)
{
    EXPECT_EQ(a.GetName(), b.GetName());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(a.GetVertexTypeCount(i), b.GetVertexTypeCount(i)) << i;
    // Must stop here on a difference, because the memcmp below takes its length from a and would
    // run past a shorter b.
    ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
    // Bitwise comparison, stricter than ==: 0 and -0 would count as different. For the fixture it
    // covers 6 vertices of 12 floats, 288 bytes.
    EXPECT_EQ(0, std::memcmp(a.GetVertexData(), b.GetVertexData(),
                             sizeof(float) * a.GetVertexCount() * a.GetFloatsPerVertex()));
    ASSERT_EQ(a.GetGroupCount(), b.GetGroupCount());
    for (int g = 0; g < a.GetGroupCount(); ++g) {
        EXPECT_EQ(a.GetGroup(g).type, b.GetGroup(g).type);
        // Equal counts are required before the loop, which uses the count of a to index into both
        // groups.
        ASSERT_EQ(a.GetGroup(g).count, b.GetGroup(g).count);
        for (int i = 0; i < a.GetGroup(g).count; ++i)
            EXPECT_EQ(a.GetGroup(g).GetIndex(i), b.GetGroup(g).GetIndex(i));
    }
    // Guards the indexing of b's attributes in the loop below.
    ASSERT_EQ(a.GetGenericAttribs().size(), b.GetGenericAttribs().size());
    for (size_t i = 0; i < a.GetGenericAttribs().size(); ++i) {
        const MeshGenericAttrib& x = a.GetGenericAttribs()[i];
        const MeshGenericAttrib& y = b.GetGenericAttribs()[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.semantic, y.semantic);
        EXPECT_EQ(x.storageIndex, y.storageIndex);
        EXPECT_EQ(x.stateOnly, y.stateOnly);
    }
    EXPECT_EQ(a.GetStateOnlyData(), b.GetStateOnlyData());
    EXPECT_EQ(a.GetPerVertexData(), b.GetPerVertexData());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.GetBoxMax()[k], b.GetBoxMax()[k]);
        EXPECT_EQ(a.GetBoxMin()[k], b.GetBoxMin()[k]);
    }
}

// Our own MESH fixture: position, texture set 0, normal and colour, two state-only and one
// per-vertex attribute, and one group of each kind.
const char* const FIXTURE =
    "\"crate lid\"\r\n"
    "VERTEX_TYPE 1\r\n"
    "FIXED_VERTEX_ATTRIBS 4 3 2 3 4\r\n"
    "VERTS 6\r\n"
    "0 0 0  0 0  0 0 1  1 0 0 1\r\n"
    "1 0 0  1 0  0 0 1  0 1 0 1\r\n"
    "1 1 0  1 1  0 0 1  0 0 1 1\r\n"
    "0 1 0  0 1  0 0 1  1 1 1 1\r\n"
    "0.5 2.25 -1  0.5 0.5  0 1 0  0.25 0.5 0.75 1\r\n"
    "-3 1e-3 7  0 1  1 0 0  1 1 1 0.5\r\n"
    "MATERIAL_REF 3\r\n"
    "DEFAULT_COLOR 1 1 1\r\n"
    "GENERIC_ATTRIBS\r\n"
    "  GENERIC_ATTRIB\r\n"
    "    NAME \"light\"\r\n"
    "    SEMANTIC GENERIC\r\n"
    "    STATE_ONLY\r\n"
    "  GENERIC_ATTRIB_END\r\n"
    "  GENERIC_ATTRIB\r\n"
    "    NAME \"unknown\"\r\n"
    "    SEMANTIC BINORMAL\r\n"
    "    STATE_ONLY\r\n"
    "  GENERIC_ATTRIB_END\r\n"
    "  GENERIC_ATTRIB\r\n"
    "    NAME \"wind\"\r\n"
    "    SEMANTIC GENERIC\r\n"
    "    FULL_VERT_DATA\r\n"
    "  GENERIC_ATTRIB_END\r\n"
    "  GEN_ATTR_STATE_DATA 2 1 2 3 4 5 6 7 8\r\n"
    "  GEN_ATTR_VERT_DATA 1 24\r\n"
    "  0 0 0 1  1 0 0 1  2 0 0 1  3 0 0 1  4 0 0 1  5 0 0 1\r\n"
    "GENERIC_ATTRIBS_END\r\n"
    "PRIMITIVE_GEOMETRY_GROUPS 4\r\n"
    "GROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 0 2 3\r\nEND_OF_GROUP 0\r\n"
    "GROUP 1 TYPE_STRIP\r\nCOUNT 5\r\n0 1 3 2 4\r\nEND_OF_GROUP 1\r\n"
    "GROUP 2 TYPE_FAN\r\nCOUNT 4\r\n5 0 1 2\r\nEND_OF_GROUP 2\r\n"
    "GROUP 3 TYPE_QUADS\r\nCOUNT 4\r\n2 3 4 5\r\nEND_OF_GROUP 3\r\n"
    "END_OF_MESH \"crate lid\"\r\n";
}

TEST(MeshFormat, FixtureLoadsSavesToTheSameTextAndRoundTripsInBinary)
{
    // Has to exist before the load, since the ids 4 and 12, and with them the sorted order checked
    // below, come from LookupParameter.
    LookupScope lookup;
    MeshBase mesh;
    ASSERT_EQ(LoadText(mesh, FIXTURE), 0);
    EXPECT_EQ(mesh.GetName(), "crate lid");
    // Position 3, texture 2, normal 3 and colour 4 make 12; the three layout counts the fixture
    // leaves out add nothing.
    EXPECT_EQ(mesh.GetFloatsPerVertex(), 12);
    EXPECT_EQ(mesh.GetVertexCount(), 6);
    // The fixture spells this value 1e-3, so the check also covers exponents in the text form.
    EXPECT_FLOAT_EQ(mesh.GetVertex(5)[1], 0.001f);
    ASSERT_EQ(mesh.GetGroupCount(), 4);
    EXPECT_EQ(mesh.GetGroup(3).type, PT_QUADS);
    EXPECT_EQ(mesh.GetGroup(1).GetIndex(4), 4u);
    ASSERT_EQ(mesh.GetGenericAttribs().size(), 3u);
    // Sorted by id: "unknown" (-1), "light" (4), "wind" (12).
    EXPECT_EQ(mesh.GetGenericAttribs()[0].name, "unknown");
    // State-only attributes carry a negative storage index, -2 minus their slot. Slots follow the
    // order in the text, not the sorted order: "light" comes first and has slot 0, giving -2, and
    // "unknown" has slot 1, giving -3. Per-vertex attributes count up from 0, as "wind" shows.
    EXPECT_EQ(mesh.GetGenericAttribs()[0].storageIndex, -3);
    EXPECT_EQ(mesh.GetGenericAttribs()[0].semantic, GAS_BINORMAL);
    EXPECT_EQ(mesh.GetGenericAttribs()[1].storageIndex, -2);
    EXPECT_EQ(mesh.GetGenericAttribs()[2].storageIndex, 0);
    // Two state-only attributes of four floats each: "light" in slot 0 owns 1 to 4, "unknown" in
    // slot 1 owns 5 to 8.
    EXPECT_EQ(mesh.GetStateOnlyData(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // With one per-vertex attribute of four floats, vertex 5 starts at 5 * 4 = 20.
    EXPECT_EQ(mesh.GetPerVertexData()[20], 5.0f);
    // Both bounds come from the last vertex, (-3, 0.001, 7), so the box must cover the vertices up
    // to the end.
    EXPECT_EQ(mesh.GetBoxMin()[0], -3.0f);
    EXPECT_EQ(mesh.GetBoxMax()[2], 7.0f);

    const std::string saved = SaveText(mesh);
    MeshBase reloaded;
    ASSERT_EQ(LoadText(reloaded, saved), 0);
    ExpectSameMesh(mesh, reloaded);
    // The second save is compared with the first save and not with FIXTURE, whose spacing and
    // number spellings need not be those of the writer.
    EXPECT_EQ(SaveText(reloaded), saved);

    const std::vector<uint8_t> binary = SaveBinary(mesh);
    MeshBase fromBinary;
    ASSERT_EQ(LoadBinary(fromBinary, binary), 0);
    ExpectSameMesh(mesh, fromBinary);
    EXPECT_EQ(SaveBinary(fromBinary), binary);
}

// Builds meshes through the interface instead of parsing them, so that layouts with gaps are
// covered too: colour without texture or normal, all seven components at once (21 floats), and the
// last component with empty ones before it.
TEST(MeshFormat, LayoutsRoundTrip)
{
    const int layouts[][7] = {{3, 0, 0, 0, 0, 0, 0}, {3, 2, 3, 0, 0, 0, 0}, {3, 0, 0, 4, 0, 0, 0},
                              {3, 2, 3, 4, 2, 3, 4}, {3, 0, 3, 0, 0, 0, 2}};
    for (const auto& layout : layouts) {
        MeshBase mesh;
        mesh.SetName("layout");
        // The layout comes before the vertices because it decides how many floats AddVertex takes
        // from the pointer.
        mesh.SetVertexType(layout);
        mesh.ReserveVertices(3);
        std::vector<float> vertex(static_cast<size_t>(mesh.GetFloatsPerVertex()));
        for (int v = 0; v < 3; ++v) {
            // Multiples of a quarter are exact in a float and short in decimal, so the bitwise
            // comparison after a trip through text is fair. Vertex 1, float 2 gets (10 + 2) * 0.25
            // = 3.
            for (size_t k = 0; k < vertex.size(); ++k)
                vertex[k] = static_cast<float>(v * 10 + k) * 0.25f;
            mesh.AddVertex(vertex.data());
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        group.Resize(3);
        // Indices run 2, 1, 0, so that they differ from their own positions at both ends and a
        // reader that numbers them afresh is caught.
        for (int i = 0; i < 3; ++i)
            group.SetIndex(i, static_cast<uint32_t>(2 - i));
        mesh.ReserveGroups(1);
        mesh.SetGroupMove(group, 0);
        MeshBase text, binary;
        ASSERT_EQ(LoadText(text, SaveText(mesh)), 0);
        ASSERT_EQ(LoadBinary(binary, SaveBinary(mesh)), 0);
        ExpectSameMesh(mesh, text);
        ExpectSameMesh(mesh, binary);
    }
}

// Covers what a block means when parts of it are left out.
TEST(MeshFormat, DefaultsOfTheBlock)
{
    MeshBase eight;
    // Without FIXED_VERTEX_ATTRIBS a vertex takes eight floats, so the numbers 1 to 8 make up one
    // vertex.
    ASSERT_EQ(LoadText(eight, "m VERTS 1 1 2 3 4 5 6 7 8 END_OF_MESH m"), 0);
    EXPECT_EQ(eight.GetFloatsPerVertex(), 8);
    EXPECT_EQ(eight.GetVertex(0)[7], 8.0f);

    MeshBase none;
    // A layout with zero counts is not the same as no layout: it leaves the three position floats.
    ASSERT_EQ(LoadText(none, "m FIXED_VERTEX_ATTRIBS 0 VERTS 1 1 2 3 END_OF_MESH m"), 0);
    EXPECT_EQ(none.GetFloatsPerVertex(), 3);

    MeshBase unnamed;
    // rfind with start position 0 can match at the beginning alone, which makes this a "starts
    // with" test. The placeholder name is written into the output, so the mesh read back below
    // really carries it.
    EXPECT_EQ(SaveText(unnamed).rfind("\"noname mesh\"", 0), 0u);
    MeshBase reread;
    ASSERT_EQ(LoadText(reread, SaveText(unnamed)), 0);
    EXPECT_EQ(reread.GetName(), "noname mesh");

    // An unknown keyword ends the block and keeps what was read.
    MeshBase early;
    // There is no END_OF_MESH here either, so a result of 0 does not prove that the whole block
    // was read.
    ASSERT_EQ(LoadText(early, "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 1 2 3 GROUP_NEIGHBORS 5"), 0);
    EXPECT_EQ(early.GetVertexCount(), 1);
}

// "tangent" is looked up with semantic 6 and gets 9. "follower" states no semantic, yet its id 20
// shows that 6 was passed on to its lookup too, while the semantic stored with it stays
// GAS_GENERIC. VERTS 0 keeps the block free of attribute data.
TEST(MeshFormat, AttributeWithoutSemanticInheritsTheLookupSemantic)
{
    LookupScope lookup;
    MeshBase mesh;
    ASSERT_EQ(LoadText(mesh,
                       "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 0 GENERIC_ATTRIBS "
                       "GENERIC_ATTRIB NAME tangent SEMANTIC TANGENT GENERIC_ATTRIB_END "
                       "GENERIC_ATTRIB NAME follower GENERIC_ATTRIB_END GENERIC_ATTRIBS_END END_OF_MESH m"),
              0);
    ASSERT_EQ(mesh.GetGenericAttribs().size(), 2u);
    EXPECT_EQ(mesh.GetGenericAttribs()[0].id, 9);
    EXPECT_EQ(mesh.GetGenericAttribs()[1].id, 20);   // looked up with semantic 6
    EXPECT_EQ(mesh.GetGenericAttribs()[1].semantic, GAS_GENERIC);
}

// The limit lies between the two counts. With 65536 vertices the largest index is 65535, which
// fits 16 bits; one vertex more brings in index 65536, which does not.
TEST(MeshFormat, IndexWidthFollowsTheVertexCount)
{
    for (int vertices : {65536, 65537}) {
        SCOPED_TRACE(vertices);
        MeshBase mesh;
        // The temporary array ends with this statement, so its pointer is good for the duration of
        // the call and no longer.
        mesh.SetVertexType(std::array<int, 7>{3, 0, 0, 0, 0, 0, 0}.data());
        mesh.ReserveVertices(vertices);
        for (int v = 0; v < vertices; ++v) {
            const float p[3] = {static_cast<float>(v), 0, 0};
            mesh.AddVertex(p);
        }
        PrimitiveGroup group;
        group.type = PT_LIST;
        // The source group has four-byte indices in both rounds, so the two-byte result for 65536
        // vertices shows that the loaded width follows the vertex count and not the width held
        // before saving.
        group.indexSize = 4;
        group.Resize(3);
        group.SetIndex(0, 0);
        group.SetIndex(1, static_cast<uint32_t>(vertices - 2));
        group.SetIndex(2, static_cast<uint32_t>(vertices - 1));
        mesh.ReserveGroups(1);
        mesh.SetGroupMove(group, 0);
        MeshBase binary;
        ASSERT_EQ(LoadBinary(binary, SaveBinary(mesh)), 0);
        EXPECT_EQ(binary.GetGroup(0).indexSize, vertices > 65536 ? 4 : 2);
        // Index 65536 cut to 16 bits would come back as 0, which makes the last index the one
        // worth checking.
        EXPECT_EQ(binary.GetGroup(0).GetIndex(2), static_cast<uint32_t>(vertices - 1));
    }
}

// Crafted blocks fail cleanly and leave the mesh as it was.
TEST(MeshFormat, RejectsCraftedBlocks)
{
    struct Case { const char* name; const char* text; };
    // With three vertices the valid indices are 0 to 2, so 3 and -1 are both refused. Counts must
    // be held against the input that is left before memory is set aside for them; 2147483647
    // vertices of the default eight floats would also overflow an int. Inside GENERIC_ATTRIBS the
    // end of the input is an error, whereas the block itself may end early.
    const Case cases[] = {
        {"index past the vertex count",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_LIST COUNT 3 0 1 3 END_OF_GROUP 0 END_OF_MESH m"},
        {"negative index",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_LIST COUNT 3 0 1 -1 END_OF_GROUP 0 END_OF_MESH m"},
        {"vertex count larger than the file", "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 1000000000 0 0 0"},
        {"vertex count overflowing", "m VERTS 2147483647 1 2 3"},
        {"negative vertex count", "m VERTS -4 END_OF_MESH m"},
        {"group count larger than the file", "m VERTS 0 PRIMITIVE_GEOMETRY_GROUPS 900000000 END_OF_MESH m"},
        {"index count larger than the file",
         "m VERTS 0 PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 300000000 0 0 0"},
        {"group index past the count",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 1 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 1 END_OF_MESH m"},
        {"group without a count of groups",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0"},
        {"group of no known type",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 COUNT 3 0 1 2 END_OF_GROUP 0 END_OF_MESH m"},
        {"list count not a multiple of three",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_LIST COUNT 4 0 1 2 0 END_OF_GROUP 0 END_OF_MESH m"},
        {"quads count not a multiple of four",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_QUADS COUNT 3 0 1 2 END_OF_GROUP 0 END_OF_MESH m"},
        {"more than seven layout counts", "m FIXED_VERTEX_ATTRIBS 8 3 0 0 0 0 0 0 0 VERTS 0 END_OF_MESH m"},
        {"position of two floats", "m FIXED_VERTEX_ATTRIBS 1 2 VERTS 1 0 0 END_OF_MESH m"},
        {"colour of three floats", "m FIXED_VERTEX_ATTRIBS 4 3 0 0 3 VERTS 0 END_OF_MESH m"},
        {"second VERTS", "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 0 0 0 VERTS 1 0 0 0 END_OF_MESH m"},
        {"layout after the vertices", "m VERTS 0 FIXED_VERTEX_ATTRIBS 1 3 END_OF_MESH m"},
        {"end of input in GENERIC_ATTRIBS", "m VERTS 0 GENERIC_ATTRIBS GENERIC_ATTRIB NAME x"},
        {"end of input after GENERIC_ATTRIBS", "m VERTS 0 GENERIC_ATTRIBS"},
        {"per-vertex data before the vertices",
         "m FIXED_VERTEX_ATTRIBS 1 3 GENERIC_ATTRIBS GENERIC_ATTRIB NAME w FULL_VERT_DATA GENERIC_ATTRIB_END "
         "GEN_ATTR_VERT_DATA 1 0 GENERIC_ATTRIBS_END VERTS 1 0 0 0 END_OF_MESH m"},
        {"state data larger than the file",
         "m VERTS 0 GENERIC_ATTRIBS GENERIC_ATTRIB NAME a STATE_ONLY GENERIC_ATTRIB_END "
         "GENERIC_ATTRIB NAME b STATE_ONLY GENERIC_ATTRIB_END GEN_ATTR_STATE_DATA 2 1 2"},
        {"empty input", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBase mesh;
        // The mesh starts with content of its own, so a load that fails halfway but has already
        // replaced the name or the vertices is noticed.
        ASSERT_EQ(LoadText(mesh, "kept FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 4 5 6 END_OF_MESH kept"), 0);
        EXPECT_EQ(LoadText(mesh, c.text), -1);
        EXPECT_EQ(mesh.GetName(), "kept");
        EXPECT_EQ(mesh.GetVertexCount(), 1);
        EXPECT_EQ(mesh.GetVertex(0)[2], 6.0f);
    }
}

// A count larger than the values written runs into the next keywords (or the end of the input);
// read as zeros they would end the block "successfully" with junk values and no groups.
TEST(MeshFormat, RejectsTextCountsRunningIntoTheNextKeyword)
{
    struct Case { const char* name; const char* text; };
    // In the first case two vertices of eight floats need 16 numbers but 8 follow, so the ninth
    // read meets PRIMITIVE_GEOMETRY_GROUPS. The others run short in the same way in indices,
    // layout counts and attribute data, where one attribute takes four floats per vertex, or four
    // in total when state-only.
    const Case cases[] = {
        {"vertices with texture coordinates and normals",
         "m FIXED_VERTEX_ATTRIBS 3 3 2 3 VERTS 2 0 0 0 0 0 0 0 1 "
         "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 0 0 END_OF_GROUP 0 END_OF_MESH m"},
        {"positions only",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 "
         "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 0 END_OF_GROUP 0 END_OF_MESH m"},
        {"vertices running past the end into a comment",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 2 0 0 0 ; the second vertex is missing here\r\n"},
        {"vertex count itself a keyword",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS PRIMITIVE_GEOMETRY_GROUPS 0 END_OF_MESH m"},
        {"group indices",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_LIST COUNT 6 0 1 2 END_OF_GROUP 0 END_OF_MESH m"},
        {"index count itself a keyword",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 3 0 0 0 1 0 0 0 1 0 PRIMITIVE_GEOMETRY_GROUPS 1 "
         "GROUP 0 TYPE_LIST COUNT END_OF_GROUP 0 END_OF_MESH m"},
        {"layout counts",
         "m FIXED_VERTEX_ATTRIBS 3 3 2 VERTS 1 0 0 0 0 0 END_OF_MESH m"},
        {"per-vertex attribute data",
         "m FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 0 0 0 GENERIC_ATTRIBS GENERIC_ATTRIB NAME w FULL_VERT_DATA "
         "GENERIC_ATTRIB_END GEN_ATTR_VERT_DATA 1 4 1 0 0 GENERIC_ATTRIBS_END END_OF_MESH m"},
        {"state-only attribute data",
         "m VERTS 0 GENERIC_ATTRIBS GENERIC_ATTRIB NAME s STATE_ONLY GENERIC_ATTRIB_END "
         "GEN_ATTR_STATE_DATA 1 1 2 3 GENERIC_ATTRIBS_END END_OF_MESH m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBase mesh;
        ASSERT_EQ(LoadText(mesh, "kept FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 4 5 6 END_OF_MESH kept"), 0);
        EXPECT_EQ(LoadText(mesh, c.text), -1);
        EXPECT_EQ(mesh.GetName(), "kept");
        EXPECT_EQ(mesh.GetVertexCount(), 1);
        // EXPECT_EQ above does not end the test, so the count is tested again before vertex 0 is
        // read.
        if (mesh.GetVertexCount() > 0) {
            EXPECT_EQ(mesh.GetVertex(0)[2], 6.0f);
        }
    }
}

// The number check takes every spelling of a number the text form uses.
TEST(MeshFormat, TextNumbersInEverySpellingStillLoad)
{
    // The nine numbers form the vertices (1, 0.5, -25), (1, 2000, -0) and (inf, -inf, 7). They
    // cover a leading plus, a missing digit on either side of the point, both cases of the
    // exponent letter and of infinity, and signed counts and indices. The finite values are exact
    // in a float, so plain equality works.
    MeshBase mesh;
    ASSERT_EQ(LoadText(mesh, "m FIXED_VERTEX_ATTRIBS +1 3 VERTS +3 +1 .5 -2.5E+1  1. 2e3 -0  inf -INF 7 "
                             "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 +0 1 2 END_OF_GROUP 0 "
                             "END_OF_MESH m"),
              0);
    ASSERT_EQ(mesh.GetVertexCount(), 3);
    EXPECT_EQ(mesh.GetVertex(0)[0], 1.0f);
    EXPECT_EQ(mesh.GetVertex(0)[1], 0.5f);
    EXPECT_EQ(mesh.GetVertex(0)[2], -25.0f);
    EXPECT_EQ(mesh.GetVertex(1)[0], 1.0f);
    EXPECT_EQ(mesh.GetVertex(1)[1], 2000.0f);
    EXPECT_EQ(mesh.GetVertex(2)[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(mesh.GetVertex(2)[1], -std::numeric_limits<float>::infinity());
    ASSERT_EQ(mesh.GetGroupCount(), 1);
    EXPECT_EQ(mesh.GetGroup(0).GetIndex(2), 2u);
}

TEST(MeshFormat, RejectsTruncatedAndLyingBinaryBlocks)
{
    MeshBase mesh;
    ASSERT_EQ(LoadText(mesh, FIXTURE), 0);
    const std::vector<uint8_t> bytes = SaveBinary(mesh);
    // Every cut inside the vertices or the indices of a group leaves counts larger than what is
    // left (the vertices end at byte 338: a cut there is a block that simply ends early).
    ASSERT_EQ(bytes.size(), 677u);
    // The cuts fall at 169, 336 and 653. The first two are inside the vertices, the second just
    // two bytes before their end, so that the last float is incomplete.
    for (size_t cut : {bytes.size() / 4, bytes.size() / 2 - 2, bytes.size() - 24}) {
        SCOPED_TRACE(cut);
        MeshBase target;
        const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(LoadBinary(target, truncated), -1);
        EXPECT_EQ(target.GetVertexCount(), 0);
    }
    // The vertex count just after its keyword, raised to a lie.
    std::vector<uint8_t> lying = bytes;
    // The name is stored with a closing zero byte: 9 + 1 = 10.
    const size_t nameEnd = std::strlen("crate lid") + 1;
    // FIXED_VERTEX_ATTRIBS (2) + 8 ints, then VERTS (2) and its count.
    const size_t countAt = nameEnd + 2 + 8 * 4 + 2;
    ASSERT_EQ(lying[countAt], 6);
    // Numbers are stored low byte first, so this sets the top byte and turns 6 into 0x40000006, or
    // 1073741830, which is still positive. At 48 bytes per vertex the total wraps in 32 bits to
    // 288, exactly the true size, so a check done in 32 bits would let it through.
    lying[countAt + 3] = 0x40;
    MeshBase target;
    EXPECT_EQ(LoadBinary(target, lying), -1);
}

// Groups may come before the vertices: they keep every index they name and take the width the
// whole vertex count asks for.
TEST(MeshFormat, GroupsBeforeManyVerticesKeepTheirIndices)
{
    // Index 65536 is named before any vertex count is known, so indices can be judged and narrowed
    // at the earliest once the vertices have been read.
    std::string text = "m FIXED_VERTEX_ATTRIBS 1 3 PRIMITIVE_GEOMETRY_GROUPS 2 "
                       "GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0 "
                       "GROUP 1 TYPE_LIST COUNT 3 0 65535 65536 END_OF_GROUP 1 VERTS 65537 ";
    for (int v = 0; v < 65537; ++v)
        text += std::to_string(v) + " 0 0\n";
    text += "END_OF_MESH m";
    MeshBase mesh;
    TextLoader loader(text.c_str());
    ASSERT_EQ(mesh.Load(loader), 0);
    ASSERT_EQ(mesh.GetGroupCount(), 2);
    // Group 0 uses nothing above index 2 and still gets four bytes: the width belongs to the mesh,
    // not to the largest index in a group.
    EXPECT_EQ(mesh.GetGroup(0).indexSize, 4);
    EXPECT_EQ(mesh.GetGroup(0).GetIndex(2), 2u);
    EXPECT_EQ(mesh.GetGroup(1).indexSize, 4);
    EXPECT_EQ(mesh.GetGroup(1).GetIndex(2), 65536u);

    // With fewer vertices the large index is past them.
    std::string few = text.substr(0, text.find("VERTS")) + "VERTS 3 0 0 0 1 0 0 0 1 0 END_OF_MESH m";
    TextLoader fewLoader(few.c_str());
    MeshBase small;
    EXPECT_EQ(small.Load(fewLoader), -1);
}

namespace {

// Positions are three floats in every mesh, in text and in binary form; any other count is refused
// and the mesh keeps what it held.
TEST(MeshFormat, PositionsOfOtherThanThreeFloatsAreRefused)
{
    MeshBase source;
    ASSERT_EQ(LoadText(source, FIXTURE), 0);
    const std::vector<uint8_t> bytes = SaveBinary(source);
    // FIXED_VERTEX_ATTRIBS (2 bytes), then the number of counts and the position count.
    const size_t positionAt = std::strlen("crate lid") + 1 + 2 + 4;
    ASSERT_EQ(bytes[positionAt], 3);

    // Count 3 is the control: it runs through the same text and the same patch and has to load.
    for (int count : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(count);
        const int expected = count == 3 ? 0 : -1;
        MeshBase text;
        ASSERT_EQ(LoadText(text, "kept FIXED_VERTEX_ATTRIBS 1 3 VERTS 1 4 5 6 END_OF_MESH kept"), 0);
        // Five numbers follow the vertex count, enough for the largest position tried, so counts 4
        // and 5 are refused for the layout and not for missing values. With 3, the numbers 4 and 5
        // are left over and the load must still return 0.
        const std::string block = "m FIXED_VERTEX_ATTRIBS 2 " + std::to_string(count) +
                                  " 0 VERTS 1 1 2 3 4 5 END_OF_MESH m";
        EXPECT_EQ(LoadText(text, block), expected);
        if (expected < 0) {
            EXPECT_EQ(text.GetName(), "kept");
            EXPECT_EQ(text.GetVertexCount(), 1);
        }

        std::vector<uint8_t> patched = bytes;
        // Changing the low byte is enough for these small counts. For 3 it writes back what was
        // there, so the bytes load as saved.
        patched[positionAt] = static_cast<uint8_t>(count);
        MeshBase binary;
        if (expected < 0)
            EXPECT_EQ(LoadBinary(binary, patched), -1);
        else
            EXPECT_EQ(LoadBinary(binary, patched), 0);
    }
}

} // namespace
