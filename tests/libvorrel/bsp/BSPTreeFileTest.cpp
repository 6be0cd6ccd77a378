/*
 * Saves a small dressed-up cube tree, reads it back and compares the two field by field, as text
 * and as binary, in three save modes. SaveText, SaveBinary and LoadText pass the tree through
 * memory, and ExpectSameTrees with the recursive ExpectSameNodes holds what each mode has to keep.
 * Mode 0 keeps planes, materials and outlines, mode 1 adds node boxes and surfaces, and mode 2
 * adds points, edges and cell polygons. The other tests look at the written text itself, at items
 * the reader tolerates, and at malformed input that must not disturb a tree already loaded.
 */
#include "libvorrel/bsp/BSPTree.h"

#include "BSPTestShapes.h"
#include "BSPTestTrees.h"

#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <string>

using namespace bsptest;

namespace {

// A failed save is recorded but does not end the test, so the text is still fetched. A stream
// without text gives an empty string, since a std::string must not be built from a null pointer.
std::string SaveText(const BSPTree& tree, int mode)
{
    MDSTextOutStream out(false);
    EXPECT_EQ(tree.Save(out, mode), 0);
    return out.MemoryText() ? out.MemoryText() : "";
}

// Copies the bytes, because the stream they sit in ends with this function.
std::vector<uint8_t> SaveBinary(const BSPTree& tree, int mode)
{
    MDSBinOutStream out;
    EXPECT_EQ(tree.Save(out, mode), 0);
    return std::vector<uint8_t>(out.MemoryData(), out.MemoryData() + out.MemoryDataLength());
}

int LoadText(BSPTree& tree, const std::string& text)
{
    TextLoader loader(text.c_str());
    return tree.Load(loader);
}

// The cube of the query tests with surfaces, an outline and a few polygon flags worth keeping.
std::unique_ptr<BSPTree> DressedCube()
{
    auto tree = CubeTree();
    std::vector<const BSPNode*> leaves;
    CollectLeaves(tree->root.get(), leaves);
    BSPNode* solid = const_cast<BSPNode*>(FindLeaf(*tree, Vector3(0, 0, 0)));
    // Flag bits share a word with the plane and edge indices. Setting one of each makes the mode 2
    // comparison fail if a writer or reader masks them off.
    solid->polyhedron[2].plane |= BSP_PLANE_NOT_REAL;
    solid->polyhedron[3].edges[1] |= BSP_EDGE_REVERSED;
    solid->outlines.push_back({2u, 44, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
    BSPSurface drawn;
    drawn.mesh = 3;
    // The int32_t picks the stream id alternative of the owner variant, which the text form writes
    // as STREAM_ID 17.
    drawn.owner = int32_t(17);
    // The flag is bit 31 of the index word, so 12 with it set comes out as -2147483636 when
    // written as a signed number.
    drawn.firstIndex = 12u | BSPSurface::CLASS_FLAG;
    drawn.indexCount = 9;
    // The surface's own index buffer is not carried through a save; after loading, ExpectSameNodes
    // wants a null pointer here.
    drawn.ownIndices = std::make_unique<BSPIndexBuffer>(2, 9);
    solid->surfaces.push_back(std::move(drawn));
    BSPSurface object;
    solid->surfaces.push_back(std::move(object));
    // Assigned rather than or-ed, so this clip bit is the root's sole flag.
    tree->root->flags = BSP_NODE_CLIP_TEST;
    tree->root->center.Set(1, 2, 3);
    tree->root->halfDiag.Set(300, 400, 0);
    tree->box.min.Set(-100, -100, -100);
    tree->box.max.Set(100, 100, 100);
    return tree;
}

// Walks both trees in step, with a as the source and b as the loaded copy. Whatever the mode
// leaves out must be empty in b, not merely ignored. A failed ASSERT leaves just the current call,
// so a parent still goes on to its next child; the size and null checks protect the indexing and
// dereferencing that follow them in the same call.
void ExpectSameNodes(const BSPNode& a, const BSPNode& b, bool withBoxes, bool withPolyhedra)
{
    EXPECT_EQ(a.plane, b.plane);
    EXPECT_EQ(a.type, b.type);
    ASSERT_EQ(a.planeMaterials.size(), b.planeMaterials.size());
    for (size_t i = 0; i < a.planeMaterials.size(); ++i) {
        EXPECT_EQ(a.planeMaterials[i].plane, b.planeMaterials[i].plane);
        EXPECT_EQ(a.planeMaterials[i].material, b.planeMaterials[i].material);
    }
    ASSERT_EQ(a.outlines.size(), b.outlines.size());
    for (size_t i = 0; i < a.outlines.size(); ++i) {
        EXPECT_EQ(a.outlines[i].plane, b.outlines[i].plane);
        EXPECT_EQ(a.outlines[i].material, b.outlines[i].material);
        ASSERT_EQ(a.outlines[i].points.size(), b.outlines[i].points.size());
        // With equal counts, a matching last point shows that the reader kept its place to the end
        // of the list.
        EXPECT_FALSE(VectorsDiffer(a.outlines[i].points.back(), b.outlines[i].points.back()));
    }
    if (withBoxes) {
        // Of the node flags, just the two clip bits are expected to come back; a may carry others
        // that are masked off here.
        EXPECT_EQ(a.flags & (BSP_NODE_CLIP_TEST | BSP_NODE_CLIP_NONE), b.flags);
        if (a.HasBox()) {
            EXPECT_FALSE(VectorsDiffer(a.center, b.center));
            EXPECT_FALSE(VectorsDiffer(a.halfDiag, b.halfDiag));
            // Checked against b's own halfDiag and not against a.radius, because DressedCube
            // changes the root's halfDiag without touching its radius. For that root the loaded
            // value is 500, from (300, 400, 0).
            EXPECT_FLOAT_EQ(b.radius, b.halfDiag.Length());
        }
        ASSERT_EQ(a.surfaces.size(), b.surfaces.size());
        for (size_t i = 0; i < a.surfaces.size(); ++i) {
            EXPECT_EQ(a.surfaces[i].mesh, b.surfaces[i].mesh);
            EXPECT_EQ(a.surfaces[i].owner, b.surfaces[i].owner);
            EXPECT_EQ(a.surfaces[i].firstIndex, b.surfaces[i].firstIndex);
            EXPECT_EQ(a.surfaces[i].indexCount, b.surfaces[i].indexCount);
            EXPECT_EQ(b.surfaces[i].ownIndices, nullptr);   // read back: the mesh's own buffer
        }
    } else {
        EXPECT_EQ(b.flags, 0u);
        EXPECT_TRUE(b.surfaces.empty());
    }
    // Cell polygons are expected at leaves. An inner node must come back without them even in mode
    // 2.
    if (withPolyhedra && a.IsLeaf()) {
        ASSERT_EQ(a.polyhedron.size(), b.polyhedron.size());
        for (size_t i = 0; i < a.polyhedron.size(); ++i) {
            EXPECT_EQ(a.polyhedron[i].plane, b.polyhedron[i].plane);
            EXPECT_EQ(a.polyhedron[i].edges, b.polyhedron[i].edges);
        }
    } else {
        EXPECT_TRUE(b.polyhedron.empty());
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(a.children[i] == nullptr, b.children[i] == nullptr);
        if (a.children[i])
            ExpectSameNodes(*a.children[i], *b.children[i], withBoxes, withPolyhedra);
    }
}

// The argument order matters: the checks for stale cells, cleared flags and the recomputed radius
// are made on b, the loaded tree.
void ExpectSameTrees(const BSPTree& a, const BSPTree& b, int mode)
{
    ASSERT_EQ(a.planeCount, b.planeCount);
    for (int i = 0; i < a.planeCount; ++i) {
        EXPECT_FALSE(VectorsDiffer(a.planes[size_t(i)].normal, b.planes[size_t(i)].normal));
        // Compared exactly, so the text form has to carry enough digits to give back the same
        // float.
        EXPECT_EQ(a.planes[size_t(i)].d, b.planes[size_t(i)].d);
    }
    EXPECT_FALSE(VectorsDiffer(a.box.min, b.box.min));
    EXPECT_FALSE(VectorsDiffer(a.box.max, b.box.max));
    // A loaded tree marks its cells stale even in mode 2, where the polygons came with it.
    EXPECT_TRUE(b.cellsStale);
    EXPECT_EQ(b.leafTypeCount, a.root->MaxLeafType());
    if (mode >= 2) {
        ASSERT_EQ(a.points.size(), b.points.size());
        ASSERT_EQ(a.edges.size(), b.edges.size());
        EXPECT_EQ(a.edges.back().second, b.edges.back().second);
    } else {
        EXPECT_TRUE(b.points.empty());
        EXPECT_TRUE(b.edges.empty());
    }
    ExpectSameNodes(*a.root, *b.root, mode >= 1, mode >= 2);
}

} // namespace

TEST(BSPTreeFile, EveryModeSurvivesTextAndBinary)
{
    auto tree = DressedCube();
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        BSPTree fromText;
        ASSERT_EQ(LoadText(fromText, SaveText(*tree, mode)), 0);
        ExpectSameTrees(*tree, fromText, mode);

        const std::vector<uint8_t> bytes = SaveBinary(*tree, mode);
        BinLoader loader(bytes.data(), bytes.size());
        // Loading the binary form into the derived tree also shows that the reader creates nodes
        // through the tree's own class and not as plain BSPNode.
        BSPTreeWithEdges fromBinary;
        ASSERT_EQ(fromBinary.Load(loader), 0);
        ExpectSameTrees(*tree, fromBinary, mode);
        // The edge variant reads its own kind of node.
        EXPECT_NE(dynamic_cast<BSPNodeWithEdges*>(fromBinary.root.get()), nullptr);
    }
}

// Checks the text directly, because a writer and a reader that share a mistake would still agree
// in a round trip.
TEST(BSPTreeFile, TextLayoutAndOptionalItems)
{
    auto tree = DressedCube();
    const std::string text = SaveText(*tree, 1);
    // A search with rfind from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("BSPTREE\r\nBOUNDBOX -100 -100 -100 100 100 100\r\nPLANES 6\r\n", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("INDEX -2147483636"), std::string::npos);    // bit 31 kept whole
    EXPECT_NE(text.find("STREAM_ID 17"), std::string::npos);
    EXPECT_EQ(text.find("POLYHEDR"), std::string::npos);
    // The object record (mesh -1, no owner) has neither INDEX nor STREAM_ID.
    const size_t object = text.find("OPTIMIZED_MESHES_ID -1");
    ASSERT_NE(object, std::string::npos);
    // A key missing from the rest of the text gives npos and a key of a later surface lies beyond
    // end, so both pass as greater. Were END_OF_SURFACE itself missing, end would be npos and the
    // comparisons would fail.
    const size_t end = text.find("END_OF_SURFACE", object);
    EXPECT_GT(text.find("INDEX", object), end);
    EXPECT_GT(text.find("STREAM_ID", object), end);
    EXPECT_EQ(SaveText(*tree, 0).find("CLIP_TYPE"), std::string::npos);

    // No planes: no PLANES block; a tree without a root writes nothing.
    BSPTree single;
    single.root = single.CreateNode();
    const std::string bare = SaveText(single, 1);
    EXPECT_EQ(bare.find("PLANES"), std::string::npos);
    BSPTree loaded;
    ASSERT_EQ(LoadText(loaded, bare), 0);
    EXPECT_EQ(loaded.planeCount, 0);
    BSPTree empty;
    MDSTextOutStream out(false);
    EXPECT_EQ(empty.Save(out, 1), -1);
}

// CLIP_TYPE 2 sets BSP_NODE_CLIP_NONE, and the later value 7 leaves that in place. ID,
// REND_MODE_TYPE and HIDDEN are read past without failing the load. The text also uses bare line
// feeds where the writer puts out carriage returns as well.
TEST(BSPTreeFile, ReaderDropsExtraSurfaceKeysAndOddClipTypes)
{
    const char* const text =
        "BSPTREE\nBOUNDBOX 0 0 0 1 1 1\nPLANES 1\nPLANE 0 0 1 -5\nEND_OF_PLANES\n"
        "BSPNODE\nPLANE_NUM 0\nID 9\nCLIP_TYPE 2\nCENTER 0 0 0\nHALF_DIAG 3 4 0\nCLIP_TYPE 7\n"
        "CHILD0\nBSPNODE\nPLANE_NUM -1\nTYPE 0\nEND_OF_BSPNODE\n"
        "CHILD1\nBSPNODE\nPLANE_NUM -1\nTYPE 4\nSURFACES 1\nSURFACE\nOPTIMIZED_MESHES_ID 0\nREND_MODE_TYPE 3\n"
        "HIDDEN TRUE\nINDEX 6\nNUM_INDICES 3\nEND_OF_SURFACE\nEND_OF_SURFACES\nEND_OF_BSPNODE\n"
        "END_OF_BSPNODE\nEND_OF_BSPTREE\n";
    BSPTree tree;
    ASSERT_EQ(LoadText(tree, text), 0);
    EXPECT_EQ(tree.root->flags, BSP_NODE_CLIP_NONE);
    // The text holds no radius; 5 follows from the half diagonal (3, 4, 0) as the root of 9 + 16.
    EXPECT_FLOAT_EQ(tree.root->radius, 5.0f);
    // This is the highest leaf type in the text and not the number of different types, which are
    // just 0 and 4 here.
    EXPECT_EQ(tree.leafTypeCount, 4);
    ASSERT_EQ(tree.root->children[1]->surfaces.size(), 1u);
    EXPECT_EQ(tree.root->children[1]->surfaces[0].firstIndex, 6u);
    EXPECT_EQ(tree.planeHash, nullptr);
}

// Each bad text is loaded over a tree that was read correctly just before, and the result is
// compared with the original in full. Load therefore must not leave any part of a failed parse in
// the tree, even when the error comes after valid planes, points and edges.
TEST(BSPTreeFile, MalformedTreesFailAndLeaveTheTreeAsItWas)
{
    // Two planes make 0 and 1 the valid plane indices; the cases below use 2, 3 and 7 to go past
    // them.
    const std::string planes = "BSPTREE\nPLANES 2\nPLANE 0 0 1 0\nPLANE 1 0 0 0\nEND_OF_PLANES\n";
    // The second child is left open: of the END_OF_BSPNODE lines a case adds, the first closes
    // this child and the next closes the parent.
    const std::string leafs = "CHILD0\nBSPNODE\nPLANE_NUM -1\nEND_OF_BSPNODE\nCHILD1\nBSPNODE\nPLANE_NUM -1\nTYPE 1\n";
    // Two points and one edge, so 0 is the sole valid edge index and a polygon naming edge 5 must
    // be refused.
    const std::string points = "POINTS 2\n0 0 0\n1 1 1\nEND_OF_POINTS\nEDGES 1\n0 1\nEND_OF_EDGES\n";
    const std::string cases[] = {
        "BSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",                                   // wrong first token
        planes + "BSPNODE\nPLANE_NUM 2\n" + leafs + "END_OF_BSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        "BSPTREE\nPLANES 1\nPLANE 0 0 1 0\nPLANE 1 0 0 0\nEND_OF_PLANES\nBSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        "BSPTREE\nPLANES 2\nPLANE 0 0 1 0\nEND_OF_PLANES\nBSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nPLANE_NUM 0\nCHILD0\nBSPNODE\nPLANE_NUM -1\nBOGUS 3\nEND_OF_BSPNODE\n"
                 "CHILD1\nBSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",         // broken child
        planes + "BSPNODE\nPLANE_NUM 0\nCHILD0\nBSPNODE\nPLANE_NUM -1\nEND_OF_BSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + points + "BSPNODE\nPOLYHEDR 1\nPOLY\nPLANE_AND_REAL 0\nEDGES 1\n5\nEND_OF_EDGES\nEND_OF_POLY\n"
                          "END_OF_POLYHEDR\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",                 // edge out of range
        planes + "POINTS 1\n0 0 0\nEND_OF_POINTS\nEDGES 1\n0 1\nEND_OF_EDGES\nBSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + points + "BSPNODE\nPOLYHEDR 1\nPOLY\nPLANE_AND_REAL 7\nEND_OF_POLY\nEND_OF_POLYHEDR\n"
                          "END_OF_BSPNODE\nEND_OF_BSPTREE\n",                                 // polygon plane
        planes + "BSPNODE\nPLANE_MAT 1\n3 1\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nPLANE_MAT_POINTS\nMAT_ID 2\nPOINTS 1\n0 0 0\nEND_OF_PLANE_MAT_POINTS\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nTYPE -2\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nMAT_ID 2\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nSURFACES 1\nSURFACE\nNUM_INDICES 4\nEND_OF_SURFACE\nEND_OF_SURFACES\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "BSPNODE\nSURFACES 999999\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",
        planes + "POINTS 1000000000\nEND_OF_BSPTREE\n",
        planes + "EDGES 1\n0 0\nBSPNODE\nEND_OF_BSPNODE\nEND_OF_BSPTREE\n",                // missing END_OF_EDGES
        planes + "END_OF_BSPTREE\n",                                                          // no root
        planes + "BSPNODE\nEND_OF_BSPNODE\n",                                                 // cut short
        "",
    };
    auto original = DressedCube();
    const std::string good = SaveText(*original, 2);
    for (const std::string& text : cases) {
        // A new tree for each case keeps one failure from spoiling the cases after it.
        BSPTree tree;
        ASSERT_EQ(LoadText(tree, good), 0);
        EXPECT_EQ(LoadText(tree, text), -1) << text;
        ExpectSameTrees(*original, tree, 2);
    }

    // Nesting past any real tree is refused without exhausting the stack.
    std::string deep = planes;
    // Each turn opens one more node as the first child of the one before, 5000 levels down, and
    // closes none.
    for (int i = 0; i < 5000; ++i)
        deep += "BSPNODE\nPLANE_NUM 0\nCHILD0\n";
    BSPTree tree;
    EXPECT_EQ(LoadText(tree, deep), -1);
}
