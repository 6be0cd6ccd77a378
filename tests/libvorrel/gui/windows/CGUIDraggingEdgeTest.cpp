/*
 * Checks a control that resizes the window it sits in when it is dragged. One test parses a
 * definition, clones the edge, writes the window out and parses the result again. The other two
 * build an EdgeScene for each case: one presses and drags the edge and reads the window's
 * rectangle, the other reports a size change to the edge and reads the edge's position. Each case
 * starts from new windows, so no result carries over into the next.
 */
#include "libvorrel/gui/windows/CGUIDraggingEdge.h"

#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The words go in after the edge's position and size, inside its own PROPERTIES block. An empty
// string still gives a valid definition, with no side named.
std::string Definition(const std::string& words)
{
    return R"(WINDOW "W" PROPERTIES WIDTH 200 HEIGHT 100 END_OF_PROPERTIES CONTROLS DRAGGING_EDGE "Edge" PROPERTIES
        POSX 190 POSY 90 WIDTH 10 HEIGHT 10 )" +
           words + R"( END_OF_PROPERTIES END_OF_GUI_COMPONENT "Edge" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";
}

TEST(CGUIDraggingEdge, ReadsEverySideWordAndWritesItBack)
{
    struct Case { const char* words; int type; bool box; };
    // The types are plain numbers here, which pins the numbering itself. BOX_EDGE may stand before
    // or after the side word, and with no side word the type is 7, the same as for BOTTOM_RIGHT.
    const Case cases[] = {{"TOP", 0, false},          {"BOTTOM BOX_EDGE", 1, true}, {"LEFT", 2, false},
                          {"BOX_EDGE RIGHT", 3, true}, {"TOP_LEFT", 4, false},       {"TOP_RIGHT", 5, false},
                          {"BOTTOM_LEFT", 6, false},  {"BOTTOM_RIGHT", 7, false},   {"", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        ControlTestWindow window;
        ASSERT_EQ(window.LoadDefinitionFromString(Definition(c.words).c_str()), 0);
        // The static_cast below checks nothing at run time, so the class must be confirmed first.
        ASSERT_TRUE(window.GetChild(0)->IsClass("CGUIDraggingEdge"));
        auto* edge = static_cast<CGUIDraggingEdge*>(window.GetChild(0));
        EXPECT_TRUE(edge->IsDerivedFrom("CGUIControl"));
        EXPECT_EQ(edge->GetEdgeType(), c.type);
        EXPECT_EQ(edge->IsBoxEdge(), c.box);
        // The definition has no word for auto-resize, so the edge turns it on by itself.
        EXPECT_TRUE(edge->IsAutoResize());
        const std::unique_ptr<CGUIControl> clone(edge->Clone());
        ASSERT_TRUE(clone->IsClass("CGUIDraggingEdge"));
        EXPECT_EQ(static_cast<CGUIDraggingEdge*>(clone.get())->GetEdgeType(), c.type);
        EXPECT_EQ(static_cast<CGUIDraggingEdge*>(clone.get())->IsBoxEdge(), c.box);

        const std::string text = Written(window);
        EXPECT_NE(text.find("DRAGGING_EDGE"), std::string::npos);
        // The search can't be satisfied by DRAGGING_EDGE, which does not contain BOX_EDGE, so an
        // edge without the flag must leave the word out.
        EXPECT_EQ(text.find("BOX_EDGE") != std::string::npos, c.box);
        ControlTestWindow again;
        ASSERT_EQ(again.LoadDefinitionFromString(text.c_str()), 0);
        auto* reread = static_cast<CGUIDraggingEdge*>(again.GetChild(0));
        EXPECT_EQ(reread->GetEdgeType(), c.type);
        EXPECT_EQ(reread->IsBoxEdge(), c.box);
        // Writing the reread window must give the same text, so a load and save cycle changes
        // nothing, even when no side word was given at first.
        EXPECT_EQ(Written(again), text);
    }
}

// A window of 400 x 300 at (100, 50) whose size may range from 50 x 50 to maxW x maxH, with one edge.
struct EdgeScene
{
    EdgeScene(int type, int maxW, int maxH)
    {
        window.SetRect(100, 50, 400, 300);
        window.SetMinSize(50, 50);
        window.SetMaxSize(maxW, maxH);
        // Whatever its type, the edge sits in the bottom right corner: 390 + 10 = 400 and 290 + 10
        // = 300. The type, not the place, decides which sides a drag moves.
        edge = new CGUIDraggingEdge(&window);
        edge->SetEdgeType(type);
        edge->SetRect(390, 290, 10, 10);
        window.AddChild(edge, true);
    }
    // A press at (5, 5) and a drag by (dx, dy).
    void Drag(int dx, int dy)
    {
        // Both press handlers run before the drag, which passes a point and not a distance. A drag
        // by (10, 5) therefore ends at (15, 10).
        edge->OnLeftButtonDown(5, 5);
        edge->OnLeftDownHook(5, 5);
        edge->OnLeftDrag(5 + dx, 5 + dy, true);
    }
    ControlTestWindow window;
    CGUIDraggingEdge* edge = nullptr;
};

TEST(CGUIDraggingEdge, DragsResizeTheParentWithinItsLimitsKeepingTheFarSide)
{
    struct Case { int type; int maxW, maxH; int dx, dy; int x, y, w, h; };
    // A side that moves changes position and size together, so the opposite side stays put: TOP by
    // -10 takes y from 50 to 40 and the height from 300 to 310, with the bottom still at 350.
    // Limits cut the move as well as the size. LEFT by 380 can take only 350 off the width of 400
    // before the minimum of 50, so x stops at 450 and not at 480.
    const Case cases[] = {
        {CGUIDraggingEdge::EDGE_BOTTOM_RIGHT, 800, 600, 10, 5, 100, 50, 410, 305},
        {CGUIDraggingEdge::EDGE_BOTTOM, 800, 600, 10, 5, 100, 50, 400, 305},
        {CGUIDraggingEdge::EDGE_RIGHT, 800, 600, 10, 5, 100, 50, 410, 300},
        {CGUIDraggingEdge::EDGE_TOP, 800, 600, 7, -10, 100, 40, 400, 310},
        {CGUIDraggingEdge::EDGE_LEFT, 800, 600, -10, 3, 90, 50, 410, 300},
        {CGUIDraggingEdge::EDGE_TOP_LEFT, 800, 600, 20, 30, 120, 80, 380, 270},
        {CGUIDraggingEdge::EDGE_TOP_RIGHT, 800, 600, 20, 30, 100, 80, 420, 270},
        {CGUIDraggingEdge::EDGE_BOTTOM_LEFT, 800, 600, 20, 30, 120, 50, 380, 330},
        // At the maximum height a top edge pulled up changes nothing: no move without growth.
        {CGUIDraggingEdge::EDGE_TOP, 800, 300, 0, -10, 100, 50, 400, 300},
        // Up to the limit and no further; the bottom stays at 350.
        {CGUIDraggingEdge::EDGE_TOP, 800, 304, 0, -10, 100, 46, 400, 304},
        // At the minimum width a left edge pushed right stays; the right side stays at 500.
        {CGUIDraggingEdge::EDGE_LEFT, 800, 600, 380, 0, 450, 50, 50, 300},
        {CGUIDraggingEdge::EDGE_BOTTOM_RIGHT, 405, 302, 10, 5, 100, 50, 405, 302},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " by " << c.dx << ", " << c.dy);
        EdgeScene scene(c.type, c.maxW, c.maxH);
        scene.Drag(c.dx, c.dy);
        EXPECT_EQ(scene.window.GetPosX(), c.x);
        EXPECT_EQ(scene.window.GetPosY(), c.y);
        EXPECT_EQ(scene.window.GetWidth(), c.w);
        EXPECT_EQ(scene.window.GetHeight(), c.h);
    }
}

TEST(CGUIDraggingEdge, FollowsTheParentsSizeChange)
{
    // With the box flag an edge on a single side is centred along it: (400 - 10) / 2 = 195 or (300
    // - 10) / 2 = 145. Right and bottom types also shift by the change, 390 + 20 = 410 and 290 +
    // 40 = 330, while top and left types keep that coordinate. Corners are not centred, even with
    // the flag set, as BOTTOM_LEFT shows.
    struct Case { int type; bool box; int x, y; };
    // The parent is 400 x 300; the edge 10 x 10 at (390, 290) is told of a change of (20, 40).
    const Case cases[] = {
        {CGUIDraggingEdge::EDGE_TOP, true, 195, 290},      {CGUIDraggingEdge::EDGE_BOTTOM, true, 195, 330},
        {CGUIDraggingEdge::EDGE_LEFT, true, 390, 145},     {CGUIDraggingEdge::EDGE_RIGHT, true, 410, 145},
        {CGUIDraggingEdge::EDGE_TOP_LEFT, false, 390, 290}, {CGUIDraggingEdge::EDGE_TOP_RIGHT, false, 410, 290},
        {CGUIDraggingEdge::EDGE_BOTTOM_LEFT, true, 390, 330}, {CGUIDraggingEdge::EDGE_BOTTOM_RIGHT, false, 410, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EdgeScene scene(c.type, 800, 600);
        scene.edge->SetBoxEdge(c.box);
        int dw = 20;
        int dh = 40;
        // Only the edge is told of the change. The window keeps its 400 x 300, which is why the
        // centred positions come from the old size.
        scene.edge->OnParentResized(5, 5, dw, dh, false);
        EXPECT_EQ(scene.edge->GetPosX(), c.x);
        EXPECT_EQ(scene.edge->GetPosY(), c.y);
    }
}

} // namespace
