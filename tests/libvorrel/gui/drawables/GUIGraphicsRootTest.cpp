/*
 * Checks the arrays in which a graphics root combines the captions and skin slices of the
 * drawables below it. A test builds a tree with Scene, calls Update, and lets CombinedArraysHold
 * compare the arrays with the ranges and items the drawables keep. Most tests then change the tree
 * and update again, so a partial update has to leave the arrays as consistent as a first build.
 * TotalVertices and TotalIndices measure what is stored, SelectedIndices what is chosen for
 * drawing; the gap between them shows parts that are hidden but still in place.
 */
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using drawabletest::CollectShare;
using drawabletest::SkinModel;

namespace {

// Everything a graphics root's combined arrays must satisfy after UpdateGeometry: one descriptor and
// state per array, a draw order sorted by key that names every array once, no array over the 16-bit
// limit or left empty, and the objects' vertex ranges and index runs tiling each array exactly, every
// run's indices pointing into the same object's vertices of that array.
testing::AssertionResult CombinedArraysHold(CGUIDrawable& root)
{
    // A root may have no combined geometry at all. That counts as zero arrays, and the
    // descriptors, states and draw order must then be empty too.
    const GUICombinedGeometry* combined = root.GetCombinedGeometry();
    const int count = combined ? combined->Count() : 0;
    if (static_cast<int>(root.GetArrayDescriptors().size()) != count ||
        static_cast<int>(root.GetArrayStates().size()) != count)
        return testing::AssertionFailure() << "descriptors or states do not match the " << count << " arrays";
    // Arrays are queued here when they run empty; an update has to work the queue off.
    if (!root.GetArraysToCompact().empty())
        return testing::AssertionFailure() << "arrays left to compact";
    // This is a copy, because it is sorted by array number further down, after the key order has
    // been checked.
    std::vector<int> order = root.GetDrawOrder();
    if (static_cast<int>(order.size()) != count)
        return testing::AssertionFailure() << "draw order of " << order.size() << " for " << count << " arrays";
    // Equal keys may stand next to each other; only a falling key is an error.
    for (size_t i = 1; i < order.size(); ++i)
        if (root.GetArrayDescriptors()[static_cast<size_t>(order[i - 1])].depthKey >
            root.GetArrayDescriptors()[static_cast<size_t>(order[i])].depthKey)
            return testing::AssertionFailure() << "draw order not sorted at " << i;
    // Once sorted, the entries must read 0, 1, 2 and so on. As the size already matches, a
    // duplicate shows up as a missing number: {0, 0, 2} fails at 1.
    std::sort(order.begin(), order.end());
    for (int i = 0; i < count; ++i)
        if (order[static_cast<size_t>(i)] != i)
            return testing::AssertionFailure() << "draw order misses array " << i;

    std::vector<CGUIDrawable*> objects;
    // The objects collected here must account for every vertex and index below; whatever none of
    // them claims is reported as belonging to nobody.
    CollectShare(root, objects);
    for (int a = 0; a < count; ++a) {
        const GUICombinedArray& array = combined->arrays[static_cast<size_t>(a)];
        if (array.VertexCount() == 0 || array.VertexCount() > GUICombinedGeometry::MAX_VERTICES)
            return testing::AssertionFailure() << "array " << a << " holds " << array.VertexCount() << " vertices";
        // Source holds the vertices before the object's position is applied, drawn holds them
        // after. Both are addressed with the same vertex offset, so their sizes must agree.
        if (array.drawn.size() != array.source.size())
            return testing::AssertionFailure() << "array " << a << ": drawn and source differ in size";
        // One entry per vertex, null until an object claims it. This finds both overlaps and gaps,
        // and the index check below looks up owners in it.
        std::vector<const CGUIDrawable*> vertexOwner(static_cast<size_t>(array.VertexCount()), nullptr);
        std::vector<bool> indexUsed(array.indices.size(), false);
        for (const CGUIDrawable* object : objects) {
            // Caption and slice ranges go into one list, since they share the arrays and must not
            // overlap each other either.
            std::vector<GUIVertexRange> ranges = object->GetCaptionRanges();
            for (int s = 0; s < 3; ++s)
                ranges.insert(ranges.end(), object->GetSliceRanges(s).begin(), object->GetSliceRanges(s).end());
            for (const GUIVertexRange& range : ranges) {
                // The array number is checked before ranges of other arrays are skipped, otherwise
                // a range in an array that does not exist would pass unnoticed.
                if (range.array < 0 || range.array >= count)
                    return testing::AssertionFailure() << "range in array " << range.array;
                if (range.array != a)
                    continue;
                // This has to come before the loop, which uses the range to index vertexOwner.
                if (range.firstVertex < 0 || range.firstVertex + range.vertexCount > array.VertexCount())
                    return testing::AssertionFailure() << "range past array " << a;
                for (int v = range.firstVertex; v < range.firstVertex + range.vertexCount; ++v) {
                    if (vertexOwner[static_cast<size_t>(v)])
                        return testing::AssertionFailure() << "vertex " << v << " of array " << a << " twice";
                    vertexOwner[static_cast<size_t>(v)] = object;
                }
            }
        }
        for (const CGUIDrawable* owner : vertexOwner)
            if (!owner)
                return testing::AssertionFailure() << "array " << a << " has a vertex of nobody";
        // A second pass over the objects, because an index may only be judged once the owners of
        // all vertices are known.
        for (const CGUIDrawable* object : objects)
            for (const GUIGeometryItem& item : object->GetItems()) {
                if (item.array < 0 || item.array >= count)
                    return testing::AssertionFailure() << "item in array " << item.array;
                if (item.array != a)
                    continue;
                if (item.firstIndex < 0 || item.firstIndex + item.indexCount > static_cast<int>(array.indices.size()))
                    return testing::AssertionFailure() << "item past the indices of array " << a;
                for (int i = item.firstIndex; i < item.firstIndex + item.indexCount; ++i) {
                    if (indexUsed[static_cast<size_t>(i)])
                        return testing::AssertionFailure() << "index " << i << " of array " << a << " twice";
                    indexUsed[static_cast<size_t>(i)] = true;
                    const int vertex = array.indices[static_cast<size_t>(i)];
                    // The bound is tested first, so the owner lookup stays inside the vector. An
                    // index that reaches another object's vertices would go wrong as soon as
                    // either object moved or left.
                    if (vertex >= array.VertexCount() || vertexOwner[static_cast<size_t>(vertex)] != object)
                        return testing::AssertionFailure() << "index " << i << " of array " << a
                                                           << " points at another object's vertex";
                }
            }
        if (std::find(indexUsed.begin(), indexUsed.end(), false) != indexUsed.end())
            return testing::AssertionFailure() << "array " << a << " has an index of nobody";
        const GUIArrayState& state = root.GetArrayStates()[static_cast<size_t>(a)];
        // The state may select fewer indices than the array stores, as hidden parts are left out,
        // but never more. Flags other than 0 mean that work is still pending.
        if (state.indexCount > static_cast<int>(array.indices.size()) || state.flags != 0)
            return testing::AssertionFailure() << "state of array " << a << " not up to date";
    }
    return testing::AssertionSuccess();
}

olk::CLocString Text(const char16_t* text)
{
    olk::CLocString caption("");
    caption.SetText(text);
    return caption;
}

// Holds a GL scene, a graphics root and the drawables of one test. Without a GL context the
// constructor returns early and root stays null, so a test must assert Ready before it uses
// anything else.
struct Scene
{
    explicit Scene(int width = 128, int height = 96) : gl(width, height)
    {
        if (!gl.IsReady())
            return;
        root = std::make_unique<CGUIDrawable>(gl.desktop.get());
        root->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
    }
    CGUIDrawable* Add(CGUIDrawable* parent, int x, int y, int w, int h, const char16_t* caption = nullptr)
    {
        // The scene owns the drawable and the tree only gets a raw pointer. The returned pointer
        // therefore stays valid after RemoveChild, and also when the vector grows.
        objects.push_back(std::make_unique<CGUIDrawable>(gl.desktop.get()));
        CGUIDrawable* object = objects.back().get();
        object->SetRect(x, y, w, h);
        object->SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
        if (caption)
            object->SetCaption(Text(caption), false);
        parent->AddChild(object, false);
        return object;
    }
    void Update()
    {
        // The canvas pass runs before the geometry is combined. Changes made to the tree are
        // checked after this call, as the arrays may be out of step with the objects until then.
        root->RunCanvasPass();
        root->UpdateGeometryTree();
    }
    bool Ready() const { return gl.IsReady(); }

    // Members are destroyed in reverse order: the drawables go first, then root, and gl last,
    // because its desktop was handed to all of them.
    DrawableScene gl;
    ResourceArchive archive;
    std::unique_ptr<CGUIDrawable> root;
    std::vector<std::unique_ptr<CGUIDrawable>> objects;
};

int TotalVertices(const CGUIDrawable& root)
{
    // A root without combined geometry counts as zero.
    int total = 0;
    if (const GUICombinedGeometry* combined = root.GetCombinedGeometry())
        for (const GUICombinedArray& array : combined->arrays)
            total += array.VertexCount();
    return total;
}

int TotalIndices(const CGUIDrawable& root)
{
    int total = 0;
    if (const GUICombinedGeometry* combined = root.GetCombinedGeometry())
        for (const GUICombinedArray& array : combined->arrays)
            total += static_cast<int>(array.indices.size());
    return total;
}

// Counts the indices chosen for drawing, which depends on state and clipping, unlike TotalIndices.
int SelectedIndices(const CGUIDrawable& root)
{
    int total = 0;
    for (const GUIArrayState& state : root.GetArrayStates())
        total += state.indexCount;
    return total;
}

}

TEST(GUIGraphicsRoot, PartNamesSelectTheirStates)
{
    struct Case { const char* name; int state; bool drawn; };
    // Capital letters in the name choose the states: D answers for 0, F for 1, X for 4 and T for
    // 11. Case matters, so "frame" matches nothing, while the position does not, so "xD" matches.
    // Only the first twelve characters count: D works as the twelfth but not as the thirteenth.
    const Case cases[] = {
        {"DF_frame", 0, true}, {"DF_frame", 1, true}, {"DF_frame", 4, false}, {"DX", 4, true}, {"DX", 0, true},
        {"DX", 5, false}, {"_hit", 0, false}, {"D_hit", 0, true}, {"frame", 0, false}, {"xD", 0, true},
        {"T", 11, true}, {"abcdefghijklD", 0, false}, {"abcdefghijkD", 0, true}, {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.state);
        EXPECT_EQ(CGUIDrawable::PartNamesState(c.name, c.state), c.drawn);
    }
}

TEST(GUIGraphicsRoot, ACaptionOfTwoLinesAddsFourVerticesAndSixIndicesAGlyph)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    CGUIDrawable* twoLines = scene.Add(scene.root.get(), 0, 0, 60, 40, u"ab\ncd");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    // Four glyphs of four vertices and six indices each; the line break adds none.
    EXPECT_EQ(TotalVertices(*scene.root), 16);
    EXPECT_EQ(TotalIndices(*scene.root), 24);
    EXPECT_EQ(SelectedIndices(*scene.root), 24);
    // Both lines make up a single item.
    ASSERT_EQ(twoLines->GetItems().size(), 1u);
    EXPECT_TRUE(twoLines->GetItems()[0].always);

    // The second line is the caption "cd" on its own, one font height lower.
    CGUIDrawable* single = scene.Add(scene.root.get(), 0, 0, 60, 40, u"cd");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    const GUIVertexRange& both = twoLines->GetCaptionRanges().at(0);
    const GUIVertexRange& alone = single->GetCaptionRanges().at(0);
    ASSERT_EQ(both.array, alone.array);
    EXPECT_EQ(both.vertexCount, 16);
    EXPECT_EQ(alone.vertexCount, 8);
    const std::vector<float>& source = scene.root->GetCombinedGeometry()->arrays[static_cast<size_t>(both.array)].source;
    const float lineHeight = static_cast<float>(scene.gl.desktop->GetTextPrinter()->GetLineHeight(0));
    ASSERT_GT(lineHeight, 0.0f);
    for (int v = 0; v < 8; ++v) {
        SCOPED_TRACE(v);
        // The 8 skips the two glyphs of the first line, at four vertices each. A vertex takes five
        // floats, of which x and y come first.
        const size_t line2 = static_cast<size_t>(both.firstVertex + 8 + v) * 5;
        const size_t own = static_cast<size_t>(alone.firstVertex + v) * 5;
        EXPECT_FLOAT_EQ(source[line2], source[own]);
        EXPECT_FLOAT_EQ(source[line2 + 1], source[own + 1] + lineHeight);
    }
}

TEST(GUIGraphicsRoot, SkinPartsAreSelectedByTheTextColorState)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // Each part is one quad of six indices. "_hit" has no state letter, so it is stored but not
    // selected.
    scene.archive.Write("parts.mdl", SkinModel({{"DX_face", 30, 12}, {"DF_frame", 30, 12}, {"_hit", 30, 12}}));
    CGUIDrawable* button = scene.Add(scene.root.get(), 5, 5, 0, 0);
    button->SetModel("parts.mdl");
    ASSERT_NE(button->GetSkin(), nullptr);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    // All three parts are stored, and the state changes below alter the selection alone.
    EXPECT_EQ(TotalIndices(*scene.root), 18);
    EXPECT_EQ(SelectedIndices(*scene.root), 12);   // DX_face and DF_frame in the default state
    button->SetTextColorState(CGUIDrawable::TS_FOCUSED);
    scene.Update();
    EXPECT_EQ(SelectedIndices(*scene.root), 6);    // DF_frame
    button->Disable();
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    ASSERT_EQ(SelectedIndices(*scene.root), 6);    // DX_face only
    const GUIGeometryItem* face = nullptr;
    for (const GUIGeometryItem& item : button->GetItems())
        if (item.partName == "DX_face")
            face = &item;
    ASSERT_NE(face, nullptr);
    // With one part selected, the state's index buffer has to begin with that part's six indices,
    // copied from the array's full list.
    const GUIArrayState& state = scene.root->GetArrayStates()[static_cast<size_t>(face->array)];
    const std::vector<uint16_t>& indices = scene.root->GetCombinedGeometry()->arrays[static_cast<size_t>(face->array)].indices;
    EXPECT_TRUE(std::equal(state.indexBuffer.begin(), state.indexBuffer.begin() + 6,
                           indices.begin() + face->firstIndex));
}

TEST(GUIGraphicsRoot, RemovalsMovesAndRebuildsKeepTheArraysWhole)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 10}}));
    // The second argument makes the skin blended, which puts it in another array than the box
    // skins.
    scene.archive.Write("glass.mdl", SkinModel({{"D_glass", 8, 8}}, true));
    CGUIDrawable* panel = scene.Add(scene.root.get(), 0, 0, 120, 90, u"panel");
    panel->SetModel("box.mdl");
    std::vector<CGUIDrawable*> items;
    for (int i = 0; i < 6; ++i) {
        const std::u16string caption = u"item" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        CGUIDrawable* item = scene.Add(panel, 4, 10 + 12 * i, 50, 10, caption.c_str());
        // Items 1, 3 and 5 get the blended skin, the even ones share the box skin with the panel.
        item->SetModel(i % 2 ? "glass.mdl" : "box.mdl");
        items.push_back(item);
    }
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    const int before = TotalVertices(*scene.root);

    // A caption changes: removed and re-added in place.
    items[2]->SetCaption(Text(u"x"), false);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    // "item2" shrinks to "x", four glyphs fewer with four vertices each.
    EXPECT_EQ(TotalVertices(*scene.root), before - 4 * 4);

    // A child leaves the tree; its skin was the only user of nothing, the rest shifts down.
    panel->RemoveChild(items[3]);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));

    // Moves re-transform without rebuilding.
    const int vertices = TotalVertices(*scene.root);
    items[4]->SetPos(30, 40);
    items[0]->MoveBy(1, 1, 2);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    EXPECT_EQ(TotalVertices(*scene.root), vertices);
    const GUIVertexRange& moved = items[4]->GetSliceRanges(0).at(0);
    const GUICombinedArray& array = scene.root->GetCombinedGeometry()->arrays[static_cast<size_t>(moved.array)];
    const size_t at = static_cast<size_t>(moved.firstVertex) * 5;
    // The panel lies at 0, 0 and adds nothing, so drawn differs from source by exactly the item's
    // own position.
    EXPECT_FLOAT_EQ(array.drawn[at], array.source[at] + 30.0f);
    EXPECT_FLOAT_EQ(array.drawn[at + 1], array.source[at + 1] + 40.0f);

    // Every blended skin leaves: its array empties and is compacted away, the others renumbered.
    const int arraysBefore = scene.root->GetCombinedGeometry()->Count();
    for (int i : {1, 5})
        panel->RemoveChild(items[static_cast<size_t>(i)]);
    // Checked before the update: the removal itself queues the empty array, and the next Update
    // compacts it.
    ASSERT_FALSE(scene.root->GetArraysToCompact().empty());
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    // Just one array goes. The captions of the removed items shared theirs with captions that
    // remain.
    EXPECT_EQ(scene.root->GetCombinedGeometry()->Count(), arraysBefore - 1);

    // The panel's skin goes, its children stay.
    panel->SetModel("");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));

    // A graphics root in the middle takes its subtree into arrays of its own.
    items[0]->SetCaption(Text(u"again"), false);
    panel->SetGraphicsRoot(true);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    ASSERT_TRUE(CombinedArraysHold(*panel));
    // Everything visible hangs below the panel, so nothing is left for the outer root.
    EXPECT_EQ(TotalVertices(*scene.root), 0);
    panel->SetGraphicsRoot(false);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    EXPECT_GT(TotalVertices(*scene.root), 0);
}

// A changed caption is rebuilt alone: the captions of the objects below it keep their geometry.
TEST(GUIGraphicsRoot, ANewCaptionLeavesTheCaptionsBelowItInPlace)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    CGUIDrawable* row = scene.Add(scene.root.get(), 0, 0, 120, 60, u"row");
    CGUIDrawable* label = scene.Add(row, 4, 20, 100, 12, u"label");
    CGUIDrawable* value = scene.Add(label, 0, 14, 100, 12, u"value");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    const int before = TotalVertices(*scene.root);
    // Glyph counts of "row", "label" and "value", four vertices each.
    EXPECT_EQ(before, 4 * (3 + 5 + 5));

    // The caption first grows from three glyphs to five and then shrinks back, giving 60 and then
    // 52 vertices.
    for (const char16_t* caption : {u"level", u"row"}) {
        SCOPED_TRACE(std::u16string(caption).size());
        row->SetCaption(Text(caption), false);
        scene.Update();
        ASSERT_TRUE(CombinedArraysHold(*scene.root));
        EXPECT_EQ(TotalVertices(*scene.root), 4 * (static_cast<int>(std::u16string(caption).size()) + 5 + 5));
        for (CGUIDrawable* below : {label, value}) {
            // Building a lower caption a second time without removing the first would leave two
            // ranges and two items here.
            EXPECT_EQ(below->GetCaptionRanges().size(), 1u);
            EXPECT_EQ(below->GetItems().size(), 1u);
        }
    }
    // The same below a caption that changes in the middle of the tree.
    label->SetCaption(Text(u"other"), false);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    EXPECT_EQ(value->GetItems().size(), 1u);
    EXPECT_EQ(row->GetItems().size(), 1u);
    // "other" is as long as "label" and the row reads "row" again, so the total is back at its
    // first value.
    EXPECT_EQ(TotalVertices(*scene.root), before);
}

TEST(GUIGraphicsRoot, AnArrayThatWouldPassTheIndexLimitMakesWayForANewOne)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    // 16383 glyphs of four vertices: 65532 vertices, three short of the limit.
    const std::u16string full(16383, u'a');
    scene.Add(scene.root.get(), 0, 0, 10, 10, full.c_str());
    // One more glyph would bring the first array to 65536 vertices, so it has to go into a second
    // one.
    CGUIDrawable* one = scene.Add(scene.root.get(), 0, 20, 10, 10, u"b");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    const GUICombinedGeometry& combined = *scene.root->GetCombinedGeometry();
    ASSERT_EQ(combined.Count(), 2);
    EXPECT_EQ(combined.arrays[0].VertexCount(), 65532);
    EXPECT_EQ(combined.arrays[1].VertexCount(), 4);
    // The two arrays differ in nothing but their content: same material and same depth key. Equal
    // keys are why the draw order must not demand strictly rising ones.
    EXPECT_EQ(combined.arrays[0].material, combined.arrays[1].material);
    EXPECT_EQ(scene.root->GetArrayDescriptors()[0].depthKey, scene.root->GetArrayDescriptors()[1].depthKey);
    EXPECT_EQ(one->GetItems().at(0).array, 1);
}

TEST(GUIGraphicsRoot, AChildOutsideTheClipRectangleGetsNoIndicesAndReturnsWithoutARebuild)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 20, 10}}));
    CGUIDrawable* panel = scene.Add(scene.root.get(), 10, 10, 60, 40);
    // The rectangle is relative to the panel; on screen it starts at 10, 10.
    panel->SetClipRect(0, 0, 60, 40);
    panel->SetClippingEnabled(true);
    CGUIDrawable* child = scene.Add(panel, 5, 5, 0, 0);
    child->SetModel("box.mdl");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    // The panel has neither skin nor caption, so the six indices are the child's quad.
    EXPECT_EQ(SelectedIndices(*scene.root), 6);
    const GUIArrayDescriptor& descriptor = scene.root->GetArrayDescriptors().at(0);
    EXPECT_TRUE(descriptor.clip);
    EXPECT_EQ(descriptor.clipX, 10);
    // GL counts y from the bottom of the window: height 96, less the rectangle's height 40, less
    // its top 10, gives 46.
    EXPECT_EQ(descriptor.clipY, 96 - 40 - 10);

    // Copied by value, so that it still shows the old items after the updates below.
    const std::vector<GUIGeometryItem> itemsBefore = child->GetItems();
    // x = 100 lies beyond the clip width of 60. The child's geometry stays in the array and only
    // its selection drops to zero.
    child->SetPos(100, 5);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    EXPECT_EQ(SelectedIndices(*scene.root), 0);
    child->SetPos(5, 5);
    scene.Update();
    EXPECT_EQ(SelectedIndices(*scene.root), 6);
    ASSERT_EQ(child->GetItems().size(), itemsBefore.size());
    // An unchanged first index shows that the child came back to the same place in the array.
    EXPECT_EQ(child->GetItems()[0].firstIndex, itemsBefore[0].firstIndex);

    // Moving the clipping panel moves the clip rectangle of the arrays of its children with it.
    panel->SetPos(20, 10);
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    EXPECT_EQ(scene.root->GetArrayDescriptors().at(0).clipX, 20);
}

TEST(GUIGraphicsRoot, WithoutAMiddleSliceTheEndSliceIsNotTransformed)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("start.mdl", SkinModel({{"D_start", 10, 20}}));
    scene.archive.Write("end.mdl", SkinModel({{"D_end", 10, 20}}));
    CGUIDrawable* object = scene.Add(scene.root.get(), 30, 40, 0, 0);
    // SetModel fills slice 0 and SetModel2 slice 2, which leaves the middle slice 1 empty.
    object->SetModel("start.mdl");
    object->SetModel2("end.mdl");
    EXPECT_EQ(object->GetWidth(), 10);   // without slice 1 the size is that of slice 0
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    const GUICombinedArray& array = scene.root->GetCombinedGeometry()->arrays.at(0);
    const GUIVertexRange& start = object->GetSliceRanges(0).at(0);
    const GUIVertexRange& end = object->GetSliceRanges(2).at(0);
    // The start slice is moved to the object's x of 30.
    EXPECT_FLOAT_EQ(array.drawn[static_cast<size_t>(start.firstVertex) * 5], 30.0f);
    for (int v = end.firstVertex; v < end.firstVertex + end.vertexCount; ++v)
        EXPECT_FLOAT_EQ(array.drawn[static_cast<size_t>(v) * 5], array.source[static_cast<size_t>(v) * 5]);
}

TEST(GUIGraphicsRoot, DepthKeysPutOpaqueArraysFirstAndCaptionsAboveSkins)
{
    Scene scene;
    ASSERT_TRUE(scene.Ready());
    scene.archive.Write("glass.mdl", SkinModel({{"D_glass", 8, 8}}, true));
    scene.archive.Write("box.mdl", SkinModel({{"D_box", 8, 8}}));
    // The blended drawable is added before the opaque one, so an order by insertion would fail the
    // check below.
    CGUIDrawable* glass = scene.Add(scene.root.get(), 0, 0, 0, 0, u"g");
    glass->SetLayer(3);
    glass->SetModel("glass.mdl");
    CGUIDrawable* box = scene.Add(scene.root.get(), 0, 0, 0, 0);
    box->SetModel("box.mdl");
    scene.Update();
    ASSERT_TRUE(CombinedArraysHold(*scene.root));
    std::vector<int> keys;
    // Reading the keys through the draw order lists them as they are drawn: the opaque box, then
    // the blended skin, then the caption above it.
    for (int entry : scene.root->GetDrawOrder())
        keys.push_back(scene.root->GetArrayDescriptors()[static_cast<size_t>(entry)].depthKey);
    EXPECT_EQ(keys, (std::vector<int>{GUICombinedGeometry::OPAQUE_KEY, 6, 8}));
}
